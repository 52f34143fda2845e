// The headless runner end to end: scripts that pass, fail and are malformed; determinism; the store across runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "loopback.h"
#include "run_veloria.h"

using e2e::E2eFile;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

// Runs the Demo scene headless in child processes and judges each run by its exit code and by text
// found in its output and log. Scripts come either from the e2e folder or from text written into a
// temporary data folder, where each new script replaces the last. Exit code 0 means the script
// passed, 1 a failed expectation and 2 a script or command line that could not be carried out.
// Runs are compared through separate data folders, while the store test shares one folder on
// purpose.
std::string WriteScript(const std::string& dir, const std::string& text) {
  const std::string path = dir + "/script.txt";
  std::ofstream(path) << text;
  return path;
}

TEST(RunnerTest, PassingScriptPrintsValuesAndIsDeterministic) {
  // Each run gets a folder of its own, so nothing the first one saves can change what the second
  // prints.
  const std::string data1 = TempFolder("pass1"), data2 = TempFolder("pass2");
  auto first = RunVeloria({"--headless", "--scene", "Demo", "--script", E2eFile("demo_pass.script"), "--data-dir", data1});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  for (const char* line : {"*.DemoCounter.Total -> 42", "Counter.DemoCounter.title = a \"quoted\" title",
                           "Counter.DemoCounter.step = 1", "Counter.DemoCounter.buddy = none", "Pulse.DemoPulse.lamp = Lamp",
                           "greeting = hello there", "ratio = 0.25", "missing = none", "demo_taps = 42"})
    EXPECT_NE(first.out.find(line), std::string::npos) << line << "\n" << first.out;
  EXPECT_NE(first.err.find("done with the demo"), std::string::npos);
  auto second = RunVeloria({"--headless", "--scene", "Demo", "--script", E2eFile("demo_pass.script"), "--data-dir", data2});
  EXPECT_EQ(second.exitCode, 0);
  // Output and log must match byte for byte, so a wall-clock time or a folder path printed in
  // either would break this test.
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.err, second.err);
}

// Two runs of a script that sets poses and fields print the same, state hashes included.
TEST(RunnerTest, WorldCommandsPrintTheSameTwice) {
  auto first = RunVeloria({"--headless", "--scene", "Demo", "--script", E2eFile("demo_world.script"), "--data-dir",
                           TempFolder("world1")});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  const char* lines[] = {
      "Counter.Transform.position = (0, 0, 0)\n",  "Counter.Transform.position = (1, 2, 3)\n",
      "Counter.Transform.lossyScale = (1, 1, 1)\n", "Pulse.DemoPulse.lamp = none\n",
      "Lamp.Object.activeSelf = false\n",           "count name Lamp = 0\n",
      "count name-all Lamp = 1\n",                  "count component DemoCounter = 1\n",
      "Lamp.Object.activeInHierarchy = true\n",     "count name Lamp = 1\n",
      "Pulse.DemoPulse.lampOn = true\n",
  };
  // Each line is looked for anywhere in the output, so the order is not checked here. The newline
  // at the end of each pins the whole value: "count name Lamp = 1" would otherwise also match a
  // count of 10.
  for (const char* line : lines) EXPECT_NE(first.out.find(line), std::string::npos) << line << first.out;
  std::vector<std::string> hashes;
  // Collects the hashes in the order printed. The prefix "state-hash = " is 13 characters long, so
  // the value starts at `at + 13` and runs to the end of the line; it must be 16 lower-case hex
  // digits.
  for (size_t at = first.out.find("state-hash = "); at != std::string::npos;
       at = first.out.find("state-hash = ", at + 1)) {
    hashes.push_back(first.out.substr(at + 13, first.out.find('\n', at) - at - 13));
    EXPECT_EQ(hashes.back().find_first_not_of("0123456789abcdef"), std::string::npos) << hashes.back();
    EXPECT_EQ(hashes.back().size(), 16u);
  }
  // Stops the test here on a wrong count, because the checks below index the first three entries.
  ASSERT_EQ(hashes.size(), 3u) << first.out;
  EXPECT_NE(hashes[0], hashes[1]) << "activating the lamp changes the hash";
  EXPECT_NE(hashes[1], hashes[2]) << "frames change the hash";

  auto second = RunVeloria({"--headless", "--scene", "Demo", "--script", E2eFile("demo_world.script"), "--data-dir",
                            TempFolder("world2")});
  EXPECT_EQ(second.exitCode, 0);
  // Equal output covers the hashes too, so both worlds went through the same states.
  EXPECT_EQ(first.out, second.out);
}

// A failed expectation ends with 1, not the 2 of a malformed script, and the report names the
// script line along with the expected and the actual value.
TEST(RunnerTest, FailedExpectationExitsOneWithTheLine) {
  auto r = RunVeloria({"--headless", "--scene", "Demo", "--script", E2eFile("demo_fail.script"), "--data-dir",
                       TempFolder("fail")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("FAILED script line 5: expect Counter DemoCounter taps 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("expected 2, got 1"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("never reached"), std::string::npos);
}

TEST(RunnerTest, BadLinesAndBadCommandLinesExitTwo) {
  const std::string dir = TempFolder("bad");
  struct Row {
    const char* script;
    const char* message;
  } rows[] = {
      {"frames 1\njump 3\n", "script line 2: unknown command jump"},
      {"frames\n", "script line 1: usage: frames N"},
      {"log \"unclosed\n", "script line 1: unclosed double quote"},
      {"frames 1\n\ncall Nobody DemoCounter Tap\n", "script line 3: call Nobody DemoCounter Tap\n  no object named Nobody"},
      {"call Counter DemoCounter Add many\n", "argument 1 is not a int"},
      {"get Counter DemoCounter nothing\n", "DemoCounter has no field nothing"},
      {"frames -1\n", "N must be a whole number"},
      {"load Nowhere\n", "no scene named Nowhere"},
      {"set Counter DemoCounter taps lots\n", "VALUE is not a int"},
      {"set Counter Transform lossyScale (2, 2, 2)\n", "Transform.lossyScale is read only"},
      {"count colour red\n", "KIND is name, tag or component"},
  };
  for (const Row& row : rows) {
    // WriteScript overwrites the same script.txt for each row, which works because RunVeloria
    // returns only after the child has ended.
    auto r = RunVeloria({"--headless", "--scene", "Demo", "--script", WriteScript(dir, row.script), "--data-dir", dir});
    EXPECT_EQ(r.exitCode, 2) << row.script;
    EXPECT_NE(r.out.find(row.message), std::string::npos) << row.script << "\n" << r.out;
  }
  // Bad options are reported on the error stream, whereas the script errors above are looked for
  // in the standard output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--headless", "--frames", "x"}, {"--bogus"}, {"--headless", "--scene", "Nowhere"},
        {"--headless", "--dt", "0"}}) {
    auto r = RunVeloria(args);
    EXPECT_EQ(r.exitCode, 2) << args.back();
    EXPECT_FALSE(r.err.empty());
  }
  // Asking for help is a success, with its text on standard output. The words cover options,
  // script commands and an environment variable, so renaming one of them has to be matched here.
  auto help = RunVeloria({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* word : {"--headless", "--script", "store-set", "VELORIA_CHAT_BASE_URL", "settle",
                           "set OBJECT COMPONENT FIELD VALUE", "expect OBJECT COMPONENT FIELD VALUE [~TOL]",
                           "count name|tag|component[-all] WHAT", "state-hash"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST(RunnerTest, StoreOutlivesTheProcess) {
  // Both runs use this one folder, the only thing that carries state from the first process to the
  // second.
  const std::string dir = TempFolder("store");
  auto write = RunVeloria({"--headless", "--scene", "Demo", "--data-dir", dir, "--script",
                           WriteScript(dir, "call Counter DemoCounter Add 7\ncall Counter DemoCounter Save\n"
                                            "store-set int lives 3\n")});
  ASSERT_EQ(write.exitCode, 0) << write.out << write.err;
  // A new process starts here, so the 7 taps can only come back through Load, and lives through
  // the store.
  auto read = RunVeloria({"--headless", "--scene", "Demo", "--data-dir", dir, "--script",
                          WriteScript(dir, "call Counter DemoCounter Load\nexpect Counter DemoCounter taps 7\n"
                                           "store-get lives\n")});
  EXPECT_EQ(read.exitCode, 0) << read.out << read.err;
  EXPECT_NE(read.out.find("lives = 3"), std::string::npos) << read.out;
}

}  // namespace

namespace {

// With a transfer in flight the runner paces frames to wall time, so one second of game time after a request
// is at least a second of real time and a reply that takes 300 ms arrives within it.
TEST(RunnerTest, FramesArePacedWhileATransferIsInFlight) {
  veloria::test::LoopbackServer server;
  // The handler is registered before the server starts, so it is in place for the first request.
  server.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    res.set_content("slow hello", "text/plain");
  });
  server.Start();
  const std::string dir = TempFolder("paced");
  // The reply takes 300 ms and the script waits one second of game time, which leaves about 700 ms
  // to spare. Without pacing, the frames of that second could be over before the reply arrived and
  // the two expectations would fail. The second request goes to a port where the connection is
  // refused, and its error is read after settle.
  const std::string script = "call Fetch DemoFetch Fetch " + server.Url("/slow") +
                             "\nseconds 1\nexpect Fetch DemoFetch reply \"slow hello\"\nexpect Fetch DemoFetch status 200\n"
                             "call Fetch DemoFetch Fetch http://127.0.0.1:1/refused\nsettle 5\nget Fetch DemoFetch error\n";
  auto r = RunVeloria({"--headless", "--scene", "Demo", "--data-dir", dir, "--script", WriteScript(dir, script)});
  // Exit code 0 already shows that the reply and the status 200 were as expected; only the refused
  // connection needs a look at the output.
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Fetch.DemoFetch.error = Failed to connect to 127.0.0.1 port 1"), std::string::npos) << r.out;
}

}  // namespace

namespace {

TEST(RunnerTest, SayDeliversRecognitionAndSpeechEndsAfterItsClip) {
  auto r = RunVeloria({"--headless", "--scene", "Demo", "--data-dir", TempFolder("voice"), "--script",
                       E2eFile("demo_voice.script")});
  // The expectations are in the script itself, so the exit code is the whole verdict.
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

}  // namespace
