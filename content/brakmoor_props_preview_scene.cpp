// Preview scenes of Brakmoor's props on a meadow under a warm afternoon sun: "BrakmoorPropsPreview" with every model
// in rows (the items in front, the camp structures behind them, the building pieces at the back with their green
// and red placement looks behind those), "BrakmoorPropsItemsPreview" close on the items, and "ItemIconsPreview"
// with every item and building icon on a dark panel, named underneath.
#include <glm/glm.hpp>

#include <string>

#include "content/brakmoor_props.h"
#include "content/item_icons.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "platform/ui/rect_placement.h"
#include "platform/ui/widgets.h"

namespace veloria {

namespace {

void Stage(World& world, const glm::vec3& eye, const glm::vec3& target, float fov) {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  // The position must be set before LookAt, since the direction to the target is taken from where
  // the camera stands.
  cameraObject.transform().localPosition = eye;
  cameraObject.transform().LookAt(target);
  cameraObject.AddComponent<Camera>([fov](Camera& c) {
    c.fieldOfView = fov;
    c.backgroundColor = {0.93f, 0.78f, 0.60f, 1};
  });
  SceneObject& sun = world.CreateObject("Sun");
  // The sun object is left at the origin, so the point it looks at doubles as the direction of its
  // light, here slanting downwards.
  sun.transform().LookAt({-0.5f, -0.75f, -0.45f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.9f, 0.74f};
    l.intensity = 1.2f;
    l.shadows = true;
  });
  world.CreateObject("Sky").AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.6f; });
  world.CreateObject("Meadow").AddComponent<MeshRenderer>([](MeshRenderer& r) {
    r.mesh = MakePlane({400, 400}, {0.50f, 0.66f, 0.33f, 1}, 8, 8);
    r.material = MakeMaterial("PropsPreviewMeadow");
  });
}

void Place(SceneObject& o, const glm::vec3& at, float yaw = 0) {
  // This overwrites the model root's position and all its angles. The items stay settled on the
  // ground because their builders moved the children and left the root alone.
  o.transform().localPosition = at;
  o.transform().SetLocalEulerAngles({0, yaw, 0});
}

// The items in rows of `perRow`, `spacing` apart, the first row at `z`.
void LayItems(World& world, int perRow, float spacing, float z, float rowStep) {
  int i = 0;
  for (const PropModel& m : PropModels()) {
    // Models of other kinds are skipped before the counter goes up, so they leave no holes in the
    // grid.
    if (m.kind != PropKind::Item) continue;
    const int row = i / perRow, column = i % perRow;
    // Centres a row on x = 0 and shifts odd rows by half a step, so items show between those in
    // front. With 10 per row at 0.95, column 0 lies at -4.275 in row 0 and at -3.8 in row 1.
    const float x = (float(column) - float(perRow - 1) * 0.5f) * spacing + (row % 2 ? spacing * 0.5f : 0.f);
    // Later rows move towards -z, away from the camera: from 6.2 with a step of 0.9, row 1 is at
    // 5.3.
    Place(m.build(world, nullptr), {x, 0, z - rowStep * float(row)}, -15);
    ++i;
  }
}

}  // namespace

VELORIA_SCENE("BrakmoorPropsPreview") {
  Stage(world, {0, 8.0f, 14.5f}, {0, 0.2f, -1.0f}, 52);
  LayItems(world, 10, 0.95f, 6.2f, 0.9f);
  Place(BuildCraftingTableModel(world, nullptr), {-5.0f, 0, 2.6f}, 10);
  Place(BuildCampfireModel(world, nullptr), {-1.8f, 0, 2.8f});
  Place(BuildBedModel(world, nullptr), {0.9f, 0, 2.4f}, 70);
  Place(BuildTentModel(world, nullptr), {4.6f, 0, 2.0f}, -25);
  const char* pieces[] = {"Floor", "Wall", "Doorway", "Roof", "Stairs", "Fence"};
  const BuildingPreviewMaterials looks = GetBuildingPreviewMaterials();
  for (int i = 0; i < 6; ++i) {
    // The builder found is called right away without a check, so each name in the list must be one
    // that FindBuildingPiece knows.
    const BuildingPieceBuilder build = FindBuildingPiece(pieces[i]);
    // Spreads six pieces evenly about x = 0, from 9 down to -9. The 2.5 is half of the last index,
    // so it has to change with the number of pieces.
    const float x = (2.5f - float(i)) * 3.6f;
    const float yaw = i == 3 ? 180.f : 0.f;  // the roof's slope toward the camera
    Place(build(world, nullptr, nullptr), {x, 0, -2.6f}, yaw);
    // The second copy gets a placement material where the first passes null. Only the stairs,
    // index 4, show the look for a spot that is not allowed.
    Place(build(world, nullptr, i == 4 ? looks.cannotPlace : looks.canPlace), {x, 0, -7.4f}, yaw);
  }
}

VELORIA_SCENE("BrakmoorPropsItemsPreview") {
  Stage(world, {0, 3.0f, 4.6f}, {0, 0.05f, -0.1f}, 44);
  LayItems(world, 5, 1.05f, 1.5f, 0.95f);
}

VELORIA_SCENE("BrakmoorPiecesPreview") {
  Stage(world, {-4, 6.5f, 12}, {0, 1.2f, -1.5f}, 50);
  const char* pieces[] = {"Floor", "Wall", "Doorway", "Roof", "Stairs", "Fence"};
  const BuildingPreviewMaterials looks = GetBuildingPreviewMaterials();
  for (int i = 0; i < 6; ++i) {
    const BuildingPieceBuilder build = FindBuildingPiece(pieces[i]);
    const float x = (2.5f - float(i)) * 3.6f;
    // The same half turn for the roof as in the full preview, with 20 degrees added to every piece
    // so that its side shows too.
    const float yaw = i == 3 ? 200.f : 20.f;
    Place(build(world, nullptr, nullptr), {x, 0, 0}, yaw);
    Place(build(world, nullptr, i == 4 ? looks.cannotPlace : looks.canPlace), {x, 0, -4.5f}, yaw);
  }
}

VELORIA_SCENE("ItemIconsPreview") {
  SceneObject& camera = world.CreateObject("MainCamera");
  camera.AddComponent<Camera>([](Camera& c) { c.backgroundColor = {0.36f, 0.30f, 0.24f, 1}; });
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectPlacement>().Stretch();
  SceneObject& panel = world.CreateObject("Panel", &canvas);
  panel.AddComponent<RectPlacement>().Place({0.5f, 0.5f}, {0, 0}, {1200, 660});
  panel.AddComponent<Image>([](Image& i) {
    i.color = {0.10f, 0.07f, 0.05f, 0.86f};
    i.cornerRadius = 18;
  });
  // Seven columns of 164 take 1148 of the panel's 1200. Its height of 660 holds four rows, the
  // last centred at 232 - 3 * 158 = -242 with its label ending at -312; a 29th icon would start a
  // fifth row beyond the edge at -330.
  constexpr int kColumns = 7;
  constexpr float kCellW = 164, kCellH = 158;
  int i = 0;
  for (std::string_view name : ItemIconNames()) {
    const int row = i / kColumns, column = i % kColumns;
    // Offsets are from the panel's centre, so column 0 lies at -492 and column 3 at 0.
    const glm::vec2 centre((float(column) - (kColumns - 1) * 0.5f) * kCellW, 232 - float(row) * kCellH);
    SceneObject& slot = world.CreateObject(std::string(name) + "Slot", &panel);
    // The slot sits 14 above the cell's centre and the label 58 below it. The slot ends at -42 and
    // the label begins at -46, leaving a gap of 4.
    slot.AddComponent<RectPlacement>().Place({0.5f, 0.5f}, centre + glm::vec2(0, 14), {112, 112});
    slot.AddComponent<Image>([](Image& im) {
      im.color = {0.02f, 0.02f, 0.02f, 0.45f};
      im.cornerRadius = 14;
    });
    SceneObject& icon = world.CreateObject(std::string(name) + "Icon", &slot);
    // The icon is a child of the slot, so zero offset centres it there, with a margin of 8 on each
    // side.
    icon.AddComponent<RectPlacement>().Place({0.5f, 0.5f}, {0, 0}, {96, 96});
    icon.AddComponent<Image>([&](Image& im) {
      im.sprite = ItemIconSprite(name);
      im.preserveAspect = true;
    });
    SceneObject& label = world.CreateObject(std::string(name) + "Name", &panel);
    label.AddComponent<RectPlacement>().Place({0.5f, 0.5f}, centre + glm::vec2(0, -58), {kCellW, 24});
    label.AddComponent<Label>([&](Label& l) {
      l.text = std::string(name);
      l.fontSize = 17;
      l.color = {1.0f, 0.93f, 0.80f, 1};
      l.alignment = TextAlign::Center;
      // Without wrapping the name stays on one line, which is all the label's height of 24 has
      // room for.
      l.wrap = false;
    });
    ++i;
  }
}

}  // namespace veloria
