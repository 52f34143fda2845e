// The survivor's control modes and the buttons each shows, the camera rig's orbit, zoom and wall pull-in, the
// camera offset toggle, sprinting, footsteps, the rigid-body walker's ground probe, and the bow's shots and arrows,
// on hand-stepped headless worlds.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "survival/items/inventory.h"
#include "survival/player/bow.h"
#include "survival/player/controls.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"

using namespace veloria;

namespace {

// Sixty of these steps make one second of world time, so a frame count in a test divided by 60
// gives seconds: Frames(180) runs three.
constexpr double kFrame = 1.0 / 60;

std::shared_ptr<ItemDatabase> Item(const char* name, ItemType type) {
  auto item = std::make_shared<ItemDatabase>();
  item->name = name;
  item->type = type;
  item->maxStackamount = 100;
  return item;
}

// The fixture gives each test an empty world with physics and a ground. It builds no survivor: a
// test that needs her calls BuildSurvivor first, and until then the object and component pointers
// below are null.
class SurvivorWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    world.AddSystem(&physics);
    world.Services().physics = &physics;
    AddGround();
  }
  // The box is 1 high and centred at y -0.5, so its top face lies at y = 0. The tests that compare
  // heights with 0 depend on that.
  void AddGround() {
    SceneObject& ground = world.CreateObject("Ground");
    ground.transform().localPosition = {0, -0.5f, 0};
    ground.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {200, 1, 200}; });
  }
  // Clearing here, before the fixture's members are destroyed, lets the objects go while the world
  // and the physics system are still whole.
  void TearDown() override { world.Clear(); }
  // A fresh survivor on a fresh island, for one case of a table.
  void Rebuild() {
    // Only the objects are made again. The system and service set in SetUp are not registered a
    // second time, so they have to survive Clear.
    world.Clear();
    AddGround();
    BuildSurvivor();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  Button& MakeButton(const char* name) {
    SceneObject& o = world.CreateObject(name);
    return o.AddComponent<Button>();
  }
  // Shown and Hidden are not opposites. A button scaled to zero that is still interactable is
  // neither, which is why the mode table checks both for the attack button.
  static bool Shown(const Button& b) { return b.transform().localScale == glm::vec3(1) && b.interactable; }
  static bool Hidden(const Button& b) { return b.transform().localScale == glm::vec3(0) && !b.interactable; }

  // The survivor with her controls, equipment, inventory and bow, the four buttons, two fire controls and a
  // main camera under a pivot.
  void BuildSurvivor() {
    // InputSystem gets no reference to these buttons or the fire controls and finds them by object
    // name. A renamed object would count as missing and appear in its warning.
    attack = &MakeButton("AttackButton");
    aim = &MakeButton("Aim");
    sprint = &MakeButton("SprintButton");
    camera = &MakeButton("CameraButton");
    fireA = &world.CreateObject("FireA");
    fireA->AddComponent<FireA>();
    fireB = &world.CreateObject("FireB");
    fireB->AddComponent<FireB>();
    SceneObject& crossHair = world.CreateObject("CrossHair");
    crossHair.AddComponent<CrossHair>();

    SceneObject& pivot = world.CreateObject("Pivot");
    pivot.transform().localPosition = {0, 1.5f, 0};
    SceneObject& cam = world.CreateObject("MainCamera", &pivot);
    cam.transform().localPosition = {0, 0, -3};
    cam.AddComponent<Camera>();

    hero = &world.CreateObject("Mireth");
    hero->tag = "Player";
    hero->layer = 8;
    hero->AddComponent<CharacterController>();
    locomotion = &hero->AddComponent<LocomotionController>();
    legs = &hero->AddComponent<LocomotionInput>();
    hero->AddComponent<Movement>();
    secondary = &world.CreateObject("secondary", hero);
    SceneObject& bowObject = world.CreateObject("WoodenBow", hero);
    nock = &world.CreateObject("ArrowPos", &bowObject);
    nock->transform().localPosition = {0, 1.4f, 0.5f};
    available = &world.CreateObject("ArrowAvalable", hero);
    bow = &bowObject.AddComponent<Bow>([&](Bow& b) {
      // The same object serves as the nock and as the spawn point, so a shot starts 1.4 up and 0.5
      // ahead of her origin.
      b.bowSettings.arrowPos = Ref<SceneObject>(*nock);
      // Templates are looked up by name, so this has to match the VELORIA_TEMPLATE registered
      // further down.
      b.bowSettings.ArrowTemplate = TemplateRef("TestArrow");
      b.bowSettings.GoldArrowTemplate = TemplateRef("TestGoldArrow");
      b.ArrowSpawnPos = Ref<SceneObject>(*nock);
      b.ArrowAvalable = Ref<SceneObject>(*available);
    });
    input = &hero->AddComponent<InputSystem>([&](InputSystem& s) {
      s.bowScript = Ref<Bow>(*bow);
      s.secondary = Ref<SceneObject>(*secondary);
      // Every layer but 8, the one given to the hero above. The camera sits behind her, so without
      // this the aim ray could end on her own capsule.
      s.aimLayers = LayerMask(~(1u << 8));
    });
    equip = &hero->AddComponent<EquipManager>();
    inventory = &hero->AddComponent<Inventory>();
    // One frame lets the new components start before a test touches them.
    Frames(1);
  }
  // The gold choice is written straight to the inventory, even with no gold in it; the "gold
  // chosen, none left" case needs exactly that state. The closing frame lets the other components
  // see the new amounts.
  void GiveArrows(int silver, int gold, bool chooseGold) {
    if (silver > 0) inventory->AddItem(silverItem, silver);
    if (gold > 0) inventory->AddItem(goldItem, gold);
    inventory->isGoldArrow = chooseGold;
    Frames(1);
  }
  // Puts a bow tool on a child of the hero and makes it the current equipment. No frame is
  // stepped, so the buttons change only after the caller steps one.
  void HoldBow() {
    SceneObject& held = world.CreateObject("BowInHand", hero);
    equip->currentEquip = Ref<Equip>(held.AddComponent<EquipToolBow>());
  }
  int Count(const std::string& name) {
    int n = 0;
    world.ForEachObject([&](SceneObject& o) {
      // An object marked for destruction can still turn up in the walk, so it is left out of the
      // count.
      n += o.name == name && !o.IsBeingDestroyed();
      return true;
    });
    return n;
  }

  // Declared before the world, so it is destroyed after it: the world holds a plain pointer to
  // this system.
  PhysicsSystem physics;
  World world;
  // These point at objects the world owns. They dangle after world.Clear() until BuildSurvivor
  // assigns them again, so no test may keep a copy across Rebuild.
  SceneObject *hero = nullptr, *secondary = nullptr, *fireA = nullptr, *fireB = nullptr, *nock = nullptr,
              *available = nullptr;
  Button *attack = nullptr, *aim = nullptr, *sprint = nullptr, *camera = nullptr;
  LocomotionController* locomotion = nullptr;
  LocomotionInput* legs = nullptr;
  Bow* bow = nullptr;
  InputSystem* input = nullptr;
  EquipManager* equip = nullptr;
  Inventory* inventory = nullptr;
  // The two items belong to the fixture, not the world, so they outlast Rebuild and every case of
  // a table adds the same ones.
  std::shared_ptr<ItemDatabase> silverItem = Item("TestSilverArrow", ItemType::SilverArrow);
  std::shared_ptr<ItemDatabase> goldItem = Item("TestGoldArrowHead", ItemType::GoldArrow);
};

// Shot arrows for the tests: a small box body that records nothing else.
VELORIA_TEMPLATE("TestArrow") {
  // The spawned root takes this name, not the template's, and Count looks for this one. The gold
  // template differs only here, which is how a test tells which kind was shot.
  root.name = "ShotArrow";
  root.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {0.05f, 0.05f, 0.8f}; });
  // Without gravity, the velocity read just after a shot is the launch alone.
  root.AddComponent<RigidBody>([](RigidBody& r) { r.useGravity = false; });
}
VELORIA_TEMPLATE("TestGoldArrow") {
  root.name = "ShotGoldArrow";
  root.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {0.05f, 0.05f, 0.8f}; });
  root.AddComponent<RigidBody>([](RigidBody& r) { r.useGravity = false; });
}

TEST_F(SurvivorWorld, EachControlModeShowsItsButtons) {
  BuildSurvivor();
  struct Case {
    const char* name;
    bool aiming, placing, bowHeld;
    int arrows;
    // aimScaledDown looks at the scale only, apart from aimShown, because placing shrinks the aim
    // button without touching its interactable flag.
    bool attackShown, aimShown, aimScaledDown, fireShown, cameraShown, legsOn, secondaryOn;
  };
  // In normal mode the attack button needs a hand without a bow, while the aim button and fire
  // controls need both a bow and arrows, so the third row shows neither set. Aiming drops the
  // camera button and the secondary object but keeps the legs; placing is the only row that turns
  // the legs off.
  const Case cases[] = {
      {"normal, empty hands", false, false, false, 5, true, false, true, false, true, true, true},
      {"normal, bow and arrows", false, false, true, 5, false, true, false, true, true, true, true},
      {"normal, bow without arrows", false, false, true, 0, false, false, true, false, true, true, true},
      {"aiming", true, false, true, 5, false, true, false, true, false, true, false},
      {"placing", false, true, false, 5, true, false, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    GiveArrows(c.arrows, 0, false);
    if (c.bowHeld) HoldBow();
    else equip->currentEquip = {};
    // The flags are written directly instead of through the click handlers, so the frame that
    // follows has to apply the mode by itself. The aiming row carries arrows because aiming
    // without any would end in that frame.
    input->isAiming = c.aiming;
    input->isPlacement = c.placing;
    Frames(1);
    EXPECT_EQ(Shown(*attack), c.attackShown);
    EXPECT_EQ(Hidden(*attack), !c.attackShown);
    EXPECT_EQ(Shown(*aim), c.aimShown);
    EXPECT_EQ(aim->transform().localScale == glm::vec3(0), c.aimScaledDown);
    EXPECT_EQ(fireA->ActiveSelf(), c.fireShown);
    EXPECT_EQ(fireB->ActiveSelf(), c.fireShown);
    EXPECT_EQ(Shown(*camera), c.cameraShown);
    EXPECT_EQ(legs->IsEnabled(), c.legsOn);
    EXPECT_EQ(secondary->ActiveSelf(), c.secondaryOn);
  }
}

TEST_F(SurvivorWorld, PlacingScalesTheAimButtonDownButKeepsItClickable) {
  BuildSurvivor();
  GiveArrows(5, 0, false);
  input->isPlacement = true;
  Frames(2);
  EXPECT_EQ(aim->transform().localScale, glm::vec3(0));
  EXPECT_FALSE(aim->interactable) << "hidden in normal mode first, so it stays as it was";
  // Set by hand to show that placing does not write the flag: if it did, the next frame would
  // clear it again.
  aim->interactable = true;
  Frames(1);
  EXPECT_TRUE(aim->interactable);
  EXPECT_FALSE(legs->IsEnabled());
}

// Both flags at once match none of the modes, so the controls keep what the last normal frame gave
// them. The state is recorded first and compared afterwards, not checked against fixed values.
TEST_F(SurvivorWorld, AimingAndPlacingTogetherLeaveEveryControlAsItWas) {
  BuildSurvivor();
  GiveArrows(5, 0, false);
  Frames(1);
  const bool attackShown = Shown(*attack), legsOn = legs->IsEnabled(), cameraShown = Shown(*camera);
  input->isAiming = true;
  input->isPlacement = true;
  Frames(3);
  EXPECT_EQ(Shown(*attack), attackShown);
  EXPECT_EQ(Shown(*camera), cameraShown);
  EXPECT_EQ(legs->IsEnabled(), legsOn);
  EXPECT_TRUE(input->isAiming);
}

TEST_F(SurvivorWorld, AimingWithoutArrowsEndsTheNextFrame) {
  BuildSurvivor();
  // The click turns aiming on at once; it is the next frame that finds no arrows and ends it.
  input->TaskOnClickAimButton();
  EXPECT_TRUE(input->isAiming);
  Frames(1);
  EXPECT_FALSE(input->isAiming);
  // Gold arrowheads alone keep the aim mode, but no shot leaves the bow.
  GiveArrows(0, 4, true);
  EXPECT_TRUE(available->ActiveSelf());
  input->TaskOnClickAimButton();
  Frames(1);
  EXPECT_TRUE(input->isAiming);
  // The shot belongs to the release, so the button is held for one frame and let go, with two more
  // frames for an arrow to appear if one were going to.
  world.input().SetButton("Fire1", true);
  Frames(1);
  world.input().SetButton("Fire1", false);
  Frames(2);
  EXPECT_EQ(Count("ShotArrow") + Count("ShotGoldArrow"), 0);
  EXPECT_EQ(inventory->GoldArrowQuantity, 4);
}

TEST_F(SurvivorWorld, MissingSceneObjectsAreListedInOneLineAndTheFramesGoOn) {
  std::vector<std::string> warnings;
  // The filter keeps only lines that mention InputSystem, so warnings from other components do not
  // upset the count.
  const LogSubscription id = Log::Subscribe([&](const LogEntry& e) {
    if (e.text.find("InputSystem") != std::string::npos) warnings.push_back(e.text);
  });
  SceneObject& bare = world.CreateObject("Bare");
  InputSystem& lonely = bare.AddComponent<InputSystem>();
  Frames(3);
  // The handlers are called with no bow and no scene objects behind them. They must return
  // normally and add no second warning.
  lonely.ToggleAim();
  lonely.Pull();
  lonely.EnableArrow();
  Frames(3);
  // The callback holds a reference to the local warnings vector, so it must be removed before the
  // test returns.
  Log::Unsubscribe(id);
  // Six frames and three calls have to give a single line. This is an ASSERT because the loop
  // below reads warnings[0].
  ASSERT_EQ(warnings.size(), 1u);
  for (const char* name : {"AttackButton", "Aim", "SprintButton", "CameraButton", "FireA", "FireB", "bowScript"})
    EXPECT_NE(warnings[0].find(name), std::string::npos) << name << " in: " << warnings[0];
  EXPECT_FALSE(lonely.isAiming) << "no bow, no arrows: the aim ends";
}

TEST_F(SurvivorWorld, AfterHerDeathNothingMovesHerBodyIntoTheGround) {
  BuildSurvivor();
  PlayerNeeds& needs = hero->AddComponent<PlayerNeeds>();
  // One second for her to settle on the ground, so that the height recorded next is a resting one.
  Frames(60);
  const glm::vec3 standing = hero->transform().Position();
  ASSERT_NEAR(standing.y, 0, 0.05) << "on the ground";
  needs.TakePhysicDamage(1000);
  Frames(60);
  ASSERT_TRUE(needs.isDie);
  // Her capsule's centre rises on death; the body stays where she fell instead of dropping onto it.
  EXPECT_NEAR(hero->transform().Position().y, standing.y, 0.01);
  EXPECT_FALSE(legs->IsEnabled());
}

TEST_F(SurvivorWorld, SprintIsAToggle) {
  BuildSurvivor();
  EXPECT_FALSE(locomotion->isSprinting);
  sprint->onClick.Invoke();
  // Five frames with no second click show that sprinting holds by itself. The second click is
  // checked without a frame, since the handler acts at once.
  Frames(5);
  EXPECT_TRUE(locomotion->isSprinting);
  sprint->onClick.Invoke();
  EXPECT_FALSE(locomotion->isSprinting);
}

TEST_F(SurvivorWorld, ShotsSpendArrowsByKind) {
  BuildSurvivor();
  struct Case {
    const char* name;
    int silver, gold;
    bool chooseGold;
    const char* model;
    int silverAfter, goldAfter;
  };
  // A gold shot costs one of each kind: 5 silver and 3 gold become 4 and 2. With gold chosen but
  // none left, an ordinary arrow flies instead. Silver is needed for every shot, so gold alone,
  // marked by a null model, fires nothing and spends nothing.
  const Case cases[] = {
      {"gold chosen", 5, 3, true, "ShotGoldArrow", 4, 2},
      {"gold chosen, none left", 5, 0, true, "ShotArrow", 4, 0},
      {"ordinary", 5, 3, false, "ShotArrow", 4, 3},
      {"no ordinary arrow", 0, 4, true, nullptr, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    GiveArrows(c.silver, c.gold, c.chooseGold);
    const int before = Count("ShotArrow") + Count("ShotGoldArrow");
    const int modelBefore = c.model ? Count(c.model) : 0;
    // Fire is called directly, past the aim mode and the button, at a point level with the nock.
    bow->Fire({0, 1.4f, 30});
    Frames(1);
    EXPECT_EQ(inventory->SilverArrowQuantity, c.silverAfter);
    EXPECT_EQ(inventory->GoldArrowQuantity, c.goldAfter);
    if (c.model)
      EXPECT_EQ(Count(c.model), modelBefore + 1);
    else
      EXPECT_EQ(Count("ShotArrow") + Count("ShotGoldArrow"), before);
  }
}

// Launch speed is proportional to the distance aimed at: 300 against 10 has to give 30 times the
// speed.
TEST_F(SurvivorWorld, ALaunchGrowsWithTheDistanceToTheAimPoint) {
  BuildSurvivor();
  GiveArrows(10, 0, false);
  const glm::vec3 from = nock->transform().Position();
  auto launch = [&](float distance) {
    bow->Fire(from + glm::vec3(0, 0, distance));
    RigidBody* body = bow->currentArrow.Get();
    // A gtest ASSERT cannot be used in a lambda that returns a value, so a missing body gives
    // speed 0, and the ASSERT_GT below then stops the test before the division.
    EXPECT_NE(body, nullptr);
    // The launch shows up as a velocity only after a physics step. Both shots use the same step
    // length, so the ratio depends on distance alone.
    world.Step(0.02);
    return body ? glm::length(body->Velocity()) : 0.f;
  };
  const float near = launch(10), far = launch(300);
  ASSERT_GT(near, 0);
  EXPECT_NEAR(far / near, 30, 0.01);
}

TEST_F(SurvivorWorld, ReleasingAtNothingShootsAlongTheViewAndKeepsTheNockedArrow) {
  BuildSurvivor();
  GiveArrows(5, 0, false);
  // The camera looks up into an empty sky.
  SceneObject* pivot = world.Find("Pivot");
  // The camera hangs 3 behind the pivot, so pitching up by 60 degrees swings it down by 3 * sin
  // 60, about 2.6. From height 6 it ends near 3.4; from the usual 1.5 it would be under the
  // ground.
  pivot->transform().localPosition = {0, 6, 0};
  pivot->transform().SetEulerAngles({-60, 0, 0});
  input->TaskOnClickAimButton();
  // An arrow is nocked first; then Fire1 is held for two frames, and letting go looses the shot.
  bow->PickArrow();
  world.input().SetButton("Fire1", true);
  Frames(2);
  world.input().SetButton("Fire1", false);
  Frames(1);
  EXPECT_FALSE(input->hitDetected);
  EXPECT_TRUE(nock->ActiveSelf());
  EXPECT_EQ(inventory->SilverArrowQuantity, 4);
  RigidBody* arrow = bow->currentArrow.Get();
  ASSERT_NE(arrow, nullptr);
  world.Step(0.02);
  const glm::vec3 dir = glm::normalize(arrow->Velocity());
  // A dot product of 0.99 allows about 8 degrees between the arrow's flight and the view ray.
  EXPECT_GT(glm::dot(dir, glm::normalize(input->ray.direction)), 0.99f);
}

TEST_F(SurvivorWorld, TheAimProbePlacesTheCrosshairWhereTheViewMeetsTheGround) {
  BuildSurvivor();
  GiveArrows(5, 0, false);
  // Pitched 30 degrees down, the camera stands near (0, 3, -2.6), and a ray through the middle of
  // its view meets the ground near z 2.6. On the way it crosses the hero's axis at height 1.5, so
  // the probe depends on aimLayers leaving out her layer.
  world.Find("Pivot")->transform().SetEulerAngles({30, 0, 0});
  input->TaskOnClickAimButton();
  Frames(1);
  ASSERT_TRUE(input->hitDetected);
  EXPECT_NEAR(input->hit.point.y, 0, 0.01);
  SceneObject* cross = bow->crossHair.Get();
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->transform().localScale, glm::vec3(1));
  EXPECT_NEAR(glm::length(cross->transform().Position() - input->hit.point), 0, 1e-3);
}

TEST_F(SurvivorWorld, AnArrowSticksByWhatItHitsAndIsGoneAfterItsTime) {
  struct Case {
    const char* tag;
    bool sticks;
    double gone;  // seconds after the hit; 0: never
  };
  // Plain objects keep a stuck arrow for 10 seconds, enemies and NPC colliders for 1. The
  // survivor's tag makes it neither stick nor expire.
  for (const Case& c : {Case{"Untagged", true, 10}, Case{"Enemy", true, 1}, Case{"NPCCollider", true, 1},
                        Case{"Player", false, 0}}) {
    SCOPED_TRACE(c.tag);
    world.Clear();
    AddGround();
    SceneObject& target = world.CreateObject("Target");
    target.tag = c.tag;
    target.transform().localPosition = {0, 2, 6};
    target.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {2, 2, 0.5f}; });
    SceneObject& arrow = world.CreateObject("Flying");
    arrow.transform().localPosition = {0, 2, 0};
    SceneObject& stub = world.CreateObject("ArrowShort", &arrow);
    // The stub starts inactive, so finding it active later means the hit switched it on.
    stub.SetActive(false);
    arrow.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {0.05f, 0.05f, 0.8f}; });
    RigidBody& body = arrow.AddComponent<RigidBody>([](RigidBody& r) {
      r.useGravity = false;
      // At speed 40 the arrow covers about 0.67 in a frame, more than the target's 0.5 depth, so
      // its path is swept instead of being tested only where each step ends.
      r.continuousCollision = true;
    });
    Arrow& a = arrow.AddComponent<Arrow>([&](Arrow& x) { x.ArrowShort = Ref<SceneObject>(stub); });
    Frames(1);
    body.SetVelocity({0, 0, 40});
    // The target's near face is at z 5.75 and the arrow reaches 0.4 ahead of its centre, so it has
    // 5.35 to fly: about 0.13 seconds, or 8 frames.
    Frames(30);  // half a second: it has met the target
    EXPECT_EQ(a.disableRotation, c.sticks);
    EXPECT_EQ(body.isKinematic, c.sticks);
    EXPECT_EQ(stub.ActiveSelf(), c.sticks);
    EXPECT_EQ(arrow.transform().Parent() == &target.transform(), c.sticks);
    // A Ref turns false once its object is destroyed, so it can still be asked afterwards, when
    // the plain reference would dangle.
    Ref<SceneObject> ref(arrow);
    if (c.gone > 0) {
      // About 0.37 seconds have passed since the hit. For a 1 second life, some 24 more frames
      // bring that to 0.77, still short of it, and the next 60 to 1.77, well past it.
      Frames(int((c.gone - 0.6) * 60));
      EXPECT_TRUE(ref) << "still there a little before its time";
      Frames(60);
      EXPECT_FALSE(ref) << "gone after its time";
    } else {
      // Twelve seconds, longer than the longest life in the table.
      Frames(12 * 60);
      EXPECT_TRUE(ref) << "a bounce off the survivor leaves the arrow";
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Camera rig
// ---------------------------------------------------------------------------------------------------------------

class CameraRigTest : public SurvivorWorld {
 protected:
  // Each level of the chain carries one motion: the rig follows the survivor, the pivot turns with
  // the look axes, the offset is moved by the toggle, and the camera slides when a wall is in the
  // way. This survivor is a bare tagged object with no collider, so the collision mask of all
  // layers below cannot catch her.
  void BuildRig() {
    player = &world.CreateObject("Survivor");
    player->tag = "Player";
    rig = &world.CreateObject("Rig");
    pivot = &world.CreateObject("Pivot", rig);
    pivot->transform().localPosition = {0, 1.5f, 0};
    offset = &world.CreateObject("Offset", pivot);
    cam = &world.CreateObject("MainCamera", offset);
    cam->transform().localPosition = {0, 0.5f, -4};
    camera = &cam->AddComponent<Camera>([](Camera& c) { c.fieldOfView = 70; });
    marker = &world.CreateObject("camPosition", offset);
    // The marker starts where the camera does, and this is the place it returns to once nothing
    // blocks the line.
    marker->transform().localPosition = {0, 0.5f, -4};
    controller = &rig->AddComponent<CameraController>([&](CameraController& c) {
      c.cameraSettings.camPosition = Ref<SceneObject>(*marker);
      c.cameraSettings.camCollisionLayers = LayerMask::All();
    });
    Frames(1);
  }
  SceneObject *player = nullptr, *rig = nullptr, *pivot = nullptr, *offset = nullptr, *cam = nullptr,
              *marker = nullptr;
  // Hides the button of the same name in SurvivorWorld; in the rig tests, camera means the Camera
  // component.
  Camera* camera = nullptr;
  CameraController* controller = nullptr;
};

TEST_F(CameraRigTest, YawWrapsAndPitchStaysWithinItsBounds) {
  BuildRig();
  struct Case {
    float lookX, lookY;
    int frames;
  };
  // The cases run on without a reset, so each starts from the angles the last one left. The looks
  // of 1000 and -1000 push hard against the yaw wrap in both directions.
  const Case cases[] = {{30, 0, 20}, {-45, 0, 40}, {0, 10, 30}, {0, -10, 60}, {1000, 3, 7}, {-1000, -3, 9}};
  for (const Case& c : cases) {
    world.input().SetAxis("Mouse X", c.lookX);
    world.input().SetAxis("Mouse Y", c.lookY);
    for (int i = 0; i < c.frames; ++i) {
      Frames(1);
      // Checked after every frame, because a value that left its range and came back would not
      // show at the end. Yaw may be 0 but not 360; both pitch bounds are allowed.
      EXPECT_GE(controller->cameraYrotation, 0);
      EXPECT_LT(controller->cameraYrotation, 360);
      EXPECT_GE(controller->cameraXrotation, -30);
      EXPECT_LE(controller->cameraXrotation, 90);
    }
  }
  // An axis keeps its value until it is set again, so both must go back to zero for the pivot to
  // come to rest.
  world.input().SetAxis("Mouse X", 0);
  world.input().SetAxis("Mouse Y", 0);
  // Standing still, the pivot settles on the accumulated angles.
  Frames(120);
  const glm::vec3 forward = pivot->transform().Forward();
  const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
  // atan2 gives yaw between -180 and 180 while the controller counts from 0 to 360, so -90 is
  // turned into 270 before comparing.
  EXPECT_NEAR(std::fmod(yaw + 360.f, 360.f), controller->cameraYrotation, 0.5);
}

TEST_F(CameraRigTest, NotANumberOnTheLookAxesCountsAsNothing) {
  BuildRig();
  // The look angles accumulate, and a sum with NaN stays NaN, so a single bad frame let through
  // would spoil the view for good.
  world.input().SetAxis("Mouse X", std::nanf(""));
  Frames(3);
  EXPECT_TRUE(std::isfinite(controller->cameraYrotation));
  EXPECT_TRUE(std::isfinite(pivot->transform().localRotation.w));
}

TEST_F(CameraRigTest, HoldingFire2ZoomsEvenOutsideAimMode) {
  BuildRig();
  world.input().SetButton("Fire2", true);
  Frames(120);
  // The zoomed and resting values are approached over time, hence two seconds each way and a
  // tolerance. The 70 comes from BuildRig; the 20 is the controller's own setting.
  EXPECT_NEAR(camera->fieldOfView, 20, 0.05);
  world.input().SetButton("Fire2", false);
  Frames(120);
  EXPECT_NEAR(camera->fieldOfView, 70, 0.05);
}

TEST_F(CameraRigTest, AWallPullsTheCameraInAndItSlidesBackWhenTheLineClears) {
  BuildRig();
  const glm::vec3 home = cam->transform().localPosition;
  // A wall between the survivor's shoulders and the camera's place behind her, its face toward her.
  SceneObject& wall = world.CreateObject("Wall");
  // With a depth of 0.5 the wall fills z -2.5 to -2, and it reaches from y -0.5 to 3.5, so it cuts
  // the line to the camera's rest place at z -4.
  wall.transform().localPosition = {0, 1.5f, -2.25f};
  wall.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {6, 4, 0.5f}; });
  Frames(180);
  const glm::vec3 at = cam->transform().Position();
  // The face is at z -2: the camera sits 0.2 in front of it along the normal (+z), at the hit's height.
  EXPECT_NEAR(at.z, -2 + 0.2f, 0.05);
  EXPECT_GT(at.z, -2);
  world.Destroy(&wall);
  Frames(240);
  EXPECT_NEAR(glm::length(cam->transform().localPosition - home), 0, 0.01);
}

TEST_F(CameraRigTest, TheRigFollowsTheSurvivorAndFindsHerAgainWhenSheIsGone) {
  BuildRig();
  player->transform().SetPosition({10, 0, 5});
  Frames(180);
  EXPECT_NEAR(glm::length(rig->transform().Position() - glm::vec3(10, 0, 5)), 0, 0.01);
  world.Destroy(player);
  Frames(2);
  EXPECT_FALSE(controller->target);
  // The new object has a different name, so only its tag can lead the controller to it.
  SceneObject& again = world.CreateObject("Again");
  again.tag = "Player";
  Frames(2);
  EXPECT_EQ(controller->target.Get(), &again);
}

TEST_F(CameraRigTest, TheToggleSwitchesOffsetsAndAimingReturnsToTheFirst) {
  BuildRig();
  // Both markers are siblings of the offset under the pivot, so their local positions can be
  // compared with its own directly.
  SceneObject& a = world.CreateObject("CamPosA", pivot);
  SceneObject& b = world.CreateObject("CamPosB", pivot);
  b.transform().localPosition = {-1, 0.3f, -1};
  ToggleCamera& toggle = rig->AddComponent<ToggleCamera>([&](ToggleCamera& t) {
    t.Cam = Ref<SceneObject>(*offset);
    t.CamPosA = Ref<SceneObject>(a);
    t.CamPosB = Ref<SceneObject>(b);
  });
  EXPECT_EQ(ToggleCamera::instance.Get(), &toggle);
  toggle.OnToggleCamera();
  EXPECT_TRUE(toggle.isChangePos);
  EXPECT_EQ(offset->transform().localPosition, b.transform().localPosition);
  toggle.OnToggleCamera();
  EXPECT_FALSE(toggle.isChangePos);
  EXPECT_EQ(offset->transform().localPosition, a.transform().localPosition);
  // Switches to the second place first, so that the reset has something to undo.
  toggle.OnToggleCamera();
  toggle.ResetCamera();
  EXPECT_FALSE(toggle.isChangePos);
  EXPECT_EQ(offset->transform().localPosition, a.transform().localPosition);
}

// ---------------------------------------------------------------------------------------------------------------
// Footsteps and the rigid-body walker
// ---------------------------------------------------------------------------------------------------------------

TEST_F(SurvivorWorld, FootstepsFollowTheMoveAxes) {
  SceneObject& o = world.CreateObject("Feet");
  FootStepSounds& sounds = o.AddComponent<FootStepSounds>();
  struct Case {
    float h, v;
    bool walking;
  };
  // A small push and a negative one both count as walking, and the closing zero case checks that
  // the flag clears again.
  for (const Case& c : {Case{0, 0, false}, Case{0.2f, 0, true}, Case{0, -1, true}, Case{0, 0, false}}) {
    world.input().SetAxis("Horizontal", c.h);
    world.input().SetAxis("Vertical", c.v);
    Frames(1);
    EXPECT_EQ(sounds.isWalk, c.walking);
  }
}

TEST_F(SurvivorWorld, TheGroundProbeNeedsOnlyOneOfItsFourRays) {
  SceneObject& body = world.CreateObject("Walker");
  // Kinematic, so the body stays where each case puts it, even with nothing below.
  body.AddComponent<RigidBody>([](RigidBody& r) { r.isKinematic = true; });
  PlayerController& walker = body.AddComponent<PlayerController>([](PlayerController& p) {
    p.groundLayerMask = LayerMask::All();
  });
  // A ledge whose edge runs along x = 0 at height 10: x < 0 is solid.
  SceneObject& ledge = world.CreateObject("Ledge");
  // The box spans x -10 to 0 with its top at y 10, far above the ground, so only the ledge can
  // answer the probe. At x 0.15 the left ray falls at -0.05, over the ledge; at 0.25 it falls at
  // 0.05, just past the edge.
  ledge.transform().localPosition = {-5, 9.5f, 0};
  ledge.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {10, 1, 10}; });
  Frames(1);
  struct Case {
    float x, y;
    bool grounded;
  };
  // Only the left ray (x - 0.2) reaches the ledge at x = 0.15; none does at x = 0.25 or from 0.2 above it.
  for (const Case& c : {Case{-1, 10, true}, Case{0.15f, 10, true}, Case{0.25f, 10, false}, Case{-1, 10.2f, false}}) {
    body.transform().SetPosition({c.x, c.y, 0});
    Frames(1);
    EXPECT_EQ(walker.isGrounded(), c.grounded) << c.x << ", " << c.y;
  }
}

TEST_F(SurvivorWorld, TheWalkerLocksThePointerAndLooksWithinItsPitch) {
  SceneObject& body = world.CreateObject("Walker");
  body.AddComponent<RigidBody>([](RigidBody& r) { r.useGravity = false; });
  SceneObject& head = world.CreateObject("Head", &body);
  PlayerController& walker = body.AddComponent<PlayerController>([&](PlayerController& p) {
    p.cameraContainer = Ref<SceneObject>(head);
    p.minXLook = -60;
    p.maxXLook = 60;
    p.lookSensitivity = 1;
  });
  Frames(1);
  EXPECT_EQ(world.input().cursor.lockState, CursorLockMode::Locked);
  // At sensitivity 1, a vertical move of 100 would pass the limit, so the pitch has to stop at 60.
  walker.mouseDelta = {10, 100};
  Frames(1);
  EXPECT_FLOAT_EQ(walker.camCurXRot, 60);
  walker.ToggleCursor(true);
  EXPECT_EQ(world.input().cursor.lockState, CursorLockMode::None);
  EXPECT_FALSE(walker.canLook);
  const glm::quat before = body.transform().Rotation();
  // The test does not clear mouseDelta or send new input; with looking switched off, the body must
  // keep its rotation exactly.
  Frames(1);
  EXPECT_EQ(body.transform().Rotation(), before);
}

}  // namespace
