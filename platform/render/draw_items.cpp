// The list of effect sources.
#include "platform/render/draw_items.h"

#include <algorithm>

namespace veloria {

namespace {
// Holds the list that effect sources join when constructed and leave when destroyed; being
// function-local, it exists before the first source joins.
std::vector<EffectSource*>& Sources() {
  static std::vector<EffectSource*> all;
  return all;
}
}  // namespace

EffectSource::EffectSource() { Sources().push_back(this); }
EffectSource::~EffectSource() { std::erase(Sources(), this); }
const std::vector<EffectSource*>& EffectSources() { return Sources(); }

}  // namespace veloria
