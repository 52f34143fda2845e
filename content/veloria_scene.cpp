// "Veloria": the companion scene. The "GameLogic" object carries the whole companion machinery; Mireth stands in
// her room on the left, seen through one of four cameras, and follows the ring marked on the floor while
// following is on; the dialog panel (a scrolling reply and the status line), the typed-question bar and, while a
// service address is missing, a line saying how to set it sit below her, the log console above her, and the
// controls on the right (listen, record, advice, forget, copy, stop, profiles, languages, the listening pop-up,
// camera distance, following). The screen scales with the window.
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

/// Runs the companion screen's own parts: the captions of its toggles, the typed question, the line that says
/// which service address is missing, and the dialog that scrolls to each new reply.
class VeloriaScreen : public Behaviour {
 public:
  /// The conversation manager whose toggles the captions show.
  Ref<AIManager> manager;
  /// Caption of the record button.
  Ref<Label> recordCaption;
  /// Caption of the pop-up button.
  Ref<Label> popupCaption;
  /// The field where a question is typed.
  Ref<TextInput> questionField;
  /// The line that says which setting is missing, and the panel it sits on (hidden while nothing is missing).
  Ref<Label> setupLine;
  Ref<SceneObject> setupPanel;
  /// The dialog's scroll view, moved to the end of each new reply.
  Ref<ScrollView> dialogScroll;

  /// Flips the device recognition's listening pop-up.
  void TogglePopup() {
    // Asks the manager for the opposite of its present flag. The caption isn't touched here;
    // OnFrame() reads the flag back, so it shows what the manager really holds.
    if (AIManager* m = manager.Get()) m->OnToggleShowAndroidPopupChanged(!m->isShowPopupAndroid);
  }

  /// Asks what is typed in the question field and empties it; empty or blank text asks nothing.
  void SendTypedQuestion() {
    AIManager* m = manager.Get();
    TextInput* field = questionField.Get();
    if (!m || !field) return;
    if (m->AskTypedQuestion(field->text)) field->SetText("");
  }

  void OnStart() override {
    if (TextInput* field = questionField.Get()) {
      Ref<VeloriaScreen> self(*this);
      Ref<TextInput> fieldRef = questionField;
      field->onSubmit.AddListener([self, fieldRef](const std::string&) {
        VeloriaScreen* screen = self.Get();
        if (!screen) return;
        screen->SendTypedQuestion();
        // The field keeps the keyboard for the next question.
        if (TextInput* f = fieldRef.Get()) f->Activate();
      });
    }
  }

  void OnFrame() override {
    AIManager* m = manager.Get();
    if (!m) return;
    const MicRecorder* recorder = m->GetComponent<MicRecorder>();
    const bool recording = recorder && recorder->IsRecording();
    if (Label* l = recordCaption.Get()) l->text = recording ? "<color=#ff8080>Stop recording</color>" : "Record";
    if (Label* l = popupCaption.Get()) l->text = m->isShowPopupAndroid ? "Pop-up: on" : "Pop-up: off";
    const std::string missing = m->MissingSettingText();
    if (Label* l = setupLine.Get()) l->text = missing;
    if (SceneObject* panel = setupPanel.Get(); panel && panel->ActiveSelf() == missing.empty())
      panel->SetActive(!missing.empty());
    if (const Label* dialog = m->dialogText.Get(); dialog && dialog->text != m_shownDialog) {
      m_shownDialog = dialog->text;
      if (ScrollView* view = dialogScroll.Get()) view->ScrollToBottom();
    }
  }

 private:
  std::string m_shownDialog;
};

VELORIA_REGISTER(VeloriaScreen, Behaviour) {
  type.Field("manager", &VeloriaScreen::manager);
  type.Field("questionField", &VeloriaScreen::questionField);
  type.Op("TogglePopup", &VeloriaScreen::TogglePopup);
  type.Op("SendTypedQuestion", &VeloriaScreen::SendTypedQuestion);
}

namespace {

// Layout, in the canvas's own pixels: the canvas is made for 1024x640 and scaled so that this fits any window
// (800x600 shows it at 0.78 with room to spare below, 1920x1080 at 1.69). The controls take a column on the right;
// the console sits top left; the question bar, the dialog panel and the missing-setting line stack up from the
// bottom left, stretched to the controls. Mireth stands in the room between them.
constexpr glm::vec2 kReference{1024, 640};
constexpr float kMargin = 16;
constexpr float kGap = 8;
constexpr float kControlsWidth = 380;
constexpr float kQuestionHeight = 44;
constexpr float kSendWidth = 110;
constexpr float kDialogHeight = 150;
constexpr float kStatusHeight = 30;
constexpr float kSetupHeight = 64;
constexpr float kConsoleWidth = 460;
constexpr float kConsoleHeight = 120;

// Fills the parent less the given margins.
void Inset(RectPlacement& p, float left, float right, float top, float bottom) {
  p.anchorMin = {0, 0};
  p.anchorMax = {1, 1};
  p.pivot = {0.5f, 0.5f};
  p.sizeDelta = {-(left + right), -(top + bottom)};
  p.anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

// A strip along the bottom left of the canvas: `bottom` up from the edge, `height` tall, as wide as the canvas
// plus `widthDelta` (negative: it stops short of the right side).
SceneObject& BottomStrip(World& world, const char* name, SceneObject& canvas, float bottom, float height,
                         float widthDelta) {
  SceneObject& o = world.CreateObject(name, &canvas);
  o.AddComponent<RectPlacement>([&](RectPlacement& p) {
    p.anchorMin = {0, 0};
    p.anchorMax = {1, 0};
    p.pivot = {0, 0};
    p.anchoredPosition = {kMargin, bottom};
    p.sizeDelta = {widthDelta, height};
  });
  return o;
}

// A button's face colours from one base colour.
void Tint(Button& b, glm::vec4 base) {
  b.normalColor = base;
  b.hoverColor = glm::vec4(glm::min(glm::vec3(base) * 1.22f, glm::vec3(1)), base.a);
  b.pressedColor = glm::vec4(glm::vec3(base) * 0.78f, base.a);
}

// Lays out the controls panel from the top: titles and rows of equal buttons, each below the last; Finish sizes
// the panel to what was added. A new control is one more Row (or one more entry in a row).
class ControlsColumn {
 public:
  // One button of a row and its caption.
  struct Cell {
    Button* button = nullptr;
    Label* caption = nullptr;
  };

  ControlsColumn(World& world, SceneObject& panel, float width) : m_world(world), m_panel(panel), m_width(width) {}

  // A centred title line.
  void Title(const char* name, const std::string& text, float fontSize, float height,
             glm::vec4 color = glm::vec4(1)) {
    SceneObject& o = Placed(m_world, name, m_panel, {0, -m_y}, {m_width - 2 * kPadding, height}, {0.5f, 1});
    o.GetComponent<RectPlacement>()->pivot = {0.5f, 1};
    AddLabel(o, text, fontSize, TextAlign::Center, color);
    m_y += height + kSpacing;
  }

  // A row of buttons sharing the width equally.
  std::vector<Cell> Row(std::initializer_list<std::pair<const char*, const char*>> buttons, float height = 38,
                        float fontSize = 17) {
    std::vector<Cell> cells;
    const float n = float(buttons.size());
    const float inner = m_width - 2 * kPadding;
    const float w = (inner - kSpacing * (n - 1)) / n;
    float x = -inner * 0.5f + w * 0.5f;
    for (const auto& [name, text] : buttons) {
      Cell cell;
      cell.button = &AddButton(m_world, m_panel, name, text, {x, -m_y}, {w, height}, {0.5f, 1}, &cell.caption);
      cell.button->Object().GetComponent<RectPlacement>()->pivot = {0.5f, 1};
      cell.caption->fontSize = fontSize;
      cells.push_back(cell);
      x += w + kSpacing;
    }
    m_y += height + kSpacing;
    return cells;
  }

  // Sizes the panel to its contents.
  void Finish() {
    m_panel.GetComponent<RectPlacement>()->sizeDelta = {m_width, m_y - kSpacing + kPadding};
  }

 private:
  static constexpr float kPadding = 14;
  static constexpr float kSpacing = 8;
  World& m_world;
  SceneObject& m_panel;
  float m_width;
  float m_y = kPadding;
};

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

  // The screen, laid out for 1024x640 and scaled to the window (see the layout notes at the top).
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>([](Canvas& c) {
    c.scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    c.referenceResolution = kReference;
  });
  canvas.AddComponent<RectPlacement>().Stretch();

  // Bottom left, from the bottom up: the question bar, the dialog panel, the missing-setting line.
  const float leftWidth = -(kMargin + kControlsWidth + kMargin + kMargin);  // stretched, stopping at the controls
  SceneObject& questionBar = BottomStrip(world, "QuestionBar", canvas, kMargin, kQuestionHeight, leftWidth);
  SceneObject& questionObject = world.CreateObject("QuestionField", &questionBar);
  questionObject.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.Stretch();
    p.pivot = {0, 0.5f};
    p.sizeDelta = {-(kSendWidth + 8), 0};
  });
  TextInput& questionField = questionObject.AddComponent<TextInput>([](TextInput& t) {
    t.placeholder = "Type a question for Mireth and press Enter";
    t.fontSize = 18;
    t.characterLimit = 2000;
    t.backgroundColor = {0.97f, 0.95f, 0.98f, 1};
  });
  Button& send = AddButton(world, questionBar, "SendButton", "Send", {0, 0}, {kSendWidth, kQuestionHeight}, {1, 0.5f});
  send.Object().GetComponent<RectPlacement>()->pivot = {1, 0.5f};

  SceneObject& dialogPanel =
      BottomStrip(world, "DialogPanel", canvas, kMargin + kQuestionHeight + kGap, kDialogHeight, leftWidth);
  AddPanel(dialogPanel, {0.08f, 0.07f, 0.14f, 0.94f}, 14);
  SceneObject& dialogView = world.CreateObject("DialogScroll", &dialogPanel);
  Inset(dialogView.AddComponent<RectPlacement>(), 16, 16, 12, 12 + kStatusHeight + 6);
  ScrollView& dialogScroll = dialogView.AddComponent<ScrollView>([](ScrollView& v) {
    v.fitContentToText = true;
    v.followEnd = true;
    v.scrollSensitivity = 48;  // two lines a wheel notch
  });
  SceneObject& dialogObject = world.CreateObject("DialogText", &dialogView);
  dialogObject.AddComponent<RectPlacement>();
  Label& dialog = dialogObject.AddComponent<Label>([](Label& l) {
    l.fontSize = 22;
    l.verticalAlignment = VerticalAlign::Top;
  });
  dialogScroll.content = Ref<SceneObject>(dialogObject);

  SceneObject& statusView = world.CreateObject("StatusScroll", &dialogPanel);
  statusView.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.anchorMin = {0, 0};
    p.anchorMax = {1, 0};
    p.pivot = {0.5f, 0};
    p.anchoredPosition = {0, 10};
    p.sizeDelta = {-32, kStatusHeight};
  });
  ScrollView& statusScroll = statusView.AddComponent<ScrollView>([](ScrollView& v) {
    v.fitContentToText = true;
    v.scrollSensitivity = 18;
  });
  SceneObject& statusObject = world.CreateObject("StatusText", &statusView);
  statusObject.AddComponent<RectPlacement>();
  Label& status = statusObject.AddComponent<Label>([](Label& l) {
    l.fontSize = 17;
    l.color = {0.78f, 0.80f, 0.92f, 1};
    l.verticalAlignment = VerticalAlign::Top;
  });
  statusScroll.content = Ref<SceneObject>(statusObject);

  SceneObject& setupPanel =
      BottomStrip(world, "SetupPanel", canvas, kMargin + kQuestionHeight + kGap + kDialogHeight + kGap, kSetupHeight,
                  leftWidth);
  AddPanel(setupPanel, {0.30f, 0.20f, 0.08f, 0.97f}, 10);
  SceneObject& setupObject = world.CreateObject("SetupLine", &setupPanel);
  Inset(setupObject.AddComponent<RectPlacement>(), 14, 14, 8, 8);
  Label& setupLine = AddLabel(setupObject, "", 15, TextAlign::Left, {1.0f, 0.90f, 0.70f, 1});

  // The controls on the right, one row after another from the top (ControlsColumn).
  SceneObject& controls = world.CreateObject("Controls", &canvas);
  controls.AddComponent<RectPlacement>().Place({1, 1}, {-kMargin, -kMargin}, {kControlsWidth, 100});
  AddPanel(controls, {0.10f, 0.09f, 0.17f, 0.92f}, 16);
  ControlsColumn column(world, controls, kControlsWidth);
  column.Title("ControlsTitle",
               "<b>Mireth</b>  <size=16><color=#a9a3c9>v" + std::string("0.01") + "</color></size>", 26, 40);
  Label* recordCaption = nullptr;
  Label* popupCaption = nullptr;
  auto listenRow = column.Row({{"ListenButton", "Listen"}, {"StopListeningButton", "Stop listening"}});
  auto recordRow = column.Row({{"RecordButton", "Record"}, {"PopupButton", "Pop-up: on"}});
  recordCaption = recordRow[0].caption;
  popupCaption = recordRow[1].caption;
  auto adviceRow = column.Row({{"AdviceButton", "Advice"}, {"ForgetButton", "Forget"}});
  auto copyRow = column.Row({{"CopyButton", "Copy"}, {"StopButton", "Stop"}});
  // The way to the island, until the wardrobe brings its own controls.
  auto speakRow = column.Row({{"StopSpeakingButton", "Stop speaking"}, {"IslandButton", "Brakmoor island"}});
  auto friendRow = column.Row({{"PreviousButton", "< Previous"}, {"NextButton", "Next >"}});
  Button& listen = *listenRow[0].button;
  Button& stopListening = *listenRow[1].button;
  Button& record = *recordRow[0].button;
  Button& popup = *recordRow[1].button;
  Button& advice = *adviceRow[0].button;
  Button& forget = *adviceRow[1].button;
  Button& copy = *copyRow[0].button;
  Button& stop = *copyRow[1].button;
  Button& stopSpeaking = *speakRow[0].button;
  Button& island = *speakRow[1].button;
  Button& previous = *friendRow[0].button;
  Button& next = *friendRow[1].button;
  Tint(island, {0.24f, 0.50f, 0.32f, 1});
  {
    World* w = &world;
    island.onClick.AddListener([w] { w->LoadScene("Brakmoor"); });
  }
  for (Button* b : {&stop, &stopSpeaking, &forget}) Tint(*b, {0.55f, 0.28f, 0.34f, 1});

  column.Title("LanguageTitle", "Language", 16, 24, {0.75f, 0.75f, 0.88f, 1});
  auto languageRow = column.Row(
      {{"EnglishButton", "English"}, {"KoreanButton", "Korean"}, {"JapaneseButton", "Japanese"}, {"ThaiButton", "Thai"}},
      34, 14);
  Button* languages[4] = {};
  for (int k = 0; k < 4; ++k) {
    Button& b = *languageRow[size_t(k)].button;
    b.Object().AddComponent<Image>([](Image& i) { i.cornerRadius = 6; });
    languageRow[size_t(k)].caption->color = {0.1f, 0.1f, 0.16f, 1};
    languages[k] = &b;
  }

  column.Title("CameraTitle", "Camera", 16, 24, {0.75f, 0.75f, 0.88f, 1});
  auto viewRow = column.Row({{"NormalCameraButton", "Normal"},
                             {"CameraCloseButton", "Close"},
                             {"CameraVeryCloseButton", "Very close"},
                             {"CameraFarButton", "Far"}},
                            34, 14);
  Button* views[4] = {};
  for (int k = 0; k < 4; ++k) {
    views[k] = viewRow[size_t(k)].button;
    views[k]->normalColor = {0.30f, 0.30f, 0.44f, 1};
  }
  auto followRow = column.Row({{"FollowButton", "Follow: off"}});
  Label* followCaption = followRow[0].caption;
  Button& follow = *followRow[0].button;
  column.Finish();

  // The log console at the top left, above Mireth's room: light text on a dark, nearly opaque backdrop.
  SceneObject& console = world.CreateObject("ZuConsole", &canvas);
  console.AddComponent<RectPlacement>().Place({0, 1}, {kMargin, -kMargin}, {kConsoleWidth, kConsoleHeight});
  AddPanel(console, {0.03f, 0.03f, 0.06f, 0.98f}, 8);
  SceneObject& consoleView = world.CreateObject("ZuConsoleView", &console);
  Inset(consoleView.AddComponent<RectPlacement>(), 8, 8, 6, 6);
  ScrollView& consoleScroll = consoleView.AddComponent<ScrollView>([](ScrollView& v) {
    v.fitContentToText = true;
    v.followEnd = true;
    v.scrollSensitivity = 18;
  });
  SceneObject& consoleText = world.CreateObject("ZuConsoleText", &consoleView);
  consoleText.AddComponent<RectPlacement>();
  Label& consoleLabel = consoleText.AddComponent<Label>([](Label& l) {
    l.fontSize = 14;
    l.color = {0.90f, 0.91f, 0.95f, 1};
    l.minimumLuminance = 0.55f;
  });
  consoleScroll.content = Ref<SceneObject>(consoleText);
  console.AddComponent<ZuConsole>([&](ZuConsole& z) { z._consoleText = Ref<Label>(consoleLabel); });

  // The coin badge and the shop: the badge under the controls at the bottom right, the shop's window scaled to
  // the canvas's 640 pixels of height.
  BuildWardrobeShop(world, canvas);
  if (SceneObject* badge = world.FindIncludingInactive("WardrobeBadge"))
    if (RectPlacement* p = badge->GetComponent<RectPlacement>()) p->Place({1, 0}, {-kMargin, kMargin}, p->sizeDelta);
  if (SceneObject* shopWindow = world.FindIncludingInactive("ShopPanel")) shopWindow->transform().localScale = {0.94f, 0.94f, 1};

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
    s.questionField = Ref<TextInput>(questionField);
    s.setupLine = Ref<Label>(setupLine);
    s.setupPanel = Ref<SceneObject>(setupPanel);
    s.dialogScroll = Ref<ScrollView>(dialogScroll);
  });
  Bind(send, screen, &VeloriaScreen::SendTypedQuestion);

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
