// ZuSocket's framing on the receiving thread (lines and length-prefixed packets), its locked queues, and the
// main-thread side: connecting, adopting, writing, taking events and delivering lines.
#include "toolkit/socket.h"

#include <cstring>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "toolkit/util_unicode.h"

using veloria::Log;
using veloria::TcpCallbacks;
using veloria::TcpConnection;
using veloria::TcpEnd;

namespace {

// Carriage return or line feed. Neither value occurs inside a multi-byte UTF-8 sequence, so lines
// can be split on raw bytes before decoding.
bool IsTerminator(std::uint8_t byte) { return byte == 13 || byte == 10; }

// The bytes as UTF-8 text, ill-formed sequences replaced by U+FFFD.
std::string DecodeUtf8(const std::uint8_t* bytes, std::size_t count) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes), count);
  std::string text;
  text.reserve(count);
  for (std::size_t at = 0; at < raw.size();) {
    // ASCII bytes are copied directly. For the rest, Decode moves `at` past what it read, which is
    // what lets the loop end.
    if (static_cast<std::uint8_t>(raw[at]) < 0x80) {
      text.push_back(raw[at++]);
      continue;
    }
    zu::unicode::Append(text, zu::unicode::Decode(raw, at));
  }
  return text;
}

std::int32_t ReadInt32(const std::uint8_t* p) {
  // Little-endian whatever the host's byte order, and without any need for alignment: 01 02 00 00
  // gives 513. Each byte is widened to unsigned first, so shifting a high top byte does not
  // overflow a signed int.
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                   std::uint32_t(p[3]) << 24);
}

// Little-endian and signed: FE FF gives -2.
std::int16_t ReadInt16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }

}  // namespace

// The connection's callbacks hold `this` and write to the buffers and queues, so the connection
// has to end before any of those members is destroyed.
ZuSocket::~ZuSocket() { _tcpClient.reset(); }

std::span<std::uint8_t> ZuSocket::SharedPacketBuffer() {
  // One buffer for all sockets. WritePacket overwrites it and WriteBuffer sends from it by
  // default, so contents placed here last only until the next packet is written by any socket.
  static std::vector<std::uint8_t> buffer(kBufferSize);
  return buffer;
}

std::string ZuSocket::ApplyBackSpaces(const std::string& line) {
  std::string kept;
  kept.reserve(line.size());
  // Counts characters, not bytes, since one character may take several bytes in `kept`.
  int keptCount = 0;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t start = at;
    const char32_t cp = zu::unicode::Decode(line, at);
    if (cp != 8) {
      kept.append(line, start, at - start);
      ++keptCount;
      continue;
    }
    // A backspace removes something only while at least two characters are kept, so the first one
    // stays.
    if (keptCount < 2) continue;
    // Steps back over UTF-8 continuation bytes to the start of the last character. With "aé" kept
    // (61 C3 A9), `last` goes from 2 to 1 and the cut leaves "a".
    std::size_t last = kept.size() - 1;
    while (last > 0 && (static_cast<std::uint8_t>(kept[last]) & 0xC0) == 0x80) --last;
    kept.resize(last);
    --keptCount;
  }
  return kept;
}

// ---- connection lifecycle (main thread) ----

TcpCallbacks ZuSocket::Callbacks() {
  // The callbacks capture `this` without owning it, which is why each path that drops or replaces
  // the connection resets _tcpClient first.
  TcpCallbacks callbacks;
  callbacks.connectFailed = [this](const std::string& reason) {
    Log::Warning("ConnectCallback: " + reason);
    SetError(FAILED_TO_CONNECT, "Failed to connect, server may be down. ");
  };
  callbacks.received = [this](std::span<const std::uint8_t> bytes) { return OnReceived(bytes); };
  callbacks.ended = [this](TcpEnd end, const std::string& reason) { OnEnded(end, reason); };
  return callbacks;
}

bool ZuSocket::Connect(std::string host, int port) {
  _tcpClient.reset();  // the old connection's thread is gone before its queue and bytes are cleared
  ResetErrors();
  {
    std::lock_guard lock(m_eventLock);
    m_framed.clear();
    m_lines.clear();
  }
  // These need no lock, because only the main thread uses them. The two queues above are shared
  // with the receiving thread.
  m_events.clear();
  m_converting.clear();
  m_convertAt = 0;
  m_buffPos.store(0);
  m_joinTerminator = false;
  _ipAddress.clear();
  // By this point the old connection and its data are already gone, so a bad host or port still
  // leaves the socket disconnected and empty.
  if (host.empty() || port < 1 || port > 65535) {
    Log::Warning("ZuSocket connect: " +
                 (host.empty() ? std::string("no host given") : "port out of range: " + std::to_string(port)));
    return false;
  }
  // The mode is set before the connection exists, so that its first bytes are already framed the
  // right way.
  m_lineMode.store(bool(OnTelnetStringReceivedEvent));
  _tcpClient = TcpConnection::Connect(std::move(host), port, Callbacks());
  // True means only that an attempt was made. A failed attempt shows up through GetErrorCode as
  // FAILED_TO_CONNECT.
  return true;
}

void ZuSocket::SetSocket(std::unique_ptr<TcpConnection> newSocket) {
  _tcpClient.reset();
  ResetErrors();
  // Bytes held from another connection would corrupt the first packet or line of this one.
  m_buffPos.store(0);
  m_joinTerminator = false;
  {
    std::lock_guard lock(m_eventLock);
    m_lines.clear();
  }
  _tcpClient = std::move(newSocket);
  // A null socket is accepted and leaves this object unconnected with an empty address.
  _ipAddress = _tcpClient ? _tcpClient->PeerAddress() : std::string();
  m_lineMode.store(bool(OnTelnetStringReceivedEvent));
  // Started last, because bytes may arrive from here on and need the cleared buffer and the line
  // mode in place.
  if (_tcpClient) _tcpClient->Start(Callbacks());
}

void ZuSocket::SocketKill() {
  ResetErrors();
  // The queues are left alone, so events and lines that arrived before the close can still be
  // taken.
  _tcpClient.reset();
  _ipAddress.clear();
}

bool ZuSocket::IsConnected() const { return _tcpClient && _tcpClient->IsConnected(); }

void ZuSocket::OnFrame() {
  // The receiving thread reads only this atomic flag, never the std::function, which the main
  // thread may replace at any time. Setting or removing the handler therefore changes the framing
  // from the next frame on.
  m_lineMode.store(bool(OnTelnetStringReceivedEvent));
  DeliverLines();
}

void ZuSocket::OnDestroy() { SocketKill(); }

// ---- errors ----

void ZuSocket::SetError(eErrorCode code, std::string errorMsg) {
  // Code and text change together under the lock, but the two getters lock separately, so an error
  // arriving between their calls can pair an old code with a new text.
  std::lock_guard lock(m_errorLock);
  m_errorCode = code;
  m_errorString = std::move(errorMsg);
}

ZuSocket::eErrorCode ZuSocket::GetErrorCode() const {
  std::lock_guard lock(m_errorLock);
  return m_errorCode;
}

std::string ZuSocket::GetErrorString() const {
  std::lock_guard lock(m_errorLock);
  return m_errorString;
}

void ZuSocket::ResetErrors() { SetError(NONE, {}); }

// ConsumePackets reads this once per pass, so a change applies to packets not yet framed and never
// in the middle of a pass. Set it before connecting if the first packet depends on it.
void ZuSocket::SetLengthCountsWholePacket(bool wholePacket) { m_wholePacketLength.store(wholePacket); }

// ---- writing (main thread) ----

bool ZuSocket::CanSend() {
  if (IsConnected()) return true;
  Log::Warning("Can't send string, not connected to socket");
  return false;
}

void ZuSocket::Send(std::span<const std::uint8_t> bytes) {
  std::string reason;
  // Callers must have passed CanSend, since _tcpClient is dereferenced unchecked. A failed send is
  // logged and not reported to them.
  if (!_tcpClient->Send(bytes, &reason)) Log::Warning("ZuSocket: sending failed: " + reason);
}

void ZuSocket::WriteString(std::string s) {
  if (!CanSend()) return;
  // The bytes go out as they are, with no line end or length added.
  Send({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

void ZuSocket::WriteBuffer(int offset, int size, std::optional<std::span<const std::uint8_t>> byteBuff) {
  if (!CanSend()) return;
  const std::span<const std::uint8_t> source = byteBuff ? *byteBuff : std::span<const std::uint8_t>(SharedPacketBuffer());
  // Negatives are ruled out before the conversion to size_t, where they would become huge. Offset
  // 10 with size 6 just fits a 16-byte source, while size 7 is refused.
  if (offset < 0 || size < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(size) > source.size()) {
    Log::Warning("ZuSocket: cannot send " + std::to_string(size) + " bytes from position " + std::to_string(offset) +
                 " of a " + std::to_string(source.size()) + "-byte buffer");
    return;
  }
  Send(source.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)));
}

void ZuSocket::WritePacket(const ZuDB& packet) {
  if (!CanSend()) return;
  const std::span<std::uint8_t> buffer = SharedPacketBuffer();
  // Serialize moves this on as it writes, so afterwards it is the packet's length.
  int index = 0;
  try {
    packet.Serialize(buffer, PACKET_TYPE_DB, index);
  } catch (const std::exception& e) {
    Log::Warning(std::string("ZuSocket: the record cannot be sent as a packet: ") + e.what());
    // Nothing is sent after an exception, so the peer never sees half a packet.
    return;
  }
  Send(buffer.first(static_cast<std::size_t>(index)));
}

// ---- the queues ----

// Turns framed packets into events, oldest first: until one event is ready, or every packet framed so far when
// `all`. Popping converts one packet at a time, so a burst of records is not all alive at once.
void ZuSocket::TakeFramed(bool all) const {
  for (;;) {
    if (m_convertAt >= m_converting.size()) {
      m_converting.clear();
      m_convertAt = 0;
      // The lock covers only the swap. The whole batch changes hands at once and is converted
      // without holding up the receiving thread, which finds an empty vector to fill.
      std::lock_guard lock(m_eventLock);
      if (m_framed.empty()) return;
      m_converting.swap(m_framed);
    }
    // Each packet is preceded by its size as framed (a native 32-bit count), whatever length convention it used.
    while (m_convertAt + sizeof(std::uint32_t) <= m_converting.size()) {
      std::uint32_t total = 0;
      // Copied rather than read through a pointer, because packets of arbitrary length leave the
      // counts unaligned.
      std::memcpy(&total, m_converting.data() + m_convertAt, sizeof total);
      const std::size_t at = m_convertAt + sizeof total;
      if (total < 6 || at + total > m_converting.size()) {  // cannot happen: the receiving thread framed it
        m_convertAt = m_converting.size();
        break;
      }
      // Moved on before the packet is converted, so a record that cannot be read is passed over
      // and not tried again.
      m_convertAt = at + total;
      const std::span<const std::uint8_t> packet(m_converting.data() + at, total);
      // The type sits right behind the 4-byte length. Records become a ZuDB, while packets of
      // other types are handed on as raw bytes with their 6-byte header.
      if (ReadInt16(packet.data() + 4) == PACKET_TYPE_DB) {
        auto db = std::make_shared<ZuDB>();
        int index = 0;
        if (!db->DeSerialize(packet, index)) {
          Log::Warning("ZuSocket: dropped a record packet that could not be read");
          // A dropped packet yields no event, so the search continues even when only one event was
          // asked for.
          continue;
        }
        m_events.push_back({std::move(db), {}});
      } else {
        m_events.push_back({nullptr, std::vector<std::uint8_t>(packet.begin(), packet.end())});
      }
      if (!all) return;
    }
    // One to three leftover bytes cannot hold a count. Skipping them lets the outer loop fetch the
    // next batch instead of spinning on them.
    if (m_convertAt + sizeof(std::uint32_t) > m_converting.size()) m_convertAt = m_converting.size();
  }
}

std::optional<ZuSocketEvent> ZuSocket::PopNextEvent() {
  // Events that GetEventCount has already converted go first, as they are older than anything
  // still in bytes.
  if (m_events.empty()) TakeFramed(false);
  if (m_events.empty()) return std::nullopt;
  ZuSocketEvent event = std::move(m_events.front());
  m_events.pop_front();
  return event;
}

int ZuSocket::GetEventCount() const {
  // Everything must be converted to get a true count, since unreadable records drop out on the
  // way. The cost is that all waiting records are then in memory together.
  TakeFramed(true);
  return static_cast<int>(m_events.size());
}

void ZuSocket::DeliverLines() {
  // One line at a time: the callback may write, close or take events meanwhile.
  while (OnTelnetStringReceivedEvent) {
    std::string line;
    {
      // Released before the callback runs, so the receiving thread is not blocked by it and the
      // callback may use this socket without a deadlock.
      std::lock_guard lock(m_eventLock);
      if (m_lines.empty()) return;
      line = std::move(m_lines.front());
      m_lines.pop_front();
    }
    auto callback = OnTelnetStringReceivedEvent;  // a copy: the callback may replace itself
    callback(line);
  }
}

// ---- receiving (the connection's thread) ----

bool ZuSocket::OnReceived(std::span<const std::uint8_t> bytes) {
  // Bytes go in as far as there is room; whatever a full buffer cannot frame is too large for it.
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    // Relaxed order is enough: while a connection runs, only its thread changes the position, and
    // the main thread resets it after that thread is gone.
    const int held = m_buffPos.load(std::memory_order_relaxed);
    const std::size_t room = static_cast<std::size_t>(kBufferSize - held);
    // Only a line still lacking its terminator can leave the buffer full. An unfinished packet
    // cannot, because ConsumePackets refuses totals above kBufferSize.
    if (room == 0) {
      Log::Error("Huge error, buffer is too small for this packet");
      return false;
    }
    const std::size_t count = std::min(room, bytes.size() - taken);
    std::memcpy(m_mainBuf.data() + held, bytes.data() + taken, count);
    m_buffPos.store(held + static_cast<int>(count), std::memory_order_relaxed);
    taken += count;
    // Framing after each piece frees room for the next, so one read may be larger than the buffer.
    if (!(m_lineMode.load(std::memory_order_relaxed) ? ConsumeLines(false) : ConsumePackets())) return false;
  }
  return true;
}

void ZuSocket::OnEnded(TcpEnd end, const std::string& reason) {
  if (end == TcpEnd::ReadError) Log::Error("Error reading from socket");
  // Leftover bytes are dealt with only when the peer closed. After other endings they stay until
  // the next Connect or SetSocket clears them.
  if (end != TcpEnd::PeerClosed) return;
  const int held = m_buffPos.load(std::memory_order_relaxed);
  if (held == 0) return;
  if (m_lineMode.load(std::memory_order_relaxed)) {
    ConsumeLines(true);  // the last line needs no terminator
  } else {
    Log::Warning("ZuSocket: the peer closed in the middle of a packet; " + std::to_string(held) +
                 " bytes of it were dropped");
    m_buffPos.store(0, std::memory_order_relaxed);
  }
  (void)reason;
}

bool ZuSocket::ConsumeLines(bool atEnd) {
  const int held = m_buffPos.load(std::memory_order_relaxed);
  const std::uint8_t* bytes = m_mainBuf.data();
  int start = 0;
  // The previous pass ended exactly on a terminator. If this one begins with another, as when CR
  // and LF arrive in separate reads, it belongs to the same line end and is skipped.
  if (m_joinTerminator && held > 0) {
    m_joinTerminator = false;
    if (IsTerminator(bytes[0])) start = 1;
  }
  std::vector<std::string> lines;
  for (int at = start; at < held; ++at) {
    if (!IsTerminator(bytes[at])) continue;
    // Decoding waits for the complete line, so a character split between two reads is whole by
    // now.
    lines.push_back(ApplyBackSpaces(DecodeUtf8(bytes + start, static_cast<std::size_t>(at - start))));
    int next = at + 1;
    // Two adjacent terminators of either kind count as one line end. In "ab\r\ncd\n" the first
    // line ends at 2 and `start` becomes 4. The last terminator is the final byte held, so its
    // possible partner is left to the next pass.
    if (next < held && IsTerminator(bytes[next]))
      ++next;
    else if (next == held)
      m_joinTerminator = true;
    start = next;
    at = next - 1;
  }
  // Without atEnd, an unfinished line stays in the buffer and is scanned again when more bytes
  // come.
  if (atEnd && start < held) {
    lines.push_back(ApplyBackSpaces(DecodeUtf8(bytes + start, static_cast<std::size_t>(held - start))));
    start = held;
  }
  if (!lines.empty()) {
    std::lock_guard lock(m_eventLock);
    for (std::string& line : lines) m_lines.push_back(std::move(line));
  }
  Compact(start);
  return true;
}

bool ZuSocket::ConsumePackets() {
  const int held = m_buffPos.load(std::memory_order_relaxed);
  const std::uint8_t* bytes = m_mainBuf.data();
  const bool wholePacket = m_wholePacketLength.load(std::memory_order_relaxed);
  // Whole packets are framed here and handed over as bytes, all of one read under one lock; the main thread
  // makes them events (records included) when it asks for them.
  bool framed = true;
  int at = 0;
  // Six bytes are the header: a 4-byte length and a 2-byte type.
  while (held - at >= 6) {
    const std::int32_t length = ReadInt32(bytes + at);
    // A 10-byte packet carries 10 when the length counts the whole packet and 4 when it counts
    // only what follows the header. The 64-bit sum keeps a length near the 32-bit maximum from
    // overflowing.
    const std::int64_t total = wholePacket ? std::int64_t(length) : std::int64_t(length) + 6;
    // Catches negative lengths and totals shorter than the header. With no usable length there is
    // no way to find where the next packet starts, so framing ends here.
    if (total < 6) {
      Log::Error("ZuSocket: a packet length of " + std::to_string(length) +
                 " cannot be framed; stopped receiving");
      framed = false;
      break;
    }
    if (total > kBufferSize) {
      Log::Error("Huge error, buffer is too small for this packet");
      framed = false;
      break;
    }
    // The rest of this packet has not arrived yet. Its beginning is kept for the next pass.
    if (held - at < total) break;
    const std::uint32_t size = static_cast<std::uint32_t>(total);
    const auto* sizeBytes = reinterpret_cast<const std::uint8_t*>(&size);
    // The size put in front lets TakeFramed split the batch without knowing which length
    // convention was in force.
    m_readyBytes.insert(m_readyBytes.end(), sizeBytes, sizeBytes + sizeof size);
    m_readyBytes.insert(m_readyBytes.end(), bytes + at, bytes + at + total);
    at += static_cast<int>(total);
  }
  // Runs even after a framing error, so complete packets ahead of the bad one are still delivered.
  if (!m_readyBytes.empty()) {
    std::lock_guard lock(m_eventLock);
    // When the main thread has taken everything, swapping avoids a copy. Otherwise the new packets
    // are appended behind the waiting ones to keep their order.
    if (m_framed.empty())
      m_framed.swap(m_readyBytes);
    else
      m_framed.insert(m_framed.end(), m_readyBytes.begin(), m_readyBytes.end());
    m_readyBytes.clear();
  }
  if (!framed) return false;
  Compact(at);
  return true;
}

void ZuSocket::Compact(int consumed) {
  const int held = m_buffPos.load(std::memory_order_relaxed);
  const int rest = held - consumed;
  if (consumed > 0 && rest > 0) {
    // Source and destination may overlap, which memcpy does not allow, hence the detour through a
    // second buffer. With 20 bytes held and 12 consumed, 8 move to the front and the position
    // becomes 8.
    std::memcpy(m_tempBuf.data(), m_mainBuf.data() + consumed, static_cast<std::size_t>(rest));
    std::memcpy(m_mainBuf.data(), m_tempBuf.data(), static_cast<std::size_t>(rest));
  }
  m_buffPos.store(rest, std::memory_order_relaxed);
}

VELORIA_REGISTER(ZuSocket, veloria::Behaviour) {
  using veloria::Value;
  using veloria::ValueType;
  type.Property("OnTelnetStringReceivedEvent", ValueType::Bool,
                [](const ZuSocket& s) { return Value(bool(s.OnTelnetStringReceivedEvent)); });
  type.Property("PACKET_TYPE_UNKNOWN", ValueType::Int, [](const ZuSocket&) { return Value(ZuSocket::PACKET_TYPE_UNKNOWN); });
  type.Property("PACKET_TYPE_DB", ValueType::Int, [](const ZuSocket&) { return Value(ZuSocket::PACKET_TYPE_DB); });
  type.Property("PACKET_TYPE_MOVE", ValueType::Int, [](const ZuSocket&) { return Value(ZuSocket::PACKET_TYPE_MOVE); });
  type.Property("_tcpClient", ValueType::Bool, [](const ZuSocket& s) { return Value(s._tcpClient != nullptr); });
  // Reading this property is not passive: GetEventCount converts all the packets waiting.
  type.Property("m_events", ValueType::Int, [](const ZuSocket& s) { return Value(s.GetEventCount()); });
  // A momentary value, since the receiving thread may change it at any time.
  type.Property("m_buffPos", ValueType::Int, [](const ZuSocket& s) { return Value(s.m_buffPos.load()); });
  type.Property("m_errorCode", ValueType::Int, [](const ZuSocket& s) { return Value(int(s.GetErrorCode())); });
  type.Field("_ipAddress", &ZuSocket::_ipAddress);
  type.Property("m_errorString", ValueType::String, [](const ZuSocket& s) { return Value(s.GetErrorString()); });
  type.Op("Connect", &ZuSocket::ConnectTo);
  type.Op("SocketKill", &ZuSocket::SocketKill);
  type.Op("IsConnected", &ZuSocket::IsConnected);
  type.Op("WriteString", &ZuSocket::WriteStringLine);
  type.Op("GetEventCount", &ZuSocket::GetEventCount);
  type.Op("GetIP", &ZuSocket::GetIP);
  type.Op("GetErrorCode", &ZuSocket::GetErrorCode);
  type.Op("GetErrorString", &ZuSocket::GetErrorString);
  type.Op("ResetErrors", &ZuSocket::ResetErrors);
  type.Op("SetLengthCountsWholePacket", &ZuSocket::SetLengthCountsWholePacket);
  type.Op("DeliverLines", &ZuSocket::DeliverLines);
}
