// The counters the metrics show: the runs note their start and end as they go, and what is
// not an event kind is not counted.

#include <gtest/gtest.h>

#include "monitor/metrics_counters.h"
#include "monitor/search_runs.h"
#include "support/search_run_harness.h"

namespace halvera {
namespace {

TEST(MetricsCounters, EachRunNotesItsStartAndEndByKind) {
    test::SearchRunHarness h;
    SearchRuns runs{h.Context(), h.nodeList};
    MetricsCounters counters;
    runs.CountRunsIn(counters);
    h.AddRange("192.168.1.1", "192.168.1.3");
    ASSERT_TRUE(runs.StartManualRun(SearchRuns::RunKind::RangeSearch));
    runs.WaitForRun();
    ASSERT_TRUE(runs.StartManualRun(SearchRuns::RunKind::ListRefresh));
    runs.WaitForRun();

    const MetricsCounts counts = counters.Read();
    EXPECT_EQ(counters.RunsEnded(), 2u);
    for (const RunKind kind : {RunKind::RangeSearch, RunKind::ListRefresh}) {
        const RunTimes& times = counts.runs[static_cast<std::size_t>(kind)];
        ASSERT_TRUE(times.start && times.end && times.duration);
        EXPECT_LE(*times.start, *times.end);
        EXPECT_DOUBLE_EQ(*times.duration, *times.end - *times.start);
    }
    EXPECT_EQ(counts.runs[static_cast<std::size_t>(RunKind::NodeRefresh)], RunTimes{});
    // The range search ended before the refresh started.
    EXPECT_LE(*counts.runs[0].end, *counts.runs[1].start);
}

TEST(MetricsCounters, EventsByKindAndFramesSent) {
    MetricsCounters counters;
    for (const int kind : {0, 0, 3, 5, -1, 6, 7, 99}) {
        counters.CountEvent(kind);
    }
    counters.CountFramesSent(64);
    counters.CountFramesSent(-1);  // a failed batch sent nothing
    counters.CountFramesSent(1);
    const MetricsCounts counts = counters.Read();
    EXPECT_EQ(counts.events, (std::array<std::uint64_t, EVENT_KIND_COUNT>{2, 0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(counts.probeFramesSent, 65u);
}

}  // namespace
}  // namespace halvera
