// Creatures on a flat navigation mesh: temperament by distance, attack rate, damage by weapon and hit zone, the red
// flash, death exactly once with its loot and removal, wander pauses, fleeing, and creatures that cannot move.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/nav/nav_components.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderers.h"
#include "survival/player/creatures.h"
#include "survival/player/equipment.h"
#include "survival_world.h"

namespace {

using namespace veloria;
using survival_test::LogLines;
using survival_test::SurvivalWorld;

VELORIA_TEMPLATE("CreatureTestMeat") { root.GetWorld().CreateObject("Bone", &root); }
VELORIA_TEMPLATE("CreatureTestHide") {}

/// Seconds the test creature's death state lasts.
constexpr double kDeathLength = 1.5;

/// A survival world with a 80 m square floor and its navigation mesh.
struct CreatureWorld {
  NavigationSystem nav;  // outlives the world, whose teardown still reaches it
  SurvivalWorld w;

  CreatureWorld() {
    w.world.AddSystem(&nav);
    w.world.Services().navigation = &nav;
  }

  /// The floor (top at y = 0) and its navigation surface. Call inside a build.
  void MakeFloor() {
    SceneObject& floor = w.world.CreateObject("Floor");
    floor.transform().localPosition = {0, -0.5f, 0};
    floor.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {80, 1, 80}; });
    // The survivor (layer 8) is left out of the bake, as in the island.
    w.world.CreateObject("Navigation").AddComponent<NavMeshSurface>([](NavMeshSurface& s) { s.layerMask = ~(1u << 8); });
  }

  /// A creature: agent, an animator with idle, walk, attack, react and a held death state, a skinned renderer, a
  /// kinematic body with a trigger capsule, and body and head zones with bodies of their own. Call inside a build.
  NPC& MakeCreature(const std::string& name, glm::vec3 at, AIType type, bool withAgent = true,
                    bool withAnimator = true, float walkFade = 0) {
    SceneObject& o = w.world.CreateObject(name);
    o.transform().localPosition = at;
    if (withAgent) o.AddComponent<NavMeshAgent>();
    if (withAnimator) {
      Animator& a = o.AddComponent<Animator>();
      a.AddState(AnimatorState("Idle", 1));
      a.AddState(AnimatorState("Walk", 0.8));
      a.AddState(AnimatorState("Attack", 0.6, false));
      a.AddState(AnimatorState("React", 0.3, false));
      a.AddState(AnimatorState("Death", kDeathLength, false));
      using C = AnimatorCondition;
      a.AddTransition({"*", "Death", {{"Die", C::Mode::If}}});
      a.AddTransition({"Idle", "Walk", {{"Moving", C::Mode::If}}, std::nullopt, walkFade});
      a.AddTransition({"Walk", "Idle", {{"Moving", C::Mode::IfNot}}});
      a.AddTransition({"Idle", "Attack", {{"Attack", C::Mode::If}}});
      a.AddTransition({"Walk", "React", {{"React", C::Mode::If}}});
      a.AddTransition({"Idle", "React", {{"React", C::Mode::If}}});
      a.AddTransition({"Attack", "Idle", {}, 1.0});
      a.AddTransition({"React", "Idle", {}, 1.0});
    }
    o.AddComponent<SkinnedMeshRenderer>();
    o.AddComponent<RigidBody>([](RigidBody& b) { b.isKinematic = true; });
    o.AddComponent<CapsuleCollider>([](CapsuleCollider& c) {
      c.isTrigger = true;
      c.center = {0, 0.9f, 0};
    });
    NPC& npc = o.AddComponent<NPC>([&](NPC& n) {
      n.aiType = type;
      n.detectDistance = 10;
      n.safeDistance = 20;
      n.attackDistance = 2;
      n.minWanderDistance = 3;
      n.maxWanderDistance = 8;
      n.GoldArrowDamage = 30;
      n.ArrowDamage = 12;
      n.swordDamage = 7;
      n.health = 100;
    });
    MakeZone<NPCBody>(npc, "BodyZone", {0, 1, 0});
    MakeZone<NPCHead>(npc, "HeadZone", {0, 1.7f, 0.3f});
    return npc;
  }

  template <class Zone>
  void MakeZone(NPC& npc, const std::string& name, glm::vec3 at) {
    SceneObject& zone = w.world.CreateObject(name, &npc.Object());
    zone.transform().localPosition = at;
    zone.AddComponent<RigidBody>([](RigidBody& b) { b.isKinematic = true; });
    zone.AddComponent<SphereCollider>([](SphereCollider& c) {
      c.isTrigger = true;
      c.radius = 0.3f;
    });
    zone.AddComponent<Zone>([&](Zone& z) { z.npc = npc; });
  }

  /// The survivor on layer 8. Call inside a build.
  SceneObject& Survivor(glm::vec3 at) {
    SceneObject& s = w.MakeSurvivor(at);
    s.layer = 8;
    for (const auto& child : s.Children()) child->layer = 8;
    return s;
  }

  /// Builds floor, survivor and one creature, then runs the first frame.
  NPC& Scene(glm::vec3 survivorAt, AIType type, const std::function<void(NPC&)>& tune = {}) {
    NPC* made = nullptr;
    w.Build([&] {
      MakeFloor();
      Survivor(survivorAt);
      made = &MakeCreature("Creature", {0, 0, 0}, type);
      if (tune) tune(*made);
    });
    return *made;
  }

  /// A loose object carrying a collider (and a component) that can be handed to a hit zone. Call inside a build.
  template <class T = void>
  Collider& MakeHitter(const std::string& name, const std::string& tag = "Untagged") {
    SceneObject& o = w.world.CreateObject(name);
    o.tag = tag;
    o.transform().localPosition = {30, 5, 30};
    if constexpr (!std::is_void_v<T>) o.AddComponent<T>();
    return o.AddComponent<BoxCollider>([](BoxCollider& b) { b.isTrigger = true; });
  }
};

const char* StateName(AIState s) {
  switch (s) {
    case AIState::Idle: return "Idle";
    case AIState::Wandering: return "Wandering";
    case AIState::Attacking: return "Attacking";
    case AIState::Fleeing: return "Fleeing";
  }
  return "?";
}

// --- Temperament by distance ---

TEST(Creature, TemperamentDecidesByTheSurvivorsDistance) {
  struct Case {
    AIType type;
    float distance;
    AIState expected;
  } cases[] = {
      {AIType::Scared, 9, AIState::Fleeing},      {AIType::Scared, 10, AIState::Idle},
      {AIType::Scared, 11, AIState::Idle},        {AIType::Aggresive, 9.99f, AIState::Attacking},
      {AIType::Aggresive, 10, AIState::Idle},     {AIType::Passive, 1, AIState::Idle},
      {AIType::Passive, 30, AIState::Idle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " at " + std::to_string(c.distance));
    CreatureWorld cw;
    NPC& npc = cw.Scene({c.distance, 0, 0}, c.type);
    // The first frame: scene start sets Wandering with no path, the arrival test makes it Idle, then the checks.
    EXPECT_STREQ(StateName(npc.aiState), StateName(c.expected));
    EXPECT_NEAR(npc.playerDistance, c.distance, 1e-3f);
    if (c.expected == AIState::Fleeing) {
      EXPECT_EQ(npc.agent->speed, npc.runSpeed);
      ASSERT_TRUE(npc.agent->HasPath() || npc.agent->PathPending());
      // The flee point lies on the far side from the survivor.
      EXPECT_LT(npc.agent->Destination().x, 0.f);
    }
    if (c.expected == AIState::Idle) EXPECT_TRUE(npc.agent->isStopped);
  }
}

TEST(Creature, AttacksOnlyInRangeAndOncePerAttackRate) {
  struct Case {
    float distance;
    bool stops;
  } cases[] = {{1.95f, true}, {1.5f, true}, {2.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    CreatureWorld cw;
    NPC& npc = cw.Scene({c.distance, 0, 0}, AIType::Aggresive, [](NPC& n) { n.attackRate = 2; });
    ASSERT_EQ(npc.aiState, AIState::Attacking);
    cw.w.Frame();
    EXPECT_EQ(npc.agent->isStopped, c.stops);
    EXPECT_EQ(npc.agent->speed, npc.runSpeed);
    if (!c.stops) {
      // Chasing: the destination is the survivor, snapped onto the mesh.
      EXPECT_NEAR(glm::distance(npc.agent->Destination(), glm::vec3(c.distance, 0, 0)), 0, 0.3f);
      continue;
    }
    std::vector<double> attacks;
    float last = npc.lastAttackTime;
    for (int i = 0; i < 350; ++i) {  // 7 s
      cw.w.Frame();
      if (npc.lastAttackTime != last) attacks.push_back(cw.w.world.clock().time);
      last = npc.lastAttackTime;
    }
    ASSERT_EQ(attacks.size(), 3u);
    EXPECT_GT(attacks[0], 2.0);
    for (size_t i = 1; i < attacks.size(); ++i) {
      EXPECT_GT(attacks[i] - attacks[i - 1], 2.0);
      EXPECT_LT(attacks[i] - attacks[i - 1], 2.0 + 2 * SurvivalWorld::kFrame);
    }
    // An attacking creature never leaves the state by itself, even when the survivor walks away.
    cw.w.world.FindWithTag("Player")->transform().SetPosition({35, 0, 0});
    cw.w.Frames(5);
    EXPECT_EQ(npc.aiState, AIState::Attacking);
  }
}

// --- Hits ---

TEST(Creature, DamageByWeaponAndZone) {
  enum class Into { Own, Body, Head };
  enum class With { GoldArrow, Arrow, Sword, Axe, Pickaxe };
  struct Case {
    With with;
    Into into;
    int damage;
  } cases[] = {
      {With::GoldArrow, Into::Own, 30}, {With::GoldArrow, Into::Body, 30}, {With::GoldArrow, Into::Head, 30},
      {With::Arrow, Into::Own, 12},     {With::Arrow, Into::Head, 12},     {With::Sword, Into::Own, 7},
      {With::Sword, Into::Body, 7},     {With::Axe, Into::Own, 7},         {With::Axe, Into::Body, 0},
      {With::Pickaxe, Into::Own, 7},    {With::Pickaxe, Into::Head, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.with)) + " into " + std::to_string(static_cast<int>(c.into)));
    CreatureWorld cw;
    Collider* hitter = nullptr;
    NPC& npc = cw.Scene({30, 0, 30}, AIType::Aggresive, [&](NPC&) {
      switch (c.with) {
        case With::GoldArrow: hitter = &cw.MakeHitter("Shot", "GoldArrow"); break;
        case With::Arrow: hitter = &cw.MakeHitter("Shot", "Arrow"); break;
        case With::Sword: hitter = &cw.MakeHitter<EquipToolSword>("Sword"); break;
        case With::Axe: hitter = &cw.MakeHitter<EquipToolAxe>("Axe"); break;
        case With::Pickaxe: hitter = &cw.MakeHitter<EquipToolPickaxe>("Pickaxe"); break;
      }
    });
    Behaviour* zone = &npc;
    if (c.into == Into::Body) zone = npc.Object().FindChild("BodyZone")->GetComponent<NPCBody>();
    if (c.into == Into::Head) zone = npc.Object().FindChild("HeadZone")->GetComponent<NPCHead>();
    zone->OnTriggerEnter(*hitter);
    EXPECT_EQ(npc.health, 100 - c.damage);
    const bool arrow = c.with == With::GoldArrow || c.with == With::Arrow;
    EXPECT_EQ(static_cast<BoxCollider*>(hitter)->isTrigger, !arrow) << "an arrow's box is made solid";
  }
}

TEST(Creature, AnArrowFlyingThroughBodyAndHeadZonesHurtsOncePerZone) {
  CreatureWorld cw;
  SceneObject* arrow = nullptr;
  NPC& npc = cw.Scene({30, 0, 30}, AIType::Passive, [&](NPC& n) {
    SceneObject& a = cw.w.world.CreateObject("FlyingArrow");
    a.tag = "Arrow";
    a.transform().localPosition = {0, 1.35f, -3};
    a.AddComponent<RigidBody>([](RigidBody& b) {
      b.useGravity = false;
      b.mass = 0.1f;
    });
    a.AddComponent<BoxCollider>([](BoxCollider& b) {
      b.isTrigger = true;
      b.size = {0.05f, 0.8f, 0.05f};  // tall enough to cross the body zone and the head zone
    });
    arrow = &a;
    n.Object().FindChild("HeadZone")->transform().localPosition = {0, 1.7f, 0};
    // Only the zones count here: the creature's own collider stays out of the arrow's way.
    n.Object().GetComponent<CapsuleCollider>()->center = {0, -5, 0};
  });
  arrow->GetComponent<RigidBody>()->SetVelocity({0, 0, 10});
  cw.w.Frames(50);
  EXPECT_EQ(npc.health, 100 - 2 * 12);
}

TEST(Creature, AHitFlashesRedForATenthOfASecond) {
  CreatureWorld cw;
  NPC& npc = cw.Scene({30, 0, 30}, AIType::Passive);
  ASSERT_EQ(npc.meshRenderers.size(), 1u);
  SkinnedMeshRenderer& r = *npc.meshRenderers[0];
  npc.TakePhysicDamage(5);
  EXPECT_EQ(r.tint, glm::vec4(1, 0.5f, 0.5f, 1));
  cw.w.Frames(4);  // 0.08 s
  EXPECT_EQ(r.tint, glm::vec4(1, 0.5f, 0.5f, 1));
  cw.w.Frames(2);
  EXPECT_EQ(r.tint, glm::vec4(1));
  // A second hit during a flash starts it again: the colour comes back 0.1 s after the last hit.
  npc.TakePhysicDamage(5);
  cw.w.Frames(3);
  npc.TakePhysicDamage(5);
  cw.w.Frames(3);
  EXPECT_EQ(r.tint, glm::vec4(1, 0.5f, 0.5f, 1));
  cw.w.Frames(3);
  EXPECT_EQ(r.tint, glm::vec4(1));
}

TEST(Creature, APassiveCreatureHitFleesAtRunSpeedAndWandersOnceTheSurvivorIsFar) {
  CreatureWorld cw;
  NPC& npc = cw.Scene({5, 0, 0}, AIType::Passive);
  npc.TakePhysicDamage(10);
  EXPECT_EQ(npc.aiState, AIState::Fleeing);
  cw.w.Frame();
  EXPECT_EQ(npc.agent->speed, npc.runSpeed);
  EXPECT_FALSE(npc.agent->isStopped);
  EXPECT_TRUE(npc.agent->HasPath() || npc.agent->PathPending()) << "a flee point was set";
  EXPECT_LT(npc.agent->Destination().x, 0.5f) << "away from the survivor";
  cw.w.world.FindWithTag("Player")->transform().SetPosition({35, 0, 35});
  cw.w.Frame();
  EXPECT_NE(npc.aiState, AIState::Fleeing);
  EXPECT_EQ(npc.agent->speed, npc.walkSpeed);
}

// --- Death ---

TEST(Creature, DiesOnceDropsEveryLootEntryOnceAndIsRemovedAfterItsDeath) {
  auto meat = SurvivalWorld::MakeItem("CreatureTestMeatItem");
  meat->dropTemplate = TemplateRef("CreatureTestMeat");
  auto hide = SurvivalWorld::MakeItem("CreatureTestHideItem");
  hide->dropTemplate = TemplateRef("CreatureTestHide");
  struct Case {
    AIType type;
    float survivor;  // distance: in attack range for the aggressive one
  } cases[] = {{AIType::Aggresive, 1.5f}, {AIType::Passive, 3}, {AIType::Scared, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    CreatureWorld cw;
    NPC& npc = cw.Scene({c.survivor, 0, 0}, c.type, [&](NPC& n) {
      n.health = 30;
      n.dropOnDeath = {meat, hide};
      n.delay = 1;
    });
    cw.w.Frames(2);
    Collider* gold = nullptr;
    cw.w.Build([&] { gold = &cw.MakeHitter("Shot", "GoldArrow"); });
    const Ref<SceneObject> creature(npc.Object());
    npc.OnTriggerEnter(*gold);
    EXPECT_TRUE(npc.isDie);
    EXPECT_TRUE(npc.isDrop);
    EXPECT_EQ(npc.health, 0);
    EXPECT_EQ(cw.w.Named("CreatureTestMeat").size(), 1u);
    EXPECT_EQ(cw.w.Named("CreatureTestHide").size(), 1u);
    ASSERT_EQ(cw.w.Named("CreatureTestMeat")[0]->transform().Position(), npc.transform().Position());
    // Later hits change nothing: no damage, no second loot, no return to the chase or to fleeing.
    npc.OnTriggerEnter(*gold);
    npc.TakePhysicDamage(50);
    cw.w.Frames(10);
    EXPECT_EQ(npc.health, 0);
    EXPECT_EQ(cw.w.Named("CreatureTestMeat").size(), 1u);
    EXPECT_EQ(npc.aiState, AIState::Idle);
    EXPECT_TRUE(npc.agent->isStopped);
    EXPECT_EQ(npc.anim->CurrentState(), "Death");
    // Removed once the death state and the extra delay have passed.
    const int framesToRemoval = static_cast<int>(std::ceil((kDeathLength + npc.delay) / SurvivalWorld::kFrame));
    cw.w.Frames(framesToRemoval - 12);
    EXPECT_TRUE(creature && !creature->IsBeingDestroyed());
    cw.w.Frames(4);
    EXPECT_FALSE(creature);
    EXPECT_EQ(cw.w.Named("CreatureTestMeat").size(), 1u) << "the loot stays";
  }
}

TEST(Creature, ALethalHitDuringACrossFadeWaitsForTheDeathToPlayBeforeTheRemoval) {
  // The machine takes "Die" only once the 0.3 s fade from idle to walking has ended; the removal counts the death
  // state's 1.5 s from then, not the walk's 0.8 s.
  CreatureWorld cw;
  NPC* npc = nullptr;
  cw.w.Build([&] {
    cw.MakeFloor();
    cw.Survivor({30, 0, 30});
    npc = &cw.MakeCreature("Fading", {0, 0, 0}, AIType::Passive, true, true, 0.3f);
    npc->delay = 0.5f;
  });
  for (int i = 0; i < 200 && !npc->anim->IsInTransition(0); ++i) cw.w.Frame();
  ASSERT_TRUE(npc->anim->IsInTransition(0)) << "she starts walking";
  cw.w.Frames(2);
  const Ref<SceneObject> creature(npc->Object());
  npc->TakePhysicDamage(1000);
  cw.w.Frames(static_cast<int>((kDeathLength + 0.5 + 0.2) / SurvivalWorld::kFrame));
  EXPECT_TRUE(creature && !creature->IsBeingDestroyed()) << "still falling";
  EXPECT_EQ(creature->GetComponent<Animator>()->CurrentState(), "Death");
  cw.w.Frames(static_cast<int>(0.4 / SurvivalWorld::kFrame));
  EXPECT_FALSE(creature);
}

TEST(Creature, ADeadCreaturesWeaponsStopHurting) {
  CreatureWorld cw;
  Collider* weapon = nullptr;
  NPC& npc = cw.Scene({30, 0, 30}, AIType::Aggresive, [&](NPC& n) {
    SceneObject& w = cw.w.world.CreateObject("Claws", &n.Object());
    w.tag = "NPCSword";
    w.AddComponent<RigidBody>([](RigidBody& b) { b.isKinematic = true; });
    weapon = &w.AddComponent<SphereCollider>([](SphereCollider& c) { c.isTrigger = true; });
  });
  ASSERT_TRUE(weapon->IsEnabled());
  npc.TakePhysicDamage(1000);
  EXPECT_FALSE(weapon->IsEnabled());
}

// --- Wandering ---

TEST(Creature, WanderPausesStayWithinTheirRangeAndTargetsLieOnTheMesh) {
  CreatureWorld cw;
  NPC& npc = cw.Scene({35, 0, 35}, AIType::Passive, [](NPC& n) {
    n.minWanderWaitTime = 0.5f;
    n.maxWanderWaitTime = 1.2f;
    n.minWanderDistance = 2;
    n.maxWanderDistance = 5;
    n.detectDistance = 3;
    n.walkSpeed = 4;
  });
  std::vector<double> pauses;
  double idleSince = cw.w.world.clock().time;
  AIState last = npc.aiState;
  for (int i = 0; i < 1500 && pauses.size() < 6; ++i) {
    cw.w.Frame();
    const double now = cw.w.world.clock().time;
    if (last != AIState::Idle && npc.aiState == AIState::Idle) idleSince = now;
    if (last == AIState::Idle && npc.aiState == AIState::Wandering) {
      pauses.push_back(now - idleSince);
      const glm::vec3 to = npc.agent->Destination();
      EXPECT_NEAR(to.y, 0, 0.3f) << "on the floor";
      EXPECT_LE(std::abs(to.x), 40.f);
      EXPECT_LE(std::abs(to.z), 40.f);
    }
    last = npc.aiState;
  }
  ASSERT_EQ(pauses.size(), 6u);
  for (double p : pauses) {
    EXPECT_GE(p, 0.5 - SurvivalWorld::kFrame);
    EXPECT_LE(p, 1.2 + 2 * SurvivalWorld::kFrame);
  }
}

TEST(Creature, FleePointsLieAwayFromTheSurvivorAndSearchesOffTheMeshFindNothing) {
  CreatureWorld cw;
  NPC& npc = cw.Scene({30, 0, 30}, AIType::Passive, [](NPC& n) { n.safeDistance = 12; });
  for (const glm::vec3 survivor : {glm::vec3(5, 0, 0), glm::vec3(-5, 0, 0), glm::vec3(0, 0, 5), glm::vec3(3, 0, -4)}) {
    for (int i = 0; i < 10; ++i) {
      glm::vec3 point;
      ASSERT_TRUE(npc.FindFleePoint(survivor, &point));
      EXPECT_GE(glm::dot(npc.transform().Position() - survivor, point - npc.transform().Position()), 0);
    }
  }
  // Far from the floor the searches find no mesh and give no point to walk to.
  npc.agent->SetEnabled(false);
  npc.transform().SetPosition({500, 0, 500});
  glm::vec3 point(7);
  EXPECT_FALSE(npc.FindFleePoint({505, 0, 500}, &point));
  EXPECT_FALSE(npc.FindWanderPoint(&point));
  EXPECT_EQ(point, glm::vec3(7));
}

// --- Creatures that cannot move ---

TEST(Creature, WithoutAgentAnimatorOrMeshACreatureSaysSoAndIdlesButStillDies) {
  struct Case {
    const char* name;
    bool agent, animator;
    glm::vec3 at;
    const char* says;
  } cases[] = {
      {"NoLegs", false, true, {0, 0, 0}, "no navigation agent"},
      {"NoPoses", true, false, {0, 0, 0}, "no animator"},
      {"Castaway", true, true, {300, 0, 300}, "off the navigation mesh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureWorld cw;
    LogLines log;
    NPC* npc = nullptr;
    NPC* other = nullptr;
    cw.w.Build([&] {
      cw.MakeFloor();
      cw.Survivor({5, 0, 0});
      npc = &cw.MakeCreature(c.name, c.at, AIType::Aggresive, c.agent, c.animator);
      other = &cw.MakeCreature("Neighbour", {-3, 0, 0}, AIType::Aggresive);
    });
    cw.w.world.FindWithTag("Player")->transform().SetPosition(c.at + glm::vec3(1.5f, 0, 0));
    cw.w.Frames(20);
    EXPECT_EQ(log.Warnings({c.name, c.says}), 1);
    EXPECT_EQ(npc->aiState, AIState::Idle);
    EXPECT_EQ(npc->lastAttackTime, 0.f);
    EXPECT_NE(other->aiState, AIState::Idle) << "the others run";
    if (c.agent && c.animator) {
      // Carried back onto the mesh, the castaway takes up its wandering.
      npc->transform().SetPosition({0, 0, 8});
      bool wandered = false;
      for (int i = 0; i < 400 && !wandered; ++i) {
        cw.w.Frame();
        wandered = npc->aiState == AIState::Wandering;
      }
      EXPECT_TRUE(wandered);
    }
    npc->TakePhysicDamage(500);
    EXPECT_TRUE(npc->isDie);
  }
}

TEST(Creature, EmptyOrBrokenLootIsReportedAndTheRestDrops) {
  auto meat = SurvivalWorld::MakeItem("CreatureTestMeatItem");
  meat->dropTemplate = TemplateRef("CreatureTestMeat");
  auto bare = SurvivalWorld::MakeItem("CreatureTestBareItem");
  CreatureWorld cw;
  LogLines log;
  NPC& npc = cw.Scene({30, 0, 30}, AIType::Passive, [&](NPC& n) { n.dropOnDeath = {nullptr, bare, meat}; });
  npc.TakePhysicDamage(1000);
  EXPECT_EQ(log.Warnings({"Creature", "loot entry 0", "empty"}), 1);
  EXPECT_EQ(log.Warnings({"Creature", "loot entry 1", "no drop template"}), 1);
  EXPECT_EQ(cw.w.Named("CreatureTestMeat").size(), 1u);

  CreatureWorld bareWorld;
  LogLines bareLog;
  bareWorld.Scene({30, 0, 30}, AIType::Passive);
  EXPECT_EQ(LogLines::Count(bareLog.lines, {"Creature", "no loot"}), 1);
}

}  // namespace
