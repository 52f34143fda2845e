// The persistent key-value store: integers, floats and strings by key, kept in one SQLite file in a folder of
// the user's (the chat-service key lives here, so the file is readable by its owner only). Every value is
// loaded into memory when the store opens, so a read is a map lookup; every write goes straight through to the
// file and is committed before the setter returns, so a value that was set survives the process being killed
// at any moment. A file that is not one of ours, or one that fails SQLite's quick check, is refused and left
// exactly as it is (no write, no side file); so is anything at the path that is not a regular file (a FIFO is
// never opened). A zero-length file becomes a new store, with a log line when it was there before. A folder or
// file of the store that others may read is made the owner's only (0700 / 0600), with a log line. One thread
// uses a store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace veloria {

/// The kind of value a key holds.
enum class StoreKind { None, Int, Float, String };

/// Persistent values by key in `<folder>/store.sqlite3`, cached in memory and written through.
class KeyValueStore {
 public:
  /// Opens or creates the store in the folder (created 0700); nullptr with the reason (the file named) in *error
  /// when it cannot or when the file at the path is refused.
  static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& folder, std::string* error);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  /// Stores an integer; false, with the previous value kept, when the write could not be committed.
  bool SetInt(std::string_view key, int64_t value);
  /// Stores a float (kept as a double); false, with the previous value kept, when the write failed or is NaN.
  bool SetFloat(std::string_view key, float value);
  /// Stores a string; false, with the previous value kept, when the write could not be committed.
  bool SetString(std::string_view key, std::string_view value);

  /// The integer under the key; the fallback when absent or of another kind (with a warning).
  int64_t GetInt(std::string_view key, int64_t fallback = 0) const;
  /// The float under the key; the fallback when absent or of another kind (with a warning).
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  /// The string under the key; the fallback when absent or of another kind (with a warning).
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;

  /// The kind of value under the key (None when absent).
  StoreKind KindOf(std::string_view key) const;
  /// Whether the key holds a value of any kind.
  bool HasKey(std::string_view key) const;
  /// Removes the key; false when the removal could not be committed.
  bool DeleteKey(std::string_view key);
  /// Removes every key; false when the removal could not be committed.
  bool DeleteAll();

  /// The store's file.
  const std::filesystem::path& FilePath() const;

 private:
  struct Impl;
  explicit KeyValueStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace veloria
