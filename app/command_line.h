// The command line of veloria: run options and setting flags, parsed into one struct.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veloria {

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

/// Parses argv; nullopt with a reason for an unknown flag, a missing or malformed value.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string* error);

/// The text of --help.
std::string HelpText();

}  // namespace veloria
