#pragma once

#include <memory>
#include <optional>
#include <string>

#include "monitor/metrics_file_writer.h"
#include "monitor/metrics_server.h"
#include "monitor/monitor_engine.h"

namespace halvera {

struct CliOptions;

// The metrics of halvera-cli monitor: served at --metrics, written to --metrics-file, both
// from the engine's snapshots.
class MetricsPublisher {
  public:
    explicit MetricsPublisher(const MonitorEngine& engine);

    // Starts what the options ask for. Empty, or why the server could not start (UTF-8).
    std::string Start(const CliOptions& options);
    // Once a second from the monitor's loop: writes the file when it is due. A failed write
    // goes to the error log once, until a write succeeds again.
    void Tick(ErrorLog& errorLog);
    // Serving ends; the file gets its last state.
    void Stop(ErrorLog& errorLog);

  private:
    void WriteFile(ErrorLog& errorLog);

    const MonitorEngine& m_engine;
    MetricsServer m_server;
    std::optional<MetricsFileWriter> m_file;
    bool m_fileFailed = false;
};

}  // namespace halvera
