// "Menu", the wardrobe menu: Mireth turns slowly on a pedestal before a warm curtained backdrop, wearing the
// outfit chosen; a card on the left offers the 21 outfits (the sold ones once bought) and the way back to her
// room. The menu's own behaviour records the choice; the turntable shows it at once.
#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "content/scene_kit.h"
#include "content/survivor_anim.h"
#include "content/survivor_model.h"
#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/rect_placement.h"
#include "wardrobe/buying_consumables.h"
#include "wardrobe/menu.h"

namespace veloria {

using namespace scene_kit;

/// Turns the pedestal Mireth stands on and dresses her in the outfit chosen with the menu's select buttons (the
/// stored one at first); hides the select buttons of the sold outfits not bought.
class MenuTurntable : public Behaviour {
 public:
  /// The turning pedestal top.
  Ref<SceneObject> turntable;
  /// Degrees per second.
  float speed = 18;
  /// The current turn, degrees.
  float angle = 0;
  /// Mireth's outfit objects, A..U.
  std::vector<Ref<SceneObject>> outfits;
  /// The outfit shown (0 for A .. 20 for U).
  int shown = 0;
  /// The line naming the outfit shown.
  Ref<Label> wornText;
  /// The select buttons, A..U, found at start; the one of the outfit shown is lit.
  std::vector<Ref<Button>> buttons;

  /// Dresses her in outfit `index` (0..20); other indices are ignored.
  void Show(int index) {
    if (index < 0 || index >= kOutfitCount) return;
    shown = index;
    for (size_t i = 0; i < outfits.size(); ++i)
      if (SceneObject* o = outfits[i].Get()) o->SetActive(int(i) == index);
    if (Label* l = wornText.Get()) l->text = std::string("<b>") + SurvivorOutfitName(index) + "</b>";
    for (size_t i = 0; i < buttons.size(); ++i)
      if (Button* b = buttons[i].Get()) {
        const bool lit = int(i) == index;
        b->normalColor = lit ? glm::vec4(0.80f, 0.52f, 0.30f, 1) : glm::vec4(0.40f, 0.22f, 0.26f, 1);
        b->hoverColor = lit ? glm::vec4(0.90f, 0.62f, 0.36f, 1) : glm::vec4(0.54f, 0.30f, 0.34f, 1);
      }
  }

  void OnStart() override {
    KeyValueStore* store = GetWorld().Services().store;
    const auto found = FindOutfitSelectButtons(GetWorld());
    buttons.assign(found.begin(), found.end());
    Ref<MenuTurntable> self(this);
    for (int i = 0; i < kOutfitCount; ++i) {
      Button* button = found[i].Get();
      if (!button) continue;
      const OutfitOwnership owned = ReadOutfitOwnership(store, i);
      button->Object().SetActive(owned == OutfitOwnership::Free || owned == OutfitOwnership::Owned);
      button->onClick.AddListener([self, i] {
        if (self) self->Show(i);
      });
    }
    Show(ReadSelectedOutfit(store));
  }

  void OnFrame() override {
    angle += speed * float(GetWorld().clock().deltaTime);
    if (angle >= 360) angle -= 360;
    if (SceneObject* t = turntable.Get()) t->transform().SetLocalEulerAngles({0, angle, 0});
  }
};

VELORIA_REGISTER(MenuTurntable, Behaviour) {
  type.Field("turntable", &MenuTurntable::turntable);
  type.Field("speed", &MenuTurntable::speed);
  type.Field("angle", &MenuTurntable::angle);
  type.Field("outfits", &MenuTurntable::outfits);
  type.Field("shown", &MenuTurntable::shown);
  type.Field("wornText", &MenuTurntable::wornText);
  type.Field("buttons", &MenuTurntable::buttons);
  type.Op("Show", &MenuTurntable::Show);
}

namespace {

SceneObject& Solid(World& world, const std::string& name, SceneObject* parent, std::shared_ptr<Mesh> mesh,
                   const glm::vec3& at, float smoothness = 0.1f) {
  SceneObject& o = world.CreateObject(name, parent);
  o.transform().localPosition = at;
  o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = std::move(mesh);
    r.material = MakeMaterial("Menu" + name);
    r.material->smoothness = smoothness;
  });
  return o;
}

// The stage: a wooden floor, a rose wall hung with curtains, the pedestal and the lights.
SceneObject& Stage(World& world) {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  cameraObject.transform().localPosition = {1.0f, 1.5f, 4.4f};
  cameraObject.transform().LookAt({1.0f, 1.05f, 0});
  cameraObject.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 40;
    c.backgroundColor = {0.20f, 0.11f, 0.09f, 1};
  });

  RenderSettings& settings = GetRenderSettings(world);
  settings.ambientSkyColor = {0.78f, 0.60f, 0.50f};
  settings.ambientGroundColor = {0.42f, 0.28f, 0.20f};
  settings.ambientIntensity = 0.85f;
  settings.depthPrepass = true;  // a lit stage of few triangles: each pixel lit once is cheaper

  SceneObject& key = world.CreateObject("KeyLight");
  key.transform().localPosition = {2, 4, 4};
  key.transform().LookAt({0, 0.8f, 0});
  key.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.84f, 0.66f};
    l.intensity = 1.05f;
    l.shadows = true;
  });
  const glm::vec3 lamps[] = {{-2.2f, 2.4f, -1.2f}, {2.0f, 2.2f, -1.0f}, {0.4f, 0.6f, 1.6f}};
  for (int k = 0; k < 3; ++k) {
    SceneObject& lamp = world.CreateObject("WarmLamp" + std::to_string(k));
    lamp.transform().localPosition = lamps[k];
    lamp.AddComponent<Light>([k](Light& l) {
      l.type = LightType::Point;
      l.color = k == 2 ? glm::vec3(1.0f, 0.72f, 0.50f) : glm::vec3(1.0f, 0.62f, 0.36f);
      l.intensity = k == 2 ? 0.7f : 1.4f;
      l.range = 6;
    });
  }

  Solid(world, "Floor", nullptr, MakePlane({14, 10}, {0.46f, 0.30f, 0.19f, 1}, 14, 10), {0, 0, 0});
  Solid(world, "Backdrop", nullptr, MakeBox({14, 6, 0.2f}, {0.62f, 0.36f, 0.34f, 1}), {0, 3, -2.6f});
  // Curtain folds: tall slim boxes in two reds, a little in front of the wall.
  for (int k = 0; k < 18; ++k) {
    const float x = -5.1f + 0.6f * float(k);
    if (x > -1.6f && x < 1.6f) continue;  // the middle stays open behind her
    const glm::vec4 red = k % 2 ? glm::vec4(0.52f, 0.12f, 0.16f, 1) : glm::vec4(0.64f, 0.18f, 0.20f, 1);
    Solid(world, "Curtain" + std::to_string(k), nullptr, MakeBox({0.34f, 5.6f, 0.14f}, red),
          {x, 2.8f, -2.42f + 0.05f * float(k % 2)}, 0.3f);
  }
  Solid(world, "CurtainRail", nullptr, MakeBox({12, 0.14f, 0.2f}, {0.84f, 0.64f, 0.30f, 1}), {0, 5.55f, -2.3f},
        0.6f);
  // An arch of warm light behind her: a gold frame around a paler panel.
  Solid(world, "ArchFrame", nullptr, MakeBox({2.9f, 3.9f, 0.08f}, {0.86f, 0.66f, 0.32f, 1}), {0, 1.95f, -2.45f},
        0.6f);
  Solid(world, "ArchPanel", nullptr, MakeBox({2.6f, 3.6f, 0.1f}, {0.96f, 0.82f, 0.66f, 1}), {0, 1.95f, -2.42f});
  // A rug under the pedestal.
  Solid(world, "Rug", nullptr, MakeCylinder(1.55f, 0.02f, {0.56f, 0.20f, 0.30f, 1}, 32), {0, 0.01f, 0});
  Solid(world, "RugBorder", nullptr, MakeCylinder(1.7f, 0.01f, {0.86f, 0.66f, 0.36f, 1}, 32), {0, 0.005f, 0});

  // The pedestal: a wooden base, a gold band and the turning top she stands on.
  Solid(world, "PedestalBase", nullptr, MakeCylinder(0.82f, 0.18f, {0.36f, 0.22f, 0.14f, 1}, 28), {0, 0.11f, 0});
  Solid(world, "PedestalBand", nullptr, MakeCylinder(0.76f, 0.06f, {0.90f, 0.70f, 0.34f, 1}, 28), {0, 0.23f, 0},
        0.7f);
  SceneObject& top = Solid(world, "Turntable", nullptr, MakeCylinder(0.72f, 0.06f, {0.96f, 0.90f, 0.80f, 1}, 28),
                           {0, 0.29f, 0}, 0.3f);
  return top;
}

}  // namespace

VELORIA_SCENE("Menu") {
  SceneObject& turntable = Stage(world);
  SceneObject& mireth = world.CreateObject("Mireth", &turntable);
  mireth.transform().localPosition = {0, 0.03f, 0};
  const SurvivorModel model = BuildSurvivorModel(world, mireth);
  // She stands at rest, breathing, as on the island.
  if (std::shared_ptr<AnimationClip> idle = SurvivorClip("SurvivorIdle"))
    mireth.AddComponent<Animator>([&](Animator& a) { a.AddState({"Idle", 1, true, 1, {}, {idle, nullptr}}); });
  if (SceneObject* bow = model.woodenBow.Get()) bow->SetActive(false);
  if (SceneObject* quiver = model.arrowBox.Get()) quiver->SetActive(false);

  // The screen: the outfit card on the left.
  // Laid out for 1280x720 and scaled with the window, so the card and the name plate keep apart at any size.
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>([](Canvas& c) {
    c.scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    c.referenceResolution = {1280, 720};
  });
  canvas.AddComponent<RectPlacement>().Stretch();
  SceneObject& card = Placed(world, "OutfitPanel", canvas, {20, 0}, {470, 680}, {0, 0.5f});
  card.GetComponent<RectPlacement>()->pivot = {0, 0.5f};
  AddPanel(card, {0.16f, 0.10f, 0.12f, 0.90f}, 18);
  AddLabel(Placed(world, "MenuTitle", card, {0, -38}, {420, 44}, {0.5f, 1}), "<b>Wardrobe</b>", 32,
           TextAlign::Center, {1.f, 0.88f, 0.66f, 1});
  AddLabel(Placed(world, "MenuHint", card, {0, -74}, {420, 26}, {0.5f, 1}), "Choose what Mireth wears", 18,
           TextAlign::Center, {0.86f, 0.76f, 0.74f, 1});

  const glm::vec2 size{140, 62};
  for (int i = 0; i < kOutfitCount; ++i) {
    const int row = i / 3, column = i % 3;
    const std::string letter(1, OutfitLetter(i));
    Label* caption = nullptr;
    const glm::vec2 at{-148.f + 148.f * float(column), -118.f - 66.f * float(row)};
    if (OutfitIsSold(i)) {
      // Under a sold outfit's button, shown while it is not bought: where to get it.
      SceneObject& locked = Placed(world, "MenuLockedClothes" + letter, card, at, size, {0.5f, 1});
      AddPanel(locked, {0.26f, 0.18f, 0.20f, 1}, 10).pointerTarget = false;
      AddLabel(Placed(world, "MenuLockedText" + letter, locked, {0, 0}, size), std::string("<size=13>") + letter +
               "  ·  in the shop</size>\n" + SurvivorOutfitName(i), 15, TextAlign::Center, {0.66f, 0.58f, 0.58f, 1});
    }
    Button& b = AddButton(world, card, "MenuSelectClothes" + letter,
                          "<size=13><color=#f7d79a>" + letter + "</color></size>\n" + SurvivorOutfitName(i), at,
                          size, {0.5f, 1}, &caption);
    caption->fontSize = 16;
    b.normalColor = {0.40f, 0.22f, 0.26f, 1};
    b.hoverColor = {0.54f, 0.30f, 0.34f, 1};
    b.pressedColor = {0.30f, 0.16f, 0.20f, 1};
    b.cornerRadius = 10;
    AddOutfitSelectMarker(b.Object(), i);
  }
  Button& back = AddButton(world, card, "VeloriaButton", "Back to Mireth's room", {0, 22}, {300, 46}, {0.5f, 0});
  back.normalColor = {0.48f, 0.36f, 0.66f, 1};
  back.hoverColor = {0.58f, 0.44f, 0.78f, 1};
  back.pressedColor = {0.36f, 0.26f, 0.52f, 1};
  back.cornerRadius = 12;
  {
    World* w = &world;
    back.onClick.AddListener([w] { w->LoadScene("Veloria"); });
  }

  // The outfit's name under her.
  SceneObject& nameplate = Placed(world, "WornPlate", canvas, {-330, 40}, {340, 52}, {1, 0});
  AddPanel(nameplate, {0.16f, 0.10f, 0.12f, 0.82f}, 26);
  Label& worn = AddLabel(Placed(world, "WornText", nameplate, {0, 0}, {320, 44}), "", 24, TextAlign::Center,
                         {1.f, 0.88f, 0.66f, 1});

  world.CreateObject("Menu").AddComponent<Menu>();
  world.CreateObject("MenuTurntable").AddComponent<MenuTurntable>([&](MenuTurntable& t) {
    t.turntable = Ref<SceneObject>(turntable);
    t.outfits = model.clothes;
    t.wornText = Ref<Label>(worn);
  });
}

}  // namespace veloria
