// The registry's tables and lookups.
#include "platform/core/registry.h"

#include <set>

#include "platform/core/log.h"

namespace veloria {
namespace {
struct RegistryState {
  std::vector<std::unique_ptr<TypeInfo>> types;
  std::vector<std::type_index> bases;  // parallel to types, resolved lazily
  std::set<std::string> reported;
  bool linked = false;
};
RegistryState& State() {
  static RegistryState state;
  return state;
}
}  // namespace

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

bool TypeInfo::IsA(const TypeInfo& other) const {
  Registry::LinkBases();
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

TypeInfo& Registry::Add(std::string name, std::type_index type, std::type_index base,
                        std::function<std::unique_ptr<Component>()> factory) {
  RegistryState& s = State();
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->cppType = type;
  info->factory = std::move(factory);
  s.types.push_back(std::move(info));
  s.bases.push_back(base);
  s.linked = false;
  return *s.types.back();
}

void Registry::LinkBases() {
  RegistryState& s = State();
  if (s.linked) return;
  for (size_t i = 0; i < s.types.size(); ++i) {
    s.types[i]->base = nullptr;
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
  if (State().reported.insert(key).second) Log::Warning("no operation " + std::string(what) + " on " + typeName);
}

}  // namespace veloria
