// Tweens of widget values that the game fades often: an alpha group's alpha and a widget colour's alpha.
// Each tween is on the component, so destroying the component (or its object) ends it silently.
#pragma once

#include "platform/tween/tween.h"
#include "platform/ui/widgets.h"

namespace veloria {

/// Fades an alpha group to `alpha` over `seconds`.
Tween FadeAlpha(TweenSystem& tweens, AlphaGroup& group, float alpha, double seconds);
/// Fades the alpha of an image's colour.
Tween FadeColorAlpha(TweenSystem& tweens, Image& image, float alpha, double seconds);
/// Fades the alpha of a label's colour.
Tween FadeColorAlpha(TweenSystem& tweens, Label& label, float alpha, double seconds);

}  // namespace veloria
