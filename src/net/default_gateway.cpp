#include "net/default_gateway.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/text_file.h"

namespace halvera {
namespace {

constexpr std::uint32_t RTF_UP_FLAG = 0x1;
constexpr std::uint32_t RTF_GATEWAY_FLAG = 0x2;
// Every field of a route line up to the mask.
constexpr std::size_t IFACE = 0;
constexpr std::size_t DESTINATION = 1;
constexpr std::size_t GATEWAY = 2;
constexpr std::size_t FLAGS = 3;
constexpr std::size_t METRIC = 6;
constexpr std::size_t MASK = 7;
constexpr std::size_t ROUTE_FIELDS = 8;
// Far beyond the table of a workstation; a longer file is read this far.
constexpr std::size_t ROUTE_TABLE_LIMIT = 4u << 20;

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = line.find_first_of(" \t", start);
        fields.push_back(line.substr(start, end - start));
        at = end == std::string_view::npos ? line.size() : end;
    }
    return fields;
}

std::optional<std::uint32_t> Number(std::string_view text, int base) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// An address field: exactly eight hexadecimal digits, the value as the kernel printed it.
std::optional<Ipv4> Address(std::string_view text) {
    if (text.size() != 8) {
        return std::nullopt;
    }
    return Number(text, 16);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<Ipv4> DefaultGatewayOf(std::string_view routeTable, std::string_view interfaceName) {
    std::optional<Ipv4> best;
    std::uint32_t bestMetric = 0;
    bool header = true;
    while (!routeTable.empty()) {
        const std::string_view line = TakeLine(routeTable);
        if (header) {
            header = false;
            continue;
        }
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.size() < ROUTE_FIELDS || fields[IFACE] != interfaceName) {
            continue;
        }
        const auto destination = Address(fields[DESTINATION]);
        const auto gateway = Address(fields[GATEWAY]);
        const auto mask = Address(fields[MASK]);
        const auto flags = Number(fields[FLAGS], 16);
        const auto metric = Number(fields[METRIC], 10);
        if (!destination || !gateway || !mask || !flags || !metric || *destination != 0 ||
            *mask != 0 || *gateway == 0 ||
            (*flags & (RTF_UP_FLAG | RTF_GATEWAY_FLAG)) != (RTF_UP_FLAG | RTF_GATEWAY_FLAG)) {
            continue;
        }
        if (!best || *metric < bestMetric) {
            best = *gateway;
            bestMetric = *metric;
        }
    }
    return best;
}

std::optional<Ipv4> ReadDefaultGateway(std::string_view interfaceName,
                                       const std::filesystem::path& table) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(table.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (std::size_t got; content.size() < ROUTE_TABLE_LIMIT &&
                          (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        content.append(buffer, got);
    }
    return DefaultGatewayOf(content, interfaceName);
}

}  // namespace halvera
