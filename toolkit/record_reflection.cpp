// The record's reflection bridge: copies values between a record and the fields a component class registers
// with the engine's registry (VELORIA_REGISTER ... type.Field(...)). Only registered data members take part,
// each with its exact C++ type; properties registered through a getter have no exact type and are left out.
#include <typeindex>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "toolkit/record.h"

using namespace veloria;

void ZuDB::PopulateDBFromClassVarsViaReflection(const Component& obj, std::string_view variablesStartingWith) {
  const TypeInfo* type = obj.Type();
  if (!type) {
    Log::Warning("PopulateDBFromClassVarsViaReflection: the object's class registers no fields");
    return;
  }
  Registry::LinkBases();
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = type; t; t = t->base) chain.push_back(t);
  for (auto t = chain.rbegin(); t != chain.rend(); ++t) {
    for (const FieldInfo& field : (*t)->fields) {
      if (!field.getAny || !std::string_view(field.name).starts_with(variablesStartingWith)) continue;
      m_database.insert_or_assign(std::string_view(field.name), ZuValue::FromAny(field.getAny(obj)));
    }
  }
}

void ZuDB::SetClassVarsFromDBViaReflection(Component& obj) const {
  const TypeInfo* type = obj.Type();
  for (const auto& [key, value] : m_database) {
    const FieldInfo* field = type ? type->FindField(key) : nullptr;
    if (!field) {
      Log::Info("SetClassVarsFromDBViaReflection unable to find class var named " + key + ", ignoring");
      continue;
    }
    if (value.IsEmpty() || !field->setAny || field->cppType != std::type_index(value.CppType())) {
      Log::Info("SetClassVarsFromDBViaReflection ignoring " + key + ", wrong field type");
      continue;
    }
    Log::Info("SetClassVarsFromDBViaReflection set" + key + " value");
    field->setAny(obj, value.ToAny());
  }
}
