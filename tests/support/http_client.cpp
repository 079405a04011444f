#include "support/http_client.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace halvera::test {

LoopbackConnection::LoopbackConnection(std::uint16_t port, int timeoutMs) {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        return;
    }
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

LoopbackConnection::~LoopbackConnection() {
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

bool LoopbackConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string LoopbackConnection::ReadToEnd() {
    std::string answer;
    char buffer[65536];
    for (;;) {
        const ssize_t size = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (size > 0) {
            answer.append(buffer, static_cast<std::size_t>(size));
        } else if (size < 0 && errno == EINTR) {
            continue;
        } else {
            m_timedOut = size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            return answer;
        }
    }
}

bool LoopbackConnection::PeerClosed() {
    ReadToEnd();
    return !m_timedOut;
}

std::string HttpExchange(std::uint16_t port, std::string_view request) {
    LoopbackConnection connection(port);
    if (!connection.Connected() || !connection.Send(request)) {
        return {};
    }
    return connection.ReadToEnd();
}

std::string HttpGet(std::uint16_t port, std::string_view path) {
    return HttpExchange(port, "GET " + std::string(path) +
                                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

int HttpStatus(std::string_view answer) {
    // "HTTP/1.1 200 OK"
    if (answer.size() < 12 || !answer.starts_with("HTTP/1.")) {
        return 0;
    }
    int status = 0;
    for (std::size_t i = 9; i < 12; ++i) {
        if (answer[i] < '0' || answer[i] > '9') {
            return 0;
        }
        status = status * 10 + (answer[i] - '0');
    }
    return status;
}

std::string HttpBody(std::string_view answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string_view::npos ? std::string() : std::string(answer.substr(end + 4));
}

}  // namespace halvera::test
