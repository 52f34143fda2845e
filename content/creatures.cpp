// The creatures' names and tuning, the one builder that puts a creature together from its kind's shared model,
// controller and sounds, and the small behaviour that blends its walk into its run by the agent's speed.
#include "content/creatures.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <map>

#include "content/brakmoor_items.h"
#include "content/creature_parts.h"
#include "platform/audio/audio_system.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/media/noise.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace veloria {

namespace {

using creature_parts::CreatureModel;
using creature_parts::ModelOf;

constexpr std::array<CreatureKind, kCreatureKindCount> kKinds = {CreatureKind::Bear,  CreatureKind::Wolf,
                                                                 CreatureKind::Rabbit, CreatureKind::Zombie,
                                                                 CreatureKind::Skeleton, CreatureKind::Evil,
                                                                 CreatureKind::Orc};

// Damage numbers: a gold arrow kills in one or two hits, an ordinary arrow in two to four, a held tool in three to
// six (each entry of a hit zone counts once).
// name, temperament, health, walk, run, detect, safe, attack, wander min/max, wait min/max, attack rate,
// gold arrow, arrow, tool, evil, skeleton, agent radius/height/acceleration, weapon tag, tag, loot.
const CreatureTuning kTuning[kCreatureKindCount] = {
    {"Bear", AIType::Aggresive, 300, 1.0f, 4.5f, 12, 20, 2.1f, 12, 20, 3, 8, 2.4f, 160, 80, 60, false, false, 0.6f,
     1.3f, 14, "NPCSword", "NPCCollider", {"CookedMeatItem", "CookedMeatItem"}},
    {"Wolf", AIType::Aggresive, 150, 1.2f, 5.5f, 16, 25, 1.6f, 16, 24, 2, 6, 1.5f, 150, 50, 40, false, false, 0.4f,
     0.9f, 16, "NPCSword", "NPCCollider", {"CookedMeatItem"}},
    {"Rabbit", AIType::Scared, 40, 0.8f, 5.0f, 7, 14, 0.5f, 7, 12, 1.5f, 4, 2, 40, 20, 14, false, false, 0.15f,
     0.3f, 14, nullptr, "NPCCollider", {"CookedMeatItem"}},
    {"Zombie", AIType::Aggresive, 120, 0.7f, 1.8f, 10, 20, 1.2f, 10, 16, 3, 9, 1.8f, 120, 40, 30, false, false,
     0.35f, 1.8f, 12, "NPCSword", "Enemy", {"MedicineItem"}},
    {"Skeleton", AIType::Aggresive, 100, 1.1f, 3.2f, 14, 20, 1.7f, 14, 22, 2, 6, 1.5f, 100, 34, 25, false, true,
     0.35f, 1.8f, 16, "NPCSword", "Enemy", {"ArrowHeadItem", "GoldItem"}},
    {"Evil", AIType::Aggresive, 200, 1.0f, 2.6f, 22, 30, 9, 22, 32, 3, 7, 3.0f, 100, 50, 40, true, false, 0.4f,
     1.9f, 12, "NPCSword", "Enemy", {"BlueCrystalItem", "GoldItem"}},
    {"Orc", AIType::Aggresive, 260, 1.2f, 3.6f, 15, 22, 2.1f, 15, 24, 2, 6, 2.2f, 130, 65, 45, false, false, 0.5f,
     2.0f, 14, "ORCWeapon", "Enemy", {"GoldItem", "GoldItem"}},
};

// A creature sound, made once and shared by every creature.
ClipPtr Sound(const std::string& name) {
  static std::map<std::string, ClipPtr> made;
  if (auto found = made.find(name); found != made.end()) return found->second;
  return made[name] = MakeCreatureClip(name);
}

void SetLayerRecursive(SceneObject& o, int layer) {
  o.layer = layer;
  for (const auto& child : o.Children()) SetLayerRecursive(*child, layer);
}

// A spatial sound source on an object.
AudioEmitter& AddVoice(SceneObject& o, ClipPtr clip, float volume, float range) {
  return o.AddComponent<AudioEmitter>([&](AudioEmitter& a) {
    a.clip = std::move(clip);
    a.volume = volume;
    a.spatialBlend = 1;
    a.minDistance = 2;
    a.maxDistance = range;
  });
}

SceneObject* FindBone(SceneObject& root, std::string_view name) {
  std::vector<SceneObject*> open{&root};
  while (!open.empty()) {
    SceneObject* o = open.back();
    open.pop_back();
    if (o != &root && o->name == name) return o;
    for (const auto& child : o->Children()) open.push_back(child.get());
  }
  return nullptr;
}

// A child at a point of the root's rest pose, parented to a bone (or the root when the bone is missing).
SceneObject& OnBone(World& world, SceneObject& root, const Skeleton& k, const std::string& bone,
                    const std::string& name, const glm::vec3& rootSpacePoint) {
  SceneObject* parent = FindBone(root, bone);
  const int b = k.Find(bone);
  SceneObject& o = world.CreateObject(name, parent ? parent : &root);
  o.transform().localPosition = parent && b >= 0 ? rootSpacePoint - k.RestPosition(b) : rootSpacePoint;
  return o;
}

void AddOwnBody(SceneObject& o) {
  o.AddComponent<RigidBody>([](RigidBody& b) {
    b.isKinematic = true;
    b.useGravity = false;
  });
}

// The skeleton's sword sound, which the creature behaviour plays itself.
struct SwordSound {
  Ref<AudioEmitter> source;
  ClipPtr clip;
};

SwordSound AddSounds(CreatureKind kind, SceneObject& root) {
  switch (kind) {
    case CreatureKind::Bear: {
      AudioEmitter& attack = AddVoice(root, Sound("bear_growl"), 0.9f, 40);
      AudioEmitter& death = AddVoice(root, Sound("bear_death_roar"), 1, 50);
      root.AddComponent<bearAttack>([&](bearAttack& b) {
        b.bearAttackSound = Ref<AudioEmitter>(attack);
        b.bearDeathSound = Ref<AudioEmitter>(death);
      });
      break;
    }
    case CreatureKind::Wolf: {
      AudioEmitter& attack = AddVoice(root, Sound("wolf_snarl"), 0.85f, 35);
      AudioEmitter& death = AddVoice(root, Sound("wolf_yelp"), 0.9f, 40);
      root.AddComponent<wolfAttack>([&](wolfAttack& w) {
        w.WolfAttackSound = Ref<AudioEmitter>(attack);
        w.WolfDeathSound = Ref<AudioEmitter>(death);
      });
      break;
    }
    case CreatureKind::Rabbit: {
      AudioEmitter& squeak = AddVoice(root, Sound("rabbit_squeak"), 0.7f, 18);
      root.AddComponent<RabbitSound>([&](RabbitSound& r) { r.RabbitSoundCore = Ref<AudioEmitter>(squeak); });
      break;
    }
    case CreatureKind::Zombie: {
      AudioEmitter& groan = AddVoice(root, Sound("zombie_groan"), 0.85f, 30);
      root.AddComponent<zombieSound>([&](zombieSound& z) { z.audioSource = Ref<AudioEmitter>(groan); });
      break;
    }
    case CreatureKind::Skeleton: {
      AudioEmitter& swing = AddVoice(root, nullptr, 0.8f, 30);
      return {Ref<AudioEmitter>(swing), Sound("skeleton_sword_swing")};
    }
    case CreatureKind::Evil:
    case CreatureKind::Orc: break;
  }
  return {};
}

const char* StepClipOf(CreatureKind kind) {
  switch (kind) {
    case CreatureKind::Bear:
    case CreatureKind::Orc: return "creature_step_heavy";
    case CreatureKind::Skeleton: return "creature_step_bony";
    case CreatureKind::Zombie: return "creature_step_drag";
    default: return "creature_step_soft";
  }
}

}  // namespace

const std::array<CreatureKind, kCreatureKindCount>& AllCreatureKinds() { return kKinds; }

std::string_view CreatureKindName(CreatureKind kind) { return TuningOf(kind).name; }

std::optional<CreatureKind> CreatureKindFromName(std::string_view name) {
  for (CreatureKind k : kKinds)
    if (CreatureKindName(k) == name) return k;
  return std::nullopt;
}

const CreatureTuning& TuningOf(CreatureKind kind) {
  const int i = int(kind);
  return kTuning[i >= 0 && i < kCreatureKindCount ? i : 0];
}

SceneObject& BuildCreature(World& world, CreatureKind kind, const glm::vec3& position, float yawDegrees,
                           uint32_t seed, SceneObject* parent) {
  const CreatureTuning& t = TuningOf(kind);
  const CreatureModel& m = ModelOf(kind);
  SeededRandom random(seed * 2246822519u + uint32_t(kind) * 3266489917u + 374761393u);
  const float size = random.Range(0.92f, 1.08f);
  const size_t skin = std::min(m.skins.size() - 1, size_t(random.Range(0, float(m.skins.size()))));

  SceneObject& root = world.CreateObject(t.name, parent);
  root.tag = t.tag;
  root.transform().localPosition = position;
  root.transform().SetLocalEulerAngles({0, yawDegrees, 0});
  root.transform().localScale = glm::vec3(size);

  // The model: one skinned renderer on the root, its bones under it.
  BuildRig(root, m.skeleton, m.body, m.skins[skin]);
  for (const creature_parts::Attachment& a : m.attachments) {
    SceneObject* bone = FindBone(root, a.bone);
    SceneObject& o = world.CreateObject(a.name, bone ? bone : &root);
    o.transform().localPosition = a.position;
    o.transform().localRotation = a.rotation;
    o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
      r.mesh = a.mesh;
      r.material = a.material;
      r.castShadows = false;
    });
  }

  Animator& animator = root.AddComponent<Animator>([&](Animator& a) { a.SetController(CreatureController(kind)); });

  // The creature's own solid collider on its kinematic body.
  AddOwnBody(root);
  root.AddComponent<CapsuleCollider>([&](CapsuleCollider& c) {
    c.center = m.capsuleCentre;
    c.radius = m.capsuleRadius;
    c.height = m.capsuleHeight;
    c.direction = m.capsuleAxis;
  });

  // Hit zones on the chest and the head, each with its own body.
  SceneObject& bodyZone = OnBone(world, root, m.skeleton, m.bodyBone, "BodyZone", m.bodyCentre);
  AddOwnBody(bodyZone);
  bodyZone.AddComponent<BoxCollider>([&](BoxCollider& c) {
    c.isTrigger = true;
    c.size = m.bodySize;
  });
  NPCBody& bodyHits = bodyZone.AddComponent<NPCBody>();
  SceneObject& headZone = OnBone(world, root, m.skeleton, "Head", "HeadZone", m.headCentre);
  AddOwnBody(headZone);
  headZone.AddComponent<SphereCollider>([&](SphereCollider& c) {
    c.isTrigger = true;
    c.radius = m.headRadius;
  });
  NPCHead& headHits = headZone.AddComponent<NPCHead>();

  // The weapon, with its own body: in the right hand or at the jaws.
  SceneObject* weaponObject = nullptr;
  if (t.weaponTag && !m.weaponBone.empty()) {
    SceneObject* bone = FindBone(root, m.weaponBone);
    SceneObject& weapon = world.CreateObject("Weapon", bone ? bone : &root);
    weaponObject = &weapon;
    weapon.tag = t.weaponTag;
    weapon.transform().localPosition = m.weaponPosition;
    weapon.transform().localRotation = m.weaponRotation;
    AddOwnBody(weapon);
    weapon.AddComponent<BoxCollider>([&](BoxCollider& c) {
      c.isTrigger = true;
      c.center = m.weaponBoxCentre;
      c.size = m.weaponBoxSize;
    });
    if (m.weaponMesh)
      weapon.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
        r.mesh = m.weaponMesh;
        r.material = m.weaponMaterial;
      });
  }

  SceneObject& drop = world.CreateObject("ItemDropPosition", &root);
  drop.transform().localPosition = m.dropPosition;

  const SwordSound sword = AddSounds(kind, root);
  // Footfalls, and the agent that walks the creature over the navigation mesh.
  AudioEmitter& feet = AddVoice(root, nullptr, kind == CreatureKind::Rabbit ? 0.35f : 0.6f, 20);
  root.AddComponent<FootStepSoundsAI>([&](FootStepSoundsAI& f) {
    f.playerFootAudio = Ref<AudioEmitter>(feet);
    f.footClip = Sound(StepClipOf(kind));
  });
  NavMeshAgent& agent = root.AddComponent<NavMeshAgent>([&](NavMeshAgent& a) {
    a.radius = t.agentRadius * size;
    a.height = t.agentHeight * size;
    a.speed = t.walkSpeed;
    a.acceleration = t.agentAcceleration;
    a.angularSpeed = 300;
    a.stoppingDistance = 0.2f * t.attackDistance;
  });
  root.AddComponent<CreatureGait>([&](CreatureGait& g) {
    g.agent = Ref<NavMeshAgent>(agent);
    g.anim = Ref<Animator>(animator);
  });

  // Far from the survivor the zones and the weapon leave the physics world.
  root.AddComponent<CreatureDetail>([&](CreatureDetail& d) {
    for (SceneObject* part : {&bodyZone, &headZone, weaponObject}) {
      if (!part) continue;
      if (RigidBody* b = part->GetComponent<RigidBody>()) d.bodies.emplace_back(*b);
      if (part == weaponObject) {
        if (Collider* c = part->GetComponent<Collider>()) {
          d.weapon = Ref<Collider>(*c);
          d.armed = true;  // put away at its first frame
        }
        continue;
      }
      for (Collider* c : part->GetComponents<Collider>()) d.colliders.emplace_back(*c);
    }
  });

  // The behaviour last: it finds the agent, the animator and the skinned renderer when it is created.
  NPC* npc = nullptr;
  root.AddComponent<NPC>([&](NPC& n) {
    npc = &n;
    n.aiType = t.aiType;
    n.health = t.health;
    n.walkSpeed = t.walkSpeed;
    n.runSpeed = t.runSpeed;
    n.detectDistance = t.detectDistance;
    n.safeDistance = t.safeDistance;
    n.attackDistance = t.attackDistance;
    n.minWanderDistance = t.minWanderDistance;
    n.maxWanderDistance = t.maxWanderDistance;
    n.minWanderWaitTime = t.minWanderWaitTime;
    n.maxWanderWaitTime = t.maxWanderWaitTime;
    n.attackRate = t.attackRate;
    n.GoldArrowDamage = t.GoldArrowDamage;
    n.ArrowDamage = t.ArrowDamage;
    n.swordDamage = t.swordDamage;
    n.isEvil = t.isEvil;
    n.isSkeleton = t.isSkeleton;
    n.ItemDropPosition = Ref<SceneObject>(&drop);
    for (const char* item : t.loot)
      if (auto record = BrakmoorItem(item)) n.dropOnDeath.push_back(std::move(record));
    n.playerSwordAudio = sword.source;
    n.swordClip = sword.clip;
  });
  bodyHits.npc = Ref<NPC>(*npc);
  headHits.npc = Ref<NPC>(*npc);

  SetLayerRecursive(root, kCreatureLayer);
  return root;
}

void CreatureGait::OnFrame() {
  NavMeshAgent* a = agent.Get();
  Animator* animator = anim.Get();
  if (!a || !animator || !a->IsOnNavMesh()) return;
  const glm::vec3 v = a->Velocity();
  const float now = std::sqrt(v.x * v.x + v.z * v.z);
  // The blend shows no step finer than this; the parameter is only looked up when it moves.
  if (std::abs(now - speed) < 0.02f) return;
  speed = now;
  animator->SetFloat("Speed", speed);
}

void CreatureDetail::OnStart() {
  if (SceneObject* found = GetWorld().FindWithTag("Player")) player = found;
  if (!anim) anim = GetComponent<Animator>();
  // Creatures check on different frames, so a thousand of them spread the work.
  static int next = 0;
  m_phase = next++;
}

void CreatureDetail::OnAfterFrame() {
  // After the animators have advanced: the weapon follows the state this frame's pose shows.
  const Animator* a = anim.Get();
  const bool attacking = !asleep && a && a->CurrentState() == CreatureStateName(CreatureClipRole::Attack);
  if (attacking == armed) return;
  armed = attacking;
  if (Collider* c = weapon.Get()) c->SetEnabled(armed);
}

void CreatureDetail::OnFrame() {
  const SceneObject* survivor = player.Get();
  if (!survivor || checkEvery < 1) return;
  if ((GetWorld().clock().frameCount + m_phase) % checkEvery != 0) return;
  const glm::vec3 d = transform().Position() - survivor->transform().Position();
  const float squared = glm::dot(d, d);
  if (!asleep && squared > sleepDistance * sleepDistance) SetAsleep(true);
  else if (asleep && squared < wakeDistance * wakeDistance) SetAsleep(false);
}

void CreatureDetail::OnContactBegin(Contact& contact) {
  if (!asleep) return;
  Collider* arrow = contact.collider.Get();
  if (!arrow || (arrow->Object().tag != "Arrow" && arrow->Object().tag != "GoldArrow")) return;
  if (NPC* npc = GetComponent<NPC>()) npc->TakeHitFrom(*arrow, false);
}

void CreatureDetail::SetAsleep(bool sleep) {
  asleep = sleep;
  if (Animator* a = anim.Get()) a->updateEvery = sleep ? farUpdateEvery : 1;
  if (NavMeshAgent* a = GetComponent<NavMeshAgent>()) a->obstacleAvoidance = !sleep;
  // A zone's collider leaves before its body and comes back after it: without its own body it would belong to
  // the creature's, and its trigger entries would reach the creature itself.
  if (sleep) {
    if (Collider* c = weapon.Get()) c->SetEnabled(false);
    armed = false;
    for (const Ref<Collider>& c : colliders)
      if (c) c->SetEnabled(false);
    for (const Ref<RigidBody>& b : bodies)
      if (b) b->SetEnabled(false);
  } else {
    for (const Ref<RigidBody>& b : bodies)
      if (b) b->SetEnabled(true);
    for (const Ref<Collider>& c : colliders)
      if (c) c->SetEnabled(true);
  }
}

VELORIA_REGISTER(CreatureDetail, Behaviour) {
  type.Field("wakeDistance", &CreatureDetail::wakeDistance);
  type.Field("sleepDistance", &CreatureDetail::sleepDistance);
  type.Field("checkEvery", &CreatureDetail::checkEvery);
  type.Field("farUpdateEvery", &CreatureDetail::farUpdateEvery);
  type.Field("anim", &CreatureDetail::anim);
  type.Field("colliders", &CreatureDetail::colliders);
  type.Field("bodies", &CreatureDetail::bodies);
  type.Field("asleep", &CreatureDetail::asleep);
  type.Field("armed", &CreatureDetail::armed);
  type.Field("weapon", &CreatureDetail::weapon);
  type.Field("player", &CreatureDetail::player);
  type.Op("SetAsleep", &CreatureDetail::SetAsleep);
}

VELORIA_REGISTER(CreatureGait, Behaviour) {
  type.Field("agent", &CreatureGait::agent);
  type.Field("anim", &CreatureGait::anim);
  type.Field("speed", &CreatureGait::speed);
}

}  // namespace veloria
