// Speed of the key-value store: single committed writes (one at a time and a run of 10,000), cached reads,
// and opening a store that holds 10,000 keys.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"

namespace {

namespace fs = std::filesystem;
using veloria::KeyValueStore;

// A store in a fresh temporary folder, removed afterwards.
class TempStore {
 public:
  TempStore() {
    veloria::Log::SetEchoToStderr(false);
    std::string pattern = (fs::temp_directory_path() / "veloria-store-bench-XXXXXX").string();
    // mkdtemp fills in the six X characters in place, so pattern must be a writable string, and
    // m_folder takes its text only after the call has made the folder.
    if (mkdtemp(pattern.data()) != nullptr) m_folder = pattern;
    store = KeyValueStore::Open(m_folder, nullptr);
  }
  ~TempStore() {
    // Close the store before deleting its files. Members are destroyed only after this body ends,
    // so without the reset the store would still be open during remove_all.
    store.reset();
    fs::remove_all(m_folder);
  }
  const fs::path& Folder() const { return m_folder; }
  std::unique_ptr<KeyValueStore> store;

 private:
  fs::path m_folder;
};

std::vector<std::string> Keys(int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back("player.slot" + std::to_string(i) + ".coins");
  return keys;
}

void BM_StoreSingleWrite(benchmark::State& state) {
  TempStore temp;
  const std::vector<std::string> keys = Keys(10000);
  int64_t i = 0;
  for (auto _ : state) {
    // The key index wraps, so the store stops growing at 10,000 keys while the value keeps rising:
    // write 10,000 goes back to slot 0 and replaces 0 with 10000.
    if (!temp.store->SetInt(keys[size_t(i % 10000)], i)) state.SkipWithError("write failed");
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSingleWrite);

void BM_StoreTenThousandWrites(benchmark::State& state) {
  const std::vector<std::string> keys = Keys(10000);
  for (auto _ : state) {
    // Each run gets a new, empty store, so every write adds a key. Making the store and removing
    // its folder both stay outside the measured time.
    state.PauseTiming();
    auto temp = std::make_unique<TempStore>();
    state.ResumeTiming();
    for (int64_t i = 0; i < 10000; ++i)
      if (!temp->store->SetInt(keys[size_t(i)], i)) state.SkipWithError("write failed");
    state.PauseTiming();
    temp.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreTenThousandWrites)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StoreReadInt(benchmark::State& state) {
  TempStore temp;
  const std::vector<std::string> keys = Keys(10000);
  for (size_t i = 0; i < keys.size(); ++i) temp.store->SetInt(keys[i], int64_t(i));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(temp.store->GetInt(keys[i], -1));
    // 7919 shares no factor with 10,000, so the jumps (0, 7919, 5838, ...) reach every key once
    // before any repeats, without reading neighbours in order.
    i = (i + 7919) % keys.size();
  }
}
BENCHMARK(BM_StoreReadInt);

void BM_StoreReadString(benchmark::State& state) {
  TempStore temp;
  temp.store->SetString("chat.key", std::string(64, 'k'));
  for (auto _ : state) benchmark::DoNotOptimize(temp.store->GetString("chat.key"));
}
BENCHMARK(BM_StoreReadString);

void BM_StoreOpenTenThousandKeys(benchmark::State& state) {
  TempStore temp;
  const std::vector<std::string> keys = Keys(10000);
  for (size_t i = 0; i < keys.size(); ++i) temp.store->SetInt(keys[i], int64_t(i));
  // Close the filled store so that the loop opens the folder afresh. temp stays alive because its
  // destructor deletes that folder.
  temp.store.reset();
  for (auto _ : state) {
    auto store = KeyValueStore::Open(temp.Folder(), nullptr);
    // Looking up the last key written checks that the contents were loaded. The store is also
    // closed within each timed pass.
    if (!store || !store->HasKey(keys.back())) state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_StoreOpenTenThousandKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
