// The island's creatures: one small state machine per animal or enemy (idle, wandering, attacking, fleeing) whose
// temperament decides how it meets the survivor, walking on the navigation mesh, hurt through the hit zones on its
// body and head, flashing red when hit and dropping its loot once when it dies; and the sound hooks that the
// creatures' clips call by name.
//
// Rules:
// - A creature dies once. From the lethal hit on it stands still, ignores the survivor and further hits, plays its
//   death and is removed after that clip and `delay`; its loot is dropped once, in list order.
// - A creature without a navigation agent or an animator, or standing off the navigation mesh, says so once in the
//   log (naming its object) and idles: it still takes hits and dies, but never moves.
// - Target points are only ever points of the navigation mesh: a search that finds none leaves the creature where
//   it is, and the next arrival or pause tries again.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/media/noise.h"
#include "platform/nav/nav_components.h"
#include "platform/render/renderers.h"
#include "survival/player/vitals.h"

class ItemDatabase;

/// How a creature meets the survivor.
enum class AIType : int { Passive = 0, Scared = 1, Aggresive = 2 };

/// What a creature is doing.
enum class AIState : int { Idle = 0, Wandering = 1, Attacking = 2, Fleeing = 3 };

/// An animal or enemy of the island.
class NPC : public veloria::Behaviour, public IDamagable {
 public:
  /// Turns to face the survivor while in attack range.
  bool isEvil = false;
  /// Plays swordClip with each attack.
  bool isSkeleton = false;
  /// Hit points; a hit that leaves 0 or less kills.
  int health = 100;
  /// Agent speed when idle or wandering / when attacking or fleeing.
  float walkSpeed = 1.5f, runSpeed = 4;
  /// Loot: each record's drop template is copied into the world on death.
  std::vector<std::shared_ptr<ItemDatabase>> dropOnDeath;
  AIType aiType = AIType::Passive;
  AIState aiState = AIState::Idle;
  /// Survivor distance below which scared creatures flee and aggressive ones attack; the least wander distance.
  float detectDistance = 10;
  /// Fleeing goes on while the survivor is nearer than this; how far a flee point lies.
  float safeDistance = 20;
  /// Range of the wander distance; the larger is also the snapping radius.
  float minWanderDistance = 5, maxWanderDistance = 20;
  /// Range of the pause between wanders (seconds).
  float minWanderWaitTime = 2, maxWanderWaitTime = 6;
  /// Kept for the creature's own use; not read.
  int damage = 10;
  /// Damage taken from a gold arrow, an ordinary arrow, a held tool.
  int GoldArrowDamage = 50, ArrowDamage = 25, swordDamage = 20;
  /// Least game seconds between attacks, and the game time of the last one.
  float attackRate = 2, lastAttackTime = 0;
  /// Survivor distance at or below which the creature stops and attacks.
  float attackDistance = 2;
  /// Survivor distance, refreshed every frame.
  float playerDistance = 0;
  veloria::Ref<veloria::NavMeshAgent> agent;
  veloria::Ref<veloria::Animator> anim;
  std::vector<veloria::Ref<veloria::SkinnedMeshRenderer>> meshRenderers;
  /// The object tagged "Player", found at scene start.
  veloria::Ref<veloria::SceneObject> player;
  /// Set once the creature has died.
  bool isDie = false;
  /// Loot has been dropped.
  bool isDrop = false;
  /// Where loot is created (the creature's own position when absent).
  veloria::Ref<veloria::SceneObject> ItemDropPosition;
  /// The skeleton's attack sound.
  veloria::Ref<veloria::AudioEmitter> playerSwordAudio;
  veloria::ClipPtr swordClip;
  /// Extra seconds before a dead creature is removed.
  float delay = 1;

  /// Changes state and sets the agent's speed and whether it moves.
  void SetState(AIState newState);
  /// The end of an idle pause: a still idle creature wanders to a new point.
  void WanderToNewLocation();
  void TakePhysicDamage(int damageAmount) override;
  /// Drops the loot, plays the death and schedules the removal.
  void Die();
  /// Plays swordClip once on playerSwordAudio.
  void PlaySwordSound();

  /// A point of the navigation mesh to wander to, or nothing when the search found no mesh.
  bool FindWanderPoint(glm::vec3* point) const;
  /// A point of the navigation mesh away from `survivor`, or nothing when the search found no mesh.
  bool FindFleePoint(const glm::vec3& survivor, glm::vec3* point) const;
  /// Whether the creature can move: it has an agent on the mesh and an animator.
  bool CanMove() const;
  /// The hit rules of a collider entering one of the creature's zones: gold arrow, arrow, then held tools
  /// (`withTools`: also the axe and the pickaxe, which only the creature's own collider counts).
  void TakeHitFrom(veloria::Collider& other, bool withTools);

  void OnCreate() override;
  void OnStart() override;
  void OnEnable() override;
  void OnFrame() override;
  void OnTriggerEnter(veloria::Collider& other) override;

 private:
  void FindParts();
  void PassiveStep();
  void AttackStep();
  void FleeStep();
  /// Whether the creature may act this frame; logs once why not.
  bool Ready();
  void SchedulePause();
  /// Puts down the weapons (colliders tagged "NPCSword" or "ORCWeapon") of a dead creature.
  void DisarmWeapons();
  veloria::Routine DamageFlash();
  /// Removes the dead creature once its death state has played.
  veloria::Routine RemoveAfterDeath();
  veloria::RoutineHandle m_flash;
  mutable veloria::SeededRandom m_random{1};
  bool m_reportedStuck = false;
  glm::vec3 m_chaseTarget{0};
  bool m_chasing = false;
  bool m_moving = false, m_movingSet = false;
};

/// A hit zone on a creature's body: arrows and held swords that enter it hurt `npc`.
class NPCBody : public veloria::Behaviour {
 public:
  veloria::Ref<NPC> npc;
  void OnTriggerEnter(veloria::Collider& other) override;
};

/// A hit zone on a creature's head; it hurts as the body zone does.
class NPCHead : public veloria::Behaviour {
 public:
  veloria::Ref<NPC> npc;
  void OnTriggerEnter(veloria::Collider& other) override;
};

/// A bear's attack and death sounds.
class bearAttack : public veloria::Behaviour {
 public:
  veloria::Ref<veloria::AudioEmitter> bearAttackSound, bearDeathSound;
  /// Plays the attack sound from its start.
  void AttackSoundBear();
  /// Stops the attack sound and plays the death sound.
  void DeathSoundBear();
};

/// A wolf's attack and death sounds.
class wolfAttack : public veloria::Behaviour {
 public:
  veloria::Ref<veloria::AudioEmitter> WolfAttackSound, WolfDeathSound;
  /// Plays the attack sound from its start.
  void AttackSoundWolf();
  /// Stops the attack sound and plays the death sound.
  void DeathSoundWolf();
};

/// A rabbit's death squeak.
class RabbitSound : public veloria::Behaviour {
 public:
  veloria::Ref<veloria::AudioEmitter> RabbitSoundCore;
  /// Plays the squeak.
  void RabbitDeathSound();
};

/// A zombie's attack groan.
class zombieSound : public veloria::Behaviour {
 public:
  veloria::Ref<veloria::AudioEmitter> audioSource;
  /// Plays the groan.
  void ZombieAttack();
};

/// A creature's footfalls.
class FootStepSoundsAI : public veloria::Behaviour {
 public:
  veloria::Ref<veloria::AudioEmitter> playerFootAudio;
  veloria::ClipPtr footClip;
  /// Plays the footfall once.
  void PlayFootSound();
};
