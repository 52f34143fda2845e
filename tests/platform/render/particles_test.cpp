// Particle systems: emission by rate, bursts and the cap; death at the end of life; colour and size over life;
// simulation spaces and emitter shapes; Stop, deactivation and stop actions; seeded determinism; presets; and
// the operations and fields scripts reach by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"

using namespace veloria;

namespace {

// The step for Advance, in seconds. Times below are chosen with it in mind: half a second is 30
// steps.
constexpr double kFrame = 1.0 / 60;

// A still emitter: particles start where it is, do not move and live ten seconds, unless a test says otherwise.
ParticleSystem& AddStill(SceneObject& o, float rate = 0) {
  // The seed is fixed, so runs repeat. Zero speed and a point shape keep particles at the emitter,
  // and ten seconds outlasts most tests, so a count equals the number emitted unless a test
  // shortens the life.
  return o.AddComponent<ParticleSystem>([rate](ParticleSystem& s) {
    s.rateOverTime = rate;
    s.shape = EmitterShape::Point;
    s.startSpeed = {0, 0};
    s.startLifetime = {10, 10};
    s.randomSeed = 7;
  });
}

void Advance(World& world, double seconds) {
  // Rounded, not cut off: a quotient such as 0.5 / kFrame may come out just under a whole number,
  // and truncation would lose a frame. Zero or negative time makes no steps.
  for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) world.Step(kFrame);
}

// Asks one system directly for its draw items, into a new list, so other systems in the world do
// not mix in.
EffectDrawList Collect(const World& world, const ParticleSystem& s) {
  EffectDrawList list;
  s.CollectEffects(world, list);
  return list;
}

class ParticlesTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEchoToStderr(false); }
  World world;
};

TEST_F(ParticlesTest, RateEmitsSteadilyWithoutDrift) {
  ParticleSystem& s = AddStill(world.CreateObject("Emitter"), 20);
  for (double t : {0.5, 1.0, 3.0}) {
    // The times in the list count from the start, so each round advances by what is still missing.
    Advance(world, t - world.clock().time);
    // Nothing dies within 3 seconds, so the count is the total emitted: 10, 20, then 60. The
    // allowance stays at one particle however long it runs, so an error that builds up would show.
    EXPECT_NEAR(s.ParticleCount(), 20 * t, 1.0) << "after " << t << " s";
  }
}

TEST_F(ParticlesTest, BurstsFireOnceAtTheirTimeInEveryCycle) {
  ParticleSystem& s = AddStill(world.CreateObject("Emitter"));
  s.duration = 1;
  s.bursts = {{0, 3}, {0.5f, 7}};
  // 29 frames end at 0.483 s, just short of the burst at 0.5.
  Advance(world, 29 * kFrame);
  EXPECT_EQ(s.ParticleCount(), 3) << "the burst at 0 fires on the first frame";
  // Now at 31 frames, 0.517 s: 3 + 7 = 10.
  Advance(world, 2 * kFrame);
  EXPECT_EQ(s.ParticleCount(), 10);
  // The second cycle's bursts fall at 1.0 and 1.5 s, and 1.9 stops before a third cycle begins.
  Advance(world, 1.9 - world.clock().time);
  EXPECT_EQ(s.ParticleCount(), 20) << "the second cycle fires both bursts again, once each";

  // Steps that end exactly on a burst's time fire it once, and a burst at the cycle's end belongs to the next one.
  ParticleSystem& exact = AddStill(world.CreateObject("Exact"));
  // Driven by hand with Simulate, because the step has to be 0.25, which a float holds exactly;
  // the world is not stepped again.
  exact.playOnAwake = false;
  exact.duration = 1;
  exact.bursts = {{0.5f, 1}, {1, 100}};
  exact.Play();
  for (int i = 0; i < 8; ++i) exact.Simulate(0.25f);
  // Eight steps make 2 seconds, with the burst at 0.5 firing in both cycles. The 100 of the other
  // burst would show at once if a time equal to the duration were reached.
  EXPECT_EQ(exact.ParticleCount(), 2);
}

TEST_F(ParticlesTest, NothingPassesMaxParticles) {
  ParticleSystem& s = AddStill(world.CreateObject("Emitter"), 1000);
  // Half a second at this rate asks for 500 particles. None dies to make room, so the system stays
  // full and the Emit that follows adds nothing.
  s.maxParticles = 25;
  Advance(world, 0.5);
  EXPECT_EQ(s.ParticleCount(), 25);
  s.Emit(10);
  EXPECT_EQ(s.ParticleCount(), 25);
}

TEST_F(ParticlesTest, ParticlesDieAtTheEndOfTheirLifetime) {
  ParticleSystem& s = AddStill(world.CreateObject("Emitter"));
  s.startLifetime = {0.5f, 0.5f};
  s.Emit(5);
  // 27 frames, inside the life of 0.5 s; the next 6 frames bring the age to 0.55.
  Advance(world, 0.45);
  EXPECT_EQ(s.ParticleCount(), 5);
  Advance(world, 0.1);
  EXPECT_EQ(s.ParticleCount(), 0);
  EXPECT_TRUE(Collect(world, s).batches.empty()) << "no particles, no batch";
}

TEST_F(ParticlesTest, ColourAndSizeFollowTheirLifetimeCurves) {
  ParticleSystem& s = AddStill(world.CreateObject("Emitter"));
  // Keeps the world out of it: the single particle comes from Emit and ages through Simulate
  // alone.
  s.playOnAwake = false;
  s.startLifetime = {2, 2};
  s.startSize = {2, 2};
  s.startColorA = s.startColorB = {1, 1, 0.5f, 1};
  s.colorOverLifetime = Gradient::TwoColor({1, 1, 1, 1}, {1, 0, 0, 0});
  s.sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 3);
  s.blend = EffectBlend::Additive;
  s.soft = false;
  s.Emit(1);
  s.Simulate(0.5f);  // a quarter of its life
  const EffectDrawList list = Collect(world, s);
  ASSERT_EQ(list.batches.size(), 1u);
  const BillboardBatch& batch = list.batches[0];
  EXPECT_EQ(batch.blend, EffectBlend::Additive);
  EXPECT_FALSE(batch.soft);
  ASSERT_EQ(batch.billboards.size(), 1u);
  // The curve runs from 1 to 3, so a quarter of the way it gives 1.5, which multiplies the
  // starting size of 2.
  EXPECT_NEAR(batch.billboards[0].size, 2 * 1.5f, 1e-5f);
  // The gradient at a quarter is (1, 0.75, 0.75, 0.75). Multiplied by the start colour (1, 1, 0.5,
  // 1) it gives (1, 0.75, 0.375, 0.75).
  const glm::vec4 c = batch.billboards[0].color;
  EXPECT_NEAR(c.r, 1, 1e-5f);
  EXPECT_NEAR(c.g, 0.75f, 1e-5f);
  EXPECT_NEAR(c.b, 0.375f, 1e-5f);
  EXPECT_NEAR(c.a, 0.75f, 1e-5f);
}

TEST_F(ParticlesTest, MotionAndSimulationSpaces) {
  // A particle thrown along the emitter's forward at 2 units a second, falling under full gravity.
  auto thrower = [&](const char* name, SimulationSpace space) -> ParticleSystem& {
    SceneObject& o = world.CreateObject(name);
    o.transform().localPosition = {1, 2, 3};
    o.transform().SetEulerAngles({0, 90, 0});  // forward is +X
    ParticleSystem& s = AddStill(o);
    s.playOnAwake = false;
    s.shape = EmitterShape::Cone;
    // No radius and no angle leave nothing random in the start position or direction, so the path
    // can be worked out exactly.
    s.radius = 0;
    s.coneAngle = 0;
    s.startSpeed = {2, 2};
    s.gravityModifier = 1;
    s.simulationSpace = space;
    s.Emit(1);
    // 60 steps of 1/120 make half a second of flight.
    for (int i = 0; i < 60; ++i) s.Simulate(1.f / 120);
    return s;
  };
  // Uses at() so that a system with nothing to draw throws and fails the test instead of reading
  // past the end.
  auto at = [&](const ParticleSystem& s) { return Collect(world, s).batches.at(0).billboards.at(0).position; };
  ParticleSystem& inWorld = thrower("World", SimulationSpace::World);
  ParticleSystem& inLocal = thrower("Local", SimulationSpace::Local);
  // Half a second at speed 2 adds 1 to x, and the fall is 0.5 * 9.81 * 0.25 = 1.23. Stepping it at
  // 1/120 s can be off by about 0.02, which is why y gets the wider tolerance.
  const glm::vec3 expected(1 + 2 * 0.5f, 2 - 0.5f * 9.81f * 0.25f, 3);
  for (ParticleSystem* s : {&inWorld, &inLocal}) {
    const glm::vec3 p = at(*s);
    EXPECT_NEAR(p.x, expected.x, 1e-4f) << s->Object().name;
    EXPECT_NEAR(p.y, expected.y, 0.03f) << s->Object().name << ": stepped gravity is close to exact";
    EXPECT_NEAR(p.z, expected.z, 1e-4f) << s->Object().name;
  }
  // Moved without another Simulate, so a difference in z comes from how the positions are turned
  // into world space when collected.
  inWorld.Object().transform().localPosition += glm::vec3(0, 0, 10);
  inLocal.Object().transform().localPosition += glm::vec3(0, 0, 10);
  EXPECT_NEAR(at(inWorld).z, 3, 1e-4f) << "world-space particles stay where they are";
  EXPECT_NEAR(at(inLocal).z, 13, 1e-4f) << "local-space particles move with the emitter";

  // Drag slows a particle's own velocity but not the constant drift.
  ParticleSystem& drifting = AddStill(world.CreateObject("Drift"));
  drifting.playOnAwake = false;
  drifting.shape = EmitterShape::Cone;
  drifting.coneAngle = 0;
  drifting.radius = 0;
  drifting.startSpeed = {4, 4};
  drifting.drag = 3;
  drifting.constantVelocity = {0, 1, 0};
  drifting.Emit(1);
  for (int i = 0; i < 60; ++i) drifting.Simulate(float(kFrame));
  const Particle& p = drifting.Particles().at(0);
  // After one second the drag leaves 4 * exp(-3) = 0.2. The constant drift of 1 is kept out of the
  // stored velocity; with it the length would be over 1.
  EXPECT_NEAR(glm::length(p.velocity), 4 * std::exp(-3.f), 1e-3f);
  EXPECT_NEAR(p.position.y, 1, 1e-3f);
  // The distance is the integral of the decaying speed, 4 * (1 - exp(-3)) / 3 = 1.27. The
  // tolerance covers the error of stepping it.
  EXPECT_NEAR(p.position.z, 4 * (1 - std::exp(-3.f)) / 3, 0.05f);
}

TEST_F(ParticlesTest, ShapesKeepTheirBounds) {
  struct Case {
    EmitterShape shape;
    const char* name;
  } cases[] = {{EmitterShape::Sphere, "sphere"}, {EmitterShape::Cone, "cone"}, {EmitterShape::Box, "box"}};
  for (const Case& c : cases) {
    SceneObject& o = world.CreateObject(c.name);
    ParticleSystem& s = AddStill(o);
    s.playOnAwake = false;
    s.shape = c.shape;
    s.radius = 0.5f;
    s.coneAngle = 20;
    s.boxSize = {2, 1, 4};
    s.startSpeed = {1, 1};
    // The cap equals the number emitted, so all 400 fit.
    s.maxParticles = 400;
    s.Emit(400);
    // Starts inside out, so the first particle sets both corners.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const Particle& p : s.Particles()) {
      lo = glm::min(lo, p.position);
      hi = glm::max(hi, p.position);
      const glm::vec3 d = glm::normalize(p.velocity);
      switch (c.shape) {
        case EmitterShape::Sphere:
          EXPECT_LE(glm::length(p.position), 0.5f + 1e-5f);
          // Close to the centre the position is too short to give a reliable direction.
          if (glm::length(p.position) > 1e-3f) {
            EXPECT_GT(glm::dot(d, glm::normalize(p.position)), 0.999f) << "a ball emits outward";
          }
          break;
        case EmitterShape::Cone:
          // Cone particles start on a flat disc at the emitter and are then spread by direction.
          EXPECT_NEAR(p.position.z, 0, 1e-6f);
          EXPECT_LE(glm::length(glm::vec2(p.position)), 0.5f + 1e-5f);
          // coneAngle is measured from the axis to the side: every direction stays within 20
          // degrees of +Z, so its z is at least cos(20) = 0.94.
          EXPECT_GE(d.z, std::cos(glm::radians(20.f)) - 1e-5f) << "within the cone's opening";
          break;
        default:
          // The limits are half of boxSize, since the box is centred on the emitter.
          EXPECT_LE(std::abs(p.position.x), 1 + 1e-5f);
          EXPECT_LE(std::abs(p.position.y), 0.5f + 1e-5f);
          EXPECT_LE(std::abs(p.position.z), 2 + 1e-5f);
          EXPECT_EQ(d, glm::vec3(0, 0, 1));
          break;
      }
    }
    // Spread over the shape, not piled in one place.
    EXPECT_GT(hi.x - lo.x, c.shape == EmitterShape::Box ? 1.8f : 0.8f) << c.name;
  }
}

TEST_F(ParticlesTest, StopLetsTheLiveParticlesDie) {
  ParticleSystem& s = AddStill(world.CreateObject("Emitter"), 30);
  s.startLifetime = {1, 1};
  // Past one lifetime births and deaths balance: 30 a second, each living 1 s, keeps about 30
  // alive.
  Advance(world, 1.5);
  const int before = s.ParticleCount();
  EXPECT_NEAR(before, 30, 1.0);
  s.Stop();
  // Stop ends playing at once even though particles are still alive; a one-shot that runs out by
  // itself keeps playing until they are gone.
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_FALSE(s.IsEmitting());
  Advance(world, 0.5);
  EXPECT_GT(s.ParticleCount(), 0);
  EXPECT_LT(s.ParticleCount(), before);
  // 1.05 s after Stop in all, longer than the life of the youngest particle.
  Advance(world, 0.55);
  EXPECT_EQ(s.ParticleCount(), 0);
  s.Play();
  Advance(world, 0.5);
  EXPECT_GT(s.ParticleCount(), 10) << "plays again";
}

TEST_F(ParticlesTest, DeactivatingStopsAndClears) {
  SceneObject& o = world.CreateObject("Emitter");
  ParticleSystem& s = AddStill(o, 30);
  Advance(world, 0.5);
  ASSERT_GT(s.ParticleCount(), 0);
  o.SetActive(false);
  // Cleared right in SetActive, with no step in between.
  EXPECT_EQ(s.ParticleCount(), 0);
  EXPECT_FALSE(s.IsPlaying());
  Advance(world, 0.5);
  EXPECT_EQ(s.ParticleCount(), 0);
  EXPECT_TRUE(Collect(world, s).batches.empty());
  o.SetActive(true);
  EXPECT_TRUE(s.IsPlaying()) << "plays on becoming live again";
  Advance(world, 0.5);
  // 30 * 0.5 = 15, counted from empty: the particles from before do not come back.
  EXPECT_NEAR(s.ParticleCount(), 15, 1.0);
}

TEST_F(ParticlesTest, OneShotFinishesAndRunsItsStopAction) {
  auto oneShot = [&](const char* name, ParticleStopAction action) -> ParticleSystem& {
    ParticleSystem& s = AddStill(world.CreateObject(name));
    s.looping = false;
    s.duration = 0.5f;
    s.bursts = {{0, 5}};
    // Longer than the cycle of 0.5 s, which opens a gap between the end of emission and the death
    // of the last particle at about 0.8 s. The checks at 0.6 and 0.9 s fall on either side of
    // that.
    s.startLifetime = {0.8f, 0.8f};
    s.stopAction = action;
    return s;
  };
  // Held through Ref because one object is destroyed on the way: a Ref then tests false, where a
  // plain reference would dangle.
  Ref<ParticleSystem> kept(oneShot("Kept", ParticleStopAction::None));
  Ref<ParticleSystem> hidden(oneShot("Hidden", ParticleStopAction::Deactivate));
  Ref<ParticleSystem> gone(oneShot("Gone", ParticleStopAction::Destroy));
  Advance(world, 0.6);
  EXPECT_FALSE(kept->IsEmitting()) << "the cycle has ended";
  EXPECT_TRUE(kept->IsPlaying()) << "but its particles still live";
  EXPECT_EQ(gone->ParticleCount(), 5);
  Advance(world, 0.3);
  // The Refs are asserted before use, since going through an empty one would not fail cleanly.
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->IsPlaying());
  EXPECT_TRUE(kept->Object().ActiveSelf());
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(hidden->Object().ActiveSelf());
  EXPECT_FALSE(gone) << "destroyed at the flush of the frame it finished";

  // A looping system destroyed by game code after a second goes with its object.
  ParticleSystem& looping = AddParticleSystem(world.CreateObject("Campfire"), ParticlePreset::Fire);
  Ref<ParticleSystem> fire(looping);
  Destroy(&looping.Object(), 1);
  // Still 0.1 s short of the delayed destruction; the 0.2 s further down carries the world past
  // it.
  Advance(world, 0.9);
  ASSERT_TRUE(fire);
  EXPECT_GT(fire->ParticleCount(), 0);
  // Counted while the fire is still registered. The list is not tied to a world here, so the check
  // compares sizes before and after and assumes no fixed number.
  const size_t sources = EffectSources().size();
  Advance(world, 0.2);
  EXPECT_FALSE(fire);
  EXPECT_EQ(EffectSources().size(), sources - 1) << "it no longer hands the renderer anything";
}

TEST_F(ParticlesTest, TheSameSeedGivesTheSameParticles) {
  auto make = [](World& w, const char* name, glm::vec3 at, uint32_t seed) -> ParticleSystem& {
    SceneObject& o = w.CreateObject(name);
    o.transform().localPosition = at;
    return o.AddComponent<ParticleSystem>([seed](ParticleSystem& s) {
      ApplyPreset(s, ParticlePreset::Smoke);
      // Set after the preset, so the seed passed in is the one that stands whatever ApplyPreset
      // writes.
      s.randomSeed = seed;
    });
  };
  // A second world lets both systems have the same name, place and history while sharing nothing
  // else.
  World other;
  ParticleSystem& a = make(world, "Smoke", {0, 0, 0}, 42);
  ParticleSystem& b = make(other, "Smoke", {0, 0, 0}, 42);
  ParticleSystem& c = make(world, "Smoke", {5, 0, 0}, 43);
  Advance(world, 1.5);
  Advance(other, 1.5);
  ASSERT_EQ(a.ParticleCount(), b.ParticleCount());
  ASSERT_GT(a.ParticleCount(), 0);
  bool differs = false;
  for (size_t i = 0; i < a.Particles().size(); ++i) {
    const Particle &pa = a.Particles()[i], &pb = b.Particles()[i];
    // Exact equality: the same seed and the same steps must repeat to the last bit, not just
    // roughly.
    EXPECT_EQ(pa.position, pb.position);
    EXPECT_EQ(pa.startColor, pb.startColor);
    EXPECT_EQ(pa.lifetime, pb.lifetime);
  }
  for (size_t i = 0; i < std::min(a.Particles().size(), c.Particles().size()); ++i) {
    const Particle &pa = a.Particles()[i], &pc = c.Particles()[i];
    // The shift is the distance between the two emitters. One particle that still differs is
    // enough.
    differs = differs || pa.position + glm::vec3(5, 0, 0) != pc.position;
  }
  EXPECT_TRUE(differs) << "another seed gives other particles";

  // Seed 0 picks one from the object's name and position: two fires side by side differ.
  ParticleSystem& left = make(world, "Fire", {-2, 0, 0}, 0);
  ParticleSystem& right = make(world, "Fire", {2, 0, 0}, 0);
  Advance(world, 0.5);
  ASSERT_FALSE(left.Particles().empty());
  // Compares lifetimes because positions would differ anyway with the emitters 4 units apart.
  EXPECT_NE(left.Particles()[0].lifetime, right.Particles()[0].lifetime);
}

TEST_F(ParticlesTest, PrewarmStartsAsThoughACycleHadRun) {
  ParticleSystem& s = world.CreateObject("Emitter").AddComponent<ParticleSystem>([](ParticleSystem& p) {
    p.rateOverTime = 10;
    p.duration = 3;
    p.startLifetime = {2, 2};
    // Set in the setup function along with the rest, so the values are in place before the system
    // starts playing.
    p.prewarm = true;
  });
  world.Step(kFrame);
  // Ten a second living 2 s gives 20 alive after the 3 s cycle; without prewarm one frame would
  // give hardly any.
  EXPECT_NEAR(s.ParticleCount(), 20, 1.0);
  float oldest = 0;
  for (const Particle& p : s.Particles()) oldest = std::max(oldest, p.age);
  // The ages must be spread as in a real run. Twenty particles all born at once would pass the
  // count but not this.
  EXPECT_GT(oldest, 1.8f);
}

TEST_F(ParticlesTest, PresetsLookTheirPart) {
  struct Case {
    ParticlePreset preset;
    const char* name;
    EffectBlend blend;
    bool looping;
  } cases[] = {
      {ParticlePreset::Fire, "fire", EffectBlend::Additive, true},
      {ParticlePreset::Smoke, "smoke", EffectBlend::Alpha, true},
      {ParticlePreset::Sparks, "sparks", EffectBlend::Additive, false},
      {ParticlePreset::Dust, "dust", EffectBlend::Alpha, false},
      {ParticlePreset::Blood, "blood", EffectBlend::Alpha, false},
  };
  for (const Case& c : cases) {
    ParticleSystem& s = AddParticleSystem(world.CreateObject(c.name), c.preset);
    EXPECT_EQ(s.looping, c.looping) << c.name;
    EXPECT_TRUE(s.IsPlaying()) << c.name;
    // Short enough that the one-shot presets still have live particles to collect.
    Advance(world, 0.1);
    const EffectDrawList list = Collect(world, s);
    ASSERT_EQ(list.batches.size(), 1u) << c.name;
    EXPECT_EQ(list.batches[0].blend, c.blend) << c.name;
    EXPECT_GT(list.batches[0].billboards.size(), 3u) << c.name;
  }
  World fresh;
  ParticleSystem& fire = AddParticleSystem(fresh.CreateObject("Fire"), ParticlePreset::Fire);
  Advance(fresh, 1);
  float mean = 0;
  // Adds up the mean as it goes. With no particles the loop is skipped, the mean stays 0 and the
  // check below fails.
  for (const Particle& p : fire.Particles()) mean += p.position.y / float(fire.ParticleCount());
  EXPECT_GT(mean, 0.3f) << "flames rise";

  // Sparks along the emitter's forward (as a hit effect turned to look along a surface normal), then fall.
  SceneObject& hit = fresh.CreateObject("Hit");
  hit.transform().LookAt({1, 0, 0});
  ParticleSystem& sparks = AddParticleSystem(hit, ParticlePreset::Sparks);
  // One step only, so the directions are looked at before gravity has had time to bend them.
  fresh.Step(kFrame);
  // The emitter faces +X, and 0.7 is about the cosine of 45 degrees, so the sparks stay within
  // roughly that angle of forward.
  for (const Particle& p : sparks.Particles()) EXPECT_GT(glm::normalize(p.velocity).x, 0.7f);
  Advance(fresh, 0.4);
  // Without live particles the loop after this would pass having checked nothing.
  ASSERT_GT(sparks.ParticleCount(), 0);
  for (const Particle& p : sparks.Particles()) EXPECT_LT(p.velocity.y, 0.f) << "falling";
}

TEST_F(ParticlesTest, ScriptsReachOperationsAndFields) {
  ParticleSystem& s = AddStill(world.CreateObject("Emitter"));
  s.playOnAwake = false;
  s.Stop();
  const TypeInfo* type = s.Type();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->name, "ParticleSystem");
  const Value three(3);
  // Arguments go in as a span of Values; a span does not own its data, so the single argument is a
  // named variable.
  world.CallOperation(s, "Emit", std::span<const Value>(&three, 1));
  // Read through the type's field table and compared as text, which checks the name and the
  // conversion together.
  EXPECT_EQ(type->FindField("particleCount")->get(s).ToString(), "3");
  world.CallOperation(s, "Play", {});
  EXPECT_EQ(type->FindField("isPlaying")->get(s).ToString(), "true");
  world.CallOperation(s, "Clear", {});
  // Clear takes away the particles and Stop ends playing, so both fields are back to their idle
  // values.
  world.CallOperation(s, "Stop", {});
  EXPECT_EQ(type->FindField("particleCount")->get(s).ToString(), "0");
  EXPECT_EQ(type->FindField("isPlaying")->get(s).ToString(), "false");
  s.bursts = {{0.25f, 4}};
  EXPECT_EQ(type->FindField("bursts")->get(s).ToString(), "[{time: 0.25, count: 4}]");
  // The default curve is a single key of value 1, which leaves the size unchanged over life.
  EXPECT_EQ(type->FindField("sizeOverLifetime")->get(s).ToString(),
            "{keys: [{time: 0, value: 1, inTangent: 0, outTangent: 0, autoTangents: true}], interpolation: 1}");
}

TEST_F(ParticlesTest, AlphaSpotsAreDrawnFarToNear) {
  SceneObject& eye = world.CreateObject("Eye");
  // The order depends on where the viewer is, so a main camera must exist before the list is
  // collected.
  eye.AddComponent<Camera>();
  eye.transform().localPosition = {0, 0, -10};
  ParticleSystem& s = AddStill(world.CreateObject("Emitter"));
  s.playOnAwake = false;
  s.shape = EmitterShape::Box;
  // Depth alone: the spots lie on the camera's axis between z = -4 and 4, so a larger z is always
  // farther from the eye at -10.
  s.boxSize = {0, 0, 8};
  s.Emit(30);
  const EffectDrawList list = Collect(world, s);
  const std::vector<Billboard>& b = list.batches.at(0).billboards;
  // Farther spots come first so that nearer ones blend over them. Equal depths may come in either
  // order.
  for (size_t i = 1; i < b.size(); ++i) EXPECT_GE(b[i - 1].position.z, b[i].position.z);

  World elsewhere;
  EXPECT_TRUE(Collect(elsewhere, s).batches.empty()) << "a source adds items only for its own world";
}

}  // namespace
