#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/ip_address.h"

namespace halvera {

// An Ethernet/IPv4 ARP frame heard on the segment from any sender: what the live watch, and
// what looks for forged claims, read. Addresses in network order, as Ipv4 is everywhere.
struct HeardArp {
    enum Operation : std::uint16_t { REQUEST = 1, REPLY = 2 };

    std::int64_t capturedMicros = 0;  // when the adapter captured it, Unix time in µs
    MacAddress ethernetSource{};
    MacAddress ethernetDestination{};
    std::uint16_t operation = REQUEST;
    MacAddress senderMac{};
    Ipv4 senderAddress = 0;
    MacAddress targetMac{};
    Ipv4 targetAddress = 0;

    // A probe before taking an address (sender address 0.0.0.0) claims no address: it names
    // the MAC only.
    bool ClaimsAddress() const { return senderAddress != 0; }
    // A gratuitous frame: the sender announces the address it asks for.
    bool IsAnnouncement() const { return senderAddress != 0 && senderAddress == targetAddress; }
};

// The frame as a heard ARP frame: a whole Ethernet/IPv4 ARP request or reply (at least 42
// bytes, EtherType 0x0806, hardware type 1, protocol 0x0800, lengths 6 and 4) whose sender MAC
// is a station's (not a group address, not all zero). Nothing for any other frame.
std::optional<HeardArp> ParseHeardArp(std::span<const std::uint8_t> frame,
                                      std::int64_t capturedMicros);

}  // namespace halvera
