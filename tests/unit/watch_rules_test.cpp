#include "net/watch_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/arp_frames.h"

namespace halvera {
namespace {

const LocalAdapterInfo OWN{MakeIp(198, 18, 7, 10), MakeIp(255, 255, 255, 0),
                           MacAddress{0x02, 0x48, 0x4c, 0x56, 0x07, 0x0a}};
const MacAddress HOST_MAC{0x02, 0x48, 0x4c, 0x56, 0x07, 0x15};
const MacAddress NEW_CARD{0x02, 0x48, 0x4c, 0x56, 0x07, 0x99};
const Ipv4 LISTED = MakeIp(198, 18, 7, 21);
const Ipv4 UNLISTED = MakeIp(198, 18, 7, 50);
const IpRange RANGES[] = {{MakeIp(198, 18, 7, 0), MakeIp(198, 18, 7, 99)}};
constexpr std::int64_t SECOND = 1'000'000;

HeardArp Heard(const MacAddress& mac, Ipv4 address, std::int64_t at = 0) {
    return *ParseHeardArp(test::ArpAnnouncement(mac, address), at);
}

NodeEntry Node(const MacAddress& mac, NodeMark mark, bool monitored = true) {
    NodeEntry node;
    node.ip = LISTED;
    node.mac = mac;
    node.mark = mark;
    node.monitored = monitored;
    return node;
}

TEST(WatchRules, DecidesEachFrameByWhatTheListHoldsAtItsSender) {
    const WatchScope scope{OWN, RANGES};
    struct Case {
        const char* what;
        HeardArp heard;
        std::vector<NodeEntry> listed;
        WatchStep step;
    };
    const Case cases[] = {
        {"a new address of the ranges", Heard(HOST_MAC, UNLISTED), {}, WatchStep::Search},
        {"a new address outside the ranges",
         Heard(HOST_MAC, MakeIp(198, 18, 7, 150)),
         {},
         WatchStep::None},
        {"a new address outside the subnet",
         Heard(HOST_MAC, MakeIp(198, 18, 8, 50)),
         {},
         WatchStep::None},
        {"the last address of a byte", Heard(HOST_MAC, MakeIp(198, 18, 7, 0)), {}, WatchStep::None},
        {"the own address", Heard(HOST_MAC, OWN.ownAddress), {}, WatchStep::None},
        {"the own MAC", Heard(OWN.ownMac, UNLISTED), {}, WatchStep::None},
        {"a probe from 0.0.0.0",
         *ParseHeardArp(test::ArpFrame({1, test::BROADCAST_MAC, HOST_MAC, 0, {}, UNLISTED}), 0),
         {},
         WatchStep::None},
        {"a known node with its own MAC",
         Heard(HOST_MAC, LISTED),
         {Node(HOST_MAC, NodeMark::Up)},
         WatchStep::None},
        {"a sniffing node with its own MAC",
         Heard(HOST_MAC, LISTED),
         {Node(HOST_MAC, NodeMark::Sniffing)},
         WatchStep::None},
        {"a known node with another MAC",
         Heard(NEW_CARD, LISTED),
         {Node(HOST_MAC, NodeMark::Up)},
         WatchStep::Refresh},
        {"a node listed down that talks again",
         Heard(HOST_MAC, LISTED),
         {Node(HOST_MAC, NodeMark::Down)},
         WatchStep::Refresh},
        {"a node never answered (no MAC yet)",
         Heard(HOST_MAC, LISTED),
         {Node(MacAddress{}, NodeMark::Down)},
         WatchStep::Refresh},
        {"an unmonitored node with another MAC",
         Heard(NEW_CARD, LISTED),
         {Node(HOST_MAC, NodeMark::Up, false)},
         WatchStep::None},
        {"an unmonitored node down",
         Heard(HOST_MAC, LISTED),
         {Node(HOST_MAC, NodeMark::Down, false)},
         WatchStep::None},
        {"the second of two rows holds the MAC",
         Heard(NEW_CARD, LISTED),
         {Node(HOST_MAC, NodeMark::Down), Node(NEW_CARD, NodeMark::Up)},
         WatchStep::None},
    };
    for (const Case& c : cases) {
        WatchRules rules;
        EXPECT_EQ(rules.Decide(c.heard, scope, c.listed), c.step) << c.what;
    }
}

TEST(WatchRules, ProbesEachAddressOnceAMinuteHoweverOftenItTalks) {
    const WatchScope scope{OWN, RANGES};
    WatchRules rules;
    const std::vector<NodeEntry> down{Node(HOST_MAC, NodeMark::Down)};
    EXPECT_EQ(rules.Decide(Heard(HOST_MAC, UNLISTED, 100 * SECOND), scope, {}), WatchStep::Search);
    EXPECT_EQ(rules.Decide(Heard(HOST_MAC, LISTED, 100 * SECOND), scope, down), WatchStep::Refresh);
    for (std::int64_t t = 100 * SECOND; t < 160 * SECOND; t += SECOND / 100) {
        ASSERT_EQ(rules.Decide(Heard(HOST_MAC, UNLISTED, t), scope, {}), WatchStep::None) << t;
        ASSERT_EQ(rules.Decide(Heard(HOST_MAC, LISTED, t), scope, down), WatchStep::None) << t;
    }
    EXPECT_EQ(rules.Decide(Heard(HOST_MAC, UNLISTED, 160 * SECOND), scope, {}), WatchStep::Search);
    // A clock set back does not hold an address back for ever.
    EXPECT_EQ(rules.Decide(Heard(HOST_MAC, LISTED, 10 * SECOND), scope, down), WatchStep::Refresh);
}

TEST(WatchRules, AChangeHeardWithinTheMinuteIsLookedAtWhenTheMinuteIsOver) {
    const WatchScope scope{OWN, RANGES};
    WatchRules rules;
    const std::vector<NodeEntry> up{Node(HOST_MAC, NodeMark::Up)};
    EXPECT_EQ(rules.Decide(Heard(NEW_CARD, LISTED, 100 * SECOND), scope, up), WatchStep::Refresh);
    // The card changes back within the minute: held back, not forgotten.
    EXPECT_EQ(rules.Decide(Heard(HOST_MAC, LISTED, 130 * SECOND), scope,
                           std::vector<NodeEntry>{Node(NEW_CARD, NodeMark::Up)}),
              WatchStep::None);
    EXPECT_TRUE(rules.TakeDue(159 * SECOND).empty());
    EXPECT_EQ(rules.TakeDue(160 * SECOND), std::vector<Ipv4>{LISTED});
    EXPECT_TRUE(rules.TakeDue(161 * SECOND).empty());
    // Taken counts as probed: the next minute starts then.
    EXPECT_EQ(rules.Decide(Heard(NEW_CARD, LISTED, 170 * SECOND), scope, up), WatchStep::None);
    EXPECT_EQ(rules.TakeDue(220 * SECOND), std::vector<Ipv4>{LISTED});
    // A known node with its own MAC asks for nothing, then or later.
    rules.Decide(Heard(HOST_MAC, LISTED, 230 * SECOND), scope, up);
    EXPECT_TRUE(rules.TakeDue(400 * SECOND).empty());
}

TEST(WatchRules, KeepsWhenAKnownNodeWasHeardLast) {
    const WatchScope scope{OWN, RANGES};
    WatchRules rules;
    const std::vector<NodeEntry> up{Node(HOST_MAC, NodeMark::Up)};
    EXPECT_FALSE(rules.LastHeard(LISTED));
    rules.Decide(Heard(HOST_MAC, LISTED, 5 * SECOND), scope, up);
    rules.Decide(Heard(HOST_MAC, LISTED, 7 * SECOND), scope, up);
    EXPECT_EQ(rules.LastHeard(LISTED), 7 * SECOND);
    // Another MAC at the address is not the node heard.
    rules.Decide(Heard(NEW_CARD, LISTED, 9 * SECOND), scope, up);
    EXPECT_EQ(rules.LastHeard(LISTED), 7 * SECOND);
}

}  // namespace
}  // namespace halvera
