// Script commands on the key-value store: store-set and store-get.
#include "platform/backends/headless/script.h"

#include <cctype>
#include <string>
#include <string_view>

#include "platform/core/value.h"
#include "platform/core/world.h"
#include "platform/store/key_value_store.h"

namespace veloria {
namespace {

// Whether a store key holds a secret: its name says "key" in any case ("apikey"). Its value prints masked.
bool IsSecretKeyName(std::string_view name) {
  for (size_t i = 0; i + 3 <= name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) == 'k' &&
        std::tolower(static_cast<unsigned char>(name[i + 1])) == 'e' &&
        std::tolower(static_cast<unsigned char>(name[i + 2])) == 'y')
      return true;
  return false;
}

// A secret as the key field shows it: stars, and the last four characters in the clear when it is long enough
// for them to give nothing away (twelve bytes or more) and they are plain ASCII.
std::string Masked(const std::string& secret) {
  size_t clear = secret.size() >= 12 ? 4 : 0;
  for (size_t i = secret.size() - clear; i < secret.size(); ++i)
    if (static_cast<unsigned char>(secret[i]) >= 0x80) clear = 0;
  return std::string(secret.size() - clear, '*') + secret.substr(secret.size() - clear);
}

void AddStoreCommands() {
  ScriptCommands::Add(
      {"store-set", 3, 3, "store-set int|float|string KEY VALUE", [](ScriptRunner& r, const ScriptLine& l) {
         KeyValueStore* store = r.GetWorld().Services().store;
         if (!store) return r.Bad(l, "no key-value store in this run");
         const std::string& kind = l.words[1];
         const std::string& key = l.words[2];
         const std::string& text = l.words[3];
         bool ok = false;
         if (kind == "int") {
           auto v = ParseValue(text, ValueType::Int);
           if (!v) return r.Bad(l, "VALUE is not an int");
           ok = store->SetInt(key, v->AsInt());
         } else if (kind == "float") {
           auto v = ParseValue(text, ValueType::Float);
           if (!v) return r.Bad(l, "VALUE is not a float");
           ok = store->SetFloat(key, float(v->AsDouble()));
         } else if (kind == "string") {
           ok = store->SetString(key, text);
         } else {
           return r.Bad(l, "the kind must be int, float or string");
         }
         if (!ok) return r.Fail(l, "the store refused the write");
         return ScriptOutcome::Continue;
       }});
  ScriptCommands::Add({"store-get", 1, 1, "store-get KEY", [](ScriptRunner& r, const ScriptLine& l) {
                         KeyValueStore* store = r.GetWorld().Services().store;
                         if (!store) return r.Bad(l, "no key-value store in this run");
                         const std::string& key = l.words[1];
                         std::string printed = "none";
                         switch (store->KindOf(key)) {
                           case StoreKind::None: break;
                           case StoreKind::Int: printed = Value(store->GetInt(key)).ToString(); break;
                           case StoreKind::Float: printed = Value(store->GetFloat(key)).ToString(); break;
                           case StoreKind::String: printed = store->GetString(key); break;
                         }
                         if (IsSecretKeyName(key)) printed = Masked(printed);
                         r.Out() << key << " = " << printed << "\n";
                         return ScriptOutcome::Continue;
                       }});
}

const bool s_storeCommands = (AddStoreCommands(), true);

}  // namespace
}  // namespace veloria
