// ZuSocket record packets over loopback: a peer thread writes a stream of small record packets, the socket's
// receive thread frames them and turns each into a record, and the main thread takes the events. Beside it,
// DeSerialize alone of the same record, so the cost per record can be compared with the conversion itself.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "toolkit/record.h"
#include "toolkit/socket.h"

namespace {

constexpr int kRecordsPerIteration = 10000;

// A small record, as a game peer sends many of.
ZuDB SmallRecord() {
  return ZuDB("id", 42, "position", glm::vec3(1.5f, -2, 10), "status", true, "name", "crate");
}

std::vector<std::uint8_t> RecordStream(int count) {
  std::vector<std::uint8_t> packet(256);
  int size = 0;
  SmallRecord().Serialize(packet, ZuSocket::PACKET_TYPE_DB, size);
  std::vector<std::uint8_t> stream;
  for (int i = 0; i < count; ++i) stream.insert(stream.end(), packet.begin(), packet.begin() + size);
  return stream;
}

void BM_SocketRecordsOnLoopback(benchmark::State& state) {
  veloria::Log::SetEchoToStderr(false);
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, 1);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  veloria::World world;
  ZuSocket& socket = world.CreateObject("Net").AddComponent<ZuSocket>();
  socket.Connect("127.0.0.1", ntohs(address.sin_port));
  const int peer = ::accept(listener, nullptr, nullptr);
  while (!socket.IsConnected()) std::this_thread::yield();

  const std::vector<std::uint8_t> stream = RecordStream(kRecordsPerIteration);
  for (auto _ : state) {
    std::thread sender([&] {
      for (std::size_t sent = 0; sent < stream.size();) {
        const ssize_t n = ::send(peer, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
      }
    });
    int taken = 0;
    while (taken < kRecordsPerIteration) {
      if (auto event = socket.PopNextEvent()) {
        benchmark::DoNotOptimize(event->m_db.get());
        ++taken;
      } else {
        std::this_thread::yield();
      }
    }
    sender.join();
  }
  state.SetItemsProcessed(state.iterations() * kRecordsPerIteration);
  state.counters["ns/record"] = benchmark::Counter(static_cast<double>(state.iterations() * kRecordsPerIteration),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  socket.SocketKill();
  ::close(peer);
  ::close(listener);
}
BENCHMARK(BM_SocketRecordsOnLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

// DeSerialize alone of the same packet, into a new record as the socket makes one per packet.
void BM_DeSerializeSmallRecord(benchmark::State& state) {
  std::vector<std::uint8_t> packet(256);
  int size = 0;
  SmallRecord().Serialize(packet, ZuSocket::PACKET_TYPE_DB, size);
  packet.resize(static_cast<std::size_t>(size));
  for (auto _ : state) {
    auto db = std::make_shared<ZuDB>();
    int index = 0;
    benchmark::DoNotOptimize(db->DeSerialize(packet, index));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeSerializeSmallRecord);

}  // namespace

BENCHMARK_MAIN();
