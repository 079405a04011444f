#include "support/extra_lab_host.h"

#include <unistd.h>

#include <atomic>

namespace halvera::test {
namespace {

// The kernel removes a deleted namespace's links a while later: a host made after another of
// the same tag takes names of its own.
std::string UniqueSuffix() {
    static std::atomic<int> made{0};
    return std::to_string(getpid() % 100000) + "x" + std::to_string(made++ % 100);
}

}  // namespace

ExtraLabHost::ExtraLabHost(const std::string& tag, Ipv4 address, const std::string& mac)
    : m_namespace("hlv-" + tag + UniqueSuffix()),
      m_port("p-" + tag + m_namespace.substr(4 + tag.size())) {
    const std::string cidr = FormatIp(address) + "/24";
    m_ready =
        RunProgram({"ip", "netns", "add", m_namespace}) == 0 &&
        RunProgram({"ip", "link", "add", "eth0", "netns", m_namespace, "address", mac, "type",
                    "veth", "peer", "name", m_port, "netns", "hlv-seg"}) == 0 &&
        RunProgram({"ip", "-n", "hlv-seg", "link", "set", m_port, "master", "br0", "up"}) == 0 &&
        RunProgram({"ip", "-n", m_namespace, "addr", "add", cidr, "dev", "eth0"}) == 0 &&
        RunProgram({"ip", "-n", m_namespace, "link", "set", "lo", "up"}) == 0 &&
        RunProgram({"ip", "-n", m_namespace, "link", "set", "eth0", "up"}) == 0;
}

ExtraLabHost::~ExtraLabHost() {
    Stop();
    // The veth pair and the port's mirror rule go with the namespace.
    RunProgram({"ip", "netns", "delete", m_namespace});
}

void ExtraLabHost::Start(const std::vector<std::string>& argv) {
    std::vector<std::string> inside = {"ip", "netns", "exec", m_namespace};
    inside.insert(inside.end(), argv.begin(), argv.end());
    m_started.push_back(std::make_unique<ChildProcess>(inside));
}

void ExtraLabHost::Stop() {
    m_started.clear();
}

int ExtraLabHost::Run(const std::vector<std::string>& argv) const {
    std::vector<std::string> inside = {"ip", "netns", "exec", m_namespace};
    inside.insert(inside.end(), argv.begin(), argv.end());
    return RunProgram(inside);
}

bool ExtraLabHost::MirrorToOwnHost() const {
    return RunProgram({"ip", "netns", "exec", "hlv-seg", "tc", "qdisc", "add", "dev", m_port,
                       "ingress"}) == 0 &&
           RunProgram({"ip",     "netns",  "exec",   "hlv-seg", "tc",    "filter",
                       "add",    "dev",    m_port,   "parent",  "ffff:", "protocol",
                       "all",    "u32",    "match",  "u32",     "0",     "0",
                       "action", "mirred", "egress", "mirror",  "dev",   "p-own"}) == 0;
}

}  // namespace halvera::test
