// The metrics server on loopback: what it answers to which request, what it refuses, and
// that its answer is what Prometheus's own checker accepts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "monitor/metrics_address.h"
#include "monitor/metrics_server.h"
#include "monitor/metrics_text.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/http_client.h"
#include "support/temp_program_folder.h"

namespace halvera {
namespace {

namespace fs = std::filesystem;

const MetricsAddress ANY_LOOPBACK_PORT{MakeIp(127, 0, 0, 1), 0};

MetricsSnapshot SmallSnapshot() {
    MetricsSnapshot snapshot;
    snapshot.version = "1.00 (commit test)";
    snapshot.adapter = "veth0";
    snapshot.ownAddress = MakeIp(198, 18, 7, 20);
    snapshot.subnetMask = MakeIp(255, 255, 255, 0);
    NodeEntry node;
    node.ip = MakeIp(198, 18, 7, 1);
    node.mac = {2, 0, 0, 0, 0, 1};
    node.host = "quote\" back\\ line\n";
    node.mark = NodeMark::Sniffing;
    snapshot.nodes = {{node, 1796000000, 1796000100}};
    snapshot.counts = {1, 0, 0, 1, 100};
    snapshot.counters.runs[0] = {1796000000.5, 1796000010.0, 9.5};
    snapshot.rangeSearchInterval = 600;
    return snapshot;
}

TEST(MetricsAddress, ReadsAddressAndPortOrRefuses) {
    const struct {
        const char* text;
        std::optional<MetricsAddress> address;
        const char* errorPart;
    } cases[] = {
        {"9464", MetricsAddress{MakeIp(127, 0, 0, 1), 9464}, ""},
        {":9464", MetricsAddress{MakeIp(127, 0, 0, 1), 9464}, ""},
        {"0.0.0.0:80", MetricsAddress{MakeIp(0, 0, 0, 0), 80}, ""},
        {"198.18.7.20:65535", MetricsAddress{MakeIp(198, 18, 7, 20), 65535}, ""},
        {"", std::nullopt, "needs an address and a port"},
        {"127.0.0.1", std::nullopt, "no port"},
        {"127.0.0.1:", std::nullopt, "no port"},
        {"127.0.0.1:0", std::nullopt, "no port"},
        {"127.0.0.1:65536", std::nullopt, "no port"},
        {"127.0.0.1:99999999999", std::nullopt, "no port"},
        {"127.0.0.1:+80", std::nullopt, "no port"},
        {"127.0.0.1: 80", std::nullopt, "no port"},
        {"localhost:9464", std::nullopt, "no IPv4 address: \"localhost\""},
        {"1.2.3:9464", std::nullopt, "no IPv4 address"},
        {"[::1]:9464", std::nullopt, "no IPv4 address"},
    };
    for (const auto& c : cases) {
        const MetricsAddressEntry entry = ParseMetricsAddress(c.text);
        EXPECT_EQ(entry.address, c.address) << c.text;
        if (c.address) {
            EXPECT_EQ(entry.error, "") << c.text;
        } else {
            EXPECT_NE(entry.error.find(c.errorPart), std::string::npos)
                << c.text << ": " << entry.error;
            // Every refusal shows the form that is wanted.
            EXPECT_NE(entry.error.find("ADDRESS:PORT"), std::string::npos) << entry.error;
        }
    }
}

TEST(MetricsServer, AnswersGetOfMetricsOnly) {
    const std::string text = MetricsText(SmallSnapshot());
    MetricsServer server([&text] { return text; });
    ASSERT_EQ(server.Start(ANY_LOOPBACK_PORT), "");
    ASSERT_NE(server.Port(), 0);

    const std::string scrape = test::HttpGet(server.Port(), "/metrics");
    EXPECT_EQ(test::HttpStatus(scrape), 200) << scrape;
    EXPECT_NE(scrape.find("Content-Type: text/plain; version=0.0.4; charset=utf-8"),
              std::string::npos)
        << scrape;
    EXPECT_EQ(test::HttpBody(scrape), text);

    const struct {
        const char* request;
        int status;
    } cases[] = {
        {"GET /metrics?x=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 200},
        {"GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 404},
        {"GET /metrics/ HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 404},
        {"GET /Metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 404},
        {"GET /../metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 404},
        {"POST /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello",
         405},
        {"PUT /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 405},
        {"DELETE /metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 405},
        {"BREW /metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 405},
        {"POST /other HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 404},
        {"not http at all\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        const std::string answer = test::HttpExchange(server.Port(), c.request);
        EXPECT_EQ(test::HttpStatus(answer), c.status) << c.request << "\n" << answer;
        if (c.status == 405) {
            EXPECT_NE(answer.find("Allow: GET"), std::string::npos) << answer;
        }
        if (c.status != 200) {
            EXPECT_EQ(answer.find("halvera_"), std::string::npos) << c.request;
        }
    }
}

// The text as a scrape delivers it passes Prometheus's own checker.
TEST(MetricsServer, ScrapePassesPromtool) {
    MetricsServer server([] { return MetricsText(SmallSnapshot()); });
    ASSERT_EQ(server.Start(ANY_LOOPBACK_PORT), "");
    const std::string body = test::HttpBody(test::HttpGet(server.Port(), "/metrics"));
    ASSERT_FALSE(body.empty());
    test::TempProgramFolder folder;
    const fs::path scraped = folder.Path() / "scrape.prom";
    test::WriteBytes(scraped, body);
    const test::ProgramResult check =
        test::RunProgramWithInput({"promtool", "check", "metrics"}, scraped.string());
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST(MetricsServer, PortInUseIsNamedAndStopFreesIt) {
    MetricsServer first([] { return std::string(); });
    ASSERT_EQ(first.Start(ANY_LOOPBACK_PORT), "");
    const MetricsAddress taken{MakeIp(127, 0, 0, 1), first.Port()};
    MetricsServer second([] { return std::string(); });
    EXPECT_EQ(second.Start(taken), FormatMetricsAddress(taken) + ": Address already in use");
    EXPECT_EQ(second.Port(), 0);
    first.Stop();
    EXPECT_EQ(first.Port(), 0);
    EXPECT_EQ(second.Start(taken), "");
    EXPECT_EQ(test::HttpStatus(test::HttpGet(taken.port, "/metrics")), 200);
}

}  // namespace
}  // namespace halvera
