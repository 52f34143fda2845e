// The input script of headless runs: a plain text file, one command a line, `#` starts a comment, arguments with
// blanks in double quotes (with \" and \\ escapes). Commands run in order; frames run only inside the commands
// that advance time (frames, seconds, settle).
//
// The commands are one table: each entry names the command, its argument counts, its usage and its handler.
// Any engine module adds its own commands with ScriptCommands::Add (the UI adds click and type, speech adds say).
// A whole script is checked against the table before anything runs, so a bad line stops the run at once.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace veloria {

class World;
class ScriptRunner;

/// One parsed script line.
struct ScriptLine {
  int number = 0;
  std::string text;
  std::vector<std::string> words;  ///< the command, then its arguments
};

/// How a command ended.
enum class ScriptOutcome { Continue, Quit, ExpectationFailed, BadLine };

/// A command's handler gets the runner and the line; it reports failures through runner.Fail or runner.Bad.
using ScriptHandler = std::function<ScriptOutcome(ScriptRunner&, const ScriptLine&)>;

/// One entry of the command table.
struct ScriptCommand {
  std::string name;
  int minArgs = 0;
  int maxArgs = 0;  ///< -1: any number
  std::string usage;
  ScriptHandler handler;
};

/// The table of script commands.
class ScriptCommands {
 public:
  /// Adds or replaces a command.
  static void Add(ScriptCommand command);
  /// The command of this name, or nullptr.
  static const ScriptCommand* Find(std::string_view name);
  /// Every command in name order (for --help).
  static std::vector<const ScriptCommand*> All();
};

/// Splits a line into words; nullopt with a reason for an unclosed quote or a bad escape.
std::optional<std::vector<std::string>> SplitScriptLine(std::string_view line, std::string* error);

/// Parses a whole script and checks every line against the command table.
bool ParseScript(std::string_view text, std::vector<ScriptLine>* lines, std::string* error);

/// The largest script file LoadScriptFile reads (16 MB).
inline constexpr size_t kMaxScriptBytes = size_t(16) << 20;

/// Reads and parses a script file; false with an "ERROR ..." line written to `out` when it cannot (a missing
/// file, a folder, a FIFO or device, a file of more than kMaxScriptBytes, a bad line).
bool LoadScriptFile(const std::string& path, std::vector<ScriptLine>* lines, std::ostream& out);

/// Runs a parsed script against a world, one frame step at a time.
class ScriptRunner {
 public:
  /// `stepFrame` runs one frame (and paces it); `out` receives what commands print.
  ScriptRunner(World& world, std::function<void()> stepFrame, std::ostream& out);

  /// Runs every line; returns the process exit code (0 done or quit, 1 expectation failed, 2 bad line).
  int Run(const std::vector<ScriptLine>& lines);

  /// The world the script drives.
  World& GetWorld() { return m_world; }
  /// Runs one frame.
  void StepFrame() { m_stepFrame(); }
  /// True when the script ended with quit.
  bool QuitRequested() const { return m_quit; }
  /// Where commands print their output.
  std::ostream& Out() { return m_out; }
  /// Reports a failed expectation of a line (printed with its line number) and returns ExpectationFailed.
  ScriptOutcome Fail(const ScriptLine& line, const std::string& why);
  /// Reports a line that cannot run (unknown object, bad argument) and returns BadLine.
  ScriptOutcome Bad(const ScriptLine& line, const std::string& why);

 private:
  World& m_world;
  std::function<void()> m_stepFrame;
  std::ostream& m_out;
  bool m_quit = false;
};

}  // namespace veloria
