#include "monitor/metrics_address.h"

#include <arpa/inet.h>

#include <algorithm>

namespace halvera {
namespace {

constexpr std::string_view FORM = " (ADDRESS:PORT or PORT, e.g. 127.0.0.1:9464)";

MetricsAddressEntry Refuse(std::string why) {
    return {std::nullopt, std::move(why) + std::string(FORM)};
}

}  // namespace

MetricsAddressEntry ParseMetricsAddress(std::string_view text) {
    if (text.empty()) {
        return Refuse("needs an address and a port");
    }
    const std::size_t colon = text.rfind(':');
    const std::string_view host = colon == std::string_view::npos ? "" : text.substr(0, colon);
    const std::string_view port = colon == std::string_view::npos ? text : text.substr(colon + 1);
    const bool digits =
        !port.empty() && port.size() <= 5 &&
        std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int number = digits ? std::stoi(std::string(port)) : 0;
    if (number < 1 || number > 65535) {
        return Refuse("has no port from 1 to 65535: \"" + std::string(port) + "\"");
    }
    MetricsAddress address;
    address.port = static_cast<std::uint16_t>(number);
    address.address = MakeIp(127, 0, 0, 1);
    if (!host.empty()) {
        const std::string copy(host);
        in_addr parsed{};
        if (inet_pton(AF_INET, copy.c_str(), &parsed) != 1) {
            return Refuse("has no IPv4 address: \"" + copy + "\"");
        }
        address.address = parsed.s_addr;
    }
    return {address, {}};
}

std::string FormatMetricsAddress(const MetricsAddress& address) {
    return FormatIp(address.address) + ":" + std::to_string(address.port);
}

}  // namespace halvera
