// The camp on a headless world: the bed's sleeping hours, sleeping and the one bed that answers the shared button;
// the campfire lit by look and by button, the one campfire that answers, its flicker, its culling by distance and
// the damage of its flames; and the tent that settles and is then fixed.
#include <gtest/gtest.h>

#include "platform/anim/clip.h"
#include "platform/core/registry.h"
#include "platform/media/noise.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "survival/items/camp.h"
#include "survival/items/interaction.h"
#include "survival/player/day_night.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"
#include "tests/survival/survival_world.h"

using namespace veloria;
using namespace survival_test;

namespace {

constexpr glm::vec3 kFar(60, 0, 0);

// Counts how often its object leaves and rejoins the scene.
class ActivationProbe : public Behaviour {
 public:
  int enables = 0, disables = 0;
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};

// Something that can be hurt and counts the damage it took.
class Burnable : public Behaviour, public IDamagable {
 public:
  int taken = 0;
  int hits = 0;
  void TakePhysicDamage(int amount) override {
    taken += amount;
    ++hits;
  }
};

class CampTest : public ::testing::Test {
 protected:
  // The survivor at the origin (equipment manager, vitals with health 100 and sleep 80, interaction manager), the
  // prompt label, the campfire and sleep buttons, the clock (days of a million seconds, so it stands still), the
  // sky with a probe, the fade overlay with its "sleep_anim" clip, and the main camera at (0, 30, 0) along +Z.
  void BuildCamp(float clock = 0.5f) {
    w.Build([&] {
      prompt = &w.MakePromptLabel();
      fireButton = &w.MakeButton("CampFireButton");
      sleepButton = &w.MakeButton("SleepButton");
      SceneObject& fade = w.world.CreateObject("FadeScreen", &w.CanvasObject());
      fade.AddComponent<RectPlacement>();
      overlay = &fade.AddComponent<RawImage>();
      fadeAnimation = &fade.AddComponent<Animation>([](Animation& a) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = "sleep_anim";
        clip->length = 2;
        clip->wrap = ClipWrap::Hold;
        a.clips.push_back(clip);
      });
      survivor = &w.MakeSurvivor();
      equip = &survivor->AddComponent<EquipManager>();
      needs = &survivor->AddComponent<PlayerNeeds>([](PlayerNeeds& p) { p.sleep.startValue = 80; });
      looker = &survivor->AddComponent<InteractionManager>();
      day = &w.world.CreateObject("DayNight").AddComponent<DayNight>([&](DayNight& d) {
        d.fulldayLength = 1e6f;
        d.startTime = clock;
      });
      SceneObject& skyObject = w.world.CreateObject("Sky");
      sky = &skyObject.AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.6f; });
      skyProbe = &skyObject.AddComponent<ActivationProbe>();
      SceneObject& camera = w.world.CreateObject("MainCamera");
      camera.transform().localPosition = glm::vec3(0, 30, 0);
      camera.AddComponent<Camera>();
    });
  }

  // A campfire far away: a trigger volume of 1.2, a solid fire pit, the flames at its foot and a light above them.
  Campfire& MakeCampfire(const std::string& name, glm::vec3 at = kFar) {
    Campfire* made = nullptr;
    w.Build([&] {
      SceneObject& root = w.MakeTriggerObject(name, at, 1.2f);
      root.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = glm::vec3(0.6f, 0.3f, 0.6f); });
      SceneObject& flames = w.world.CreateObject(name + "Flames", &root);
      flames.transform().localPosition = glm::vec3(0, 0.2f, 0);
      SceneObject& light = w.world.CreateObject(name + "Light", &root);
      light.transform().localPosition = glm::vec3(0, 0.5f, 0);
      light.AddComponent<Light>();
      made = &root.AddComponent<Campfire>([&](Campfire& c) {
        c.particle = flames;
        c.light = light;
        c.damage = 7;
        c.damagerate = 0.1f;
        c.cullingDistance = 10;
      });
    });
    return *made;
  }

  // A bed far away with sleeping hours 0.8 to 0.2.
  Bed& MakeBed(const std::string& name, float wake = 0.3f, float give = 30) {
    Bed* made = nullptr;
    w.Build([&] {
      made = &w.MakeTriggerObject(name, kFar, 0.5f).AddComponent<Bed>([&](Bed& b) {
        b.startSleepTime = 0.8f;
        b.endSleepTime = 0.2f;
        b.wakupTime = wake;
        b.sleepToGive = give;
      });
    });
    return *made;
  }

  // Moves an object to a place (into reach, or away) and lets the physics report it.
  void MoveTo(SceneObject& o, glm::vec3 at) {
    o.transform().localPosition = at;
    w.Frames(2);
  }
  void IntoReach(SceneObject& o, float z = 0) { MoveTo(o, glm::vec3(0.8f, 1, z)); }
  void Away(SceneObject& o) { MoveTo(o, kFar + glm::vec3(0, 0, 30)); }

  SurvivalWorld w;
  Label* prompt = nullptr;
  Button *fireButton = nullptr, *sleepButton = nullptr;
  RawImage* overlay = nullptr;
  Animation* fadeAnimation = nullptr;
  SceneObject* survivor = nullptr;
  EquipManager* equip = nullptr;
  PlayerNeeds* needs = nullptr;
  InteractionManager* looker = nullptr;
  DayNight* day = nullptr;
  SkyRenderer* sky = nullptr;
  ActivationProbe* skyProbe = nullptr;
};

TEST_F(CampTest, TheBedOffersSleepOnlyWithinTheSleepingHours) {
  struct Case {
    float clock;
    std::string prompt;
    std::string button;
  };
  const Case cases[] = {{0.9f, "Sleep", "shown"},
                        {0.1f, "Sleep", "shown"},
                        {0.8f, "Sleep", "shown"},
                        {0.5f, "It's too early to sleep", "hidden"},
                        {0.2f, "It's too early to sleep", "hidden"}};
  BuildCamp();
  Bed& bed = MakeBed("Bed");
  EXPECT_EQ(bed.FadeScreen2.Get(), overlay);
  EXPECT_EQ(bed.SleepButton.Get(), sleepButton);
  EXPECT_EQ(bed.prompttext.Get(), prompt);
  EXPECT_EQ(bed.Player.Get(), survivor);
  for (const Case& c : cases) {
    SCOPED_TRACE("clock " + std::to_string(c.clock));
    day->time = c.clock;
    SetButtonShown(sleepButton, c.button != "shown");
    IntoReach(bed.Object());
    EXPECT_EQ(SurvivalWorld::ButtonState(*sleepButton), c.button);
    EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), c.prompt);
    EXPECT_EQ(bed.GetInteractPrompt(), c.prompt);
    EXPECT_EQ(equip->CurrentBed.Get(), &bed.Object());
    // The button is decided on entering: the clock turning while she stays changes nothing.
    day->time = c.button == "shown" ? 0.5f : 0.9f;
    w.Frames(2);
    EXPECT_EQ(SurvivalWorld::ButtonState(*sleepButton), c.button);
    Away(bed.Object());
    EXPECT_EQ(SurvivalWorld::ButtonState(*sleepButton), "hidden");
    EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "");
    EXPECT_FALSE(equip->CurrentBed);
  }
}

TEST_F(CampTest, SleepingFadesRestartsTheSkyAndSetsTheClockToTheWakeUpTime) {
  struct Case {
    float give;
    float sleepAfter;
  };
  for (const Case c : {Case{30, 50}, Case{200, 0}}) {
    SCOPED_TRACE("sleepToGive " + std::to_string(c.give));
    w.world.Clear();
    BuildCamp(0.9f);
    Bed& bed = MakeBed("Bed", 0.3f, c.give);
    IntoReach(bed.Object());
    ASSERT_EQ(SurvivalWorld::ButtonState(*sleepButton), "shown");
    const int disables = skyProbe->disables, enables = skyProbe->enables;
    EXPECT_TRUE(sleepButton->Click());
    EXPECT_FLOAT_EQ(day->time, 0.3f);
    EXPECT_FLOAT_EQ(sky->timeOfDay, 0);
    EXPECT_EQ(skyProbe->disables, disables + 1);
    EXPECT_EQ(skyProbe->enables, enables + 1);
    EXPECT_TRUE(sky->Object().ActiveSelf());
    EXPECT_TRUE(fadeAnimation->IsPlaying("sleep_anim"));
    EXPECT_FLOAT_EQ(needs->sleep.currentValue, c.sleepAfter);
    EXPECT_EQ(SurvivalWorld::ButtonState(*sleepButton), "hidden");
    EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "");
    // Acting on the bed through the look does nothing at any hour.
    day->time = 0.9f;
    bed.OnInteract();
    EXPECT_FLOAT_EQ(day->time, 0.9f);
    EXPECT_FLOAT_EQ(needs->sleep.currentValue, c.sleepAfter);
  }
}

TEST_F(CampTest, OnlyTheBedSheStandsAtAnswersTheSleepButton) {
  BuildCamp(0.9f);
  Bed& near = MakeBed("NearBed", 0.3f, 10);
  Bed& other = MakeBed("OtherBed", 0.35f, 25);
  // At no bed, a press does nothing.
  SetButtonShown(sleepButton, true);
  EXPECT_TRUE(sleepButton->Click());
  EXPECT_FLOAT_EQ(day->time, 0.9f);
  EXPECT_FLOAT_EQ(needs->sleep.currentValue, 80);

  IntoReach(near.Object());
  EXPECT_TRUE(sleepButton->Click());
  EXPECT_FLOAT_EQ(day->time, 0.3f);
  EXPECT_FLOAT_EQ(needs->sleep.currentValue, 70) << "one bed, one sleep";
  EXPECT_EQ(skyProbe->disables, 1);

  // Standing at both, the later one answers; leaving it hands her over to the first.
  day->time = 0.9f;
  IntoReach(other.Object(), 0.4f);
  EXPECT_EQ(equip->CurrentBed.Get(), &other.Object());
  Away(other.Object());
  EXPECT_EQ(equip->CurrentBed.Get(), &near.Object());
  EXPECT_EQ(SurvivalWorld::ButtonState(*sleepButton), "shown");
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "Sleep");
  EXPECT_TRUE(sleepButton->Click());
  EXPECT_FLOAT_EQ(day->time, 0.3f);
  EXPECT_FLOAT_EQ(needs->sleep.currentValue, 60);
}

TEST_F(CampTest, LightingByLookChangesThePromptAtTheNextLookAndByButtonAtOnce) {
  BuildCamp();
  Campfire& fire = MakeCampfire("Campfire", glm::vec3(0, 30, 3));
  EXPECT_FALSE(fire.IsOn());
  EXPECT_FALSE(fire.light->ActiveSelf()) << "an unlit fire shows no light";
  EXPECT_FALSE(fire.particle->ActiveSelf());
  w.Frames(4);
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "<b>[E]</b> Turn On");
  looker->OnInteractInput();
  EXPECT_TRUE(fire.IsOn());
  EXPECT_TRUE(fire.light->ActiveSelf());
  EXPECT_TRUE(fire.particle->ActiveSelf());
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "");
  w.Frames(4);
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "<b>[E]</b> Turn Off");

  // By the button, standing at it: the prompt turns at once.
  Campfire& pit = MakeCampfire("FirePit");
  looker->SetEnabled(false);
  IntoReach(pit.Object());
  EXPECT_TRUE(pit.isInteract);
  EXPECT_EQ(equip->CurrentCampfire.Get(), &pit.Object());
  EXPECT_EQ(SurvivalWorld::ButtonState(*fireButton), "shown");
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "Turn On");
  for (bool on : {true, false, true}) {
    EXPECT_TRUE(fireButton->Click());
    EXPECT_EQ(pit.IsOn(), on);
    EXPECT_EQ(pit.light->ActiveSelf(), on);
    EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), on ? "Turn Off" : "Turn On");
  }
  EXPECT_TRUE(fire.IsOn()) << "the campfire she does not stand at is left alone";
  Away(pit.Object());
  EXPECT_FALSE(equip->CurrentCampfire);
  EXPECT_EQ(SurvivalWorld::ButtonState(*fireButton), "hidden");
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "");
  // At no campfire, a press does nothing.
  fire.TaskOnClickCampFireButton();
  pit.TaskOnClickCampFireButton();
  EXPECT_TRUE(fire.IsOn());
  EXPECT_TRUE(pit.IsOn());
}

TEST_F(CampTest, OfTwoCampfiresOnlyTheOneSheStandsAtToggles) {
  BuildCamp();
  looker->SetEnabled(false);
  Campfire& a = MakeCampfire("FireA");
  Campfire& b = MakeCampfire("FireB");
  IntoReach(a.Object());
  EXPECT_TRUE(fireButton->Click());
  EXPECT_TRUE(a.IsOn());
  EXPECT_FALSE(b.IsOn());
  // Standing at both, the later one is hers; leaving it hands her back to the first.
  IntoReach(b.Object(), 0.5f);
  EXPECT_TRUE(fireButton->Click());
  EXPECT_TRUE(a.IsOn());
  EXPECT_TRUE(b.IsOn());
  Away(b.Object());
  EXPECT_EQ(equip->CurrentCampfire.Get(), &a.Object());
  EXPECT_EQ(SurvivalWorld::ButtonState(*fireButton), "shown");
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "Turn Off");
  EXPECT_TRUE(fireButton->Click());
  EXPECT_FALSE(a.IsOn());
  EXPECT_TRUE(b.IsOn());
}

TEST_F(CampTest, ABurningFireFlickersAndHidesItsLightBeyondTheCullingDistance) {
  BuildCamp();
  Campfire& fire = MakeCampfire("Campfire", glm::vec3(100, 0, 0));
  SceneObject* walker = nullptr;
  w.Build([&] { walker = &w.world.CreateObject("Walker"); });
  fire.player = walker;
  EXPECT_EQ(fire.LightStartPosition(), glm::vec3(0, 0.5f, 0));

  // Unlit: neither light nor flames at any distance.
  for (float x : {100.f, 130.f, 102.f}) {
    MoveTo(*walker, glm::vec3(x, 0, 0));
    EXPECT_FALSE(fire.light->ActiveSelf());
    EXPECT_FALSE(fire.particle->ActiveSelf());
  }
  fire.OnInteract();
  struct Case {
    float x;    // the walker's position; the fire is at 100 and culls beyond 10
    bool shown;
  };
  // At exactly the culling distance nothing changes: it stays as the step before left it.
  const Case cases[] = {{105, true}, {125, false}, {110, false}, {103, true}, {110, true}, {90.5f, true}, {85, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("walker at " + std::to_string(c.x));
    MoveTo(*walker, glm::vec3(c.x, 0, 0));
    EXPECT_FLOAT_EQ(fire.PlayerDistance(), std::abs(c.x - 100));
    EXPECT_EQ(fire.light->ActiveSelf(), c.shown);
    EXPECT_EQ(fire.particle->ActiveSelf(), c.shown);
  }

  // The light wanders around its start by noise of the game time, never more than a fifth on each axis.
  for (int frame = 0; frame < 5; ++frame) {
    w.Frame();
    const float t = static_cast<float>(w.world.clock().time);
    const glm::vec3 expected = glm::vec3(0, 0.5f, 0) + glm::vec3(PerlinNoise(t * 3, 0, 0) / 5, 0,
                                                                   PerlinNoise(0, t * 3, 0) / 5);
    EXPECT_EQ(fire.light->transform().localPosition, expected);
    EXPECT_LE(std::abs(expected.x), 0.2f);
  }
  EXPECT_NE(fire.light->transform().localPosition, glm::vec3(0, 0.5f, 0));
}

TEST_F(CampTest, TheFlamesHurtWhatStandsInThemNotTheSurvivorAtArmsLength) {
  BuildCamp();
  looker->SetEnabled(false);
  Campfire& fire = MakeCampfire("Campfire");
  Burnable *log = nullptr, *boar = nullptr, *passer = nullptr;
  w.Build([&] {
    SceneObject& l = w.world.CreateObject("Log");
    l.transform().localPosition = kFar + glm::vec3(3, 0, 0);
    l.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = glm::vec3(0.4f); });
    log = &l.AddComponent<Burnable>();
    // A creature whose two body parts both stand in the flames is hurt once a pass.
    SceneObject& b = w.world.CreateObject("Boar");
    b.transform().localPosition = kFar + glm::vec3(0, 0, 20);
    boar = &b.AddComponent<Burnable>();
    for (float x : {-0.2f, 0.2f}) {
      SceneObject& part = w.world.CreateObject("BoarBody", &b);
      part.transform().localPosition = glm::vec3(x, 0.2f, 0);
      part.AddComponent<BoxCollider>([](BoxCollider& c) { c.size = glm::vec3(0.3f); });
    }
    SceneObject& p = w.world.CreateObject("Passer");
    p.transform().localPosition = kFar + glm::vec3(-3, 0, 0);
    p.AddComponent<SphereCollider>([](SphereCollider& s) {
      s.isTrigger = true;
      s.radius = 0.5f;
    });
    passer = &p.AddComponent<Burnable>();
  });
  const float fullHealth = needs->health.currentValue;

  // Unlit, nothing burns.
  MoveTo(log->Object(), fire.transform().Position() + glm::vec3(0.2f, 0, 0));
  w.Frames(10);
  EXPECT_EQ(log->taken, 0);

  fire.OnInteract();
  MoveTo(boar->Object(), fire.transform().Position());
  MoveTo(passer->Object(), fire.transform().Position() + glm::vec3(0, 0.2f, 0));
  log->taken = boar->taken = 0;
  log->hits = boar->hits = 0;
  w.Frames(25);  // half a second: five passes, one each 0.1 s
  EXPECT_GE(log->hits, 4);
  EXPECT_LE(log->hits, 6);
  EXPECT_EQ(log->taken, log->hits * 7);
  EXPECT_EQ(boar->hits, log->hits);
  EXPECT_EQ(passer->taken, 0) << "a trigger volume is no body in the flames";
  EXPECT_EQ(fire.ThingsToDoDamage().size(), 2u);

  // A damageable destroyed in the flames drops out of the list.
  Destroy(&boar->Object());
  w.Frames(10);
  EXPECT_EQ(fire.ThingsToDoDamage().size(), 1u);
  EXPECT_EQ(fire.ThingsToDoDamage()[0].Get(), log);

  // She lights it from arm's length: her reach is in, her body is not.
  MoveTo(fire.Object(), glm::vec3(1.5f, 0, 0));
  EXPECT_TRUE(fire.isInteract);
  w.Frames(25);
  EXPECT_FLOAT_EQ(needs->health.currentValue, fullHealth);
  // Walking into the fire hurts her.
  MoveTo(fire.Object(), glm::vec3(0.3f, 0, 0));
  w.Frames(10);
  EXPECT_LT(needs->health.currentValue, fullHealth);
  // Put out, it hurts no more.
  fire.OnInteract();
  const float health = needs->health.currentValue;
  w.Frames(25);
  EXPECT_FLOAT_EQ(needs->health.currentValue, health);
}

TEST_F(CampTest, ATentSlidesDownASlopeAndIsFixedAfterThreeSeconds) {
  RigidBody* body = nullptr;
  Tent* tent = nullptr;
  w.Build([&] {
    SceneObject& slope = w.world.CreateObject("Slope");
    slope.transform().SetEulerAngles(glm::vec3(0, 0, 30));
    slope.AddComponent<BoxCollider>([](BoxCollider& b) {
      b.size = glm::vec3(100, 1, 10);
      b.friction = 0.05f;
    });
    SceneObject& t = w.world.CreateObject("Tent");
    t.transform().localPosition = glm::vec3(0, 1.2f, 0);
    t.transform().SetEulerAngles(glm::vec3(0, 0, 30));
    t.AddComponent<BoxCollider>([](BoxCollider& b) {
      b.size = glm::vec3(1, 0.6f, 1);
      b.friction = 0.05f;
    });
    body = &t.AddComponent<RigidBody>([](RigidBody& r) { r.mass = 20; });
    tent = &t.AddComponent<Tent>();
  });
  EXPECT_EQ(tent->rb.Get(), body);
  const glm::vec3 start = tent->transform().Position();
  w.Frames(50);
  const glm::vec3 atOne = tent->transform().Position();
  EXPECT_GT(glm::distance(atOne, start), 0.1f) << "it slides";
  EXPECT_FALSE(body->isKinematic);
  w.Frames(50);
  EXPECT_GT(glm::distance(tent->transform().Position(), atOne), 0.1f) << "still sliding at two seconds";
  EXPECT_FALSE(body->isKinematic);
  w.Frames(52);
  EXPECT_TRUE(body->isKinematic);
  const glm::vec3 fixed = tent->transform().Position();
  w.Frames(100);
  EXPECT_EQ(tent->transform().Position(), fixed) << "it stays put";
}

TEST_F(CampTest, ATentWithoutABodyIsNamed) {
  LogLines log;
  w.Build([&] { w.world.CreateObject("BareTent").AddComponent<Tent>(); });
  w.Frames(160);
  EXPECT_EQ(log.Warnings({"BareTent", "physics body"}), 1);
}

TEST_F(CampTest, EveryFieldAndOperationIsReachableByName) {
  struct Case {
    const char* type;
    std::vector<const char*> fields, operations;
  };
  const Case cases[] = {
      {"Campfire",
       {"isInteract", "particle", "light", "isOn", "lightstartPosition", "damage", "damagerate", "Player", "player",
        "animator", "CampFireButton", "prompttext", "thingsToDoDamage", "playerDistance", "cullingDistance"},
       {"GetInteractPrompt", "OnInteract", "TaskOnClickCampFireButton"}},
      {"Bed",
       {"wakupTime", "startSleepTime", "endSleepTime", "sleepToGive", "FadeScreen2", "Player", "animator",
        "SleepButton", "prompttext"},
       {"GetInteractPrompt", "OnInteract", "TaskOnClickSleepButton"}},
      {"Tent", {"rb"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const TypeInfo* type = Registry::Find(c.type);
    ASSERT_NE(type, nullptr);
    if (std::string(c.type) != "Tent") {
      EXPECT_TRUE(type->IsA(*Registry::Find("Buildings")));
    }
    for (const char* field : c.fields) EXPECT_NE(type->FindField(field), nullptr) << field;
    for (const char* op : c.operations) EXPECT_NE(type->FindOperation(op), nullptr) << op;
  }
}

}  // namespace
