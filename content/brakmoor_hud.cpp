// Builds the Brakmoor survival HUD: a scaled root under the "HUD" canvas holding the hurt vignette, the look area,
// the move stick, the vitals, the coin count, the help line and the thumb arc of round icon buttons; a second
// canvas for the death panel; and the world-space crosshair.
#include "content/brakmoor_hud.h"

#include <algorithm>
#include <string>

#include "content/hud_icons.h"
#include "platform/core/registry.h"
#include "platform/render/markers.h"
#include "platform/ui/rect_placement.h"
#include "platform/ui/ui_system.h"

namespace veloria {

void HudInputClick::OnFrame() {
  if (inputButton.empty() || !GetWorld().input().GetButtonDown(inputButton)) return;
  for (const Ref<TouchControl>& control : ignoreWhileHeld)
    if (const TouchControl* c = control.Get(); c && c->IsHeld()) return;
  if (Button* b = button.Get(); b && b->IsInteractable()) b->Click();
}

VELORIA_REGISTER(HudInputClick, Behaviour) {
  type.Field("button", &HudInputClick::button);
  type.Field("inputButton", &HudInputClick::inputButton);
}

void HudScaler::Fit() {
  SceneObject* r = root.Get();
  RectPlacement* placement = r ? r->GetComponent<RectPlacement>() : nullptr;
  if (!placement || referenceHeight <= 0) return;
  const UiSystem* ui = GetWorld().Services().ui;
  const glm::vec2 screen = ui ? ui->ScreenSize() : glm::vec2(1280, 720);
  if (screen.x <= 0 || screen.y <= 0) return;
  const float scale = screen.y / referenceHeight;
  if (scale != m_scale) {
    if (!m_collected) {
      m_collected = true;
      Collect(*r);
    }
    for (auto& [label, size] : m_fontSizes)
      if (Label* l = label.Get()) l->fontSize = size * scale;
    m_scale = scale;
  }
  placement->anchorMin = placement->anchorMax = placement->pivot = glm::vec2(0.5f);
  placement->anchoredPosition = glm::vec2(0);
  placement->sizeDelta = screen / scale;
  r->transform().localScale = glm::vec3(scale, scale, 1);
}

void HudScaler::Collect(const SceneObject& object) {
  for (Label* l : object.GetComponents<Label>()) m_fontSizes.emplace_back(Ref<Label>(l), l->fontSize);
  for (const auto& child : object.Children()) Collect(*child);
}

VELORIA_REGISTER(HudScaler, Behaviour) {
  type.Field("referenceHeight", &HudScaler::referenceHeight);
  type.Field("root", &HudScaler::root);
  type.Op("Fit", &HudScaler::Fit);
}

void ShowHudControl(SceneObject& control, bool shown) {
  control.transform().localScale = shown ? glm::vec3(1) : glm::vec3(0);
}

namespace {

// The HUD's colours: dark translucent faces with a cream rim, a warm orange when pressed.
constexpr glm::vec4 kFace{0.10f, 0.07f, 0.05f, 0.46f};
constexpr glm::vec4 kFaceHover{0.20f, 0.14f, 0.09f, 0.58f};
constexpr glm::vec4 kFacePressed{0.96f, 0.58f, 0.24f, 0.78f};
constexpr glm::vec4 kFaceDisabled{0.25f, 0.23f, 0.22f, 0.32f};
constexpr glm::vec4 kRim{1.00f, 0.92f, 0.78f, 0.72f};
constexpr glm::vec4 kCream{1.00f, 0.95f, 0.86f, 1.00f};
constexpr glm::vec4 kPanel{0.10f, 0.07f, 0.05f, 0.42f};
// Large enough that every face rounds to a full circle (the drawer limits rounding to half the side).
constexpr float kRound = 10000;

// A child centred at an offset from an anchor point of its parent.
SceneObject& Centred(World& world, const std::string& name, SceneObject& parent, glm::vec2 anchor, glm::vec2 offset,
                     glm::vec2 size) {
  SceneObject& o = world.CreateObject(name, &parent);
  o.AddComponent<RectPlacement>([&](RectPlacement& p) {
    p.anchorMin = p.anchorMax = anchor;
    p.pivot = glm::vec2(0.5f);
    p.anchoredPosition = offset;
    p.sizeDelta = size;
  });
  return o;
}

// A child filling its parent less an inset on every side.
SceneObject& Inset(World& world, const std::string& name, SceneObject& parent, float inset) {
  SceneObject& o = world.CreateObject(name, &parent);
  o.AddComponent<RectPlacement>([&](RectPlacement& p) {
    p.Stretch();
    p.sizeDelta = glm::vec2(-2 * inset);
  });
  return o;
}

// An icon over its parent, `share` of its size, that the pointer passes through.
Image& AddIcon(World& world, SceneObject& parent, HudIcon icon, float share) {
  SceneObject& o = world.CreateObject("Icon", &parent);
  o.AddComponent<RectPlacement>([&](RectPlacement& p) {
    p.anchorMin = glm::vec2(0.5f - share * 0.5f);
    p.anchorMax = glm::vec2(0.5f + share * 0.5f);
    p.sizeDelta = glm::vec2(0);
  });
  return o.AddComponent<Image>([&](Image& i) {
    i.sprite = HudIconSprite(icon);
    i.preserveAspect = true;
    i.pointerTarget = false;
  });
}

// A round button with an icon, pressed by the pointer, a finger or its input button.
Button& IconButton(World& world, SceneObject& root, const std::string& name, glm::vec2 offset, float diameter,
                   HudIcon icon, const std::string& inputButton) {
  SceneObject& o = Centred(world, name, root, {1, 0}, offset, glm::vec2(diameter));
  Button& b = o.AddComponent<Button>([](Button& b) {
    b.normalColor = kFace;
    b.hoverColor = kFaceHover;
    b.pressedColor = kFacePressed;
    b.disabledColor = kFaceDisabled;
    b.cornerRadius = kRound;
  });
  o.AddComponent<Outline>([](Outline& l) {
    l.color = kRim;
    l.distance = {2.5f, 2.5f};
  });
  AddIcon(world, o, icon, 0.6f);
  o.AddComponent<HudInputClick>([&](HudInputClick& c) {
    c.button = Ref<Button>(b);
    c.inputButton = inputButton;
  });
  return b;
}

// A round touch button that holds an input button, with an icon.
TouchButton& IconTouchButton(World& world, SceneObject& root, const std::string& name, glm::vec2 anchor,
                             glm::vec2 offset, float diameter, HudIcon icon, const std::string& inputButton) {
  SceneObject& o = Centred(world, name, root, anchor, offset, glm::vec2(diameter));
  TouchButton& t = o.AddComponent<TouchButton>([&](TouchButton& t) {
    t.buttonName = inputButton;
    t.color = kFace;
    t.pressedColor = kFacePressed;
    t.ringColor = kRim;
  });
  AddIcon(world, o, icon, 0.6f);
  return t;
}

// A row of the vitals panel: an icon and a bar; returns the bar's fill.
Image& VitalRow(World& world, SceneObject& panel, const std::string& name, int row, HudIcon icon, glm::vec4 color) {
  const float y = -22.f - 30.f * float(row);
  AddIcon(world, Centred(world, name + "Icon", panel, {0, 1}, {26, y}, {28, 28}), icon, 1.f);
  SceneObject& back = Centred(world, name + "Back", panel, {0, 1}, {52 + 106, y}, {212, 16});
  back.AddComponent<Image>([](Image& i) {
    i.color = {0.04f, 0.03f, 0.02f, 0.55f};
    i.cornerRadius = 8;
    i.pointerTarget = false;
  });
  return Inset(world, name, back, 2.5f).AddComponent<Image>([&](Image& i) {
    i.color = color;
    i.cornerRadius = 5.5f;
    i.fillAmount = 1;
    i.pointerTarget = false;
  });
}

// A canvas whose content lives under a "Root" that HudScaler fits to the screen.
SceneObject& ScaledCanvas(World& world, const std::string& name, int sortOrder) {
  SceneObject& canvas = world.CreateObject(name);
  canvas.AddComponent<Canvas>([&](Canvas& c) { c.sortOrder = sortOrder; });
  SceneObject& root = world.CreateObject("Root", &canvas);
  root.AddComponent<RectPlacement>();
  canvas.AddComponent<HudScaler>([&](HudScaler& s) {
    s.root = Ref<SceneObject>(root);
    s.Fit();
  });
  return canvas;
}

SceneObject& RootOf(SceneObject& canvas) {
  for (const auto& child : canvas.Children())
    if (child->name == "Root") return *child;
  return canvas;
}

void BuildDiePanel(World& world, BrakmoorHud& hud) {
  SceneObject& canvas = ScaledCanvas(world, "DieCanvas", 20);
  SceneObject& root = RootOf(canvas);
  Inset(world, "Shade", root, 0).AddComponent<Image>([](Image& i) { i.color = {0.07f, 0.02f, 0.02f, 0.76f}; });
  SceneObject& title = Centred(world, "DiedText", root, {0.5f, 0.5f}, {0, 60}, {800, 110});
  title.AddComponent<Label>([](Label& l) {
    l.text = "<b>You died</b>";
    l.fontSize = 72;
    l.color = {0.96f, 0.42f, 0.32f, 1};
    l.alignment = TextAlign::Center;
    l.verticalAlignment = VerticalAlign::Middle;
    l.wrap = false;
  });
  title.AddComponent<Outline>([](Outline& o) {
    o.color = {0, 0, 0, 0.7f};
    o.distance = {2, 2};
  });
  SceneObject& restart = Centred(world, "RestartButton", root, {0.5f, 0.5f}, {0, -70}, {240, 68});
  Button& b = restart.AddComponent<Button>([](Button& b) {
    b.normalColor = {0.86f, 0.50f, 0.20f, 0.95f};
    b.hoverColor = {0.95f, 0.60f, 0.28f, 1};
    b.pressedColor = {0.70f, 0.38f, 0.14f, 1};
    b.cornerRadius = 34;
  });
  restart.AddComponent<Outline>([](Outline& o) {
    o.color = kRim;
    o.distance = {2, 2};
  });
  Inset(world, "RestartLabel", restart, 0).AddComponent<Label>([](Label& l) {
    l.text = "<b>Restart</b>";
    l.fontSize = 28;
    l.color = kCream;
    l.alignment = TextAlign::Center;
    l.verticalAlignment = VerticalAlign::Middle;
    l.wrap = false;
  });
  hud.dieCanvas = Ref<SceneObject>(canvas);
  hud.restartButton = Ref<Button>(b);
  canvas.SetActive(false);
}

}  // namespace

BrakmoorHud BuildBrakmoorHud(World& world) {
  BrakmoorHud hud;
  SceneObject& canvas = ScaledCanvas(world, "HUD", 0);
  SceneObject& root = RootOf(canvas);
  hud.canvas = Ref<SceneObject>(canvas);

  // Under everything else: the hurt vignette, then the look area, so buttons and the stick take their presses.
  hud.bloodOverlay = Ref<Image>(Inset(world, "BloodOverlay", root, 0).AddComponent<Image>([](Image& i) {
    i.sprite = BloodVignetteSprite();
    i.pointerTarget = false;
  }));
  hud.bloodOverlay->SetEnabled(false);

  SceneObject& look = world.CreateObject("LookArea", &root);
  look.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.anchorMin = {0.5f, 0};
    p.anchorMax = {1, 1};
    p.sizeDelta = glm::vec2(0);
  });
  look.AddComponent<TouchLookArea>();
  hud.lookArea = Ref<SceneObject>(look);

  SceneObject& stick = Centred(world, "MoveStick", root, {0, 0}, {175, 175}, {230, 230});
  stick.AddComponent<TouchStick>([](TouchStick& s) {
    s.baseColor = {0.10f, 0.07f, 0.05f, 0.34f};
    s.ringColor = kRim;
    s.knobColor = {1.f, 0.82f, 0.56f, 0.78f};
  });
  hud.moveStick = Ref<SceneObject>(stick);

  // Vitals, top left.
  SceneObject& vitals = Centred(world, "Vitals", root, {0, 1}, {16 + 140, -16 - 68}, {280, 136});
  vitals.AddComponent<Image>([](Image& i) {
    i.color = kPanel;
    i.cornerRadius = 14;
    i.pointerTarget = false;
  });
  hud.healthBar = Ref<Image>(VitalRow(world, vitals, "HealthBar", 0, HudIcon::Heart, {0.90f, 0.22f, 0.20f, 1}));
  hud.hungerBar = Ref<Image>(VitalRow(world, vitals, "HungerBar", 1, HudIcon::Drumstick, {0.97f, 0.58f, 0.18f, 1}));
  hud.thirstBar = Ref<Image>(VitalRow(world, vitals, "ThirstBar", 2, HudIcon::Droplet, {0.30f, 0.62f, 0.97f, 1}));
  hud.sleepBar = Ref<Image>(VitalRow(world, vitals, "SleepBar", 3, HudIcon::Moon, {0.62f, 0.44f, 0.94f, 1}));

  // Coins, top right.
  SceneObject& coins = Centred(world, "Coins", root, {1, 1}, {-16 - 75, -16 - 26}, {150, 52});
  coins.AddComponent<Image>([](Image& i) {
    i.color = kPanel;
    i.cornerRadius = 26;
    i.pointerTarget = false;
  });
  AddIcon(world, Centred(world, "CoinIcon", coins, {0, 0.5f}, {28, 0}, {38, 38}), HudIcon::Coin, 1.f);
  SceneObject& coinText = Centred(world, "GoldCoinsStatusText", coins, {0, 0.5f}, {52 + 40, 0}, {80, 44});
  hud.coinLabel = Ref<Label>(coinText.AddComponent<Label>([](Label& l) {
    l.text = "0";
    l.fontSize = 28;
    l.color = {1.f, 0.88f, 0.56f, 1};
    l.alignment = TextAlign::Right;
    l.verticalAlignment = VerticalAlign::Middle;
    l.wrap = false;
  }));
  coinText.AddComponent<Outline>([](Outline& o) { o.color = {0.2f, 0.1f, 0.02f, 0.6f}; });

  // The keyboard help line, bottom left under the stick.
  SceneObject& hint = world.CreateObject("KeyboardHint", &root);
  hint.AddComponent<RectPlacement>().Place({0, 0}, {14, 8}, {1000, 22});
  hud.hint = Ref<Label>(hint.AddComponent<Label>([](Label& l) {
    l.text = "WASD move · hold right mouse to look · Space jump · Shift sprint · Q aim · "
             "left mouse attack/fire · E hand · C camera";
    l.fontSize = 14;
    l.color = {1.f, 0.96f, 0.88f, 0.78f};
    l.verticalAlignment = VerticalAlign::Middle;
    l.wrap = false;
  }));
  hint.AddComponent<Outline>([](Outline& o) { o.color = {0, 0, 0, 0.45f}; });

  // The thumb arc, bottom right: the sword in the corner, the other buttons around it.
  hud.attackButton = Ref<Button>(IconButton(world, root, "AttackButton", {-132, 132}, 144, HudIcon::Sword, "Fire1"));
  hud.aimButton = Ref<Button>(IconButton(world, root, "Aim", {-310, 112}, 98, HudIcon::Bow, "Aim"));
  hud.sprintButton = Ref<Button>(IconButton(world, root, "SprintButton", {-258, 262}, 90, HudIcon::Runner, "Sprint"));
  TouchButton& jump = IconTouchButton(world, root, "JumpButton", {1, 0}, {-120, 318}, 98, HudIcon::Jump, "Jump");
  hud.jumpButton = Ref<SceneObject>(jump.Object());
  hud.handButton = Ref<Button>(IconButton(world, root, "Hand", {-452, 150}, 96, HudIcon::Hand, "Interact"));
  hud.cameraButton = Ref<Button>(IconButton(world, root, "CameraButton", {-300, 392}, 70, HudIcon::Camera, "Camera"));
  ShowHudControl(hud.handButton->Object(), false);

  // The bow's fire controls, one for each thumb, shown while aiming.
  TouchButton& fireA = IconTouchButton(world, root, "FireA", {0, 0}, {130, 410}, 108, HudIcon::Target, "Fire1");
  TouchButton& fireB = IconTouchButton(world, root, "FireB", {1, 0}, {-110, 480}, 108, HudIcon::Target, "Fire1");
  hud.fireA = Ref<SceneObject>(fireA.Object());
  hud.fireB = Ref<SceneObject>(fireB.Object());
  // Their Fire1 is the bow's: it does not also swing the sword.
  if (HudInputClick* attack = hud.attackButton->GetComponent<HudInputClick>())
    attack->ignoreWhileHeld = {Ref<TouchControl>(fireA), Ref<TouchControl>(fireB)};
  fireA.Object().SetActive(false);
  fireB.Object().SetActive(false);

  BuildDiePanel(world, hud);

  // The aim mark in the world: a ring and a dot over where the bow's ray hits, hidden until aiming.
  SceneObject& mark = world.CreateObject("CrossHair");
  mark.AddComponent<Crosshair>([](Crosshair& c) {
    c.style = CrosshairStyle::Circle;
    c.anchor = CrosshairAnchor::ObjectPosition;
    c.color = {1.f, 0.93f, 0.80f, 0.95f};
    c.size = 26;
    c.thickness = 2.5f;
  });
  mark.AddComponent<Crosshair>([](Crosshair& c) {
    c.style = CrosshairStyle::Dot;
    c.anchor = CrosshairAnchor::ObjectPosition;
    c.color = {1.f, 0.62f, 0.30f, 1};
    c.size = 6;
  });
  mark.transform().localScale = glm::vec3(0);
  hud.crosshair = Ref<SceneObject>(mark);
  return hud;
}

}  // namespace veloria
