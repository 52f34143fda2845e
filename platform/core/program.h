// The program's own command line as it was started (argv, the program name first), kept for game code that
// reads its settings from the arguments. The entry point sets it once before the first frame.
#pragma once

#include <string>
#include <vector>

namespace veloria {

/// The program's arguments, the program name first; empty until SetProgramArguments has run.
const std::vector<std::string>& ProgramArguments();
/// Keeps the program's arguments (argc and argv as main received them).
void SetProgramArguments(int argc, const char* const* argv);
/// Replaces the kept arguments (tests).
void SetProgramArguments(std::vector<std::string> arguments);

}  // namespace veloria
