// ZuConsole: the on-screen log. A behaviour on the UI object named "ZuConsole" that keeps the last lines logged
// by the game (backtick colour codes turned into rich text as each line arrives), shows them in a scrolling
// rich-text label rebuilt at most once a frame, can show every engine log message coloured by severity and
// mirror its own lines to the engine log, and hands what is typed into its input line to its listeners.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/core/entity.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/ui/ui_event.h"

namespace veloria {
class Label;
class ScrollView;
class TextInput;
}  // namespace veloria

/// The on-screen log console; one instance, found through Get.
class ZuConsole : public veloria::Behaviour {
 public:
  /// The instance (absent until a console is created, and again once it is destroyed).
  static inline veloria::Ref<ZuConsole> _this;

  /// The label that shows the lines; may be absent, and then nothing is stored.
  veloria::Ref<veloria::Label> _consoleText;
  /// The console's input line; may be absent.
  veloria::Ref<veloria::TextInput> _inputField;
  /// The scroll view on the console's own object (or the first one below it), found when the console is created.
  veloria::Ref<veloria::ScrollView> _scrollRect;
  /// Listeners of submitted input, called with the submitted text.
  veloria::UiEvent<const std::string&> OnGotConsoleInputEvent;
  /// The console is subscribed to the engine log (change it through SetShowEngineLogInConsole).
  bool _isDisplayingEngineLog = false;
  /// Every console line is also written to the engine log.
  bool _isSendingToEngineLog = false;
  /// Lines are neither stored nor shown (they are still mirrored when mirroring is on).
  bool _isHeadlessMode = false;
  /// The stored lines, oldest first, each already rich text and ending in a line feed.
  std::deque<std::string> _lines;
  /// The most lines kept; the queue may hold more until the next frame trims it.
  int32_t _maxConsoleLines = 500;
  /// Tag of the lines mirrored to the engine log while the console also displays the engine log.
  std::string _logPrependString = "ZuLOG";
  /// The label is rebuilt in the next frame.
  bool _requiresRefresh = false;

  /// The instance; without one, activates the first object named "ZuConsole" in the active scene (inactive
  /// ones included) so that its console is created. nullptr when there is no such object or it has no console.
  static ZuConsole* Get();
  /// Adds each piece of the text between line feeds (empty pieces kept) as one line; nothing without a console.
  static void Log(std::string_view text);
  /// As Log, with each line in red.
  static void LogError(std::string_view text);
  /// Adds the text exactly as given (no split, no line feed added); nothing without a console.
  static void LogRaw(std::string_view text);

  /// Subscribes the console to the engine log (true) or unsubscribes it (false) when that changes.
  void SetShowEngineLogInConsole(bool bNew);
  /// Turns mirroring of console lines to the engine log on or off.
  void SetMirrorToDebugLog(bool bNew);
  /// Turns headless mode (nothing stored or shown) on or off.
  void SetHeadlessMode(bool bNew);
  /// Sets the most lines kept; the label is rebuilt in the next frame when it changes.
  void SetMaxLines(int32_t count);
  /// Sets the tag of mirrored lines.
  void SetLogPrependString(std::string s);
  /// Puts every stored line on the system clipboard, each followed by one more line feed, tags included.
  void CopyToClipboard();
  /// The input line's current text ("" without an input line).
  std::string GetCurrentText() const;
  /// Sets the input line's text and focuses it; one frame later the caret goes to the end, nothing selected.
  void SetFocusOnInput(std::string text);
  /// Handles the end of an edit of the input line: empties it, keeps the focus on it, and passes non-empty text
  /// to OnGotConsoleInputEvent (or notes in the engine log that nobody listens).
  void OnEndEdit(std::string text);

  /// Makes itself the instance, finds the scroll view, listens to the input line and takes the toolkit's messages.
  void OnCreate() override;
  /// Clears the label.
  void OnStart() override;
  /// Rebuilds the label when lines were added or the maximum changed.
  void OnFrame() override;
  /// Leaves the engine log and the input line; the toolkit's messages go back to the engine log.
  void OnDestroy() override;

  /// Log, as registered for scripts ("Log").
  void LogLine(std::string text) { Log(text); }
  /// LogError, as registered for scripts ("LogError").
  void LogErrorLine(std::string text) { LogError(text); }
  /// LogRaw, as registered for scripts ("LogRaw").
  void LogRawText(std::string text) { LogRaw(text); }
  /// The instance, as registered for scripts ("Get").
  veloria::Ref<ZuConsole> GetInstance() const { return _this; }

 private:
  void Add(std::string_view text);
  void OnEngineLog(const veloria::LogEntry& entry);
  void Subscribe();
  void Unsubscribe();
  void Rebuild();
  float TextHeight() const;
  veloria::Routine MoveCaretToEndNextFrame();

  veloria::LogSubscription m_logSubscription = 0;
  int m_endEditListener = 0;
  veloria::Ref<veloria::TextInput> m_listenedInput;
};
