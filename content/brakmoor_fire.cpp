// The fire ball's template and its sound. The ball is a faceted core, drawn as it is (bright yellow, no lighting),
// inside a see-through shell of flame tongues that glows by itself, with a small orange point light and embers
// left behind in the world as it flies. The sound is a whoosh of band-passed noise that swells and fades, with
// sparse crackles on top, from a fixed seed.
#include "content/brakmoor_fire.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content/sound_synth.h"
#include "content/survival_sounds.h"
#include "platform/audio/audio_system.h"
#include "platform/core/world.h"
#include "platform/media/pcm.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"
#include "survival/player/hazards.h"

namespace veloria {

namespace {

// --- The sound ---

using synth::kRate;
using synth::Noise;
using BandPass = synth::Resonator;

// --- The model ---

// A faceted ball of this radius and colour.
std::shared_ptr<Mesh> Ball(const char* name, float radius, const glm::vec4& color) {
  MeshBuilder b;
  b.SetColor(color);
  b.Sphere(radius, 7, 5);
  return FlatShaded(*b.Build(name));
}

// A round shell with flame tongues all over it: cones pointing outward, hotter at their roots, in a fixed pattern
// (points spread evenly over the sphere by the golden angle).
std::shared_ptr<Mesh> FlameShell() {
  MeshBuilder b;
  b.SetColor({1.0f, 0.62f, 0.16f, 0.55f});
  b.Sphere(0.19f, 9, 6);
  constexpr int kTongues = 22;
  for (int i = 0; i < kTongues; ++i) {
    const float y = 1 - 2 * (float(i) + 0.5f) / kTongues;
    const float ring = std::sqrt(1 - y * y);
    const float a = float(i) * 2.39996323f;
    const glm::vec3 out(std::cos(a) * ring, y, std::sin(a) * ring);
    const float length = 0.07f + 0.035f * float((i * 7) % 3);
    // A cone stands along +Y: turn +Y onto `out`, then lift it so its base sits inside the shell.
    const glm::vec3 axis = glm::cross(glm::vec3(0, 1, 0), out);
    const float turn = std::acos(std::clamp(out.y, -1.f, 1.f));
    glm::mat4 m = glm::translate(glm::mat4(1), out * (0.15f + length * 0.5f));
    if (glm::length(axis) > 1e-4f) m = glm::rotate(m, turn, glm::normalize(axis));
    else if (out.y < 0) m = glm::rotate(m, glm::pi<float>(), glm::vec3(1, 0, 0));
    b.SetTransform(m);
    b.SetColor(i % 3 == 0 ? glm::vec4(1.0f, 0.42f, 0.08f, 0.6f) : glm::vec4(1.0f, 0.72f, 0.25f, 0.55f));
    b.Cone(0.085f, length, 5);
  }
  return FlatShaded(*b.Build("brakmoor fire shell"));
}

// The look of the ball, made once and shared by every copy.
struct FireLook {
  std::shared_ptr<Mesh> core, shell;
  std::shared_ptr<Material> coreMaterial, shellMaterial;
};

const FireLook& Look() {
  static const FireLook look = [] {
    FireLook l;
    l.core = Ball("brakmoor fire core", 0.15f, {1.0f, 0.95f, 0.68f, 1});
    l.shell = FlameShell();
    l.coreMaterial = MakeMaterial("BrakmoorFireCore");
    l.coreMaterial->unlit = true;
    l.shellMaterial = MakeMaterial("BrakmoorFireShell");
    l.shellMaterial->emission = {0.95f, 0.45f, 0.1f};
    l.shellMaterial->transparent = true;
    l.shellMaterial->doubleSided = true;
    return l;
  }();
  return look;
}

// A child that draws a mesh without shadows (the ball is its own light).
SceneObject& Glowing(SceneObject& root, const char* name, const std::shared_ptr<Mesh>& mesh,
                     const std::shared_ptr<Material>& material) {
  SceneObject& o = root.GetWorld().CreateObject(name, &root);
  o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = mesh;
    r.material = material;
    r.castShadows = false;
    r.receiveShadows = false;
  });
  return o;
}

void BuildFire(SceneObject& root) {
  World& world = root.GetWorld();
  root.tag = "Fire";
  root.layer = brakmoor::kFireLayer;
  const FireLook& look = Look();
  Glowing(root, "Core", look.core, look.coreMaterial).layer = brakmoor::kFireLayer;
  SceneObject& shell = Glowing(root, "FlameShell", look.shell, look.shellMaterial);
  shell.layer = brakmoor::kFireLayer;
  shell.transform().localRotation = EulerToQuat({15, 30, 0});

  SceneObject& light = world.CreateObject("FireLight", &root);
  light.layer = brakmoor::kFireLayer;
  light.AddComponent<Light>([](Light& l) {
    l.type = LightType::Point;
    l.color = {1.0f, 0.6f, 0.25f};
    l.intensity = 1.6f;
    l.range = 6;
  });

  // Embers born round the ball stay where they were born, so a flying ball leaves a short glowing trail.
  SceneObject& embers = world.CreateObject("Embers", &root);
  embers.layer = brakmoor::kFireLayer;
  embers.AddComponent<ParticleSystem>([](ParticleSystem& s) {
    ApplyPreset(s, ParticlePreset::Fire);
    s.prewarm = false;
    s.simulationSpace = SimulationSpace::World;
    s.radius = 0.16f;
    s.rateOverTime = 110;
    s.maxParticles = 160;
    s.startLifetime = {0.35f, 0.75f};
    s.startSize = {0.14f, 0.3f};
    s.constantVelocity = {0, 0.5f, 0};
  });

  root.AddComponent<SphereCollider>([](SphereCollider& c) { c.radius = brakmoor::kFireRadius; });
  root.AddComponent<RigidBody>([](RigidBody& r) {
    r.mass = brakmoor::kFireMass;
    r.useGravity = true;
    r.drag = 0.05f;
    r.continuousCollision = true;
  });
  root.AddComponent<AudioEmitter>([](AudioEmitter& a) {
    a.clip = MakeFireClip();
    a.spatialBlend = 1;
    a.maxDistance = 40;
  });
  root.AddComponent<Fire>([](Fire& f) { f.ObjectDestroyTime = 10; });
}

}  // namespace

ClipPtr MakeFireClip() {
  static const ClipPtr clip = [] {
    constexpr float kSeconds = 0.9f;
    const size_t frames = size_t(kSeconds * kRate);
    Noise air(4111), sparks(9173);
    BandPass whoosh, crackle;
    PcmBuffer pcm;
    pcm.sampleRate = kSurvivalClipRate;
    pcm.channels = 1;
    pcm.samples.resize(frames);
    float top = 0;
    for (size_t i = 0; i < frames; ++i) {
      const float t = float(i) / kRate;
      // The whoosh: air through a band that rises as it swells and sinks as it fades.
      const float swell = std::sin(glm::pi<float>() * std::min(t / kSeconds, 1.f));
      float v = 0.8f * whoosh.Step(air.Next(), 380 + 900 * swell, 0.9f) * swell * swell;
      // Crackles: rare sharp spikes, rung through a bright band.
      const float spark = sparks.Next();
      const float spike = std::fabs(spark) > 0.985f ? spark * 6 : 0.f;
      v += 0.5f * crackle.Step(spike, 2600, 2.2f) * (0.4f + swell);
      pcm.samples[i] = v;
      top = std::max(top, std::fabs(v));
    }
    const float gain = top > 1e-9f ? 0.8f / top : 0.f;
    const size_t fade = size_t(0.01f * kRate);
    for (size_t i = 0; i < frames; ++i) {
      float g = gain;
      if (i < fade) g *= float(i) / float(fade);
      if (frames - 1 - i < fade) g *= float(frames - 1 - i) / float(fade);
      pcm.samples[i] = std::clamp(pcm.samples[i] * g, -1.f, 1.f);
    }
    return AudioClip::Make("fire_whoosh", std::move(pcm));
  }();
  return clip;
}

VELORIA_TEMPLATE("Fire") { BuildFire(root); }

}  // namespace veloria
