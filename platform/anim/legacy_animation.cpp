// The legacy Animation component: plays one named clip at a time on its object, bone tracks written straight into
// the bones' local transforms, float curves written into component fields through the registry, events once per
// pass.
#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/anim/bones.h"
#include "platform/core/field_path.h"
#include "platform/core/registry.h"

namespace veloria {

namespace {

// The curve's value put into one channel of the field's current value; nullopt with a reason when it does not fit.
std::optional<Value> WithChannel(const Value& current, int channel, float x, std::string& why) {
  // Works on a copy of the vector, so the other channels keep their current values. A Vec3 accepts
  // channels 0 to 2.
  auto vector = [&](auto v) -> std::optional<Value> {
    if (channel < 0 || channel >= v.length()) {
      why = "needs a channel from 0 to " + std::to_string(v.length() - 1);
      return std::nullopt;
    }
    v[channel] = x;
    return Value(v);
  };
  // Scalar fields ignore the channel. For an Int, lround rounds halves away from zero, so 2.5
  // becomes 3 and -2.5 becomes -3.
  switch (current.Type()) {
    case ValueType::Float: return Value(x);
    case ValueType::Double: return Value(double(x));
    case ValueType::Int: return Value(static_cast<long long>(std::lround(x)));
    case ValueType::Bool: return Value(x >= 0.5f);
    case ValueType::Vec2: return vector(std::get<glm::vec2>(current.Raw()));
    case ValueType::Vec3: return vector(std::get<glm::vec3>(current.Raw()));
    case ValueType::Vec4: return vector(std::get<glm::vec4>(current.Raw()));
    default: why = "is not a number or a vector"; return std::nullopt;
  }
}

}  // namespace

// The default clip is tried first and so wins over a clip of the same name in the list. Empty
// slots are skipped.
std::shared_ptr<AnimationClip> Animation::GetClip(std::string_view clipName) const {
  if (clip && clip->name == clipName) return clip;
  for (const std::shared_ptr<AnimationClip>& c : clips)
    if (c && c->name == clipName) return c;
  return nullptr;
}

bool Animation::Play() {
  if (!clip) {
    LogOnce("animation on " + Object().name + " has no default clip to play");
    return false;
  }
  return Play(clip->name);
}

bool Animation::Play(const std::string& clipName) {
  std::shared_ptr<AnimationClip> c = clipName.empty() ? clip : GetClip(clipName);
  if (!c) {
    LogOnce("animation on " + Object().name + " has no clip " + (clipName.empty() ? "(default)" : clipName));
    return false;
  }
  // A fault is reported but does not stop playback. A clip without keys is passed over here
  // because Advance has CheckKeys report it.
  if (const std::string fault = c->Validate(); !fault.empty() && c->HasKeys())
    LogOnce("animation clip " + c->name + ": " + fault);
  // Restarts from zero even if the same clip is already playing. m_fresh lets events at time 0
  // fire on the first Advance, clearing m_bound makes that Advance look up the bones again, and
  // the new serial tells an Advance that is still sending events that its clip was replaced.
  m_playing = std::move(c);
  m_time = 0;
  m_fresh = true;
  m_bound = false;
  ++m_serial;
  // OnEnable may have added this component already, so the system can be handed the same one
  // repeatedly.
  if (AnimationSystem* system = GetWorld().Services().animation) system->Add(*this);
  return true;
}

// The bones and fields keep the values last written. The serial changes here too, so that a Stop
// from inside an event hook ends the running Advance.
void Animation::Stop() {
  m_playing = nullptr;
  ++m_serial;
}

bool Animation::IsPlaying(const std::string& clipName) const {
  if (clipName.empty()) return IsPlaying();
  return m_playing && m_playing->name == clipName;
}

void Animation::Bind() {
  m_bound = true;
  // Advance compares this with the world's current version and binds again after a hierarchy
  // change, since bones may have come, gone or moved.
  m_boundHierarchy = GetWorld().HierarchyVersion();
  m_trackBones.clear();
  if (!m_playing) return;
  const BoneIndex index(Object());
  for (const BoneTrack& track : m_playing->tracks) {
    SceneObject* bone = index.Find(track.bone);
    if (!bone) LogOnce("animation on " + Object().name + ": no bone " + track.bone + " for clip " + m_playing->name);
    // A missing bone still gets an empty entry, because Apply pairs tracks and bones by index.
    m_trackBones.emplace_back(bone);
  }
}

// Needs a playing clip and a current binding, both of which Advance sees to before calling.
void Animation::Apply(float localTime) {
  const AnimationClip& c = *m_playing;
  for (size_t k = 0; k < c.tracks.size() && k < m_trackBones.size(); ++k) {
    SceneObject* bone = m_trackBones[k].Get();
    if (!bone) continue;
    Transform& t = bone->transform();
    // Starts from the bone's present transform, so whatever Sample leaves alone is written back
    // unchanged.
    BonePose pose{t.localPosition, t.localRotation, t.localScale};
    c.tracks[k].Sample(localTime, pose);
    t.localPosition = pose.position;
    t.localRotation = pose.rotation;
    t.localScale = pose.scale;
  }
  for (const FloatCurve& curve : c.curves) {
    if (curve.keys.empty()) continue;
    // A curve that fails is reported and skipped, and the remaining curves still run.
    auto fail = [&](const std::string& why) {
      LogOnce("animation clip " + c.name + " on " + Object().name + ": the curve on " + curve.component + "." +
              curve.field + " " + why);
    };
    SceneObject* target = curve.object.empty() ? &Object() : Object().FindChild(curve.object);
    if (!target) {
      fail("finds no object " + curve.object);
      continue;
    }
    Component* component = target->GetComponentByTypeName(curve.component);
    if (!component) {
      fail("finds no " + curve.component + " on " + target->name);
      continue;
    }
    std::string why;
    const std::optional<FieldTarget> field = FieldTarget::Resolve(*component, curve.field, &why);
    if (!field) {
      fail("has no field: " + why);
      continue;
    }
    // Reads the field, replaces one channel and writes the whole value back. `why` is filled by
    // whichever of the two steps fails.
    const std::optional<Value> value = WithChannel(field->Get(), curve.channel, curve.Evaluate(localTime), why);
    if (!value || !field->Set(*value, &why)) fail(why);
  }
}

void Animation::Advance(double dt) {
  if (!m_playing) return;
  // This copy keeps the clip alive while event hooks run, since a hook may call Play or Stop and
  // release m_playing.
  const std::shared_ptr<AnimationClip> playing = m_playing;
  const AnimationClip& c = *playing;
  c.CheckKeys();  // a clip without keys says so once and still runs its course
  if (!m_bound || m_boundHierarchy != GetWorld().HierarchyVersion()) Bind();
  const double length = c.length > 0 ? double(c.length) : 0.0;
  const double before = m_time;
  // Time cannot go below zero, so a negative speed runs the clip back to its start and rests
  // there.
  m_time = std::max(0.0, m_time + dt * double(speed));
  const bool hold = c.wrap == ClipWrap::Hold;
  if (hold && length > 0) m_time = std::min(m_time, length);
  const bool includeStart = m_fresh;
  m_fresh = false;

  // Events of every pass whose time was crossed.
  if (length > 0 && !c.events.empty() && (m_time > before || includeStart)) {
    const uint64_t serial = m_serial;
    // Passes are whole repeats of the clip. With length 2, a step from 1.5 to 4.2 covers passes 0
    // to 2, and an event at 0.5 has candidate times 0.5, 2.5 and 4.5, of which just 2.5 was
    // crossed.
    long first = hold ? 0 : long(std::floor(before / length)), last = hold ? 0 : long(std::floor(m_time / length));
    // Caps the work of one step at 257 passes when a very short clip meets a large time step; the
    // latest passes are kept.
    first = std::max(first, last - 256);
    for (long pass = first; pass <= last; ++pass)
      for (const ClipEvent& e : c.events) {
        const double at = double(pass) * length + e.time;
        // The interval excludes its start and includes its end, so an event landing exactly on a
        // frame's time does not fire again on the next. The first step after Play includes the
        // start as well.
        if ((at > before || (includeStart && at >= before)) && at <= m_time) {
          const std::string function = e.function;
          const std::optional<Value> argument = e.argument;
          if (Object().SendMessage(function, argument) == 0)
            LogOnce("animation on " + Object().name + ": no behaviour has the operation " + function +
                    " that clip " + c.name + " calls");
          // Apply must not run after this: m_playing may be null or another clip whose bones are
          // not bound yet.
          if (m_serial != serial) return;  // the hook played or stopped a clip
        }
      }
  }
  Apply(c.LocalTime(m_time));
  // Cleared after Apply, so the end pose has been written and the bones stay in it.
  if (hold && m_time >= length) m_playing = nullptr;
}

// Automatic play gets one chance, at the first enable. The flag is set even when nothing started,
// so enabling again does not restart the clip.
void Animation::OnEnable() {
  if (AnimationSystem* system = GetWorld().Services().animation) system->Add(*this);
  if (!m_startedOnce && playAutomatically && clip) Play();
  m_startedOnce = true;
}

VELORIA_REGISTER(Animation, Behaviour) {
  type.Field("clip", &Animation::clip);
  type.Field("clips", &Animation::clips);
  type.Field("playAutomatically", &Animation::playAutomatically);
  type.Field("speed", &Animation::speed);
  type.Property("isPlaying", ValueType::Bool, [](const Animation& a) { return Value(a.IsPlaying()); });
  // The cast picks the overload that takes a name; an empty name still reaches the default clip.
  type.Op("Play", static_cast<bool (Animation::*)(const std::string&)>(&Animation::Play));
  type.Op("Stop", &Animation::Stop);
  type.Op("IsPlaying", static_cast<bool (Animation::*)(const std::string&) const>(&Animation::IsPlaying));
}

}  // namespace veloria
