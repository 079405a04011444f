#pragma once

#include "net/local_adapter_info.h"
#include "net/packet_attempt.h"
#include "net/spoof_decision.h"

namespace halvera {

// The check of a second MAC's claim on an address that the live watch heard, run on the run
// thread in the watch's step: it probes the MAC the list holds (when the claim needs it),
// lets the decision confirm the claim and raises the ARP spoofing event.
class ClaimCheck {
  public:
    virtual ~ClaimCheck() = default;

    // True when the MAC the list holds fell silent: no spoofing, but a card swap or a
    // fail-over, which the node's refresh reports as a device change.
    virtual bool Check(const PacketAttempt& attempt, const LocalAdapterInfo& local,
                       const SpoofSuspicion& claim) = 0;
};

}  // namespace halvera
