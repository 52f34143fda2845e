// Mireth's face and her room animation: every expression shape moves the feature it is for the way it should
// (the lower lip down for A and O, the lips spread for I and drawn in for U, the lids down over the eyes for Blink,
// the mouth corners up for Fun) and nothing far from the face; her survivor body carries them all; the proxy's
// weights reach her body; and the room controller's states follow the conversation's bools.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "companion/ai_manager.h"
#include "companion/lip_sync.h"
#include "content/mireth_face.h"
#include "content/survivor_figure.h"
#include "content/survivor_model.h"
#include "content/survivor_room_anim.h"
#include "platform/anim/animator.h"
#include "platform/anim/rig.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

using namespace veloria;
using namespace veloria::survivor;

namespace {

// Her face alone, built by the same builder calls as on her body, with the tags it kept.
struct FaceOnly {
  FaceOnly() {
    const Skeleton& k = skeleton;
    layout = SurvivorFaceLayout(k);
    SkinBuilder b(k, 0.07f);
    b.SetTag(kFaceSkin);
    b.Ellipsoid("Head", layout.face, layout.skull, glm::vec4(1), {}, {}, 20, 14);
    b.SetTag(kFaceNone);
    BuildMirethFace(b, layout);
    mesh = b.Build("Face");
    tags = b.VertexTags();
    AddMirethFaceShapes(*mesh, tags, layout);
  }

  // The positions of one feature with a shape at full weight (or at rest when shape is empty).
  std::vector<glm::vec3> Feature(int tag, const std::string& shape = "") const {
    std::vector<glm::vec3> out;
    const int s = shape.empty() ? -1 : mesh->FindShape(shape);
    std::vector<glm::vec3> p = mesh->positions;
    if (s >= 0)
      for (size_t k = 0; k < mesh->shapes[size_t(s)].vertices.size(); ++k)
        p[mesh->shapes[size_t(s)].vertices[k]] += mesh->shapes[size_t(s)].positionDeltas[k];
    for (size_t v = 0; v < p.size(); ++v)
      if (tags[v] == tag) out.push_back(p[v]);
    return out;
  }

  Skeleton skeleton = HumanoidSkeleton(SurvivorProportions());
  MirethFaceLayout layout;
  std::shared_ptr<Mesh> mesh;
  std::vector<int> tags;
};

float MinOf(const std::vector<glm::vec3>& ps, int axis) {
  float m = 1e9f;
  for (const glm::vec3& p : ps) m = std::min(m, p[axis]);
  return m;
}
float MaxOf(const std::vector<glm::vec3>& ps, int axis) {
  float m = -1e9f;
  for (const glm::vec3& p : ps) m = std::max(m, p[axis]);
  return m;
}
float Width(const std::vector<glm::vec3>& ps) { return MaxOf(ps, 0) - MinOf(ps, 0); }

TEST(MirethFaceTest, EachShapeMovesItsFeatureTheWayItIsFor) {
  const FaceOnly f;
  const float lowerLipBottom = MinOf(f.Feature(kFaceLowerLip), 1);
  const float lipWidth = Width(f.Feature(kFaceUpperLip));
  const float insideHeight = MaxOf(f.Feature(kFaceMouthInside), 1) - MinOf(f.Feature(kFaceMouthInside), 1);
  struct Case {
    const char* shape;
    float lowerLipDrop;  // at least this far down (m)
    float widthMin, widthMax;  // upper lip width over the rest width
    float openMin;       // the mouth's inside at least this many times as tall
  } const cases[] = {
      {"A", 0.012f, 0.95f, 1.05f, 4.5f}, {"O", 0.010f, 0.65f, 0.85f, 4.5f}, {"E", 0.007f, 1.05f, 1.2f, 3},
      {"I", 0.002f, 1.12f, 1.3f, 1.8f}, {"U", 0.002f, 0.5f, 0.7f, 1.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    ASSERT_GE(f.mesh->FindShape(c.shape), 0);
    EXPECT_LT(MinOf(f.Feature(kFaceLowerLip, c.shape), 1), lowerLipBottom - c.lowerLipDrop);
    const float width = Width(f.Feature(kFaceUpperLip, c.shape)) / lipWidth;
    EXPECT_GT(width, c.widthMin);
    EXPECT_LT(width, c.widthMax);
    const std::vector<glm::vec3> inside = f.Feature(kFaceMouthInside, c.shape);
    EXPECT_GT(MaxOf(inside, 1) - MinOf(inside, 1), c.openMin * insideHeight);
    // The eyes stay open while she speaks.
    EXPECT_EQ(f.Feature(kFaceLid, c.shape), f.Feature(kFaceLid));
  }
}

TEST(MirethFaceTest, BlinkClosesBothLidsOverTheEyesAndFunLiftsTheCorners) {
  const FaceOnly f;
  const std::vector<glm::vec3> closed = f.Feature(kFaceLid, "Blink");
  for (int side = 0; side < 2; ++side) {
    std::vector<glm::vec3> lid;
    for (const glm::vec3& p : closed)
      if ((p.x > f.layout.face.x) == (side == 0)) lid.push_back(p);
    ASSERT_FALSE(lid.empty());
    const glm::vec3 eye = f.layout.eyes[side];
    EXPECT_LT(MinOf(lid, 1), eye.y - f.layout.eyeRadii.y) << "the lid reaches below the eye";
    EXPECT_GT(MaxOf(lid, 1), eye.y + f.layout.eyeRadii.y) << "and still covers its top";
    EXPECT_GT(MaxOf(lid, 2), eye.z + f.layout.eyeRadii.z) << "in front of the eye";
  }
  EXPECT_EQ(f.Feature(kFaceLowerLip, "Blink"), f.Feature(kFaceLowerLip)) << "a blink leaves the mouth";

  // Fun: the outer ends of the upper lip rise more than its middle.
  auto cornerRise = [&](const std::vector<glm::vec3>& rest, const std::vector<glm::vec3>& smile) {
    float corner = 0, middle = 1e9f;
    for (size_t i = 0; i < rest.size(); ++i) {
      const float rise = smile[i].y - rest[i].y;
      if (std::abs(rest[i].x - f.layout.mouth.x) > 0.8f * f.layout.mouthHalfWidth) corner = std::max(corner, rise);
      if (std::abs(rest[i].x - f.layout.mouth.x) < 0.2f * f.layout.mouthHalfWidth) middle = std::min(middle, rise);
    }
    return std::pair{corner, middle};
  };
  const auto [corner, middle] = cornerRise(f.Feature(kFaceUpperLip), f.Feature(kFaceUpperLip, "Fun"));
  EXPECT_GT(corner, 0.006f);
  EXPECT_LT(middle, 0.001f);
  EXPECT_GT(MinOf(f.Feature(kFaceCheek, "Fun"), 1), MinOf(f.Feature(kFaceCheek), 1)) << "the cheeks rise";
  for (int side = 0; side < 2; ++side) {
    std::vector<glm::vec3> lower;
    for (const glm::vec3& p : f.Feature(kFaceLowerLid, "Fun"))
      if ((p.x > f.layout.face.x) == (side == 0)) lower.push_back(p);
    ASSERT_FALSE(lower.empty());
    const glm::vec3 eye = f.layout.eyes[side];
    EXPECT_GT(MaxOf(lower, 1), eye.y - 0.6f * f.layout.eyeRadii.y) << "the lower lid rises over the eye's bottom";
    EXPECT_LT(MaxOf(lower, 1), eye.y) << "and leaves the pupil";
  }
  EXPECT_EQ(f.Feature(kFaceLowerLid, "Blink"), f.Feature(kFaceLowerLid));
}

TEST(MirethFaceTest, TheShapesStayOnTheFace) {
  const FaceOnly f;
  for (const std::string& name : MirethFaceShapeNames()) {
    const int s = f.mesh->FindShape(name);
    ASSERT_GE(s, 0) << name;
    const MorphShape& shape = f.mesh->shapes[size_t(s)];
    EXPECT_FALSE(shape.vertices.empty()) << name;
    for (size_t k = 0; k < shape.vertices.size(); ++k) {
      const glm::vec3 p = f.mesh->positions[shape.vertices[k]];
      EXPECT_LT(glm::length(p - f.layout.face), 0.13f) << name << " moves vertex " << shape.vertices[k];
      EXPECT_LT(glm::length(shape.positionDeltas[k]), 0.05f) << name;
    }
  }
}

class MirethRoomTest : public ::testing::Test {
 protected:
  MirethRoomTest() {
    Log::SetEchoToStderr(false);
    world.Services().animation = &system;
    world.AddSystem(&system);
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 30) world.Step(1.0 / 30);
  }
  AnimationSystem system;
  World world;
};

TEST_F(MirethRoomTest, HerBodyCarriesTheFaceShapesAndTheProxyMovesIt) {
  SceneObject& avatar = world.CreateObject("Mireth");
  SceneObject& root = world.CreateObject("Model", &avatar);
  const SurvivorModel model = BuildSurvivorModel(world, root);
  SkinnedMeshRenderer& body = *model.body;
  ASSERT_TRUE(body.mesh->ValidateShapes().empty()) << body.mesh->ValidateShapes();
  for (const std::string& name : MirethFaceShapeNames()) EXPECT_GE(body.mesh->FindShape(name), 0) << name;

  BlendShapeProxy& proxy = AttachMirethFace(avatar, model);
  EXPECT_EQ(&AttachMirethFace(avatar, model), &proxy) << "a second call keeps the one proxy";
  Run(0.1);
  EXPECT_EQ(body.DrawnMesh(), body.mesh) << "at rest her mesh is drawn as it is";

  const MorphShape& a = body.mesh->shapes[size_t(body.mesh->FindShape("A"))];
  proxy.SetValues({{"A", 0.5f}, {"Blink", 0}, {"Fun", 0}});
  Run(0.05);
  EXPECT_FLOAT_EQ(body.GetBlendShapeWeight("A"), 0.5f);
  const glm::vec3 moved = body.DrawnMesh()->positions[a.vertices[0]];
  const glm::vec3 expected = body.mesh->positions[a.vertices[0]] + 0.5f * a.positionDeltas[0];
  EXPECT_NEAR(glm::length(moved - expected), 0, 1e-6);
}

TEST_F(MirethRoomTest, TheLipSyncMovesHerMouthThroughTheProxy) {
  world.BeginBuild();
  Label& dialog = world.CreateObject("Dialog").AddComponent<Label>([](Label& l) { l.text = "Ma"; });
  world.CreateObject("GameLogic").AddComponent<AIManager>([&](AIManager& m) { m.dialogText = Ref<Label>(&dialog); });
  SceneObject& avatar = world.CreateObject("Mireth");
  const SurvivorModel model = BuildSurvivorModel(world, world.CreateObject("Model", &avatar));
  AttachMirethFace(avatar, model);
  avatar.AddComponent<TalkWithLipSync>([](TalkWithLipSync& t) { t._Fun_Value = 0.5f; });
  world.EndBuild();

  SkinnedMeshRenderer& body = *model.body;
  const MorphShape& a = body.mesh->shapes[size_t(body.mesh->FindShape("A"))];
  // The lower lip's lowest vertex, at rest and as drawn.
  size_t lowest = 0;
  for (size_t k = 0; k < a.vertices.size(); ++k)
    if (a.positionDeltas[k].y < a.positionDeltas[lowest].y) lowest = k;
  const uint32_t v = a.vertices[lowest];
  for (int frame = 0; frame < 10; ++frame) world.Step(1.0 / 60);  // "M" opens the A shape to 0.9
  EXPECT_NEAR(body.GetBlendShapeWeight("A"), 0.9f, 1e-4);
  EXPECT_FLOAT_EQ(body.GetBlendShapeWeight("Fun"), 0.5f);
  EXPECT_LT(body.DrawnMesh()->positions[v].y, body.mesh->positions[v].y + 0.85f * a.positionDeltas[lowest].y);
  for (int frame = 0; frame < 30; ++frame) world.Step(1.0 / 60);  // the pass ends with the mouth closed
  EXPECT_EQ(body.GetBlendShapeWeight("A"), 0);
}

TEST_F(MirethRoomTest, TheControllerFollowsTheListeningAndTalkingBools) {
  SceneObject& avatar = world.CreateObject("Mireth");
  const SurvivorModel model = BuildSurvivorModel(world, world.CreateObject("Model", &avatar));
  Animator& animator = AttachMirethRoomAnimator(avatar);
  ASSERT_TRUE(MirethRoomController()->Validate().empty()) << MirethRoomController()->Validate();
  Run(0.2);
  EXPECT_EQ(animator.CurrentState(), "Idle");
  struct Step {
    bool listening, talking;
    const char* state;
  } const steps[] = {
      {true, false, "Listening"}, {false, false, "Idle"},    {false, true, "Talking"}, {true, true, "Listening"},
      {false, true, "Talking"},   {true, false, "Listening"}, {false, true, "Talking"}, {false, false, "Idle"},
  };
  for (const Step& s : steps) {
    animator.SetBool("Listening", s.listening);
    animator.SetBool("Talking", s.talking);
    Run(kMirethRoomFade + 0.2);
    EXPECT_EQ(animator.CurrentState(), s.state) << "listening " << s.listening << ", talking " << s.talking;
    EXPECT_FALSE(animator.IsInTransition(0));
  }
  // The poses reach her bones: idle, her right hand hangs at her hip; listening, it is up at her chin.
  auto handBelowHead = [&] {
    return model.head->transform().Position().y - model.rightHandMount->transform().Position().y;
  };
  EXPECT_GT(handBelowHead(), 0.6f);
  animator.SetBool("Listening", true);
  Run(kMirethRoomFade + 0.2);
  EXPECT_LT(handBelowHead(), 0.15f);
}

}  // namespace
