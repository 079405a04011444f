#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/ip_address.h"

namespace halvera {

// The default gateway of one interface from the kernel's IPv4 routing table in the form of
// /proc/net/route: a header line, then one route a line, fields separated by blanks or tabs
// (Iface, Destination, Gateway, Flags, RefCnt, Use, Metric, Mask, ...), addresses as eight
// hexadecimal digits of the address as it lies in memory. The default route is destination
// 0 with mask 0, up and through a gateway (flags 0x1 and 0x2); of several, the one of the
// lowest metric, the first among equals. Lines of any other shape are skipped. Nothing when
// the interface has no default route.
std::optional<Ipv4> DefaultGatewayOf(std::string_view routeTable, std::string_view interfaceName);

// The same from the kernel's table of the calling thread's network namespace, or the file
// given. (/proc/net follows the process's first thread, which may live in another namespace.)
std::optional<Ipv4> ReadDefaultGateway(
    std::string_view interfaceName,
    const std::filesystem::path& table = "/proc/thread-self/net/route");

}  // namespace halvera
