// The program: reads the command line and settings, opens the services, picks a backend and runs the frames.
#pragma once

namespace veloria {

/// The whole program; returns the process exit code.
int RunMain(int argc, const char* const* argv);

}  // namespace veloria
