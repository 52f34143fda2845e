// Mireth's room and the companion scenes that show it, on a headless world: the room's floor and navigation mesh
// round the furniture, Mireth with the companion's components wearing the stored outfit, the four cameras that
// frame her left of the controls (the very close one on her face), and the follower set up on her.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../survival/survival_world.h"
#include "companion/ai_manager.h"
#include "companion/cameras.h"
#include "companion/lip_sync.h"
#include "content/mireth_avatar.h"
#include "content/mireth_room.h"
#include "platform/nav/nav_components.h"
#include "platform/nav/navigation.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "survival/player/follow_ai.h"

namespace {

using namespace veloria;
using survival_test::LogLines;
using survival_test::SurvivalWorld;

/// A survival test world with a navigation system, where scenes are loaded by name.
struct RoomWorld {
  NavigationSystem nav;  // outlives the world, whose teardown still reaches it
  SurvivalWorld w;
  // The same navigation object is both stepped as a system of the world and published as its
  // navigation service, and both happen here, before a test builds or loads anything that needs
  // it.
  RoomWorld() {
    w.world.AddSystem(&nav);
    w.world.Services().navigation = &nav;
  }
  // A failed ASSERT_TRUE returns from this helper only, not from the test that called it, so a
  // caller still has to check what Find gives it. The two frames let the loaded scene be stepped
  // before a test looks at it.
  void Load(const std::string& scene) {
    ASSERT_TRUE(w.world.LoadSceneNow(scene));
    w.Frames(2);
  }
  SceneObject* Find(const std::string& name) { return w.world.Find(name); }
};

/// The first object of a name under a transform, depth first.
Transform* Descendant(Transform& t, const std::string& name) {
  // Each child is compared before its own subtree is searched, so a match higher on a branch wins
  // over one below it. The starting transform itself is never compared, and null means that no
  // descendant has the name.
  for (size_t i = 0; i < t.ChildCount(); ++i) {
    Transform& child = t.Child(i);
    if (child.Object().name == name) return &child;
    if (Transform* found = Descendant(child, name)) return found;
  }
  return nullptr;
}

TEST(MirethRoomTest, TheFloorIsWalkableRoundTheFurniture) {
  RoomWorld r;
  MirethRoom room;
  r.w.Build([&] { room = BuildMirethRoom(r.w.world); });
  ASSERT_TRUE(room.root && room.floor && room.navigation);
  ASSERT_TRUE(r.nav.HasMesh());
  EXPECT_FALSE(room.lights.empty());
  for (const Ref<Light>& light : room.lights) {
    ASSERT_TRUE(light);
    EXPECT_EQ(light->type, LightType::Point);
    EXPECT_GT(light->intensity, 0);
  }
  struct Case {
    const char* name;
    glm::vec3 point;
    bool onMesh;  // a mesh point within 5 cm straight below or above
  };
  // The two open points must be on the mesh. The others sit at floor height inside a piece of
  // furniture or beyond a wall, so they fail if the mesh is built from the bare floor without
  // cutting those out.
  const std::vector<Case> cases = {
      {"where she stands", {0, 0, 0}, true},
      {"toward the cameras", {0.5f, 0, -3}, true},
      {"under the bed", {1.9f, 0, 1.8f}, false},
      {"under the desk", {-1.9f, 0, 2.5f}, false},
      {"in the dresser", {-3.7f, 0, 0.8f}, false},
      {"outside the side wall", {4.6f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavMeshHit hit;
    // The search reaches only 5 cm, so a blocked point has to lie further than that from the
    // nearest edge of the mesh; with a wider reach the open floor beside the bed would count as a
    // hit.
    const bool found = SamplePosition(r.w.world, c.point, 0.05f, &hit);
    EXPECT_EQ(found, c.onMesh);
    if (found) EXPECT_NEAR(hit.position.y, 0, 0.06f);
  }
  NavPath path;
  // The goal lies between the desk and the dresser, so the route has to pass the furniture. The
  // status is checked apart from the return value, so a path that is found but does not arrive
  // fails as well.
  EXPECT_TRUE(CalculatePath(r.w.world, {0, 0, 0}, {-2.5f, 0, 1.5f}, &path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);
}

TEST(MirethRoomTest, TheStoredOutfitIsTheOneSheWears) {
  struct Case {
    const char* name;
    std::optional<int64_t> stored;
    const char* storedText;  // a stored string instead of a number
    int worn;
    int warnings;
  };
  // Outfits are numbered from 0 for A to 20 for U. An absent value quietly gives outfit 0, while a
  // number outside that range or a text gives outfit 0 and exactly one warning.
  const std::vector<Case> cases = {
      {"absent", std::nullopt, nullptr, 0, 0},     {"F", 5, nullptr, 5, 0},
      {"U", 20, nullptr, 20, 0},                   {"past U", 21, nullptr, 0, 1},
      {"negative", -1, nullptr, 0, 1},             {"not a number", std::nullopt, "blue", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomWorld r;
    // The value has to be in the store before the scene loads, because the outfits are looked at
    // straight after Load. A case sets a number, a text or neither, never both.
    if (c.stored) r.w.store->SetInt("selectClothes", *c.stored);
    if (c.storedText) r.w.store->SetString("selectClothes", c.storedText);
    // The log is captured from before the load, so that a warning given while the scene is set up
    // is counted.
    LogLines log;
    r.Load("Veloria");
    SceneObject* mireth = r.Find("Mireth");
    ASSERT_NE(mireth, nullptr);
    // Starting worn at -1 keeps "no outfit is active" apart from "outfit 0 is active". If several
    // were active, worn would hold the last of them, and the count catches that.
    int active = 0, worn = -1;
    for (int k = 0; k < 21; ++k) {
      // The letter follows from the index: k = 5 gives ClothesF, and k = 20 gives ClothesU, the
      // last one.
      const std::string name = std::string("Clothes") + char('A' + k);
      SceneObject* outfit = mireth->transform().Find(name) ? &mireth->transform().Find(name)->Object() : nullptr;
      ASSERT_NE(outfit, nullptr) << name;
      if (outfit->ActiveSelf()) {
        ++active;
        worn = k;
      }
    }
    EXPECT_EQ(active, 1);
    EXPECT_EQ(worn, c.worn);
    EXPECT_EQ(log.Warnings({"selectClothes"}), c.warnings);
    // The stored value is shown, never rewritten.
    if (c.stored) EXPECT_EQ(r.w.store->GetInt("selectClothes"), *c.stored);
  }
}

TEST(MirethRoomTest, SheCarriesTheCompanionComponentsTheConversationDrives) {
  RoomWorld r;
  r.Load("Veloria");
  SceneObject* mireth = r.Find("Mireth");
  ASSERT_NE(mireth, nullptr);
  EXPECT_NE(mireth->GetComponent<BlendShapeProxy>(), nullptr);
  EXPECT_NE(mireth->GetComponent<TalkWithLipSync>(), nullptr);
  EXPECT_NE(mireth->GetComponent<MirethBlinker>(), nullptr);
  EXPECT_NE(mireth->GetComponent<SkinnedMeshRenderer>(), nullptr);
  EXPECT_EQ(r.w.world.FindComponent<MirethAvatar>(true), nullptr) << "the painted figure is retired";
  Animator* animator = mireth->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  AIManager* manager = r.Find("GameLogic")->GetComponent<AIManager>();
  ASSERT_NE(manager, nullptr);
  // It must be the very animator on Mireth, or the conversation would set its bools on something
  // that does not move her.
  EXPECT_EQ(manager->animator.Get(), animator);

  // The conversation's flags reach her animator; the lip-sync's weights reach her face.
  struct Step {
    const char* name;
    bool listening, talking;
    const char* state;
  };
  const std::vector<Step> steps = {{"listening", true, false, "Listening"},
                                   {"talking", false, true, "Talking"},
                                   {"quiet", false, false, "Idle"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    animator->SetBool("Listening", s.listening);
    animator->SetBool("Talking", s.talking);
    // Forty frames leave time for the fade to end, since CurrentState is expected to name the new
    // state and not the one being left.
    r.w.Frames(40);
    EXPECT_EQ(animator->CurrentState(), s.state);
  }
  TalkWithLipSync* lips = mireth->GetComponent<TalkWithLipSync>();
  // The value is written straight into the lip sync, so one frame is enough to show that it passes
  // its weights on to the proxy.
  lips->_O_Value = 0.6f;
  r.w.Frame();
  EXPECT_NEAR(mireth->GetComponent<BlendShapeProxy>()->GetValue("O"), 0.6f, 1e-4f);

  FollowAI* follower = mireth->GetComponent<FollowAI>();
  ASSERT_NE(follower, nullptr);
  EXPECT_EQ(follower->aimanager.Get(), manager);
  EXPECT_EQ(follower->aianim.Get(), animator);
  EXPECT_EQ(follower->ai.Get(), mireth->GetComponent<NavMeshAgent>());
  EXPECT_EQ(follower->player.Get(), r.Find("FollowTarget"));
  EXPECT_FALSE(follower->isfollow);
}

TEST(MirethRoomTest, EachCameraAloneFramesHerLeftOfTheControlsAboveTheDialog) {
  RoomWorld r;
  r.Load("Veloria");
  MultiCameraSwitch* cameras = r.w.world.FindComponent<MultiCameraSwitch>();
  ASSERT_NE(cameras, nullptr);
  SceneObject* mireth = r.Find("Mireth");
  ASSERT_NE(mireth, nullptr);
  Transform* head = Descendant(mireth->transform(), "Head");
  ASSERT_NE(head, nullptr);
  struct Case {
    const char* name;
    void (MultiCameraSwitch::*choose)();
    // This refers to the switch's own field, so the case compares against whatever camera the
    // scene put there.
    const Ref<Camera>& camera;
    float minFacePixels;  // how tall, at least, her head shows (top of head to chin, roughly)
  };
  const std::vector<Case> cases = {
      {"far", &MultiCameraSwitch::OnCameraFar, cameras->CameraFar, 12},
      {"normal", &MultiCameraSwitch::OnNormalCamera, cameras->NormalCamera, 25},
      {"close", &MultiCameraSwitch::OnCameraClose, cameras->CameraClose, 60},
      {"very close: her face", &MultiCameraSwitch::OnCameraVeryClose, cameras->CameraVeryClose, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (cameras->*c.choose)();
    // The cases share one scene, and each starts with the camera the last one chose. Counting over
    // all four therefore shows that a choice also turns the previous camera off.
    int enabled = 0;
    for (const Ref<Camera>* cam : {&cameras->NormalCamera, &cameras->CameraClose, &cameras->CameraVeryClose,
                                   &cameras->CameraFar})
      enabled += (*cam)->IsEnabled() ? 1 : 0;
    EXPECT_EQ(enabled, 1);
    const Camera* main = Camera::Main(r.w.world);
    ASSERT_EQ(main, c.camera.Get());
    // Her head in a 1280 x 720 window: left of the controls (x < 890), above the dialog (y > 170), on screen.
    const glm::vec3 face = head->Position() + glm::vec3(0, 0.08f, 0);
    const glm::vec3 p = main->WorldToScreen(face, 1280, 720);
    EXPECT_GT(p.x, 100);
    EXPECT_LT(p.x, 890);
    EXPECT_GT(p.y, 170);
    EXPECT_LT(p.y, 720);
    // Screen y grows upward here, so the point 0.2 m lower has the smaller y, and the difference
    // is the height of that stretch of her head in pixels.
    const glm::vec3 chin = main->WorldToScreen(face - glm::vec3(0, 0.2f, 0), 1280, 720);
    EXPECT_GT(p.y - chin.y, c.minFacePixels);
  }
}

TEST(MirethRoomTest, TheStartScreenShowsHerInHerRoom) {
  RoomWorld r;
  // Index 16 is the letter Q, counting from A = 0, hence the ClothesQ looked up below.
  r.w.store->SetInt("selectClothes", 16);
  r.Load("Start");
  SceneObject* mireth = r.Find("Mireth");
  ASSERT_NE(mireth, nullptr);
  EXPECT_NE(mireth->GetComponent<TalkWithLipSync>(), nullptr);
  EXPECT_NE(r.Find("MirethRoom"), nullptr);
  EXPECT_EQ(r.w.world.FindComponent<MirethAvatar>(true), nullptr);
  SceneObject* outfit = &mireth->transform().Find("ClothesQ")->Object();
  EXPECT_TRUE(outfit->ActiveSelf());
  // The point 1.5 m above her root stands for her upper body; 640 is the middle of the 1280 pixel
  // wide window.
  const glm::vec3 p = Camera::Main(r.w.world)->WorldToScreen(mireth->transform().Position() + glm::vec3(0, 1.5f, 0),
                                                             1280, 720);
  EXPECT_LT(p.x, 640) << "left of the key panel";
}

}  // namespace
