// Parsing field paths and walking them through shapes.
#include "platform/core/field_path.h"

#include <charconv>

#include "platform/core/object.h"

namespace veloria {

// Turns text such as keys[1].value into steps, then follows them from a component's registered
// field down to one value to read or write. ParseFieldPath checks only the grammar; Resolve checks
// the steps against the actual types and ends in one of three forms: a property reached through
// its class, an array's size, or an address with its shape. Get, Set and SetFromText branch on
// that form, so a new form needs handling in each. The walk is not repeated later, so resolve
// again once an array or shared pointer along the path has changed.
std::optional<std::vector<PathStep>> ParseFieldPath(std::string_view path, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<std::vector<PathStep>> {
    if (why) *why = "bad field path " + std::string(path) + ": " + reason;
    return std::nullopt;
  };
  std::vector<PathStep> steps;
  size_t i = 0;
  // Reads from the shared position i and stops at a delimiter without consuming it. An empty
  // result means no name was there, which the callers turn into an error.
  auto readName = [&]() -> std::string {
    const size_t start = i;
    while (i < path.size() && path[i] != '.' && path[i] != '[' && path[i] != ']') ++i;
    return std::string(path.substr(start, i - start));
  };
  std::string first = readName();
  if (first.empty()) return fail("it must start with a field name");
  steps.push_back(PathStep{std::move(first), 0});
  while (i < path.size()) {
    // After a name or a closing bracket only '.' or '[' may follow: a[0]b fails here on 'b'.
    const char c = path[i++];
    if (c == '.') {
      std::string name = readName();
      if (name.empty()) return fail("a name must follow each '.'");
      steps.push_back(PathStep{std::move(name), 0});
    } else if (c == '[') {
      const size_t close = path.find(']', i);
      if (close == std::string_view::npos) return fail("unclosed '['");
      const std::string_view digits = path.substr(i, close - i);
      size_t index = 0;
      const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), index);
      // from_chars succeeds on a leading number, so the end-pointer test is what rejects 1x. The
      // error code catches an index too large for size_t, and the empty test must precede front().
      if (digits.empty() || digits.front() < '0' || digits.front() > '9' || res.ec != std::errc() ||
          res.ptr != digits.data() + digits.size())
        return fail("an index is a whole number ≥ 0, not " + std::string(digits));
      // Index steps carry an empty name, which a named step never has.
      steps.push_back(PathStep{std::string(), index});
      i = close + 1;
    } else {
      return fail(std::string("unexpected '") + c + "'");
    }
  }
  return steps;
}

namespace {
const char* KindPhrase(const ValueShape& shape) {
  switch (shape.kind) {
    case ShapeKind::Scalar: return ValueTypeName(shape.valueType);
    case ShapeKind::Record: return "record";
    case ShapeKind::Array: return "array";
    // A pointer whose shape has a read function is described as an asset, one without as a shared
    // record.
    case ShapeKind::Pointer: return shape.read ? "asset" : "shared record";
  }
  return "value";
}
}  // namespace

std::optional<FieldTarget> FieldTarget::Resolve(Component& component, std::string_view path, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<FieldTarget> {
    if (why) *why = reason;
    return std::nullopt;
  };
  auto steps = ParseFieldPath(path, why);
  // The parser has already written its message to why, so it is passed on unchanged.
  if (!steps) return std::nullopt;
  const TypeInfo* type = component.Type();
  if (!type) return fail("the component's class registers no fields");
  const FieldInfo* field = type->FindField(steps->front().name);
  if (!field) return fail(type->name + " has no field " + steps->front().name);

  FieldTarget target;
  target.m_component = &component;
  target.m_path = std::string(path);
  std::string at = steps->front().name;  // the part walked so far, for messages
  // A field without a shape has no address to walk from, so it can only be the whole path.
  if (!field->shape) {
    if (steps->size() > 1) return fail(at + " is read through its class and has no parts");
    target.m_property = field;
    return target;
  }
  // From here value is the current position and each step replaces it with one of its parts, while
  // at grows alongside for messages.
  ShapedValue value{field->address(component), field->shape};
  for (size_t s = 1; s < steps->size(); ++s) {
    const PathStep& step = (*steps)[s];
    // A shared record or asset is walked through as if held by value.
    if (value.shape->kind == ShapeKind::Pointer) {
      // Pointers are followed only when another step remains. A path that ends on a pointer
      // therefore targets the pointer itself, and a null one is an error only when the path goes
      // further.
      const ShapedValue pointed = value.shape->deref(value.address);
      if (!pointed.address) return fail(at + " is none");
      value = pointed;
    }
    const ValueShape& shape = *value.shape;
    if (step.IsIndex()) {
      if (shape.kind != ShapeKind::Array) return fail(at + " is a " + KindPhrase(shape) + ", not an array");
      const size_t size = shape.size(value.address);
      // The index must name an existing element: with size 3, index 2 passes and 3 fails.
      // Resolving never grows an array.
      if (step.index >= size)
        return fail("index " + std::to_string(step.index) + " is out of range: " + at + " has size " +
                    std::to_string(size));
      value = ShapedValue{shape.elementAt(value.address, step.index), shape.element};
      at.append("[").append(std::to_string(step.index)).append("]");  // (+ here trips g++ 12's -Wrestrict)
      continue;
    }
    if (shape.kind == ShapeKind::Array) {
      if (step.name != "size") return fail(at + " is an array: it has .size and [index]");
      if (s + 1 < steps->size()) return fail(at + ".size is a number and has no parts");
      // The size is taken now, so Get keeps returning this number even if the array changes later.
      target.m_size = shape.size(value.address);
      return target;
    }
    if (shape.kind != ShapeKind::Record) return fail(at + " is a " + KindPhrase(shape) + " and has no fields");
    // Records are looked up by C++ type, so a nested type must be registered before a path can
    // enter it.
    const RecordInfo* record = Registry::FindRecord(shape.cppType);
    if (!record) return fail(at + " is a " + DisplayTypeName(shape.cppType) + ", a record that is not registered");
    const RecordField* member = record->FindField(step.name);
    if (!member) return fail(record->name + " has no field " + step.name);
    value = ShapedValue{member->locate(value.address), member->shape};
    at += "." + step.name;
  }
  target.m_value = value;
  return target;
}

Value FieldTarget::Get() const {
  if (m_property) return m_property->get(*m_component);
  if (m_size) return Value(static_cast<long long>(*m_size));
  if (m_value.shape->read) return m_value.shape->read(m_value.address);
  // Shapes with no read function, such as a whole array or record, come back as their printed
  // text.
  return Value(PrintShaped(m_value.address, *m_value.shape));
}

std::string FieldTarget::Print() const { return Get().ToString(); }

bool FieldTarget::SetFromText(std::string_view text, std::string* why) const {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  World* world = &m_component->GetWorld();
  if (m_size) return fail(m_path + " is read only");
  if (m_property) {
    if (!m_property->writable) return fail(m_path + " is read only");
    std::string reason;
    std::optional<Value> v =
        m_property->type == ValueType::Entity
            ? ParseEntityName(text, world, [](const Entity*) { return true; }, &reason)
            : ParseValue(text, m_property->type);
    // Only the entity branch is given reason to fill; for other types it stays empty and the
    // message names the expected type.
    if (!v) return fail(reason.empty() ? "VALUE is not a " + std::string(ValueTypeName(m_property->type)) : reason);
    m_property->set(*m_component, *v);
    return true;
  }
  const ValueShape& shape = *m_value.shape;
  // Without a write function the value cannot be replaced whole, so the message points to its
  // elements or fields.
  if (!shape.write) {
    if (shape.kind == ShapeKind::Array) return fail(m_path + " is an array: set its elements one by one");
    return fail(m_path + " is a " + KindPhrase(shape) + ": set its fields one by one");
  }
  std::string reason;
  std::optional<Value> v = shape.parse(text, world, &reason);
  if (!v) return fail(reason.empty() ? "VALUE is not a " + std::string(ValueTypeName(shape.valueType)) : reason);
  shape.write(m_value.address, *v);
  return true;
}

// Takes a ready Value, so unlike SetFromText there is nothing to parse; the failures reported here
// are read-only targets and shapes that cannot be written whole.
bool FieldTarget::Set(const Value& value, std::string* why) const {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  if (m_size) return fail(m_path + " is read only");
  if (m_property) {
    if (!m_property->writable) return fail(m_path + " is read only");
    m_property->set(*m_component, value);
    return true;
  }
  const ValueShape& shape = *m_value.shape;
  if (!shape.write) {
    if (shape.kind == ShapeKind::Array) return fail(m_path + " is an array: set its elements one by one");
    return fail(m_path + " is a " + KindPhrase(shape) + ": set its fields one by one");
  }
  shape.write(m_value.address, value);
  return true;
}

}  // namespace veloria
