#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/extra_lab_host.h"
#include "support/lab_mac.h"
#include "support/spoof_lab_fixture.h"

// Real forged ARP from Debian's arpspoof, heard on the own host's adapter and judged by the
// spoofing decision with its unicast confirmation, as the watch does between polls: the
// segment-wide mode for a host and for the gateway, the targeted mode against the workstation,
// and a targeted attack between two other hosts, which only a mirror port shows.
namespace halvera {
namespace {

using test::Lab;
using test::Watched;

const Ipv4 ATTACKER = MakeIp(198, 18, 7, 66);
const std::string ATTACKER_MAC = "02:48:4c:56:07:42";

class ArpSpoofLab : public test::SpoofLabFixture {
  protected:
    void SetUp() override {
        SpoofLabFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Made once the lab is up, beside its hosts.
        m_attacker = std::make_unique<test::ExtraLabHost>("spf", ATTACKER, ATTACKER_MAC);
        ASSERT_TRUE(m_attacker->Ready()) << "the attacker's namespace could not be made";
    }
    void TearDown() override {
        m_attacker.reset();
        SpoofLabFixture::TearDown();
    }

    // arpspoof with these arguments after -i eth0.
    void Spoof(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"arpspoof", "-i", "eth0"});
        m_attacker->Start(arguments);
    }

    const MacAddress m_attackerMac = test::LabMac(ATTACKER_MAC);
    std::unique_ptr<test::ExtraLabHost> m_attacker;
};

// arpspoof HOST: forged replies to every station, broadcast, claiming a listed host's address.
TEST_F(ArpSpoofLab, TheSegmentWideModeForAListedHostIsConfirmedAndNamesBothMacs) {
    const auto victim = Lab::Get().Hosts("normal").at(0);
    Spoof({FormatIp(victim.address)});
    SpoofDecision decision(LabNodeList());
    const Watched watched = Watch(decision, 20, m_attackerMac);
    ASSERT_TRUE(watched.event);
    EXPECT_EQ(watched.event->signal, SpoofSignal::SECOND_MAC);
    EXPECT_EQ(watched.event->address, victim.address);
    EXPECT_EQ(watched.event->listedMac, test::LabMac(victim.mac));
    EXPECT_EQ(watched.event->claimMac, m_attackerMac);
    Report("segment-wide, listed host", watched);
}

// The same against the default gateway, which the list does not hold: its MAC is the one
// heard answering before the attack.
TEST_F(ArpSpoofLab, TheSegmentWideModeForTheGatewayIsConfirmedAgainstTheMacHeardBefore) {
    const auto gateway = Lab::Get().Hosts("normal").at(1);
    SpoofDecision decision(LabNodeList({gateway.address}));
    const Watched before = Watch(decision, 0.4, m_attackerMac, gateway.address, gateway.address);
    EXPECT_FALSE(before.event);
    EXPECT_TRUE(before.Heard(gateway.address, test::LabMac(gateway.mac)));
    Spoof({FormatIp(gateway.address)});
    const Watched watched = Watch(decision, 20, m_attackerMac, gateway.address);
    ASSERT_TRUE(watched.event);
    EXPECT_EQ(watched.event->signal, SpoofSignal::GATEWAY);
    EXPECT_EQ(watched.event->listedMac, test::LabMac(gateway.mac));
    EXPECT_EQ(watched.event->claimMac, m_attackerMac);
    Report("segment-wide, gateway", watched);
}

// arpspoof -t WORKSTATION HOST: forged replies sent to the workstation alone.
TEST_F(ArpSpoofLab, TheTargetedModeAgainstTheWorkstationIsConfirmed) {
    const auto claimed = Lab::Get().Hosts("normal").at(1);
    Spoof({"-t", FormatIp(m_local.ownAddress), FormatIp(claimed.address)});
    SpoofDecision decision(LabNodeList());
    const Watched watched = Watch(decision, 20, m_attackerMac);
    ASSERT_TRUE(watched.event);
    EXPECT_EQ(watched.event->signal, SpoofSignal::SECOND_MAC);
    EXPECT_EQ(watched.event->address, claimed.address);
    EXPECT_EQ(watched.event->claimMac, m_attackerMac);
    Report("targeted at the workstation", watched);
}

// arpspoof -t HOST1 HOST2: the forged replies go to one other host; an ordinary port never
// sees them, a mirror port does.
TEST_F(ArpSpoofLab, ATargetedAttackBetweenTwoOtherHostsIsSeenOnlyThroughAMirrorPort) {
    const auto target = Lab::Get().Hosts("normal").at(0);
    const auto claimed = Lab::Get().Hosts("normal").at(1);
    Spoof({"-t", FormatIp(target.address), FormatIp(claimed.address)});
    SpoofDecision decision(LabNodeList());
    const Watched unseen = Watch(decision, 6, m_attackerMac);
    EXPECT_FALSE(unseen.event) << "a unicast reply to another host reached an ordinary port";
    EXPECT_FALSE(unseen.Heard(claimed.address, m_attackerMac));

    ASSERT_TRUE(m_attacker->MirrorToOwnHost());
    const Watched watched = Watch(decision, 20, m_attackerMac);
    ASSERT_TRUE(watched.event);
    EXPECT_EQ(watched.event->address, claimed.address);
    EXPECT_EQ(watched.event->listedMac, test::LabMac(claimed.mac));
    EXPECT_EQ(watched.event->claimMac, m_attackerMac);
    Report("targeted between two other hosts, mirror port", watched);
}

}  // namespace
}  // namespace halvera
