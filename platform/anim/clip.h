// Animation clips: keyframed bone poses, float curves on component fields and clip events, shared by name as
// assets. Animators blend clips on a rig; the legacy Animation component plays one clip on its object.
//
// Rules:
// - A bone track names its bone by name (the first of that name under the animated object, depth first) or by a
//   path of names separated by '/' from the animated object ("" is the object itself).
// - Key times are seconds from the clip's start, kept in time order. Rotations interpolate by slerp, positions and
//   scales linearly; before the first key and after the last the end key holds. A channel without keys is left
//   to whatever lies below it (the lower layer, or the bone's own pose).
// - A float curve drives one number of a component's field through the registry: the object (a path from the
//   animated object, "" itself), the component's registered type name, the field path as scripts write it, and
//   for vector fields a channel (0..3 for x/y/z/w or r/g/b/a; -1 for a plain number or a bool, true from 0.5).
// - Events are (time, operation name, optional argument); whoever plays the clip fires each once per pass.
// - wrap: Loop repeats from the start; Hold stops at the end and keeps the last pose.
// - A clip without a single key samples nothing; the first player to meet it logs that once.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/value.h"

namespace veloria {

/// What a clip does at its end.
enum class ClipWrap { Loop, Hold };

/// One key of a curve.
template <class T>
struct Keyframe {
  float time = 0;  ///< seconds from the clip's start
  T value{};
};

/// A local pose of one bone.
struct BonePose {
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1};
};

/// Which channels a sample wrote (bits of BoneTrack::Channel).
using ChannelMask = uint8_t;

/// The keys of one bone.
struct BoneTrack {
  /// Bits of a ChannelMask.
  enum Channel : ChannelMask { Position = 1, Rotation = 2, Scale = 4 };
  /// The bone's name, or a '/' path from the animated object ("" for the object itself).
  std::string bone;
  std::vector<Keyframe<glm::quat>> rotations;
  std::vector<Keyframe<glm::vec3>> positions;
  std::vector<Keyframe<glm::vec3>> scales;

  /// Writes the channels that have keys at a time (clamped to the keys) into `pose`; returns which it wrote.
  ChannelMask Sample(float time, BonePose& pose) const;
  /// True when no channel has a key.
  bool Empty() const { return rotations.empty() && positions.empty() && scales.empty(); }
};

/// Keys of one number of a component's field.
struct FloatCurve {
  /// The object, as a '/' path from the animated object ("" for the object itself).
  std::string object;
  /// The registered type name of the component ("RawImage").
  std::string component;
  /// The field path ("color", "health.currentValue").
  std::string field;
  /// 0..3 picks a vector's x/y/z/w (r/g/b/a); -1 a plain number or bool.
  int channel = -1;
  std::vector<Keyframe<float>> keys;

  /// The value at a time (clamped to the keys; 0 without keys).
  float Evaluate(float time) const;
};

/// A named moment of a clip (or a state) that calls an operation by name on the object's behaviours.
struct ClipEvent {
  double time = 0;  ///< seconds into the clip (or the state)
  std::string function;
  std::optional<Value> argument;
};

/// Keyframed bone poses, float curves and events, shared by name.
class AnimationClip : public Asset {
 public:
  /// Seconds of one pass.
  float length = 1;
  ClipWrap wrap = ClipWrap::Loop;
  std::vector<BoneTrack> tracks;
  std::vector<FloatCurve> curves;
  std::vector<ClipEvent> events;

  /// The track of a bone, made when missing.
  BoneTrack& Track(std::string_view bone);
  /// The index of a bone's track, or -1.
  int FindTrack(std::string_view bone) const;
  /// Adds a rotation key in time order (a key at the time of an existing one replaces it).
  void AddRotation(std::string_view bone, float time, const glm::quat& rotation);
  /// Adds a position key in time order.
  void AddPosition(std::string_view bone, float time, const glm::vec3& position);
  /// Adds a scale key in time order.
  void AddScale(std::string_view bone, float time, const glm::vec3& scale);
  /// Adds an event in time order.
  void AddEvent(double time, std::string function, std::optional<Value> argument = std::nullopt);

  /// True when some track or curve has a key.
  bool HasKeys() const;
  /// Time into the clip for a time since it started playing: wrapped for Loop, clamped to [0, length] for Hold.
  float LocalTime(double time) const;
  /// Empty when the clip can be played; otherwise its first fault ("no keys", "length is not positive", ...).
  std::string Validate() const;
  /// Logs once per clip that it has no keys (players call this when they meet one); returns HasKeys().
  bool CheckKeys() const;

 private:
  mutable bool m_reportedEmpty = false;
};

}  // namespace veloria
