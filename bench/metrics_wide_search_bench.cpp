// Whether scrapes slow a search: `halvera-cli monitor --metrics` searching a /16 on the lab
// (the own host's adapter renumbered into 198.18.0.0/16, as cli_wide_search_bench does),
// once scraped every 5 s as a calm Prometheus would and once scraped back to back for the
// whole search. Prints the search's own duration (its metric) and the scrapes of each run.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "bench_lab.h"
#include "support/child_process.h"
#include "support/cli_lab_folder.h"
#include "support/cli_process.h"
#include "support/http_client.h"
#include "support/lab.h"

namespace {

using namespace halvera;

constexpr const char* OWN_ADDRESS = "198.18.7.10";
constexpr const char* WIDE_NETWORK = "198.18.0.0/16";
constexpr const char* END_SERIES =
    "halvera_last_search_end_timestamp_seconds{run=\"range_search\"}";
constexpr const char* DURATION_SERIES =
    "halvera_last_search_duration_seconds{run=\"range_search\"} ";

bool SetOwnPrefix(const char* bits) {
    return test::RunProgram({"ip", "addr", "replace", std::string(OWN_ADDRESS) + "/" + bits, "dev",
                             "eth0"}) == 0 &&
           test::RunProgram(
               {"ip", "addr", "del",
                std::string(OWN_ADDRESS) + "/" + (std::string(bits) == "16" ? "24" : "16"), "dev",
                "eth0"}) == 0;
}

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

struct Figures {
    double searchSeconds = -1;
    int scrapes = 0;
    std::size_t lastBytes = 0;
};

Figures SearchWhileScraped(bool backToBack) {
    Figures figures;
    test::CliLabFolder home;
    if (!home.Prepare([](AppSettings& app) {
            app.NEWTIME = 5;
            app.LOOKENABLE = 0;
        })) {
        std::fprintf(stderr, "metrics_wide_search_bench: %s\n", home.Failure().c_str());
        return figures;
    }
    home.Cli({"ranges", "clear"});
    home.Cli({"ranges", "add", WIDE_NETWORK});
    const std::uint16_t port = FreePort();
    test::CliProcess monitor(home.Args({"--quiet", "monitor", "--metrics", std::to_string(port)}));
    bool ended = false;
    std::string last;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(30);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        last = test::HttpBody(test::HttpGet(port, "/metrics"));
        ++figures.scrapes;
        ended = last.find(END_SERIES) != std::string::npos;
        if (!backToBack) {
            std::this_thread::sleep_for(std::chrono::seconds(5));
        }
    }
    monitor.Signal(SIGTERM);
    monitor.Wait(std::chrono::seconds(60));
    figures.lastBytes = last.size();
    const std::size_t at = last.find(DURATION_SERIES);
    if (at != std::string::npos) {
        figures.searchSeconds = std::stod(last.substr(at + std::string(DURATION_SERIES).size()));
    }
    return figures;
}

}  // namespace

int main() {
    if (!bench::EnterLab("metrics_wide_search_bench")) {
        return 1;
    }
    test::Lab& lab = test::Lab::Get();
    if (!SetOwnPrefix("16")) {
        std::fprintf(stderr, "metrics_wide_search_bench: cannot renumber eth0 into a /16\n");
        return 1;
    }
    std::printf("Range search of %s by halvera-cli monitor --metrics, default settings\n",
                WIDE_NETWORK);
    const auto report = [](const char* what, const Figures& f) {
        std::printf("%-40s search %8.2f s, %6d scrapes, last %zu bytes\n", what, f.searchSeconds,
                    f.scrapes, f.lastBytes);
        std::fflush(stdout);
    };
    const Figures calm = SearchWhileScraped(false);
    report("scraped every 5 s", calm);
    const Figures busy = SearchWhileScraped(true);
    report("scraped back to back", busy);
    SetOwnPrefix("24");
    if (calm.searchSeconds > 0 && busy.searchSeconds > 0) {
        std::printf("back to back / every 5 s: %.3f x\n", busy.searchSeconds / calm.searchSeconds);
    }
    lab.LeaveOwnHost();
    return calm.searchSeconds > 0 && busy.searchSeconds > 0 ? 0 : 1;
}
