#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ip_address.h"
#include "lists/node_counts.h"
#include "lists/node_entry.h"
#include "monitor/metrics_counters.h"

namespace halvera {

// One node as the metrics show it: its entry and its dates in seconds since 1970 UTC (none
// for a date the node file does not hold as a moment).
struct MetricsNode {
    NodeEntry entry;
    std::optional<std::int64_t> firstSeen;
    std::optional<std::int64_t> lastChanged;

    bool operator==(const MetricsNode&) const = default;
};

// Everything a scrape shows, copied at one moment from the typed state: the node list
// (taken under its lock), the banner's counts of the same copy, the counters, the live ARP
// watch's state, and what names the monitor.
struct MetricsSnapshot {
    std::string version;  // as --version prints it
    std::string adapter;  // ADPNAME, CP932
    // The own adapter's address and mask; zero until the adapter has been read.
    Ipv4 ownAddress = 0;
    Ipv4 subnetMask = 0;
    // Nodes in list order; an address shows once, with its first row, as the runs see it.
    std::vector<MetricsNode> nodes;
    NodeCounts counts;
    MetricsCounts counters;
    // The watch listens now; the ARP frames it was handed and those it could not take, since
    // the monitor started.
    bool watching = false;
    std::uint64_t watchFramesHeard = 0;
    std::uint64_t watchFramesDropped = 0;
    // The polling intervals in seconds of the polls that are on.
    std::optional<std::int32_t> rangeSearchInterval;
    std::optional<std::int32_t> listRefreshInterval;
};

// The node list as metrics nodes: the first row of each address, dates converted.
std::vector<MetricsNode> MetricsNodes(const std::vector<NodeEntry>& rows);

}  // namespace halvera
