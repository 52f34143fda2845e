// Command-line parsing and the help text.
#include "app/command_line.h"

#include <charconv>
#include <string_view>

#include "platform/backends/headless/script.h"
#include "platform/core/settings.h"

namespace veloria {

// Turns argv into a CommandLine in one left-to-right pass, and builds the help text. Each argument
// beginning with two dashes is first split at its '=', then matched against the run options; one
// that matches none of them is looked up as a setting flag. The first bad argument ends the pass
// with nullopt and a reason, so a caller never gets a half-filled struct. Setting flags are only
// checked and collected here; RunMain applies them after the settings file and the environment,
// which lets them win.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string* error) {
  CommandLine cl;
  for (int i = 1; i < argc; ++i) cl.arguments.emplace_back(argv[i]);
  auto fail = [&](std::string why) -> std::optional<CommandLine> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string inlineValue;
    bool hasInline = false;
    // Only the first '=' splits, so `--scene=a=b` gives the value "a=b".
    if (arg.starts_with("--")) {
      const size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        inlineValue = std::string(arg.substr(eq + 1));
        hasInline = true;
        arg = arg.substr(0, eq);
      }
    }
    // An inline value wins, even an empty one. Otherwise the next argument is consumed by
    // advancing the loop's own i, whatever it looks like: `--dt -1` reads "-1" as the value, which
    // the range check then refuses.
    auto value = [&](std::string* out) -> bool {
      if (hasInline) {
        *out = inlineValue;
        return true;
      }
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    // Parsing goes on after this, so a bad argument later in the line still fails instead of
    // showing the help.
    if (arg == "--help" || arg == "-h") {
      cl.help = true;
    } else if (arg == "--headless") {
      cl.headless = true;
    } else if (arg == "--scene") {
      // The empty check catches `--scene=`; RunMain reads an empty scene as "not given".
      if (!value(&cl.scene) || cl.scene.empty()) return fail("--scene needs a scene name");
    } else if (arg == "--frames") {
      if (!value(&v)) return fail("--frames needs a number");
      long long n = 0;
      const auto res = std::from_chars(v.data(), v.data() + v.size(), n);
      // from_chars stops at the first character it can't use, so the end pointer must be compared
      // too: "12abc" parses as 12 but leaves "abc". A number too big for long long is caught by
      // ec.
      if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size() || n < 0 || n > kMaxFrames)
        return fail("--frames needs a whole number from 0 to " + std::to_string(kMaxFrames) + ", not " + v);
      cl.frames = n;
    } else if (arg == "--dt") {
      if (!value(&v)) return fail("--dt needs a number of seconds");
      double d = 0;
      const auto res = std::from_chars(v.data(), v.data() + v.size(), d);
      // The comparisons are negated so that NaN, which from_chars accepts, fails them as well.
      if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size() || !(d >= kMinFrameStep) || !(d <= 1))
        return fail("--dt needs seconds from 0.0001 to 1, not " + v);
      cl.dt = d;
    } else if (arg == "--script") {
      if (!value(&cl.script) || cl.script.empty()) return fail("--script needs a file");
    } else if (arg == "--data-dir") {
      if (!value(&cl.dataDir) || cl.dataDir.empty()) return fail("--data-dir needs a folder");
    } else if (arg == "--settings") {
      if (!value(&cl.settingsFile) || cl.settingsFile.empty()) return fail("--settings needs a file");
    } else if (arg == "--mic") {
      if (!value(&cl.mic) || cl.mic.empty()) return fail("--mic needs a WAV file");
    } else if (arg == "--screenshot") {
      if (!value(&cl.screenshot) || cl.screenshot.empty()) return fail("--screenshot needs a PNG file");
    } else if (arg.starts_with("--")) {
      const std::string flag(arg.substr(2));
      const SettingInfo* setting = Settings::FindFlag(flag);
      if (!setting) return fail("unknown option " + std::string(arg) + " (see --help)");
      if (!value(&v)) return fail(std::string(arg) + " needs a value");
      std::string why;
      if (!Settings::Check(setting->name, v, &why))
        return fail(std::string(arg) + " " + (setting->secret ? std::string("(a secret, not shown)") : v) +
                    " refused: " + why);
      // A repeated flag is kept twice, and RunMain sets them in this order.
      cl.settingFlags.emplace_back(flag, v);
    } else {
      return fail("unexpected argument " + std::string(arg) + " (see --help)");
    }
  }
  return cl;
}

std::string HelpText() {
  std::string text =
      "usage: veloria [options]\n"
      "\n"
      "Runs Veloria in a window when a display is available, otherwise headless.\n"
      "\n"
      "options:\n"
      "  --headless           run without a window (a fixed frame step, deterministic)\n"
      "  --scene NAME         the scene to start on (default: the game's first scene)\n"
      "  --frames N           frames to run after the script (headless default: 300 without a script,\n"
      "                       0 with one); in a window, quit after N frames (at most 1000000000)\n"
      "  --dt SECONDS         headless frame step, 0.0001 to 1 (default 1/60)\n"
      "  --script FILE        input script, one command a line (below)\n"
      "  --data-dir DIR       folder of the key-value store (default $XDG_DATA_HOME/veloria)\n"
      "  --settings FILE      settings file (default $XDG_CONFIG_HOME/veloria/settings.ini)\n"
      "  --mic FILE           headless microphone: a WAV file played from the moment capture starts\n"
      "  --screenshot FILE    write a PNG of the window after the last frame\n"
      "  --help               this text\n"
      "\n"
      "settings (file < environment < command line):\n";
  // Nothing is loaded into this object, so the user's file and environment don't affect the help.
  Settings defaults;
  text += defaults.Describe();
  text += "\nscript commands:\n";
  // Taken from the command table, unlike the limits and exit codes, which are typed by hand and
  // must be kept in step with the code.
  for (const ScriptCommand* c : ScriptCommands::All()) text += "  " + c->usage + "\n";
  text +=
      "\nexit codes: 0 done, 1 a script expectation failed, 2 bad command line or script line,\n"
      "3 the key-value store or settings file cannot be opened, 4 the window cannot be opened\n";
  return text;
}

}  // namespace veloria
