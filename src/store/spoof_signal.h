#pragma once

#include <cstdint>
#include <string>

namespace halvera {

// What made an ARP spoofing event: the ways a second MAC can claim an address on the segment.
enum class SpoofSignal : std::uint8_t {
    SECOND_MAC,      // a second MAC claims a listed address while the listed one still answers
    CONFLICT,        // two MACs answered one broadcast request for the address
    OWN_ADDRESS,     // another MAC claims the workstation's own address
    GATEWAY,         // a new MAC answers for the default gateway while the old one still does
    MANY_ADDRESSES,  // one MAC claims three or more addresses that other live MACs hold
};

// The signal in words for the event's information text (CP932), naming the two explanations
// where both are possible.
std::string SpoofSignalText(SpoofSignal signal);

}  // namespace halvera
