#include "monitor/search_runs.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "base/text_codec.h"
#include "net/netmon_log.h"

namespace halvera {
namespace {

double UnixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SearchRuns::SearchRuns(SearchRunContext context, const NodeTable& nodeList)
    : m_context(std::move(context)), m_nodeList(nodeList) {}

SearchRuns::~SearchRuns() {
    Shutdown(true);
}

bool SearchRuns::StartManualRun(RunKind kind, Ipv4 ip) {
    return Start(kind, true, ip);
}

bool SearchRuns::StartWatchStep(WatchStepWork work) {
    return Start(RunKind::WatchStep, false, 0, std::move(work));
}

void SearchRuns::StartWaitingCommand() {
    std::lock_guard lock(m_mutex);
    if (m_closing || !m_waiting || !IsIdle()) {
        return;
    }
    const WaitingCommand command = *m_waiting;
    m_waiting.reset();
    StartLocked(command.kind, true, command.ip, {});
}

bool SearchRuns::RefreshSelectedNode(int selectedRow) {
    if (!IsIdle() && !IsWatchStep()) {
        return false;
    }
    // A row deleted since it was selected counts as no selection.
    const std::optional<NodeEntry> node = m_nodeList.At(selectedRow);
    if (!node) {
        ShowStop(m_context.prompt, Sjis("検索ノードを選択してください。"));
        return false;
    }
    return Start(RunKind::NodeRefresh, true, node->ip);
}

std::string SearchRuns::PollingStatus() const {
    return PollingStatusText(m_timer.NodeDetectionCountdown(), m_timer.StatusCountdown());
}

void SearchRuns::LoadCountdowns() {
    m_timer.Load(m_context.settings.App());
}

void SearchRuns::ArmStartupPoll() {
    m_timer.ArmStartupPoll();
}

PollTimer::TickResult SearchRuns::TickTimer() {
    if (m_tickHook) {
        m_tickHook();
    }
    StartWaitingCommand();
    PollTimer::TickResult result =
        m_timer.Tick(m_context.settings.App(), IsManualRun(), IsRunActive());
    if (result.start == PollTimer::START_RANGE_SEARCH) {
        Start(RunKind::RangeSearch, false, 0);
    } else if (result.start == PollTimer::START_LIST_REFRESH) {
        Start(RunKind::ListRefresh, false, 0);
    }
    return result;
}

bool SearchRuns::IsIdle() const {
    return m_flags.manualRun.load() == 0 && m_flags.runActive.load() == 0;
}

void SearchRuns::WaitForRun() {
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SearchRuns::RequestStop() {
    m_flags.stopRequested = 1;
}

void SearchRuns::StopForClose() {
    m_flags.manualRun = 0;
    RequestStop();
}

void SearchRuns::Shutdown(bool stopCurrentRun) {
    std::lock_guard lock(m_mutex);
    m_closing = true;
    if (stopCurrentRun) {
        RequestStop();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool SearchRuns::Start(RunKind kind, bool manual, Ipv4 ip, WatchStepWork work) {
    std::lock_guard lock(m_mutex);
    if (m_closing || m_waiting) {
        return false;
    }
    // A command does not wait for the watch: the step stops (its windows are cut at once)
    // and the command follows it.
    if (manual && IsWatchStep() && !IsManualRun()) {
        m_waiting = WaitingCommand{kind, ip};
        RequestStop();
        return true;
    }
    if (!IsIdle()) {
        return false;
    }
    return StartLocked(kind, manual, ip, std::move(work));
}

bool SearchRuns::StartLocked(RunKind kind, bool manual, Ipv4 ip, WatchStepWork work) {
    // The previous run has cleared runActive as its last step; its thread is ending.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_flags.stopRequested = 0;
    m_flags.manualRun = manual ? 1 : 0;
    m_watchStep = kind == RunKind::WatchStep ? 1 : 0;
    m_flags.runActive = 1;
    try {
        m_thread = std::thread(
            [this, kind, ip, work = std::move(work)]() mutable { Run(kind, ip, std::move(work)); });
    } catch (const std::system_error&) {
        m_flags.manualRun = 0;
        m_flags.runActive = 0;
        m_context.errorLog.WriteErrorLog(NETMON_TAG, "Search Thread Create Error");
        return false;
    }
    return true;
}

void SearchRuns::Run(RunKind kind, Ipv4 ip, WatchStepWork work) {
    if (m_counters != nullptr) {
        m_counters->RunStarted(kind, UnixNow());
    }
    switch (kind) {
        case RunKind::RangeSearch:
            SearchRangesThread(m_context, m_flags);
            break;
        case RunKind::ListRefresh:
            RefreshListThread(m_context, m_flags);
            break;
        case RunKind::NodeRefresh:
            RefreshNodeThread(m_context, m_flags, ip);
            break;
        case RunKind::WatchStep:
            WatchStepThread(m_context, m_flags, std::move(work));
            break;
    }
    if (m_counters != nullptr) {
        m_counters->RunEnded(kind, UnixNow());
    }
}

}  // namespace halvera
