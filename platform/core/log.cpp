// The engine log's delivery loop, the queue that carries entries from other threads to the main thread, and
// the stderr echo.
#include "platform/core/log.h"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace veloria {
namespace {

struct Subscriber {
  LogSubscription id;
  Log::Handler handler;
  bool removed = false;
};

struct LogState {
  // Main thread only.
  std::vector<Subscriber> subscribers;
  int nextId = 1;
  int delivering = 0;
  // Any thread.
  std::atomic<bool> echo{true};
  std::mutex echoLock;
  std::mutex pendingLock;
  std::deque<LogEntry> pending;
  std::atomic<bool> hasPending{false};
};

LogState& State() {
  static LogState state;
  return state;
}

// Static initialisation runs on the thread that starts the program.
const std::thread::id g_mainThread = std::this_thread::get_id();

void Echo(LogState& s, const LogEntry& entry) {
  if (!s.echo.load(std::memory_order_relaxed)) return;
  std::string line = Log::EchoLine(entry);
  line += '\n';
  std::lock_guard lock(s.echoLock);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Delivers to the subscribers present when the entry arrived; removals during delivery only mark.
void Deliver(LogState& s, const LogEntry& entry) {
  const size_t count = s.subscribers.size();
  ++s.delivering;
  for (size_t i = 0; i < count && i < s.subscribers.size(); ++i) {
    if (s.subscribers[i].removed) continue;
    Log::Handler handler = s.subscribers[i].handler;  // a copy: the handler may unsubscribe itself
    handler(entry);
  }
  if (--s.delivering == 0) std::erase_if(s.subscribers, [](const Subscriber& sub) { return sub.removed; });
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

std::string Log::EscapeControls(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t' || (c >= 0x20 && c != 0x7F && c != 0xC2)) {
      out += char(c);
      continue;
    }
    if (c == 0xC2) {
      // U+0080..U+009F in UTF-8: the C1 controls (U+009B starts a sequence in some terminals).
      const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      if (next >= 0x80 && next <= 0x9F) {
        out += "\\u00";
        out += hex[next >> 4];
        out += hex[next & 15];
        ++i;
      } else {
        out += char(c);
      }
      continue;
    }
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
  return out;
}

std::string Log::EchoLine(const LogEntry& entry) {
  std::string line = "[";
  line += LevelName(entry.level);
  line += "] ";
  if (!entry.tag.empty()) {
    line += EscapeControls(entry.tag);
    line += ": ";
  }
  line += EscapeControls(entry.text);
  return line;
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
  Echo(s, entry);
  if (!IsMainThread()) {
    std::lock_guard lock(s.pendingLock);
    s.pending.push_back(entry);
    s.hasPending.store(true, std::memory_order_release);
    return;
  }
  DeliverPending();
  Deliver(s, entry);
}

void Log::DeliverPending() {
  LogState& s = State();
  if (!IsMainThread() || !s.hasPending.load(std::memory_order_acquire)) return;
  // One entry at a time, so that entries queued while a handler runs keep their place behind this one.
  for (;;) {
    LogEntry entry;
    {
      std::lock_guard lock(s.pendingLock);
      if (s.pending.empty()) {
        s.hasPending.store(false, std::memory_order_relaxed);
        return;
      }
      entry = std::move(s.pending.front());
      s.pending.pop_front();
    }
    Deliver(s, entry);
  }
}

bool Log::IsMainThread() { return std::this_thread::get_id() == g_mainThread; }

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

void Log::SetEchoToStderr(bool echo) { State().echo.store(echo, std::memory_order_relaxed); }

}  // namespace veloria
