// One number for the state of a world, for determinism checks: the same script run twice must end in the same
// hash. It covers every live object (not being destroyed) in search order, inactive ones included: its name, its
// own active flag, its world position, rotation and scale, and for each live component in order its registered
// type name, its enabled flag and every registered field (bases first) in its printed form, records and arrays
// included. Entities print as names and numbers in their shortest form, so the hash depends on neither slot
// indices nor addresses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veloria {

class World;

/// 64-bit FNV-1a over a sequence of texts; each text is closed by a zero byte so that ("ab", "c") and ("a", "bc")
/// differ.
class StateHasher {
 public:
  /// Adds one text.
  void Add(std::string_view text);
  /// The hash so far.
  uint64_t Result() const { return m_hash; }

 private:
  uint64_t m_hash = 0xcbf29ce484222325ull;
};

/// The hash of a world's live objects.
uint64_t WorldStateHash(const World& world);

/// A hash as 16 lowercase hexadecimal digits.
std::string FormatStateHash(uint64_t hash);

}  // namespace veloria
