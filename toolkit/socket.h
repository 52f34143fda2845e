// ZuSocket, the toolkit's TCP connection to a game peer. It connects to a host and port, or adopts a connection
// that a listener accepted, and receives on the connection's background thread. With a line callback set it
// cuts the incoming bytes into text lines (a Telnet-like peer); otherwise into packets: a signed 32-bit
// little-endian length, a signed 16-bit type, a body. Record packets (type 1) become keyed records, other
// packets are kept as raw bytes; both wait in a locked event queue until the owner takes them on the main
// thread. Lines are handed to the line callback on the main thread, in the behaviour's per-frame step.
//
// The length field counts the bytes after the type field (the total size minus 6), as ZuDB::Serialize writes
// it and WritePacket sends it, so two sockets understand each other; SetLengthCountsWholePacket switches the
// receiving side to peers whose length counts the whole packet. A length that cannot be framed or a packet
// larger than the receive buffer stops receiving with an error in the log, never a stall or a spin.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/net/tcp.h"
#include "toolkit/record.h"

/// One received packet: a record for a record packet, the whole packet's bytes for any other type.
struct ZuSocketEvent {
  /// The record of a record packet (type 1); null otherwise.
  std::shared_ptr<ZuDB> m_db;
  /// Every byte of a packet of another type, length field included; empty for a record packet.
  std::vector<std::uint8_t> m_raw;
};

/// The toolkit's TCP client: line mode or packet mode, events taken on the main thread.
class ZuSocket : public veloria::Behaviour {
 public:
  /// The last error.
  enum eErrorCode { NONE = 0, FAILED_TO_CONNECT = 1 };

  /// Packet type of no particular meaning.
  static constexpr std::int16_t PACKET_TYPE_UNKNOWN = 0;
  /// Packet type of a record packet.
  static constexpr std::int16_t PACKET_TYPE_DB = 1;
  /// Packet type of a movement packet.
  static constexpr std::int16_t PACKET_TYPE_MOVE = 2;
  /// Size of the receive buffer and of the shared packet buffer: the largest packet or line.
  static constexpr int kBufferSize = 102400;

  /// When set, received data is cut into lines and each line is passed to it on the main thread (line mode).
  std::function<void(const std::string&)> OnTelnetStringReceivedEvent;

  /// Closes the connection and waits for its thread.
  ~ZuSocket() override;

  /// Closes any current connection, clears the errors, the event queue and the held bytes, and starts
  /// connecting to host:port in the background; false (with "ZuSocket connect: " and the reason logged) when
  /// the host is empty or the port outside 1-65535.
  bool Connect(std::string host, int port);
  /// Closes the current connection, clears the errors and the held bytes (queued events stay), adopts an
  /// accepted connection, records its peer's address and starts receiving.
  void SetSocket(std::unique_ptr<veloria::TcpConnection> newSocket);
  /// Clears the errors, closes the connection if any and forgets it; the peer's address is emptied.
  void SocketKill();
  /// There is a connection and it is established and receiving.
  bool IsConnected() const;
  /// Sends s as UTF-8 text.
  void WriteString(std::string s);
  /// Sends size bytes of byteBuff (of the shared packet buffer when absent) from offset.
  void WriteBuffer(int offset, int size, std::optional<std::span<const std::uint8_t>> byteBuff = std::nullopt);
  /// Writes the record as a record packet into the shared packet buffer and sends it.
  void WritePacket(const ZuDB& packet);
  /// Takes the oldest received packet; nullopt when none waits.
  std::optional<ZuSocketEvent> PopNextEvent();
  /// Number of received packets waiting.
  int GetEventCount() const;
  /// The peer's address as text (adopted connections), empty after closing.
  std::string GetIP() const { return _ipAddress; }
  /// The connection, or null.
  veloria::TcpConnection* GetTcpClient() const { return _tcpClient.get(); }
  /// The last error's code.
  eErrorCode GetErrorCode() const;
  /// The last error's text.
  std::string GetErrorString() const;
  /// Resets the error to NONE and the empty text.
  void ResetErrors();
  /// Whether a received length counts the whole packet (true) or the bytes after the type field (false, the
  /// default, as this client sends); taken by the receiving thread at its next read.
  void SetLengthCountsWholePacket(bool wholePacket);
  /// Hands the lines received so far to OnTelnetStringReceivedEvent (main thread; the per-frame step does it).
  void DeliverLines();

  /// A line with its backspaces applied: each backspace (8) is dropped and removes the character before it,
  /// but only once at least two characters have been kept.
  static std::string ApplyBackSpaces(const std::string& line);
  /// The shared packet buffer that WritePacket fills and WriteBuffer sends by default (main thread only).
  static std::span<std::uint8_t> SharedPacketBuffer();

  /// Delivers received lines and notes whether a line callback is set.
  void OnFrame() override;
  /// Closes the connection.
  void OnDestroy() override;

  /// WriteString, as registered for scripts.
  void WriteStringLine(std::string s) { WriteString(std::move(s)); }
  /// Connect, as registered for scripts.
  bool ConnectTo(std::string host, int port) { return Connect(std::move(host), port); }

  /// The connection, or none.
  std::unique_ptr<veloria::TcpConnection> _tcpClient;
  /// Received packets, oldest first (main thread: the receiving thread hands over framed bytes, see m_framed).
  mutable std::deque<ZuSocketEvent> m_events;
  /// Received bytes not yet consumed, from offset 0 (receiving thread only).
  std::vector<std::uint8_t> m_mainBuf = std::vector<std::uint8_t>(kBufferSize);
  /// Scratch space used to move the unconsumed rest to the front (receiving thread only).
  std::vector<std::uint8_t> m_tempBuf = std::vector<std::uint8_t>(kBufferSize);
  /// Number of bytes held in m_mainBuf (written by the receiving thread only).
  std::atomic<std::int32_t> m_buffPos{0};
  /// The last error's code (guarded by the error lock).
  eErrorCode m_errorCode = NONE;
  /// The peer's address as text (adopted connections), empty after closing.
  std::string _ipAddress;
  /// The last error's text (guarded by the error lock).
  std::string m_errorString;

 private:
  void SetError(eErrorCode code, std::string errorMsg);
  veloria::TcpCallbacks Callbacks();
  bool CanSend();
  void Send(std::span<const std::uint8_t> bytes);
  bool OnReceived(std::span<const std::uint8_t> bytes);
  void OnEnded(veloria::TcpEnd end, const std::string& reason);
  bool ConsumeLines(bool atEnd);
  bool ConsumePackets();
  void Compact(int consumed);
  void TakeFramed(bool all) const;

  mutable std::mutex m_eventLock;  // m_framed and m_lines
  // Whole packets framed by the receiving thread, back to back, waiting to become events on the main thread:
  // records are made and freed on one thread, and the receiving thread allocates nothing per packet.
  mutable std::vector<std::uint8_t> m_framed;
  mutable std::vector<std::uint8_t> m_converting;  // main thread: the batch being turned into events
  mutable std::size_t m_convertAt = 0;             // main thread: where the next packet of m_converting starts
  std::vector<std::uint8_t> m_readyBytes;          // receiving thread: one read's packets before the hand-over
  mutable std::mutex m_errorLock;  // m_errorCode and m_errorString
  std::deque<std::string> m_lines;
  std::atomic<bool> m_lineMode{false};
  std::atomic<bool> m_wholePacketLength{false};
  bool m_joinTerminator = false;  // the last line ended the held bytes; a CR or LF next belongs to it
};
