// The survival scene's item records ("SwordItem", "AxeItem", "PickaxeItem", "BowItem", "SilverArrowItem",
// "ArrowHeadItem") and the templates they use: each tool's model in the hand with its held-item component, the
// bow's marker, and the shot arrows with their bodies, colliders and impact sounds.
#include "content/brakmoor_items.h"

#include "content/survival_sounds.h"
#include "content/survivor_model.h"
#include "platform/audio/audio_system.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "survival/player/bow.h"
#include "survival/player/equipment.h"

namespace veloria {

namespace {

std::shared_ptr<ItemDatabase> MakeItem(const char* name, const char* displayName, const char* description,
                                       ItemType type, const char* equipTemplate, bool stacks, int maxStack) {
  auto item = std::make_shared<ItemDatabase>();
  item->name = name;
  item->displayName = displayName;
  item->description = description;
  item->type = type;
  item->canStackItem = stacks;
  item->maxStackamount = maxStack;
  if (equipTemplate) item->equipTemplate = TemplateRef(equipTemplate);
  return item;
}

SceneObject* ChildNamed(SceneObject& root, const char* name) { return root.FindChild(name); }

// A shot arrow: a thin box body that sweeps between steps, pointing along its flight, with its impact sound.
void BuildShotArrow(SceneObject& root, bool gold) {
  World& world = root.GetWorld();
  root.name = gold ? "GoldArrow" : "Arrow";
  root.tag = gold ? "GoldArrow" : "Arrow";
  SceneObject& model = BuildArrowModel(world, &root, gold);
  model.transform().localPosition = {0, 0, -0.4f};  // the model's tip at the object's origin, the shaft behind
  root.AddComponent<BoxCollider>([](BoxCollider& b) {
    b.size = {0.04f, 0.04f, 0.8f};
    b.center = {0, 0, -0.4f};
  });
  root.AddComponent<RigidBody>([](RigidBody& r) {
    r.mass = 2;
    r.drag = 0.05f;
    r.angularDrag = 2;
    r.continuousCollision = true;
  });
  root.AddComponent<AudioEmitter>([](AudioEmitter& a) {
    a.clip = MakeSurvivalClip("arrow_impact");
    a.spatialBlend = 1;
    a.maxDistance = 60;
  });
  root.AddComponent<Arrow>([&](Arrow& a) {
    if (SceneObject* s = ChildNamed(model, "ArrowShort")) a.ArrowShort = Ref<SceneObject>(*s);
  });
}

// A tool in her hand: its model with the held-item component and the point its effects come from.
template <class Tool>
void BuildTool(SceneObject& root, SceneObject& (*model)(World&, SceneObject*)) {
  SceneObject& m = model(root.GetWorld(), &root);
  root.AddComponent<Tool>([&](Tool& t) {
    if constexpr (requires { t.ParticlePos; })
      if (SceneObject* p = m.FindChild("ParticlePos")) t.ParticlePos = Ref<SceneObject>(*p);
  });
}

}  // namespace

VELORIA_TEMPLATE("Arrow") { BuildShotArrow(root, false); }
VELORIA_TEMPLATE("GoldArrow") { BuildShotArrow(root, true); }

VELORIA_TEMPLATE("SwordEquip") {
  root.name = "Sword";
  BuildTool<EquipToolSword>(root, &BuildSwordModel);
}
VELORIA_TEMPLATE("AxeEquip") {
  root.name = "Axe";
  BuildTool<EquipToolAxe>(root, &BuildAxeModel);
}
VELORIA_TEMPLATE("PickaxeEquip") {
  root.name = "Pickaxe";
  BuildTool<EquipToolPickaxe>(root, &BuildPickaxeModel);
}
// The bow she holds is the one on her back (the equipment manager shows it); the held item only marks it.
VELORIA_TEMPLATE("BowEquip") {
  root.name = "BowInHand";
  root.AddComponent<EquipToolBow>();
}

void RegisterBrakmoorItems() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  AssetRegistry::Add(MakeItem("SwordItem", "Sword", "A short steel sword. Swing it again and again for a combo.",
                              ItemType::Equipable, "SwordEquip", false, 1));
  AssetRegistry::Add(MakeItem("AxeItem", "Axe", "Fells fruit trees for wood and fruit.", ItemType::Equipable,
                              "AxeEquip", false, 1));
  AssetRegistry::Add(MakeItem("PickaxeItem", "Pickaxe", "Breaks stones for stone and ore.", ItemType::Equipable,
                              "PickaxeEquip", false, 1));
  AssetRegistry::Add(MakeItem("BowItem", "Wooden bow", "Hold it and press Aim; every shot takes a silver arrow.",
                              ItemType::Equipable, "BowEquip", false, 1));
  AssetRegistry::Add(MakeItem("SilverArrowItem", "Silver arrow", "The shaft every shot of the bow needs.",
                              ItemType::SilverArrow, nullptr, true, 50));
  AssetRegistry::Add(MakeItem("ArrowHeadItem", "Gold arrowhead",
                              "Choose it and each shot flies as a gold arrow, taking one head and one arrow.",
                              ItemType::GoldArrow, nullptr, true, 50));
}

std::shared_ptr<ItemDatabase> BrakmoorItem(std::string_view name) {
  RegisterBrakmoorItems();
  return AssetRegistry::Find<ItemDatabase>(name);
}

}  // namespace veloria
