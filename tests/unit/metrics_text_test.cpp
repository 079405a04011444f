// The metrics as Prometheus reads them: the text of a small node list byte for byte, label
// values from the network and the user kept inert whatever they hold, and the node list's
// typed state (not its cells) as the source.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/text_codec.h"
#include "monitor/metrics_snapshot.h"
#include "monitor/metrics_text.h"
#include "support/file_bytes.h"

namespace halvera {
namespace {

namespace fs = std::filesystem;

NodeEntry Node(Ipv4 ip, MacAddress mac, std::string label, std::string host, NodeMark mark) {
    NodeEntry node;
    node.ip = ip;
    node.mac = mac;
    node.label = std::move(label);
    node.host = std::move(host);
    node.mark = mark;
    return node;
}

// Seconds since 1970 of a node date are the converter's business; the text takes them as
// given.
MetricsSnapshot FixedSnapshot() {
    MetricsSnapshot snapshot;
    snapshot.version = "1.00 (commit 1a2b3c4)";
    snapshot.adapter = Sjis("veth-side0 (有線)");
    snapshot.ownAddress = MakeIp(198, 18, 7, 20);
    snapshot.subnetMask = MakeIp(255, 255, 255, 0);
    snapshot.counts = {3, 1, 1, 1, 66};
    snapshot.counters.events = {2, 0, 1, 1, 0, 0, 1};
    snapshot.counters.probeFramesSent = 1024;
    snapshot.counters.runs[0] = {1796000000.25, 1796000042.75, 42.5};
    snapshot.counters.runs[2] = {1796000100.0, std::nullopt, std::nullopt};
    snapshot.counters.runs[3] = {1796000050.5, 1796000050.75, 0.25};
    snapshot.watching = true;
    snapshot.watchFramesHeard = 31337;
    snapshot.watchFramesDropped = 12;
    snapshot.rangeSearchInterval = 3600;

    NodeEntry desk = Node(MakeIp(198, 18, 7, 1), {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC},
                          Sjis("受付の ＰＣ①"), "FRONT", NodeMark::Up);
    desk.vendor = "Draymoor";
    desk.monitored = true;
    desk.testBits = TEST_B47 | TEST_B16;
    NodeEntry hostile = Node(MakeIp(198, 18, 7, 66), {0x02, 0, 0, 0, 0, 0x66},
                             "a\"b\\c\nhalvera_node_up{address=\"6.6.6.6\"} 1",
                             "evil}\"\\\n# TYPE x counter", NodeMark::Sniffing);
    hostile.vendor = "\x81";  // a lead byte alone: no CP932 character
    hostile.testBits = TEST_B47 | TEST_B16 | TEST_B8;
    hostile.monitored = true;
    NodeEntry silent = Node(MakeIp(198, 18, 7, 200), {}, "", "", NodeMark::Down);
    snapshot.nodes = {{desk, 1795900000, 1796000042},
                      {hostile, 1795950000, 1796000030},
                      {silent, std::nullopt, std::nullopt}};
    return snapshot;
}

// HALVERA_WRITE_GOLDEN=1 rewrites the file from the code, for a change made on purpose: read
// the difference before committing it.
TEST(MetricsText, SmallNodeListAsItsGoldenFile) {
    const fs::path golden = fs::path(HALVERA_TEST_DATA) / "metrics" / "nodes.prom";
    const std::string text = MetricsText(FixedSnapshot());
    if (std::getenv("HALVERA_WRITE_GOLDEN") != nullptr) {
        test::WriteBytes(golden, text);
    }
    EXPECT_EQ(text, test::ReadBytes(golden));
}

// One sample line read back as Prometheus reads it: the metric name, each label with its
// value unescaped, and the value. Empty name when the line is no sample.
struct Sample {
    std::string name;
    std::map<std::string, std::string> labels;
    std::string value;
};

Sample ReadSample(const std::string& line) {
    Sample sample;
    std::size_t at = line.find_first_of("{ ");
    if (at == std::string::npos) {
        return {};
    }
    sample.name = line.substr(0, at);
    if (line[at] == '{') {
        ++at;
        while (at < line.size() && line[at] != '}') {
            const std::size_t equals = line.find("=\"", at);
            if (equals == std::string::npos) {
                return {};
            }
            const std::string name = line.substr(at, equals - at);
            std::string value;
            at = equals + 2;
            for (; at < line.size() && line[at] != '"'; ++at) {
                if (line[at] == '\\' && at + 1 < line.size()) {
                    const char escaped = line[++at];
                    value += escaped == 'n' ? '\n' : escaped;
                } else {
                    value += line[at];
                }
            }
            if (at == line.size()) {
                return {};
            }
            sample.labels[name] = value;
            ++at;  // the closing quote
            if (at < line.size() && line[at] == ',') {
                ++at;
            }
        }
        ++at;  // the closing brace
    }
    if (at >= line.size() || line[at] != ' ') {
        return {};
    }
    sample.value = line.substr(at + 1);
    return sample;
}

std::vector<Sample> Samples(const std::string& text, const std::string& name) {
    std::vector<Sample> samples;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.starts_with("#")) {
            continue;
        }
        Sample sample = ReadSample(line);
        EXPECT_FALSE(sample.name.empty()) << "not a sample line: " << line;
        if (sample.name == name) {
            samples.push_back(std::move(sample));
        }
    }
    return samples;
}

// A hostile text in any label reads back as exactly itself (in UTF-8), in one sample line of
// its node, and adds no line of its own.
TEST(MetricsText, LabelValuesReadBackAsTheyWere) {
    const struct {
        const char* what;
        std::string cp932;
        std::string utf8;
    } cases[] = {
        {"quote and brace", "a\"} 1\nx{y=\"", "a\"} 1\nx{y=\""},
        {"backslashes", "\\\\n\\", "\\\\n\\"},
        {"line ends", "\r\n\n# HELP x y\n", "\r\n\n# HELP x y\n"},
        {"CP932 name", Sjis("経理部のＰＣ㈱"), "経理部のＰＣ㈱"},
        {"broken CP932", "ok\x81", "ok?"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        for (const char* field : {"label", "host", "vendor"}) {
            NodeEntry node = Node(MakeIp(10, 0, 0, 7), {2, 0, 0, 0, 0, 7}, "", "", NodeMark::Up);
            std::string NodeEntry::*member = std::string(field) == "label"  ? &NodeEntry::label
                                             : std::string(field) == "host" ? &NodeEntry::host
                                                                            : &NodeEntry::vendor;
            node.*member = c.cp932;
            MetricsSnapshot snapshot;
            snapshot.adapter = c.cp932;
            snapshot.nodes = {{node, std::nullopt, std::nullopt}};
            const std::string text = MetricsText(snapshot);
            const std::vector<Sample> up = Samples(text, "halvera_node_up");
            ASSERT_EQ(up.size(), 1u) << c.what << " in " << field;
            EXPECT_EQ(up[0].labels.at(field), c.utf8) << c.what << " in " << field;
            EXPECT_EQ(up[0].labels.at("address"), "10.0.0.7");
            EXPECT_EQ(up[0].value, "1");
            const std::vector<Sample> info = Samples(text, "halvera_info");
            ASSERT_EQ(info.size(), 1u) << c.what;
            EXPECT_EQ(info[0].labels.at("adapter"), c.utf8) << c.what;
        }
    }
}

// The node's state maps to its samples: up for both marks that answered, sniffing only for
// the sniffing mark, the three probed test bits each its own sample.
TEST(MetricsText, NodeStateAsSamples) {
    const struct {
        NodeMark mark;
        TestBits bits;
        bool monitored;
        const char* up;
        const char* sniffing;
        const char* b47;
        const char* b16;
        const char* b8;
    } cases[] = {
        {NodeMark::Up, 0, false, "1", "0", "0", "0", "0"},
        {NodeMark::Sniffing, TEST_B47 | TEST_B8, true, "1", "1", "1", "0", "1"},
        {NodeMark::Down, TEST_B16 | TEST_GR, true, "0", "0", "0", "1", "0"},
    };
    for (const auto& c : cases) {
        NodeEntry node = Node(MakeIp(10, 0, 0, 1), {}, "", "", c.mark);
        node.testBits = c.bits;
        node.monitored = c.monitored;
        MetricsSnapshot snapshot;
        snapshot.nodes = {{node, std::nullopt, std::nullopt}};
        const std::string text = MetricsText(snapshot);
        EXPECT_EQ(Samples(text, "halvera_node_up").at(0).value, c.up);
        EXPECT_EQ(Samples(text, "halvera_node_sniffing").at(0).value, c.sniffing);
        EXPECT_EQ(Samples(text, "halvera_node_monitored").at(0).value, c.monitored ? "1" : "0");
        std::map<std::string, std::string> tests;
        for (const Sample& s : Samples(text, "halvera_node_test_answered")) {
            tests[s.labels.at("test")] = s.value;
        }
        EXPECT_EQ(tests, (std::map<std::string, std::string>{
                             {"b47", c.b47}, {"b16", c.b16}, {"b8", c.b8}}));
        // A node without dates has no date samples rather than a date of 1970.
        EXPECT_TRUE(Samples(text, "halvera_node_first_seen_timestamp_seconds").empty());
    }
}

// An address twice in the node list (a hand-edited node file) shows once, with its first
// row, as the runs see it: two series with one label set would make Prometheus refuse the
// whole scrape.
TEST(MetricsNodes, FirstRowOfEachAddress) {
    const NodeEntry first =
        Node(MakeIp(10, 0, 0, 1), {2, 0, 0, 0, 0, 1}, "first", "", NodeMark::Up);
    const NodeEntry again =
        Node(MakeIp(10, 0, 0, 1), {2, 0, 0, 0, 0, 1}, "first", "", NodeMark::Down);
    const NodeEntry other = Node(MakeIp(10, 0, 0, 2), {}, "", "", NodeMark::Down);
    const std::vector<MetricsNode> nodes = MetricsNodes({first, other, again});
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].entry, first);
    EXPECT_EQ(nodes[1].entry, other);
}

// Dates that are moments become seconds since 1970 in the local zone; a date the node file
// holds in another form has none.
TEST(MetricsNodes, DatesAsUnixSeconds) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone != nullptr ? zone : "";
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    NodeEntry node = Node(MakeIp(10, 0, 0, 1), {}, "", "", NodeMark::Up);
    node.detected = LocalStamp::Read("2026/12/01 09:00:00");
    node.updated = LocalStamp::Read("2026-12-01 9:00");
    const std::vector<MetricsNode> nodes = MetricsNodes({node});
    if (zone != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].firstSeen, 1796083200);  // 2026-12-01T00:00:00Z
    EXPECT_EQ(nodes[0].lastChanged, std::nullopt);
}

}  // namespace
}  // namespace halvera
