// The command line of veloria: run options and setting flags, parsed into one struct.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veloria {

/// The most frames --frames asks for.
inline constexpr long long kMaxFrames = 1000000000;
/// The least headless frame step --dt accepts, in seconds (a smaller one would make `seconds S` run for ever).
inline constexpr double kMinFrameStep = 1e-4;

/// Everything the command line can say.
struct CommandLine {
  bool help = false;
  bool headless = false;
  std::string scene;
  long long frames = -1;
  double dt = 1.0 / 60.0;
  std::string script;
  std::string dataDir;
  std::string settingsFile;
  std::string mic;
  std::string screenshot;
  std::vector<std::pair<std::string, std::string>> settingFlags;  ///< (flag, value) of setting flags, in order
  std::vector<std::string> arguments;                              ///< the program's arguments as given
};

/// Parses argv; nullopt with a reason for an unknown flag, a missing or malformed value, a number out of its
/// range and a setting flag whose value the setting refuses (`--width 0`).
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string* error);

/// The text of --help.
std::string HelpText();

}  // namespace veloria
