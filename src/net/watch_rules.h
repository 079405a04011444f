#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/ip_address.h"
#include "lists/node_entry.h"
#include "net/heard_arp.h"
#include "net/local_adapter_info.h"
#include "net/local_network_range.h"

namespace halvera {

// What the live watch does about one heard frame.
enum class WatchStep {
    None,     // nothing to probe (a known node with its own MAC, a frame of no concern)
    Search,   // an address of the ranges that no listed node holds: a range search's step
    Refresh,  // a listed node that talks with another MAC, or talks again while listed down
};

// Where the watch looks: this host on the segment and the search ranges.
struct WatchScope {
    LocalAdapterInfo local;
    std::span<const IpRange> searchRanges;  // start and end in network order, as stored
};

// The watch's frame rules: a pure decision on each heard frame, given the listed nodes at
// its sender's address. It keeps two things in memory only: when each address was probed
// last (each is probed at most once per interval) and when each listed node was heard last.
class WatchRules {
  public:
    static constexpr std::int64_t PROBE_INTERVAL_MICROS = 60'000'000;

    explicit WatchRules(std::int64_t probeIntervalMicros = PROBE_INTERVAL_MICROS)
        : m_interval(probeIntervalMicros) {}

    // listed: the node list's rows of the frame's sender address (several when a device
    // took over an address and both are kept).
    WatchStep Decide(const HeardArp& heard, const WatchScope& scope,
                     std::span<const NodeEntry> listed);

    // The addresses whose frames asked for a step while their interval had not passed, once
    // it has at `nowMicros` (the same clock as the capture times): a change heard within an
    // address's minute is looked at when the minute is over, not forgotten. Each counts as
    // probed now.
    std::vector<Ipv4> TakeDue(std::int64_t nowMicros);
    // When the listed node at this address was heard last (capture time, µs).
    std::optional<std::int64_t> LastHeard(Ipv4 ip) const;
    // The step for this address did not run (a stop cut it): the next frame may ask again.
    void Forget(Ipv4 ip) { m_probed.erase(ip); }

  private:
    // Whether the address may be probed now; if so, it counts as probed.
    bool TakeProbe(Ipv4 ip, std::int64_t now);

    std::int64_t m_interval;
    std::unordered_map<Ipv4, std::int64_t> m_probed;
    std::unordered_map<Ipv4, std::int64_t> m_heard;
    std::unordered_map<Ipv4, std::int64_t> m_deferred;  // when each is due
};

}  // namespace halvera
