#include "net/heard_arp.h"

#include <algorithm>
#include <cstring>

namespace halvera {
namespace {

constexpr std::size_t ARP_FRAME_SIZE = 42;
constexpr std::size_t ETHER_TYPE_AT = 12;
constexpr std::size_t HARDWARE_TYPE_AT = 14;
constexpr std::size_t PROTOCOL_TYPE_AT = 16;
constexpr std::size_t ADDRESS_LENGTHS_AT = 18;
constexpr std::size_t OPERATION_AT = 20;
constexpr std::size_t SENDER_MAC_AT = 22;
constexpr std::size_t SENDER_ADDRESS_AT = 28;
constexpr std::size_t TARGET_MAC_AT = 32;
constexpr std::size_t TARGET_ADDRESS_AT = 38;

std::uint16_t GetU16(std::span<const std::uint8_t> frame, std::size_t at) {
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

MacAddress GetMac(std::span<const std::uint8_t> frame, std::size_t at) {
    MacAddress mac;
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(at), mac.size(), mac.begin());
    return mac;
}

Ipv4 GetAddress(std::span<const std::uint8_t> frame, std::size_t at) {
    Ipv4 address = 0;
    std::memcpy(&address, frame.data() + at, sizeof address);
    return address;
}

}  // namespace

std::optional<HeardArp> ParseHeardArp(std::span<const std::uint8_t> frame,
                                      std::int64_t capturedMicros) {
    if (frame.size() < ARP_FRAME_SIZE || GetU16(frame, ETHER_TYPE_AT) != 0x0806 ||
        GetU16(frame, HARDWARE_TYPE_AT) != 1 || GetU16(frame, PROTOCOL_TYPE_AT) != 0x0800 ||
        frame[ADDRESS_LENGTHS_AT] != 6 || frame[ADDRESS_LENGTHS_AT + 1] != 4) {
        return std::nullopt;
    }
    const std::uint16_t operation = GetU16(frame, OPERATION_AT);
    if (operation != HeardArp::REQUEST && operation != HeardArp::REPLY) {
        return std::nullopt;
    }
    HeardArp heard;
    heard.capturedMicros = capturedMicros;
    heard.ethernetDestination = GetMac(frame, 0);
    heard.ethernetSource = GetMac(frame, 6);
    heard.operation = operation;
    heard.senderMac = GetMac(frame, SENDER_MAC_AT);
    heard.senderAddress = GetAddress(frame, SENDER_ADDRESS_AT);
    heard.targetMac = GetMac(frame, TARGET_MAC_AT);
    heard.targetAddress = GetAddress(frame, TARGET_ADDRESS_AT);
    if ((heard.senderMac[0] & 0x01) != 0 || IsZeroMac(heard.senderMac)) {
        return std::nullopt;
    }
    return heard;
}

}  // namespace halvera
