// The binding table: its defaults, the settings syntax, and how bound buttons and axes read the input map.
#include "platform/core/input_bindings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/value.h"

namespace veloria {
namespace {

// Turns binding text into lists of input sources and works out from them whether a button is held
// or what an axis reads. Configure lays the settings over the table as it stands: each text goes
// through ParseSources, which tries a device name first and a key or key pair after, and a list
// replaces a binding only when all of it parsed. Held and AxisValue then read the input map
// through a binding's sources without changing it. Text writes a list back in the parser's syntax,
// which is why key names pass through the alias table in both directions.
constexpr std::string_view kTag = "input";
// How far a controller axis must go to hold a button. Held compares strictly, so a trigger at
// exactly 0.5 is still up.
constexpr float kTriggerPressed = 0.5f;

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Collapses runs of blanks so "left   shift" reads as "left shift".
std::string Normalised(std::string_view s) {
  std::string out;
  for (char c : Lower(Trim(s))) {
    // Tabs become spaces before the test for a repeated blank, so a tab next to a space also
    // collapses into one space.
    if (c == '\t') c = ' ';
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// Names that stand for keys whose own names are the list's separators.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kKeyAliases = {
    {{"comma", ","}, {"slash", "/"}, {"keypad slash", "keypad /"}}};

// The result may point into the argument itself, so a caller passing a temporary has to copy it
// within the same expression, as ParseKey does.
std::string_view KeyAlias(std::string_view key) {
  for (const auto& [alias, name] : kKeyAliases)
    if (alias == key) return name;
  return key;
}

// The reverse of KeyAlias: a "/" key is written as "slash", because a bare "/" or "," in a list
// would be read back as a separator.
std::string KeyText(std::string_view key) {
  for (const auto& [alias, name] : kKeyAliases)
    if (name == key) return std::string(alias);
  return std::string(key);
}

}  // namespace

const std::vector<std::string>& InputBindings::KeyNames() {
  // Built once on first use and shared afterwards. It holds the real key names, "," and "/" among
  // them, and not their aliases, so an alias must go through KeyAlias before it is looked up here.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (char c = 'a'; c <= 'z'; ++c) n.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) n.emplace_back(1, c);
    for (int f = 1; f <= 24; ++f) n.push_back("f" + std::to_string(f));
    for (const char* k : {"return", "escape", "backspace", "tab", "space", "-", "=", "[", "]", "\\", ";", "'", "`",
                          ",", ".", "/", "capslock", "printscreen", "scrolllock", "pause", "insert", "home", "pageup",
                          "delete", "end", "pagedown", "right", "left", "down", "up", "numlock", "keypad /",
                          "keypad *", "keypad -", "keypad +", "keypad enter", "keypad .", "menu", "left ctrl",
                          "left shift", "left alt", "left gui", "right ctrl", "right shift", "right alt",
                          "right gui"})
      n.emplace_back(k);
    for (char c = '0'; c <= '9'; ++c) n.push_back(std::string("keypad ") + c);
    return n;
  }();
  return names;
}

namespace {

// Gives at least one item, and keeps empty ones: "a,,b" yields "a", "" and "b", and a trailing
// comma yields a last empty item. ParseSources relies on this to report a stray comma.
std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> items;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    items.push_back(Trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

// Returns false so that a bool parser can report and leave in one statement; parsers that return
// an optional call it and then return nullopt themselves.
bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// Writes *key only on success. The error quotes the text as the user spelled it, apart from outer
// blanks, and not the lowercased form.
bool ParseKey(std::string_view text, std::string* key, std::string* error) {
  const std::string name(KeyAlias(Normalised(text)));
  if (name.empty()) return Fail(error, "a key name is missing");
  if (!InputBindings::IsKeyName(name))
    return Fail(error, "unknown key \"" + std::string(Trim(text)) +
                           "\" (keys are named like a, 7, space, left shift, f1, keypad 1, comma, slash)");
  *key = name;
  return true;
}

// A device source ("mouse left", "controller a", "controller -lefty"), or false when the text names none.
// *handled tells whether the text was meant as a device source (so an error is about it, not about a key).
bool ParseDevice(const std::string& item, bool axis, InputSource* out, bool* handled, std::string* error) {
  *handled = false;
  if (item.starts_with("mouse ")) {
    *handled = true;
    const std::string what = item.substr(6);
    // For a button even "mouse x" enters this branch, is not found among the button names and is
    // refused. For an axis the branch refuses whatever is not x or y.
    if (!axis || (what != "x" && what != "y")) {
      static const std::array<std::string_view, 3> buttons = {"left", "right", "middle"};
      auto it = std::find(buttons.begin(), buttons.end(), what);
      if (it == buttons.end() || axis)
        return Fail(error, axis ? "\"" + item + "\": an axis reads mouse x or mouse y"
                                : "\"" + item + "\": the mouse buttons are mouse left, mouse right, mouse middle");
      out->kind = InputSource::Kind::MouseButton;
      out->index = int(it - buttons.begin());
      return true;
    }
    out->kind = InputSource::Kind::MouseMotion;
    out->index = what == "x" ? 0 : 1;
    return true;
  }
  if (item.starts_with("controller ")) {
    *handled = true;
    std::string what = item.substr(11);
    // The minus is taken off only for an axis. For a button "-lefty" keeps it, matches no
    // controller name and ends in the error below.
    const bool negated = axis && what.starts_with('-');
    if (negated) what.erase(0, 1);
    if (const int a = Input::ControllerAxisIndex(what); a >= 0) {
      out->kind = InputSource::Kind::ControllerAxis;
      out->index = a;
      out->negated = negated;
      return true;
    }
    // A controller button has no direction, so "-a" is refused even for an axis, while plain "a"
    // is accepted there.
    if (const int b = Input::ControllerButtonIndex(what); b >= 0 && !negated) {
      out->kind = InputSource::Kind::ControllerButton;
      out->index = b;
      return true;
    }
    return Fail(error, "\"" + item +
                           "\": controller buttons are a, b, x, y, back, guide, start, leftstick, rightstick, "
                           "leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright, misc1; axes are leftx, "
                           "lefty, rightx, righty, lefttrigger, righttrigger");
  }
  return false;
}

std::optional<std::vector<InputSource>> ParseSources(std::string_view text, bool axis, std::string* error) {
  std::vector<InputSource> sources;
  // An empty list is a success and means unbound; nullopt means the text was wrong. Configure
  // depends on the difference.
  if (Normalised(text) == "none") return sources;
  if (Trim(text).empty()) {
    Fail(error, "no sources (write none to unbind)");
    return std::nullopt;
  }
  // One bad entry rejects the whole list, so a binding is never half replaced.
  for (std::string_view raw : SplitList(text)) {
    const std::string item = Normalised(raw);
    if (item.empty()) {
      Fail(error, "an empty entry between commas");
      return std::nullopt;
    }
    InputSource source;
    bool handled = false;
    if (ParseDevice(item, axis, &source, &handled, error)) {
      sources.push_back(source);
      continue;
    }
    // The text was meant as a device and ParseDevice has already set the error; trying it as a key
    // would replace that with a misleading one.
    if (handled) return std::nullopt;
    // For "up / down" the slash is at 3, and the halves "up " and " down" lose their blanks in
    // ParseKey. A slash is taken as the pair separator even when it stands alone, so that key has
    // to be written as slash.
    const size_t slash = item.find('/');
    if (slash != std::string::npos) {
      if (!axis) {
        Fail(error, "\"" + item + "\": a key pair PLUS / MINUS feeds an axis, not a button");
        return std::nullopt;
      }
      source.kind = InputSource::Kind::KeyPair;
      if (item.find('/', slash + 1) != std::string::npos) {
        Fail(error, "\"" + item + "\": a key pair is PLUS / MINUS (write slash for the / key)");
        return std::nullopt;
      }
      if (!ParseKey(std::string_view(item).substr(0, slash), &source.key, error) ||
          !ParseKey(std::string_view(item).substr(slash + 1), &source.negativeKey, error))
        return std::nullopt;
    } else {
      source.kind = InputSource::Kind::Key;
      if (!ParseKey(item, &source.key, error)) return std::nullopt;
    }
    sources.push_back(source);
  }
  return sources;
}

// Unlike Pair and Device this leaves the kind at the default of InputSource, which therefore has
// to stay Key.
InputSource Key(std::string key) {
  InputSource s;
  s.key = std::move(key);
  return s;
}

InputSource Pair(std::string plus, std::string minus) {
  InputSource s;
  s.kind = InputSource::Kind::KeyPair;
  s.key = std::move(plus);
  s.negativeKey = std::move(minus);
  return s;
}

InputSource Device(InputSource::Kind kind, int index, bool negated = false) {
  InputSource s;
  s.kind = kind;
  s.index = index;
  s.negated = negated;
  return s;
}

// Axis names are tried first, so the triggers become axis sources, which Held compares with
// kTriggerPressed. The name must be a standard one: an unknown name would give a button source
// with index -1.
InputSource Pad(std::string_view name) {
  if (const int a = Input::ControllerAxisIndex(name); a >= 0) return Device(InputSource::Kind::ControllerAxis, a);
  return Device(InputSource::Kind::ControllerButton, Input::ControllerButtonIndex(name));
}

InputSource PadAxis(std::string_view name, bool negated) {
  return Device(InputSource::Kind::ControllerAxis, Input::ControllerAxisIndex(name), negated);
}

InputSource Mouse(int button) { return Device(InputSource::Kind::MouseButton, button); }

// A controller value across every attached controller: the one of largest magnitude.
float ControllerAxis(const Input& input, int axis) {
  // The sign is kept: slots reading 0.3 and -0.8 give -0.8. On equal magnitudes the lower slot
  // wins, since the comparison is strict.
  float best = 0;
  for (int slot = 0; slot < Input::kMaxControllers; ++slot)
    if (input.ControllerConnected(slot)) {
      const float v = input.GetControllerAxis(slot, axis);
      if (std::abs(v) > std::abs(best)) best = v;
    }
  return best;
}

// Needs no check for an attached controller, because a free slot reads as not held.
bool ControllerButton(const Input& input, int button) {
  for (int slot = 0; slot < Input::kMaxControllers; ++slot)
    if (input.GetControllerButton(slot, button)) return true;
  return false;
}

// Goes by the name alone, with case: any axis whose name begins with "Mouse", also one added by a
// setting, is scaled by frame time in AxisValue.
bool IsLookAxis(std::string_view name) { return name.starts_with("Mouse"); }

// Names match exactly, including case. The iterator is good only until the list grows.
std::vector<InputBinding>::iterator FindIn(std::vector<InputBinding>& list, std::string_view name) {
  return std::find_if(list.begin(), list.end(), [&](const InputBinding& b) { return b.name == name; });
}

}  // namespace

// Each form here can be read back by ParseSources, so the spelling of both must change together.
std::string InputSource::Text() const {
  switch (kind) {
    case Kind::Key: return KeyText(key);
    case Kind::KeyPair: {
      std::string text = KeyText(key);
      text.append(" / ").append(KeyText(negativeKey));
      return text;
    }
    case Kind::MouseButton: return index == 0 ? "mouse left" : index == 1 ? "mouse right" : "mouse middle";
    case Kind::MouseMotion: return index == 0 ? "mouse x" : "mouse y";
    case Kind::ControllerButton: return std::string("controller ").append(Input::ControllerButtonName(index));
    case Kind::ControllerAxis:
      return std::string("controller ").append(negated ? "-" : "").append(Input::ControllerAxisName(index));
  }
  return {};
}

InputBindings InputBindings::Defaults() {
  using K = InputSource::Kind;
  InputBindings b;
  b.BindAxis("Horizontal", {Pair("d", "a"), Pair("right", "left"), PadAxis("leftx", false)});
  // Sticks read down as positive, so lefty is negated to make up positive: a stick pushed fully up
  // reads -1 and gives 1. The same holds for righty in "Mouse Y".
  b.BindAxis("Vertical", {Pair("w", "s"), Pair("up", "down"), PadAxis("lefty", true)});
  b.BindAxis("Mouse X", {Device(K::MouseMotion, 0), PadAxis("rightx", false)});
  b.BindAxis("Mouse Y", {Device(K::MouseMotion, 1), PadAxis("righty", true)});
  // One source may feed several buttons: the controller's "a" holds both "Jump" and "Submit".
  b.BindButton("Jump", {Key("space"), Pad("a")});
  b.BindButton("Sprint", {Key("left shift"), Pad("leftstick")});
  b.BindButton("Fire1", {Mouse(0), Pad("righttrigger")});
  b.BindButton("Fire2", {Mouse(1), Pad("lefttrigger")});
  b.BindButton("Fire3", {Mouse(2)});
  b.BindButton("Submit", {Key("return"), Key("keypad enter"), Pad("a")});
  b.BindButton("Cancel", {Key("escape"), Pad("b")});
  b.BindButton("Interact", {Key("e"), Pad("x")});
  b.BindButton("Inventory", {Key("tab"), Key("i"), Pad("y")});
  b.BindButton("Craft", {Key("r"), Pad("back")});
  b.BindButton("Aim", {Key("q"), Pad("rightshoulder")});
  b.BindButton("Camera", {Key("c"), Pad("rightstick")});
  return b;
}

// The pointer leads into the table and may dangle once BindButton adds a new name; FindAxis and
// BindAxis are related in the same way.
const InputBinding* InputBindings::FindButton(std::string_view name) const {
  auto it = std::find_if(m_buttons.begin(), m_buttons.end(), [&](const InputBinding& b) { return b.name == name; });
  return it == m_buttons.end() ? nullptr : &*it;
}

const InputBinding* InputBindings::FindAxis(std::string_view name) const {
  auto it = std::find_if(m_axes.begin(), m_axes.end(), [&](const InputBinding& b) { return b.name == name; });
  return it == m_axes.end() ? nullptr : &*it;
}

// Replaces the sources of a known name instead of adding to them, and appends an unknown name as a
// new button. An empty list leaves the button in the table with nothing to hold it.
void InputBindings::BindButton(std::string_view name, std::vector<InputSource> sources) {
  auto it = FindIn(m_buttons, name);
  if (it == m_buttons.end())
    m_buttons.push_back({std::string(name), std::move(sources)});
  else
    it->sources = std::move(sources);
}

void InputBindings::BindAxis(std::string_view name, std::vector<InputSource> sources) {
  auto it = FindIn(m_axes, name);
  if (it == m_axes.end())
    m_axes.push_back({std::string(name), std::move(sources)});
  else
    it->sources = std::move(sources);
}

std::optional<std::vector<InputSource>> InputBindings::ParseButtonSources(std::string_view text, std::string* error) {
  return ParseSources(text, false, error);
}

std::optional<std::vector<InputSource>> InputBindings::ParseAxisSources(std::string_view text, std::string* error) {
  return ParseSources(text, true, error);
}

std::string InputBindings::Text(const std::vector<InputSource>& sources) {
  // Written as a word because empty text would be refused by ParseSources, while "none" reads back
  // as an empty list.
  if (sources.empty()) return "none";
  std::string text;
  for (const InputSource& s : sources) {
    if (!text.empty()) text += ", ";
    text += s.Text();
  }
  return text;
}

// Expects the lowercase name with single blanks; "comma" is no key name here, but "," is.
bool InputBindings::IsKeyName(std::string_view key) {
  const std::vector<std::string>& names = InputBindings::KeyNames();
  return std::find(names.begin(), names.end(), key) != names.end();
}

// Returns how many settings were refused. Each refusal logs a warning and leaves the value or
// binding as it was, so one mistake does not stop the rest from being applied.
int InputBindings::Configure(const Settings& settings) {
  int bad = 0;
  auto scale = [&](const char* name, float* value) {
    const std::string text = settings.Get(name);
    if (text.empty()) return;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "0.1x" stops at the x and is refused, as are negative
    // values, infinity and NaN. An absent or empty setting has already left quietly above.
    if (*end != '\0' || !std::isfinite(v) || v < 0) {
      Log::Warning("setting " + std::string(name) + " = " + text + ": expected a number of 0 or more; it stays " +
                       FormatNumber(*value),
                   kTag);
      ++bad;
      return;
    }
    *value = float(v);
  };
  scale("mouse_sensitivity", &mousePerPixel);
  scale("stick_look_speed", &stickLookPerSecond);

  for (const bool axis : {false, true}) {
    const std::string prefix = axis ? "axis." : "bind.";
    for (const std::string& setting : settings.NamesWithPrefix(prefix)) {
      const std::string text = settings.Get(setting);
      const std::string name = setting.substr(prefix.size());
      // Looked up before any change, so that the warning can show what stays in force. Null is
      // normal here: a setting may introduce a name the table lacks.
      const InputBinding* current = axis ? FindAxis(name) : FindButton(name);
      if (name.empty()) {
        Log::Warning("setting " + setting + ": the " + std::string(axis ? "axis" : "button") + " name is missing",
                     kTag);
        ++bad;
        continue;
      }
      std::string why;
      std::optional<std::vector<InputSource>> sources =
          axis ? ParseAxisSources(text, &why) : ParseButtonSources(text, &why);
      // Tests whether parsing worked, not whether the list holds anything: "none" passes and
      // unbinds the name.
      if (!sources) {
        Log::Warning("setting " + setting + " = " + text + ": " + why + "; " + name + " keeps " +
                         (current ? Text(current->sources) : std::string("no binding")),
                     kTag);
        ++bad;
        continue;
      }
      if (axis)
        BindAxis(name, std::move(*sources));
      else
        BindButton(name, std::move(*sources));
    }
  }
  return bad;
}

// One held source is enough. Controller sources look at every slot, so any attached controller can
// hold the button.
bool InputBindings::Held(const InputBinding& binding, const Input& input) {
  for (const InputSource& s : binding.sources) {
    switch (s.kind) {
      case InputSource::Kind::Key:
        if (input.GetKey(s.key)) return true;
        break;
      case InputSource::Kind::MouseButton:
        // A press that began on the UI still reads as held, so it has to be ruled out here or a
        // click on a menu would also fire.
        if (input.GetPointerButton(s.index) && !input.PointerButtonOnUi(s.index)) return true;
        break;
      case InputSource::Kind::ControllerButton:
        if (ControllerButton(input, s.index)) return true;
        break;
      case InputSource::Kind::ControllerAxis:
        // With a negated source the axis must be below -0.5, so a stick can act as a button in
        // either direction.
        if ((s.negated ? -1.f : 1.f) * ControllerAxis(input, s.index) > kTriggerPressed) return true;
        break;
      // These have no held state of their own and never hold a button.
      case InputSource::Kind::KeyPair:
      case InputSource::Kind::MouseMotion: break;
    }
  }
  return false;
}

float InputBindings::AxisValue(const InputBinding& binding, const Input& input, glm::vec2 motion, bool lookActive,
                               float frameSeconds) const {
  const bool look = IsLookAxis(binding.name);
  // A look axis gives the turn of this one frame: at a stickLookPerSecond of 100 and a frame of
  // 0.02 s, a full stick gives 2. Other axes give a position from -1 to 1, so their rate is 1
  // whatever the frame time.
  const float rate = look ? stickLookPerSecond * frameSeconds : 1.f;
  float best = 0;
  for (const InputSource& s : binding.sources) {
    float v = 0;
    switch (s.kind) {
      case InputSource::Kind::Key: v = input.GetKey(s.key) ? rate : 0.f; break;
      case InputSource::Kind::KeyPair:
        // Both keys together cancel to 0, which leaves the axis to any other source that is moved.
        v = rate * float((input.GetKey(s.key) ? 1 : 0) - (input.GetKey(s.negativeKey) ? 1 : 0));
        break;
      case InputSource::Kind::MouseMotion:
        // Not multiplied by the rate: the motion is already the distance covered in this frame, so
        // frame time would count twice.
        v = lookActive ? motion[s.index] * mousePerPixel : 0.f;
        break;
      case InputSource::Kind::ControllerAxis:
        v = rate * (s.negated ? -1.f : 1.f) * ControllerAxis(input, s.index);
        break;
      case InputSource::Kind::MouseButton:
        v = input.GetPointerButton(s.index) && !input.PointerButtonOnUi(s.index) ? rate : 0.f;
        break;
      case InputSource::Kind::ControllerButton: v = ControllerButton(input, s.index) ? rate : 0.f; break;
    }
    // Sources compete and do not add up: a key at 1 and a stick at 0.4 give 1, not 1.4. On equal
    // magnitudes the earlier source in the list wins, so 1 followed by -1 stays 1.
    if (std::abs(v) > std::abs(best)) best = v;
  }
  return best;
}

}  // namespace veloria
