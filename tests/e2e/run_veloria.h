// Runs the veloria binary as a child process and collects its exit code and output.
#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace e2e {

/// What a finished run left behind.
struct RunResult {
  int exitCode = -1;
  std::string out;  ///< standard output
  std::string err;  ///< standard error (the log)
};

/// Runs veloria with arguments (and optional extra environment "NAME=VALUE"), in `workingDirectory` when not
/// empty (else in ours), waits, returns its output.
RunResult RunVeloria(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                     const std::string& workingDirectory = {});

/// Path of a file in the e2e folder.
std::string E2eFile(const std::string& name);

/// A fresh empty temporary folder, the owner's only.
std::string TempFolder(const std::string& tag);

/// The values a script printed with `get` for one field ("Mireth.Transform.position"), in the order printed.
std::vector<std::string> Printed(const std::string& out, const std::string& field);

/// A printed vector "(x, y, z)" as numbers (zero where it does not parse).
glm::vec3 PrintedVec3(const std::string& text);

}  // namespace e2e
