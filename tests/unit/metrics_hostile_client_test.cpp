// Clients that misbehave on the metrics port, each in bounded loops on loopback, while a
// search run works through its addresses: the run goes to its end, and the server answers
// a proper scrape afterwards.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <memory>
#include <string>
#include <vector>

#include "monitor/metrics_counters.h"
#include "monitor/metrics_server.h"
#include "monitor/metrics_snapshot.h"
#include "monitor/metrics_text.h"
#include "monitor/search_runs.h"
#include "support/http_client.h"
#include "support/search_run_harness.h"

namespace halvera {
namespace {

constexpr int FLOOD_CONNECTIONS = 1000;

// A connection that is started and left alone: connect does not wait for the handshake, so a
// flood beyond the server's backlog costs the test nothing.
class FloodSocket {
  public:
    FloodSocket() = default;
    FloodSocket(const FloodSocket&) = delete;
    FloodSocket& operator=(const FloodSocket&) = delete;
    ~FloodSocket() {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }

    bool Connect(std::uint16_t port) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return m_socket >= 0 &&
               (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                errno == EINPROGRESS);
    }

  private:
    int m_socket = -1;
};

struct HostileFixture {
    HostileFixture() {
        runs.CountRunsIn(counters);
        h.AddRange("192.168.1.1", "192.168.1.40");
        for (int i = 1; i <= 40; ++i) {
            NodeEntry node;
            node.ip = MakeIp(192, 168, 1, i);
            node.host = "host\"" + std::to_string(i);
            h.nodeList.Append(node);
        }
        MetricsServerLimits limits;
        limits.idle = std::chrono::seconds(1);
        server = std::make_unique<MetricsServer>(
            [this] {
                MetricsSnapshot snapshot;
                snapshot.nodes = MetricsNodes(h.nodeList.Snapshot());
                snapshot.counters = counters.Read();
                return MetricsText(snapshot);
            },
            limits);
    }

    test::SearchRunHarness h;
    SearchRuns runs{h.Context(), h.nodeList};
    MetricsCounters counters;
    std::unique_ptr<MetricsServer> server;
};

TEST(MetricsHostileClients, NeitherStopTheServerNorTheRun) {
    HostileFixture f;
    ASSERT_EQ(f.server->Start({MakeIp(127, 0, 0, 1), 0}), "");
    const std::uint16_t port = f.server->Port();
    // The run waits at its first probe until the attacks are over.
    f.h.steps.HoldProbes();
    ASSERT_TRUE(f.runs.StartManualRun(SearchRuns::RunKind::RangeSearch));
    f.h.steps.WaitForProbes(1);

    // Oversized request: a header far beyond the request memory is refused, never served.
    {
        test::LoopbackConnection big(port);
        ASSERT_TRUE(big.Connected());
        big.Send("GET /metrics HTTP/1.1\r\nHost: a\r\nX-Fill: " + std::string(256 * 1024, 'a') +
                 "\r\n\r\n");
        const std::string answer = big.ReadToEnd();
        EXPECT_FALSE(big.TimedOut());
        EXPECT_NE(test::HttpStatus(answer), 200) << answer.substr(0, 200);
    }
    // Slow headers: a request that never ends is cut when the connection idles.
    {
        test::LoopbackConnection slow(port);
        ASSERT_TRUE(slow.Connected());
        ASSERT_TRUE(slow.Send("GET /metrics HTTP/1.1\r\nHo"));
        EXPECT_TRUE(slow.PeerClosed());
    }
    // Methods other than GET, each answered and closed.
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "TRACE", "CONNECT", "PATCH"}) {
        const std::string answer =
            test::HttpExchange(port, std::string(method) +
                                         " /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n"
                                         "Connection: close\r\n\r\n");
        EXPECT_EQ(test::HttpStatus(answer), 405) << method;
    }
    // A flood of connections that send nothing, more than the server takes at once: the run
    // goes on meanwhile, and the server serves again once they are gone.
    {
        std::vector<FloodSocket> flood(FLOOD_CONNECTIONS);
        int started = 0;
        for (FloodSocket& connection : flood) {
            started += connection.Connect(port) ? 1 : 0;
        }
        EXPECT_EQ(started, FLOOD_CONNECTIONS);
        f.h.steps.ReleaseAll();
        f.runs.WaitForRun();
    }
    EXPECT_EQ(f.runs.LastOutcome(), RunOutcome::Completed);
    EXPECT_EQ(f.h.steps.ProbedAddresses().size(), 40u);

    // The flood's connections leave the server as it notices their ends.
    std::string scrape;
    for (int attempt = 0; attempt < 100 && test::HttpStatus(scrape) != 200; ++attempt) {
        scrape = test::HttpGet(port, "/metrics");
    }
    EXPECT_EQ(test::HttpStatus(scrape), 200);
    EXPECT_NE(scrape.find("halvera_last_search_end_timestamp_seconds{run=\"range_search\"}"),
              std::string::npos);
    EXPECT_NE(scrape.find("host=\"host\\\"40\""), std::string::npos);
}

}  // namespace
}  // namespace halvera
