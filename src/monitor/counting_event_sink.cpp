#include "monitor/counting_event_sink.h"

namespace halvera {

void CountingEventSink::RunEventActions(const NodeRecord& node, int kind, Ipv4 ownAddress) {
    // Counted whether or not the kind's actions are on: the metrics show what happened.
    m_counters.CountEvent(kind);
    m_actions.RunEventActions(node, kind, ownAddress);
}

void CountingEventSink::FlushPendingMail() {
    m_actions.FlushPendingMail();
}

}  // namespace halvera
