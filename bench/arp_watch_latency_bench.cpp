// Latency of the live ARP watch of halvera-cli monitor (NEWTIME and LOOKTIME an hour, TIMEOUT
// 100 ms) beside Debian's arpwatch on the same host, both in the lab's own host: a new host
// joins the segment and announces itself (link up, then arping -U), and a listed host changes
// its MAC. Each figure runs from the capture time of the host's first frame (tcpdump on the own
// host's eth0) to the event row on monitor's standard output and to arpwatch's report on its
// standard error. Prints median, min and max of each; asserts nothing.
//
//   arp_watch_latency_bench [--rounds N]   (10 by default, at most 10)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_lab.h"
#include "support/child_process.h"
#include "support/cli_lab_folder.h"
#include "support/lab.h"
#include "watch_bench.h"

namespace {

using namespace halvera;
using bench::JoinUp;
using bench::Link;
using bench::WallSeconds;

constexpr double WAIT = 10;  // seconds for each report before it counts as missing

std::string Address(int last) {
    return "198.18.7." + std::to_string(last);
}

std::string Mac(int last) {
    char text[18];
    std::snprintf(text, sizeof text, "02:48:4c:56:07:%02x", last);
    return text;
}

// From the frame's capture time; from `start` (a lower bound of it) when tcpdump missed it.
double Since(double captured, double start, double at) {
    return at < 0 ? -1 : at - (captured > 0 ? captured : start);
}

struct Samples {
    std::vector<double> ours;
    std::vector<double> arpwatch;
    int framesMissed = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::atoi(argv[i + 1]);
        }
    }
    if (rounds < 1 || rounds > 10) {
        std::fprintf(stderr, "arp_watch_latency_bench: --rounds takes 1 to 10\n");
        return 2;
    }
    const double benchStart = WallSeconds();
    if (!bench::EnterLab("arp_watch_latency_bench")) {
        return 1;
    }
    test::Lab& lab = test::Lab::Get();
    test::CliLabFolder home;
    if (!home.Prepare(
            [](AppSettings& app) {
                app.NEWTIME = 3600;
                app.LOOKTIME = 3600;
                app.TIMEOUT = 100;
            },
            "198.18.7.99")) {
        std::fprintf(stderr, "arp_watch_latency_bench: %s\n", home.Failure().c_str());
        return 1;
    }
    home.Cli({"event", "set", "5", "enabled", "1", "screen", "1", "log", "1"});

    const auto tcpdump = bench::StartTcpdump("arp");
    bench::Arpwatch arpwatch;
    std::vector<std::string> joined;
    // The hosts that change their MAC are listed (and known to arpwatch) before the monitor
    // starts, so that the watch's once-a-minute probe of a new address does not hold them.
    std::vector<std::string> changers;
    for (int i = 0; i < rounds; ++i) {
        changers.push_back(JoinUp("hlv-lmc" + std::to_string(i), Address(80 + i), Mac(0x50 + i)));
        joined.push_back(changers.back());
    }
    home.Cli({"search"});
    sleep(2);

    const auto monitor = bench::StartMonitor(home);
    if (monitor->WaitFor({"ARP常時監視：稼動中"}, 0, 20) < 0) {
        std::fprintf(stderr, "arp_watch_latency_bench: the watch did not start\n");
        return 1;
    }
    sleep(1);

    Samples fresh;
    for (int i = 0; i < rounds; ++i) {
        const std::string address = Address(70 + i);
        const double start = WallSeconds();
        const std::string name = JoinUp("hlv-lnw" + std::to_string(i), address, Mac(0x40 + i));
        joined.push_back(name);
        test::RunProgram(
            {"ip", "netns", "exec", name, "arping", "-q", "-U", "-c", "1", "-I", "eth0", address});
        const double ours = bench::WaitForEvent(*monitor, "新規ノード検出", address, start, WAIT);
        const double theirs =
            bench::WaitForArpwatch(*arpwatch.Lines(), "new station", address, start, WAIT);
        const double captured = bench::CaptureTime(*tcpdump, {"tell " + address + ","}, start);
        fresh.framesMissed += captured < 0 ? 1 : 0;
        fresh.ours.push_back(Since(captured, start, ours));
        fresh.arpwatch.push_back(Since(captured, start, theirs));
        std::printf("new host %-13s  ours %7.3f s  arpwatch %7.3f s\n", address.c_str(),
                    fresh.ours.back(), fresh.arpwatch.back());
    }

    Samples changed;
    for (int i = 0; i < rounds; ++i) {
        const std::string& name = changers[static_cast<std::size_t>(i)];
        const std::string address = Address(80 + i);
        const std::string mac = Mac(0x60 + i);
        const double start = WallSeconds();
        Link(name, {"address", mac});
        const double ours =
            bench::WaitForEvent(*monitor, "ネットワーク機器変更", address, start, WAIT);
        double theirs = bench::WaitForArpwatch(*arpwatch.Lines(), "changed ethernet address",
                                               address, start, WAIT);
        if (theirs < 0) {
            theirs = bench::ArpwatchReport(*arpwatch.Lines(), "flip flop", address, start);
        }
        const double captured = bench::CaptureTime(*tcpdump, {mac, "tell " + address + ","}, start);
        changed.framesMissed += captured < 0 ? 1 : 0;
        changed.ours.push_back(Since(captured, start, ours));
        changed.arpwatch.push_back(Since(captured, start, theirs));
        std::printf("new MAC  %-13s  ours %7.3f s  arpwatch %7.3f s\n", address.c_str(),
                    changed.ours.back(), changed.arpwatch.back());
    }
    monitor->Stop();

    std::printf(
        "\nLive ARP watch, %d rounds: seconds from the first frame's capture time (tcpdump on the "
        "own host) to the report; a negative sample is a report that did not come within %.0f "
        "s\n",
        rounds, WAIT);
    std::printf("A host joins and announces itself (link up, arping -U -c 1):\n");
    bench::PrintSpread("halvera-cli monitor, 新規ノード検出", fresh.ours);
    bench::PrintSpread("arpwatch -d, new station", fresh.arpwatch);
    std::printf("A listed host changes its MAC (ip link set eth0 address):\n");
    bench::PrintSpread("halvera-cli monitor, ネットワーク機器変更 (kind 5)", changed.ours);
    bench::PrintSpread("arpwatch -d, changed ethernet address / flip flop", changed.arpwatch);
    if (fresh.framesMissed + changed.framesMissed > 0) {
        std::printf("(%d frame(s) not seen by tcpdump: measured from just before the change)\n",
                    fresh.framesMissed + changed.framesMissed);
    }
    std::printf("\narpwatch's reports (seconds from the bench's start):\n");
    bench::PrintArpwatchReports(arpwatch.Lines()->Lines(), benchStart);
    for (const std::string& name : joined) {
        if (!name.empty()) {
            lab.Leave(name);
        }
    }
    lab.LeaveOwnHost();
    return 0;
}
