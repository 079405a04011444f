#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "base/ip_address.h"
#include "net/heard_arp.h"
#include "store/allow_list_store.h"
#include "store/node_record.h"
#include "store/spoof_signal.h"

namespace halvera {

// A first-hop redundancy virtual MAC (VRRP 00-00-5E-00-01-xx, HSRP 00-00-0C-07-AC-xx and
// 00-00-0C-9F-Fx-xx, GLBP 00-07-B4-xx-xx-xx): it moves between routers by design.
bool IsFhrpVirtualMac(const MacAddress& mac);

// What the polls know of the segment.
struct SpoofFacts {
    Ipv4 ownAddress = 0;
    MacAddress ownMac{};
    Ipv4 netmask = 0;  // addresses outside own/netmask are not learned (0: any address is)
    Ipv4 gateway = 0;  // the chosen adapter's default gateway, 0 when it has none
};

// A node of the node list as the decision needs it: its MAC and whether it is up.
struct ListedNode {
    MacAddress mac{};
    bool up = false;
};
// The listed node of an address, nothing when the list does not hold it.
using ListedNodeLookup = std::function<std::optional<ListedNode>(Ipv4 address)>;

// The decision's time spans, in µs of the frames' capture times (the decision has no clock).
struct SpoofTiming {
    std::int64_t answerWindow = 1'000'000;  // replies counted as answers to one request
    std::int64_t quiet = 300'000'000;       // a raised pair not claimed this long has cleared
    std::int64_t recheck = 60'000'000;  // before a dismissed or unconfirmed pair is suspected again
    std::int64_t live = 600'000'000;    // how long a MAC heard for an address still holds it
};

// A second MAC's claim on an address, to be confirmed before it becomes an event.
struct SpoofSuspicion {
    SpoofSignal signal = SpoofSignal::SECOND_MAC;
    Ipv4 address = 0;
    MacAddress listedMac{};  // the MAC that held the address: the one the probe asks
    MacAddress claimMac{};   // the second MAC
    std::int64_t heardMicros = 0;

    // The own address needs no probe: the workstation itself still holds it.
    bool NeedsProbe() const { return signal != SpoofSignal::OWN_ADDRESS; }

    bool operator==(const SpoofSuspicion&) const = default;
};

// The event record of a confirmed suspicion: the listed node (label, names, as the node list
// has it; empty when the address is not listed) with the address, the listed MAC, the
// second MAC and the signal set.
NodeRecord SpoofEventRecord(const SpoofSuspicion& suspicion, NodeRecord listed);

// Decides from the ARP frames heard on the segment when a second MAC claims an address:
// ARP spoofing, or an address used twice. It never acts on the network; its caller probes.
//
// Use, on one thread (or under one lock):
//   SetFacts and SetAllowList whenever the polls or the allow-list file change;
//   Hear(frame) for every frame the watch hears: the suspicions to confirm, each at most
//     once per pair until it is confirmed, dismissed or its recheck time has passed, and
//     for any one address at most once per SpoofTiming::recheck (a flood of made-up MACs
//     claiming it asks for one probe a minute, not one a frame);
//   for each suspicion, ProbeListedMac (net/arp_confirm_probe.h) on the run thread when
//     NeedsProbe(), then Confirm(suspicion, answer == ANSWERED; true without a probe): true
//     means raise the ARP spoofing event with SpoofEventRecord. A silent listed MAC is a
//     device change or a fail-over (the watch's kind 5), never an event here. After FAILED
//     or CUT call nothing: the suspicion is asked again after SpoofTiming::recheck.
// A confirmed pair (address, listed MAC, second MAC) raises once; again only when the
// pair changes or after the second MAC has not claimed the address for SpoofTiming::quiet.
// Claims by an allow-list pair's MAC for its address, and claims where either MAC is a
// first-hop redundancy virtual MAC, are never suspected.
class SpoofDecision {
  public:
    explicit SpoofDecision(ListedNodeLookup listed, SpoofTiming timing = {});

    void SetFacts(const SpoofFacts& facts);
    void SetAllowList(const std::vector<AllowedPair>& pairs);

    std::vector<SpoofSuspicion> Hear(const HeardArp& frame);
    bool Confirm(const SpoofSuspicion& suspicion, bool listedAnswered);

  private:
    using MacKey = std::uint64_t;

    enum class PairState { PENDING, RAISED, DISMISSED };
    struct Pair {
        PairState state = PairState::PENDING;
        std::int64_t since = 0;      // when it was suspected or dismissed
        std::int64_t lastClaim = 0;  // the second MAC's latest claim
    };
    struct Holder {
        MacKey mac = 0;
        std::int64_t heard = 0;
    };
    struct Request {
        std::int64_t asked = 0;
        std::vector<MacKey> repliers;
    };

    std::optional<SpoofSuspicion> Consider(SpoofSignal signal, Ipv4 address, MacKey listed,
                                           MacKey claim);
    void HearRequest(const HeardArp& frame);
    std::optional<SpoofSuspicion> HearReply(const HeardArp& frame);
    void HearClaim(Ipv4 address, MacKey claim, std::vector<SpoofSuspicion>& out);
    std::optional<MacKey> HolderOf(Ipv4 address);
    bool Learns(Ipv4 address) const;
    bool Allowed(Ipv4 address, MacKey mac) const;
    void Prune();

    ListedNodeLookup m_listed;
    SpoofTiming m_timing;
    SpoofFacts m_facts;
    std::set<std::pair<Ipv4, MacKey>> m_allowed;
    std::int64_t m_now = 0;
    std::map<std::tuple<Ipv4, MacKey, MacKey>, Pair> m_pairs;  // address, listed, claim
    std::map<Ipv4, Holder> m_holders;  // addresses outside the list, by the MAC first heard
    std::map<Ipv4, Request> m_requests;
    std::map<MacKey, std::map<Ipv4, std::int64_t>> m_foreignClaims;  // MAC: held addresses
    std::map<Ipv4, std::int64_t> m_lastSuspected;
    std::int64_t m_lastPrune = 0;
};

}  // namespace halvera
