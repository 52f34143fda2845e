// The engine log: one stream of messages at five levels, each with a text, a stack-trace text and an
// optional tag. Handlers subscribe and unsubscribe at any time, even from inside a handler while a
// message is being delivered; a handler added during delivery hears from the next message on.
// Any thread may write. Handlers always run on the main thread (the one that started the program): an entry
// written on another thread is queued and handed to them at the next DeliverPending, which the frame calls at
// its start and every main-thread write calls first, so handlers hear entries in the order they were written.
// Subscribing and unsubscribing are main-thread calls.
// In a headless run every message is also written to stderr at once, one line per message, no time stamps.
// Messages carry outside text (file names, setting values, server replies), so the stderr line escapes control
// characters: an escape sequence cannot drive the terminal and a carriage return or line feed cannot forge a line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace veloria {

/// Severity of a log message.
enum class LogLevel { Message, Warning, Error, Assert, Exception };

/// One message as handlers receive it.
struct LogEntry {
  LogLevel level = LogLevel::Message;
  std::string text;
  std::string stackTrace;
  std::string tag;
};

/// Handle returned by Subscribe, used to unsubscribe.
using LogSubscription = int;

/// The process-wide engine log.
class Log {
 public:
  using Handler = std::function<void(const LogEntry&)>;

  /// Writes a message at the given level.
  static void Write(LogLevel level, std::string_view text, std::string_view tag = {});
  /// Writes a full entry, stack-trace text included.
  static void Write(const LogEntry& entry);
  /// Writes a message at message level.
  static void Info(std::string_view text, std::string_view tag = {}) { Write(LogLevel::Message, text, tag); }
  /// Writes a message at warning level.
  static void Warning(std::string_view text, std::string_view tag = {}) { Write(LogLevel::Warning, text, tag); }
  /// Writes a message at error level.
  static void Error(std::string_view text, std::string_view tag = {}) { Write(LogLevel::Error, text, tag); }
  /// Writes a message at exception level, with the exception's type and text.
  static void Exception(std::string_view text, std::string_view tag = {}) { Write(LogLevel::Exception, text, tag); }
  /// Writes a message at assertion level when the condition does not hold; returns the condition.
  static bool Assert(bool condition, std::string_view text, std::string_view tag = {}) {
    if (!condition) Write(LogLevel::Assert, text, tag);
    return condition;
  }
  /// The calling thread's stack as text, one frame a line (attached to error, assertion and exception entries).
  static std::string StackTrace(int skipFrames = 1);

  /// Adds a handler; returns its subscription.
  static LogSubscription Subscribe(Handler handler);
  /// Removes a handler; safe during delivery and for unknown subscriptions.
  static void Unsubscribe(LogSubscription subscription);
  /// Hands entries queued by other threads to the handlers; does nothing off the main thread.
  static void DeliverPending();
  /// True on the main thread, the one whose handlers hear every entry.
  static bool IsMainThread();
  /// Whether messages are also written to stderr (on in headless runs and tests).
  static void SetEchoToStderr(bool echo);
  /// Name of a level as written on stderr ("message", "warning", ...).
  static const char* LevelName(LogLevel level);
  /// Text made safe for one terminal line: control characters written as escapes (ESC as "\x1b", CR as "\r",
  /// LF as "\n", the C1 controls as "\u009b"); tabs and all other text kept as they are.
  static std::string EscapeControls(std::string_view text);
  /// The stderr line of an entry without its line feed ("[warning] tag: text"), control characters escaped.
  static std::string EchoLine(const LogEntry& entry);
};

}  // namespace veloria
