#include "monitor/arp_watch.h"

#include <algorithm>
#include <string>

#include "base/text_codec.h"
#include "net/arp_confirm_probe.h"
#include "net/default_gateway.h"
#include "net/heard_arp.h"
#include "net/netmon_log.h"
#include "net/watch_rules.h"
#include "store/allow_list_store.h"
#include "store/event_kind.h"

namespace halvera {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// A wait short enough that a stop, a waiting command and the steps of a busy segment are
// taken up at once.
constexpr int LISTEN_WAIT_MS = 200;
// An adapter that cannot be opened (unplugged, renamed, no rights) is tried again this often.
constexpr auto REOPEN_PAUSE = seconds(5);
// The search ranges are read again this often: a dialog may have changed them.
constexpr auto RANGES_FRESH = seconds(5);
// Dropped frames go to the error log at most once in this time.
constexpr auto DROP_REPORT = seconds(60);
// Addresses (or claims) one watch step probes at most; the rest go to the next step.
constexpr std::size_t STEP_ADDRESSES = 256;
// A start waits this long at most for the adapter's first opening (a helper to start).
constexpr auto FIRST_OPENING = seconds(3);
// Addresses waiting for a step at most: each address waits once a minute at most, so only a
// long run on a large subnet comes near it.
constexpr std::size_t WAITING_LIMIT = 65536;

void Log(ErrorLog& log, const std::string& textUtf8) {
    log.WriteErrorLog(NETMON_TAG, Sjis(textUtf8));
}

std::vector<IpRange> ReadRanges(RangeStore& store) {
    std::vector<IpRange> ranges;
    for (const auto& [start, end] : store.ListRanges()) {
        ranges.push_back({start, end});
    }
    return ranges;
}

}  // namespace

ArpWatch::ArpWatch(Context context)
    : m_context(std::move(context)), m_decision([this](Ipv4 address) -> std::optional<ListedNode> {
          const std::vector<NodeEntry> rows = m_context.nodeList.NodesAt(address);
          if (rows.empty()) {
              return std::nullopt;
          }
          return ListedNode{rows.front().mac, rows.front().mark != NodeMark::Down};
      }) {}

ArpWatch::~ArpWatch() {
    Stop();
}

void ArpWatch::Follow() {
    const AppSettings app = m_context.settings.App();
    const bool wanted = m_context.makeDriver && app.WATCH != 0 &&
                        (app.NEWENABLE != 0 || app.LOOKENABLE != 0) &&
                        m_context.local.Get().ownAddress != 0;
    {
        std::lock_guard lock(m_mutex);
        const bool running = m_thread.joinable();
        if (running == wanted && (!running || m_adapter == app.ADPNUM)) {
            return;
        }
    }
    Stop();
    if (wanted) {
        Start(app.ADPNUM);
    }
}

void ArpWatch::Start(int adapter) {
    std::unique_lock lock(m_mutex);
    m_stop = false;
    m_opened = false;
    m_adapter = adapter;
    try {
        m_thread = std::thread([this, adapter] { Loop(adapter); });
    } catch (const std::system_error&) {
        Log(m_context.errorLog, "ARP Watch Thread Create Error");
        return;
    }
    m_wake.wait_for(lock, FIRST_OPENING, [this] { return m_opened; });
}

void ArpWatch::SetListening(bool listening) {
    m_listening = listening ? 1 : 0;
    std::lock_guard lock(m_mutex);
    m_opened = true;
    m_wake.notify_all();
}

void ArpWatch::Stop() {
    std::thread ending;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        ending = std::move(m_thread);
    }
    m_wake.notify_all();
    if (ending.joinable()) {
        ending.join();
    }
    m_listening = 0;
}

void ArpWatch::RefreshDecision(const std::string& adapterName) {
    const LocalAdapterInfo local = m_context.local.Get();
    const Ipv4 gateway = ReadDefaultGateway(adapterName).value_or(0);
    const std::vector<AllowedPair> allowed = AllowListStore().Read().pairs;
    std::lock_guard lock(m_decisionMutex);
    m_decision.SetFacts({local.ownAddress, local.ownMac, local.subnetMask, gateway});
    m_decision.SetAllowList(allowed);
}

bool ArpWatch::Check(const PacketAttempt& attempt, const LocalAdapterInfo& local,
                     const SpoofSuspicion& claim) {
    bool answered = true;
    if (claim.NeedsProbe()) {
        switch (ProbeListedMac(attempt, local, claim.address, claim.listedMac)) {
            case ConfirmAnswer::ANSWERED:
                break;
            case ConfirmAnswer::SILENT:
                answered = false;
                break;
            default:
                // Nothing is known: the decision asks again after a while.
                return false;
        }
    }
    bool raise = false;
    {
        std::lock_guard lock(m_decisionMutex);
        raise = m_decision.Confirm(claim, answered);
    }
    if (raise) {
        NodeRecord listed;
        m_context.nodes.FindNodeByIp(claim.address, listed);
        m_context.events.RunEventActions(SpoofEventRecord(claim, listed), EVENT_ARP_SPOOFING,
                                         local.ownAddress);
    }
    return !answered;
}

bool ArpWatch::Pause(milliseconds time) {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, time, [this] { return m_stop; });
}

void ArpWatch::Loop(int adapter) {
    const std::unique_ptr<PacketDriver> driver = m_context.makeDriver();
    WatchRules rules;
    bool open = false;
    bool openFailureTold = false;
    std::vector<IpRange> ranges;
    Clock::time_point rangesRead;
    bool rangesKnown = false;
    std::uint64_t untoldDrops = 0;
    Clock::time_point dropsTold = Clock::now() - DROP_REPORT;
    std::vector<Ipv4> waiting;
    std::vector<SpoofSuspicion> claims;
    std::string adapterName;
    while (Pause(milliseconds(0))) {
        if (!open) {
            open = driver->Open(adapter);
            SetListening(open);
            if (!open) {
                if (!openFailureTold) {
                    Log(m_context.errorLog,
                        "ARP監視：アダプタ " + std::to_string(adapter) + " を開けません。" +
                            std::to_string(REOPEN_PAUSE.count()) + " 秒ごとに試します。");
                    openFailureTold = true;
                }
                driver->Release();
                if (!Pause(REOPEN_PAUSE)) {
                    break;
                }
                continue;
            }
            openFailureTold = false;
            const auto adapters = driver->Adapters();
            adapterName = adapters && adapter >= 0 && adapter < static_cast<int>(adapters->size())
                              ? (*adapters)[static_cast<std::size_t>(adapter)].name
                              : std::string();
            rangesKnown = false;
        }
        const std::optional<HeardFrames> heard = driver->Listen(LISTEN_WAIT_MS);
        if (!heard) {
            Log(m_context.errorLog, "ARP監視：フレームを受信できません。アダプタを開き直します。");
            open = false;
            SetListening(false);
            driver->Release();
            if (!Pause(seconds(1))) {
                break;
            }
            continue;
        }
        const Clock::time_point now = Clock::now();
        m_heard += heard->frames.size();
        m_dropped += heard->dropped;
        untoldDrops += heard->dropped;
        if (untoldDrops > 0 && now - dropsTold >= DROP_REPORT) {
            Log(m_context.errorLog,
                "ARP監視：受信しきれなかったフレーム " + std::to_string(untoldDrops) + " 件");
            untoldDrops = 0;
            dropsTold = now;
        }
        if (!rangesKnown || now - rangesRead >= RANGES_FRESH) {
            ranges = ReadRanges(m_context.searchRanges);
            RefreshDecision(adapterName);
            rangesRead = now;
            rangesKnown = true;
        }
        const WatchScope scope{m_context.local.Get(), ranges};
        for (const HeardFrame& frame : heard->frames) {
            const std::optional<HeardArp> arp = ParseHeardArp(frame.bytes, frame.capturedMicros);
            if (!arp) {
                continue;
            }
            std::vector<SpoofSuspicion> suspected;
            {
                std::lock_guard lock(m_decisionMutex);
                suspected = m_decision.Hear(*arp);
            }
            for (SpoofSuspicion& claim : suspected) {
                if (claims.size() < WAITING_LIMIT) {
                    claims.push_back(claim);
                }
            }
            if (!arp->ClaimsAddress()) {
                continue;
            }
            const std::vector<NodeEntry> listed = m_context.nodeList.NodesAt(arp->senderAddress);
            if (rules.Decide(*arp, scope, listed) != WatchStep::None &&
                waiting.size() < WAITING_LIMIT) {
                waiting.push_back(arp->senderAddress);
            }
        }
        const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        for (const Ipv4 ip : rules.TakeDue(
                 std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count())) {
            if (waiting.size() < WAITING_LIMIT) {
                waiting.push_back(ip);
            }
        }
        m_context.runs.StartWaitingCommand();
        if (!waiting.empty() || !claims.empty()) {
            // A claim being checked is no device change unless its listed MAC fell silent,
            // which the check reports, so its address waits for the check's verdict.
            std::erase_if(waiting, [&](Ipv4 ip) {
                return std::any_of(claims.begin(), claims.end(), [ip](const SpoofSuspicion& claim) {
                    return claim.address == ip;
                });
            });
            WatchStepWork work;
            const std::size_t addressCount = std::min(waiting.size(), STEP_ADDRESSES);
            const std::size_t claimCount = std::min(claims.size(), STEP_ADDRESSES);
            work.addresses.assign(waiting.begin(), waiting.begin() + addressCount);
            work.claims.assign(claims.begin(), claims.begin() + claimCount);
            work.check = this;
            if (m_context.runs.StartWatchStep(std::move(work))) {
                waiting.erase(waiting.begin(), waiting.begin() + addressCount);
                claims.erase(claims.begin(), claims.begin() + claimCount);
            }
        }
    }
    driver->Close();
    driver->Release();
    m_listening = 0;
}

}  // namespace halvera
