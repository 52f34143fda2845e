// The time of day and the sun, moon and scene lighting that follow it.
#include "survival/player/day_night.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

// Keeps a normalised clock and derives the lighting from it. OnStart turns the cycle length into a
// per-second rate and brings the start time into range, and OnFrame relies on both. Each frame
// advances the clock once and samples every curve and gradient at that same value, so sun, moon
// and scene settings agree.
Ref<DayNight> DayNight::instance;

void DayNight::OnCreate() { instance = Ref<DayNight>(*this); }

void DayNight::OnStart() {
  // Negating the comparison also catches NaN, for which > 0 is false.
  if (!(fulldayLength > 0) || !std::isfinite(fulldayLength)) {
    Log::Warning("DayNight on " + Object().name + ": a day length of " + std::to_string(fulldayLength) +
                 " seconds is not positive; the day stands still");
    timeRate = 0;
  } else {
    timeRate = 1 / fulldayLength;
  }
  time = startTime;
  if (!(time >= 0 && time < 1)) {
    Log::Warning("DayNight on " + Object().name + ": a start time outside [0, 1) wraps into it");
    // The floor handles both sides: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    time = std::isfinite(time) ? time - std::floor(time) : 0;
  }
}

namespace {
void Switch(const Ref<Light>& light, float brightness) {
  Light* l = light.Get();
  if (!l) return;
  SceneObject& o = l->Object();
  // Only an exact 0 switches off; a negative brightness leaves the object as it is.
  if (brightness == 0 && o.ActiveSelf())
    o.SetActive(false);
  else if (brightness > 0 && !o.ActiveSelf())
    o.SetActive(true);
}
}  // namespace

void DayNight::OnFrame() {
  time += timeRate * float(GetWorld().clock().deltaTime);
  // The overshoot is dropped: 0.999 plus 0.002 gives 0, not 0.001.
  if (time >= 1) time = 0;

  const float sunBrightness = sunIntensity.Evaluate(time);
  const float moonBrightness = moonIntensity.Evaluate(time);
  if (Light* s = sun.Get()) {
    // With noon at 90 degrees, time 0.5 gives 180.
    s->transform().SetLocalEulerAngles(noon * time * 4.f);
    s->intensity = sunBrightness;
    s->color = glm::vec3(sunColor.Evaluate(time));
  }
  if (Light* m = moon.Get()) {
    // Half a cycle behind the sun, so the moon reaches the noon angles at 0.75.
    m->transform().SetLocalEulerAngles(noon * (time - 0.5f) * 4.f);
    m->intensity = moonBrightness;
    m->color = glm::vec3(moonColor.Evaluate(time));
  }
  Switch(sun, sunBrightness);
  Switch(moon, moonBrightness);

  RenderSettings& settings = GetRenderSettings(GetWorld());
  settings.ambientIntensity = lightningIntensityMultiplier.Evaluate(time);
  settings.reflectionIntensity = reflectionIntensityMultiplier.Evaluate(time);
}

VELORIA_REGISTER(DayNight, Behaviour) {
  type.Field("time", &DayNight::time);
  type.Field("fulldayLength", &DayNight::fulldayLength);
  type.Field("startTime", &DayNight::startTime);
  type.Field("timeRate", &DayNight::timeRate);
  type.Field("noon", &DayNight::noon);
  type.Field("sun", &DayNight::sun);
  type.Field("sunColor", &DayNight::sunColor);
  type.Field("sunIntensity", &DayNight::sunIntensity);
  type.Field("moon", &DayNight::moon);
  type.Field("moonColor", &DayNight::moonColor);
  type.Field("moonIntensity", &DayNight::moonIntensity);
  type.Field("lightningIntensityMultiplier", &DayNight::lightningIntensityMultiplier);
  type.Field("reflectionIntensityMultiplier", &DayNight::reflectionIntensityMultiplier);
}
