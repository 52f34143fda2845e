// The evil enemy's fire ball, the template "Fire": a glowing low-poly ball (a hot core in a shell of flame tongues)
// with a small light and a trail of embers, tagged "Fire" so that it hurts the survivor, on a light dynamic body
// under gravity with a solid sphere, removing itself after 10 s, with a sound source holding its crackling whoosh.
#pragma once

#include "platform/audio/clip.h"

namespace veloria {

namespace brakmoor {
/// The physics layer of the fire ball and every object of its template (the scene chooses what it meets).
constexpr int kFireLayer = 11;
/// Radius of the fire ball's solid sphere.
constexpr float kFireRadius = 0.22f;
/// Mass of the fire ball's body (kilograms).
constexpr float kFireMass = 1;
}  // namespace brakmoor

/// The fire ball's crackling whoosh ("fire_whoosh"): mono, peaks below 1, the same samples on every call.
ClipPtr MakeFireClip();

}  // namespace veloria
