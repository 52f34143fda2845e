// Voices, their gains and their advance. One mutex guards the voice list; Render holds it only to copy the
// voices out and to write their positions back, so the main thread never waits for a whole mix.
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace veloria {
namespace {

// Positions within this many frames of a clip's end count as the end, so that steps of game time that add
// up to the clip's length finish it despite rounding.
constexpr double kEndSlack = 1e-6;

}  // namespace

// The rate is kept at 1 or more because Render divides by it.
Mixer::Mixer(int outputRate) : m_outputRate(std::max(outputRate, 1)) {}

// Call with m_mutex held, and use the pointer only until the lock is released or the list changes.
Mixer::Voice* Mixer::Find(VoiceId voice) {
  for (Voice& v : m_voices)
    if (v.id == voice) return &v;
  return nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId voice) const {
  for (const Voice& v : m_voices)
    if (v.id == voice) return &v;
  return nullptr;
}

VoiceId Mixer::Play(ClipPtr clip, const VoiceSettings& settings) {
  // Later code relies on these checks: the length is a divisor in fmod and the frequency a divisor
  // in Time.
  if (!clip || clip->SampleCount() == 0 || clip->Frequency() <= 0 || clip->Channels() <= 0) return 0;
  std::lock_guard lock(m_mutex);
  Voice voice;
  // Ids rise and new voices go to the back, so the list stays sorted by id. Render's write-back
  // depends on that order.
  voice.id = m_nextId++;
  voice.clip = std::move(clip);
  voice.settings = settings;
  m_voices.push_back(std::move(voice));
  return m_voices.back().id;
}

// Unlike Play, this accepts a source with nothing in it yet, since blocks may still arrive; the
// voice stays until the stream is finished and drained.
VoiceId Mixer::PlayStream(AudioStreamPtr stream, const VoiceSettings& settings) {
  if (!stream) return 0;
  std::lock_guard lock(m_mutex);
  Voice voice;
  voice.id = m_nextId++;
  voice.stream = std::move(stream);
  voice.settings = settings;
  voice.settings.loop = false;
  m_voices.push_back(std::move(voice));
  return m_voices.back().id;
}

// A voice holds either a stream or a clip, so a null stream means the clip is set.
int Mixer::Rate(const Voice& voice) { return voice.stream ? voice.stream->SampleRate() : voice.clip->Frequency(); }

// A Render already under way mixes from its own copy, so the voice can still sound until that call
// ends.
void Mixer::Stop(VoiceId voice) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_voices, [voice](const Voice& v) { return v.id == voice; });
}

void Mixer::StopAll() {
  std::lock_guard lock(m_mutex);
  m_voices.clear();
}

// Being in the list is what counts as playing, so a paused voice still reports true.
bool Mixer::IsPlaying(VoiceId voice) const {
  std::lock_guard lock(m_mutex);
  return Find(voice) != nullptr;
}

void Mixer::SetPaused(VoiceId voice, bool paused) {
  std::lock_guard lock(m_mutex);
  if (Voice* v = Find(voice)) v->paused = paused;
}

size_t Mixer::VoiceCount() const {
  std::lock_guard lock(m_mutex);
  return m_voices.size();
}

void Mixer::SetVolume(VoiceId voice, float volume) {
  std::lock_guard lock(m_mutex);
  if (Voice* v = Find(voice)) v->settings.volume = volume;
}

void Mixer::SetPitch(VoiceId voice, float pitch) {
  std::lock_guard lock(m_mutex);
  if (Voice* v = Find(voice)) v->settings.pitch = pitch;
}

void Mixer::SetLoop(VoiceId voice, bool loop) {
  std::lock_guard lock(m_mutex);
  // Streams drop the blocks they have played and cannot start over, so the flag stays off for
  // them.
  if (Voice* v = Find(voice)) v->settings.loop = loop && !v->stream;
}

void Mixer::SetSpatialBlend(VoiceId voice, float blend) {
  std::lock_guard lock(m_mutex);
  if (Voice* v = Find(voice)) v->settings.spatialBlend = blend;
}

void Mixer::SetPosition(VoiceId voice, const glm::vec3& position) {
  std::lock_guard lock(m_mutex);
  if (Voice* v = Find(voice)) v->settings.position = position;
}

void Mixer::SetDistanceRange(VoiceId voice, float minDistance, float maxDistance) {
  std::lock_guard lock(m_mutex);
  if (Voice* v = Find(voice)) {
    v->settings.minDistance = minDistance;
    v->settings.maxDistance = maxDistance;
  }
}

double Mixer::Time(VoiceId voice) const {
  std::lock_guard lock(m_mutex);
  const Voice* v = Find(voice);
  if (!v) return 0.0;
  // Both branches give seconds of source material, whatever the pitch: frame 22050 of a 44100 Hz
  // clip is 0.5.
  return v->stream ? v->stream->PlayedFrames() / v->stream->SampleRate() : v->frame / v->clip->Frequency();
}

void Mixer::SetTime(VoiceId voice, double seconds) {
  std::lock_guard lock(m_mutex);
  if (Voice* v = Find(voice); v && v->clip) {
    // Out-of-range times are clamped: 2.5 s into a one-second clip lands on its end, where the
    // next advance finishes it or, when looping, wraps it to the start.
    v->frame = std::clamp(seconds * v->clip->Frequency(), 0.0, double(v->clip->SampleCount()));
    // The count tells a Render in progress that its copied position is out of date, so it does not
    // overwrite the seek.
    ++v->seeks;
  }
}

void Mixer::SetListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up) {
  std::lock_guard lock(m_mutex);
  m_listenerPosition = position;
  m_listenerForward = forward;
  m_listenerUp = up;
}

void Mixer::SetMasterVolume(float volume) {
  std::lock_guard lock(m_mutex);
  m_masterVolume = volume;
}

float Mixer::MasterVolume() const {
  std::lock_guard lock(m_mutex);
  return m_masterVolume;
}

void Mixer::VoiceGains(VoiceId voice, float* left, float* right) const {
  std::lock_guard lock(m_mutex);
  *left = *right = 0.0f;
  if (const Voice* v = Find(voice)) Gains(*v, left, right);
}

// Call with m_mutex held, as it reads the listener and master volume. Flat and positional gains
// are blended per side: blend 0.5 with attenuation 0.25 and a centred source gives 0.5 + 0.125 =
// 0.625 before volume.
void Mixer::Gains(const Voice& voice, float* left, float* right) const {
  const VoiceSettings& s = voice.settings;
  const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
  float positionalLeft = 1.0f, positionalRight = 1.0f;
  if (blend > 0.0f) {
    const glm::vec3 toSource = s.position - m_listenerPosition;
    const float distance = glm::length(toSource);
    const float minDistance = std::max(s.minDistance, 1e-4f);
    // Full level up to minDistance, then inverse distance: with a range of 1 to 500, distance 4
    // gives 0.25. Past maxDistance the level stops falling, here at 0.002, and does not reach
    // zero.
    const float attenuation = distance <= minDistance ? 1.0f : minDistance / std::min(distance, std::max(s.maxDistance, minDistance));
    float pan = 0.0f;
    // With up +Y and forward +Z this gives +X as the right side. Swapping the operands would swap
    // the speakers.
    const glm::vec3 rightAxis = glm::cross(m_listenerUp, m_listenerForward);
    // A source on top of the listener, or up parallel to forward, has no usable direction; pan
    // stays 0 and no zero vector is normalized.
    if (distance > 1e-6f && glm::length(rightAxis) > 1e-6f)
      pan = std::clamp(glm::dot(toSource / distance, glm::normalize(rightAxis)), -1.0f, 1.0f);
    // Panning only lowers the far side: pan 0.5 halves the left gain and leaves the right one
    // whole.
    positionalLeft = attenuation * (pan > 0 ? 1.0f - pan : 1.0f);
    positionalRight = attenuation * (pan < 0 ? 1.0f + pan : 1.0f);
  }
  const float gain = std::max(s.volume, 0.0f) * m_masterVolume;
  *left = gain * ((1.0f - blend) + blend * positionalLeft);
  *right = gain * ((1.0f - blend) + blend * positionalRight);
}

// Returns false when the voice is over and should be removed. The amount is in source frames with
// pitch already applied.
bool Mixer::Step(Voice& voice, double clipFrames) {
  if (voice.stream) return voice.stream->Advance(clipFrames);
  const double length = double(voice.clip->SampleCount());
  voice.frame += clipFrames;
  if (voice.frame < length - kEndSlack) return true;
  if (!voice.settings.loop) return false;
  // The overshoot is kept, even across several loops: position 250 in a 100-frame clip becomes 50.
  voice.frame = std::fmod(voice.frame, length);
  if (voice.frame >= length - kEndSlack) voice.frame = 0;
  return true;
}

void Mixer::AdvanceSeconds(double seconds) {
  if (seconds <= 0) return;
  std::lock_guard lock(m_mutex);
  std::erase_if(m_voices, [seconds](Voice& v) {
    if (v.paused) return false;
    // Half a second at pitch 2 and 44100 Hz moves 44100 frames. A pitch of zero or below holds the
    // position.
    return !Step(v, seconds * std::max(v.settings.pitch, 0.0f) * Rate(v));
  });
}

void Mixer::Render(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + 2 * size_t(frames), 0.0f);
  // Held for the whole call because m_renderVoices is reused between calls. It is taken before
  // m_mutex, never while holding it.
  std::lock_guard renderLock(m_renderMutex);
  // Copy the voices with their gains, mix without the lock, then write the positions back.
  m_renderVoices.clear();
  {
    std::lock_guard lock(m_mutex);
    for (const Voice& v : m_voices) {
      if (v.paused) continue;
      RenderVoice& r = m_renderVoices.emplace_back();
      // The copy shares ownership of the clip or stream, so Stop on another thread cannot free
      // samples being mixed. The copies stay until the next Render clears them.
      r.voice = v;
      Gains(v, &r.gainLeft, &r.gainRight);
    }
  }
  for (RenderVoice& r : m_renderVoices) {
    Voice& v = r.voice;
    if (v.stream) {
      const double step = double(std::max(v.settings.pitch, 0.0f)) * v.stream->SampleRate() / m_outputRate;
      // The stream moves its own play position, so only the finished flag has to be carried to the
      // write-back.
      r.finished = !v.stream->MixInto(out, frames, step, r.gainLeft, r.gainRight);
      continue;
    }
    const PcmBuffer& pcm = v.clip->pcm;
    const size_t length = pcm.Frames();
    const size_t channels = size_t(pcm.channels);
    const float* data = pcm.samples.data();
    const size_t rightChannel = channels > 1 ? 1 : 0;
    // Source frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz output steps by
    // 0.91875.
    const double step = double(std::max(v.settings.pitch, 0.0f)) * pcm.sampleRate / m_outputRate;
    const bool loop = v.settings.loop;
    double position = v.frame;
    for (int f = 0; f < frames; ++f) {
      // Tested before every read, so the index below stays inside the clip even when one step
      // jumps past the end.
      if (position >= double(length) - kEndSlack) {
        if (!loop) break;
        position = std::fmod(position, double(length));
        if (position >= double(length) - kEndSlack) position = 0;
      }
      const size_t i = size_t(position);
      const float t = float(position - double(i));
      // The last frame blends towards frame 0 when looping, for a smooth seam, and otherwise
      // towards itself, which avoids reading past the samples.
      const size_t j = i + 1 < length ? i + 1 : (loop ? 0 : i);
      const float* a = data + i * channels;
      const float* b = data + j * channels;
      out[2 * f] += (a[0] + (b[0] - a[0]) * t) * r.gainLeft;
      out[2 * f + 1] += (a[rightChannel] + (b[rightChannel] - a[rightChannel]) * t) * r.gainRight;
      position += step;
    }
    // Catches a clip whose end was reached by the last step, so it finishes in this call and not
    // the next.
    if (position >= double(length) - kEndSlack) {
      if (loop) position = std::fmod(position, double(length));
      else r.finished = true;
    }
    v.frame = position;
  }
  // Clamping waits until all voices are summed: two at 0.8 make 1.6, which becomes 1.
  for (size_t i = 0; i < 2 * size_t(frames); ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  {
    std::lock_guard lock(m_mutex);
    // Both lists keep their order, so one pass matches them; voices stopped meanwhile are simply absent.
    size_t next = 0;
    std::erase_if(m_voices, [&](Voice& v) {
      while (next < m_renderVoices.size() && m_renderVoices[next].voice.id < v.id) ++next;
      // No copy means the voice was paused or not yet started when the list was copied, so it is
      // left alone.
      if (next == m_renderVoices.size() || m_renderVoices[next].voice.id != v.id) return false;
      const RenderVoice& r = m_renderVoices[next];
      if (v.stream) return r.finished;
      if (r.voice.seeks != v.seeks) return false;
      // If looping was switched on during the mix, the voice survives and the next Render wraps
      // its end position.
      if (r.finished && !v.settings.loop) return true;
      // Only the position is written back, so settings changed during the mix are kept.
      v.frame = r.voice.frame;
      return false;
    });
  }
}

}  // namespace veloria
