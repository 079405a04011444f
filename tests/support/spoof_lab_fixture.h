#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "net/spoof_decision.h"
#include "support/own_adapter_lab_fixture.h"

namespace halvera::test {

// What one watch over the segment saw: the first event's pair, how long after the first
// frame of its second MAC it was confirmed, how many probes were sent, and every claim heard
// (address and MAC).
struct Watched {
    std::optional<SpoofSuspicion> event;
    double secondsAfterFirstClaim = 0;
    int probes = 0;
    std::vector<std::pair<Ipv4, MacAddress>> claims;

    // Whether this MAC was heard claiming this address.
    bool Heard(Ipv4 address, const MacAddress& mac) const;
};

// A lab test that hears the segment on the own host and judges what it hears with the
// spoofing decision and its unicast confirmation, as the watch does between polls.
class SpoofLabFixture : public OwnAdapterLabFixture {
  protected:
    void SetUp() override;

    // The node list of the lab's normal, sniffing and partial hosts (all up), without those
    // named.
    ListedNodeLookup LabNodeList(std::vector<Ipv4> without = {}) const;

    // Hears the segment in windows of a fifth of a second through a driver of its own, feeds
    // the decision (with the own adapter and `gateway` as its facts) and confirms each
    // suspicion with the probe, until the first event or `seconds` have passed (with
    // `untilEvent` false, always the whole time). `ask`, when set, is asked for by broadcast
    // in the first window, so that its answer is heard. `claimant` is the MAC whose first
    // claim starts the event's clock.
    Watched Watch(SpoofDecision& decision, double seconds, const MacAddress& claimant,
                  Ipv4 gateway = 0, Ipv4 ask = 0, bool untilEvent = true);

    static void Report(const char* what, const Watched& watched);

    std::vector<std::pair<Ipv4, ListedNode>> m_labNodes;
};

}  // namespace halvera::test
