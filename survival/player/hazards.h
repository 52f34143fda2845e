// The enemy roster and the hazards of the survival scene: the manager that switches the scene's fixed roster of
// enemies on near the survivor and sends them home when they fall behind, the evil enemy's fire throw, the fire
// projectile that removes itself after a while, and the cactus that hurts whatever touches it.
//
// Rules:
// - The roster is fixed: 12 skeletons, 3 evil enemies, 2 orcs, each with the spawn point of the same index. An
//   entry whose enemy or spawn point is missing (past its array's end, not set, or destroyed) is skipped: nothing
//   is measured for it and it is never activated or moved; the others go on. Missing entries are named in one log
//   line when the scene starts; an enemy destroyed later (a creature that died) is skipped quietly.
// - The step allocates nothing and looks nothing up by name; its distance arrays are kept at the roster's size.
// - A fire throw with no template, weapon or target logs once (naming the object) and throws nothing; a template
//   without a physics body is copied, logged once and not pushed.
// - The cactus hurts each entry of its list once a pass, a body in it twice when it touches with two contacts;
//   destroyed entries are dropped before a pass. A damage period that is not a positive number is logged once and
//   the cactus then hurts once a frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/core/asset.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"
#include "survival/player/vitals.h"

/// Keeps the scene's enemies near the survivor: on near their spawn points, home when they fall behind.
class EnermyManager : public veloria::Behaviour {
 public:
  /// The roster's fixed sizes.
  static constexpr int kSkeletons = 12, kEvil = 3, kOrcs = 2;

  /// The skeletons, the evil enemies and the orcs.
  std::vector<veloria::Ref<veloria::SceneObject>> EnemySkeleton, EnemyEvil, EnemyOrcPBR;
  /// The spawn point of the enemy with the same index.
  std::vector<veloria::Ref<veloria::SceneObject>> SpawnSkeleton, SpawnEvil, SpawnOrcPBR;
  /// Distance from each spawn point to the survivor, refreshed every frame.
  std::vector<float> SkeletonDistance, EvilDistance, OrcPBRDistance;
  /// Distance from each enemy to the survivor, refreshed every frame.
  std::vector<float> CurrentSkeletonDistance, CurrentEvilDistance, CurrentOrcPBRDistance;
  /// The activation radius.
  float PlayerDistance = 20;
  /// The object tagged "Player", found at scene start.
  veloria::Ref<veloria::SceneObject> player;

  /// The roster's entries that cannot take part (named as "EnemySkeleton[10]"), empty when every one can.
  std::vector<std::string> MissingEntries() const;

  void OnStart() override;
  void OnFrame() override;
};

/// The evil enemy's fire throw: a projectile made at its weapon and pushed toward the fire target.
class EvilAttack : public veloria::Behaviour {
 public:
  /// The throw target: the object tagged "FireAttackPos", found at scene start.
  veloria::Ref<veloria::SceneObject> FireAttackPos;
  /// Where the projectile is made, with its rotation.
  veloria::Ref<veloria::SceneObject> Weapon;
  /// The fire projectile's template.
  veloria::TemplateRef FireTemplate;
  /// Force per unit of distance from the weapon to the target.
  float FireForce = 240;

  /// The attack clip's hit frame: throws one projectile.
  void OnAttack();

  void OnStart() override;

 private:
  /// Logs the problems of `kind` (bits) unless every one of them has been logged before.
  void ReportOnce(uint32_t kind, const std::string& text);
  uint32_t m_reported = 0;
};

/// The fire projectile: removes itself a while after it starts.
class Fire : public veloria::Behaviour {
 public:
  /// Seconds from its start to its removal.
  float ObjectDestroyTime = 10;
  /// The sound source on the same object, looked up at start and not played.
  veloria::Ref<veloria::AudioEmitter> arrowAudio;

  /// Removes the projectile after `destroyTime` seconds (at once for a time that is not a positive number).
  void OnDestroyArrow(float destroyTime);

  void OnStart() override;
};

/// A contact hazard: every damage period it hurts every damageable body touching it.
class Cactus : public veloria::Behaviour {
 public:
  /// Damage dealt to each entry in each pass.
  int damage = 5;
  /// Game seconds between two passes.
  float damageRate = 1;
  /// The damageables touching the cactus, once per contact (the same body twice for two contacts).
  std::vector<veloria::Ref<veloria::Component>> thingsToDamage;

  /// One pass: drops destroyed entries, then hurts every entry once, in list order.
  void DamagePass();

  void OnStart() override;
  void OnEnable() override;
  void OnContactBegin(veloria::Contact& contact) override;
  void OnContactEnd(veloria::Contact& contact) override;

 private:
  veloria::Routine DamageRoutine();
  veloria::RoutineHandle m_routine;
  bool m_reportedRate = false;
};
