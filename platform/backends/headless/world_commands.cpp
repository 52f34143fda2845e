// Script commands that see the world: get, expect and set on registered fields by path and on the pseudo-components
// Transform and Object; call; count and expect-count; state-hash and expect-state-hash.
//
// `Transform` and `Object` name no registered type: every object has them, and their fields are the transform's
// pose and the object's own state. They take precedence over a registered type of the same name.
#include "platform/backends/headless/world_commands.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/backends/headless/script.h"
#include "platform/core/field_path.h"
#include "platform/core/registry.h"
#include "platform/core/state_hash.h"
#include "platform/core/world.h"

namespace veloria {

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Helpers for arguments
// ---------------------------------------------------------------------------------------------------------------

std::optional<long long> WholeNumber(const std::string& text) {
  // Text that is no int and an int below zero both come back empty, so `expect-count` calls a
  // negative N a bad line instead of comparing against a count that can't occur.
  auto v = ParseValue(text, ValueType::Int);
  if (!v || v->AsInt() < 0) return std::nullopt;
  return v->AsInt();
}

// Checks only the shape: 16 digits, capitals allowed because the caller lowers them before
// comparing. A `0x` prefix is refused, since `x` is no hexadecimal digit.
bool IsHashText(const std::string& text) {
  if (text.size() != 16) return false;
  for (const char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Lower(std::string text) {
  // The cast to unsigned char matters: `std::tolower` is undefined for a negative `char`, which a
  // byte above 0x7F can be.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads words 1 to 3 unchecked, so it suits only commands that require at least three arguments,
// as `get` and `call` do. "Door Transform position" becomes "Door.Transform.position".
std::string JoinedName(const ScriptLine& l) { return l.words[1] + "." + l.words[2] + "." + l.words[3]; }

// Words first to last - 1 joined by one blank, so that a vector needs no quotes: (1, 2, 3).
std::string JoinedWords(const ScriptLine& l, size_t first, size_t last) {
  std::string text;
  // The blank goes before every word but the first, so the text has no trailing blank that would
  // upset the exact comparison in `expect`. An empty range gives an empty text.
  for (size_t i = first; i < last; ++i) text += (i > first ? " " : "") + l.words[i];
  return text;
}

// ---------------------------------------------------------------------------------------------------------------
// Transform and Object
// ---------------------------------------------------------------------------------------------------------------

using ObjectSetter = bool (*)(SceneObject&, const Value&, std::string* why);

// One row of the table behind `get`, `expect` and `set`. WriteField parses the text as `type`
// before it calls `set`, so a setter may read the value as that type without checking; `type`,
// `get` and `set` must therefore agree.
struct ObjectField {
  const char* component;
  const char* name;
  ValueType type;
  Value (*get)(SceneObject&);
  ObjectSetter set;  ///< nullptr: read only
};

// Looks inside vectors and rotations only, because the table's other rows are bools, ints and
// strings. A row of another floating-point type would need its own case here, or its infinities
// and NaNs would pass through the default.
bool Finite(const Value& v) {
  switch (v.Type()) {
    case ValueType::Vec3: {
      const glm::vec3 x = v.AsVec3();
      return std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z);
    }
    case ValueType::Quat: {
      const glm::quat q = std::get<glm::quat>(v.Raw());
      return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    }
    default: return true;
  }
}

// A rotation must have a length to be normalised.
std::optional<glm::quat> Rotation(const Value& v, std::string* why) {
  const glm::quat q = std::get<glm::quat>(v.Raw());
  // Normalising divides by the length, so one at or near zero has no usable direction. NaN would
  // slip past this comparison, but WriteField has already refused it through Finite. Any other
  // length is accepted and scaled to 1: a quaternion with a single component of 2 ends up with 1
  // there.
  if (glm::length(q) < 1e-6f) {
    *why = "a rotation must not be (0, 0, 0, 0)";
    return std::nullopt;
  }
  return glm::normalize(q);
}

// Each component and name pair appears once, so the order of the rows doesn't matter. A setter
// that refuses must fill `why` before it returns false, as WriteField hands that text straight on
// to the script's error.
const ObjectField kObjectFields[] = {
    {"Transform", "position", ValueType::Vec3, [](SceneObject& o) { return Value(o.transform().Position()); },
     [](SceneObject& o, const Value& v, std::string*) {
       o.transform().SetPosition(v.AsVec3());
       return true;
     }},
    {"Transform", "localPosition", ValueType::Vec3, [](SceneObject& o) { return Value(o.transform().localPosition); },
     [](SceneObject& o, const Value& v, std::string*) {
       o.transform().localPosition = v.AsVec3();
       return true;
     }},
    {"Transform", "eulerAngles", ValueType::Vec3, [](SceneObject& o) { return Value(o.transform().EulerAngles()); },
     [](SceneObject& o, const Value& v, std::string*) {
       o.transform().SetEulerAngles(v.AsVec3());
       return true;
     }},
    {"Transform", "localEulerAngles", ValueType::Vec3,
     [](SceneObject& o) { return Value(o.transform().LocalEulerAngles()); },
     [](SceneObject& o, const Value& v, std::string*) {
       o.transform().SetLocalEulerAngles(v.AsVec3());
       return true;
     }},
    {"Transform", "rotation", ValueType::Quat, [](SceneObject& o) { return Value(o.transform().Rotation()); },
     [](SceneObject& o, const Value& v, std::string* why) {
       // Rotation fills `why` when it refuses, and the transform is then left as it was.
       const auto q = Rotation(v, why);
       if (q) o.transform().SetRotation(*q);
       return q.has_value();
     }},
    {"Transform", "localRotation", ValueType::Quat, [](SceneObject& o) { return Value(o.transform().localRotation); },
     [](SceneObject& o, const Value& v, std::string* why) {
       const auto q = Rotation(v, why);
       if (q) o.transform().localRotation = *q;
       return q.has_value();
     }},
    {"Transform", "localScale", ValueType::Vec3, [](SceneObject& o) { return Value(o.transform().localScale); },
     [](SceneObject& o, const Value& v, std::string*) {
       o.transform().localScale = v.AsVec3();
       return true;
     }},
    {"Transform", "lossyScale", ValueType::Vec3, [](SceneObject& o) { return Value(o.transform().LossyScale()); },
     nullptr},
    {"Transform", "parent", ValueType::String,
     [](SceneObject& o) {
       // The parent is given by name, and an object without one reads as "none", so `expect Door
       // Transform parent none` checks that Door is at the top level.
       const Transform* parent = o.transform().Parent();
       return Value(parent ? parent->Object().name : std::string("none"));
     },
     nullptr},
    {"Object", "activeSelf", ValueType::Bool, [](SceneObject& o) { return Value(o.ActiveSelf()); },
     [](SceneObject& o, const Value& v, std::string*) {
       o.SetActive(v.AsBool());
       return true;
     }},
    {"Object", "activeInHierarchy", ValueType::Bool, [](SceneObject& o) { return Value(o.ActiveInHierarchy()); },
     nullptr},
    {"Object", "tag", ValueType::String, [](SceneObject& o) { return Value(o.tag); },
     [](SceneObject& o, const Value& v, std::string*) {
       o.tag = v.AsString();
       return true;
     }},
    {"Object", "layer", ValueType::Int, [](SceneObject& o) { return Value(o.layer); },
     [](SceneObject& o, const Value& v, std::string* why) {
       // The range is checked on the value as parsed, before the cast to int could cut it down.
       // Both ends are included: 31 is accepted, 32 is not.
       if (v.AsInt() < 0 || v.AsInt() > 31) {
         *why = "a layer is 0 to 31";
         return false;
       }
       o.layer = int(v.AsInt());
       return true;
     }},
    {"Object", "name", ValueType::String, [](SceneObject& o) { return Value(o.name); },
     [](SceneObject& o, const Value& v, std::string*) {
       o.name = v.AsString();
       return true;
     }},
};

// Only ReadField and WriteField ask this. `call` and `count component` go straight to the
// registry, so there these two names get no special treatment.
bool IsObjectComponent(const std::string& component) { return component == "Transform" || component == "Object"; }

// Names must match exactly, case included. The pointer leads into the static table, so it stays
// valid and nobody frees it.
const ObjectField* FindObjectField(const std::string& component, const std::string& name) {
  for (const ObjectField& f : kObjectFields)
    if (component == f.component && name == f.name) return &f;
  return nullptr;
}

// OBJECT by name (inactive objects included), or `*`: the first object in search order.
SceneObject* FindObject(World& world, const std::string& objectName, std::string* why) {
  SceneObject* object = nullptr;
  if (objectName == "*")
    world.ForEachObject([&](SceneObject& o) {
      object = &o;
      // Returning false ends the walk, so the first object visited is the one kept.
      return false;
    });
  else
    object = world.FindIncludingInactive(objectName);
  if (!object) *why = objectName == "*" ? "the scene has no objects" : "no object named " + objectName;
  return object;
}

// ---------------------------------------------------------------------------------------------------------------
// Registered components
// ---------------------------------------------------------------------------------------------------------------

// Finds OBJECT (a name, inactive objects included, or `*`) carrying a component of a registered type.
Component* FindTarget(World& world, const std::string& objectName, const std::string& typeName, std::string* why) {
  // The type is checked before the object, so a misspelt type is reported as such and not as an
  // object that lacks it.
  if (!Registry::Find(typeName)) {
    *why = "no component type named " + typeName;
    return nullptr;
  }
  if (objectName == "*") {
    Component* found = nullptr;
    // Here `*` means the first object that carries the type, not simply the first object as in
    // FindObject. The walk goes on while `found` is null, so each object without the component
    // overwrites null with null, and the first carrier stops it.
    world.ForEachObject([&](SceneObject& o) {
      found = o.GetComponentByTypeName(typeName);
      return found == nullptr;
    });
    if (!found) *why = "no object carries " + typeName;
    return found;
  }
  SceneObject* object = world.FindIncludingInactive(objectName);
  if (!object) {
    *why = "no object named " + objectName;
    return nullptr;
  }
  // Only the one object the name lookup returned is examined; if it lacks the component, others of
  // the same name are not tried.
  Component* c = object->GetComponentByTypeName(typeName);
  if (!c) *why = objectName + " has no " + typeName;
  return c;
}

// The printed value of OBJECT COMPONENT FIELD (words 1 to 3); false with a reason.
bool ReadField(World& world, const ScriptLine& line, std::string* printed, std::string* why) {
  const std::string& component = line.words[2];
  const std::string& field = line.words[3];
  if (IsObjectComponent(component)) {
    // The object is looked up before the field, so when both are wrong the script hears about the
    // object first.
    SceneObject* object = FindObject(world, line.words[1], why);
    if (!object) return false;
    const ObjectField* f = FindObjectField(component, field);
    if (!f) {
      *why = component + " has no field " + field;
      return false;
    }
    *printed = f->get(*object).ToString();
    return true;
  }
  Component* c = FindTarget(world, line.words[1], component, why);
  if (!c) return false;
  auto target = FieldTarget::Resolve(*c, field, why);
  if (!target) return false;
  *printed = target->Print();
  return true;
}

// Writes OBJECT COMPONENT FIELD VALUE (words 1 to 3, then the value's words); false with a reason.
bool WriteField(World& world, const ScriptLine& line, std::string* why) {
  const std::string& component = line.words[2];
  const std::string& field = line.words[3];
  // Word 4 is the first after the field name; everything from there to the end of the line is the
  // value.
  const std::string text = JoinedWords(line, 4, line.words.size());
  if (IsObjectComponent(component)) {
    SceneObject* object = FindObject(world, line.words[1], why);
    if (!object) return false;
    const ObjectField* f = FindObjectField(component, field);
    if (!f) {
      *why = component + " has no field " + field;
      return false;
    }
    // Checked before the value is parsed, so a read-only field is reported as read only even when
    // the value is malformed too.
    if (!f->set) {
      *why = component + "." + field + " is read only";
      return false;
    }
    const std::optional<Value> v = ParseValue(text, f->type);
    if (!v) {
      *why = "VALUE is not a " + std::string(ValueTypeName(f->type));
      return false;
    }
    // The setters store what they get, so this must come before them: a NaN or infinite position
    // would otherwise end up in the transform.
    if (!Finite(*v)) {
      *why = "VALUE must be finite";
      return false;
    }
    return f->set(*object, *v, why);
  }
  Component* c = FindTarget(world, line.words[1], component, why);
  if (!c) return false;
  auto target = FieldTarget::Resolve(*c, field, why);
  // For a registered field, parsing and storing are left to SetFromText. When Resolve fails, the
  // short circuit skips the write and `why` is left as Resolve set it.
  return target && target->SetFromText(text, why);
}

// ---------------------------------------------------------------------------------------------------------------
// Counting
// ---------------------------------------------------------------------------------------------------------------

// Counts live objects (active in the hierarchy, or all of them with a `-all` kind) by name or tag, or live
// components of a type (derived types included, enabled or not) on such objects.
std::optional<long long> Count(World& world, const std::string& kind, const std::string& what, std::string* why) {
  std::string base = kind;
  bool all = false;
  if (base.ends_with("-all")) {
    // Cuts the four characters of the suffix: "name-all" has 8 and becomes "name". A bare "-all"
    // becomes empty and is refused by the check below.
    base.resize(base.size() - 4);
    all = true;
  }
  if (base != "name" && base != "tag" && base != "component") {
    *why = "KIND is name, tag or component, or one of them with -all (inactive objects too)";
    return std::nullopt;
  }
  const TypeInfo* type = nullptr;
  // The assignment inside the condition is intended: the lookup runs only for components. For
  // names and tags `type` stays null, which is fine because only the component branch below
  // dereferences it.
  if (base == "component" && !(type = Registry::Find(what))) {
    *why = "no component type named " + what;
    return std::nullopt;
  }
  long long n = 0;
  world.ForEachObject([&](SceneObject& o) {
    // Objects being destroyed are left out even with `-all`; the suffix lifts only the test for
    // being active. Returning true moves on to the next object.
    if (o.IsBeingDestroyed() || (!all && !o.ActiveInHierarchy())) return true;
    if (base == "name") {
      n += o.name == what;
    } else if (base == "tag") {
      n += o.tag == what;
    } else {
      for (const auto& c : o.Components()) {
        const TypeInfo* t = c->Type();
        // Adds one per matching component, not per object: an object with two of them counts as 2.
        // A component without type information is passed over before `IsA` is reached.
        n += !c->IsBeingDestroyed() && t && t->IsA(*type);
      }
    }
    return true;
  });
  return n;
}

// ---------------------------------------------------------------------------------------------------------------
// Tolerance comparison: the texts split into numbers and the rest
// ---------------------------------------------------------------------------------------------------------------

struct Piece {
  // Tells which of the other two members counts: `value` when true, `text` when false.
  bool number = false;
  double value = 0;
  std::string text;  ///< the rest between numbers, blanks removed
};

bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A number starts where no word or number goes on before it and ends where no word goes on after it.
size_t NumberAt(std::string_view s, size_t i, double* value) {
  // Keeps digits inside a name or version as text. In "v1.5" the 1 follows a letter and the 5
  // follows a dot, so neither starts a number.
  if (i > 0 && (WordChar(s[i - 1]) || s[i - 1] == '.')) return 0;
  const size_t start = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  // Requiring a digit after the optional sign leaves a lone "-", ".5", "inf" and "nan" as text,
  // though `std::from_chars` would read the last three.
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
  // `std::from_chars` doesn't accept a leading plus, so it is stepped over here; the length
  // returned still counts it, because that is measured from `start`.
  const char* begin = s.data() + start + (s[start] == '+' ? 1 : 0);
  const auto res = std::from_chars(begin, s.data() + s.size(), *value);
  if (res.ec != std::errc()) return 0;
  const size_t end = size_t(res.ptr - s.data());
  // Refuses a number that runs into a word: "10ms" is text throughout, since its 0 then follows a
  // digit and can't start a number either.
  if (end < s.size() && WordChar(s[end])) return 0;
  return end - start;
}

// Cuts a text into alternating pieces: "(1, 2.5)" gives "(", 1, ",", 2.5 and ")". In "3-4" the
// minus follows a digit, so it is text between 3 and 4 and not a sign.
std::vector<Piece> Split(std::string_view s) {
  std::vector<Piece> pieces;
  size_t i = 0;
  while (i < s.size()) {
    double value = 0;
    if (const size_t n = NumberAt(s, i, &value)) {
      pieces.push_back(Piece{true, value, {}});
      i += n;
      continue;
    }
    // A text piece is opened even for a blank, so "1 2" has an empty piece between its numbers.
    // Two numbers are thus never neighbours, and "1 2" doesn't match "1, 2".
    if (pieces.empty() || pieces.back().number) pieces.push_back(Piece{});
    if (s[i] != ' ' && s[i] != '\t') pieces.back().text += s[i];
    ++i;
  }
  return pieces;
}

bool HasNumber(const std::vector<Piece>& pieces) {
  for (const Piece& p : pieces)
    if (p.number) return true;
  return false;
}

// Every number within the tolerance and the text between them equal.
bool MatchesWithin(const std::vector<Piece>& actual, const std::vector<Piece>& expected, double tolerance) {
  // The lengths must agree before the loop, which uses one index for both lists.
  if (actual.size() != expected.size()) return false;
  for (size_t i = 0; i < actual.size(); ++i) {
    const Piece &a = actual[i], &e = expected[i];
    if (a.number != e.number) return false;
    // The bound is inclusive: with 1.5 expected and a tolerance of 0.25, 1.75 passes and 1.8
    // fails. Written as a negated `<=`, the test would also turn down a NaN difference.
    if (a.number ? !(std::abs(a.value - e.value) <= tolerance) : a.text != e.text) return false;
  }
  return true;
}

}  // namespace

// The commands share one convention: `Bad` reports a line that can't be carried out, such as an
// unknown name or a malformed value, while `Fail` is kept for an expectation that was evaluated
// and didn't hold.
void AddWorldCommands() {
  ScriptCommands::Add(
      {"call", 3, -1, "call OBJECT COMPONENT OPERATION [ARG...]", [](ScriptRunner& r, const ScriptLine& l) {
         std::string why;
         Component* c = FindTarget(r.GetWorld(), l.words[1], l.words[2], &why);
         if (!c) return r.Bad(l, why);
         const OperationInfo* op = c->Type()->FindOperation(l.words[3]);
         if (!op) return r.Bad(l, l.words[2] + " has no operation " + l.words[3]);
         // Words 0 to 3 are the command, object, component and operation, so a line of five words
         // gives one argument. The count must match exactly, which also keeps the index into
         // `parsers` below in range.
         const size_t given = l.words.size() - 4;
         if (given != op->parameters.size())
           return r.Bad(l, l.words[3] + " takes " + std::to_string(op->parameters.size()) + " argument(s)");
         std::vector<Value> args;
         for (size_t i = 0; i < given; ++i) {
           std::string reason;
           // The parser also receives the world. An empty reason is taken as a plain type mismatch
           // and gets the general message; otherwise the parser's own reason is shown. The
           // operation is called only after every argument has parsed, so a bad one leaves it
           // uncalled.
           auto v = op->parsers[i](l.words[4 + i], &r.GetWorld(), &reason);
           const std::string argument = "argument " + std::to_string(i + 1);
           if (!v && reason.empty()) return r.Bad(l, argument + " is not a " + ValueTypeName(op->parameters[i]));
           if (!v) return r.Bad(l, argument + ": " + reason);
           args.push_back(*v);
         }
         auto result = r.GetWorld().CallOperation(*c, l.words[3], args);
         // A result that is absent or None prints nothing, and the script goes on either way.
         if (result && !result->IsNone()) r.Out() << JoinedName(l) << " -> " << result->ToString() << "\n";
         return ScriptOutcome::Continue;
       }});
  ScriptCommands::Add({"get", 3, 3, "get OBJECT COMPONENT FIELD", [](ScriptRunner& r, const ScriptLine& l) {
                         std::string value, why;
                         if (!ReadField(r.GetWorld(), l, &value, &why)) return r.Bad(l, why);
                         r.Out() << JoinedName(l) << " = " << value << "\n";
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add(
      {"expect", 4, -1, "expect OBJECT COMPONENT FIELD VALUE [~TOL]", [](ScriptRunner& r, const ScriptLine& l) {
         // The last word is a tolerance when it starts with ~ and a value comes before it.
         std::optional<double> tolerance;
         size_t valueEnd = l.words.size();
         // Six words are the least that hold both a value and a tolerance. In `expect Door Object
         // name ~x` there are five, so "~x" is the value itself.
         if (l.words.size() > 5 && l.words.back().starts_with("~")) {
           const std::string& tol = l.words.back();
           auto v = ParseValue(std::string_view(tol).substr(1), ValueType::Double);
           // An infinite tolerance would let any number match and a NaN one none, so both are
           // refused along with negative ones. Zero is allowed.
           if (!v || !std::isfinite(v->AsDouble()) || v->AsDouble() < 0)
             return r.Bad(l, "the tolerance is ~TOL with a number TOL ≥ 0, not " + tol);
           tolerance = v->AsDouble();
           --valueEnd;
         }
         const std::string wanted = JoinedWords(l, 4, valueEnd);
         std::string value, why;
         if (!ReadField(r.GetWorld(), l, &value, &why)) return r.Bad(l, why);
         if (!tolerance) {
           // Compares printed texts, so without a tolerance VALUE must be spelt just as `get`
           // prints it.
           if (value != wanted) return r.Fail(l, "expected " + wanted + ", got " + value);
           return ScriptOutcome::Continue;
         }
         const std::vector<Piece> expected = Split(wanted);
         // Without a number in VALUE the tolerance would have no effect, so the line is refused
         // instead of quietly becoming a text comparison.
         if (!HasNumber(expected)) return r.Bad(l, "the tolerance form compares numbers, and VALUE has none");
         if (!MatchesWithin(Split(value), expected, *tolerance))
           return r.Fail(l, "expected " + wanted + " within " + FormatNumber(*tolerance) + ", got " + value);
         return ScriptOutcome::Continue;
       }});
  ScriptCommands::Add({"set", 4, -1, "set OBJECT COMPONENT FIELD VALUE", [](ScriptRunner& r, const ScriptLine& l) {
                         std::string why;
                         if (!WriteField(r.GetWorld(), l, &why)) return r.Bad(l, why);
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"count", 2, 2, "count name|tag|component[-all] WHAT", [](ScriptRunner& r, const ScriptLine& l) {
                         std::string why;
                         const auto n = Count(r.GetWorld(), l.words[1], l.words[2], &why);
                         if (!n) return r.Bad(l, why);
                         r.Out() << "count " << l.words[1] << " " << l.words[2] << " = " << *n << "\n";
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add(
      {"expect-count", 3, 3, "expect-count name|tag|component[-all] WHAT N", [](ScriptRunner& r, const ScriptLine& l) {
         // N is checked before anything is counted, so a malformed N is reported even when the
         // kind or name is wrong as well.
         const auto wanted = WholeNumber(l.words[3]);
         if (!wanted) return r.Bad(l, "N must be a whole number");
         std::string why;
         const auto n = Count(r.GetWorld(), l.words[1], l.words[2], &why);
         if (!n) return r.Bad(l, why);
         if (*n != *wanted) return r.Fail(l, "expected " + l.words[3] + ", got " + std::to_string(*n));
         return ScriptOutcome::Continue;
       }});
  ScriptCommands::Add({"state-hash", 0, 0, "state-hash", [](ScriptRunner& r, const ScriptLine&) {
                         r.Out() << "state-hash = " << FormatStateHash(WorldStateHash(r.GetWorld())) << "\n";
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"expect-state-hash", 1, 1, "expect-state-hash HEX", [](ScriptRunner& r, const ScriptLine& l) {
                         if (!IsHashText(l.words[1])) return r.Bad(l, "HEX is 16 hexadecimal digits");
                         const std::string hash = FormatStateHash(WorldStateHash(r.GetWorld()));
                         // Only the script's digits are lowered, so this relies on FormatStateHash
                         // writing lower case. The message shows the hash as the script spelt it.
                         if (Lower(l.words[1]) != hash) return r.Fail(l, "expected " + l.words[1] + ", got " + hash);
                         return ScriptOutcome::Continue;
                       }});
}

}  // namespace veloria
