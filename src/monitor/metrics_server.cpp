#include "monitor/metrics_server.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "monitor/metrics_text.h"

namespace halvera {
namespace {

constexpr std::string_view METRICS_PATH = "/metrics";
constexpr int LISTEN_BACKLOG = 64;

MHD_Result Answer(MHD_Connection* connection, unsigned status, std::string body,
                  std::string_view contentType, bool allowGet) {
    auto* text = new std::string(std::move(body));
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        text->size(), text->data(), [](void* cls) { delete static_cast<std::string*>(cls); }, text);
    if (response == nullptr) {
        delete text;
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                            std::string(contentType).c_str());
    if (allowGet) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, MHD_HTTP_METHOD_GET);
    }
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

// Every request is answered at its first call, before any body is read: a body is never
// wanted, and a client that sends one is not waited for.
MHD_Result HandleRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                         const char*, const char*, size_t*, void**) {
    if (std::string_view(url) != METRICS_PATH) {
        return Answer(connection, MHD_HTTP_NOT_FOUND, "not found\n", "text/plain; charset=utf-8",
                      false);
    }
    if (std::string_view(method) != MHD_HTTP_METHOD_GET) {
        return Answer(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET\n",
                      "text/plain; charset=utf-8", true);
    }
    const auto& source = *static_cast<const MetricsServer::Source*>(cls);
    return Answer(connection, MHD_HTTP_OK, source(), METRICS_CONTENT_TYPE, false);
}

std::string Failure(const MetricsAddress& address, std::string_view why) {
    return FormatMetricsAddress(address) + ": " + std::string(why);
}

}  // namespace

MetricsServer::MetricsServer(Source source, MetricsServerLimits limits)
    : m_source(std::move(source)), m_limits(limits) {}

MetricsServer::~MetricsServer() {
    Stop();
}

std::string MetricsServer::Start(const MetricsAddress& address) {
    Stop();
    // The socket is bound here rather than by the library, so the user reads the system's
    // own reason ("Address already in use").
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening < 0) {
        return Failure(address, std::strerror(errno));
    }
    const int on = 1;
    setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = address.address;
    at.sin_port = htons(address.port);
    if (bind(listening, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        listen(listening, LISTEN_BACKLOG) != 0) {
        const std::string why = Failure(address, std::strerror(errno));
        close(listening);
        return why;
    }
    socklen_t length = sizeof at;
    getsockname(listening, reinterpret_cast<sockaddr*>(&at), &length);
    m_daemon = MHD_start_daemon(
        MHD_USE_AUTO_INTERNAL_THREAD, 0, nullptr, nullptr, HandleRequest, &m_source,
        MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(listening), MHD_OPTION_CONNECTION_LIMIT,
        m_limits.connections, MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(m_limits.idle.count()), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        m_limits.requestBytes, MHD_OPTION_END);
    // A library that started owns the socket and closes it when it stops (a close of ours
    // could hit a descriptor another thread has opened meanwhile); one that did not, not.
    if (m_daemon == nullptr) {
        close(listening);
        return Failure(address, "the HTTP server could not start");
    }
    m_port = ntohs(at.sin_port);
    return {};
}

void MetricsServer::Stop() {
    if (m_daemon != nullptr) {
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
    }
    m_port = 0;
}

}  // namespace halvera
