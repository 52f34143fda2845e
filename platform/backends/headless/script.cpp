// The script parser, the runner and the engine's own commands.
#include "platform/backends/headless/script.h"

#include <chrono>
#include <cmath>

#include "platform/backends/headless/input_commands.h"
#include "platform/backends/headless/world_commands.h"
#include "platform/core/file_read.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

namespace veloria {

namespace {
// Turns script text into checked lines and runs them in order against a world. ParseScript splits
// each line into words, finds the command in a table shared by all modules and checks its argument
// count, so handlers can index the words their minimum promises. Run then calls each handler,
// whose outcome lets the next line go on or ends the run with an exit code. The table is a
// function-local static, created on first use, so static initialisers in different files can
// register in any order. Commands must be registered before a script is parsed.
std::map<std::string, ScriptCommand, std::less<>>& Table() {
  static std::map<std::string, ScriptCommand, std::less<>> table;
  return table;
}
}  // namespace

void ScriptCommands::Add(ScriptCommand command) {
  std::string name = command.name;
  // A second command of the same name replaces the first. Map entries do not move, so pointers
  // handed out by Find stay valid while others are added.
  Table()[name] = std::move(command);
}

const ScriptCommand* ScriptCommands::Find(std::string_view name) {
  // The table's std::less<> comparator lets a string_view be looked up without building a string.
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : &it->second;
}

std::vector<const ScriptCommand*> ScriptCommands::All() {
  std::vector<const ScriptCommand*> out;
  for (const auto& [name, command] : Table()) out.push_back(&command);
  return out;
}

std::optional<std::vector<std::string>> SplitScriptLine(std::string_view line, std::string* error) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // This is reached only where a word would start, so `a #b` ends after a, while `a#b` is a
    // single word.
    if (c == '#') break;
    std::string word;
    // A quote opens a quoted argument only as the first character of a word; inside a"b it is an
    // ordinary character. An empty pair of quotes gives an empty word, which still counts as an
    // argument.
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          // The length test must come first: a backslash at the end of the line has no next
          // character to read.
          if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
            if (error) *error = "only \\\" and \\\\ may follow a backslash";
            return std::nullopt;
          }
          word += line[i++];
          continue;
        }
        word += d;
      }
      if (!closed) {
        if (error) *error = "unclosed double quote";
        return std::nullopt;
      }
      // Text right after the closing quote, as in "a"b, is an error; otherwise it would silently
      // become a second argument.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        if (error) *error = "a quoted argument must end at a blank";
        return std::nullopt;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool ParseScript(std::string_view text, std::vector<ScriptLine>* lines, std::string* error) {
  int number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    // The last line needs no newline at its end.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    // Blank and comment lines are counted too, so the number in a message matches the line in the
    // file.
    ++number;
    std::string why;
    auto words = SplitScriptLine(raw, &why);
    auto fail = [&](const std::string& reason) {
      if (error) *error = "script line " + std::to_string(number) + ": " + reason + ": " + std::string(raw);
      return false;
    };
    if (!words) return fail(why);
    if (words->empty()) {
      if (end == text.size()) break;
      continue;
    }
    const ScriptCommand* command = ScriptCommands::Find(words->front());
    if (!command) return fail("unknown command " + words->front());
    const int args = int(words->size()) - 1;
    // A negative maxArgs sets no upper limit. With 1 and -1, as for log, one argument or twenty
    // pass and none fails.
    if (args < command->minArgs || (command->maxArgs >= 0 && args > command->maxArgs))
      return fail("usage: " + command->usage);
    // Lines are appended as they pass, so after a failure the vector still holds those before the
    // bad one; callers must go by the return value.
    lines->push_back(ScriptLine{number, std::string(raw), std::move(*words)});
    if (end == text.size()) break;
  }
  return true;
}

bool LoadScriptFile(const std::string& path, std::vector<ScriptLine>* lines, std::ostream& out) {
  std::string text, error;
  if (ReadRegularFile(path, kMaxScriptBytes, &text, &error) != FileReadFailure::None) {
    out << "ERROR cannot read the script: " << Log::EscapeControls(error) << std::endl;
    return false;
  }
  if (!ParseScript(text, lines, &error)) {
    // The message quotes the raw script line, so its control characters are escaped before
    // printing.
    out << "ERROR " << Log::EscapeControls(error) << std::endl;
    return false;
  }
  return true;
}

// The world and the stream are held by reference and must outlive the runner.
ScriptRunner::ScriptRunner(World& world, std::function<void()> stepFrame, std::ostream& out)
    : m_world(world), m_stepFrame(std::move(stepFrame)), m_out(out) {}

ScriptOutcome ScriptRunner::Fail(const ScriptLine& line, const std::string& why) {
  m_out << "FAILED script line " << line.number << ": " << Log::EscapeControls(line.text) << "\n  "
        << Log::EscapeControls(why) << std::endl;
  return ScriptOutcome::ExpectationFailed;
}

ScriptOutcome ScriptRunner::Bad(const ScriptLine& line, const std::string& why) {
  m_out << "ERROR script line " << line.number << ": " << Log::EscapeControls(line.text) << "\n  "
        << Log::EscapeControls(why) << std::endl;
  return ScriptOutcome::BadLine;
}

int ScriptRunner::Run(const std::vector<ScriptLine>& lines) {
  for (const ScriptLine& line : lines) {
    // The lines must come from ParseScript, which drops empty ones and refuses unknown commands;
    // the first word and the lookup are relied on here without a check.
    const ScriptCommand* command = ScriptCommands::Find(line.words.front());
    switch (command->handler(*this, line)) {
      case ScriptOutcome::Continue: break;
      // Quitting and reaching the end both return 0; m_quit is what tells them apart afterwards.
      case ScriptOutcome::Quit: m_quit = true; return 0;
      case ScriptOutcome::ExpectationFailed: return 1;
      case ScriptOutcome::BadLine: return 2;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// The engine's own commands
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Accepts 0 and writes the result only on success.
bool ParseCount(const std::string& text, long long* out) {
  auto v = ParseValue(text, ValueType::Int);
  if (!v || v->AsInt() < 0) return false;
  *out = v->AsInt();
  return true;
}

bool ParseNumberArg(const std::string& text, double* out) {
  auto v = ParseValue(text, ValueType::Double);
  // Infinity and NaN are refused: with an infinite value the loop of the seconds command would
  // never reach its target.
  if (!v || !std::isfinite(v->AsDouble())) return false;
  *out = v->AsDouble();
  return true;
}

void AddCoreCommands() {
  ScriptCommands::Add({"frames", 1, 1, "frames N", [](ScriptRunner& r, const ScriptLine& l) {
                         long long n;
                         if (!ParseCount(l.words[1], &n)) return r.Bad(l, "N must be a whole number");
                         for (long long i = 0; i < n; ++i) r.StepFrame();
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"seconds", 1, 1, "seconds S", [](ScriptRunner& r, const ScriptLine& l) {
                         double s;
                         if (!ParseNumberArg(l.words[1], &s) || s < 0) return r.Bad(l, "S must be a number ≥ 0");
                         Clock& clock = r.GetWorld().clock();
                         // With game time frozen the loop below would never end. `seconds 0` is
                         // let through because it runs no frame.
                         if (s > 0 && clock.timeScale <= 0) return r.Fail(l, "game time is frozen (time scale 0)");
                         // The small tolerance absorbs rounding in the summed frame steps. If
                         // sixty steps of 1/60 add up to just under 1, `seconds 1` would otherwise
                         // run a 61st frame.
                         const double target = clock.time + s - 1e-9;
                         while (clock.time < target) r.StepFrame();
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"quit", 0, 0, "quit", [](ScriptRunner&, const ScriptLine&) { return ScriptOutcome::Quit; }});
  // Neither press nor release runs a frame, so a script needs a frames or seconds command between
  // them for the button to be held during one.
  ScriptCommands::Add({"press", 1, 1, "press BUTTON", [](ScriptRunner& r, const ScriptLine& l) {
                         r.GetWorld().input().SetButton(l.words[1], true);
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"release", 1, 1, "release BUTTON", [](ScriptRunner& r, const ScriptLine& l) {
                         r.GetWorld().input().SetButton(l.words[1], false);
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"axis", 2, 2, "axis NAME VALUE", [](ScriptRunner& r, const ScriptLine& l) {
                         double v;
                         if (!ParseNumberArg(l.words[2], &v)) return r.Bad(l, "VALUE must be a number");
                         r.GetWorld().input().SetAxis(l.words[1], float(v));
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"key", 2, 2, "key KEY down|up", [](ScriptRunner& r, const ScriptLine& l) {
                         if (l.words[2] != "down" && l.words[2] != "up") return r.Bad(l, "expected down or up");
                         r.GetWorld().input().SetKey(l.words[1], l.words[2] == "down");
                         // As in a window, a key going down also edits the focused text field.
                         if (l.words[2] == "down")
                           if (UiSystem* ui = r.GetWorld().Services().ui) ui->KeyPressed(l.words[1], false, false);
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"pointer", 2, 2, "pointer X Y", [](ScriptRunner& r, const ScriptLine& l) {
                         double x, y;
                         // Both numbers are parsed before the pointer is touched, so a bad Y does
                         // not leave it half moved.
                         if (!ParseNumberArg(l.words[1], &x) || !ParseNumberArg(l.words[2], &y))
                           return r.Bad(l, "X and Y must be numbers");
                         r.GetWorld().input().pointerPosition = {float(x), float(y)};
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"load", 1, 1, "load SCENE", [](ScriptRunner& r, const ScriptLine& l) {
                         // A misspelt scene name ends the run here as a bad line, before any load
                         // is requested.
                         if (!SceneRegistry::Find(l.words[1])) return r.Bad(l, "no scene named " + l.words[1]);
                         r.GetWorld().LoadScene(l.words[1]);
                         r.StepFrame();  // the load happens at the end of this frame
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"log", 1, -1, "log TEXT", [](ScriptRunner&, const ScriptLine& l) {
                         std::string text;
                         // Words are joined by single blanks, so a run of blanks survives only
                         // inside quotes.
                         for (size_t i = 1; i < l.words.size(); ++i) text += (i > 1 ? " " : "") + l.words[i];
                         Log::Info(text, "script");
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"settle", 0, 1, "settle [S]", [](ScriptRunner& r, const ScriptLine& l) {
                         double limit = 10;
                         if (l.words.size() > 1 && (!ParseNumberArg(l.words[1], &limit) || limit < 0))
                           return r.Bad(l, "S must be a number ≥ 0");
                         // The limit is measured in wall time, not game time, so it also holds
                         // when game time is frozen.
                         const auto start = std::chrono::steady_clock::now();
                         // One frame runs before the first check, so work that begins during that
                         // frame is waited for as well.
                         do {
                           r.StepFrame();
                           const double waited =
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                           // Running out of time only logs a warning and the script goes on. The
                           // test follows a whole frame, so the wait can exceed the limit by that
                           // frame's length.
                           if (waited > limit) {
                             Log::Warning("settle: outside work still in flight after " + FormatNumber(limit) + " s");
                             break;
                           }
                         } while (r.GetWorld().WorkInFlight());
                         return ScriptOutcome::Continue;
                       }});
  // These come after the entries above, so a command of the same name added here would replace the
  // one above.
  AddWorldCommands();
  AddInputCommands();
}

// The variable exists only so that its initialiser registers the commands during static
// initialisation.
const bool s_coreCommands = (AddCoreCommands(), true);

}  // namespace

}  // namespace veloria
