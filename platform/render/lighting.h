// Scene lighting: lights as components, the world's render settings (ambient light, reflections, fog, shadow
// reach) and the sky. Headless, all of it keeps its state, so scripts and tests read and drive it the same way a
// window shows it; the day-night cycle of a game writes these every frame.
//
// Rules:
// - A light lights while it is enabled and its object is active in the hierarchy. A directional light shines
//   along its object's forward (+Z); a point light shines from its object's position out to `range`.
// - Of the live directional lights the brightest is the sun (it casts the shadow map when its `shadows` is on)
//   and the next brightest the moon. Point lights cast no shadows.
// - One RenderSettings per world, held by the render system and put back to its defaults when a scene loads.
// - The sky shows while a SkyRenderer is live (the first one found); then it, not the camera's background
//   colour, fills what no object covers.
// - Colours are given as they should look on screen (sRGB); the renderer lights in linear light.
#pragma once

#include <glm/glm.hpp>

#include <vector>

#include "platform/core/object.h"
#include "platform/render/live_list.h"

namespace veloria {

class World;

// ---------------------------------------------------------------------------------------------------------------
// Lights
// ---------------------------------------------------------------------------------------------------------------

/// Kinds of light.
enum class LightType { Directional, Point };

/// A light source on a scene object.
class Light : public Component {
 public:
  LightType type = LightType::Point;
  glm::vec3 color{1};
  /// Brightness multiplier (0 gives no light).
  float intensity = 1;
  /// Point lights: the distance at which the light has faded to nothing.
  float range = 10;
  /// The sun's shadow map is drawn only while its light has this on.
  bool shadows = false;

  /// The direction the light travels in world space (its object's forward).
  glm::vec3 Direction() const;
  /// How bright the light is, for picking the sun: intensity times the colour's luminance.
  float Brightness() const;

  /// Every light that exists (of every world, live or not).
  static const std::vector<Light*>& All() { return LiveListEntry<Light>::All(); }

 private:
  LiveListEntry<Light> m_listEntry{this};
};

// ---------------------------------------------------------------------------------------------------------------
// Render settings
// ---------------------------------------------------------------------------------------------------------------

/// How fog thickens with distance.
enum class FogMode { Linear, Exponential, ExponentialSquared };

/// The world's lighting environment.
struct RenderSettings {
  /// Multiplies the ambient light (the hemisphere of sky and ground colours).
  float ambientIntensity = 1;
  /// Multiplies specular highlights and the sky's reflection on water.
  float reflectionIntensity = 1;
  /// Ambient light from above.
  glm::vec3 ambientSkyColor{0.58f, 0.66f, 0.78f};
  /// Ambient light from below.
  glm::vec3 ambientGroundColor{0.40f, 0.34f, 0.26f};
  /// Distance fog on or off.
  bool fog = false;
  glm::vec3 fogColor{0.72f, 0.78f, 0.84f};
  FogMode fogMode = FogMode::ExponentialSquared;
  /// Exponential modes: how fast fog thickens per metre.
  float fogDensity = 0.006f;
  /// Linear mode: where fog begins and where it is complete.
  float fogStart = 40;
  float fogEnd = 300;
  /// How far from the camera the sun's shadows reach (metres).
  float shadowDistance = 70;
  /// 0 no shadow to 1 full shadow where the sun is blocked.
  float shadowStrength = 0.85f;
  /// Draw the opaque surfaces' depth before their colour, so each pixel is lit once. It pays where lighting
  /// overlapping pixels costs more than drawing the triangles twice (a room of large lit surfaces and several
  /// lights on a software renderer) and costs where triangles are many (an island's vegetation).
  bool depthPrepass = false;
};

/// The render settings of a world (its render system's); a world without one gets a shared stand-in whose
/// values nothing draws.
RenderSettings& GetRenderSettings(World& world);

// ---------------------------------------------------------------------------------------------------------------
// Sky
// ---------------------------------------------------------------------------------------------------------------

/// What the sky shows at one moment, worked out from a SkyRenderer.
struct SkyState {
  /// Unit vectors from the viewer toward the sun and the moon.
  glm::vec3 sunDirection{0, 1, 0};
  glm::vec3 moonDirection{0, -1, 0};
  /// Colours straight up, at the horizon and below it.
  glm::vec3 zenithColor{0};
  glm::vec3 horizonColor{0};
  glm::vec3 groundColor{0};
  /// The warm band at the horizon toward the sun at dawn and dusk, and how strong it is (0..1).
  glm::vec3 glowColor{0};
  float glow = 0;
  /// The sun's disc colour and how much of it shows (0 below the horizon).
  glm::vec3 sunColor{1};
  float sunVisibility = 0;
  /// How much of the moon's disc and of the stars shows (0 by day).
  float moonVisibility = 0;
  float starVisibility = 0;
  /// Angular radii of the discs, radians.
  float sunRadius = 0.03f;
  float moonRadius = 0.025f;
};

/// The sky dome: a day gradient, sun and moon discs placed by the time of day, stars at night and a warm
/// horizon at dawn and dusk.
class SkyRenderer : public Component {
 public:
  /// 0 midnight, 0.25 sunrise, 0.5 noon, 0.75 sunset (wraps).
  float timeOfDay = 0.5f;
  /// Degrees that the sun's path leans from the zenith toward -Z (its noon height is 90 minus this).
  float sunPathTilt = 30;
  /// When set, the discs follow these lights instead (each shows opposite the way its light shines).
  Ref<Light> sunLight;
  Ref<Light> moonLight;
  glm::vec3 dayZenithColor{0.24f, 0.48f, 0.86f};
  glm::vec3 dayHorizonColor{0.70f, 0.83f, 0.94f};
  glm::vec3 nightZenithColor{0.01f, 0.015f, 0.05f};
  glm::vec3 nightHorizonColor{0.04f, 0.06f, 0.13f};
  glm::vec3 sunsetColor{1.0f, 0.50f, 0.22f};
  glm::vec3 groundColor{0.33f, 0.36f, 0.38f};
  /// Angular diameters of the discs, degrees.
  float sunSize = 3.5f;
  float moonSize = 3.0f;
  /// 0 hides the stars, 1 shows them fully at night.
  float starBrightness = 1;

  /// The direction toward the sun for the time of day (ignoring sunLight).
  glm::vec3 SunDirectionAt(float time) const;
  /// What the sky shows now.
  SkyState Evaluate() const;

  /// The first live sky of a world, or nullptr.
  static SkyRenderer* Live(const World& world);

 private:
  LiveListEntry<SkyRenderer> m_listEntry{this};
};

}  // namespace veloria
