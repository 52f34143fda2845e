// The held item on a headless world: mounting by kind and scale, the sword combo and its end hooks, the axe's and
// pickaxe's hit frames on the matching resource only, resource nodes paying out, the hand button, the sword's hit
// ray, and every operation doing nothing when what it needs is missing.
#include <gtest/gtest.h>

#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "survival/items/interactable.h"
#include "survival/items/inventory.h"
#include "survival/items/resources.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"
#include "tests/survival/survival_world.h"

using namespace veloria;
using namespace survival_test;

namespace {

// These templates are the held models. Tool stores only a template's name, and each body fills in
// the root object it is given. The model in the scene carries the template's name too, which is
// how the tests find and count models through w.Named.
VELORIA_TEMPLATE("SurvivalTestSword") { root.AddComponent<EquipToolSword>(); }
// The axe needs a ParticlePos object, so the child is created first and then handed to the
// component. It sits half a unit above the model's origin.
VELORIA_TEMPLATE("SurvivalTestAxe") {
  SceneObject& tip = root.GetWorld().CreateObject("ParticlePos", &root);
  tip.transform().localPosition = glm::vec3(0, 0.5f, 0);
  root.AddComponent<EquipToolAxe>([&](EquipToolAxe& a) { a.ParticlePos = tip; });
}
VELORIA_TEMPLATE("SurvivalTestPickaxe") {
  SceneObject& tip = root.GetWorld().CreateObject("ParticlePos", &root);
  root.AddComponent<EquipToolPickaxe>([&](EquipToolPickaxe& p) { p.ParticlePos = tip; });
}
VELORIA_TEMPLATE("SurvivalTestBow") { root.AddComponent<EquipToolBow>(); }
// A held item whose Equip component sits on a child of the model.
VELORIA_TEMPLATE("SurvivalTestTorch") { root.GetWorld().CreateObject("Flame", &root).AddComponent<EquipToolArrow>(); }
// Stands in as a node's hit effect; the tests count live effects by this name.
VELORIA_TEMPLATE("SurvivalTestSpark") { root.GetWorld().CreateObject("Glow", &root); }

// Something in reach that counts how often it is acted on.
class CountingPickup : public Behaviour, public IInteractable {
 public:
  int interactions = 0;
  std::string GetInteractPrompt() override { return "Pick up"; }
  void OnInteract() override { ++interactions; }
};

// Something that can be hurt and counts the damage it took.
class DamageCounter : public Behaviour, public IDamagable {
 public:
  // A running sum rather than a flag, so a swing that landed twice would show as 20 instead of 10.
  int taken = 0;
  void TakePhysicDamage(int amount) override { taken += amount; }
};

// Makes an equipable item that refers to its model by name. The name is not checked here, so an
// item may name a template that does not exist; that shows up only when the item is equipped.
std::shared_ptr<ItemDatabase> Tool(const std::string& name, const std::string& templateName) {
  auto item = SurvivalWorld::MakeItem(name, ItemType::Equipable, false, 1);
  item->equipTemplate = TemplateRef(templateName);
  return item;
}

class EquipmentTest : public ::testing::Test {
 protected:
  // The survivor with mount points on a hand bone, bow and quiver models, the hand and attack buttons, her
  // inventory and the equipment manager.
  void BuildSurvivor(bool withMounts = true) {
    // Everything goes into one Build call, so the buttons and mount points are there for the
    // manager to find by the time Build returns; the first test checks this without running a
    // frame.
    w.Build([&] {
      hand = &w.MakeButton("Hand");
      attack = &w.MakeButton("AttackButton");
      survivor = &w.MakeSurvivor();
      SceneObject& bone = w.world.CreateObject("RightHand", survivor);
      bone.transform().localPosition = glm::vec3(0.4f, 1.2f, 0);
      // Without the mounts the manager's three mount references stay empty, which the last test
      // relies on.
      if (withMounts)
        for (const char* name : {"EquipPickAxePos", "EquipAxePos", "EquipSwordPos"})
          w.world.CreateObject(name, &bone).transform().localPosition = glm::vec3(0, 0.1f, 0);
      // The general parent for models. Kinds without a mount point of their own stay under it, and
      // so does a tool whose mount point is missing.
      parent = &w.world.CreateObject("EquipParent", &bone);
      bow = &w.world.CreateObject("WoodenBow", survivor);
      quiver = &w.world.CreateObject("ArrowBox", survivor);
      inventory = &survivor->AddComponent<Inventory>([](Inventory& i) { i.slotCount = 8; });
      // Only these three references are wired by hand. The mount points, buttons, inventory and
      // animator are left for the manager to find.
      manager = &survivor->AddComponent<EquipManager>([&](EquipManager& m) {
        m.equipParent = parent;
        m.WoodenBow = bow;
        m.ArrowBox = quiver;
      });
    });
    animator = survivor->GetComponent<Animator>();
  }
  // The object that carries the Equip component, or null with nothing held. For the torch this is
  // the child Flame and not the root of the model, so use w.Named where the root is wanted.
  SceneObject* HeldModel() const { return manager->currentEquip ? &manager->currentEquip->Object() : nullptr; }

  SurvivalWorld w;
  // Plain pointers to objects that belong to the world in w. Where a test expects an object to be
  // destroyed, it holds a Ref instead.
  SceneObject *survivor = nullptr, *parent = nullptr, *bow = nullptr, *quiver = nullptr;
  Button *hand = nullptr, *attack = nullptr;
  Inventory* inventory = nullptr;
  EquipManager* manager = nullptr;
  Animator* animator = nullptr;
};

TEST_F(EquipmentTest, SceneStartFindsTheMountPointsButtonsAndAnimator) {
  BuildSurvivor();
  EXPECT_EQ(EquipManager::instance.Get(), manager);
  EXPECT_EQ(manager->inventory.Get(), inventory);
  EXPECT_EQ(manager->animator.Get(), animator);
  // Asserted rather than expected, because the lines below read through the reference.
  ASSERT_TRUE(manager->EquipAxePos);
  EXPECT_EQ(manager->EquipAxePos->name, "EquipAxePos");
  EXPECT_EQ(manager->EquipPickAxePos->name, "EquipPickAxePos");
  EXPECT_EQ(manager->EquipSwordPos->name, "EquipSwordPos");
  EXPECT_EQ(manager->ButtonHand.Get(), hand);
  EXPECT_EQ(manager->AttackButton.Get(), attack);
}

TEST_F(EquipmentTest, EquippingMountsEachKindOnItsPointAtItsScale) {
  struct Case {
    const char* templateName;
    const char* mount;  // the parent the model ends up under
    float scale;
    float bowScale;  // of the bow and quiver models after a frame
  };
  // The torch comes right after the bow, so its row also proves that the bow and quiver shrink
  // back to zero once the bow is put away.
  const Case cases[] = {
      {"SurvivalTestPickaxe", "EquipPickAxePos", 0.5f, 0},
      {"SurvivalTestAxe", "EquipAxePos", 1, 0},
      {"SurvivalTestSword", "EquipSwordPos", 0.5f, 0},
      {"SurvivalTestBow", "EquipParent", 1, 0.8f},
      {"SurvivalTestTorch", "EquipParent", 1, 0},
  };
  BuildSurvivor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateName);
    // Nothing is put away between cases, so every case after the first also replaces the model
    // held before it.
    manager->EquipNewItem(Tool(c.templateName, c.templateName));
    // The bow and quiver scales are brought up to date by the frame, not by the equip call, so
    // they must be read after it.
    w.Frame();
    ASSERT_TRUE(manager->currentEquip);
    SceneObject* model = w.Named(c.templateName).at(0);
    ASSERT_NE(model->Parent(), nullptr);
    EXPECT_EQ(model->Parent()->name, c.mount);
    EXPECT_EQ(model->transform().localScale, glm::vec3(c.scale));
    // A mounted tool is laid exactly on its mount point, with no offset or rotation of its own.
    // Models that stay under EquipParent are not held to this.
    if (std::string(c.mount) != "EquipParent") {
      EXPECT_EQ(model->transform().localPosition, glm::vec3(0));
      EXPECT_EQ(model->transform().localRotation, glm::quat(1, 0, 0, 0));
    }
    EXPECT_EQ(bow->transform().localScale, glm::vec3(c.bowScale));
    EXPECT_EQ(quiver->transform().localScale, glm::vec3(c.bowScale));
  }
  // The torch's Equip component is on a child; putting it away destroys the whole model.
  manager->UnEquipItem();
  // Destroyed objects leave the world with the frame, so the name lookups below need it.
  w.Frame();
  EXPECT_FALSE(manager->currentEquip);
  EXPECT_TRUE(w.Named("SurvivalTestTorch").empty());
  EXPECT_TRUE(w.Named("Flame").empty());
}

TEST_F(EquipmentTest, TheAxeReplacesTheSword) {
  BuildSurvivor();
  manager->EquipNewItem(Tool("Sword", "SurvivalTestSword"));
  w.Frame();
  // A Ref reads as empty once its object is destroyed, so it can still be asked after the swap,
  // when a plain pointer would dangle.
  Ref<SceneObject> sword = HeldModel();
  ASSERT_TRUE(sword);
  manager->EquipNewItem(Tool("Axe", "SurvivalTestAxe"));
  w.Frame();
  EXPECT_FALSE(sword) << "the sword model is destroyed";
  // As gives an empty reference when the held component is of another kind, so this also proves
  // that the axe is the one held.
  ASSERT_NE(manager->currentEquip.As<EquipToolAxe>().Get(), nullptr);
  SceneObject* axe = HeldModel();
  EXPECT_EQ(axe->Parent(), manager->EquipAxePos.Get());
  EXPECT_EQ(axe->transform().localScale, glm::vec3(1));
  EXPECT_EQ(w.Named("SurvivalTestSword").size(), 0u);
  EXPECT_EQ(w.Named("SurvivalTestAxe").size(), 1u);
}

TEST_F(EquipmentTest, TheSwordComboCountsPressesAndEndsOnlyAtItsSwing) {
  struct Case {
    int presses;
    std::vector<const char*> boolsSet;
    int endingHook;  // 0 = A ... 4 = E: the first end hook that ends the combo
  };
  // Each hook ends the combo only at its own count: one press ends at A, three at C. The last hook
  // also takes higher counts, so seven presses run through all four flags, pass A to D and end at
  // E.
  const Case cases[] = {
      {1, {}, 0},
      {3, {"isMaleeB", "isMaleeC"}, 2},
      {7, {"isMaleeB", "isMaleeC", "isMaleeD", "isMaleeE"}, 4},
  };
  // The order matters: the index of a hook is the number that endingHook refers to.
  const std::vector<std::function<void(EquipManager&)>> hooks = {
      [](EquipManager& m) { m.OnEndMaleeA(); }, [](EquipManager& m) { m.OnEndMaleeB(); },
      [](EquipManager& m) { m.OnEndMaleeC(); }, [](EquipManager& m) { m.OnEndMaleeD(); },
      [](EquipManager& m) { m.OnEndMaleeE(); }};
  const char* allBools[4] = {"isMaleeB", "isMaleeC", "isMaleeD", "isMaleeE"};
  BuildSurvivor();
  manager->EquipNewItem(Tool("Sword", "SurvivalTestSword"));
  w.Frame();
  EquipManager& m = *manager;
  for (const Case& c : cases) {
    SCOPED_TRACE("presses " + std::to_string(c.presses));
    // The animator is shared by all cases, and GetBool reads triggers as well. EndMalee is still
    // set from the previous case's ending, so both triggers are cleared first.
    animator->ResetTrigger("StartMalee");
    animator->ResetTrigger("EndMalee");
    for (int k = 0; k < c.presses; ++k) {
      ASSERT_TRUE(attack->Click());  // the attack button's listener
      if (k == 0) {
        EXPECT_TRUE(animator->GetBool("StartMalee"));
        // Cleared by hand after the first press, so that if a later press set it again, the check
        // after the loop would see it.
        animator->ResetTrigger("StartMalee");
      }
      w.Frame();
    }
    EXPECT_FALSE(animator->GetBool("StartMalee")) << "only the first press starts the combo";
    EXPECT_EQ(m.SwordCombo, c.presses);
    EXPECT_TRUE(m.isAttack);
    for (const char* name : allBools) {
      // Compares as strings, because comparing two const char pointers would compare addresses and
      // not text.
      const bool expected = std::find_if(c.boolsSet.begin(), c.boolsSet.end(),
                                         [&](const char* s) { return std::string(s) == name; }) != c.boolsSet.end();
      EXPECT_EQ(animator->GetBool(name), expected) << name;
    }
    // Calls the hooks in swing order, as one combo would reach them. For three presses A and B
    // must leave the count at 3, then C resets it to 0 and clears every flag. The loop stops
    // there, since the later hooks have no combo left to act on.
    for (int hook = 0; hook < 5; ++hook) {
      hooks[hook](m);
      if (hook < c.endingHook) {
        EXPECT_EQ(m.SwordCombo, c.presses) << "end hook " << hook << " acts only at its own count";
        EXPECT_FALSE(animator->GetBool("EndMalee"));
      } else if (hook == c.endingHook) {
        EXPECT_EQ(m.SwordCombo, 0);
        EXPECT_TRUE(animator->GetBool("EndMalee"));
        for (const char* name : allBools) EXPECT_FALSE(animator->GetBool(name)) << name;
        break;
      }
    }
  }
}

TEST_F(EquipmentTest, ToolPressesSetTheirTriggerAndTheBowOrNothingHeldDoesNothing) {
  struct Case {
    const char* templateName;  // nullptr: nothing held
    const char* trigger;       // nullptr: no trigger, no attack
  };
  // The sword is left out because its presses count a combo, covered above. The final row unequips
  // the bow, so it checks empty hands after something was held.
  const Case cases[] = {{"SurvivalTestPickaxe", "pickaxe"},
                        {"SurvivalTestAxe", "axe"},
                        {"SurvivalTestBow", nullptr},
                        {nullptr, nullptr}};
  BuildSurvivor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateName ? c.templateName : "nothing");
    if (c.templateName) manager->EquipNewItem(Tool(c.templateName, c.templateName));
    else manager->UnEquipItem();
    w.Frame();
    for (const char* t : {"pickaxe", "axe", "StartMalee"}) animator->ResetTrigger(t);
    // No end hook runs in this test, so the attack flag of the previous case has to be cleared by
    // hand.
    manager->isAttack = false;
    // Pressed twice, so that a repeated press is shown neither to start a combo count nor to set
    // another kind's trigger.
    for (int k = 0; k < 2; ++k) manager->OnAttackInput();
    for (const char* t : {"pickaxe", "axe", "StartMalee"})
      EXPECT_EQ(animator->GetBool(t), c.trigger && std::string(c.trigger) == t) << t;
    EXPECT_EQ(manager->isAttack, c.trigger != nullptr);
    EXPECT_EQ(manager->SwordCombo, 0);
  }
}

// A hook must match both the held tool and the kind of resource. The axe works through OnChop on a
// tree and the pickaxe through OnPixAxe on a stone; any other pairing in the table leaves the node
// as it was.
TEST_F(EquipmentTest, ChopAndPickaxeHooksWorkOnlyTheMatchingResource) {
  struct Case {
    const char* tool;  // template, or nullptr for nothing held
    bool treeInReach;  // else a stone
    bool chop;         // OnChop, else OnPixAxe
    bool hits;
  };
  const Case cases[] = {
      {"SurvivalTestAxe", true, true, true},       {"SurvivalTestAxe", false, true, false},
      {"SurvivalTestAxe", true, false, false},     {"SurvivalTestPickaxe", false, false, true},
      {"SurvivalTestPickaxe", true, false, false}, {"SurvivalTestPickaxe", false, true, false},
      {"SurvivalTestSword", true, true, false},    {nullptr, true, true, false},
  };
  BuildSurvivor();
  HitCountResource *tree = nullptr, *stone = nullptr;
  w.Build([&] {
    tree = &w.world.CreateObject("Tree").AddComponent<ResourceFruitTree>();
    stone = &w.world.CreateObject("Stone").AddComponent<ResourceStone>();
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool ? c.tool : "nothing") + (c.treeInReach ? " at a tree" : " at a stone") +
                 (c.chop ? " OnChop" : " OnPixAxe"));
    if (c.tool) manager->EquipNewItem(Tool(c.tool, c.tool));
    else manager->UnEquipItem();
    HitCountResource* node = c.treeInReach ? tree : stone;
    // Set directly in place of walking up to the node; the reach volume has its own test below.
    manager->CurrentResource = &node->Object();
    // The two nodes serve all cases and keep the hits they took, so each case compares with the
    // count just before its own strike.
    const int before = node->HitCount;
    if (c.chop) manager->OnChop();
    else manager->OnPixAxe();
    EXPECT_EQ(before - node->HitCount, c.hits ? 1 : 0);
  }
  // Nothing in reach: nothing happens.
  manager->EquipNewItem(Tool("Axe", "SurvivalTestAxe"));
  manager->CurrentResource = nullptr;
  const int before = tree->HitCount;
  manager->OnChop();
  EXPECT_EQ(tree->HitCount, before);
}

TEST_F(EquipmentTest, TheReachVolumeSetsTheResourceAndOnlyItsOwnExitClearsIt) {
  BuildSurvivor();
  SceneObject *tree = nullptr, *stone = nullptr;
  w.Build([&] {
    // Both nodes start far from the survivor, 20 and 40 units away, so that moving one close is
    // what brings it into reach.
    for (auto [name, x] : {std::pair{"Tree", 20.f}, std::pair{"Stone", 40.f}}) {
      SceneObject& node = w.world.CreateObject(name);
      node.transform().localPosition = glm::vec3(x, 1, 0);
      node.AddComponent<SphereCollider>([](SphereCollider& s) {
        s.isTrigger = true;
        s.radius = 0.5f;
      });
      if (std::string(name) == "Tree") {
        node.AddComponent<ResourceFruitTree>();
        tree = &node;
      } else {
        node.AddComponent<ResourceStone>();
        stone = &node;
      }
    }
  });
  tree->transform().localPosition = glm::vec3(0, 2, 0);  // reaches only the reach volume above the capsule
  w.Frames(2);
  EXPECT_EQ(manager->CurrentResource.Get(), tree);
  // The tree has not moved, so both nodes are in reach now and the one that entered last wins.
  stone->transform().localPosition = glm::vec3(0, 2, 0.5f);
  w.Frames(2);
  EXPECT_EQ(manager->CurrentResource.Get(), stone);
  // An exit may clear CurrentResource only when the node leaving is the current one. If every exit
  // cleared it, the stone would be lost here although it is still in reach.
  tree->transform().localPosition = glm::vec3(20, 1, 0);  // the tree's exit leaves the stone in reach
  w.Frames(2);
  EXPECT_EQ(manager->CurrentResource.Get(), stone);
  stone->transform().localPosition = glm::vec3(40, 1, 0);
  w.Frames(2);
  EXPECT_FALSE(manager->CurrentResource);
  // A later pickaxe strike gathers nothing.
  manager->EquipNewItem(Tool("Pickaxe", "SurvivalTestPickaxe"));
  // The stone was the last node in reach, so a stale reference would show as a lowered count on
  // it.
  const int before = stone->GetComponent<ResourceStone>()->HitCount;
  manager->OnPixAxe();
  EXPECT_EQ(stone->GetComponent<ResourceStone>()->HitCount, before);
}

// One node can touch the reach with several colliders, and each brings its own enter and exit. The
// node has to stay current until the last of them has left, or it would be dropped while the
// player still stands in its gather volume.
TEST_F(EquipmentTest, ANodeOfSeveralCollidersIsLeftOnlyWithTheLast) {
  BuildSurvivor();
  SceneObject* tree = nullptr;
  w.Build([&] {
    // A trunk on the node itself and a wider gather volume on a child, gathered by the node's kinematic body.
    SceneObject& node = w.world.CreateObject("Tree");
    node.transform().localPosition = glm::vec3(30, 0, 0);
    node.AddComponent<CapsuleCollider>([](CapsuleCollider& c) {
      c.radius = 0.3f;
      c.height = 4;
      c.center = {0, 2, 0};
    });
    node.AddComponent<RigidBody>([](RigidBody& r) { r.isKinematic = true; });
    SceneObject& volume = w.world.CreateObject("GatherVolume", &node);
    volume.transform().localPosition = glm::vec3(0, 1, 0);
    // At 2.5 this is far wider than the 0.3 trunk, which leaves a band of positions where only the
    // volume is touched.
    volume.AddComponent<SphereCollider>([](SphereCollider& c) {
      c.isTrigger = true;
      c.radius = 2.5f;
    });
    node.AddComponent<ResourceFruitTree>();
    tree = &node;
  });
  tree->transform().localPosition = glm::vec3(0.6f, 0, 0);  // the reach touches the trunk and the volume
  w.Frames(2);
  EXPECT_EQ(manager->CurrentResource.Get(), tree);
  // The trunk's near side is now 2.2 - 0.3 = 1.9 away from the survivor's axis, while the volume
  // reaches 2.5 from its centre and so still covers that axis.
  tree->transform().localPosition = glm::vec3(2.2f, 0, 0);  // out of the trunk, still in the volume
  w.Frames(2);
  EXPECT_EQ(manager->CurrentResource.Get(), tree);
  tree->transform().localPosition = glm::vec3(30, 0, 0);
  w.Frames(2);
  EXPECT_FALSE(manager->CurrentResource);
}

TEST_F(EquipmentTest, ResourceNodesPayOutIntoTheInventoryAndVanish) {
  BuildSurvivor();
  auto wood = SurvivalWorld::MakeItem("Wood");
  auto apple = SurvivalWorld::MakeItem("Apple");
  auto stoneItem = SurvivalWorld::MakeItem("StoneItem");
  struct Case {
    int hitCount;
    int hitsUntilPaid;
  };
  // The count of one covers a node that pays on its very first hit; the loop of unpaid hits below
  // then runs zero times.
  for (const Case c : {Case{10, 10}, Case{1, 1}}) {
    SCOPED_TRACE("HitCount " + std::to_string(c.hitCount));
    inventory->slots.assign(8, nullptr);
    // Every slot gets its own object. Passing one new slot to assign would have put the same slot
    // in all eight places.
    for (auto& s : inventory->slots) s = std::make_shared<ItemSlot>();
    ResourceFruitTree* tree = nullptr;
    w.Build([&] {
      tree = &w.world.CreateObject("FruitTree").AddComponent<ResourceFruitTree>([&](ResourceFruitTree& t) {
        t.itemToGive1 = wood;
        t.itemToGive2 = apple;
        t.CapacityItem1 = 3;
        t.CapacityItem2 = 2;
        t.HitCount = c.hitCount;
        t.hitParticle = TemplateRef("SurvivalTestSpark");
      });
    });
    // Taken while the tree is alive; the tree pointer must not be used after the frame that
    // removes the node.
    Ref<SceneObject> node(tree->Object());
    for (int hit = 1; hit < c.hitsUntilPaid; ++hit) tree->Gather(nullptr);
    EXPECT_FALSE(inventory->HasItems(wood, 1));
    tree->Gather(nullptr);
    tree->Gather(nullptr);  // a second hit before the node is gone pays nothing more
    // Having 3 but not 4 pins the amount to exactly 3, the capacity set above. The apples are
    // pinned to 2 in the same way.
    EXPECT_TRUE(inventory->HasItems(wood, 3));
    EXPECT_FALSE(inventory->HasItems(wood, 4));
    EXPECT_TRUE(inventory->HasItems(apple, 2));
    EXPECT_FALSE(inventory->HasItems(apple, 3));
    // One effect for each hit that counted: ten hits leave ten sparks, and the extra hit on the
    // felled tree adds none.
    EXPECT_EQ(w.Named("SurvivalTestSpark").size(), static_cast<size_t>(c.hitsUntilPaid));
    w.Frame();
    EXPECT_FALSE(node) << "the felled tree is gone";
    w.Frames(50);
    EXPECT_TRUE(w.Named("SurvivalTestSpark").empty()) << "each effect lasts a second";
  }

  // A general node with capacity 5 and 2 per hit pays 2, 2 and 1 and disappears after the third hit.
  inventory->slots.assign(8, nullptr);
  for (auto& s : inventory->slots) s = std::make_shared<ItemSlot>();
  ResourcesSurvival* rock = nullptr;
  w.Build([&] {
    rock = &w.world.CreateObject("Rock").AddComponent<ResourcesSurvival>([&](ResourcesSurvival& r) {
      r.itemToGive = stoneItem;
      r.capacity = 5;
      r.quantityPerHit = 2;
    });
  });
  // Unlike the tree, which pays everything at its last hit, this node pays at each hit and has to
  // outlive the first two.
  Ref<SceneObject> rockObject(rock->Object());
  for (int expected : {2, 4}) {
    rock->Gather(glm::vec3(0), glm::vec3(0, 0, 1));
    w.Frame();
    // Stops the test if the node went too early, since rock is used again in the next round.
    ASSERT_TRUE(rockObject);
    EXPECT_EQ(inventory->slots[0]->quantity, expected);
  }
  rock->Gather(glm::vec3(0), glm::vec3(0, 0, 1));
  // Only 5 - 4 = 1 is left, so the last hit pays that and not the usual 2. The items arrive with
  // the hit itself, while the object goes with the next frame.
  EXPECT_EQ(inventory->slots[0]->quantity, 5);
  w.Frame();
  EXPECT_FALSE(rockObject);
}

TEST_F(EquipmentTest, TheHandButtonPicksUpOnlyWhatIsInReach) {
  BuildSurvivor();
  // The click itself must be accepted even with nothing to pick up; only its effect is missing.
  ASSERT_TRUE(hand->Click());
  EXPECT_EQ(hand->Object().transform().localScale, glm::vec3(1)) << "nothing in reach: left as it was";
  EXPECT_TRUE(hand->interactable);

  CountingPickup* pickup = nullptr;
  w.Build([&] {
    SceneObject& mushroom = w.world.CreateObject("Mushroom");
    mushroom.AddComponent<BoxCollider>();
    pickup = &mushroom.AddComponent<CountingPickup>();
  });
  // Puts the item in reach directly, without any collider contact.
  manager->CurrentItem = &pickup->Object();
  ASSERT_TRUE(hand->Click());
  EXPECT_EQ(pickup->interactions, 1);
  // After a pickup the button is hidden by scaling it to zero and is also made non-interactable,
  // so both are checked.
  EXPECT_EQ(hand->Object().transform().localScale, glm::vec3(0));
  EXPECT_FALSE(hand->interactable);
  // The cast converts to the interface base, the type that FindInteractable gives back.
  EXPECT_EQ(FindInteractable(pickup->Object()), static_cast<IInteractable*>(pickup));
}

TEST_F(EquipmentTest, TheSwordHitRayDamagesAndGathersWithinItsReach) {
  struct Case {
    float distance;
    bool gathers;
    int expectedDamage;
    int expectedStone;
  };
  // With a reach of 3, targets at 2 are hit and the one at 4 is not. Damage does not depend on the
  // gathering flag; the stone does.
  const Case cases[] = {{2, false, 10, 0}, {2, true, 10, 1}, {4, true, 0, 0}};
  auto stoneItem = SurvivalWorld::MakeItem("StoneItem");
  BuildSurvivor();
  Camera* cam = nullptr;
  w.Build([&] {
    SceneObject& camera = w.world.CreateObject("MainCamera");
    // High above the survivor, so the ray along z meets only the target placed for the case and
    // not her own colliders.
    camera.transform().localPosition = glm::vec3(0, 20, 0);
    cam = &camera.AddComponent<Camera>();
  });
  manager->EquipNewItem(Tool("Sword", "SurvivalTestSword"));
  w.Frame();
  auto* sword = manager->currentEquip.As<EquipToolSword>().Get();
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->cam.Get(), cam);
  // Measured against the near face of a target: the box is 0.2 deep, so the faces lie at 1.9 and
  // 3.9.
  sword->attackdistance = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE("target at " + std::to_string(c.distance) + (c.gathers ? ", gathering" : ""));
    DamageCounter* target = nullptr;
    w.Build([&] {
      SceneObject& o = w.world.CreateObject("Target");
      o.transform().localPosition = glm::vec3(0, 20, c.distance);
      o.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = glm::vec3(1, 1, 0.2f); });
      target = &o.AddComponent<DamageCounter>();
      // The target is damagable and a resource at once, so one swing shows both effects, or the
      // lack of one.
      o.AddComponent<ResourcesSurvival>([&](ResourcesSurvival& r) {
        r.itemToGive = stoneItem;
        r.capacity = 10;
      });
    });
    sword->doesGatherresources = c.gathers;
    inventory->slots.assign(8, nullptr);
    for (auto& s : inventory->slots) s = std::make_shared<ItemSlot>();
    sword->OnHit();
    EXPECT_EQ(target->taken, c.expectedDamage);
    EXPECT_EQ(inventory->slots[0]->quantity, c.expectedStone);
    // The targets share one line of sight, so a target left at 2 would block the ray to the one at
    // 4.
    Destroy(&target->Object());
    w.Frame();
  }
}

TEST_F(EquipmentTest, TheSwordsOwnAttackWaitsForItsRate) {
  BuildSurvivor();
  manager->EquipNewItem(Tool("Sword", "SurvivalTestSword"));
  w.Frame();
  auto* sword = manager->currentEquip.As<EquipToolSword>().Get();
  ASSERT_NE(sword, nullptr);
  // Three frames must fall inside this time and seven beyond it, so the test holds for frames
  // between about 0.014 and 0.033 seconds.
  sword->attackRate = 0.1f;
  sword->OnAttackInput();
  EXPECT_TRUE(sword->attacking);
  sword->OnAttackInput();
  // The flag is released by a delayed call, looked up by its method name. A second press while
  // attacking must leave that call pending.
  EXPECT_TRUE(sword->IsInvoking("OnCanAttack"));
  w.Frames(3);
  EXPECT_TRUE(sword->attacking);
  w.Frames(4);
  EXPECT_FALSE(sword->attacking);
}

TEST_F(EquipmentTest, MissingPartsAreNeverTouched) {
  // Created before anything is equipped, so that the warning about the unknown template is caught.
  LogLines log;
  BuildSurvivor(false);
  EXPECT_FALSE(manager->EquipAxePos);
  manager->EquipNewItem(Tool("Axe", "SurvivalTestAxe"));
  w.Frame();
  ASSERT_TRUE(manager->currentEquip);
  EXPECT_EQ(HeldModel()->Parent(), parent) << "without its mount point the axe stays where it was made";

  // Equipping null puts away what is held, so the hands are empty before the failing template is
  // tried.
  manager->EquipNewItem(nullptr);
  EXPECT_FALSE(manager->currentEquip);
  manager->EquipNewItem(Tool("Nothing", "NoSuchTemplate"));
  EXPECT_FALSE(manager->currentEquip);
  EXPECT_GE(log.Warnings({"Nothing", "equip template"}), 1);

  // Without animator, buttons or anything in reach, every hook and press does nothing.
  manager->animator = nullptr;
  manager->ButtonHand = nullptr;
  manager->EquipNewItem(Tool("Sword", "SurvivalTestSword"));
  // Three presses are the count that the third end hook answers to, so that hook is the one called
  // below, with no animator to drive.
  for (int k = 0; k < 3; ++k) manager->OnAttackInput();
  w.Frame();
  manager->OnEndMaleeC();
  EXPECT_EQ(manager->SwordCombo, 0);
  manager->OnChop();
  manager->OnPixAxe();
  manager->TaskOnClickPickup();
  manager->OnPickup();
  auto* sword = manager->currentEquip.As<EquipToolSword>().Get();
  ASSERT_NE(sword, nullptr);
  // The hit ray starts from the camera, so without one the swing has nowhere to start and must
  // simply return.
  sword->cam = nullptr;
  sword->OnHit();
}

}  // namespace
