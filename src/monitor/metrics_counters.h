#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "monitor/search_runner.h"
#include "store/event_kind.h"

namespace halvera {

inline constexpr int RUN_KIND_COUNT = 4;

// When the last run of one kind started and ended, in seconds since 1970 UTC; an end only
// once a run of that kind has ended, the duration that of the last run that ended.
struct RunTimes {
    std::optional<double> start;
    std::optional<double> end;
    std::optional<double> duration;

    bool operator==(const RunTimes&) const = default;
};

// What the counters hold at one moment.
struct MetricsCounts {
    std::array<std::uint64_t, EVENT_KIND_COUNT> events{};
    std::uint64_t probeFramesSent = 0;
    std::array<RunTimes, RUN_KIND_COUNT> runs{};

    bool operator==(const MetricsCounts&) const = default;
};

// The segment's counters since the engine started: events raised by kind, probe frames
// that left the adapter, and the times of the last run of each kind. The run thread counts,
// the metrics server reads; neither waits for the other longer than a copy.
class MetricsCounters {
  public:
    // A kind that is no event kind is not counted.
    void CountEvent(int kind);
    void CountFramesSent(int frames);
    // Seconds since 1970 UTC.
    void RunStarted(RunKind kind, double at);
    void RunEnded(RunKind kind, double at);

    MetricsCounts Read() const;
    // How many runs have ended: a writer that saw another number last time has a run's end
    // to write.
    std::uint64_t RunsEnded() const { return m_runsEnded.load(); }

  private:
    std::array<std::atomic<std::uint64_t>, EVENT_KIND_COUNT> m_events{};
    std::atomic<std::uint64_t> m_framesSent{0};
    mutable std::mutex m_runsMutex;
    std::array<RunTimes, RUN_KIND_COUNT> m_runs{};
    std::atomic<std::uint64_t> m_runsEnded{0};
};

}  // namespace halvera
