// A process-wide list of every object of one class that exists, for the renderer to walk each frame without
// searching every component of the world. A class holds a LiveListEntry member made with `this`; the entry joins
// the list when the object is made and leaves it when the object goes (the last entry takes its place).
//
// Rules: the list holds objects of every world, live or not; whoever walks it checks the world and
// IsActiveAndEnabled. Objects are made and freed on the main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace veloria {

/// Membership of one object in the list of its class.
template <class T>
class LiveListEntry {
 public:
  /// Joins the list of T.
  explicit LiveListEntry(T* owner) : m_index(Owners().size()) {
    Owners().push_back(owner);
    Entries().push_back(this);
  }
  /// Leaves the list; the last member moves into the freed place.
  ~LiveListEntry() {
    std::vector<T*>& owners = Owners();
    std::vector<LiveListEntry*>& entries = Entries();
    owners[m_index] = owners.back();
    entries[m_index] = entries.back();
    entries[m_index]->m_index = m_index;
    owners.pop_back();
    entries.pop_back();
  }
  LiveListEntry(const LiveListEntry&) = delete;
  LiveListEntry& operator=(const LiveListEntry&) = delete;

  /// Every T that exists.
  static const std::vector<T*>& All() { return Owners(); }

 private:
  static std::vector<T*>& Owners() {
    static std::vector<T*> owners;
    return owners;
  }
  static std::vector<LiveListEntry*>& Entries() {
    static std::vector<LiveListEntry*> entries;
    return entries;
  }
  size_t m_index;
};

}  // namespace veloria
