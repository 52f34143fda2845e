// The enemy roster's per-frame switching, the evil enemy's fire throw, the fire projectile's removal and the
// cactus's damage routine, with their registrations for scripts and animation hooks.
#include "survival/player/hazards.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/rigid_body.h"

using namespace veloria;

namespace {

// Switches enemies by distance, throws fire and deals contact damage, with each behaviour working
// on its own. The roster step gathers positions for all entries before it changes any of them, and
// shares one table of rosters between start and frame. The fire throw checks everything it needs
// before creating an object. The cactus splits its work between contact callbacks, which keep a
// list, and a routine, which hurts what is on it. Bad setup is logged once or at start, not every
// frame.
constexpr const char* kTag = "survival";

// A referenced object that takes part this frame: live and not queued for destruction.
SceneObject* Present(const std::vector<Ref<SceneObject>>& list, size_t index) {
  // A list shorter than the roster reads as an empty slot, so callers can loop to the fixed size.
  if (index >= list.size()) return nullptr;
  SceneObject* object = list[index].Get();
  return object && !object->IsBeingDestroyed() ? object : nullptr;
}

// One roster as the step walks it: its fixed size and its arrays.
struct Roster {
  // The arrays are references into the manager, so writing through a Roster changes the manager's
  // own fields, even through a const Roster, and a Roster must not outlive its manager.
  int size;
  std::vector<Ref<SceneObject>>& enemies;
  std::vector<Ref<SceneObject>>& spawns;
  std::vector<float>& spawnDistance;
  std::vector<float>& enemyDistance;
};

// What the step found for one entry: the enemy and its spawn point (null when the entry is skipped), and where
// both stand.
struct Entry {
  // After the first pass of OnFrame the two pointers are either both set or both null, so later
  // passes test only the enemy.
  SceneObject* enemy = nullptr;
  SceneObject* spawn = nullptr;
  glm::vec3 home{0};
  glm::vec3 at{0};
};
using Entries = std::array<Entry, EnermyManager::kSkeletons>;

// The rosters of a manager, skeletons, evil enemies, orcs, in the order the step takes them.
std::array<Roster, 3> RostersOf(EnermyManager& m) {
  return {Roster{EnermyManager::kSkeletons, m.EnemySkeleton, m.SpawnSkeleton, m.SkeletonDistance,
                 m.CurrentSkeletonDistance},
          Roster{EnermyManager::kEvil, m.EnemyEvil, m.SpawnEvil, m.EvilDistance, m.CurrentEvilDistance},
          Roster{EnermyManager::kOrcs, m.EnemyOrcPBR, m.SpawnOrcPBR, m.OrcPBRDistance, m.CurrentOrcPBRDistance}};
}

// The distance arrays are the step's output: they always hold the roster's entries.
void KeepSized(std::vector<float>& distances, int size) {
  // Grows only: a longer array keeps its extra values, and existing distances are not reset.
  if (distances.size() < static_cast<size_t>(size)) distances.resize(static_cast<size_t>(size), 0.f);
}

// The damageable a contact's other side belongs to: on the other collider's object, else on its body's object.
Component* DamageableOf(const Contact& contact) {
  SceneObject* other = contact.Object();
  if (!other) return nullptr;
  // The interface is cast across to Component because the cactus stores references to components;
  // an implementer that is not a Component gives null.
  if (IDamagable* d = FindDamagable(*other)) return dynamic_cast<Component*>(d);
  // A collider may sit on a child of the object that owns the body, so the body's object is tried
  // next, unless it is the one just searched.
  if (RigidBody* body = contact.Body(); body && &body->Object() != other)
    if (IDamagable* d = FindDamagable(body->Object())) return dynamic_cast<Component*>(d);
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// EnermyManager
// ---------------------------------------------------------------------------------------------------------------

std::vector<std::string> EnermyManager::MissingEntries() const {
  std::vector<std::string> missing;
  // RostersOf needs a manager it can modify, so this const method pairs the lists itself. A roster
  // added there has to be added here too.
  struct Lists {
    const char *enemyName, *spawnName;
    int size;
    const std::vector<Ref<SceneObject>>&enemies, &spawns;
  };
  const Lists rosters[] = {{"EnemySkeleton", "SpawnSkeleton", kSkeletons, EnemySkeleton, SpawnSkeleton},
                           {"EnemyEvil", "SpawnEvil", kEvil, EnemyEvil, SpawnEvil},
                           {"EnemyOrcPBR", "SpawnOrcPBR", kOrcs, EnemyOrcPBR, SpawnOrcPBR}};
  for (const Lists& r : rosters) {
    auto check = [&](const std::vector<Ref<SceneObject>>& list, const char* name, int i) {
      const size_t index = static_cast<size_t>(i);
      // A short array and an empty slot get different texts. With two entries in an array meant
      // for five, index 3 reports that it has 2 of 5.
      if (index >= list.size())
        missing.push_back(std::string(name) + "[" + std::to_string(i) + "] (the array has " +
                          std::to_string(list.size()) + " of " + std::to_string(r.size) + ")");
      else if (!Present(list, index))
        missing.push_back(std::string(name) + "[" + std::to_string(i) + "] (none)");
    };
    for (int i = 0; i < r.size; ++i) {
      check(r.enemies, r.enemyName, i);
      check(r.spawns, r.spawnName, i);
    }
  }
  return missing;
}

void EnermyManager::OnStart() {
  // A tagged object replaces the assigned player only when one is found; otherwise the assigned
  // reference stands.
  if (SceneObject* found = GetWorld().FindWithTag("Player")) player = found;
  if (!player)
    Log::Warning(Object().name + ": no object tagged \"Player\"; the enemies are left as they are", kTag);
  // Sized before the first frame so that readers can index the distances even when no player is
  // found.
  for (const Roster& r : RostersOf(*this)) {
    KeepSized(r.spawnDistance, r.size);
    KeepSized(r.enemyDistance, r.size);
  }
  const std::vector<std::string> missing = MissingEntries();
  if (missing.empty()) return;
  std::string text = Object().name + ": roster entries missing, left as they are (never activated or moved): ";
  for (size_t i = 0; i < missing.size(); ++i) text += (i ? ", " : "") + missing[i];
  Log::Warning(text, kTag);
}

void EnermyManager::OnFrame() {
  SceneObject* survivor = player.Get();
  if (!survivor) return;
  const glm::vec3 target = survivor->transform().Position();
  std::array<Roster, 3> rosters = RostersOf(*this);
  // Each inner array is kSkeletons long for all three rosters, so kSkeletons must stay at least as
  // large as kEvil and kOrcs, or the indexing below runs out of bounds.
  std::array<Entries, 3> entries;

  // Who takes part, and the spawn points' distances.
  for (size_t k = 0; k < rosters.size(); ++k) {
    Roster& r = rosters[k];
    // Repeated each frame because the arrays are registered fields and may have been replaced by
    // shorter ones since the start.
    KeepSized(r.spawnDistance, r.size);
    KeepSized(r.enemyDistance, r.size);
    for (int i = 0; i < r.size; ++i) {
      Entry& e = entries[k][static_cast<size_t>(i)];
      e.enemy = Present(r.enemies, static_cast<size_t>(i));
      e.spawn = e.enemy ? Present(r.spawns, static_cast<size_t>(i)) : nullptr;
      if (!e.spawn) {
        // An enemy without a spawn point has no home to return to, so the whole entry is dropped.
        // Its distances keep their last values.
        e.enemy = nullptr;
        continue;
      }
      e.home = e.spawn->transform().Position();
      r.spawnDistance[static_cast<size_t>(i)] = glm::distance(e.home, target);
    }
  }
  // The enemies' own distances.
  for (size_t k = 0; k < rosters.size(); ++k)
    for (int i = 0; i < rosters[k].size; ++i) {
      Entry& e = entries[k][static_cast<size_t>(i)];
      if (!e.enemy) continue;
      // The position is kept for the last pass, which compares it with home. All distances are
      // taken before any enemy is switched, so activating one cannot affect another's measurement
      // in this frame.
      e.at = e.enemy->transform().Position();
      rosters[k].enemyDistance[static_cast<size_t>(i)] = glm::distance(e.at, target);
    }
  // Per roster: on by the spawn point, then off and home by the enemy itself.
  for (size_t k = 0; k < rosters.size(); ++k) {
    const Roster& r = rosters[k];
    for (int i = 0; i < r.size; ++i) {
      const Entry& e = entries[k][static_cast<size_t>(i)];
      // At exactly PlayerDistance the enemy is switched on; the pass below needs a strictly
      // greater distance to switch it off.
      if (e.enemy && r.spawnDistance[static_cast<size_t>(i)] <= PlayerDistance) e.enemy->SetActive(true);
    }
    for (int i = 0; i < r.size; ++i) {
      const Entry& e = entries[k][static_cast<size_t>(i)];
      // Runs after the activation pass, so off wins. With a limit of 30, a spawn point at 20 and
      // an enemy that strayed to 35, the enemy is switched off and sent home; on the next frame it
      // measures 20 there and comes back on.
      if (!e.enemy || !(r.enemyDistance[static_cast<size_t>(i)] > PlayerDistance)) continue;
      e.enemy->SetActive(false);
      // The comparison skips the write for an enemy already at home, which would otherwise be
      // repeated every frame it is out of range.
      if (e.at != e.home) e.enemy->transform().SetPosition(e.home);
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// EvilAttack
// ---------------------------------------------------------------------------------------------------------------

namespace {
// Each problem has its own bit, so several can be joined in one mask and remembered in m_reported.
enum ThrowProblem : uint32_t { kNoTemplate = 1, kNoWeapon = 2, kNoTarget = 4, kNoBody = 8 };
}

void EvilAttack::OnStart() {
  if (SceneObject* found = GetWorld().FindWithTag("FireAttackPos")) FireAttackPos = found;
}

void EvilAttack::ReportOnce(uint32_t kind, const std::string& text) {
  // Logs when at least one problem is new. After a report of 1, a mask of 3 leaves 2 and is logged
  // with its full text; after that 1, 2 and 3 are all silent.
  if ((kind & ~m_reported) == 0) return;
  m_reported |= kind;
  Log::Warning(Object().name + ": " + text, kTag);
}

void EvilAttack::OnAttack() {
  SceneObject* weapon = Weapon.Get();
  SceneObject* target = FireAttackPos.Get();
  uint32_t problems = 0;
  std::string text;
  // Collects every problem before returning, so one message names all that is lacking.
  auto add = [&](uint32_t kind, const std::string& what) {
    problems |= kind;
    text += (text.empty() ? "" : ", ") + what;
  };
  // An empty name means no template was chosen; a name that leads to no template is quoted so it
  // can be looked up.
  if (!FireTemplate)
    add(kNoTemplate, FireTemplate.Name().empty() ? std::string("no fire template")
                                                 : "no template named \"" + FireTemplate.Name() + "\"");
  if (!weapon) add(kNoWeapon, "no Weapon");
  if (!target) add(kNoTarget, "no target (no object tagged \"FireAttackPos\")");
  if (problems) {
    ReportOnce(problems, text + "; no fire is thrown");
    return;
  }
  const glm::vec3 from = weapon->transform().Position();
  // The direction is not normalised, so the push grows with distance: at a FireForce of 50, a
  // target 10 units away gives 500 and one 5 units away gives 250.
  const glm::vec3 force = (target->transform().Position() - from) * FireForce;
  SceneObject* fire = FireTemplate.Instantiate(GetWorld(), from, weapon->transform().Rotation());
  if (!fire) return;
  RigidBody* body = fire->GetComponent<RigidBody>();
  // The fire has already been created and stays in the world; only the push is left out.
  if (!body) {
    ReportOnce(kNoBody,
               "the fire template \"" + FireTemplate.Name() + "\" has no physics body; the fire is not pushed");
    return;
  }
  body->AddForce(force, ForceMode::Force);
}

// ---------------------------------------------------------------------------------------------------------------
// Fire
// ---------------------------------------------------------------------------------------------------------------

void Fire::OnStart() {
  if (AudioEmitter* a = GetComponent<AudioEmitter>()) arrowAudio = Ref<AudioEmitter>(*a);
  // Removal is scheduled as soon as the projectile starts, so it goes away even if it hits
  // nothing.
  OnDestroyArrow(ObjectDestroyTime);
}

void Fire::OnDestroyArrow(float destroyTime) {
  if (!std::isfinite(destroyTime))
    Log::Warning(Object().name + ": a removal time of " + FormatNumber(destroyTime) + " s; removed now", kTag);
  // Negative times become 0, and so do infinite ones, which would otherwise keep the object for
  // good.
  Destroy(&Object(), std::isfinite(destroyTime) ? std::max(0.f, destroyTime) : 0.f);
}

// ---------------------------------------------------------------------------------------------------------------
// Cactus
// ---------------------------------------------------------------------------------------------------------------

void Cactus::OnStart() { m_routine = StartRoutine(DamageRoutine()); }

// OnStart launches the first routine, so enabling before that must not. The running check prevents
// a second routine, which would double the damage.
void Cactus::OnEnable() {
  // Deactivating the cactus ended its routine; it takes up its passes again when it comes back.
  if (HasStarted() && !GetWorld().IsRunning(m_routine)) m_routine = StartRoutine(DamageRoutine());
}

void Cactus::OnContactBegin(Contact& contact) {
  // One entry is added per contact, without looking for duplicates. A body touching with two
  // colliders is listed twice and hurt twice in each pass.
  if (Component* damagable = DamageableOf(contact)) thingsToDamage.emplace_back(damagable);
}

void Cactus::OnContactEnd(Contact& contact) {
  Component* damagable = DamageableOf(contact);
  if (!damagable) return;
  const Ref<Component> ending(damagable);
  // Only one entry is erased per ended contact, so a body that still touches with its other
  // collider remains on the list.
  auto at = std::find(thingsToDamage.begin(), thingsToDamage.end(), ending);
  if (at != thingsToDamage.end()) thingsToDamage.erase(at);
}

void Cactus::DamagePass() {
  // Entries can go stale without a contact end, when their object is destroyed while touching, so
  // they are cleared out before anyone is hurt.
  std::erase_if(thingsToDamage, [](const Ref<Component>& ref) {
    const Component* c = ref.Get();
    return !c || c->Object().IsBeingDestroyed();
  });
  // By index, re-checked each time: a hurt body may take another one with it.
  for (size_t i = 0; i < thingsToDamage.size(); ++i) {
    // Fetched afresh for each entry, and the size is read again on each turn, because
    // TakePhysicDamage can run code that changes the list or destroys a later entry.
    Component* component = thingsToDamage[i].Get();
    if (!component || component->Object().IsBeingDestroyed()) continue;
    if (auto* damagable = dynamic_cast<IDamagable*>(component)) damagable->TakePhysicDamage(damage);
  }
}

// The pass comes before the wait, so a new routine hurts at once. The rate is read anew each
// round: 0.5 gives about two passes a second, and a changed rate applies once the current wait is
// over.
Routine Cactus::DamageRoutine() {
  for (;;) {
    DamagePass();
    if (damageRate > 0 && std::isfinite(damageRate)) {
      co_await Seconds(damageRate);
      continue;
    }
    // The flag is a member, not a local, so a routine restarted after the cactus was disabled does
    // not warn again.
    if (!m_reportedRate) {
      m_reportedRate = true;
      Log::Warning(Object().name + ": damageRate " + FormatNumber(damageRate) +
                       " is not a positive number of seconds; the cactus hurts once a frame",
                   kTag);
    }
    // Every path through the endless loop must wait; without this one a bad rate would never hand
    // control back to the frame.
    co_await NextFrame();
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------------

VELORIA_REGISTER(EnermyManager, Behaviour) {
  type.Field("EnemySkeleton", &EnermyManager::EnemySkeleton);
  type.Field("EnemyEvil", &EnermyManager::EnemyEvil);
  type.Field("EnemyOrcPBR", &EnermyManager::EnemyOrcPBR);
  type.Field("SpawnSkeleton", &EnermyManager::SpawnSkeleton);
  type.Field("SpawnEvil", &EnermyManager::SpawnEvil);
  type.Field("SpawnOrcPBR", &EnermyManager::SpawnOrcPBR);
  type.Field("SkeletonDistance", &EnermyManager::SkeletonDistance);
  type.Field("EvilDistance", &EnermyManager::EvilDistance);
  type.Field("OrcPBRDistance", &EnermyManager::OrcPBRDistance);
  type.Field("CurrentSkeletonDistance", &EnermyManager::CurrentSkeletonDistance);
  type.Field("CurrentEvilDistance", &EnermyManager::CurrentEvilDistance);
  type.Field("CurrentOrcPBRDistance", &EnermyManager::CurrentOrcPBRDistance);
  type.Field("PlayerDistance", &EnermyManager::PlayerDistance);
  type.Field("player", &EnermyManager::player);
}

VELORIA_REGISTER(EvilAttack, Behaviour) {
  type.Field("FireAttackPos", &EvilAttack::FireAttackPos);
  type.Field("Weapon", &EvilAttack::Weapon);
  type.Field("FireTemplate", &EvilAttack::FireTemplate);
  type.Field("FireForce", &EvilAttack::FireForce);
  type.Op("OnAttack", &EvilAttack::OnAttack);
}

VELORIA_REGISTER(Fire, Behaviour) {
  type.Field("ObjectDestroyTime", &Fire::ObjectDestroyTime);
  type.Field("arrowAudio", &Fire::arrowAudio);
  type.Op("OnDestroyArrow", &Fire::OnDestroyArrow);
}

// DamagePass is registered too, so a call by name deals an extra pass without shifting the
// routine's timing. The routine handle and the warning flag are left out as private running state.
VELORIA_REGISTER(Cactus, Behaviour) {
  type.Field("damage", &Cactus::damage);
  type.Field("damageRate", &Cactus::damageRate);
  type.Field("thingsToDamage", &Cactus::thingsToDamage);
  type.Op("DamagePass", &Cactus::DamagePass);
}
