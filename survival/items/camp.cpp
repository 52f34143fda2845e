// Campfire, bed and tent. The campfire and the bed take the survivor's reach when her reach volume enters them
// (the equipment manager's CurrentCampfire and CurrentBed), show their on-screen button and their prompt, and
// only the one she stands at answers its button; leaving one she still overlaps another hands the reach over.
// A burning campfire flickers its light with noise, hides light and flames beyond its culling distance, and hurts
// every damageable whose body stands in its flames once per damage pass. Sleeping fades the screen, restarts the
// sky, sets the clock to the wake-up time and relieves tiredness. A tent is fixed once it has settled.
#include "survival/items/camp.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/media/noise.h"
#include "platform/physics/physics.h"
#include "survival/items/interaction.h"
#include "survival/player/day_night.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"

using namespace veloria;

namespace {

constexpr const char* kTag = "survival";

bool IsReachVolume(const Collider& other) { return other.Object().tag == "ItemTrigger"; }

// Whether `object` is `root` or lies below it.
bool IsWithin(const SceneObject* object, const SceneObject& root) {
  for (; object; object = object->Parent())
    if (object == &root) return true;
  return false;
}

// The damageable on an object or the nearest of its parents, as a component.
Component* DamageableAt(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->Parent())
    if (IDamagable* damagable = FindDamagable(*o)) return dynamic_cast<Component*>(damagable);
  return nullptr;
}

// The first other structure of type T that the survivor's reach volume is in.
template <class T>
T* OtherInReach(const World& world, const T* leaving, bool (*inReach)(const T&)) {
  for (T* other : world.FindComponents<T>())
    if (other != leaving && inReach(*other) && !other->Object().IsBeingDestroyed()) return other;
  return nullptr;
}

// Finds a button by the name of its object, inactive ones included.
Ref<Button> FindButton(const World& world, std::string_view name) {
  SceneObject* object = world.FindIncludingInactive(name);
  return object ? Ref<Button>(object->GetComponent<Button>()) : Ref<Button>();
}

}  // namespace

// --- Campfire ---

void Campfire::OnEnable() {
  // A campfire switched off and on again keeps its one damage routine.
  if (HasStarted() && !GetWorld().IsRunning(m_damageRoutine)) m_damageRoutine = StartRoutine(DamageRoutine());
}

void Campfire::OnStart() {
  World& world = GetWorld();
  if (light) lightstartPosition = light->transform().localPosition;
  // An unlit fire shows neither light nor flames, however the scene made them.
  ShowLightAndFlames(isOn);
  if (!(damagerate > 0))
    Log::Warning(Object().name + ": damagerate " + FormatNumber(damagerate) +
                     " is not positive; the fire hurts once a frame",
                 kTag);
  m_damageRoutine = StartRoutine(DamageRoutine());
  if (SceneObject* found = world.FindWithTag("Player")) Player = player = found;
  if (Player) animator = Player->GetComponent<Animator>();
  if (!prompttext) prompttext = PromptText::FindLabel(world);
  if (!CampFireButton) CampFireButton = FindButton(world, "CampFireButton");
  if (CampFireButton) {
    Ref<Campfire> self(this);
    CampFireButton->onClick.AddListener([self] {
      if (self) self->TaskOnClickCampFireButton();
    });
  }
}

std::string Campfire::GetInteractPrompt() { return isOn ? "Turn Off" : "Turn On"; }

void Campfire::OnInteract() {
  isOn = !isOn;
  ShowLightAndFlames(isOn);
}

void Campfire::ShowLightAndFlames(bool shown) {
  if (light) light->SetActive(shown);
  if (particle) particle->SetActive(shown);
}

void Campfire::TaskOnClickCampFireButton() {
  EquipManager* equip = EquipManager::instance.Get();
  if (!equip || equip->CurrentCampfire != Ref<SceneObject>(Object())) return;
  OnInteract();
  ShowPrompt(prompttext.Get(), GetInteractPrompt());
}

void Campfire::OnFrame() {
  if (!isOn) return;
  const float t = static_cast<float>(GetWorld().clock().time);
  if (light) {
    const float x = PerlinNoise(t * 3, 0, 0);
    const float z = PerlinNoise(0, t * 3, 0);
    light->transform().localPosition = lightstartPosition + glm::vec3(x / 5, 0, z / 5);
  }
  if (!player) return;
  playerDistance = glm::distance(transform().Position(), player->transform().Position());
  if (playerDistance < cullingDistance) ShowLightAndFlames(true);
  else if (playerDistance > cullingDistance) ShowLightAndFlames(false);
}

Routine Campfire::DamageRoutine() {
  for (;;) {
    DamagePass();
    co_await Seconds(std::isfinite(damagerate) ? std::max(damagerate, 0.f) : 0.);
  }
}

void Campfire::FillThingsToDoDamage() {
  thingsToDoDamage.clear();
  const glm::vec3 centre = particle ? particle->transform().Position() : transform().Position();
  // Solid colliders only: the survivor's reach volume touching the flames is not her body in them.
  for (Collider* collider : OverlapSphere(GetWorld(), centre, damageRadius, LayerMask::All(), QueryTriggers::Ignore)) {
    const SceneObject& object = collider->Object();
    if (IsWithin(&object, Object()) || object.IsBeingDestroyed()) continue;
    Component* damagable = DamageableAt(object);
    if (!damagable || damagable->Object().IsBeingDestroyed()) continue;
    const Ref<Component> ref(damagable);
    if (std::find(thingsToDoDamage.begin(), thingsToDoDamage.end(), ref) == thingsToDoDamage.end())
      thingsToDoDamage.push_back(ref);
  }
}

void Campfire::DamagePass() {
  if (!isOn) return;
  FillThingsToDoDamage();
  for (const Ref<Component>& ref : thingsToDoDamage) {
    // One hurt earlier in the pass may have destroyed another.
    Component* component = ref.Get();
    if (!component || component->Object().IsBeingDestroyed()) continue;
    if (auto* damagable = dynamic_cast<IDamagable*>(component)) damagable->TakePhysicDamage(damage);
  }
}

void Campfire::TakeReach() {
  SetButtonShown(CampFireButton.Get(), true);
  ShowPrompt(prompttext.Get(), GetInteractPrompt());
  if (EquipManager* equip = EquipManager::instance.Get()) equip->CurrentCampfire = Object();
}

void Campfire::OnTriggerEnter(Collider& other) {
  if (!IsReachVolume(other) || Object().IsBeingDestroyed()) return;
  // A campfire dropped this frame meets her reach before its scene start: it finds its controls now.
  if (!prompttext) prompttext = PromptText::FindLabel(GetWorld());
  if (!CampFireButton) CampFireButton = FindButton(GetWorld(), "CampFireButton");
  isInteract = true;
  TakeReach();
}

void Campfire::OnTriggerExit(Collider& other) {
  if (!IsReachVolume(other)) return;
  isInteract = false;
  EquipManager* equip = EquipManager::instance.Get();
  // Leaving a campfire that is not the current one leaves the current one's button and prompt alone.
  if (equip && equip->CurrentCampfire && equip->CurrentCampfire != Ref<SceneObject>(Object())) return;
  if (Campfire* next = OtherInReach<Campfire>(GetWorld(), this, [](const Campfire& c) { return c.isInteract; })) {
    next->TakeReach();
    return;
  }
  SetButtonShown(CampFireButton.Get(), false);
  HidePrompt(prompttext.Get());
  if (equip) equip->CurrentCampfire = nullptr;
}

// --- Bed ---

void Bed::OnStart() {
  World& world = GetWorld();
  if (!FadeScreen2) FadeScreen2 = world.FindComponent<RawImage>(true);
  if (SceneObject* found = world.FindWithTag("Player")) Player = found;
  if (Player) animator = Player->GetComponent<Animator>();
  if (!prompttext) prompttext = PromptText::FindLabel(world);
  if (!SleepButton) SleepButton = FindButton(world, "SleepButton");
  if (!sky) sky = world.FindComponent<SkyRenderer>(true);
  if (SleepButton) {
    Ref<Bed> self(this);
    SleepButton->onClick.AddListener([self] {
      if (self) self->TaskOnClickSleepButton();
    });
  }
  if (!(wakupTime >= 0 && wakupTime < 1)) {
    const float wrapped = std::isfinite(wakupTime) ? wakupTime - std::floor(wakupTime) : 0.f;
    Log::Warning(Object().name + ": wakupTime " + FormatNumber(wakupTime) + " is not a time of day; " +
                     FormatNumber(wrapped) + " is used",
                 kTag);
    wakupTime = wrapped < 1 ? wrapped : 0.f;
  }
}

bool Bed::CanSleep() const {
  const DayNight* day = DayNight::instance.Get();
  if (!day) return false;
  return day->time >= startSleepTime || day->time < endSleepTime;
}

std::string Bed::GetInteractPrompt() { return CanSleep() ? "Sleep" : "It's too early to sleep"; }

void Bed::OnInteract() {}

void Bed::TakeReach() {
  if (EquipManager* equip = EquipManager::instance.Get()) equip->CurrentBed = Object();
  SetButtonShown(SleepButton.Get(), CanSleep());
  ShowPrompt(prompttext.Get(), GetInteractPrompt());
}

void Bed::OnTriggerEnter(Collider& other) {
  if (!IsReachVolume(other) || Object().IsBeingDestroyed()) return;
  // A bed built this frame meets her reach before its scene start: it finds its controls now.
  if (!prompttext) prompttext = PromptText::FindLabel(GetWorld());
  if (!SleepButton) SleepButton = FindButton(GetWorld(), "SleepButton");
  m_inReach = true;
  TakeReach();
}

void Bed::OnTriggerExit(Collider& other) {
  if (!IsReachVolume(other)) return;
  m_inReach = false;
  EquipManager* equip = EquipManager::instance.Get();
  if (equip && equip->CurrentBed && equip->CurrentBed != Ref<SceneObject>(Object())) return;
  if (Bed* next = OtherInReach<Bed>(GetWorld(), this, [](const Bed& b) { return b.IsInReach(); })) {
    next->TakeReach();
    return;
  }
  SetButtonShown(SleepButton.Get(), false);
  HidePrompt(prompttext.Get());
  if (equip) equip->CurrentBed = nullptr;
}

void Bed::TaskOnClickSleepButton() {
  // Every bed listens to the one button: only the bed she stands at answers.
  if (!m_inReach) return;
  if (EquipManager* equip = EquipManager::instance.Get())
    if (equip->CurrentBed != Ref<SceneObject>(Object())) return;
  World& world = GetWorld();
  SetButtonShown(SleepButton.Get(), false);
  HidePrompt(prompttext.Get());
  if (FadeScreen2) {
    if (Animation* fade = FadeScreen2->GetComponent<Animation>()) fade->Play("sleep_anim");
    else Log::Warning(Object().name + ": the fade overlay " + FadeScreen2->Object().name + " has no animation", kTag);
  }
  SkyRenderer* skyRenderer = sky.Get();
  if (!skyRenderer) skyRenderer = world.FindComponent<SkyRenderer>(true);
  if (skyRenderer) {
    skyRenderer->Object().SetActive(false);
    skyRenderer->Object().SetActive(true);
  }
  if (DayNight* day = DayNight::instance.Get()) day->time = wakupTime;
  else Log::Warning(Object().name + ": no day-night cycle in the scene; the clock is not set", kTag);
  if (skyRenderer) skyRenderer->timeOfDay = 0;
  PlayerNeeds* needs = Player ? Player->GetComponent<PlayerNeeds>() : nullptr;
  if (!needs) needs = PlayerNeeds::instance.Get();
  if (needs) needs->Sleep(sleepToGive);
}

// --- Tent ---

void Tent::OnStart() {
  rb = GetComponent<RigidBody>();
  if (!rb) Log::Warning(Object().name + ": a tent without a physics body; it is not fixed in place", kTag);
  StartRoutine(Settle());
}

Routine Tent::Settle() {
  co_await Seconds(kSettleSeconds);
  if (RigidBody* body = rb.Get()) body->isKinematic = true;
}

// --- Registration ---

VELORIA_REGISTER(Campfire, Buildings) {
  type.Field("isInteract", &Campfire::isInteract);
  type.Field("particle", &Campfire::particle);
  type.Field("light", &Campfire::light);
  type.Property("isOn", ValueType::Bool, [](const Campfire& c) { return Value(c.IsOn()); });
  type.Property("lightstartPosition", ValueType::Vec3,
                [](const Campfire& c) { return Value(c.LightStartPosition()); });
  type.Field("damage", &Campfire::damage);
  type.Field("damagerate", &Campfire::damagerate);
  type.Field("Player", &Campfire::Player);
  type.Field("player", &Campfire::player);
  type.Field("animator", &Campfire::animator);
  type.Field("CampFireButton", &Campfire::CampFireButton);
  type.Field("prompttext", &Campfire::prompttext);
  type.Property("thingsToDoDamage", ValueType::String, [](const Campfire& c) {
    std::string text = "[";
    for (const Ref<Component>& ref : c.ThingsToDoDamage()) {
      if (text.size() > 1) text += ", ";
      text += ref ? ref->Object().name : std::string("none");
    }
    return Value(text + "]");
  });
  type.Property("playerDistance", ValueType::Float,
                [](const Campfire& c) { return Value(static_cast<double>(c.PlayerDistance())); });
  type.Field("cullingDistance", &Campfire::cullingDistance);
  type.Field("damageRadius", &Campfire::damageRadius);
  type.Op("GetInteractPrompt", &Campfire::GetInteractPrompt);
  type.Op("OnInteract", &Campfire::OnInteract);
  type.Op("TaskOnClickCampFireButton", &Campfire::TaskOnClickCampFireButton);
  type.Op("DamagePass", &Campfire::DamagePass);
}

VELORIA_REGISTER(Bed, Buildings) {
  type.Field("wakupTime", &Bed::wakupTime);
  type.Field("startSleepTime", &Bed::startSleepTime);
  type.Field("endSleepTime", &Bed::endSleepTime);
  type.Field("sleepToGive", &Bed::sleepToGive);
  type.Field("FadeScreen2", &Bed::FadeScreen2);
  type.Field("Player", &Bed::Player);
  type.Field("animator", &Bed::animator);
  type.Field("SleepButton", &Bed::SleepButton);
  type.Field("prompttext", &Bed::prompttext);
  type.Field("sky", &Bed::sky);
  type.Op("GetInteractPrompt", &Bed::GetInteractPrompt);
  type.Op("OnInteract", &Bed::OnInteract);
  type.Op("TaskOnClickSleepButton", &Bed::TaskOnClickSleepButton);
}

VELORIA_REGISTER(Tent, Behaviour) { type.Field("rb", &Tent::rb); }
