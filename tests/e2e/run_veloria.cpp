// Child-process runner for the end-to-end tests.
#include "run_veloria.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sstream>

// Starts the binary with its output and error streams on two pipes, drains both until the child
// closes them, then reaps it and turns its wait status into one exit code. The remaining helpers
// serve either side of such a run: paths and fresh folders to pass as arguments, and parsing of
// the text captured from standard output.
extern char** environ;

namespace e2e {

RunResult RunVeloria(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const std::string& workingDirectory) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // File actions run in the child before the exec, so a relative binary path would resolve against
  // this directory.
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

  std::vector<std::string> argv{VELORIA_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // These pointers borrow the strings' buffers, so argv must not change until the spawn.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  // The child's environment: ours without any display (runs are headless), then the extras.
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=")) continue;
    envs.emplace_back(v);
  }
  // Added after the filter, so a DISPLAY the window tests pass in reaches the child.
  envs.insert(envs.end(), env.begin(), env.end());
  std::vector<char*> cenv;
  for (std::string& e : envs) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  pid_t pid;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), cenv.data()) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  posix_spawn_file_actions_destroy(&actions);
  // Our copies of the write ends must go, or the reads below would never see end of file.
  close(outPipe[1]);
  close(errPipe[1]);

  RunResult result;
  // Both pipes are watched together: reading one to its end first could hang once the child blocks
  // on the other, full one.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the finished pipe stays quiet while the other
        // drains.
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, size_t(n));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal maps above 128, for example signal 11 to 139, so a crash never looks like
  // exit code 0.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string E2eFile(const std::string& name) { return std::string(VELORIA_E2E_DIR) + "/" + name; }

std::string TempFolder(const std::string& tag) {
  static std::atomic<int> counter{0};
  // The process id separates concurrent test programs, the counter repeated tags within one.
  auto dir = std::filesystem::temp_directory_path() /
             ("veloria-e2e-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The owner's only, as the game keeps its store folder (it would tighten it, with a log line, otherwise).
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  return dir.string();
}

std::vector<std::string> Printed(const std::string& out, const std::string& field) {
  std::vector<std::string> values;
  std::istringstream lines(out);
  // Including " = " keeps a field from matching a longer name that begins with it.
  const std::string prefix = field + " = ";
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) values.push_back(line.substr(prefix.size()));
  return values;
}

glm::vec3 PrintedVec3(const std::string& text) {
  glm::vec3 v(0);
  // Parsing stops at the first mismatch: "(1, 2" gives (1, 2, 0).
  std::sscanf(text.c_str(), "(%f, %f, %f)", &v.x, &v.y, &v.z);
  return v;
}

}  // namespace e2e
