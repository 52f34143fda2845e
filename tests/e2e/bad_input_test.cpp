// Bad input from outside, end to end: paths that are not regular files or are too large, numbers out of range
// on the command line, settings files with junk, control characters in outside text, stores that cannot be
// trusted, and counts at the ends of their range. Each gets its exit code and a line that says what was refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_veloria.h"

using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

namespace fs = std::filesystem;

// Runs the whole program on bad paths, numbers, settings, stores and counts, and judges it by its
// exit code, its two output streams and the files it leaves. Each test makes its own temporary
// folder, writes its input there, passes the folder as the data directory and searches the
// captured output for the expected text. The tests expect exit code 2 for a bad command line or
// script, 3 for a settings file or store that can't be used, and 0 where the run goes on. File
// helpers work in binary, so contents can be compared byte for byte.
std::string WriteFile(const std::string& path, const std::string& text) {
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is handed on. A file already there is replaced.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Reads the whole file at once. A file that can't be opened gives an empty string, so callers that
// need content check the size.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The order of a directory walk is not specified, so the names are sorted to make two listings
// comparable. Subfolders are named but not entered.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The raw control characters in a text, other than line feeds and tabs.
size_t RawControls(const std::string& text) {
  return size_t(std::count_if(text.begin(), text.end(), [](char c) {
    // Plain char may be signed, and then a UTF-8 byte such as 0xC3 would be negative, fall below
    // 0x20 and be counted as a control character.
    const auto u = static_cast<unsigned char>(c);
    // A carriage return counts as raw, because it lets later text overwrite the line on a
    // terminal.
    return (u < 0x20 && u != '\n' && u != '\t') || u == 0x7F;
  }));
}

TEST(BadInputTest, PathsThatAreNotRegularFilesOrAreTooLargeAreRefusedByName) {
  const std::string dir = TempFolder("paths");
  const std::string folder = dir + "/a-folder", fifo = dir + "/a-fifo", huge = dir + "/huge.script";
  fs::create_directory(folder);
  // Opening a FIFO to read waits until someone writes to it. Nobody does here, so a program that
  // opened it before looking at its kind would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteFile(huge, "frames 1\n");
  // 16 << 20 is 16777216 bytes, exactly 16 MB, and one more makes the smallest size over the
  // limit.
  fs::resize_file(huge, (16u << 20) + 1);  // sparse
  const std::string micScript = WriteFile(dir + "/mic.script", "mic " + folder + "\nframes 2\nlog still running\n");
  // Each message is searched for as a part of the output, so a row may give just its telling
  // piece. The /dev/zero rows matter because that device never ends: reading it to the end would
  // never finish.
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    bool onStdout;  // else on stderr
    std::string message;
  } rows[] = {
      {{"--script", folder}, 2, true, "ERROR cannot read the script: " + folder + " is a folder, not a regular file"},
      {{"--script", "/dev/zero"}, 2, true, "/dev/zero is a character device, not a regular file"},
      {{"--script", fifo}, 2, true, fifo + " is a FIFO, not a regular file"},
      {{"--script", huge}, 2, true, huge + " is 16777217 bytes, more than the limit of 16 MB"},
      {{"--settings", folder}, 3, false, "veloria: cannot read the settings file: " + folder + " is a folder"},
      {{"--settings", "/dev/zero"}, 3, false, "/dev/zero is a character device, not a regular file"},
      {{"--settings", fifo}, 3, false, fifo + " is a FIFO, not a regular file"},
      // The microphone reports a bad file and captures silence; the run goes on.
      {{"--mic", folder, "--frames", "2"}, 0, false,
       "microphone file: " + folder + " is a folder, not a regular file (capturing silence)"},
      {{"--mic", "/dev/zero", "--frames", "2"}, 0, false, "microphone file: /dev/zero is a character device"},
      {{"--script", micScript}, 0, false, "microphone file: " + folder + " is a folder, not a regular file"},
  };
  for (const Row& row : rows) {
    // The common arguments form a valid line by themselves, so whatever goes wrong comes from the
    // row added behind them.
    std::vector<std::string> args = {"--headless", "--scene", "Demo", "--data-dir", dir};
    args.insert(args.end(), row.args.begin(), row.args.end());
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    const e2e::RunResult r = RunVeloria(args);
    EXPECT_EQ(r.exitCode, row.exitCode) << r.out << r.err;
    EXPECT_NE((row.onStdout ? r.out : r.err).find(row.message), std::string::npos) << r.out << r.err;
  }
  // Exit code 0 does not show that the script went on after its bad microphone line. The text
  // logged by its last line does.
  const e2e::RunResult r = RunVeloria({"--headless", "--scene", "Demo", "--data-dir", dir, "--script", micScript});
  EXPECT_NE(r.err.find("still running"), std::string::npos) << r.err;
}

TEST(BadInputTest, NumbersOutOfRangeOnTheCommandLineExitTwo) {
  const std::string dir = TempFolder("numbers");
  // Some values are chosen for how they would be cut short: 4294967298 is 2^32 + 2 and would turn
  // into a harmless looking 2 in 32 bits, and 99999999999999999999 does not fit in 64 bits. The
  // last two rows sit on the limits of --dt and must be accepted.
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    const char* message;  // on stderr; nullptr for an accepted line
  } rows[] = {
      {{"--frames", "99999999999999999999"}, 2, "--frames needs a whole number from 0 to 1000000000"},
      {{"--frames", "1000000001"}, 2, "--frames needs a whole number from 0 to 1000000000, not 1000000001"},
      {{"--frames", "-1"}, 2, "--frames needs a whole number"},
      {{"--frames", "2x"}, 2, "--frames needs a whole number"},
      {{"--dt", "1e-320"}, 2, "--dt needs seconds from 0.0001 to 1, not 1e-320"},
      {{"--dt", "0.00005"}, 2, "--dt needs seconds from 0.0001 to 1"},
      {{"--dt", "nan"}, 2, "--dt needs seconds"},
      {{"--dt", "inf"}, 2, "--dt needs seconds"},
      {{"--dt", "2"}, 2, "--dt needs seconds"},
      {{"--width", "0"}, 2, "--width 0 refused: expected a whole number from 320 to 16384"},
      {{"--width", "-800"}, 2, "--width -800 refused"},
      {{"--width", "99999999999"}, 2, "--width 99999999999 refused"},
      {{"--width", "800px"}, 2, "--width 800px refused"},
      {{"--width=wide"}, 2, "--width wide refused"},
      {{"--height", "0"}, 2, "--height 0 refused: expected a whole number from 240 to 16384"},
      {{"--max-fps", "-5"}, 2, "--max-fps -5 refused"},
      {{"--vsync", "2"}, 2, "--vsync 2 refused"},
      {{"--http-connect-timeout", "4294967298"}, 2, "--http-connect-timeout 4294967298 refused"},
      {{"--dt", "0.0001", "--frames", "3"}, 0, nullptr},
      {{"--dt", "1", "--frames", "0", "--width", "800", "--height", "600", "--vsync", "off"}, 0, nullptr},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"--headless", "--scene", "Demo", "--data-dir", dir, "--frames", "1"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    // A row may hold a single argument, as with --width=wide, so the second is only read when it
    // is there.
    SCOPED_TRACE(row.args[0] + (row.args.size() > 1 ? " " + row.args[1] : std::string()));
    const e2e::RunResult r = RunVeloria(args);
    EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
    // Accepted rows carry no message and are judged by their exit code alone.
    if (row.message) {
      EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
  }
}

// A settings file that starts with a byte-order mark and carries junk: each refused line is named, the rest
// holds, and nothing of it reaches the terminal as a raw control character.
TEST(BadInputTest, SettingsJunkIsNamedAndControlCharactersReachTheTerminalEscaped) {
  const std::string dir = TempFolder("settings");
  // The first three bytes are the UTF-8 byte-order mark. They must be skipped, or they would
  // become part of the first setting's name. The expected messages count lines from here, so
  // adding a line shifts their numbers.
  const std::string settings = WriteFile(dir + "/settings.ini",
                                         "\xEF\xBB\xBFhttp_connect_timeout = 4294967298\n"
                                         "\x1b[2J\x1b[Hcleared = 1\n"
                                         "forged\r[error] the key is wrong = 1\n"
                                         "chat_base_url = http://127.0.0.1:1/v1\x1b[31m\n"
                                         "max_fps = 30\n");
  // A hex escape in C++ takes in every hex digit that follows it, so text placed right after one
  // must not begin with 0 to 9 or a to f. Here a bracket or a space ends each escape.
  const std::string script = WriteFile(dir + "/junk.script",
                                       "log \"one\x1b]0;title\x07 two\rthree\"\n"
                                       "frames 1\n"
                                       "get Counter DemoCounter \x1b[2Jtaps\n");
  const e2e::RunResult r =
      RunVeloria({"--headless", "--scene", "Demo", "--data-dir", dir, "--settings", settings, "--script", script});
  // The refused settings lines don't stop the program: it starts, runs the script and only fails
  // on the script's third line.
  EXPECT_EQ(r.exitCode, 2) << "the last script line is bad\n" << r.out << r.err;
  // The doubled backslashes stand for a visible backslash in the output, so these lines match the
  // escaped form and not the control bytes themselves.
  for (const std::string& line : {
           std::string("line 1: http_connect_timeout = 4294967298 refused (expected a whole number from 0 to 3600)"),
           std::string("unknown setting \\x1b[2J\\x1b[Hcleared in " + settings),
           std::string("unknown setting forged\\r[error] the key is wrong in " + settings),
           std::string("line 4: chat_base_url = http://127.0.0.1:1/v1\\x1b[31m refused"),
           std::string("[message] script: one\\x1b]0;title\\x07 two\\rthree"),
       })
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  EXPECT_EQ(r.err.find("unknown setting http_connect_timeout"), std::string::npos) << "the mark is not a name";
  EXPECT_NE(r.out.find("ERROR script line 3: get Counter DemoCounter \\x1b[2Jtaps"), std::string::npos) << r.out;
  // Looks at the whole of each stream, so a control character in a line not listed above is caught
  // as well.
  EXPECT_EQ(RawControls(r.err), 0u) << r.err;
  EXPECT_EQ(RawControls(r.out), 0u) << r.out;
}

// A store path that is a FIFO would hang the start; a store that fails SQLite's quick check is refused whole.
TEST(BadInputTest, AStoreThatIsAFifoOrFailsItsCheckExitsThreeAndIsLeftAsItWas) {
  const std::string fifoDir = TempFolder("store-fifo");
  // The FIFO takes the name under which the program looks for its store in the data directory.
  ASSERT_EQ(mkfifo((fifoDir + "/store.sqlite3").c_str(), 0600), 0);
  const e2e::RunResult fifo = RunVeloria({"--headless", "--scene", "Demo", "--data-dir", fifoDir, "--frames", "1"});
  EXPECT_EQ(fifo.exitCode, 3);
  EXPECT_NE(fifo.err.find(fifoDir + "/store.sqlite3 is not a regular file (a FIFO)"), std::string::npos) << fifo.err;

  const std::string dir = TempFolder("store-damaged");
  std::string fill;
  // 300 values of 200 characters are about 60000 bytes, well above the 8 pages of 4096 bytes that
  // the size check below asks for.
  for (int i = 0; i < 300; ++i) fill += "store-set string key" + std::to_string(i) + " " + std::string(200, 'v') + "\n";
  const std::string script = WriteFile(TempFolder("store-script") + "/fill.script", fill);
  // This first run creates the store by way of the script, so the damage below is done to a file
  // the program wrote itself.
  ASSERT_EQ(RunVeloria({"--headless", "--scene", "Demo", "--data-dir", dir, "--script", script}).exitCode, 0);
  const std::string file = dir + "/store.sqlite3";
  std::string bytes = ReadFile(file);
  ASSERT_GT(bytes.size(), 8u * 4096);
  // Only one byte changes, and it lies in the last 4096 bytes. The start of the file stays intact,
  // so the damage shows only when the pages themselves are checked.
  bytes[bytes.size() - 4096] = static_cast<char>(0x6B);  // the page type of the last leaf
  WriteFile(file, bytes);
  // Sets the mode to 0640, which the last check expects to find again after the refusal.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Taken after the damage and right before the run, so any difference later is the program's
  // doing.
  const std::vector<std::string> before = Listing(dir);

  const e2e::RunResult damaged = RunVeloria({"--headless", "--scene", "Demo", "--data-dir", dir, "--frames", "1"});
  EXPECT_EQ(damaged.exitCode, 3) << damaged.err;
  EXPECT_NE(damaged.err.find(file + " is damaged: it fails SQLite's quick check"), std::string::npos) << damaged.err;
  // Comparing inside EXPECT_TRUE keeps a failure to one short message, where EXPECT_EQ would print
  // the bytes of both files.
  EXPECT_TRUE(ReadFile(file) == bytes) << "the file was changed";
  EXPECT_EQ(Listing(dir), before) << "no journal is left behind";
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "a refused file keeps its mode";
}

// Counts at the ends of an int stop there instead of overflowing (the sanitizers abort a run that overflows).
TEST(BadInputTest, HugeCountsStopAtTheEndsOfTheirRange) {
  const std::string dir = TempFolder("counts");
  // Adding 5 to 2147483647 stays there, and -2147483647 plus -2147483648 stops at -2147483648. The
  // step of 1e30 is held at 2147483647, so one tap from the lowest value gives -1. In the text
  // hello, the caret goes from 3 to the end at 5 while the anchor stays at 3, and then back to 0.
  const std::string script = WriteFile(dir + "/counts.script",
                                       "call Counter DemoCounter Add 2147483647\n"
                                       "call Counter DemoCounter Add 5\n"
                                       "expect Counter DemoCounter taps 2147483647\n"
                                       "set Counter DemoCounter taps -2147483647\n"
                                       "call Counter DemoCounter Add -2147483648\n"
                                       "expect Counter DemoCounter taps -2147483648\n"
                                       "set Counter DemoCounter step 1e30\n"
                                       "call Counter DemoCounter Tap\n"
                                       "expect Counter DemoCounter taps -1\n"
                                       "set ZuConsoleInput TextInput text hello\n"
                                       "call ZuConsoleInput TextInput MoveCaret 3 false\n"
                                       "call ZuConsoleInput TextInput MoveCaret 2147483647 true\n"
                                       "expect ZuConsoleInput TextInput caretPosition 5\n"
                                       "expect ZuConsoleInput TextInput selectionAnchor 3\n"
                                       "call ZuConsoleInput TextInput MoveCaret -2147483648 true\n"
                                       "expect ZuConsoleInput TextInput caretPosition 0\n");
  const e2e::RunResult r = RunVeloria({"--headless", "--scene", "Demo", "--data-dir", dir, "--script", script});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // The message names the true sum, 2147483647 + 5 = 2147483652, which an int can't hold, so the
  // sum has to be formed in a wider type before it is cut back.
  EXPECT_NE(r.err.find("demo counter: 2147483652 taps is past the counter's range; it stays at 2147483647"),
            std::string::npos)
      << r.err;
}

}  // namespace
