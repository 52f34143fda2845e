// The particle simulation (emission over a cycle, shapes, motion, ageing), its billboards, its registration,
// and the presets content uses at campfires and on hits.
#include "platform/render/particles.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace veloria {

namespace {

// Simulates particles on the CPU and turns them into camera-facing billboards. Play only sets
// flags; the work happens in Simulate, called after each frame, where Prepare takes the emitter's
// pose and forces into the simulation space, then Step ages the living particles and emits new
// ones through EmitOver and Spawn. Anything that calls Spawn or Step must have run Prepare first,
// as both rely on the state it leaves. CollectEffects reads the result for drawing without
// changing it, and presets fill in the public settings.
constexpr float kGravity = 9.81f;
// Must stay positive: Step uses up its time cycle by cycle, and a looping cycle of zero length
// would never use any.
constexpr float kShortestCycle = 0.05f;
// Prewarming replays a cycle in steps of this many seconds.
constexpr float kPrewarmStep = 1.f / 30;

// FNV-1a over bytes, for seeds picked from an object's name and position.
uint32_t Mix(uint32_t hash, const void* data, size_t size) {
  // Unsigned bytes keep values above 127 from being sign-extended into the upper bits of the hash.
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

}  // namespace

// A duration of 0.01 gives 0.05, as do zero, negative values and NaN, which fails the comparison.
float ParticleSystem::CycleLength() const { return duration > 0 ? std::max(duration, kShortestCycle) : kShortestCycle; }

// Dropping the low 8 bits of a 32-bit draw leaves 24, which a float holds exactly, so the result
// reaches 16777215/16777216 but not 1.
float ParticleSystem::Random01() { return float(m_random() >> 8) * (1.f / 16777216.f); }

// Takes one draw even when both ends are equal, and works with the ends in either order.
float ParticleSystem::RandomIn(glm::vec2 range) { return range.x + (range.y - range.x) * Random01(); }

// ---------------------------------------------------------------------------------------------------------------
// Playing
// ---------------------------------------------------------------------------------------------------------------

void ParticleSystem::Play() {
  // Playing again while emitting changes nothing. Once emission has ended it starts a new cycle,
  // and particles still alive are kept.
  if (m_emitting) return;
  if (duration <= 0)
    Log::Warning(Object().name + ": particle duration " + FormatNumber(duration) + " is not positive; plays as " +
                     FormatNumber(kShortestCycle) + " s cycles",
                 "particles");
  m_playing = true;
  m_emitting = true;
  // Armed once per play; Finish or OnDisable disarms it.
  m_stopActionPending = true;
  // Seeding and prewarming wait for Prepare, so they use the emitter's pose at the next simulated
  // step or Emit and not the one at this call.
  m_seedPending = true;
  m_prewarmPending = prewarm && looping;
  m_time = 0;
  m_emitCarry = 0;
}

void ParticleSystem::Stop() {
  // Only emission ends here. Living particles go on ageing, and since m_stopActionPending is left
  // alone, the stop action still runs when the last one is gone.
  m_emitting = false;
  m_playing = false;
}

// Emission is not touched. If it has already ended with the stop action pending, the next step
// finds no particles and finishes.
void ParticleSystem::Clear() { m_particles.clear(); }

void ParticleSystem::Finish() {
  // Disarmed before the action, so that one play runs it once.
  m_stopActionPending = false;
  m_playing = false;
  switch (stopAction) {
    case ParticleStopAction::None: break;
    case ParticleStopAction::Deactivate: Object().SetActive(false); break;
    case ParticleStopAction::Destroy: veloria::Destroy(&Object()); break;
  }
}

void ParticleSystem::OnEnable() {
  // Runs at every enable, so a system with playOnAwake starts over each time it is switched back
  // on.
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  // Drops everything pending as well as the particles, so disabling does not run the stop action
  // and the next Play starts from a clean state.
  m_playing = false;
  m_emitting = false;
  m_stopActionPending = false;
  m_seedPending = false;
  m_prewarmPending = false;
  Clear();
}

// A frame with zero delta time changes nothing and leaves a pending seed or prewarm for later.
void ParticleSystem::OnAfterFrame() { Simulate(float(GetWorld().clock().deltaTime)); }

// ---------------------------------------------------------------------------------------------------------------
// Simulation
// ---------------------------------------------------------------------------------------------------------------

// Takes this moment's emitter pose and the world-space forces into the simulation space, and seeds (and prewarms)
// a system that was just played.
void ParticleSystem::Prepare() {
  const Transform& t = transform();
  const glm::vec3 gravity(0, -kGravity * gravityModifier, 0);
  if (simulationSpace == SimulationSpace::World) {
    m_acceleration = gravity;
    m_drift = constantVelocity;
    // The full matrix places particles, so scale widens the emitter, while the turn below comes
    // from the rotation alone and leaves start speeds unscaled.
    m_emitterToSimulation = t.LocalToWorld();
    m_emitterTurn = glm::mat3_cast(t.Rotation());
  } else {
    // World forces go through the inverse of the object's matrix, so they point the right way
    // again once CollectEffects applies that matrix. On an object scaled by 2, gravity of 9.81
    // becomes 4.905 here and is drawn as 9.81.
    const glm::mat3 toLocal(t.WorldToLocal());
    m_acceleration = toLocal * gravity;
    m_drift = toLocal * constantVelocity;
    m_emitterToSimulation = glm::mat4(1);
    m_emitterTurn = glm::mat3(1);
  }
  // Must come before prewarming, whose steps already draw random numbers.
  if (m_seedPending) {
    m_seedPending = false;
    uint32_t seed = randomSeed;
    // Zero means "pick one": name and position give the same pattern on every play at the same
    // spot, while objects that differ in either normally get different ones.
    if (seed == 0) {
      const std::string& name = Object().name;
      const glm::vec3 p = t.Position();
      seed = Mix(Mix(2166136261u, name.data(), name.size()), &p, sizeof p);
      // Keeps zero reserved for "pick one".
      if (seed == 0) seed = 1;
    }
    m_random.seed(seed);
  }
  if (m_prewarmPending) {
    m_prewarmPending = false;
    // Runs one whole cycle before the first visible step, the last slice cut to fit. Fire, with a
    // 2 s cycle, takes about 60 steps. Step is called directly because Simulate would come back
    // into Prepare.
    for (float done = 0, cycle = CycleLength(); done < cycle; done += kPrewarmStep)
      Step(std::min(kPrewarmStep, cycle - done));
  }
}

void ParticleSystem::Advance(Particle& p, float seconds) const {
  // The exponential makes damping independent of the frame rate: two half steps slow a particle as
  // much as one whole step. With drag 2.5 a step of 1/30 s keeps about 92% of the velocity.
  if (drag > 0) p.velocity *= std::exp(-drag * seconds);
  p.velocity += m_acceleration * seconds;
  // Uses the velocity just updated. The drift is added to the movement and not to p.velocity, so
  // drag never wears it down.
  p.position += (p.velocity + m_drift) * seconds;
  p.rotation += p.rotationSpeed * seconds;
  p.age += seconds;
}

void ParticleSystem::Spawn(float age) {
  // Checked before the first draw, so a full system uses up no random numbers.
  if (int(m_particles.size()) >= maxParticles) return;
  Particle p;
  // The order of the draws is part of the look: adding or moving one changes what a given
  // randomSeed produces.
  p.lifetime = RandomIn(startLifetime);
  const float speed = RandomIn(startSpeed);
  p.startSize = RandomIn(startSize);
  // One draw blends all four channels, so colours lie on the line between A and B and do not vary
  // per channel.
  p.startColor = glm::mix(startColorA, startColorB, Random01());
  p.rotation = glm::radians(RandomIn(startRotation));
  p.rotationSpeed = glm::radians(RandomIn(rotationSpeed));

  // In the emitter's own space; a shape that sets no direction emits along +Z.
  glm::vec3 position(0), direction(0, 0, 1);
  auto anyDirection = [this] {
    // Even z with an even angle spreads directions evenly over a sphere: z = 0.6 gives a ring of
    // radius 0.8. The max keeps rounding from passing a negative number to the square root.
    const float z = 2 * Random01() - 1;
    const float phi = glm::two_pi<float>() * Random01();
    const float r = std::sqrt(std::max(0.f, 1 - z * z));
    return glm::vec3(r * std::cos(phi), r * std::sin(phi), z);
  };
  switch (shape) {
    case EmitterShape::Point: direction = anyDirection(); break;
    case EmitterShape::Sphere:
      direction = anyDirection();
      // The cube root fills the volume evenly. Half the radius encloses an eighth of the volume,
      // and a draw of 0.125 gives 0.5.
      position = direction * (radius * std::cbrt(Random01()));
      break;
    case EmitterShape::Cone: {
      const float phi = glm::two_pi<float>() * Random01();
      const float u = Random01();
      // Measured from the axis to the side, so 180 degrees covers all directions.
      const float opening = glm::radians(std::clamp(coneAngle, 0.f, 180.f));
      float theta;
      if (radius > 0) {
        // Spread over the base disc; the farther out a particle starts, the more it leans out.
        const float rho = std::sqrt(u);
        // The square root above spreads points evenly by area: u = 0.25 lands at half the radius,
        // where an opening of 40 degrees leans the particle out by 20.
        position = glm::vec3(radius * rho * std::cos(phi), radius * rho * std::sin(phi), 0);
        theta = opening * rho;
      } else {
        // Picks the cosine evenly between 1 and cos(opening). At 90 degrees, u = 0.5 gives a
        // cosine of 0.5 and so an angle of 60 degrees.
        theta = std::acos(1 - u * (1 - std::cos(opening)));  // even over the cap
      }
      direction = glm::vec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
      break;
    }
    case EmitterShape::Box:
      // Subtracting 0.5 centres the box on the emitter.
      position = (glm::vec3(Random01(), Random01(), Random01()) - 0.5f) * boxSize;
      break;
  }
  // Also turns away lifetimes of zero or less, so ColorOf and SizeOf can divide by the lifetime.
  // It comes after the draws, so a rejected particle still uses its share of the sequence.
  if (age >= p.lifetime) return;  // born and gone within this step
  p.position = glm::vec3(m_emitterToSimulation * glm::vec4(position, 1));
  p.velocity = m_emitterTurn * direction * speed;
  // Moves the newborn along by the time it has already lived, so a long frame spreads particles
  // out and does not release them in a clump.
  Advance(p, age);
  m_particles.push_back(p);
}

// Emits what the stretch [from, to) of the cycle holds; `secondsAfter` is the part of the step after it, so each
// particle ends the step at the age it has lived since its birth time.
void ParticleSystem::EmitOver(float from, float to, float secondsAfter) {
  // The half-open stretch fires a burst on a boundary once. One timed at or past the cycle's end
  // does not fire. Bursts come before the steady rate, so they take the last free places under
  // maxParticles.
  for (const ParticleBurst& burst : bursts)
    if (burst.time >= from && burst.time < to)
      for (int i = 0; i < burst.count; ++i) Spawn(to - burst.time + secondsAfter);
  if (rateOverTime <= 0) return;
  const float length = to - from;
  // The carry holds the fraction of a particle owed from earlier. At 60 per second, a step of
  // 0.025 s makes 1.5: one is born and 0.5 carried; the next such step reaches 2.0 and gives two.
  const float total = m_emitCarry + rateOverTime * length;
  const int count = int(std::floor(total));
  for (int j = 1; j <= count; ++j) {
    // Particle j is born when the running total reaches j. With a carry of 0.5 at 60 per second
    // the first comes after 0.5/60 s, about 0.008. The min stops rounding from making an age
    // negative.
    const float born = std::min(length, (float(j) - m_emitCarry) / rateOverTime);
    Spawn(length - born + secondsAfter);
  }
  m_emitCarry = total - float(count);
}

void ParticleSystem::Step(float seconds) {
  // Living particles move before new ones are added; Spawn has already advanced those by their own
  // age, and they would otherwise move twice.
  for (Particle& p : m_particles) Advance(p, seconds);
  std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });
  float remaining = seconds;
  const float cycle = CycleLength();
  // A step may span several cycles. With a 0.05 s cycle, 0.12 s from the start emits over two full
  // cycles, with 0.07 s and then 0.02 s left after them, and then over 0.02 s of a third.
  while (m_emitting && remaining > 0) {
    const float room = cycle - m_time;
    if (remaining < room) {
      EmitOver(m_time, m_time + remaining, 0);
      m_time += remaining;
      break;
    }
    // Reduced first, because what is left is the time the particles of this cycle live on after
    // its end.
    remaining -= room;
    EmitOver(m_time, cycle, remaining);
    if (looping) {
      m_time = 0;
    } else {
      m_time = cycle;
      // Only emission ends; the particles already out live on and Simulate waits for them.
      m_emitting = false;
    }
  }
}

void ParticleSystem::Simulate(float seconds) {
  if (seconds <= 0) return;
  Prepare();
  Step(seconds);
  // An empty list alone is not enough, as a slow emitter has gaps between particles. Finish comes
  // last because it may deactivate or destroy the object.
  if (m_stopActionPending && !m_emitting && m_particles.empty()) Finish();
}

void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  // Takes the current pose, and the seed and prewarm if a Play is still waiting for them. Emit
  // itself works without Play and does not arm the stop action.
  Prepare();
  for (int i = 0; i < count; ++i) Spawn(0);
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------------------

glm::vec4 ParticleSystem::ColorOf(const Particle& p) const {
  // The gradient is read at the lived fraction of life, 0.25 at 0.5 s of 2 s, and tints the start
  // colour channel by channel.
  return p.startColor * colorOverLifetime.Evaluate(p.age / p.lifetime);
}

float ParticleSystem::SizeOf(const Particle& p) const {
  // The curve is a factor, not a size: smoke that starts at 0.5 ends at 0.5 * 2.6 = 1.3.
  return p.startSize * sizeOverLifetime.Evaluate(p.age / p.lifetime);
}

void ParticleSystem::CollectEffects(const World& world, EffectDrawList& out) const {
  // An empty system adds no batch.
  if (&GetWorld() != &world || !IsActiveAndEnabled() || m_particles.empty()) return;
  BillboardBatch batch;
  batch.blend = blend;
  batch.soft = soft;
  batch.billboards.reserve(m_particles.size());
  const bool local = simulationSpace == SimulationSpace::Local;
  const glm::mat4 toWorld = local ? transform().LocalToWorld() : glm::mat4(1);
  for (const Particle& p : m_particles) {
    Billboard b;
    // Local particles are placed with the object's pose at drawing time, so they follow it. Only
    // the position is transformed; the object's scale does not change b.size.
    b.position = local ? glm::vec3(toWorld * glm::vec4(p.position, 1)) : p.position;
    b.size = SizeOf(p);
    b.color = ColorOf(p);
    b.rotation = p.rotation;
    batch.billboards.push_back(b);
  }
  // Blended spots are drawn far to near so that nearer smoke covers farther smoke (ties keep emission order).
  if (blend == EffectBlend::Alpha)
    if (const Camera* camera = Camera::Main(world)) {
      const glm::vec3 eye = camera->transform().Position();
      std::vector<std::pair<float, uint32_t>> order(batch.billboards.size());
      for (size_t i = 0; i < order.size(); ++i) {
        const glm::vec3 d = batch.billboards[i].position - eye;
        // The negated squared distance sorts the farthest first in ascending order: distances 5
        // and 2 give -25 and -4. The index as second key settles ties, so std::sort need not be
        // stable.
        order[i] = {-glm::dot(d, d), uint32_t(i)};
      }
      std::sort(order.begin(), order.end());
      std::vector<Billboard> sorted;
      sorted.reserve(order.size());
      for (const auto& [key, index] : order) sorted.push_back(batch.billboards[index]);
      batch.billboards = std::move(sorted);
    }
  // Sorting stays within this batch; the order among systems is that of the calls.
  out.batches.push_back(std::move(batch));
}

// ---------------------------------------------------------------------------------------------------------------
// Presets
// ---------------------------------------------------------------------------------------------------------------

void ApplyPreset(ParticleSystem& s, ParticlePreset preset) {
  // Everything a preset does not set goes back to its plain value, so a preset gives the same look on any system.
  s.looping = true;
  // playOnAwake and randomSeed are left as they were. The limit, shape, radius, start ranges,
  // colours, curves and blend have no reset here, so a new preset must set them itself, as each
  // case below does.
  s.duration = 5;
  s.prewarm = false;
  s.bursts.clear();
  s.rateOverTime = 0;
  s.startRotation = {0, 360};
  s.rotationSpeed = {0, 0};
  s.constantVelocity = glm::vec3(0);
  s.gravityModifier = 0;
  s.drag = 0;
  s.boxSize = glm::vec3(1);
  s.coneAngle = 25;
  s.simulationSpace = SimulationSpace::World;
  s.soft = true;
  s.stopAction = ParticleStopAction::None;
  switch (preset) {
    case ParticlePreset::Fire:
      s.duration = 2;
      s.prewarm = true;
      s.maxParticles = 240;
      // At 60 per second and at most 0.95 s of life about 57 are alive, well below the limit.
      s.rateOverTime = 60;
      s.shape = EmitterShape::Sphere;
      s.radius = 0.2f;
      s.startSpeed = {0.05f, 0.3f};
      s.startLifetime = {0.5f, 0.95f};
      s.startSize = {0.2f, 0.34f};
      s.startColorA = {1, 0.84f, 0.45f, 1};
      s.startColorB = {1, 0.5f, 0.16f, 1};
      s.rotationSpeed = {-60, 60};
      // Negative values lift: -0.2 accelerates upwards at about 1.96, which drag then holds in
      // check.
      s.gravityModifier = -0.2f;
      s.drag = 2.5f;
      s.constantVelocity = {0, 1.1f, 0};
      s.sizeOverLifetime = AnimationCurve({{0, 0.7f}, {0.2f, 1}, {1, 0.2f}});
      s.colorOverLifetime = Gradient({{0, {1, 0.9f, 0.65f}}, {0.35f, {1, 0.58f, 0.16f}}, {0.75f, {0.8f, 0.2f, 0.04f}},
                                      {1, {0.3f, 0.06f, 0.02f}}},
                                     {{0, 0}, {0.08f, 0.55f}, {0.4f, 0.4f}, {0.65f, 0.1f}, {1, 0}});
      s.blend = EffectBlend::Additive;
      break;
    case ParticlePreset::Smoke:
      s.duration = 4;
      s.prewarm = true;
      s.maxParticles = 80;
      // Up to 5 s of life at 8 per second keeps about 40 alive, half the limit.
      s.rateOverTime = 8;
      s.shape = EmitterShape::Sphere;
      s.radius = 0.2f;
      s.startSpeed = {0.05f, 0.15f};
      s.startLifetime = {3.5f, 5};
      s.startSize = {0.35f, 0.55f};
      s.startColorA = {0.42f, 0.4f, 0.39f, 1};
      s.startColorB = {0.6f, 0.58f, 0.55f, 1};
      s.rotationSpeed = {-15, 15};
      s.gravityModifier = -0.03f;
      s.drag = 0.8f;
      s.constantVelocity = {0.12f, 0.55f, 0.04f};
      s.sizeOverLifetime = AnimationCurve({{0, 0.5f}, {1, 2.6f}});
      s.colorOverLifetime =
          Gradient({{0, {0.75f, 0.72f, 0.7f}}, {1, {1, 1, 1}}}, {{0, 0}, {0.15f, 0.38f}, {0.7f, 0.2f}, {1, 0}});
      s.blend = EffectBlend::Alpha;
      break;
    case ParticlePreset::Sparks:
      s.looping = false;
      s.duration = 0.3f;
      s.maxParticles = 64;
      // All 24 come at the start of the single cycle. The limit of 64 leaves room for overlapping
      // replays.
      s.bursts = {{0, 24}};
      s.shape = EmitterShape::Cone;
      s.radius = 0.02f;
      s.coneAngle = 40;
      s.startSpeed = {2.5f, 6};
      s.startLifetime = {0.25f, 0.6f};
      s.startSize = {0.035f, 0.07f};
      s.startColorA = {1, 0.92f, 0.6f, 1};
      s.startColorB = {1, 0.62f, 0.22f, 1};
      s.gravityModifier = 1;
      s.drag = 1.5f;
      s.sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0.3f);
      s.colorOverLifetime = Gradient({{0, {1, 1, 1}}, {0.5f, {1, 0.72f, 0.3f}}, {1, {0.9f, 0.25f, 0.05f}}},
                                     {{0, 1}, {0.7f, 1}, {1, 0}});
      s.blend = EffectBlend::Additive;
      break;
    case ParticlePreset::Dust:
      s.looping = false;
      s.duration = 0.5f;
      s.maxParticles = 48;
      s.bursts = {{0, 16}};
      s.shape = EmitterShape::Sphere;
      s.radius = 0.2f;
      s.startSpeed = {0.5f, 1.1f};
      s.startLifetime = {1, 1.8f};
      s.startSize = {0.3f, 0.5f};
      s.startColorA = {0.8f, 0.7f, 0.52f, 1};
      s.startColorB = {0.66f, 0.56f, 0.4f, 1};
      s.rotationSpeed = {-20, 20};
      // Strong drag cuts the initial puff to about 5% of its speed within a second; the slow
      // upward drift remains.
      s.drag = 3;
      s.constantVelocity = {0, 0.22f, 0};
      s.sizeOverLifetime = AnimationCurve({{0, 0.6f}, {1, 2}});
      s.colorOverLifetime = Gradient({}, {{0, 0}, {0.08f, 0.42f}, {1, 0}});
      s.blend = EffectBlend::Alpha;
      break;
    case ParticlePreset::Blood:
      s.looping = false;
      s.duration = 0.2f;
      s.maxParticles = 40;
      s.bursts = {{0, 18}};
      s.shape = EmitterShape::Cone;
      s.radius = 0.03f;
      s.coneAngle = 30;
      s.startSpeed = {1.5f, 3.5f};
      s.startLifetime = {0.35f, 0.7f};
      s.startSize = {0.05f, 0.1f};
      s.startColorA = {0.45f, 0.02f, 0.03f, 1};
      s.startColorB = {0.3f, 0, 0.01f, 1};
      s.gravityModifier = 1.2f;
      s.drag = 0.5f;
      s.sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0.6f);
      s.colorOverLifetime = Gradient({}, {{0, 1}, {0.75f, 0.9f}, {1, 0}});
      // Additive blending can only brighten, so dark drops need alpha to cover what is behind
      // them.
      s.blend = EffectBlend::Alpha;
      break;
  }
}

ParticleSystem& AddParticleSystem(SceneObject& object, ParticlePreset preset) {
  // The preset is captured by value and applied in the callback given to AddComponent.
  return object.AddComponent<ParticleSystem>([preset](ParticleSystem& s) { ApplyPreset(s, preset); });
}

// ---------------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------------

VELORIA_RECORD(ParticleBurst) {
  type.Field("time", &ParticleBurst::time);
  type.Field("count", &ParticleBurst::count);
}

VELORIA_REGISTER(ParticleSystem, Behaviour) {
  // The strings are names of their own, so renaming a C++ member does not change them. Most
  // settings are read as the simulation runs: forces and drag act on living particles too, start
  // values only on new ones. Setting prewarm matters at the next Play, and randomSeed at the
  // seeding that follows it.
  type.Field("playOnAwake", &ParticleSystem::playOnAwake);
  type.Field("looping", &ParticleSystem::looping);
  type.Field("duration", &ParticleSystem::duration);
  type.Field("prewarm", &ParticleSystem::prewarm);
  type.Field("randomSeed", &ParticleSystem::randomSeed);
  type.Field("maxParticles", &ParticleSystem::maxParticles);
  type.Field("startLifetime", &ParticleSystem::startLifetime);
  type.Field("startSpeed", &ParticleSystem::startSpeed);
  type.Field("startSize", &ParticleSystem::startSize);
  type.Field("startColorA", &ParticleSystem::startColorA);
  type.Field("startColorB", &ParticleSystem::startColorB);
  type.Field("startRotation", &ParticleSystem::startRotation);
  type.Field("rotationSpeed", &ParticleSystem::rotationSpeed);
  type.Field("rateOverTime", &ParticleSystem::rateOverTime);
  type.Field("bursts", &ParticleSystem::bursts);
  type.Field("shape", &ParticleSystem::shape);
  type.Field("radius", &ParticleSystem::radius);
  type.Field("coneAngle", &ParticleSystem::coneAngle);
  type.Field("boxSize", &ParticleSystem::boxSize);
  type.Field("gravityModifier", &ParticleSystem::gravityModifier);
  type.Field("drag", &ParticleSystem::drag);
  type.Field("constantVelocity", &ParticleSystem::constantVelocity);
  type.Field("simulationSpace", &ParticleSystem::simulationSpace);
  type.Field("colorOverLifetime", &ParticleSystem::colorOverLifetime);
  type.Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
  type.Field("blend", &ParticleSystem::blend);
  type.Field("soft", &ParticleSystem::soft);
  type.Field("stopAction", &ParticleSystem::stopAction);
  // Derived state is given with a getter alone, unlike the fields above, which are bound to their
  // members.
  type.Property("isPlaying", ValueType::Bool, [](const ParticleSystem& s) { return Value(s.IsPlaying()); });
  type.Property("isEmitting", ValueType::Bool, [](const ParticleSystem& s) { return Value(s.IsEmitting()); });
  type.Property("particleCount", ValueType::Int, [](const ParticleSystem& s) { return Value(s.ParticleCount()); });
  type.Property("time", ValueType::Float, [](const ParticleSystem& s) { return Value(s.Time()); });
  type.Op("Play", &ParticleSystem::Play);
  type.Op("Stop", &ParticleSystem::Stop);
  type.Op("Clear", &ParticleSystem::Clear);
  type.Op("Emit", &ParticleSystem::Emit);
}

}  // namespace veloria
