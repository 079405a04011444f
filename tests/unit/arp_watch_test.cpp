#include "monitor/arp_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/text_codec.h"
#include "lists/list_columns.h"
#include "lists/summary_banner.h"
#include "monitor/monitor_engine.h"
#include "store/event_kind.h"
#include "support/arp_frames.h"
#include "support/fake_packet_driver.h"
#include "support/forwarding_driver.h"
#include "support/recording_desktop_actions.h"
#include "support/recording_popup.h"
#include "support/recording_prompt.h"
#include "support/simulated_segment.h"
#include "support/temp_program_folder.h"

namespace halvera {
namespace {

using namespace std::chrono_literals;

const Ipv4 OWN_IP = MakeIp(198, 18, 7, 10);
const MacAddress OWN_MAC{0x02, 0x48, 0x4c, 0x56, 0x07, 0x0a};
const Ipv4 HOST = MakeIp(198, 18, 7, 50);
const MacAddress HOST_MAC{0x02, 0x48, 0x4c, 0x56, 0x07, 0x32};
const MacAddress NEW_CARD{0x02, 0x48, 0x4c, 0x56, 0x07, 0x99};
constexpr std::int64_t SECOND = 1'000'000;

// An engine on a simulated segment whose watch hears what the test scripts on its listener.
class ArpWatchTest : public ::testing::Test {
  protected:
    void StartEngine(const std::function<void(AppSettings&)>& change = {}) {
        auto segment = std::make_unique<test::SimulatedSegment>();
        segment->adapter = {"veth0", "lab", OWN_IP, MakeIp(255, 255, 255, 0), OWN_MAC, 2};
        m_segment = segment.get();
        MonitorEngineOptions options;
        options.registryPath = m_folder.Path() / "datareg.reg";
        options.driver = std::move(segment);
        options.watchDriver = [this] {
            return std::make_unique<test::ForwardingDriver>(m_listener);
        };
        m_engine = std::make_unique<MonitorEngine>(MonitorPorts{m_prompt, m_popup, m_desktop},
                                                   std::move(options));
        ASSERT_TRUE(m_engine->Open());
        AppSettings app = m_engine->Settings().App();
        app.WINS = 0;
        app.TIMEOUT = 20;
        app.RETRY = 0;
        if (change) {
            change(app);
        }
        m_engine->Settings().SetApp(app);
        ASSERT_TRUE(m_engine->AddSearchRange(MakeIp(198, 18, 7, 1), MakeIp(198, 18, 7, 99)).Done());
        ASSERT_EQ(m_engine->PrepareRuns(), 0);
        m_engine->LoadLists(StartupLists::NodeList, nullptr);
        m_engine->FinishStartup();
    }

    // A range search by command, to its end.
    void Search() {
        ASSERT_TRUE(m_engine->Runs().StartManualRun(RunKind::RangeSearch));
        WaitForRuns();
    }
    void WaitForRuns() {
        for (int n = 0; n < 2000 && m_engine->Runs().IsRunActive(); ++n) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_FALSE(m_engine->Runs().IsRunActive());
        m_engine->Runs().WaitForRun();
    }

    // The listener hands these frames over at its next wait, captured a second apart from
    // where the last ones ended.
    void Hear(const std::vector<test::Frame>& frames) {
        HeardFrames heard;
        for (const auto& frame : frames) {
            heard.frames.push_back({m_clock, frame});
            m_clock += SECOND / 100;
        }
        m_listener.ScriptListening({heard});
    }
    // Waits until the watch has taken every scripted wait and its steps have ended.
    void Settle() {
        for (int n = 0; n < 2000; ++n) {
            const std::size_t waits = m_listener.ListenWaits().size();
            std::this_thread::sleep_for(30ms);
            if (m_listener.ListenWaits().size() > waits + 1 && !m_engine->Runs().IsRunActive()) {
                break;
            }
        }
        WaitForRuns();
    }

    // The event kinds of the event list's rows of this address, in kind order.
    std::vector<int> EventsAt(Ipv4 ip) const {
        std::vector<int> kinds;
        for (const ListRow& row : m_engine->Tables().eventList.Snapshot()) {
            if (row.cells[EVENT_COL_IP] == FormatIp(ip)) {
                kinds.push_back(row.image);
            }
        }
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    }

    test::TempProgramFolder m_folder;
    test::RecordingPrompt m_prompt;
    test::RecordingPopup m_popup;
    test::RecordingDesktopActions m_desktop;
    test::FakePacketDriver m_listener;
    test::SimulatedSegment* m_segment = nullptr;
    std::unique_ptr<MonitorEngine> m_engine;
    std::int64_t m_clock = 1'800'000'000 * SECOND;
};

TEST_F(ArpWatchTest, ANewHostThatTalksIsFoundAtOnce) {
    StartEngine();
    EXPECT_TRUE(m_engine->Watch().IsRunning());
    EXPECT_NE(m_engine->Banner().Text().find(WatchingText()), std::string::npos);
    m_segment->SetHosts({{HOST, HOST_MAC, 0}});
    Hear({test::ArpAnnouncement(HOST_MAC, HOST)});
    Settle();
    EXPECT_EQ(EventsAt(HOST), std::vector<int>{EVENT_NEW_NODE});
    const std::vector<NodeEntry> listed = m_engine->Tables().nodeList.NodesAt(HOST);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].mac, HOST_MAC);
    // The watch's step shows no completion message.
    EXPECT_TRUE(m_prompt.Boxes().empty());
}

TEST_F(ArpWatchTest, KnownNodesThatTalkCostNoProbeAndAChangedOneOneProbeAMinute) {
    StartEngine();
    // Device changes are off until enabled; here as node up is.
    ASSERT_TRUE(
        m_engine->PutEventSettings(EVENT_DEVICE_CHANGE, m_engine->ReadEventSettings(EVENT_NODE_UP))
            .Done());
    std::vector<test::SimulatedSegment::Host> hosts;
    for (int n = 20; n < 40; ++n) {
        hosts.push_back(
            {MakeIp(198, 18, 7, n), {0x02, 0, 0, 0, 0, static_cast<std::uint8_t>(n)}, 0});
    }
    m_segment->SetHosts(hosts);
    Search();
    const std::size_t eventsBefore = m_engine->Tables().eventList.RowCount();
    const int requestsBefore = m_segment->Requests();

    std::vector<test::Frame> flood;
    for (int round = 0; round < 20; ++round) {
        for (const auto& host : hosts) {
            flood.push_back(test::ArpAnnouncement(host.mac, host.ip));
        }
    }
    Hear(flood);
    Settle();
    EXPECT_EQ(m_segment->Requests(), requestsBefore);
    EXPECT_EQ(m_engine->Tables().eventList.RowCount(), eventsBefore);

    // One host answers with another card from now on: a step for it, then none for the rest
    // of the minute however often it talks.
    hosts[0].mac = NEW_CARD;
    m_segment->SetHosts(hosts);
    Hear({test::ArpAnnouncement(NEW_CARD, hosts[0].ip)});
    Settle();
    const int requestsOfOneStep = m_segment->Requests();
    EXPECT_GT(requestsOfOneStep, requestsBefore);
    EXPECT_EQ(EventsAt(hosts[0].ip), (std::vector<int>{EVENT_NEW_NODE, EVENT_DEVICE_CHANGE}));
    std::vector<test::Frame> again(500, test::ArpAnnouncement(NEW_CARD, hosts[0].ip));
    Hear(again);
    Settle();
    EXPECT_EQ(m_segment->Requests(), requestsOfOneStep);
}

TEST_F(ArpWatchTest, ANodeDownThatTalksAgainIsUpAndAnUnmonitoredOneIsLeftAlone) {
    StartEngine();
    const Ipv4 other = MakeIp(198, 18, 7, 51);
    const MacAddress otherMac{0x02, 0, 0, 0, 0, 0x33};
    m_segment->SetHosts({{HOST, HOST_MAC, 0}, {other, otherMac, 0}});
    Search();
    m_segment->SetHosts({});
    ASSERT_TRUE(m_engine->Runs().StartManualRun(RunKind::ListRefresh));
    WaitForRuns();
    ASSERT_EQ(m_engine->Tables().nodeList.NodesAt(HOST)[0].mark, NodeMark::Down);
    m_engine->Tables().nodeList.SetMonitored(m_engine->Tables().nodeList.RowOf(other), false);
    const int requestsBefore = m_segment->Requests();

    m_segment->SetHosts({{HOST, HOST_MAC, 0}, {other, otherMac, 0}});
    Hear({test::ArpAnnouncement(otherMac, other)});
    Settle();
    EXPECT_EQ(m_segment->Requests(), requestsBefore);
    Hear({test::ArpAnnouncement(HOST_MAC, HOST)});
    Settle();
    EXPECT_EQ(EventsAt(HOST), (std::vector<int>{EVENT_NEW_NODE, EVENT_NODE_UP, EVENT_NODE_DOWN}));
    EXPECT_EQ(m_engine->Tables().nodeList.NodesAt(HOST)[0].mark, NodeMark::Up);
    EXPECT_EQ(EventsAt(other), (std::vector<int>{EVENT_NEW_NODE, EVENT_NODE_DOWN}));
}

TEST_F(ArpWatchTest, ASecondMacClaimingAListedAddressIsSpoofingOnlyWhileTheFirstStillAnswers) {
    StartEngine();
    for (const int kind : {EVENT_DEVICE_CHANGE, EVENT_ARP_SPOOFING}) {
        ASSERT_TRUE(
            m_engine->PutEventSettings(kind, m_engine->ReadEventSettings(EVENT_NODE_UP)).Done());
    }
    const Ipv4 swapped = MakeIp(198, 18, 7, 51);
    const MacAddress swappedMac{0x02, 0, 0, 0, 0, 0x33};
    m_segment->SetHosts({{HOST, HOST_MAC, 0}, {swapped, swappedMac, 0}});
    Search();
    // Forged replies to the workstation name HOST at another MAC; HOST itself still answers.
    const auto forged = [](Ipv4 address, const MacAddress& mac) {
        return test::ArpFrame({2, OWN_MAC, mac, address, OWN_MAC, OWN_IP});
    };
    Hear({forged(HOST, NEW_CARD), forged(HOST, NEW_CARD), forged(HOST, NEW_CARD)});
    Settle();
    EXPECT_EQ(EventsAt(HOST), (std::vector<int>{EVENT_NEW_NODE, EVENT_ARP_SPOOFING}));
    // The pair raises once however long it goes on.
    Hear({forged(HOST, NEW_CARD)});
    Settle();
    EXPECT_EQ(EventsAt(HOST), (std::vector<int>{EVENT_NEW_NODE, EVENT_ARP_SPOOFING}));

    // A card swapped for good: the old MAC is silent, so it is a device change.
    m_segment->SetHosts({{HOST, HOST_MAC, 0}, {swapped, NEW_CARD, 0}});
    Hear({forged(swapped, NEW_CARD)});
    Settle();
    EXPECT_EQ(EventsAt(swapped), (std::vector<int>{EVENT_NEW_NODE, EVENT_DEVICE_CHANGE}));
}

TEST_F(ArpWatchTest, FramesTheListenerDroppedAreLoggedOnceAMinute) {
    StartEngine();
    for (const std::uint32_t dropped : {5u, 6u, 7u}) {
        HeardFrames heard;
        heard.dropped = dropped;
        m_listener.ScriptListening({heard});
    }
    Settle();
    std::vector<std::string> told;
    for (const ListRow& row : m_engine->Tables().errorLog.Snapshot()) {
        const std::string text = Cp932ToUtf8Lossy(row.cells[ERRORLOG_COL_INFO]);
        if (text.find("受信しきれなかった") != std::string::npos) {
            told.push_back(text);
        }
    }
    EXPECT_EQ(told, std::vector<std::string>{"ARP監視：受信しきれなかったフレーム 5 件"});
    EXPECT_EQ(m_engine->Watch().FramesDropped(), 18u);
}

TEST_F(ArpWatchTest, RunsOnlyWhileWatchIsSetAndAPollIsOn) {
    StartEngine([](AppSettings& app) { app.WATCH = 0; });
    EXPECT_FALSE(m_engine->Watch().IsRunning());
    EXPECT_EQ(m_engine->Banner().Text().find(WatchingText()), std::string::npos);
    struct Step {
        int watch, newEnable, lookEnable;
        bool running;
    };
    for (const Step step :
         {Step{1, 1, 0, true}, Step{1, 0, 0, false}, Step{1, 0, 1, true}, Step{0, 1, 1, false}}) {
        AppSettings app = m_engine->Settings().App();
        app.WATCH = step.watch;
        app.NEWENABLE = step.newEnable;
        app.LOOKENABLE = step.lookEnable;
        m_engine->Settings().SetApp(app);
        m_engine->Runs().Tick();
        EXPECT_EQ(m_engine->Watch().IsRunning(), step.running)
            << step.watch << step.newEnable << step.lookEnable;
        EXPECT_EQ(m_engine->Banner().Text().find(WatchingText()) != std::string::npos,
                  step.running);
    }
}

}  // namespace
}  // namespace halvera
