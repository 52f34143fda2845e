// Clip authoring: keys from Euler poses and hips heights, sampled cycles, events, curves, seamless loops.
#include "platform/anim/clip_builder.h"

#include <algorithm>

#include "platform/anim/bones.h"

namespace veloria {

ClipPose& ClipPose::Turn(const std::string& bone, const glm::vec3& degrees) {
  // The range is the member list, but inside the loop the same name means the matching entry's
  // angles. A repeated bone adds up per axis: (10, 0, 0) and then (5, 0, 20) leaves one entry of
  // (15, 0, 20).
  for (auto& [name, angles] : angles)
    if (name == bone) {
      angles += degrees;
      return *this;
    }
  angles.emplace_back(bone, degrees);
  return *this;
}

ClipBuilder::ClipBuilder(std::string name, float length, ClipWrap wrap, const Skeleton* skeleton)
    : m_clip(std::make_shared<AnimationClip>()), m_skeleton(skeleton) {
  m_clip->name = std::move(name);
  m_clip->length = length;
  m_clip->wrap = wrap;
}

ClipBuilder& ClipBuilder::HipsBone(std::string bone) {
  m_hips = std::move(bone);
  return *this;
}

ClipBuilder& ClipBuilder::Key(float time, const ClipPose& pose) { return Key(time, pose.angles, pose.hipsHeight); }

ClipBuilder& ClipBuilder::Key(float time, const BoneAngles& angles, std::optional<float> hipsHeight) {
  for (const auto& [bone, degrees] : angles) Rotate(bone, time, degrees);
  // The height is added to the hips' offset in the skeleton, so 0 keys the offset itself. When the
  // skeleton or bone is missing, only this position key is dropped; the rotations above are
  // already in.
  if (hipsHeight) {
    if (!m_skeleton || m_skeleton->Find(m_hips) < 0)
      LogOnce("clip " + m_clip->name + ": a hips height needs a skeleton with the bone " + m_hips);
    else
      Move(m_hips, time, m_skeleton->Offset(m_hips) + glm::vec3(0, *hipsHeight, 0));
  }
  return *this;
}

ClipBuilder& ClipBuilder::Rotate(const std::string& bone, float time, const glm::vec3& degrees) {
  m_clip->AddRotation(bone, time, EulerToQuat(degrees));
  return *this;
}

ClipBuilder& ClipBuilder::Move(const std::string& bone, float time, const glm::vec3& position) {
  m_clip->AddPosition(bone, time, position);
  return *this;
}

ClipBuilder& ClipBuilder::Scale(const std::string& bone, float time, const glm::vec3& scale) {
  m_clip->AddScale(bone, time, scale);
  return *this;
}

ClipBuilder& ClipBuilder::Sample(int intervals, const std::function<ClipPose(float phase)>& pose) {
  intervals = std::max(intervals, 1);
  // Both ends are sampled, giving one key more than there are intervals: 4 intervals over 2
  // seconds key 0, 0.5, 1, 1.5 and 2. The last phase is exactly 1, so its key falls on the clip's
  // length and Build adds no closing key after it.
  for (int i = 0; i <= intervals; ++i) {
    const float phase = float(i) / float(intervals);
    Key(phase * m_clip->length, pose(phase));
  }
  return *this;
}

ClipBuilder& ClipBuilder::Event(double time, std::string function, std::optional<Value> argument) {
  m_clip->AddEvent(time, std::move(function), std::move(argument));
  return *this;
}

ClipBuilder& ClipBuilder::Curve(std::string object, std::string component, std::string field, int channel,
                                std::vector<Keyframe<float>> keys) {
  // Evaluate searches the keys by time, so they are sorted here whatever order the caller gives.
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  m_clip->curves.push_back({std::move(object), std::move(component), std::move(field), channel, std::move(keys)});
  return *this;
}

namespace {
template <class T>
void CloseLoop(std::vector<Keyframe<T>>& keys, float length) {
  // Repeating the first value at the end lets the motion blend back over the gap. With keys at
  // 0.25 and 0.5 in a clip of length 1, the value returns to the first key's by 1, and after the
  // wrap that key holds until 0.25, so nothing jumps.
  if (!keys.empty() && keys.back().time < length) keys.push_back({length, keys.front().value});
}
}  // namespace

std::shared_ptr<AnimationClip> ClipBuilder::Build() {
  if (m_clip->wrap == ClipWrap::Loop) {
    for (BoneTrack& t : m_clip->tracks) {
      CloseLoop(t.rotations, m_clip->length);
      CloseLoop(t.positions, m_clip->length);
      CloseLoop(t.scales, m_clip->length);
    }
    for (FloatCurve& c : m_clip->curves) CloseLoop(c.keys, m_clip->length);
  }
  // The finished clip leaves the builder, which goes on with a fresh one of the same name, length
  // and wrap but no tracks, curves or events. Later calls therefore cannot alter a clip already
  // handed out.
  std::shared_ptr<AnimationClip> done = std::move(m_clip);
  m_clip = std::make_shared<AnimationClip>();
  m_clip->name = done->name;
  m_clip->length = done->length;
  m_clip->wrap = done->wrap;
  return done;
}

}  // namespace veloria
