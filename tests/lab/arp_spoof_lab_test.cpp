#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/arp_confirm_probe.h"
#include "net/heard_arp.h"
#include "net/probe_frame.h"
#include "net/spoof_decision.h"
#include "support/child_process.h"
#include "support/lab_mac.h"
#include "support/lab_packet_driver.h"
#include "support/own_adapter_lab_fixture.h"

// Real forged ARP from Debian's arpspoof, heard on the own host's adapter and judged by the
// spoofing decision with its unicast confirmation, as the watch will do between polls: the
// segment-wide mode for a host and for the gateway, the targeted mode against the workstation,
// and a targeted attack between two other hosts, which only a mirror port shows.
namespace halvera {
namespace {

using test::Lab;
using test::RunProgram;
using Clock = std::chrono::steady_clock;

const Ipv4 ATTACKER = MakeIp(198, 18, 7, 66);
const std::string ATTACKER_MAC = "02:48:4c:56:07:42";

std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// An attacker host of this test's own on the lab segment, removed with the object.
class AttackerHost {
  public:
    AttackerHost()
        : m_namespace("hlv-spoof" + std::to_string(getpid() % 100000)),
          m_port("p-spoof" + std::to_string(getpid() % 100000)) {
        const std::string address = FormatIp(ATTACKER) + "/24";
        m_ready =
            RunProgram({"ip", "netns", "add", m_namespace}) == 0 &&
            RunProgram({"ip", "link", "add", "eth0", "netns", m_namespace, "address", ATTACKER_MAC,
                        "type", "veth", "peer", "name", m_port, "netns", "hlv-seg"}) == 0 &&
            RunProgram({"ip", "-n", "hlv-seg", "link", "set", m_port, "master", "br0", "up"}) ==
                0 &&
            RunProgram({"ip", "-n", m_namespace, "addr", "add", address, "dev", "eth0"}) == 0 &&
            RunProgram({"ip", "-n", m_namespace, "link", "set", "eth0", "up"}) == 0;
    }
    ~AttackerHost() {
        m_arpspoof.reset();
        RunProgram({"ip", "netns", "delete", m_namespace});
    }
    AttackerHost(const AttackerHost&) = delete;
    AttackerHost& operator=(const AttackerHost&) = delete;

    bool Ready() const { return m_ready; }

    // arpspoof with these arguments after -i eth0, until Stop or the object ends.
    void Spoof(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"ip",       "netns", "exec", m_namespace,
                                         "arpspoof", "-i",    "eth0"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        m_arpspoof = std::make_unique<test::ChildProcess>(argv);
    }
    void Stop() { m_arpspoof.reset(); }

    // The bridge copies everything the attacker's port receives to the own host's port, as a
    // switch's mirror port would.
    bool MirrorToOwnHost() {
        return RunProgram({"ip", "netns", "exec", "hlv-seg", "tc", "qdisc", "add", "dev", m_port,
                           "ingress"}) == 0 &&
               RunProgram({"ip",     "netns",  "exec",   "hlv-seg", "tc",    "filter",
                           "add",    "dev",    m_port,   "parent",  "ffff:", "protocol",
                           "all",    "u32",    "match",  "u32",     "0",     "0",
                           "action", "mirred", "egress", "mirror",  "dev",   "p-own"}) == 0;
    }

  private:
    std::string m_namespace;
    std::string m_port;
    bool m_ready = false;
    std::unique_ptr<test::ChildProcess> m_arpspoof;
};

// What one watch over the segment saw: the event's pair, how long after the first frame of
// the second MAC the decision had it confirmed, and how many probes it took.
struct Watched {
    std::optional<SpoofSuspicion> event;
    double secondsAfterFirstClaim = 0;
    int probes = 0;
};

class ArpSpoofLab : public test::OwnAdapterLabFixture {
  protected:
    void SetUp() override {
        OwnAdapterLabFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Made once the lab is up, beside its hosts.
        m_attackerHost = std::make_unique<AttackerHost>();
        ASSERT_TRUE(m_attackerHost->Ready()) << "the attacker's namespace could not be made";
        for (const auto& host : Lab::Get().Hosts({"normal", "sniffing", "partial"})) {
            m_listed.push_back({host.address, {test::LabMac(host.mac), true}});
        }
    }

    // The node list of the lab's hosts, without those named.
    ListedNodeLookup Listed(std::vector<Ipv4> without = {}) const {
        return [this, without](Ipv4 address) -> std::optional<ListedNode> {
            for (const auto& [listed, node] : m_listed) {
                if (listed == address &&
                    std::find(without.begin(), without.end(), address) == without.end()) {
                    return node;
                }
            }
            return std::nullopt;
        };
    }

    // Hears the segment in windows of a fifth of a second through a driver of its own, feeding the
    // decision and confirming each suspicion with the probe, until an event or the deadline.
    // `ask`, when set, is asked for by broadcast in the first window, so that its answer is
    // heard before the attack.
    Watched Watch(SpoofDecision& decision, double seconds, Ipv4 ask = 0) {
        decision.SetFacts({m_local.ownAddress, m_local.ownMac, m_local.subnetMask, m_gateway});
        std::unique_ptr<PacketDriver> capture = test::LabPacketDriver();
        PacketAttempt probe{m_driver, m_log, m_prompt, m_adpnum, 100};
        const MacAddress attacker = test::LabMac(ATTACKER_MAC);
        Watched watched;
        std::int64_t firstClaim = 0;
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!watched.event && Clock::now() < deadline) {
            std::vector<HeardArp> heard;
            EXPECT_TRUE(capture->Open(m_adpnum));
            EXPECT_TRUE(capture->PrepareRead());
            if (ask != 0) {
                ProbeFrame request = BuildProbeFrame(PROBE_PRESENCE, m_local);
                SetProbeTarget(request, ask);
                EXPECT_TRUE(capture->Send(request));
                ask = 0;
            }
            for (int step = 0; step < 10; ++step) {
                SleepFor(std::chrono::milliseconds(20));
                capture->ReadCaptured([&](std::span<const std::uint8_t> frame) {
                    if (auto arp = ParseHeardArp(frame, NowMicros())) {
                        heard.push_back(*arp);
                    }
                });
            }
            capture->Close();
            for (const HeardArp& frame : heard) {
                if (firstClaim == 0 && frame.senderMac == attacker && frame.ClaimsAddress() &&
                    frame.senderAddress != ATTACKER) {
                    firstClaim = frame.capturedMicros;
                }
                for (const SpoofSuspicion& s : decision.Hear(frame)) {
                    bool answered = true;
                    if (s.NeedsProbe()) {
                        ++watched.probes;
                        answered = ProbeListedMac(probe, m_local, s.address, s.listedMac) ==
                                   ConfirmAnswer::ANSWERED;
                    }
                    if (decision.Confirm(s, answered) && !watched.event) {
                        watched.event = s;
                        watched.secondsAfterFirstClaim =
                            static_cast<double>(NowMicros() - firstClaim) / 1e6;
                    }
                }
            }
        }
        capture->Release();
        return watched;
    }

    static void Report(const char* what, const Watched& watched) {
        std::printf("%s: event %.3f s after the first forged frame heard, %d probe(s)\n", what,
                    watched.secondsAfterFirstClaim, watched.probes);
    }

    void TearDown() override {
        m_attackerHost.reset();
        OwnAdapterLabFixture::TearDown();
    }

    std::unique_ptr<AttackerHost> m_attackerHost;
    AttackerHost& Attacker() { return *m_attackerHost; }
    std::vector<std::pair<Ipv4, ListedNode>> m_listed;
    Ipv4 m_gateway = 0;
};

// arpspoof HOST: forged replies to every station, broadcast, claiming a listed host's address.
TEST_F(ArpSpoofLab, TheSegmentWideModeForAListedHostIsConfirmedAndNamesBothMacs) {
    const auto victim = Lab::Get().Hosts("normal").at(0);
    Attacker().Spoof({FormatIp(victim.address)});
    SpoofDecision decision(Listed());
    const Watched watched = Watch(decision, 20);
    ASSERT_TRUE(watched.event);
    EXPECT_EQ(watched.event->signal, SpoofSignal::SECOND_MAC);
    EXPECT_EQ(watched.event->address, victim.address);
    EXPECT_EQ(watched.event->listedMac, test::LabMac(victim.mac));
    EXPECT_EQ(watched.event->claimMac, test::LabMac(ATTACKER_MAC));
    Report("segment-wide, listed host", watched);
}

// The same against the default gateway, which the list does not hold: its MAC is the one
// heard answering before the attack.
TEST_F(ArpSpoofLab, TheSegmentWideModeForTheGatewayIsConfirmedAgainstTheMacHeardBefore) {
    const auto gateway = Lab::Get().Hosts("normal").at(1);
    m_gateway = gateway.address;
    SpoofDecision decision(Listed({gateway.address}));
    // The gateway's own answer first, then the attack.
    EXPECT_FALSE(Watch(decision, 0.4, gateway.address).event);
    Attacker().Spoof({FormatIp(gateway.address)});
    const Watched watched = Watch(decision, 20);
    ASSERT_TRUE(watched.event);
    EXPECT_EQ(watched.event->signal, SpoofSignal::GATEWAY);
    EXPECT_EQ(watched.event->listedMac, test::LabMac(gateway.mac));
    EXPECT_EQ(watched.event->claimMac, test::LabMac(ATTACKER_MAC));
    Report("segment-wide, gateway", watched);
}

// arpspoof -t WORKSTATION HOST: forged replies sent to the workstation alone.
TEST_F(ArpSpoofLab, TheTargetedModeAgainstTheWorkstationIsConfirmed) {
    const auto claimed = Lab::Get().Hosts("normal").at(1);
    Attacker().Spoof({"-t", FormatIp(m_local.ownAddress), FormatIp(claimed.address)});
    SpoofDecision decision(Listed());
    const Watched watched = Watch(decision, 20);
    ASSERT_TRUE(watched.event);
    EXPECT_EQ(watched.event->signal, SpoofSignal::SECOND_MAC);
    EXPECT_EQ(watched.event->address, claimed.address);
    EXPECT_EQ(watched.event->claimMac, test::LabMac(ATTACKER_MAC));
    Report("targeted at the workstation", watched);
}

// arpspoof -t HOST1 HOST2: the forged replies go to one other host; an ordinary port never
// sees them, a mirror port does.
TEST_F(ArpSpoofLab, ATargetedAttackBetweenTwoOtherHostsIsSeenOnlyThroughAMirrorPort) {
    const auto target = Lab::Get().Hosts("normal").at(0);
    const auto claimed = Lab::Get().Hosts("normal").at(1);
    Attacker().Spoof({"-t", FormatIp(target.address), FormatIp(claimed.address)});
    SpoofDecision decision(Listed());
    const Watched unseen = Watch(decision, 6);
    EXPECT_FALSE(unseen.event) << "a unicast reply to another host reached an ordinary port";
    EXPECT_EQ(unseen.probes, 0);

    ASSERT_TRUE(Attacker().MirrorToOwnHost());
    const Watched watched = Watch(decision, 20);
    ASSERT_TRUE(watched.event);
    EXPECT_EQ(watched.event->address, claimed.address);
    EXPECT_EQ(watched.event->listedMac, test::LabMac(claimed.mac));
    EXPECT_EQ(watched.event->claimMac, test::LabMac(ATTACKER_MAC));
    Report("targeted between two other hosts, mirror port", watched);
}

}  // namespace
}  // namespace halvera
