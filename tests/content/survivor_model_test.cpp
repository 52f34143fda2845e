// The survivor model on a headless world: her named attachment points under the right bones, one outfit worn at
// a time, outfits skinned on the body's own bones, tools that sit in her fist when mounted, a bow string that
// follows its pull point, arrows of the right length, and the survival clips.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <set>

#include "content/survival_sounds.h"
#include "content/survivor_model.h"
#include "platform/anim/rig.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"

using namespace veloria;

namespace {

// Builds the survivor under a root that stands off the origin and is turned, then reads the live
// scene objects back to check her rig, outfits, mounts, bow string and arrows. SetUp runs before
// each fixture test, so a test may reparent, rescale or step its world without touching the next
// one. The outfit helpers read the scene's own active flags, and Local brings world points back
// into the root's space, so expected numbers don't depend on where she stands. The sound tests at
// the end use no world: they make clips by name and compare their samples.
class SurvivorModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    root = &world.CreateObject("Survivor");
    // With an offset and a turn, local and world coordinates differ, so a check that mixes the two
    // fails instead of passing by luck.
    root->transform().localPosition = {3, 0, -2};
    root->transform().SetLocalEulerAngles({0, 40, 0});
    model = BuildSurvivorModel(world, *root);
  }
  // An empty slot counts as not worn. Only the count comes back, so a test pairs it with
  // WornOutfit to learn which outfit it is.
  int ActiveOutfits() const {
    int active = 0;
    for (const Ref<SceneObject>& o : model.clothes) active += o && o->ActiveSelf() ? 1 : 0;
    return active;
  }
  // Gives the lowest active index, or -1 when nothing is worn. A second active outfit would go
  // unnoticed here, which is why ActiveOutfits is checked beside it.
  int WornOutfit() const {
    for (size_t i = 0; i < model.clothes.size(); ++i)
      if (model.clothes[i] && model.clothes[i]->ActiveSelf()) return int(i);
    return -1;
  }
  // The point of the root's space where a world point lies.
  glm::vec3 Local(const glm::vec3& p) const { return root->transform().InverseTransformPoint(p); }

  // Declared before the model, so it is destroyed after it: the model's references go while the
  // world still exists.
  World world;
  SceneObject* root = nullptr;
  SurvivorModel model;
};

// Walks a table of handles and compares each object's name and that of its direct parent, then
// checks the outfits and the rest poses. A renamed or moved attachment fails with its own name in
// the message.
TEST_F(SurvivorModelTest, EveryAttachmentHasItsNameAndParent) {
  // The object field points at the handle inside the model, not at the scene object, so it is only
  // resolved in the loop. A null parent means the object must stand at the top of the world.
  struct Case {
    const Ref<SceneObject>* object;
    const char* name;
    const char* parent;
  };
  const Case cases[] = {
      {&model.root, "Survivor", nullptr},
      {&model.hips, "Hips", "Survivor"},
      {&model.spine, "Spine", "Hips"},
      {&model.chest, "Chest", "Spine"},
      {&model.neck, "Neck", "Chest"},
      {&model.head, "Head", "Neck"},
      {&model.rightHandMount, "RightHandMount", "RightHand"},
      {&model.leftHandMount, "LeftHandMount", "LeftHand"},
      {&model.headreference, "Headreference", "Neck"},
      {&model.headreferenceChild, "HeadreferenceChild", "Headreference"},
      {&model.equipParent, "EquipParent", "RightHandMount"},
      {&model.equipPickAxePos, "EquipPickAxePos", "RightHandMount"},
      {&model.equipAxePos, "EquipAxePos", "RightHandMount"},
      {&model.equipSwordPos, "EquipSwordPos", "RightHandMount"},
      {&model.woodenBow, "WoodenBow", "Chest"},
      {&model.stringInitialParent, "StringRest", "WoodenBow"},
      {&model.stringInitialPos, "StringInitialPos", "StringRest"},
      {&model.bowString, "BowString", "StringRest"},
      {&model.stringHandPullPos, "StringHandPullPos", "RightHandMount"},
      {&model.bowEquipPos, "BowEquipPos", "LeftHandMount"},
      {&model.bowUnEquipPos, "BowUnEquipPos", "Chest"},
      {&model.arrowPos, "ArrowPos", "RightHandMount"},
      {&model.arrowHead, "ArrowHead", "ArrowPos"},
      {&model.goldArrowHead, "GoldArrowHead", "ArrowPos"},
      {&model.arrowBox, "ArrowBox", "Chest"},
      {&model.arrowAvalable, "ArrowAvalable", "ArrowBox"},
      {&model.arrowSpawnPos, "ArrowSpawnPos", "RightHandMount"},
      {&model.secondary, "secondary", "Hips"},
      {&model.dropPosition, "dropPosition", "Survivor"},
      {&model.itemTrigger, "ItemTrigger", "Survivor"},
      {&model.hitVolume, "HitVolume", "Survivor"},
  };
  for (const Case& c : cases) {
    SceneObject* o = c.object->Get();
    // An assertion, not an expectation: the lines below follow this pointer, so a missing
    // attachment has to end the test here.
    ASSERT_NE(o, nullptr) << c.name;
    EXPECT_EQ(o->name, c.name);
    Transform* parent = o->transform().Parent();
    if (!c.parent) {
      EXPECT_EQ(parent, nullptr) << c.name;
    } else {
      ASSERT_NE(parent, nullptr) << c.name;
      EXPECT_EQ(parent->Object().name, c.parent) << c.name;
    }
  }
  // Checked first because the loop indexes slots 0 to 20 directly.
  ASSERT_EQ(model.clothes.size(), 21u);
  for (int i = 0; i < 21; ++i) {
    ASSERT_TRUE(model.clothes[size_t(i)]) << i;
    // The cast turns the sum back into a letter: i = 0 gives ClothesA and i = 20 gives ClothesU.
    EXPECT_EQ(model.clothes[size_t(i)]->name, std::string("Clothes") + char('A' + i));
    EXPECT_EQ(model.clothes[size_t(i)]->transform().Parent(), &root->transform());
  }

  // Rest poses the behaviours rely on.
  EXPECT_FALSE(model.arrowPos->ActiveSelf()) << "the lying arrow is hidden until an arrow is picked";
  // This reads the head's own flag, which is on although its parent ArrowPos is off. Switching
  // ArrowPos on therefore shows the plain head and not the gold one.
  EXPECT_TRUE(model.arrowHead->ActiveSelf());
  EXPECT_FALSE(model.goldArrowHead->ActiveSelf());
  // The quaternion constructor takes w first, so 1, 0, 0, 0 is no rotation at all. The comparison
  // is exact.
  EXPECT_EQ(model.headreferenceChild->transform().localRotation, glm::quat(1, 0, 0, 0));
  // Headreference hangs under the neck, not the head, so its place has to match the head's in
  // world space.
  EXPECT_LT(glm::length(model.headreference->transform().Position() - model.head->transform().Position()), 1e-4f);
  EXPECT_LT(glm::length(model.stringInitialPos->transform().Position() - model.bowString->transform().Position()), 1e-4f);
  EXPECT_LT(glm::length(Local(model.dropPosition->transform().Position()) - glm::vec3(0, 0.5f, 1)), 1e-4f);
  // Dotting the offset with the forward direction leaves only the distance ahead. For the offset
  // (0, 0.5, 1) the height drops out and 1 remains, which passes the 0.99 limit.
  EXPECT_GT(glm::dot(model.dropPosition->transform().Position() - root->transform().Position(),
                     root->transform().Forward()), 0.99f)
      << "items drop in front of her";
  // The arrows start from the lying arrow's tip, facing along it.
  const Transform& arrow = model.arrowPos->transform();
  // The 0.8 is the arrow's length along its own Z, the same figure ArrowsRunAlongZWithTheirHeads
  // expects for the tip. A change of arrow length has to reach both tests and the spawn point.
  EXPECT_LT(glm::length(model.arrowSpawnPos->transform().Position() - arrow.TransformPoint({0, 0, 0.8f})), 1e-3f);
  // A dot product above 0.999 allows the two directions to differ by about 2.5 degrees.
  EXPECT_GT(glm::dot(model.arrowSpawnPos->transform().Forward(), arrow.Forward()), 0.999f);
  // The bow on her back and the quiver stand behind her chest.
  for (const Ref<SceneObject>* o : {&model.woodenBow, &model.arrowBox})
    EXPECT_LT(Local((*o)->transform().Position()).z, -0.1f) << (*o)->name;
}

// Both volumes must be triggers, and their sizes are fixed here to the number, so a change of
// reach or hit size has to be made in this test too.
TEST_F(SurvivorModelTest, ReachAndHitVolumesAreTriggersOfTheirSizes) {
  EXPECT_EQ(model.itemTrigger->tag, "ItemTrigger");
  const SphereCollider* reach = model.itemTrigger->GetComponent<SphereCollider>();
  ASSERT_NE(reach, nullptr);
  EXPECT_TRUE(reach->isTrigger);
  EXPECT_FLOAT_EQ(reach->radius, 1.2f);
  // Centred 0.9 up with a radius of 1.2, the reach runs from -0.3 to 2.1 in height, so it takes in
  // things lying at her feet.
  EXPECT_EQ(reach->center, glm::vec3(0, 0.9f, 0));
  const CapsuleCollider* hit = model.hitVolume->GetComponent<CapsuleCollider>();
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->isTrigger);
  EXPECT_FLOAT_EQ(hit->radius, 0.4f);
  EXPECT_FLOAT_EQ(hit->height, 1.8f);
  EXPECT_EQ(hit->direction, 1);
  EXPECT_EQ(hit->center, glm::vec3(0, 0.9f, 0));
}

// Checks the count and the index after every change: the count alone would accept the wrong
// outfit, the index alone a second one left on.
TEST_F(SurvivorModelTest, ExactlyOneOutfitIsWorn) {
  EXPECT_EQ(ActiveOutfits(), 1);
  EXPECT_EQ(WornOutfit(), 0) << "ClothesA, her violet dress, after building";
  // The cases run in order on one model, so the outcome of a refused index depends on the case
  // before it. After 13 is put on, -1 and 21 must both leave 13 worn, and the last case shows that
  // a valid index still works after them.
  struct Case {
    int wear;
    int worn;  // the outfit worn afterwards
  };
  // Out-of-range indices change nothing.
  for (const Case c : {Case{5, 5}, Case{20, 20}, Case{0, 0}, Case{13, 13}, Case{-1, 13}, Case{21, 13}, Case{1, 1}}) {
    WearOutfit(model, c.wear);
    EXPECT_EQ(ActiveOutfits(), 1) << c.wear;
    EXPECT_EQ(WornOutfit(), c.worn) << c.wear;
  }
}

// Compares every outfit with the body bone by bone. Sharing the bones, the root bone and the bind
// poses is what makes one pose move skin and cloth together.
TEST_F(SurvivorModelTest, BodyAndOutfitsAreSkinnedOnTheHumanoidSkeleton) {
  ASSERT_TRUE(model.body);
  const SkinnedMeshRenderer& body = *model.body;
  const Skeleton skeleton = HumanoidSkeleton();
  // The sizes must agree before the loop uses one index for both lists.
  ASSERT_EQ(body.bones.size(), skeleton.bones.size());
  for (size_t i = 0; i < body.bones.size(); ++i) {
    ASSERT_TRUE(body.bones[i]);
    EXPECT_EQ(body.bones[i]->name, skeleton.bones[i].name) << "bone " << i;
  }
  ASSERT_NE(body.mesh, nullptr);
  // Validate answers with text, and an empty answer means it found nothing wrong.
  EXPECT_EQ(body.mesh->Validate(), "");
  EXPECT_GT(body.mesh->TriangleCount(), 2000u) << "a face, hair and a flower take more than a few boxes";

  std::vector<glm::mat4> matrices;
  std::set<std::tuple<int, int, int>> looks;  // mean colour per outfit, quantised
  for (size_t i = 0; i < model.clothes.size(); ++i) {
    const SkinnedMeshRenderer* r = model.clothes[i]->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr) << i;
    ASSERT_NE(r->mesh, nullptr) << i;
    const Mesh& mesh = *r->mesh;
    EXPECT_EQ(mesh.Validate(), "") << i;
    EXPECT_TRUE(mesh.IsSkinned()) << i;
    ASSERT_EQ(r->bones.size(), body.bones.size()) << i;
    // Compares the objects themselves, not their names. An outfit with its own copy of the
    // skeleton would have the right names and still stay behind when the body moves.
    for (size_t b = 0; b < r->bones.size(); ++b) EXPECT_EQ(r->bones[b].Get(), body.bones[b].Get()) << i << " bone " << b;
    EXPECT_EQ(r->rootBone.Get(), body.rootBone.Get()) << i;
    ASSERT_EQ(mesh.bindPoses.size(), body.mesh->bindPoses.size()) << i;
    // A bind pose takes a vertex into its bone's space, so with equal bones and equal bind poses a
    // vertex of cloth and one of skin with the same weights move alike.
    for (size_t b = 0; b < mesh.bindPoses.size(); ++b) EXPECT_EQ(mesh.bindPoses[b], body.mesh->bindPoses[b]) << i;
    EXPECT_TRUE(r->SkinningMatrices(matrices)) << i;
    // This limit has to hold before the next loop uses the same numbers to index the skeleton's
    // bones, whose count was matched to the body's above.
    for (const glm::ivec4& bones : mesh.boneIndices)
      for (int k = 0; k < 4; ++k) ASSERT_LT(bones[k], int(body.bones.size())) << i;
    // Nothing is weighted to the hand mounts or the head top: they carry attachments only.
    for (size_t v = 0; v < mesh.boneIndices.size(); ++v)
      for (int k = 0; k < 4; ++k) {
        const std::string& bone = skeleton.bones[size_t(mesh.boneIndices[v][k])].name;
        // A slot with no weight may name any bone, since it has no effect on the vertex, so only
        // positive weights are judged.
        if (mesh.boneWeights[v][k] > 0) {
          ASSERT_TRUE(bone.find("Mount") == std::string::npos && bone != "HeadTop") << i;
        }
      }
    glm::vec3 mean(0);
    for (const glm::vec4& c : mesh.colors) mean += glm::vec3(c);
    mean /= float(mesh.colors.size());
    // Each channel is cut to steps of 1/40: a mean red of 0.51 gives 20.4 and is stored as 20. Two
    // outfits whose means fall into the same step on all three channels count as one look, and the
    // size check after the loop then fails.
    looks.insert({int(mean.r * 40), int(mean.g * 40), int(mean.b * 40)});
    EXPECT_NE(SurvivorOutfitName(int(i)), std::string()) << i;
  }
  EXPECT_EQ(looks.size(), model.clothes.size()) << "every outfit has colours of its own";
  // Index 21 is one past the last outfit and must give an empty name.
  EXPECT_EQ(SurvivorOutfitName(21), std::string());
}

// Measures how far body and cloth reach sideways and in depth at the waist, and wants the cloth at
// least 4 mm further out in both directions.
TEST_F(SurvivorModelTest, OutfitsCoverTheBodyTheyAreWornOver) {
  // Her violet dress, a pair of trousers and the winter coat: the body's waist and bust stay inside the cloth.
  const Mesh& body = *model.body->mesh;
  // This height is in world space while mesh positions are in the model's own, so the root's
  // height is taken off again where the band is tested. The root is turned about Y only, which
  // leaves heights alone.
  const float waistY = model.spine->transform().Position().y;
  for (int outfit : {0, 2, 5}) {
    const Mesh& cloth = *model.clothes[size_t(outfit)]->GetComponent<SkinnedMeshRenderer>()->mesh;
    // The widest and deepest reach of body and cloth in a band round the waist, in the root's space, over the
    // vertices that move with the trunk alone (not the arms hanging beside it).
    const Skeleton skeleton = HumanoidSkeleton();
    const std::set<int> trunk = {skeleton.Find("Hips"), skeleton.Find("Spine"), skeleton.Find("Chest")};
    // Returns the largest distance from the middle in x and in z, not a width. It starts at zero,
    // so an outfit with no vertex in the band fails the checks below instead of passing unseen.
    auto reach = [&](const Mesh& m) {
      glm::vec2 r(0);
      for (size_t v = 0; v < m.positions.size(); ++v) {
        const glm::vec3& p = m.positions[v];
        float onTrunk = 0;
        // Adds up the weight on the three trunk bones. A vertex split evenly between Spine and
        // Chest sums to 1 and counts; one with 0.3 on an arm bone sums to 0.7 and is left out.
        for (int k = 0; k < 4; ++k) onTrunk += trunk.count(m.boneIndices[v][k]) ? m.boneWeights[v][k] : 0.f;
        // The band is 3 cm to either side of the waist, 6 cm in all.
        if (onTrunk > 0.99f && std::fabs(p.y - (waistY - root->transform().Position().y)) < 0.03f)
          r = glm::max(r, glm::vec2(std::fabs(p.x), std::fabs(p.z)));
      }
      return r;
    };
    const glm::vec2 skin = reach(body), clothes = reach(cloth);
    EXPECT_GT(clothes.x, skin.x + 0.004f) << outfit;
    EXPECT_GT(clothes.y, skin.y + 0.004f) << outfit;
  }
}

// Mounts each tool with a zeroed local pose, so that the mount point alone decides where it sits,
// and then measures grip, direction, reach and trigger box in the world.
TEST_F(SurvivorModelTest, MountedToolsSitInHerFist) {
  struct Case {
    const char* name;
    SceneObject& (*build)(World&, SceneObject*);
    const Ref<SceneObject>* mount;
    float scale;
    float minReach, maxReach;  // metres from the fist to the striking edge
  };
  const Case cases[] = {
      {"Sword", BuildSwordModel, &model.equipSwordPos, 0.5f, 0.5f, 0.8f},
      {"Axe", BuildAxeModel, &model.equipAxePos, 1.0f, 0.4f, 0.65f},
      {"Pickaxe", BuildPickaxeModel, &model.equipPickAxePos, 0.5f, 0.45f, 0.75f},
  };
  // Taken once, since mounting a tool does not move her bones. The wrist is the mount's parent,
  // the RightHand bone.
  const glm::vec3 hand = model.rightHandMount->transform().Position();
  const glm::vec3 wrist = model.rightHandMount->transform().Parent()->Position();
  for (const Case& c : cases) {
    // Created under EquipParent, then mounted the way the equip manager does it.
    SceneObject& tool = c.build(world, model.equipParent.Get());
    EXPECT_EQ(tool.name, c.name);
    tool.transform().SetParent(&(*c.mount)->transform(), false);
    tool.transform().localPosition = glm::vec3(0);
    tool.transform().localRotation = glm::quat(1, 0, 0, 0);
    // The mount scale is part of the reach measured below: under unscaled parents, an edge 1.2 out
    // in the tool's own units lies 0.6 from the grip at a scale of 0.5.
    tool.transform().localScale = glm::vec3(c.scale);
    // The tool's origin is its grip, so its position can be compared with the fist directly.
    EXPECT_LT(glm::length(tool.transform().Position() - hand), 0.03f) << c.name << ": the grip is in the fist";
    EXPECT_LT(glm::length(tool.transform().Position() - wrist), 0.12f) << c.name;
    // Hanging at her side, the head points forward and the edge down.
    EXPECT_GT(glm::dot(tool.transform().Up(), root->transform().Forward()), 0.99f) << c.name;
    EXPECT_GT(glm::dot(tool.transform().Forward(), -root->transform().Up()), 0.99f) << c.name;
    const Transform* edge = tool.transform().Find("ParticlePos");
    ASSERT_NE(edge, nullptr) << c.name;
    const float reach = glm::length(edge->Position() - hand);
    EXPECT_GT(reach, c.minReach) << c.name;
    EXPECT_LT(reach, c.maxReach) << c.name;
    const BoxCollider* box = tool.GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr) << c.name;
    EXPECT_TRUE(box->isTrigger) << c.name;
    // Takes half the size off the distance to the centre on each axis. With a size of 0.2, a point
    // 0.08 out gives -0.02 and is inside, one 0.15 out gives 0.05 and is not. The small allowance
    // accepts points lying on a face.
    auto inside = [&](const glm::vec3& local) {
      const glm::vec3 d = glm::abs(local - box->center) - box->size * 0.5f;
      return d.x <= 1e-4f && d.y <= 1e-4f && d.z <= 1e-4f;
    };
    EXPECT_TRUE(inside(edge->localPosition)) << c.name << ": the trigger covers the striking edge";
    EXPECT_FALSE(inside(glm::vec3(0))) << c.name << ": but not the grip";
  }
}

// Moves the pull point to the hand and back, stepping one frame after each move, and checks where
// the two string halves end.
TEST_F(SurvivorModelTest, TheBowStringFollowsItsPullPoint) {
  SceneObject& bow = *model.woodenBow;
  const BowStringFollower* follower = bow.GetComponent<BowStringFollower>();
  ASSERT_NE(follower, nullptr);
  // The two halves' ends in world space: a unit box stretched along its Y.
  auto ends = [&](const Ref<SceneObject>& half) {
    const Transform& t = half->transform();
    return std::pair{t.TransformPoint({0, -0.5f, 0}), t.TransformPoint({0, 0.5f, 0})};
  };
  // Accepts either end of a half, so the test does not depend on which way round the box was
  // stretched. The tolerance is 2 mm.
  auto touches = [&](const std::pair<glm::vec3, glm::vec3>& e, const glm::vec3& p) {
    return std::min(glm::length(e.first - p), glm::length(e.second - p)) < 2e-3f;
  };
  const Transform& b = bow.transform();
  // The tips are stored in the bow's space. Their world places serve both the drawn and the
  // released checks, because the bow itself is left alone until the last step.
  const glm::vec3 upperTip = b.TransformPoint(follower->upperTip), lowerTip = b.TransformPoint(follower->lowerTip);

  // Drawn: the pull point moves to the drawing hand, and the string goes with it after the frame.
  model.bowString->transform().SetParent(&model.stringHandPullPos->transform(), false);
  model.bowString->transform().localPosition = glm::vec3(0);
  // The halves are placed while the world steps, so without a frame they would still lie along the
  // old string.
  world.Step(1.0 / 60);
  const glm::vec3 pulled = model.bowString->transform().Position();
  // Makes sure the string was really drawn: had the pull point stayed at rest, the checks that
  // follow could pass without showing anything.
  EXPECT_GT(glm::length(pulled - model.stringInitialPos->transform().Position()), 0.2f);
  EXPECT_TRUE(touches(ends(follower->upperHalf), pulled));
  EXPECT_TRUE(touches(ends(follower->upperHalf), upperTip));
  EXPECT_TRUE(touches(ends(follower->lowerHalf), pulled));
  EXPECT_TRUE(touches(ends(follower->lowerHalf), lowerTip));

  // Released: back at rest, the halves meet in the middle of the straight string.
  model.bowString->transform().SetParent(&model.stringInitialParent->transform(), false);
  // Copying a local position is enough here because BowString and StringInitialPos are both
  // children of StringRest again.
  model.bowString->transform().localPosition = model.stringInitialPos->transform().localPosition;
  world.Step(1.0 / 60);
  const glm::vec3 rest = model.stringInitialPos->transform().Position();
  EXPECT_TRUE(touches(ends(follower->upperHalf), rest));
  EXPECT_TRUE(touches(ends(follower->lowerHalf), rest));
  EXPECT_LT(glm::length(rest - (upperTip + lowerTip) * 0.5f), 0.01f);

  // A bow shrunk away to nothing (put away) leaves the halves finite.
  bow.transform().localScale = glm::vec3(0);
  world.Step(1.0 / 60);
  const glm::vec3 p = follower->upperHalf->transform().localPosition;
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// Builds a plain and a gold arrow with no parent and checks them by their mesh bounds: nock at 0,
// tip at 0.8, both along Z.
TEST_F(SurvivorModelTest, ArrowsRunAlongZWithTheirHeads) {
  for (bool gold : {false, true}) {
    SceneObject& arrow = BuildArrowModel(world, nullptr, gold);
    const char* headName = gold ? "GoldArrowHead" : "ArrowHead";
    const Transform* head = arrow.transform().Find(headName);
    ASSERT_NE(head, nullptr) << headName;
    const MeshRenderer* shaft = arrow.GetComponent<MeshRenderer>();
    const MeshRenderer* tip = head->Object().GetComponent<MeshRenderer>();
    // Covers all the pointers the bounds checks below follow, in the order in which they depend on
    // each other.
    ASSERT_TRUE(shaft && shaft->mesh && tip && tip->mesh);
    EXPECT_EQ(shaft->mesh->Validate(), "");
    EXPECT_NEAR(tip->mesh->bounds.max.z, 0.8f, 0.01f) << "the tip at +Z";
    EXPECT_NEAR(shaft->mesh->bounds.min.z, 0.0f, 0.01f) << "the nock at the origin";
    EXPECT_LT(std::max(shaft->mesh->bounds.max.x, shaft->mesh->bounds.max.y), 0.03f) << "slender";
    const Transform* stub = arrow.transform().Find("ArrowShort");
    ASSERT_NE(stub, nullptr);
    // The short piece has to exist but start switched off.
    EXPECT_FALSE(stub->Object().ActiveSelf());
    EXPECT_EQ(arrow.GetComponentInChildren<Collider>(), nullptr) << "colliders are the game's to add";
  }
  SceneObject& item = BuildGoldArrowHeadModel(world, nullptr);
  const MeshRenderer* r = item.GetComponent<MeshRenderer>();
  ASSERT_TRUE(r && r->mesh);
  const glm::vec3 size = r->mesh->bounds.max - r->mesh->bounds.min;
  EXPECT_GT(size.y, 0.1f);
  EXPECT_LT(size.y, 0.25f);
}

// Goes through every listed name and makes its clip twice, checking format, length, level and that
// both results agree.
TEST(SurvivalSounds, EveryClipIsSoundAndTheSameEachTime) {
  for (const std::string& name : SurvivalClipNames()) {
    const ClipPtr clip = MakeSurvivalClip(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_EQ(clip->name, name);
    EXPECT_EQ(clip->Channels(), 1) << name;
    EXPECT_EQ(clip->Frequency(), kSurvivalClipRate) << name;
    EXPECT_GT(clip->LengthSeconds(), 0.1) << name;
    EXPECT_LT(clip->LengthSeconds(), 1.5) << name;
    float peak = 0;
    for (float v : clip->pcm.samples) {
      // Has to come before the maximum: std::max keeps the old peak when compared with NaN, so a
      // broken sample would otherwise slip past the level checks.
      ASSERT_TRUE(std::isfinite(v)) << name;
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, 1.f) << name;
    EXPECT_GT(peak, 0.3f) << name << " is audible";
    // Compares sample by sample with no tolerance, so any noise in a clip has to come out the same
    // on each call.
    EXPECT_EQ(MakeSurvivalClip(name)->pcm.samples, clip->pcm.samples) << name;
  }
  // The loop above only covers what the list returns and would pass on an empty list. These names
  // must exist whatever the list says.
  for (const char* name : {"footstep_grass", "sword_swing_a", "sword_swing_e", "bow_release", "orc_weapon_hit",
                           "player_hurt", "arrow_impact", "bow_pull_string", "bow_draw_arrow"})
    EXPECT_NE(MakeSurvivalClip(name), nullptr) << name;
}

TEST(SurvivalSounds, VariantsDifferAndUnknownNamesGiveNothing) {
  // A set of whole sample lists: two equal swings would fall together and bring the size below
  // five.
  std::set<std::vector<float>> swings;
  for (char c = 'a'; c <= 'e'; ++c) swings.insert(MakeSurvivalClip(std::string("sword_swing_") + c)->pcm.samples);
  EXPECT_EQ(swings.size(), 5u);
  EXPECT_NE(MakeSurvivalClip("footstep_grass")->pcm.samples, MakeSurvivalClip("footstep_grass_2")->pcm.samples);
  // Names must match in full. These are near misses: a letter past the last variant, a missing
  // letter, a variant that isn't there, different capitals and a bare beginning.
  for (const char* name : {"", "sword_swing_f", "sword_swing_", "footstep_grass_9", "Footstep_Grass", "bow"})
    EXPECT_EQ(MakeSurvivalClip(name), nullptr) << name;
}

}  // namespace
