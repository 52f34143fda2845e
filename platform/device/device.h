// Desktop device services: the clipboard, opening a web page in the user's browser, the per-user cache, data
// and config folders, permission requests and the advertising service. Each works without a window, so the
// headless backend and tests use the same classes as the desktop build.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace veloria {

/// The system clipboard as the game sees it: plain text in, plain text out.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  /// The text on the clipboard, empty when it holds none.
  virtual std::string Get() const = 0;
  /// Puts the text on the clipboard.
  virtual void Set(std::string_view text) = 0;
};

/// A clipboard that lives in the process only, for headless runs.
class MemoryClipboard final : public Clipboard {
 public:
  /// The text last set.
  std::string Get() const override { return m_text; }
  /// Replaces the held text.
  void Set(std::string_view text) override { m_text = text; }

 private:
  std::string m_text;
};

/// Opens the address in the user's browser through xdg-open without waiting for it; a headless run only logs
/// it. False when the browser could not be started or the address is empty or starts with '-'.
bool OpenWebPage(std::string_view url, bool headless);

/// How opening a web page went: still running, opened, or failed (no opener, or it gave up: no browser).
enum class WebPageState { Pending, Opened, Failed };
/// Opens a web page as OpenWebPage does, and tells later how it went: Failed at once when the opener cannot
/// start, Opened at once headless; otherwise Pending until xdg-open exits, then Opened or Failed by its exit
/// status (a waiting thread sets it; read it from any thread).
std::shared_ptr<const std::atomic<WebPageState>> OpenWebPageWatched(std::string_view url, bool headless);

/// Creates the folder and any missing parents with mode 0700; existing folders are left as they are.
bool CreatePrivateFolder(const std::filesystem::path& folder, std::string* error);

/// `$XDG_CACHE_HOME/veloria`, else `~/.cache/veloria`; created (0700) when missing.
std::filesystem::path CacheFolder();
/// `$XDG_DATA_HOME/veloria`, else `~/.local/share/veloria`; not created here.
std::filesystem::path DataFolder();
/// `$XDG_CONFIG_HOME/veloria`, else `~/.config/veloria`; not created here.
std::filesystem::path ConfigFolder();

/// Asks for a device permission by name; the desktop grants every request.
bool RequestPermission(std::string_view name);

/// Interstitial advertisements. No ad network is configured on the desktop, so requests are counted and logged
/// and nothing is ever shown.
class AdService {
 public:
  /// Asks the network to load an interstitial.
  void RequestInterstitial();
  /// Shows the loaded interstitial; false when none is ready.
  bool ShowInterstitial();
  /// Whether an interstitial is loaded and can be shown.
  bool IsReady() const { return false; }
  /// How many interstitials were requested.
  int RequestCount() const { return m_requests; }
  /// How many times showing one was attempted.
  int ShowCount() const { return m_shows; }

 private:
  int m_requests = 0;
  int m_shows = 0;
};

}  // namespace veloria
