// The small signal pieces the procedural sound clips are built from: seeded white noise, a two-pole band-pass
// resonator whose centre may glide from sample to sample, and a one-pole low-pass, all at the survival clips'
// sample rate. Every piece is deterministic, so a clip made twice has the same samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "content/survival_sounds.h"
#include "platform/audio/clip.h"
#include "platform/media/pcm.h"

namespace veloria::synth {

constexpr float kPi = 3.14159265f;
constexpr float kRate = float(kSurvivalClipRate);

/// Seeded white noise in [-1, 1].
class Noise {
 public:
  explicit Noise(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
  float Next() {
    m_state = m_state * 1664525u + 1013904223u;
    return float(m_state >> 8) / float(1 << 24) * 2 - 1;
  }
  /// A value in [0, 1).
  float Unit() { return 0.5f * (Next() + 1); }

 private:
  uint32_t m_state;
};

/// A two-pole band-pass resonator (constant peak gain) whose centre may move from sample to sample.
class Resonator {
 public:
  float Step(float x, float centreHz, float q) {
    const float w = 2 * kPi * std::clamp(centreHz, 20.f, kRate * 0.45f) / kRate;
    const float alpha = std::sin(w) / (2 * q);
    const float a0 = 1 + alpha;
    const float b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    const float y = b0 * x + b2 * m_x2 - a1 * m_y1 - a2 * m_y2;
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return y;
  }

 private:
  float m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

/// A one-pole low-pass.
struct LowPass {
  float y = 0;
  float Step(float x, float cutoffHz) {
    const float k = 1 - std::exp(-2 * kPi * cutoffHz / kRate);
    y += k * (x - y);
    return y;
  }
};

/// A mono clip of `seconds` from a sample function of time: non-finite samples as 0, normalised to `peak`, faded
/// in and out over `fadeSeconds` (at most a quarter of the clip), clamped to +-`limit`.
inline ClipPtr Render(const std::string& name, float seconds, float peak, const std::function<float(float)>& sample,
                      float fadeSeconds, float limit) {
  const size_t frames = size_t(seconds * kRate);
  PcmBuffer pcm;
  pcm.sampleRate = kSurvivalClipRate;
  pcm.channels = 1;
  pcm.samples.resize(frames);
  float top = 0;
  for (size_t i = 0; i < frames; ++i) {
    float v = sample(float(i) / kRate);
    if (!std::isfinite(v)) v = 0;
    pcm.samples[i] = v;
    top = std::max(top, std::fabs(v));
  }
  const float gain = top > 1e-9f ? peak / top : 0;
  const size_t fade = std::min<size_t>(frames / 4, size_t(fadeSeconds * kRate));
  for (size_t i = 0; i < frames; ++i) {
    float g = gain;
    if (i < fade) g *= float(i) / float(fade);
    if (frames - 1 - i < fade) g *= float(frames - 1 - i) / float(fade);
    pcm.samples[i] = std::clamp(pcm.samples[i] * g, -limit, limit);
  }
  return AudioClip::Make(name, std::move(pcm));
}

}  // namespace veloria::synth
