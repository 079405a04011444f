// A flood of ARP announcements from known addresses during halvera-cli monitor (live watch on,
// polls an hour away, capture through the helper as an ordinary user's monitor has it):
// 200 addresses of the lab's /24 held by one flooding host with one MAC, all listed by a search
// before; a small python3 script sends 1,000 announcements a second from them through an
// AF_PACKET socket for 60 s. Prints the CPU time of the monitor and of its capture helper as a
// share of one core (idle before, and during the flood), the probes the own host sent during
// the flood (tcpdump), the lines monitor printed during it (events are expected to be none)
// and the resident memory of both at start and end. Asserts nothing.
//
//   arp_watch_flood_bench [--seconds S] [--rate FRAMES_PER_SECOND]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_lab.h"
#include "support/child_process.h"
#include "support/cli_lab_folder.h"
#include "support/extra_lab_host.h"
#include "support/lab.h"
#include "watch_bench.h"

namespace {

using namespace halvera;
using bench::WallSeconds;

constexpr int ADDRESSES = 200;
const std::string FLOOD_MAC = "02:48:4c:56:07:f0";

// Announcements (gratuitous ARP requests, sender and target the same address) from every
// address in turn at the rate given, for the seconds given; prints how many it sent.
constexpr const char* FLOOD_SCRIPT = R"(import socket, struct, sys, time
interface, mac, rate, seconds = sys.argv[1], bytes.fromhex(sys.argv[2].replace(':', '')), int(sys.argv[3]), float(sys.argv[4])
addresses = [socket.inet_aton(a) for a in sys.argv[5:]]
frames = [b'\xff' * 6 + mac + b'\x08\x06' + struct.pack('!HHBBH', 1, 0x0800, 6, 4, 1) + mac + a + b'\x00' * 6 + a + b'\x00' * 18 for a in addresses]
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind((interface, 0))
total = int(rate * seconds)
start = time.monotonic()
sent = 0
while sent < total:
    due = min(total, int((time.monotonic() - start) * rate) + 1)
    while sent < due:
        s.send(frames[sent % len(frames)])
        sent += 1
    time.sleep(0.002)
print('sent', sent, 'in', round(time.monotonic() - start, 3), 's', flush=True)
)";

// utime + stime of a process in seconds; negative when it is gone.
double CpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> values;
    for (std::string field; fields >> field;) {
        values.push_back(field);
    }
    // After the name: state is field 3, utime 14 and stime 15.
    if (values.size() < 13) {
        return -1;
    }
    return static_cast<double>(std::stoull(values[11]) + std::stoull(values[12])) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A line of /proc/PID/status, e.g. "VmRSS".
std::string StatusLine(pid_t pid, const std::string& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(name + ":")) {
            std::string value = line.substr(name.size() + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            return value;
        }
    }
    return "?";
}

// The processes whose parent is `parent`.
std::vector<pid_t> Children(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        if (StatusLine(pid, "PPid") == std::to_string(parent)) {
            children.push_back(pid);
        }
    }
    return children;
}

struct Cpu {
    double monitor = 0;
    double helper = 0;
};

Cpu CpuNow(pid_t monitor, pid_t helper) {
    return {CpuSeconds(monitor), helper > 0 ? CpuSeconds(helper) : 0};
}

void PrintShare(const char* what, const Cpu& from, const Cpu& to, double seconds) {
    const double monitor = (to.monitor - from.monitor) / seconds * 100;
    const double helper = (to.helper - from.helper) / seconds * 100;
    std::printf("  %-34s monitor %5.2f %%  helper %5.2f %%  together %5.2f %% of one core "
                "(over %.1f s)\n",
                what, monitor, helper, monitor + helper, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    int rate = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--rate") == 0) {
            rate = std::atoi(argv[i + 1]);
        }
    }
    if (seconds <= 0 || rate <= 0) {
        std::fprintf(stderr, "arp_watch_flood_bench: --seconds and --rate take positive numbers\n");
        return 2;
    }
    if (!bench::EnterLab("arp_watch_flood_bench")) {
        return 1;
    }
    test::Lab& lab = test::Lab::Get();
    std::set<Ipv4> taken;
    for (const auto& host :
         lab.Hosts({"own", "side", "normal", "sniffing", "partial", "samba", "empty"})) {
        taken.insert(host.address);
    }
    std::vector<std::string> addresses;
    for (int last = 100; addresses.size() < ADDRESSES; last = last == 254 ? 1 : last + 1) {
        if (!taken.contains(MakeIp(198, 18, 7, last))) {
            addresses.push_back("198.18.7." + std::to_string(last));
        }
    }
    test::ExtraLabHost flooder("fld", MakeIp(198, 18, 7, 100), FLOOD_MAC);
    if (!flooder.Ready()) {
        std::fprintf(stderr, "arp_watch_flood_bench: the flooding host could not be made\n");
        return 1;
    }
    for (std::size_t i = 1; i < addresses.size(); ++i) {
        flooder.Run({"ip", "addr", "add", addresses[i] + "/24", "dev", "eth0"});
    }
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("halvera-flood-" + std::to_string(getpid()));
    std::ofstream(script) << FLOOD_SCRIPT;

    test::CliLabFolder home;
    if (!home.Prepare([](AppSettings& app) {
            app.NEWTIME = 3600;
            app.LOOKTIME = 3600;
            app.TIMEOUT = 100;
        })) {
        std::fprintf(stderr, "arp_watch_flood_bench: %s\n", home.Failure().c_str());
        return 1;
    }
    home.Cli({"search"});
    const std::string listed = home.Cli({"nodes"}).out;
    int found = 0;
    for (const std::string& address : addresses) {
        found += listed.find(address + "\t") != std::string::npos ? 1 : 0;
    }

    const auto monitor = bench::StartMonitor(home, {"HALVERA_CAPTURE=helper"});
    if (monitor->WaitFor({"ARP常時監視：稼動中"}, 0, 20) < 0) {
        std::fprintf(stderr, "arp_watch_flood_bench: the watch did not start\n");
        return 1;
    }
    sleep(2);
    const pid_t monitorPid = monitor->Pid();
    const std::vector<pid_t> children = Children(monitorPid);
    const pid_t helper = children.empty() ? -1 : children.front();
    const std::string helperName = helper > 0 ? StatusLine(helper, "Name") : "none";

    const std::string ownMac = lab.Own().mac;
    const auto probes =
        bench::StartTcpdump("arp and ether src " + ownMac + " and arp[6:2] = 1");
    sleep(1);
    const double idleStart = WallSeconds();
    const Cpu idleFrom = CpuNow(monitorPid, helper);
    sleep(10);
    const Cpu idleTo = CpuNow(monitorPid, helper);
    const double idleSeconds = WallSeconds() - idleStart;

    const std::string rssMonitorStart = StatusLine(monitorPid, "VmRSS");
    const std::string rssHelperStart = helper > 0 ? StatusLine(helper, "VmRSS") : "-";
    const std::size_t linesBefore = monitor->Lines().size();
    std::vector<std::string> floodArgv{"ip",  "netns", "exec", flooder.Namespace(), "python3",
                                       script.string(), "eth0", FLOOD_MAC, std::to_string(rate),
                                       std::to_string(seconds)};
    floodArgv.insert(floodArgv.end(), addresses.begin(), addresses.end());
    const double floodStart = WallSeconds();
    const Cpu floodFrom = CpuNow(monitorPid, helper);
    const std::string sent = test::ProgramOutput(floodArgv, {}, true);
    const Cpu floodTo = CpuNow(monitorPid, helper);
    const double floodSeconds = WallSeconds() - floodStart;
    sleep(2);
    const std::string rssMonitorEnd = StatusLine(monitorPid, "VmRSS");
    const std::string rssHelperEnd = helper > 0 ? StatusLine(helper, "VmRSS") : "-";
    const auto printed = monitor->Lines();
    monitor->Stop();
    probes->Stop();

    int probesInFlood = 0;
    std::set<std::string> probed;
    for (const bench::TimedLine& line : probes->Lines()) {
        const double captured = std::atof(line.text.c_str());
        const std::size_t who = line.text.find("who-has ");
        if (captured >= floodStart && captured <= floodStart + floodSeconds + 2 &&
            who != std::string::npos) {
            ++probesInFlood;
            probed.insert(line.text.substr(who + 8, line.text.find(' ', who + 8) - who - 8));
        }
    }

    std::printf("ARP flood during halvera-cli monitor (live watch, HALVERA_CAPTURE=helper)\n");
    std::printf("  flooding host: %d addresses, one MAC %s; %d of them listed by the search\n",
                ADDRESSES, FLOOD_MAC.c_str(), found);
    std::printf("  flood script: %s", sent.c_str());
    std::printf("  capture helper: pid %d (%s)%s\n", helper, helperName.c_str(),
                children.size() > 1 ? ", more children than one" : "");
    PrintShare("idle, before the flood", idleFrom, idleTo, idleSeconds);
    PrintShare("during the flood", floodFrom, floodTo, floodSeconds);
    std::printf("  probes sent by the own host during the flood: %d, to %zu address(es)\n",
                probesInFlood, probed.size());
    std::printf("  resident memory, monitor: %s at start, %s at end\n", rssMonitorStart.c_str(),
                rssMonitorEnd.c_str());
    std::printf("  resident memory, helper:  %s at start, %s at end\n", rssHelperStart.c_str(),
                rssHelperEnd.c_str());
    std::printf("  lines monitor printed during the flood: %zu\n",
                printed.size() - linesBefore);
    for (std::size_t i = linesBefore; i < printed.size(); ++i) {
        std::printf("    %s\n", printed[i].text.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove(script, ignored);
    lab.LeaveOwnHost();
    return 0;
}
