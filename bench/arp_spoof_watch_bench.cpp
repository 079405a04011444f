// The ARP spoofing event of halvera-cli monitor (kinds 5 and 6 on, polls an hour away, TIMEOUT
// 100 ms) beside Debian's arpwatch on the lab's own host, on the same segment at the same time:
//   1. arpspoof (dsniff) from an attacker namespace in its segment-wide mode for a lab host, in
//      its targeted mode against the workstation, and for the default gateway when the own host
//      has one: what each reports, in seconds after the first forged reply (tcpdump);
//   2. a fail-over of a virtual address between two keepalived (VRRP) routers, with the VRRP
//      virtual MAC and with the routers' own MACs: what each reports after the fail-over;
//   3. churn for a while (5 minutes by default): hosts going down and up, a host that changes
//      its MAC for good, a fail-over every minute; every event row of monitor by kind, each
//      kind-6 row in full (none expected), and arpwatch's reports.
// Prints what it saw; asserts nothing.
//
//   arp_spoof_watch_bench [--minutes M]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_lab.h"
#include "support/child_process.h"
#include "support/cli_lab_folder.h"
#include "support/extra_lab_host.h"
#include "support/lab.h"
#include "support/vrrp_router.h"
#include "watch_bench.h"

namespace {

using namespace halvera;
using bench::TimedLine;
using bench::TimedLines;
using bench::JoinUp;
using bench::Link;
using bench::WallSeconds;

const std::string ATTACKER_MAC = "02:48:4c:56:07:50";
const std::string VIRTUAL = "198.18.7.254";
// Seconds watched after a fail-over: past the watch's once-a-minute probe of an address.
constexpr unsigned FAIL_OVER_WATCH = 70;

// monitor's lines at or after `since` that name the address (every line when it is empty).
std::vector<TimedLine> LinesAbout(const TimedLines& lines, double since,
                                  const std::string& address = {}) {
    std::vector<TimedLine> about;
    for (const TimedLine& line : lines.Lines()) {
        if (line.at >= since && (address.empty() || bench::NamesAddress(line.text, address))) {
            about.push_back(line);
        }
    }
    return about;
}

void PrintLines(const std::vector<TimedLine>& lines, double origin) {
    if (lines.empty()) {
        std::printf("  (none)\n");
    }
    for (const TimedLine& line : lines) {
        std::printf("  %10.3f s %s\n", line.at - origin, line.text.c_str());
    }
}

// The default gateway of the own host, or empty.
std::string OwnGateway() {
    const std::string route = test::ProgramOutput({"ip", "-4", "route", "show", "default"});
    const std::size_t via = route.find("via ");
    return via == std::string::npos ? std::string()
                                    : route.substr(via + 4, route.find(' ', via + 4) - via - 4);
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0) {
            minutes = std::atof(argv[i + 1]);
        }
    }
    if (minutes <= 0) {
        std::fprintf(stderr, "arp_spoof_watch_bench: --minutes takes a positive number\n");
        return 2;
    }
    if (!bench::EnterLab("arp_spoof_watch_bench")) {
        return 1;
    }
    test::Lab& lab = test::Lab::Get();
    test::CliLabFolder home;
    if (!home.Prepare([](AppSettings& app) {
            app.NEWTIME = 3600;
            app.LOOKTIME = 3600;
            app.TIMEOUT = 100;
        })) {
        std::fprintf(stderr, "arp_spoof_watch_bench: %s\n", home.Failure().c_str());
        return 1;
    }
    home.Cli({"event", "set", "5", "enabled", "1", "screen", "1", "log", "1"});
    home.Cli({"event", "set", "6", "enabled", "1", "screen", "1", "log", "1", "message",
              "%IP %MAC %VEN %MAC2 %VEN2"});
    const auto tcpdump = bench::StartTcpdump("arp");
    bench::Arpwatch arpwatch;
    home.Cli({"search"});
    const auto monitor = bench::StartMonitor(home);
    if (monitor->WaitFor({"ARP常時監視：稼動中"}, 0, 20) < 0) {
        std::fprintf(stderr, "arp_spoof_watch_bench: the watch did not start\n");
        return 1;
    }
    sleep(2);

    // 1. arpspoof.
    const auto normal = lab.Hosts("normal");
    struct Attack {
        std::string what;
        std::vector<std::string> arguments;
        std::string victim;
    };
    std::vector<Attack> attacks = {
        {"segment-wide, for a lab host",
         {FormatIp(normal.at(0).address)},
         FormatIp(normal.at(0).address)},
        {"targeted at the workstation",
         {"-t", FormatIp(lab.Own().address), FormatIp(normal.at(1).address)},
         FormatIp(normal.at(1).address)},
    };
    const std::string gateway = OwnGateway();
    if (!gateway.empty()) {
        attacks.push_back({"segment-wide, for the default gateway", {gateway}, gateway});
    }
    std::printf("1. arpspoof -i eth0 from %s (times from its first forged reply on the wire)\n",
                ATTACKER_MAC.c_str());
    if (gateway.empty()) {
        std::printf("   (the own host has no default gateway in this lab: no gateway attack)\n");
    }
    test::ExtraLabHost attacker("wsb", MakeIp(198, 18, 7, 80), ATTACKER_MAC);
    for (const Attack& attack : attacks) {
        std::vector<std::string> spoof{"arpspoof", "-i", "eth0"};
        spoof.insert(spoof.end(), attack.arguments.begin(), attack.arguments.end());
        const double start = WallSeconds();
        attacker.Start(spoof);
        const double ours = bench::WaitForEvent(*monitor, "ARP偽装検出", attack.victim, start, 15);
        sleep(3);
        const double end = WallSeconds();
        attacker.Stop();
        double forged = bench::CaptureTime(
            *tcpdump, {"Reply " + attack.victim + " is-at " + ATTACKER_MAC}, start);
        std::printf(" %s (%s)%s\n", attack.what.c_str(), attack.victim.c_str(),
                    forged < 0 ? ", no forged reply seen: times from arpspoof's start" : "");
        if (forged < 0) {
            forged = start;
        }
        if (ours >= 0) {
            std::printf("  ours: ARP偽装検出 %.3f s after the first forged reply\n", ours - forged);
        } else {
            std::printf("  ours: no ARP偽装検出 within 15 s\n");
        }
        std::printf("  monitor's rows naming %s:\n", attack.victim.c_str());
        std::vector<TimedLine> rows = LinesAbout(*monitor, start, attack.victim);
        std::erase_if(rows, [&](const TimedLine& line) { return line.at > end; });
        PrintLines(rows, forged);
        std::printf("  arpwatch (while arpspoof ran):\n");
        std::vector<TimedLine> theirs = arpwatch.Lines()->Lines();
        std::erase_if(theirs,
                      [&](const TimedLine& line) { return line.at < start || line.at > end; });
        bench::PrintArpwatchReports(theirs, forged);
        // arpspoof puts the right MACs back for a few seconds as it ends.
        sleep(6);
    }

    // 2. Fail-overs: the first router takes the address, ends, and the second takes over.
    std::printf(
        "\n2. VRRP fail-over of %s between two keepalived routers (times from the "
        "first router's end)\n",
        VIRTUAL.c_str());
    for (const bool virtualMac : {true, false}) {
        test::VrrpRouter first("vra", MakeIp(198, 18, 7, 71), "02:48:4c:56:07:47", 150, virtualMac);
        test::VrrpRouter second("vrb", MakeIp(198, 18, 7, 72), "02:48:4c:56:07:48", 100,
                                virtualMac);
        const double start = WallSeconds();
        first.Start();
        second.Start();
        sleep(10);
        const double failOver = WallSeconds();
        first.Stop();
        sleep(FAIL_OVER_WATCH);
        std::printf(" %s\n", virtualMac ? "with the VRRP virtual MAC 00-00-5E-00-01-33"
                                        : "with the routers' own MACs");
        std::printf("  monitor's rows naming %s (from the routers' start on):\n", VIRTUAL.c_str());
        PrintLines(LinesAbout(*monitor, start, VIRTUAL), failOver);
        std::printf("  arpwatch (from the routers' start on):\n");
        std::vector<TimedLine> theirs = arpwatch.Lines()->Lines();
        std::erase_if(theirs, [&](const TimedLine& line) { return line.at < start; });
        bench::PrintArpwatchReports(theirs, failOver);
    }

    // 3. Churn.
    std::printf(
        "\n3. Churn for %.1f minute(s): two hosts going down and up in turn every 20 s, "
        "a host that changes its MAC for good after 40 s, a fail-over of %s (the "
        "routers' own MACs) every minute\n",
        minutes, VIRTUAL.c_str());
    std::vector<std::string> churners;
    for (int i = 0; i < 3; ++i) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:48:4c:56:07:%02x", 0x74 + i);
        const std::string address = "198.18.7." + std::to_string(74 + i);
        churners.push_back(JoinUp("hlv-chu" + std::to_string(i), address, mac));
        // The announcement of the link's start is not always heard: the host is known before
        // the churn.
        test::RunProgram({"ip", "netns", "exec", churners.back(), "arping", "-q", "-U", "-c", "1",
                          "-I", "eth0", address});
    }
    sleep(2);
    test::VrrpRouter first("vrc", MakeIp(198, 18, 7, 71), "02:48:4c:56:07:47", 150, false);
    test::VrrpRouter second("vrd", MakeIp(198, 18, 7, 72), "02:48:4c:56:07:48", 100, false);
    first.Start();
    second.Start();
    const double start = WallSeconds();
    const int ticks = static_cast<int>(minutes * 3);
    bool firstRuns = true;
    for (int tick = 1; tick <= ticks; ++tick) {
        sleep(20);
        const std::string& host = churners[static_cast<std::size_t>((tick - 1) / 2 % 2)];
        Link(host, {tick % 2 == 1 ? "down" : "up"});
        if (tick == 2) {
            Link(churners[2], {"address", "02:48:4c:56:07:7f"});
        }
        if (tick % 3 == 0) {
            // The master ends and the other takes over; started again, it takes the address
            // back (it has the higher priority) a minute later.
            firstRuns ? first.Stop() : first.Start();
            firstRuns = !firstRuns;
        }
    }
    sleep(5);
    const std::vector<TimedLine> rows = LinesAbout(*monitor, start);
    std::map<std::string, int> kinds;
    std::vector<TimedLine> spoofing;
    for (const TimedLine& line : rows) {
        const std::string kind = line.text.substr(0, line.text.find('\t'));
        ++kinds[line.text.find('\t') == std::string::npos ? "(other line)" : kind];
        if (kind == "ARP偽装検出") {
            spoofing.push_back(line);
        }
    }
    std::printf("  monitor's rows during the churn, by kind:\n");
    for (const auto& [kind, count] : kinds) {
        std::printf("    %-28s %d\n", kind.c_str(), count);
    }
    std::printf("  kind-6 rows (ARP偽装検出), none expected:\n");
    PrintLines(spoofing, start);
    std::printf("  every row of monitor during the churn:\n");
    PrintLines(rows, start);
    std::printf("  arpwatch during the churn:\n");
    std::vector<TimedLine> theirs = arpwatch.Lines()->Lines();
    std::erase_if(theirs, [&](const TimedLine& line) { return line.at < start; });
    bench::PrintArpwatchReports(theirs, start);
    monitor->Stop();
    for (const std::string& name : churners) {
        if (!name.empty()) {
            lab.Leave(name);
        }
    }
    lab.LeaveOwnHost();
    return 0;
}
