// Lip-sync frame by frame: the walk over "Ma", a text without vowels, an empty text, the expression weights kept
// as set, a fresh pass for a new reply, a pass over a given text and a pass ended part way; and the camera switch
// and the turning decoration.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "companion/cameras.h"
#include "tests/companion/companion_world.h"

using namespace companion_test;
using namespace veloria;

namespace {

// A "GameLogic" object with a conversation manager and its dialog label, and an avatar with the lip-sync.
class LipSyncTest : public ::testing::Test {
 protected:
  void Start(const std::string& text) {
    Log::SetEchoToStderr(false);
    world.BeginBuild();
    dialog = &world.CreateObject("Dialog").AddComponent<Label>([&](Label& l) { l.text = text; });
    world.CreateObject("GameLogic").AddComponent<AIManager>([&](AIManager& m) { m.dialogText = Ref<Label>(dialog); });
    SceneObject& avatar = world.CreateObject("Avatar");
    proxy = &avatar.AddComponent<BlendShapeProxy>();
    lip = &avatar.AddComponent<TalkWithLipSync>([](TalkWithLipSync& t) {
      t._Blink_Value = 0.3f;
      t._Fun_Value = 0.6f;
    });
    world.EndBuild();
  }
  void Frame() { world.Step(1.0 / 60); }
  std::vector<std::string> Letters() const {
    std::vector<std::string> out;
    for (const std::string& line : log.lines)
      if (line.size() == 1) out.push_back(line);
    return out;
  }

  World world;
  LogLines log;
  Label* dialog = nullptr;
  BlendShapeProxy* proxy = nullptr;
  TalkWithLipSync* lip = nullptr;
};

TEST_F(LipSyncTest, OverMaTheAShapeOpensOnMAndStaysOpenThroughA) {
  Start("Ma");
  std::vector<float> a;
  for (int frame = 1; frame <= 21; ++frame) {
    Frame();
    a.push_back(lip->_A_Value);
    EXPECT_FLOAT_EQ(lip->_I_Value + lip->_U_Value + lip->_E_Value + lip->_O_Value, 0) << frame;
    EXPECT_FLOAT_EQ(proxy->GetValue("Blink"), 0.3f);
    EXPECT_FLOAT_EQ(proxy->GetValue("Fun"), 0.6f);
  }
  EXPECT_EQ(Letters(), (std::vector<std::string>{"M", "A"}));
  for (int frame = 1; frame <= 9; ++frame) EXPECT_NEAR(a[size_t(frame - 1)], 0.1f * float(frame), 1e-4) << frame;
  for (int frame = 10; frame <= 19; ++frame) EXPECT_NEAR(a[size_t(frame - 1)], 0.9f, 1e-4) << frame;
  EXPECT_FLOAT_EQ(a[19], 0);  // the pass ends after its last character with the mouth closed
  EXPECT_FALSE(lip->isRunning);
  // The proxy gets the weights at the start of each frame.
  EXPECT_NEAR(proxy->GetValue("A"), 0, 1e-6);
}

TEST_F(LipSyncTest, ATextWithoutVowelsTakesTenFramesACharacterAndKeepsTheMouthShut) {
  Start("xyz");
  int frames = 0;
  do {
    Frame();
    ++frames;
    for (const char* shape : {"A", "I", "U", "E", "O"}) EXPECT_FLOAT_EQ(proxy->GetValue(shape), 0) << frames;
  } while (lip->isRunning && frames < 100);
  EXPECT_EQ(frames, 30);
  EXPECT_TRUE(Letters().empty());
}

TEST_F(LipSyncTest, AnEmptyTextEndsThePassAtOnce) {
  Start("");
  Frame();
  EXPECT_FALSE(lip->isRunning);
  EXPECT_FALSE(lip->changing);
}

TEST_F(LipSyncTest, AFinishedPassStaysFinishedButStartPassWalksTheNewText) {
  Start("a");
  for (int i = 0; i < 12; ++i) Frame();
  ASSERT_FALSE(lip->isRunning);
  lip->reread();  // the routine object has finished: no new walk
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_EQ(Letters(), (std::vector<std::string>{"A"}));

  dialog->text = "oh";
  lip->StartPass();
  EXPECT_TRUE(lip->isRunning);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_NEAR(lip->_O_Value, 0.5f, 1e-4);
  EXPECT_EQ(Letters(), (std::vector<std::string>{"A", "O"}));
}

TEST_F(LipSyncTest, APassOverAGivenTextIgnoresTheDialogAndEndPassClosesTheMouth) {
  Start("xxxxxxxx");
  Frame();  // the scene starts: a pass over the dialog begins
  lip->StartPassOver("ui");
  for (int i = 0; i < 15; ++i) Frame();  // "u" opened and handed over, "i" half open
  EXPECT_EQ(Letters(), (std::vector<std::string>{"U", "I"}));
  EXPECT_GT(lip->_I_Value, 0.3f);
  EXPECT_TRUE(lip->isRunning);
  lip->EndPass();
  EXPECT_FALSE(lip->isRunning);
  EXPECT_FALSE(lip->changing);
  for (int i = 0; i < 12; ++i) {
    Frame();
    for (const char* shape : {"A", "I", "U", "E", "O"}) EXPECT_FLOAT_EQ(proxy->GetValue(shape), 0) << shape;
  }
  EXPECT_EQ(Letters().size(), 2u);  // the ended pass does not go on
  lip->reread();                    // nor does restarting its finished routine
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_EQ(Letters().size(), 2u);
  EXPECT_FLOAT_EQ(proxy->GetValue("I"), 0);
}

TEST(MultiCameraSwitch, ExactlyTheChosenCameraIsEnabled) {
  World world;
  SceneObject& rig = world.CreateObject("Rig");
  Camera* cams[4];
  for (int k = 0; k < 4; ++k) cams[k] = &world.CreateObject("Cam" + std::to_string(k), &rig).AddComponent<Camera>();
  MultiCameraSwitch& sw = rig.AddComponent<MultiCameraSwitch>([&](MultiCameraSwitch& s) {
    s.NormalCamera = Ref<Camera>(cams[0]);
    s.CameraClose = Ref<Camera>(cams[1]);
    s.CameraVeryClose = Ref<Camera>(cams[2]);
    s.CameraFar = Ref<Camera>(cams[3]);
  });
  // Operations by name: N normal, C close, V very close, F far.
  const struct {
    const char* calls;
    int enabled;
  } cases[] = {{"FN", 0}, {"C", 1}, {"NV", 2}, {"F", 3}, {"VCN", 0}};
  for (const auto& row : cases) {
    for (const char* call = row.calls; *call; ++call) {
      switch (*call) {
        case 'N': sw.OnNormalCamera(); break;
        case 'C': sw.OnCameraClose(); break;
        case 'V': sw.OnCameraVeryClose(); break;
        case 'F': sw.OnCameraFar(); break;
      }
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(cams[k]->IsEnabled(), k == row.enabled) << row.enabled;
    EXPECT_EQ(Camera::Main(world), cams[row.enabled]);
  }
}

TEST(RotateAnim, TurnsAboutItsForwardAxisBySpeedDegreesASecond) {
  const struct {
    float speed;
    double seconds;
    float degrees;
  } cases[] = {{1, 1, 1}, {-1, 1, -1}, {30, 2, 60}, {0, 1, 0}};
  for (const auto& row : cases) {
    World world;
    SceneObject& o = world.CreateObject("Decoration");
    o.AddComponent<RotateAnim>([&](RotateAnim& r) { r.speed = row.speed; });
    world.Step(1.0 / 60);  // starts it
    const float start = glm::degrees(glm::roll(o.transform().localRotation));
    const int frames = int(row.seconds * 60);
    for (int i = 0; i < frames; ++i) world.Step(1.0 / 60);
    EXPECT_NEAR(glm::degrees(glm::roll(o.transform().localRotation)) - start, row.degrees, 0.01) << row.speed;
    EXPECT_NEAR(glm::dot(o.transform().Forward(), glm::vec3(0, 0, 1)), 1, 1e-5);
  }
}

}  // namespace
