#include "monitor/metrics_counters.h"

namespace halvera {

void MetricsCounters::CountEvent(int kind) {
    if (kind >= 0 && kind < EVENT_KIND_COUNT) {
        m_events[static_cast<std::size_t>(kind)].fetch_add(1, std::memory_order_relaxed);
    }
}

void MetricsCounters::CountFramesSent(int frames) {
    if (frames > 0) {
        m_framesSent.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
    }
}

void MetricsCounters::RunStarted(RunKind kind, double at) {
    std::lock_guard lock(m_runsMutex);
    m_runs[static_cast<std::size_t>(kind)].start = at;
}

void MetricsCounters::RunEnded(RunKind kind, double at) {
    {
        std::lock_guard lock(m_runsMutex);
        RunTimes& times = m_runs[static_cast<std::size_t>(kind)];
        times.end = at;
        times.duration = times.start ? std::optional<double>(at - *times.start) : std::nullopt;
    }
    ++m_runsEnded;
}

MetricsCounts MetricsCounters::Read() const {
    MetricsCounts counts;
    for (std::size_t kind = 0; kind < counts.events.size(); ++kind) {
        counts.events[kind] = m_events[kind].load(std::memory_order_relaxed);
    }
    counts.probeFramesSent = m_framesSent.load(std::memory_order_relaxed);
    std::lock_guard lock(m_runsMutex);
    counts.runs = m_runs;
    return counts;
}

}  // namespace halvera
