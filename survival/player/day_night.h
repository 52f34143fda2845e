// The time of day: a fraction of a full cycle that advances with game time and wraps to 0, turning the sun and
// the moon, setting their brightness and colour from curves and gradients, switching each light off while it is
// dark, and setting the scene's ambient and reflection lighting.
#pragma once

#include "platform/core/curve.h"
#include "platform/core/object.h"
#include "platform/render/lighting.h"

/// Runs the time of day.
class DayNight : public veloria::Behaviour {
 public:
  /// The one in the scene.
  static veloria::Ref<DayNight> instance;

  /// Time of day, 0 to just below 1.
  float time = 0;
  /// Seconds of game time per full cycle; must be positive.
  float fulldayLength = 600;
  /// Time of day at scene start.
  float startTime = 0.5f;
  /// 1 / fulldayLength.
  float timeRate = 0;
  /// The sun's Euler angles at time 0.25, degrees.
  glm::vec3 noon{90, 0, 0};
  veloria::Ref<veloria::Light> sun;
  veloria::Gradient sunColor;
  veloria::AnimationCurve sunIntensity;
  veloria::Ref<veloria::Light> moon;
  veloria::Gradient moonColor;
  veloria::AnimationCurve moonIntensity;
  veloria::AnimationCurve lightningIntensityMultiplier;
  veloria::AnimationCurve reflectionIntensityMultiplier;

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
};
