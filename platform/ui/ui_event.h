// A list of listeners that a widget calls when something happens (a click, the end of an edit). Listeners are
// added and removed at any time, even from inside a listener while the event is being delivered: a listener
// added during delivery is first called by the next delivery, and one removed during delivery is not called
// again, not even later in the same delivery. A listener that throws is logged and the others still run.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace veloria {

/// Identifies a listener of a UiEvent; 0 is never used.
using ListenerId = int;

/// Listeners of one widget event, called in the order they were added.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  /// Adds a listener; returns the id that removes it.
  ListenerId AddListener(Listener listener) {
    auto entry = std::make_shared<Entry>();
    entry->id = m_nextId++;
    entry->call = std::move(listener);
    m_entries.push_back(entry);
    return entry->id;
  }
  /// Removes a listener; false when no listener has that id.
  bool RemoveListener(ListenerId id) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if ((*it)->id == id) {
        (*it)->removed = true;
        m_entries.erase(it);
        return true;
      }
    return false;
  }
  /// Removes every listener.
  void RemoveAllListeners() {
    for (auto& e : m_entries) e->removed = true;
    m_entries.clear();
  }
  /// Number of listeners.
  size_t ListenerCount() const { return m_entries.size(); }
  /// Calls the listeners present when delivery starts.
  void Invoke(Args... args) {
    const std::vector<std::shared_ptr<Entry>> snapshot = m_entries;
    for (const auto& e : snapshot) {
      if (e->removed || !e->call) continue;
      try {
        e->call(args...);
      } catch (const std::exception& ex) {
        Log::Exception(std::string("a UI listener threw: ") + ex.what(), "ui");
      }
    }
  }

 private:
  struct Entry {
    ListenerId id = 0;
    Listener call;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> m_entries;
  ListenerId m_nextId = 1;
};

}  // namespace veloria
