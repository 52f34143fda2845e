// Creatures: the per-frame state machine (wander with pauses, flee, chase and attack), the navigation-mesh point
// searches, hits through the creature's own collider and its hit zones, the red flash, death with its loot and
// removal, and the sound hooks of the creatures' clips.
#include "survival/player/creatures.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "survival/items/item_data.h"
#include "survival/player/equipment.h"

using namespace veloria;

namespace {

constexpr const char* kTag = "survival";
/// Below this remaining path distance a creature counts as arrived.
constexpr float kArrived = 0.1f;
/// Draws after the first of a target-point search.
constexpr int kFurtherDraws = 30;
/// The longest wait for a machine to take the "Die" trigger (a cross-fade under way ends first).
constexpr int kDeathStartFrames = 120;
/// A chaser plans a new path once the survivor has moved this far from its last destination.
constexpr float kRepathDistance = 0.25f;

// A direction uniform over the unit sphere.
glm::vec3 RandomDirection(SeededRandom& random) {
  const float z = random.Range(-1, 1);
  const float phi = random.Range(0, 2 * std::numbers::pi_v<float>);
  const float r = std::sqrt(std::max(0.f, 1 - z * z));
  return {r * std::cos(phi), z, r * std::sin(phi)};
}

// A seed from an object's name and where it stands, so every run draws the same points.
uint32_t SeedOf(const SceneObject& object) {
  uint32_t h = 2166136261u;
  for (const char c : object.name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  const glm::vec3 p = object.transform().Position();
  for (const float v : {p.x, p.y, p.z}) h = (h ^ static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 100)))) * 16777619u;
  return h;
}

// Whether an agent has arrived (its remaining path is below kArrived). The path is only measured when the
// destination is that near in a straight line: a path is never shorter than the straight distance.
bool Arrived(const NavMeshAgent& agent) {
  if (!agent.HasPath() && !agent.PathPending()) return true;
  if (glm::distance(agent.transform().Position(), agent.Destination()) >= kArrived) return false;
  return agent.RemainingDistance() < kArrived;
}

// Random pause length in [lo, hi], with the ends in either order and bad values as 0.
double PauseBetween(SeededRandom& random, float lo, float hi) {
  if (!std::isfinite(lo)) lo = 0;
  if (!std::isfinite(hi)) hi = lo;
  if (hi < lo) std::swap(lo, hi);
  return std::max(0.f, random.Range(lo, hi));
}

}  // namespace

// --- NPC: parts and start ---

void NPC::FindParts() {
  if (!agent) agent = GetComponent<NavMeshAgent>();
  if (!anim) anim = Object().GetComponentInChildren<Animator>(true);
  if (meshRenderers.empty()) {
    std::vector<const SceneObject*> open{&Object()};
    while (!open.empty()) {
      const SceneObject* o = open.back();
      open.pop_back();
      for (SkinnedMeshRenderer* r : o->GetComponents<SkinnedMeshRenderer>()) meshRenderers.emplace_back(*r);
      for (const auto& child : o->Children()) open.push_back(child.get());
    }
  }
}

void NPC::OnCreate() { FindParts(); }

void NPC::OnStart() {
  FindParts();
  m_random = SeededRandom(SeedOf(Object()));
  if (SceneObject* found = GetWorld().FindWithTag("Player")) player = found;
  if (!agent) Log::Warning(Object().name + ": no navigation agent; the creature stays idle", kTag);
  if (!anim) Log::Warning(Object().name + ": no animator; the creature stays idle", kTag);
  if (dropOnDeath.empty()) Log::Info(Object().name + ": no loot to drop on death", kTag);
  SetState(AIState::Wandering);
}

void NPC::OnEnable() {
  // A roster switched this creature off and on again: an idle one whose pause ran out meanwhile takes a new one.
  if (HasStarted() && !isDie && aiState == AIState::Idle && !IsInvoking("WanderToNewLocation")) SchedulePause();
}

bool NPC::CanMove() const { return agent && anim && agent->IsOnNavMesh(); }

bool NPC::Ready() {
  if (CanMove()) {
    // Back on the mesh after idling off it: it takes up its wandering with a new pause.
    if (m_reportedStuck && aiState == AIState::Idle && !IsInvoking("WanderToNewLocation")) SchedulePause();
    m_reportedStuck = false;
    return true;
  }
  if (!m_reportedStuck) {
    m_reportedStuck = true;
    if (agent && anim)
      Log::Warning(Object().name + ": off the navigation mesh at " + Value(transform().Position()).ToString() +
                       "; the creature stays idle",
                   kTag);
    if (aiState != AIState::Idle) SetState(AIState::Idle);
  }
  return false;
}

// --- NPC: the state machine ---

void NPC::SetState(AIState newState) {
  aiState = newState;
  NavMeshAgent* a = agent.Get();
  if (!a) return;
  a->speed = newState == AIState::Idle || newState == AIState::Wandering ? walkSpeed : runSpeed;
  a->isStopped = newState == AIState::Idle;
  if (newState != AIState::Attacking) m_chasing = false;
}

void NPC::OnFrame() {
  if (isDie) return;
  if (SceneObject* p = player.Get()) playerDistance = glm::distance(transform().Position(), p->transform().Position());
  else return;
  if (!Ready()) return;
  // Written when it changes: the name lookup is the costly part for a crowd of creatures.
  if (const bool moving = aiState != AIState::Idle; !m_movingSet || moving != m_moving) {
    anim->SetBool("Moving", moving);
    m_moving = moving;
    m_movingSet = true;
  }
  switch (aiState) {
    case AIState::Idle:
    case AIState::Wandering: PassiveStep(); break;
    case AIState::Attacking: AttackStep(); break;
    case AIState::Fleeing: FleeStep(); break;
  }
}

void NPC::SchedulePause() {
  CancelInvoke("WanderToNewLocation");
  Invoke("WanderToNewLocation", PauseBetween(m_random, minWanderWaitTime, maxWanderWaitTime));
}

void NPC::PassiveStep() {
  if (aiState == AIState::Wandering && Arrived(*agent)) {
    SetState(AIState::Idle);
    SchedulePause();
  }
  if (aiType == AIType::Scared && playerDistance < detectDistance) {
    SetState(AIState::Fleeing);
    glm::vec3 point;
    if (FindFleePoint(player->transform().Position(), &point)) agent->SetDestination(point);
  } else if (aiType == AIType::Aggresive && playerDistance < detectDistance) {
    SetState(AIState::Attacking);
  }
}

void NPC::AttackStep() {
  NavMeshAgent& a = *agent;
  const glm::vec3 target = player->transform().Position();
  if (playerDistance > attackDistance) {
    a.isStopped = false;
    // The path follows the survivor; a new one is planned once she has moved a little from the last one's end.
    if (!m_chasing || !a.HasPath() || glm::distance(target, m_chaseTarget) > kRepathDistance) {
      m_chasing = true;
      m_chaseTarget = target;
      a.SetDestination(target);
    }
    return;
  }
  a.isStopped = true;
  const glm::vec3 here = transform().Position();
  const glm::vec3 level(target.x, here.y, target.z);
  if (glm::distance(level, here) > 1e-4f) {
    if (isEvil) {
      transform().LookAt(level);
    } else {
      // A stopped agent no longer turns with its motion: the others turn toward her at the agent's turning
      // speed, so that their attacks land on her and not beside her.
      const glm::quat facing = glm::quatLookAtLH(glm::normalize(level - here), glm::vec3(0, 1, 0));
      const glm::quat now = transform().Rotation();
      const float angle = glm::degrees(glm::angle(glm::normalize(glm::inverse(now) * facing)));
      const float turn = std::max(0.f, a.angularSpeed) * static_cast<float>(GetWorld().clock().deltaTime);
      transform().SetRotation(angle <= turn || angle < 1e-3f ? facing : glm::slerp(now, facing, turn / angle));
    }
  }
  const float now = static_cast<float>(GetWorld().clock().time);
  if (now - lastAttackTime > attackRate) {
    lastAttackTime = now;
    anim->SetTrigger("Attack");
    if (isSkeleton) PlaySwordSound();
  }
}

void NPC::FleeStep() {
  if (playerDistance < safeDistance && Arrived(*agent)) {
    glm::vec3 point;
    if (FindFleePoint(player->transform().Position(), &point)) agent->SetDestination(point);
  }
  if (playerDistance > safeDistance) SetState(AIState::Wandering);
}

void NPC::WanderToNewLocation() {
  if (isDie || aiState != AIState::Idle) return;
  SetState(AIState::Wandering);
  glm::vec3 point;
  if (agent && FindWanderPoint(&point)) agent->SetDestination(point);
}

// --- NPC: target points ---

bool NPC::FindWanderPoint(glm::vec3* point) const {
  World& world = GetWorld();
  const glm::vec3 here = transform().Position();
  const float lo = std::min(minWanderDistance, maxWanderDistance), hi = std::max(minWanderDistance, maxWanderDistance);
  bool found = false;
  for (int draw = 0; draw <= kFurtherDraws; ++draw) {
    const glm::vec3 candidate = here + RandomDirection(m_random) * m_random.Range(lo, hi);
    NavMeshHit hit;
    if (!SamplePosition(world, candidate, maxWanderDistance, &hit)) continue;
    *point = hit.position;
    found = true;
    if (glm::distance(hit.position, here) >= detectDistance) break;
  }
  return found;
}

bool NPC::FindFleePoint(const glm::vec3& survivor, glm::vec3* point) const {
  World& world = GetWorld();
  const glm::vec3 here = transform().Position();
  const glm::vec3 away = here - survivor;
  bool found = false;
  for (int draw = 0; draw <= kFurtherDraws; ++draw) {
    const glm::vec3 candidate = here + RandomDirection(m_random) * safeDistance;
    NavMeshHit hit;
    if (!SamplePosition(world, candidate, safeDistance, &hit)) continue;
    *point = hit.position;
    found = true;
    // At most 90 degrees from the way away from the survivor.
    if (glm::dot(away, hit.position - here) >= 0) break;
  }
  return found;
}

// --- NPC: hits, the flash and death ---

void NPC::TakeHitFrom(Collider& other, bool withTools) {
  if (isDie) return;
  SceneObject& o = other.Object();
  const auto makeSolid = [&] {
    if (BoxCollider* box = o.GetComponent<BoxCollider>()) box->isTrigger = false;
  };
  if (o.tag == "GoldArrow") {
    TakePhysicDamage(GoldArrowDamage);
    makeSolid();
  }
  if (o.tag == "Arrow") {
    TakePhysicDamage(ArrowDamage);
    makeSolid();
  }
  // A held tool's collider may sit on its model, below the object that carries the tool.
  if (o.GetComponentInParent<EquipToolSword>()) TakePhysicDamage(swordDamage);
  if (!withTools) return;
  if (o.GetComponentInParent<EquipToolAxe>()) TakePhysicDamage(swordDamage);
  if (o.GetComponentInParent<EquipToolPickaxe>()) TakePhysicDamage(swordDamage);
}

void NPC::OnTriggerEnter(Collider& other) { TakeHitFrom(other, true); }

void NPC::TakePhysicDamage(int damageAmount) {
  if (isDie) return;
  health = static_cast<int>(std::clamp<long long>(static_cast<long long>(health) - damageAmount, INT_MIN, INT_MAX));
  if (health <= 0) Die();
  if (m_flash) StopRoutine(m_flash);
  m_flash = StartRoutine(DamageFlash());
  if (isDie) return;
  if (aiType == AIType::Passive) SetState(AIState::Fleeing);
  if (Animator* a = anim.Get()) a->SetTrigger("React");
}

Routine NPC::DamageFlash() {
  for (const Ref<SkinnedMeshRenderer>& r : meshRenderers)
    if (r) r->tint = glm::vec4(1, 0.5f, 0.5f, 1);
  co_await Seconds(0.1);
  for (const Ref<SkinnedMeshRenderer>& r : meshRenderers)
    if (r) r->tint = glm::vec4(1);
}

void NPC::Die() {
  if (isDie) return;
  isDie = true;
  SetState(AIState::Idle);
  CancelInvoke("WanderToNewLocation");
  DisarmWeapons();
  if (!isDrop) {
    World& world = GetWorld();
    const glm::vec3 at = ItemDropPosition ? ItemDropPosition->transform().Position() : transform().Position();
    for (size_t i = 0; i < dropOnDeath.size(); ++i) {
      const ItemDatabase* item = dropOnDeath[i].get();
      if (!item || !item->dropTemplate) {
        Log::Warning(Object().name + ": loot entry " + std::to_string(i) +
                         (item ? " (" + item->displayName + ") has no drop template" : " is empty") + "; nothing dropped for it",
                     kTag);
        continue;
      }
      if (!item->dropTemplate.Instantiate(world, at, glm::quat(1, 0, 0, 0)))
        Log::Warning(Object().name + ": could not drop " + item->displayName, kTag);
    }
    isDrop = true;
  }
  if (Animator* a = anim.Get()) a->SetTrigger("Die");
  StartRoutine(RemoveAfterDeath());
}

Routine NPC::RemoveAfterDeath() {
  // The death starts when the machine takes the "Die" trigger: at its next advance, or once a cross-fade that is
  // under way has ended. The removal waits for the death state's own length from then.
  double length = 0;
  if (Animator* a = anim.Get()) {
    for (int frame = 0; frame < kDeathStartFrames && a && a->HasParameter("Die") && a->GetBool("Die"); ++frame) {
      co_await NextFrame();
      a = anim.Get();
    }
    if (a) length = a->IsInTransition(0) ? a->GetNextStateInfo(0).length : a->GetCurrentStateInfo(0).length;
  }
  const double extra = std::isfinite(delay) ? std::max(0.f, delay) : 0.;
  Destroy(&Object(), std::max(0., length) + extra);
}

void NPC::DisarmWeapons() {
  std::vector<SceneObject*> open{&Object()};
  while (!open.empty()) {
    SceneObject* o = open.back();
    open.pop_back();
    if (o->tag == "NPCSword" || o->tag == "ORCWeapon")
      for (Collider* c : o->GetComponents<Collider>()) c->SetEnabled(false);
    for (const auto& child : o->Children()) open.push_back(child.get());
  }
}

void NPC::PlaySwordSound() {
  if (AudioEmitter* a = playerSwordAudio.Get(); a && swordClip) a->PlayOneShot(swordClip);
}

// --- Hit zones ---

void NPCBody::OnTriggerEnter(Collider& other) {
  if (NPC* n = npc.Get()) n->TakeHitFrom(other, false);
}

void NPCHead::OnTriggerEnter(Collider& other) {
  if (NPC* n = npc.Get()) n->TakeHitFrom(other, false);
}

// --- Sound hooks ---

namespace {
void PlayFromStart(AudioEmitter* emitter) {
  if (!emitter) return;
  emitter->Stop();
  emitter->Play();
}
}  // namespace

void bearAttack::AttackSoundBear() { PlayFromStart(bearAttackSound.Get()); }
void bearAttack::DeathSoundBear() {
  if (AudioEmitter* a = bearAttackSound.Get()) a->Stop();
  if (AudioEmitter* a = bearDeathSound.Get()) a->Play();
}
void wolfAttack::AttackSoundWolf() { PlayFromStart(WolfAttackSound.Get()); }
void wolfAttack::DeathSoundWolf() {
  if (AudioEmitter* a = WolfAttackSound.Get()) a->Stop();
  if (AudioEmitter* a = WolfDeathSound.Get()) a->Play();
}
void RabbitSound::RabbitDeathSound() {
  if (AudioEmitter* a = RabbitSoundCore.Get()) a->Play();
}
void zombieSound::ZombieAttack() {
  if (AudioEmitter* a = audioSource.Get()) a->Play();
}
void FootStepSoundsAI::PlayFootSound() {
  if (AudioEmitter* a = playerFootAudio.Get(); a && footClip) a->PlayOneShot(footClip);
}

// --- Registration ---

VELORIA_REGISTER(NPC, Behaviour) {
  type.Field("isEvil", &NPC::isEvil);
  type.Field("isSkeleton", &NPC::isSkeleton);
  type.Field("health", &NPC::health);
  type.Field("walkSpeed", &NPC::walkSpeed);
  type.Field("runSpeed", &NPC::runSpeed);
  type.Field("dropOnDeath", &NPC::dropOnDeath);
  type.Field("aiType", &NPC::aiType);
  type.Field("aiState", &NPC::aiState);
  type.Field("detectDistance", &NPC::detectDistance);
  type.Field("safeDistance", &NPC::safeDistance);
  type.Field("minWanderDistance", &NPC::minWanderDistance);
  type.Field("maxWanderDistance", &NPC::maxWanderDistance);
  type.Field("minWanderWaitTime", &NPC::minWanderWaitTime);
  type.Field("maxWanderWaitTime", &NPC::maxWanderWaitTime);
  type.Field("damage", &NPC::damage);
  type.Field("GoldArrowDamage", &NPC::GoldArrowDamage);
  type.Field("ArrowDamage", &NPC::ArrowDamage);
  type.Field("swordDamage", &NPC::swordDamage);
  type.Field("attackRate", &NPC::attackRate);
  type.Field("lastAttackTime", &NPC::lastAttackTime);
  type.Field("attackDistance", &NPC::attackDistance);
  type.Field("playerDistance", &NPC::playerDistance);
  type.Field("agent", &NPC::agent);
  type.Field("anim", &NPC::anim);
  type.Field("meshRenderers", &NPC::meshRenderers);
  type.Field("player", &NPC::player);
  type.Field("isDie", &NPC::isDie);
  type.Field("isDrop", &NPC::isDrop);
  type.Field("ItemDropPosition", &NPC::ItemDropPosition);
  type.Field("playerSwordAudio", &NPC::playerSwordAudio);
  type.Field("swordClip", &NPC::swordClip);
  type.Field("delay", &NPC::delay);
  type.Op("SetState", &NPC::SetState);
  type.Op("WanderToNewLocation", &NPC::WanderToNewLocation);
  type.Op("TakePhysicDamage", &NPC::TakePhysicDamage);
  type.Op("Die", &NPC::Die);
  type.Op("PlaySwordSound", &NPC::PlaySwordSound);
}

VELORIA_REGISTER(NPCBody, Behaviour) { type.Field("npc", &NPCBody::npc); }
VELORIA_REGISTER(NPCHead, Behaviour) { type.Field("npc", &NPCHead::npc); }

VELORIA_REGISTER(bearAttack, Behaviour) {
  type.Field("bearAttackSound", &bearAttack::bearAttackSound);
  type.Field("bearDeathSound", &bearAttack::bearDeathSound);
  type.Op("AttackSoundBear", &bearAttack::AttackSoundBear);
  type.Op("DeathSoundBear", &bearAttack::DeathSoundBear);
}

VELORIA_REGISTER(wolfAttack, Behaviour) {
  type.Field("WolfAttackSound", &wolfAttack::WolfAttackSound);
  type.Field("WolfDeathSound", &wolfAttack::WolfDeathSound);
  type.Op("AttackSoundWolf", &wolfAttack::AttackSoundWolf);
  type.Op("DeathSoundWolf", &wolfAttack::DeathSoundWolf);
}

VELORIA_REGISTER(RabbitSound, Behaviour) {
  type.Field("RabbitSoundCore", &RabbitSound::RabbitSoundCore);
  type.Op("RabbitDeathSound", &RabbitSound::RabbitDeathSound);
}

VELORIA_REGISTER(zombieSound, Behaviour) {
  type.Field("audioSource", &zombieSound::audioSource);
  type.Op("ZombieAttack", &zombieSound::ZombieAttack);
}

VELORIA_REGISTER(FootStepSoundsAI, Behaviour) {
  type.Field("playerFootAudio", &FootStepSoundsAI::playerFootAudio);
  type.Field("footClip", &FootStepSoundsAI::footClip);
  type.Op("PlayFootSound", &FootStepSoundsAI::PlayFootSound);
}
