#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ip_address.h"

namespace halvera {

// Where the metrics are served: an IPv4 address (network order) and a TCP port.
struct MetricsAddress {
    Ipv4 address = 0;
    std::uint16_t port = 0;

    bool operator==(const MetricsAddress&) const = default;
};

// A metrics address as the user wrote it, or why it is none.
struct MetricsAddressEntry {
    std::optional<MetricsAddress> address;
    std::string error;  // UTF-8, empty when the address was read
};

// Reads "ADDRESS:PORT" (a dotted IPv4 address) or "PORT" alone, which serves on loopback
// only: metrics name every node of the segment, so they leave the host only when the user
// names an address for it. Port 1 to 65535.
MetricsAddressEntry ParseMetricsAddress(std::string_view text);

// "127.0.0.1:9464".
std::string FormatMetricsAddress(const MetricsAddress& address);

}  // namespace halvera
