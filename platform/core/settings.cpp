// The settings table, the settings file reader and base-address parsing.
#include "platform/core/settings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/core/file_read.h"
#include "platform/core/input_bindings.h"
#include "platform/core/log.h"
#include "platform/core/value.h"

namespace veloria {

// Holds the known settings in one table and lays the values of this run over it, keyed by name.
// LoadFile, LoadEnvironment and SetFromCommandLine all end in Set, which runs Check and then
// overwrites the entry whatever its source was, so the order of precedence is simply the order of
// those calls: file, environment, command line. The typed getters go through Get, which falls back
// to the table's default, and parse the text again on each call. ServiceUrl passes a stored
// address to BaseUrl::Parse and Join. WriteFile edits a file on disk and leaves the values in
// memory alone.
const std::vector<SettingInfo>& Settings::Known() {
  static const std::vector<SettingInfo> known = {
      {"chat_base_url", "VELORIA_CHAT_BASE_URL", "chat-base-url", "", "base address of the chat-completion service"},
      {"stt_base_url", "VELORIA_STT_BASE_URL", "stt-base-url", "", "base address of the speech-to-text service"},
      {"elevenlabs_base_url", "VELORIA_ELEVENLABS_BASE_URL", "elevenlabs-base-url", "",
       "base address of the ElevenLabs speech service"},
      {"elevenlabs_key", "VELORIA_ELEVENLABS_KEY", "", "", "key of the ElevenLabs speech service", true},
      {"google_tts_base_url", "VELORIA_GOOGLE_TTS_BASE_URL", "google-tts-base-url", "",
       "base address of the Google speech service"},
      {"google_key", "VELORIA_GOOGLE_KEY", "", "", "key of the Google speech service", true},
      {"graph_base_url", "VELORIA_GRAPH_BASE_URL", "graph-base-url", "", "base address of the social graph service"},
      {"http_connect_timeout", "VELORIA_HTTP_CONNECT_TIMEOUT", "http-connect-timeout", "0",
       "seconds to wait for a connection (0: no limit)", false, SettingKind::WholeNumber, 0, 3600},
      {"http_request_timeout", "VELORIA_HTTP_REQUEST_TIMEOUT", "http-request-timeout", "120",
       "seconds a chat or speech-to-text request may take in all (0: no limit)", false, SettingKind::WholeNumber, 0,
       3600},
      {"chat_model", "VELORIA_CHAT_MODEL", "chat-model", "",
       "model name sent in every chat request (empty: the game's own names)"},
      {"window_width", "VELORIA_WINDOW_WIDTH", "width", "1280", "window width in pixels", false,
       SettingKind::WholeNumber, 320, 16384},
      {"window_height", "VELORIA_WINDOW_HEIGHT", "height", "720", "window height in pixels", false,
       SettingKind::WholeNumber, 240, 16384},
      {"vsync", "VELORIA_VSYNC", "vsync", "1", "vertical sync (1 on, 0 off)", false, SettingKind::YesNo},
      {"toolkit_site_url", "VELORIA_TOOLKIT_SITE_URL", "toolkit-site-url", "",
       "web page the toolkit's intro splash opens from its logo"},
      {"fall_limit", "VELORIA_FALL_LIMIT", "fall-limit", "-100",
       "height below which a falling object is deactivated (metres)", false, SettingKind::Number, -1e6, 1e6},
      {"companion_memory", "VELORIA_COMPANION_MEMORY", "companion-memory", "0",
       "the companion keeps a journal of your conversations across sessions (1 on, 0 off)", false,
       SettingKind::YesNo},
      {"max_fps", "VELORIA_MAX_FPS", "max-fps", "60",
       "frames per second a window runs at most when vertical sync is off or cannot be set (0: no cap; unset: 60, and "
       "30 on a software renderer whether or not vertical sync works)",
       false,
       SettingKind::WholeNumber, 0, 1000},
      {"render_scale", "VELORIA_RENDER_SCALE", "render-scale", "0",
       "the 3D scene's size as a share of the window's, drawn at 0.25 at least (0: full size with a graphics card, "
       "half on a software renderer)",
       false, SettingKind::Number, 0, 1},
      {"mouse_sensitivity", "VELORIA_MOUSE_SENSITIVITY", "mouse-sensitivity", "0.1",
       "look-axis units per pixel of mouse motion", false, SettingKind::Number, 0, 100},
      {"stick_look_speed", "VELORIA_STICK_LOOK_SPEED", "stick-look-speed", "24",
       "look-axis units per second from a full right stick", false, SettingKind::Number, 0, 10000},
  };
  // Built once, on the first call: the fixed rows, then one row for each default button and axis.
  // The binding rows have an empty environment name and flag, so LoadEnvironment and FindFlag pass
  // over them.
  static const std::vector<SettingInfo> withBindings = [] {
    std::vector<SettingInfo> all = known;
    const InputBindings defaults = InputBindings::Defaults();
    for (const InputBinding& b : defaults.Buttons())
      all.push_back({"bind." + b.name, "", "", InputBindings::Text(b.sources), "what presses the " + b.name + " button"});
    for (const InputBinding& a : defaults.Axes())
      all.push_back({"axis." + a.name, "", "", InputBindings::Text(a.sources), "what moves the " + a.name + " axis"});
    return all;
  }();
  return withBindings;
}

namespace {
// Table rows are tried first, so a binding among the defaults keeps its own default text, while
// other bindings share one of two catch-all rows. Those rows are named just "bind." and "axis.",
// so callers must store and report under the name they were given, not info->name. The returned
// pointer refers to static data and stays valid.
const SettingInfo* FindKnown(std::string_view name) {
  for (const SettingInfo& s : Settings::Known())
    if (s.name == name) return &s;
  // Bindings of buttons and axes the defaults do not name.
  static const SettingInfo customButton{"bind.", "", "", "", "what presses a button of the game's own"};
  static const SettingInfo customAxis{"axis.", "", "", "", "what moves an axis of the game's own"};
  // The prefix is 5 characters long, so a bare "bind." is unknown while "bind.X", with 6, is
  // accepted.
  if (name.starts_with("bind.") && name.size() > 5) return &customButton;
  if (name.starts_with("axis.") && name.size() > 5) return &customAxis;
  return nullptr;
}

// The result points into the caller's text, which must outlive it. Dropping '\r' lets files with
// CRLF line ends read the same as others.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole message is the key, so a getter that meets the same bad value on each call logs it
// once, while a different bad value is logged anew. The set is shared by all Settings objects in
// the process.
void ReportOnce(const std::string& message) {
  static std::set<std::string> reported;
  if (reported.insert(message).second) Log::Warning(message);
}

// A range end for messages ("3600", "-1000000", "0.1").
std::string RangeNumber(double v) {
  // Whole values print without an exponent or decimals. The 1e15 limit also keeps the cast inside
  // the range of long long; infinities and NaN fail the test and go to FormatNumber.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  return FormatNumber(v);
}

// What a setting takes, for messages: "a whole number from 0 to 3600".
std::string Wanted(const SettingInfo& info) {
  switch (info.kind) {
    case SettingKind::WholeNumber:
      return "a whole number from " + RangeNumber(info.minimum) + " to " + RangeNumber(info.maximum);
    case SettingKind::Number: return "a number from " + RangeNumber(info.minimum) + " to " + RangeNumber(info.maximum);
    case SettingKind::YesNo: return "1, 0, true, false, yes, no, on or off";
    case SettingKind::Text: break;
  }
  return "text";
}

// The first control character of a text (C0, DEL, or a C1 control in UTF-8), or npos.
size_t FindControl(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, pass the "<
    // 0x20" test, and make all non-ASCII text look like control characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return i;
    // UTF-8 writes the C1 controls as 0xC2 followed by 0x80 to 0x9F. A no-break space, 0xC2 0xA0,
    // falls outside and is allowed. The index returned is that of the 0xC2 byte.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return i;
  }
  return std::string_view::npos;
}

std::optional<long long> ParseWhole(std::string_view text) {
  // std::from_chars takes a leading minus but not a plus, so one plus is removed first: "+5" gives
  // 5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: for "12px" parsing stops at the 'p' and the value is refused.
  // A number too large for long long comes back as an error code and is refused too.
  if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// std::from_chars ignores the locale, so the decimal separator is a point on every system. It also
// accepts words such as "inf" and "nan", which is why the result is tested for being finite. Zero
// is not subnormal and passes.
std::optional<double> ParseReal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // Infinities, NaN and subnormal numbers (too small to be meant) are no setting's value.
  if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v) ||
      std::fpclassify(v) == FP_SUBNORMAL)
    return std::nullopt;
  return v;
}

// The match is exact and in lower case: "TRUE" and an empty text both give nullopt.
std::optional<bool> ParseYesNo(std::string_view v) {
  if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return false;
  return std::nullopt;
}

// A value for a message; a secret's value is never shown.
std::string ValueText(const SettingInfo* info, std::string_view value) {
  if (value.empty()) return "no value";
  // info may be null for an unknown name; the value is then shown as it is.
  return info && info->secret ? std::string("(a secret, not shown)") : std::string(value);
}

// "name = value" for a message.
std::string Shown(const SettingInfo* info, std::string_view name, std::string_view value) {
  return std::string(name) + " = " + (value.empty() ? std::string("(empty)") : ValueText(info, value));
}

// Gives the middle of Set's message, as in "setting max_fps = x from VELORIA_MAX_FPS refused".
// Bindings have no variable of their own, hence the general wording.
std::string SourceText(SettingSource source, const SettingInfo* info) {
  switch (source) {
    case SettingSource::Environment:
      return "from " + (info && !info->environment.empty() ? info->environment : std::string("the environment"));
    case SettingSource::CommandLine: return "from the command line";
    case SettingSource::File: return "from the settings file";
    case SettingSource::Default: break;
  }
  return "as its default";
}
}  // namespace

std::string DefaultSettingsPath() {
  // An empty variable counts as unset; otherwise the path would start at the file system root.
  // With neither variable set, the file is looked for in the working directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/veloria/settings.ini";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/veloria/settings.ini";
  return "settings.ini";
}

// Static and without side effects on stored values, so Set, LoadFile and WriteFile can share it.
// *why is written only on failure, and why may be null.
bool Settings::Check(std::string_view name, std::string_view value, std::string* why) {
  const auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  const SettingInfo* info = FindKnown(name);
  if (!info) return fail("no setting is named " + std::string(name));
  // Tested before the kind, so it holds for text settings too. A line break is refused here as
  // well, which keeps a value from spilling onto a second line when WriteFile writes it.
  if (const size_t at = FindControl(value); at != std::string_view::npos) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02x", static_cast<unsigned char>(value[at]));
    return fail(std::string("it holds a control character, byte ") + code);
  }
  switch (info->kind) {
    case SettingKind::Text: return true;
    case SettingKind::YesNo:
      if (!ParseYesNo(value)) return fail("expected " + Wanted(*info));
      return true;
    case SettingKind::WholeNumber: {
      const std::optional<long long> v = ParseWhole(value);
      // Both ends are included: window_width takes 320 and 16384 but not 319. An empty text does
      // not parse, so a number setting cannot be cleared, only given another number.
      if (!v || double(*v) < info->minimum || double(*v) > info->maximum) return fail("expected " + Wanted(*info));
      return true;
    }
    case SettingKind::Number: {
      const std::optional<double> v = ParseReal(value);
      if (!v || *v < info->minimum || *v > info->maximum) return fail("expected " + Wanted(*info));
      return true;
    }
  }
  return true;
}

const SettingInfo* Settings::FindFlag(std::string_view flag) {
  // Rows without a flag are skipped, or an empty flag text would match the first of them,
  // elevenlabs_key. The keys have no flag and so cannot be set by SetFromCommandLine.
  for (const SettingInfo& s : Known())
    if (!s.flag.empty() && s.flag == flag) return &s;
  return nullptr;
}

bool Settings::LoadFile(const std::string& path, bool required, std::string* error) {
  // Stored before the read, so FilePath() names the file even when it is missing or unreadable.
  m_filePath = path;
  std::string text, reason;
  const FileReadFailure failure = ReadRegularFile(path, kMaxSettingsFileBytes, &text, &reason);
  // Only a missing file is excused when it is not required. An optional file that exists but is
  // too large or unreadable is still an error.
  if (failure == FileReadFailure::Missing && !required) return true;
  if (failure != FileReadFailure::None) {
    if (error) *error = "cannot read the settings file: " + reason;
    return false;
  }
  std::string_view rest = text;
  // Left in place, the mark would become part of the first line's name and make that setting
  // unknown.
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);  // a UTF-8 byte-order mark
  int number = 0;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // A last line without a break ends the loop by leaving nothing; a break at the very end adds
    // no extra line.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++number;
    const std::string where = "settings file " + path + " line " + std::to_string(number) + ": ";
    std::string_view view = TrimView(line);
    // A comment must start the line. In "chat_model = a # b" the value is "a # b".
    if (view.empty() || view.front() == '#' || view.front() == ';') continue;
    const size_t eq = view.find('=');
    if (eq == std::string_view::npos) {
      ReportOnce(where + "expected name = value");
      continue;
    }
    // The split is at the first '=', so the value may hold more of them: "x=b=c" gives the name
    // "x" and the value "b=c".
    const std::string_view name = TrimView(view.substr(0, eq));
    const std::string_view value = TrimView(view.substr(eq + 1));
    const SettingInfo* info = FindKnown(name);
    if (!info) {
      // The message has no line number, so a name repeated in the file is reported once.
      ReportOnce("unknown setting " + std::string(name) + " in " + path);
      continue;
    }
    // Set would check the value as well, but its message cannot give the file and line. Get(name)
    // shows what remains in force, be it an earlier line's value or the default.
    if (!Check(name, value, &reason)) {
      ReportOnce(where + Shown(info, name, value) + " refused (" + reason + "); it keeps " +
                 ValueText(info, Get(name)));
      continue;
    }
    // When a name appears on several lines, the last accepted one counts.
    Set(name, std::string(value), SettingSource::File);
  }
  return true;
}

bool Settings::WriteFile(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values,
                         std::string* error) {
  const auto fail = [error](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  // All values are checked before the file is touched, so one refused value means that none are
  // written.
  for (const auto& [name, value] : values) {
    std::string why;
    if (!Check(name, value, &why)) return fail(name + " refused: " + why);
  }
  std::string text, reason;
  const FileReadFailure failure = ReadRegularFile(path, kMaxSettingsFileBytes, &text, &reason);
  // A missing file is treated as empty text. Any other failure must stop here, since going on
  // would replace the file with the new values alone.
  if (failure != FileReadFailure::None && failure != FileReadFailure::Missing)
    return fail("cannot read the settings file: " + reason);

  // Each line that sets one of the names takes its new value; the rest are copied unchanged.
  std::vector<bool> written(values.size(), false);
  std::string out;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const bool hadBreak = end != std::string_view::npos;
    // Lines are split at '\n' only, so in a CRLF file the '\r' is still at the end of the line.
    const bool carriage = !line.empty() && line.back() == '\r';
    // out is empty only while the first line is handled, because each earlier line has left at
    // least its break there. That makes it the test for where a byte-order mark may stand.
    std::string_view body = TrimView(out.empty() && line.starts_with("\xEF\xBB\xBF") ? line.substr(3) : line);
    const size_t eq = body.find('=');
    bool replaced = false;
    if (!body.empty() && body.front() != '#' && body.front() != ';' && eq != std::string_view::npos) {
      const std::string_view name = TrimView(body.substr(0, eq));
      for (size_t i = 0; i < values.size() && !replaced; ++i) {
        if (values[i].first != name || written[i]) continue;
        // The new line is built from scratch, so the byte-order mark and the carriage return have
        // to be put back by hand. The line's own spacing around '=' is not kept.
        if (line.starts_with("\xEF\xBB\xBF") && out.empty()) out += "\xEF\xBB\xBF";
        out += values[i].first + " = " + values[i].second + (carriage ? "\r" : "");
        written[i] = replaced = true;
      }
    }
    if (!replaced) out.append(line);
    if (hadBreak) out += '\n';
  }
  // Ends an unfinished last line, so that the first added setting does not run on from it.
  if (!out.empty() && out.back() != '\n') out += '\n';
  for (size_t i = 0; i < values.size(); ++i)
    if (!written[i]) out += values[i].first + " = " + values[i].second + "\n";

  // Written beside the file and renamed over it, so a failure leaves the old file whole; owner-only, since the
  // file may hold keys.
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  // The error code is not looked at here: if the folder could not be made, opening the temporary
  // file fails just below and is reported there.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const fs::path temporary = target.string() + ".tmp";
  {
    // The enclosing block closes the stream before the rename, so the file moved into place is
    // complete.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return fail("cannot write " + temporary.string());
    // Owner-only before anything is in it.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, ec);
    file << out;
    // Pushes out buffered text now, so that a write error such as a full disk shows in the
    // stream's state while the old file is still in place.
    file.flush();
    if (!file) {
      fs::remove(temporary, ec);
      return fail("cannot write " + temporary.string());
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return fail("cannot replace " + path + ": " + ec.message());
  }
  return true;
}

void Settings::LoadEnvironment() {
  for (const SettingInfo& s : Known()) {
    if (s.environment.empty()) continue;
    const char* v = std::getenv(s.environment.c_str());
    // An empty variable clears a text setting; a number or yes/no setting takes it for unset.
    if (!v || (!*v && s.kind != SettingKind::Text)) continue;
    // When Set refuses the value it logs that, and the value from the settings file or the default
    // stays. An accepted empty text is stored as an entry, so it hides both of those.
    Set(s.name, v, SettingSource::Environment);
  }
}

bool Settings::SetFromCommandLine(std::string_view flag, std::string value) {
  const SettingInfo* info = FindFlag(flag);
  // An unknown flag returns false without a log line, leaving the report to the caller; a refused
  // value is logged by Set.
  return info && Set(info->name, std::move(value), SettingSource::CommandLine);
}

bool Settings::Set(std::string_view name, std::string value, SettingSource source) {
  const SettingInfo* info = FindKnown(name);
  if (!info) {
    ReportOnce("unknown setting " + std::string(name));
    return false;
  }
  std::string why;
  if (!Check(name, value, &why)) {
    ReportOnce("setting " + Shown(info, name, value) + " " + SourceText(source, info) + " refused (" + why +
               "); it keeps " + ValueText(info, Get(name)));
    return false;
  }
  // Reached only after the check, since operator[] creates a missing entry and a refused value
  // must not leave an empty one behind. The key is the name passed in, because bindings outside
  // the table share one row.
  Entry& e = m_values[std::string(name)];
  e.value = std::move(value);
  e.source = source;
  return true;
}

std::string Settings::Get(std::string_view name) const {
  // The map's std::less<> comparison lets find take a string_view without building a string. An
  // entry that holds an empty text still wins over the default.
  auto it = m_values.find(name);
  if (it != m_values.end()) return it->second.value;
  const SettingInfo* info = FindKnown(name);
  return info ? info->defaultValue : std::string();
}

// A default counts as a value: with nothing set, max_fps, whose default is "60", gives true.
bool Settings::Has(std::string_view name) const { return !Get(name).empty(); }

// The fallback is not the setting's default, which comes first: GetInt("max_fps", 30) with nothing
// set returns 60. The fallback serves for an empty, malformed or out-of-range value.
int Settings::GetInt(std::string_view name, int fallback) const {
  const std::string v = Get(name);
  if (v.empty()) return fallback;
  const SettingInfo* info = FindKnown(name);
  const bool ranged = info && info->kind == SettingKind::WholeNumber;
  // A whole-number setting uses its own range, cut to that of int; other kinds use the full int
  // range. Either way the final cast to int cannot overflow.
  const double least = ranged ? std::max(info->minimum, double(INT_MIN)) : double(INT_MIN);
  const double most = ranged ? std::min(info->maximum, double(INT_MAX)) : double(INT_MAX);
  const std::optional<long long> parsed = ParseWhole(v);
  if (!parsed || double(*parsed) < least || double(*parsed) > most) {
    ReportOnce("setting " + Shown(info, name, v) + " is not a whole number from " + RangeNumber(least) + " to " +
               RangeNumber(most) + "; " + std::to_string(fallback) + " is used");
    return fallback;
  }
  return int(*parsed);
}

double Settings::GetDouble(std::string_view name, double fallback) const {
  const std::string v = Get(name);
  if (v.empty()) return fallback;
  const SettingInfo* info = FindKnown(name);
  // Text settings and unknown names have no range, so for them only finiteness is tested. ranged
  // also implies that info is not null, which the message below relies on.
  const bool ranged = info && (info->kind == SettingKind::Number || info->kind == SettingKind::WholeNumber);
  const std::optional<double> parsed = ParseReal(v);
  if (!parsed || (ranged && (*parsed < info->minimum || *parsed > info->maximum))) {
    ReportOnce("setting " + Shown(info, name, v) + " is not " + (ranged ? Wanted(*info) : "a finite number") + "; " +
               FormatNumber(fallback) + " is used");
    return fallback;
  }
  return *parsed;
}

bool Settings::GetBool(std::string_view name, bool fallback) const {
  const std::string v = Get(name);
  // An empty text fails to parse too, but takes the fallback silently; only a non-empty bad value
  // is logged.
  if (const std::optional<bool> parsed = ParseYesNo(v)) return *parsed;
  if (!v.empty()) ReportOnce("setting " + Shown(FindKnown(name), name, v) + " is not a yes/no value");
  return fallback;
}

std::vector<std::string> Settings::NamesWithPrefix(std::string_view prefix) const {
  // The set sorts the names and merges those that are both in the table and stored.
  std::set<std::string> names;
  for (const SettingInfo& s : Known())
    if (s.name.starts_with(prefix) && s.name.size() > prefix.size()) names.insert(s.name);
  // Adds the bindings of the game's own, which are stored but have no table row.
  for (const auto& [name, entry] : m_values)
    if (name.starts_with(prefix)) names.insert(name);
  return {names.begin(), names.end()};
}

SettingSource Settings::Source(std::string_view name) const {
  auto it = m_values.find(name);
  // An unknown name also gives Default. A stored value equal to the default still reports where it
  // came from.
  return it == m_values.end() ? SettingSource::Default : it->second.source;
}

std::optional<std::string> Settings::ServiceUrl(std::string_view name, std::string_view path,
                                                std::string* error) const {
  const std::string value = Get(name);
  const SettingInfo* info = FindKnown(name);
  if (value.empty()) {
    if (error) *error = "no base address set (" + (info ? info->environment : std::string(name)) + ")";
    return std::nullopt;
  }
  std::string reason;
  auto base = BaseUrl::Parse(value, &reason);
  if (!base) {
    // Parse's reasons are fixed phrases, so the message names the variable to correct but does not
    // repeat the address.
    if (error) *error = "bad base address in " + (info ? info->environment : std::string(name)) + ": " + reason;
    return std::nullopt;
  }
  return base->Join(path);
}

std::string Settings::Describe() const {
  std::string out;
  // Walks the table only, so bindings of the game's own that were set do not appear.
  for (const SettingInfo& s : Known()) {
    out += "  " + (s.environment.empty() ? s.name : s.environment);
    if (!s.flag.empty()) out += " (--" + s.flag + ")";
    out += ": " + s.help;
    if (s.kind == SettingKind::WholeNumber || s.kind == SettingKind::Number)
      out += ", " + RangeNumber(s.minimum) + " to " + RangeNumber(s.maximum);
    const std::string v = Get(s.name);
    // For a secret, only whether it is empty reaches the output.
    if (s.secret)
      out += v.empty() ? " (not set)" : " (set)";
    else if (!v.empty())
      out += " [" + v + "]";
    out += "\n";
  }
  return out;
}

std::optional<BaseUrl> BaseUrl::Parse(std::string_view text, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<BaseUrl> {
    if (error) *error = why;
    return std::nullopt;
  };
  BaseUrl url;
  const size_t sep = text.find("://");
  if (sep == std::string_view::npos) return fail("expected scheme://host[:port][/prefix]");
  url.scheme = std::string(text.substr(0, sep));
  if (url.scheme != "http" && url.scheme != "https") return fail("the scheme must be http or https");
  std::string_view rest = text.substr(sep + 3);
  // Join adds the service path at the end, where a query or fragment would swallow it.
  if (rest.find_first_of("?#") != std::string_view::npos) return fail("a base address has no query or fragment");
  if (rest.find_first_of(" \t\r\n") != std::string_view::npos) return fail("a base address has no blanks");
  if (FindControl(text) != std::string_view::npos) return fail("a base address has no control characters");
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  // Only the part before the first slash is searched, so '@' may still occur in the path prefix.
  if (authority.find('@') != std::string_view::npos) return fail("a base address has no user name");
  std::string_view host = authority;
  // The colons inside the brackets must not be taken for the start of a port. "[::1]:8080" gives
  // the host "[::1]", brackets kept so that Join can write it back, and leaves ":8080" in
  // authority.
  if (!authority.empty() && authority.front() == '[') {  // IPv6 literal
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return fail("unclosed IPv6 address");
    host = authority.substr(0, close + 1);
    authority.remove_prefix(close + 1);
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    authority = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  if (host.empty()) return fail("no host");
  url.host = std::string(host);
  // authority now holds only what followed the host. "host:" leaves a lone colon and "[::1]x"
  // leaves "x"; both are refused as a bad port.
  if (!authority.empty()) {
    if (authority.front() != ':' || authority.size() < 2) return fail("bad port");
    int port = 0;
    for (char c : authority.substr(1)) {
      if (c < '0' || c > '9') return fail("bad port");
      port = port * 10 + (c - '0');
      // Tested after each digit, so port never exceeds 655359 before the refusal and a long run of
      // digits cannot overflow the int.
      if (port > 65535) return fail("bad port");
    }
    // Port 0 is refused because 0 in BaseUrl means that no port was given.
    if (port == 0) return fail("bad port");
    url.port = port;
  }
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Trailing slashes are gone by now: "/api//" is kept as "/api" and "/" as an empty prefix. Join
  // relies on this to put a single slash before the service path.
  url.prefix = std::string(path);
  return url;
}

std::string BaseUrl::Join(std::string_view path) const {
  std::string out = scheme;
  out += "://";
  out += host;
  if (port) {
    out += ':';
    out += std::to_string(port);
  }
  out += prefix;
  // A path without a leading slash gets one, so "v1" and "/v1" give the same address. An empty
  // path adds nothing, and the result ends with the host, port or prefix.
  if (!path.empty() && path.front() != '/') out += '/';
  out += path;
  return out;
}

}  // namespace veloria
