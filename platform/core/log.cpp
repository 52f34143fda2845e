// The engine log's delivery loop and its stderr echo.
#include "platform/core/log.h"

#include <cstdio>
#include <vector>

namespace veloria {
namespace {

struct Subscriber {
  LogSubscription id;
  Log::Handler handler;
  bool removed = false;
};

struct LogState {
  std::vector<Subscriber> subscribers;
  int nextId = 1;
  int delivering = 0;
  bool echo = true;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Message: return "message";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Assert: return "assert";
    case LogLevel::Exception: return "exception";
  }
  return "message";
}

void Log::Write(LogLevel level, std::string_view text, std::string_view tag) {
  Write(LogEntry{level, std::string(text), std::string(), std::string(tag)});
}

void Log::Write(const LogEntry& entry) {
  LogState& s = State();
  const LogLevel level = entry.level;
  const std::string_view text = entry.text, tag = entry.tag;
  if (s.echo) {
    if (tag.empty())
      std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(text.size()), text.data());
    else
      std::fprintf(stderr, "[%s] %.*s: %.*s\n", LevelName(level), int(tag.size()), tag.data(), int(text.size()),
                   text.data());
  }
  // Deliver to the subscribers present when the message arrived; removals during delivery only mark.
  const size_t count = s.subscribers.size();
  ++s.delivering;
  for (size_t i = 0; i < count && i < s.subscribers.size(); ++i) {
    if (s.subscribers[i].removed) continue;
    Handler handler = s.subscribers[i].handler;  // a copy: the handler may unsubscribe itself
    handler(entry);
  }
  if (--s.delivering == 0) std::erase_if(s.subscribers, [](const Subscriber& sub) { return sub.removed; });
}

LogSubscription Log::Subscribe(Handler handler) {
  LogState& s = State();
  s.subscribers.push_back({s.nextId, std::move(handler)});
  return s.nextId++;
}

void Log::Unsubscribe(LogSubscription subscription) {
  LogState& s = State();
  for (Subscriber& sub : s.subscribers)
    if (sub.id == subscription) sub.removed = true;
  if (s.delivering == 0) std::erase_if(s.subscribers, [](const Subscriber& sub) { return sub.removed; });
}

void Log::SetEchoToStderr(bool echo) { State().echo = echo; }

}  // namespace veloria
