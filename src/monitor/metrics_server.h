#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "monitor/metrics_address.h"

struct MHD_Daemon;

namespace halvera {

// How much a scraper, or anyone who reaches the port, may take of the monitor.
struct MetricsServerLimits {
    // Connections open at once; more are closed as they arrive.
    unsigned connections = 32;
    // A connection that sends or reads nothing this long is closed (slow headers).
    std::chrono::seconds idle{10};
    // Memory of one connection for its request; a larger request is refused.
    std::size_t requestBytes = 16 * 1024;
};

// Serves GET /metrics over HTTP on one thread of its own (libmicrohttpd), each answer the
// text that source gives at that moment; every other path is 404, every other method on
// /metrics 405. The source runs on the server's thread: it must only copy state, never wait
// for a run or take a store's busy flag.
class MetricsServer {
  public:
    using Source = std::function<std::string()>;

    explicit MetricsServer(Source source, MetricsServerLimits limits = {});
    // Stops serving (Stop).
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Listens at the address and starts answering. Empty, or why it could not (UTF-8,
    // "127.0.0.1:9464: Address already in use").
    std::string Start(const MetricsAddress& address);
    // The port listened on (the one the system chose when port 0 was asked for), 0 when not
    // serving.
    std::uint16_t Port() const { return m_port; }
    // Closes the port and every connection; waits for an answer in progress.
    void Stop();

  private:
    Source m_source;
    MetricsServerLimits m_limits;
    MHD_Daemon* m_daemon = nullptr;
    std::uint16_t m_port = 0;
};

}  // namespace halvera
