// Two monitors on two segments of the lab (the own host's eth0 on 198.18.7.0/24 with the
// sniffing host, its side0 on 198.18.8.0/24 with the side peer), a real Prometheus scraping both
// with the shipped alert rules, and a real Alertmanager receiving from it, all on the own host's
// loopback: the per-node series of each segment are its node list, and the sniffing host's
// alert reaches Alertmanager with its segment's label.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/cli_lab_folder.h"
#include "support/cli_process.h"
#include "support/file_bytes.h"
#include "support/http_client.h"
#include "support/lab.h"
#include "support/lab_fixture.h"
#include "support/lab_packet_driver.h"
#include "support/temp_program_folder.h"

namespace halvera {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::Lab;

constexpr auto PATIENCE = std::chrono::seconds(120);

// A loopback port nobody listens on now, in the calling thread's namespace.
std::uint16_t FreePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

std::string UrlEncode(const std::string& text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 0x0F];
        }
    }
    return encoded;
}

// The body of a GET as JSON; null when there is no answer or it is no JSON.
Json GetJson(std::uint16_t port, const std::string& path) {
    const std::string answer = test::HttpGet(port, path);
    if (test::HttpStatus(answer) != 200) {
        return nullptr;
    }
    return Json::parse(test::HttpBody(answer), nullptr, false);
}

// The result vector of an instant query.
Json Query(std::uint16_t prometheus, const std::string& expression) {
    const Json answer = GetJson(prometheus, "/api/v1/query?query=" + UrlEncode(expression));
    if (answer.is_discarded() || answer.is_null() || answer.value("status", "") != "success") {
        return Json::array();
    }
    return answer["data"]["result"];
}

template <class Condition>
bool WaitUntil(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
}

// A node as both sides show it: address -> (mac, status).
using NodeStates = std::map<std::string, std::pair<std::string, std::string>>;

NodeStates FromJson(const std::string& listing) {
    NodeStates nodes;
    const Json rows = Json::parse(listing, nullptr, false);
    if (!rows.is_array()) {
        return nodes;
    }
    for (const Json& row : rows) {
        const std::string mac = row["mac"].is_string() ? row["mac"].get<std::string>() : "";
        nodes[row["address"].get<std::string>()] = {mac, row["status"].get<std::string>()};
    }
    return nodes;
}

NodeStates FromPrometheus(std::uint16_t prometheus, const std::string& segment) {
    NodeStates nodes;
    const Json up = Query(prometheus, "halvera_node_up{segment=\"" + segment + "\"}");
    const Json sniffing = Query(prometheus, "halvera_node_sniffing{segment=\"" + segment + "\"}");
    std::set<std::string> sniffers;
    for (const Json& series : sniffing) {
        if (series["value"][1] == "1") {
            sniffers.insert(series["metric"]["address"].get<std::string>());
        }
    }
    for (const Json& series : up) {
        const Json& labels = series["metric"];
        const std::string address = labels["address"].get<std::string>();
        const std::string status = sniffers.contains(address)  ? "sniffing"
                                   : series["value"][1] == "1" ? "up"
                                                               : "down";
        nodes[address] = {labels.value("mac", ""), status};
    }
    return nodes;
}

class MetricsLab : public test::LabFixture {};

TEST_F(MetricsLab, PrometheusSeesBothSegmentsAndAlertmanagerGetsTheSniffingNode) {
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const Lab& lab = Lab::Get();
    ASSERT_FALSE(lab.Hosts("side").empty());
    const int sideAdapter = Lab::AdapterIndexOf(*test::LabPacketDriver(), lab.Hosts("side")[0]);
    ASSERT_GE(sideAdapter, 0);
    const auto polled = [](AppSettings& app) {
        app.NEWTIME = 5;
        app.LOOKTIME = 5;
    };
    test::CliLabFolder segA;
    ASSERT_TRUE(segA.Prepare(polled, "198.18.7.63")) << segA.Failure();
    test::CliLabFolder segB;
    ASSERT_TRUE(segB.Prepare(
        [&](AppSettings& app) {
            polled(app);
            app.ADPNUM = sideAdapter;
        },
        "198.18.7.63"))
        << segB.Failure();
    segB.Cli({"ranges", "clear"});
    segB.Cli({"ranges", "add", "198.18.8.0/24"});

    const std::uint16_t portA = FreePort();
    const std::uint16_t portB = FreePort();
    // The first monitor also writes its metrics for a textfile collector.
    const fs::path metricsFile = segA.Path() / "halvera.prom";
    test::CliProcess monitorA(
        segA.Args({"monitor", "--metrics", "127.0.0.1:" + std::to_string(portA),
                   "--metrics-file=" + metricsFile.string()}));
    test::CliProcess monitorB(segB.Args({"monitor", "--metrics", std::to_string(portB)}));
    ASSERT_TRUE(monitorA.Started() && monitorB.Started());

    test::TempProgramFolder work;
    const std::uint16_t alertmanagerPort = FreePort();
    test::WriteBytes(work.Path() / "alertmanager.yml",
                     "route:\n  receiver: keep\n  group_wait: 1s\n  group_interval: 1s\n"
                     "receivers:\n  - name: keep\n");
    test::ChildProcess alertmanager(
        {"prometheus-alertmanager", "--config.file=" + (work.Path() / "alertmanager.yml").string(),
         "--storage.path=" + (work.Path() / "alertmanager").string(),
         "--web.listen-address=127.0.0.1:" + std::to_string(alertmanagerPort),
         "--cluster.listen-address=", "--log.level=warn"});
    const std::uint16_t prometheusPort = FreePort();
    test::WriteBytes(
        work.Path() / "prometheus.yml",
        "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
        "rule_files:\n  - " HALVERA_SOURCE_DIR
        "/packaging/prometheus/halvera.rules.yml\n"
        "alerting:\n  alertmanagers:\n    - static_configs:\n        - targets: ['127.0.0.1:" +
            std::to_string(alertmanagerPort) +
            "']\n"
            "scrape_configs:\n  - job_name: halvera\n    static_configs:\n"
            "      - targets: ['127.0.0.1:" +
            std::to_string(portA) + "']\n        labels: {segment: lan-a}\n" +
            "      - targets: ['127.0.0.1:" + std::to_string(portB) +
            "']\n        labels: {segment: lan-b}\n");
    test::ChildProcess prometheus(
        {"prometheus", "--config.file=" + (work.Path() / "prometheus.yml").string(),
         "--storage.tsdb.path=" + (work.Path() / "tsdb").string(),
         "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort), "--log.level=warn"});
    ASSERT_TRUE(alertmanager.Started() && prometheus.Started());

    // Both monitors have finished a range search and Prometheus has scraped them since.
    ASSERT_TRUE(WaitUntil([&] {
        return Query(prometheusPort,
                     "halvera_last_search_end_timestamp_seconds{run=\"range_search\"}")
                   .size() == 2;
    })) << monitorA.Err()
        << monitorB.Err();

    // What Prometheus holds of each segment once both searches are in; the node list is
    // read after the monitors end, since they hold their data folders until then.
    std::map<std::string, NodeStates> scraped;
    for (const char* segment : {"lan-a", "lan-b"}) {
        EXPECT_TRUE(WaitUntil([&] {
            scraped[segment] = FromPrometheus(prometheusPort, segment);
            return !scraped[segment].empty();
        })) << segment;
    }
    const std::string sniffer = FormatIp(lab.Hosts("sniffing").at(0).address);
    EXPECT_EQ(scraped["lan-a"][sniffer].second, "sniffing");
    // The second segment's own host and its peer; none of the first segment's hosts.
    ASSERT_FALSE(lab.Hosts("sidepeer").empty());
    const test::LabHost peer = lab.Hosts("sidepeer")[0];
    EXPECT_EQ(scraped["lan-b"][FormatIp(peer.address)],
              std::make_pair(peer.mac, std::string("up")));
    EXPECT_EQ(scraped["lan-b"].size(), 2u);
    // halvera_info names each monitor's network.
    const Json info = Query(prometheusPort, "halvera_info");
    std::set<std::string> networks;
    for (const Json& series : info) {
        networks.insert(series["metric"]["segment"].get<std::string>() + " " +
                        series["metric"]["network"].get<std::string>());
    }
    EXPECT_EQ(networks, (std::set<std::string>{"lan-a 198.18.7.0/24", "lan-b 198.18.8.0/24"}));

    // The sniffing host fires the shipped rule, and Alertmanager lists it with its segment.
    Json alerts;
    EXPECT_TRUE(WaitUntil([&] {
        alerts = GetJson(alertmanagerPort,
                         "/api/v2/alerts?filter=" + UrlEncode("alertname=\"HalveraSniffingNode\""));
        return alerts.is_array() && !alerts.empty();
    }));
    ASSERT_TRUE(alerts.is_array());
    std::set<std::string> alerted;
    for (const Json& alert : alerts) {
        alerted.insert(alert["labels"]["segment"].get<std::string>() + " " +
                       alert["labels"]["address"].get<std::string>());
    }
    // Only the first segment has a sniffing host.
    EXPECT_TRUE(alerted.contains("lan-a " + sniffer)) << alerts.dump();
    for (const std::string& one : alerted) {
        EXPECT_TRUE(one.starts_with("lan-a ")) << one;
    }

    monitorA.Signal(SIGTERM);
    monitorB.Signal(SIGTERM);
    EXPECT_EQ(monitorA.Wait(std::chrono::seconds(30)), 0) << monitorA.Err();
    EXPECT_EQ(monitorB.Wait(std::chrono::seconds(30)), 0) << monitorB.Err();

    // The file holds the last state too: the search's end, and the same nodes.
    const std::string written = test::ReadBytes(metricsFile);
    EXPECT_NE(written.find("halvera_last_search_end_timestamp_seconds{run=\"range_search\"}"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("halvera_node_sniffing{address=\"" + sniffer + "\""), std::string::npos)
        << written;

    // The per-node series of each segment are its node list.
    EXPECT_EQ(scraped["lan-a"], FromJson(segA.Cli({"--json", "nodes"}).out));
    EXPECT_EQ(scraped["lan-b"], FromJson(segB.Cli({"--json", "nodes"}).out));
}

}  // namespace
}  // namespace halvera
