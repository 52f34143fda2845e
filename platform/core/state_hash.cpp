// The world's state hash.
#include "platform/core/state_hash.h"

#include <cstdio>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace veloria {

// Each byte is xored in before the multiply, which wraps modulo 2^64; swapping the two gives a
// different hash. The closing zero leaves the xor without effect, but the multiply still moves the
// hash, so even an empty text counts.
void StateHasher::Add(std::string_view text) {
  constexpr uint64_t kPrime = 0x100000001b3ull;
  auto mix = [&](unsigned char byte) { m_hash = (m_hash ^ byte) * kPrime; };
  for (const char c : text) mix(static_cast<unsigned char>(c));
  mix(0);
}

uint64_t WorldStateHash(const World& world) {
  // Comes first because the field loop below follows the base pointers.
  Registry::LinkBases();
  StateHasher hasher;
  std::vector<const TypeInfo*> chain;
  world.ForEachObject([&](SceneObject& o) {
    // Returning true only moves the visit on, while false would end it for the whole world. The
    // children of a skipped object are still visited and tested on their own.
    if (o.IsBeingDestroyed()) return true;
    const Transform& t = o.transform();
    hasher.Add(o.name);
    hasher.Add(o.ActiveSelf() ? "active" : "inactive");
    hasher.Add(Value(t.Position()).ToString());
    hasher.Add(Value(t.Rotation()).ToString());
    hasher.Add(Value(t.LossyScale()).ToString());
    for (const auto& c : o.Components()) {
      if (c->IsBeingDestroyed()) continue;
      const TypeInfo* type = c->Type();
      if (!type) {
        // A component without a type still leaves a mark, so adding or removing one changes the
        // hash.
        hasher.Add("?");
        continue;
      }
      hasher.Add(type->name);
      hasher.Add(c->IsEnabled() ? "enabled" : "disabled");
      chain.clear();
      for (const TypeInfo* b = type; b; b = b->base) chain.push_back(b);
      for (auto b = chain.rbegin(); b != chain.rend(); ++b)
        for (const FieldInfo& field : (*b)->fields) {
          hasher.Add(field.name);
          hasher.Add(field.get(*c).ToString());
        }
    }
    return true;
  });
  return hasher.Result();
}

std::string FormatStateHash(uint64_t hash) {
  // Sixteen digits and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace veloria
