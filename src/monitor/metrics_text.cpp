#include "monitor/metrics_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>

#include "base/text_codec.h"

namespace halvera {
namespace {

struct Label {
    std::string_view name;
    std::string value;  // UTF-8, not yet escaped
};

// name="value",... with each value escaped.
std::string RenderLabels(std::initializer_list<Label> labels) {
    std::string text;
    for (const Label& label : labels) {
        if (!text.empty()) {
            text += ',';
        }
        text += label.name;
        text += "=\"";
        text += EscapeLabelValue(label.value);
        text += '"';
    }
    return text;
}

class Exposition {
  public:
    void Family(std::string_view name, std::string_view type, std::string_view help) {
        m_text += "# HELP ";
        m_text += name;
        m_text += ' ';
        m_text += help;
        m_text += "\n# TYPE ";
        m_text += name;
        m_text += ' ';
        m_text += type;
        m_text += '\n';
    }

    template <typename Number>
    void Sample(std::string_view name, std::initializer_list<Label> labels, Number value) {
        Sample(name, RenderLabels(labels), value);
    }

    // labels: rendered by RenderLabels.
    template <typename Number>
    void Sample(std::string_view name, std::string_view labels, Number value) {
        m_text += name;
        if (!labels.empty()) {
            m_text += '{';
            m_text += labels;
            m_text += '}';
        }
        m_text += ' ';
        std::array<char, 32> digits{};
        const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
        m_text.append(digits.data(), written.ptr);
        m_text += '\n';
    }

    void Reserve(std::size_t bytes) { m_text.reserve(bytes); }
    std::string Take() { return std::move(m_text); }

  private:
    std::string m_text;
};

// The names the run kinds take in the "run" label.
constexpr std::array<std::string_view, RUN_KIND_COUNT> RUN_NAMES = {"range_search", "list_refresh",
                                                                    "node_refresh", "watch_step"};

// The names the event kinds take in the "event" label, by kind.
constexpr std::array<std::string_view, EVENT_KIND_COUNT> EVENT_NAMES = {
    "new_node",  "node_up",       "node_down",   "sniffing_node",
    "ip_change", "device_change", "arp_spoofing"};
// A kind added to the event kinds needs its name here before it can be counted.
static_assert(std::ranges::none_of(EVENT_NAMES, [](std::string_view name) { return name.empty(); }),
              "every event kind needs its name in the metrics");

std::string Utf8(std::string_view cp932) {
    return Cp932ToUtf8Lossy(cp932);
}

// "aa:bb:cc:dd:ee:ff", empty until the node has answered.
std::string ColonMac(const MacAddress& mac) {
    if (IsZeroMac(mac)) {
        return {};
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i != 0) {
            text += ':';
        }
        text += HEX[mac[i] >> 4];
        text += HEX[mac[i] & 0x0F];
    }
    return text;
}

// "198.18.7.0/24", empty before the adapter has been read.
std::string Network(Ipv4 address, Ipv4 mask) {
    if (address == 0) {
        return {};
    }
    return FormatIp(address & mask) + "/" + std::to_string(std::popcount(mask));
}

struct NodeFamily {
    std::string_view name;
    std::string_view help;
    // Nothing: the node has no sample in this family.
    std::optional<std::int64_t> (*value)(const MetricsNode& node);
};

std::optional<std::int64_t> Flag(bool on) {
    return on ? 1 : 0;
}

const NodeFamily NODE_FAMILIES[] = {
    {"halvera_node_up", "Whether the node answered its last probe (1) or not (0).",
     [](const MetricsNode& n) { return Flag(n.entry.mark != NodeMark::Down); }},
    {"halvera_node_sniffing",
     "Whether the node answered the probes a promiscuous adapter answers (1) or not (0).",
     [](const MetricsNode& n) { return Flag(n.entry.mark == NodeMark::Sniffing); }},
    {"halvera_node_monitored", "Whether the node is monitored (1) or not (0).",
     [](const MetricsNode& n) { return Flag(n.entry.monitored); }},
    {"halvera_node_first_seen_timestamp_seconds",
     "When the node was first detected, in seconds since 1970.",
     [](const MetricsNode& n) { return n.firstSeen; }},
    {"halvera_node_last_changed_timestamp_seconds",
     "When the node's state last changed, in seconds since 1970.",
     [](const MetricsNode& n) { return n.lastChanged; }},
};

struct TestBit {
    std::string_view name;
    TestBits bit;
};

constexpr std::array<TestBit, 3> TEST_BITS = {
    {{"b47", TEST_B47}, {"b16", TEST_B16}, {"b8", TEST_B8}}};

// The labels that name a node in every node family.
std::string NodeLabels(const NodeEntry& e) {
    return RenderLabels({{"address", FormatIp(e.ip)},
                         {"mac", ColonMac(e.mac)},
                         {"vendor", Utf8(e.vendor)},
                         {"label", Utf8(e.label)},
                         {"host", Utf8(e.host)}});
}

void NodeSamples(Exposition& out, const std::vector<MetricsNode>& nodes) {
    std::vector<std::string> labels;
    labels.reserve(nodes.size());
    for (const MetricsNode& node : nodes) {
        labels.push_back(NodeLabels(node.entry));
    }
    for (const NodeFamily& family : NODE_FAMILIES) {
        out.Family(family.name, "gauge", family.help);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (const std::optional<std::int64_t> value = family.value(nodes[i])) {
                out.Sample(family.name, labels[i], *value);
            }
        }
    }
    out.Family("halvera_node_test_answered", "gauge",
               "Whether the node answered the fake destination of the test (1) or not (0).");
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (const TestBit& test : TEST_BITS) {
            out.Sample("halvera_node_test_answered",
                       labels[i] + ",test=\"" + std::string(test.name) + "\"",
                       (nodes[i].entry.testBits & test.bit) != 0 ? 1 : 0);
        }
    }
}

void RunSamples(Exposition& out, const MetricsCounts& counters) {
    struct RunFamily {
        std::string_view name;
        std::string_view help;
        std::optional<double> RunTimes::*field;
    };
    static const RunFamily RUN_FAMILIES[] = {
        {"halvera_last_search_start_timestamp_seconds",
         "When the last search of the kind started, in seconds since 1970.", &RunTimes::start},
        {"halvera_last_search_end_timestamp_seconds",
         "When the last search of the kind ended, in seconds since 1970.", &RunTimes::end},
        {"halvera_last_search_duration_seconds", "How long the last search of the kind took.",
         &RunTimes::duration},
    };
    for (const RunFamily& family : RUN_FAMILIES) {
        out.Family(family.name, "gauge", family.help);
        for (std::size_t kind = 0; kind < RUN_NAMES.size(); ++kind) {
            const std::optional<double>& value = counters.runs[kind].*family.field;
            if (value) {
                out.Sample(family.name, {{"run", std::string(RUN_NAMES[kind])}}, *value);
            }
        }
    }
}

}  // namespace

std::string EscapeLabelValue(std::string_view utf8) {
    std::string escaped;
    escaped.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '"':
                escaped += "\\\"";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string MetricsText(const MetricsSnapshot& snapshot) {
    Exposition out;
    // About 1 KiB a node: seven families of five labels, three of them tests.
    out.Reserve(2048 + snapshot.nodes.size() * 1024);
    out.Family("halvera_info", "gauge", "The monitor: its version, adapter and network.");
    out.Sample("halvera_info",
               {{"version", snapshot.version},
                {"adapter", Utf8(snapshot.adapter)},
                {"network", Network(snapshot.ownAddress, snapshot.subnetMask)}},
               1);
    out.Family("halvera_nodes", "gauge",
               "Nodes of the node list by state, as the banner counts them.");
    out.Sample("halvera_nodes", {{"state", "up"}}, snapshot.counts.up);
    out.Sample("halvera_nodes", {{"state", "down"}}, snapshot.counts.down);
    out.Sample("halvera_nodes", {{"state", "sniffing"}}, snapshot.counts.sniffing);
    out.Family("halvera_events_total", "counter",
               "Events raised since the monitor started, by kind.");
    for (std::size_t kind = 0; kind < EVENT_NAMES.size(); ++kind) {
        out.Sample("halvera_events_total",
                   {{"kind", std::to_string(kind)}, {"event", std::string(EVENT_NAMES[kind])}},
                   snapshot.counters.events[kind]);
    }
    out.Family("halvera_probe_frames_sent_total", "counter",
               "ARP frames the searches sent since the monitor started.");
    out.Sample("halvera_probe_frames_sent_total", {}, snapshot.counters.probeFramesSent);
    out.Family("halvera_poll_interval_seconds", "gauge",
               "The interval of each poll that is on, in seconds.");
    if (snapshot.rangeSearchInterval) {
        out.Sample("halvera_poll_interval_seconds", {{"run", std::string(RUN_NAMES[0])}},
                   *snapshot.rangeSearchInterval);
    }
    if (snapshot.listRefreshInterval) {
        out.Sample("halvera_poll_interval_seconds", {{"run", std::string(RUN_NAMES[1])}},
                   *snapshot.listRefreshInterval);
    }
    out.Family("halvera_watch_listening", "gauge",
               "1 while the live ARP watch listens to the segment between the polls.");
    out.Sample("halvera_watch_listening", {}, snapshot.watching ? 1 : 0);
    out.Family("halvera_watch_frames_heard_total", "counter",
               "ARP frames the live watch heard since the monitor started.");
    out.Sample("halvera_watch_frames_heard_total", {}, snapshot.watchFramesHeard);
    out.Family("halvera_watch_frames_dropped_total", "counter",
               "ARP frames beyond the watch's bounds or its buffer, since the monitor started.");
    out.Sample("halvera_watch_frames_dropped_total", {}, snapshot.watchFramesDropped);
    RunSamples(out, snapshot.counters);
    NodeSamples(out, snapshot.nodes);
    return out.Take();
}

}  // namespace halvera
