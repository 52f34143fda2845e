// Mireth as the survivor of the survival scene: her rig on the humanoid skeleton, her skinned body (skin, face,
// violet hair with a ponytail and the flower), 21 outfits on the same bones, the attachment points the game's
// behaviours look up by name (tool mounts, the bow and its string, the lying arrow, the quiver, the reach and hit
// volumes), and the tool and arrow models.
//
// Frames: the character faces +Z with +X to her right and +Y up. Every mount under a hand (EquipSwordPos,
// EquipAxePos, EquipPickAxePos, BowEquipPos, ArrowPos) turns a model's +Y onto the hand's +Z (forward while the
// arm hangs) and the model's +Z onto the hand's -Y (along the fingers), so a tool's head leads a downward swing
// and an arrow points along the forearm. Tools are modelled with the handle's grip at the origin and the head
// along +Y, the striking edge facing +Z; the sword and the pickaxe at twice life size (mounted at 0.5), the axe
// at life size. The bow is modelled to be shown at scale 0.8: grip at the origin, limbs along ±Y, shooting
// along +Z, the string behind the grip on -Z. Arrows lie along +Z with the tip at +Z.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/renderers.h"

namespace veloria {

class World;

/// The survivor's rig, body, outfits and the attachment points the game's behaviours use.
struct SurvivorModel {
  /// The object passed in (her origin on the ground).
  Ref<SceneObject> root;
  /// Her skinned body (skin, face, hair, flower, plain shoes).
  Ref<SkinnedMeshRenderer> body;
  /// Bones of the humanoid skeleton she is posed by.
  Ref<SceneObject> hips, spine, chest, neck, head, rightHandMount, leftHandMount;
  /// "Headreference": child of Neck at the head joint, aimed at the look target by the game.
  Ref<SceneObject> headreference;
  /// "HeadreferenceChild": its child at identity, whose world rotation the head copies.
  Ref<SceneObject> headreferenceChild;
  /// "EquipParent", child of RightHandMount: where a held tool is first created.
  Ref<SceneObject> equipParent;
  /// "EquipPickAxePos", "EquipAxePos", "EquipSwordPos": tool mounts under RightHandMount.
  Ref<SceneObject> equipPickAxePos, equipAxePos, equipSwordPos;
  /// "WoodenBow": the bow, slung on her back at first (under Chest, at BowUnEquipPos's pose).
  Ref<SceneObject> woodenBow;
  /// "BowString": the string's pull point; the string's two halves follow it wherever it is parented.
  Ref<SceneObject> bowString;
  /// "StringRest": child of the bow where the string rests (the string's initial parent).
  Ref<SceneObject> stringInitialParent;
  /// "StringInitialPos": child of StringRest at its origin.
  Ref<SceneObject> stringInitialPos;
  /// "StringHandPullPos": child of RightHandMount, where the drawing fingers hold the string.
  Ref<SceneObject> stringHandPullPos;
  /// "BowEquipPos" (child of LeftHandMount, the bow upright in the hand) and "BowUnEquipPos" (child of Chest).
  Ref<SceneObject> bowEquipPos, bowUnEquipPos;
  /// "ArrowPos": the arrow lying on the string, child of RightHandMount; inactive at first.
  Ref<SceneObject> arrowPos;
  /// "ArrowHead" (steel, active) and "GoldArrowHead" (gold, inactive): the heads of the lying arrow.
  Ref<SceneObject> arrowHead, goldArrowHead;
  /// "ArrowAvalable": the arrows showing in the quiver.
  Ref<SceneObject> arrowAvalable;
  /// "ArrowSpawnPos": at the lying arrow's tip, facing along it.
  Ref<SceneObject> arrowSpawnPos;
  /// "ArrowBox": the quiver on her back (child of Chest).
  Ref<SceneObject> arrowBox;
  /// "secondary": a satchel and a knife on her hip (child of Hips).
  Ref<SceneObject> secondary;
  /// "dropPosition": 1 m in front of her and 0.5 m up (child of root).
  Ref<SceneObject> dropPosition;
  /// "ItemTrigger": tagged "ItemTrigger", a sphere trigger of radius 1.2 at (0, 0.9, 0) (child of root).
  Ref<SceneObject> itemTrigger;
  /// "HitVolume": a capsule trigger (radius 0.4, height 1.8, centre (0, 0.9, 0)) that creature weapons enter.
  Ref<SceneObject> hitVolume;
  /// "ClothesA" .. "ClothesU": the 21 outfits, children of root, each a skinned renderer on the body's bones.
  std::vector<Ref<SceneObject>> clothes;
};

/// Number of outfits (ClothesA .. ClothesU).
constexpr int kSurvivorOutfitCount = 21;

/// Builds her rig, body, outfits and attachments under `root` (which the caller created and places).
/// Only ClothesA is active afterwards.
SurvivorModel BuildSurvivorModel(World& world, SceneObject& root);
/// Where her face's centre rests, in her root's space (cameras close on her face aim at it).
glm::vec3 MirethFaceCentre();
/// Activates exactly one outfit (0..20), deactivating the others; an index out of range leaves them unchanged.
void WearOutfit(const SurvivorModel& model, int index);
/// The display name of an outfit (0..20), "" out of range.
const char* SurvivorOutfitName(int index);

/// A sword (modelled at twice life size, mounted at 0.5): grip at the origin, blade along +Y, edge facing +Z;
/// a trigger box over the blade and "ParticlePos" near its tip.
SceneObject& BuildSwordModel(World& world, SceneObject* parent);
/// An axe at life size: grip near the handle's foot at the origin, head at +Y with its edge facing +Z; a trigger
/// box over the head and "ParticlePos" at the edge.
SceneObject& BuildAxeModel(World& world, SceneObject* parent);
/// A pickaxe (twice life size, mounted at 0.5): grip at the origin, head at +Y with its point facing +Z; a trigger
/// box over the head and "ParticlePos" at the point.
SceneObject& BuildPickaxeModel(World& world, SceneObject* parent);
/// An arrow of 0.8 m along +Z (nock at the origin, tip at +Z) with a steel or gold head ("ArrowHead" or
/// "GoldArrowHead") and fletching, and an inactive "ArrowShort" stub shown when it sticks. No colliders.
SceneObject& BuildArrowModel(World& world, SceneObject* parent, bool gold);
/// A gold arrowhead the size of an item pick-up (about 12 cm), point along +Y.
SceneObject& BuildGoldArrowHeadModel(World& world, SceneObject* parent);
/// The wooden bow with its string ("StringRest", "BowString", "StringInitialPos" and the string's halves, kept
/// on the pull point every frame by a BowStringFollower). Modelled to be shown at scale 0.8.
SceneObject& BuildBowModel(World& world, SceneObject* parent);

/// Keeps the bow string's two halves stretched from the bow's tips to the pull point, wherever it is parented.
class BowStringFollower : public Behaviour {
 public:
  /// The pull point ("BowString").
  Ref<SceneObject> pullPoint;
  /// The two halves (unit boxes stretched between a tip and the pull point), children of the bow.
  Ref<SceneObject> upperHalf, lowerHalf;
  /// The tips in the bow's space.
  glm::vec3 upperTip{0}, lowerTip{0};
  /// Thickness of the string in the bow's space.
  float thickness = 0.008f;

  /// Stretches the halves to the pull point now.
  void Refresh();
  void OnStart() override;
  void OnAfterFrame() override;
};

}  // namespace veloria
