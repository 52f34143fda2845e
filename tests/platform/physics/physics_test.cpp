// The physics world on worlds stepped by hand, one 0.02 s physics step per frame: falling against the analytic
// value, the force modes, kinematic switching, trigger and contact calls through every way a pair can end, hit
// zones on child objects, casts with layers and triggers, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

using namespace veloria;

namespace {

constexpr double kStep = 0.02;

// Counts the trigger and contact calls it hears, and remembers the order of calls across listeners.
class Listener : public Behaviour {
 public:
  int enters = 0, exits = 0, begins = 0, ends = 0;
  std::string lastOther;
  Contact lastContact;
  std::vector<std::string>* journal = nullptr;
  std::function<void(Collider&)> onEnter;
  void Note(const std::string& what) {
    if (journal) journal->push_back(Object().name + ":" + what);
  }
  void OnTriggerEnter(Collider& other) override {
    ++enters;
    lastOther = other.Object().name;
    Note("enter " + other.Object().name);
    if (onEnter) onEnter(other);
  }
  void OnTriggerExit(Collider& other) override {
    ++exits;
    Note("exit " + other.Object().name);
  }
  void OnContactBegin(Contact& c) override {
    ++begins;
    lastContact = c;
    Note("begin");
  }
  void OnContactEnd(Contact&) override {
    ++ends;
    Note("end");
  }
  void OnDestroy() override { Note("destroy"); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    world.AddSystem(&physics);
    world.Services().physics = &physics;
    m_sub = Log::Subscribe([this](const LogEntry& e) {
      if (e.level == LogLevel::Warning) warnings.push_back(e.text);
    });
  }
  void TearDown() override {
    Log::Unsubscribe(m_sub);
    world.Clear();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(kStep);
  }
  SceneObject& Box(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1), bool trigger = false,
                   SceneObject* parent = nullptr) {
    SceneObject& o = world.CreateObject(name, parent);
    o.transform().localPosition = pos;
    o.AddComponent<BoxCollider>([&](BoxCollider& b) {
      b.size = size;
      b.isTrigger = trigger;
    });
    return o;
  }
  RigidBody& Body(SceneObject& o, bool gravity = true, bool kinematic = false) {
    return o.AddComponent<RigidBody>([&](RigidBody& b) {
      b.useGravity = gravity;
      b.isKinematic = kinematic;
    });
  }
  bool Warned(const std::string& part) const {
    for (const std::string& w : warnings)
      if (w.find(part) != std::string::npos) return true;
    return false;
  }

  PhysicsSystem physics;  // before the world: the world's teardown still reaches it
  World world;
  std::vector<std::string> warnings;

 private:
  LogSubscription m_sub = 0;
};

TEST_F(PhysicsTest, FallsUnderGravityAsTheStepRuleAndTheAnalyticValueSay) {
  SceneObject& ball = world.CreateObject("Ball");
  ball.transform().localPosition = {0, 100, 0};
  ball.AddComponent<SphereCollider>();
  RigidBody& body = Body(ball);
  const int n = 50;  // one second
  Steps(n);
  const double g = 9.81, t = n * kStep;
  // Semi-implicit Euler: v += g dt, then x += v dt, so x = x0 - g dt² n(n + 1) / 2 exactly.
  const double discrete = 100 - g * kStep * kStep * n * (n + 1) / 2;
  EXPECT_NEAR(ball.transform().Position().y, discrete, 1e-3);
  // Within the step rule's known bias of the analytic 100 - g t² / 2.
  EXPECT_NEAR(ball.transform().Position().y, 100 - g * t * t / 2, g * t * kStep / 2 + 1e-3);
  EXPECT_NEAR(body.Velocity().y, -g * t, 1e-3);
  EXPECT_FLOAT_EQ(ball.transform().Position().x, 0);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float expected;  // velocity along x after one step, from 10 N (or its counterpart) on 2 kg
  } cases[] = {
      {ForceMode::Force, 10.f / 2 * 0.02f},
      {ForceMode::Acceleration, 10.f * 0.02f},
      {ForceMode::Impulse, 10.f / 2},
      {ForceMode::VelocityChange, 10.f},
  };
  for (const Case& c : cases) {
    SceneObject& o = world.CreateObject("Puck");
    o.AddComponent<SphereCollider>();
    RigidBody& b = Body(o, false);
    b.mass = 2;
    Steps(1);
    b.AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(b.Velocity().x, c.expected, 1e-4) << int(c.mode);
    // A one-step force does not carry on into the next step.
    Steps(1);
    EXPECT_NEAR(b.Velocity().x, c.expected, 1e-4) << int(c.mode);
    Destroy(&o);
    Steps(1);
  }
}

TEST_F(PhysicsTest, SwitchingToKinematicKeepsThePoseAndThenFollowsTheTransform) {
  SceneObject& arrow = Box("Arrow", {0, 10, 0}, {0.1f, 0.1f, 1});
  RigidBody& body = Body(arrow);
  body.SetVelocity({5, 0, 0});
  Steps(10);
  const glm::vec3 at = arrow.transform().Position();
  ASSERT_GT(at.x, 0.5f);
  body.isKinematic = true;
  Steps(10);
  EXPECT_EQ(arrow.transform().Position(), at);
  EXPECT_EQ(body.Velocity(), glm::vec3(0));
  // Stuck into something that moves: the arrow goes along with it.
  SceneObject& target = world.CreateObject("Target");
  target.transform().localPosition = at;
  arrow.transform().SetParent(&target.transform());
  target.transform().localPosition += glm::vec3(0, 0, 3);
  Steps(2);
  EXPECT_NEAR(arrow.transform().Position().z, at.z + 3, 1e-5);
  RaycastHit hit;
  ASSERT_TRUE(Raycast(world, {at + glm::vec3(0, 5, 3), {0, -1, 0}}, 10, &hit));
  EXPECT_EQ(hit.Object(), &arrow);
}

TEST_F(PhysicsTest, ABoxComesToRestOnTerrainWithOneContact) {
  auto field = std::make_shared<HeightField>();
  field->columns = field->rows = 11;
  field->cellSize = 2;
  field->origin = {-10, 0, -10};
  field->heights.assign(121, 1.5f);
  SceneObject& ground = world.CreateObject("Ground");
  ground.AddComponent<TerrainCollider>([&](TerrainCollider& t) { t.heightField = field; });
  SceneObject& box = Box("Crate", {0, 4, 0});
  Body(box);
  Listener& l = box.AddComponent<Listener>();
  Steps(150);
  EXPECT_NEAR(box.transform().Position().y, 2.0f, 0.05f);  // half its size above the terrain at 1.5
  EXPECT_EQ(l.begins, 1);
  EXPECT_EQ(l.ends, 0);
  EXPECT_EQ(l.lastContact.Object(), &ground);
  EXPECT_GT(l.lastContact.normal.y, 0.9f);  // from the ground toward the box
  EXPECT_GT(l.lastContact.impulse.y, 0.f);
  RaycastHit hit;
  ASSERT_TRUE(Raycast(world, {{3, 10, 3}, {0, -1, 0}}, 20, &hit));
  EXPECT_EQ(hit.Object(), &ground);
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-4);
  EXPECT_NEAR(hit.distance, 8.5f, 1e-4);
  // Destroyed while resting: the contact ends once, before its OnDestroy.
  std::vector<std::string> journal;
  l.journal = &journal;
  Destroy(&box);
  Steps(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"Crate:end", "Crate:destroy"}));
}

// Every way an overlap ends: each gives exactly one enter and one exit on both sides.
TEST_F(PhysicsTest, TriggerEntersAndExitsExactlyOnceHoweverTheOverlapEnds) {
  Layers::SetName(9, "TestSolo");
  struct Way {
    const char* name;
    std::function<void(SceneObject& zone, SceneObject& mover)> end;
  } ways[] = {
      {"moved apart", [](SceneObject&, SceneObject& m) { m.transform().localPosition = {20, 0, 0}; }},
      {"trigger disabled", [](SceneObject& z, SceneObject&) { z.GetComponent<Collider>()->SetEnabled(false); }},
      {"mover collider disabled", [](SceneObject&, SceneObject& m) { m.GetComponent<Collider>()->SetEnabled(false); }},
      {"trigger deactivated", [](SceneObject& z, SceneObject&) { z.SetActive(false); }},
      {"mover deactivated", [](SceneObject&, SceneObject& m) { m.SetActive(false); }},
      {"trigger destroyed", [](SceneObject& z, SceneObject&) { Destroy(&z); }},
      {"mover destroyed", [](SceneObject&, SceneObject& m) { Destroy(&m); }},
      {"trigger made solid", [](SceneObject& z, SceneObject&) { z.GetComponent<Collider>()->isTrigger = false; }},
      {"mover body removed", [](SceneObject&, SceneObject& m) { Destroy(m.GetComponent<RigidBody>()); }},
      {"layer that does not collide",
       [this](SceneObject&, SceneObject& m) {
         physics.SetLayerCollision(9, 0, false);
         m.layer = 9;
       }},
  };
  for (const Way& way : ways) {
    physics.SetLayerCollision(9, 0, true);
    std::vector<std::string> journal;
    SceneObject& zone = Box("Zone", {0, 0, 0}, glm::vec3(2), true);
    Listener& zl = zone.AddComponent<Listener>([&](Listener& l) { l.journal = &journal; });
    SceneObject& mover = Box("Mover", {5, 0, 0});
    Body(mover, false, true);
    Listener& ml = mover.AddComponent<Listener>([&](Listener& l) { l.journal = &journal; });
    Steps(1);
    mover.transform().localPosition = {0.5f, 0, 0};
    Steps(3);
    EXPECT_EQ(zl.enters, 1) << way.name;
    EXPECT_EQ(ml.enters, 1) << way.name;
    EXPECT_EQ(physics.TriggerPairCount(), 1u) << way.name;
    Ref<Listener> zref(zl), mref(ml);
    Ref<SceneObject> zoneRef(zone), moverRef(mover);
    way.end(zone, mover);
    Steps(3);
    EXPECT_EQ(physics.TriggerPairCount(), 0u) << way.name;
    const std::vector<std::string> exits = {"Zone:exit Mover", "Mover:exit Zone"};
    int zoneExits = 0, moverExits = 0;
    size_t firstDestroy = journal.size(), lastExit = 0;
    for (size_t i = 0; i < journal.size(); ++i) {
      if (journal[i] == exits[0]) ++zoneExits, lastExit = i;
      if (journal[i] == exits[1]) ++moverExits, lastExit = i;
      if (journal[i].ends_with(":destroy") && firstDestroy == journal.size()) firstDestroy = i;
    }
    EXPECT_EQ(zoneExits, 1) << way.name;
    EXPECT_EQ(moverExits, 1) << way.name;
    if (firstDestroy < journal.size()) {
      EXPECT_LT(lastExit, firstDestroy) << way.name << ": exit before OnDestroy";
    }
    // Nothing enters again while the ended state lasts.
    Steps(3);
    if (zref) {
      EXPECT_EQ(zref->enters, 1) << way.name;
    }
    if (mref) {
      EXPECT_EQ(mref->enters, 1) << way.name;
    }
    if (zoneRef) Destroy(zoneRef.Get());
    if (moverRef) Destroy(moverRef.Get());
    Steps(1);
    EXPECT_EQ(physics.TriggerPairCount(), 0u) << way.name;
  }
  physics.SetLayerCollision(9, 0, true);
}

TEST_F(PhysicsTest, ADeactivatedTriggerEntersAgainWhenItComesBack) {
  SceneObject& zone = Box("Zone", {0, 0, 0}, glm::vec3(2), true);
  Listener& zl = zone.AddComponent<Listener>();
  SceneObject& mover = Box("Mover", {0.5f, 0, 0});
  Body(mover, false, true);
  Steps(2);
  zone.SetActive(false);
  Steps(2);
  zone.SetActive(true);
  Steps(2);
  EXPECT_EQ(zl.enters, 2);
  EXPECT_EQ(zl.exits, 1);
}

// A weapon's trigger on a kinematic body of its own, put away and taken out again inside a static trigger volume
// (the survivor's), enters once each time it comes out.
TEST_F(PhysicsTest, ATriggerSwitchedOffAndOnOnItsOwnBodyEntersAgain) {
  SceneObject& zone = Box("Zone", {0, 0, 0}, glm::vec3(2), true);
  Listener& zl = zone.AddComponent<Listener>();
  SceneObject& weapon = Box("Weapon", {0.5f, 0, 0}, glm::vec3(0.3f), true);
  Body(weapon, false, true);
  Collider& blade = *weapon.GetComponent<Collider>();
  Steps(2);
  EXPECT_EQ(zl.enters, 1);
  for (int round = 1; round <= 3; ++round) {
    blade.SetEnabled(false);
    Steps(2);
    EXPECT_EQ(zl.exits, round);
    blade.SetEnabled(true);
    weapon.transform().localPosition.x += 0.01f;
    Steps(2);
    EXPECT_EQ(zl.enters, round + 1) << "round " << round;
  }
}

TEST_F(PhysicsTest, StaticCollidersNeverPairWithEachOther) {
  Box("Wall", {0, 0, 0}, glm::vec3(4));
  SceneObject& zone = Box("Zone", {0, 0, 0}, glm::vec3(2), true);
  Listener& zl = zone.AddComponent<Listener>();
  Steps(3);
  EXPECT_EQ(zl.enters, 0);
  EXPECT_EQ(physics.TriggerPairCount(), 0u);
}

// A sword on an animated hand bone of a moving character enters a creature's child hit zone: the zone's own
// behaviour and the creature (its body's object) hear of it, once per entry.
TEST_F(PhysicsTest, AToolOnAMovingChildEntersAChildHitZone) {
  SceneObject& survivor = world.CreateObject("Survivor");
  Body(survivor, false, true);
  SceneObject& hand = world.CreateObject("Hand", &survivor);
  hand.transform().localPosition = {0, 1, 0};
  SceneObject& sword = Box("Sword", {0, 0, 0.5f}, {0.1f, 0.1f, 1}, false, &hand);

  SceneObject& creature = world.CreateObject("Creature");
  creature.transform().localPosition = {0, 0, 3};
  Body(creature, false, true);
  Listener& creatureEars = creature.AddComponent<Listener>();
  SceneObject& head = Box("NPCHead", {0, 1, 0}, glm::vec3(0.6f), true, &creature);
  Listener& headEars = head.AddComponent<Listener>();
  Steps(2);
  EXPECT_EQ(headEars.enters, 0);
  // The hand swings forward by its own transform (as an animation would move it).
  for (int i = 0; i < 10; ++i) {
    hand.transform().localPosition.z += 0.2f;
    Steps(1);
  }
  EXPECT_EQ(headEars.enters, 1);
  EXPECT_EQ(headEars.lastOther, "Sword");
  EXPECT_EQ(creatureEars.enters, 1);
  // Staying inside does not enter again; leaving and coming back does.
  Steps(5);
  EXPECT_EQ(headEars.enters, 1);
  hand.transform().localPosition.z = 0;
  Steps(2);
  EXPECT_EQ(headEars.exits, 1);
  hand.transform().localPosition.z = 2;
  Steps(2);
  EXPECT_EQ(headEars.enters, 2);
  (void)sword;
}

TEST_F(PhysicsTest, CallbacksMayDestroyAndSpawn) {
  SceneObject& zone = Box("Zone", {0, 0, 0}, glm::vec3(2), true);
  int spawned = 0;
  zone.AddComponent<Listener>([&](Listener& l) {
    l.onEnter = [&](Collider& other) {
      Destroy(&other.Object());
      SceneObject& o = Box("Spawned" + std::to_string(spawned++), {0, 0, 0});
      Body(o, false, true);
    };
  });
  SceneObject& first = Box("First", {0, 0, 0});
  Body(first, false, true);
  Steps(4);
  // Each spawn lands inside the zone and is destroyed on its own entry, one a step.
  EXPECT_GE(spawned, 2);
  EXPECT_EQ(world.Find("First"), nullptr);
}

TEST_F(PhysicsTest, CastsRespectLayersAndSkipTriggersUnlessAsked) {
  Layers::SetName(8, "TestTargets");
  SceneObject& zone = Box("Zone", {0, 0, 2}, glm::vec3(1), true);
  SceneObject& near = Box("Near", {0, 0, 5});
  near.layer = 8;
  SceneObject& far = Box("Far", {0, 0, 10});
  SceneObject& hidden = Box("Hidden", {0, 0, 15});
  hidden.layer = Layers::kIgnoreRaycast;
  Steps(1);
  const Ray ray{{0, 0, 0}, {0, 0, 1}};
  struct Case {
    LayerMask mask;
    QueryTriggers triggers;
    const SceneObject* expected;
    float distance;
  } cases[] = {
      {Layers::DefaultRaycastLayers(), QueryTriggers::Ignore, &near, 4.5f},
      {Layers::DefaultRaycastLayers(), QueryTriggers::Collide, &zone, 1.5f},
      {LayerMask::GetMask({"Default"}), QueryTriggers::Ignore, &far, 9.5f},
      {LayerMask::GetMask({"TestTargets"}), QueryTriggers::Ignore, &near, 4.5f},
      {LayerMask::Of(Layers::kIgnoreRaycast), QueryTriggers::Ignore, &hidden, 14.5f},
      {LayerMask::None(), QueryTriggers::Collide, nullptr, 0},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool got = Raycast(world, ray, 100, &hit, c.mask, c.triggers);
    EXPECT_EQ(got, c.expected != nullptr);
    if (!got || !c.expected) continue;
    EXPECT_EQ(hit.Object(), c.expected) << c.expected->name;
    EXPECT_NEAR(hit.distance, c.distance, 1e-4);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4);
  }
  // All hits, nearest first; the default layers leave out the hidden box.
  std::vector<RaycastHit> all = RaycastAll(world, ray, 100, Layers::DefaultRaycastLayers(), QueryTriggers::Collide);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].Object(), &zone);
  EXPECT_EQ(all[1].Object(), &near);
  EXPECT_EQ(all[2].Object(), &far);
  // Too short a ray, a line cast, a sphere cast and overlaps.
  EXPECT_FALSE(Raycast(world, ray, 4, nullptr));
  RaycastHit hit;
  EXPECT_TRUE(Linecast(world, {0, 0, 0}, {0, 0, 6}, &hit));
  EXPECT_EQ(hit.Object(), &near);
  EXPECT_TRUE(SphereCast(world, {{0.9f, 0, 0}, {0, 0, 1}}, 0.5f, 100, &hit));
  EXPECT_EQ(hit.Object(), &near);
  EXPECT_NEAR(hit.distance, 4.2f, 0.05f);  // it meets the box's edge at x 0.5
  std::vector<Collider*> inside = OverlapSphere(world, {0, 0, 5}, 0.2f);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(&inside[0]->Object(), &near);
  EXPECT_TRUE(OverlapSphere(world, {0, 0, 2}, 0.2f).empty());
  EXPECT_EQ(OverlapSphere(world, {0, 0, 2}, 0.2f, LayerMask::All(), QueryTriggers::Collide).size(), 1u);
  EXPECT_EQ(OverlapBox(world, {0, 0, 7.5f}, {0.5f, 0.5f, 3}).size(), 2u);
}

// The closest-hit ray (scenery through its own tree, movers aside) agrees with the nearest of all hits (every
// object through the simulation's broadphase) on a cluttered scene of boxes, balls, capsules, triggers, scenery
// that has moved and bodies, ray after random ray.
TEST_F(PhysicsTest, ClosestRayAgreesWithTheNearestOfAllHits) {
  // Few movers are tried one by one, many through the broadphase: one case each.
  for (int bodyEvery : {17, 3}) {
    world.Clear();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> xz(-30, 30), size(0.3f, 3), unit(-1, 1);
    std::vector<SceneObject*> doors;
    for (int i = 0; i < 400; ++i) {
      SceneObject& o = world.CreateObject("Thing" + std::to_string(i));
      o.transform().localPosition = {xz(rng), size(rng), xz(rng)};
      o.transform().localRotation = glm::normalize(glm::quat(unit(rng), unit(rng), unit(rng), unit(rng)));
      switch (i % 5) {
        case 0: o.AddComponent<SphereCollider>([&](SphereCollider& c) { c.radius = size(rng) / 2; }); break;
        case 1: o.AddComponent<CapsuleCollider>([&](CapsuleCollider& c) { c.radius = size(rng) / 3; }); break;
        case 2:
          o.AddComponent<BoxCollider>([&](BoxCollider& c) {
            c.size = {size(rng), size(rng), size(rng)};
            c.isTrigger = true;
          });
          break;
        default: o.AddComponent<BoxCollider>([&](BoxCollider& c) { c.size = {size(rng), size(rng), size(rng)}; });
      }
      if (i % bodyEvery == 0) Body(o, false);
      if (i % 23 == 0) doors.push_back(&o);
    }
    Steps(1);
    for (SceneObject* d : doors) d->transform().localPosition.y += 1;  // scenery that moves joins the movers
    Steps(1);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
      const Ray ray{{xz(rng), size(rng), xz(rng)}, glm::normalize(glm::vec3(unit(rng), unit(rng) * 0.3f, unit(rng)))};
      for (QueryTriggers q : {QueryTriggers::Ignore, QueryTriggers::Collide}) {
        RaycastHit closest;
        const bool got = Raycast(world, ray, 40, &closest, LayerMask::All(), q);
        const std::vector<RaycastHit> all = RaycastAll(world, ray, 40, LayerMask::All(), q);
        ASSERT_EQ(got, !all.empty()) << "ray " << i;
        if (!got) continue;
        ++hits;
        EXPECT_NEAR(closest.distance, all.front().distance, 1e-3) << "ray " << i;
        if (std::abs(closest.distance - all.front().distance) < 1e-4f) continue;  // a tie may name either
        EXPECT_EQ(closest.Object(), all.front().Object()) << "ray " << i;
      }
    }
    EXPECT_GT(hits, 1000) << bodyEvery;
  }
}

TEST_F(PhysicsTest, ScreenCentreRayRunsAlongTheCameraForward) {
  SceneObject& cam = world.CreateObject("Camera");
  cam.transform().localPosition = {0, 2, -10};
  cam.transform().LookAt({0, 2, 0});
  Camera& camera = cam.AddComponent<Camera>();
  SceneObject& target = Box("Target", {0, 2, 0});
  Box("Aside", {3, 2, 0});
  Steps(1);
  const Ray centre = ScreenPointToRay(camera, {1280 / 2, 720 / 2}, 1280, 720);
  EXPECT_NEAR(glm::dot(centre.direction, cam.transform().Forward()), 1, 1e-5);
  RaycastHit hit;
  ASSERT_TRUE(Raycast(world, centre, 100, &hit));
  EXPECT_EQ(hit.Object(), &target);
  EXPECT_NEAR(hit.point.z, -0.5f, 1e-3);
  // A point to the right of the centre leans right; the viewport form agrees with the pixel form.
  const Ray right = ScreenPointToRay(camera, {1280, 720 / 2}, 1280, 720);
  EXPECT_GT(right.direction.x, 0.1f);
  const Ray viewport = ViewportPointToRay(camera, {0.5f, 0.5f});
  EXPECT_NEAR(glm::length(viewport.direction - centre.direction), 0, 1e-5);
}

TEST_F(PhysicsTest, BadInputIsLoggedAndKeptOutOfTheSimulation) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  SceneObject& a = world.CreateObject("Heavy");
  a.transform().localPosition = {0, 5, 0};
  a.AddComponent<SphereCollider>([](SphereCollider& s) { s.radius = -2; });
  RigidBody& body = Body(a, false);
  body.mass = 0;
  Steps(1);
  EXPECT_TRUE(Warned("mass > 0"));
  EXPECT_TRUE(Warned("radius -2"));
  body.AddForce({nan, 0, 0});
  body.AddForce({0, inf, 0}, ForceMode::Impulse);
  body.SetVelocity({nan, nan, nan});
  body.MovePosition({inf, 0, 0});
  Steps(3);
  EXPECT_TRUE(Warned("not finite"));
  EXPECT_EQ(a.transform().Position(), glm::vec3(0, 5, 0));
  EXPECT_EQ(body.Velocity(), glm::vec3(0));
  // The clamped radius (2) is what the simulation uses.
  RaycastHit hit;
  ASSERT_TRUE(Raycast(world, {{0, 20, 0}, {0, -1, 0}}, 30, &hit));
  EXPECT_NEAR(hit.point.y, 7, 1e-3);
  // Zero and huge sizes are clamped, said once per collider; the shape stays usable.
  warnings.clear();
  SceneObject& odd = Box("Odd", {20, 0, 0}, {0, 1e9f, 1});
  Steps(2);
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [](const std::string& w) { return w.find("Odd: collider size") != std::string::npos; }),
            1);
  ASSERT_TRUE(Raycast(world, {{20, -4e4f, -5}, {0, 0, 1}}, 10, &hit));  // the height is clamped to 1e5
  EXPECT_EQ(hit.Object(), &odd);
  // Casts with NaN are refused, not thrown.
  EXPECT_FALSE(Raycast(world, {{nan, 0, 0}, {0, 1, 0}}, 10, &hit));
  EXPECT_FALSE(Raycast(world, {{0, 0, 0}, {0, 0, 0}}, 10, &hit));
  // A static collider moved every frame is where it was put; moved to NaN it keeps its last good pose, says so once,
  // and nothing else is touched.
  SceneObject& wall = Box("Wall", {10, 0, 0});
  for (int i = 0; i < 5; ++i) {
    wall.transform().localPosition.z = float(i);
    Steps(1);
    ASSERT_TRUE(Raycast(world, {{10, 10, float(i)}, {0, -1, 0}}, 20, &hit));
    EXPECT_EQ(hit.Object(), &wall);
  }
  wall.transform().localPosition = {nan, 0, 0};
  warnings.clear();
  Steps(5);
  EXPECT_EQ(warnings.size(), 1u);
  wall.transform().localPosition = {10, 0, 0};
  Steps(1);
  ASSERT_TRUE(Raycast(world, {{10, 10, 0}, {0, -1, 0}}, 20, &hit));
  EXPECT_EQ(hit.Object(), &wall);
  EXPECT_TRUE(std::isfinite(hit.point.x));
}

TEST_F(PhysicsTest, FrozenAxesStayPut) {
  SceneObject& o = Box("Spinner", {0, 0, 0});
  RigidBody& b = Body(o, false);
  b.constraints = kFreezeRotation | kFreezePositionY;
  Steps(1);
  b.AddTorque({0, 50, 0}, ForceMode::Impulse);
  b.AddForce({3, 3, 0}, ForceMode::VelocityChange);
  Steps(25);
  EXPECT_NEAR(o.transform().Position().y, 0, 1e-5);
  EXPECT_NEAR(o.transform().Position().x, 1.5f, 1e-3);
  EXPECT_NEAR(glm::length(glm::eulerAngles(o.transform().Rotation())), 0, 1e-4);
}

TEST_F(PhysicsTest, AnObjectThatFallsOutOfTheWorldIsDeactivated) {
  physics.fallLimit = -10;
  SceneObject& rock = Box("Rock", {0, 0, 0});
  Body(rock);
  Steps(120);
  EXPECT_FALSE(rock.ActiveSelf());
  EXPECT_TRUE(Warned("Rock fell below -10"));
}

TEST_F(PhysicsTest, CompoundBodyReportsWhichChildWasHit) {
  SceneObject& creature = world.CreateObject("Creature");
  Body(creature, false);
  Box("NPCBody", {0, 1, 0}, {1, 1, 1}, false, &creature);
  Box("NPCHead", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, false, &creature);
  Steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Raycast(world, {{0, 2, -5}, {0, 0, 1}}, 10, &hit));
  EXPECT_EQ(hit.Object()->name, "NPCHead");
  EXPECT_EQ(hit.Body(), creature.GetComponent<RigidBody>());
  ASSERT_TRUE(Raycast(world, {{0, 1, -5}, {0, 0, 1}}, 10, &hit));
  EXPECT_EQ(hit.Object()->name, "NPCBody");
}

}  // namespace
