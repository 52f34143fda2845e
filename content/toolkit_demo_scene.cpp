// "ToolkitDemo": the toolkit's widgets at work on a warm panel: a navigation bar whose options show quick
// messages, buttons with tooltips, a press-and-release button, a notepad window and the intro splash. A panel
// of its own on the right lists the four players' input devices as controllers come and go, and shows a small
// picture painted with the texture tools and saved as a BMP file in the cache folder. The templates the widgets
// are built from ("ZuQuickMessage", "ZuToolTip", "ZuNavOption", "ZuNotepad") are registered here too.
#include <cmath>
#include <fstream>

#include "content/scene_kit.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/render/texture.h"
#include "toolkit/input.h"
#include "toolkit/texture.h"
#include "toolkit/widgets.h"

namespace veloria {

namespace {

using namespace scene_kit;

// Registers the widget templates, defines two behaviours and builds the scene that joins them. The
// scene creates the widgets first and then passes Refs to them into ToolkitDemoController and
// ToolkitDevicesPanel through their initialisers. The controller hooks its listeners up in
// OnCreate, and clicks come back through a Ref to it, ending in a label's text, a quick message or
// an opened notepad. The panel works apart from it: it paints and saves once in OnStart, then
// rewrites the device list in OnFrame. Templates are found by name through TemplateRef, so the
// strings at registration and at use must stay equal.
const glm::vec4 kCream{0.99f, 0.95f, 0.88f, 1};
const glm::vec4 kInk{0.24f, 0.16f, 0.10f, 1};
const glm::vec4 kPanel{0.33f, 0.21f, 0.16f, 0.97f};
const glm::vec4 kCard{0.44f, 0.29f, 0.21f, 1};

// Derives the hover and pressed colours from one base and leaves its alpha alone: a base red of
// 0.90 becomes 0.98 on hover and 0.72 when pressed. It also sets the corner radius to 8, so a
// caller that wants another radius must set it after this call.
void WarmButton(Button& b, glm::vec4 base) {
  b.normalColor = base;
  // The cap keeps channels in range for bright bases: 0.95 + 0.08 would be 1.03 and becomes 1.
  b.hoverColor = glm::min(base + glm::vec4(0.08f, 0.08f, 0.06f, 0), glm::vec4(1));
  b.pressedColor = base * glm::vec4(0.8f, 0.8f, 0.8f, 1);
  b.cornerRadius = 8;
}

// A box template: root with an override-sorting canvas, an alpha group and the box behaviour; "BG" fitted to
// its "Text".
template <class Box>
Box& BuildBox(SceneObject& root, glm::vec4 background, glm::vec4 ink, float fontSize, float maxWidth) {
  World& world = root.GetWorld();
  root.AddComponent<Canvas>([](Canvas& c) {
    // Boxes get their own place in the drawing order: 100 puts them over the notepad at 50 and
    // under the splash at 200.
    c.overrideSorting = true;
    c.sortOrder = 100;
  });
  // The box lets the pointer through to what lies beneath. Otherwise a tooltip that opens under
  // the pointer could take the hover away from the button it belongs to.
  root.AddComponent<AlphaGroup>([](AlphaGroup& g) { g.blocksPointer = false; });
  SceneObject& bg = world.CreateObject("BG", &root);
  // The 10 by 10 size is just a start, since FitToText sizes BG from its text. The anchor is the
  // root's lower left corner and the pivot the box's middle, so a position set on BG is that of
  // its centre, measured from that corner.
  bg.AddComponent<RectPlacement>().Place({0, 0}, {0, 0}, {10, 10});
  bg.GetComponent<RectPlacement>()->pivot = glm::vec2(0.5f);
  bg.AddComponent<Image>([&](Image& i) {
    i.color = background;
    i.cornerRadius = 10;
  });
  bg.AddComponent<Outline>([](Outline& o) {
    o.color = {0.55f, 0.36f, 0.20f, 0.9f};
    o.distance = {1.5f, 1.5f};
  });
  bg.AddComponent<FitToText>([&](FitToText& f) {
    f.padding = {28, 16};
    f.maxWidth = maxWidth;
  });
  SceneObject& text = world.CreateObject("Text", &bg);
  // The two sizes depend on each other in one direction: BG follows the length of the text plus
  // padding, and the text's rectangle follows BG by stretching.
  text.AddComponent<RectPlacement>().Stretch();
  Label& label = AddLabel(text, "", fontSize, TextAlign::Center, ink);
  label.verticalAlignment = VerticalAlign::Middle;
  // Added last, so the canvas, the alpha group and both children already exist for whatever the
  // box behaviour does from here on.
  return root.AddComponent<Box>();
}

}  // namespace

VELORIA_TEMPLATE("ZuQuickMessage") {
  BuildBox<ZuQuickMessageBox>(root, {0.22f, 0.14f, 0.10f, 0.95f}, kCream, 20, 720);
  // Must follow BuildBox, which sets 100. At 110 a quick message is drawn over a tooltip that is
  // open at the same time.
  root.GetComponent<Canvas>()->sortOrder = 110;
}

VELORIA_TEMPLATE("ZuToolTip") { BuildBox<ZuToolTipBox>(root, kCream, kInk, 17, 360); }

VELORIA_TEMPLATE("ZuNavOption") {
  root.AddComponent<RectPlacement>().Place({0.5f, 0.5f}, {0, 0}, {120, 28});
  Button& button = root.AddComponent<Button>();
  WarmButton(button, {0.86f, 0.52f, 0.26f, 1});
  // Replaces the radius of 8 that WarmButton has just set; in the opposite order this value would
  // be lost.
  button.cornerRadius = 4;
  SceneObject& face = root.GetWorld().CreateObject("Caption", &root);
  face.AddComponent<RectPlacement>().Stretch();
  // The caption is empty and the tooltip below has no text, because one template serves all
  // options; the texts are passed to AddOption for each option.
  AddLabel(face, "", 26, TextAlign::Center, kCream);
  root.AddComponent<ZuToolTip>();
}

VELORIA_TEMPLATE("ZuNotepad") {
  World& world = root.GetWorld();
  // At 50 the window stays below tooltips (100), quick messages (110) and the splash (200), so
  // "Saved" can appear over it.
  root.AddComponent<Canvas>([](Canvas& c) { c.sortOrder = 50; });
  SceneObject& window = Placed(world, "NotepadWindow", root, {0, 0}, {560, 240});
  // The window's background takes pointer hits itself, so a click between its fields does not fall
  // through to the demo buttons behind it.
  AddPanel(window, {0.96f, 0.90f, 0.78f, 1}, 14).pointerTarget = true;
  window.AddComponent<Outline>([](Outline& o) {
    o.color = {0.55f, 0.36f, 0.20f, 1};
    o.distance = {2, 2};
  });
  SceneObject& title = Placed(world, "NotepadTitle", window, {0, -30}, {520, 36}, {0.5f, 1});
  AddLabel(title, "<b>Notepad</b>", 22, TextAlign::Left, kInk);
  SceneObject& field = Placed(world, "NotepadInput", window, {0, 10}, {520, 48});
  TextInput& input = field.AddComponent<TextInput>([](TextInput& t) {
    t.placeholder = "Write something";
    t.characterLimit = 200;
    t.backgroundColor = {1, 0.98f, 0.94f, 1};
    t.textColor = kInk;
  });
  // Sits between the input and the buttons on purpose: the initialiser needs the input, and the
  // Bind calls below need the notepad as their target. Those clicks go to ZuNotepad, and the
  // outcome reaches the demo through the callbacks set in OpenNotepad.
  ZuNotepad& notepad = root.AddComponent<ZuNotepad>([&](ZuNotepad& n) { n.m_textInput = Ref<TextInput>(input); });
  Button& save = AddButton(world, window, "NotepadSave", "Save", {-90, 40}, {150, 44}, {1, 0});
  WarmButton(save, {0.42f, 0.58f, 0.30f, 1});
  // The centres are 165 apart and each button is 150 wide, which leaves a gap of 15.
  Button& cancel = AddButton(world, window, "NotepadCancel", "Cancel", {-255, 40}, {150, 44}, {1, 0});
  WarmButton(cancel, {0.66f, 0.32f, 0.26f, 1});
  Bind(save, notepad, &ZuNotepad::OnClickedSave);
  Bind(cancel, notepad, &ZuNotepad::OnClickedCancel);
}

/// Wires the demo: navigation options, the press-and-release button's status, the notepad's result.
class ToolkitDemoController : public Behaviour {
 public:
  // The scene's initialiser fills these references. They are looked up with Get() at each use, so
  // a widget that is absent or already destroyed is skipped.
  Ref<ZuSimpleNavBar> navBar;
  Ref<ZuButton> holdButton;
  Ref<Label> holdStatus;
  Ref<Button> notepadButton;
  Ref<Button> messageButton;
  Ref<Label> notes;
  // The text the notepad opens with. Saving replaces it and cancelling leaves it alone, so
  // reopening shows the last saved text.
  std::string savedText = "Dear diary, the island is quiet today.";

  // Reads the references above once, so they must be set before this runs; a widget that is
  // missing at this moment gets no listeners later.
  void OnCreate() override {
    // The listeners are stored in other objects and may outlive this controller. They capture a
    // Ref instead of the bare pointer, so a late click finds it empty and does nothing.
    Ref<ToolkitDemoController> self(*this);
    if (ZuSimpleNavBar* bar = navBar.Get()) {
      bar->AddOption("Greet", [self] { if (self) self->Say("Hello from the navigation bar!"); }, "Shows a short message");
      bar->AddOption("Long notice",
                     [self] {
                       if (self) self->Say("A longer notice stays on the screen for a while: its time grows with its length.");
                     },
                     "Shows a message that stays longer");
      bar->AddOption("Notepad", [self] { if (self) self->OpenNotepad(); }, "Opens the notepad window");
    }
    if (ZuButton* hold = holdButton.Get()) {
      hold->onDown.AddListener([self] { if (self) self->SetHold("Held down..."); });
      hold->onUp.AddListener([self] { if (self) self->SetHold("Released"); });
    }
    if (Button* b = notepadButton.Get()) b->onClick.AddListener([self] { if (self) self->OpenNotepad(); });
    if (Button* b = messageButton.Get()) b->onClick.AddListener([self] { if (self) self->Say("Saved to the cloud... just kidding."); });
  }

  // Takes any text, and drops it silently when the scene has no message manager.
  void Say(std::string text) {
    if (ZuQuickMessageManager* messages = ZuQuickMessageManager::Get()) messages->ShowMessage(text, 0);
  }
  // Opens the window with the current savedText and then attaches the callbacks to the notepad it
  // gets back. If none is returned, nothing changes. The callbacks are assigned rather than added,
  // so on a notepad that already had some they replace the old ones and a save is not handled
  // twice.
  void OpenNotepad() {
    ZuNotepad* pad = ZuNotepad::OpenFile(savedText, TemplateRef("ZuNotepad"));
    if (!pad) return;
    Ref<ToolkitDemoController> self(*this);
    pad->m_onClickedSavedCallback = [self](const std::string& text) {
      if (!self) return;
      // Storing the text comes first, so the next OpenNotepad call starts from it; the label and
      // the message merely report the save.
      self->savedText = text;
      self->Note("Notepad saved: <i>" + text + "</i>");
      self->Say("Saved");
    };
    pad->m_onClickedCancelCallback = [self](const std::string&) {
      if (self) self->Note("Notepad closed without saving");
    };
  }
  // Forwards to OpenNotepad and is the method registered below under the operation name
  // "OpenNotepad", so a rename has to keep that string.
  void OpenNotepadNow() { OpenNotepad(); }

 private:
  void SetHold(const std::string& text) {
    if (Label* l = holdStatus.Get()) l->text = text;
  }
  void Note(const std::string& text) {
    if (Label* l = notes.Get()) l->text = text;
  }
};

VELORIA_REGISTER(ToolkitDemoController, Behaviour) {
  type.Field("navBar", &ToolkitDemoController::navBar);
  type.Field("holdButton", &ToolkitDemoController::holdButton);
  type.Field("holdStatus", &ToolkitDemoController::holdStatus);
  type.Field("notes", &ToolkitDemoController::notes);
  type.Field("savedText", &ToolkitDemoController::savedText);
  type.Op("Say", &ToolkitDemoController::Say);
  type.Op("OpenNotepad", &ToolkitDemoController::OpenNotepadNow);
}

/// Lists the players' devices and paints a picture with the texture tools, saved as "toolkit_demo.bmp".
class ToolkitDevicesPanel : public Behaviour {
 public:
  Ref<Label> devicesLabel;
  Ref<Label> textureLabel;
  Ref<RawImage> picture;
  // This and savedBytes change only after a successful write, so "none" and 0 mean that no file
  // has been saved by this panel.
  std::string savedFile = "none";
  int savedBytes = 0;

  void OnStart() override {
    // Must run before Save, which dereferences the texture created here.
    PaintPicture();
    Save();
  }
  // Builds the whole list anew from the manager's devices each time, so a controller that comes or
  // goes shows up without any event handling. Without a label or a manager the frame is skipped.
  void OnFrame() override {
    Label* label = devicesLabel.Get();
    ZuInputManager* manager = ZuInputManager::Get();
    if (!label || !manager) return;
    // Indexed by player slot. Only the first two slots have keys, and the i < 2 test below keeps
    // the empty entries from being read.
    static const char* kKeys[] = {"arrow keys, right Ctrl, /", "W A S D, space, N", "", ""};
    std::string text;
    const Input& input = GetWorld().input();
    for (size_t i = 0; i < manager->_devices.size(); ++i) {
      const ZuInputDevice& d = *manager->_devices[i];
      text.append("Player ").append(std::to_string(i + 1)).append(": ");
      // A controller takes precedence over the keyboard text. With an id of 0 or more, slot 0
      // shows the controller's name; with a negative id it shows its keys, while slot 2 would read
      // "Player 3: no controller".
      if (d._engineGamepadID >= 0)
        text.append("<color=#FFD58C>").append(input.ControllerName(d._engineGamepadID)).append("</color>");
      else if (i < 2)
        text.append(kKeys[i]);
      else
        text.append("no controller");
      text.append("\n");
    }
    label->text = text;
  }
 private:
  // A sunset: a warm sky from bottom to top, a sun, a hill in the alpha mask's shape, inverted stars.
  void PaintPicture() {
    // Later steps paint over earlier ones, so the sky, which covers every pixel, has to come
    // first.
    m_picture = std::make_shared<Texture>(24, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        // Dividing by 23, the last row's index, makes t exactly 0 in row 0 and 1 in row 23, so
        // both end colours appear unmixed.
        const float t = float(y) / 23.f;
        m_picture->SetPixel(x, y, glm::mix(glm::vec4(0.96f, 0.55f, 0.25f, 1), glm::vec4(0.35f, 0.20f, 0.40f, 1), t));
      }
    Tex2DExtension::SetPixelsWithinRadius(*m_picture, 15, 10, 4, {1.0f, 0.86f, 0.45f, 1});
    auto hill = std::make_shared<Texture>(24, 24);
    // The hill's texture starts fully transparent but already in the hill's colour; the loop below
    // then makes the pixels under the curve opaque.
    Tex2DExtension::Fill(*hill, {0.30f, 0.42f, 0.22f, 0});
    // The edge is a sine wave around row 6 with a height of 3. At x = 0 the limit is 6, so rows 0
    // to 5 are filled; at x = 4 it is 6 + 3 * sin(1.4), about 8.96, so rows 0 to 8 are.
    for (int x = 0; x < 24; ++x)
      for (int y = 0; y < 24; ++y)
        if (float(y) < 6 + 3 * std::sin(float(x) * 0.35f)) hill->SetPixel(x, y, {0.30f, 0.42f, 0.22f, 1});
    // The hill is passed both as the source of colour and as the mask, so its own alpha decides
    // where it covers the sky.
    Tex2DExtension::SetPixelsFromTextureWithAlphaMask(*m_picture, *hill, *hill, 1, false);
    m_picture->Apply();
    // Shown through a raw image, whose rows run from the top.
    std::vector<uint8_t> rgba;
    // Walks the rows downwards from 23 to 0 to turn the picture over. Row y starts at byte (23 -
    // y) * 96, as a row is 24 pixels of 4 bytes, and the whole buffer is 2304 bytes.
    for (int y = m_picture->Height() - 1; y >= 0; --y)
      for (int x = 0; x < m_picture->Width(); ++x) {
        const glm::vec4 c = m_picture->GetPixel(x, y);
        // Pushes red, green, blue and alpha in that order, one byte each.
        for (int k = 0; k < 4; ++k) rgba.push_back(Tex2DExtensionBMP::ChannelToByte(c[k]));
      }
    // The buffer is moved out, so it must not be used after this. Without an image to show it, the
    // texture is still complete and Save can encode it.
    if (RawImage* raw = picture.Get()) raw->SetPixels(m_picture->Width(), m_picture->Height(), std::move(rgba));
  }
  void Save() {
    const std::vector<uint8_t> bytes = Tex2DExtensionBMP::EncodeToBMP(*m_picture);
    const std::filesystem::path path = CacheFolder() / "toolkit_demo.bmp";
    // Binary mode matters on Windows, where text mode would put an extra byte before each byte of
    // value 10 and spoil the image.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // One test covers a file that did not open and a write that failed, since writing to a stream
    // that failed to open leaves it failed. Returning here keeps savedFile, savedBytes and the
    // label as they were.
    if (!out) {
      Log::Warning("the toolkit demo could not write " + path.string());
      return;
    }
    savedFile = path.filename().string();
    savedBytes = int(bytes.size());
    if (Label* l = textureLabel.Get())
      l->text = "Painted with the texture tools and saved as <b>" + savedFile + "</b> (" + std::to_string(savedBytes) +
                " bytes) in the cache folder";
  }
  std::shared_ptr<Texture> m_picture;
};

VELORIA_REGISTER(ToolkitDevicesPanel, Behaviour) {
  type.Field("savedFile", &ToolkitDevicesPanel::savedFile);
  type.Field("savedBytes", &ToolkitDevicesPanel::savedBytes);
}

VELORIA_SCENE("ToolkitDemo") {
  using namespace scene_kit;
  // The controller's Say finds this manager through its static Get, so no reference to it is
  // passed on.
  world.CreateObject("ZuQuickMessageManager").AddComponent<ZuQuickMessageManager>([](ZuQuickMessageManager& m) {
    m.m_quickMessageTemplate = TemplateRef("ZuQuickMessage");
  });
  world.CreateObject("ZuToolTipManager").AddComponent<ZuToolTipManager>([](ZuToolTipManager& m) {
    m.m_toolTipTemplate = TemplateRef("ZuToolTip");
  });

  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectPlacement>().Stretch();
  SceneObject& backdrop = world.CreateObject("Backdrop", &canvas);
  backdrop.AddComponent<RectPlacement>().Stretch();
  backdrop.AddComponent<Image>().color = {0.18f, 0.11f, 0.08f, 1};

  SceneObject& panel = Placed(world, "Panel", canvas, {-190, -10}, {820, 600});
  AddPanel(panel, kPanel, 16);
  SceneObject& title = Placed(world, "Title", panel, {0, -36}, {760, 44}, {0.5f, 1});
  AddLabel(title, "<b>Zu toolkit</b> <color=#ffc266>widgets</color>", 28, TextAlign::Right, kCream);

  // The navigation bar in the top left corner: its own button opens the options below it.
  Label* navCaption = nullptr;
  Button& navButton = AddButton(world, panel, "NavBar", "Menu  \xE2\x96\xBE", {30, -40}, {150, 26}, {0, 1}, &navCaption);
  // The pivot at the middle of the left edge makes x = 30 the distance from the panel's side to
  // the button's edge, whatever the button's width.
  navButton.Placement()->pivot = glm::vec2(0, 0.5f);
  // AddButton has filled navCaption by now; the size of 20 replaces the 19 it gives its captions.
  navCaption->fontSize = 20;
  WarmButton(navButton, {0.78f, 0.42f, 0.20f, 1});
  ZuSimpleNavBar& bar = navButton.Object().AddComponent<ZuSimpleNavBar>([](ZuSimpleNavBar& b) {
    b._navOptionTemplate = TemplateRef("ZuNavOption");
  });

  // Buttons with tooltips.
  SceneObject& tips = Placed(world, "TipsCard", panel, {-195, 40}, {370, 250});
  // This card and the HoldCard below are 370 wide with centres at -195 and 195. They span -380 to
  // -10 and 10 to 380, which leaves a gap of 20 and matches the 760 width of the title and the
  // footer.
  AddPanel(tips, kCard, 12);
  SceneObject& tipsTitle = Placed(world, "TipsTitle", tips, {0, -26}, {340, 30}, {0.5f, 1});
  AddLabel(tipsTitle, "<b>Quick messages & tooltips</b>", 20, TextAlign::Left, kCream);
  // Not bound here: the controller adds the click listeners of this button and of the notepad
  // button in its OnCreate.
  Button& message = AddButton(world, tips, "MessageButton", "Show a message", {0, 30}, {300, 48});
  WarmButton(message, {0.86f, 0.52f, 0.26f, 1});
  message.Object().AddComponent<ZuToolTip>()._text = "Shows a quick message near the bottom of the screen";
  Button& notepadOpen = AddButton(world, tips, "NotepadButton", "Open the notepad", {0, -40}, {300, 48});
  WarmButton(notepadOpen, {0.58f, 0.44f, 0.26f, 1});
  notepadOpen.Object().AddComponent<ZuToolTip>()._text = "Edit a text, then save or cancel";
  SceneObject& notes = Placed(world, "Notes", tips, {0, 24}, {340, 40}, {0.5f, 0});
  Label& notesLabel = AddLabel(notes, "Rest the pointer on a button for its tooltip", 16, TextAlign::Left,
                               {0.95f, 0.84f, 0.70f, 1});

  // The press-and-release button.
  SceneObject& hold = Placed(world, "HoldCard", panel, {195, 40}, {370, 250});
  AddPanel(hold, kCard, 12);
  SceneObject& holdTitle = Placed(world, "HoldTitle", hold, {0, -26}, {340, 30}, {0.5f, 1});
  AddLabel(holdTitle, "<b>Press and release</b>", 20, TextAlign::Left, kCream);
  SceneObject& holdObject = Placed(world, "HoldButton", hold, {0, 10}, {240, 90});
  ZuButton& holdButton = holdObject.AddComponent<ZuButton>();
  WarmButton(holdButton, {0.90f, 0.62f, 0.30f, 1});
  // Half the height of 90, which rounds the ends completely. It has to follow WarmButton, which
  // sets 8.
  holdButton.cornerRadius = 45;
  // AddButton creates a plain Button, so the caption of this ZuButton is put together by hand in
  // the same way: a stretched child with a centred label.
  SceneObject& holdFace = world.CreateObject("HoldButtonLabel", &holdObject);
  holdFace.AddComponent<RectPlacement>().Stretch();
  AddLabel(holdFace, "Hold me", 24, TextAlign::Center, kInk);
  holdObject.AddComponent<ZuToolTip>()._text = "Tells when it goes down and when it comes up";
  SceneObject& holdState = Placed(world, "HoldStatus", hold, {0, 30}, {340, 36}, {0.5f, 0});
  Label& holdStatus = AddLabel(holdState, "Waiting", 20, TextAlign::Center, {1, 0.85f, 0.55f, 1});

  SceneObject& footer = Placed(world, "Footer", panel, {0, 130}, {760, 30}, {0.5f, 0});
  AddLabel(footer, "Open <b>Menu</b> for the navigation bar  \xC2\xB7  messages stay longer the longer they are", 16,
           TextAlign::Center, {0.92f, 0.80f, 0.66f, 1});

  // The players' input devices and a picture made with the texture tools.
  SceneObject& devices = Placed(world, "DevicesPanel", canvas, {-40, -10}, {360, 600}, {1, 0.5f});
  devices.GetComponent<RectPlacement>()->pivot = glm::vec2(1, 0.5f);
  AddPanel(devices, {0.26f, 0.17f, 0.13f, 0.97f}, 16);
  SceneObject& devicesTitle = Placed(world, "DevicesTitle", devices, {0, -36}, {320, 40}, {0.5f, 1});
  AddLabel(devicesTitle, "<b>Input devices & textures</b>", 20, TextAlign::Left, kCream);
  SceneObject& devicesContent = world.CreateObject("DevicesContent", &devices);
  // Stretch comes first and the margins are set on top of it. The content is 40 narrower and 100
  // shorter than the 360 by 600 panel, so 320 by 500, and the shift of 30 down leaves 80 free at
  // the top for the title and 20 at the bottom.
  devicesContent.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.Stretch();
    p.sizeDelta = {-40, -100};
    p.anchoredPosition = {0, -30};
  });
  world.CreateObject("ZuInputManager").AddComponent<ZuInputManager>();
  SceneObject& playersTitle = Placed(world, "PlayersTitle", devicesContent, {0, 0}, {320, 28}, {0.5f, 1});
  AddLabel(playersTitle, "Players", 18, TextAlign::Left, {1, 0.85f, 0.55f, 1});
  SceneObject& players = Placed(world, "PlayersList", devicesContent, {0, -34}, {320, 120}, {0.5f, 1});
  Label& playersLabel = AddLabel(players, "", 17, TextAlign::Left, kCream);
  // AddLabel centres text vertically. Aligning the list to the top keeps the first player's line
  // in place however many lines follow.
  playersLabel.verticalAlignment = VerticalAlign::Top;
  SceneObject& pictureTitle = Placed(world, "PictureTitle", devicesContent, {0, -176}, {320, 28}, {0.5f, 1});
  AddLabel(pictureTitle, "Texture tools", 18, TextAlign::Left, {1, 0.85f, 0.55f, 1});
  SceneObject& picture = Placed(world, "Picture", devicesContent, {0, -212}, {240, 240}, {0.5f, 1});
  SceneObject& pictureNote = Placed(world, "PictureNote", devicesContent, {0, 0}, {320, 60}, {0.5f, 0});
  Label& pictureLabel = AddLabel(pictureNote, "", 15, TextAlign::Left, {0.95f, 0.84f, 0.70f, 1});
  devices.AddComponent<ToolkitDevicesPanel>([&](ToolkitDevicesPanel& p) {
    p.devicesLabel = Ref<Label>(playersLabel);
    p.textureLabel = Ref<Label>(pictureLabel);
    // The RawImage is added while the panel is being set up, so the reference is filled before
    // OnStart paints into it.
    p.picture = Ref<RawImage>(picture.AddComponent<RawImage>());
  });

  // The intro splash on top of everything until it is closed.
  SceneObject& splashRoot = world.CreateObject("IntroSplash");
  splashRoot.AddComponent<Canvas>().sortOrder = 200;
  // Placed on the splash's root, above both the dim layer and the card in the hierarchy, so one
  // alpha value applies to the two together.
  AlphaGroup& splashGroup = splashRoot.AddComponent<AlphaGroup>();
  SceneObject& dim = world.CreateObject("SplashDim", &splashRoot);
  dim.AddComponent<RectPlacement>().Stretch();
  dim.AddComponent<Image>().color = {0.08f, 0.05f, 0.03f, 0.75f};
  SceneObject& card = Placed(world, "SplashCard", splashRoot, {0, 0}, {520, 300});
  AddPanel(card, kCream, 18);
  Button& logo = AddButton(world, card, "SplashLogo", "<b>Zu</b>", {0, 40}, {120, 120});
  WarmButton(logo, {0.86f, 0.52f, 0.26f, 1});
  // Half of the 120 by 120 size, which turns the square button into a circle.
  logo.cornerRadius = 60;
  SceneObject& splashText = Placed(world, "SplashText", card, {0, -50}, {480, 40});
  AddLabel(splashText, "made with the Zu toolkit", 22, TextAlign::Center, kInk);
  Button& close = AddButton(world, card, "SplashClose", "Close", {0, 40}, {140, 44}, {0.5f, 0});
  WarmButton(close, {0.42f, 0.30f, 0.22f, 1});
  splashRoot.AddComponent<ZuIntroSplash>([&](ZuIntroSplash& s) {
    s.m_closeButton = Ref<Button>(close);
    s.m_logoButton = Ref<Button>(logo);
    s.m_canvasGroup = Ref<AlphaGroup>(splashGroup);
  });

  // Comes last because its initialiser refers to widgets from all the sections above, and OnCreate
  // attaches listeners to them.
  world.CreateObject("ToolkitDemo").AddComponent<ToolkitDemoController>([&](ToolkitDemoController& c) {
    c.navBar = Ref<ZuSimpleNavBar>(bar);
    c.holdButton = Ref<ZuButton>(holdButton);
    c.holdStatus = Ref<Label>(holdStatus);
    c.notepadButton = Ref<Button>(notepadOpen);
    c.messageButton = Ref<Button>(message);
    c.notes = Ref<Label>(notesLabel);
  });
}

}  // namespace veloria
