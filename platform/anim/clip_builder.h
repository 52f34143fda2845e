// Authoring clips in C++: poses as per-bone Euler angles (and a hips height) at key times, poses sampled from a
// function of the cycle's phase, events and field curves.
//
// Rules: angles are degrees in the engine's Euler order (EulerToQuat) and are the bone's local rotation, since rig
// bones rest unrotated. A hips height is metres above the hips bone's rest height, so it needs the skeleton. A
// looping clip gets, at its length, a copy of each channel's first key where it has none there, so that it joins
// up without a jump; a clip that holds keeps its keys as given.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/anim/clip.h"
#include "platform/anim/rig.h"

namespace veloria {

/// Euler degrees by bone name.
using BoneAngles = std::vector<std::pair<std::string, glm::vec3>>;

/// One pose: angles by bone and an optional hips height.
struct ClipPose {
  BoneAngles angles;
  std::optional<float> hipsHeight;

  /// Adds degrees to a bone (a bone named twice gets the sum).
  ClipPose& Turn(const std::string& bone, const glm::vec3& degrees);
};

/// Builds one clip key by key.
class ClipBuilder {
 public:
  /// A clip of a length and wrap; the skeleton (kept by reference while building) gives rest positions.
  ClipBuilder(std::string name, float length, ClipWrap wrap = ClipWrap::Loop, const Skeleton* skeleton = nullptr);

  /// The name of the bone a hips height moves ("Hips" at first).
  ClipBuilder& HipsBone(std::string bone);
  /// A pose at a time.
  ClipBuilder& Key(float time, const ClipPose& pose);
  /// A pose at a time from angles and a hips height.
  ClipBuilder& Key(float time, const BoneAngles& angles, std::optional<float> hipsHeight = std::nullopt);
  /// One bone's angles at a time.
  ClipBuilder& Rotate(const std::string& bone, float time, const glm::vec3& degrees);
  /// One bone's local position at a time.
  ClipBuilder& Move(const std::string& bone, float time, const glm::vec3& position);
  /// One bone's local scale at a time.
  ClipBuilder& Scale(const std::string& bone, float time, const glm::vec3& scale);
  /// Poses from a function of the phase (0..1) at `intervals` + 1 evenly spaced times from 0 to the length.
  ClipBuilder& Sample(int intervals, const std::function<ClipPose(float phase)>& pose);
  /// An event that calls an operation by name on the object's behaviours.
  ClipBuilder& Event(double time, std::string function, std::optional<Value> argument = std::nullopt);
  /// A curve on one number of a component's field (see FloatCurve).
  ClipBuilder& Curve(std::string object, std::string component, std::string field, int channel,
                     std::vector<Keyframe<float>> keys);
  /// The finished clip; the builder starts over empty.
  std::shared_ptr<AnimationClip> Build();

 private:
  std::shared_ptr<AnimationClip> m_clip;
  const Skeleton* m_skeleton;
  std::string m_hips = "Hips";
};

}  // namespace veloria
