#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/packet_driver.h"
#include "lists/error_log.h"
#include "lists/node_table.h"
#include "monitor/search_runs.h"
#include "net/claim_check.h"
#include "net/local_adapter_state.h"
#include "net/spoof_decision.h"
#include "store/node_event_sink.h"
#include "store/node_store.h"
#include "store/range_store.h"
#include "store/settings_store.h"

namespace halvera {

// The live ARP watch: between the polls it listens, through a packet driver of its own, to
// the ARP frames the adapter hears from every sender, and hands the addresses that need a look
// to the run thread as watch steps (a new address of the ranges, a listed node with another
// MAC, a listed node down that talks again), and the second MACs' claims on an address that
// the spoofing decision suspects, to be confirmed there. It never probes itself, so its
// steps take turns with the polls and a command takes precedence.
class ArpWatch : public ClaimCheck {
  public:
    using DriverFactory = std::function<std::unique_ptr<PacketDriver>()>;

    struct Context {
        const SettingsStore& settings;  // WATCH, NEWENABLE, LOOKENABLE, ADPNUM
        const LocalAdapterState& local;
        const NodeTable& nodeList;
        RangeStore& searchRanges;
        NodeStore& nodes;       // the listed node of a confirmed claim
        NodeEventSink& events;  // the ARP spoofing event
        ErrorLog& errorLog;
        SearchRuns& runs;
        DriverFactory makeDriver;
    };

    explicit ArpWatch(Context context);
    ~ArpWatch() override;
    ArpWatch(const ArpWatch&) = delete;
    ArpWatch& operator=(const ArpWatch&) = delete;

    // Starts or stops the watch to match the settings: it runs while WATCH is 1, either poll
    // is enabled and the own adapter is known (and it has a driver factory); a changed
    // adapter starts it afresh.
    void Follow();
    // Stops it (shutdown); Follow starts it again.
    void Stop();
    // The watch listens: its adapter is open. A start waits (briefly) for the first opening,
    // so this says at once whether the start worked.
    bool IsRunning() const { return m_listening.load() != 0; }

    // Frames heard and dropped since the program started.
    std::uint64_t FramesHeard() const { return m_heard.load(); }
    std::uint64_t FramesDropped() const { return m_dropped.load(); }

    // On the run thread, for the claims of the watch's steps.
    bool Check(const PacketAttempt& attempt, const LocalAdapterInfo& local,
               const SpoofSuspicion& claim) override;

  private:
    void Start(int adapter);
    void Loop(int adapter);
    void SetListening(bool listening);
    // The decision's facts (the own adapter, its gateway) and the allow-list, read again.
    void RefreshDecision(const std::string& adapterName);
    // Waits up to the time given unless a stop comes first; false when stopped.
    bool Pause(std::chrono::milliseconds time);

    Context m_context;
    std::mutex m_mutex;  // the thread and the stop request
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stop = false;
    int m_adapter = -1;
    bool m_opened = false;  // the loop has tried its first opening
    std::atomic<int> m_listening{0};
    std::atomic<std::uint64_t> m_heard{0};
    std::atomic<std::uint64_t> m_dropped{0};
    // The watch thread hears, the run thread confirms.
    std::mutex m_decisionMutex;
    SpoofDecision m_decision;
};

}  // namespace halvera
