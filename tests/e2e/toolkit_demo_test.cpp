// The toolkit demo scene driven by a headless script: a quick message's time by its length, a tooltip after
// its delay, the navigation bar opening and closing, the notepad editing its text and the splash fading out.
#include <gtest/gtest.h>

#include <fstream>

#include "run_veloria.h"

using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

// Drives the toolkit widgets through one long script and then judges the run in two ways. Lines
// with fixed values are filtered from the output and compared as one ordered block, while the
// splash's alpha, caught in mid-fade, is only held between 0 and 1. The expect-text at the end of
// the script is checked by the runner and shows in the exit code.
TEST(ToolkitDemoTest, ScriptDrivesTheWidgets) {
  const std::string dir = TempFolder("toolkit");
  const std::string script = dir + "/toolkit.script";
  // The waits bracket each widget's timing. The message "abc" is still there after 0.8 s and gone
  // after 1.2 s; the tooltip is missing after 0.4 s under the pointer and present after 0.55 s.
  // The splash's alpha is read two frames after its click, before the fade can finish, and the
  // splash is gone once another 0.5 s has passed. Changing a wait can move a reading to the other
  // side of its limit.
  std::ofstream(script) << "frames 2\n"
                           "click SplashClose\n"
                           "frames 2\n"
                           "get IntroSplash AlphaGroup alpha\n"
                           "seconds 0.5\n"
                           "count name IntroSplash\n"
                           "call ToolkitDemo ToolkitDemoController Say abc\n"
                           "seconds 0.8\n"
                           "count name ZuQuickMessage\n"
                           "seconds 0.4\n"
                           "count name ZuQuickMessage\n"
                           "click NavBar\n"
                           "get NavBar ZuSimpleNavBar _menuIsExpanded\n"
                           "count name ZuNavOption\n"
                           "click NavBar\n"
                           "frames 1\n"
                           "count name ZuNavOption\n"
                           "pointer 255 420\n"
                           "seconds 0.4\n"
                           "count name ZuToolTip\n"
                           "seconds 0.15\n"
                           "count name ZuToolTip\n"
                           "pointer 1000 40\n"
                           "frames 2\n"
                           "count name ZuToolTip\n"
                           "click NotepadButton\n"
                           "type NotepadInput \"A calm day\"\n"
                           "click NotepadSave\n"
                           "frames 1\n"
                           "count name ZuNotepad\n"
                           "get ToolkitDemo ToolkitDemoController savedText\n"
                           "expect-text Notes \"Notepad saved: <i>A calm day</i>\"\n";
  auto r = RunVeloria({"--headless", "--scene", "ToolkitDemo", "--data-dir", dir, "--script", script});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string expected =
      "count name IntroSplash = 0\n"
      "count name ZuQuickMessage = 1\n"
      "count name ZuQuickMessage = 0\n"
      "NavBar.ZuSimpleNavBar._menuIsExpanded = true\n"
      "count name ZuNavOption = 3\n"
      "count name ZuNavOption = 0\n"
      "count name ZuToolTip = 0\n"
      "count name ZuToolTip = 1\n"
      "count name ZuToolTip = 0\n"
      "count name ZuNotepad = 0\n"
      "ToolkitDemo.ToolkitDemoController.savedText = A calm day\n";
  // The lines the script printed that the run is judged by, in order.
  std::string got;
  // Walks the output line by line, keeping each newline so that the result compares directly with
  // the expected block. A last line without a newline is still examined before the loop ends.
  for (size_t pos = 0; pos < r.out.size();) {
    const size_t end = r.out.find('\n', pos);
    const std::string line = r.out.substr(pos, end == std::string::npos ? std::string::npos : end - pos + 1);
    // The alpha line is left out on purpose, as its exact value is not pinned.
    if (line.rfind("count name", 0) == 0 || line.find("_menuIsExpanded") != std::string::npos ||
        line.find("savedText") != std::string::npos)
      got += line;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  EXPECT_EQ(got, expected) << r.out;
  const size_t alphaAt = r.out.find("IntroSplash.AlphaGroup.alpha = ");
  ASSERT_NE(alphaAt, std::string::npos) << r.out;
  // The prefix is 31 characters long, and stof stops at the newline after the number.
  const float alpha = std::stof(r.out.substr(alphaAt + 31));
  EXPECT_GT(alpha, 0) << "still fading";
  EXPECT_LT(alpha, 1) << "fading out";
  EXPECT_NE(r.err.find("Expanding menu..."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Closing menu..."), std::string::npos) << r.err;
}

}  // namespace
