// "Start": the key-entry screen the game opens on. Mireth waits in her room on the left; on the right the player pastes the
// chat-service key (shown masked), stores it and goes on to the companion scene, or opens the page where keys
// are made.
#include "companion/profile.h"
#include "content/mireth_room.h"
#include "content/scene_kit.h"
#include "platform/render/camera.h"

namespace veloria {

using namespace scene_kit;

VELORIA_SCENE("Start") {
  // Her room seen from the door, she standing well left of the key panel.
  BuildMirethRoom(world, false);
  SceneObject& cameraObject = world.CreateObject("Camera");
  cameraObject.transform().localPosition = {1.0f, 1.3f, -3.4f};
  cameraObject.transform().LookAt({1.0f, 0.85f, 0});
  cameraObject.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 40;
    c.nearClip = 0.05f;
    c.farClip = 60;
  });
  BuildMireth3D(world, {0, 0, 0}, 180, 0.7f);

  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectPlacement>().Stretch();

  SceneObject& panel = Placed(world, "KeyPanel", canvas, {-60, 0}, {560, 420}, {1, 0.5f});
  panel.GetComponent<RectPlacement>()->pivot = {1, 0.5f};
  AddPanel(panel, {0.12f, 0.11f, 0.20f, 0.92f}, 16);

  AddLabel(Placed(world, "Title", panel, {0, -50}, {500, 60}, {0.5f, 1}), "<b>Veloria</b>", 40, TextAlign::Center);
  AddLabel(Placed(world, "Subtitle", panel, {0, -100}, {500, 36}, {0.5f, 1}),
           "Talk with <color=#f3a6d0>Mireth</color>", 24, TextAlign::Center, {0.85f, 0.85f, 0.95f, 1});
  AddLabel(Placed(world, "KeyLabel", panel, {0, -160}, {480, 30}, {0.5f, 1}), "Your OpenAI API key", 19,
           TextAlign::Left, {0.8f, 0.8f, 0.9f, 1});

  SceneObject& keyField = Placed(world, "OpenAIAPI", panel, {0, -205}, {480, 46}, {0.5f, 1});
  TextInput& key = keyField.AddComponent<TextInput>([](TextInput& t) {
    t.placeholder = "paste your key here";
    t.masked = true;
    t.clearTailCount = 4;
  });

  Button& save = AddButton(world, panel, "SetAPIButton", "Save key and start", {-125, 110}, {230, 52}, {0.5f, 0});
  Button& open = AddButton(world, panel, "OpenAIButton", "Get a key", {125, 110}, {230, 52}, {0.5f, 0});
  open.normalColor = {0.30f, 0.30f, 0.42f, 1};
  open.hoverColor = {0.38f, 0.38f, 0.52f, 1};
  open.pressedColor = {0.24f, 0.24f, 0.34f, 1};
  AddLabel(Placed(world, "Hint", panel, {0, 40}, {500, 40}, {0.5f, 0}),
           "The key is kept on this computer only. <i>Get a key</i> opens the page where keys are made.", 15,
           TextAlign::Center, {0.65f, 0.65f, 0.75f, 1});

  StartScene& start = world.CreateObject("StartScene").AddComponent<StartScene>([&](StartScene& s) {
    s.OpenAIAPI = Ref<TextInput>(key);
  });
  Bind(save, start, &StartScene::OnSetAPI);
  Bind(open, start, &StartScene::OnOpenAI);
}

}  // namespace veloria
