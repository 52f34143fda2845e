// Brakmoor's hazards as content builds them, on headless worlds: the fire ball template (its tag, layer, body,
// sphere, removal time, sound, light and embers), its sound clip, a thrown fire ball hurting the survivor once per
// entry, and the island's cacti stinging her while she pushes against one.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cmath>
#include <memory>

#include "content/brakmoor_fire.h"
#include "content/brakmoor_island.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/lighting.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"
#include "survival/player/hazards.h"
#include "survival/player/vitals.h"

using namespace veloria;

namespace {

/// A headless world with physics and audio, stepped one physics step (0.02 s) a frame.
struct HazardWorld {
  PhysicsSystem physics;  // before the world: the world's teardown still reaches them
  NavigationSystem navigation;
  AudioSystem audio{true};
  World world;

  // The systems are registered and the services point at them before a test creates its first
  // object, so components find them from the start.
  HazardWorld() {
    Log::SetEchoToStderr(false);
    world.AddSystem(&navigation);
    world.AddSystem(&physics);
    world.AddSystem(&audio);
    world.Services().navigation = &navigation;
    world.Services().physics = &physics;
    world.Services().audio = &audio;
    world.Services().headless = true;
  }
  ~HazardWorld() { world.Clear(); }
  // Fifty frames make one second of game time: 60 frames are 1.2 s.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(0.02);
  }
};

// The survivor: tagged "Player", her capsule, a reach volume and her vitals (health 100, fire damage 9).
PlayerNeeds& MakeSurvivor(World& world, const glm::vec3& at) {
  world.BeginBuild();
  SceneObject& survivor = world.CreateObject("Survivor");
  survivor.tag = "Player";
  survivor.transform().localPosition = at;
  survivor.AddComponent<CharacterController>();
  // The reach volume is a second collider around her body, under another tag. A fire ball that
  // counted it as well as her capsule would take 18 health instead of 9.
  SceneObject& reach = world.CreateObject("ReachVolume", &survivor);
  reach.tag = "ItemTrigger";
  reach.transform().localPosition = {0, 1, 0};
  reach.AddComponent<SphereCollider>([](SphereCollider& c) {
    c.isTrigger = true;
    c.radius = 1;
  });
  PlayerNeeds& needs = survivor.AddComponent<PlayerNeeds>([](PlayerNeeds& p) {
    p.health.startValue = 100;
    p.FireDamage = 9;
  });
  world.EndBuild();
  return needs;
}

TEST(BrakmoorFire, TheTemplateIsAGlowingTaggedBallOnALightBodyUnderGravity) {
  HazardWorld h;
  // The Ref turns false once the object is destroyed, which the last check uses. The plain
  // pointers taken below have no such guard and may be read only while the ball exists.
  const Ref<SceneObject> fire(h.world.Instantiate("Fire", {0, 20, 0}));
  ASSERT_TRUE(fire);
  EXPECT_EQ(fire->tag, "Fire");
  int objects = 0;
  // The world holds nothing but the ball, so this walk over its objects visits just the ball and
  // its children.
  h.world.ForEachObject([&](SceneObject& o) {
    ++objects;
    EXPECT_EQ(o.layer, brakmoor::kFireLayer) << o.name;
    return true;
  });
  EXPECT_GE(objects, 4) << "the ball, its core and shell, its light and its embers";

  const RigidBody* body = fire->GetComponent<RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(body->useGravity);
  EXPECT_LE(body->mass, 1.f);
  const SphereCollider* sphere = fire->GetComponent<SphereCollider>();
  ASSERT_NE(sphere, nullptr);
  EXPECT_FALSE(sphere->isTrigger) << "solid";
  EXPECT_EQ(sphere->AttachedBody(), body);
  EXPECT_EQ(fire->GetComponents<Collider>().size(), 1u);
  const Fire* projectile = fire->GetComponent<Fire>();
  ASSERT_NE(projectile, nullptr);
  EXPECT_EQ(projectile->ObjectDestroyTime, 10);
  const AudioEmitter* emitter = fire->GetComponent<AudioEmitter>();
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->ClipName(), "fire_whoosh");

  // Light and glow: a point light, an unlit core, a shell that glows by itself.
  const Light* light = fire->GetComponentInChildren<Light>();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->type, LightType::Point);
  // The two flags are gathered across objects because the core and the shell are separate ones.
  // The shell has to be both emissive and transparent on the same material.
  bool unlitCore = false, glowingShell = false;
  h.world.ForEachObject([&](SceneObject& o) {
    if (const MeshRenderer* r = o.GetComponent<MeshRenderer>(); r && r->material) {
      unlitCore |= r->material->unlit;
      glowingShell |= r->material->emission.r > 0.5f && r->material->transparent;
    }
    return true;
  });
  EXPECT_TRUE(unlitCore);
  EXPECT_TRUE(glowingShell);

  // In 0.6 s a free fall under 9.81 m/s² covers about 1.77 m, so the 1.5 m asked for below leaves
  // some room for drag and stepping.
  h.Frames(30);
  ASSERT_TRUE(fire);
  EXPECT_EQ(projectile->arrowAudio.Get(), emitter);
  EXPECT_FALSE(emitter->IsPlaying()) << "its sound is not played";
  EXPECT_LT(fire->transform().Position().y, 20 - 1.5f) << "it falls";
  const ParticleSystem* embers = fire->GetComponentInChildren<ParticleSystem>();
  ASSERT_NE(embers, nullptr);
  EXPECT_EQ(embers->simulationSpace, SimulationSpace::World) << "embers stay behind as a trail";
  EXPECT_GT(embers->ParticleCount(), 5);

  // Ten seconds on top of the 0.6 s already run, which takes the ball past its removal time with
  // frames to spare.
  h.Frames(10 * 50);
  EXPECT_FALSE(fire) << "removed after its 10 seconds";
}

TEST(BrakmoorFire, ItsSoundIsTheSameCracklingWhooshEveryTime) {
  const ClipPtr a = MakeFireClip(), b = MakeFireClip();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "fire_whoosh");
  EXPECT_EQ(a->Channels(), 1);
  EXPECT_NEAR(a->LengthSeconds(), 0.9, 0.01);
  // Two separately made clips are compared sample by sample, so any noise in the sound has to come
  // from a fixed seed.
  EXPECT_EQ(a->pcm.samples, b->pcm.samples);
  float peak = 0, middle = 0;
  for (size_t i = 0; i < a->pcm.samples.size(); ++i) {
    peak = std::max(peak, std::fabs(a->pcm.samples[i]));
    // Looks at the middle fifth alone, about 0.36 s to 0.54 s of the 0.9 s clip, so that a loud
    // start or end cannot hide a silent middle.
    if (i > a->pcm.samples.size() * 2 / 5 && i < a->pcm.samples.size() * 3 / 5)
      middle = std::max(middle, std::fabs(a->pcm.samples[i]));
  }
  EXPECT_LT(peak, 1.f);
  EXPECT_GT(middle, 0.2f) << "loudest in its middle, not silent";
  EXPECT_LT(std::fabs(a->pcm.samples.front()), 1e-3f) << "faded in";
  EXPECT_LT(std::fabs(a->pcm.samples.back()), 1e-3f) << "faded out";
}

// The ball starts 6 m away at hand height and is thrown towards a target placed at the survivor's
// chest. Contact may last many physics steps, yet it must cost her 9 health once: 100, then 91,
// then 82.
TEST(BrakmoorFire, AThrownFireBallHurtsTheSurvivorOncePerEntry) {
  HazardWorld h;
  PlayerNeeds& needs = MakeSurvivor(h.world, {0, 0, 0});
  h.world.BeginBuild();
  SceneObject& evil = h.world.CreateObject("EvilEnemy");
  SceneObject& hand = h.world.CreateObject("FireHand", &evil);
  hand.transform().localPosition = {0, 1.4f, 6};
  SceneObject& target = h.world.CreateObject("FireAttackPos");
  target.tag = "FireAttackPos";
  target.transform().localPosition = {0, 1.2f, 0};
  EvilAttack& thrower = evil.AddComponent<EvilAttack>([&](EvilAttack& e) {
    e.Weapon = hand;
    e.FireTemplate = TemplateRef("Fire");
  });
  h.world.EndBuild();
  // One frame lets the new components start before the first throw.
  h.Frames(1);
  thrower.OnAttack();
  // 1.2 s is enough for the ball to reach her and is far below its 10 s removal time, so damage
  // repeated during a contact would show up in the health.
  h.Frames(60);
  EXPECT_FLOAT_EQ(needs.health.currentValue, 91) << "one hit of her FireDamage";
  thrower.OnAttack();
  h.Frames(60);
  EXPECT_FLOAT_EQ(needs.health.currentValue, 82) << "a second ball, a second hit";
}

TEST(BrakmoorIslandCacti, EachStingsTheSurvivorWhileSheTouchesIt) {
  HazardWorld h;
  h.world.BeginBuild();
  const BrakmoorIsland island = BuildBrakmoorIsland(h.world);
  h.world.EndBuild();
  ASSERT_EQ(island.cacti.size(), 18u);
  for (const Ref<SceneObject>& c : island.cacti) {
    const Cactus* cactus = c->GetComponent<Cactus>();
    ASSERT_NE(cactus, nullptr);
    EXPECT_EQ(cactus->damage, 5);
    EXPECT_EQ(cactus->damageRate, 1);
  }
  h.Frames(1);  // the cacti start: their first passes
  // Taken just after the first passes, so later passes are expected at whole seconds from here.
  const double start = h.world.clock().time;

  // She stands 0.4 m off the broad side of a cactus, then keeps walking into it.
  SceneObject& cactus = *island.cacti[3];
  const float scale = cactus.transform().localScale.x;
  const glm::vec3 side = cactus.transform().TransformDirection({0, 0, 1});
  // Only the first term grows with the cactus: the distance from its centre is 1.05 m at scale 1
  // and 1.35 m at scale 2. The height is then sampled at the new spot, so that she starts on the
  // ground there.
  glm::vec3 at = cactus.transform().Position() + side * (0.3f * scale + 0.35f + 0.4f);
  at.y = island.ground->SampleHeight(at.x, at.z);
  PlayerNeeds& needs = MakeSurvivor(h.world, at);
  CharacterController& body = *needs.GetComponent<CharacterController>();
  std::vector<double> stings;
  float last = 100;
  // The window covers the passes at 1, 2, 3 and 4 seconds and closes half a second before the
  // fifth, hence the upper limit of four stings.
  while (h.world.clock().time < start + 4.5) {
    // 0.04 m a frame is 2 m/s, so the 0.4 m gap closes in about ten frames, well before the pass
    // at one second. The small downward part keeps her on the ground as she walks.
    body.Move(-side * 0.04f + glm::vec3(0, -0.05f, 0));
    h.Frames(1);
    if (needs.health.currentValue < last) {
      stings.push_back(h.world.clock().time);
      // Compared frame by frame: two stings landing in the same frame would show as a drop of 10
      // and fail.
      EXPECT_FLOAT_EQ(last - needs.health.currentValue, 5);
      last = needs.health.currentValue;
    }
  }
  ASSERT_GE(stings.size(), 3u) << "stung while she pushes against it";
  ASSERT_LE(stings.size(), 4u);
  // A sting is timed at the end of its frame, so the gaps may be off by one step of 0.02 s; the
  // extra 0.001 absorbs floating-point error.
  for (size_t k = 1; k < stings.size(); ++k) EXPECT_NEAR(stings[k] - stings[k - 1], 1.0, 0.021);
  EXPECT_NEAR(stings[0], start + 1, 0.021) << "not at once on touching: at the cactus's next pass";
}

}  // namespace
