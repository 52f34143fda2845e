// The registry's tables and lookups, records, and printing of shaped values.
#include "platform/core/registry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <set>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace veloria {
namespace {
struct RegistryState {
  // Held by pointer so that a TypeInfo keeps its address while the list grows; base links and
  // callers hold such addresses.
  std::vector<std::unique_ptr<TypeInfo>> types;
  std::vector<std::type_index> bases;  // parallel to types, resolved lazily
  // Type and operation pairs already warned about.
  std::set<std::string> reported;
  bool linked = false;
  std::vector<std::unique_ptr<RecordInfo>> records;
  // Index into records, which owns the entries.
  std::unordered_map<std::type_index, RecordInfo*> recordsByType;
};
// A function-local static exists from its first use, so types can be registered during static
// initialization in any order.
RegistryState& State() {
  static RegistryState state;
  return state;
}
}  // namespace

// Links bases first, since base may not be set yet, then goes from the derived type upward, so a
// derived field hides a base field of the same name.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
  Registry::LinkBases();
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == fieldName) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view opName) const {
  Registry::LinkBases();
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OperationInfo& op : t->operations)
      if (op.name == opName) return &op;
  return nullptr;
}

// Compares addresses, and a type counts as its own kind.
bool TypeInfo::IsA(const TypeInfo& other) const {
  Registry::LinkBases();
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// The base is only noted here, so a derived type may be registered before its base. The returned
// reference stays valid through later additions.
TypeInfo& Registry::Add(std::string name, std::type_index type, std::type_index base,
                        std::function<std::unique_ptr<Component>()> factory) {
  RegistryState& s = State();
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->cppType = type;
  info->factory = std::move(factory);
  s.types.push_back(std::move(info));
  s.bases.push_back(base);
  // Makes the next lookup through LinkBases connect the new type, and any earlier type that names
  // it as base.
  s.linked = false;
  return *s.types.back();
}

// A base that is not registered leaves the link null and ends the chain there: if C derives from B
// and B from A, but B is missing, C is not found to be an A.
void Registry::LinkBases() {
  RegistryState& s = State();
  if (s.linked) return;
  for (size_t i = 0; i < s.types.size(); ++i) {
    s.types[i]->base = nullptr;
    // Skipping the type itself matters when a type names itself as its base: the link would loop
    // and the walks up the chain would never end.
    for (const auto& t : s.types)
      if (t->cppType == s.bases[i] && t.get() != s.types[i].get()) s.types[i]->base = t.get();
  }
  s.linked = true;
}

const TypeInfo* Registry::Find(std::string_view name) {
  for (const auto& t : State().types)
    if (t->name == name) return t.get();
  return nullptr;
}

const TypeInfo* Registry::Find(std::type_index type) {
  for (const auto& t : State().types)
    if (t->cppType == type) return t.get();
  return nullptr;
}

const std::vector<std::unique_ptr<TypeInfo>>& Registry::All() { return State().types; }

void Registry::ReportMissing(const std::string& typeName, std::string_view what) {
  std::string key = typeName + "." + std::string(what);
  // insert reports true only for a new key, so a call repeated each frame warns once.
  if (State().reported.insert(key).second) Log::Warning("no operation " + std::string(what) + " on " + typeName);
}

const RecordField* RecordInfo::FindField(std::string_view fieldName) const {
  for (const RecordField& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

// Registering a type again reuses its RecordInfo, so pointers to it and to its shape stay valid.
// The old fields are cleared so that they are not listed twice.
RecordInfo& Registry::AddRecord(std::string name, std::type_index type) {
  RegistryState& s = State();
  auto found = s.recordsByType.find(type);
  if (found != s.recordsByType.end()) {
    found->second->name = std::move(name);
    found->second->fields.clear();
    return *found->second;
  }
  auto info = std::make_unique<RecordInfo>();
  info->name = std::move(name);
  info->cppType = type;
  info->shape.kind = ShapeKind::Record;
  info->shape.cppType = type;
  s.recordsByType.emplace(type, info.get());
  s.records.push_back(std::move(info));
  return *s.records.back();
}

const RecordInfo* Registry::FindRecord(std::type_index type) {
  const RegistryState& s = State();
  auto found = s.recordsByType.find(type);
  return found == s.recordsByType.end() ? nullptr : found->second;
}

const RecordInfo* Registry::FindRecord(std::string_view name) {
  for (const auto& r : State().records)
    if (r->name == name) return r.get();
  return nullptr;
}

namespace detail {
// The shape lives inside the RecordInfo and is not copied; nullptr means the type is not
// registered as a record.
const ValueShape* RecordShapeOf(std::type_index type) {
  const RecordInfo* record = Registry::FindRecord(type);
  return record ? &record->shape : nullptr;
}
}  // namespace detail

// Registered names win over the C++ name. Otherwise the demangled name is cut after its last "::",
// so an unregistered veloria::World reads "World".
std::string DisplayTypeName(std::type_index type) {
  if (const RecordInfo* record = Registry::FindRecord(type)) return record->name;
  if (const TypeInfo* component = Registry::Find(type)) return component->name;
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // The demangler allocates with malloc, so the buffer goes back through free, which accepts the
  // null pointer left by a failure.
  std::free(demangled);
  const size_t colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

// Tries the object itself, then its components in the order they were added, and takes the first
// that accepts() allows. On failure the reason goes to why, which may be null.
std::optional<Value> ParseEntityName(std::string_view text, World* world, bool (*accepts)(const Entity*),
                                     std::string* why) {
  // An empty reference is a valid result here, distinct from nullopt, which means the text could
  // not be resolved.
  if (text == "none") return Value(Ref<Entity>());
  SceneObject* object = world ? world->FindIncludingInactive(text) : nullptr;
  if (!object) {
    if (why) *why = "no object named " + std::string(text);
    return std::nullopt;
  }
  if (accepts(object)) return Value(Ref<Entity>(object));
  for (const auto& c : object->Components())
    if (accepts(c.get()) && !c->IsBeingDestroyed()) return Value(Ref<Entity>(c.get()));
  if (why) *why = std::string(text) + " has no component of the reference's type";
  return std::nullopt;
}

// An unknown name quietly becomes an empty reference, while Parse refuses it with a reason.
TemplateRef ValueTraits<TemplateRef>::From(const Value& v) {
  const std::string name = v.AsString();
  return TemplateRegistry::Find(name) ? TemplateRef(name) : TemplateRef();
}

std::optional<Value> ValueTraits<TemplateRef>::Parse(std::string_view text, World*, std::string* why) {
  // "none" passes through as plain text, and From turns it into an empty reference as long as no
  // template has that name.
  if (text != "none" && !TemplateRegistry::Find(text)) {
    if (why) *why = "no template named " + std::string(text);
    return std::nullopt;
  }
  return Value(std::string(text));
}

namespace {
// Deeper than this a value is printed as an ellipsis, so that a cycle of shared records still prints.
constexpr int kMaxPrintDepth = 32;

// Recurses through pointers, arrays and records, adding 1 to depth at each step; depth 32 is still
// printed and 33 becomes "...".
std::string Print(const void* address, const ValueShape& shape, int depth) {
  if (depth > kMaxPrintDepth) return "...";
  switch (shape.kind) {
    case ShapeKind::Scalar: return shape.read(address).ToString();
    case ShapeKind::Pointer: {
      if (shape.read) return shape.read(address).ToString();  // an asset: its name
      // A null target address means the pointer is empty, and target.shape is not touched then.
      const ShapedValue target = shape.deref(address);
      return target.address ? Print(target.address, *target.shape, depth + 1) : "none";
    }
    case ShapeKind::Array: {
      std::string out = "[";
      // elementAt is given a non-const address, but printing only reads through it.
      void* array = const_cast<void*>(address);
      const size_t n = shape.size(address);
      for (size_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += Print(shape.elementAt(array, i), *shape.element, depth + 1);
      }
      return out + "]";
    }
    case ShapeKind::Record: {
      const RecordInfo* record = Registry::FindRecord(shape.cppType);
      // The shape carries only the C++ type, so the fields are looked up here and an unregistered
      // type prints a marker instead.
      if (!record) return "{unregistered " + DisplayTypeName(shape.cppType) + "}";
      std::string out = "{";
      void* owner = const_cast<void*>(address);
      // Fields print in registration order, as in {name: Bolt, count: 3}; a record without fields
      // gives {}.
      for (size_t i = 0; i < record->fields.size(); ++i) {
        const RecordField& f = record->fields[i];
        if (i) out += ", ";
        out += f.name + ": " + Print(f.locate(owner), *f.shape, depth + 1);
      }
      return out + "}";
    }
  }
  return "none";
}

}  // namespace

std::string PrintShaped(const void* address, const ValueShape& shape) { return Print(address, shape, 0); }

}  // namespace veloria
