// The survival scene "Brakmoor" and the check it makes of itself when it loads.
#pragma once

#include "platform/core/world.h"

namespace veloria {

/// Logs, in one error line, every object the survival behaviours look up that the world lacks; returns how many.
int CheckBrakmoorScene(World& world);

}  // namespace veloria
