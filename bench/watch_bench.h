#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/cli_lab_folder.h"
#include "support/cli_process.h"
#include "support/lab.h"
#include "timed_lines.h"

// What the benches of the live ARP watch share: halvera-cli monitor, arpwatch and tcpdump
// started in the lab's own host with their lines stamped, and the figures' summary.
namespace halvera::bench {

// Changes the link of a lab host's eth0 (up, down, address MAC).
inline bool Link(const std::string& name, const std::vector<std::string>& change) {
    std::vector<std::string> argv{"ip", "-n", name, "link", "set", "eth0"};
    argv.insert(argv.end(), change.begin(), change.end());
    return test::RunProgram(argv) == 0;
}

// Joins a normal host to the lab with its link up: the name of its namespace, or empty.
inline std::string JoinUp(const std::string& name, const std::string& address,
                          const std::string& mac) {
    if (test::Lab::Get().Join("normal", name, address, mac).empty() && Link(name, {"up"})) {
        return name;
    }
    test::Lab::Get().Leave(name);
    std::fprintf(stderr, "cannot bring %s onto the lab\n", name.c_str());
    return {};
}

// halvera-cli monitor on the folder, with the registry folder every halvera-cli of the
// test support takes, and `environment` besides.
inline std::unique_ptr<TimedLines> StartMonitor(const test::CliLabFolder& home,
                                                const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv{test::CliPath().string()};
    for (const auto& argument : home.Args({"monitor"})) {
        argv.push_back(argument);
    }
    std::vector<std::string> env{
        "XDG_CONFIG_HOME=" +
        test::CliRegistryPath().parent_path().parent_path().parent_path().string()};
    env.insert(env.end(), environment.begin(), environment.end());
    return std::make_unique<TimedLines>(argv, env);
}

// When halvera-cli printed the event row of this kind ("新規ノード検出", ...) for this address
// at or after `since`; negative when it did not within `wait` seconds.
inline double WaitForEvent(const TimedLines& monitor, const std::string& kind,
                           const std::string& address, double since, double wait) {
    const double end = WallSeconds() + wait;
    do {
        for (const TimedLine& line : monitor.Lines()) {
            if (line.at >= since && line.text.starts_with(kind + "\t") &&
                (line.text + "\t").find("\t" + address + "\t") != std::string::npos) {
                return line.at;
            }
        }
        usleep(5000);
    } while (WallSeconds() < end);
    return -1;
}

// Debian's arpwatch on the own host's eth0, in the foreground with its reports on standard
// error, with a data file of its own in a temporary folder.
class Arpwatch {
  public:
    Arpwatch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halvera-arpwatch-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        m_folder = pattern;
        std::ofstream(m_folder / "arp.dat").flush();
        m_process = std::make_unique<TimedLines>(std::vector<std::string>{
            "arpwatch", "-d", "-i", "eth0", "-f", (m_folder / "arp.dat").string()});
    }
    ~Arpwatch() {
        m_process.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    Arpwatch(const Arpwatch&) = delete;
    Arpwatch& operator=(const Arpwatch&) = delete;

    const TimedLines* Lines() const { return m_process.get(); }

  private:
    std::filesystem::path m_folder;
    std::unique_ptr<TimedLines> m_process;
};

// Whether the line names the address as a word of its own.
inline bool NamesAddress(const std::string& line, const std::string& address) {
    for (std::size_t at = line.find(address); at != std::string::npos;
         at = line.find(address, at + 1)) {
        const std::size_t end = at + address.size();
        const bool startsWord = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t';
        const bool endsWord =
            end == line.size() || line[end] == ' ' || line[end] == '\t' || line[end] == ')';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// When arpwatch reported `kind` ("new station", "changed ethernet address", "flip flop") for
// the address at or after `since`: either in one line (its log) or as a report whose subject
// names the kind and whose "ip address" line the address; negative when it did not.
inline double ArpwatchReport(const TimedLines& arpwatch, const std::string& kind,
                             const std::string& address, double since) {
    std::string subject;
    for (const TimedLine& line : arpwatch.Lines()) {
        if (line.text.find("Subject:") != std::string::npos) {
            subject = line.text;
        }
        if (line.at < since || !NamesAddress(line.text, address)) {
            continue;
        }
        if (line.text.find(kind) != std::string::npos ||
            (line.text.find("ip address") != std::string::npos &&
             subject.find(kind) != std::string::npos)) {
            return line.at;
        }
    }
    return -1;
}

// Waits up to `wait` seconds for that report.
inline double WaitForArpwatch(const TimedLines& arpwatch, const std::string& kind,
                              const std::string& address, double since, double wait) {
    const double end = WallSeconds() + wait;
    double at = -1;
    while ((at = ArpwatchReport(arpwatch, kind, address, since)) < 0 && WallSeconds() < end) {
        usleep(5000);
    }
    return at;
}

// arpwatch's reports, one line each: its subject, address and MAC (and the MAC before, when
// it names one), with the time each came, relative to `origin` when that is given.
inline void PrintArpwatchReports(const std::vector<TimedLine>& lines, double origin = 0) {
    std::string report;
    double at = 0;
    const auto flush = [&] {
        if (!report.empty()) {
            std::printf("  %10.3f s %s\n", at - origin, report.c_str());
        }
        report.clear();
    };
    for (const TimedLine& line : lines) {
        std::string text = line.text;
        text.erase(0, text.find_first_not_of(" \t"));
        if (text.starts_with("Subject:")) {
            flush();
            at = line.at;
            report = text.substr(9);
        } else if (!report.empty() &&
                   (text.starts_with("ip address:") || text.starts_with("ethernet address:") ||
                    text.starts_with("old ethernet address:"))) {
            report += " | " + text;
        } else if (!text.empty() && !text.starts_with("From:") && !text.starts_with("To:") &&
                   text.find(':') == std::string::npos) {
            // A line of its log rather than of a report.
            flush();
            std::printf("  %10.3f s %s\n", line.at - origin, text.c_str());
        }
    }
    flush();
    if (lines.empty()) {
        std::printf("  (none)\n");
    }
}

// tcpdump on the own host's eth0 printing each frame matching `filter` with its capture time
// (seconds since the epoch) and its MACs.
inline std::unique_ptr<TimedLines> StartTcpdump(const std::string& filter) {
    return std::make_unique<TimedLines>(
        std::vector<std::string>{"tcpdump", "-l", "-n", "-tt", "-e", "-i", "eth0", filter});
}

// The capture time of the first frame tcpdump printed that holds every one of `parts` and
// was captured at or after `since`; negative when there is none.
inline double CaptureTime(const TimedLines& tcpdump, const std::vector<std::string>& parts,
                          double since) {
    for (const TimedLine& line : tcpdump.Lines()) {
        const double captured = std::atof(line.text.c_str());
        if (captured >= since && TimedLines::HoldsAll(line.text, parts)) {
            return captured;
        }
    }
    return -1;
}

// "median min max (n of m)" of the samples that came (non-negative ones), in seconds.
inline void PrintSpread(const char* what, std::vector<double> samples) {
    const std::size_t all = samples.size();
    std::erase_if(samples, [](double s) { return s < 0; });
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) {
        std::printf("  %-52s none of %zu came\n", what, all);
        return;
    }
    std::printf("  %-52s median %6.3f s  min %6.3f s  max %6.3f s  (%zu of %zu)\n", what,
                samples[samples.size() / 2], samples.front(), samples.back(), samples.size(), all);
}

}  // namespace halvera::bench
