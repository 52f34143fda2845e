// Sampling clips: the keys around a time, slerp for rotations, lerp for the rest; key insertion and checks.
#include "platform/anim/clip.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace veloria {

namespace {

// The two keys around a time and the blend between them; a time outside the keys gets the end key twice.
template <class T>
void Around(const std::vector<Keyframe<T>>& keys, float time, const Keyframe<T>*& a, const Keyframe<T>*& b,
            float& t) {
  // The keys must not be empty; callers check that first. For a finite time a lone key is caught
  // by one of these two end cases, so the search below works on at least two keys.
  if (time <= keys.front().time) {
    a = b = &keys.front();
    t = 0;
    return;
  }
  if (time >= keys.back().time) {
    a = b = &keys.back();
    t = 0;
    return;
  }
  // Finds the first key strictly after the time, which makes the key before it the last one at or
  // before it. With keys at 0, 1 and 3, time 1.5 gives a at 1, b at 3 and t = 0.25, while time 1
  // gives t = 0, the key itself. Where two keys share a time, the one later in the list becomes a.
  auto it = std::upper_bound(keys.begin(), keys.end(), time,
                             [](float value, const Keyframe<T>& k) { return value < k.time; });
  b = &*it;
  a = &*(it - 1);
  const float span = b->time - a->time;
  t = span > 0 ? (time - a->time) / span : 1.f;
}

template <class T>
void Insert(std::vector<Keyframe<T>>& keys, float time, const T& value) {
  // Lands on the key of exactly this time if there is one, otherwise on the place where a new key
  // keeps the order that the binary search in Around relies on.
  auto it = std::lower_bound(keys.begin(), keys.end(), time,
                             [](const Keyframe<T>& k, float value) { return k.time < value; });
  if (it != keys.end() && it->time == time)
    it->value = value;
  else
    keys.insert(it, Keyframe<T>{time, value});
}

glm::vec3 SampleVec(const std::vector<Keyframe<glm::vec3>>& keys, float time) {
  const Keyframe<glm::vec3>*a, *b;
  float t;
  Around(keys, time, a, b, t);
  return glm::mix(a->value, b->value, t);
}

template <class T>
bool Ordered(const std::vector<Keyframe<T>>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    // NaN compares false with everything, so the order test alone would let it through. Equal
    // times pass, and so does an empty list.
    if (!std::isfinite(keys[i].time)) return false;
    if (i > 0 && keys[i].time < keys[i - 1].time) return false;
  }
  return true;
}

}  // namespace

ChannelMask BoneTrack::Sample(float time, BonePose& pose) const {
  ChannelMask written = 0;
  if (!rotations.empty()) {
    const Keyframe<glm::quat>*a, *b;
    float t;
    Around(rotations, time, a, b, t);
    // At or beyond the end keys both pointers meet, and the stored rotation is taken as it is,
    // without a slerp.
    pose.rotation = a == b ? a->value : glm::slerp(a->value, b->value, t);
    written |= Rotation;
  }
  if (!positions.empty()) {
    pose.position = SampleVec(positions, time);
    written |= Position;
  }
  if (!scales.empty()) {
    pose.scale = SampleVec(scales, time);
    written |= Scale;
  }
  return written;
}

float FloatCurve::Evaluate(float time) const {
  if (keys.empty()) return 0;
  const Keyframe<float>*a, *b;
  float t;
  Around(keys, time, a, b, t);
  return a->value + (b->value - a->value) * t;
}

BoneTrack& AnimationClip::Track(std::string_view bone) {
  const int index = FindTrack(bone);
  if (index >= 0) return tracks[size_t(index)];
  // Growing the vector can move its elements, so a reference from an earlier call must not be used
  // once another bone's track has been added.
  tracks.push_back(BoneTrack{std::string(bone), {}, {}, {}});
  return tracks.back();
}

int AnimationClip::FindTrack(std::string_view bone) const {
  for (size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].bone == bone) return int(i);
  return -1;
}

void AnimationClip::AddRotation(std::string_view bone, float time, const glm::quat& rotation) {
  // Slerp expects unit quaternions, so keys are normalized on the way in and not at each sample.
  Insert(Track(bone).rotations, time, glm::normalize(rotation));
}
void AnimationClip::AddPosition(std::string_view bone, float time, const glm::vec3& position) {
  Insert(Track(bone).positions, time, position);
}
void AnimationClip::AddScale(std::string_view bone, float time, const glm::vec3& scale) {
  Insert(Track(bone).scales, time, scale);
}

void AnimationClip::AddEvent(double time, std::string function, std::optional<Value> argument) {
  // The search goes past events of the same time, so these stay in the order they were added;
  // unlike keys, none is replaced.
  auto it = std::upper_bound(events.begin(), events.end(), time,
                             [](double value, const ClipEvent& e) { return value < e.time; });
  events.insert(it, ClipEvent{time, std::move(function), std::move(argument)});
}

// Events do not count here, so a clip holding nothing but events is reported by Validate as having
// no keys.
bool AnimationClip::HasKeys() const {
  for (const BoneTrack& track : tracks)
    if (!track.Empty()) return true;
  for (const FloatCurve& curve : curves)
    if (!curve.keys.empty()) return true;
  return false;
}

float AnimationClip::LocalTime(double time) const {
  // Testing for "not above 0" also catches a NaN length, which a plain "<= 0" would miss.
  if (!(length > 0) || !std::isfinite(time)) return 0;
  if (wrap == ClipWrap::Hold) return float(std::clamp(time, 0.0, double(length)));
  // The remainder keeps the sign of the time, so negative ones are shifted up by a length. With
  // length 2, time 5 gives 1, -0.5 gives 1.5, and exactly 2 gives 0, the start of the next pass.
  const double wrapped = std::fmod(time, double(length));
  return float(wrapped < 0 ? wrapped + length : wrapped);
}

std::string AnimationClip::Validate() const {
  if (!std::isfinite(length) || length <= 0) return "length is not positive";
  if (!HasKeys()) return "no keys";
  for (const BoneTrack& track : tracks)
    if (!Ordered(track.rotations) || !Ordered(track.positions) || !Ordered(track.scales))
      return "the keys of bone " + track.bone + " are not in time order";
  for (const FloatCurve& curve : curves) {
    if (curve.component.empty() || curve.field.empty()) return "a float curve names no component or field";
    if (curve.channel < -1 || curve.channel > 3)
      return "the curve on " + curve.component + "." + curve.field + " has channel " + std::to_string(curve.channel);
    if (!Ordered(curve.keys)) return "the keys of " + curve.component + "." + curve.field + " are not in time order";
  }
  return {};
}

bool AnimationClip::CheckKeys() const {
  if (HasKeys()) return true;
  // The flag belongs to the clip, so two unnamed clips each get their line, where LogOnce would
  // write the shared text only once.
  if (!m_reportedEmpty) {
    m_reportedEmpty = true;
    Log::Warning("animation clip " + (name.empty() ? std::string("(unnamed)") : name) +
                 " has no keys: it samples nothing");
  }
  return false;
}

}  // namespace veloria
