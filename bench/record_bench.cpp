// Keyed record costs: writing and reading a typical request record as a packet into a reused buffer, side by
// side with nlohmann's MessagePack of the same record, single fixed-width conversions, and typed lookups. Every benchmark reports heap allocations per iteration: the
// conversions and Serialize must allocate nothing; DeSerialize only the record's own pairs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "toolkit/record.h"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

// The replacement pair below is malloc/free on both sides; GCC cannot see that through the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Reports allocations per iteration of the loop that ran since construction.
class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state) : m_state(state), m_start(g_allocations.load()) {}
  ~AllocationCounter() {
    m_state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - m_start), benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& m_state;
  long long m_start;
};

// A record like the ones a web request carries, with a few vectors for the network path.
ZuDB RequestRecord() {
  ZuDB db("question", "What is the weather like on the island today?", "role", "user", "status", true);
  db.Set("msg", "ok");
  db.Set("volume", 0.8f);
  db.Set("retries", 3);
  db.Set("id", 123456789u);
  db.Set("slot", std::int16_t(4));
  db.Set("position", glm::vec3(1.5f, -2, 10));
  db.Set("cell", glm::ivec2(12, -7));
  return db;
}

void BM_SerializeRecord(benchmark::State& state) {
  const ZuDB db = RequestRecord();
  std::vector<std::uint8_t> buffer(102400);
  int written = 0;
  {
    AllocationCounter allocations(state);
    for (auto _ : state) {
      written = 0;
      db.Serialize(buffer, 1, written);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * written);
}
BENCHMARK(BM_SerializeRecord);

void BM_DeSerializeRecord(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(102400);
  int written = 0;
  RequestRecord().Serialize(buffer, 1, written);
  buffer.resize(written);
  ZuDB db;
  {
    AllocationCounter allocations(state);
    for (auto _ : state) {
      int index = 0;
      benchmark::DoNotOptimize(db.DeSerialize(buffer, index));
    }
  }
  state.SetBytesProcessed(state.iterations() * written);
}
BENCHMARK(BM_DeSerializeRecord);

// The same record as a JSON object, as a MessagePack writer would be handed it.
nlohmann::json RequestJson() {
  return {{"question", "What is the weather like on the island today?"},
          {"role", "user"},
          {"status", true},
          {"msg", "ok"},
          {"volume", 0.8f},
          {"retries", 3},
          {"id", 123456789u},
          {"slot", 4},
          {"position", {1.5f, -2.0f, 10.0f}},
          {"cell", {12, -7}}};
}

void BM_MsgPackWrite(benchmark::State& state) {
  const nlohmann::json json = RequestJson();
  std::vector<std::uint8_t> buffer;
  buffer.reserve(1024);
  {
    AllocationCounter allocations(state);
    for (auto _ : state) {
      buffer.clear();
      nlohmann::json::to_msgpack(json, buffer);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(buffer.size()));
}
BENCHMARK(BM_MsgPackWrite);

void BM_MsgPackRead(benchmark::State& state) {
  const std::vector<std::uint8_t> buffer = nlohmann::json::to_msgpack(RequestJson());
  {
    AllocationCounter allocations(state);
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::from_msgpack(buffer));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(buffer.size()));
}
BENCHMARK(BM_MsgPackRead);

void BM_ConversionsWriteAndRead(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(64);
  const glm::vec3 v(1, 2, 3);
  glm::vec3 back;
  std::int32_t number = 0;
  std::string text;
  text.reserve(64);  // the reader assigns into it; a reserved string keeps that allocation-free
  AllocationCounter allocations(state);
  for (auto _ : state) {
    int index = 0;
    ZuBinary::SerializeInt32(42, buffer, index);
    ZuBinary::SerializeVector3(v, buffer, index);
    ZuBinary::SerializeString("status", buffer, index);
    index = 0;
    ZuBinary::SerializeInt32(&number, buffer, index);
    ZuBinary::SerializeVector3(&back, buffer, index);
    ZuBinary::SerializeString(&text, buffer, index);
    benchmark::DoNotOptimize(number);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_ConversionsWriteAndRead);

void BM_TypedGetters(benchmark::State& state) {
  const ZuDB db = RequestRecord();
  AllocationCounter allocations(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.GetFloat("volume"));
    benchmark::DoNotOptimize(db.GetInt32("retries"));
    benchmark::DoNotOptimize(db.GetVector3("position"));
    benchmark::DoNotOptimize(db.GetBool("status"));
  }
}
BENCHMARK(BM_TypedGetters);

}  // namespace

int main(int argc, char** argv) {
  veloria::Log::SetEchoToStderr(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
