// The companion scene's wardrobe: the coin badge at the top of the screen, the shop window with a card for each
// of the 21 outfits (a swatch of its colours, its name, and its buy or select button, found by the coin controller
// through their markers), the balance, the controls to the wardrobe menu and the island, and the reset behind a
// confirmation.
#include "content/wardrobe_shop.h"

#include <string>

#include "content/hud_icons.h"
#include "content/scene_kit.h"
#include "content/survivor_model.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/ui/rect_placement.h"

namespace veloria {

using namespace scene_kit;

namespace {

// Two colours per outfit for its card's swatch: the garment and its trim.
constexpr glm::vec3 kSwatches[kOutfitCount][2] = {
    {{0.46f, 0.32f, 0.78f}, {0.93f, 0.86f, 0.62f}}, {{0.74f, 0.64f, 0.92f}, {0.98f, 0.95f, 0.98f}},
    {{0.30f, 0.50f, 0.28f}, {0.50f, 0.34f, 0.20f}}, {{0.36f, 0.44f, 0.58f}, {0.86f, 0.82f, 0.72f}},
    {{0.30f, 0.46f, 0.24f}, {0.54f, 0.38f, 0.22f}}, {{0.70f, 0.20f, 0.22f}, {0.96f, 0.94f, 0.90f}},
    {{0.64f, 0.68f, 0.74f}, {0.46f, 0.30f, 0.66f}}, {{0.20f, 0.30f, 0.56f}, {0.97f, 0.97f, 0.97f}},
    {{0.98f, 0.78f, 0.40f}, {0.96f, 0.52f, 0.56f}}, {{0.58f, 0.34f, 0.24f}, {0.96f, 0.93f, 0.84f}},
    {{0.40f, 0.34f, 0.22f}, {0.22f, 0.40f, 0.26f}}, {{0.26f, 0.22f, 0.56f}, {0.86f, 0.72f, 0.30f}},
    {{0.86f, 0.72f, 0.50f}, {0.70f, 0.30f, 0.20f}}, {{0.22f, 0.38f, 0.64f}, {0.78f, 0.22f, 0.20f}},
    {{0.16f, 0.58f, 0.58f}, {0.95f, 0.78f, 0.30f}}, {{0.50f, 0.32f, 0.18f}, {0.30f, 0.20f, 0.12f}},
    {{0.50f, 0.12f, 0.20f}, {0.90f, 0.74f, 0.30f}}, {{0.28f, 0.50f, 0.28f}, {0.70f, 0.52f, 0.30f}},
    {{0.90f, 0.92f, 0.96f}, {0.52f, 0.70f, 0.86f}}, {{0.18f, 0.16f, 0.18f}, {0.74f, 0.18f, 0.20f}},
    {{0.90f, 0.74f, 0.30f}, {0.98f, 0.96f, 0.92f}},
};

// Slightly see-through, so a trace of the dimmed backdrop shows through the window; the cards on
// it are opaque.
constexpr glm::vec4 kWindow{0.16f, 0.11f, 0.16f, 0.97f};
constexpr glm::vec4 kCard{0.27f, 0.19f, 0.24f, 1};
constexpr glm::vec4 kGoldText{1.f, 0.86f, 0.52f, 1};

// Derives a button's three face colours from one, keeping its alpha. Hover is 1.2 times brighter
// and capped at 1, pressed is 0.8 times: the buy button's 0.95, 0.74, 0.30 hovers at 1, 0.888,
// 0.36 and presses at 0.76, 0.592, 0.24. The disabled colour is left alone, so a button that needs
// its own sets it afterwards.
void Colour(Button& b, glm::vec4 normal) {
  b.normalColor = normal;
  b.hoverColor = glm::vec4(glm::min(glm::vec3(normal) * 1.2f, glm::vec3(1)), normal.a);
  b.pressedColor = glm::vec4(glm::vec3(normal) * 0.8f, normal.a);
  b.cornerRadius = 10;
}

// The coin icon and a balance label side by side in `parent`, the label returned.
Label& CoinRow(World& world, SceneObject& parent, const std::string& labelName, glm::vec2 at, float size) {
  SceneObject& icon = Placed(world, labelName + "Icon", parent, at, {size, size}, {0, 0.5f});
  // With the pivot on the same left-middle point as the anchor, `at` is where the icon's left edge
  // starts, whatever its size.
  icon.GetComponent<RectPlacement>()->pivot = {0, 0.5f};
  icon.AddComponent<Image>([](Image& i) {
    i.sprite = HudIconSprite(HudIcon::Coin);
    i.preserveAspect = true;
    i.pointerTarget = false;
  });
  // The text starts 8 pixels after the icon: in the shop, with size 38 at x 0, it runs from 46 to
  // 166 in a parent 200 wide.
  SceneObject& text = Placed(world, labelName, parent, at + glm::vec2(size + 8, 0), {120, size}, {0, 0.5f});
  text.GetComponent<RectPlacement>()->pivot = {0, 0.5f};
  Label& label = AddLabel(text, "0", size * 0.8f, TextAlign::Left, kGoldText);
  // A long balance stays on one line instead of breaking below the icon.
  label.wrap = false;
  return label;
}

}  // namespace

// Refreshes the balance before the window appears, and puts away the reset question so that the
// shop opens on its cards. An empty reference just skips its own step.
void WardrobeShopView::OpenShop() {
  if (BuyingConsumables* c = controller.Get()) c->UpdateCoinsStatus();
  if (SceneObject* o = shopWindow.Get()) o->SetActive(true);
  if (SceneObject* o = resetConfirmation.Get()) o->SetActive(false);
}

void WardrobeShopView::CloseShop() {
  if (SceneObject* o = shopWindow.Get()) o->SetActive(false);
  // The question sits inside the window and has an active flag of its own, so hiding the shop
  // alone would leave it open for the next visit.
  if (SceneObject* o = resetConfirmation.Get()) o->SetActive(false);
}

// Shows the question and changes nothing else; coins and outfits are touched in ConfirmReset.
void WardrobeShopView::AskReset() {
  if (SceneObject* o = resetConfirmation.Get()) o->SetActive(true);
}

// Resets first and refreshes the texts second, since the other order would leave the old balance
// on show. Without a controller it still closes the question.
void WardrobeShopView::ConfirmReset() {
  if (BuyingConsumables* c = controller.Get()) {
    c->Reset();
    c->UpdateCoinsStatus();
  }
  CancelReset();
}

void WardrobeShopView::CancelReset() {
  if (SceneObject* o = resetConfirmation.Get()) o->SetActive(false);
}

void WardrobeShopView::OnStart() {
  // The avatar's outfits, when the scene has them and nobody set them: this runs before the controller starts.
  BuyingConsumables* c = controller.Get();
  // ClothesA stands for the whole set: once it is filled, none of the 21 fields is looked up, even
  // if others are empty.
  if (!c || c->ClothesA) return;
  // Entry i must be the field for the letter OutfitLetter(i) gives. A list shorter than
  // kOutfitCount would still compile, but its tail would be null pointers that the loop below
  // dereferences.
  Ref<SceneObject>* fields[kOutfitCount] = {
      &c->ClothesA, &c->ClothesB, &c->ClothesC, &c->ClothesD, &c->ClothesE, &c->ClothesF, &c->ClothesG,
      &c->ClothesH, &c->ClothesI, &c->ClothesJ, &c->ClothesK, &c->ClothesL, &c->ClothesM, &c->ClothesN,
      &c->ClothesO, &c->ClothesP, &c->ClothesQ, &c->ClothesR, &c->ClothesS, &c->ClothesT, &c->ClothesU};
  // Outfits that are not being worn may be inactive, hence the lookup that includes them. An
  // outfit the scene lacks leaves its field as it was.
  for (int i = 0; i < kOutfitCount; ++i)
    if (SceneObject* o = GetWorld().FindIncludingInactive(std::string("Clothes") + OutfitLetter(i)))
      *fields[i] = Ref<SceneObject>(*o);
}

// Reads the controller's selection every frame, so the gold frame and the caption follow a change
// wherever it was made, with no call needed from the code that made it.
void WardrobeShopView::OnFrame() {
  const BuyingConsumables* c = controller.Get();
  if (!c) return;
  for (size_t i = 0; i < wornFrames.size(); ++i)
    if (SceneObject* o = wornFrames[i].Get()) {
      // The position in wornFrames is the outfit's number; a selection outside the list lights no
      // frame.
      const bool worn = int(i) == c->SelectClothes;
      if (o->ActiveSelf() != worn) o->SetActive(worn);
    }
  if (Label* l = wornText.Get()) {
    const std::string text = std::string("Wearing: <b>") + SurvivorOutfitName(c->SelectClothes) + "</b>";
    // Assigned on a change alone, so an unchanged caption is not written again each frame.
    if (l->text != text) l->text = text;
  }
}

// The quoted names are separate from the C++ ones: renaming a member here does not rename its
// registered entry.
VELORIA_REGISTER(WardrobeShopView, Behaviour) {
  type.Field("controller", &WardrobeShopView::controller);
  type.Field("shopWindow", &WardrobeShopView::shopWindow);
  type.Field("resetConfirmation", &WardrobeShopView::resetConfirmation);
  type.Field("wornFrames", &WardrobeShopView::wornFrames);
  type.Field("wornText", &WardrobeShopView::wornText);
  type.Op("OpenShop", &WardrobeShopView::OpenShop);
  type.Op("CloseShop", &WardrobeShopView::CloseShop);
  type.Op("AskReset", &WardrobeShopView::AskReset);
  type.Op("ConfirmReset", &WardrobeShopView::ConfirmReset);
  type.Op("CancelReset", &WardrobeShopView::CancelReset);
}

// Builds badge, window, cards and question, then the controller, and wires them together last. The
// companion scene finds "WardrobeBadge" and "ShopPanel" by name afterwards to move and scale them;
// if either is renamed, that step is silently skipped.
WardrobeShop BuildWardrobeShop(World& world, SceneObject& canvas) {
  // The view first, so that it starts before the controller and can hand it the avatar's outfits.
  SceneObject& logic = world.CreateObject("WardrobeShop");
  // Its references are still empty here: wornFrames fills in the card loop, the rest once the
  // controller exists.
  WardrobeShopView& view = logic.AddComponent<WardrobeShopView>();

  // The badge, top of the screen left of the controls: the balance and the way into the shop.
  SceneObject& badge = Placed(world, "WardrobeBadge", canvas, {-400, -16}, {250, 52}, {1, 1});
  badge.GetComponent<RectPlacement>()->pivot = {1, 1};
  AddPanel(badge, {0.16f, 0.11f, 0.16f, 0.88f}, 26);
  Label& status = CoinRow(world, badge, "GoldCoinsStatusText", {14, 0}, 34);
  Button& open = AddButton(world, badge, "WardrobeButton", "Wardrobe", {-8, 0}, {118, 38}, {1, 0.5f});
  open.Object().GetComponent<RectPlacement>()->pivot = {1, 0.5f};
  Colour(open, {0.66f, 0.40f, 0.58f, 1});

  // The shop: a dimmed backdrop that keeps clicks from the room, and the window.
  SceneObject& shop = world.CreateObject("ShopWindow", &canvas);
  shop.AddComponent<RectPlacement>().Stretch();
  shop.AddComponent<Image>([](Image& i) { i.color = {0.05f, 0.03f, 0.06f, 0.62f}; });
  // Taller than the companion canvas's 640 pixels; that scene scales it by 0.94, to 940 by 611.
  SceneObject& window = Placed(world, "ShopPanel", shop, {0, 0}, {1000, 650});
  AddPanel(window, kWindow, 18);
  SceneObject& title = Placed(world, "ShopTitle", window, {28, -34}, {500, 44}, {0, 1});
  title.GetComponent<RectPlacement>()->pivot = {0, 0.5f};
  AddLabel(title, "<b>Mireth's wardrobe</b>", 30);
  SceneObject& balance = Placed(world, "ShopBalance", window, {-250, -34}, {200, 44}, {1, 1});
  balance.GetComponent<RectPlacement>()->pivot = {0, 0.5f};
  Label& shopCoins = CoinRow(world, balance, "ShopCoinsText", {0, 0}, 38);
  shopCoins.Object().AddComponent<GoldCoinsTextShop>();
  Button& close = AddButton(world, window, "ShopCloseButton", "×", {-30, -34}, {44, 44}, {1, 1});
  Colour(close, {0.45f, 0.26f, 0.32f, 1});
  SceneObject& worn = Placed(world, "WornText", window, {28, -74}, {600, 28}, {0, 1});
  worn.GetComponent<RectPlacement>()->pivot = {0, 0.5f};
  Label& wornText = AddLabel(worn, "", 18, TextAlign::Left, {0.86f, 0.80f, 0.90f, 1});

  // A card per outfit: seven in a row, three rows.
  const glm::vec2 card{128, 140};
  // One price for both the buy captions and the controller's CostClothes, so what is shown and
  // what is charged are set together.
  const int cost = 500;
  for (int i = 0; i < kOutfitCount; ++i) {
    const int row = i / 7, column = i % 7;
    // Columns are 138 apart with the fourth at the centre, rows 152 apart. Outfit 16 is row 2,
    // column 2, at x -138, y -404. The last row ends 548 below the window's top and the bottom
    // buttons begin at 582, so a fourth row would not fit.
    const glm::vec2 at{-(card.x + 10) * 3 + (card.x + 10) * float(column), -100.f - (card.y + 12) * float(row)};
    const std::string letter(1, OutfitLetter(i));
    // The frame is 8 larger than the card each way and the card is set 4 lower, which leaves a
    // 4-pixel gold border all round. It is created first so that the card lies over it.
    SceneObject& frame = Placed(world, "WornFrame" + letter, window, at, card + glm::vec2(8), {0.5f, 1});
    frame.GetComponent<RectPlacement>()->pivot = {0.5f, 1};
    AddPanel(frame, {0.98f, 0.80f, 0.42f, 1}, 14).pointerTarget = false;
    frame.SetActive(false);
    // Added in outfit order, because OnFrame compares the position with SelectClothes.
    view.wornFrames.emplace_back(frame);
    SceneObject& c = Placed(world, "OutfitCard" + letter, window, at - glm::vec2(0, 4), card, {0.5f, 1});
    c.GetComponent<RectPlacement>()->pivot = {0.5f, 1};
    AddPanel(c, kCard, 12).pointerTarget = false;
    SceneObject& swatch = Placed(world, "Swatch" + letter, c, {0, -10}, {108, 50}, {0.5f, 1});
    AddPanel(swatch, glm::vec4(kSwatches[i][0], 1), 8).pointerTarget = false;
    SceneObject& trim = Placed(world, "Trim" + letter, swatch, {0, 0}, {108, 12}, {0.5f, 0});
    AddPanel(trim, glm::vec4(kSwatches[i][1], 1), 3).pointerTarget = false;
    AddLabel(Placed(world, "Letter" + letter, swatch, {0, 6}, {108, 30}), "<b>" + letter + "</b>", 22,
             TextAlign::Center, {1, 1, 1, 0.92f});
    Label& name = AddLabel(Placed(world, "Name" + letter, c, {0, -62}, {122, 38}, {0.5f, 1}),
                           SurvivorOutfitName(i), 15, TextAlign::Center, {0.95f, 0.92f, 0.95f, 1});
    name.wrap = true;
    Button& select = AddButton(world, c, "SelectClothes" + letter, "Wear", {0, 8}, {108, 30}, {0.5f, 0});
    Colour(select, {0.30f, 0.52f, 0.40f, 1});
    AddOutfitSelectMarker(select.Object(), i);
    // Outfit 0 gets no buy button, just "Wear". The others have both buttons in the same
    // rectangle, told apart by their markers, so the two are meant to be shown in turn.
    if (i > 0) {
      Label* caption = nullptr;
      Button& buy = AddButton(world, c, "BuyClothes" + letter, "Buy  " + std::to_string(cost), {0, 8},
                              {108, 30}, {0.5f, 0}, &caption);
      caption->color = {0.22f, 0.13f, 0.04f, 1};
      caption->fontSize = 17;
      Colour(buy, {0.95f, 0.74f, 0.30f, 1});
      // Set here because Colour does not touch it.
      buy.disabledColor = {0.50f, 0.44f, 0.36f, 0.8f};
      AddOutfitBuyMarker(buy.Object(), i);
    }
  }

  // The ways out, and the reset.
  auto bottom = [&](const char* name, const char* text, float x, glm::vec4 colour) -> Button& {
    Button& b = AddButton(world, window, name, text, {x, 22}, {200, 46}, {0.5f, 0});
    Colour(b, colour);
    return b;
  };
  // Buttons 200 wide at steps of 220 leave gaps of 20. The step at 110 stays empty, which sets the
  // reset apart from the two ways out.
  Button& menu = bottom("WardrobeMenuButton", "Wardrobe menu", -330, {0.48f, 0.36f, 0.66f, 1});
  Button& island = bottom("ShopIslandButton", "Brakmoor island", -110, {0.26f, 0.50f, 0.34f, 1});
  Button& reset = bottom("ResetButton", "Reset coins", 330, {0.55f, 0.28f, 0.32f, 1});

  // Created after the window's other contents so that it covers them, and as the window's child so
  // that it scales and hides with it.
  SceneObject& confirm = world.CreateObject("ResetConfirmation", &window);
  confirm.AddComponent<RectPlacement>().Stretch();
  confirm.AddComponent<Image>([](Image& i) {
    i.color = {0.05f, 0.03f, 0.06f, 0.55f};
    i.cornerRadius = 18;
  });
  SceneObject& dialog = Placed(world, "ResetDialog", confirm, {0, 0}, {480, 210});
  AddPanel(dialog, {0.24f, 0.15f, 0.20f, 1}, 16);
  AddLabel(Placed(world, "ResetQuestion", dialog, {0, -24}, {430, 90}, {0.5f, 1}),
           "Reset the coin balance to 0 and forget every outfit bought?", 20, TextAlign::Center)
      .wrap = true;
  Button& yes = AddButton(world, dialog, "ResetYesButton", "Reset", {-110, 26}, {180, 44}, {0.5f, 0});
  Colour(yes, {0.70f, 0.28f, 0.30f, 1});
  Button& no = AddButton(world, dialog, "ResetNoButton", "Keep", {110, 26}, {180, 44}, {0.5f, 0});
  Colour(no, {0.36f, 0.34f, 0.44f, 1});
  confirm.SetActive(false);
  // Hidden from the start, so a lookup by name of anything inside must include inactive objects.
  shop.SetActive(false);

  SceneObject& controllerObject = world.CreateObject("Wardrobe");
  BuyingConsumables& controller = controllerObject.AddComponent<BuyingConsumables>([&](BuyingConsumables& b) {
    b.GoldCoinsStatusText = Ref<Label>(status);
    b.GoldCoinsTextShop = Ref<Label>(shopCoins);
    b.CostClothes = cost;
  });
  // Must be set before the view starts: with no controller, OnStart returns without filling in the
  // outfits.
  view.controller = Ref<BuyingConsumables>(controller);
  view.shopWindow = Ref<SceneObject>(shop);
  view.resetConfirmation = Ref<SceneObject>(confirm);
  view.wornText = Ref<Label>(wornText);

  Bind(open, view, &WardrobeShopView::OpenShop);
  Bind(close, view, &WardrobeShopView::CloseShop);
  Bind(menu, controller, &BuyingConsumables::loadSceneMenu);
  Bind(island, controller, &BuyingConsumables::loadSceneSurvivalIsland);
  // Bound to the view's question rather than to the controller's Reset, so one click cannot wipe
  // the balance.
  Bind(reset, view, &WardrobeShopView::AskReset);
  Bind(yes, view, &WardrobeShopView::ConfirmReset);
  Bind(no, view, &WardrobeShopView::CancelReset);
  return {Ref<BuyingConsumables>(controller), Ref<WardrobeShopView>(view)};
}

}  // namespace veloria
