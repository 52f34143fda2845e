// Registration of the built-structure base.
#include "survival/items/buildings.h"

#include "platform/core/registry.h"

using namespace veloria;

VELORIA_REGISTER(Buildings, Behaviour) {}
