// Widget fades built on the tween system.
#include "platform/ui/ui_tweens.h"

namespace veloria {

namespace {
// A getter and setter pair on one float of a component, read through a handle.
template <class T>
Tween FadeMember(TweenSystem& tweens, T& component, float T::*member, float to, double seconds) {
  Ref<T> ref(component);
  return tweens.To(
      Ref<Entity>(ref), [ref, member] { return ref ? (*ref).*member : 0.f; },
      [ref, member](float v) {
        if (ref) (*ref).*member = v;
      },
      to, seconds);
}
template <class T>
Tween FadeColor(TweenSystem& tweens, T& component, float to, double seconds) {
  Ref<T> ref(component);
  return tweens.To(
      Ref<Entity>(ref), [ref] { return ref ? ref->color.a : 0.f; },
      [ref](float v) {
        if (ref) ref->color.a = v;
      },
      to, seconds);
}
}  // namespace

Tween FadeAlpha(TweenSystem& tweens, AlphaGroup& group, float alpha, double seconds) {
  return FadeMember(tweens, group, &AlphaGroup::alpha, alpha, seconds);
}

Tween FadeColorAlpha(TweenSystem& tweens, Image& image, float alpha, double seconds) {
  return FadeColor(tweens, image, alpha, seconds);
}

Tween FadeColorAlpha(TweenSystem& tweens, Label& label, float alpha, double seconds) {
  return FadeColor(tweens, label, alpha, seconds);
}

}  // namespace veloria
