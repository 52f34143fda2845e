// The survivor's vitals: the damage interface that the survivor and every creature implement, one vital with
// its bar, the four vitals with their decay, health drain, damage by weapon tag and death, and the blood overlay
// that flashes on every hit.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/ui/widgets.h"

/// Something that can be hurt: the survivor and every creature.
class IDamagable {
 public:
  virtual ~IDamagable() = default;
  /// Takes this many points of damage.
  virtual void TakePhysicDamage(int damageAmount) = 0;
};

/// The first component on an object that can be hurt, or nullptr.
IDamagable* FindDamagable(const veloria::SceneObject& object);

/// One vital: its level between 0 and its maximum, its rates and its on-screen bar.
struct Need {
  /// Current level, kept in [0, maxValue].
  float currentValue = 0;
  /// Full level; must be positive.
  float maxValue = 100;
  /// Level given when the scene starts.
  float startValue = 100;
  /// Per second: how fast time changes the sleep vital.
  float regenrate = 0;
  /// Per second: how fast hunger and thirst fall.
  float decayRate = 0;
  /// The bar whose fill shows the level.
  veloria::Ref<veloria::Image> uiBar;

  /// Raises the level, capped at the maximum.
  void Add(float amount);
  /// Lowers the level, floored at 0.
  void Subtrack(float amount);
  /// The level as a share of the maximum (0 when the maximum is not positive).
  float GetPercentage() const;
};

/// A parameterless event whose listeners content sets (the blood overlay's Flash).
struct GameEvent {
  std::vector<std::function<void()>> listeners;
  /// Adds a listener.
  void AddListener(std::function<void()> listener) { listeners.push_back(std::move(listener)); }
  /// Calls every listener in the order they were added.
  void Invoke() const;
};

/// The survivor's health, hunger, thirst and sleep.
class PlayerNeeds : public veloria::Behaviour, public IDamagable {
 public:
  /// The one in the scene.
  static veloria::Ref<PlayerNeeds> instance;

  /// Health lost per second while hunger is empty.
  float hungerHealthdecay = 1;
  /// Health lost per second while thirst is empty.
  float thirstHealthdecay = 1;
  /// Damage of a creature weapon touching the survivor.
  int NPCSwordDamage = 10;
  /// Damage of a fire projectile touching the survivor.
  int FireDamage = 10;
  /// The survivor's animator, found at scene start.
  veloria::Ref<veloria::Animator> anim;
  Need health, hunger, thirst, sleep;
  /// Raised on every hit.
  GameEvent onTakeDamage;
  /// The locomotion input on the same object, found at scene start.
  veloria::Ref<veloria::LocomotionInput> locomotionInput;
  /// The aim button (the object named "Aim"), found at scene start.
  veloria::Ref<veloria::Button> AimButton;
  /// The death screen, shown on death.
  veloria::Ref<veloria::SceneObject> DieCanvas;
  /// The survivor has died.
  bool isDie = false;
  /// Played when an orc weapon hits.
  veloria::Ref<veloria::AudioEmitter> ORCWeaponAudio;
  veloria::ClipPtr ORCWeaponClip;

  /// Health rises by `amount`, capped.
  void Heal(float amount);
  /// Hunger rises by `amount`, capped.
  void Eat(float amount);
  /// Thirst rises by `amount`, capped.
  void Drink(float amount);
  /// Sleep tiredness falls by `amount`, floored at 0.
  void Sleep(float amount);
  void TakePhysicDamage(int amount) override;
  /// Death: takes control away and shows the death screen.
  void Die();

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnTriggerEnter(veloria::Collider& other) override;
  void OnTriggerExit(veloria::Collider& other) override;

 private:
  /// Colliders overlapping the survivor (her capsule or a volume of hers), with how many of her colliders each
  /// overlaps, so that one entry deals its damage once however many of them it touches.
  std::vector<std::pair<veloria::Ref<veloria::Collider>, int>> m_inside;
};

/// The full-screen blood overlay that flashes on a hit and fades out.
class DamageIndicator : public veloria::Behaviour {
 public:
  /// The overlay image, disabled while idle.
  veloria::Ref<veloria::Image> bloodimage;
  /// Seconds the overlay takes to fade from opaque to clear.
  float flashSpeed = 0.5f;
  /// The fade in progress, if any.
  veloria::RoutineHandle fadeAway{};

  /// Shows the overlay opaque and starts its fade again.
  void Flash();

 private:
  veloria::Routine FadeAway();
};
