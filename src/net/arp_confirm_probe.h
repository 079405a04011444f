#pragma once

#include "base/ip_address.h"
#include "net/local_adapter_info.h"
#include "net/packet_attempt.h"

namespace halvera {

// What the confirmation of a second MAC's claim found out about the MAC the list holds.
enum class ConfirmAnswer {
    ANSWERED,  // it still answers for the address: two MACs claim it
    SILENT,    // no answer from it within TIMEOUT: a card swap or a fail-over
    FAILED,    // the window could not be opened or read (logged by the window)
    CUT,       // the run's stop request came first: nothing is known
};

// Whether the listed MAC still holds the address: one ARP request for the address sent by
// unicast to that MAC (the way a host re-checks a neighbour it knows, so no other station
// is asked) on the attempt's adapter, then TIMEOUT for a reply to the own MAC and address
// whose sender is the address at that MAC. A reply from any other MAC, the second one's
// included, is no answer. Nothing else goes on the wire.
ConfirmAnswer ProbeListedMac(const PacketAttempt& attempt, const LocalAdapterInfo& local,
                             Ipv4 address, const MacAddress& listedMac);

}  // namespace halvera
