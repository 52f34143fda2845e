// TCP connections for the game's own peers: a connection made to a host and port, or one that a listener
// accepted, receives on a background thread of its own and hands what arrives to the callbacks it was started
// with, on that thread. Sending happens on the caller's thread. Closing wakes the background thread and waits
// for it, so once Close returns no callback runs any more. IPv4 only, with small-packet coalescing switched off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace veloria {

/// Why a connection's receiving stopped.
enum class TcpEnd {
  PeerClosed,  ///< The peer closed its side (a read of 0 bytes).
  ReadError,   ///< A read failed; the reason says how.
  Stopped,     ///< The receive callback asked to stop.
  Closed       ///< Close was called.
};

/// What a connection reports, each on its background thread.
struct TcpCallbacks {
  /// The connection is established and receiving.
  std::function<void()> connected;
  /// Connecting failed (name resolution or the connection itself); the connection then ends.
  std::function<void(const std::string& reason)> connectFailed;
  /// Bytes arrived; return false to stop receiving.
  std::function<bool(std::span<const std::uint8_t> bytes)> received;
  /// Receiving stopped for good (not called after connectFailed).
  std::function<void(TcpEnd end, const std::string& reason)> ended;
};

/// One TCP connection with its receive thread.
class TcpConnection {
 public:
  /// Starts connecting to host:port on a new background thread; callbacks report the outcome.
  static std::unique_ptr<TcpConnection> Connect(std::string host, int port, TcpCallbacks callbacks);
  /// Closes and waits for the background thread.
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  /// Starts receiving on an accepted connection; does nothing when it already receives or is closed.
  void Start(TcpCallbacks callbacks);
  /// Sends every byte, waiting while the peer's window is full; false with a reason when the connection fails.
  bool Send(std::span<const std::uint8_t> bytes, std::string* reason = nullptr);
  /// Stops receiving, closes the socket and waits for the background thread; safe to call twice.
  /// Must not be called from the connection's own callbacks.
  void Close();
  /// True while established and receiving.
  bool IsConnected() const;
  /// The peer's IPv4 address as text, "a.b.c.d" (empty before the connection is established).
  std::string PeerAddress() const;
  /// Size of the socket's kernel receive buffer, which sizes each read.
  int ReceiveBufferSize() const;

  /// Made by Connect and TcpListener only.
  struct State;
  /// Wraps a state made by Connect or a listener.
  explicit TcpConnection(std::shared_ptr<State> state);

 private:
  std::shared_ptr<State> m_state;
};

/// A listening socket on an IPv4 address.
class TcpListener {
 public:
  /// A listener that does not listen yet.
  TcpListener();
  /// Stops listening.
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  /// Binds address:port (port 0 picks a free one) and listens; false with a reason on failure.
  bool Listen(const std::string& address, int port, std::string* reason = nullptr);
  /// The bound port, 0 when not listening.
  int Port() const;
  /// Waits up to timeoutMs (negative: for ever) for a connection; the connection is not receiving yet.
  std::unique_ptr<TcpConnection> Accept(int timeoutMs);
  /// Stops listening.
  void Close();

 private:
  int m_fd = -1;
  int m_port = 0;
};

}  // namespace veloria
