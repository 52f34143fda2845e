// The survivor's vitals on a headless world: decay and health drain, raising and lowering caps, death once and
// what it takes away, damage by weapon tag through real trigger volumes, authored values out of range, and the
// blood overlay's flash and fade.
#include <gtest/gtest.h>

#include <cmath>

#include "survival/player/vitals.h"
#include "tests/survival/survival_world.h"

using namespace veloria;
using namespace survival_test;

namespace {

// A need with these levels and rates.
Need MakeNeed(float start, float max = 100, float decay = 0, float regen = 0) {
  // Defaults give a full bar with no rates, so MakeNeed(100) stays put until a test acts on it.
  // currentValue is left alone here, since scene start fills it from startValue.
  Need n;
  n.startValue = start;
  n.maxValue = max;
  n.decayRate = decay;
  n.regenrate = regen;
  return n;
}

// Every pointer below is null until BuildSurvivor has run. A test that builds again clears the
// world first, and the new build replaces the pointers, so copies kept from an earlier build must
// not be used.
class VitalsTest : public ::testing::Test {
 protected:
  // Builds the survivor with her vitals, the aim button, the death screen and the blood overlay; `tune` sets
  // the vitals' fields before their creation calls.
  void BuildSurvivor(const std::function<void(PlayerNeeds&)>& tune = {}) {
    w.Build([&] {
      // The button is not handed to the vitals below; the first test checks that they find it
      // themselves.
      aim = &w.MakeButton("Aim");
      dieCanvas = &w.world.CreateObject("DieCanvas", &w.CanvasObject());
      // Starts hidden, so finding it active later shows that death switched it on.
      dieCanvas->SetActive(false);
      SceneObject& overlay = w.world.CreateObject("Blood", &w.CanvasObject());
      blood = &overlay.AddComponent<Image>([](Image& i) { i.SetEnabled(false); });
      indicator = &overlay.AddComponent<DamageIndicator>([&](DamageIndicator& d) {
        d.bloodimage = blood;
        // The fade's length in seconds: a 0.02 s frame takes 0.02 / 0.5 = 0.04 off the opacity.
        d.flashSpeed = 0.5f;
      });
      survivor = &w.MakeSurvivor();
      orcAudio = &survivor->AddComponent<AudioEmitter>();
      needs = &survivor->AddComponent<PlayerNeeds>([&](PlayerNeeds& p) {
        p.health = MakeNeed(100);
        p.hunger = MakeNeed(100);
        p.thirst = MakeNeed(100);
        // Sleep counts tiredness, so 0 is the rested end, while the other three needs start full
        // at 100.
        p.sleep = MakeNeed(0);
        // The two drains differ, so the health lost tells which bar was empty: 2, 3, or 5 for
        // both.
        p.hungerHealthdecay = 2;
        p.thirstHealthdecay = 3;
        p.NPCSwordDamage = 15;
        p.FireDamage = 7;
        p.DieCanvas = dieCanvas;
        p.ORCWeaponAudio = orcAudio;
        // The overlay is tied to the vitals only through this event, so each hit both counts and
        // flashes.
        p.onTakeDamage.AddListener([this] {
          ++hits;
          if (indicator) indicator->Flash();
        });
        // Runs last, so a test's values override the defaults above.
        if (tune) tune(p);
      });
    });
  }
  float Health() const { return needs->health.currentValue; }

  SurvivalWorld w;
  SceneObject* survivor = nullptr;
  PlayerNeeds* needs = nullptr;
  Button* aim = nullptr;
  SceneObject* dieCanvas = nullptr;
  Image* blood = nullptr;
  DamageIndicator* indicator = nullptr;
  AudioEmitter* orcAudio = nullptr;
  // Not reset by BuildSurvivor, so a test that builds several times would keep adding to the same
  // count.
  int hits = 0;
};

TEST_F(VitalsTest, SceneStartFindsItsPartsAndGivesEveryNeedItsStartLevel) {
  BuildSurvivor([](PlayerNeeds& p) {
    p.health.startValue = 80;
    p.hunger.startValue = 60;
    p.thirst.startValue = 150;  // above the maximum: starts full
  });
  EXPECT_EQ(PlayerNeeds::instance.Get(), needs);
  EXPECT_EQ(needs->anim.Get(), survivor->GetComponent<Animator>());
  EXPECT_EQ(needs->locomotionInput.Get(), survivor->GetComponent<LocomotionInput>());
  EXPECT_EQ(needs->AimButton.Get(), aim);
  EXPECT_FLOAT_EQ(Health(), 80);
  EXPECT_FLOAT_EQ(needs->hunger.currentValue, 60);
  EXPECT_FLOAT_EQ(needs->thirst.currentValue, 100);
}

TEST_F(VitalsTest, NeedsFallWithTimeAndEmptyBarsDrainHealth) {
  struct Case {
    const char* name;
    float hungerStart, thirstStart;
    float expectedHealthLoss;  // over one second after the start frame
  };
  const Case cases[] = {
      {"both above 0", 50, 50, 0},
      {"hunger at a tiny level above 0", 1e-4f, 50, 0},
      {"hunger empty", 0, 50, 2},
      {"thirst empty", 50, 0, 3},
      {"both empty: the drains add up", 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's survivor, so the one built next is the only one in the world.
    w.world.Clear();
    BuildSurvivor([&](PlayerNeeds& p) {
      p.hunger = MakeNeed(c.hungerStart);
      p.thirst = MakeNeed(c.thirstStart);
    });
    // Read after the build, so whatever the start frame drained is not counted as part of the
    // second measured below.
    const float before = Health();
    // 50 frames of 0.02 s make one second, so a drain per second can be compared directly; the
    // tolerance below covers rounding over the 50 steps.
    w.Frames(50);
    EXPECT_NEAR(before - Health(), c.expectedHealthLoss, 1e-3f);
    EXPECT_FLOAT_EQ(needs->health.GetPercentage(), Health() / 100);
  }
}

TEST_F(VitalsTest, DecayRegenAndBarsFollowTheRatesWithinTheirRange) {
  Image* bars[4] = {};
  BuildSurvivor([&](PlayerNeeds& p) {
    p.hunger = MakeNeed(10, 100, 4);    // 4 per second: 6 left after a second
    p.thirst = MakeNeed(1, 50, 5);      // runs out and stays at 0
    p.sleep = MakeNeed(98, 100, 0, 3);  // tiredness builds up to its maximum
    // The order fixes which bar belongs to which need: bars[0] health, bars[1] hunger, bars[2]
    // thirst, bars[3] sleep.
    Need* needsInOrder[4] = {&p.health, &p.hunger, &p.thirst, &p.sleep};
    for (int k = 0; k < 4; ++k) {
      bars[k] = &w.world.CreateObject("Bar" + std::to_string(k), &w.CanvasObject()).AddComponent<Image>();
      needsInOrder[k]->uiBar = bars[k];
    }
  });
  const float hungerAfterStart = needs->hunger.currentValue;
  w.Frames(50);
  EXPECT_NEAR(needs->hunger.currentValue, hungerAfterStart - 4, 1e-3f);
  // Unclamped, 1 - 5 would leave thirst at about -4 after the second.
  EXPECT_FLOAT_EQ(needs->thirst.currentValue, 0);
  // 98 + 3 would be 101, so this shows the cap at the maximum.
  EXPECT_FLOAT_EQ(needs->sleep.currentValue, 100);
  EXPECT_FLOAT_EQ(bars[0]->fillAmount, Health() / 100);
  EXPECT_FLOAT_EQ(bars[1]->fillAmount, needs->hunger.currentValue / 100);
  EXPECT_FLOAT_EQ(bars[2]->fillAmount, 0);
  EXPECT_FLOAT_EQ(bars[3]->fillAmount, 1);
}

TEST_F(VitalsTest, RaisingCapsAtTheMaximumAndLoweringFloorsAtZero) {
  struct Case {
    const char* name;
    // Member pointers let one loop pair each operation with the need it must change.
    void (PlayerNeeds::*op)(float);
    Need PlayerNeeds::*need;
    float level, amount, expected;
  };
  const Case cases[] = {
      {"Heal(1000) at 90 of 100", &PlayerNeeds::Heal, &PlayerNeeds::health, 90, 1000, 100},
      {"Heal(5) at 90", &PlayerNeeds::Heal, &PlayerNeeds::health, 90, 5, 95},
      {"Eat(30) at 80", &PlayerNeeds::Eat, &PlayerNeeds::hunger, 80, 30, 100},
      {"Drink(10) at 20", &PlayerNeeds::Drink, &PlayerNeeds::thirst, 20, 10, 30},
      {"Sleep(5) at 3", &PlayerNeeds::Sleep, &PlayerNeeds::sleep, 3, 5, 0},
      {"Sleep(2) at 3", &PlayerNeeds::Sleep, &PlayerNeeds::sleep, 3, 2, 1},
  };
  BuildSurvivor();
  PlayerNeeds& p = *needs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Need& need = p.*c.need;
    // The level is written directly and no frame runs before the check, so only the operation can
    // move it.
    need.currentValue = c.level;
    (p.*c.op)(c.amount);
    EXPECT_FLOAT_EQ(need.currentValue, c.expected);
  }
}

TEST_F(VitalsTest, AHitToZeroDiesAtTheNextFrameOnceAndLaterHitsOnlyReact) {
  BuildSurvivor();
  // Locked and hidden beforehand, so the free, visible cursor checked after the frame must come
  // from the death.
  w.world.input().cursor = CursorState{CursorLockMode::Locked, false};
  Animator* anim = survivor->GetComponent<Animator>();

  needs->TakePhysicDamage(1000);
  EXPECT_FLOAT_EQ(Health(), 0);
  EXPECT_EQ(hits, 1);
  EXPECT_TRUE(anim->GetBool("react"));
  EXPECT_FALSE(needs->isDie) << "death is noticed by the next frame, not inside the hit";

  w.Frame();
  EXPECT_TRUE(needs->isDie);
  EXPECT_EQ(w.world.input().cursor, (CursorState{CursorLockMode::None, true}));
  EXPECT_TRUE(anim->GetBool("die"));
  // The aim button is taken away by scaling it to nothing, so the scale is checked rather than an
  // active flag.
  EXPECT_EQ(aim->Object().transform().localScale, glm::vec3(0));
  EXPECT_FALSE(needs->locomotionInput->IsEnabled());
  EXPECT_EQ(survivor->GetComponent<CharacterController>()->center, glm::vec3(0, 1.35f, 0));
  EXPECT_TRUE(dieCanvas->ActiveSelf());
  EXPECT_EQ(w.ads.ShowCount(), 1);

  // Later hits react and flash but do not die again.
  for (int k = 0; k < 2; ++k) {
    // Cleared so that the trigger found set below comes from this hit and not from an earlier one.
    anim->ResetTrigger("react");
    // Locked again because a second death would free the cursor, which is what the check after the
    // frame looks for.
    w.world.input().cursor = CursorState{CursorLockMode::Locked, false};
    needs->TakePhysicDamage(10);
    w.Frame();
    EXPECT_TRUE(anim->GetBool("react"));
    EXPECT_TRUE(blood->IsEnabled());
    EXPECT_EQ(w.world.input().cursor.lockState, CursorLockMode::Locked) << "Die() did not run again";
  }
  EXPECT_EQ(hits, 3);
  EXPECT_EQ(w.ads.ShowCount(), 1);
}

// A weapon or projectile of this tag, a trigger box off to the side of the survivor.
SceneObject& MakeWeapon(SurvivalWorld& w, const std::string& tag) {
  SceneObject& weapon = w.world.CreateObject("Weapon-" + tag);
  weapon.tag = tag;
  // Starts clear of the survivor, so the test decides when the entry happens by moving the box.
  weapon.transform().localPosition = glm::vec3(5, 0, 0);
  weapon.AddComponent<BoxCollider>([](BoxCollider& b) {
    b.isTrigger = true;
    b.size = glm::vec3(0.3f);
  });
  return weapon;
}

TEST_F(VitalsTest, TaggedCollidersEnteringDealTheirDamageOncePerEntry) {
  struct Case {
    const char* tag;
    float damage;
    bool orcSound;
  };
  const Case cases[] = {
      {"NPCSword", 15, false}, {"Fire", 7, false}, {"ORCWeapon", 15, true}, {"Untagged", 0, false}, {"Rock", 0, false}};
  // One second of sound at 44100 samples per second, so the voice is still playing when it is
  // counted two frames later.
  auto clip = AudioClip::Make("orc-hit", PcmBuffer{std::vector<float>(44100, 0.1f), 1, 44100});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    w.world.Clear();
    SceneObject* weapon = nullptr;
    BuildSurvivor([&](PlayerNeeds& p) { p.ORCWeaponClip = clip; });
    w.Build([&] { weapon = &MakeWeapon(w, c.tag); });
    // Only the difference is checked, so voices already in the mixer do not matter.
    const size_t voicesBefore = w.audio.GetMixer().VoiceCount();
    const float before = Health();

    // Into the capsule, and into her reach volume too: still one entry.
    weapon->transform().localPosition = glm::vec3(0, 0, 0);
    w.Frames(2);
    // ORCWeapon deals the same 15 as NPCSword; the two differ only in the sound.
    EXPECT_FLOAT_EQ(before - Health(), c.damage);
    EXPECT_EQ(w.audio.GetMixer().VoiceCount() - voicesBefore, c.orcSound ? 1u : 0u);

    w.Frames(10);  // staying inside deals nothing more
    EXPECT_FLOAT_EQ(before - Health(), c.damage);

    weapon->transform().localPosition = glm::vec3(5, 0, 0);  // out and in again: a second entry
    w.Frames(2);
    weapon->transform().localPosition = glm::vec3(0, 0, 0);
    w.Frames(2);
    // Damage is counted from before the first entry, so two entries give 30 for the sword and 14
    // for fire.
    EXPECT_FLOAT_EQ(before - Health(), 2 * c.damage);
  }
}

TEST_F(VitalsTest, NeedsOutOfRangeAreClampedWithOneWarningEach) {
  // Made before the build, because the warnings are written during scene start.
  LogLines log;
  BuildSurvivor([](PlayerNeeds& p) {
    p.hunger = MakeNeed(50, 0, 1);        // no positive maximum
    p.thirst = MakeNeed(50, 100, -2);     // a negative decay would fill the bar
    p.sleep = MakeNeed(10, -5, 0, -1);    // both at once
  });
  EXPECT_EQ(log.Warnings({"Survivor", "hunger"}), 1);
  EXPECT_EQ(log.Warnings({"Survivor", "thirst"}), 1);
  EXPECT_EQ(log.Warnings({"Survivor", "sleep"}), 1);
  EXPECT_EQ(log.Warnings({"Survivor", "health"}), 0);

  const float thirstAfterStart = needs->thirst.currentValue;
  w.Frames(50);
  for (const Need* n : {&needs->hunger, &needs->sleep}) {
    EXPECT_GT(n->maxValue, 0);
    // A maximum left at 0 would make the percentage a division by zero, which this check would
    // catch.
    EXPECT_TRUE(std::isfinite(n->GetPercentage()));
    EXPECT_GE(n->currentValue, 0);
    EXPECT_LE(n->currentValue, n->maxValue);
  }
  EXPECT_FLOAT_EQ(needs->thirst.currentValue, thirstAfterStart) << "the negative rate was clamped to 0";
  EXPECT_FLOAT_EQ(needs->thirst.decayRate, 0);
  EXPECT_EQ(log.Warnings({"Survivor", "hunger"}), 1) << "warned once, at scene start";
}

TEST_F(VitalsTest, TheBloodOverlayFlashesFadesAndRestartsOnASecondHit) {
  BuildSurvivor();
  EXPECT_FALSE(blood->IsEnabled());
  // 0.02 / 0.5 = 0.04 of opacity per frame.
  const float step = static_cast<float>(SurvivalWorld::kFrame) / 0.5f;

  needs->TakePhysicDamage(1);
  EXPECT_TRUE(blood->IsEnabled());
  EXPECT_NEAR(blood->color.a, 1 - step, 1e-4f) << "the first decrease happens in the frame of the hit";
  w.Frames(5);  // 0.1 s later
  // The hit itself took one step and the five frames took five more: 1 - 6 * 0.04 = 0.76.
  EXPECT_NEAR(blood->color.a, 1 - 6 * step, 1e-4f);

  needs->TakePhysicDamage(1);
  EXPECT_NEAR(blood->color.a, 1 - step, 1e-4f) << "back to full opacity";
  // Two routines running together would fade the overlay at twice the speed.
  EXPECT_EQ(w.world.RoutineCount(), 1u) << "the old fade was stopped";

  // With the step taken at the hit this makes 23 steps, leaving 1 - 23 * 0.04 = 0.08, still just
  // visible.
  w.Frames(22);  // 0.44 s after the second hit
  EXPECT_TRUE(blood->IsEnabled());
  EXPECT_GT(blood->color.a, 0);
  // 28 steps would come to 1.12, past full transparency, so the fade has ended and switched the
  // image off.
  w.Frames(5);  // 0.54 s
  EXPECT_FALSE(blood->IsEnabled());
  EXPECT_FALSE(indicator->fadeAway);
}

TEST(DamagableTest, FindDamagableReturnsTheFirstComponentThatCanBeHurt) {
  SurvivalWorld w;
  SceneObject& plain = w.world.CreateObject("Plain");
  plain.AddComponent<BoxCollider>();
  // A collider alone cannot be hurt, so the search gives null and callers have to check for it.
  EXPECT_EQ(FindDamagable(plain), nullptr);
  SceneObject& survivor = w.world.CreateObject("Hurtable");
  survivor.AddComponent<BoxCollider>();
  PlayerNeeds& needs = survivor.AddComponent<PlayerNeeds>();
  // The cast compares the interface part of the same component, whose address may differ from that
  // of the whole object.
  EXPECT_EQ(FindDamagable(survivor), static_cast<IDamagable*>(&needs));
}

}  // namespace
