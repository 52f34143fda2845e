// Particle systems: fire, smoke, sparks, dust and the like, simulated on the CPU once a frame in the after-frame
// step (after animation, so an emitter on an animated tool is where the pose put it) and handed to the renderer as
// one batch of camera-facing billboards. Headless they simulate the same way, so tests and scripts read counts.
//
// Rules:
// - A system plays cycles of `duration` seconds. In a cycle it emits `rateOverTime` particles a second and each
//   burst once, at its time in [0, duration). A looping system starts the next cycle at the end of one; a one-shot
//   system stops emitting at the end and finishes when its last particle dies. What would pass maxParticles is
//   not emitted. Particles born within a frame are spread over it by their birth times.
// - Play starts a cycle from time 0 (and reseeds, see below); with prewarm, a looping system starts as though it
//   had already run one whole cycle. Stop ends emission and playing at once; the live particles die out on their
//   own. Clear removes the particles at once. Emit(n) adds n particles now, playing or not.
// - isPlaying is true from Play until Stop, or until a one-shot cycle has ended and its last particle died.
// - When a played system has finished (emission over and no particle left), its stopAction runs once: nothing,
//   deactivate the object, or destroy it.
// - Deactivating the object or disabling the component stops the system and clears its particles; becoming live
//   again plays it from the start when playOnAwake is set (as it does when the component is created). Play on a
//   system that is emitting does nothing.
// - Randomness comes from the system's own generator, seeded from randomSeed (0: from the object's name and world
//   position, so two fires side by side differ) when a played system first advances or emits; the same seed and
//   the same frame times give the same particles.
// - Emitter shapes lie in the object's local space: a point (emitting every way); a ball of `radius` (emitting
//   outward); a cone along +Z (the object's forward, as LookAt turns it) whose base disc has `radius`, opening by
//   `coneAngle` degrees at its rim; a box of `boxSize` (emitting along +Z). The object's scale stretches the shape.
// - Local-space particles move with the object; world-space ones stay where they were emitted. Gravity (9.81 down
//   times gravityModifier) and constantVelocity act in world space either way. Drag makes a particle's own
//   velocity die away by a factor e^-drag a second; constantVelocity (wind, the rise of flames) is not slowed.
// - Over a particle's life (age over lifetime, 0 to 1) its colour is its start colour times colorOverLifetime
//   and its size its start size times sizeOverLifetime. Sizes are in world units, not scaled by the object.
// - A cycle lasts at least 0.05 s; Play warns of a duration that is not positive.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/core/curve.h"
#include "platform/core/object.h"
#include "platform/render/draw_items.h"

namespace veloria {

/// Where new particles start, in the object's local space.
enum class EmitterShape { Point, Sphere, Cone, Box };

/// Whether particles move with the object or stay where they were born.
enum class SimulationSpace { Local, World };

/// What a system does to its object once it has finished.
enum class ParticleStopAction { None, Deactivate, Destroy };

/// A number of particles emitted at once at a time of the cycle.
struct ParticleBurst {
  float time = 0;
  int count = 10;
};

/// One live particle.
struct Particle {
  glm::vec3 position{0};  ///< in the simulation space
  glm::vec3 velocity{0};  ///< its own velocity, in the simulation space
  float age = 0;
  float lifetime = 1;
  float startSize = 1;
  glm::vec4 startColor{1};
  float rotation = 0;       ///< radians
  float rotationSpeed = 0;  ///< radians a second
};

/// Emits, moves and ages particles and hands them to the renderer as billboards.
class ParticleSystem : public Behaviour, public EffectSource {
 public:
  // --- Playing ---
  /// Plays when the component becomes live.
  bool playOnAwake = true;
  /// Starts a new cycle at the end of each one.
  bool looping = true;
  /// Length of a cycle, seconds.
  float duration = 5;
  /// A looping system starts as though it had already run a whole cycle.
  bool prewarm = false;
  /// Seed of the random generator at Play (0: from the object's name and position).
  uint32_t randomSeed = 0;
  /// The system's particles never number more than this.
  int maxParticles = 1000;

  // --- New particles (ranges are min, max; each particle draws its own value) ---
  /// Lifetime range, seconds.
  glm::vec2 startLifetime{1, 1};
  /// Speed range along the shape's direction, units a second.
  glm::vec2 startSpeed{1, 1};
  /// Size range, world units.
  glm::vec2 startSize{0.2f, 0.2f};
  /// Each particle's colour is a random mix of startColorA and startColorB.
  glm::vec4 startColorA{1};
  /// The other end of the colour mix.
  glm::vec4 startColorB{1};
  /// Rotation range, degrees.
  glm::vec2 startRotation{0, 0};
  /// Spin range, degrees a second.
  glm::vec2 rotationSpeed{0, 0};

  // --- Emission and shape ---
  /// Particles emitted a second while emitting.
  float rateOverTime = 10;
  /// Bursts of each cycle.
  std::vector<ParticleBurst> bursts;
  /// The emitter's shape.
  EmitterShape shape = EmitterShape::Cone;
  /// Ball radius, or the radius of the cone's base disc.
  float radius = 0.25f;
  /// How far the cone opens at its rim, degrees from its axis.
  float coneAngle = 25;
  /// Size of the box shape.
  glm::vec3 boxSize{1};

  // --- Motion ---
  /// Multiplies gravity (negative: particles rise, like hot gas).
  float gravityModifier = 0;
  /// How fast a particle's own velocity dies away (by e^-drag a second).
  float drag = 0;
  /// A world-space velocity every particle also moves by (wind, rising flames).
  glm::vec3 constantVelocity{0};
  /// Local: particles move with the object; World: they stay where they were born.
  SimulationSpace simulationSpace = SimulationSpace::Local;

  // --- Over lifetime and drawing ---
  /// Multiplies the start colour over life.
  Gradient colorOverLifetime;
  /// Multiplies the start size over life.
  AnimationCurve sizeOverLifetime = AnimationCurve::Constant(1);
  /// Alpha or additive blending.
  EffectBlend blend = EffectBlend::Alpha;
  /// Soft round spots, or hard-edged squares.
  bool soft = true;
  /// What happens to the object once the system has finished.
  ParticleStopAction stopAction = ParticleStopAction::None;

  /// Starts playing from the beginning of a cycle.
  void Play();
  /// Stops emitting; live particles die out.
  void Stop();
  /// Removes every particle now.
  void Clear();
  /// Emits `count` particles now, playing or not.
  void Emit(int count);
  /// Advances the system by `seconds` (the after-frame step does this with the frame's game time).
  void Simulate(float seconds);

  /// True from Play until Stop, or until a finished one-shot's last particle died.
  bool IsPlaying() const { return m_playing; }
  /// True while new particles are being emitted.
  bool IsEmitting() const { return m_emitting; }
  /// Live particles.
  int ParticleCount() const { return int(m_particles.size()); }
  /// Seconds into the current cycle.
  float Time() const { return m_time; }
  /// The live particles in the order emitted, in the simulation space.
  const std::vector<Particle>& Particles() const { return m_particles; }
  /// A particle's colour at its age.
  glm::vec4 ColorOf(const Particle& p) const;
  /// A particle's size at its age.
  float SizeOf(const Particle& p) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnAfterFrame() override;
  void CollectEffects(const World& world, EffectDrawList& out) const override;

 private:
  float CycleLength() const;
  float Random01();
  float RandomIn(glm::vec2 range);
  void Prepare();
  void Step(float seconds);
  void Spawn(float age);
  void Advance(Particle& p, float seconds) const;
  void EmitOver(float from, float to, float secondsAfter);
  void Finish();

  std::vector<Particle> m_particles;
  std::mt19937 m_random{1};
  float m_time = 0;
  float m_emitCarry = 0;
  bool m_playing = false;
  bool m_emitting = false;
  bool m_stopActionPending = false;
  bool m_seedPending = false;
  bool m_prewarmPending = false;
  // Fixed for one Simulate or Emit: gravity and drift in the simulation space, and where the emitter is.
  glm::vec3 m_acceleration{0};
  glm::vec3 m_drift{0};
  glm::mat4 m_emitterToSimulation{1};
  glm::mat3 m_emitterTurn{1};
};

/// Ready-made looks for content.
enum class ParticlePreset {
  Fire,    ///< additive flames rising from a small bed, orange to red to dark
  Smoke,   ///< grey puffs that grow and drift up slowly
  Sparks,  ///< a one-shot spray of small, fast, falling hot sparks (along +Z)
  Dust,    ///< a one-shot low cloud of sandy dust
  Blood,   ///< a one-shot short spray of dark red drops that fall (along +Z)
};

/// Sets a system's fields to a preset's values (playing state and seed untouched).
void ApplyPreset(ParticleSystem& system, ParticlePreset preset);
/// Adds a particle system set up as a preset to an object (its creation calls see the preset's values).
ParticleSystem& AddParticleSystem(SceneObject& object, ParticlePreset preset);

}  // namespace veloria
