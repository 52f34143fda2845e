// The island's creatures as content: bears, wolves, rabbits, zombies, skeletons, evil enemies and orcs, each built
// by one call into a complete scene object (a skinned low-poly model on the engine's four-legged or humanoid rig,
// its animator and controller, its sounds, its collider and body, hit zones on the chest and the head, a weapon
// where it has one, a navigation agent and the creature behaviour with its tuning and loot), plus the tuning table,
// the controllers, the clips and the procedural sounds they use.
//
// Rules:
// - Meshes, materials, skeletons, clips, controllers and sounds are made once per kind and shared by every creature
//   of that kind. A creature's seed picks its size (within 8 % of the kind's) and one of a few shared skin
//   materials; renderer tints are never used for variation (the hit flash owns them).
// - Every object of a creature is on kCreatureLayer. The root carries a kinematic body with the creature's solid
//   capsule; each hit zone and the weapon carry a kinematic body of their own, so their trigger entries reach only
//   the behaviours on their own objects.
// - Controllers declare the bool "Moving", the triggers "Attack", "React" and "Die", and the float "Speed", which
//   CreatureGait writes from the agent's velocity to blend the walk into the run (without the agent on a mesh it
//   leaves "Speed" alone). "Die" reaches the death state from every state; the death holds and is never left.
#pragma once

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/controller.h"
#include "platform/audio/clip.h"
#include "platform/core/object.h"
#include "platform/nav/nav_components.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "survival/player/creatures.h"

namespace veloria {

class World;

/// The kinds of creature on the island.
enum class CreatureKind { Bear, Wolf, Rabbit, Zombie, Skeleton, Evil, Orc };

/// Number of creature kinds.
constexpr int kCreatureKindCount = 7;

/// The physics layer of every creature object.
constexpr int kCreatureLayer = 10;

/// Every kind, in enum order.
const std::array<CreatureKind, kCreatureKindCount>& AllCreatureKinds();
/// A kind's name ("Bear", "Wolf", "Rabbit", "Zombie", "Skeleton", "Evil", "Orc").
std::string_view CreatureKindName(CreatureKind kind);
/// The kind of a name, or nothing.
std::optional<CreatureKind> CreatureKindFromName(std::string_view name);

/// A kind's numbers: temperament, health, speeds, distances, waits, damage taken, agent size, weapon and loot.
struct CreatureTuning {
  /// The root object's name and the prefix of the kind's assets.
  const char* name;
  /// Temperament: the rabbit is scared, every other kind aggressive.
  AIType aiType;
  /// Hit points.
  int health;
  /// Agent speeds wandering and when attacking or fleeing (metres per second); also the walk and run blend points.
  float walkSpeed, runSpeed;
  /// Distances (metres) at which the survivor is noticed, fled from until, and attacked.
  float detectDistance, safeDistance, attackDistance;
  /// Range of a wander's length (metres).
  float minWanderDistance, maxWanderDistance;
  /// Range of the pause between wanders (seconds).
  float minWanderWaitTime, maxWanderWaitTime;
  /// Least seconds between attacks (longer than the attack clip).
  float attackRate;
  /// Damage taken from a gold arrow, an ordinary arrow and a held tool.
  int GoldArrowDamage, ArrowDamage, swordDamage;
  /// The evil enemy faces the survivor in range; the skeleton plays its sword sound with each attack.
  bool isEvil, isSkeleton;
  /// The navigation agent's radius and height, in metres at the kind's own size.
  float agentRadius, agentHeight;
  /// The agent's acceleration (and braking), metres per second squared.
  float agentAcceleration;
  /// The tag of the weapon's trigger ("NPCSword", "ORCWeapon"), or nullptr for a creature without one.
  const char* weaponTag;
  /// The root's tag: "NPCCollider" for animals, "Enemy" for the others.
  const char* tag;
  /// Item record names dropped on death, in order.
  std::vector<const char*> loot;
};

/// The tuning of a kind.
const CreatureTuning& TuningOf(CreatureKind kind);

/// Builds a creature of a kind at a position, turned `yawDegrees` about the vertical, with a seeded size and skin,
/// ready to live: see the rules above. The root is named after the kind (callers may rename it).
SceneObject& BuildCreature(World& world, CreatureKind kind, const glm::vec3& position, float yawDegrees,
                           uint32_t seed, SceneObject* parent = nullptr);

/// The controller of a kind, registered as the asset "<Name>Controller" ("WolfController", ...); made on first use.
std::shared_ptr<AnimatorController> CreatureController(CreatureKind kind);

/// The parts of a creature's performance whose clips the controllers play.
enum class CreatureClipRole { Idle, Walk, Run, Attack, React, Die };
/// A kind's clip for a role, registered as the asset "<Name><Role>" ("WolfRun", ...); made on first use.
std::shared_ptr<AnimationClip> CreatureClip(CreatureKind kind, CreatureClipRole role);
/// The state of a controller that plays a role's clip ("Idle", "Walk" (walk and run), "Attack", "React", "Die").
std::string_view CreatureStateName(CreatureClipRole role);

/// A creature sound by name: "bear_growl", "bear_death_roar", "wolf_snarl", "wolf_yelp", "rabbit_squeak",
/// "zombie_groan", "skeleton_sword_swing", "creature_step_soft", "creature_step_heavy", "creature_step_bony",
/// "creature_step_drag"; null for any other name. Mono 22050 Hz, peaks below 1, synthesised anew on every call
/// with the same samples each time (BuildCreature shares one clip of each name among all creatures).
ClipPtr MakeCreatureClip(const std::string& name);
/// Every name MakeCreatureClip knows.
const std::vector<std::string>& CreatureClipNames();

/// Blends a creature's walk into its run: writes the agent's ground speed into the animator's "Speed" each frame
/// while the agent is on the navigation mesh.
class CreatureGait : public Behaviour {
 public:
  /// The creature's agent, whose velocity is read.
  Ref<NavMeshAgent> agent;
  /// The creature's animator, whose "Speed" is written.
  Ref<Animator> anim;
  /// The ground speed written last (metres per second).
  float speed = 0;

  void OnFrame() override;
};

/// Keeps a far creature cheap: beyond `sleepDistance` from the survivor its hit zones and weapon leave the physics
/// world, its animator poses it every `farUpdateEvery` frames and its agent only keeps its distance from others
/// instead of steering round them; within `wakeDistance` both come back (the
/// creature's own collider, its agent and its behaviour go on as ever). Out there an arrow that strikes the
/// creature's own collider hurts it as a hit zone would; nothing else reaches that far. The distance is checked
/// every `checkEvery` frames, staggered from creature to creature. The weapon is on only while the creature is in
/// its attack state.
class CreatureDetail : public Behaviour {
 public:
  float wakeDistance = 40, sleepDistance = 50;
  int checkEvery = 8;
  int farUpdateEvery = 6;
  /// The creature's animator, found at scene start.
  Ref<Animator> anim;
  /// The colliders and bodies of the hit zones and the weapon.
  std::vector<Ref<Collider>> colliders;
  std::vector<Ref<RigidBody>> bodies;
  /// The weapon's collider: it only hurts while the creature is in its attack state, so that each attack is one
  /// new entry into the survivor's hit volume (a jaw resting against her would otherwise count once for good).
  Ref<Collider> weapon;
  /// Whether they are out of the physics world now.
  bool asleep = false;
  /// Whether the weapon's collider is on now.
  bool armed = false;
  /// The survivor, found at scene start.
  Ref<SceneObject> player;

  /// Puts the zones and the weapon out of the physics world or back.
  void SetAsleep(bool sleep);

  void OnStart() override;
  void OnFrame() override;
  void OnAfterFrame() override;
  void OnContactBegin(veloria::Contact& contact) override;

 private:
  int m_phase = 0;
};

}  // namespace veloria
