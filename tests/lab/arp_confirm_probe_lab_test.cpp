#include "net/arp_confirm_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "support/lab_mac.h"
#include "support/own_adapter_lab_fixture.h"

namespace halvera {
namespace {

using test::Lab;

using ArpConfirmProbeLab = test::OwnAdapterLabFixture;

// Each lab host answers the unicast request to its own MAC; sent to a MAC that no host has,
// the request reaches every port of the bridge as unknown unicast, and no host answers it,
// not even one in promiscuous mode.
TEST_F(ArpConfirmProbeLab, OnlyTheHostOfTheMacAnswersForItsAddress) {
    const MacAddress nobody{0x02, 0x66, 0x66, 0x66, 0x66, 0x66};
    PacketAttempt attempt{m_driver, m_log, m_prompt, m_adpnum, 100};
    for (const auto& host : Lab::Get().Hosts({"normal", "sniffing", "partial"})) {
        SCOPED_TRACE(host.kind + " " + FormatIp(host.address));
        EXPECT_EQ(ProbeListedMac(attempt, m_local, host.address, test::LabMac(host.mac)),
                  ConfirmAnswer::ANSWERED);
        EXPECT_EQ(ProbeListedMac(attempt, m_local, host.address, nobody), ConfirmAnswer::SILENT);
    }
    for (const auto& host : Lab::Get().Hosts("empty")) {
        EXPECT_EQ(ProbeListedMac(attempt, m_local, host.address, nobody), ConfirmAnswer::SILENT);
    }
    EXPECT_TRUE(m_log.Lines().empty());
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

}  // namespace
}  // namespace halvera
