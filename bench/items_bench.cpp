// The inventory's and the crafting window's costs on a headless world:
// - BM_HasItems/{First,Last,Absent}: counting a kind on a full 20-slot grid with slot widgets, the kind in the
//   first slot, in the last slot, or held nowhere (every slot walked); the goal is at most 1 µs.
// - BM_AddItem and BM_RemoveItem: one unit added to, or taken from, the last slot's open stack of a full grid,
//   each followed by the refresh of all 20 widgets; the goal is at most 1 µs.
// - BM_UpdateCanCraft50: the crafting window's affordability refresh, UpdateCanCraft on 50 recipe widgets of
//   three cost lines each (one of them naming a kind twice) against a full grid; the goal is at most 50 µs.
#include <benchmark/benchmark.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "survival/items/crafting.h"
#include "survival/items/inventory.h"

using namespace veloria;

namespace {

constexpr int kSlots = 20;
constexpr int kRecipes = 50;

// A world with the survivor's inventory of 20 slot widgets, every slot holding its own kind.
struct Grid {
  Grid() {
    Log::SetEchoToStderr(false);
    world.BeginBuild();
    SceneObject& canvas = world.CreateObject("Canvas");
    std::vector<Ref<ItemSlotUI>> ui;
    for (int k = 0; k < kSlots; ++k) {
      SceneObject& slot = world.CreateObject("Slot" + std::to_string(k), &canvas);
      Image& icon = world.CreateObject("Icon", &slot).AddComponent<Image>();
      Label& text = world.CreateObject("Quantity", &slot).AddComponent<Label>();
      ui.emplace_back(slot.AddComponent<ItemSlotUI>([&](ItemSlotUI& s) {
        s.icon = icon;
        s.quantityText = text;
      }));
    }
    inventory = &world.CreateObject("Survivor").AddComponent<Inventory>([&](Inventory& i) { i.uiSlots = ui; });
    world.EndBuild();
    world.Step(1.0 / 60);
    for (int k = 0; k < kSlots; ++k) {
      auto item = std::make_shared<ItemDatabase>();
      item->name = "Kind" + std::to_string(k);
      item->icon = std::make_shared<Sprite>();
      item->maxStackamount = INT_MAX;
      kinds.push_back(item);
      inventory->AddItem(item, 1'000'000'000);
    }
  }
  ~Grid() { world.Clear(); }

  World world;
  Inventory* inventory = nullptr;
  std::vector<std::shared_ptr<ItemDatabase>> kinds;
};

void BM_HasItems(benchmark::State& state) {
  Grid grid;
  const int which = static_cast<int>(state.range(0));
  std::shared_ptr<ItemDatabase> kind = which == 0   ? grid.kinds.front()
                                       : which == 1 ? grid.kinds.back()
                                                    : std::make_shared<ItemDatabase>();
  for (auto _ : state) benchmark::DoNotOptimize(grid.inventory->HasItems(kind, 5));
}
BENCHMARK(BM_HasItems)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"slot"});

void BM_AddItem(benchmark::State& state) {
  Grid grid;
  const std::shared_ptr<ItemDatabase> kind = grid.kinds.back();
  for (auto _ : state) grid.inventory->AddItem(kind, 1);
  benchmark::DoNotOptimize(grid.inventory->slots.back()->quantity);
}
BENCHMARK(BM_AddItem);

void BM_RemoveItem(benchmark::State& state) {
  Grid grid;
  const std::shared_ptr<ItemDatabase> kind = grid.kinds.back();
  for (auto _ : state) grid.inventory->RemoveItem(kind);
  benchmark::DoNotOptimize(grid.inventory->slots.back()->quantity);
}
BENCHMARK(BM_RemoveItem);

void BM_UpdateCanCraft50(benchmark::State& state) {
  Grid grid;
  std::vector<CraftingRecipeUI*> widgets;
  grid.world.BeginBuild();
  SceneObject& window = grid.world.CreateObject("CraftingWindow");
  for (int k = 0; k < kRecipes; ++k) {
    auto recipe = std::make_shared<CraftingRecipe>();
    recipe->name = "Recipe" + std::to_string(k);
    recipe->itemToCraft = grid.kinds[k % kSlots];
    const auto& a = grid.kinds[(k * 7 + 3) % kSlots];
    const auto& b = grid.kinds[(k * 11 + 5) % kSlots];
    recipe->cost = {ResourceCost{a, 2}, ResourceCost{b, 3}, ResourceCost{a, 1}};
    SceneObject& object = grid.world.CreateObject(recipe->name, &window);
    Image& background = object.AddComponent<Image>();
    widgets.push_back(&object.AddComponent<CraftingRecipeUI>([&](CraftingRecipeUI& u) {
      u.recipe = recipe;
      u.backGroundImage = background;
    }));
  }
  grid.world.EndBuild();
  for (auto _ : state)
    for (CraftingRecipeUI* w : widgets) w->UpdateCanCraft();
  benchmark::DoNotOptimize(widgets.front()->CanCraft());
}
BENCHMARK(BM_UpdateCanCraft50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
