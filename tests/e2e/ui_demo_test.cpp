// The UI demo scene driven by scripts: click, type, text and expect-text, headless, and what they refuse.
#include <gtest/gtest.h>

#include <fstream>

#include "run_veloria.h"

using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

// Drives the UiDemo scene through short scripts, each run in a child process of its own, and looks
// for expected lines in the output and log. Script saves the text in the given folder and RunDemo
// starts the binary on it, with that folder also holding the run's data. One test follows widgets
// through clicks, typing and a fade; the other checks the exit code and message of commands that
// are refused or whose expectation fails.
std::string Script(const std::string& dir, const std::string& text) {
  const std::string path = dir + "/ui.script";
  std::ofstream(path) << text;
  return path;
}

e2e::RunResult RunDemo(const std::string& dir, const std::string& script) {
  return RunVeloria({"--headless", "--scene", "UiDemo", "--data-dir", dir, "--script", Script(dir, script)});
}

TEST(UiDemoTest, ScriptClicksTypesAndReadsWidgets) {
  const std::string dir = TempFolder("ui");
  // Three clicks are read back as 3, then a reset and one more click must give 1, which shows that
  // the reset starts the count again. The greeting is read both with its tags and as plainText
  // without them. The fade is read at the start and after 1.25 s of game time.
  auto r = RunDemo(dir,
                   "click CountButton\n"
                   "click CountButton\n"
                   "click CountButton\n"
                   "text Counter\n"
                   "click ResetButton\n"
                   "click CountButton\n"
                   "expect-text Counter \"Clicks: <color=#ffd24a>1</color>\"\n"
                   "expect UiDemo UiDemoController clicks 1\n"
                   "type NameInput \"Ada Lovelace\"\n"
                   "text Greeting\n"
                   "expect-text NameInput \"Ada Lovelace\"\n"
                   "get PinInput TextInput displayedText\n"
                   "get FadePanel AlphaGroup alpha\n"
                   "seconds 1.25\n"
                   "get FadePanel AlphaGroup alpha\n"
                   "get Greeting Label plainText\n"
                   "screenshot " + dir + "/none.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* line : {"Counter: Clicks: <color=#ffd24a>3</color>\n", "Greeting: Hello, <b>Ada Lovelace</b>!\n",
                           "PinInput.TextInput.displayedText = ****5\n", "FadePanel.AlphaGroup.alpha = 1\n",
                           "FadePanel.AlphaGroup.alpha = 0.625\n", "Greeting.Label.plainText = Hello, Ada Lovelace!\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // A screenshot without a window is only noted in the log; the run still ends with 0.
  EXPECT_NE(r.err.find("there is no window in a headless run"), std::string::npos) << r.err;

  // The same script gives the same output and log.
  auto again = RunDemo(TempFolder("ui-again"), "click CountButton\ntype NameInput Bo\nseconds 2\ntext Greeting\n"
                                               "get FadePanel AlphaGroup alpha\n");
  auto third = RunDemo(TempFolder("ui-third"), "click CountButton\ntype NameInput Bo\nseconds 2\ntext Greeting\n"
                                               "get FadePanel AlphaGroup alpha\n");
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_EQ(again.out, third.out);
  // The two folders have different names, so equal logs also show that no folder path is written
  // to them.
  EXPECT_EQ(again.err, third.err);
}

TEST(UiDemoTest, WidgetCommandsFailClearly) {
  const std::string dir = TempFolder("ui-fail");
  // Code 2 goes with commands that cannot be resolved, such as an unknown command, a missing
  // object or an object without the needed component. Code 1 goes with a click on a button scaled
  // to zero and with text that differs from the expected. In the last case one click through
  // `call` makes the counter 1, so expecting 2 must report 1.
  struct Case {
    const char* script;
    int exitCode;
    const char* message;
  } cases[] = {
      {"click HiddenButton\n", 1, "cannot click HiddenButton: HiddenButton is scaled to zero"},
      {"set-off\n", 2, "unknown command set-off"},
      {"call CountButton Button Click\nclick Nobody\n", 2, "no object named Nobody"},
      {"click Counter\n", 2, "Counter has no Button"},
      {"type Counter hi\n", 2, "Counter has no TextInput"},
      {"text Panel\n", 2, "Panel has no Label or TextInput"},
      {"expect-text Counter nope\n", 1, "expected \"nope\", got \"Clicks: <color=#ffd24a>0</color>\""},
      {"call CountButton Button Click\nexpect-text Counter \"Clicks: <color=#ffd24a>2</color>\"\n", 1,
       "got \"Clicks: <color=#ffd24a>1</color>\""},
  };
  for (const Case& c : cases) {
    // Each case is a new process, so the counter starts from 0 whatever the case before it
    // clicked.
    auto r = RunDemo(dir, c.script);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.script << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.script << "\n" << r.out;
  }
}

}  // namespace
