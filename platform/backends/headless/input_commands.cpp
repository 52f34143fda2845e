// Script commands on the input map: pointer-button, mouse-motion, touch, cursor, expect-cursor, expect-axis,
// expect-button.
#include "platform/backends/headless/input_commands.h"

#include <cmath>

#include "platform/backends/headless/script.h"
#include "platform/core/value.h"
#include "platform/core/world.h"

namespace veloria {
namespace {

// Accepts finite numbers only, and leaves *out untouched on failure so a caller's default
// survives.
bool Number(const std::string& text, double* out) {
  auto v = ParseValue(text, ValueType::Double);
  if (!v || !std::isfinite(v->AsDouble())) return false;
  *out = v->AsDouble();
  return true;
}

std::string CursorText(const CursorState& c) {
  return std::string(c.lockState == CursorLockMode::Locked ? "locked" : "free") + (c.visible ? " visible" : " hidden");
}

// Reads "locked|free [visible|hidden]" from words[1..] into *out (the visibility stays when not given).
bool ParseCursor(const ScriptLine& l, CursorState* out, std::string* why) {
  // words[0] is the command itself, so arguments start at 1.
  const std::string& lock = l.words[1];
  if (lock != "locked" && lock != "free") {
    *why = "the lock state is locked or free";
    return false;
  }
  // The lock state is stored before the visibility word is checked, so *out may be half changed
  // when this returns false. Callers therefore pass a copy.
  out->lockState = lock == "locked" ? CursorLockMode::Locked : CursorLockMode::None;
  if (l.words.size() > 2) {
    const std::string& shown = l.words[2];
    if (shown != "visible" && shown != "hidden") {
      *why = "the visibility is visible or hidden";
      return false;
    }
    out->visible = shown == "visible";
  }
  return true;
}

}  // namespace

// Each entry gives the name, the least and most arguments, the usage text and the handler.
// Handlers index the required words without checking the size, so the counts and the indexes must
// change together. Every handler checks its words before changing input, so a bad line leaves the
// input as it was.
void AddInputCommands() {
  ScriptCommands::Add({"pointer-button", 2, 2, "pointer-button 0|1|2 down|up", [](ScriptRunner& r, const ScriptLine& l) {
                         const std::string& b = l.words[1];
                         const std::string& state = l.words[2];
                         if (b != "0" && b != "1" && b != "2") return r.Bad(l, "the pointer button is 0, 1 or 2");
                         if (state != "down" && state != "up") return r.Bad(l, "the state is down or up");
                         // The digit becomes a number by subtracting '0', which works only because
                         // the check above admits just the three one-character names.
                         r.GetWorld().input().SetPointerButton(b[0] - '0', state == "down");
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"mouse-motion", 2, 2, "mouse-motion DX DY", [](ScriptRunner& r, const ScriptLine& l) {
                         double dx, dy;
                         // Both numbers are parsed before any motion is added, so a bad DY does
                         // not leave DX applied.
                         if (!Number(l.words[1], &dx) || !Number(l.words[2], &dy))
                           return r.Bad(l, "DX and DY must be numbers (pixels, right and up positive)");
                         r.GetWorld().input().AddPointerMotion({float(dx), float(dy)});
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"touch", 4, 4, "touch ID down|move|up X Y", [](ScriptRunner& r, const ScriptLine& l) {
                         auto id = ParseValue(l.words[1], ValueType::Int);
                         const std::string& phase = l.words[2];
                         double x, y;
                         // The sign is checked separately because the integer parse alone does not
                         // rule out negative ids.
                         if (!id || id->AsInt() < 0) return r.Bad(l, "ID must be a whole number ≥ 0");
                         if (phase != "down" && phase != "move" && phase != "up")
                           return r.Bad(l, "the phase is down, move or up");
                         if (!Number(l.words[3], &x) || !Number(l.words[4], &y))
                           return r.Bad(l, "X and Y must be numbers");
                         Input& input = r.GetWorld().input();
                         // SetTouch gets the same held flag for down and move, so without this
                         // check a move for a lifted finger would be passed on just like a new
                         // touch.
                         if (phase == "move") {
                           const auto touches = input.Touches();
                           bool held = false;
                           // The id has to match a touch that is still held; a listed touch that
                           // is no longer held does not count.
                           for (const Touch& t : touches) held = held || (t.id == id->AsInt() && t.held);
                           if (!held) return r.Bad(l, "finger " + l.words[1] + " is not down");
                         }
                         input.SetTouch(id->AsInt(), {float(x), float(y)}, phase != "up");
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"cursor", 1, 2, "cursor locked|free [visible|hidden]", [](ScriptRunner& r, const ScriptLine& l) {
                         CursorState& cursor = r.GetWorld().input().cursor;
                         // Parsing works on a copy, so a line such as "cursor locked shown", with
                         // a valid first word and a bad second, changes nothing. Starting from the
                         // current state keeps the visibility when it is not given.
                         CursorState wanted = cursor;
                         std::string why;
                         if (!ParseCursor(l, &wanted, &why)) return r.Bad(l, why);
                         cursor = wanted;
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add(
      {"expect-cursor", 1, 2, "expect-cursor locked|free [visible|hidden]", [](ScriptRunner& r, const ScriptLine& l) {
         const CursorState& cursor = r.GetWorld().input().cursor;
         // The expectation starts as the actual state, so a visibility that is left out always
         // matches: "expect-cursor locked" passes whether the cursor is visible or hidden.
         CursorState wanted = cursor;
         std::string why;
         if (!ParseCursor(l, &wanted, &why)) return r.Bad(l, why);
         // Bad reports a line that is malformed or names something unknown; Fail reports a
         // well-formed expectation that does not hold. The other expect commands keep the same
         // split.
         if (wanted != cursor) return r.Fail(l, "the cursor is " + CursorText(cursor));
         return ScriptOutcome::Continue;
       }});
  ScriptCommands::Add(
      {"expect-axis", 2, 3, "expect-axis NAME VALUE [~TOL]", [](ScriptRunner& r, const ScriptLine& l) {
         // The default tolerance absorbs float rounding: an axis at 0.1 as a float differs from
         // the double 0.1 by about 1.5e-9, so an exact comparison would fail.
         double want, tolerance = 1e-6;
         if (!Number(l.words[2], &want)) return r.Bad(l, "VALUE must be a number");
         // The word needs the tilde and at least one character after it: "~0.05" gives 0.05, while
         // a bare "~", a missing tilde or a negative number is refused.
         if (l.words.size() > 3 && (l.words[3].size() < 2 || l.words[3][0] != '~' ||
                                    !Number(l.words[3].substr(1), &tolerance) || tolerance < 0))
           return r.Bad(l, "the tolerance is ~NUMBER");
         const Input& input = r.GetWorld().input();
         // An unknown name is reported as a bad line, so a misspelt axis cannot pass by happening
         // to match the expected value.
         if (!input.HasAxis(l.words[1])) return r.Bad(l, "no axis named " + l.words[1]);
         const float got = input.GetAxis(l.words[1]);
         // The bound is inclusive and works both ways: wanting 1 with ~0.05 accepts an axis at
         // 0.98 but not one at 0.9.
         if (std::abs(double(got) - want) > tolerance)
           return r.Fail(l, "axis " + l.words[1] + " is " + FormatNumber(got));
         return ScriptOutcome::Continue;
       }});
  ScriptCommands::Add(
      {"expect-button", 2, 2, "expect-button NAME held|released", [](ScriptRunner& r, const ScriptLine& l) {
         const std::string& state = l.words[2];
         if (state != "held" && state != "released") return r.Bad(l, "the state is held or released");
         const Input& input = r.GetWorld().input();
         if (!input.HasButton(l.words[1])) return r.Bad(l, "no button named " + l.words[1]);
         const bool held = input.GetButton(l.words[1]);
         // The expected word is turned into a bool and compared, so one test covers both
         // directions: a held button fails "released" and an idle one fails "held".
         if (held != (state == "held"))
           return r.Fail(l, "button " + l.words[1] + " is " + (held ? "held" : "released"));
         return ScriptOutcome::Continue;
       }});
}

}  // namespace veloria
