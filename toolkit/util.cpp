// ZuUtil and its companions: text, numbers, scene searches, panels on the user interface and system helpers.
#include "toolkit/util.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/program.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/render/camera.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "toolkit/util_unicode.h"

using namespace veloria;
namespace uc = zu::unicode;

namespace {

// One function-local object shared by SetConsoleSink and LogToConsole. It is built on first use
// and starts empty, in which case LogToConsole falls back to Log::Warning. No lock guards it.
ZuUtil::ConsoleSink& Sink() {
  static ZuUtil::ConsoleSink sink;
  return sink;
}

// Keeps the code points whose class has any of the given bits, copying their bytes unchanged.
std::string KeepClasses(std::string_view str, uint8_t classes, bool keepBacktick) {
  std::string out;
  out.reserve(str.size());
  for (size_t pos = 0; pos < str.size();) {
    const size_t start = pos;
    // Decode moves pos past the character it reads, so the bytes from start to pos are exactly
    // that character and can be copied without encoding it again.
    const char32_t cp = uc::Decode(str, pos);
    // The backtick has its own test and so does not depend on its class. A result of kReplacement
    // is dropped whatever classes are asked for.
    if ((keepBacktick && cp == U'`') || (cp != uc::kReplacement && (uc::ClassOf(cp) & classes)))
      out.append(str.substr(start, pos - start));
  }
  return out;
}

// Joins pieces of text (a plain sum of a literal and a temporary string trips a false -Wrestrict in g++ 12).
std::string Join(std::initializer_list<std::string_view> pieces) {
  size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : pieces) out.append(p);
  return out;
}

// The range '\t' to '\r' covers codes 9 to 13: tab, line feed, vertical tab, form feed and
// carriage return. Bytes of multi-byte characters never match, whether char is signed or not.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The result is a view into the caller's text, so that text must outlive it.
std::string_view TrimAscii(std::string_view s) {
  while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Trims white space of every script from both ends.
std::string_view TrimUnicode(std::string_view s) {
  // s.size() stands for "nothing kept yet". A character always starts before the end of the text,
  // so the mark cannot be mistaken for a real position.
  size_t first = s.size();
  size_t end = 0;
  for (size_t pos = 0; pos < s.size();) {
    const size_t start = pos;
    const char32_t cp = uc::Decode(s, pos);
    // Bytes that do not decode count as content here, so they are never trimmed away.
    if (cp == uc::kReplacement || !(uc::ClassOf(cp) & uc::kWhiteSpace)) {
      if (first == s.size()) first = start;
      // The end moves on with every character that is not white space, so inner spaces stay. In "
      // a b " first becomes 2 and end becomes 5, which gives "a b".
      end = pos;
    }
  }
  return first == s.size() ? std::string_view() : s.substr(first, end - first);
}

// Only A to Z are folded. Other letters must match byte for byte, which also allows the early exit
// on a different byte length.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// True only for the word "true" in any ASCII case; everything else, "1" and empty text included,
// is false. White space is trimmed both before and after the null characters, because removing the
// nulls can bring more of it to the ends.
bool ParseBool(std::string_view text) {
  std::string_view t = TrimUnicode(text);
  while (!t.empty() && t.front() == '\0') t.remove_prefix(1);
  while (!t.empty() && t.back() == '\0') t.remove_suffix(1);
  t = TrimUnicode(t);
  return EqualsIgnoringAsciiCase(t, "true");
}

// Larger than any bound ParseInteger is asked for, small enough that one more digit cannot overflow.
constexpr long long kFarBeyondAnyBound = 1'000'000'000'000'000LL;

// [white][sign]digits[white] in ASCII digits; nullopt when it does not fit in [lowest, highest].
std::optional<long long> ParseInteger(std::string_view text, long long lowest, long long highest) {
  std::string_view t = TrimAscii(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  // Empty text and a lone sign end here. White space between sign and digits is not skipped, so "-
  // 5" fails in the loop below.
  if (t.empty()) return std::nullopt;
  long long value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    // The check comes before the multiplication: value is at most 10^15 there, so the next step
    // gives at most 10^16 + 9, well inside a long long. Without it, a long run of digits would
    // overflow before the range check.
    if (value > kFarBeyondAnyBound) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  // The range is checked after the sign is applied, so with a lowest value of 0 "-0" is accepted
  // and "-1" is not.
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// A float in any of the number styles: white space, a leading or trailing sign or parentheses, group separators
// (",") in the integer part, a decimal point ("."), an exponent, "Infinity", "∞" and "NaN". 0 when it does not
// parse; a magnitude beyond the float range gives infinity, one below it 0.
float ParseFloat(std::string_view text) {
  std::string_view t = TrimAscii(text);
  bool negative = false;
  // Exactly one of the three sign forms is taken off. "(1,234.5)" means -1234.5, while "(-5)"
  // leaves "-5", which has no digit at its start and so gives 0.
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    negative = true;
    t = t.substr(1, t.size() - 2);
  } else if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  } else if (!t.empty() && (t.back() == '+' || t.back() == '-')) {
    negative = t.back() == '-';
    t.remove_suffix(1);
  }
  const float sign = negative ? -1.0f : 1.0f;
  if (EqualsIgnoringAsciiCase(t, "infinity") || t == "\u221E") return sign * std::numeric_limits<float>::infinity();
  if (EqualsIgnoringAsciiCase(t, "nan")) return std::numeric_limits<float>::quiet_NaN();

  // The number is rebuilt in the plain form that from_chars reads, which allows no group
  // separators. "1,234.50e2" turns into "1234.50e2".
  std::string integerDigits;
  std::string fractionDigits;
  size_t i = 0;
  // These two counts matter only when the value is out of range: they give the size of the number
  // before its exponent is applied.
  int significantIntegerDigits = 0;
  int leadingFractionZeros = 0;
  bool anyDigit = false;
  bool nonZeroSeen = false;
  // A comma is skipped only once a digit has been seen, so ",5" stops at once and ends up as 0.
  for (; i < t.size() && ((t[i] >= '0' && t[i] <= '9') || (t[i] == ',' && anyDigit)); ++i) {
    if (t[i] == ',') continue;
    anyDigit = true;
    if (t[i] != '0') nonZeroSeen = true;
    if (nonZeroSeen) ++significantIntegerDigits;
    integerDigits.push_back(t[i]);
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      anyDigit = true;
      if (t[i] != '0') nonZeroSeen = true;
      if (!nonZeroSeen) ++leadingFractionZeros;
      fractionDigits.push_back(t[i]);
    }
  }
  // At least one digit is needed on either side of the point: ".5" and "5." are accepted, "."
  // alone is not.
  if (!anyDigit) return 0.0f;
  std::string normal = integerDigits.empty() ? "0" : integerDigits;
  if (!fractionDigits.empty()) normal += "." + fractionDigits;
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNegative = t[i++] == '-';
    // An exponent mark without digits spoils the whole text, so "5e" gives 0 and not 5.
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return 0.0f;
    // The exponent is capped at 10^9 on each turn. That keeps the multiplication by ten from
    // overflowing and is still far outside what a float can hold.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      exponent = std::min<long long>(exponent * 10 + (t[i] - '0'), 1'000'000'000LL);
    if (expNegative) exponent = -exponent;
    normal += 'e';
    normal += std::to_string(exponent);
  }
  // Anything left over rejects the whole text: "12abc" gives 0, not 12.
  if (i != t.size()) return 0.0f;

  float value = 0;
  const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // from_chars reports too large and too small with the same error and leaves value alone, so the
  // decimal magnitude decides. "1e40" has 1 digit plus exponent 40, which is 41, hence infinity.
  // "0.001e-50" has exponent -50 less 2 leading zeros, which is -52, hence zero.
  if (ec == std::errc::result_out_of_range) {
    const long long magnitude =
        significantIntegerDigits > 0 ? exponent + significantIntegerDigits : exponent - leadingFractionZeros;
    return magnitude > 0 ? sign * std::numeric_limits<float>::infinity() : sign * 0.0f;
  }
  if (ec != std::errc() || end != normal.data() + normal.size()) return 0.0f;
  return sign * value;
}

// __cxa_demangle returns a buffer from malloc that must be released with free, which accepts null
// as well. When demangling fails, the raw name is returned.
std::string ReadableTypeName(std::type_index type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return name;
}

// Removes every occurrence of `needle` in one pass, left to right; text joined by a removal is not searched again.
std::string RemoveEvery(std::string_view text, std::string_view needle) {
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  // The needle must not be empty: an empty one would be found at the same place again and again
  // and the loop would not end. The callers here pass at least the angle brackets.
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, from)) {
    out.append(text.substr(from, at - from));
    from = at + needle.size();
  }
  out.append(text.substr(from));
  return out;
}

// Removes "<tag>" everywhere, then "</tag>".
std::string RemovePlainTag(std::string_view text, std::string_view tag) {
  return RemoveEvery(RemoveEvery(text, Join({"<", tag, ">"})), Join({"</", tag, ">"}));
}

// Removes the first "<tag=" of the text together with everything up to the next ">", over and over, so that an
// opening joined together by a removal ("<si<size=1>ze=2>") goes as well; an opening with no ">" after it stays
// and ends the removals. Then removes every "</tag>". Linear: the kept text never holds a whole opening, so each
// character is looked at a bounded number of times, and the search for ">" only runs over text it then drops.
std::string RemoveDynamicTag(std::string_view text, std::string_view tag) {
  const std::string opening = Join({"<", tag, "="});
  std::string kept;
  kept.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    kept.push_back(text[pos++]);
    if (!std::string_view(kept).ends_with(opening)) continue;
    const size_t close = text.find('>', pos);
    // No later opening can be closed either, since no ">" follows this point, so the rest is
    // copied in one go.
    if (close == std::string_view::npos) {
      kept.append(text.substr(pos));
      break;
    }
    // Cutting the opening off the end of kept lets the next characters join what came before it.
    // In "<si<size=1>ze=2>x" kept shrinks to "<si", grows to "<size=", matches again and shrinks
    // to nothing, leaving "x".
    kept.resize(kept.size() - opening.size());
    pos = close + 1;
  }
  return RemoveEvery(kept, Join({"</", tag, ">"}));
}

// A character that may follow a backtick, with the colour it switches to.
struct ColorCode {
  char code;
  uint8_t r, g, b;
};

constexpr ColorCode kColorCodes[] = {
    {'0', 100, 255, 0},   {'1', 80, 80, 200},   {'2', 50, 160, 0},    {'3', 191, 218, 255}, {'4', 180, 0, 0},
    {'5', 51, 0, 51},     {'6', 255, 202, 111}, {'7', 120, 120, 120}, {'8', 40, 40, 40},    {'9', 255, 238, 12},
    {'!', 209, 255, 249}, {'@', 255, 205, 201}, {'#', 255, 143, 243}, {'$', 255, 252, 197}, {'^', 181, 255, 151},
    {'&', 254, 235, 255}, {'w', 255, 255, 255}, {'o', 252, 230, 186}, {'b', 0, 0, 0},       {'p', 255, 223, 241},
};

// The result points into the constant table, so it stays valid and must not be freed. Letters are
// matched by case: 'w' is a code and 'W' is not.
const ColorCode* FindColorCode(char code) {
  for (const ColorCode& c : kColorCodes)
    if (c.code == code) return &c;
  return nullptr;
}

// Set while the malformed-text message is being written, so that converting the message does not report again.
thread_local bool t_reportingMalformed = false;

// The six upper-case digits of an ANSI foreground code, or nullptr for a code that sets no colour.
const char* AnsiColor(long long code) {
  switch (code) {
    case 30: return "000000";
    case 31: return "800000";
    case 32: return "008000";
    case 33: return "808000";
    case 34: return "000080";
    case 35: return "800080";
    case 36: return "008080";
    case 37: return "C0C0C0";
    // Code 39 asks for the terminal's default foreground, which is shown here in the same white as
    // code 97.
    case 39: return "FFFFFF";
    case 90: return "808080";
    case 91: return "FF0000";
    case 92: return "00FF00";
    case 93: return "FFFF00";
    case 94: return "0000FF";
    case 95: return "FF00FF";
    case 96: return "00FFFF";
    case 97: return "FFFFFF";
    default: return nullptr;
  }
}

// The tags that the parameter list of one escape produces.
void AppendAnsiParameters(std::string& out, std::string_view parameters) {
  // Brightness is local to one escape and is used up by the first colour after it: in "1;31;32"
  // the red is the bright FF0000 and the green the normal 008000.
  bool bright = false;
  size_t start = 0;
  // The test allows start to equal the size, so the empty piece after a final semicolon is visited
  // too. It does not parse and is skipped; start then lies past the size and the loop ends.
  while (start <= parameters.size()) {
    size_t end = parameters.find(';', start);
    if (end == std::string_view::npos) end = parameters.size();
    const std::optional<long long> code =
        ParseInteger(parameters.substr(start, end - start), std::numeric_limits<int32_t>::min(),
                     std::numeric_limits<int32_t>::max());
    start = end + 1;
    if (!code) continue;
    if (*code == 0) {
      out += "</color>";
      bright = false;
    } else if (*code == 1) {
      bright = true;
    } else if (const char* colour = AnsiColor(*code)) {
      // The bright form of codes 30 to 37 lies 60 higher. Every code from 90 to 97 has an entry in
      // AnsiColor, so the pointer is not null here.
      const char* used = bright && *code >= 30 && *code <= 37 ? AnsiColor(*code + 60) : colour;
      out += "<color=#";
      out += used;
      out += '>';
      bright = false;
    }
  }
}

// Length of the "ESC [ params m" escape starting at `at`, or 0 when none starts there. Parameters are digits
// of any script and semicolons.
size_t AnsiEscapeLength(std::string_view s, size_t at) {
  // The position must lie inside the text, since s[at] is read before any length check.
  if (s[at] != '\x1B' || at + 1 >= s.size() || s[at + 1] != '[') return 0;
  size_t pos = at + 2;
  while (pos < s.size()) {
    if (s[pos] == ';' || (s[pos] >= '0' && s[pos] <= '9')) {
      ++pos;
      continue;
    }
    // Decoding works on a copy of the position, so a character that is no digit is left in place
    // for the test for 'm'. Digits of other scripts count toward the length, but ParseInteger
    // rejects them, so their parameter yields no tag.
    size_t next = pos;
    const char32_t cp = uc::Decode(s, next);
    if (cp == uc::kReplacement || !(uc::ClassOf(cp) & uc::kDigit)) break;
    pos = next;
  }
  if (pos == at + 2 || pos >= s.size() || s[pos] != 'm') return 0;
  return pos + 1 - at;
}

// Roots that survive a scene load are left out of searches by name, together with everything below
// them. The holder of ZuDebugDraw is one of these.
bool IsInActiveScene(const SceneObject& root) { return !root.SurvivesSceneLoad(); }

// Searches depth first, finishing one child's whole subtree before going to the next. The parent
// itself is not tested and the active state plays no part. With duplicate names the first one in
// this order wins.
SceneObject* FindBelow(const SceneObject& parent, std::string_view name) {
  for (const auto& child : parent.Children()) {
    if (child->name == name) return child.get();
    if (SceneObject* found = FindBelow(*child, name)) return found;
  }
  return nullptr;
}

// Appends in the same order as FindBelow, but also goes on below a match, so a match nested in
// another is listed as well. With wildcard set, name is a prefix, and an empty prefix matches
// every object below.
void CollectBelow(const SceneObject& parent, std::string_view name, bool wildcard, std::vector<Ref<SceneObject>>& out) {
  for (const auto& child : parent.Children()) {
    const bool match = wildcard ? child->name.starts_with(name) : child->name == name;
    if (match) out.emplace_back(child.get());
    CollectBelow(*child, name, wildcard, out);
  }
}

// The first label on the object or below it, skipping subtrees switched off below the object.
Label* FindLabel(const SceneObject& object) {
  if (Label* label = object.GetComponent<Label>()) return label;
  for (const auto& child : object.Children()) {
    if (!child->ActiveSelf()) continue;
    if (Label* label = FindLabel(*child)) return label;
  }
  return nullptr;
}

// Chooses what Fade works on. Panel and SetPanel fade an alpha group and Image fades the alpha of
// the image's colour. Only Panel touches pointer blocking, and only SetPanel removes HideGUI
// components.
enum class FadeKind { Panel, Image, SetPanel };

// Fades the named object's alpha group (or image) to alphaTarget after a wait; see the three public forms.
void Fade(FadeKind kind, std::string_view name, float alphaTarget, float duration, float delayBeforeStart) {
  const std::string_view operation = kind == FadeKind::Panel   ? "FadeGUIPanelByName"
                                     : kind == FadeKind::Image ? "FadeGUIImageByName"
                                                               : "SetFadeOfPanelByName";
  SceneObject* object = ZuUtil::FindIncludingInactive(name);
  if (!object) {
    const std::string_view what = kind == FadeKind::Image ? "Image" : "panel";
    ZuUtil::LogToConsole(Join({"Can't find ", what, " by the name of ", name, ", aborting ", operation}));
    return;
  }
  // A finished fade to 0 switches the object off, so it has to be switched on again before a later
  // fade can be seen.
  if (!object->ActiveInHierarchy()) object->SetActive(true);
  // HideGUI::OnStart can set the alpha or switch the object off, and either would undo the fade
  // started below.
  if (kind == FadeKind::SetPanel) {
    for (HideGUI* hide : object->GetComponents<HideGUI>()) {
      hide->SetEnabled(false);  // so that it cannot start before the removal takes effect
      Destroy(hide);
    }
  }

  // The callbacks run after this function has returned, when the object or its component may be
  // gone. They therefore hold Refs instead of raw pointers and test them on each call.
  const Ref<SceneObject> objectRef(object);
  Ref<AlphaGroup> groupRef;
  std::function<float()> getter;
  std::function<void(float)> setter;
  if (kind == FadeKind::Image) {
    const Ref<Image> imageRef(object->GetComponent<Image>());
    if (!imageRef) {
      ZuUtil::LogToConsole(Join({"Error, can't find image in object named ", name}));
      return;
    }
    getter = [imageRef] { return imageRef ? imageRef->color.a : 0.0f; };
    setter = [imageRef](float a) {
      if (imageRef) imageRef->color.a = a;
    };
  } else {
    AlphaGroup* group = object->GetComponent<AlphaGroup>();
    if (!group) group = &object->AddComponent<AlphaGroup>();
    groupRef = Ref<AlphaGroup>(group);
    getter = [groupRef] { return groupRef ? groupRef->alpha : 0.0f; };
    setter = [groupRef](float a) {
      if (groupRef) groupRef->alpha = a;
    };
    // A panel fading out lets the pointer through from the start, without waiting for the fade to
    // end; one fading in blocks it at once.
    if (kind == FadeKind::Panel) group->blocksPointer = alphaTarget != 0;
  }

  // On completion a fully faded object is switched off. A Panel gets its pointer blocking back, so
  // that it is not left letting the pointer through when it is shown again.
  const auto complete = [kind, alphaTarget, objectRef, groupRef] {
    if (alphaTarget == 0 && objectRef) objectRef->SetActive(false);
    if (kind == FadeKind::Panel && groupRef) groupRef->blocksPointer = true;
  };

  TweenSystem* tweens = TweenSystem::Of(object->GetWorld());
  // Without tweens the end state is applied directly, and complete still runs, so the object ends
  // as it would after a real fade. The wait is skipped too.
  if (!tweens) {
    Log::Warning(Join({operation, ": the world runs no tween system, so the fade ends at once"}));
    setter(alphaTarget);
    complete();
    return;
  }
  // An earlier fade of the same object is ended first; otherwise two tweens would write the same
  // alpha by turns.
  tweens->Kill(Ref<Entity>(objectRef), false);
  Sequence sequence = tweens->NewSequence(Ref<Entity>(objectRef));
  // The wait is the first step of the sequence, so the fade starts after it and complete runs only
  // when both are over.
  sequence.AppendInterval(delayBeforeStart);
  sequence.Append(tweens->To(Ref<Entity>(objectRef), getter, setter, alphaTarget, duration));
  sequence.OnComplete(complete);
}

// A corner as "(x, y, z)" with two decimals.
std::string FormatCorner(const glm::vec3& corner) {
  // The largest float has 39 digits before the point, so a number takes at most 43 characters with
  // sign, point and decimals. Three of them and the punctuation make 135, which fits.
  char text[160];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", corner.x, corner.y, corner.z);
  return text;
}

// The lower edges are inside and the upper ones outside: at a width of 1280, x = 1279.5 counts and
// x = 1280 does not.
bool OnScreen(glm::vec2 p, glm::vec2 size) { return p.x >= 0 && p.x < size.x && p.y >= 0 && p.y < size.y; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------------------------------

void ZuUtil::SetConsoleSink(ConsoleSink sink) { Sink() = std::move(sink); }

void ZuUtil::LogToConsole(std::string_view text) {
  // The sink runs inside this call and may convert the text it receives, which can lead back into
  // ConvertColorCodesToRichText. The flag t_reportingMalformed there stops the endless loop.
  if (const ConsoleSink& sink = Sink())
    sink(text);
  else
    Log::Warning(text);
}

// ---------------------------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------------------------

std::string ZuUtil::NameFilter(std::string_view str) { return KeepClasses(str, uc::kLetter | uc::kDigit, false); }

// Backticks are kept so that colour codes such as `4 still reach ConvertColorCodesToRichText;
// NameFilter drops them.
std::string ZuUtil::ChatFilter(std::string_view str) {
  return KeepClasses(str, uc::kLetter | uc::kDigit | uc::kPunctuation | uc::kWhiteSpace, true);
}

std::string ZuUtil::SetFirstCharacterToUpperCase(std::string_view s) {
  if (s.empty()) return {};
  size_t pos = 0;
  const char32_t first = uc::Decode(s, pos);
  // A first character that does not decode has no upper-case form, so the text is returned
  // unchanged.
  if (first == uc::kReplacement) return std::string(s);
  std::string out;
  // The spare bytes leave room for an upper-case form that takes more bytes than the original.
  out.reserve(s.size() + 2);
  uc::Append(out, uc::SimpleUpperCase(first));
  out.append(s.substr(pos));
  return out;
}

std::string ZuUtil::GetNumberFromEndOfString(std::string_view text) {
  // runStart equal to the size means that no run of digits is open. In "ab12c34" it goes from 7 to
  // 2, back to 7 at the "c" and then to 5, which gives "34". If the text does not end in a digit,
  // the result is empty.
  size_t runStart = text.size();
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const char32_t cp = uc::Decode(text, pos);
    const bool digit = cp != uc::kReplacement && (uc::ClassOf(cp) & uc::kDigit);
    if (!digit)
      runStart = text.size();
    else if (runStart == text.size())
      runStart = start;
  }
  return std::string(text.substr(runStart));
}

bool ZuUtil::GetJSONStringByNameFromString(std::string_view line, std::string_view keyName, std::string& data) {
  // Cleared before any check, so on every failure the caller gets an empty string and not an older
  // value.
  data.clear();
  const std::string_view trimmed = TrimUnicode(line);
  const std::string prefix = Join({"\"", keyName, "\""});
  // A line with another key is no error and is passed over without a message, so a caller can try
  // one line after another.
  if (!trimmed.starts_with(prefix)) return false;
  size_t quote = std::string_view::npos;
  size_t third = std::string_view::npos;
  // The first two quotes enclose the key, the third and fourth the value. In "id": "7" they stand
  // at 0, 3, 6 and 8, so one character is taken from position 7. A value without quotes has no
  // third quote and is reported as malformed.
  for (int count = 0; count < 4; ++count) {
    quote = trimmed.find('"', quote == std::string_view::npos ? 0 : quote + 1);
    if (quote == std::string_view::npos) break;
    if (count == 2) third = quote;
  }
  if (third == std::string_view::npos || quote == std::string_view::npos) {
    LogToConsole(Join({"GetJSONStringFromLine: Malformed JSON while looking for key ", keyName}));
    return false;
  }
  data = std::string(trimmed.substr(third + 1, quote - third - 1));
  return true;
}

std::string ZuUtil::RemoveColorAndFontTagsEverything(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  // Where the search for the end of a tag last stopped: a ">" closes the tag, a line break or the end of the text
  // means that no "<" before it closes, so later "<" up to there need no search of their own.
  size_t stop = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '<') {
      // A new search is made only when the last stop has been passed. When nothing is found, npos
      // is turned into the size, which marks the rest of the text as searched.
      if (stop <= i) stop = std::min(input.find_first_of(">\n", i + 1), input.size());
      if (stop < input.size() && input[stop] == '>') {
        // The loop's own increment then steps over the ">". Everything from the first "<" goes, so
        // "1 < 2 <b>x" becomes "1 x".
        i = stop;
        continue;
      }
    }
    out.push_back(input[i]);
  }
  return out;
}

std::string ZuUtil::RemoveColorAndFontTags(std::string_view input) {
  // Colour, alignment and size tags carry a value after "=", so they need the removal that looks
  // for the closing ">". The tags b, i and u have a fixed spelling.
  std::string text = RemoveDynamicTag(input, "color");
  for (std::string_view tag : {"b", "i", "u"}) text = RemovePlainTag(text, tag);
  text = RemoveDynamicTag(text, "align");
  return RemoveDynamicTag(text, "size");
}

std::optional<Value> ZuUtil::StringToObjectOfType(std::string_view value, std::type_index type) {
  if (type == typeid(bool)) return Value(ParseBool(value));
  // Text that is no whole number, or does not fit the type, becomes 0 and not nullopt:
  // "3000000000" gives 0 as int32_t and its full value as uint32_t.
  if (type == typeid(int32_t)) {
    return Value(ParseInteger(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())
                     .value_or(0));
  }
  if (type == typeid(uint32_t)) {
    return Value(ParseInteger(value, 0, std::numeric_limits<uint32_t>::max()).value_or(0));
  }
  if (type == typeid(float)) return Value(ParseFloat(value));
  if (type == typeid(std::string)) return Value(std::string(value));
  // Only an unsupported type gives nullopt, so a caller can tell it from text that merely failed
  // to parse.
  LogToConsole("What the hell is type " + ReadableTypeName(type));
  return std::nullopt;
}

std::string ZuUtil::GetRandomName() {
  // The pick draws from the shared generator, so it also advances the sequence that other users of
  // Random() see.
  static constexpr const char* kSyllables[] = {"gar", "num", "gren", "dar", "fal", "kor",
                                               "bol", "dor", "ken", "ren", "zar"};
  return kSyllables[Extensions::NextULong(Random(), std::size(kSyllables), false)];
}

void ZuUtil::AppendColor(std::string& sb, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
  static constexpr char kHex[] = "0123456789abcdef";
  sb += "<color=#";
  // Each part is written as its high and then its low four bits, so 191 is "bf". With 191, 218,
  // 255 and alpha 255 the tag is <color=#bfdaffff>.
  for (uint8_t part : {r, g, b, alpha}) {
    sb.push_back(kHex[part >> 4]);
    sb.push_back(kHex[part & 0xF]);
  }
  sb.push_back('>');
}

std::string ZuUtil::ConvertColorCodesToRichText(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 32);
  // Number of colour tags still open. A double backtick closes the latest one, so "`4Hi`` you"
  // becomes "<color=#b40000ff>Hi</color> you".
  int open = 0;
  bool malformed = false;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '{') {
      const size_t close = s.find('}', i);
      if (close == std::string_view::npos) {
        // Only the brace itself is dropped and the rest is converted as usual. The message waits
        // until after the loop, so it is written once however many such braces there are.
        malformed = true;
        ++i;
        continue;
      }
      // The text between the braces becomes the link's id. The link encloses a zero-width space,
      // so it has content without showing anything.
      out += "<link=\"";
      out.append(s.substr(i + 1, close - i - 1));
      out += "\">\u200B</link>";
      i = close + 1;
      continue;
    }
    if (c == '`') {
      // A backtick at the very end has no code after it and is kept as plain text.
      if (i + 1 == s.size()) {
        out.push_back(c);
        ++i;
        continue;
      }
      const char code = s[i + 1];
      if (code == '`') {
        // A double backtick with no colour open is dropped and writes no closing tag, so the tags
        // stay balanced.
        if (open > 0) {
          out += "</color>";
          --open;
        }
        i += 2;
      } else if (const ColorCode* colour = FindColorCode(code)) {
        AppendColor(out, colour->r, colour->g, colour->b, 0xFF);
        ++open;
        i += 2;
      } else {
        size_t next = i + 1;
        uc::Decode(s, next);  // drops the whole character after the backtick
        i = next;
      }
      continue;
    }
    out.push_back(c);
    ++i;
  }
  // Colours left open are closed here, so that they do not run on into text placed after the
  // result.
  for (; open > 0; --open) out += "</color>";
  if (malformed && !t_reportingMalformed) {
    // The destructor clears the flag even when the sink throws; otherwise this thread would never
    // report malformed text again.
    struct Reporting {
      Reporting() { t_reportingMalformed = true; }
      ~Reporting() { t_reportingMalformed = false; }
    } reporting;
    LogToConsole(Join({"Malformed QUIRN detected in ", s}));
  }
  return out;
}

std::string ZuUtil::ConvertAnsiToRichTextColors(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size();) {
    if (const size_t length = AnsiEscapeLength(input, i)) {
      // The offset skips ESC and "[", and the length leaves out those two and the final "m". For
      // ESC [31m the length is 5 and the parameters are the two characters "31".
      AppendAnsiParameters(out, input.substr(i + 2, length - 3));
      i += length;
    } else {
      out.push_back(input[i]);
      ++i;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------------------------------

float ZuUtil::RoundToOneDec(float f) {
  // nearbyint follows the current rounding mode, by default halves to the even neighbour: 0.25
  // gives 2.5, then 2, then 0.2, while 0.75 gives 0.8.
  const float product = f * 10.0f;
  return std::nearbyint(product) / 10.0f;
}

float ZuUtil::RoundToTwoDec(float f) {
  const float product = f * 100.0f;
  return std::nearbyint(product) / 100.0f;
}

int ZuUtil::ConvertNumToNearestMultiple(int value, int factor) {
  if (factor == 0) return 0;
  // std::round takes halves away from zero: 25 with factor 10 gives 2.5, then 3, then 30, and -25
  // gives -30. The work is done in double because the product can lie outside int.
  const double multiple = static_cast<double>(factor) * std::round(static_cast<double>(value) / factor);
  // Converting an out-of-range double to int is undefined, so the result is clamped first. The
  // largest int with factor 2 gives 2147483648, one too many, and comes back as the largest int.
  if (multiple >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (multiple <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(multiple);
}

// Meant for x from 0 to 1 and does not clamp. It keeps 0, 0.5 and 1 where they are and is flat at
// both ends: 0.25 gives about 0.156.
float ZuUtil::SMOOTHSTEP(float x) { return x * x * (3.0f - 2.0f * x); }

// Fast at first and slower toward 1: 0.5 already gives 0.75. Like SMOOTHSTEP it does not clamp x.
float ZuUtil::EASE_TO(float x) { return 1.0f - (1.0f - x) * (1.0f - x); }

float ZuUtil::SinGamePulseBySeconds(float intervalSeconds) {
  const World* world = World::Current();
  // Without a current world the time counts as 0, and the sine is then 0, the middle of the wave.
  const float time = world ? static_cast<float>(world->clock().time) : 0.0f;
  return std::sin(time / (intervalSeconds * 0.5f));
}

// Maps -1 to 0, 0 to 0.5 and 1 to 1, so a sine such as that of SinGamePulseBySeconds can serve as
// a blend factor.
float ZuUtil::SinToZeroToOneRange(float sinIn) { return (sinIn + 1.0f) * 0.5f; }

// t is not clamped: 0 gives from, 1 gives to, and values outside that range go past the ends.
glm::vec2 ZuUtil::Vector2Lerp(glm::vec2 from, glm::vec2 to, float t) { return from - (from - to) * t; }

// Returns the change to add to the velocity, not the new velocity. From rest toward (3, 4, 0) with
// maxAccel 2 the difference has length 5 and is scaled by 0.4 to (1.2, 1.6, 0). A difference
// within the limit is returned whole, so the target is not overshot.
glm::vec3 ZuUtil::AccelerationToward(const glm::vec3& currentVelocity, const glm::vec3& targetVelocity,
                                     float maxAccel) {
  glm::vec3 change = targetVelocity - currentVelocity;
  const float lengthSquared = glm::dot(change, change);
  if (lengthSquared > maxAccel * maxAccel) {
    const float length = std::sqrt(lengthSquared);
    // The length check avoids dividing by a value close to zero, which can reach this branch only
    // when maxAccel is tiny as well.
    change = length > 1e-5f ? change * (maxAccel / length) : glm::vec3(0);
  }
  return change;
}

std::array<ZuDebugLine, 12> ZuUtil::DebugBoundsLines(const ZuBounds& b) {
  const glm::vec3 lo = b.center - b.extents;
  const glm::vec3 hi = b.center + b.extents;
  const glm::vec4 blue(0, 0, 1, 1), red(1, 0, 0, 1), yellow(1, 0.92156863f, 0.015686275f, 1), magenta(1, 0, 1, 1);
  const glm::vec4 white(1, 1, 1, 1), grey(0.5f, 0.5f, 0.5f, 1), green(0, 1, 0, 1), cyan(0, 1, 1, 1);
  std::array<ZuDebugLine, 12> lines;
  size_t n = 0;
  // Four edges for the bottom face and four for the top, with the same colour for the same side on
  // both. The four upright edges that follow bring the count to the 12 the array holds.
  for (const float y : {lo.y, hi.y}) {
    lines[n++] = {{lo.x, y, lo.z}, {hi.x, y, lo.z}, blue};
    lines[n++] = {{hi.x, y, lo.z}, {hi.x, y, hi.z}, red};
    lines[n++] = {{hi.x, y, hi.z}, {lo.x, y, hi.z}, yellow};
    lines[n++] = {{lo.x, y, hi.z}, {lo.x, y, lo.z}, magenta};
  }
  lines[n++] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, white};
  lines[n++] = {{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, grey};
  lines[n++] = {{hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, green};
  lines[n++] = {{lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, cyan};
  return lines;
}

void ZuUtil::DrawDebugBounds(const ZuBounds& b, float delay) {
  ZuDebugDraw* draw = ZuDebugDraw::Get();
  if (!draw) return;
  for (const ZuDebugLine& line : DebugBoundsLines(b)) draw->AddLine(line, delay);
}

ZuDebugDraw* ZuDebugDraw::Get() {
  static Ref<ZuDebugDraw> instance;
  World* world = World::Current();
  if (!world) return nullptr;
  // The kept instance is reused only while it is alive, belongs to the current world and is not
  // being destroyed; otherwise a new one is made. The Ref is tested first because the other two
  // checks go through it.
  if (instance && &instance->GetWorld() == world && !instance->IsBeingDestroyed()) return instance.Get();
  SceneObject& holder = world->CreateObject("ZuDebugDraw");
  // Keeps the holder through scene changes, so lines with time left are not lost with the old
  // scene.
  holder.SetSurvivesSceneLoad(true);
  instance = Ref<ZuDebugDraw>(holder.AddComponent<ZuDebugDraw>());
  return instance.Get();
}

void ZuDebugDraw::AddLine(const ZuDebugLine& line, float seconds) {
  // Stores the end time on the world's clock, not a duration, so nothing has to be counted down. A
  // negative time is treated as 0.
  m_lines.push_back({line, GetWorld().clock().time + std::max(0.0f, seconds)});
}

void ZuDebugDraw::OnPaint(Painter& painter) {
  const double now = GetWorld().clock().time;
  const Camera* camera = Camera::Main(GetWorld());
  const glm::vec2 size = painter.Size();
  for (const TimedLine& timed : m_lines) {
    // Without a camera nothing is drawn, but the clean-up below still runs, so expired lines do
    // not pile up.
    if (!camera) break;
    const glm::vec3 a = camera->WorldToScreen(timed.line.from, size.x, size.y);
    const glm::vec3 b = camera->WorldToScreen(timed.line.to, size.x, size.y);
    // A line is drawn only when both ends have a positive z; it is not clipped, so one failing end
    // drops it whole.
    if (a.z > 0 && b.z > 0) painter.Line(glm::vec2(a), glm::vec2(b), timed.line.color);
  }
  // Expired lines are removed after drawing, so even a line added with 0 seconds is painted once
  // when a camera is there.
  std::erase_if(m_lines, [now](const TimedLine& t) { return t.until <= now; });
}

VELORIA_REGISTER(ZuDebugDraw, Behaviour) {}

uint32_t ZuUtil::Color32ToUInt(ZuColor32 color) {
  // Alpha goes in the top byte, then red, green and blue: alpha 255 with 1, 2, 3 gives 0xFF010203.
  // Each part is widened before its shift, since shifting a byte promoted to int by 24 could
  // overflow. UIntToColor32 undoes exactly this layout.
  return (uint32_t{color.a} << 24) | (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | uint32_t{color.b};
}

ZuColor32 ZuUtil::UIntToColor32(uint32_t color) {
  return ZuColor32{static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color),
                   static_cast<uint8_t>(color >> 24)};
}

std::mt19937_64& ZuUtil::Random() {
  // The seed is fixed, so each run draws the same sequence until SeedRandom is called. The
  // generator is shared without a lock, so threads must not use it at the same time.
  static std::mt19937_64 random(0x5A75'7574'696CULL);
  return random;
}

void ZuUtil::SeedRandom(uint64_t seed) { Random().seed(seed); }

// ---------------------------------------------------------------------------------------------------------------
// Scene objects
// ---------------------------------------------------------------------------------------------------------------

SceneObject* ZuUtil::FindIncludingInactive(std::string_view name) {
  const World* world = World::Current();
  if (!world) return nullptr;
  // Each root is tested and its whole tree searched before the next root, so with duplicate names
  // the first in that order is returned.
  for (const auto& root : world->Roots()) {
    if (!IsInActiveScene(*root)) continue;
    if (root->name == name) return root.get();
    if (SceneObject* found = FindBelow(*root, name)) return found;
  }
  return nullptr;
}

SceneObject* ZuUtil::FindInChildrenIncludingInactive(const SceneObject& go, std::string_view name) {
  return FindBelow(go, name);
}

SceneObject* ZuUtil::FindObjectOrCreate(std::string_view name) {
  if (SceneObject* found = FindIncludingInactive(name)) return found;
  World* world = World::Current();
  // Null only when there is no current world. An object that exists but is inactive is found
  // above, so no second one is made.
  return world ? &world->CreateObject(std::string(name)) : nullptr;
}

bool ZuUtil::SetActiveByNameIfExists(std::string_view name, bool bActive) {
  SceneObject* found = FindIncludingInactive(name);
  if (!found) return false;
  found->SetActive(bActive);
  // The result says that the object was found, not that its state changed.
  return true;
}

void ZuUtil::AddObjectsToListByNameIncludingInactive(const SceneObject& parentObj, std::string_view name,
                                                     bool bIsWildcardString, std::vector<Ref<SceneObject>>& objs) {
  // Matches are appended; what the caller already has in objs stays.
  CollectBelow(parentObj, name, bIsWildcardString, objs);
}

bool ZuUtil::KillObjectByName(std::string_view name, float delayTime) {
  SceneObject* found = FindIncludingInactive(name);
  if (!found) return false;
  Destroy(found, delayTime);
  return true;
}

int ZuUtil::KillAllObjectsByName(const SceneObject& parent, std::string_view name, bool bIsWildcardString,
                                 float delayTime) {
  std::vector<Ref<SceneObject>> found;
  // Everything is collected before the first Destroy, so the tree is not changed while it is being
  // walked. A match below another match is counted on its own.
  CollectBelow(parent, name, bIsWildcardString, found);
  for (const Ref<SceneObject>& object : found) Destroy(object.Get(), delayTime);
  return static_cast<int>(found.size());
}

void ZuUtil::DestroyChildren(Transform& transform) {
  std::vector<SceneObject*> children;
  children.reserve(transform.ChildCount());
  // The children are listed first because detaching them below changes the list that ChildCount
  // and Child read.
  for (size_t i = 0; i < transform.ChildCount(); ++i) children.push_back(&transform.Child(i).Object());
  for (auto it = children.rbegin(); it != children.rend(); ++it) Destroy(*it);
  // Destroy takes effect later, so the children are detached as well; the transform is then empty
  // as soon as this returns and can be filled again.
  for (SceneObject* child : children) child->transform().SetParent(nullptr, true);
}

void ZuUtil::PopupUnblockSendMessage(std::string_view objectName, std::string_view functionName,
                                     const Value& optionalParm) {
  World* world = World::Current();
  // Uses the world's own Find and not FindIncludingInactive, since the message is meant for active
  // objects.
  SceneObject* found = world ? world->Find(objectName) : nullptr;
  if (!found) {
    LogToConsole(Join({"PopupUnblockSendMessage: can't find an active object named ", objectName}));
    return;
  }
  // A value holding nothing is sent as no argument at all.
  found->SendMessage(functionName, optionalParm.IsNone() ? std::nullopt : std::optional<Value>(optionalParm));
}

void ZuUtil::PopupUnblockOpenURL(std::string_view URL) { OpenWebPage(URL, IsHeadless()); }

void ZuUtil::SetButtonText(std::string_view buttonName, std::string_view newText) {
  SceneObject* object = FindIncludingInactive(buttonName);
  if (!object) {
    LogToConsole(Join({"Can't find button named ", buttonName}));
    return;
  }
  // Switched-off parts below the button are not searched, so a button with several state labels
  // has the active one changed.
  Label* label = FindLabel(*object);
  if (!label) {
    LogToConsole(Join({"SetButtonText: no label on the button named ", buttonName}));
    return;
  }
  label->text = std::string(newText);
}

// ---------------------------------------------------------------------------------------------------------------
// Panels
// ---------------------------------------------------------------------------------------------------------------

void ZuUtil::FadeGUIPanelByName(std::string_view name, float alphaTarget, float duration, float delayBeforeStart) {
  Fade(FadeKind::Panel, name, alphaTarget, duration, delayBeforeStart);
}

void ZuUtil::FadeGUIImageByName(std::string_view name, float alphaTarget, float duration, float delayBeforeStart) {
  Fade(FadeKind::Image, name, alphaTarget, duration, delayBeforeStart);
}

void ZuUtil::SetFadeOfPanelByName(std::string_view name, float alphaTarget, float duration, float delayBeforeStart) {
  Fade(FadeKind::SetPanel, name, alphaTarget, duration, delayBeforeStart);
}

void HideGUI::OnStart() {
  if (_SetAlphaAtStart != eStartupAlpha::DontChange) {
    // The alpha is set before the object is switched off, so it is already right when something
    // shows the object again.
    AlphaGroup* group = GetComponent<AlphaGroup>();
    if (!group) group = &Object().AddComponent<AlphaGroup>();
    group->alpha = _SetAlphaAtStart == eStartupAlpha::SetAlphaToOne ? 1.0f : 0.0f;
  }
  if (SetInactive) Object().SetActive(false);
  // The component removes itself after one run, so switching the object on later does not hide it
  // again.
  Destroy(this);
}

VELORIA_REGISTER(HideGUI, Behaviour) {
  type.Field("_SetAlphaAtStart", &HideGUI::_SetAlphaAtStart);
  type.Field("SetInactive", &HideGUI::SetInactive);
}

// ---------------------------------------------------------------------------------------------------------------
// Screen and geometry
// ---------------------------------------------------------------------------------------------------------------

glm::vec2 ZuUtil::ScreenSize() {
  // The fallback size lets the geometry code below work without a user interface, and its height
  // is never 0, which ViewportToWorldPoint divides by.
  World* world = World::Current();
  if (world && world->Services().ui) return world->Services().ui->ScreenSize();
  return glm::vec2(1280, 720);
}

bool ZuUtil::IsMouseOverGameWindow() {
  World* world = World::Current();
  if (!world) return false;
  const glm::vec2 p = world->input().pointerPosition;
  const glm::vec2 size = ScreenSize();
  // All four edges count as inside here, unlike in OnScreen, which leaves out the far ones.
  return p.x >= 0 && p.y >= 0 && p.x <= size.x && p.y <= size.y;
}

int LayoutRectExtension::CountCornersVisibleFrom(const RectPlacement& rectTransform, const Camera* camera) {
  const glm::vec2 size = ZuUtil::ScreenSize();
  int visible = 0;
  for (const glm::vec3& corner : rectTransform.WorldCorners()) {
    // Without a camera the corner's x and y are taken as screen coordinates as they stand, and
    // each corner is logged.
    glm::vec2 onScreen(corner);
    if (camera)
      onScreen = glm::vec2(camera->WorldToScreen(corner, size.x, size.y));
    else
      ZuUtil::LogToConsole(Join({rectTransform.Object().name, " :: ", FormatCorner(corner)}));
    if (OnScreen(onScreen, size)) ++visible;
  }
  return visible;
}

bool LayoutRectExtension::IsFullyVisibleFrom(const RectPlacement& rectTransform, const Camera* camera) {
  // The active check comes first, so for an inactive object no corner is computed or logged.
  return rectTransform.Object().ActiveInHierarchy() && CountCornersVisibleFrom(rectTransform, camera) == 4;
}

bool LayoutRectExtension::IsVisibleFrom(const RectPlacement& rectTransform, const Camera* camera) {
  return rectTransform.Object().ActiveInHierarchy() && CountCornersVisibleFrom(rectTransform, camera) > 0;
}

glm::vec2 LayoutRectExtension::GetGUIElementOffset(const RectPlacement& rect) {
  const glm::vec2 size = ZuUtil::ScreenSize();
  glm::vec2 offset(0);
  for (const glm::vec3& corner : rect.WorldCorners()) {
    for (int axis = 0; axis < 2; ++axis) {
      // The offset is what must be added to bring the corner back to the edge: with a width of
      // 1280, a corner at x = 1300 gives -20 and one at -15 gives 15. An axis with no corner
      // outside stays 0.
      if (corner[axis] > size[axis])
        offset[axis] = size[axis] - corner[axis];
      else if (corner[axis] < 0)
        offset[axis] = 0 - corner[axis];
    }
  }
  return offset;
}

glm::vec3 Extensions::ViewportToWorldPoint(const Camera& camera, const glm::vec3& viewport) {
  const glm::vec2 size = ZuUtil::ScreenSize();
  const Transform& t = camera.transform();
  // Half the height of the view at distance viewport.z, from the vertical field of view in
  // degrees. At 60 degrees and distance 10 it is about 5.77, and on a 1280 by 720 screen the half
  // width is about 10.26.
  const float halfHeight = viewport.z * std::tan(glm::radians(camera.fieldOfView) * 0.5f);
  const float halfWidth = halfHeight * (size.x / size.y);
  // x and y run from 0 to 1 across the view and are mapped to -1 to 1, so 0.5 lies on the camera's
  // forward axis.
  return t.Position() + t.Forward() * viewport.z + t.Right() * ((viewport.x * 2 - 1) * halfWidth) +
         t.Up() * ((viewport.y * 2 - 1) * halfHeight);
}

ZuRect Extensions::GetScreenRect(const Camera& value) {
  const glm::vec3 corner = ViewportToWorldPoint(value, glm::vec3(1, 1, 0));
  return ZuRect{0, 0, corner.x * 2, corner.y * 2};
}

ZuRect Extensions::GetScreenWorldRect(const Camera& value) {
  const glm::vec3 p0 = ViewportToWorldPoint(value, glm::vec3(0, 0, 0));
  const glm::vec3 p1 = ViewportToWorldPoint(value, glm::vec3(1, 1, 0));
  return ZuRect{p0.x, p0.y, p1.x * 2, p1.y * 2};
}

// ---------------------------------------------------------------------------------------------------------------
// System
// ---------------------------------------------------------------------------------------------------------------

bool ZuUtil::DeleteFileIfItExists(const std::filesystem::path& file) {
  std::error_code ec;
  // symlink_status does not follow links, so a link is judged and removed as itself and its target
  // stays. The error code keeps a failure from throwing.
  const std::filesystem::file_status status = std::filesystem::symlink_status(file, ec);
  // A missing file or a directory gives false without a message; only a failed removal is
  // reported.
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return false;
  if (!std::filesystem::remove(file, ec)) {
    LogToConsole("DeleteFileIfItExists: can't delete " + file.string() + ": " + ec.message());
    return false;
  }
  return true;
}

std::vector<uint8_t> ZuUtil::StreamToBytes(std::istream& input) {
  std::vector<uint8_t> bytes;
  char buffer[16384];
  // The last, short block makes read fail although it delivered bytes, so gcount is checked too.
  // Of 20000 bytes the first read takes 16384 and the second fails with 3616, which are still
  // appended.
  while (input.read(buffer, sizeof buffer) || input.gcount() > 0)
    bytes.insert(bytes.end(), buffer, buffer + input.gcount());
  return bytes;
}

std::optional<std::string> ZuUtil::GetCommandLineSetting(std::string_view name) {
  const std::vector<std::string>& args = ProgramArguments();
  // The first match decides. If it is the last argument there is no value; otherwise the next
  // argument is returned whatever it looks like, even if it is another option.
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == name) return i + 1 < args.size() ? std::optional<std::string>(args[i + 1]) : std::nullopt;
  return std::nullopt;
}

bool ZuUtil::DoesCommandLineWordExist(std::string_view name) {
  for (const std::string& arg : ProgramArguments())
    if (arg == name) return true;
  return false;
}

bool ZuUtil::IsOnMobile() { return false; }

bool ZuUtil::IsHeadless() {
  World* world = World::Current();
  // Without a world the program counts as headless.
  return world ? world->Services().headless : true;
}

// ---------------------------------------------------------------------------------------------------------------
// StringExt and DictionaryExt
// ---------------------------------------------------------------------------------------------------------------

std::string StringExt::Truncate(std::string_view value, int maxLength) {
  if (maxLength < 0) return {};
  size_t pos = 0;
  // Counts characters and not bytes, so a multi-byte character is never cut in two: "héllo" with a
  // limit of 2 gives "hé", which is 3 bytes.
  for (int count = 0; count < maxLength && pos < value.size(); ++count) uc::Decode(value, pos);
  return std::string(value.substr(0, pos));
}

int StringExt::NthIndexOf(std::string_view s, char c, int n) {
  if (s.empty()) return -1;
  // n counts from 1, so 0 or less gives position 0 without a search; an empty text has already
  // given -1.
  if (n <= 0) return 0;
  // n goes down only on a match, because the comparison comes first. In "a.b.c" the second '.' is
  // found at 3.
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == c && --n == 0) return static_cast<int>(i);
  return -1;
}

std::string DictionaryExt::NextCandidate(std::string_view key, bool bSpaceBeforeNumbers) {
  const std::string number = ZuUtil::GetNumberFromEndOfString(key);
  std::string digits;  // the number plus one, in ASCII digits, without leading zeros
  // Digits of any script are turned into ASCII ones. The number stays text throughout, so its
  // length is not limited by an integer type.
  for (size_t pos = 0; pos < number.size();)
    digits.push_back(static_cast<char>('0' + uc::DigitValue(uc::Decode(number, pos))));
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  // Each trailing 9 has become 0 and the carry goes to the digit before: "199" gives "200". When
  // no digit is left to take it, a 1 is put in front: "99" gives "100", and a key without a number
  // gives "1".
  if (i == 0)
    digits.insert(digits.begin(), '1');
  else
    ++digits[i - 1];
  // Leading zeros are dropped, so "item007" is followed by "item8". The limit keeps at least one
  // digit.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));

  // The length of the original number in bytes is cut off, not that of digits, since digits of
  // other scripts take more than one byte.
  std::string next(key.substr(0, key.size() - number.size()));
  // The space is added only before a first number: "Cat" gives "Cat 1", and "Cat 1" gives "Cat 2"
  // with the space it already has.
  if (bSpaceBeforeNumbers && number.empty()) next.push_back(' ');
  return next + digits;
}
