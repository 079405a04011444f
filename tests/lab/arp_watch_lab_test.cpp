#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ip_address.h"
#include "support/child_process.h"
#include "support/cli_lab_folder.h"
#include "support/cli_process.h"
#include "support/extra_lab_host.h"
#include "support/lab.h"
#include "support/lab_fixture.h"
#include "support/vrrp_router.h"

namespace halvera {
namespace {

using namespace std::chrono_literals;
using test::CliProcess;
using test::Lab;

// Far below the hour of the polls: only the watch can have raised what comes this soon.
constexpr auto EVENT_BOUND = 15s;

// Whether halvera-cli printed the event row of this kind for this address.
bool HasEvent(const std::string& out, const std::string& kind, const std::string& address) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(kind + "\t") &&
            (line + "\t").find("\t" + address + "\t") != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool WaitForEvent(const CliProcess& cli, const std::string& kind, const std::string& address) {
    const auto end = std::chrono::steady_clock::now() + EVENT_BOUND;
    while (!HasEvent(cli.Out(), kind, address)) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// halvera-cli monitor with both polls an hour away, on the lab with hosts that join it.
class ArpWatchLab : public test::LabFixture {
  protected:
    void SetUp() override {
        LabFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(m_home.Prepare(
            [](AppSettings& app) {
                app.NEWTIME = 3600;
                app.LOOKTIME = 3600;
                app.TIMEOUT = 100;
            },
            "198.18.7.99"))
            << m_home.Failure();
        m_home.Cli({"event", "set", "5", "enabled", "1", "screen", "1", "log", "1"});
    }
    void TearDown() override {
        for (const std::string& name : m_joined) {
            Lab::Get().Leave(name);
        }
        LabFixture::TearDown();
    }

    void Join(const std::string& kind, const std::string& name, const std::string& address,
              const std::string& mac) {
        m_joined.push_back(name);
        ASSERT_EQ(Lab::Get().Join(kind, name, address, mac), "");
    }
    // The host announces its address: a gratuitous ARP request, as a host sends when it
    // comes onto a segment.
    static void Announce(const std::string& name, const std::string& address) {
        ASSERT_EQ(test::RunProgram({"ip", "netns", "exec", name, "arping", "-q", "-U", "-c", "1",
                                    "-I", "eth0", address}),
                  0);
    }
    static void Link(const std::string& name, const std::vector<std::string>& change) {
        std::vector<std::string> argv{"ip", "-n", name, "link", "set", "eth0"};
        argv.insert(argv.end(), change.begin(), change.end());
        ASSERT_EQ(test::RunProgram(argv), 0) << testing::PrintToString(argv);
    }

    test::CliLabFolder m_home;
    std::vector<std::string> m_joined;
};

TEST_F(ArpWatchLab, HostsThatTalkBetweenPollsRaiseTheirEventsAtOnce) {
    const std::string fresh = "198.18.7.71";
    const std::string back = "198.18.7.72";
    const std::string swapped = "198.18.7.73";
    Join("sniffing", "hlv-watch1", fresh, "02:48:4c:56:07:47");
    Join("normal", "hlv-watch2", back, "02:48:4c:56:07:48");
    Join("normal", "hlv-watch3", swapped, "02:48:4c:56:07:49");
    // Two of them are known before: one up, one down since the last refresh.
    Link("hlv-watch2", {"up"});
    Link("hlv-watch3", {"up"});
    m_home.Cli({"search"});
    Link("hlv-watch2", {"down"});
    m_home.Cli({"refresh"});

    CliProcess monitor(m_home.Args({"monitor"}));
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(monitor.WaitForOutput("ARP常時監視：稼動中", 20s))
        << monitor.Out() << monitor.Err();

    // A new host (in promiscuous mode) comes onto the segment.
    Link("hlv-watch1", {"up"});
    Announce("hlv-watch1", fresh);
    EXPECT_TRUE(WaitForEvent(monitor, "新規ノード検出", fresh)) << monitor.Out();
    EXPECT_TRUE(WaitForEvent(monitor, "盗聴ノード検出", fresh)) << monitor.Out();
    // A host down comes back.
    Link("hlv-watch2", {"up"});
    Announce("hlv-watch2", back);
    EXPECT_TRUE(WaitForEvent(monitor, "ノード起動", back)) << monitor.Out();
    // A host takes another card: it announces the new MAC by itself (arp_notify).
    Link("hlv-watch3", {"address", "02:48:4c:56:07:4a"});
    EXPECT_TRUE(WaitForEvent(monitor, "ネットワーク機器変更", swapped)) << monitor.Out();

    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.Wait(30s), 0) << monitor.Err();
    // No poll ran: all of it came from the watch.
    EXPECT_EQ(monitor.Out().find("検索準備中"), std::string::npos) << monitor.Out();
    EXPECT_EQ(monitor.Err(), "");
}

// arpspoof on a host of the segment, in its segment-wide mode (forged replies to every
// station claiming a listed host's address) and in its targeted mode against the workstation
// (claiming another host's address to it alone): each raises the spoofing event with both
// MACs while the listed MAC still answers.
TEST_F(ArpWatchLab, ForgedRepliesRaiseTheSpoofingEventAtOnce) {
    m_home.Cli({"event", "set", "6", "enabled", "1", "screen", "1", "log", "1", "message",
                "%IP %MAC %MAC2"});
    m_home.Cli({"search"});
    const auto normal = Lab::Get().Hosts("normal");
    ASSERT_GE(normal.size(), 2u);
    const std::string attackerMac = "02:48:4c:56:07:50";
    test::ExtraLabHost attacker("wsp", MakeIp(198, 18, 7, 80), attackerMac);
    ASSERT_TRUE(attacker.Ready());

    CliProcess monitor(m_home.Args({"monitor"}));
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(monitor.WaitForOutput("ARP常時監視：稼動中", 20s))
        << monitor.Out() << monitor.Err();
    struct Attack {
        const char* what;
        std::vector<std::string> arguments;
        std::string victim;
    };
    const Attack attacks[] = {
        {"segment-wide", {FormatIp(normal[0].address)}, FormatIp(normal[0].address)},
        {"targeted at the workstation",
         {"-t", FormatIp(Lab::Get().Own().address), FormatIp(normal[1].address)},
         FormatIp(normal[1].address)},
    };
    for (const Attack& attack : attacks) {
        std::vector<std::string> argv{"arpspoof", "-i", "eth0"};
        argv.insert(argv.end(), attack.arguments.begin(), attack.arguments.end());
        attacker.Start(argv);
        EXPECT_TRUE(WaitForEvent(monitor, "ARP偽装検出", attack.victim)) << attack.what << "\n"
                                                                         << monitor.Out();
        attacker.Stop();
    }
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.Wait(30s), 0) << monitor.Err();
    for (const Attack& attack : attacks) {
        // Both MACs in the event's row: the listed one and the attacker's.
        std::istringstream lines(monitor.Out());
        bool named = false;
        for (std::string line; std::getline(lines, line);) {
            named = named || (line.starts_with("ARP偽装検出\t") &&
                              line.find(attack.victim) != std::string::npos &&
                              line.find("02-48-4C-56-07-50") != std::string::npos);
        }
        EXPECT_TRUE(named) << attack.what << "\n" << monitor.Out();
    }
}

// A segment's churn that is no spoofing, during halvera-cli monitor with kinds 5 and 6 on: hosts
// going down and up, a host that changes its card for good (a device change, never spoofing),
// and a VRRP fail-over of the gateway address between two routers, once with the VRRP virtual
// MAC and once with the routers' own MACs.
TEST_F(ArpWatchLab, ChurnWithoutSpoofingRaisesNoSpoofingEvent) {
    m_home.Cli({"event", "set", "6", "enabled", "1", "screen", "1", "log", "1"});
    const std::string host = "198.18.7.75";
    Join("normal", "hlv-churn1", host, "02:48:4c:56:07:4b");
    Link("hlv-churn1", {"up"});
    m_home.Cli({"search"});

    CliProcess monitor(m_home.Args({"monitor"}));
    ASSERT_TRUE(monitor.Started());
    ASSERT_TRUE(monitor.WaitForOutput("ARP常時監視：稼動中", 20s))
        << monitor.Out() << monitor.Err();
    // Down and up again, twice: the second time within the watch's minute for the address.
    for (int round = 0; round < 2; ++round) {
        Link("hlv-churn1", {"down"});
        std::this_thread::sleep_for(1s);
        Link("hlv-churn1", {"up"});
        Announce("hlv-churn1", host);
    }
    // A new card for good.
    Link("hlv-churn1", {"address", "02:48:4c:56:07:4c"});
    EXPECT_TRUE(WaitForEvent(monitor, "ネットワーク機器変更", host)) << monitor.Out();
    for (const bool virtualMac : {true, false}) {
        const std::string tag = virtualMac ? "vwa" : "vwo";
        test::VrrpRouter first(tag + "1", MakeIp(198, 18, 7, virtualMac ? 81 : 83),
                               virtualMac ? "02:48:4c:56:07:51" : "02:48:4c:56:07:53", 150,
                               virtualMac);
        test::VrrpRouter second(tag + "2", MakeIp(198, 18, 7, virtualMac ? 82 : 84),
                                virtualMac ? "02:48:4c:56:07:52" : "02:48:4c:56:07:54", 100,
                                virtualMac);
        ASSERT_TRUE(first.Ready() && second.Ready());
        first.Start();
        second.Start();
        // VRRP advertises every second; the first holds the address after a few.
        std::this_thread::sleep_for(6s);
        first.Stop();
        std::this_thread::sleep_for(8s);
    }
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.Wait(30s), 0) << monitor.Err();
    EXPECT_EQ(monitor.Out().find("ARP偽装検出"), std::string::npos) << monitor.Out();
}

}  // namespace
}  // namespace halvera
