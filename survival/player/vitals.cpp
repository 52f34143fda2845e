// The survivor's vitals: hunger and thirst that fall with time, tiredness that builds up, health drained by an
// empty hunger or thirst bar and by tagged weapons and fire, death when health runs out, and the blood overlay
// that flashes on every hit.
#include "survival/player/vitals.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"

using namespace veloria;

namespace {

// Smallest maximum a need may have, so that its bar's fill stays defined.
constexpr float kTinyMaximum = 1e-6f;

// Clamps a need's authored maximum and rates into a usable range, with one warning naming what was wrong.
void CheckNeed(const std::string& owner, const char* needName, Need& need) {
  std::string faults;
  if (!(need.maxValue > 0) || !std::isfinite(need.maxValue)) {
    faults += "maximum " + std::to_string(need.maxValue) + " is not positive";
    need.maxValue = kTinyMaximum;
  }
  if (!(need.decayRate >= 0) || !std::isfinite(need.decayRate)) {
    faults += std::string(faults.empty() ? "" : ", ") + "decayRate " + std::to_string(need.decayRate) + " is negative";
    need.decayRate = 0;
  }
  if (!(need.regenrate >= 0) || !std::isfinite(need.regenrate)) {
    faults += std::string(faults.empty() ? "" : ", ") + "regenrate " + std::to_string(need.regenrate) + " is negative";
    need.regenrate = 0;
  }
  if (!faults.empty())
    Log::Warning(owner + ": need " + needName + ": " + faults + "; clamped (maximum to a tiny positive value, rates to 0)",
                 "survival");
}

// Clamps a health drain rate to 0 when it is negative, with one warning.
void CheckDrain(const std::string& owner, const char* fieldName, float& rate) {
  if (rate >= 0 && std::isfinite(rate)) return;
  Log::Warning(owner + ": " + fieldName + " " + std::to_string(rate) + " is negative; clamped to 0", "survival");
  rate = 0;
}

}  // namespace

// --- The damage interface ---

IDamagable* FindDamagable(const SceneObject& object) {
  for (const auto& component : object.Components())
    if (auto* damagable = dynamic_cast<IDamagable*>(component.get())) return damagable;
  return nullptr;
}

// --- Need ---

void Need::Add(float amount) {
  if (std::isnan(amount)) return;
  currentValue = std::clamp(currentValue + amount, 0.f, maxValue);
}

void Need::Subtrack(float amount) {
  if (std::isnan(amount)) return;
  currentValue = std::clamp(currentValue - amount, 0.f, maxValue);
}

float Need::GetPercentage() const { return maxValue > 0 ? currentValue / maxValue : 0.f; }

// --- GameEvent ---

void GameEvent::Invoke() const {
  // A listener may add listeners; only those present when the event is raised hear it.
  const std::vector<std::function<void()>> snapshot = listeners;
  for (const auto& listener : snapshot)
    if (listener) listener();
}

// --- PlayerNeeds ---

Ref<PlayerNeeds> PlayerNeeds::instance;

void PlayerNeeds::OnCreate() { instance = this; }

void PlayerNeeds::OnStart() {
  World& world = GetWorld();
  anim = GetComponent<Animator>();
  locomotionInput = GetComponent<LocomotionInput>();
  if (SceneObject* aim = world.FindIncludingInactive("Aim")) AimButton = aim->GetComponent<Button>();

  const std::string& owner = Object().name;
  CheckNeed(owner, "health", health);
  CheckNeed(owner, "hunger", hunger);
  CheckNeed(owner, "thirst", thirst);
  CheckNeed(owner, "sleep", sleep);
  CheckDrain(owner, "hungerHealthdecay", hungerHealthdecay);
  CheckDrain(owner, "thirstHealthdecay", thirstHealthdecay);
  for (Need* need : {&health, &hunger, &thirst, &sleep})
    need->currentValue = std::clamp(std::isnan(need->startValue) ? 0.f : need->startValue, 0.f, need->maxValue);
}

void PlayerNeeds::OnFrame() {
  const float dt = static_cast<float>(GetWorld().clock().deltaTime);
  hunger.Subtrack(hunger.decayRate * dt);
  thirst.Subtrack(thirst.decayRate * dt);
  // Time builds tiredness up; sleeping works it off.
  sleep.Add(sleep.regenrate * dt);
  if (hunger.currentValue == 0) health.Subtrack(hungerHealthdecay * dt);
  if (thirst.currentValue == 0) health.Subtrack(thirstHealthdecay * dt);
  if (health.currentValue == 0 && !isDie) Die();
  for (Need* need : {&health, &hunger, &thirst, &sleep})
    if (need->uiBar) need->uiBar->fillAmount = need->GetPercentage();
}

void PlayerNeeds::Heal(float amount) { health.Add(amount); }
void PlayerNeeds::Eat(float amount) { hunger.Add(amount); }
void PlayerNeeds::Drink(float amount) { thirst.Add(amount); }
void PlayerNeeds::Sleep(float amount) { sleep.Subtrack(amount); }

void PlayerNeeds::TakePhysicDamage(int amount) {
  health.Subtrack(static_cast<float>(amount));
  onTakeDamage.Invoke();
  if (anim) anim->SetTrigger("react");
}

void PlayerNeeds::OnTriggerEnter(Collider& other) {
  // Her capsule and the volumes under it all report to her: only the first overlap of a collider is an entry.
  std::erase_if(m_inside, [](const auto& entry) { return !entry.first; });
  const Ref<Collider> entering(other);
  for (auto& [collider, count] : m_inside)
    if (collider == entering) {
      ++count;
      return;
    }
  m_inside.emplace_back(entering, 1);

  const std::string& tag = other.Object().tag;
  if (tag == "NPCSword") {
    TakePhysicDamage(NPCSwordDamage);
  } else if (tag == "Fire") {
    TakePhysicDamage(FireDamage);
  } else if (tag == "ORCWeapon") {
    TakePhysicDamage(NPCSwordDamage);
    if (ORCWeaponAudio && ORCWeaponClip) ORCWeaponAudio->PlayOneShot(ORCWeaponClip);
  }
}

void PlayerNeeds::OnTriggerExit(Collider& other) {
  const Ref<Collider> leaving(other);
  for (auto it = m_inside.begin(); it != m_inside.end(); ++it)
    if (it->first == leaving) {
      if (--it->second <= 0) m_inside.erase(it);
      return;
    }
}

void PlayerNeeds::Die() {
  World& world = GetWorld();
  world.input().cursor = CursorState{CursorLockMode::None, true};
  if (anim) anim->SetBool("die", true);
  if (AimButton) AimButton->Object().transform().localScale = glm::vec3(0);
  if (locomotionInput) locomotionInput->SetEnabled(false);
  if (auto* capsule = GetComponent<CharacterController>()) capsule->center = glm::vec3(0, 1.35f, 0);
  // Nothing moves her body any more: a walker still falling onto its raised capsule would sink her into the ground.
  if (auto* walker = GetComponent<LocomotionController>()) walker->SetEnabled(false);
  if (DieCanvas) DieCanvas->SetActive(true);
  isDie = true;
  if (AdService* ads = world.Services().ads) ads->ShowInterstitial();
}

// --- DamageIndicator ---

void DamageIndicator::Flash() {
  if (fadeAway) StopRoutine(fadeAway);
  fadeAway = {};
  if (!bloodimage) return;
  bloodimage->SetEnabled(true);
  bloodimage->color = glm::vec4(1, 1, 1, 1);
  fadeAway = StartRoutine(FadeAway());
}

Routine DamageIndicator::FadeAway() {
  float alpha = 1;
  do {
    const float dt = static_cast<float>(GetWorld().clock().deltaTime);
    alpha = flashSpeed > 0 ? alpha - dt / flashSpeed : 0.f;
    if (bloodimage) bloodimage->color = glm::vec4(1, 1, 1, std::max(alpha, 0.f));
    co_await NextFrame();
  } while (alpha > 0);
  if (bloodimage) bloodimage->SetEnabled(false);
  fadeAway = {};
}

// --- Registration ---

VELORIA_RECORD(Need) {
  type.Field("currentValue", &Need::currentValue);
  type.Field("maxValue", &Need::maxValue);
  type.Field("startValue", &Need::startValue);
  type.Field("regenrate", &Need::regenrate);
  type.Field("decayRate", &Need::decayRate);
  type.Field("uiBar", &Need::uiBar);
}

VELORIA_REGISTER(PlayerNeeds, Behaviour) {
  type.Field("hungerHealthdecay", &PlayerNeeds::hungerHealthdecay);
  type.Field("thirstHealthdecay", &PlayerNeeds::thirstHealthdecay);
  type.Field("NPCSwordDamage", &PlayerNeeds::NPCSwordDamage);
  type.Field("FireDamage", &PlayerNeeds::FireDamage);
  type.Field("anim", &PlayerNeeds::anim);
  type.Field("health", &PlayerNeeds::health);
  type.Field("hunger", &PlayerNeeds::hunger);
  type.Field("thirst", &PlayerNeeds::thirst);
  type.Field("sleep", &PlayerNeeds::sleep);
  // The event prints as its number of listeners; listeners are added by code.
  type.Property("onTakeDamage", ValueType::Int, [](const PlayerNeeds& p) {
    return Value(static_cast<long long>(p.onTakeDamage.listeners.size()));
  });
  type.Field("locomotionInput", &PlayerNeeds::locomotionInput);
  type.Field("AimButton", &PlayerNeeds::AimButton);
  type.Field("DieCanvas", &PlayerNeeds::DieCanvas);
  type.Field("isDie", &PlayerNeeds::isDie);
  type.Field("ORCWeaponAudio", &PlayerNeeds::ORCWeaponAudio);
  // The clip prints as its name and is set by the name of a clip in the resource store.
  type.Property(
      "ORCWeaponClip", ValueType::String,
      [](const PlayerNeeds& p) { return Value(p.ORCWeaponClip ? p.ORCWeaponClip->name : std::string("none")); },
      [](PlayerNeeds& p, const Value& v) {
        const std::string name = v.AsString();
        ResourceStore* resources = p.GetWorld().Services().resources;
        p.ORCWeaponClip = (name == "none" || !resources) ? nullptr : resources->LoadClip(name);
      });
  type.Op("Heal", &PlayerNeeds::Heal);
  type.Op("Eat", &PlayerNeeds::Eat);
  type.Op("Drink", &PlayerNeeds::Drink);
  type.Op("Sleep", &PlayerNeeds::Sleep);
  type.Op("TakePhysicDamage", &PlayerNeeds::TakePhysicDamage);
  type.Op("Die", &PlayerNeeds::Die);
}

VELORIA_REGISTER(DamageIndicator, Behaviour) {
  type.Field("bloodimage", &DamageIndicator::bloodimage);
  type.Field("flashSpeed", &DamageIndicator::flashSpeed);
  // The routine handle prints as whether a fade is running.
  type.Property("fadeAway", ValueType::Bool, [](const DamageIndicator& d) {
    return Value(bool(d.fadeAway) && d.GetWorld().IsRunning(d.fadeAway));
  });
  type.Op("Flash", &DamageIndicator::Flash);
}
