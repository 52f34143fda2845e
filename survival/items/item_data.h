// The item record every survival system shares: one kind of item (its name, description, kind, icon, the
// templates it appears as in the world and in the hand, stacking, and a consumable's effects). Records are assets
// registered by name and compared by identity.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/asset.h"
#include "platform/ui/sprite.h"

/// The kind of an item, which decides what the inventory lets the player do with it.
enum class ItemType : int { Resource = 0, Equipable = 1, Consumable = 2, Tent = 3, CampFire = 4, GoldArrow = 5, SilverArrow = 6, Gold = 7 };

/// What one effect of a consumable acts on.
enum class ConsumableType : int { Hunger = 0, Thirst = 1, Health = 2, Sleep = 3 };

/// One effect of a consumable.
struct ItemDataConsumable {
  ConsumableType type = ConsumableType::Hunger;
  float value = 0;
};

/// One kind of item.
class ItemDatabase : public veloria::Asset {
 public:
  std::string displayName;
  std::string description;
  ItemType type = ItemType::Resource;
  std::shared_ptr<veloria::Sprite> icon;
  /// The object placed in the world when the item is dropped or does not fit.
  veloria::TemplateRef dropTemplate;
  bool canStackItem = true;
  /// A slot of this kind takes more units only while it holds fewer than this.
  int maxStackamount = 10;
  std::vector<ItemDataConsumable> consumables;
  /// The object the equipment manager puts in the survivor's hand.
  veloria::TemplateRef equipTemplate;
};
