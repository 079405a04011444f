#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/extra_lab_host.h"
#include "support/lab_mac.h"
#include "support/spoof_lab_fixture.h"
#include "support/vrrp_router.h"

// The churn of a real segment that is no spoofing, judged by the spoofing decision with its
// unicast confirmation on the frames the own host hears: a first-hop redundancy fail-over
// between two routers running Debian's keepalived (VRRP), with the virtual MAC and with the
// routers' own MACs, and a host that changes its MAC for good.
namespace halvera {
namespace {

using test::VrrpRouter;
using test::Watched;

const Ipv4 VIRTUAL = test::VRRP_ADDRESS;
const MacAddress VRRP_MAC{0x00, 0x00, 0x5E, 0x00, 0x01, 51};
const MacAddress NONE{};

class ArpChurnLab : public test::SpoofLabFixture {
  protected:
    // Asks for the address in a window a second until `mac` is heard claiming it.
    bool HeardWithin(SpoofDecision& decision, Ipv4 address, const MacAddress& mac, int seconds,
                     Watched& all) {
        for (int i = 0; i < seconds; ++i) {
            const Watched watched = Watch(decision, 1, NONE, VIRTUAL, address, false);
            all.claims.insert(all.claims.end(), watched.claims.begin(), watched.claims.end());
            all.probes += watched.probes;
            if (watched.event) {
                all.event = watched.event;
            }
            if (watched.Heard(address, mac)) {
                return true;
            }
        }
        return false;
    }

    // Two routers share the gateway address; the first takes it, then ends, and the second
    // takes it over. No event at any time.
    void FailOver(bool virtualMac) {
        const std::string mac1 = "02:48:4c:56:07:47";
        const std::string mac2 = "02:48:4c:56:07:48";
        VrrpRouter first("vra", MakeIp(198, 18, 7, 71), mac1, 150, virtualMac);
        VrrpRouter second("vrb", MakeIp(198, 18, 7, 72), mac2, 100, virtualMac);
        ASSERT_TRUE(first.Ready() && second.Ready());
        first.Start();
        second.Start();
        SpoofDecision decision(LabNodeList());
        Watched seen;
        const MacAddress firstHolder = virtualMac ? VRRP_MAC : test::LabMac(mac1);
        const MacAddress secondHolder = virtualMac ? VRRP_MAC : test::LabMac(mac2);
        ASSERT_TRUE(HeardWithin(decision, VIRTUAL, firstHolder, 15, seen))
            << "the first router did not take the virtual address";

        first.Stop();
        const Watched after = Watch(decision, 8, NONE, VIRTUAL, 0, false);
        seen.claims.insert(seen.claims.end(), after.claims.begin(), after.claims.end());
        seen.probes += after.probes;
        EXPECT_FALSE(after.event);
        EXPECT_TRUE(HeardWithin(decision, VIRTUAL, secondHolder, 5, seen))
            << "the second router did not take the virtual address over";
        EXPECT_FALSE(seen.event) << "a fail-over raised the spoofing event";
        if (!virtualMac) {
            EXPECT_TRUE(seen.Heard(VIRTUAL, test::LabMac(mac2)));
        }
        std::printf("fail-over %s: %d probe(s), no event\n",
                    virtualMac ? "with the VRRP virtual MAC" : "with the routers' own MACs",
                    seen.probes);
    }
};

TEST_F(ArpChurnLab, AFailOverWithTheVrrpVirtualMacRaisesNothing) {
    FailOver(true);
}

TEST_F(ArpChurnLab, AFailOverWithTheRoutersOwnMacsRaisesNothing) {
    FailOver(false);
}

// The old card is gone: the probe to its MAC stays unanswered, so the change is the device
// change it is, not spoofing.
TEST_F(ArpChurnLab, AHostThatChangesItsMacForGoodRaisesNothing) {
    const Ipv4 address = MakeIp(198, 18, 7, 73);
    const std::string before = "02:48:4c:56:07:49";
    const std::string after = "02:48:4c:56:07:4a";
    test::ExtraLabHost host("chn", address, before);
    ASSERT_TRUE(host.Ready());
    const ListedNodeLookup lab = LabNodeList();
    SpoofDecision decision([&](Ipv4 asked) -> std::optional<ListedNode> {
        if (asked == address) {
            return ListedNode{test::LabMac(before), true};
        }
        return lab(asked);
    });
    Watched seen;
    ASSERT_TRUE(HeardWithin(decision, address, test::LabMac(before), 3, seen));
    ASSERT_EQ(host.Run({"ip", "link", "set", "eth0", "down"}), 0);
    ASSERT_EQ(host.Run({"ip", "link", "set", "eth0", "address", after}), 0);
    ASSERT_EQ(host.Run({"ip", "link", "set", "eth0", "up"}), 0);
    EXPECT_TRUE(HeardWithin(decision, address, test::LabMac(after), 5, seen));
    EXPECT_FALSE(seen.event);
    EXPECT_GE(seen.probes, 1) << "the new MAC was never suspected";
}

}  // namespace
}  // namespace halvera
