// Settings: a table of known settings, each read from the settings file, overridden by its environment
// variable, overridden by its command-line flag. Secrets (service keys) are never printed: Describe() and the
// log show only whether a secret is set. Unknown names in the settings file are reported once.
//
// Every value is checked before it is kept: a number setting has its own range, a yes/no setting its words, and
// no value holds a control character (a NUL would cut a path short). A refused value is logged and the setting
// keeps what it had (its default). The file may start with a UTF-8 byte-order mark.
//
// The settings file is lines of `name = value`; `#` starts a comment; blank lines are skipped. Input bindings are
// settings too (`bind.Jump = space, controller a`, `axis.Horizontal = d / a`; see input_bindings.h): the known
// table lists the default ones, and any other `bind.NAME` or `axis.NAME` binds a name of the game's own. They
// have no environment variable or flag.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veloria {

/// The values a setting takes.
enum class SettingKind {
  Text,         ///< any text without control characters
  WholeNumber,  ///< a whole number in [minimum, maximum]
  Number,       ///< a finite number in [minimum, maximum]
  YesNo,        ///< 1/0, true/false, yes/no, on/off
};

/// One known setting.
struct SettingInfo {
  std::string name;         ///< name in the settings file ("chat_base_url")
  std::string environment;  ///< environment variable ("VELORIA_CHAT_BASE_URL")
  std::string flag;         ///< command-line flag without dashes ("chat-base-url"), empty for none
  std::string defaultValue;
  std::string help;
  bool secret = false;
  SettingKind kind = SettingKind::Text;
  double minimum = 0;  ///< least value of a number setting
  double maximum = 0;  ///< greatest value of a number setting
};

/// The largest settings file read (1 MB).
inline constexpr size_t kMaxSettingsFileBytes = size_t(1) << 20;

/// Where a setting's value came from.
enum class SettingSource { Default, File, Environment, CommandLine };

/// A service base address: scheme, host, optional port and optional path prefix.
struct BaseUrl {
  std::string scheme;
  std::string host;
  int port = 0;  ///< 0: the scheme's default
  std::string prefix;  ///< path prefix without a trailing slash ("" or "/api")
  /// The base joined with a service path ("/v1/chat/completions").
  std::string Join(std::string_view path) const;
  /// Parses a base address; nullopt with a reason for anything else (a query, a fragment, no host...).
  static std::optional<BaseUrl> Parse(std::string_view text, std::string* error);
};

/// The resolved settings of this run.
class Settings {
 public:
  /// The table of every known setting.
  static const std::vector<SettingInfo>& Known();

  /// Reads the settings file (missing is fine when `required` is false). Returns false with a reason when a
  /// required file is missing, and whenever the path is not a regular file, is too large or cannot be read.
  /// Bad lines and refused values are logged; the rest of the file still counts.
  bool LoadFile(const std::string& path, bool required, std::string* error);
  /// Applies the environment variables of the known settings (refused values are logged).
  void LoadEnvironment();
  /// Sets a value from the command line by flag name; false for an unknown flag or a refused value.
  bool SetFromCommandLine(std::string_view flag, std::string value);
  /// Sets a value directly (tests, the game); false, logged, with the old value kept, when it is refused.
  bool Set(std::string_view name, std::string value, SettingSource source = SettingSource::CommandLine);
  /// Whether a value suits the named setting; false with what was expected in *why ("expected a whole number
  /// from 320 to 16384", "it holds a control character"). Unknown names are refused.
  static bool Check(std::string_view name, std::string_view value, std::string* why);
  /// The known setting behind a command-line flag (without dashes), or nullptr.
  static const SettingInfo* FindFlag(std::string_view flag);

  /// The value of a known setting (its default when unset).
  std::string Get(std::string_view name) const;
  /// True when the setting has a non-empty value.
  bool Has(std::string_view name) const;
  /// An integer setting, or the fallback when unset, malformed or out of the setting's range (logged once).
  int GetInt(std::string_view name, int fallback) const;
  /// A boolean setting: 1/0, true/false, yes/no, on/off.
  bool GetBool(std::string_view name, bool fallback) const;
  /// A double setting, or the fallback when unset, malformed, not finite or out of range (logged once).
  double GetDouble(std::string_view name, double fallback) const;
  /// Where a setting came from.
  SettingSource Source(std::string_view name) const;
  /// The names starting with a prefix, known or set, sorted ("bind." gives every button binding).
  std::vector<std::string> NamesWithPrefix(std::string_view prefix) const;
  /// A base-address setting joined with a service path; nullopt with a reason when unset or malformed.
  std::optional<std::string> ServiceUrl(std::string_view name, std::string_view path, std::string* error) const;
  /// One line per setting for --help and logs; secrets show only "(set)" or "(not set)".
  std::string Describe() const;
  /// The settings file this run read, or would have read when it was missing ("" before LoadFile).
  const std::string& FilePath() const { return m_filePath; }
  /// Writes values of known settings into a settings file: a line that sets one of them gets the new value in its
  /// place, the others are added at the end, and every other line (comments, other settings, blank lines) stays
  /// as it was. A missing file, and its folder, are made. False with a reason when a value is refused or the
  /// file cannot be read or written; the file is then left as it was.
  static bool WriteFile(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values,
                        std::string* error);

 private:
  struct Entry {
    std::string value;
    SettingSource source = SettingSource::Default;
  };
  std::map<std::string, Entry, std::less<>> m_values;
  std::string m_filePath;
};

/// The default location of the settings file: $XDG_CONFIG_HOME/veloria/settings.ini or ~/.config/veloria/settings.ini.
std::string DefaultSettingsPath();

}  // namespace veloria
