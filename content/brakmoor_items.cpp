// The survival scene's item records (every kind on the island, from "WoodItem" to "HealthCrystalItem", each with
// its icon, its drop template and, for what she holds, its equip template) and the templates of the held items:
// each tool's model in the hand with its held-item component, the bow's marker, and the shot arrows with their
// bodies, colliders and impact sounds.
#include "content/brakmoor_items.h"

#include <string>
#include <vector>

#include "content/item_icons.h"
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

// One record per kind of item on the island, with its drop template ("<name without Item>Drop").
struct ItemRecipe {
  const char* name;
  const char* displayName;
  const char* description;
  ItemType type;
  const char* equipTemplate;
  bool stacks;
  int maxStack;
  std::vector<ItemDataConsumable> effects;
};

std::string DropTemplateOf(std::string_view itemName) {
  std::string base(itemName);
  if (base.size() > 4 && base.ends_with("Item")) base.resize(base.size() - 4);
  return base + "Drop";
}

// Every kind of item on the island.
const std::vector<ItemRecipe>& ItemRecipes() {
  using C = ConsumableType;
  static const std::vector<ItemRecipe> recipes = {
      {"WoodItem", "Wood", "Logs from a felled tree. Crafting and building need plenty.", ItemType::Resource, nullptr,
       true, 20, {}},
      {"StoneItem", "Stone", "A chunk of broken stone for tools, fire rings and walls.", ItemType::Resource, nullptr,
       true, 20, {}},
      {"AppleItem", "Apple", "Crisp and sweet, from the fruit trees.", ItemType::Consumable, nullptr, true, 10,
       {{C::Hunger, 15}, {C::Thirst, 5}}},
      {"PearItem", "Pear", "Soft and juicy; it quenches a little thirst too.", ItemType::Consumable, nullptr, true,
       10, {{C::Hunger, 10}, {C::Thirst, 10}}},
      {"WaterItem", "Water flask", "Fresh spring water.", ItemType::Consumable, nullptr, true, 5, {{C::Thirst, 40}}},
      {"CookedMeatItem", "Cooked meat", "Roasted over a campfire. Filling and warming.", ItemType::Consumable,
       nullptr, true, 5, {{C::Hunger, 45}, {C::Health, 5}}},
      {"MedicineItem", "Herbal remedy", "Bitter herbs that close wounds and ease tiredness.", ItemType::Consumable,
       nullptr, true, 5, {{C::Health, 35}, {C::Sleep, 10}}},
      {"GoldItem", "Gold nugget", "Swap it for a coin to spend in the wardrobe.", ItemType::Gold, nullptr, true, 20,
       {}},
      {"SwordItem", "Sword", "A short steel sword. Swing it again and again for a combo.", ItemType::Equipable,
       "SwordEquip", false, 1, {}},
      {"AxeItem", "Axe", "Fells fruit trees for wood and fruit.", ItemType::Equipable, "AxeEquip", false, 1, {}},
      {"PickaxeItem", "Pickaxe", "Breaks stones for stone and ore.", ItemType::Equipable, "PickaxeEquip", false, 1,
       {}},
      {"BowItem", "Wooden bow", "Hold it and press Aim; every shot takes a silver arrow.", ItemType::Equipable,
       "BowEquip", false, 1, {}},
      {"SilverArrowItem", "Silver arrow", "The shaft every shot of the bow needs.", ItemType::SilverArrow, nullptr,
       true, 50, {}},
      {"ArrowHeadItem", "Gold arrowhead",
       "Choose it and each shot flies as a gold arrow, taking one head and one arrow.", ItemType::GoldArrow, nullptr,
       true, 50, {}},
      {"BuildingKitItem", "Building kit", "Hold it to build floors, walls, roofs and more where you aim.",
       ItemType::Equipable, "BuildingKitEquip", false, 1, {}},
      {"TentItem", "Tent", "Drop it where you want to camp; it settles on the ground.", ItemType::Tent, nullptr,
       false, 1, {}},
      {"CampFireItem", "Campfire", "Drop it to make a fire ring; light it for warmth and light.", ItemType::CampFire,
       nullptr, false, 1, {}},
      {"BlueCrystalItem", "Blue crystal", "A shard of the island's blue crystal.", ItemType::Resource, nullptr, true,
       20, {}},
      {"HealthCrystalItem", "Health crystal", "It glows warm in the hand and heals.", ItemType::Consumable, nullptr,
       true, 5, {{C::Health, 25}}},
  };
  return recipes;
}

}  // namespace

VELORIA_TEMPLATE("Arrow") { BuildShotArrow(root, false); }
VELORIA_TEMPLATE("GoldArrow") { BuildShotArrow(root, true); }

VELORIA_TEMPLATE("SwordEquip") {
  root.name = "Sword";
  BuildTool<EquipToolSword>(root, &BuildSwordModel);
  // Her sword's swings also hack gold from veins and wood from piles.
  if (EquipToolSword* sword = root.GetComponent<EquipToolSword>()) sword->doesGatherresources = true;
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

const std::vector<std::string>& BrakmoorItemNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& r : ItemRecipes()) out.push_back(r.name);
    return out;
  }();
  return names;
}

void RegisterBrakmoorItems() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const ItemRecipe& r : ItemRecipes()) {
    auto item = MakeItem(r.name, r.displayName, r.description, r.type, r.equipTemplate, r.stacks, r.maxStack);
    item->consumables = r.effects;
    item->dropTemplate = TemplateRef(DropTemplateOf(r.name));
    item->icon = ItemIconSprite(r.name);
    AssetRegistry::Add(item);
  }
}

std::shared_ptr<ItemDatabase> BrakmoorItem(std::string_view name) {
  RegisterBrakmoorItems();
  return AssetRegistry::Find<ItemDatabase>(name);
}

}  // namespace veloria
