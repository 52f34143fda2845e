// The engine log's delivery loop and its stderr echo.
#include "platform/core/log.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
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

std::string Log::StackTrace(int skipFrames) {
  void* frames[48];
  const int count = backtrace(frames, 48);
  char** names = backtrace_symbols(frames, count);
  std::string out;
  for (int i = skipFrames; names && i < count; ++i) {
    out += names[i];
    out += '\n';
  }
  std::free(names);
  return out;
}

void Log::Write(LogLevel level, std::string_view text, std::string_view tag) {
  // Only the severe levels pay for a stack trace; it goes to handlers, not to stderr (it holds addresses).
  std::string trace = level >= LogLevel::Error ? StackTrace(2) : std::string();
  Write(LogEntry{level, std::string(text), std::move(trace), std::string(tag)});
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
