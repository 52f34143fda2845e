// Synthesis of the survival clips: seeded noise shaped by envelopes and filters for steps, whooshes, scrapes and
// thuds; stick-slip pulses for the creak of the drawn bow; a decaying plucked tone for its twang; inharmonic
// partials for the clang of a heavy weapon; and a short voiced pulse through vowel-like resonances for the grunt.
#include "content/survival_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "content/sound_synth.h"

namespace veloria {

namespace {

using synth::kPi;
using synth::kRate;
using synth::LowPass;
using synth::Noise;
using synth::Resonator;

// Attack then exponential decay, `t` in seconds.
float Envelope(float t, float attack, float decay) {
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// A clip of `seconds` from a sample function of time, normalised to a peak and faded at both ends.
ClipPtr Render(const std::string& name, float seconds, float peak, const std::function<float(float)>& sample) {
  return synth::Render(name, seconds, peak, sample, 0.004f, 1.f);
}

// A soft step on grass: a muffled heel thump and a spray of dry crackles from the blades, `variant` 0..3.
ClipPtr Footstep(const std::string& name, int variant) {
  Noise noise(101u + uint32_t(variant) * 7919u);
  Noise crackle(733u + uint32_t(variant) * 104729u);
  Resonator body, blades;
  LowPass thump;
  const float length = 0.17f + 0.02f * float(variant % 2);
  const float heel = 0.012f + 0.006f * float(variant), toe = 0.07f + 0.012f * float(variant);
  const float tone = 1800 + 350 * float(variant);
  return Render(name, length, 0.7f, [=](float t) mutable {
    const float n = noise.Next();
    float v = 1.6f * thump.Step(n, 260) * (Envelope(std::max(0.f, t - heel), 0.004f, 0.025f) +
                                           0.6f * Envelope(std::max(0.f, t - toe), 0.004f, 0.02f));
    // Crackles: sparse spikes, denser at the two contacts.
    const float density = 0.04f + 0.5f * (Envelope(std::max(0.f, t - heel), 0.008f, 0.03f) +
                                         Envelope(std::max(0.f, t - toe), 0.006f, 0.035f));
    const float spike = crackle.Unit() < density * 0.25f ? crackle.Next() : 0.f;
    v += 0.9f * blades.Step(spike + 0.15f * n * density, tone, 1.4f);
    v += 0.25f * body.Step(n, 700, 0.8f) * Envelope(std::max(0.f, t - heel), 0.01f, 0.05f);
    return v;
  });
}

// A blade cutting the air: noise through a band that sweeps up and back down as the swing peaks.
ClipPtr Swing(const std::string& name, int which) {
  struct Shape {
    float length, low, high, peakAt, q;
  };
  const Shape shapes[5] = {{0.28f, 300, 1400, 0.45f, 2.2f},
                           {0.22f, 450, 2000, 0.4f, 2.6f},
                           {0.34f, 250, 1100, 0.5f, 2.0f},
                           {0.3f, 380, 1700, 0.35f, 3.0f},
                           {0.42f, 200, 900, 0.55f, 1.8f}};
  const Shape sh = shapes[which];
  Noise noise(4242u + uint32_t(which) * 31337u);
  Resonator band, body;
  return Render(name, sh.length, 0.75f, [=](float t) mutable {
    const float x = t / sh.length;
    const float rise = std::exp(-std::pow((x - sh.peakAt) / 0.2f, 2.f));
    const float centre = sh.low + (sh.high - sh.low) * rise;
    const float n = noise.Next();
    return (band.Step(n, centre, sh.q) + 0.35f * body.Step(n, centre * 0.5f, 1.2f)) * rise;
  });
}

// An arrow drawn from the quiver: a dry scrape of wood on leather rising and falling, then a small click.
ClipPtr DrawArrow(const std::string& name) {
  Noise noise(555u);
  Resonator scrape, click;
  LowPass rough;
  return Render(name, 0.42f, 0.7f, [=](float t) mutable {
    const float n = noise.Next();
    const float grain = 0.6f + 0.4f * std::sin(2 * kPi * 37 * t + 3 * rough.Step(noise.Next(), 30));
    const float swell = std::sin(kPi * std::clamp(t / 0.32f, 0.f, 1.f));
    float v = scrape.Step(n, 2600 + 900 * t, 1.5f) * swell * grain;
    v += 1.4f * click.Step(n, 3800, 6) * Envelope(std::max(0.f, t - 0.34f), 0.001f, 0.012f) * (t > 0.34f);
    return v;
  });
}

// The string drawn back: a creaking limb, stick-slip pulses slowing as the tension grows, through wood's
// resonances.
ClipPtr PullString(const std::string& name) {
  Noise noise(8080u);
  Resonator wood1, wood2;
  float phase = 0;
  return Render(name, 0.65f, 0.72f, [=](float t) mutable {
    const float rate = 95 - 45 * (t / 0.65f) + 8 * std::sin(2 * kPi * 3.1f * t);
    phase += rate / kRate;
    float pulse = 0;
    if (phase >= 1) {
      phase -= 1;
      pulse = 0.7f + 0.3f * noise.Unit();
    }
    const float swell = std::min(1.f, t / 0.08f) * (1 - std::pow(t / 0.65f, 6.f));
    const float x = pulse + 0.03f * noise.Next();
    return (wood1.Step(x, 420, 9) + 0.6f * wood2.Step(x, 1150, 7)) * swell;
  });
}

// The string let go: a bright snap, then a plucked tone that drops a little in pitch and dies away.
ClipPtr Release(const std::string& name) {
  Noise noise(9091u);
  Resonator snap;
  LowPass soften;
  float phase = 0;
  return Render(name, 0.5f, 0.8f, [=](float t) mutable {
    const float f = 118 + 60 * std::exp(-t / 0.02f);
    phase += f / kRate;
    const float p = 2 * kPi * phase;
    const float tone = std::sin(p) + 0.5f * std::sin(2 * p) * std::exp(-t / 0.06f) +
                       0.3f * std::sin(3 * p) * std::exp(-t / 0.04f) + 0.15f * std::sin(5 * p) * std::exp(-t / 0.02f);
    float v = soften.Step(tone, 2500) * Envelope(t, 0.002f, 0.11f);
    v += 1.2f * snap.Step(noise.Next(), 3200, 1.2f) * Envelope(t, 0.0005f, 0.008f);
    return v;
  });
}

// An arrow sinking into wood or hide: a low, quickly damped knock with a dull crack on top.
ClipPtr Impact(const std::string& name) {
  Noise noise(1234u);
  Resonator crack;
  LowPass dull;
  return Render(name, 0.22f, 0.85f, [=](float t) mutable {
    const float f = 150 - 50 * std::min(1.f, t / 0.05f);
    float v = std::sin(2 * kPi * f * t) * Envelope(t, 0.001f, 0.035f);
    v += 0.6f * dull.Step(noise.Next(), 900) * Envelope(t, 0.0008f, 0.02f);
    v += 0.35f * crack.Step(noise.Next(), 1700, 2.5f) * Envelope(t, 0.0005f, 0.01f);
    return v;
  });
}

// A heavy weapon striking: a crash of noise and the inharmonic ring of struck iron.
ClipPtr Clang(const std::string& name) {
  Noise noise(6666u);
  Resonator crash;
  LowPass body;
  const float partials[6] = {212, 517, 803, 1187, 1631, 2419};
  const float decays[6] = {0.32f, 0.24f, 0.2f, 0.14f, 0.1f, 0.06f};
  const float levels[6] = {0.8f, 1.0f, 0.7f, 0.55f, 0.4f, 0.3f};
  return Render(name, 0.8f, 0.9f, [=](float t) mutable {
    float v = 0;
    for (int i = 0; i < 6; ++i)
      v += levels[i] * std::sin(2 * kPi * partials[i] * t * (1 + 0.002f * std::sin(2 * kPi * 5 * t))) *
           Envelope(t, 0.001f, decays[i]);
    v *= 0.45f;
    v += 1.2f * crash.Step(noise.Next(), 2200, 0.9f) * Envelope(t, 0.0005f, 0.03f);
    v += 1.4f * body.Step(noise.Next(), 180) * Envelope(t, 0.001f, 0.06f);
    return v;
  });
}

// A short pained grunt: a voiced pulse falling in pitch through two vowel-like resonances, over a thump.
ClipPtr Hurt(const std::string& name) {
  Noise noise(31415u);
  Resonator f1, f2, breath;
  LowPass thump;
  float phase = 0;
  return Render(name, 0.3f, 0.8f, [=](float t) mutable {
    const float pitch = 210 - 70 * std::min(1.f, t / 0.25f);
    phase += pitch / kRate;
    float pulse = 0;
    if (phase >= 1) {
      phase -= 1;
      pulse = 1;
    }
    const float voice = Envelope(t, 0.012f, 0.09f);
    float v = (f1.Step(pulse, 620, 5) + 0.7f * f2.Step(pulse, 1150, 6)) * voice;
    v += 0.25f * breath.Step(noise.Next(), 1400, 1.5f) * voice;
    v += 2.0f * thump.Step(noise.Next(), 140) * Envelope(t, 0.002f, 0.03f);
    return v;
  });
}

}  // namespace

const std::vector<std::string>& SurvivalClipNames() {
  static const std::vector<std::string> names = {
      "footstep_grass",  "footstep_grass_2", "footstep_grass_3", "footstep_grass_4", "sword_swing_a",
      "sword_swing_b",   "sword_swing_c",    "sword_swing_d",    "sword_swing_e",    "bow_draw_arrow",
      "bow_pull_string", "bow_release",      "arrow_impact",     "orc_weapon_hit",   "player_hurt"};
  return names;
}

ClipPtr MakeSurvivalClip(const std::string& name) {
  if (name == "footstep_grass") return Footstep(name, 0);
  for (int v = 2; v <= 4; ++v)
    if (name == "footstep_grass_" + std::to_string(v)) return Footstep(name, v - 1);
  if (name.size() == 13 && name.compare(0, 12, "sword_swing_") == 0 && name[12] >= 'a' && name[12] <= 'e')
    return Swing(name, name[12] - 'a');
  if (name == "bow_draw_arrow") return DrawArrow(name);
  if (name == "bow_pull_string") return PullString(name);
  if (name == "bow_release") return Release(name);
  if (name == "arrow_impact") return Impact(name);
  if (name == "orc_weapon_hit") return Clang(name);
  if (name == "player_hurt") return Hurt(name);
  return nullptr;
}

}  // namespace veloria
