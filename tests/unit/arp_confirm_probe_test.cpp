#include "net/arp_confirm_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/fake_packet_driver.h"
#include "support/recording_error_log.h"
#include "support/recording_prompt.h"

namespace halvera {
namespace {

using test::Frame;
using test::ScriptedAttempt;

const LocalAdapterInfo LOCAL{MakeIp(198, 18, 7, 10), MakeIp(255, 255, 255, 0),
                             MacAddress{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}};
const Ipv4 CLAIMED = MakeIp(198, 18, 7, 21);
const MacAddress LISTED{0x02, 0x48, 0x4C, 0x56, 0x07, 0x15};
const MacAddress SECOND{0x02, 0x66, 0x66, 0x66, 0x66, 0x66};

Frame ReplyFrom(Ipv4 from, const MacAddress& mac) {
    return test::ArpReply(from, mac, LOCAL.ownAddress, LOCAL.ownMac);
}

class ProbeListedMacTest : public testing::Test {
  protected:
    ConfirmAnswer Probe(test::FakePacketDriver& driver, const std::atomic<int>* stop = nullptr) {
        PacketAttempt attempt{driver, m_log, m_prompt, 2, 100, [](std::chrono::milliseconds) {}};
        attempt.stop = stop;
        return ProbeListedMac(attempt, LOCAL, CLAIMED, LISTED);
    }

    test::RecordingErrorLog m_log;
    test::RecordingPrompt m_prompt;
};

TEST_F(ProbeListedMacTest, OnlyTheListedMacAnsweringForTheAddressConfirms) {
    struct Case {
        const char* name;
        std::vector<Frame> captured;
        ConfirmAnswer expected;
    };
    Frame toSomeoneElse = test::ArpReply(CLAIMED, LISTED, MakeIp(198, 18, 7, 30), SECOND);
    Frame cut = ReplyFrom(CLAIMED, LISTED);
    cut.resize(41);
    const Case cases[] = {
        {"the listed MAC answers", {ReplyFrom(CLAIMED, LISTED)}, ConfirmAnswer::ANSWERED},
        {"among other replies",
         {ReplyFrom(MakeIp(198, 18, 7, 22), SECOND), ReplyFrom(CLAIMED, SECOND),
          ReplyFrom(CLAIMED, LISTED)},
         ConfirmAnswer::ANSWERED},
        {"silence", {}, ConfirmAnswer::SILENT},
        // The second MAC answering for the address says nothing of the listed one.
        {"only the second MAC answers", {ReplyFrom(CLAIMED, SECOND)}, ConfirmAnswer::SILENT},
        {"the listed MAC answers for another address",
         {ReplyFrom(MakeIp(198, 18, 7, 22), LISTED)},
         ConfirmAnswer::SILENT},
        {"its reply goes to another host", {toSomeoneElse}, ConfirmAnswer::SILENT},
        {"its reply is cut short", {cut}, ConfirmAnswer::SILENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakePacketDriver driver;
        driver.Script({ScriptedAttempt::Captures(c.captured)});
        EXPECT_EQ(Probe(driver), c.expected);
        EXPECT_EQ(driver.Opened(), std::vector<int>{2});
        EXPECT_FALSE(driver.IsOpen());
    }
    EXPECT_TRUE(m_log.Lines().empty());
}

// One request, by unicast to the listed MAC: no other station hears it.
TEST_F(ProbeListedMacTest, TheRequestGoesToTheListedMacAlone) {
    test::FakePacketDriver driver;
    driver.Script({ScriptedAttempt::Captures({ReplyFrom(CLAIMED, LISTED)})});
    ASSERT_EQ(Probe(driver), ConfirmAnswer::ANSWERED);
    ProbeFrame expected = BuildProbeFrame(PROBE_PRESENCE, LOCAL);
    std::copy(LISTED.begin(), LISTED.end(), expected.begin());
    SetProbeTarget(expected, CLAIMED);
    EXPECT_EQ(driver.Sent(), std::vector<Frame>{Frame(expected.begin(), expected.end())});
    EXPECT_EQ(Frame(driver.Sent()[0].begin(), driver.Sent()[0].begin() + 6),
              Frame(LISTED.begin(), LISTED.end()));
}

TEST_F(ProbeListedMacTest, AWindowThatFailsOrIsStoppedConfirmsNothing) {
    ScriptedAttempt closed;
    closed.opens = false;
    test::FakePacketDriver failing;
    failing.Script({closed});
    EXPECT_EQ(Probe(failing), ConfirmAnswer::FAILED);
    EXPECT_FALSE(m_log.Lines().empty());

    test::FakePacketDriver stopped;
    stopped.Script({ScriptedAttempt::Captures({ReplyFrom(CLAIMED, LISTED)})});
    const std::atomic<int> stop{1};
    EXPECT_EQ(Probe(stopped, &stop), ConfirmAnswer::CUT);
}

}  // namespace
}  // namespace halvera
