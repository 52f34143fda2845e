// "Start": the key-entry screen the game opens on. Mireth waits in her room on the left; on the right the player
// pastes the chat-service key (shown masked), checks or fills in the chat and speech-to-text service addresses
// (saved to the settings file), stores the key and goes on to the companion scene, or opens the page where keys
// are made. The screen is laid out for 1024x640 and scales with the window.
#include "companion/profile.h"
#include "content/mireth_room.h"
#include "content/scene_kit.h"
#include "platform/render/camera.h"

namespace veloria {

using namespace scene_kit;

namespace {

constexpr glm::vec2 kReference{1024, 640};
constexpr float kPanelWidth = 520;
constexpr float kPadding = 20;
constexpr float kFieldHeight = 40;

// Stacks the key panel's lines from the top; Finish sizes the panel to them.
class PanelColumn {
 public:
  PanelColumn(World& world, SceneObject& panel) : m_world(world), m_panel(panel) {}

  // A line of text across the panel.
  Label& Text(const char* name, const std::string& text, float fontSize, float height, TextAlign align,
              glm::vec4 color = glm::vec4(1)) {
    Label& l = AddLabel(Next(name, height), text, fontSize, align, color);
    return l;
  }

  // A caption over a text field; returns the field.
  TextInput& Field(const char* captionName, const char* caption, const char* fieldName, const char* placeholder) {
    Text(captionName, caption, 17, 24, TextAlign::Left, {0.8f, 0.8f, 0.9f, 1});
    TextInput& input = Next(fieldName, kFieldHeight).AddComponent<TextInput>([&](TextInput& t) {
      t.placeholder = placeholder;
      t.fontSize = 17;
    });
    m_y += 6;
    return input;
  }

  // Room of a height for something placed by the caller, returned as its top (downward from the panel's top).
  float Skip(float height) {
    const float top = m_y;
    m_y += height + kSpacing;
    return top;
  }

  void Finish() { m_panel.GetComponent<RectPlacement>()->sizeDelta = {kPanelWidth, m_y - kSpacing + kPadding}; }

 private:
  static constexpr float kSpacing = 6;

  SceneObject& Next(const char* name, float height) {
    SceneObject& o = Placed(m_world, name, m_panel, {0, -m_y}, {kPanelWidth - 2 * kPadding, height}, {0.5f, 1});
    o.GetComponent<RectPlacement>()->pivot = {0.5f, 1};
    m_y += height + kSpacing;
    return o;
  }

  World& m_world;
  SceneObject& m_panel;
  float m_y = kPadding;
};

}  // namespace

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
  canvas.AddComponent<Canvas>([](Canvas& c) {
    c.scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    c.referenceResolution = kReference;
  });
  canvas.AddComponent<RectPlacement>().Stretch();

  SceneObject& panel = Placed(world, "KeyPanel", canvas, {-48, 0}, {kPanelWidth, 100}, {1, 0.5f});
  panel.GetComponent<RectPlacement>()->pivot = {1, 0.5f};
  AddPanel(panel, {0.12f, 0.11f, 0.20f, 0.94f}, 16);

  PanelColumn column(world, panel);
  column.Text("Title", "<b>Veloria</b>", 38, 48, TextAlign::Center);
  column.Text("Subtitle", "Talk with <color=#f3a6d0>Mireth</color>", 22, 30, TextAlign::Center,
              {0.85f, 0.85f, 0.95f, 1});
  TextInput& key = column.Field("KeyLabel", "Your OpenAI API key", "OpenAIAPI", "paste your key here");
  key.masked = true;
  key.clearTailCount = 4;
  TextInput& chatUrl = column.Field("ChatBaseUrlLabel", "Chat service address", "ChatBaseUrl",
                                    "https://api.openai.com or http://127.0.0.1:8080");
  TextInput& sttUrl = column.Field("SttBaseUrlLabel", "Speech-to-text service address", "SttBaseUrl",
                                   "https://api.openai.com");
  column.Text("AddressHint", "Saved in your settings file; requests go to the address plus /v1/...", 14,
              22, TextAlign::Left, {0.65f, 0.65f, 0.75f, 1});
  Label& message = column.Text("StartMessage", "", 15, 40, TextAlign::Left, {1.0f, 0.85f, 0.55f, 1});

  const float buttonsTop = column.Skip(48);
  const float buttonWidth = (kPanelWidth - 2 * kPadding - 12) / 2;
  Button& save = AddButton(world, panel, "SetAPIButton", "Save key and start",
                           {-(buttonWidth + 12) / 2, -buttonsTop}, {buttonWidth, 48}, {0.5f, 1});
  save.Object().GetComponent<RectPlacement>()->pivot = {0.5f, 1};
  Button& open = AddButton(world, panel, "OpenAIButton", "Get a key", {(buttonWidth + 12) / 2, -buttonsTop},
                           {buttonWidth, 48}, {0.5f, 1});
  open.Object().GetComponent<RectPlacement>()->pivot = {0.5f, 1};
  open.normalColor = {0.30f, 0.30f, 0.42f, 1};
  open.hoverColor = {0.38f, 0.38f, 0.52f, 1};
  open.pressedColor = {0.24f, 0.24f, 0.34f, 1};
  column.Text("Hint", "The key is kept on this computer only. <i>Get a key</i> opens the page where keys are made.",
              14, 40, TextAlign::Center, {0.65f, 0.65f, 0.75f, 1});
  column.Finish();

  StartScene& start = world.CreateObject("StartScene").AddComponent<StartScene>([&](StartScene& s) {
    s.OpenAIAPI = Ref<TextInput>(key);
    s.chatBaseUrl = Ref<TextInput>(chatUrl);
    s.sttBaseUrl = Ref<TextInput>(sttUrl);
    s.message = Ref<Label>(message);
  });
  Bind(save, start, &StartScene::OnSetAPI);
  Bind(open, start, &StartScene::OnOpenAI);
}

}  // namespace veloria
