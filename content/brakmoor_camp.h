// The items half of the scene "Brakmoor" (windows, prompt, crystals, camp controls), added by the scene's build.
#pragma once

#include "content/brakmoor_hud.h"
#include "content/survivor_model.h"
#include "platform/core/world.h"

namespace veloria {

/// Builds the item windows under the HUD and connects them to the survivor's inventory, the recipes and the
/// interaction behaviours it adds to her; call after her Inventory is added, inside the scene's build.
void AddBrakmoorCamp(World& world, SceneObject& hero, const SurvivorModel& model, const BrakmoorHud& hud);

}  // namespace veloria
