#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/ip_address.h"

namespace halvera::test {

inline const MacAddress BROADCAST_MAC{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Any Ethernet/IPv4 ARP frame, as a host on the segment sends it: requests, replies,
// announcements, probes from 0.0.0.0 and forged claims alike.
struct ArpFrameFields {
    std::uint16_t operation = 1;
    MacAddress ethernetDestination = BROADCAST_MAC;
    MacAddress senderMac{};
    Ipv4 senderAddress = 0;
    MacAddress targetMac{};
    Ipv4 targetAddress = 0;
};

inline std::vector<std::uint8_t> ArpFrame(const ArpFrameFields& f) {
    std::vector<std::uint8_t> frame(42, 0);
    std::copy(f.ethernetDestination.begin(), f.ethernetDestination.end(), frame.begin());
    std::copy(f.senderMac.begin(), f.senderMac.end(), frame.begin() + 6);
    const std::uint8_t header[] = {0x08, 0x06, 0x00, 0x01, 0x08,
                                   0x00, 6,    4,    0,    static_cast<std::uint8_t>(f.operation)};
    std::copy(std::begin(header), std::end(header), frame.begin() + 12);
    std::copy(f.senderMac.begin(), f.senderMac.end(), frame.begin() + 22);
    std::memcpy(frame.data() + 28, &f.senderAddress, 4);
    std::copy(f.targetMac.begin(), f.targetMac.end(), frame.begin() + 32);
    std::memcpy(frame.data() + 38, &f.targetAddress, 4);
    return frame;
}

// A gratuitous request: the host announces the address it holds.
inline std::vector<std::uint8_t> ArpAnnouncement(const MacAddress& mac, Ipv4 address) {
    return ArpFrame({1, BROADCAST_MAC, mac, address, {}, address});
}

}  // namespace halvera::test
