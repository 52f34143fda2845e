// Builds Brakmoor's item windows and camp controls under the HUD's scaled root, in the HUD's look: warm dark
// translucent panels with a cream rim, round icon buttons on discs, cream text. Sizes are in the root's 1280x720
// layout units; HudScaler scales them (and the labels' font sizes) with the screen.
#include "content/brakmoor_windows.h"

#include <algorithm>
#include <string>

#include "content/brakmoor_hud.h"
#include "content/survivor_model.h"
#include "content/window_icons.h"
#include "platform/anim/clip_builder.h"
#include "platform/core/registry.h"
#include "platform/ui/rect_placement.h"

namespace veloria {

void HudFitToText::Fit() {
  RectPlacement* placement = GetComponent<RectPlacement>();
  const Label* measured = label ? label.Get() : GetComponent<Label>();
  if (!placement || !measured) return;
  // Labels are drawn at their font size in screen pixels while rects are scaled by every parent's scale, so the
  // text's size is brought back into the parent's units before it sizes the rect.
  float scale = 1;
  for (const SceneObject* o = Object().Parent(); o; o = o->Parent()) scale *= o->transform().localScale.y;
  if (scale <= 0) return;
  placement->sizeDelta = measured->PreferredSize() / scale + padding;
}

VELORIA_REGISTER(HudFitToText, Behaviour) {
  type.Field("label", &HudFitToText::label);
  type.Field("padding", &HudFitToText::padding);
  type.Op("Fit", &HudFitToText::Fit);
}

SceneObject* FindHudRoot(SceneObject& hudCanvas) {
  for (const auto& child : hudCanvas.Children())
    if (child->name == "Root") return child.get();
  return nullptr;
}

std::shared_ptr<AnimationClip> SleepFadeClip() {
  return ClipBuilder("sleep_anim", 3, ClipWrap::Hold)
      .Curve("", "RawImage", "color", 3, {{0, 0}, {0.6f, 1}, {2.2f, 1}, {3, 0}})
      .Build();
}

namespace {

// Each outfit's swatch: its main cloth colour over a band of its second colour.
struct Swatch {
  glm::vec4 main, accent;
};
constexpr glm::vec4 kLeather{0.45f, 0.30f, 0.18f, 1}, kWhiteCloth{0.95f, 0.93f, 0.88f, 1},
    kGoldCloth{0.95f, 0.76f, 0.28f, 1}, kRedWool{0.78f, 0.16f, 0.16f, 1}, kSteel{0.68f, 0.70f, 0.75f, 1},
    kVioletCloth{0.44f, 0.30f, 0.76f, 1};
constexpr Swatch kSwatches[kSurvivorOutfitCount] = {
    {kVioletCloth, kLeather},                                   // A violet traveller
    {{0.72f, 0.62f, 0.90f, 1}, {0.92f, 0.56f, 0.68f, 1}},       // B lavender gown, pink sash
    {{0.40f, 0.58f, 0.28f, 1}, kLeather},                       // C wayfarer
    {{0.34f, 0.42f, 0.58f, 1}, {0.88f, 0.84f, 0.72f, 1}},       // D hooded cloak over linen
    {{0.18f, 0.38f, 0.20f, 1}, kLeather},                       // E ranger
    {kRedWool, kWhiteCloth},                                    // F winter coat, fur trim
    {kSteel, kVioletCloth},                                     // G knight, violet tabard
    {kWhiteCloth, {0.16f, 0.22f, 0.46f, 1}},                    // H sailor, navy collar
    {{0.98f, 0.82f, 0.25f, 1}, kWhiteCloth},                    // I summer dress
    {{0.28f, 0.50f, 0.30f, 1}, {0.50f, 0.34f, 0.20f, 1}},       // J tavern maid
    {{0.52f, 0.34f, 0.20f, 1}, {0.90f, 0.85f, 0.72f, 1}},       // K hunter
    {{0.14f, 0.16f, 0.40f, 1}, kGoldCloth},                     // L mage robe
    {{0.86f, 0.74f, 0.52f, 1}, {0.76f, 0.38f, 0.24f, 1}},       // M desert nomad
    {{0.80f, 0.22f, 0.18f, 1}, {0.22f, 0.38f, 0.70f, 1}},       // N fisher
    {{0.12f, 0.60f, 0.60f, 1}, kGoldCloth},                     // O festival dancer
    {{0.38f, 0.24f, 0.14f, 1}, kSteel},                         // P leather armour
    {{0.50f, 0.10f, 0.18f, 1}, kGoldCloth},                     // Q noble rider
    {{0.40f, 0.52f, 0.22f, 1}, {0.36f, 0.24f, 0.14f, 1}},       // R forest druid
    {{0.88f, 0.90f, 0.94f, 1}, {0.30f, 0.45f, 0.75f, 1}},       // S snow parka
    {{0.12f, 0.11f, 0.13f, 1}, kRedWool},                       // T pirate
    {kGoldCloth, kWhiteCloth},                                  // U royal gown
};

// The HUD's colours: dark translucent faces with a cream rim, a warm orange when pressed.
constexpr glm::vec4 kFace{0.10f, 0.07f, 0.05f, 0.46f};
constexpr glm::vec4 kFaceHover{0.20f, 0.14f, 0.09f, 0.58f};
constexpr glm::vec4 kFacePressed{0.96f, 0.58f, 0.24f, 0.78f};
constexpr glm::vec4 kFaceDisabled{0.25f, 0.23f, 0.22f, 0.32f};
constexpr glm::vec4 kRim{1.00f, 0.92f, 0.78f, 0.72f};
constexpr glm::vec4 kCream{1.00f, 0.95f, 0.86f, 1.00f};
constexpr glm::vec4 kPanel{0.10f, 0.07f, 0.05f, 0.42f};
// The windows: a deeper, more opaque face so text reads over a bright meadow, and darker wells inside.
constexpr glm::vec4 kWindow{0.13f, 0.09f, 0.065f, 0.90f};
constexpr glm::vec4 kWindowRim{1.00f, 0.84f, 0.60f, 0.50f};
constexpr glm::vec4 kWell{0.04f, 0.03f, 0.02f, 0.42f};
constexpr glm::vec4 kTitle{1.00f, 0.86f, 0.58f, 1};
constexpr glm::vec4 kSoftText{1.00f, 0.93f, 0.82f, 0.82f};
constexpr glm::vec4 kSlot{0.22f, 0.155f, 0.11f, 0.78f};
constexpr glm::vec4 kSlotHover{0.32f, 0.22f, 0.15f, 0.86f};
constexpr glm::vec4 kEquipped{1.00f, 0.70f, 0.28f, 1};
constexpr float kRound = 10000;  // rounds any face to a full circle or pill

// The windows' frame in root units: centred across, clear of the camera button on the right (its left edge is
// at 945), and between the thumb buttons (whose tops reach 204) and the top of the screen.
constexpr glm::vec2 kWindowSize{596, 480};
constexpr float kWindowCentreY = 462;
constexpr float kTitleHeight = 50;
constexpr float kPad = 16;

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

// A child whose top-left corner sits `at` (x right, y down) from its parent's top-left corner.
SceneObject& At(World& world, const std::string& name, SceneObject& parent, glm::vec2 at, glm::vec2 size) {
  SceneObject& o = world.CreateObject(name, &parent);
  o.AddComponent<RectPlacement>([&](RectPlacement& p) {
    p.anchorMin = p.anchorMax = p.pivot = glm::vec2(0, 1);
    p.anchoredPosition = {at.x, -at.y};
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

Image& Panel(SceneObject& o, glm::vec4 color, float radius) {
  return o.AddComponent<Image>([&](Image& i) {
    i.color = color;
    i.cornerRadius = radius;
  });
}

Image& Picture(SceneObject& o, std::shared_ptr<Sprite> sprite, float alpha = 1) {
  return o.AddComponent<Image>([&](Image& i) {
    i.sprite = std::move(sprite);
    i.color = {1, 1, 1, alpha};
    i.preserveAspect = true;
    i.pointerTarget = false;
  });
}

Label& Text(SceneObject& o, const std::string& text, float size, glm::vec4 color, TextAlign align = TextAlign::Left,
            VerticalAlign vertical = VerticalAlign::Middle, bool wrap = false) {
  return o.AddComponent<Label>([&](Label& l) {
    l.text = text;
    l.fontSize = size;
    l.color = color;
    l.alignment = align;
    l.verticalAlignment = vertical;
    l.wrap = wrap;
  });
}

void Shadowed(SceneObject& o, float alpha = 0.55f) {
  o.AddComponent<Outline>([&](Outline& l) { l.color = {0.12f, 0.06f, 0.02f, alpha}; });
}

void Rimmed(SceneObject& o, glm::vec4 color, float width) {
  o.AddComponent<Outline>([&](Outline& l) {
    l.color = color;
    l.distance = glm::vec2(width);
  });
}

Button& AddButton(SceneObject& o, glm::vec4 face, glm::vec4 hover, glm::vec4 pressed, float radius) {
  return o.AddComponent<Button>([&](Button& b) {
    b.normalColor = face;
    b.hoverColor = hover;
    b.pressedColor = pressed;
    b.disabledColor = kFaceDisabled;
    b.cornerRadius = radius;
  });
}

void ClickedBy(SceneObject& o, Button& button, const std::string& inputButton) {
  o.AddComponent<HudInputClick>([&](HudInputClick& c) {
    c.button = Ref<Button>(button);
    c.inputButton = inputButton;
  });
}

// A round HUD button with an icon, as the HUD's own (a dark disc, a cream rim), clicked by an input button.
Button& RoundButton(World& world, SceneObject& root, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                    float diameter, std::shared_ptr<Sprite> icon, const std::string& inputButton) {
  SceneObject& o = Centred(world, name, root, anchor, offset, glm::vec2(diameter));
  Button& b = AddButton(o, kFace, kFaceHover, kFacePressed, kRound);
  Rimmed(o, kRim, 2.5f);
  const float share = 0.6f;
  SceneObject& i = world.CreateObject("Icon", &o);
  i.AddComponent<RectPlacement>([&](RectPlacement& p) {
    p.anchorMin = glm::vec2(0.5f - share * 0.5f);
    p.anchorMax = glm::vec2(0.5f + share * 0.5f);
    p.sizeDelta = glm::vec2(0);
  });
  Picture(i, std::move(icon));
  if (!inputButton.empty()) ClickedBy(o, b, inputButton);
  return b;
}

// A pill button with a bold caption.
Button& TextButton(World& world, SceneObject& parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                   const std::string& caption, glm::vec4 face) {
  SceneObject& o = At(world, name, parent, at, size);
  const glm::vec4 hover = glm::vec4(glm::min(glm::vec3(face) * 1.18f, glm::vec3(1)), 1);
  const glm::vec4 pressed = glm::vec4(glm::vec3(face) * 0.78f, 1);
  Button& b = AddButton(o, face, hover, pressed, size.y * 0.5f);
  Rimmed(o, {1, 0.93f, 0.8f, 0.55f}, 1.5f);
  SceneObject& l = Inset(world, "Label", o, 0);
  Text(l, "<b>" + caption + "</b>", 17, kCream, TextAlign::Center);
  Shadowed(l, 0.5f);
  return b;
}

// A window's frame: the panel, a title bar with an icon and a title, and a round close button clicked by "Cancel".
struct Frame {
  SceneObject* window = nullptr;
  Label* title = nullptr;
  Button* close = nullptr;
};

Frame WindowFrame(World& world, SceneObject& root, const std::string& name, const std::string& title,
                  std::shared_ptr<Sprite> icon, float height = kWindowSize.y) {
  Frame f;
  SceneObject& w = Centred(world, name, root, {0.5f, 0}, {0, kWindowCentreY}, {kWindowSize.x, height});
  Panel(w, kWindow, 18);
  Rimmed(w, kWindowRim, 2);
  // A slightly lighter band behind the title, and a thin rule under it.
  SceneObject& band = At(world, "TitleBar", w, {0, 0}, {kWindowSize.x, kTitleHeight});
  Panel(band, {1, 0.85f, 0.6f, 0.06f}, 18).pointerTarget = false;
  At(world, "TitleRule", w, {kPad, kTitleHeight}, {kWindowSize.x - 2 * kPad, 1.5f})
      .AddComponent<Image>([](Image& i) {
        i.color = {1, 0.85f, 0.6f, 0.22f};
        i.pointerTarget = false;
      });
  Picture(At(world, "TitleIcon", w, {kPad, 9}, {32, 32}), std::move(icon));
  SceneObject& t = At(world, "Title", w, {kPad + 42, 7}, {300, 36});
  f.title = &Text(t, "<b>" + title + "</b>", 26, kTitle);
  Shadowed(t);
  f.close = &RoundButton(world, w, "CloseButton", {1, 1}, {-kPad - 17, -kTitleHeight * 0.5f}, 34,
                         WindowIconSprite(WindowIcon::Close), "Cancel");
  f.window = &w;
  return f;
}

BrakmoorSlotWidget SlotWidget(World& world, SceneObject& grid, int index, glm::vec2 at, float size) {
  BrakmoorSlotWidget s;
  SceneObject& o = At(world, "Slot" + std::to_string(index), grid, at, glm::vec2(size));
  s.button = Ref<Button>(AddButton(o, kSlot, kSlotHover, kFacePressed, 10));
  // The equipped ring comes first, so the slot behaviour finds it; while it is off the faint rim after it shows.
  Outline& equipped = o.AddComponent<Outline>([](Outline& l) {
    l.color = kEquipped;
    l.distance = {3, 3};
  });
  equipped.SetEnabled(false);
  s.outline = Ref<Outline>(equipped);
  Rimmed(o, {1, 0.88f, 0.7f, 0.16f}, 1);
  SceneObject& icon = Inset(world, "Icon", o, 8);
  s.icon = Ref<Image>(Picture(icon, nullptr));
  icon.SetActive(false);
  SceneObject& q = At(world, "Quantity", o, {4, size - 24}, {size - 9, 22});
  s.quantityText = Ref<Label>(Text(q, "", 16, kCream, TextAlign::Right));
  Shadowed(q, 0.85f);
  return s;
}

void BuildInventory(World& world, SceneObject& root, const BrakmoorWindowsLayout& layout, BrakmoorWindows& out) {
  Frame f = WindowFrame(world, root, "InventoryWindow", "Inventory", WindowIconSprite(WindowIcon::Bag));
  SceneObject& w = *f.window;
  out.inventoryWindow = Ref<SceneObject>(w);
  out.inventoryCloseButton = Ref<Button>(*f.close);

  // The gold-arrow badge, in the title bar left of the close button.
  SceneObject& badge = At(world, "ArrowHeadIcon", w, {kWindowSize.x - kPad - 34 - 12 - 150, 10}, {150, 30});
  Panel(badge, {0.36f, 0.24f, 0.08f, 0.85f}, 15).pointerTarget = false;
  Rimmed(badge, {1, 0.8f, 0.36f, 0.8f}, 1.5f);
  Picture(At(world, "Icon", badge, {8, 3}, {24, 24}), WindowIconSprite(WindowIcon::ArrowHead));
  SceneObject& badgeText = At(world, "Label", badge, {36, 0}, {110, 30});
  Text(badgeText, "<b>Gold arrows</b>", 15, {1, 0.86f, 0.5f, 1});
  badge.SetActive(false);
  out.arrowHeadIcon = Ref<SceneObject>(badge);

  // The grid, five to a row, in a dark well on the left.
  constexpr int kColumns = 5;
  constexpr float kSlotSize = 60, kGap = 6;
  const int count = std::max(0, layout.slotCount);
  const int rows = std::max(1, (count + kColumns - 1) / kColumns);
  const glm::vec2 gridSize{kColumns * kSlotSize + (kColumns - 1) * kGap + 2 * kGap,
                           rows * kSlotSize + (rows - 1) * kGap + 2 * kGap};
  const float top = kTitleHeight + 12;
  SceneObject& grid = At(world, "Grid", w, {kPad, top}, gridSize);
  Panel(grid, kWell, 12);
  for (int i = 0; i < count; ++i) {
    const glm::vec2 at{kGap + float(i % kColumns) * (kSlotSize + kGap), kGap + float(i / kColumns) * (kSlotSize + kGap)};
    out.slots.push_back(SlotWidget(world, grid, i, at, kSlotSize));
  }

  // The detail panel on the right: name, description, stats side by side, and two places for buttons.
  const float detailX = kPad + gridSize.x + 12;
  const glm::vec2 detailSize{kWindowSize.x - detailX - kPad, gridSize.y};
  SceneObject& detail = At(world, "Detail", w, {detailX, top}, detailSize);
  Panel(detail, kWell, 12);
  const float inner = detailSize.x - 24;
  SceneObject& name = At(world, "ItemName", detail, {12, 10}, {inner, 28});
  out.selectedItemName = Ref<Label>(Text(name, "", 21, kTitle));
  Shadowed(name);
  SceneObject& description = At(world, "ItemDescription", detail, {12, 42}, {inner, 66});
  out.selectedItemDescription =
      Ref<Label>(Text(description, "", 15, kSoftText, TextAlign::Left, VerticalAlign::Top, true));
  SceneObject& statNames = At(world, "ItemStatNames", detail, {12, 112}, {inner * 0.6f, 70});
  out.selectedItemStatName =
      Ref<Label>(Text(statNames, "", 15, {1, 0.9f, 0.74f, 0.9f}, TextAlign::Left, VerticalAlign::Top, true));
  SceneObject& statValues = At(world, "ItemStatValues", detail, {12 + inner * 0.6f, 112}, {inner * 0.4f, 70});
  out.selectedItemStatValue =
      Ref<Label>(Text(statValues, "", 15, {0.72f, 0.95f, 0.55f, 1}, TextAlign::Right, VerticalAlign::Top, true));
  Shadowed(statValues, 0.4f);

  const glm::vec2 buttonSize{inner, 36};
  const glm::vec2 upper{12, detailSize.y - 10 - 36 - 6 - 36}, lower{12, detailSize.y - 10 - 36};
  const glm::vec4 green{0.34f, 0.54f, 0.22f, 0.95f}, orange{0.86f, 0.50f, 0.20f, 0.95f},
      slate{0.36f, 0.32f, 0.30f, 0.95f}, brick{0.62f, 0.24f, 0.17f, 0.95f}, gold{0.80f, 0.58f, 0.16f, 0.95f};
  struct Action {
    Ref<Button>* ref;
    const char* object;
    const char* caption;
    glm::vec2 at;
    glm::vec4 face;
  };
  const Action actions[] = {
      {&out.useButton, "UseButton", "Use", upper, green},
      {&out.equipButton, "EquipButton", "Equip", upper, orange},
      {&out.unequipButton, "UnequipButton", "Unequip", upper, slate},
      {&out.dropButton, "DropButton", "Drop", lower, brick},
      {&out.swapCoinsButton, "SwapCoinsButton", "Swap for coin", upper, gold},
      {&out.useGoldArrowButton, "UseGoldArrowButton", "Use gold arrows", lower, gold},
      {&out.unusedGoldArrowButton, "UnusedGoldArrowButton", "Stop gold arrows", lower, slate},
  };
  for (const Action& a : actions) {
    Button& b = TextButton(world, detail, a.object, a.at, buttonSize, a.caption, a.face);
    b.Object().SetActive(false);
    *a.ref = Ref<Button>(b);
  }

  // The outfits: two rows of swatches under the grid, each with its letter.
  const float outfitTop = top + gridSize.y + 10;
  SceneObject& caption = At(world, "OutfitTitle", w, {kPad + 2, outfitTop}, {200, 22});
  Text(caption, "<b>Outfit</b>", 17, kTitle);
  Shadowed(caption);
  constexpr int kPerRow = 11;
  constexpr float kSwatch = 46;
  const float swatchGap = (kWindowSize.x - 2 * kPad - kPerRow * kSwatch) / (kPerRow - 1);
  for (int i = 0; i < kSurvivorOutfitCount; ++i) {
    const std::string letter(1, char('A' + i));
    const glm::vec2 at{kPad + float(i % kPerRow) * (kSwatch + swatchGap),
                       outfitTop + 24 + float(i / kPerRow) * (kSwatch + 5)};
    SceneObject& o = At(world, "ButtonSelectClothes" + letter, w, at, glm::vec2(kSwatch));
    const Swatch& s = kSwatches[i];
    Button& b = AddButton(o, s.main, glm::vec4(glm::min(glm::vec3(s.main) * 1.2f + 0.06f, glm::vec3(1)), 1),
                          kFacePressed, 11);
    Rimmed(o, {1, 0.92f, 0.78f, 0.55f}, 1.5f);
    SceneObject& band = At(world, "Band", o, {5, kSwatch - 13}, {kSwatch - 10, 8});
    Panel(band, s.accent, 4).pointerTarget = false;
    SceneObject& l = At(world, "Letter", o, {0, 2}, {kSwatch, kSwatch - 14});
    Text(l, "<b>" + letter + "</b>", 20, {1, 0.98f, 0.94f, 1}, TextAlign::Center);
    l.AddComponent<Outline>([](Outline& x) {
      x.color = {0.08f, 0.04f, 0.02f, 0.8f};
      x.distance = {1.2f, 1.2f};
    });
    out.outfitButtons.push_back(Ref<Button>(b));
  }
  w.SetActive(false);
}

BrakmoorRecipeWidget RecipeCard(World& world, SceneObject& content, int index, glm::vec2 at, glm::vec2 size,
                                int costs, glm::vec4 tint) {
  BrakmoorRecipeWidget r;
  SceneObject& o = At(world, "Recipe" + std::to_string(index), content, at, size);
  r.backGroundImage = Ref<Image>(Panel(o, tint, 12));
  r.button = Ref<Button>(AddButton(o, {1, 1, 1, 0}, {1, 0.95f, 0.85f, 0.08f}, {1, 0.62f, 0.26f, 0.3f}, 12));
  Rimmed(o, {1, 0.88f, 0.7f, 0.22f}, 1);
  SceneObject& well = At(world, "IconWell", o, {10, (size.y - 58) * 0.5f}, {58, 58});
  Panel(well, {0.04f, 0.03f, 0.02f, 0.4f}, 12).pointerTarget = false;
  r.icon = Ref<Image>(Picture(Inset(world, "Icon", well, 6), nullptr));
  SceneObject& name = At(world, "Name", o, {78, 12}, {size.x - 86, 26});
  r.itemname = Ref<Label>(Text(name, "", 18, kCream));
  Shadowed(name);
  // The costs: an icon for the item and its quantity beside it; hidden until a cost line fills one.
  constexpr float kCostIcon = 26, kCostStep = 48;
  for (int c = 0; c < costs; ++c) {
    SceneObject& cost = At(world, "Cost" + std::to_string(c), o, {78 + c * kCostStep, 46}, glm::vec2(kCostIcon));
    Image& icon = Picture(cost, nullptr);
    SceneObject& q = At(world, "Quantity", cost, {kCostIcon + 1, 0}, {kCostStep - kCostIcon - 1, kCostIcon});
    Text(q, "", 15, kCream);
    Shadowed(q, 0.8f);
    cost.SetActive(false);
    r.resourceCosts.push_back(Ref<Image>(icon));
  }
  return r;
}

BrakmoorRecipeWindow RecipeWindow(World& world, SceneObject& root, const std::string& name, const std::string& title,
                                  WindowIcon icon, int count, int costs, glm::vec4 tint) {
  BrakmoorRecipeWindow out;
  // The cards in two columns inside a view; the window grows with them up to its full height, and the view
  // scrolls when there are more than fit.
  constexpr float kGap = 12, kCardHeight = 84;
  const int rows = (std::max(0, count) + 1) / 2;
  const float contentHeight = rows * kCardHeight + std::max(0, rows - 1) * kGap;
  const float chrome = kTitleHeight + 12 + kPad;
  const float height = std::clamp(chrome + contentHeight, chrome + kCardHeight, kWindowSize.y);
  Frame f = WindowFrame(world, root, name, title, WindowIconSprite(icon), height);
  out.window = Ref<SceneObject>(*f.window);
  out.title = Ref<Label>(*f.title);
  out.closeButton = Ref<Button>(*f.close);
  const glm::vec2 viewSize{kWindowSize.x - 2 * kPad, height - chrome};
  SceneObject& view = At(world, "Recipes", *f.window, {kPad, kTitleHeight + 12}, viewSize);
  SceneObject& content = world.CreateObject("Content", &view);
  content.AddComponent<RectPlacement>();
  const glm::vec2 card{(viewSize.x - kGap) * 0.5f, kCardHeight};
  view.AddComponent<ScrollView>([&](ScrollView& s) {
    s.content = Ref<SceneObject>(content);
    s.contentHeight = contentHeight;
  });
  for (int i = 0; i < count; ++i) {
    const glm::vec2 at{float(i % 2) * (card.x + kGap), float(i / 2) * (kCardHeight + kGap)};
    out.recipes.push_back(RecipeCard(world, content, i, at, card, costs, tint));
  }
  f.window->SetActive(false);
  return out;
}

// A count panel at the top right: an icon and a number, like the HUD's coin count.
Label& CountPanel(World& world, SceneObject& root, const std::string& name, const std::string& labelName,
                  glm::vec2 offset, std::shared_ptr<Sprite> icon, glm::vec4 color) {
  SceneObject& panel = Centred(world, name, root, {1, 1}, offset, {150, 52});
  Panel(panel, kPanel, 26).pointerTarget = false;
  Picture(Centred(world, name + "Icon", panel, {0, 0.5f}, {28, 0}, {38, 38}), std::move(icon));
  SceneObject& text = Centred(world, labelName, panel, {0, 0.5f}, {52 + 40, 0}, {80, 44});
  Label& l = Text(text, "0", 28, color, TextAlign::Right);
  text.AddComponent<Outline>([](Outline& o) { o.color = {0.02f, 0.06f, 0.2f, 0.6f}; });
  return l;
}

void BuildControls(World& world, SceneObject& root, BrakmoorWindows& out) {
  // The blue crystals, under the coin count (which sits 16 from the top, 52 high).
  out.blueCrystalText = Ref<Label>(CountPanel(world, root, "BlueCrystals", "BlueCrystalStatusText",
                                              {-16 - 75, -16 - 52 - 8 - 26}, WindowIconSprite(WindowIcon::Crystal),
                                              {0.62f, 0.86f, 1, 1}));

  // The bag and the hammer in a row left of the coin count.
  out.inventoryButton = Ref<Button>(RoundButton(world, root, "InventoryButton", {1, 1}, {-16 - 150 - 14 - 32, -42}, 64,
                                                WindowIconSprite(WindowIcon::Bag), "Inventory"));
  out.craftButton = Ref<Button>(RoundButton(world, root, "CraftButton", {1, 1}, {-16 - 150 - 14 - 64 - 12 - 32, -42},
                                            64, WindowIconSprite(WindowIcon::Hammer), "Craft"));

  // Buttons that come and go with what she stands at, in a row left of the HUD's hand button (at -452, 150 from the
  // lower right), under the prompt: the building kit's next to the hand, then the campfire, then the bed.
  out.buildingButton = Ref<Button>(RoundButton(world, root, "BuildingButton", {1, 0}, {-566, 150}, 84,
                                               WindowIconSprite(WindowIcon::House), ""));
  out.campFireButton = Ref<Button>(RoundButton(world, root, "CampFireButton", {1, 0}, {-672, 150}, 84,
                                               WindowIconSprite(WindowIcon::Fire), ""));
  out.sleepButton = Ref<Button>(RoundButton(world, root, "SleepButton", {1, 0}, {-778, 150}, 84,
                                            WindowIconSprite(WindowIcon::Bed), ""));
  for (Button* b : {out.campFireButton.Get(), out.sleepButton.Get(), out.buildingButton.Get()})
    ShowHudControl(b->Object(), false);

  // The prompt: rich text on a pill that fits it, low in the middle of the screen.
  SceneObject& prompt = Centred(world, "PromptText", root, {0.5f, 0}, {0, 238}, {200, 44});
  Panel(prompt, {0.10f, 0.07f, 0.05f, 0.62f}, 22).pointerTarget = false;
  out.promptText = Ref<Label>(Text(prompt, "", 22, kCream, TextAlign::Center));
  prompt.AddComponent<HudFitToText>([](HudFitToText& f) { f.padding = {40, 16}; });
  prompt.SetActive(false);

  // The keys of the two new buttons join the HUD's help line.
  if (SceneObject* hint = root.FindChild("KeyboardHint"))
    if (Label* l = hint->GetComponent<Label>()) l->text += " · I inventory · R craft";
}

void BuildFade(World& world, BrakmoorWindows& out) {
  SceneObject& canvas = world.CreateObject("FadeCanvas");
  canvas.AddComponent<Canvas>([](Canvas& c) { c.sortOrder = 100; });
  SceneObject& screen = Inset(world, "FadeScreen", canvas, 0);
  out.fadeScreen = Ref<RawImage>(screen.AddComponent<RawImage>([](RawImage& r) {
    r.color = {0, 0, 0, 0};
    r.pointerTarget = false;
  }));
  out.fadeAnimation = Ref<Animation>(screen.AddComponent<Animation>([](Animation& a) {
    a.clips.push_back(SleepFadeClip());
    a.playAutomatically = false;
  }));
}

}  // namespace

glm::vec4 OutfitSwatchColor(int index) {
  if (index < 0 || index >= kSurvivorOutfitCount) return {0.5f, 0.5f, 0.5f, 1};
  return kSwatches[index].main;
}

BrakmoorWindows BuildBrakmoorWindows(World& world, SceneObject& hudRoot, const BrakmoorWindowsLayout& layout) {
  BrakmoorWindows out;
  BuildControls(world, hudRoot, out);
  BuildInventory(world, hudRoot, layout, out);
  const int costs = std::clamp(layout.costsPerRecipe, 0, 8);
  out.crafting = RecipeWindow(world, hudRoot, "CraftingWindow", "Crafting", WindowIcon::Hammer,
                              layout.craftingRecipeCount, costs, out.cannotCraftColor);
  out.building = RecipeWindow(world, hudRoot, "BuildingWindow", "Building", WindowIcon::House,
                              layout.buildingRecipeCount, costs, out.cannotCraftColor);
  BuildFade(world, out);
  return out;
}

}  // namespace veloria
