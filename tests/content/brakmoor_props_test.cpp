// Brakmoor's prop models and item icons on a headless world: every catalogued model builds real meshes that fit the
// box it documents and rest on the ground, the campfire carries the flames and the light the game switches, the
// building pieces take a placement look on every renderer, and the icons are 64x64, the same on every run and
// different from each other.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "content/brakmoor_props.h"
#include "content/item_icons.h"
#include "platform/core/log.h"
#include "platform/core/asset.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/render/lighting.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"

using namespace veloria;

namespace {

// gtest constructs a new fixture for each TEST_F, so objects built by one test are not in another
// test's world.
class BrakmoorPropsTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEchoToStderr(false); }

  // Walks depth first, a parent before its children, and drops an inactive object together with
  // everything below it. The result is empty when the root itself is switched off or when no
  // active object has a renderer.
  static std::vector<MeshRenderer*> Renderers(SceneObject& root) {
    std::vector<MeshRenderer*> out;
    // Held in a named std::function because the lambda has to call itself.
    std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
      if (!o.ActiveSelf()) return;
      if (MeshRenderer* r = o.GetComponent<MeshRenderer>()) out.push_back(r);
      for (const auto& c : o.Children()) visit(*c);
    };
    visit(root);
    return out;
  }

  World world;
};

TEST_F(BrakmoorPropsTest, EveryModelFitsItsBoxAndRestsOnTheGround) {
  // Absorbs rounding where a model touches the edge of its box exactly.
  constexpr float kSlack = 0.005f;
  std::set<std::string> names;
  for (const PropModel& m : PropModels()) {
    SCOPED_TRACE(m.name);
    EXPECT_TRUE(names.insert(m.name).second) << "named twice";
    // The models pile up in one world without disturbing each other, because the checks below look
    // only at what hangs under this root.
    SceneObject& root = m.build(world, nullptr);
    EXPECT_EQ(root.name, m.name);
    const std::vector<MeshRenderer*> renderers = Renderers(root);
    // Fatal on purpose: without renderers the bounds further down would be those of nothing.
    ASSERT_FALSE(renderers.empty());
    for (MeshRenderer* r : renderers) {
      ASSERT_NE(r->mesh, nullptr);
      EXPECT_GT(r->mesh->TriangleCount(), 0u);
      // Validate reports a problem as text, so the empty string is the passing result.
      EXPECT_EQ(r->mesh->Validate(), "");
      EXPECT_NE(r->material, nullptr);
    }
    const Bounds b = PropBounds(root);
    // Checked in both directions: a model floating 0.03 above the ground fails just like one sunk
    // 0.03 into it.
    EXPECT_NEAR(b.min.y, 0, 0.02f) << "the lowest point is on the ground";
    for (int axis = 0; axis < 3; ++axis) {
      // With a documented span of -1 to 1, a model reaching from -0.8 to 0.8 passes, since it is
      // inside and its 1.6 is at least 0.7 * 2 = 1.4. One from -0.6 to 0.6 is inside too, but its
      // 1.2 fails the fill check.
      EXPECT_GE(b.min[axis], m.size.min[axis] - kSlack) << "axis " << axis;
      EXPECT_LE(b.max[axis], m.size.max[axis] + kSlack) << "axis " << axis;
      // The documented box is the model's, not a loose guess: the model fills most of it on every axis.
      EXPECT_GE(b.Size()[axis], 0.7f * m.size.Size()[axis]) << "axis " << axis;
    }
    if (m.kind == PropKind::Item) {
      // The longest side is taken because items may lie along different axes. Other kinds have no
      // absolute size limit here, just their documented box.
      const float longest = std::max({b.Size().x, b.Size().y, b.Size().z});
      EXPECT_GE(longest, 0.25f);
      EXPECT_LE(longest, 1.1f);
    }
  }
  EXPECT_NE(FindPropModel("Campfire"), nullptr);
  EXPECT_EQ(FindPropModel("NoSuchModel"), nullptr);
}

TEST_F(BrakmoorPropsTest, LyingToolsCarryNoLiveTriggers) {
  for (const char* name : {"SwordItem", "AxeItem", "PickaxeItem"}) {
    SCOPED_TRACE(name);
    SceneObject& root = FindPropModel(name)->build(world, nullptr);
    // Unlike Renderers, this walk does not stop at inactive objects, so a collider on a hidden
    // child has to be disabled as well. It covers every collider it finds, whether or not it is a
    // trigger.
    std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
      for (Collider* c : o.GetComponents<Collider>()) EXPECT_FALSE(c->IsEnabled()) << o.name;
      for (const auto& child : o.Children()) visit(*child);
    };
    visit(root);
  }
}

TEST_F(BrakmoorPropsTest, CampfireHasFlamesAndALightTheGameSwitches) {
  SceneObject& fire = BuildCampfireModel(world, nullptr);
  SceneObject* flames = fire.FindChild("Flames");
  SceneObject* light = fire.FindChild("FireLight");
  ASSERT_NE(flames, nullptr);
  ASSERT_NE(light, nullptr);
  // The game switches these two separately, so both must hang directly on the campfire: neither
  // may be a child of the other.
  EXPECT_EQ(flames->Parent(), &fire);
  EXPECT_EQ(light->Parent(), &fire);
  ParticleSystem* particles = flames->GetComponent<ParticleSystem>();
  ASSERT_NE(particles, nullptr);
  EXPECT_TRUE(particles->looping);
  Light* lamp = light->GetComponent<Light>();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->type, LightType::Point);
  EXPECT_GT(lamp->intensity, 0);
  EXPECT_GT(lamp->color.r, lamp->color.b) << "a warm light";
  EXPECT_EQ(light->transform().localPosition, kCampfireLightPosition);

  // Ten steps are about 0.17 s. Nothing here starts the particle system, so a count above zero
  // shows that it starts by itself.
  for (int i = 0; i < 10; ++i) world.Step(1.0 / 60);
  EXPECT_GT(particles->ParticleCount(), 0) << "burning as built";
  flames->SetActive(false);
  light->SetActive(false);
  // The count is read after one more step, so the clearing may happen at the switch or in the
  // update that follows.
  world.Step(1.0 / 60);
  EXPECT_EQ(particles->ParticleCount(), 0) << "switching the flames off clears them";
  EXPECT_FALSE(lamp->IsActiveAndEnabled());
  EXPECT_TRUE(fire.ActiveInHierarchy()) << "the campfire itself stays";
}

TEST_F(BrakmoorPropsTest, BuildingPiecesTakeAPlacementLookOnEveryRenderer) {
  const BuildingPreviewMaterials looks = GetBuildingPreviewMaterials();
  ASSERT_NE(looks.canPlace, nullptr);
  ASSERT_NE(looks.cannotPlace, nullptr);
  EXPECT_TRUE(looks.canPlace->transparent);
  EXPECT_TRUE(looks.cannotPlace->transparent);
  EXPECT_GT(looks.canPlace->color.g, looks.canPlace->color.r) << "green";
  EXPECT_GT(looks.cannotPlace->color.r, looks.cannotPlace->color.g) << "red";
  EXPECT_LT(looks.canPlace->color.a, 1);
  // Compares pointers: a second call must return the same material, not an equal copy.
  EXPECT_EQ(GetBuildingPreviewMaterials().canPlace, looks.canPlace) << "shared";

  for (const char* name : {"Floor", "Wall", "Doorway", "Roof", "Stairs", "Fence"}) {
    SCOPED_TRACE(name);
    const BuildingPieceBuilder build = FindBuildingPiece(name);
    ASSERT_NE(build, nullptr);
    // A null look builds the piece with its own materials and plain name; passing a look gives the
    // preview. For "Floor" the two objects are named "Floor" and "FloorPreview".
    SceneObject& built = build(world, nullptr, nullptr);
    SceneObject& preview = build(world, nullptr, looks.canPlace);
    EXPECT_EQ(built.name, name);
    EXPECT_EQ(preview.name, std::string(name) + "Preview");
    for (MeshRenderer* r : Renderers(built)) EXPECT_FALSE(r->material->transparent);
    const std::vector<MeshRenderer*> shown = Renderers(preview);
    ASSERT_FALSE(shown.empty());
    // Pointer equality on every active renderer, so one part left with its ordinary material is
    // enough to fail.
    for (MeshRenderer* r : shown) EXPECT_EQ(r->material, looks.canPlace);
    // The preview has the built piece's shape, so it shows where the piece will stand.
    const Bounds a = PropBounds(built), b = PropBounds(preview);
    // Both distances are non-negative and cannot cancel out. A preview of the right size but
    // shifted by 0.1 gives 0.1 + 0.1 = 0.2 and fails, so position is compared along with size.
    EXPECT_NEAR(glm::distance(a.min, b.min) + glm::distance(a.max, b.max), 0, 1e-4f);
    // A piece may not be wider or deeper than one grid cell; height is left free.
    EXPECT_LE(a.Size().x, kBuildingGrid + 1e-3f);
    EXPECT_LE(a.Size().z, kBuildingGrid + 1e-3f);
  }
  EXPECT_EQ(FindBuildingPiece("Chimney"), nullptr);
}

TEST_F(BrakmoorPropsTest, PropBoundsSkipInactiveChildrenAndFollowTheirPlacement) {
  SceneObject& root = world.CreateObject("Root");
  // With nothing to measure the result must be a box of zero size, not an inverted or infinite
  // one.
  EXPECT_EQ(PropBounds(root).Size(), glm::vec3(0)) << "no meshes";
  SceneObject& a = world.CreateObject("A", &root);
  a.AddComponent<MeshRenderer>([](MeshRenderer& r) { r.mesh = MakeBox({1, 1, 1}); });
  // The unit box is centred on its object, so it should span 2 - 0.5 = 1.5 to 2.5 in x and 0 to 1
  // in y.
  a.transform().localPosition = {2, 0.5f, 0};
  SceneObject& hidden = world.CreateObject("Hidden", &root);
  hidden.AddComponent<MeshRenderer>([](MeshRenderer& r) { r.mesh = MakeBox({10, 10, 10}); });
  // If this box were counted, x would start at -5 instead of 1.5.
  hidden.SetActive(false);
  // Moving the root must not change the answer: bounds are relative to the root, while world
  // coordinates would give 101.5 to 102.5.
  root.transform().localPosition = {100, 0, 0};
  const Bounds b = PropBounds(root);
  EXPECT_NEAR(b.min.x, 1.5f, 1e-4f);
  EXPECT_NEAR(b.max.x, 2.5f, 1e-4f);
  EXPECT_NEAR(b.min.y, 0, 1e-4f);
  EXPECT_NEAR(b.max.y, 1, 1e-4f);
}

TEST_F(BrakmoorPropsTest, IconsAreRegisteredDeterministicAndDistinct) {
  const char* required[] = {"WoodItem",        "StoneItem",   "AppleItem",   "PearItem",        "WaterItem",
                            "CookedMeatItem",  "MedicineItem", "GoldItem",   "ArrowHeadItem",   "SilverArrowItem",
                            "SwordItem",       "AxeItem",     "PickaxeItem", "BowItem",         "BuildingKitItem",
                            "TentItem",        "CampFireItem", "BlueCrystalItem", "HealthCrystalItem", "Floor",
                            "Wall",            "Doorway",     "Roof",        "Stairs",          "Fence"};
  // One entry per name in the order of the list above, each stored row by row, so pixel (x, y) is
  // at y * kItemIconSize + x. The repaint check below relies on both orders.
  std::vector<std::vector<glm::vec4>> pixels;
  for (const char* name : required) {
    SCOPED_TRACE(name);
    std::shared_ptr<Sprite> sprite = ItemIconSprite(name);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->texture, nullptr);
    EXPECT_EQ(sprite->texture->Width(), kItemIconSize);
    EXPECT_EQ(sprite->texture->Height(), kItemIconSize);
    EXPECT_EQ(AssetRegistry::Find<Sprite>(std::string("ItemIcon") + name), sprite);
    EXPECT_EQ(ItemIconSprite(name), sprite) << "made once";
    std::vector<glm::vec4> px;
    int opaque = 0, clear = 0;
    for (int y = 0; y < kItemIconSize; ++y)
      for (int x = 0; x < kItemIconSize; ++x) {
        px.push_back(sprite->texture->GetPixel(x, y));
        // Soft edge pixels with an alpha between the two limits count as neither opaque nor clear.
        opaque += px.back().a > 0.9f;
        clear += px.back().a < 0.05f;
      }
    // At 64x64 this asks for more than 4096 / 6 = 682 opaque pixels, and the next line for more
    // than 128 clear ones.
    EXPECT_GT(opaque, kItemIconSize * kItemIconSize / 6) << "a real picture";
    EXPECT_GT(clear, kItemIconSize * 2) << "with a clear background round it";
    pixels.push_back(std::move(px));
  }
  // An icon added to the catalogue must be added to the list above too, which puts it through the
  // pixel checks.
  EXPECT_EQ(ItemIconNames().size(), std::size(required));
  EXPECT_EQ(ItemIconSprite("NoSuchItem"), nullptr);

  // The same pixels when painted again from nothing.
  for (size_t i = 0; i < std::size(required); ++i) {
    // PaintItemIcon returns a bare texture, which is compared exactly with the pixels read from
    // the sprite.
    std::shared_ptr<Texture> again = PaintItemIcon(required[i]);
    ASSERT_NE(again, nullptr);
    for (int y = 0; y < kItemIconSize; ++y)
      for (int x = 0; x < kItemIconSize; ++x)
        ASSERT_EQ(again->GetPixel(x, y), pixels[i][size_t(y * kItemIconSize + x)]) << required[i];
  }
  EXPECT_EQ(PaintItemIcon("NoSuchItem"), nullptr);

  // Every two icons differ by a clear share of their pixels.
  for (size_t i = 0; i < pixels.size(); ++i)
    for (size_t j = i + 1; j < pixels.size(); ++j) {
      int differing = 0;
      for (size_t k = 0; k < pixels[i].size(); ++k) {
        const glm::vec4 d = glm::abs(pixels[i][k] - pixels[j][k]);
        // The four channel differences are summed. A slight shift of 0.05 in each colour gives
        // 0.15 and is ignored, while opaque against clear gives at least 1 from alpha alone.
        differing += d.r + d.g + d.b + d.a > 0.3f;
      }
      // More than 4096 / 8 = 512 pixels must differ, so two icons that vary only in a small detail
      // fail.
      EXPECT_GT(differing, int(pixels[i].size() / 8)) << required[i] << " vs " << required[j];
    }
}

}  // namespace
