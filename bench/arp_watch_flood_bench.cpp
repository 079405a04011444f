// A flood of ARP announcements from known addresses during halvera-cli monitor (live watch on,
// polls an hour away, capture through the helper as an ordinary user's monitor has it): 200
// addresses of the lab's /24 held by one flooding host, each on a macvlan of its own with its
// own MAC (the node list keeps one address per MAC: a MAC heard at another address is a node
// that moved), all listed by a search before; a small python3 script sends 1,000 announcements
// a second from them through an AF_PACKET socket for 60 s. Prints the CPU time of the monitor
// and of its capture helpers as a share of one core (idle before, and during the flood), the
// probes the own host sent during the flood (tcpdump), the lines monitor printed during it
// (events are expected to be none) and the resident memory of the monitor and of each helper at
// start and end. Asserts nothing. With --one-mac the host holds all its addresses with the one
// MAC of its eth0 instead: the search then lists one of them, and the flood comes from
// addresses the list does not hold under that MAC.
//
//   arp_watch_flood_bench [--seconds S] [--rate FRAMES_PER_SECOND] [--one-mac]

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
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

// The MAC of the flooding host's address 198.18.7.LAST.
std::string MacOf(const std::string& address, bool oneMac) {
    if (oneMac) {
        return FLOOD_MAC;
    }
    char text[18];
    std::snprintf(text, sizeof text, "02:48:4c:57:07:%02x",
                  std::atoi(address.substr(address.rfind('.') + 1).c_str()));
    return text;
}

// Announcements (gratuitous ARP requests, sender and target the same address, from the
// address's own MAC) from every ADDRESS,MAC in turn at the rate given, for the seconds given;
// prints how many it sent.
constexpr const char* FLOOD_SCRIPT = R"(import socket, struct, sys, time
interface, rate, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
pairs = [(socket.inet_aton(a), bytes.fromhex(m.replace(':', ''))) for a, m in (p.split(',') for p in sys.argv[4:])]
frames = [b'\xff' * 6 + m + b'\x08\x06' + struct.pack('!HHBBH', 1, 0x0800, 6, 4, 1) + m + a + b'\x00' * 6 + a + b'\x00' * 18 for a, m in pairs]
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

// utime + stime of a process in seconds (with `reapedChildren`, cutime + cstime instead: the
// children it has waited for); negative when it is gone.
double CpuSeconds(pid_t pid, bool reapedChildren = false) {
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
    const std::size_t first = reapedChildren ? 13 : 11;
    return static_cast<double>(std::stoull(values[first]) + std::stoull(values[first + 1])) /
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

// Writes a file of /proc/sys/net as seen from the network namespace (the calling thread goes
// there and stays: the caller takes it back).
bool WriteInNamespace(const std::string& name, const std::string& file, const char* value) {
    const int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool entered = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    std::ofstream out(file);
    out << value << "\n";
    out.flush();
    return entered && out.good();
}

struct Cpu {
    double monitor = 0;
    double helper = 0;
};

// The monitor's own time, and its helpers' together: those running and those that ended.
Cpu CpuNow(pid_t monitor) {
    Cpu cpu{CpuSeconds(monitor), CpuSeconds(monitor, true)};
    for (const pid_t child : Children(monitor)) {
        cpu.helper += std::max(0.0, CpuSeconds(child));
    }
    return cpu;
}

void PrintShare(const char* what, const Cpu& from, const Cpu& to, double seconds) {
    const double monitor = (to.monitor - from.monitor) / seconds * 100;
    const double helper = (to.helper - from.helper) / seconds * 100;
    std::printf(
        "  %-34s monitor %5.2f %%  helper %5.2f %%  together %5.2f %% of one core "
        "(over %.1f s)\n",
        what, monitor, helper, monitor + helper, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    int rate = 1000;
    bool oneMac = false;
    for (int i = 1; i < argc; ++i) {
        oneMac = oneMac || std::strcmp(argv[i], "--one-mac") == 0;
    }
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
    // Each address answers on its own macvlan only (arp_ignore 1), with its own MAC; or, with
    // one MAC, all on eth0.
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("halvera-flood-" + std::to_string(getpid()));
    const std::filesystem::path links = script.string() + ".ip";
    {
        std::ofstream batch(links);
        for (std::size_t i = 1; i < addresses.size() && oneMac; ++i) {
            batch << "addr add " << addresses[i] << "/24 dev eth0\n";
        }
        for (std::size_t i = 0; i < addresses.size() && !oneMac; ++i) {
            const std::string link = "mv" + std::to_string(i);
            batch << "link add link eth0 name " << link << " address " << MacOf(addresses[i], false)
                  << " type macvlan mode bridge\n"
                  << "addr add " << addresses[i] << "/24 dev " << link << "\n"
                  << "link set " << link << " up\n";
        }
    }
    if (!oneMac) {
        if (!WriteInNamespace(flooder.Namespace(), "/proc/sys/net/ipv4/conf/all/arp_ignore", "1") ||
            !WriteInNamespace(flooder.Namespace(), "/proc/sys/net/ipv4/conf/all/arp_announce",
                              "2") ||
            !lab.EnterOwnHost()) {
            std::fprintf(stderr,
                         "arp_watch_flood_bench: the flooding host's ARP settings failed\n");
            return 1;
        }
        flooder.Run({"ip", "addr", "flush", "dev", "eth0"});
    }
    if (flooder.Run({"ip", "-batch", links.string()}) != 0) {
        std::fprintf(stderr, "arp_watch_flood_bench: the flooding host's addresses failed\n");
        return 1;
    }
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

    if (found < ADDRESSES) {
        std::printf("only %d of the flooding host's %d addresses listed; the node list:\n%s", found,
                    ADDRESSES, listed.substr(0, 600).c_str());
    }
    const auto monitor = bench::StartMonitor(home, {"HALVERA_CAPTURE=helper"});
    if (monitor->WaitFor({"ARP常時監視：稼動中"}, 0, 20) < 0) {
        std::fprintf(stderr, "arp_watch_flood_bench: the watch did not start\n");
        return 1;
    }
    sleep(2);
    const pid_t monitorPid = monitor->Pid();

    const std::string ownMac = lab.Own().mac;
    const auto probes = bench::StartTcpdump("arp and ether src " + ownMac + " and arp[6:2] = 1");
    sleep(1);
    const double idleStart = WallSeconds();
    const Cpu idleFrom = CpuNow(monitorPid);
    sleep(10);
    const Cpu idleTo = CpuNow(monitorPid);
    const double idleSeconds = WallSeconds() - idleStart;

    const std::string rssMonitorStart = StatusLine(monitorPid, "VmRSS");
    const std::size_t linesBefore = monitor->Lines().size();
    std::vector<std::string> floodArgv{"ip",
                                       "netns",
                                       "exec",
                                       flooder.Namespace(),
                                       "/usr/bin/python3",
                                       script.string(),
                                       "eth0",
                                       std::to_string(rate),
                                       std::to_string(seconds)};
    for (const std::string& address : addresses) {
        floodArgv.push_back(address + "," + MacOf(address, oneMac));
    }
    struct Child {
        pid_t pid;
        std::string name;
        double cpu;
        std::string rss;
    };
    std::vector<Child> atFlood;
    for (const pid_t child : Children(monitorPid)) {
        atFlood.push_back(
            {child, StatusLine(child, "Name"), CpuSeconds(child), StatusLine(child, "VmRSS")});
    }
    const double floodStart = WallSeconds();
    const Cpu floodFrom = CpuNow(monitorPid);
    const std::string sent = test::ProgramOutput(floodArgv, {}, true);
    const Cpu floodTo = CpuNow(monitorPid);
    for (Child& child : atFlood) {
        child.cpu = CpuSeconds(child.pid) - child.cpu;
    }
    const double floodSeconds = WallSeconds() - floodStart;
    sleep(2);
    const std::string rssMonitorEnd = StatusLine(monitorPid, "VmRSS");
    const auto printed = monitor->Lines();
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
    std::printf("  flooding host: %d addresses, %s; %d of them listed by the search\n", ADDRESSES,
                oneMac ? "one MAC for all" : "a MAC each", found);
    std::printf("  flood script: %s", sent.c_str());
    std::printf(
        "  children of monitor at the flood's start (\"helper\" below counts them all, "
        "and those that ended):\n");
    for (const Child& child : atFlood) {
        std::printf("    pid %d %s: %.2f s of CPU during the flood, VmRSS %s at its start\n",
                    child.pid, child.name.c_str(), child.cpu, child.rss.c_str());
    }
    PrintShare("idle, before the flood", idleFrom, idleTo, idleSeconds);
    PrintShare("during the flood", floodFrom, floodTo, floodSeconds);
    std::printf("  probes sent by the own host during the flood: %d, to %zu address(es)\n",
                probesInFlood, probed.size());
    std::printf("  resident memory, monitor: %s at start, %s at end\n", rssMonitorStart.c_str(),
                rssMonitorEnd.c_str());
    for (const Child& child : atFlood) {
        std::printf("  resident memory, helper %d: %s at the flood's start, %s at end\n", child.pid,
                    child.rss.c_str(), StatusLine(child.pid, "VmRSS").c_str());
    }
    std::printf("  lines monitor printed during the flood: %zu\n", printed.size() - linesBefore);
    for (std::size_t i = linesBefore; i < printed.size(); ++i) {
        std::printf("    %s\n", printed[i].text.c_str());
    }
    monitor->Stop();
    std::error_code ignored;
    std::filesystem::remove(script, ignored);
    std::filesystem::remove(links, ignored);
    lab.LeaveOwnHost();
    return 0;
}
