// Scrapes of a large node list: rendering the text of 10,000 nodes, a whole scrape over HTTP
// on loopback (time and bytes), and what continuous scraping costs a run that changes every
// node of the list meanwhile (the run's node changes a second, with and without a scraper).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/text_codec.h"
#include "lists/node_table.h"
#include "monitor/metrics_server.h"
#include "monitor/metrics_snapshot.h"
#include "monitor/metrics_text.h"
#include "support/http_client.h"

namespace halvera {
namespace {

void FillTable(NodeTable& table, int count) {
    std::vector<NodeEntry> nodes;
    for (int i = 0; i < count; ++i) {
        NodeEntry node;
        node.ip = MakeIp(10, 1, i / 256, i % 256);
        node.mac = {0x02,
                    0,
                    0,
                    static_cast<std::uint8_t>(i >> 16),
                    static_cast<std::uint8_t>(i >> 8),
                    static_cast<std::uint8_t>(i)};
        node.host = "HOST-" + std::to_string(i);
        node.label = Sjis("経理部");
        node.vendor = "Draymoor";
        node.mark = i % 7 == 0 ? NodeMark::Down : NodeMark::Up;
        node.monitored = i % 2 == 0;
        node.testBits = TEST_B47;
        node.detected = LocalStamp::Read("2026/12/01 09:00:00");
        node.updated = LocalStamp::Read("2026/12/02 10:00:00");
        nodes.push_back(node);
    }
    table.Reset(std::move(nodes));
}

std::string Scrape(const NodeTable& table) {
    MetricsSnapshot snapshot;
    const std::vector<NodeEntry> rows = table.Snapshot();
    snapshot.nodes = MetricsNodes(rows);
    snapshot.counts = CountNodes(rows);
    return MetricsText(snapshot);
}

void BM_MetricsText(benchmark::State& state) {
    NodeTable table;
    FillTable(table, static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = Scrape(table);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MetricsText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScrapeOverHttp(benchmark::State& state) {
    NodeTable table;
    FillTable(table, static_cast<int>(state.range(0)));
    MetricsServer server([&table] { return Scrape(table); });
    if (!server.Start({MakeIp(127, 0, 0, 1), 0}).empty()) {
        state.SkipWithError("the server did not start");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string answer = test::HttpGet(server.Port(), "/metrics");
        bytes = answer.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScrapeOverHttp)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A run's node changes on a list of 10,000 while a scraper asks as fast as it can (Arg 1) or
// not at all (Arg 0); the changes a second are the figure to compare.
void BM_RunChangesWhileScraped(benchmark::State& state) {
    NodeTable table;
    constexpr int NODES = 10000;
    FillTable(table, NODES);
    MetricsServer server([&table] { return Scrape(table); });
    if (!server.Start({MakeIp(127, 0, 0, 1), 0}).empty()) {
        state.SkipWithError("the server did not start");
        return;
    }
    std::atomic<bool> scraping{state.range(0) != 0};
    std::atomic<int> scrapes{0};
    std::thread scraper([&] {
        while (scraping) {
            test::HttpGet(server.Port(), "/metrics");
            ++scrapes;
        }
    });
    std::int64_t changes = 0;
    for (auto _ : state) {
        for (int i = 0; i < NODES; ++i) {
            table.ChangeNode(MakeIp(10, 1, i / 256, i % 256),
                             [](NodeEntry& node) { node.testBits ^= TEST_B16; });
        }
        changes += NODES;
    }
    scraping = false;
    scraper.join();
    state.counters["changes_per_s"] =
        benchmark::Counter(static_cast<double>(changes), benchmark::Counter::kIsRate);
    state.counters["scrapes"] = scrapes.load();
}
BENCHMARK(BM_RunChangesWhileScraped)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvera

BENCHMARK_MAIN();
