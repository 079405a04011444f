#include <gtest/gtest.h>
#include <QAbstractItemModel>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "app/main_frame.h"
#include "base/ip_address.h"
#include "base/text_codec.h"
#include "lists/summary_banner.h"
#include "monitor/monitor_engine.h"
#include "support/child_process.h"
#include "support/lab.h"
#include "support/lab_fixture.h"
#include "support/lab_packet_driver.h"
#include "support/recording_desktop_actions.h"
#include "support/recording_popup.h"
#include "support/recording_prompt.h"
#include "support/temp_program_folder.h"
#include "views/list_control.h"
#include "views/list_table_model.h"
#include "views/veskar_view.h"

namespace halvera {
namespace {

using test::Lab;

const std::string JOINING = "hlv-gwatch";
const std::string ADDRESS = "198.18.7.74";

// The program on a fresh folder in the lab's own host, its adapter on the segment, both polls
// an hour or more away, the watch on.
class ArpWatchGuiLab : public test::LabFixture {
  protected:
    void SetUp() override {
        LabFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        MonitorEngineOptions options;
        options.registryPath = m_folder.Path() / "datareg.reg";
        options.driver = test::LabPacketDriver();
        options.watchDriver = [] { return test::LabPacketDriver(); };
        m_engine = std::make_unique<MonitorEngine>(MonitorPorts{m_prompt, m_popup, m_desktop},
                                                   std::move(options));
        ASSERT_TRUE(m_engine->Open());
        const auto adapters = m_engine->ListAdapters();
        ASSERT_TRUE(adapters.has_value());
        SearchSettingsEntry entry = SearchSettingsEntryOf(m_engine->Settings().App());
        for (std::size_t i = 0; i < adapters->size(); ++i) {
            if ((*adapters)[i].name == "eth0") {
                entry.adapter = static_cast<int>(i);
            }
        }
        ASSERT_TRUE(entry.adapter.has_value());
        entry.ranges = std::vector<IpRange>{{MakeIp(198, 18, 7, 1), MakeIp(198, 18, 7, 99)}};
        entry.watch = true;
        ASSERT_EQ(m_engine->ApplySearchSettings(entry).outcome, CommandResult::DONE);
        m_engine->PrepareRuns();
        m_engine->LoadLists(StartupLists::All, nullptr);
        m_services = std::make_unique<AppServices>(AppServices{*m_engine, m_prompt});
        m_frame = std::make_unique<CMainFrame>(*m_services, 50);
        m_engine->FinishStartup();
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    void TearDown() override {
        m_frame.reset();
        if (m_engine) {
            m_engine->Close();
        }
        Lab::Get().Leave(JOINING);
        LabFixture::TearDown();
    }

    // Whether a row of the node list view shows the address.
    bool ViewShows(const std::string& address) const {
        const QAbstractItemModel* model = m_frame->UpperView()->NodeList()->Model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                if (model->index(row, column).data().toString().toStdString() == address) {
                    return true;
                }
            }
        }
        return false;
    }

    test::TempProgramFolder m_folder;
    test::RecordingPrompt m_prompt;
    test::RecordingPopup m_popup;
    test::RecordingDesktopActions m_desktop;
    std::unique_ptr<MonitorEngine> m_engine;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(ArpWatchGuiLab, AHostThatComesOntoTheSegmentShowsInTheNodeListWithoutACommand) {
    ASSERT_TRUE(m_engine->Watch().IsRunning());
    EXPECT_NE(m_engine->Banner().Text().find(WatchingText()), std::string::npos);
    ASSERT_EQ(Lab::Get().Join("normal", JOINING, ADDRESS, "02:48:4c:56:07:4e"), "");
    ASSERT_EQ(test::RunProgram({"ip", "-n", JOINING, "link", "set", "eth0", "up"}), 0);
    ASSERT_EQ(test::RunProgram({"ip", "netns", "exec", JOINING, "arping", "-q", "-U", "-c", "1",
                                "-I", "eth0", ADDRESS}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ViewShows(ADDRESS); }, 15000));
    // No command ran: none ended with its completion message.
    const auto texts = m_prompt.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), Sjis("検索処理が終了しました。")), 0);
}

}  // namespace
}  // namespace halvera
