#include "monitor/metrics_snapshot.h"

#include <unordered_set>

namespace halvera {
namespace {

std::optional<std::int64_t> Seconds(const LocalStamp& stamp) {
    const auto when = stamp.When();
    return when ? UnixSeconds(*when) : std::nullopt;
}

}  // namespace

std::vector<MetricsNode> MetricsNodes(const std::vector<NodeEntry>& rows) {
    std::vector<MetricsNode> nodes;
    nodes.reserve(rows.size());
    std::unordered_set<Ipv4> seen;
    for (const NodeEntry& row : rows) {
        // A hand-edited node file may list an address twice; two series with the same
        // labels would make Prometheus refuse the whole scrape.
        if (!seen.insert(row.ip).second) {
            continue;
        }
        nodes.push_back({row, Seconds(row.detected), Seconds(row.updated)});
    }
    return nodes;
}

}  // namespace halvera
