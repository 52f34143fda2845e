// "Brakmoor", the survival scene: the island, Mireth as the survivor with her controls, vitals, equipment,
// inventory, bow and footsteps, the camera rig with its two offsets, the day turning to night, and the HUD for
// touch, keyboard, mouse and gamepad play. She starts with her sword, axe, pickaxe, bow and a quiver of arrows.
//
// Every object a behaviour looks up by name or marker is made here; the scene check at the end lists in one log
// line any that are missing.
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "content/brakmoor_camp.h"
#include "content/brakmoor_creatures.h"
#include "content/brakmoor_hud.h"
#include "content/brakmoor_scene.h"
#include "content/brakmoor_island.h"
#include "content/brakmoor_items.h"
#include "content/brakmoor_population.h"
#include "content/scene_kit.h"
#include "content/survival_sounds.h"
#include "content/survivor_anim.h"
#include "content/survivor_model.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/layers.h"
#include "platform/render/camera.h"
#include "survival/items/inventory.h"
#include "survival/player/bow.h"
#include "survival/player/controls.h"
#include "survival/player/day_night.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"
#include "wardrobe/buying_consumables.h"

namespace veloria {

namespace {

constexpr int kPlayerLayer = 8;

/// Keeps the sky's colours, sun and moon with the time of day (the sky counts its day from midnight, the day
/// from sunrise).
class BrakmoorSky : public Behaviour {
 public:
  Ref<SkyRenderer> sky;

  void OnFrame() override {
    DayNight* day = DayNight::instance.Get();
    SkyRenderer* s = sky.Get();
    if (!day || !s) return;
    float t = day->time + 0.25f;
    if (t >= 1) t -= 1;
    s->timeOfDay = t;
  }
};

/// Lays the arrow on the string along the line from the drawing hand to the bow's grip, and keeps the point
/// shots start from at its tip, after the body has turned toward the aim.
class NockAlongBow : public Behaviour {
 public:
  /// The bow (its origin is the grip) and the point at the arrow's tip.
  Ref<SceneObject> bow, spawn;
  /// Length of the arrow, metres.
  float length = 0.8f;

  void OnAfterFrame() override {
    SceneObject* grip = bow.Get();
    if (!grip) return;
    Transform& t = transform();
    const glm::vec3 to = grip->transform().Position() - t.Position();
    if (glm::length(to) < 0.05f) return;
    t.LookAt(grip->transform().Position(), grip->transform().Up());
    if (SceneObject* s = spawn.Get()) {
      s->transform().SetPosition(t.Position() + t.Forward() * length);
      s->transform().SetRotation(t.Rotation());
    }
  }
};

/// While she aims the bow she faces the view and strafes; otherwise she turns toward where she walks.
class AimStrafe : public Behaviour {
 public:
  void OnFrame() override {
    LocomotionController* legs = GetComponent<LocomotionController>();
    InputSystem* input = GetComponent<InputSystem>();
    if (legs && input) legs->faceMotion = !input->isAiming;
  }
};

/// The survivor's starting gear, added to her inventory when the scene starts.
class StarterKit : public Behaviour {
 public:
  /// Silver arrows and gold arrowheads she starts with.
  int arrows = 20;
  int goldArrowHeads = 5;

  void OnStart() override {
    Inventory* inventory = GetComponent<Inventory>();
    if (!inventory) return;
    for (const char* tool : {"SwordItem", "AxeItem", "PickaxeItem", "BowItem"}) inventory->AddItem(BrakmoorItem(tool), 1);
    if (arrows > 0) inventory->AddItem(BrakmoorItem("SilverArrowItem"), arrows);
    if (goldArrowHeads > 0) inventory->AddItem(BrakmoorItem("ArrowHeadItem"), goldArrowHeads);
  }
};

/// The belt of tools at the bottom of the screen: a button (and a number key) per tool takes it in hand from
/// the inventory, or puts it away when it is already held. It goes through the inventory's own equip and unequip,
/// so the slot in hand is marked there too.
class Toolbelt : public Behaviour {
 public:
  /// The item records on the belt, in key order (1, 2, ...).
  std::vector<std::shared_ptr<ItemDatabase>> tools;

  /// Takes the tool at a belt position in hand, or puts it away.
  void Use(int index) {
    Inventory* inventory = Inventory::instance.Get();
    if (!inventory || index < 0 || index >= int(tools.size()) || !tools[size_t(index)]) return;
    const std::shared_ptr<ItemDatabase>& tool = tools[size_t(index)];
    for (size_t i = 0; i < inventory->slots.size(); ++i) {
      if (inventory->slots[i]->item != tool || inventory->slots[i]->quantity <= 0) continue;
      const bool held = i < inventory->uiSlots.size() && inventory->uiSlots[i] && inventory->uiSlots[i]->equipped;
      inventory->SelectItem(int(i));
      if (held) inventory->OnUnequipButton();
      else inventory->OnEquipButton();
      return;
    }
  }
  void UseSword() { Use(0); }
  void UseAxe() { Use(1); }
  void UsePickaxe() { Use(2); }
  void UseBow() { Use(3); }

  void OnFrame() override {
    const Input& in = GetWorld().input();
    for (int i = 0; i < int(tools.size()) && i < 9; ++i)
      if (in.GetKeyDown(std::to_string(i + 1))) Use(i);
  }
};

Ref<SceneObject> RefOf(SceneObject* o) { return o ? Ref<SceneObject>(*o) : Ref<SceneObject>(); }

Need MakeNeed(float max, float start, float decay, float regen, const Ref<Image>& bar) {
  Need n;
  n.maxValue = max;
  n.startValue = start;
  n.currentValue = start;
  n.decayRate = decay;
  n.regenrate = regen;
  n.uiBar = bar;
  return n;
}

// The day: the sun overhead at a quarter of the cycle, under a tilted orbit so that noon shadows fall to the side.
void AddDayNight(World& world, const BrakmoorIsland& island, float dayLength, float startTime) {
  SceneObject& orbit = world.CreateObject("SunOrbit");
  orbit.transform().SetEulerAngles({0, -35, 28});
  for (const Ref<Light>* light : {&island.sun, &island.moon})
    if (Light* l = light->Get()) l->transform().SetParent(&orbit.transform(), false);

  SceneObject& o = world.CreateObject("DayNight");
  o.AddComponent<DayNight>([&](DayNight& d) {
    d.fulldayLength = dayLength;
    d.startTime = startTime;
    d.noon = {90, 0, 0};
    d.sun = island.sun;
    d.moon = island.moon;
    d.sunIntensity = AnimationCurve({{0.0f, 0.12f}, {0.05f, 0.7f}, {0.25f, 1.35f}, {0.45f, 0.7f}, {0.5f, 0.12f},
                                     {0.53f, 0.0f}, {0.97f, 0.0f}});
    d.sunIntensity.AddKey(1.0f, 0.12f);
    d.moonIntensity = AnimationCurve({{0.0f, 0.0f}, {0.5f, 0.0f}, {0.56f, 0.22f}, {0.75f, 0.32f}, {0.94f, 0.22f}});
    d.moonIntensity.AddKey(0.99f, 0.0f);
    d.sunColor.colorKeys = {{0.0f, {1.0f, 0.55f, 0.32f}}, {0.08f, {1.0f, 0.86f, 0.70f}}, {0.25f, {1.0f, 0.97f, 0.90f}},
                            {0.42f, {1.0f, 0.84f, 0.64f}}, {0.5f, {1.0f, 0.50f, 0.28f}}, {1.0f, {1.0f, 0.55f, 0.32f}}};
    d.moonColor.colorKeys = {{0.0f, {0.55f, 0.65f, 0.95f}}, {1.0f, {0.55f, 0.65f, 0.95f}}};
    d.lightningIntensityMultiplier =
        AnimationCurve({{0.0f, 0.55f}, {0.1f, 0.95f}, {0.25f, 1.05f}, {0.4f, 0.95f}, {0.5f, 0.55f}, {0.6f, 0.32f},
                        {0.9f, 0.32f}, {1.0f, 0.55f}});
    d.reflectionIntensityMultiplier =
        AnimationCurve({{0.0f, 0.5f}, {0.25f, 1.0f}, {0.5f, 0.5f}, {0.75f, 0.2f}, {1.0f, 0.5f}});
  });
  o.AddComponent<BrakmoorSky>([&](BrakmoorSky& s) { s.sky = island.sky; });
  if (SkyRenderer* sky = island.sky.Get()) {
    sky->sunLight = island.sun;
    sky->moonLight = island.moon;
  }
}

struct CameraRig {
  Ref<SceneObject> root, pivot, offset, camera, camTarget;
};

// The rig: root (follows her) > pivot (orbits) > offset (moved between A and B) > the main camera and its marker.
CameraRig AddCameraRig(World& world, const glm::vec3& at, float yaw) {
  CameraRig rig;
  SceneObject& root = world.CreateObject("CameraRig");
  root.transform().SetPosition(at);
  SceneObject& pivot = world.CreateObject("CameraPivot", &root);
  pivot.transform().localPosition = {0, 1.55f, 0};
  SceneObject& a = world.CreateObject("CamPosA", &pivot);
  a.transform().localPosition = {0, 0, 0};
  SceneObject& b = world.CreateObject("CamPosB", &pivot);
  b.transform().localPosition = {-0.9f, 0.35f, -1.6f};
  SceneObject& offset = world.CreateObject("CameraOffset", &pivot);
  SceneObject& camera = world.CreateObject("MainCamera", &offset);
  camera.transform().localPosition = {0.55f, 0.3f, -3.4f};
  camera.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 70;
    c.farClip = 1500;
  });
  camera.AddComponent<AudioListener>();
  SceneObject& marker = world.CreateObject("camPosition", &offset);
  marker.transform().localPosition = camera.transform().localPosition;
  SceneObject& target = world.CreateObject("CamTarget", &pivot);
  target.transform().localPosition = {0, 0, 12};

  root.AddComponent<CameraController>([&](CameraController& c) {
    c.cameraSettings.camPosition = Ref<SceneObject>(marker);
    c.cameraSettings.camCollisionLayers = LayerMask::Of(Layers::kDefault);
    c.cameraSettings.MaxClampAngle = 60;
    c.cameraSettings.MinClampAngle = -30;
    c.cameraYrotation = yaw;
  });
  root.AddComponent<ToggleCamera>([&](ToggleCamera& t) {
    t.Cam = Ref<SceneObject>(offset);
    t.CamPosA = Ref<SceneObject>(a);
    t.CamPosB = Ref<SceneObject>(b);
  });
  pivot.transform().SetLocalEulerAngles({0, yaw, 0});
  rig.root = Ref<SceneObject>(root);
  rig.pivot = Ref<SceneObject>(pivot);
  rig.offset = Ref<SceneObject>(offset);
  rig.camera = Ref<SceneObject>(camera);
  rig.camTarget = Ref<SceneObject>(target);
  return rig;
}

AudioEmitter& AddSource(SceneObject& o, float volume) {
  return o.AddComponent<AudioEmitter>([&](AudioEmitter& a) {
    a.volume = volume;
    a.spatialBlend = 0.6f;
    a.maxDistance = 40;
  });
}

void SetLayerRecursive(SceneObject& o, int layer) {
  o.layer = layer;
  for (const auto& child : o.Children()) SetLayerRecursive(*child, layer);
}

}  // namespace

VELORIA_REGISTER(BrakmoorSky, Behaviour) { type.Field("sky", &BrakmoorSky::sky); }

VELORIA_REGISTER(Toolbelt, Behaviour) {
  type.Op("Use", &Toolbelt::Use);
  type.Op("UseSword", &Toolbelt::UseSword);
  type.Op("UseAxe", &Toolbelt::UseAxe);
  type.Op("UsePickaxe", &Toolbelt::UsePickaxe);
  type.Op("UseBow", &Toolbelt::UseBow);
}

VELORIA_REGISTER(NockAlongBow, Behaviour) {
  type.Field("bow", &NockAlongBow::bow);
  type.Field("spawn", &NockAlongBow::spawn);
  type.Field("length", &NockAlongBow::length);
}

VELORIA_REGISTER(AimStrafe, Behaviour) {}

VELORIA_REGISTER(StarterKit, Behaviour) {
  type.Field("arrows", &StarterKit::arrows);
  type.Field("goldArrowHeads", &StarterKit::goldArrowHeads);
}

// Lists in one line every object the survival behaviours look up that the scene lacks.
int CheckBrakmoorScene(World& world) {
  std::vector<std::string> missing;
  for (const char* name : {"AttackButton", "Aim", "SprintButton", "CameraButton", "Hand", "EquipPickAxePos",
                           "EquipAxePos", "EquipSwordPos", "WoodenBow", "ArrowBox", "dropPosition"})
    if (!world.Find(name)) missing.push_back(name);
  if (!world.FindWithTag("Player")) missing.push_back("an object tagged \"Player\"");
  if (!world.FindWithTag("ItemTrigger")) missing.push_back("an object tagged \"ItemTrigger\"");
  if (!world.FindComponent<FireA>(true)) missing.push_back("FireA");
  if (!world.FindComponent<FireB>(true)) missing.push_back("FireB");
  if (!world.FindComponent<CrossHair>(true)) missing.push_back("CrossHair");
  Camera* cam = world.FindComponent<Camera>(true);
  if (!cam || !cam->Object().Parent()) missing.push_back("a main camera with a parent");
  if (missing.empty()) return 0;
  std::string line = "Brakmoor: missing scene objects: ";
  for (size_t i = 0; i < missing.size(); ++i) line += (i ? ", " : "") + missing[i];
  Log::Error(line);
  return int(missing.size());
}


VELORIA_SCENE("Brakmoor") {
  Layers::SetName(kPlayerLayer, "Player");
  RegisterBrakmoorItems();
  const BrakmoorIsland island = BuildBrakmoorIsland(world);
  PopulateBrakmoor(world, island);
  AddDayNight(world, island, 720, 0.12f);

  // Mireth, the survivor.
  SceneObject& hero = world.CreateObject("Mireth");
  hero.tag = "Player";
  hero.transform().SetPosition(island.playerStart);
  hero.transform().SetEulerAngles({0, island.playerStartYaw, 0});
  const SurvivorModel model = BuildSurvivorModel(world, hero);
  SetLayerRecursive(hero, kPlayerLayer);
  if (SceneObject* reach = model.itemTrigger.Get()) reach->layer = Layers::kIgnoreRaycast;
  if (SceneObject* hits = model.hitVolume.Get()) hits->layer = Layers::kIgnoreRaycast;

  const CameraRig rig = AddCameraRig(world, island.playerStart, island.playerStartYaw);
  const BrakmoorHud hud = BuildBrakmoorHud(world);
  if (SceneObject* a = hud.fireA.Get()) a->AddComponent<FireA>();
  if (SceneObject* b = hud.fireB.Get()) b->AddComponent<FireB>();
  if (SceneObject* c = hud.crosshair.Get()) c->AddComponent<CrossHair>();

  hero.AddComponent<CharacterController>([](CharacterController& c) {
    c.radius = 0.3f;
    c.height = 1.7f;
    c.center = {0, 0.87f, 0};
  });
  hero.AddComponent<LocomotionController>([](LocomotionController& l) {
    l.walkSpeed = 1.7f;
    l.runSpeed = 4.2f;
    l.sprintSpeed = 6.5f;
  });
  hero.AddComponent<LocomotionInput>();
  hero.AddComponent<Animator>([](Animator& a) {
    a.SetController(LocomotionFemaleBowController());
    a.inverseKinematicsPass = true;
  });
  hero.AddComponent<Movement>();

  // The bow on her back, with its string, the arrow it nocks and its sounds.
  SceneObject* bowObject = model.woodenBow.Get();
  Bow* bow = nullptr;
  if (bowObject) {
    AddSource(*bowObject, 0.8f);
    bow = &bowObject->AddComponent<Bow>([&](Bow& b) {
      BowSettings& s = b.bowSettings;
      s.ArrowTemplate = TemplateRef("Arrow");
      s.GoldArrowTemplate = TemplateRef("GoldArrow");
      s.arrowPos = model.arrowPos;
      s.EquipPos = model.bowEquipPos;
      s.EquipParent = model.leftHandMount;
      s.UnEquipPos = model.bowUnEquipPos;
      s.UnEquipParent = model.chest;
      s.bowString = model.bowString;
      s.stringInitialPos = model.stringInitialPos;
      s.stringInitialParent = model.stringInitialParent;
      s.stringHandPullPos = model.stringHandPullPos;
      s.pullStringAudio = MakeSurvivalClip("bow_pull_string");
      s.releaseStringAudio = MakeSurvivalClip("bow_release");
      s.drawArrowAudio = MakeSurvivalClip("bow_draw_arrow");
      b.GoldArrowHead = model.goldArrowHead;
      b.ArrowHead = model.arrowHead;
      b.ArrowAvalable = model.arrowAvalable;
      b.ArrowSpawnPos = model.arrowSpawnPos;
    });
  }

  hero.AddComponent<InputSystem>([&](InputSystem& s) {
    s.aimLayers = LayerMask(Layers::DefaultRaycastLayers().value & ~(1u << kPlayerLayer));
    s.spine = model.spine;
    s.hips = model.hips;
    s.spineOffsetBow = {0, 0, 0};
    s.bowScript = bow ? Ref<Bow>(*bow) : Ref<Bow>();
    s.Head = model.head;
    s.Headreference = model.headreference;
    s.HeadreferenceChild = model.headreferenceChild;
    s.CamTarget = rig.camTarget;
    s.secondary = model.secondary;
    s.LocomotionFemaleBow = LocomotionFemaleBowController();
    s.LocomotionFemaleBowAim = LocomotionFemaleBowAimController();
  });
  if (SceneObject* nock = model.arrowPos.Get())
    nock->AddComponent<NockAlongBow>([&](NockAlongBow& n) {
      n.bow = model.woodenBow;
      n.spawn = model.arrowSpawnPos;
    });
  if (CameraController* c = rig.root ? rig.root.Get()->GetComponent<CameraController>() : nullptr)
    c->inputSystem = Ref<InputSystem>(*hero.GetComponent<InputSystem>());

  // Vitals: a day and a half without food, a day without water; tiredness builds over most of a day.
  SceneObject* dieCanvas = hud.dieCanvas.Get();
  hero.AddComponent<PlayerNeeds>([&](PlayerNeeds& n) {
    n.health = MakeNeed(100, 100, 0, 0, hud.healthBar);
    n.hunger = MakeNeed(100, 100, 0.1f, 0, hud.hungerBar);
    n.thirst = MakeNeed(100, 100, 0.14f, 0, hud.thirstBar);
    n.sleep = MakeNeed(100, 0, 0, 0.12f, hud.sleepBar);
    n.hungerHealthdecay = 1;
    n.thirstHealthdecay = 1.5f;
    n.NPCSwordDamage = 10;
    n.FireDamage = 15;
    n.DieCanvas = RefOf(dieCanvas);
    n.ORCWeaponAudio = Ref<AudioEmitter>(AddSource(hero, 0.9f));
    n.ORCWeaponClip = MakeSurvivalClip("orc_weapon_hit");
  });
  if (Image* blood = hud.bloodOverlay.Get()) {
    DamageIndicator& indicator = blood->Object().AddComponent<DamageIndicator>([&](DamageIndicator& d) {
      d.bloodimage = hud.bloodOverlay;
      d.flashSpeed = 0.6f;
    });
    Ref<DamageIndicator> ref(indicator);
    hero.GetComponent<PlayerNeeds>()->onTakeDamage.AddListener([ref] {
      if (DamageIndicator* d = ref.Get()) d->Flash();
    });
  }

  hero.AddComponent<EquipManager>([&](EquipManager& e) {
    e.WoodenBow = model.woodenBow;
    e.ArrowBox = model.arrowBox;
    e.equipParent = model.equipParent;
  });
  hero.AddComponent<Inventory>([&](Inventory& inv) {
    inv.dropPosition = model.dropPosition;
    inv.ArrowHeadItem = BrakmoorItem("ArrowHeadItem");
  });
  hero.AddComponent<StarterKit>();
  AddBrakmoorCamp(world, hero, model, hud);
  // The evil enemies' fire flies at her chest.
  SceneObject& fireTarget = world.CreateObject("FireAttackPos", &hero);
  fireTarget.tag = "FireAttackPos";
  fireTarget.transform().localPosition = {0, 1.2f, 0};
  PopulateBrakmoorCreatures(world, island);
  hero.AddComponent<AimStrafe>();

  AudioEmitter& feet = AddSource(hero, 0.55f);
  AudioEmitter& swings = AddSource(hero, 0.8f);
  hero.AddComponent<FootStepSounds>([&](FootStepSounds& f) {
    f.playerFootAudio = Ref<AudioEmitter>(feet);
    f.playerSwordAudio = Ref<AudioEmitter>(swings);
    f.footClip = MakeSurvivalClip("footstep_grass");
    f.swordClipA = MakeSurvivalClip("sword_swing_a");
    f.swordClipB = MakeSurvivalClip("sword_swing_b");
    f.swordClipC = MakeSurvivalClip("sword_swing_c");
    f.swordClipD = MakeSurvivalClip("sword_swing_d");
    f.swordClipE = MakeSurvivalClip("sword_swing_e");
  });

  // Controls that call the camera toggle and restart the scene.
  if (Button* b = hud.cameraButton.Get()) {
    if (ToggleCamera* t = rig.root.Get()->GetComponent<ToggleCamera>()) scene_kit::Bind(*b, *t, &ToggleCamera::OnToggleCamera);
  }
  if (Button* b = hud.restartButton.Get()) {
    World* w = &world;
    b->onClick.AddListener([w] { w->LoadScene("Brakmoor"); });
  }

  // The belt: four buttons along the bottom of the screen.
  if (SceneObject* canvas = hud.canvas.Get()) {
    Toolbelt& belt = canvas->AddComponent<Toolbelt>([](Toolbelt& t) {
      for (const char* name : {"SwordItem", "AxeItem", "PickaxeItem", "BowItem"}) t.tools.push_back(BrakmoorItem(name));
    });
    const char* captions[] = {"1  Sword", "2  Axe", "3  Pickaxe", "4  Bow"};
    for (int i = 0; i < 4; ++i) {
      Button& b = scene_kit::AddButton(world, *canvas, std::string("Belt") + char('1' + i), captions[i],
                                       {-195.f + 130.f * float(i), 34}, {118, 40}, {0.5f, 0});
      b.normalColor = {0.18f, 0.14f, 0.10f, 0.62f};
      b.hoverColor = {0.30f, 0.22f, 0.14f, 0.75f};
      b.pressedColor = {0.45f, 0.32f, 0.18f, 0.85f};
      b.cornerRadius = 12;
      Ref<Toolbelt> ref(belt);
      b.onClick.AddListener([ref, i] {
        if (Toolbelt* t = ref.Get()) t->Use(i);
      });
    }
  }

  // The coin controller keeps the balance the gold swap adds to and shows it on the coin count.
  world.CreateObject("Wardrobe").AddComponent<BuyingConsumables>(
      [&](BuyingConsumables& b) { b.GoldCoinsStatusText = hud.coinLabel; });

  // Back to Mireth's room, top right under the coin and crystal counts.
  if (SceneObject* canvas = hud.canvas.Get()) {
    Button& back = scene_kit::AddButton(world, *canvas, "VeloriaButton", "Mireth's room", {-92, -146}, {150, 36},
                                        {1, 1});
    back.normalColor = {0.18f, 0.14f, 0.10f, 0.55f};
    back.hoverColor = {0.30f, 0.22f, 0.14f, 0.7f};
    back.pressedColor = {0.45f, 0.32f, 0.18f, 0.85f};
    back.cornerRadius = 12;
    World* w = &world;
    back.onClick.AddListener([w] { w->LoadScene("Veloria"); });
  }

  CheckBrakmoorScene(world);
}

}  // namespace veloria
