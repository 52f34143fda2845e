// Rigs: the humanoid's and the animal's skinned bodies are valid and weighted across joints, their bones sit where
// the skeleton says, and turning a bone bends the body it carries (skinned on the CPU here as the GPU would).
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <set>

#include "platform/anim/rig.h"
#include "tests/platform/anim/anim_fixture.h"

namespace anim_test {
namespace {

// Where a vertex goes under the renderer's skinning matrices.
glm::vec3 Skin(const Mesh& mesh, const std::vector<glm::mat4>& m, size_t v) {
  // The sum stays homogeneous. Weights that add up to one keep w at 1, so it can be dropped at the
  // end without a divide.
  glm::vec4 p(0);
  for (int k = 0; k < 4; ++k)
    p += mesh.boneWeights[v][k] * (m[size_t(mesh.boneIndices[v][k])] * glm::vec4(mesh.positions[v], 1));
  return glm::vec3(p);
}

// The mean skinned position of the vertices that a bone carries fully.
glm::vec3 CarriedBy(const Mesh& mesh, const std::vector<glm::mat4>& m, int bone) {
  // A vertex counts only when its first slot names the bone with a weight of exactly 1. Vertices
  // near a joint follow two bones and would blur the mean.
  glm::vec3 sum(0);
  int n = 0;
  for (size_t v = 0; v < mesh.positions.size(); ++v)
    if (mesh.boneIndices[v].x == bone && mesh.boneWeights[v].x == 1) {
      sum += Skin(mesh, m, v);
      ++n;
    }
  EXPECT_GT(n, 0) << "bone " << bone << " carries no vertex";
  // With no matching vertex the check above has already failed the test, and the zero sum is
  // returned rather than divided by zero.
  return n ? sum / float(n) : sum;
}

struct Body {
  const char* what;
  Skeleton skeleton;
  std::shared_ptr<Mesh> mesh;
  // Expected names in skeleton order. The whole list is compared, so a renamed, added or reordered
  // bone fails.
  std::vector<std::string> bones;
};

std::vector<Body> Bodies() {
  std::vector<Body> out;
  Skeleton h = HumanoidSkeleton();
  // The body is built from the same skeleton that is stored beside it, which keeps the mesh's bone
  // indices and the bone list in step.
  out.push_back({"humanoid", h, HumanoidBody(h),
                 {"Hips", "Spine", "Chest", "Neck", "Head", "HeadTop", "LeftShoulder", "LeftUpperArm", "LeftLowerArm",
                  "LeftHand", "LeftHandMount", "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand",
                  "RightHandMount", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg",
                  "RightFoot"}});
  Skeleton q = QuadrupedSkeleton();
  out.push_back({"animal", q, QuadrupedBody(q),
                 {"Hips", "Spine", "Chest", "Neck", "Head", "Tail1", "Tail2", "FrontLeftUpperLeg", "FrontLeftLowerLeg",
                  "FrontLeftFoot", "FrontRightUpperLeg", "FrontRightLowerLeg", "FrontRightFoot", "BackLeftUpperLeg",
                  "BackLeftLowerLeg", "BackLeftFoot", "BackRightUpperLeg", "BackRightLowerLeg", "BackRightFoot"}});
  return out;
}

TEST(Rig, SkinnedBodiesAreValidAndTheirWeightsSumToOne) {
  for (const Body& b : Bodies()) {
    SCOPED_TRACE(b.what);
    std::vector<std::string> names;
    for (const SkeletonBone& bone : b.skeleton.bones) names.push_back(bone.name);
    EXPECT_EQ(names, b.bones);
    // With parents first, one forward pass can place each bone from a parent that is already
    // placed. For bone 0 the check demands a negative parent, which makes it a root.
    for (size_t i = 0; i < b.skeleton.bones.size(); ++i) EXPECT_LT(b.skeleton.bones[i].parent, int(i)) << "parents first";
    const Mesh& mesh = *b.mesh;
    EXPECT_EQ(mesh.Validate(), "");
    // SkinningMatrices refuses a mesh whose bind poses do not match the bones in number.
    EXPECT_EQ(mesh.bindPoses.size(), b.skeleton.bones.size());
    EXPECT_GT(mesh.TriangleCount(), 500u);
    int blended = 0;
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
      const glm::vec4 w = mesh.boneWeights[v];
      ASSERT_NEAR(w.x + w.y + w.z + w.w, 1, 1e-6f) << "vertex " << v;
      for (int k = 0; k < 4; ++k) ASSERT_TRUE(w[k] >= 0 && w[k] <= 1) << "vertex " << v;
      // The comparison adds 0 or 1, so this counts the vertices whose first bone does not carry
      // them alone. More than a tenth of the mesh must be like that, or joints would crease
      // instead of bending.
      blended += w.x < 1;
    }
    EXPECT_GT(blended, int(mesh.positions.size() / 10)) << "vertices near joints share their weight";
    EXPECT_GT(mesh.bounds.max.y, 0.3f);
    EXPECT_NEAR(mesh.bounds.min.y, 0, 0.02f) << "it stands on the ground";
  }
}

TEST(Rig, TheHumanoidWearsItsColoursAndIsAsTallAsAsked) {
  HumanoidProportions tall;
  tall.height = 1.9f;
  tall.legLength = 0.95f;
  const HumanoidLook look;
  const Skeleton k = HumanoidSkeleton(tall);
  // Skeleton and body take the same proportions, so that the mesh is fitted to the bones it will
  // hang on.
  const std::shared_ptr<Mesh> mesh = HumanoidBody(k, tall, look);
  std::set<std::tuple<float, float, float>> colours;
  // Exact float triples work as keys because the look's colours are expected to reach the vertices
  // unchanged. Alpha is left out of the comparison.
  for (const glm::vec4& c : mesh->colors) colours.insert({c.r, c.g, c.b});
  for (const glm::vec4& region : {look.skin, look.shirt, look.trousers, look.boots, look.hair})
    EXPECT_TRUE(colours.count({region.r, region.g, region.b})) << region.r << " " << region.g << " " << region.b;
  EXPECT_NEAR(k.RestPosition(k.Find("HeadTop")).y, 1.9f, 1e-5f);
  // The top bone must hit the requested height to 1e-5, while the surface around it only has to
  // end within 0.03.
  EXPECT_NEAR(mesh->bounds.max.y, 1.9f, 0.03f);
}

TEST_F(AnimWorld, TurningABoneBendsWhatItCarries) {
  SceneObject& person = world.CreateObject("Person");
  // The person is moved and turned away from the origin on purpose. Skinning matrices are relative
  // to the renderer's object, so its placement in the world must cancel out and leave the identity
  // for each bone at rest.
  person.transform().localPosition = {3, 0, -2};
  person.transform().localRotation = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
  SkinnedMeshRenderer& body = BuildHumanoid(person);
  const Mesh& mesh = *body.mesh;
  std::vector<glm::mat4> m;
  ASSERT_TRUE(body.SkinningMatrices(m));
  for (const glm::mat4& bone : m)
    for (int c = 0; c < 4; ++c) ASSERT_NEAR(glm::length(bone[c] - glm::mat4(1)[c]), 0, 1e-5f) << "at rest";

  // This second skeleton only translates names into indices. That works as long as BuildHumanoid
  // lays out its bones in the same order as the default skeleton.
  const Skeleton k = HumanoidSkeleton();
  const int leftFoot = k.Find("LeftFoot"), rightFoot = k.Find("RightFoot");
  const glm::vec3 footBefore = CarriedBy(mesh, m, leftFoot), rightBefore = CarriedBy(mesh, m, rightFoot);
  // A leg of length L hanging along -Y, turned by -60 degrees about X, ends 0.87 L forward on +Z
  // and half of L higher. Both are measured in the person's own space, so the 90 degree turn of
  // the person does not matter.
  person.FindChild("Hips/LeftUpperLeg")->transform().localRotation = EulerToQuat({-60, 0, 0});
  ASSERT_TRUE(body.SkinningMatrices(m));
  const glm::vec3 footAfter = CarriedBy(mesh, m, leftFoot);
  EXPECT_GT(footAfter.z - footBefore.z, 0.5f) << "the leg swings forward";
  EXPECT_GT(footAfter.y - footBefore.y, 0.2f) << "and the foot lifts";
  EXPECT_NEAR(glm::length(CarriedBy(mesh, m, rightFoot) - rightBefore), 0, 1e-5f) << "the other leg stays";
  // The renderer's matrices agree with the definition: inverse(renderer) * bone * bind pose.
  const glm::mat4 toObject = person.transform().WorldToLocal();
  // Moving one joint makes this more than a test of identities: the left leg's matrices now differ
  // from the rest pose.
  for (size_t i = 0; i < body.bones.size(); ++i) {
    const glm::mat4 expected = toObject * body.bones[i]->transform().LocalToWorld() * mesh.bindPoses[i];
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(glm::length(m[i][c] - expected[c]), 0, 1e-4f) << "bone " << i;
  }
}

TEST_F(AnimWorld, SkinningMatricesHoldForBonesOutsideTheRenderersHierarchy) {
  SceneObject& owner = world.CreateObject("Owner");
  owner.transform().localPosition = {1, 2, 3};
  owner.transform().localRotation = EulerToQuat({10, 20, 30});
  // Rotation and a scale of 2 make the owner's inverse differ from a plain shift, so a shortcut
  // that handles only translation would fail.
  owner.transform().localScale = glm::vec3(2);
  SceneObject& inside = world.CreateObject("Inside", &owner);
  inside.transform().localPosition = {0, 1, 0};
  SceneObject& elsewhere = world.CreateObject("Elsewhere");
  elsewhere.transform().localPosition = {-4, 0, 1};
  elsewhere.transform().localRotation = EulerToQuat({0, 90, 0});
  SceneObject& below = world.CreateObject("Below", &elsewhere);
  below.transform().localPosition = {0, 0, 2};
  below.transform().localScale = {1, 3, 1};
  auto mesh = std::make_shared<Mesh>();
  // The mesh needs no vertices here, just one bind pose per bone. The shifted second pose makes a
  // wrong multiplication order visible.
  mesh->bindPoses = {glm::mat4(1), glm::translate(glm::mat4(1), glm::vec3(0.5f)), glm::mat4(1), glm::mat4(1)};
  SkinnedMeshRenderer& r = owner.AddComponent<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& s) {
    s.mesh = mesh;
    // Below comes before its parent Elsewhere, so the result may not depend on parents being
    // listed first. The fourth reference is left empty.
    s.bones = {Ref<SceneObject>(inside), Ref<SceneObject>(below), Ref<SceneObject>(elsewhere), {}};
  });
  std::vector<glm::mat4> m;
  ASSERT_TRUE(r.SkinningMatrices(m));
  const glm::mat4 toObject = owner.transform().WorldToLocal();
  // The loop stops before the empty fourth reference, which has no transform to read.
  for (size_t i = 0; i < 3; ++i) {
    const glm::mat4 expected = toObject * r.bones[i]->transform().LocalToWorld() * mesh->bindPoses[i];
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(glm::length(m[i][c] - expected[c]), 0, 1e-4f) << "bone " << i;
  }
  EXPECT_EQ(m[3], glm::mat4(1)) << "a missing bone gives the identity";
  // Three bind poses now face four bones, and the call must report failure instead of reading past
  // the shorter list.
  mesh->bindPoses.pop_back();
  EXPECT_FALSE(r.SkinningMatrices(m)) << "bind poses that do not match the bones";
}

TEST_F(AnimWorld, AttachmentPointsFollowTheHandsAndTheHead) {
  SceneObject& person = world.CreateObject("Holder");
  BuildHumanoid(person);
  SceneObject* mount = person.FindChild("Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm/RightHand/RightHandMount");
  ASSERT_NE(mount, nullptr);
  ASSERT_NE(person.FindChild("Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm/LeftHand/LeftHandMount"), nullptr);
  SceneObject* top = person.FindChild("Hips/Spine/Chest/Neck/Head/HeadTop");
  ASSERT_NE(top, nullptr);
  // The person was never moved from the origin, so this world height is also the height of the
  // default figure.
  EXPECT_NEAR(top->transform().Position().y, 1.72f, 1e-4f);
  // Kept as a copy, since the mount's position changes with the arm below.
  const glm::vec3 before = mount->transform().Position();
  EXPECT_GT(before.x, 0.15f) << "the right hand is on the right (+X)";
  // A quarter turn about Z takes an arm that hangs along -Y out to +X. The mount is a descendant
  // of the upper arm and is carried along without being touched itself.
  person.FindChild("Hips/Spine/Chest/RightShoulder/RightUpperArm")->transform().localRotation =
      EulerToQuat({0, 0, 90});
  EXPECT_GT(mount->transform().Position().x - before.x, 0.4f) << "raised sideways, the hand's mount goes out";
}

}  // namespace
}  // namespace anim_test
