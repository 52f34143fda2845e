// ZuConsole: storing, showing and mirroring console lines, the engine-log handler and the input line.
#include "toolkit/console.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "toolkit/util.h"

using namespace veloria;

namespace {

// Height of rich text at a width, estimated in one pass without the font: tags take no room, an average glyph
// is half as wide as the font is tall, and every line-feed-separated line takes at least one row (the empty
// line after a final line feed included, as the label lays it out).
float EstimateTextHeight(std::string_view text, float size, float width, bool wrap) {
  const double perRow = wrap && width > 0 && size > 0 ? std::max(1.0, std::floor(width / (size * 0.5))) : 0;
  const auto rows = [perRow](size_t chars) {
    return perRow > 0 && chars > 0 ? static_cast<size_t>(std::ceil(static_cast<double>(chars) / perRow)) : size_t{1};
  };
  size_t total = 0;
  size_t chars = 0;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      total += rows(chars);
      chars = 0;
      ++i;
      continue;
    }
    if (c == '<') {
      const size_t close = text.substr(i, 64).find('>');
      if (close != std::string_view::npos && text.substr(i, close).find('\n') == std::string_view::npos) {
        i += close + 1;
        continue;
      }
    }
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    ++i;
  }
  total += rows(chars);
  return static_cast<float>(total) * size;
}

// Calls `add` with each piece of the text between line feeds (empty pieces included), wrapped in prefix and
// suffix and followed by a line feed.
template <class Add>
void ForEachLine(std::string_view text, std::string_view prefix, std::string_view suffix, Add add) {
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string line;
    line.reserve(prefix.size() + piece.size() + suffix.size() + 1);
    line.append(prefix).append(piece).append(suffix).push_back('\n');
    add(line);
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

// True when `object` is `ancestor` or lies below it.
bool IsWithin(const SceneObject& object, const SceneObject& ancestor) {
  for (const SceneObject* o = &object; o; o = o->Parent())
    if (o == &ancestor) return true;
  return false;
}

// The engine log is one entry per line: the line feed that ends every console line is not repeated there.
std::string_view WithoutFinalLineFeed(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The instance and adding lines
// ---------------------------------------------------------------------------------------------------------------

ZuConsole* ZuConsole::Get() {
  if (ZuConsole* console = _this.Get()) return console;
  SceneObject* object = ZuUtil::FindIncludingInactive("ZuConsole");
  if (!object) return nullptr;
  // Activating the object creates its console, which makes itself the instance.
  if (!object->ActiveSelf()) object->SetActive(true);
  return _this.Get();
}

void ZuConsole::Log(std::string_view text) {
  if (ZuConsole* console = Get()) ForEachLine(text, {}, {}, [console](std::string_view line) { console->Add(line); });
}

void ZuConsole::LogError(std::string_view text) {
  if (ZuConsole* console = Get())
    ForEachLine(text, "`4", "``", [console](std::string_view line) { console->Add(line); });
}

void ZuConsole::LogRaw(std::string_view text) {
  if (ZuConsole* console = Get()) console->Add(text);
}

void ZuConsole::Add(std::string_view text) {
  if (_isSendingToEngineLog) {
    const std::string_view mirrored = WithoutFinalLineFeed(text);
    if (_isDisplayingEngineLog) {
      // Out of the engine log while writing to it, so that the line does not come back into the console.
      const bool wasSubscribed = m_logSubscription != 0;
      Unsubscribe();
      veloria::Log::Info(mirrored, _logPrependString);
      if (wasSubscribed) Subscribe();
    } else {
      veloria::Log::Info(mirrored);
    }
  }
  if (_isHeadlessMode || !_consoleText) return;
  _lines.push_back(ZuUtil::ConvertColorCodesToRichText(text));
  _requiresRefresh = true;
}

// ---------------------------------------------------------------------------------------------------------------
// The engine log
// ---------------------------------------------------------------------------------------------------------------

void ZuConsole::OnEngineLog(const LogEntry& entry) {
  switch (entry.level) {
    case LogLevel::Error:
      Log("`4" + entry.text + "``");
      break;
    case LogLevel::Assert:
      Log("`@" + entry.text + entry.stackTrace + "``");
      break;
    case LogLevel::Warning:
      Log("`$" + entry.text + "``");
      break;
    case LogLevel::Exception:
      Log("`#" + entry.text + entry.stackTrace + "``");
      break;
    case LogLevel::Message:
      Log(entry.text);
      break;
  }
}

void ZuConsole::Subscribe() {
  if (m_logSubscription != 0) return;
  Ref<ZuConsole> self(*this);
  m_logSubscription = veloria::Log::Subscribe([self](const LogEntry& entry) {
    if (ZuConsole* console = self.Get()) console->OnEngineLog(entry);
  });
}

void ZuConsole::Unsubscribe() {
  if (m_logSubscription == 0) return;
  veloria::Log::Unsubscribe(m_logSubscription);
  m_logSubscription = 0;
}

void ZuConsole::SetShowEngineLogInConsole(bool bNew) {
  if (bNew == _isDisplayingEngineLog) return;
  _isDisplayingEngineLog = bNew;
  if (bNew)
    Subscribe();
  else
    Unsubscribe();
}

// ---------------------------------------------------------------------------------------------------------------
// Settings and the clipboard
// ---------------------------------------------------------------------------------------------------------------

void ZuConsole::SetMirrorToDebugLog(bool bNew) { _isSendingToEngineLog = bNew; }

void ZuConsole::SetHeadlessMode(bool bNew) { _isHeadlessMode = bNew; }

void ZuConsole::SetMaxLines(int32_t count) {
  if (count == _maxConsoleLines) return;
  _maxConsoleLines = count;
  _requiresRefresh = true;
}

void ZuConsole::SetLogPrependString(std::string s) { _logPrependString = std::move(s); }

void ZuConsole::CopyToClipboard() {
  Clipboard* clipboard = GetWorld().Services().clipboard;
  if (!clipboard) return;
  std::string text;
  for (const std::string& line : _lines) {
    text += line;
    text += '\n';
  }
  clipboard->Set(text);
}

// ---------------------------------------------------------------------------------------------------------------
// The input line
// ---------------------------------------------------------------------------------------------------------------

std::string ZuConsole::GetCurrentText() const { return _inputField ? _inputField->text : std::string(); }

void ZuConsole::SetFocusOnInput(std::string text) {
  TextInput* input = _inputField.Get();
  if (!input) return;
  input->SetText(std::move(text));
  if (input->IsActiveAndEnabled() && !input->IsBeingDestroyed()) input->Activate();
  if (!IsBeingDestroyed() && Object().ActiveInHierarchy()) StartRoutine(MoveCaretToEndNextFrame());
}

Routine ZuConsole::MoveCaretToEndNextFrame() {
  co_await NextFrame();
  if (TextInput* input = _inputField.Get()) input->MoveCaretTo(input->Length(), false);
}

void ZuConsole::OnEndEdit(std::string text) {
  TextInput* input = _inputField.Get();
  UiSystem* ui = GetWorld().Services().ui;
  TextInput* focused = ui ? ui->Focused() : nullptr;
  if (input && focused && focused != input) {
    // The edit ended because another field took the focus: leave it there, only empty the line.
    input->SetText("");
  } else {
    SetFocusOnInput("");
  }
  if (text.empty()) return;
  if (input) input->SetText("");
  if (OnGotConsoleInputEvent.ListenerCount() > 0)
    OnGotConsoleInputEvent.Invoke(text);
  else
    veloria::Log::Info(
        "ZuConsole::OnEndEdit:  User typed something in, but you didn't add a handler to OnGotConsoleInputEvent");
}

// ---------------------------------------------------------------------------------------------------------------
// Lifecycle and the frame
// ---------------------------------------------------------------------------------------------------------------

void ZuConsole::OnCreate() {
  _lines.clear();
  _this = Ref<ZuConsole>(*this);
  // The scroll view on the console's object, or the one inside it when the panel keeps a margin around it.
  ScrollView* view = GetComponent<ScrollView>();
  if (!view) view = Object().GetComponentInChildren<ScrollView>(true);
  _scrollRect = Ref<ScrollView>(view);
  if (TextInput* input = _inputField.Get()) {
    Ref<ZuConsole> self(*this);
    m_listenedInput = _inputField;
    m_endEditListener = input->onEndEdit.AddListener([self](const std::string& text) {
      if (ZuConsole* console = self.Get()) console->OnEndEdit(text);
    });
  }
  // The toolkit's own messages come here while a console exists.
  ZuUtil::SetConsoleSink([](std::string_view text) {
    if (Get())
      Log(text);
    else
      veloria::Log::Warning(text);
  });
}

void ZuConsole::OnStart() {
  if (Label* label = _consoleText.Get()) label->text.clear();
}

void ZuConsole::OnFrame() {
  if (_requiresRefresh) Rebuild();
}

void ZuConsole::Rebuild() {
  _requiresRefresh = false;
  const size_t keep = static_cast<size_t>(std::max<int32_t>(0, _maxConsoleLines));
  while (_lines.size() > keep) _lines.pop_front();
  Label* label = _consoleText.Get();
  if (!label) return;
  size_t size = 0;
  for (const std::string& line : _lines) size += line.size();
  std::string text;
  text.reserve(size);
  for (const std::string& line : _lines) text += line;
  label->text = std::move(text);

  // Lay out at once so that the view scrolls to the new end in this frame, not the next.
  const auto layoutNow = [this] {
    if (RectPlacement* placement = GetComponent<RectPlacement>())
      placement->RebuildLayout();
    else if (UiSystem* ui = GetWorld().Services().ui)
      ui->Layout();
  };
  layoutNow();
  ScrollView* view = _scrollRect.Get();
  if (!view) return;
  if (SceneObject* content = view->content.Get(); content && IsWithin(label->Object(), *content))
    view->contentHeight = TextHeight();
  view->ScrollToBottom();
  layoutNow();
}

// Height of the label's text at the label's width, plus the input line when it sits inside the view below the
// scrolled content (so that the last line stays above it).
float ZuConsole::TextHeight() const {
  const Label* label = _consoleText.Get();
  if (!label) return 0;
  // Layout pixels, not screen pixels: a scaled canvas draws the same layout larger.
  const RectPlacement* placement = label->Placement();
  const float width = placement ? placement->LayoutRect().Size().x : label->Rect().Size().x;
  float height = EstimateTextHeight(label->text, label->fontSize, width, label->wrap);
  const ScrollView* view = _scrollRect.Get();
  const TextInput* input = _inputField.Get();
  if (view && input && input->Object().ActiveInHierarchy() && IsWithin(input->Object(), Object()) &&
      !(view->content && IsWithin(input->Object(), *view->content)))
    height += input->Rect().Size().y;
  return height;
}

void ZuConsole::OnDestroy() {
  Unsubscribe();
  if (TextInput* input = m_listenedInput.Get()) input->onEndEdit.RemoveListener(m_endEditListener);
  if (_this.Get() == this) {
    _this.Reset();
    ZuUtil::SetConsoleSink({});
  }
}

VELORIA_REGISTER(ZuConsole, Behaviour) {
  type.Property("_this", ValueType::Entity, [](const ZuConsole&) { return Value(Ref<Entity>(ZuConsole::_this)); });
  type.Field("_consoleText", &ZuConsole::_consoleText);
  type.Field("_inputField", &ZuConsole::_inputField);
  type.Field("_scrollRect", &ZuConsole::_scrollRect);
  type.Property(
      "_isDisplayingEngineLog", ValueType::Bool, [](const ZuConsole& c) { return Value(c._isDisplayingEngineLog); },
      [](ZuConsole& c, const Value& v) { c.SetShowEngineLogInConsole(v.AsBool()); });
  type.Field("_isSendingToEngineLog", &ZuConsole::_isSendingToEngineLog);
  type.Field("_isHeadlessMode", &ZuConsole::_isHeadlessMode);
  type.Property("_lines", ValueType::String, [](const ZuConsole& c) {
    std::string joined;
    for (const std::string& line : c._lines) joined += line;
    return Value(std::move(joined));
  });
  type.Property(
      "_maxConsoleLines", ValueType::Int, [](const ZuConsole& c) { return Value(c._maxConsoleLines); },
      [](ZuConsole& c, const Value& v) { c.SetMaxLines(static_cast<int32_t>(v.AsInt())); });
  type.Field("_logPrependString", &ZuConsole::_logPrependString);
  type.Field("_requiresRefresh", &ZuConsole::_requiresRefresh);
  type.Op("Get", &ZuConsole::GetInstance);
  type.Op("Log", &ZuConsole::LogLine);
  type.Op("LogError", &ZuConsole::LogErrorLine);
  type.Op("LogRaw", &ZuConsole::LogRawText);
  type.Op("SetShowEngineLogInConsole", &ZuConsole::SetShowEngineLogInConsole);
  type.Op("SetMirrorToDebugLog", &ZuConsole::SetMirrorToDebugLog);
  type.Op("SetHeadlessMode", &ZuConsole::SetHeadlessMode);
  type.Op("SetMaxLines", &ZuConsole::SetMaxLines);
  type.Op("SetLogPrependString", &ZuConsole::SetLogPrependString);
  type.Op("CopyToClipboard", &ZuConsole::CopyToClipboard);
  type.Op("GetCurrentText", &ZuConsole::GetCurrentText);
  type.Op("SetFocusOnInput", &ZuConsole::SetFocusOnInput);
  type.Op("OnEndEdit", &ZuConsole::OnEndEdit);
}
