// The program's kept command line.
#include "platform/core/program.h"

namespace veloria {

namespace {
std::vector<std::string>& Arguments() {
  // Built on first use, so calls during static initialization find a ready list.
  static std::vector<std::string> arguments;
  return arguments;
}
}  // namespace

const std::vector<std::string>& ProgramArguments() { return Arguments(); }

void SetProgramArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  // Stops at the first null entry; a null argv or an argc of zero leaves the list empty.
  for (int i = 0; i < argc && argv && argv[i]; ++i) arguments.emplace_back(argv[i]);
  Arguments() = std::move(arguments);
}

void SetProgramArguments(std::vector<std::string> arguments) { Arguments() = std::move(arguments); }

}  // namespace veloria
