// ZuSocket against real peers on 127.0.0.1: a plain POSIX peer written here, and the engine's own listener for
// adopted connections. Lines with CR/LF and split reads, raw and record packets arriving in pieces and several
// at once, lengths that cannot be framed, packets too large for the buffer, a record packet that claims more
// than it holds, a peer that closes mid-packet, a refused connection, two sockets talking, and writing while
// not connected. Events and lines are always taken on the main thread, stepping a small world.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/net/tcp.h"
#include "toolkit/record.h"
#include "toolkit/socket.h"

using namespace veloria;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Serialize writes from index on and moves index past what it wrote, so afterwards it is the
// packet's size and the buffer is cut to it. The record has to fit in 4096 bytes.
Bytes Packet(const ZuDB& db) {
  Bytes buffer(4096);
  int index = 0;
  db.Serialize(buffer, ZuSocket::PACKET_TYPE_DB, index);
  buffer.resize(static_cast<std::size_t>(index));
  return buffer;
}

// A packet of any type with the length field counting the bytes after the type field.
Bytes RawPacket(std::int16_t type, const Bytes& body) {
  // The header is six bytes, low byte first: four for the length, two for the type. A body of {1,
  // 2, 3, 4} gives 4, 0, 0, 0, the two type bytes and the body, ten bytes in all.
  const std::int32_t length = static_cast<std::int32_t>(body.size());
  Bytes out = {std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16), std::uint8_t(length >> 24),
               std::uint8_t(type), std::uint8_t(type >> 8)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Keeps every engine-log entry and whether each reached its handler on the main thread.
class LogCapture {
 public:
  LogCapture() {
    Log::SetEchoToStderr(false);
    // Keeps entries from here until the object is destroyed, so a test creates it before the step
    // whose messages it looks for.
    m_id = Log::Subscribe([this](const LogEntry& e) {
      if (!Log::IsMainThread()) offMainThread = true;
      entries.push_back(e);
    });
  }
  ~LogCapture() { Log::Unsubscribe(m_id); }
  bool Has(std::string_view text) const {
    for (const LogEntry& e : entries)
      if (e.text.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<LogEntry> entries;
  bool offMainThread = false;

 private:
  LogSubscription m_id;
};

// A POSIX TCP peer: listens on an ephemeral loopback port and serves the one connection it accepts, or
// connects out to a port.
class Peer {
 public:
  // The port is left at 0, so the system picks a free one and getsockname reads it back. Listening
  // starts here, so a socket can connect to this port before Accept is called.
  Peer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 4);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~Peer() {
    CloseConnection();
    if (m_listen >= 0) ::close(m_listen);
  }
  int Port() const { return m_port; }
  // Waits up to 5 seconds for a connection, so one that does not come fails the test instead of
  // blocking it in accept.
  bool Accept() {
    pollfd in{m_listen, POLLIN, 0};
    if (::poll(&in, 1, 5000) <= 0) return false;
    m_fd = ::accept(m_listen, nullptr, nullptr);
    NoDelay();
    return m_fd >= 0;
  }
  bool ConnectTo(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    NoDelay();
    return ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  void Send(const Bytes& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns writing to a
      // closed connection into an error return; without it the signal would end the test program.
      const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }
  // Reads exactly count bytes (fewer when the connection ends or nothing comes for 5 s).
  Bytes Receive(std::size_t count) const {
    Bytes out(count);
    std::size_t got = 0;
    while (got < count) {
      pollfd in{m_fd, POLLIN, 0};
      if (::poll(&in, 1, 5000) <= 0) break;
      const ssize_t n = ::recv(m_fd, out.data() + got, count - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // Cut to what really arrived, so a comparison with the expected bytes fails on a short read
    // instead of meeting trailing zeros.
    out.resize(got);
    return out;
  }
  // True once the other side has closed (a read of 0 bytes within 5 s).
  bool SeesClose() const {
    pollfd in{m_fd, POLLIN, 0};
    std::uint8_t byte;
    // Takes one byte off the stream, so it gives false while unread data is still waiting; a read
    // of 0 bytes is the orderly end of the connection.
    return ::poll(&in, 1, 5000) > 0 && ::recv(m_fd, &byte, 1, 0) == 0;
  }
  void CloseConnection() {
    if (m_fd >= 0) ::close(m_fd);
    // Marks the connection as gone, so that the destructor does not close the same descriptor
    // number a second time.
    m_fd = -1;
  }

 private:
  void NoDelay() const {
    // Turns off the gathering of small writes, so that a chunk of a few bytes leaves at once.
    // Tests that cut packets into pieces depend on it.
    int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  int m_listen = -1;
  int m_fd = -1;
  int m_port = 0;
};

class ZuSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    socket = &world.CreateObject("Net").AddComponent<ZuSocket>();
  }

  // Steps the world (the main thread takes events there) until the condition holds or 5 s pass.
  bool StepUntil(const std::function<bool()>& condition) {
    // The condition is looked at after a step, so at least one step is made even when it already
    // holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      world.Step(1.0 / 60);
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Connects the socket to a fresh peer and waits until both sides are up.
  void ConnectToPeer() {
    // Connect merely starts the attempt. The peer accepts it, and stepping then lets the socket
    // become connected.
    ASSERT_TRUE(socket->Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(StepUntil([&] { return socket->IsConnected(); }));
  }
  // Sends the chunks one by one, each only after the socket holds everything sent before it, so that every
  // chunk is a read of its own; `held` is what the socket keeps after each chunk.
  void SendInReads(const std::vector<Bytes>& chunks, const std::vector<int>& held) {
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      peer.Send(chunks[i]);
      // m_buffPos is the number of bytes held as an unfinished packet or line. Waiting for the
      // exact value before the next send keeps two chunks from melting into one read.
      ASSERT_TRUE(StepUntil([&] { return socket->m_buffPos.load() == held[i]; }))
          << "after chunk " << i << " holding " << socket->m_buffPos.load();
    }
  }
  std::vector<std::shared_ptr<ZuDB>> Records() {
    // Takes the queue down to empty. A raw packet has no record, so it would appear here as a null
    // entry.
    std::vector<std::shared_ptr<ZuDB>> out;
    while (auto event = socket->PopNextEvent()) out.push_back(event->m_db);
    return out;
  }

  World world;
  ZuSocket* socket = nullptr;
  Peer peer;
};

TEST_F(ZuSocketTest, LineModeCutsLinesAcrossReadsOnTheMainThread) {
  struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    // For example "ab" leaves 2 bytes waiting for a terminator, and "c\n" then completes the line
    // and leaves 0.
    std::vector<int> held;  // bytes left after each chunk
    std::vector<std::string> lines;
  };
  // A run of CR and LF counts as one terminator, even when split over two reads, so no empty lines
  // come out. A backspace does not take the first character of a line: "a\b" stays "a". Half a
  // UTF-8 character is held until the rest arrives, and a byte that cannot be UTF-8 becomes the
  // replacement character.
  const std::vector<Case> cases = {
      {"CR LF in one read", {Text("ab\r\ncd\n")}, {0}, {"ab", "cd"}},
      {"a line over two reads", {Text("ab"), Text("c\n")}, {2, 0}, {"abc"}},
      {"an empty line joins the terminator", {Text("x\n\ny\n")}, {0}, {"x", "y"}},
      {"CR and LF in two reads", {Text("ab\r"), Text("\ncd\n")}, {0, 0}, {"ab", "cd"}},
      {"backspaces", {Text("abc\b\b\na\b\n")}, {0}, {"a", "a"}},
      {"UTF-8 split inside a character", {Text("h\xC3"), Text("\xA9!\r\n")}, {2, 0}, {"h\xC3\xA9!"}},
      {"ill-formed UTF-8", {Text("a\xFF" "b\n")}, {0}, {"a\xEF\xBF\xBD" "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    bool offMainThread = false;
    // Setting this handler puts the socket into line mode. It is set anew for each case because it
    // captures that case's local variables.
    socket->OnTelnetStringReceivedEvent = [&](const std::string& line) {
      if (!Log::IsMainThread()) offMainThread = true;
      lines.push_back(line);
    };
    Peer fresh;
    ASSERT_TRUE(socket->Connect("127.0.0.1", fresh.Port()));
    ASSERT_TRUE(fresh.Accept());
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      fresh.Send(c.chunks[i]);
      // The number of lines is demanded after the last chunk, since earlier ones may leave a line
      // open. Both conditions are needed there: the buffer can be empty before the main thread has
      // been handed the lines.
      const std::size_t linesDue = i + 1 == c.chunks.size() ? c.lines.size() : 0;
      ASSERT_TRUE(StepUntil([&] { return socket->m_buffPos.load() == c.held[i] && lines.size() >= linesDue; }));
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_FALSE(offMainThread);
    EXPECT_EQ(socket->GetEventCount(), 0);
  }
}

TEST_F(ZuSocketTest, LineModeHandsOverTheLastLineWhenThePeerCloses) {
  std::vector<std::string> lines;
  socket->OnTelnetStringReceivedEvent = [&](const std::string& line) { lines.push_back(line); };
  ConnectToPeer();
  peer.Send(Text("one\ntwo"));
  // Of "one\ntwo" the first line is delivered and the 3 bytes of "two" are held for a terminator
  // that does not come; the close then completes the line.
  ASSERT_TRUE(StepUntil([&] { return lines.size() == 1 && socket->m_buffPos.load() == 3; }));
  peer.CloseConnection();
  ASSERT_TRUE(StepUntil([&] { return lines.size() == 2 && !socket->IsConnected(); }));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

// No line handler is set here, so the socket treats the stream as packets.
TEST_F(ZuSocketTest, RawPacketsInPiecesAndSeveralInOneRead) {
  ConnectToPeer();
  const Bytes ten = RawPacket(ZuSocket::PACKET_TYPE_MOVE, {1, 2, 3, 4});
  ASSERT_EQ(ten.size(), 10u);
  // Seven bytes are the whole header and one byte of the body. The length is then known, but the
  // packet must wait for its last three bytes.
  SendInReads({Bytes(ten.begin(), ten.begin() + 7), Bytes(ten.begin() + 7, ten.end())}, {7, 0});
  ASSERT_TRUE(StepUntil([&] { return socket->GetEventCount() == 1; }));
  auto event = socket->PopNextEvent();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->m_db, nullptr);
  EXPECT_EQ(event->m_raw, ten) << "all of its bytes, length field included";

  // The second packet has no body: six bytes of header with length 0 are a complete packet and
  // make an event of their own.
  const Bytes first = RawPacket(5, {9}), second = RawPacket(ZuSocket::PACKET_TYPE_UNKNOWN, {});
  peer.Send(Join({first, second}));
  ASSERT_TRUE(StepUntil([&] { return socket->GetEventCount() == 2; }));
  EXPECT_EQ(socket->PopNextEvent()->m_raw, first);
  EXPECT_EQ(socket->PopNextEvent()->m_raw, second);
  EXPECT_FALSE(socket->PopNextEvent());
}

TEST_F(ZuSocketTest, RecordPacketsArriveInPiecesAndSeveralAtOnce) {
  ConnectToPeer();
  ZuDB a("question", "Where is the camp?", "retries", 3, "position", glm::vec3(1, 2, 3));
  ZuDB b("status", true, "cell", glm::ivec2(-4, 7));
  ZuDB empty;
  const Bytes stream = Join({Packet(a), Packet(b), Packet(empty), Packet(a)});
  // Five-byte pieces: packets are cut everywhere, headers included; the last pieces carry several at once.
  for (std::size_t at = 0; at < stream.size(); at += 5) {
    // The last piece is shorter when the size is not a multiple of five, hence the min.
    peer.Send(Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + 5)));
    // Pauses during the first 60 bytes give the socket time to read them piece by piece. After
    // that the pieces come without a pause, so that several packets can share a read.
    if (at < 60) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(StepUntil([&] { return socket->GetEventCount() == 4; }));
  const auto records = Records();
  ASSERT_EQ(records.size(), 4u);
  for (const auto& db : records) ASSERT_NE(db, nullptr);
  EXPECT_EQ(records[0]->GetDictionary().size(), 3u);
  EXPECT_EQ(records[0]->GetString("question"), "Where is the camp?");
  EXPECT_EQ(records[0]->GetInt32("retries"), 3);
  EXPECT_EQ(records[0]->GetVector3("position"), glm::vec3(1, 2, 3));
  EXPECT_TRUE(records[1]->GetBool("status"));
  EXPECT_EQ(records[1]->GetVector2Int("cell"), glm::ivec2(-4, 7));
  EXPECT_TRUE(records[2]->GetDictionary().empty());
  // The same record sent again after an empty one has to read alike, which shows that nothing of
  // the packets in between was carried over.
  EXPECT_EQ(records[3]->ToString(), records[0]->ToString());
  EXPECT_EQ(socket->m_buffPos.load(), 0);
}

TEST_F(ZuSocketTest, ARecordPacketThatClaimsMoreThanItHoldsIsDroppedAndTheNextOneIsIntact) {
  LogCapture log;
  ConnectToPeer();
  Bytes liar = Packet(ZuDB("a", 1));
  // Byte 6 is the first one after the header, the low byte of the number of pairs. The length
  // field stays correct, so the end of the packet is still known and the next one can be read.
  liar[6] = 2;  // two pairs claimed, one present: the second would be read from the next packet
  const Bytes honest = Packet(ZuDB("b", 2));
  peer.Send(Join({liar, honest}));
  // Waits for both, since the one queued event must be the good packet and the log entry must
  // belong to the dropped one.
  ASSERT_TRUE(StepUntil([&] { return socket->GetEventCount() == 1 && log.Has("dropped a record packet"); }));
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->GetDictionary().size(), 1u);
  EXPECT_EQ(records[0]->GetInt32("b"), 2);
  EXPECT_TRUE(socket->IsConnected()) << "framing was never lost";
  EXPECT_FALSE(log.offMainThread);
}

TEST_F(ZuSocketTest, PoppingOneAtATimeKeepsTheOrderOfRecordsRawPacketsAndDroppedOnes) {
  LogCapture log;
  ConnectToPeer();
  Bytes liar = Packet(ZuDB("a", 1));
  liar[6] = 2;
  const Bytes raw = RawPacket(5, {7, 7});
  Bytes burst;
  for (int i = 0; i < 200; ++i) {
    // Packet 50 is the bad one, those whose number ends in 3 are raw, and the others are records
    // carrying their own number, so the order can be read off the results.
    const Bytes packet = i == 50 ? liar : i % 10 == 3 ? raw : Packet(ZuDB("n", i));
    burst.insert(burst.end(), packet.begin(), packet.end());
  }
  peer.Send(burst);
  // Popped as they come, with a count taken now and then in between: every good packet once, in order.
  std::vector<int> seen;
  ASSERT_TRUE(StepUntil([&] {
    while (auto event = socket->PopNextEvent()) {
      // A raw packet has no number and is noted as -1.
      seen.push_back(event->m_db ? event->m_db->GetInt32("n") : -1);
      if (!event->m_db) EXPECT_EQ(event->m_raw, raw);
      // Taking the count between pops must not lose, repeat or reorder events.
      if (seen.size() % 37 == 0) socket->GetEventCount();
    }
    // 200 packets were sent and one of them is dropped.
    return seen.size() == 199;
  }));
  std::vector<int> expected;
  for (int i = 0; i < 200; ++i)
    if (i != 50) expected.push_back(i % 10 == 3 ? -1 : i);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(log.Has("dropped a record packet"));
  EXPECT_FALSE(socket->PopNextEvent());
}

TEST_F(ZuSocketTest, LengthsThatCannotBeFramedStopReceivingWithAnError) {
  struct Case {
    const char* name;
    // Selects what the length field counts: the whole packet with its header, or the bytes after
    // the type field.
    bool wholePacket;
    Bytes bytes;
    const char* message;
  };
  // Four FF bytes are -1 as a signed length. A whole packet cannot be shorter than its own 6-byte
  // header, so 3 and 0 are refused. F0 90 01 00 is 102640, and that error has to come from the
  // header alone, as no body is sent.
  const std::vector<Case> cases = {
      {"negative body length", false, {0xFF, 0xFF, 0xFF, 0xFF, 2, 0}, "cannot be framed"},
      {"whole-packet length below 6", true, {3, 0, 0, 0, 2, 0}, "cannot be framed"},
      {"whole-packet length 0", true, {0, 0, 0, 0, 2, 0, 0, 0}, "cannot be framed"},
      {"longer than the buffer", false, {0xF0, 0x90, 0x01, 0, 2, 0}, "Huge error, buffer is too small for this packet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Peer fresh;
    // Set before connecting, so that the first header is already read by this rule.
    socket->SetLengthCountsWholePacket(c.wholePacket);
    ASSERT_TRUE(socket->Connect("127.0.0.1", fresh.Port()));
    ASSERT_TRUE(fresh.Accept());
    // Without this wait the next condition would hold before the connection was even up, and the
    // case would prove nothing.
    ASSERT_TRUE(StepUntil([&] { return socket->IsConnected(); }));
    fresh.Send(c.bytes);
    ASSERT_TRUE(StepUntil([&] { return !socket->IsConnected(); })) << "the receive loop stops at once";
    EXPECT_TRUE(log.Has(c.message));
    EXPECT_EQ(socket->GetEventCount(), 0);
  }
}

TEST_F(ZuSocketTest, WholePacketLengthsCanBeRead) {
  socket->SetLengthCountsWholePacket(true);
  ConnectToPeer();
  Bytes record = Packet(ZuDB("k", 7));
  // The record packet has 18 bytes and its length field says 12. The new value still fits in the
  // low byte, so the other three stay 0.
  record[0] = static_cast<std::uint8_t>(record.size());  // the whole packet, header included
  const Bytes raw = {8, 0, 0, 0, 2, 0, 0xAB, 0xCD};
  peer.Send(Join({record, raw}));
  ASSERT_TRUE(StepUntil([&] { return socket->GetEventCount() == 2; }));
  EXPECT_EQ(socket->PopNextEvent()->m_db->GetInt32("k"), 7);
  EXPECT_EQ(socket->PopNextEvent()->m_raw, raw);
}

TEST_F(ZuSocketTest, APeerClosingMidPacketLeavesNoEvent) {
  LogCapture log;
  ConnectToPeer();
  const Bytes packet = Packet(ZuDB("question", "half"));
  peer.Send(Bytes(packet.begin(), packet.begin() + 9));
  // All nine bytes, the header and three more, must have been read before the close, so that the
  // socket really is inside a packet when the connection ends.
  ASSERT_TRUE(StepUntil([&] { return socket->m_buffPos.load() == 9; }));
  peer.CloseConnection();
  ASSERT_TRUE(StepUntil([&] { return !socket->IsConnected() && log.Has("in the middle of a packet"); }));
  EXPECT_EQ(socket->GetEventCount(), 0);
  // The end of the connection is logged but does not set an error code, even in the middle of a
  // packet.
  EXPECT_EQ(socket->GetErrorCode(), ZuSocket::NONE);
}

TEST_F(ZuSocketTest, ARefusedConnectionIsAnError) {
  LogCapture log;
  int refusedPort = 0;
  {
    Peer closed;  // its port is free again once it closes
    refusedPort = closed.Port();
  }
  // Still true: the attempt was started, and its failure shows up later through the error code.
  EXPECT_TRUE(socket->Connect("127.0.0.1", refusedPort));
  ASSERT_TRUE(StepUntil([&] { return socket->GetErrorCode() == ZuSocket::FAILED_TO_CONNECT; }));
  EXPECT_EQ(socket->GetErrorString(), "Failed to connect, server may be down. ");
  EXPECT_FALSE(socket->IsConnected());
  EXPECT_TRUE(log.Has("ConnectCallback: "));
  socket->ResetErrors();
  EXPECT_EQ(socket->GetErrorCode(), ZuSocket::NONE);
  EXPECT_EQ(socket->GetErrorString(), "");

  // These fail before any attempt is made: an empty host, port 0 and a port above 65535. Connect
  // itself returns false for them.
  const std::vector<std::pair<std::string, int>> refusedAtOnce = {{"", 80}, {"127.0.0.1", 0}, {"127.0.0.1", 70000}};
  for (const auto& [host, port] : refusedAtOnce) EXPECT_FALSE(socket->Connect(host, port)) << host << ":" << port;
  EXPECT_TRUE(log.Has("ZuSocket connect: "));
}

TEST_F(ZuSocketTest, WritesGoOutInTheFormTheyAreGiven) {
  ConnectToPeer();
  socket->WriteString("h\xC3\xA9llo\n");
  // Seven bytes for six characters, as é takes two in UTF-8.
  EXPECT_EQ(peer.Receive(7), Text("h\xC3\xA9llo\n"));

  const Bytes mine = {10, 20, 30, 40, 50};
  // Start position and count: from position 1 three bytes go out, 20, 30 and 40.
  socket->WriteBuffer(1, 3, mine);
  EXPECT_EQ(peer.Receive(3), (Bytes{20, 30, 40}));

  const ZuDB record("a", 5);
  socket->WritePacket(record);
  // Length 12: the bytes after the type field.
  EXPECT_EQ(peer.Receive(18), (Bytes{0x0C, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0x61, 0x09, 5, 0, 0, 0}));
  // Without a buffer argument the bytes come from the one WritePacket filled, so this repeats the
  // first 8 bytes of the packet just sent.
  socket->WriteBuffer(0, 8);  // the shared packet buffer still holds that packet
  EXPECT_EQ(peer.Receive(8), (Bytes{0x0C, 0, 0, 0, 1, 0, 1, 0}));

  LogCapture log;
  // Position 3 plus 3 bytes is 6, one more than the buffer has. The request is refused as a whole
  // and not shortened.
  socket->WriteBuffer(3, 3, mine);  // runs past the end: nothing goes out
  socket->WriteBuffer(-1, 2, mine);
  EXPECT_TRUE(log.Has("cannot send 3 bytes from position 3"));
  socket->WriteString("!");
  // The next byte to arrive is the "!", which proves that nothing of the two refused writes went
  // out and that the connection still works.
  EXPECT_EQ(peer.Receive(1), Text("!"));
}

TEST_F(ZuSocketTest, WritingWhileNotConnectedSendsNothing) {
  LogCapture log;
  socket->WriteString("x");
  socket->WriteBuffer(0, 1, Bytes{1});
  socket->WritePacket(ZuDB("a", 1));
  int notConnected = 0;
  for (const LogEntry& e : log.entries) notConnected += e.text == "Can't send string, not connected to socket";
  // The three ways of writing share the same check and message, so the text speaks of a string for
  // buffers and packets too.
  EXPECT_EQ(notConnected, 3);
}

TEST_F(ZuSocketTest, AnAcceptedConnectionIsAdoptedAndTwoSocketsTalk) {
  TcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  ASSERT_TRUE(socket->Connect("127.0.0.1", listener.Port()));
  auto accepted = listener.Accept(5000);
  ASSERT_TRUE(accepted);
  ZuSocket& server = world.CreateObject("Server").AddComponent<ZuSocket>();
  // Ownership of the accepted connection moves into the socket, which counts as connected at once,
  // with no step in between. The connecting side still needs steps before it does.
  server.SetSocket(std::move(accepted));
  EXPECT_EQ(server.GetIP(), "127.0.0.1");
  EXPECT_TRUE(server.IsConnected());
  ASSERT_TRUE(StepUntil([&] { return socket->IsConnected(); }));

  socket->WritePacket(ZuDB("question", "ready?", "rotation", glm::quat(1, 0, 0, 0)));
  ASSERT_TRUE(StepUntil([&] { return server.GetEventCount() == 1; }));
  auto question = server.PopNextEvent();
  EXPECT_EQ(question->m_db->GetString("question"), "ready?");
  server.WritePacket(ZuDB("status", true));
  ASSERT_TRUE(StepUntil([&] { return socket->GetEventCount() == 1; }));
  EXPECT_TRUE(socket->PopNextEvent()->m_db->GetBool("status"));

  server.SocketKill();
  // Killing the socket also forgets the remote address.
  EXPECT_EQ(server.GetIP(), "");
  EXPECT_FALSE(server.IsConnected());
  ASSERT_TRUE(StepUntil([&] { return !socket->IsConnected(); })) << "the other side sees the close";
}

TEST_F(ZuSocketTest, ConnectingAgainLeavesTheOldConnectionBehind) {
  ConnectToPeer();
  peer.Send(RawPacket(2, {1}));
  // This event is left in the queue on purpose, so that the later check for an empty queue has
  // something to find.
  ASSERT_TRUE(StepUntil([&] { return socket->GetEventCount() == 1; }));
  peer.Send(RawPacket(2, {1, 2, 3}));  // a packet's first half from the old peer
  Peer second;
  ASSERT_TRUE(socket->Connect("127.0.0.1", second.Port()));
  // Checked before any step: connecting again drops what the old connection had delivered, within
  // the call itself.
  EXPECT_EQ(socket->GetEventCount(), 0) << "a new, empty queue";
  EXPECT_TRUE(peer.SeesClose());
  ASSERT_TRUE(second.Accept());
  second.Send(RawPacket(2, {7}));
  ASSERT_TRUE(StepUntil([&] { return socket->GetEventCount() == 1; }));
  // The event is the new peer's packet; bytes still on their way from the old one must not reach
  // the new queue or shift its framing.
  EXPECT_EQ(socket->PopNextEvent()->m_raw, RawPacket(2, {7}));
}

TEST_F(ZuSocketTest, DestroyingTheBehaviourClosesTheConnection) {
  ConnectToPeer();
  Destroy(&socket->Object());
  // Destruction is carried out by the step, and the peer then sees the connection end without an
  // explicit SocketKill.
  world.Step(1.0 / 60);
  EXPECT_TRUE(peer.SeesClose());
}

TEST(ZuSocketTextTest, BackSpaces) {
  // A backspace takes one whole character, so é goes with both its bytes. The first character of a
  // line stays: "abc" with two backspaces and "a" with one both give "a". A backspace with nothing
  // before it just disappears.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc\b\b", "a"}, {"a\b", "a"}, {"\b", ""}, {"ab\bc", "ac"}, {"h\xC3\xA9\b", "h"}, {"abc", "abc"}};
  for (const auto& [line, expected] : cases) EXPECT_EQ(ZuSocket::ApplyBackSpaces(line), expected) << line;
}

}  // namespace
