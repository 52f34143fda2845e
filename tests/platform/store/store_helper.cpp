// A second process for the key-value store's tests. It sets and prints values, or writes an endless stream of
// integer keys and prints each index once the write of it has returned, until it is killed.
//
//   test_platform_store_helper set <folder> <kind>:<key>=<value>...   kind is i, f or s
//   test_platform_store_helper print <folder> <kind>:<key>...         one line per key: the value or (absent)
//   test_platform_store_helper stream <folder> <first>                key k<i> = 3i+1 for i = first, first+1...
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"

namespace {

using veloria::KeyValueStore;

bool Set(KeyValueStore& store, std::string_view item) {
  const size_t equals = item.find('=');
  if (item.size() < 2 || item[1] != ':' || equals == std::string_view::npos) return false;
  const std::string_view key = item.substr(2, equals - 2), value = item.substr(equals + 1);
  switch (item[0]) {
    case 'i': return store.SetInt(key, std::strtoll(std::string(value).c_str(), nullptr, 10));
    case 'f': return store.SetFloat(key, std::strtof(std::string(value).c_str(), nullptr));
    case 's': return store.SetString(key, value);
  }
  return false;
}

void Print(const KeyValueStore& store, std::string_view item) {
  const std::string_view key = item.substr(2);
  if (!store.HasKey(key)) {
    std::printf("(absent)\n");
    return;
  }
  if (item[0] == 'i') {
    std::printf("%lld\n", static_cast<long long>(store.GetInt(key)));
  } else if (item[0] == 'f') {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, store.GetFloat(key)).ptr;
    std::printf("%.*s\n", static_cast<int>(end - text), text);
  } else {
    std::printf("%s\n", store.GetString(key).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  veloria::Log::SetEchoToStderr(true);
  const std::string_view command = argv[1];
  std::string error;
  auto store = KeyValueStore::Open(argv[2], &error);
  if (!store) return 3;
  if (command == "set") {
    for (int i = 3; i < argc; ++i)
      if (!Set(*store, argv[i])) return 2;
  } else if (command == "print") {
    for (int i = 3; i < argc; ++i) Print(*store, argv[i]);
  } else if (command == "stream" && argc == 4) {
    for (long long i = std::atoll(argv[3]); i < 10'000'000; ++i) {
      std::string key = "k";
      key += std::to_string(i);
      if (!store->SetInt(key, 3 * i + 1)) return 2;
      std::printf("%lld\n", i);
      std::fflush(stdout);
    }
  } else {
    return 64;
  }
  return 0;
}
