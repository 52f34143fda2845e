// The pieces the creature files share: each kind's model (its skeleton, skinned body, skin variants, collider,
// hit zones, weapon and rigid attachments, all made once and shared), so that the builder, the clips and the tests
// measure the same creature. Only the creature .cpp files include it.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <vector>

#include "content/creatures.h"
#include "platform/anim/rig.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"

namespace veloria::creature_parts {

/// A rigid mesh carried on a bone.
struct Attachment {
  std::string name;
  std::string bone;
  /// Where it sits in the bone's space, and how it is turned.
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
};

/// One kind's model, in the root's space at the kind's own size, bones at rest.
struct CreatureModel {
  bool fourLegged = false;
  Skeleton skeleton;
  std::shared_ptr<Mesh> body;
  /// A few skin materials that creatures of the kind pick from by seed.
  std::vector<std::shared_ptr<Material>> skins;

  /// The solid capsule of the creature (root space): centre, radius, whole length and axis (0 X, 1 Y, 2 Z).
  glm::vec3 capsuleCentre{0};
  float capsuleRadius = 0.3f, capsuleHeight = 1;
  int capsuleAxis = 1;

  /// The body zone: a box on a bone, centre in root space.
  std::string bodyBone;
  glm::vec3 bodyCentre{0}, bodySize{0.3f};
  /// The head zone: a sphere on the head bone, centre in root space.
  glm::vec3 headCentre{0};
  float headRadius = 0.12f;

  /// The weapon: a bone, its object's place and turn in the bone's space, its trigger box in the object's space,
  /// and its visible model (none for claws and jaws). No bone: no weapon.
  std::string weaponBone;
  glm::vec3 weaponPosition{0};
  glm::quat weaponRotation{1, 0, 0, 0};
  glm::vec3 weaponBoxCentre{0}, weaponBoxSize{0.2f};
  std::shared_ptr<Mesh> weaponMesh;
  std::shared_ptr<Material> weaponMaterial;

  /// Other rigid parts (glowing eyes, the staff's ember).
  std::vector<Attachment> attachments;

  /// Where loot appears, in root space.
  glm::vec3 dropPosition{0, 0.3f, 0.5f};
  /// The hips bone's rest height, and how high the body's centre lies when the creature is down.
  float hipsRest = 0, lyingHeight = 0.2f;
};

/// The model of a kind, made on first use.
const CreatureModel& ModelOf(CreatureKind kind);

}  // namespace veloria::creature_parts
