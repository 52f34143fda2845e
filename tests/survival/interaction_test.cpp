// Looking at and picking up things on a headless world: the look's prompt and its rate, acting on what is looked
// at, item objects in reach and the hand button (overlapping items, gold and its interstitial, an item object
// without an item), and crystals (healing, collecting into the stored count, numbers that cannot be collected,
// double presses and double entries, passers-by, and stored counts that cannot be read).
#include <gtest/gtest.h>

#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "survival/items/interaction.h"
#include "survival/items/inventory.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"
#include "tests/survival/survival_world.h"

using namespace veloria;
using namespace survival_test;

namespace {

// Something solid in view that cannot be acted on.
constexpr glm::vec3 kFar(60, 2, 0);

class InteractionTest : public ::testing::Test {
 protected:
  // The survivor at the origin with her inventory, equipment manager, vitals (health 50 of 100), crystal trigger
  // and interaction manager; the hand button, the prompt label, the crystal count label, and the main camera at
  // (0, 30, 0) looking along +Z, far above her.
  void BuildSurvivor() {
    w.Build([&] {
      hand = &w.MakeButton("Hand");
      prompt = &w.MakePromptLabel();
      status = &w.MakeLabel("CrystalCount");
      survivor = &w.MakeSurvivor();
      inventory = &survivor->AddComponent<Inventory>([](Inventory& i) { i.slotCount = 8; });
      equip = &survivor->AddComponent<EquipManager>();
      needs = &survivor->AddComponent<PlayerNeeds>([](PlayerNeeds& p) { p.health.startValue = 50; });
      trigger = &survivor->AddComponent<PlayerTrigger>([&](PlayerTrigger& t) { t.BlueCrystalStatusText = status; });
      looker = &survivor->AddComponent<InteractionManager>();
      SceneObject& camera = w.world.CreateObject("MainCamera");
      camera.transform().localPosition = glm::vec3(0, 30, 0);
      cam = &camera.AddComponent<Camera>();
    });
    adsAtStart = w.ads.ShowCount();  // the survivor's dressing at start is followed by one
  }
  int adsAtStart = 0;

  // An item object with a solid box, to be looked at.
  ItemObject& LookItem(const std::string& name, std::shared_ptr<ItemDatabase> item, glm::vec3 at) {
    ItemObject* made = nullptr;
    w.Build([&] {
      SceneObject& o = w.world.CreateObject(name);
      o.transform().localPosition = at;
      o.AddComponent<BoxCollider>();
      made = &o.AddComponent<ItemObject>([&](ItemObject& i) { i.item = item; });
    });
    return *made;
  }

  // An item object with a trigger sphere, made far away.
  ItemObject& ReachItem(const std::string& name, std::shared_ptr<ItemDatabase> item, bool tent = false,
                        bool campfire = false) {
    ItemObject* made = nullptr;
    w.Build([&] {
      made = &w.MakeTriggerObject(name, kFar, 0.5f).AddComponent<ItemObject>([&](ItemObject& i) {
        i.item = item;
        i.isTent = tent;
        i.isCampFire = campfire;
      });
    });
    return *made;
  }

  // A crystal far away.
  SceneObject& MakeCrystal(const std::string& tag, int number) {
    SceneObject* made = nullptr;
    w.Build([&] {
      made = &w.MakeTriggerObject(tag + std::to_string(number), kFar, 0.4f, tag);
      made->AddComponent<CrystalData>([&](CrystalData& c) { c.CrystalNumber = number; });
    });
    return *made;
  }

  // Moves an object into the reach volume only (above her capsule), or away, and lets the physics report it.
  void IntoReach(SceneObject& o, float z = 0) {
    o.transform().localPosition = glm::vec3(0, 2, z);
    w.Frames(2);
  }
  void Away(SceneObject& o) {
    o.transform().localPosition = kFar + glm::vec3(0, 0, 20);
    w.Frames(2);
  }

  // Runs frames until the interaction manager has looked again.
  void UntilLook() {
    const float before = looker->LastCheckTime();
    for (int i = 0; i < 10 && looker->LastCheckTime() == before; ++i) w.Frame();
    ASSERT_NE(looker->LastCheckTime(), before);
  }

  int Units(const std::shared_ptr<ItemDatabase>& item) const {
    int sum = 0;
    for (const auto& slot : inventory->slots)
      if (slot->item == item) sum += slot->quantity;
    return sum;
  }

  SurvivalWorld w;
  Button* hand = nullptr;
  Label* prompt = nullptr;
  Label* status = nullptr;
  SceneObject* survivor = nullptr;
  Inventory* inventory = nullptr;
  EquipManager* equip = nullptr;
  PlayerNeeds* needs = nullptr;
  PlayerTrigger* trigger = nullptr;
  InteractionManager* looker = nullptr;
  Camera* cam = nullptr;
};

TEST_F(InteractionTest, LookingShowsThePickUpPromptAndActingTakesOneUnit) {
  struct Case {
    const char* name;
    ItemType type;
    bool throughControl;  // the on-screen interact control instead of the interact input
    int interstitials;
  };
  const Case cases[] = {{"Apple", ItemType::Consumable, false, 0},
                        {"Apple", ItemType::Consumable, true, 0},
                        {"Gold", ItemType::Gold, false, 1}};
  BuildSurvivor();
  EXPECT_EQ(looker->Cam().Get(), cam);
  EXPECT_EQ(looker->prompttext.Get(), prompt) << "found through its marker";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.throughControl ? " by the control" : " by the input"));
    inventory->slots.assign(8, nullptr);
    for (auto& s : inventory->slots) s = std::make_shared<ItemSlot>();
    const int adsBefore = w.ads.ShowCount(), requestsBefore = w.ads.RequestCount();
    auto item = SurvivalWorld::MakeItem(c.name, c.type);
    ItemObject& object = LookItem(c.name, item, glm::vec3(0, 30, 3));
    Ref<SceneObject> ref(object.Object());
    UntilLook();
    EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "<b>[E]</b> Pick Up " + std::string(c.name));
    EXPECT_EQ(looker->CurrentInteractObject().Get(), &object.Object());
    if (c.throughControl) looker->OnInteractInputCF();
    else looker->OnInteractInput();
    EXPECT_EQ(Units(item), 1);
    EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "");
    EXPECT_FALSE(looker->CurrentInteractObject());
    EXPECT_EQ(w.ads.ShowCount() - adsBefore, c.interstitials);
    EXPECT_EQ(w.ads.RequestCount() - requestsBefore, c.interstitials);
    // A second act before the object is gone takes nothing more.
    object.OnInteract();
    EXPECT_EQ(Units(item), 1);
    w.Frame();
    EXPECT_FALSE(ref) << "the picked-up object leaves the world";
  }
}

TEST_F(InteractionTest, TheInteractKeyActsOnWhatIsLookedAt) {
  BuildSurvivor();
  auto apple = SurvivalWorld::MakeItem("Apple");
  LookItem("Apple", apple, glm::vec3(0, 30, 3));
  UntilLook();
  w.world.input().SetKey("e", true);
  w.Frame();
  w.world.input().SetKey("e", false);
  EXPECT_EQ(Units(apple), 1);
}

TEST_F(InteractionTest, TheLookFollowsTheViewAtItsOwnRate) {
  BuildSurvivor();
  ItemObject& apple = LookItem("Apple", SurvivalWorld::MakeItem("Apple"), glm::vec3(0, 30, 3));
  ItemObject& berry = LookItem("Berry", SurvivalWorld::MakeItem("Berry"), glm::vec3(3, 30, 0));
  w.Build([&] {
    SceneObject& rock = w.world.CreateObject("Rock");
    rock.transform().localPosition = glm::vec3(-3, 30, 0);
    rock.AddComponent<BoxCollider>();
  });
  UntilLook();
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "<b>[E]</b> Pick Up Apple");

  // Turning straight to the berry right after a look: the prompt changes at the next look, 0.05 s on, not before.
  cam->transform().SetEulerAngles(glm::vec3(0, 90, 0));
  w.Frames(2);
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "<b>[E]</b> Pick Up Apple");
  EXPECT_EQ(looker->CurrentInteractObject().Get(), &apple.Object());
  w.Frame();
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "<b>[E]</b> Pick Up Berry");
  EXPECT_EQ(looker->CurrentInteractObject().Get(), &berry.Object());

  struct Turn {
    const char* what;
    glm::vec3 euler;
    std::string prompt;
  };
  const Turn turns[] = {{"empty sky", {-80, 0, 0}, ""},
                        {"the apple again", {0, 0, 0}, "<b>[E]</b> Pick Up Apple"},
                        {"a rock with nothing to do", {0, -90, 0}, ""},
                        {"the berry again", {0, 90, 0}, "<b>[E]</b> Pick Up Berry"},
                        {"beyond the reach of the look", {0, 180, 0}, ""}};
  looker->maxCheckDistance = 4;
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.what);
    cam->transform().SetEulerAngles(t.euler);
    UntilLook();
    EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), t.prompt);
    EXPECT_EQ(bool(looker->CurrentInteractObject()), !t.prompt.empty());
  }
  // Looking at nothing and acting on nothing leave a prompt shown by someone else (a campfire she stands at)
  // alone.
  ShowPrompt(prompt, "Turn On");
  UntilLook();
  looker->OnInteractInput();
  EXPECT_EQ(SurvivalWorld::PromptShown(*prompt), "Turn On");
}

TEST_F(InteractionTest, AnItemDroppedIntoHerReachShowsTheHandButtonAtOnce) {
  BuildSurvivor();
  auto apple = SurvivalWorld::MakeItem("Apple");
  SetButtonShown(hand, false);
  // Made between frames right where her reach is: the physics step meets it before its scene start.
  SceneObject& dropped = w.world.CreateObject("Apple");
  dropped.transform().localPosition = glm::vec3(0, 2, 0);
  dropped.AddComponent<SphereCollider>([](SphereCollider& c) {
    c.isTrigger = true;
    c.radius = 0.5f;
  });
  dropped.AddComponent<ItemObject>([&](ItemObject& i) { i.item = apple; });
  w.Frame();
  EXPECT_EQ(equip->CurrentItem.Get(), &dropped);
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "shown");
  EXPECT_TRUE(hand->Click());
  EXPECT_EQ(Units(apple), 1);
}

TEST_F(InteractionTest, GoldInReachShowsTheHandButtonWhichPicksItUpWithAnInterstitial) {
  BuildSurvivor();
  auto gold = SurvivalWorld::MakeItem("Gold", ItemType::Gold);
  ItemObject& nugget = ReachItem("GoldNugget", gold);
  Ref<SceneObject> ref(nugget.Object());
  EXPECT_EQ(nugget.ButtonHand.Get(), hand);
  SetButtonShown(hand, false);
  IntoReach(nugget.Object());
  EXPECT_TRUE(nugget.isInteract);
  EXPECT_EQ(equip->CurrentItem.Get(), &nugget.Object());
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "shown");
  EXPECT_TRUE(hand->Click());
  EXPECT_EQ(Units(gold), 1);
  EXPECT_EQ(w.ads.ShowCount() - adsAtStart, 1);
  EXPECT_EQ(w.ads.RequestCount() - adsAtStart, 1) << "none was loaded: one is requested for the next time";
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "hidden");
  w.Frame();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(equip->CurrentItem);
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "hidden");
}

TEST_F(InteractionTest, LeavingOneOfTwoItemsKeepsTheOtherInReach) {
  BuildSurvivor();
  auto apple = SurvivalWorld::MakeItem("Apple"), berry = SurvivalWorld::MakeItem("Berry");
  struct Case {
    const char* what;
    bool leaveTheLaterFirst;
  };
  for (const Case c : {Case{"the later one leaves first", true}, Case{"the earlier one leaves first", false}}) {
    SCOPED_TRACE(c.what);
    ItemObject& a = ReachItem("AppleObject", apple);
    ItemObject& b = ReachItem("BerryObject", berry);
    IntoReach(a.Object(), -0.3f);
    IntoReach(b.Object(), 0.3f);
    EXPECT_EQ(equip->CurrentItem.Get(), &b.Object());
    ItemObject& leaving = c.leaveTheLaterFirst ? b : a;
    ItemObject& staying = c.leaveTheLaterFirst ? a : b;
    Away(leaving.Object());
    EXPECT_FALSE(leaving.isInteract);
    EXPECT_EQ(equip->CurrentItem.Get(), &staying.Object());
    EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "shown");
    Away(staying.Object());
    EXPECT_FALSE(equip->CurrentItem);
    EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "hidden");
    Destroy(&a.Object());
    Destroy(&b.Object());
    w.Frame();
  }

  // Picking up one of two: the other becomes the item in reach and the next press takes it.
  ItemObject& a = ReachItem("AppleObject", apple);
  ItemObject& b = ReachItem("BerryObject", berry);
  IntoReach(a.Object(), -0.3f);
  IntoReach(b.Object(), 0.3f);
  EXPECT_TRUE(hand->Click());
  w.Frame();
  EXPECT_EQ(Units(berry), 1);
  EXPECT_EQ(equip->CurrentItem.Get(), &a.Object());
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "shown");
  EXPECT_TRUE(hand->Click());
  w.Frame();
  EXPECT_EQ(Units(apple), 1);
  EXPECT_FALSE(equip->CurrentItem);
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "hidden");
}

TEST_F(InteractionTest, TentsAndCampfiresInReachFollowTheirFlags) {
  BuildSurvivor();
  auto kit = SurvivalWorld::MakeItem("Kit", ItemType::Tent);
  struct Case {
    const char* what;
    bool tent, campfire;
    bool current;     // becomes the current item
    bool fire;        // becomes the current campfire
    bool shows;       // shows the hand button
    std::string afterLeaving;  // the button once she leaves, when it was shown before she came
  };
  const Case cases[] = {{"a tent", true, false, true, false, false, "hidden"},
                        {"a campfire", false, true, false, true, false, "hidden"},
                        {"a campfire that is a tent", true, true, true, false, false, "shown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    equip->CurrentCampfire = nullptr;
    ItemObject& o = ReachItem("Kit", kit, c.tent, c.campfire);
    SetButtonShown(hand, false);
    IntoReach(o.Object());
    EXPECT_EQ(equip->CurrentItem.Get() == &o.Object(), c.current);
    EXPECT_EQ(equip->CurrentCampfire.Get() == &o.Object(), c.fire);
    EXPECT_EQ(SurvivalWorld::ButtonState(*hand), c.shows ? "shown" : "hidden");
    SetButtonShown(hand, true);
    Away(o.Object());
    EXPECT_FALSE(equip->CurrentItem);
    EXPECT_EQ(SurvivalWorld::ButtonState(*hand), c.afterLeaving);
    Destroy(&o.Object());
    w.Frame();
  }
}

TEST_F(InteractionTest, AnItemObjectWithoutAnItemIsNamedAndNeverPickedUp) {
  LogLines log;
  BuildSurvivor();
  ItemObject& empty = ReachItem("EmptyCrate", nullptr);
  EXPECT_EQ(log.Warnings({"EmptyCrate", "without an item"}), 1);
  SetButtonShown(hand, false);
  IntoReach(empty.Object());
  EXPECT_FALSE(equip->CurrentItem);
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "hidden");
  empty.OnInteract();
  w.Frame();
  EXPECT_FALSE(empty.Object().IsBeingDestroyed());
  for (const auto& slot : inventory->slots) EXPECT_FALSE(slot->item);
  EXPECT_EQ(log.Warnings({"EmptyCrate", "nothing is picked up"}), 1);
  EXPECT_EQ(empty.GetInteractPrompt(), "Pick Up");
}

TEST_F(InteractionTest, AHealthCrystalHealsTenOnceAtTouch) {
  BuildSurvivor();
  SceneObject& crystal = MakeCrystal("Health", 3);
  Ref<SceneObject> ref(crystal);
  SetButtonShown(hand, true);
  // At her middle it meets both her capsule and her reach volume in the same step.
  crystal.transform().localPosition = glm::vec3(0, 1, 0);
  w.Frame();
  EXPECT_FLOAT_EQ(needs->health.currentValue, 60);
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "hidden");
  w.Frames(3);
  EXPECT_FALSE(ref);
  EXPECT_FLOAT_EQ(needs->health.currentValue, 60);
}

TEST_F(InteractionTest, BlueCrystalsCountIntoTheStoreAndOthersCannotBeCollected) {
  w.store->SetInt(PlayerTrigger::kSaveKey, 4);
  BuildSurvivor();
  EXPECT_EQ(trigger->BlueCrystal, 4);
  EXPECT_EQ(status->text, "4");
  struct Case {
    int number;
    int countAfter;
  };
  for (const Case c : {Case{1, 4}, Case{0, 5}}) {
    SCOPED_TRACE("CrystalNumber " + std::to_string(c.number));
    SceneObject& crystal = MakeCrystal("Crystal", c.number);
    Ref<SceneObject> ref(crystal);
    SetButtonShown(hand, false);
    IntoReach(crystal);
    EXPECT_EQ(trigger->Crystal.Get(), &crystal);
    EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "shown");
    EXPECT_TRUE(hand->Click());
    trigger->TaskOnClickPickup();  // a second press in the same frame
    w.Frame();
    EXPECT_EQ(trigger->BlueCrystal, c.countAfter);
    EXPECT_EQ(w.store->GetInt(PlayerTrigger::kSaveKey), c.countAfter);
    EXPECT_EQ(status->text, std::to_string(c.countAfter));
    const bool collected = c.number == 0;
    EXPECT_EQ(bool(ref), !collected);
    EXPECT_EQ(survivor->GetComponent<Animator>()->GetBool("Pickup"), collected);
    EXPECT_EQ(SurvivalWorld::ButtonState(*hand), collected ? "hidden" : "shown");
    if (ref) Destroy(ref.Get());
    w.Frame();
  }
}

TEST_F(InteractionTest, OnlyTheCrystalLeavingHidesTheHandButton) {
  BuildSurvivor();
  SceneObject& crystal = MakeCrystal("Crystal", 0);
  SceneObject* passer = nullptr;
  w.Build([&] { passer = &w.MakeTriggerObject("Wolf", kFar, 0.5f, "Enemy"); });
  IntoReach(crystal);
  // A creature walks through her reach and out again.
  IntoReach(*passer, 0.4f);
  Away(*passer);
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "shown");
  EXPECT_EQ(trigger->Crystal.Get(), &crystal);
  // A crystal she has left cannot be collected from afar, even with the button shown by an item.
  ItemObject& apple = ReachItem("AppleObject", SurvivalWorld::MakeItem("Apple"));
  IntoReach(apple.Object(), 0.3f);
  Away(crystal);
  EXPECT_FALSE(trigger->Crystal);
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand) , "shown") << "the apple is still in reach";
  Away(apple.Object());
  EXPECT_EQ(SurvivalWorld::ButtonState(*hand), "hidden");
  trigger->TaskOnClickPickup();
  w.Frame();
  EXPECT_FALSE(crystal.IsBeingDestroyed());
  EXPECT_EQ(trigger->BlueCrystal, 0);
}

TEST_F(InteractionTest, AStoredCountThatIsNotACountIsLoggedAndKeptUntilTheNextCrystal) {
  struct Case {
    const char* what;
    std::function<void(KeyValueStore&)> store;
    int shown;          // the count shown at start
    bool warned;        // a warning at start
    std::string keptAs; // the stored value, as text, until a crystal is collected
  };
  const char* key = PlayerTrigger::kSaveKey;
  const Case cases[] = {
      {"text that is not a number", [&](KeyValueStore& s) { s.SetString(key, "lots"); }, 0, true, "lots"},
      {"a whole number as text", [&](KeyValueStore& s) { s.SetString(key, "7"); }, 7, true, "7"},
      {"a whole float", [&](KeyValueStore& s) { s.SetFloat(key, 3); }, 3, true, "3"},
      {"a fraction", [&](KeyValueStore& s) { s.SetFloat(key, 2.5f); }, 0, true, "2.5"},
      {"a negative count", [&](KeyValueStore& s) { s.SetInt(key, -3); }, 0, true, "-3"},
      {"no count yet", [](KeyValueStore&) {}, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogLines log;
    SurvivalWorld world;
    c.store(*world.store);
    PlayerTrigger* t = nullptr;
    Button* button = nullptr;
    world.Build([&] {
      button = &world.MakeButton("Hand");
      t = &world.MakeSurvivor().AddComponent<PlayerTrigger>();
    });
    EXPECT_EQ(t->BlueCrystal, c.shown);
    EXPECT_EQ(log.Warnings({key}), c.warned ? 1 : 0);
    auto text = [&] {
      switch (world.store->KindOf(key)) {
        case StoreKind::Int: return std::to_string(world.store->GetInt(key));
        case StoreKind::Float: return FormatNumber(world.store->GetFloat(key));
        case StoreKind::String: return world.store->GetString(key);
        default: return std::string();
      }
    };
    EXPECT_EQ(text(), c.keptAs);
    SceneObject* crystal = nullptr;
    world.Build([&] {
      crystal = &world.MakeTriggerObject("Crystal0", glm::vec3(0, 2, 0), 0.4f, "Crystal");
      crystal->AddComponent<CrystalData>();
    });
    world.Frames(2);
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(world.store->KindOf(key), StoreKind::Int);
    EXPECT_EQ(world.store->GetInt(key), c.shown + 1);
    EXPECT_EQ(t->BlueCrystal, c.shown + 1);
    // Replacing a value that was not a plain count says what it was.
    EXPECT_EQ(log.Warnings({key, "replaced"}), c.warned ? 1 : 0);
    if (c.warned) {
      EXPECT_EQ(log.Warnings({key, c.keptAs, "replaced"}), 1);
    }
  }
}

TEST_F(InteractionTest, EveryFieldAndOperationIsReachableByName) {
  struct Case {
    const char* type;
    std::vector<const char*> fields, operations;
  };
  const Case cases[] = {
      {"InteractionManager",
       {"checkRate", "lastCheckTime", "maxCheckDistance", "layerMask", "currentInteractObject", "prompttext", "cam"},
       {"OnInteractInput", "OnInteractInputCF"}},
      {"ItemObject", {"isInteract", "isTent", "isCampFire", "item", "ButtonHand", "prompttext"},
       {"GetInteractPrompt", "OnInteract"}},
      {"PlayerTrigger",
       {"crystalData", "animator", "BlueCrystal", "BlueCrystalStatusText", "ButtonHand", "Crystal", "playerNeeds"},
       {"TaskOnClickPickup"}},
      {"CrystalData", {"CrystalNumber"}, {}},
      {"PromptText", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const TypeInfo* type = Registry::Find(c.type);
    ASSERT_NE(type, nullptr);
    for (const char* field : c.fields) EXPECT_NE(type->FindField(field), nullptr) << field;
    for (const char* op : c.operations) EXPECT_NE(type->FindOperation(op), nullptr) << op;
  }
}

}  // namespace
