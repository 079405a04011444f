#include "net/spoof_decision.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/arp_frames.h"

namespace halvera {
namespace {

using test::ArpFrame;
using test::BROADCAST_MAC;

constexpr std::int64_t SECOND = 1'000'000;

MacAddress Mac(std::uint8_t last) {
    return {0x02, 0x48, 0x4c, 0x00, 0x00, last};
}
Ipv4 At(int last) {
    return MakeIp(198, 18, 7, last);
}

const Ipv4 OWN = At(10);
const MacAddress OWN_MAC = Mac(10);
const Ipv4 GATEWAY = At(1);
const MacAddress VRRP_MAC{0x00, 0x00, 0x5E, 0x00, 0x01, 0x07};

// A frame heard at a time: who sends, claiming what, to whom.
struct Heard {
    std::int64_t second;
    test::ArpFrameFields fields;
};

// A station's reply to the workstation, claiming its address.
Heard Reply(std::int64_t second, const MacAddress& mac, Ipv4 address) {
    return {second, {2, OWN_MAC, mac, address, OWN_MAC, OWN}};
}
// A gratuitous announcement of an address.
Heard Announce(std::int64_t second, const MacAddress& mac, Ipv4 address) {
    return {second, {1, BROADCAST_MAC, mac, address, {}, address}};
}
// A broadcast request from the workstation.
Heard Ask(std::int64_t second, Ipv4 address) {
    return {second, {1, BROADCAST_MAC, OWN_MAC, OWN, {}, address}};
}
// The same frame every `every` seconds from `first` to `last`.
std::vector<Heard> Repeat(std::int64_t first, std::int64_t last, std::int64_t every,
                          Heard (*frame)(std::int64_t, const MacAddress&, Ipv4),
                          const MacAddress& mac, Ipv4 address) {
    std::vector<Heard> frames;
    for (std::int64_t second = first; second <= last; second += every) {
        frames.push_back(frame(second, mac, address));
    }
    return frames;
}
// A different made-up MAC every second, each claiming the address.
std::vector<Heard> Flood(std::int64_t first, std::int64_t last, Ipv4 address) {
    std::vector<Heard> frames;
    for (std::int64_t second = first; second <= last; ++second) {
        const MacAddress made{0x02, 0x77, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(second)};
        frames.push_back(Announce(second, made, address));
    }
    return frames;
}
std::vector<Heard> Join(std::vector<std::vector<Heard>> parts) {
    std::vector<Heard> all;
    for (auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::string Describe(const SpoofSuspicion& s) {
    static const char* const SIGNALS[] = {"second", "conflict", "own", "gateway", "many"};
    return std::string(SIGNALS[static_cast<int>(s.signal)]) + " ." +
           std::to_string(HostOrder(s.address) & 0xFF) + " " + FormatMac(s.listedMac).substr(15) +
           "/" + FormatMac(s.claimMac).substr(15);
}

// The segment of one case: the node list, the MACs that still answer a unicast probe, the
// allow-list; its run feeds the frames, confirms each suspicion as the probe would and
// records what was probed and what raised the event.
struct Segment {
    std::map<Ipv4, ListedNode> listed;
    std::set<MacAddress> answering;
    std::vector<AllowedPair> allowed;
    Ipv4 gateway = GATEWAY;

    std::vector<std::string> probes;
    std::vector<std::string> events;

    void Run(const std::vector<Heard>& frames) {
        SpoofDecision decision([this](Ipv4 address) -> std::optional<ListedNode> {
            const auto found = listed.find(address);
            return found == listed.end() ? std::nullopt : std::optional(found->second);
        });
        decision.SetFacts({OWN, OWN_MAC, MakeIp(255, 255, 255, 0), gateway});
        decision.SetAllowList(allowed);
        for (const Heard& heard : frames) {
            const auto frame = ParseHeardArp(ArpFrame(heard.fields), heard.second * SECOND);
            ASSERT_TRUE(frame);
            for (const SpoofSuspicion& suspicion : decision.Hear(*frame)) {
                bool answered = true;
                if (suspicion.NeedsProbe()) {
                    probes.push_back(Describe(suspicion));
                    answered = answering.count(suspicion.listedMac) != 0;
                }
                if (decision.Confirm(suspicion, answered)) {
                    events.push_back(Describe(suspicion));
                }
            }
        }
    }
};

using Lines = std::vector<std::string>;

TEST(SpoofDecision, RaisesEachConfirmedSignalOncePerPair) {
    struct Case {
        const char* name;
        std::map<Ipv4, ListedNode> listed;
        std::set<MacAddress> answering;
        std::vector<Heard> frames;
        Lines events;
        Lines probes;
    };
    const ListedNode host20{Mac(20), true};
    const Case cases[] = {
        {"segment-wide poisoning of a listed host, every 2 s for 10 min: one event",
         {{At(20), host20}},
         {Mac(20)},
         Join({{Reply(0, Mac(20), At(20))}, Repeat(1, 600, 2, Announce, Mac(66), At(20))}),
         {"second .20 14/42"},
         {"second .20 14/42"}},
        {"a forged reply to the workstation alone",
         {{At(20), host20}},
         {Mac(20)},
         {Reply(5, Mac(66), At(20))},
         {"second .20 14/42"},
         {"second .20 14/42"}},
        {"a card swap: the old MAC is silent, the new one announces for good: no event, one "
         "probe a minute",
         {{At(20), host20}},
         {},
         Repeat(0, 150, 10, Announce, Mac(21), At(20)),
         {},
         {"second .20 14/15", "second .20 14/15", "second .20 14/15"}},
        {"the pair clears after five quiet minutes and raises again",
         {{At(20), host20}},
         {Mac(20)},
         Join({Repeat(0, 20, 2, Announce, Mac(66), At(20)),
               Repeat(400, 410, 2, Announce, Mac(66), At(20))}),
         {"second .20 14/42", "second .20 14/42"},
         {"second .20 14/42", "second .20 14/42"}},
        {"a second attacker MAC is another pair, asked for a minute after the first",
         {{At(20), host20}},
         {Mac(20)},
         Join({{Announce(0, Mac(66), At(20))},
               Repeat(2, 70, 2, Announce, Mac(67), At(20)),
               {Announce(71, Mac(66), At(20))}}),
         {"second .20 14/42", "second .20 14/43"},
         {"second .20 14/42", "second .20 14/43"}},
        {"a flood of made-up MACs claiming one address asks for one probe a minute",
         {{At(20), host20}},
         {},
         Flood(0, 90, At(20)),
         {},
         {"second .20 14/00", "second .20 14/3C"}},
        {"two MACs answer one broadcast request for an address the list does not hold",
         {},
         {Mac(30), Mac(31)},
         {Ask(0, At(30)), Reply(0, Mac(30), At(30)), Reply(0, Mac(31), At(30))},
         {"conflict .30 1E/1F"},
         {"conflict .30 1E/1F"}},
        {"an answer after the request's window is no conflict",
         {},
         {Mac(30), Mac(31)},
         {Ask(0, At(30)), Reply(0, Mac(30), At(30)), Reply(3, Mac(31), At(30))},
         {},
         {}},
        {"the listed MAC is the one that answers rightly, whichever answers first",
         {{At(30), {Mac(30), true}}},
         {Mac(30)},
         {Ask(0, At(30)), Reply(0, Mac(31), At(30)), Reply(0, Mac(30), At(30))},
         {"second .30 1E/1F"},
         {"second .30 1E/1F"}},
        {"another MAC claims the workstation's own address: no probe needed",
         {},
         {},
         Repeat(0, 10, 2, Announce, Mac(66), OWN),
         {"own .10 0A/42"},
         {}},
        {"the gateway answered by a new MAC while the old one still answers",
         {},
         {Mac(1)},
         {Reply(0, Mac(1), GATEWAY), Reply(30, Mac(66), GATEWAY), Reply(32, Mac(66), GATEWAY)},
         {"gateway .1 01/42"},
         {"gateway .1 01/42"}},
        {"a replaced router: the old gateway MAC is silent, the new one holds from then on",
         {},
         {Mac(2)},
         {Reply(0, Mac(1), GATEWAY), Reply(30, Mac(2), GATEWAY), Reply(100, Mac(2), GATEWAY),
          Reply(200, Mac(2), GATEWAY)},
         {},
         {"gateway .1 01/02"}},
        {"one MAC claims three addresses that other live MACs hold",
         {},
         {Mac(40), Mac(41), Mac(42)},
         {Announce(0, Mac(40), At(40)), Announce(0, Mac(41), At(41)), Announce(0, Mac(42), At(42)),
          Announce(5, Mac(66), At(40)), Announce(6, Mac(66), At(41)), Announce(7, Mac(66), At(42))},
         {"many .40 28/42", "many .41 29/42", "many .42 2A/42"},
         {"many .40 28/42", "many .41 29/42", "many .42 2A/42"}},
        {"two such addresses are not many",
         {},
         {Mac(40), Mac(41)},
         {Announce(0, Mac(40), At(40)), Announce(0, Mac(41), At(41)), Announce(5, Mac(66), At(40)),
          Announce(6, Mac(66), At(41))},
         {},
         {}},
        {"addresses whose holders went quiet long ago are not held by live MACs",
         {},
         {Mac(40), Mac(41), Mac(42)},
         {Announce(0, Mac(40), At(40)), Announce(0, Mac(41), At(41)), Announce(0, Mac(42), At(42)),
          Announce(900, Mac(66), At(40)), Announce(901, Mac(66), At(41)),
          Announce(902, Mac(66), At(42))},
         {},
         {}},
        {"a probe before taking an address claims nothing",
         {{At(20), host20}},
         {Mac(20)},
         {{0, {1, BROADCAST_MAC, Mac(66), 0, {}, At(20)}}},
         {},
         {}},
        {"a listed host's own frames and the workstation's requests raise nothing",
         {{At(20), host20}},
         {Mac(20)},
         {Ask(0, At(20)), Reply(0, Mac(20), At(20)), Announce(5, Mac(20), At(20)),
          Announce(6, OWN_MAC, OWN)},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Segment segment;
        segment.listed = c.listed;
        segment.answering = c.answering;
        segment.Run(c.frames);
        EXPECT_EQ(segment.events, c.events);
        EXPECT_EQ(segment.probes, c.probes);
    }
}

// Virtual router MACs move between routers on every fail-over; the user's allow-list names
// the other claims that are meant. Neither is ever probed nor raised, both routers answer.
TEST(SpoofDecision, RedundancyMacsAndAllowedPairsAreNeverSuspected) {
    const MacAddress hsrp1{0x00, 0x00, 0x0C, 0x07, 0xAC, 0x01};
    const MacAddress hsrp2{0x00, 0x00, 0x0C, 0x9F, 0xF0, 0x01};
    const MacAddress glbp{0x00, 0x07, 0xB4, 0x00, 0x01, 0x02};
    struct Case {
        const char* name;
        std::map<Ipv4, ListedNode> listed;
        std::vector<AllowedPair> allowed;
        std::vector<Heard> frames;
    };
    const Case cases[] = {
        {"VRRP's virtual MAC takes over the gateway listed with a router's own MAC",
         {{GATEWAY, {Mac(1), true}}},
         {},
         {Reply(0, Mac(1), GATEWAY), Announce(5, VRRP_MAC, GATEWAY)}},
        {"a router's own MAC claims the address listed with the virtual MAC",
         {{At(20), {VRRP_MAC, true}}},
         {},
         {Announce(5, Mac(2), At(20))}},
        {"HSRP version 1", {{At(20), {Mac(1), true}}}, {}, {Announce(5, hsrp1, At(20))}},
        {"HSRP version 2", {{At(20), {Mac(1), true}}}, {}, {Announce(5, hsrp2, At(20))}},
        {"GLBP", {{At(20), {Mac(1), true}}}, {}, {Announce(5, glbp, At(20))}},
        {"an allowed pair claims a listed address",
         {{At(20), {Mac(20), true}}},
         {{At(20), Mac(21)}},
         {Announce(5, Mac(21), At(20))}},
        {"an allowed pair answers a broadcast request beside the other",
         {},
         {{At(30), Mac(31)}, {At(30), Mac(30)}},
         {Ask(0, At(30)), Reply(0, Mac(30), At(30)), Reply(0, Mac(31), At(30))}},
        {"an allowed pair claims the gateway",
         {},
         {{GATEWAY, Mac(2)}},
         {Reply(0, Mac(1), GATEWAY), Reply(30, Mac(2), GATEWAY)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Segment segment;
        segment.listed = c.listed;
        segment.answering = {Mac(1),  Mac(2),   Mac(20), Mac(21), Mac(30),
                             Mac(31), VRRP_MAC, hsrp1,   hsrp2,   glbp};
        segment.allowed = c.allowed;
        segment.Run(c.frames);
        EXPECT_EQ(segment.events, Lines{});
        EXPECT_EQ(segment.probes, Lines{});
    }
}

// The allow-list names only its pair: another MAC for the same address is still suspected,
// and in a conflict the MAC that is not allowed is the suspect.
TEST(SpoofDecision, AnAllowedPairDoesNotCoverAnotherMac) {
    Segment claim;
    claim.listed = {{At(20), {Mac(20), true}}};
    claim.answering = {Mac(20)};
    claim.allowed = {{At(20), Mac(21)}};
    claim.Run({Announce(5, Mac(66), At(20))});
    EXPECT_EQ(claim.events, Lines{"second .20 14/42"});

    Segment conflict;
    conflict.answering = {Mac(31)};
    conflict.allowed = {{At(30), Mac(31)}};
    conflict.Run({Ask(0, At(30)), Reply(0, Mac(31), At(30)), Reply(0, Mac(66), At(30))});
    EXPECT_EQ(conflict.events, Lines{"conflict .30 1F/42"});
}

TEST(SpoofDecision, ASuspicionLeftUnconfirmedIsAskedAgainOnlyAfterTheRecheckTime) {
    SpoofDecision decision([](Ipv4 address) -> std::optional<ListedNode> {
        if (address == At(20)) {
            return ListedNode{Mac(20), true};
        }
        return std::nullopt;
    });
    decision.SetFacts({OWN, OWN_MAC, MakeIp(255, 255, 255, 0), GATEWAY});
    auto hear = [&](std::int64_t second) {
        return decision.Hear(
            *ParseHeardArp(ArpFrame(Announce(second, Mac(66), At(20)).fields), second * SECOND));
    };
    const auto first = hear(0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(hear(30).empty());
    const auto again = hear(61);
    ASSERT_EQ(again.size(), 1u);
    // A second answer for the same suspicion raises nothing more.
    EXPECT_TRUE(decision.Confirm(again[0], true));
    EXPECT_FALSE(decision.Confirm(again[0], true));
    EXPECT_EQ(SpoofEventRecord(again[0], NodeRecord{}).claimMac, Mac(66));
}

TEST(IsFhrpVirtualMac, KnowsTheRedundancyProtocolsBlocks) {
    const std::pair<MacAddress, bool> cases[] = {
        {{0x00, 0x00, 0x5E, 0x00, 0x01, 0x00}, true},
        {{0x00, 0x00, 0x5E, 0x00, 0x01, 0xFF}, true},
        {{0x00, 0x00, 0x5E, 0x00, 0x02, 0x01}, false},  // VRRP for IPv6: not on an IPv4 ARP
        {{0x00, 0x00, 0x0C, 0x07, 0xAC, 0x2A}, true},
        {{0x00, 0x00, 0x0C, 0x07, 0xAD, 0x2A}, false},
        {{0x00, 0x00, 0x0C, 0x9F, 0xF0, 0x00}, true},
        {{0x00, 0x00, 0x0C, 0x9F, 0xFF, 0xFF}, true},
        {{0x00, 0x00, 0x0C, 0x9F, 0xE0, 0x00}, false},
        {{0x00, 0x07, 0xB4, 0x12, 0x34, 0x56}, true},
        {{0x00, 0x07, 0xB5, 0x00, 0x00, 0x01}, false},
        {{0x02, 0x48, 0x4c, 0x00, 0x00, 0x01}, false},
    };
    for (const auto& [mac, fhrp] : cases) {
        EXPECT_EQ(IsFhrpVirtualMac(mac), fhrp) << FormatMac(mac);
    }
}

// A first-hop redundancy fail-over with the routers' own MACs (no virtual MAC): the backup
// announces the address as it takes over, and the old master no longer answers for it.
TEST(SpoofDecision, AFailOverBetweenRoutersOwnMacsRaisesNothing) {
    Segment segment;
    segment.answering = {Mac(2)};
    segment.Run(Join({Repeat(0, 60, 10, Reply, Mac(1), GATEWAY),
                      Repeat(61, 120, 1, Announce, Mac(2), GATEWAY),
                      Repeat(121, 300, 10, Reply, Mac(2), GATEWAY)}));
    EXPECT_EQ(segment.events, Lines{});
    EXPECT_EQ(segment.probes, Lines{"gateway .1 01/02"});
}

}  // namespace
}  // namespace halvera
