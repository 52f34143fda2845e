// Fuzz target for reading record packets. Any bytes must be read or refused without touching memory outside
// the buffer, leaking or undefined behaviour, and without an exception escaping; what a packet reads back
// into must write out and read back, settling on one packet that reads and writes to the same bytes.
// Packets that follow each other in one buffer are read in turn, as the network receive path does.
//
// Run with a corpus folder; `--write-seeds=<folder>` first fills the folder with well-formed and broken
// packets of every kind and exits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "toolkit/record.h"

namespace {

std::vector<std::uint8_t> Packet(const ZuDB& db, int packetType = 1) {
  std::vector<std::uint8_t> bytes(4096);
  int index = 0;
  db.Serialize(bytes, packetType, index);
  bytes.resize(index);
  return bytes;
}

void WriteSeeds(const std::string& folder) {
  glm::quat q;
  q.x = 0.1f, q.y = 0.2f, q.z = 0.3f, q.w = 0.9f;
  ZuDB all("f", 1.5f, "s", "text \xC3\xA9", "v2", glm::vec2(1, 2), "v3", glm::vec3(1, 2, 3), "u", 7u);
  all.Set("i", -5);
  all.Set("h", std::int16_t(-2));
  all.Set("vi", glm::ivec2(-1, 1));
  all.Set("b", true);
  all.Set("q", q);
  all.Set("", "");

  std::vector<std::vector<std::uint8_t>> seeds = {Packet(ZuDB()), Packet(ZuDB("a", 5)), Packet(all)};
  std::vector<std::uint8_t> twoPackets = Packet(ZuDB("question", "hi", "role", "user"));
  const std::vector<std::uint8_t> second = Packet(ZuDB("status", true), 2);
  twoPackets.insert(twoPackets.end(), second.begin(), second.end());
  seeds.push_back(twoPackets);
  std::vector<std::uint8_t> badTag = Packet(ZuDB("a", 5, "b", 6));
  badTag[badTag.size() - 5] = 7;
  seeds.push_back(badTag);
  seeds.push_back({0x02, 0, 0, 0, 0x01, 0, 0xFF, 0xFF});                                  // count 0xFFFF
  seeds.push_back({0, 0, 0, 0, 1, 0, 1, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x61, 0x0C, 0x01});     // negative key count
  seeds.push_back({0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0x61, 0x02, 0x10, 0, 0, 0, 0x68});  // string runs past
  seeds.push_back({0, 0, 0, 0, 1, 0, 1, 0, 3, 0, 0, 0, 0xED, 0xA0, 0x80, 0x0C, 0x01});     // ill-formed UTF-8
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(folder + "/seed" + std::to_string(i), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
  }
}

// Writes the record and reads the packet back, twice. The first packet may differ from the second: text is
// carried as 7-bit ASCII, so two keys that differ only outside ASCII become one. From then on the packet is
// a fixed point: reading and writing it again gives the very same bytes.
std::vector<std::uint8_t> WriteRead(const ZuDB& db, size_t capacity, ZuDB& back) {
  std::vector<std::uint8_t> packet(capacity);
  int written = 0;
  db.Serialize(packet, 1, written);
  packet.resize(written);
  int read = 0;
  if (!back.DeSerialize(packet, read) || read != written) std::abort();
  return packet;
}

void CheckRoundTrip(const ZuDB& db, size_t inputSize) {
  // What was read never writes out larger than the bytes it came from, plus an empty string's count.
  ZuDB once, twice, thrice;
  const std::vector<std::uint8_t> first = WriteRead(db, inputSize + 16, once);
  const std::vector<std::uint8_t> second = WriteRead(once, first.size(), twice);
  const std::vector<std::uint8_t> third = WriteRead(twice, second.size(), thrice);
  if (second != third) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  veloria::Log::SetEchoToStderr(false);
  constexpr std::string_view kSeeds = "--write-seeds=";
  for (int i = 1; i < *argc; ++i) {
    const std::string_view arg = (*argv)[i];
    if (arg.substr(0, kSeeds.size()) == kSeeds) {
      WriteSeeds(std::string(arg.substr(kSeeds.size())));
      std::exit(0);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // An exactly sized copy, so any read past the end lands in the sanitizer's red zone.
  const std::vector<std::uint8_t> bytes(data, data + size);
  int index = 0;
  for (int packet = 0; packet < 8; ++packet) {
    const int start = index;
    ZuDB db("stale", 1);
    const bool ok = db.DeSerialize(bytes, index);
    if (index < start || index > static_cast<int>(size)) std::abort();
    (void)db.ToString();
    CheckRoundTrip(db, size - start);
    if (!ok || index == start || index == static_cast<int>(size)) break;
  }
  return 0;
}
