// Desktop device services: xdg-open through posix_spawnp, the XDG base folders, and the headless-friendly
// permission and advertising stand-ins.
#include "platform/device/device.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"

// Starts xdg-open as a child process, works out per-user folders from the environment, and answers
// permission and advertising calls by logging them. A page launch reports through one shared
// atomic: the caller gets a read-only view, and a detached thread stores the result once the child
// exits. The folder functions share one lookup, in which an empty path means that no location was
// found.
extern char** environ;

namespace veloria {
namespace {

constexpr std::string_view kTag = "device";

// HOME wins when set and not empty, otherwise the password entry of the current user id is used.
// The entry's strings live in buffer, so pw_dir must be copied into the returned path before
// buffer goes away.
std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return {};
}

// The XDG rule: a variable that is unset, empty or holds a relative path is ignored.
std::filesystem::path BaseFolder(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  // XDG_CACHE_HOME=/tmp/c gives /tmp/c/veloria, while a value of cache/x fails the slash test and
  // falls through to the home folder.
  if (value != nullptr && value[0] == '/') return std::filesystem::path(value) / "veloria";
  std::filesystem::path home = HomeFolder();
  if (home.empty()) {
    Log::Error(std::string("neither ") + variable + " nor a home folder is known", kTag);
    return {};
  }
  return home / homeRelative / "veloria";
}

}  // namespace

std::shared_ptr<const std::atomic<WebPageState>> OpenWebPageWatched(std::string_view url, bool headless) {
  // Shared ownership lets the caller drop its pointer while the waiting thread still has a result
  // to store.
  auto state = std::make_shared<std::atomic<WebPageState>>(WebPageState::Pending);
  Log::Info("open web page: " + std::string(url), kTag);
  if (headless) {
    state->store(WebPageState::Opened);
    return state;
  }
  if (url.empty() || url.front() == '-') {
    Log::Error("refusing to open a web page address that is empty or starts with '-'", kTag);
    state->store(WebPageState::Failed);
    return state;
  }
  std::string program = "xdg-open";
  // argv needs writable, null-terminated text, which a string_view does not promise, so the
  // address is copied.
  std::string address(url);
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns its error code directly, so the message is built from rc and not from
  // errno.
  if (const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); rc != 0) {
    Log::Error("cannot start xdg-open: " + std::string(std::strerror(rc)), kTag);
    state->store(WebPageState::Failed);
    return state;
  }
  // xdg-open may stay until the browser has started; a waiting thread reaps it (so no zombie is left) and reads
  // from its exit status whether a browser took the page.
  std::thread([pid, state] {
    int status = 0;
    pid_t done = -1;
    while ((done = waitpid(pid, &status, 0)) == -1 && errno == EINTR) {
    }
    // A child killed by a signal has no exit status and counts as Failed.
    const bool opened = done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    state->store(opened ? WebPageState::Opened : WebPageState::Failed);
  }).detach();
  return state;
}

bool OpenWebPage(std::string_view url, bool headless) {
  // Pending counts as success here, since the launch itself worked.
  return OpenWebPageWatched(url, headless)->load() != WebPageState::Failed;
}

bool CreatePrivateFolder(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  std::filesystem::path partial;
  for (const std::filesystem::path& part : folder) {
    partial /= part;
    // For /a/b this tries /, /a and /a/b in turn; EEXIST just means that level is already there.
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = "cannot create the folder " + partial.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  // EEXIST is also what a plain file of that name yields, so the final path is checked again.
  if (!std::filesystem::is_directory(folder, ec)) {
    if (error) *error = folder.string() + " exists and is not a folder";
    return false;
  }
  return true;
}

std::filesystem::path CacheFolder() {
  std::filesystem::path folder = BaseFolder("XDG_CACHE_HOME", ".cache");
  std::string error;
  // A failed creation is only logged and the path still returned, so a non-empty result does not
  // prove the folder exists.
  if (!folder.empty() && !CreatePrivateFolder(folder, &error)) Log::Error(error, kTag);
  return folder;
}

std::filesystem::path DataFolder() { return BaseFolder("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path ConfigFolder() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }

bool RequestPermission(std::string_view name) {
  Log::Info("permission requested: " + std::string(name) + " (granted)", kTag);
  return true;
}

void AdService::RequestInterstitial() {
  ++m_requests;
  Log::Info("interstitial requested (" + std::to_string(m_requests) + "); no ad network is configured", kTag);
}

bool AdService::ShowInterstitial() {
  ++m_shows;
  Log::Info("interstitial not shown: no ad network is configured", kTag);
  return false;
}

}  // namespace veloria
