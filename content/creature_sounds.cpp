// The creatures' procedural sounds: voices made of a jittered glottal pulse train through vowel-like resonances
// with breath and rasp mixed in (a bear's growl and dying roar, a wolf's snarl and yelp, a rabbit's squeak, a
// zombie's groan), a rusty blade's whoosh with a dull ring, and footfalls (soft paws, heavy pads, clacking bone, a
// dragging shuffle). Seeded noise only, so a name always gives the same samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "content/creatures.h"
#include "content/sound_synth.h"

namespace veloria {

namespace {

using synth::kPi;
using synth::kRate;
using synth::LowPass;
using synth::Noise;
using synth::Resonator;

float Envelope(float t, float attack, float decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// Rises over `in`, holds, falls over `out` to the end at `length`.
float Swell(float t, float length, float in, float out) {
  if (t <= 0 || t >= length) return 0;
  return std::min({1.f, t / in, (length - t) / out});
}

// A clip of `seconds` from a sample function, normalised to a peak below 1 and faded at both ends.
ClipPtr Render(const std::string& name, float seconds, float peak, const std::function<float(float)>& sample) {
  return synth::Render(name, seconds, peak, sample, 0.005f, 0.99f);
}

// A voice: a pulse train whose pitch follows `pitch(t)` with a little seeded jitter, shaped by two formants that
// follow `formants(t)`, plus rasp (noise gated by the pulse) and breath, under an amplitude envelope.
struct Voice {
  std::function<float(float)> pitch;
  std::function<std::pair<float, float>(float)> formants;
  std::function<float(float)> level;
  float jitter = 0.02f, rasp = 0.3f, breath = 0.1f, q = 4;
  float subharmonic = 0;  // share of a pulse at half the pitch (the growl's rattle)
};

ClipPtr Speak(const std::string& name, float seconds, float peak, uint32_t seed, const Voice& v) {
  Noise noise(seed), wobble(seed * 7u + 3u);
  Resonator f1, f2, hiss;
  LowPass drift;
  float phase = 0, half = 0;
  return Render(name, seconds, peak, [=](float t) mutable {
    const float jitter = 1 + v.jitter * drift.Step(wobble.Next() * 6, 30);
    const float hz = std::max(20.f, v.pitch(t) * jitter);
    phase += hz / kRate;
    half += hz * 0.5f / kRate;
    phase -= std::floor(phase);
    half -= std::floor(half);
    // A glottal-like pulse: a quick rise and a slower fall each period.
    const float pulse = phase < 0.35f ? std::sin(kPi * phase / 0.35f) : -0.3f * std::sin(kPi * (phase - 0.35f) / 0.65f);
    const float sub = half < 0.5f ? 1.f : -0.4f;
    const float n = noise.Next();
    const float source = pulse * (1 + v.subharmonic * sub) + v.rasp * n * std::max(0.f, pulse) + v.breath * n;
    const auto [a, b] = v.formants(t);
    const float voiced = f1.Step(source, a, v.q) + 0.6f * f2.Step(source, b, v.q * 1.3f);
    return (voiced + 0.15f * hiss.Step(n, 2600, 1.5f) * v.breath * 4) * v.level(t);
  });
}

ClipPtr BearGrowl(const std::string& name) {
  Voice v;
  v.pitch = [](float t) { return 78 + 16 * std::sin(kPi * t / 0.9f) + 6 * std::sin(2 * kPi * 7 * t); };
  v.formants = [](float t) { return std::pair{380.f + 120 * std::sin(kPi * t / 0.9f), 850.f}; };
  v.level = [](float t) { return Swell(t, 0.9f, 0.12f, 0.3f) * (0.8f + 0.2f * std::sin(2 * kPi * 11 * t)); };
  v.jitter = 0.05f;
  v.rasp = 0.9f;
  v.breath = 0.25f;
  v.subharmonic = 0.6f;
  return Speak(name, 0.9f, 0.85f, 11, v);
}

ClipPtr BearRoar(const std::string& name) {
  Voice v;
  v.pitch = [](float t) { return 120 - 50 * std::min(1.f, t / 1.6f) + 10 * std::sin(2 * kPi * 5 * t); };
  v.formants = [](float t) { return std::pair{650.f - 200 * std::min(1.f, t / 1.6f), 1150.f - 300 * std::min(1.f, t / 1.6f)}; };
  v.level = [](float t) { return Swell(t, 1.6f, 0.08f, 0.7f); };
  v.jitter = 0.06f;
  v.rasp = 1.0f;
  v.breath = 0.3f;
  v.subharmonic = 0.5f;
  v.q = 3;
  return Speak(name, 1.6f, 0.9f, 23, v);
}

ClipPtr WolfSnarl(const std::string& name) {
  Voice v;
  v.pitch = [](float t) { return 170 + 40 * std::sin(2 * kPi * 3 * t); };
  v.formants = [](float) { return std::pair{700.f, 1900.f}; };
  // Flutter of the lips over bared teeth.
  v.level = [](float t) { return Swell(t, 0.7f, 0.05f, 0.25f) * (0.6f + 0.4f * std::sin(2 * kPi * 24 * t)); };
  v.jitter = 0.09f;
  v.rasp = 1.2f;
  v.breath = 0.35f;
  v.subharmonic = 0.3f;
  v.q = 3;
  return Speak(name, 0.7f, 0.8f, 37, v);
}

ClipPtr WolfYelp(const std::string& name) {
  Voice v;
  // A high yelp falling away into a whimper.
  v.pitch = [](float t) { return t < 0.22f ? 950 - 900 * t : 740 - 500 * (t - 0.22f) + 30 * std::sin(2 * kPi * 9 * t); };
  v.formants = [](float t) { return std::pair{1000.f - 300 * std::min(1.f, t), 2400.f}; };
  v.level = [](float t) { return Swell(t, 0.22f, 0.01f, 0.1f) + 0.45f * Swell(t - 0.26f, 0.5f, 0.05f, 0.3f); };
  v.jitter = 0.02f;
  v.rasp = 0.2f;
  v.breath = 0.08f;
  v.q = 5;
  return Speak(name, 0.8f, 0.8f, 41, v);
}

ClipPtr RabbitSqueak(const std::string& name) {
  Voice v;
  v.pitch = [](float t) { return 2100 + 900 * std::sin(kPi * t / 0.28f); };
  v.formants = [](float t) { return std::pair{2400.f + 600 * std::sin(kPi * t / 0.28f), 4200.f}; };
  v.level = [](float t) { return Swell(t, 0.28f, 0.02f, 0.12f); };
  v.jitter = 0.03f;
  v.rasp = 0.1f;
  v.breath = 0.06f;
  v.q = 3;
  return Speak(name, 0.3f, 0.7f, 53, v);
}

ClipPtr ZombieGroan(const std::string& name) {
  Voice v;
  v.pitch = [](float t) { return 88 + 10 * std::sin(2 * kPi * 0.9f * t) - 14 * std::min(1.f, t / 1.3f); };
  // From a closed "oo" opening into "aa" and closing again.
  v.formants = [](float t) {
    const float open = std::sin(kPi * std::min(1.f, t / 1.3f));
    return std::pair{320.f + 380 * open, 800.f + 400 * open};
  };
  v.level = [](float t) { return Swell(t, 1.3f, 0.2f, 0.45f) * (0.85f + 0.15f * std::sin(2 * kPi * 4 * t)); };
  v.jitter = 0.08f;
  v.rasp = 0.8f;
  v.breath = 0.3f;
  v.subharmonic = 0.4f;
  return Speak(name, 1.3f, 0.8f, 67, v);
}

// A rusty blade through the air, a scrape and a dull ring at the end of the swing.
ClipPtr SwordSwing(const std::string& name) {
  Noise noise(4711);
  Resonator band, body;
  constexpr float kLength = 0.5f;
  return Render(name, kLength, 0.75f, [=](float t) mutable {
    const float x = t / 0.36f;
    const float rise = x < 1.5f ? std::exp(-std::pow((x - 0.5f) / 0.22f, 2.f)) : 0.f;
    const float n = noise.Next();
    float v = (band.Step(n, 350 + 1300 * rise, 2.4f) + 0.3f * body.Step(n, 260 + 500 * rise, 1.2f)) * rise;
    const float ring = Envelope(t - 0.3f, 0.003f, 0.08f);
    v += 0.18f * ring * (std::sin(2 * kPi * 1530 * t) + 0.6f * std::sin(2 * kPi * 2470 * t) +
                         0.4f * std::sin(2 * kPi * 3910 * t));
    return v;
  });
}

// A footfall: a low thump and a spray of grass crackle; `weight` deepens and lengthens it.
ClipPtr Step(const std::string& name, uint32_t seed, float weight, float crackle, float length) {
  Noise noise(seed), spikes(seed * 13u + 5u);
  Resonator blades, body;
  LowPass thump;
  return Render(name, length, 0.6f, [=](float t) mutable {
    const float n = noise.Next();
    float v = (1 + weight) * thump.Step(n, 140 + 160 / (1 + weight)) * Envelope(t - 0.005f, 0.005f, 0.03f + 0.04f * weight);
    const float density = 0.05f + 0.5f * Envelope(t - 0.008f, 0.01f, 0.04f);
    const float spike = spikes.Unit() < density * 0.22f ? spikes.Next() : 0.f;
    v += crackle * blades.Step(spike + 0.12f * n * density, 2000, 1.3f);
    v += 0.3f * body.Step(n, 520, 0.8f) * Envelope(t - 0.005f, 0.01f, 0.05f);
    return v;
  });
}

// Two dry clacks of bone on the ground.
ClipPtr BonyStep(const std::string& name) {
  Noise noise(881);
  Resonator click, knock;
  return Render(name, 0.16f, 0.6f, [=](float t) mutable {
    const float n = noise.Next();
    const float hit = Envelope(t - 0.004f, 0.001f, 0.008f) + 0.6f * Envelope(t - 0.05f, 0.001f, 0.01f);
    return click.Step(n * hit, 2600, 6) + 0.8f * knock.Step(n * hit, 900, 4);
  });
}

// A foot dragged through grass and grit.
ClipPtr DragStep(const std::string& name) {
  Noise noise(907);
  Resonator scrape;
  LowPass thump;
  return Render(name, 0.34f, 0.55f, [=](float t) mutable {
    const float n = noise.Next();
    const float drag = Swell(t, 0.3f, 0.05f, 0.18f);
    return scrape.Step(n, 900 + 1400 * drag, 1.2f) * drag * (0.7f + 0.3f * std::sin(2 * kPi * 23 * t)) +
           1.4f * thump.Step(n, 200) * Envelope(t - 0.004f, 0.004f, 0.03f);
  });
}

using Maker = ClipPtr (*)(const std::string&);

const std::vector<std::pair<std::string, Maker>>& Makers() {
  static const std::vector<std::pair<std::string, Maker>> makers = {
      {"bear_growl", BearGrowl},
      {"bear_death_roar", BearRoar},
      {"wolf_snarl", WolfSnarl},
      {"wolf_yelp", WolfYelp},
      {"rabbit_squeak", RabbitSqueak},
      {"zombie_groan", ZombieGroan},
      {"skeleton_sword_swing", SwordSwing},
      {"creature_step_soft", [](const std::string& n) { return Step(n, 313, 0, 0.8f, 0.14f); }},
      {"creature_step_heavy", [](const std::string& n) { return Step(n, 727, 1.5f, 0.5f, 0.24f); }},
      {"creature_step_bony", BonyStep},
      {"creature_step_drag", DragStep},
  };
  return makers;
}

}  // namespace

ClipPtr MakeCreatureClip(const std::string& name) {
  for (const auto& [known, make] : Makers())
    if (known == name) return make(name);
  return nullptr;
}

const std::vector<std::string>& CreatureClipNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& entry : Makers()) out.push_back(entry.first);
    return out;
  }();
  return names;
}

}  // namespace veloria
