// Things in the world that give items when worked with the right tool: fruit trees and stones count hits and pay
// out everything on the last one; general nodes pay a few units per hit until they run out.
#pragma once

#include <memory>

#include "platform/core/object.h"
#include "survival/items/item_data.h"

/// A node that counts hits down and pays out everything on the last one.
class HitCountResource : public veloria::Behaviour {
 public:
  std::shared_ptr<ItemDatabase> itemToGive1, itemToGive2;
  int CapacityItem1 = 0, CapacityItem2 = 0;
  /// Hits left.
  int HitCount = 10;
  int quantityPerHit = 1;
  /// The effect spawned on every hit.
  veloria::TemplateRef hitParticle;
  /// The survivor, found at scene start.
  veloria::Ref<veloria::SceneObject> Player;

  /// One hit, with the tool's effect point.
  void Gather(veloria::Ref<veloria::SceneObject> particlePos);

  void OnStart() override;
  void OnTriggerEnter(veloria::Collider& other) override;
  void OnTriggerExit(veloria::Collider& other) override;

 private:
  /// The survivor's reach overlapping this node's colliders.
  int m_reachOverlaps = 0;
};

/// A fruit tree: the axe's hits count down, the last one pays out and fells it.
class ResourceFruitTree : public HitCountResource {};

/// A stone: the pickaxe's hits count down, the last one pays out and breaks it.
class ResourceStone : public HitCountResource {};

/// A general node: every hit pays a few units until its capacity runs out.
class ResourcesSurvival : public veloria::Behaviour {
 public:
  std::shared_ptr<ItemDatabase> itemToGive;
  int capacity = 5;
  int quantityPerHit = 1;
  veloria::TemplateRef hitParticle;

  /// One hit at a point of the node's surface.
  void Gather(glm::vec3 hitpoint, glm::vec3 hitNormal);
};
