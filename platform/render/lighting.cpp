// Lights, and what the sky shows for a time of day.
#include "platform/render/lighting.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace veloria {

// Works out light directions and brightness and turns a time of day into everything the sky shows.
// Evaluate settles the sun's direction first, from a linked light or the clock, and the sun's
// height then drives the colours, glow and visibilities. It fills a new SkyState on each call and
// caches nothing, so changed fields count at once. Live picks the sky to use, and the
// registrations expose the fields by name.
glm::vec3 Light::Direction() const { return transform().Forward(); }

float Light::Brightness() const {
  return intensity * glm::dot(color, glm::vec3(0.2126f, 0.7152f, 0.0722f));
}

glm::vec3 SkyRenderer::SunDirectionAt(float time) const {
  // Noon, 0.5, gives a quarter turn; with a tilt of 30 the height is then cos 30, about 0.87. Sine
  // and cosine make times outside 0 to 1 wrap.
  const float angle = (time - 0.25f) * glm::two_pi<float>();
  const float tilt = glm::radians(sunPathTilt);
  // Rises in the east (+X), highest at noon, leaning toward -Z, sets in the west.
  return glm::normalize(glm::vec3(std::cos(angle), std::sin(angle) * std::cos(tilt), -std::sin(angle) * std::sin(tilt)));
}

SkyState SkyRenderer::Evaluate() const {
  SkyState s;
  const Light* sun = sunLight.Get();
  const Light* moon = moonLight.Get();
  // A light's direction is the way it shines, so its negative points to the disc.
  s.sunDirection = sun ? -sun->Direction() : SunDirectionAt(timeOfDay);
  // Without a moon light the moon stands opposite the sun, so it rises as the sun sets.
  s.moonDirection = moon ? -moon->Direction() : -s.sunDirection;
  const float e = s.sunDirection.y;
  const float day = glm::smoothstep(-0.08f, 0.30f, e);
  s.zenithColor = glm::mix(nightZenithColor, dayZenithColor, day);
  s.horizonColor = glm::mix(nightHorizonColor, dayHorizonColor, day);
  s.groundColor = groundColor * glm::mix(0.12f, 1.f, day);
  // Peaks with the sun just below the horizon, at -0.02, and ends at 0.30 and -0.34. At 0.14 it is
  // 0.5, which squares to a glow of 0.25.
  const float twilight = glm::clamp(1 - std::abs(e + 0.02f) / 0.32f, 0.f, 1.f);
  s.glow = twilight * twilight;
  s.glowColor = sunsetColor;
  s.sunColor = glm::mix(sunsetColor * 1.3f, glm::vec3(1.0f, 0.97f, 0.90f), glm::smoothstep(0.f, 0.35f, e));
  s.sunVisibility = glm::smoothstep(-0.05f, 0.02f, e);
  // Full day leaves a quarter of the moon's strength, so a risen moon stays faintly visible.
  s.moonVisibility = glm::smoothstep(-0.05f, 0.02f, s.moonDirection.y) * (1 - 0.75f * day);
  s.starVisibility = (1 - glm::smoothstep(-0.18f, 0.02f, e)) * glm::clamp(starBrightness, 0.f, 1.f);
  s.sunRadius = glm::radians(sunSize) * 0.5f;
  s.moonRadius = glm::radians(moonSize) * 0.5f;
  return s;
}

SkyRenderer* SkyRenderer::Live(const World& world) {
  // The list spans worlds, so the world is compared by address.
  for (SkyRenderer* sky : LiveListEntry<SkyRenderer>::All())
    if (&sky->GetWorld() == &world && sky->IsActiveAndEnabled()) return sky;
  return nullptr;
}

VELORIA_REGISTER(Light, Component) {
  type.Field("type", &Light::type);
  type.Field("color", &Light::color);
  type.Field("intensity", &Light::intensity);
  type.Field("range", &Light::range);
  type.Field("shadows", &Light::shadows);
  // Goes through the setter instead of a plain field.
  type.Property("enabled", ValueType::Bool, [](const Light& l) { return Value(l.IsEnabled()); },
                [](Light& l, const Value& v) { l.SetEnabled(v.AsBool()); });
}

VELORIA_REGISTER(SkyRenderer, Component) {
  type.Field("timeOfDay", &SkyRenderer::timeOfDay);
  type.Field("sunPathTilt", &SkyRenderer::sunPathTilt);
  type.Field("sunLight", &SkyRenderer::sunLight);
  type.Field("moonLight", &SkyRenderer::moonLight);
  type.Field("dayZenithColor", &SkyRenderer::dayZenithColor);
  type.Field("dayHorizonColor", &SkyRenderer::dayHorizonColor);
  type.Field("nightZenithColor", &SkyRenderer::nightZenithColor);
  type.Field("nightHorizonColor", &SkyRenderer::nightHorizonColor);
  type.Field("sunsetColor", &SkyRenderer::sunsetColor);
  type.Field("groundColor", &SkyRenderer::groundColor);
  type.Field("sunSize", &SkyRenderer::sunSize);
  type.Field("moonSize", &SkyRenderer::moonSize);
  type.Field("starBrightness", &SkyRenderer::starBrightness);
  type.Property("enabled", ValueType::Bool, [](const SkyRenderer& s) { return Value(s.IsEnabled()); },
                [](SkyRenderer& s, const Value& v) { s.SetEnabled(v.AsBool()); });
}

}  // namespace veloria
