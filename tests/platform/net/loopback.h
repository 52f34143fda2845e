// Test peers on 127.0.0.1 for the HTTP client: a cpp-httplib server running in its own thread, a raw socket
// server for peers that misbehave (cut replies short, never answer), and a frame loop that polls a client.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/net/http.h"

namespace veloria::test {

/// A cpp-httplib server on an ephemeral loopback port; register routes on `server` before Start().
class LoopbackServer {
 public:
  httplib::Server server;

  /// Binds, starts listening in a thread and returns once the server runs.
  void Start() {
    m_port = server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~LoopbackServer() {
    if (m_thread.joinable()) {
      server.stop();
      m_thread.join();
    }
  }
  /// Full URL of a path on this server.
  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
  }
  /// The bound port.
  int Port() const { return m_port; }

 private:
  int m_port = 0;
  std::thread m_thread;
};

/// A loopback socket bound to an ephemeral port; listens only when asked.
class RawSocket {
 public:
  RawSocket() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~RawSocket() { ::close(m_fd); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;
  /// The socket's descriptor.
  int Fd() const { return m_fd; }
  /// The bound port.
  int Port() const { return m_port; }
  /// URL of a path at this socket's address.
  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
  }

 private:
  int m_fd = -1;
  int m_port = 0;
};

/// Accepts one connection and hands it to a handler in a thread of its own.
class RawServer {
 public:
  explicit RawServer(std::function<void(int fd)> handler) {
    ::listen(m_socket.Fd(), 4);
    m_thread = std::thread([this, handler = std::move(handler)] {
      const int fd = ::accept(m_socket.Fd(), nullptr, nullptr);
      if (fd < 0) return;
      handler(fd);
      ::close(fd);
    });
  }
  ~RawServer() {
    ::shutdown(m_socket.Fd(), SHUT_RDWR);  // wakes accept() if nobody connected
    m_thread.join();
  }
  /// URL of a path on this server.
  std::string Url(std::string_view path) const { return m_socket.Url(path); }

 private:
  RawSocket m_socket;
  std::thread m_thread;
};

/// Reads a request's head (up to the blank line); false if the peer closed first.
inline bool ReadRequestHead(int fd) {
  std::string head;
  char buffer[1024];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    head.append(buffer, size_t(n));
  }
  return true;
}

/// Sends all of a text, ignoring a peer that went away.
inline void SendAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    text.remove_prefix(size_t(n));
  }
}

/// Runs frames (one Poll each) until the condition holds or the time is up; true if it held.
inline bool PollUntil(HttpClient& client, const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    client.Poll();
    std::this_thread::yield();
  }
  return true;
}

}  // namespace veloria::test
