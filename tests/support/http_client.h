#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvera::test {

// A TCP connection to a loopback port, for tests that speak HTTP byte by byte, the way a
// hostile client would. Every wait is bounded by the receive time-out.
class LoopbackConnection {
  public:
    explicit LoopbackConnection(std::uint16_t port, int timeoutMs = 5000);
    ~LoopbackConnection();
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    bool Connected() const { return m_socket >= 0 && m_connected; }
    // False once the peer has closed or the write failed.
    bool Send(std::string_view bytes);
    // Everything until the peer closes (or the time-out passes: then TimedOut()).
    std::string ReadToEnd();
    bool TimedOut() const { return m_timedOut; }
    // Whether the peer has closed: a read returns end of file or a reset within the time-out.
    bool PeerClosed();

  private:
    int m_socket = -1;
    bool m_connected = false;
    bool m_timedOut = false;
};

// One request on a connection of its own; the whole answer (status line, headers, body).
std::string HttpExchange(std::uint16_t port, std::string_view request);
// "GET path HTTP/1.1" with Host and Connection: close.
std::string HttpGet(std::uint16_t port, std::string_view path);
// The status code of an answer, 0 for none.
int HttpStatus(std::string_view answer);
// The body of an answer (after the empty line).
std::string HttpBody(std::string_view answer);

}  // namespace halvera::test
