// Resource nodes: fruit trees and stones that count the axe's and pickaxe's hits down and pay out everything on
// the last one, and general nodes that pay a few units on every hit of a gathering tool until they run out. Every
// hit sparks an effect that lasts a second.
#include "survival/items/resources.h"

#include <glm/gtc/quaternion.hpp>

#include <climits>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "survival/items/inventory.h"
#include "survival/player/equipment.h"

using namespace veloria;

namespace {

// Seconds a hit effect stays in the world.
constexpr double kEffectSeconds = 1;

// The rotation that turns +Z toward `forward` with `up` as up; identity when no such turn is defined.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0)) {
  const float length = glm::length(forward);
  if (!(length > 1e-6f) || !std::isfinite(length)) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = forward / length;
  if (glm::length(glm::cross(f, up)) < 1e-6f) return glm::quat(1, 0, 0, 0);
  return glm::quatLookAtLH(f, up);
}

// Spawns a hit effect for a second, when one is set.
void Spark(World& world, const TemplateRef& effect, const glm::vec3& position, const glm::quat& rotation) {
  if (!effect) return;
  if (SceneObject* spawned = effect.Instantiate(world, position, rotation)) Destroy(spawned, kEffectSeconds);
}

// Adds one unit to the survivor's inventory; logs when there is none.
void GiveOne(const std::shared_ptr<ItemDatabase>& item, const std::string& from) {
  if (!Inventory::instance) {
    Log::Warning(from + ": no inventory in the scene; the gathered item is lost", "survival");
    return;
  }
  Inventory::instance->AddItem(item, 1);
}

}  // namespace

// --- HitCountResource ---

void HitCountResource::OnStart() { Player = GetWorld().FindWithTag("Player"); }

void HitCountResource::Gather(Ref<SceneObject> particlePos) {
  // A node already felled waits for the destroy flush; further hits in that frame pay nothing more.
  if (Object().IsBeingDestroyed()) return;
  if (HitCount > INT_MIN) --HitCount;
  const glm::vec3 at = particlePos ? particlePos->transform().Position() : transform().Position();
  const glm::vec3 toward = Player ? Player->transform().Position() : glm::vec3(0);
  Spark(GetWorld(), hitParticle, at, LookRotation(toward));
  if (HitCount > 0) return;
  for (int i = 0; i < CapacityItem1; ++i) GiveOne(itemToGive1, Object().name);
  for (int i = 0; i < CapacityItem2; ++i) GiveOne(itemToGive2, Object().name);
  Destroy(&Object());
}

void HitCountResource::OnTriggerEnter(Collider& other) {
  if (other.Object().tag != "ItemTrigger") return;
  ++m_reachOverlaps;
  if (EquipManager::instance) EquipManager::instance->CurrentResource = Object();
}

void HitCountResource::OnTriggerExit(Collider& other) {
  if (other.Object().tag != "ItemTrigger") return;
  // A node of several colliders (its trunk and its gather volume) is left only when the last of them is.
  if (m_reachOverlaps > 0) --m_reachOverlaps;
  if (m_reachOverlaps > 0 || !EquipManager::instance) return;
  // Only this node's own departure clears it: leaving one node must not forget another the survivor reached.
  if (EquipManager::instance->CurrentResource == Ref<SceneObject>(Object()))
    EquipManager::instance->CurrentResource = nullptr;
}

// --- ResourcesSurvival ---

void ResourcesSurvival::Gather(glm::vec3 hitpoint, glm::vec3 hitNormal) {
  if (Object().IsBeingDestroyed()) return;
  for (int i = 0; i < quantityPerHit && capacity > 0; ++i) {
    --capacity;
    GiveOne(itemToGive, Object().name);
  }
  Spark(GetWorld(), hitParticle, hitpoint, LookRotation(hitNormal));
  if (capacity <= 0) Destroy(&Object());
}

// --- Registration ---

VELORIA_REGISTER(HitCountResource, Behaviour) {
  type.Field("itemToGive1", &HitCountResource::itemToGive1);
  type.Field("itemToGive2", &HitCountResource::itemToGive2);
  type.Field("CapacityItem1", &HitCountResource::CapacityItem1);
  type.Field("CapacityItem2", &HitCountResource::CapacityItem2);
  type.Field("HitCount", &HitCountResource::HitCount);
  type.Field("quantityPerHit", &HitCountResource::quantityPerHit);
  type.Field("hitParticle", &HitCountResource::hitParticle);
  type.Field("Player", &HitCountResource::Player);
  type.Op("Gather", &HitCountResource::Gather);
}

VELORIA_REGISTER(ResourceFruitTree, HitCountResource) {}

VELORIA_REGISTER(ResourceStone, HitCountResource) {}

VELORIA_REGISTER(ResourcesSurvival, Behaviour) {
  type.Field("itemToGive", &ResourcesSurvival::itemToGive);
  type.Field("capacity", &ResourcesSurvival::capacity);
  type.Field("quantityPerHit", &ResourcesSurvival::quantityPerHit);
  type.Field("hitParticle", &ResourcesSurvival::hitParticle);
  type.Op("Gather", &ResourcesSurvival::Gather);
}
