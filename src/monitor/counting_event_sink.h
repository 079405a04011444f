#pragma once

#include "monitor/metrics_counters.h"
#include "store/node_event_sink.h"

namespace halvera {

// Counts every event the node update raises, then hands it on to the event actions.
class CountingEventSink : public NodeEventSink {
  public:
    CountingEventSink(NodeEventSink& actions, MetricsCounters& counters)
        : m_actions(actions), m_counters(counters) {}

    void RunEventActions(const NodeRecord& node, int kind, Ipv4 ownAddress) override;
    void FlushPendingMail() override;

  private:
    NodeEventSink& m_actions;
    MetricsCounters& m_counters;
};

}  // namespace halvera
