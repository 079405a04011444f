#include "net/heard_arp.h"

#include <gtest/gtest.h>

#include "support/arp_frames.h"

namespace halvera {
namespace {

const MacAddress HOST_MAC{0x02, 0x48, 0x4c, 0x56, 0x07, 0x15};
const MacAddress OTHER_MAC{0x02, 0x48, 0x4c, 0x56, 0x07, 0x16};
const Ipv4 HOST = MakeIp(198, 18, 7, 21);
const Ipv4 OTHER = MakeIp(198, 18, 7, 22);

TEST(ParseHeardArp, ReadsEveryFieldOfARequestReplyOrAnnouncement) {
    const auto reply =
        ParseHeardArp(test::ArpFrame({2, OTHER_MAC, HOST_MAC, HOST, OTHER_MAC, OTHER}), 1234567);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->capturedMicros, 1234567);
    EXPECT_EQ(reply->operation, HeardArp::REPLY);
    EXPECT_EQ(reply->ethernetSource, HOST_MAC);
    EXPECT_EQ(reply->ethernetDestination, OTHER_MAC);
    EXPECT_EQ(reply->senderMac, HOST_MAC);
    EXPECT_EQ(reply->senderAddress, HOST);
    EXPECT_EQ(reply->targetMac, OTHER_MAC);
    EXPECT_EQ(reply->targetAddress, OTHER);
    EXPECT_TRUE(reply->ClaimsAddress());
    EXPECT_FALSE(reply->IsAnnouncement());

    const auto announcement = ParseHeardArp(test::ArpAnnouncement(HOST_MAC, HOST), 0);
    ASSERT_TRUE(announcement);
    EXPECT_TRUE(announcement->IsAnnouncement());

    // An address probe names only its MAC.
    const auto probe =
        ParseHeardArp(test::ArpFrame({1, test::BROADCAST_MAC, HOST_MAC, 0, {}, HOST}), 0);
    ASSERT_TRUE(probe);
    EXPECT_FALSE(probe->ClaimsAddress());
    EXPECT_FALSE(probe->IsAnnouncement());
}

TEST(ParseHeardArp, RefusesWhatIsNoStationsIpv4ArpFrame) {
    const auto good = test::ArpAnnouncement(HOST_MAC, HOST);
    struct Case {
        const char* what;
        std::size_t at;  // byte changed; good.size() cuts the frame instead
        std::uint8_t value;
    };
    const Case cases[] = {
        {"short frame", 41, 0},           {"another EtherType", 13, 0x00},
        {"another hardware type", 15, 6}, {"another protocol", 16, 0x86},
        {"another MAC length", 18, 8},    {"another address length", 19, 16},
        {"operation 3 (RARP)", 21, 3},    {"operation 0", 21, 0},
        {"group sender MAC", 22, 0x01},
    };
    for (const Case& c : cases) {
        auto frame = good;
        if (c.at == 41) {
            frame.resize(41);
        } else {
            frame[c.at] = c.value;
        }
        EXPECT_FALSE(ParseHeardArp(frame, 0)) << c.what;
    }
    auto zero = test::ArpFrame({1, test::BROADCAST_MAC, MacAddress{}, HOST, {}, HOST});
    EXPECT_FALSE(ParseHeardArp(zero, 0)) << "all-zero sender MAC";
    // Ethernet padding after the ARP body is no fault.
    auto padded = good;
    padded.resize(60, 0);
    EXPECT_TRUE(ParseHeardArp(padded, 0));
}

}  // namespace
}  // namespace halvera
