// ZuConsole on a small world stepped by hand: lines stored as rich text, the engine-log handler and its severity
// colours, mirroring without feedback, the line cap with one rebuild per frame, the input line, the clipboard,
// and finding the console object; plus the colour-code and ANSI edge cases the console's lines rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "toolkit/console.h"
#include "toolkit/util.h"

using namespace veloria;

namespace {

const std::string kZwsp = "\u200B";

// Keeps every engine-log entry written while it lives.
class LogRecorder {
 public:
  LogRecorder() {
    m_subscription = Log::Subscribe([this](const LogEntry& e) { entries.push_back(e); });
  }
  ~LogRecorder() { Log::Unsubscribe(m_subscription); }
  /// Entries whose text equals `text`, as "tag|text".
  std::vector<std::string> With(const std::string& text) const {
    std::vector<std::string> out;
    for (const LogEntry& e : entries)
      if (e.text == text) out.push_back(e.tag + "|" + e.text);
    return out;
  }
  std::vector<LogEntry> entries;

 private:
  LogSubscription m_subscription = 0;
};

std::vector<std::string> Lines(const ZuConsole& console) { return {console._lines.begin(), console._lines.end()}; }

// A console object with a scrolled label and an input line, as the game's UI builds it:
//   ZuConsole (RectPlacement, ScrollView, ZuConsole)
//     ZuConsoleText (RectPlacement, Label): the scrolled content
//     ZuConsoleInput (RectPlacement, TextInput)
class ZuConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    world.Services().clipboard = &clipboard;
    SceneObject& root = world.CreateObject("ZuConsole");
    root.AddComponent<RectPlacement>().Place({0, 0}, {320, 120}, {640, 240});
    ScrollView& view = root.AddComponent<ScrollView>();
    SceneObject& text = world.CreateObject("ZuConsoleText", &root);
    text.AddComponent<RectPlacement>();
    label = &text.AddComponent<Label>();
    label->text = "left over from the scene file";
    view.content = Ref<SceneObject>(text);
    SceneObject& inputObject = world.CreateObject("ZuConsoleInput", &root);
    inputObject.AddComponent<RectPlacement>().Place({0.5f, 0}, {0, 15}, {640, 30});
    input = &inputObject.AddComponent<TextInput>();
    console = &root.AddComponent<ZuConsole>([&](ZuConsole& c) {
      c._consoleText = Ref<Label>(label);
      c._inputField = Ref<TextInput>(input);
    });
    world.Step(1.0 / 60);
  }

  MemoryClipboard clipboard;
  World world;
  Label* label = nullptr;
  TextInput* input = nullptr;
  ZuConsole* console = nullptr;
};

TEST_F(ZuConsoleTest, CreationMakesTheInstanceFindsTheViewAndStartClearsTheLabel) {
  EXPECT_EQ(ZuConsole::Get(), console);
  EXPECT_EQ(ZuConsole::_this.Get(), console);
  EXPECT_EQ(console->_scrollRect.Get(), console->Object().GetComponent<ScrollView>());
  EXPECT_EQ(label->text, "");
  EXPECT_FALSE(console->_isDisplayingEngineLog);
  EXPECT_FALSE(console->_isSendingToEngineLog);
  EXPECT_FALSE(console->_isHeadlessMode);
  EXPECT_EQ(console->_maxConsoleLines, 500);
  EXPECT_EQ(console->_logPrependString, "ZuLOG");
}

TEST_F(ZuConsoleTest, LinesAreSplitAtLineFeedsAndStoredAsRichText) {
  enum class How { Log, LogError, LogRaw };
  struct Case {
    How how;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {How::Log, "`4Error``", {"<color=#b40000ff>Error</color>\n"}},
      {How::Log, "`4a`2b", {"<color=#b40000ff>a<color=#32a000ff>b\n</color></color>"}},
      {How::Log, "a\nb", {"a\n", "b\n"}},
      {How::Log, "a\n", {"a\n", "\n"}},
      {How::Log, "\n\n", {"\n", "\n", "\n"}},
      {How::Log, "", {"\n"}},
      {How::Log, "see {id}", {"see <link=\"id\">" + kZwsp + "</link>\n"}},
      {How::LogError, "x\ny", {"<color=#b40000ff>x</color>\n", "<color=#b40000ff>y</color>\n"}},
      {How::LogError, "", {"<color=#b40000ff></color>\n"}},
      {How::LogRaw, "r`1aw\nmore", {"r<color=#5050c8ff>aw\nmore</color>"}},
      {How::LogRaw, "", {""}},
  };
  for (const Case& c : cases) {
    console->_lines.clear();
    switch (c.how) {
      case How::Log: ZuConsole::Log(c.text); break;
      case How::LogError: ZuConsole::LogError(c.text); break;
      case How::LogRaw: ZuConsole::LogRaw(c.text); break;
    }
    EXPECT_EQ(Lines(*console), c.lines) << int(c.how) << " " << c.text;
  }
}

TEST_F(ZuConsoleTest, AnUnmatchedBraceIsReportedOnceThroughTheConsole) {
  ZuConsole::Log("a{b");
  // The report carries the line feed of the line being added, so it ends in an empty line; its own
  // unmatched brace is dropped without a second report.
  EXPECT_EQ(Lines(*console), (std::vector<std::string>{"Malformed QUIRN detected in ab\n", "\n", "ab\n"}));
}

TEST_F(ZuConsoleTest, EngineMessagesAreColouredBySeverity) {
  struct Case {
    LogLevel level;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {LogLevel::Message, "plain", {"plain\n"}},
      {LogLevel::Warning, "careful", {"<color=#fffcc5ff>careful</color>\n"}},
      {LogLevel::Error, "boom", {"<color=#b40000ff>boom</color>\n"}},
      // Assertions and exceptions carry the stack trace, joined to the message directly; the colour covers
      // the first line only, and the closing codes end up on a line of their own.
      {LogLevel::Assert, "bad", {"<color=#ffcdc9ff>badt1\n</color>", "t2\n", "\n"}},
      {LogLevel::Exception, "oops", {"<color=#ff8ff3ff>oopst1\n</color>", "t2\n", "\n"}},
      {LogLevel::Warning, "a\nb", {"<color=#fffcc5ff>a\n</color>", "b\n"}},
  };
  console->SetShowEngineLogInConsole(true);
  EXPECT_TRUE(console->_isDisplayingEngineLog);
  for (const Case& c : cases) {
    console->_lines.clear();
    Log::Write(LogEntry{c.level, c.text, "t1\nt2\n", "some tag"});
    EXPECT_EQ(Lines(*console), c.lines) << Log::LevelName(c.level) << " " << c.text;
  }
  console->SetShowEngineLogInConsole(false);
  console->_lines.clear();
  Log::Info("not shown");
  EXPECT_TRUE(console->_lines.empty());
}

TEST_F(ZuConsoleTest, MirroredLinesDoNotComeBackIntoTheConsole) {
  LogRecorder log;
  console->SetShowEngineLogInConsole(true);
  console->SetMirrorToDebugLog(true);

  // A message of the engine log: once in the console, and once more in the engine log with the tag.
  Log::Info("engine says hi");
  EXPECT_EQ(Lines(*console), std::vector<std::string>{"engine says hi\n"});
  EXPECT_EQ(log.With("engine says hi"), (std::vector<std::string>{"|engine says hi", "ZuLOG|engine says hi"}));

  // A console line: once in the console, once in the engine log.
  console->_lines.clear();
  ZuConsole::Log("console says hi");
  EXPECT_EQ(Lines(*console), std::vector<std::string>{"console says hi\n"});
  EXPECT_EQ(log.With("console says hi"), std::vector<std::string>{"ZuLOG|console says hi"});

  // The console is still subscribed afterwards, and the tag can be changed.
  console->SetLogPrependString("CON");
  Log::Warning("later");
  EXPECT_EQ(console->_lines.back(), "<color=#fffcc5ff>later</color>\n");
  EXPECT_EQ(log.With("`$later``"), std::vector<std::string>{"CON|`$later``"});

  // Mirroring without displaying writes the line untagged.
  console->SetShowEngineLogInConsole(false);
  ZuConsole::Log("alone");
  EXPECT_EQ(log.With("alone"), std::vector<std::string>{"|alone"});
}

TEST_F(ZuConsoleTest, HeadlessModeMirrorsButStoresNothing) {
  LogRecorder log;
  console->SetHeadlessMode(true);
  console->SetMirrorToDebugLog(true);
  ZuConsole::Log("quiet\nlines");
  EXPECT_TRUE(console->_lines.empty());
  EXPECT_FALSE(console->_requiresRefresh);
  EXPECT_EQ(log.With("quiet"), std::vector<std::string>{"|quiet"});
  EXPECT_EQ(log.With("lines"), std::vector<std::string>{"|lines"});

  // Without a label nothing is stored either.
  console->SetHeadlessMode(false);
  console->_consoleText = nullptr;
  ZuConsole::Log("unseen");
  EXPECT_TRUE(console->_lines.empty());
}

TEST_F(ZuConsoleTest, TheLabelIsRebuiltOncePerFrameFromTheLastLines) {
  std::string expected;
  for (int i = 1; i <= 501; ++i) {
    ZuConsole::Log("line " + std::to_string(i));
    if (i >= 2) expected += "line " + std::to_string(i) + "\n";
  }
  // Nothing is shown until the frame; the queue may hold more than the maximum until then.
  EXPECT_EQ(console->_lines.size(), 501u);
  EXPECT_EQ(label->text, "");
  EXPECT_TRUE(console->_requiresRefresh);

  world.Step(1.0 / 60);
  EXPECT_EQ(console->_lines.size(), 500u);
  EXPECT_EQ(label->text, expected);
  EXPECT_FALSE(console->_requiresRefresh);

  // A frame with nothing new leaves the label alone.
  label->text = "untouched";
  world.Step(1.0 / 60);
  EXPECT_EQ(label->text, "untouched");

  // A new maximum is a change; setting the same one again is not.
  console->SetMaxLines(2);
  world.Step(1.0 / 60);
  EXPECT_EQ(label->text, "line 500\nline 501\n");
  label->text = "untouched";
  console->SetMaxLines(2);
  world.Step(1.0 / 60);
  EXPECT_EQ(label->text, "untouched");
}

TEST_F(ZuConsoleTest, TheViewScrollsToTheNewestLine) {
  ScrollView& view = *console->_scrollRect;
  for (int i = 0; i < 40; ++i) ZuConsole::Log("line " + std::to_string(i));
  world.Step(1.0 / 60);
  // 40 lines of 18 pixels, the empty line after the last line feed, and the 30-pixel input line below them.
  EXPECT_FLOAT_EQ(view.contentHeight, 41 * 18 + 30);
  EXPECT_FLOAT_EQ(view.scrollPosition, view.contentHeight - 240);
}

TEST_F(ZuConsoleTest, CopyToClipboardPutsAnEmptyLineAfterEachLine) {
  ZuConsole::Log("a");
  ZuConsole::LogError("b");
  console->CopyToClipboard();
  EXPECT_EQ(clipboard.Get(), "a\n\n<color=#b40000ff>b</color>\n\n");
}

TEST_F(ZuConsoleTest, SubmittedInputGoesToTheListeners) {
  std::vector<std::string> got;
  console->OnGotConsoleInputEvent.AddListener([&](const std::string& text) { got.push_back(text); });
  LogRecorder log;
  struct Case {
    std::string typed;
    std::vector<std::string> got;
  } cases[] = {{"help me", {"help me"}}, {"", {}}};
  for (const Case& c : cases) {
    got.clear();
    // As a person submits: focus, type, Return.
    input->Activate();
    input->InsertText(c.typed);
    input->HandleKey("return", false, false);
    EXPECT_EQ(got, c.got) << c.typed;
    EXPECT_EQ(input->text, "");
    EXPECT_EQ(console->GetCurrentText(), "");
    EXPECT_TRUE(input->IsFocused()) << "the focus stays on the input line";
  }
  EXPECT_TRUE(log.entries.empty());
}

TEST_F(ZuConsoleTest, SubmittedInputWithoutListenersIsNotedInTheEngineLog) {
  LogRecorder log;
  console->OnEndEdit("");
  EXPECT_TRUE(log.entries.empty());
  console->OnEndEdit("nobody hears this");
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].level, LogLevel::Message);
  EXPECT_EQ(log.entries[0].text,
            "ZuConsole::OnEndEdit:  User typed something in, but you didn't add a handler to OnGotConsoleInputEvent");
  EXPECT_TRUE(input->IsFocused());
}

TEST_F(ZuConsoleTest, SetFocusOnInputPutsTheCaretAtTheEndOneFrameLater) {
  console->SetFocusOnInput("abc");
  EXPECT_EQ(console->GetCurrentText(), "abc");
  EXPECT_TRUE(input->IsFocused());
  // Something (a click in the field) moves the caret before the next frame; the frame puts it back at the end.
  input->MoveCaretTo(1, false);
  input->MoveCaretTo(0, true);
  world.Step(1.0 / 60);
  EXPECT_EQ(input->caretPosition, 3);
  EXPECT_EQ(input->selectionAnchor, 3);
}

TEST_F(ZuConsoleTest, AnotherFieldTakingTheFocusKeepsIt) {
  UiSystem ui(world);
  SceneObject& otherObject = world.CreateObject("Other");
  TextInput& other = otherObject.AddComponent<TextInput>();
  std::vector<std::string> got;
  console->OnGotConsoleInputEvent.AddListener([&](const std::string& text) { got.push_back(text); });
  input->Activate();
  input->InsertText("half typed");
  other.Activate();
  EXPECT_EQ(ui.Focused(), &other);
  EXPECT_TRUE(other.IsFocused());
  EXPECT_FALSE(input->IsFocused());
  EXPECT_EQ(got, std::vector<std::string>{"half typed"});
  EXPECT_EQ(input->text, "");
  // Return in the console's own line still keeps the focus there.
  input->Activate();
  input->HandleKey("return", false, false);
  EXPECT_EQ(ui.Focused(), input);
}

TEST_F(ZuConsoleTest, TheToolkitsMessagesGoToTheConsoleWhileItLives) {
  LogRecorder log;
  ZuUtil::LogToConsole("from the toolkit");
  EXPECT_EQ(Lines(*console), std::vector<std::string>{"from the toolkit\n"});
  EXPECT_TRUE(log.entries.empty());
  Destroy(&console->Object());
  world.Step(1.0 / 60);
  EXPECT_FALSE(ZuConsole::_this);
  ZuUtil::LogToConsole("after the console");
  EXPECT_EQ(log.With("after the console"), std::vector<std::string>{"|after the console"});
}

TEST_F(ZuConsoleTest, ScriptsReachTheConsoleByName) {
  const TypeInfo* type = console->Type();
  ASSERT_NE(type, nullptr);
  for (const char* field : {"_this", "_consoleText", "_inputField", "_scrollRect", "_isDisplayingEngineLog",
                            "_isSendingToEngineLog", "_isHeadlessMode", "_lines", "_maxConsoleLines",
                            "_logPrependString", "_requiresRefresh"})
    EXPECT_NE(type->FindField(field), nullptr) << field;
  const Value text[] = {Value("`2from a script``")};
  world.CallOperation(*console, "Log", text);
  EXPECT_EQ(Lines(*console), std::vector<std::string>{"<color=#32a000ff>from a script</color>\n"});
  // Setting the display flag by name subscribes, as SetShowEngineLogInConsole does.
  type->FindField("_isDisplayingEngineLog")->set(*console, Value(true));
  Log::Info("heard");
  EXPECT_EQ(console->_lines.back(), "heard\n");
  EXPECT_EQ(world.CallOperation(*console, "Get", {})->ToString(), "ZuConsole");
  EXPECT_EQ(type->FindField("_lines")->get(*console).ToString(), "<color=#32a000ff>from a script</color>\nheard\n");
}

// --- Finding the console ---

TEST(ZuConsoleGetTest, ActivatesTheFirstInactiveConsoleObjectInHierarchyOrder) {
  Log::SetEchoToStderr(false);
  World world;
  // Panel / Box / ZuConsole (inactive)     ZuConsole (inactive, a later root)
  SceneObject& panel = world.CreateObject("Panel");
  SceneObject& box = world.CreateObject("Box", &panel);
  SceneObject& first = world.CreateObject("ZuConsole", &box);
  SceneObject& later = world.CreateObject("ZuConsole");
  first.SetActive(false);
  later.SetActive(false);
  Label& label = first.AddComponent<Label>();
  ZuConsole& nested = first.AddComponent<ZuConsole>([&](ZuConsole& c) { c._consoleText = Ref<Label>(label); });
  later.AddComponent<ZuConsole>();
  EXPECT_FALSE(ZuConsole::_this) << "an inactive object's console is not created yet";

  EXPECT_EQ(ZuConsole::Get(), &nested);
  EXPECT_TRUE(first.ActiveInHierarchy());
  EXPECT_FALSE(later.ActiveSelf()) << "the later object is left alone";
  ZuConsole::Log("found");
  EXPECT_EQ(Lines(nested), std::vector<std::string>{"found\n"});
}

TEST(ZuConsoleGetTest, AConsoleUnderAnInactiveParentStaysAbsent) {
  Log::SetEchoToStderr(false);
  World world;
  SceneObject& hidden = world.CreateObject("Hidden");
  SceneObject& object = world.CreateObject("ZuConsole", &hidden);
  hidden.SetActive(false);
  object.AddComponent<ZuConsole>();
  // Activating the object itself is all Get does; under an inactive parent its console is still not created.
  EXPECT_EQ(ZuConsole::Get(), nullptr);
  EXPECT_TRUE(object.ActiveSelf());
  hidden.SetActive(true);
  EXPECT_EQ(ZuConsole::Get(), object.GetComponent<ZuConsole>());
}

TEST(ZuConsoleGetTest, WithoutAConsoleLoggingDoesNothing) {
  Log::SetEchoToStderr(false);
  World world;
  world.CreateObject("ZuConsole");  // the name alone, no console on it
  LogRecorder log;
  EXPECT_EQ(ZuConsole::Get(), nullptr);
  ZuConsole::Log("lost");
  ZuConsole::LogError("lost");
  ZuConsole::LogRaw("lost");
  EXPECT_TRUE(log.entries.empty());
}

TEST(ZuConsoleGetTest, FindsTheInactiveConsoleOfANewSceneAfterTheOldOneIsGone) {
  Log::SetEchoToStderr(false);
  {
    World first;
    first.CreateObject("ZuConsole").AddComponent<ZuConsole>();
    EXPECT_TRUE(ZuConsole::Get());
  }
  EXPECT_FALSE(ZuConsole::_this) << "the instance does not outlive its world";
  World second;
  SceneObject& object = second.CreateObject("ZuConsole");
  object.SetActive(false);
  ZuConsole& console = object.AddComponent<ZuConsole>();
  EXPECT_EQ(ZuConsole::Get(), &console);
  EXPECT_TRUE(object.ActiveInHierarchy());
}

// --- The conversions behind the console's lines ---

TEST(ZuConsoleConversionTest, ColourCodeEdges) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"`{a}", "a}"},  // a backtick before a brace drops both, so no link opens
      {"{}", "<link=\"\">" + kZwsp + "</link>"},
      {"{a{b}", "<link=\"a{b\">" + kZwsp + "</link>"},
      {"}", "}"},
      {"`4{id}``", "<color=#b40000ff><link=\"id\">" + kZwsp + "</link></color>"},
      {"`4a````", "<color=#b40000ff>a</color>"},  // closings beyond the open colours emit nothing
      {"x``y", "xy"},
      {"``x`", "x`"},
      {"`", "`"},
      {"a\n`", "a\n`"},
      {"`0`1`2x", "<color=#64ff00ff><color=#5050c8ff><color=#32a000ff>x</color></color></color>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZuUtil::ConvertColorCodesToRichText(c.input), c.expected) << c.input;
}

TEST(ZuConsoleConversionTest, AnsiBrightFlagAndResets) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"\x1B[1;30m", "<color=#808080>"}, {"\x1B[1;31m", "<color=#FF0000>"}, {"\x1B[1;32m", "<color=#00FF00>"},
      {"\x1B[1;33m", "<color=#FFFF00>"}, {"\x1B[1;34m", "<color=#0000FF>"}, {"\x1B[1;35m", "<color=#FF00FF>"},
      {"\x1B[1;36m", "<color=#00FFFF>"}, {"\x1B[1;37m", "<color=#FFFFFF>"},
      {"\x1B[1;97m", "<color=#FFFFFF>"},  // already bright: the flag changes nothing
      {"\x1B[31;1m", "<color=#800000>"},  // a flag set last colours nothing
      {"\x1B[0m", "</color>"},            // a reset does not look for an open colour
      {"\x1B[1;0;34m", "</color><color=#000080>"},
      {"\x1B[1;49;104;36m", "<color=#00FFFF>"},  // background codes leave the flag set
      {"ok \x1B[32mgreen\x1B[39m done", "ok <color=#008000>green<color=#FFFFFF> done"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZuUtil::ConvertAnsiToRichTextColors(c.input), c.expected) << c.input;
}

}  // namespace
