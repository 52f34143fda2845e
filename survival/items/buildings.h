// The base of every structure the survivor builds or uses at her camp: crafting tables, campfires and beds.
#pragma once

#include "platform/core/object.h"

/// Marks a built structure.
class Buildings : public veloria::Behaviour {};
