// The island's creatures as built by BuildCreature, on a headless world: every kind carries the parts its
// behaviours look for (agent, animator and controller, one skinned renderer, hit zones with bodies of their own,
// the weapon, sound hooks with their emitters, loot and its marker), its controller reaches its death from every
// state and holds it and comes back from attacks and hit reactions, its clips call the hooks they must, its
// sounds are deterministic and audible without clipping, a weapon that enters a hit zone reaches only the zone,
// and a killed creature drops its loot and is removed once its death has played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/brakmoor_items.h"
#include "content/creatures.h"
#include "platform/anim/animator.h"
#include "platform/anim/rig.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "survival/items/item_data.h"
#include "survival/player/equipment.h"

using namespace veloria;

/// Counts the trigger entries its object hears.
class TriggerTally : public Behaviour {
 public:
  // Starts at zero and is not reset, so a test reads the total since it added the component. That
  // lets one read check both that an entry came and that it came no more than once.
  int entries = 0;
  void OnTriggerEnter(Collider&) override { ++entries; }
};

VELORIA_REGISTER(TriggerTally, Behaviour) { type.Field("entries", &TriggerTally::entries); }

/// Hurts the creature on its object once, in its first frame.
class Striker : public Behaviour {
 public:
  // A positive value arms the component. OnFrame puts it back to zero after use, so one setting
  // gives one hit even if the object lives on for many frames.
  int damage = 0;
  // Deals the hit from inside World::Step rather than between two steps, where a test's own call
  // would fall. The damage is cleared even when the object has no NPC, so it cannot land later.
  void OnFrame() override {
    if (damage <= 0) return;
    if (NPC* npc = GetComponent<NPC>()) npc->TakePhysicDamage(damage);
    damage = 0;
  }
};

VELORIA_REGISTER(Striker, Behaviour) { type.Field("damage", &Striker::damage); }

namespace {

// Fifty frames to the second, which turns the frame counts below into time: Frames(20) is 0.4 s
// and Frames(3) is 0.06 s.
constexpr double kFrame = 0.02;

class CreaturesTest : public ::testing::Test {
 protected:
  // Adds the four systems to the world and then points its services at the same objects, so what
  // behaviours reach through Services is what the world steps. Resources come from the audio
  // system rather than from an object of their own. All this is done before a test builds its
  // first creature.
  CreaturesTest() {
    Log::SetEchoToStderr(false);
    world.AddSystem(&physics);
    world.AddSystem(&animation);
    world.AddSystem(&audio);
    world.AddSystem(&nav);
    Services& s = world.Services();
    s.physics = &physics;
    s.animation = &animation;
    s.audio = &audio;
    s.resources = &audio.Resources();
    s.navigation = &nav;
    s.headless = true;
  }
  // Runs before any member is destroyed, so the objects are cleared while the systems they may
  // refer to still exist.
  ~CreaturesTest() override { world.Clear(); }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) world.Step(kFrame);
  }
  // Rounds up to whole frames, so at least the time asked for passes: 1.51 s is 75.5 frames and
  // runs 76.
  void Seconds(double seconds) { Frames(int(std::ceil(seconds / kFrame))); }
  // Builds inside one BeginBuild and EndBuild pair, so the creature is complete when the reference
  // is returned. The fixed default seed makes size and skin the same on each run. The reference
  // lasts as long as the object: after a Destroy or the creature's own removal it must not be
  // used.
  SceneObject& Build(CreatureKind kind, glm::vec3 at = glm::vec3(0), uint32_t seed = 7) {
    world.BeginBuild();
    SceneObject& o = BuildCreature(world, kind, at, 0, seed);
    world.EndBuild();
    return o;
  }

  // Members are destroyed in reverse order, so the world, declared last, goes before the systems
  // it holds pointers to. Keep it last.
  PhysicsSystem physics;
  AnimationSystem animation;
  AudioSystem audio{true};
  NavigationSystem nav;
  World world;
};

// Walks the tree with an explicit stack and includes the root itself. The last child is taken
// first: a root with children A and B gives root, B and what hangs below B, then A. Callers should
// treat the result as a set, and its pointers do not own the objects.
std::vector<SceneObject*> Below(SceneObject& root) {
  std::vector<SceneObject*> all, open{&root};
  while (!open.empty()) {
    SceneObject* o = open.back();
    open.pop_back();
    all.push_back(o);
    for (const auto& child : o->Children()) open.push_back(child.get());
  }
  return all;
}

// Includes components on the root as well as those on its descendants, so a count of one means one
// in the whole creature.
template <class T>
std::vector<T*> ComponentsBelow(SceneObject& root) {
  std::vector<T*> out;
  for (SceneObject* o : Below(root))
    for (T* c : o->GetComponents<T>()) out.push_back(c);
  return out;
}

// Makes an owning string so that callers can join it with + to other text, as in KindName(kind) +
// "Controller".
std::string KindName(CreatureKind kind) { return std::string(CreatureKindName(kind)); }

// Whatever is not one of the three animals counts as humanoid. A new four-legged kind has to be
// added here, or the tests would expect the Enemy tag, a Chest bone and a RightHandMount of it.
bool Humanoid(CreatureKind kind) {
  return kind != CreatureKind::Bear && kind != CreatureKind::Wolf && kind != CreatureKind::Rabbit;
}

// The hooks a kind's sound components answer, by component type and the emitters they play.
struct Hooks {
  // Null when the kind has no sound component of its own; the parts test then skips the emitter
  // checks.
  const char* component;
  // Names that EmitterField understands, spelled exactly as it compares them.
  std::vector<const char*> emitterFields;
};

// Kinds that are not listed get the null component. A kind given a new sound component needs a
// case here and a matching cast in EmitterField before its emitters are checked.
Hooks HooksOf(CreatureKind kind) {
  switch (kind) {
    case CreatureKind::Bear: return {"bearAttack", {"bearAttackSound", "bearDeathSound"}};
    case CreatureKind::Wolf: return {"wolfAttack", {"WolfAttackSound", "WolfDeathSound"}};
    case CreatureKind::Rabbit: return {"RabbitSound", {"RabbitSoundCore"}};
    case CreatureKind::Zombie: return {"zombieSound", {"audioSource"}};
    default: return {nullptr, {}};
  }
}

// Finds the concrete component by dynamic_cast and picks the emitter by name; the std::string
// makes the comparison one of text, not of pointers. For the bear and wolf, any name but the
// attack one gives the death emitter. The rabbit and zombie have a single emitter, so the name is
// ignored.
AudioEmitter* EmitterField(Component& c, const char* field) {
  if (auto* b = dynamic_cast<bearAttack*>(&c))
    return std::string(field) == "bearAttackSound" ? b->bearAttackSound.Get() : b->bearDeathSound.Get();
  if (auto* w = dynamic_cast<wolfAttack*>(&c))
    return std::string(field) == "WolfAttackSound" ? w->WolfAttackSound.Get() : w->WolfDeathSound.Get();
  if (auto* r = dynamic_cast<RabbitSound*>(&c)) return r->RabbitSoundCore.Get();
  if (auto* z = dynamic_cast<zombieSound*>(&c)) return z->audioSource.Get();
  return nullptr;
}

// A zone's collider is a trigger on an object with a kinematic body of its own.
void ExpectOwnBodyAndTrigger(SceneObject& o, const std::string& what) {
  // A failed ASSERT returns from this helper alone, and the calling test goes on with its next
  // check. The text in what is therefore needed to tell which zone or weapon failed.
  RigidBody* body = o.GetComponent<RigidBody>();
  ASSERT_NE(body, nullptr) << what << " has its own body";
  EXPECT_TRUE(body->isKinematic) << what;
  const std::vector<Collider*> colliders = o.GetComponents<Collider>();
  ASSERT_EQ(colliders.size(), 1u) << what;
  EXPECT_TRUE(colliders[0]->isTrigger) << what;
  // A trigger and a body on the same object are not enough: if the collider counted as part of the
  // creature's root body, the root would hear its entries too and a sword would hurt twice. The
  // weapon test below shows both cases.
  EXPECT_EQ(colliders[0]->AttachedBody(), body) << what << "'s collider belongs to its own body";
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Parts
// ---------------------------------------------------------------------------------------------------------------

TEST_F(CreaturesTest, EveryKindBuildsWithThePartsItsBehavioursLookFor) {
  // Items are registered before the first creature is built, because the loot checks compare
  // dropOnDeath with what BrakmoorItem finds by name and need its dropTemplate.
  RegisterBrakmoorItems();
  for (CreatureKind kind : AllCreatureKinds()) {
    SCOPED_TRACE(KindName(kind));
    const CreatureTuning& t = TuningOf(kind);
    // Earlier creatures stay in the world during this test, so each kind stands 6 m further along
    // x than the kind before it in the enum. No frame is stepped, so the checks see the creature
    // just as the build leaves it.
    SceneObject& root = Build(kind, {float(int(kind)) * 6, 0, 0});
    EXPECT_EQ(root.name, t.name);
    EXPECT_EQ(root.tag, Humanoid(kind) ? "Enemy" : "NPCCollider");
    for (SceneObject* o : Below(root)) EXPECT_EQ(o->layer, kCreatureLayer) << o->name;

    // The creature behaviour comes last and has found its parts.
    ASSERT_FALSE(root.Components().empty());
    NPC* npc = dynamic_cast<NPC*>(root.Components().back().get());
    ASSERT_NE(npc, nullptr) << "NPC is the root's last component";
    NavMeshAgent* agent = root.GetComponent<NavMeshAgent>();
    Animator* animator = root.GetComponent<Animator>();
    ASSERT_NE(agent, nullptr);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(npc->agent.Get(), agent);
    EXPECT_EQ(npc->anim.Get(), animator);
    const std::vector<SkinnedMeshRenderer*> skins = ComponentsBelow<SkinnedMeshRenderer>(root);
    ASSERT_EQ(skins.size(), 1u) << "one skinned renderer per creature";
    ASSERT_EQ(npc->meshRenderers.size(), 1u);
    EXPECT_EQ(npc->meshRenderers[0].Get(), skins[0]);
    EXPECT_EQ(skins[0]->bones.size(), Humanoid(kind) ? HumanoidSkeleton().bones.size() : QuadrupedSkeleton().bones.size())
        << "the rig's own bones, no more";
    EXPECT_EQ(skins[0]->tint, glm::vec4(1)) << "variation never uses the tint";
    EXPECT_LE(ComponentsBelow<MeshRenderer>(root).size(), 3u) << "few rigid attachments";
    // The agent halts at a fifth of the attack distance, well inside its reach: an attack distance
    // of 2 must give a stopping distance of 0.4.
    EXPECT_NEAR(agent->stoppingDistance, 0.2f * t.attackDistance, 1e-5f);
    EXPECT_NE(root.GetComponent<CreatureGait>(), nullptr);

    // The controller's parameters.
    const auto& controller = animator->Controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->name, KindName(kind) + "Controller");
    EXPECT_EQ(controller->Validate(), "");
    // Only the first entry spells out std::pair. The list takes its element type from that one,
    // and the braced entries after it convert to the same type.
    for (const auto& [name, type] : {std::pair{"Moving", ParameterType::Bool}, {"Attack", ParameterType::Trigger},
                                     {"React", ParameterType::Trigger}, {"Die", ParameterType::Trigger}}) {
      const AnimatorParameter* p = controller->FindParameter(name);
      ASSERT_NE(p, nullptr) << name;
      EXPECT_EQ(p->type, type) << name;
    }

    // The creature's own solid collider on its own kinematic body.
    RigidBody* rootBody = root.GetComponent<RigidBody>();
    ASSERT_NE(rootBody, nullptr);
    EXPECT_TRUE(rootBody->isKinematic);
    const std::vector<Collider*> own = root.GetComponents<Collider>();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->Shape(), ColliderShape::Capsule);
    EXPECT_FALSE(own[0]->isTrigger);

    // Hit zones under the chest (or spine) and the head, each with its own body and the root's behaviour.
    const std::vector<NPCBody*> bodies = ComponentsBelow<NPCBody>(root);
    const std::vector<NPCHead*> heads = ComponentsBelow<NPCHead>(root);
    ASSERT_EQ(bodies.size(), 1u);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(bodies[0]->npc.Get(), npc);
    EXPECT_EQ(heads[0]->npc.Get(), npc);
    ExpectOwnBodyAndTrigger(bodies[0]->Object(), "the body zone");
    ExpectOwnBodyAndTrigger(heads[0]->Object(), "the head zone");
    EXPECT_EQ(bodies[0]->Object().Parent()->name, Humanoid(kind) ? "Chest" : "Spine");
    EXPECT_EQ(heads[0]->Object().Parent()->name, "Head");

    // The weapon: tagged, its own body, under the right hand or the head; none for the rabbit.
    std::vector<SceneObject*> weapons;
    // Looks for both weapon tags, whatever the kind, so a second weapon or one with the other
    // kind's tag is caught by the count or the tag checks below.
    for (SceneObject* o : Below(root))
      if (o->tag == "NPCSword" || o->tag == "ORCWeapon") weapons.push_back(o);
    // A null weaponTag in the tuning means the creature carries no weapon object at all.
    if (!t.weaponTag) {
      EXPECT_TRUE(weapons.empty());
    } else {
      ASSERT_EQ(weapons.size(), 1u);
      EXPECT_EQ(weapons[0]->tag, t.weaponTag);
      EXPECT_EQ(weapons[0]->tag, kind == CreatureKind::Orc ? "ORCWeapon" : "NPCSword");
      ExpectOwnBodyAndTrigger(*weapons[0], "the weapon");
      EXPECT_EQ(weapons[0]->Parent()->name, Humanoid(kind) ? "RightHandMount" : "Head");
      // The remaining armed kinds strike with a bare trigger, which must have no MeshRenderer. For
      // a zombie that means an unseen collider under the hand mount.
      const bool visible = kind == CreatureKind::Skeleton || kind == CreatureKind::Evil || kind == CreatureKind::Orc;
      EXPECT_EQ(weapons[0]->GetComponent<MeshRenderer>() != nullptr, visible) << "a weapon model where one is held";
    }

    // Sound hooks and their emitters, footfalls, the skeleton's sword.
    const Hooks hooks = HooksOf(kind);
    if (hooks.component) {
      // Looked up by type name because the component to expect is data from HooksOf, not a type
      // known at compile time.
      Component* c = root.GetComponentByTypeName(hooks.component);
      ASSERT_NE(c, nullptr) << hooks.component;
      for (const char* field : hooks.emitterFields) {
        AudioEmitter* e = EmitterField(*c, field);
        ASSERT_NE(e, nullptr) << field;
        EXPECT_NE(e->clip, nullptr) << field;
        EXPECT_EQ(e->spatialBlend, 1) << field;
        EXPECT_GT(e->maxDistance, e->minDistance) << field;
      }
    }
    FootStepSoundsAI* feet = root.GetComponent<FootStepSoundsAI>();
    ASSERT_NE(feet, nullptr);
    EXPECT_TRUE(feet->playerFootAudio);
    EXPECT_NE(feet->footClip, nullptr);
    EXPECT_EQ(npc->isSkeleton, kind == CreatureKind::Skeleton);
    EXPECT_EQ(npc->isEvil, kind == CreatureKind::Evil);
    if (kind == CreatureKind::Skeleton) {
      EXPECT_TRUE(npc->playerSwordAudio);
      EXPECT_NE(npc->swordClip, nullptr);
    }

    // Tuning, loot and where it appears.
    EXPECT_EQ(npc->aiType, kind == CreatureKind::Rabbit ? AIType::Scared : AIType::Aggresive);
    EXPECT_EQ(npc->health, t.health);
    EXPECT_EQ(npc->attackDistance, t.attackDistance);
    EXPECT_EQ(npc->ArrowDamage, t.ArrowDamage);
    // Speeds and the detect and safe distances must differ strictly, while the wander limits may
    // be equal. The navigation test relies on that when it sets both wait times to 0.2.
    EXPECT_LT(npc->walkSpeed, npc->runSpeed);
    EXPECT_LT(npc->detectDistance, npc->safeDistance);
    EXPECT_LE(npc->minWanderDistance, npc->maxWanderDistance);
    EXPECT_LE(npc->minWanderWaitTime, npc->maxWanderWaitTime);
    ASSERT_TRUE(npc->ItemDropPosition);
    EXPECT_EQ(npc->ItemDropPosition->Parent(), &root);
    // Measured in the root's local space, so the creature's size applies on top: a marker at 0.5
    // on a creature of size 1.08 sits 0.54 above its origin.
    EXPECT_GT(npc->ItemDropPosition->transform().localPosition.y, 0);
    EXPECT_LT(npc->ItemDropPosition->transform().localPosition.y, 0.6f);
    ASSERT_FALSE(npc->dropOnDeath.empty());
    // Must be an ASSERT, since the loop below uses one index for both lists.
    ASSERT_EQ(npc->dropOnDeath.size(), t.loot.size());
    for (size_t i = 0; i < t.loot.size(); ++i) {
      EXPECT_EQ(npc->dropOnDeath[i], BrakmoorItem(t.loot[i])) << t.loot[i];
      EXPECT_TRUE(npc->dropOnDeath[i] && bool(npc->dropOnDeath[i]->dropTemplate)) << t.loot[i];
    }
  }
}

TEST_F(CreaturesTest, TuningKillsInTheIntendedNumberOfHits) {
  // Division rounded up: health 100 and damage 30 give 129 / 30 = 4 hits. Damage of zero or less
  // would divide by zero or go backwards, so it gives 1048576 hits instead, which fails the upper
  // limits below.
  auto hits = [](int health, int damage) { return damage > 0 ? (health + damage - 1) / damage : 1 << 20; };
  for (CreatureKind kind : AllCreatureKinds()) {
    SCOPED_TRACE(KindName(kind));
    const CreatureTuning& t = TuningOf(kind);
    // With positive damage this asks only for positive health: health 0 and damage 30 give 29 / 30
    // = 0 hits.
    EXPECT_GE(hits(t.health, t.GoldArrowDamage), 1);
    EXPECT_LE(hits(t.health, t.GoldArrowDamage), 2) << "a gold arrow kills in one or two";
    EXPECT_GE(hits(t.health, t.ArrowDamage), 2);
    EXPECT_LE(hits(t.health, t.ArrowDamage), 4) << "ordinary arrows in two to four";
    EXPECT_GE(hits(t.health, t.swordDamage), 3);
    EXPECT_LE(hits(t.health, t.swordDamage), 6) << "a held tool in three to six";
    // The display name must lead back to the same kind, so no two kinds can share one; an unknown
    // name gives nullopt rather than some default kind.
    EXPECT_EQ(CreatureKindFromName(t.name), kind);
  }
  EXPECT_EQ(CreatureKindFromName("Dragon"), std::nullopt);
}

TEST_F(CreaturesTest, KindsShareMeshesAndMaterialsAndVaryOnlyBySizeAndSkin) {
  // These sets hold addresses, so their sizes count distinct objects: two equal meshes made
  // separately would count as two and fail the sharing check.
  std::set<const Mesh*> meshes;
  std::set<const Material*> materials;
  std::set<float> sizes;
  for (uint32_t seed = 0; seed < 12; ++seed) {
    SceneObject& wolf = Build(CreatureKind::Wolf, {float(seed) * 3, 0, 0}, seed);
    const SkinnedMeshRenderer* r = wolf.GetComponent<SkinnedMeshRenderer>();
    meshes.insert(r->mesh.get());
    materials.insert(r->material.get());
    // Reads x alone, as a measure of the whole creature's size.
    const float size = wolf.transform().localScale.x;
    EXPECT_GE(size, 0.92f);
    EXPECT_LE(size, 1.08f);
    sizes.insert(size);
  }
  EXPECT_EQ(meshes.size(), 1u) << "one body mesh for every wolf";
  EXPECT_GT(materials.size(), 1u) << "a few skins";
  EXPECT_LE(materials.size(), 3u);
  // At least seven different values among twelve seeds, which leaves room for a few to coincide.
  EXPECT_GT(sizes.size(), 6u) << "sizes vary by seed";
  // The same seed builds the same creature.
  SceneObject& a = Build(CreatureKind::Orc, {0, 0, 20}, 99);
  // Same seed at another position: the place must not enter into the variation. The material is
  // compared by pointer, so the skin has to be the shared one, not a copy.
  SceneObject& b = Build(CreatureKind::Orc, {5, 0, 20}, 99);
  EXPECT_EQ(a.transform().localScale, b.transform().localScale);
  EXPECT_EQ(a.GetComponent<SkinnedMeshRenderer>()->material, b.GetComponent<SkinnedMeshRenderer>()->material);
}

// ---------------------------------------------------------------------------------------------------------------
// Controllers and clips
// ---------------------------------------------------------------------------------------------------------------

TEST_F(CreaturesTest, DeathIsReachedFromEveryStateAndHeldWhateverFollows) {
  // The state expected to be entered, paired with the input that leads there from a freshly built
  // creature.
  struct Start {
    const char* state;
    std::function<void(Animator&)> enter;
  };
  const Start starts[] = {
      {"Idle", [](Animator&) {}},
      {"Walk", [](Animator& a) { a.SetBool("Moving", true); }},
      {"Attack", [](Animator& a) { a.SetTrigger("Attack"); }},
      {"React", [](Animator& a) { a.SetTrigger("React"); }},
  };
  for (CreatureKind kind : AllCreatureKinds())
    for (const Start& start : starts) {
      SCOPED_TRACE(KindName(kind) + " from " + start.state);
      SceneObject& root = Build(kind, {0, 0, 0});
      Animator& a = *root.GetComponent<Animator>();
      // Lets the controller settle in Idle first, which is why the Idle row needs no input of its
      // own.
      Frames(2);
      start.enter(a);
      Frames(4);
      // Four frames are 0.08 s, and the cross-fade may still be running. During a fade the state
      // being entered is the next one, so that is the name to compare.
      ASSERT_EQ(a.IsInTransition(0) ? a.GetNextStateInfo(0).name : a.GetCurrentStateInfo(0).name, start.state);
      a.SetTrigger("Die");
      Frames(20);  // within 0.4 s, a cross-fade under way finishing first
      EXPECT_EQ(a.GetCurrentStateInfo(0).name, "Die");
      EXPECT_FALSE(a.IsInTransition(0));
      // Nothing leads out of it: not moving, attacks, hits, another death.
      a.SetBool("Moving", !a.GetBool("Moving"));
      a.SetTrigger("Attack");
      a.SetTrigger("React");
      // Longer than any Die clip, which the clip test limits to 2.5 s, so the death has finished
      // before the second Die trigger arrives.
      Seconds(3);
      a.SetTrigger("Die");
      Frames(10);
      const AnimatorStateInfo info = a.GetCurrentStateInfo(0);
      EXPECT_EQ(info.name, "Die");
      EXPECT_FALSE(info.loop);
      // Also catches a restart by the second Die: a 2 s clip begun again would stand near 0.1
      // after the ten frames.
      EXPECT_GE(info.normalizedTime, 1.0) << "played to its end and held";
      // A frame runs after the destruction because the next creature is built at the same spot.
      world.Destroy(&root);
      Frames(1);
    }
}

TEST_F(CreaturesTest, AttacksAndHitReactionsPlayThroughAndReturn) {
  // The trigger's name is also the name of the state it leads to. The back state serves twice, as
  // the state to be in before the trigger and the one to return to.
  struct Case {
    const char* trigger;
    bool moving;
    const char* back;
  };
  const Case cases[] = {{"Attack", false, "Idle"}, {"Attack", true, "Walk"}, {"React", false, "Idle"}, {"React", true, "Walk"}};
  for (CreatureKind kind : AllCreatureKinds())
    for (const Case& c : cases) {
      SCOPED_TRACE(KindName(kind) + " " + c.trigger + (c.moving ? " moving" : " standing"));
      SceneObject& root = Build(kind);
      Animator& a = *root.GetComponent<Animator>();
      a.SetBool("Moving", c.moving);
      // Time for the fade into Walk to finish. The check after it reads the current state alone,
      // so a fade still under way would fail.
      Seconds(0.6);
      ASSERT_EQ(a.GetCurrentStateInfo(0).name, c.back);
      a.SetTrigger(c.trigger);
      Frames(3);
      // Kept as a copy, because its length is needed after the animator has moved on.
      const AnimatorStateInfo during = a.IsInTransition(0) ? a.GetNextStateInfo(0) : a.GetCurrentStateInfo(0);
      EXPECT_EQ(during.name, c.trigger);
      EXPECT_FALSE(during.loop);
      // The half second beyond the clip covers the fades in and out: a clip of 1 s is given 1.5 s,
      // or 75 frames.
      Seconds(during.length + 0.5);
      EXPECT_EQ(a.GetCurrentStateInfo(0).name, c.back);
      world.Destroy(&root);
      Frames(1);
    }
}

TEST_F(CreaturesTest, ClipsCallTheHooksTheirCreaturesAnswerAtTheRightMoments) {
  using R = CreatureClipRole;
  struct Case {
    CreatureKind kind;
    R role;
    std::vector<const char*> hooks;
  };
  // Expected hooks in the order of their events. The comparison is exact, so an extra, missing or
  // swapped call fails, and an empty list means the clip may have no events.
  std::vector<Case> cases = {
      {CreatureKind::Bear, R::Attack, {"AttackSoundBear"}},   {CreatureKind::Bear, R::Die, {"DeathSoundBear"}},
      {CreatureKind::Wolf, R::Attack, {"AttackSoundWolf"}},   {CreatureKind::Wolf, R::Die, {"DeathSoundWolf"}},
      {CreatureKind::Rabbit, R::Die, {"RabbitDeathSound"}},   {CreatureKind::Zombie, R::Attack, {"ZombieAttack"}},
      {CreatureKind::Evil, R::Attack, {"OnAttack"}},
  };
  // Adds the rows that follow a rule to the special ones above. For the bear, its two rows there
  // and four here cover Idle, Walk, Run, Attack, React and Die. A kind given a new attack or death
  // hook needs its row above and must be left out of the empty rows here.
  for (CreatureKind kind : AllCreatureKinds()) {
    cases.push_back({kind, R::Walk, {"PlayFootSound", "PlayFootSound"}});
    cases.push_back({kind, R::Run, {"PlayFootSound", "PlayFootSound"}});
    for (R role : {R::Idle, R::React}) cases.push_back({kind, role, {}});
    if (kind == CreatureKind::Rabbit || kind == CreatureKind::Skeleton || kind == CreatureKind::Orc)
      cases.push_back({kind, R::Attack, {}});
    if (Humanoid(kind)) cases.push_back({kind, R::Die, {}});
  }
  for (const Case& c : cases) {
    const auto clip = CreatureClip(c.kind, c.role);
    ASSERT_NE(clip, nullptr);
    SCOPED_TRACE(clip->name);
    EXPECT_EQ(clip->Validate(), "");
    // Pointer equality: the registry must hand out the very clip that CreatureClip returns, not
    // another of the same name.
    EXPECT_EQ(AssetRegistry::Find<AnimationClip>(clip->name), clip);
    std::vector<std::string> names;
    for (const ClipEvent& e : clip->events) {
      names.push_back(e.function);
      EXPECT_GE(e.time, 0);
      EXPECT_LT(e.time, clip->length) << "inside one pass";
    }
    EXPECT_EQ(names, std::vector<std::string>(c.hooks.begin(), c.hooks.end()));
  }
  // The hooks reach behaviours a built creature carries (the evil enemy's throw is answered by its attack
  // component, which the scene adds).
  for (CreatureKind kind : AllCreatureKinds()) {
    SCOPED_TRACE(KindName(kind));
    SceneObject& root = Build(kind, {float(int(kind)) * 5, 0, 30});
    // Idle and React are left out because the rows above already require them to have no events.
    for (R role : {R::Walk, R::Run, R::Attack, R::Die})
      for (const ClipEvent& e : CreatureClip(kind, role)->events) {
        if (e.function == "OnAttack") continue;
        bool answered = false;
        // Searches the root's own components by the event's function name, so a hook method has to
        // be registered as an operation there; one on a child would not count. Type() may be null
        // and is tested first.
        for (const auto& c : root.Components()) answered = answered || (c->Type() && c->Type()->FindOperation(e.function));
        EXPECT_TRUE(answered) << e.function;
      }
    // Deaths last long enough to be seen and end before the creature goes; attacks end before the next.
    const float die = CreatureClip(kind, R::Die)->length;
    EXPECT_GE(die, 1.5f);
    EXPECT_LE(die, 2.5f);
    EXPECT_EQ(CreatureClip(kind, R::Die)->wrap, ClipWrap::Hold);
    // An attack that lasted as long as attackRate would still be playing when the next one falls
    // due.
    EXPECT_LT(CreatureClip(kind, R::Attack)->length, TuningOf(kind).attackRate);
  }
}

TEST_F(CreaturesTest, DeathEndsLyingDown) {
  for (CreatureKind kind : AllCreatureKinds()) {
    SCOPED_TRACE(KindName(kind));
    SceneObject& root = Build(kind, {float(int(kind)) * 6, 0, 0}, 1);
    Frames(2);
    SceneObject* head = nullptr;
    for (SceneObject* o : Below(root))
      if (o->name == "Head") head = o;
    ASSERT_NE(head, nullptr);
    const float standing = head->transform().Position().y;
    // The trigger goes straight to the animator and no damage is dealt, so this is the pose of the
    // death alone, without the loot and removal that follow a real kill.
    root.GetComponent<Animator>()->SetTrigger("Die");
    // Outlasts the longest death allowed, 2.5 s, so the height read next is that of the held last
    // pose.
    Seconds(3);
    const float lying = head->transform().Position().y;
    // Two limits for two sizes of creature. A head standing at 1.6 m may lie at 1.01 by this one,
    // so the 0.55 below decides; a head at 0.3 must come down under 0.23, and there this one
    // decides.
    EXPECT_LT(lying, standing * 0.6f + 0.05f) << "the head comes down";
    EXPECT_LT(lying, 0.55f);
    EXPECT_GT(lying, 0) << "above the ground";
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------------------------------------------

TEST_F(CreaturesTest, SoundsAreDeterministicAudibleAndBelowFullScale) {
  // Keyed by the samples themselves, so two names that produce the same sound collapse into one
  // entry and the final count falls short.
  std::set<std::vector<float>> distinct;
  for (const std::string& name : CreatureClipNames()) {
    SCOPED_TRACE(name);
    const ClipPtr a = MakeCreatureClip(name), b = MakeCreatureClip(name);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "made anew";
    EXPECT_EQ(a->pcm.samples, b->pcm.samples) << "with the same samples";
    EXPECT_EQ(a->name, name);
    EXPECT_EQ(a->Channels(), 1);
    EXPECT_EQ(a->Frequency(), 22050);
    // At 22050 samples a second in one channel, the limits here and below mean more than 2205 and
    // fewer than 44100 samples.
    EXPECT_GT(a->LengthSeconds(), 0.1);
    EXPECT_LT(a->LengthSeconds(), 2.0);
    float peak = 0;
    double energy = 0;
    for (float s : a->pcm.samples) {
      // Checked before the peak is taken, since std::max(peak, NaN) returns peak and a broken
      // sample would not show there.
      ASSERT_TRUE(std::isfinite(s));
      peak = std::max(peak, std::fabs(s));
      energy += double(s) * s;
    }
    EXPECT_LT(peak, 1.f);
    EXPECT_GT(peak, 0.3f);
    // Root mean square over the whole clip, which a lone click cannot satisfy: one sample of 0.5
    // in a second of silence passes the peak check but gives only about 0.003.
    EXPECT_GT(std::sqrt(energy / double(a->pcm.samples.size())), 0.02) << "not silent";
    // A clip that starts or stops far from zero is heard as a click, hence the limits on the first
    // and last samples.
    EXPECT_LT(std::fabs(a->pcm.samples.front()), 0.01f) << "fades in";
    EXPECT_LT(std::fabs(a->pcm.samples.back()), 0.01f) << "fades out";
    distinct.insert(a->pcm.samples);
  }
  EXPECT_EQ(distinct.size(), CreatureClipNames().size()) << "every sound its own";
  EXPECT_EQ(MakeCreatureClip("dragon_roar"), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Hits and death in a running world
// ---------------------------------------------------------------------------------------------------------------

TEST_F(CreaturesTest, AWeaponWithItsOwnBodyEnteringAHitZoneReachesTheZoneAndNotTheCreature) {
  // The two rows differ only in whether the zone keeps its body. With it, one entry reaches the
  // zone and one hit is taken. Without it, the zone's collider falls to the root's body, so the
  // root hears the same entry and the sword hurts twice. The second row records why the builder
  // gives zones their own bodies.
  struct Case {
    const char* name;
    bool zoneKeepsItsBody;
    int expectedHits;  // sword hits the creature takes
    int rootHears;     // trigger entries heard on the root
  };
  const Case cases[] = {
      {"zone with its own body", true, 1, 0},
      {"zone without a body of its own", false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& root = Build(CreatureKind::Zombie, {0, 0, 0});
    NPC& npc = *root.GetComponent<NPC>();
    // Only the zones are left to touch: the creature's own capsule and the head zone are switched off.
    root.GetComponent<Collider>()->SetEnabled(false);
    ComponentsBelow<NPCHead>(root)[0]->Object().GetComponent<Collider>()->SetEnabled(false);
    SceneObject& zone = ComponentsBelow<NPCBody>(root)[0]->Object();
    // Taken away after the build and before the first frame, so physics never steps this creature
    // with the zone's body in place.
    if (!c.zoneKeepsItsBody) world.Destroy(zone.GetComponent<RigidBody>());
    TriggerTally& atRoot = root.AddComponent<TriggerTally>();
    TriggerTally& atZone = zone.AddComponent<TriggerTally>();

    // A held sword on a kinematic body of its own, two metres away, then moved into the chest.
    SceneObject& sword = world.CreateObject("HeldSword");
    sword.transform().localPosition = {0, 1.3f, 2.5f};
    sword.AddComponent<RigidBody>([](RigidBody& b) { b.isKinematic = true; });
    sword.AddComponent<BoxCollider>([](BoxCollider& b) {
      b.isTrigger = true;
      b.size = {0.08f, 0.08f, 0.6f};
    });
    sword.AddComponent<EquipToolSword>();
    // Settles the scene with the sword still out of reach. The health and the zero count read next
    // are the baseline for the hit.
    Frames(3);
    const int before = npc.health;
    EXPECT_EQ(atZone.entries, 0);
    // The sword has no parent, so its local position is its world position and this puts it at the
    // zone's origin in one move.
    sword.transform().localPosition = zone.transform().Position();
    Frames(3);
    EXPECT_EQ(atZone.entries, 1);
    EXPECT_EQ(atRoot.entries, c.rootHears);
    // Counted in units of swordDamage, so the test holds when the tuning changes.
    EXPECT_EQ(before - npc.health, c.expectedHits * npc.swordDamage);
    world.Destroy(&root);
    world.Destroy(&sword);
    Frames(1);
  }
}

TEST_F(CreaturesTest, AKilledCreatureDropsItsLootLiesDownAndIsRemovedAfterItsDeath) {
  RegisterBrakmoorItems();
  for (CreatureKind kind : AllCreatureKinds()) {
    SCOPED_TRACE(KindName(kind));
    const CreatureTuning& t = TuningOf(kind);
    SceneObject& root = Build(kind, {0, 0, 0});
    // Tests false once the creature is gone, which the plain references cannot tell. After the
    // removal below, root, npc and the animator must not be touched.
    const Ref<SceneObject> ref(&root);
    NPC& npc = *root.GetComponent<NPC>();
    Frames(5);
    // Loot appears as new root objects, so whatever is not in this snapshot after the kill was
    // dropped. The creature itself is in it and is not counted.
    std::set<const SceneObject*> before;
    for (const auto& r : world.Roots()) before.insert(r.get());
    // The lethal hit comes during a frame, as an arrow's or a blade's does.
    root.AddComponent<Striker>([&](Striker& s) { s.damage = t.health; });
    Frames(3);
    EXPECT_TRUE(npc.isDie);
    std::vector<SceneObject*> loot;
    for (const auto& r : world.Roots())
      if (!before.count(r.get())) loot.push_back(r.get());
    EXPECT_EQ(loot.size(), t.loot.size());
    for (SceneObject* item : loot)
      EXPECT_LT(glm::distance(item->transform().Position(), npc.ItemDropPosition->transform().Position()), 1.5f)
          << item->name << " appears at the drop marker";
    Animator& a = *root.GetComponent<Animator>();
    EXPECT_EQ(a.IsInTransition(0) ? a.GetNextStateInfo(0).name : a.GetCurrentStateInfo(0).name, "Die");
    // Removed once the death has played and the extra delay passed, not before.
    const double death = CreatureClip(kind, CreatureClipRole::Die)->length;
    // Three frames, 0.06 s, have passed since the strike was set up, so this stops about 0.14 s
    // before the death and delay run out; the 0.5 s that follow end about 0.36 s after. Either
    // wait made much longer or shorter would miss the moment of removal.
    Seconds(death + npc.delay - 0.2);
    EXPECT_TRUE(ref) << "still lying there";
    Seconds(0.5);
    EXPECT_FALSE(ref) << "removed";
    // Loot outlives its creature, being separate roots, and would otherwise lie at the origin
    // where the next kind is built.
    for (SceneObject* item : loot) world.Destroy(item);
    Frames(1);
  }
}

TEST_F(CreaturesTest, OnTheNavigationMeshAWanderingCreatureBlendsItsWalkBySpeed) {
  SceneObject& floor = world.CreateObject("Floor");
  // The box is 1 m thick, so a centre at -0.5 puts its top at height 0, where the creatures are
  // built.
  floor.transform().localPosition = {0, -0.5f, 0};
  floor.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {120, 1, 120}; });
  world.CreateObject("Navigation").AddComponent<NavMeshSurface>();
  SceneObject& survivor = world.CreateObject("Survivor");
  survivor.tag = "Player";
  // About 70.7 m from the wolf along the diagonal, far enough that it wanders instead of giving
  // chase; a chase at running speed would break the upper speed limit below.
  survivor.transform().localPosition = {50, 0, 50};
  SceneObject& wolf = Build(CreatureKind::Wolf, {0, 0, 0}, 3);
  NPC& npc = *wolf.GetComponent<NPC>();
  // Short, equal waits make the wolf set out early enough to be seen walking within the 200
  // frames, or 4 s.
  npc.minWanderWaitTime = npc.maxWanderWaitTime = 0.2f;
  CreatureGait& gait = *wolf.GetComponent<CreatureGait>();
  Animator& a = *wolf.GetComponent<Animator>();
  float fastest = 0;
  bool walked = false;
  for (int i = 0; i < 200; ++i) {
    Frames(1);
    // The highest speed over the run is kept because the wolf may be standing between two walks in
    // the last frame.
    fastest = std::max(fastest, gait.speed);
    walked = walked || (a.GetCurrentStateInfo(0).name == "Walk" && a.GetFloat("Speed") > 0.5f);
  }
  EXPECT_TRUE(npc.agent->IsOnNavMesh());
  EXPECT_GT(fastest, 0.5f * TuningOf(CreatureKind::Wolf).walkSpeed) << "the gait read the agent's speed";
  // Allows 5 % over the walking speed: a walk of 2 m/s may read up to 2.1.
  EXPECT_LE(fastest, TuningOf(CreatureKind::Wolf).walkSpeed * 1.05f);
  EXPECT_TRUE(walked);
  EXPECT_NEAR(a.GetFloat("Speed"), gait.speed, 1e-5f);
}

namespace {

// Far from the survivor a creature's zones and weapon leave the physics world, its animator poses it less often
// and its agent stops steering round others; near her they come back. Its weapon is only out while it attacks,
// and far out an arrow that strikes its own collider hurts it once.
TEST_F(CreaturesTest, AFarCreatureSleepsItsZonesAndWakesNearTheSurvivorAndItsWeaponIsOutOnlyInAttacks) {
  SceneObject& floor = world.CreateObject("Floor");
  floor.transform().localPosition = {0, -0.5f, 0};
  floor.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {160, 1, 160}; });
  world.CreateObject("Navigation").AddComponent<NavMeshSurface>();
  SceneObject& survivor = world.CreateObject("Survivor");
  survivor.tag = "Player";
  survivor.transform().localPosition = {70, 0, 0};
  SceneObject& wolf = Build(CreatureKind::Wolf, {0, 0, 0}, 3);
  CreatureDetail& detail = *wolf.GetComponent<CreatureDetail>();
  NPC& npc = *wolf.GetComponent<NPC>();
  Animator& a = *wolf.GetComponent<Animator>();
  ASSERT_EQ(detail.colliders.size(), 2u) << "the body and head zones";
  ASSERT_TRUE(detail.weapon);
  // Two full intervals, so at least one distance check falls within them wherever the counter
  // stood at the start.
  Frames(2 * detail.checkEvery);
  ASSERT_TRUE(detail.asleep) << "70 m is past sleepDistance";
  for (const Ref<Collider>& c : detail.colliders) EXPECT_FALSE(c->IsEnabled());
  EXPECT_FALSE(detail.weapon->IsEnabled());
  EXPECT_EQ(a.updateEvery, detail.farUpdateEvery);
  EXPECT_FALSE(npc.agent->obstacleAvoidance);

  // An arrow striking the sleeping creature's own collider hurts it as a zone would, once.
  SceneObject& arrow = world.CreateObject("Arrow");
  arrow.tag = "Arrow";
  BoxCollider& shaft = arrow.AddComponent<BoxCollider>();
  // The contact is made by hand and passed straight to OnContactBegin, so the result does not
  // depend on an arrow's flight or on a collision being found. The tag and the collider are all
  // this arrow has.
  Contact contact;
  contact.collider = Ref<Collider>(shaft);
  const int before = npc.health;
  detail.OnContactBegin(contact);
  EXPECT_EQ(npc.health, before - npc.ArrowDamage);
  Destroy(&arrow);

  // She comes near: everything is back, and the weapon is out only in the attack state.
  survivor.transform().localPosition = {12, 0, 0};
  Frames(2 * detail.checkEvery);
  ASSERT_FALSE(detail.asleep);
  for (const Ref<Collider>& c : detail.colliders) EXPECT_TRUE(c->IsEnabled());
  EXPECT_EQ(a.updateEvery, 1);
  EXPECT_TRUE(npc.agent->obstacleAvoidance);
  bool sawAttack = false;
  for (int i = 0; i < 400; ++i) {
    Frames(1);
    // Read after the frame has run and compared with the weapon in that same frame, so a weapon
    // that comes out or goes in even one frame late fails.
    const bool attacking = a.CurrentState() == CreatureStateName(CreatureClipRole::Attack);
    sawAttack = sawAttack || attacking;
    ASSERT_EQ(detail.weapon->IsEnabled(), attacking) << "frame " << i;
  }
  // Without this the loop would prove little: a wolf that never attacked and never drew its weapon
  // would pass all 400 frames, or 8 s.
  EXPECT_TRUE(sawAttack) << "the wolf came for her and attacked";
}

}  // namespace
