// "Veloria": the companion scene. The "GameLogic" object carries the whole companion machinery; Mireth stands in
// her room on the left, seen through one of four cameras, and follows the ring marked on the floor while
// following is on; the dialog and status lines sit below her and the controls on the right (listen, record,
// advice, forget, copy, stop, profiles, languages, the listening pop-up, following, camera distance).
#include "companion/ai_manager.h"
#include "companion/cameras.h"
#include "companion/lip_sync.h"
#include "companion/mic_recorder.h"
#include "companion/profile.h"
#include "companion/prompt_manager.h"
#include "companion/service_clients.h"
#include "content/mireth_avatar.h"
#include "content/mireth_room.h"
#include "content/scene_kit.h"
#include "content/wardrobe_shop.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/registry.h"
#include "platform/nav/nav_components.h"
#include "platform/render/camera.h"
#include "survival/player/follow_ai.h"
#include "toolkit/console.h"

namespace veloria {

using namespace scene_kit;

/// Keeps the captions of the companion screen's toggles in step with what they toggle.
class VeloriaScreen : public Behaviour {
 public:
  /// The conversation manager whose toggles the captions show.
  Ref<AIManager> manager;
  /// Caption of the record button.
  Ref<Label> recordCaption;
  /// Caption of the pop-up button.
  Ref<Label> popupCaption;

  /// Flips the device recognition's listening pop-up.
  void TogglePopup() {
    if (AIManager* m = manager.Get()) m->OnToggleShowAndroidPopupChanged(!m->isShowPopupAndroid);
  }

  void OnFrame() override {
    AIManager* m = manager.Get();
    if (!m) return;
    const MicRecorder* recorder = m->GetComponent<MicRecorder>();
    const bool recording = recorder && recorder->IsRecording();
    if (Label* l = recordCaption.Get()) l->text = recording ? "<color=#ff8080>Stop recording</color>" : "Record";
    if (Label* l = popupCaption.Get()) l->text = m->isShowPopupAndroid ? "Pop-up: on" : "Pop-up: off";
  }
};

VELORIA_REGISTER(VeloriaScreen, Behaviour) {
  type.Field("manager", &VeloriaScreen::manager);
  type.Op("TogglePopup", &VeloriaScreen::TogglePopup);
}

namespace {

// One of the four views of Mireth, who stands at the origin facing the cameras: the camera sits off to the side
// by a fifth of its distance and looks parallel to her, so that she stands left of the controls on the right.
Camera& AddCamera(World& world, SceneObject& rig, const char* name, float distance, float height, float lookHeight,
                  float fieldOfView, bool enabled) {
  SceneObject& o = world.CreateObject(name, &rig);
  const glm::vec3 eye{0.2f * distance, height, -distance};
  o.transform().localPosition = eye;
  o.transform().LookAt({eye.x, lookHeight, 0});
  Camera& c = o.AddComponent<Camera>([&](Camera& c) {
    c.fieldOfView = fieldOfView;
    c.nearClip = 0.05f;
    c.farClip = 60;
  });
  c.SetEnabled(enabled);
  return c;
}

}  // namespace

VELORIA_SCENE("Veloria") {
  // Her room, Mireth in it, her cameras, the mobile that turns over the window and the marker she follows.
  const MirethRoom room = BuildMirethRoom(world);
  SceneObject& rig = world.CreateObject("Cameras");
  MultiCameraSwitch& cameras = rig.AddComponent<MultiCameraSwitch>([&](MultiCameraSwitch& s) {
    s.NormalCamera = Ref<Camera>(AddCamera(world, rig, "NormalCamera", 4.4f, 1.3f, 0.8f, 40, true));
    s.CameraClose = Ref<Camera>(AddCamera(world, rig, "CameraClose", 2.0f, 1.45f, 1.22f, 40, false));
    s.CameraVeryClose = Ref<Camera>(AddCamera(world, rig, "CameraVeryClose", 0.9f, 1.55f, 1.48f, 40, false));
    s.CameraFar = Ref<Camera>(AddCamera(world, rig, "CameraFar", 6.6f, 1.65f, 1.05f, 40, false));
  });
  BuildStarMobile(world, *room.root.Get());

  const Mireth3D her = BuildMireth3D(world, {0, 0, 0}, 180, 0.5f);
  SceneObject& mireth = *her.object.Get();
  Animator& animator = *her.animator.Get();
  NavMeshAgent& agent = mireth.AddComponent<NavMeshAgent>([](NavMeshAgent& a) {
    a.speed = 1.7f;
    a.angularSpeed = 360;
    a.acceleration = 6;
    a.stoppingDistance = 0.9f;
    a.radius = 0.3f;
    a.height = 1.7f;
  });
  SceneObject& target = BuildFollowTarget(world, {1.2f, 0, 0.2f});
  world.CreateObject("FollowTargetPointer").AddComponent<FollowTargetPointer>([&](FollowTargetPointer& p) {
    p.target = Ref<SceneObject>(target);
    p.floor = room.floor;
  });

  // The screen.
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectPlacement>().Stretch();

  SceneObject& dialogPanel = Placed(world, "DialogPanel", canvas, {20, 20}, {860, 150}, {0, 0});
  dialogPanel.GetComponent<RectPlacement>()->pivot = {0, 0};
  AddPanel(dialogPanel, {0.08f, 0.07f, 0.14f, 0.86f}, 14);
  SceneObject& dialogObject = Placed(world, "DialogText", dialogPanel, {0, -12}, {820, 92}, {0.5f, 1});
  dialogObject.GetComponent<RectPlacement>()->pivot = {0.5f, 1};
  Label& dialog = AddLabel(dialogObject, "", 24);
  dialog.verticalAlignment = VerticalAlign::Top;
  SceneObject& statusObject = Placed(world, "StatusText", dialogPanel, {0, 22}, {820, 30}, {0.5f, 0});
  Label& status = AddLabel(statusObject, "", 18, TextAlign::Left, {0.75f, 0.78f, 0.9f, 1});

  SceneObject& controls = Placed(world, "Controls", canvas, {-16, 0}, {370, 700}, {1, 0.5f});
  controls.GetComponent<RectPlacement>()->pivot = {1, 0.5f};
  AddPanel(controls, {0.10f, 0.09f, 0.17f, 0.88f}, 16);
  AddLabel(Placed(world, "ControlsTitle", controls, {0, -30}, {340, 40}, {0.5f, 1}),
           "<b>Mireth</b>  <size=16><color=#a9a3c9>v" + std::string("0.01") + "</color></size>", 28,
           TextAlign::Center);

  const glm::vec2 wide{165, 42};
  auto row = [](int r) { return -86.f - 52.f * float(r); };
  auto button = [&](const char* name, const char* text, int r, int column, Label** caption = nullptr) -> Button& {
    return AddButton(world, controls, name, text, {column == 0 ? -87.5f : 87.5f, row(r)}, wide, {0.5f, 1}, caption);
  };
  Button& listen = button("ListenButton", "Listen", 0, 0);
  Button& stopListening = button("StopListeningButton", "Stop listening", 0, 1);
  Label* recordCaption = nullptr;
  Label* popupCaption = nullptr;
  Button& record = button("RecordButton", "Record", 1, 0, &recordCaption);
  Button& popup = button("PopupButton", "Pop-up: on", 1, 1, &popupCaption);
  Button& advice = button("AdviceButton", "Advice", 2, 0);
  Button& forget = button("ForgetButton", "Forget", 2, 1);
  Button& copy = button("CopyButton", "Copy", 3, 0);
  Button& stop = button("StopButton", "Stop", 3, 1);
  Button& stopSpeaking = button("StopSpeakingButton", "Stop speaking", 4, 0);
  // The way to the island, until the wardrobe brings its own controls.
  Button& island = button("IslandButton", "Brakmoor island", 4, 1);
  island.normalColor = {0.24f, 0.50f, 0.32f, 1};
  island.hoverColor = {0.30f, 0.60f, 0.38f, 1};
  island.pressedColor = {0.18f, 0.40f, 0.26f, 1};
  {
    World* w = &world;
    island.onClick.AddListener([w] { w->LoadScene("Brakmoor"); });
  }
  Button& previous = button("PreviousButton", "< Previous", 5, 0);
  Button& next = button("NextButton", "Next >", 5, 1);
  Label* followCaption = nullptr;
  Button& follow = button("FollowButton", "Follow: off", 10, 0, &followCaption);
  for (Button* b : {&stop, &stopSpeaking, &forget}) {
    b->normalColor = {0.55f, 0.28f, 0.34f, 1};
    b->hoverColor = {0.68f, 0.35f, 0.42f, 1};
    b->pressedColor = {0.42f, 0.20f, 0.26f, 1};
  }

  AddLabel(Placed(world, "LanguageTitle", controls, {0, row(6) + 4}, {340, 28}, {0.5f, 1}), "Language", 17,
           TextAlign::Center, {0.75f, 0.75f, 0.88f, 1});
  Button* languages[4] = {};
  const char* languageNames[4][2] = {
      {"EnglishButton", "English"}, {"KoreanButton", "Korean"}, {"JapaneseButton", "Japanese"}, {"ThaiButton", "Thai"}};
  for (int k = 0; k < 4; ++k) {
    Label* caption = nullptr;
    Button& b = AddButton(world, controls, languageNames[k][0], languageNames[k][1],
                          {-131.25f + 87.5f * float(k), row(7) + 14}, {80, 38}, {0.5f, 1}, &caption);
    b.Object().AddComponent<Image>([](Image& i) { i.cornerRadius = 6; });
    caption->color = {0.1f, 0.1f, 0.16f, 1};
    caption->fontSize = 16;
    languages[k] = &b;
  }

  AddLabel(Placed(world, "CameraTitle", controls, {0, row(8) + 14}, {340, 28}, {0.5f, 1}), "Camera", 17,
           TextAlign::Center, {0.75f, 0.75f, 0.88f, 1});
  Button* views[4] = {};
  const char* viewNames[4][2] = {{"NormalCameraButton", "Normal"},
                                 {"CameraCloseButton", "Close"},
                                 {"CameraVeryCloseButton", "Very close"},
                                 {"CameraFarButton", "Far"}};
  for (int k = 0; k < 4; ++k) {
    Label* caption = nullptr;
    views[k] = &AddButton(world, controls, viewNames[k][0], viewNames[k][1], {-131.25f + 87.5f * float(k), row(9) + 24},
                          {80, 38}, {0.5f, 1}, &caption);
    caption->fontSize = 15;
    views[k]->normalColor = {0.30f, 0.30f, 0.44f, 1};
  }

  // The log console at the top left, above Mireth's room.
  SceneObject& console = world.CreateObject("ZuConsole", &canvas);
  console.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.Place({0, 1}, {16, -16}, {470, 132});
    p.pivot = {0, 1};
  });
  AddPanel(console, {0.04f, 0.04f, 0.08f, 0.55f}, 8);
  ScrollView& consoleView = console.AddComponent<ScrollView>();
  SceneObject& consoleText = world.CreateObject("ZuConsoleText", &console);
  consoleText.AddComponent<RectPlacement>();
  Label& consoleLabel = consoleText.AddComponent<Label>([](Label& l) { l.fontSize = 14; });
  consoleView.content = Ref<SceneObject>(consoleText);
  console.AddComponent<ZuConsole>([&](ZuConsole& z) { z._consoleText = Ref<Label>(consoleLabel); });

  BuildWardrobeShop(world, canvas);

  // The companion machinery.
  SceneObject& logic = world.CreateObject("GameLogic");
  logic.AddComponent<GameLogic>();
  logic.AddComponent<Config>([](Config& c) { c.m_audioClips = {MakeMuffledBump()}; });
  MicRecorder* recorder = nullptr;
  AIManager& manager = logic.AddComponent<AIManager>([&](AIManager& m) {
    m.dialogText = Ref<Label>(dialog);
    m.statusText = Ref<Label>(status);
    m.EnglishButton = Ref<Button>(*languages[0]);
    m.KoreanButton = Ref<Button>(*languages[1]);
    m.JapaneseButton = Ref<Button>(*languages[2]);
    m.ThaiButton = Ref<Button>(*languages[3]);
    m.animator = Ref<Animator>(animator);
  });
  logic.AddComponent<OpenAITextCompletionManager>();
  logic.AddComponent<OpenAISpeechToTextManager>();
  recorder = &logic.AddComponent<MicRecorder>();
  manager._microPhoneScript = Ref<MicRecorder>(*recorder);
  logic.AddComponent<ElevenLabsTextToSpeechManager>();
  logic.AddComponent<GoogleTextToSpeechManager>();
  logic.AddComponent<GPTPromptManager>();
  logic.AddComponent<AudioEmitter>();

  // She walks after the marker while following is on, and keeps her walk or rest while she talks.
  FollowAI& follower = mireth.AddComponent<FollowAI>([&](FollowAI& f) {
    f.ai = Ref<NavMeshAgent>(agent);
    f.player = Ref<SceneObject>(target);
    f.aianim = Ref<Animator>(animator);
    f.aimanager = Ref<AIManager>(manager);
    f.distancestartfollow = 2.5f;
    f.distancestopfollow = 1.5f;
  });
  {
    Ref<FollowAI> ref(follower);
    Ref<Label> caption(followCaption);
    follow.onClick.AddListener([ref, caption] {
      FollowAI* f = ref.Get();
      if (!f) return;
      f->OnFollow(!f->isfollow);
      if (Label* l = caption.Get()) l->text = f->isfollow ? "Follow: on" : "Follow: off";
    });
  }

  VeloriaScreen& screen = world.CreateObject("Screen").AddComponent<VeloriaScreen>([&](VeloriaScreen& s) {
    s.manager = Ref<AIManager>(manager);
    s.recordCaption = Ref<Label>(recordCaption);
    s.popupCaption = Ref<Label>(popupCaption);
  });

  Bind(listen, manager, &AIManager::StartRecording);
  Bind(stopListening, manager, &AIManager::StopRecording);
  Bind(record, manager, &AIManager::ToggleRecording);
  Bind(popup, screen, &VeloriaScreen::TogglePopup);
  Bind(advice, manager, &AIManager::OnAdviceButton);
  Bind(forget, manager, &AIManager::OnForgetButton);
  Bind(copy, manager, &AIManager::OnCopyButton);
  Bind(stop, manager, &AIManager::OnStopButton);
  Bind(stopSpeaking, manager, &AIManager::OnClickStopSpeak);
  Bind(previous, manager, &AIManager::OnPreviousFriend);
  Bind(next, manager, &AIManager::OnNextFriend);
  const char* codes[4] = {"en-US", "ko-KR", "ja-JP", "th-TH"};
  for (int k = 0; k < 4; ++k) {
    Ref<AIManager> ref(manager);
    std::string code = codes[k];
    languages[k]->onClick.AddListener([ref, code] {
      if (AIManager* m = ref.Get()) m->Setting(code);
    });
  }
  Bind(*views[0], cameras, &MultiCameraSwitch::OnNormalCamera);
  Bind(*views[1], cameras, &MultiCameraSwitch::OnCameraClose);
  Bind(*views[2], cameras, &MultiCameraSwitch::OnCameraVeryClose);
  Bind(*views[3], cameras, &MultiCameraSwitch::OnCameraFar);
}

}  // namespace veloria
