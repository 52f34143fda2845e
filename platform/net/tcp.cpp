// TCP connections on POSIX sockets. Each connection's background thread waits in poll() on its socket and on
// an eventfd that Close signals, so closing does not wait on a connection attempt or a silent peer; resolving a
// host name is the one wait it cannot cut short.
#include "platform/net/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace veloria {
namespace {

// Both kinds of connection share one State and one receive loop: Connect's thread first makes the
// socket and then enters Receive, while an accepted socket stays idle until Start gives it a
// thread. Send reads the descriptor and the flags from State without taking the lock. Close sets
// the closing flag, wakes the thread, joins it and only then closes the socket, so the loop never
// polls a descriptor that has been closed under it.
std::string ErrnoText(int error) { return std::strerror(error); }

void SetNoDelay(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

// Gives an empty text when the system no longer knows the peer, for instance because the
// connection has already dropped.
std::string PeerOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return AddressText(address);
}

}  // namespace

struct TcpConnection::State {
  std::atomic<int> fd{-1};
  // Nothing reads this eventfd, so once signalled it stays readable and every later Wait returns
  // at once.
  int wakeFd = -1;
  std::atomic<bool> connected{false};
  std::atomic<bool> closing{false};
  std::atomic<int> receiveBufferSize{0};
  std::mutex lock;  // guards peer and thread
  std::string peer;
  std::thread thread;
  // Set by Connect and by Start, so a connection gets at most one receive thread.
  bool started = false;

  State() { wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
  ~State() {
    if (const int socket = fd.exchange(-1); socket >= 0) ::close(socket);
    // Closed here and not in Close, because a second Close still writes to it.
    if (wakeFd >= 0) ::close(wakeFd);
  }

  // Waits until the socket is ready for `events` or Close is called; false when closing.
  bool Wait(int socket, short events) {
    for (;;) {
      if (closing.load()) return false;
      pollfd fds[2] = {{socket, events, 0}, {wakeFd, POLLIN, 0}};
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      // The wake descriptor is checked before the socket, so closing wins even when data is ready
      // too.
      if (fds[1].revents || closing.load()) return false;
      if (ready > 0) return true;
    }
  }

  // Resolves and connects; the connected socket, or -1 with the reason (empty when closing).
  int ConnectSocket(const std::string& host, int port, std::string& reason) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0) {
      reason = "cannot resolve " + host + ": " + ::gai_strerror(error);
      return -1;
    }
    // Survives only when the address list is empty; each failed attempt overwrites it, so the
    // caller gets the reason of the last address tried.
    reason = "no IPv4 address for " + host;
    int socket = -1;
    for (addrinfo* at = found; at && socket < 0; at = at->ai_next) {
      // Non-blocking, so connect returns EINPROGRESS and the waiting happens in Wait, where Close
      // can end it.
      const int candidate = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (candidate < 0) {
        reason = "socket: " + ErrnoText(errno);
        continue;
      }
      int error = 0;
      if (::connect(candidate, at->ai_addr, at->ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
          if (!Wait(candidate, POLLOUT)) {
            ::close(candidate);
            // An empty reason tells Connect's thread that this is a close and not a failure, so
            // connectFailed is not called.
            reason.clear();
            break;
          }
          // Writable only means that the attempt has finished; SO_ERROR holds its outcome, 0 for
          // success.
          socklen_t length = sizeof error;
          ::getsockopt(candidate, SOL_SOCKET, SO_ERROR, &error, &length);
        }
      }
      if (error != 0) {
        reason = ErrnoText(error);
        ::close(candidate);
        continue;
      }
      socket = candidate;
    }
    ::freeaddrinfo(found);
    return socket;
  }

  // Runs until one of the four TcpEnd causes occurs, then reports it once through ended. The
  // socket stays open afterwards; Close releases it.
  void Receive(const TcpCallbacks& callbacks) {
    const int socket = fd.load();
    int size = 0;
    socklen_t length = sizeof size;
    if (::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0 || size <= 0) size = 65536;
    receiveBufferSize.store(size);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    // Closed is the starting value because a false Wait is the one exit that does not set it.
    TcpEnd end = TcpEnd::Closed;
    std::string reason;
    for (;;) {
      if (!Wait(socket, POLLIN)) break;
      const ssize_t got = ::recv(socket, buffer.data(), buffer.size(), 0);
      if (got < 0) {
        // A socket reported ready can still have nothing to read, so these go back to waiting.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        end = TcpEnd::ReadError;
        reason = ErrnoText(errno);
        break;
      }
      if (got == 0) {
        end = TcpEnd::PeerClosed;
        break;
      }
      // The span points into the buffer that the next recv overwrites, so the callback must copy
      // what it wants to keep. Without a callback the bytes are dropped and reading goes on.
      if (callbacks.received && !callbacks.received({buffer.data(), static_cast<std::size_t>(got)})) {
        end = TcpEnd::Stopped;
        break;
      }
    }
    // Cleared before ended runs, so that callback already sees IsConnected false and Send refuses.
    connected.store(false);
    if (callbacks.ended) callbacks.ended(end, reason);
  }
};

TcpConnection::TcpConnection(std::shared_ptr<State> state) : m_state(std::move(state)) {}

TcpConnection::~TcpConnection() { Close(); }

std::unique_ptr<TcpConnection> TcpConnection::Connect(std::string host, int port, TcpCallbacks callbacks) {
  auto state = std::make_shared<State>();
  // Held until the thread handle is stored; the new thread needs the same lock to set the peer, so
  // it cannot reach its connected callback before then.
  std::lock_guard guard(state->lock);
  state->started = true;
  // The thread holds a plain pointer to State, which stays valid because the connection's
  // destructor joins the thread before letting go of it.
  state->thread = std::thread([s = state.get(), host = std::move(host), port, callbacks = std::move(callbacks)] {
    std::string reason;
    const int socket = s->ConnectSocket(host, port, reason);
    if (socket < 0) {
      if (!reason.empty() && callbacks.connectFailed) callbacks.connectFailed(reason);
      return;
    }
    SetNoDelay(socket);
    {
      // Scoped so that the lock is free again before the callbacks, which may call PeerAddress.
      std::lock_guard peerGuard(s->lock);
      s->peer = PeerOf(socket);
    }
    s->fd.store(socket);
    s->connected.store(true);
    if (callbacks.connected) callbacks.connected();
    s->Receive(callbacks);
  });
  return std::make_unique<TcpConnection>(std::move(state));
}

void TcpConnection::Start(TcpCallbacks callbacks) {
  State& s = *m_state;
  std::lock_guard guard(s.lock);
  if (s.started || s.closing.load() || s.fd.load() < 0) return;
  s.started = true;
  // Set before the thread exists: set afterwards, it could overwrite the false of a receive loop
  // that had already ended.
  s.connected.store(true);
  s.thread = std::thread([&s, callbacks = std::move(callbacks)] {
    if (callbacks.connected) callbacks.connected();
    s.Receive(callbacks);
  });
}

// Takes no lock, so callers on several threads must take turns or their bytes can mix. On failure
// part of the data may already have gone out.
bool TcpConnection::Send(std::span<const std::uint8_t> bytes, std::string* reason) {
  State& s = *m_state;
  const int socket = s.fd.load();
  if (socket < 0 || !s.connected.load() || s.closing.load()) {
    if (reason) *reason = "not connected";
    return false;
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // The kernel may take only part: of 10000 bytes it accepts 6000, and the next round offers the
    // 4000 from offset 6000. MSG_NOSIGNAL turns a broken connection into an error instead of a
    // SIGPIPE that would end the process.
    const ssize_t wrote = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (wrote >= 0) {
      sent += static_cast<std::size_t>(wrote);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd out{socket, POLLOUT, 0};
      if (::poll(&out, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (reason) *reason = ErrnoText(errno);
    return false;
  }
  return true;
}

void TcpConnection::Close() {
  if (!m_state) return;
  State& s = *m_state;
  // Set before the wake-up, so the woken thread finds the flag.
  s.closing.store(true);
  const std::uint64_t one = 1;
  if (s.wakeFd >= 0 && ::write(s.wakeFd, &one, sizeof one) < 0) {
    // The eventfd only fails when its counter is full, which already wakes the thread.
  }
  // The handle is moved out under the lock but joined after its release; the background thread
  // takes that lock too, and joining while holding it could deadlock.
  std::thread thread;
  {
    std::lock_guard guard(s.lock);
    // A thread cannot join itself, so here only the stop is requested; the handle and the socket
    // remain for a later Close from another thread.
    if (s.thread.joinable() && s.thread.get_id() == std::this_thread::get_id()) return;
    thread = std::move(s.thread);
  }
  if (thread.joinable()) thread.join();
  s.connected.store(false);
  // The exchange hands the descriptor to one caller, so a second Close finds -1 and cannot close a
  // number the system has since reused.
  if (const int socket = s.fd.exchange(-1); socket >= 0) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
  }
}

bool TcpConnection::IsConnected() const { return m_state->connected.load() && !m_state->closing.load(); }

std::string TcpConnection::PeerAddress() const {
  std::lock_guard guard(m_state->lock);
  return m_state->peer;
}

// 0 until the receive loop has started and asked the system.
int TcpConnection::ReceiveBufferSize() const { return m_state->receiveBufferSize.load(); }

// ---- TcpListener ----

TcpListener::TcpListener() = default;

TcpListener::~TcpListener() { Close(); }

bool TcpListener::Listen(const std::string& address, int port, std::string* reason) {
  // Listening again replaces the earlier socket.
  Close();
  auto fail = [&](std::string why) {
    if (reason) *reason = std::move(why);
    Close();
    return false;
  };
  // Checked before the narrowing to 16 bits, where 70000 would turn into 4464.
  if (port < 0 || port > 65535) return fail("port out of range: " + std::to_string(port));
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1) return fail("not an IPv4 address: " + address);
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return fail("socket: " + ErrnoText(errno));
  // Lets a restarted listener bind its port while old connections on it are still in TIME_WAIT.
  int on = 1;
  ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(m_fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0) return fail("bind: " + ErrnoText(errno));
  if (::listen(m_fd, 16) != 0) return fail("listen: " + ErrnoText(errno));
  socklen_t length = sizeof bound;
  ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &length);
  // Read back from the socket, since port 0 leaves the choice to the kernel.
  m_port = ntohs(bound.sin_port);
  return true;
}

int TcpListener::Port() const { return m_port; }

// Not listening, a timeout and a failed accept all give nullptr.
std::unique_ptr<TcpConnection> TcpListener::Accept(int timeoutMs) {
  if (m_fd < 0) return nullptr;
  pollfd in{m_fd, POLLIN, 0};
  int ready;
  do ready = ::poll(&in, 1, timeoutMs);
  while (ready < 0 && errno == EINTR);
  if (ready <= 0) return nullptr;
  // Accepted sockets do not inherit the non-blocking mode on Linux, and Send and Receive rely on
  // EAGAIN.
  const int socket = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (socket < 0) return nullptr;
  SetNoDelay(socket);
  auto state = std::make_shared<TcpConnection::State>();
  // Only the descriptor is set; connected stays false, so Send refuses until Start.
  state->fd.store(socket);
  state->peer = PeerOf(socket);
  return std::make_unique<TcpConnection>(std::move(state));
}

void TcpListener::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_port = 0;
}

}  // namespace veloria
