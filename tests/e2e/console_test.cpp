// The log console of the demo scene driven by a headless script: lines written through its registered
// operations and read back from its label, typed input without a listener, and the engine log shown in the
// console while the console's lines are mirrored to the engine log, each exactly once.
#include <gtest/gtest.h>

#include <string>

#include "run_veloria.h"

using e2e::E2eFile;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) ++n;
  return n;
}

TEST(ConsoleTest, ScriptWritesConsoleLinesAndReadsThemBack) {
  auto r = RunVeloria({"--headless", "--scene", "Demo", "--script", E2eFile("demo_console.script"), "--data-dir",
                       TempFolder("console")});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  // After the first frame: the coloured line and the red error line, each ending in a line feed.
  EXPECT_NE(r.out.find("ZuConsoleText: hello <color=#b40000ff>world</color>\n<color=#b40000ff>went wrong</color>\n\n"),
            std::string::npos)
      << r.out;
  // After the engine log was shown and mirroring turned on: one line for the engine's message, one for the
  // console's own line (whose mirrored copy did not come back).
  EXPECT_NE(r.out.find("ZuConsoleText: hello <color=#b40000ff>world</color>\n<color=#b40000ff>went wrong</color>\n"
                       "from the engine\nfrom the console\n\n"),
            std::string::npos)
      << r.out;

  // The engine log: the typed text with nobody listening, the engine's message and its mirrored copy, and the
  // console's line once, tagged.
  EXPECT_NE(r.err.find("[message] ZuConsole::OnEndEdit:  User typed something in, but you didn't add a handler to "
                       "OnGotConsoleInputEvent\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Count(r.err, "from the engine"), 2u) << r.err;
  EXPECT_NE(r.err.find("[message] script: from the engine\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[message] ZuLOG: from the engine\n"), std::string::npos) << r.err;
  EXPECT_EQ(Count(r.err, "from the console"), 1u) << r.err;
  EXPECT_NE(r.err.find("[message] ZuLOG: from the console\n"), std::string::npos) << r.err;
}

}  // namespace
