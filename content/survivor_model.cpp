// Mireth as the survivor: her rig and skinned body, the 21 outfits on the same bones, and the named attachment
// points the survival behaviours look up (tool mounts, bow and string, the lying arrow, quiver, hip gear, the
// drop point and the reach and hit volumes). Meshes and materials are made once and shared by every copy.
#include "content/survivor_model.h"

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <string>

#include "content/mireth_face.h"
#include "content/survivor_figure.h"
#include "platform/anim/rig.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"

namespace veloria {

namespace {

// Turns a mounted model's +Y onto the hand's +Z and its +Z onto the hand's -Y (see the header).
const glm::quat kHandMount = glm::angleAxis(glm::radians(90.f), glm::vec3(1, 0, 0));

struct SurvivorAssets {
  std::shared_ptr<Mesh> body;
  std::shared_ptr<Material> skin;
  std::array<std::shared_ptr<Mesh>, kSurvivorOutfitCount> outfits;
  std::array<std::shared_ptr<Material>, kSurvivorOutfitCount> cloth;
};

const Skeleton& SurvivorSkeleton() {
  static const Skeleton skeleton = HumanoidSkeleton(survivor::SurvivorProportions());
  return skeleton;
}

const SurvivorAssets& Assets() {
  static const SurvivorAssets assets = [] {
    SurvivorAssets a;
    const Skeleton& k = SurvivorSkeleton();
    a.body = survivor::SurvivorBodyMesh(k);
    a.skin = MakeMaterial("SurvivorSkin");
    a.skin->smoothness = 0.18f;
    for (int i = 0; i < kSurvivorOutfitCount; ++i) {
      a.outfits[size_t(i)] = survivor::SurvivorOutfitMesh(k, i);
      auto m = MakeMaterial(std::string("SurvivorCloth") + char('A' + i));
      m->smoothness = survivor::SurvivorOutfitSmoothness(i);
      m->doubleSided = true;  // open hems, capes and aprons show their insides
      a.cloth[size_t(i)] = m;
    }
    return a;
  }();
  return assets;
}

SceneObject* FindBone(const SkinnedMeshRenderer& body, const char* name) {
  for (const Ref<SceneObject>& bone : body.bones)
    if (SceneObject* o = bone.Get(); o && o->name == name) return o;
  Log::Warning(std::string("the survivor's rig has no bone ") + name);
  return nullptr;
}

SceneObject& Child(World& world, const char* name, SceneObject& parent, const glm::vec3& at = glm::vec3(0),
                   const glm::quat& turn = glm::quat(1, 0, 0, 0)) {
  SceneObject& o = world.CreateObject(name, &parent);
  o.transform().localPosition = at;
  o.transform().localRotation = turn;
  return o;
}

}  // namespace

const char* SurvivorOutfitName(int index) { return survivor::SurvivorOutfitNameAt(index); }

glm::vec3 MirethFaceCentre() { return survivor::SurvivorFaceLayout(SurvivorSkeleton()).face; }

SurvivorModel BuildSurvivorModel(World& world, SceneObject& root) {
  const SurvivorAssets& assets = Assets();
  const Skeleton& skeleton = SurvivorSkeleton();
  SurvivorModel m;
  m.root = Ref<SceneObject>(&root);
  SkinnedMeshRenderer& body = BuildRig(root, skeleton, assets.body, assets.skin);
  m.body = Ref<SkinnedMeshRenderer>(&body);
  SceneObject* hips = FindBone(body, "Hips");
  SceneObject* chest = FindBone(body, "Chest");
  SceneObject* neck = FindBone(body, "Neck");
  SceneObject* rightMount = FindBone(body, "RightHandMount");
  SceneObject* leftMount = FindBone(body, "LeftHandMount");
  m.hips = Ref<SceneObject>(hips);
  m.spine = Ref<SceneObject>(FindBone(body, "Spine"));
  m.chest = Ref<SceneObject>(chest);
  m.neck = Ref<SceneObject>(neck);
  m.head = Ref<SceneObject>(FindBone(body, "Head"));
  m.rightHandMount = Ref<SceneObject>(rightMount);
  m.leftHandMount = Ref<SceneObject>(leftMount);
  if (!hips || !chest || !neck || !rightMount || !leftMount) return m;

  // The head's aiming proxy: at the head joint under the neck, with an unturned child.
  SceneObject& headRef = Child(world, "Headreference", *neck, skeleton.Offset("Head"));
  m.headreference = Ref<SceneObject>(&headRef);
  m.headreferenceChild = Ref<SceneObject>(&Child(world, "HeadreferenceChild", headRef));

  // Tool mounts in the right fist; the grip runs through the fist along the hand's +Z.
  m.equipParent = Ref<SceneObject>(&Child(world, "EquipParent", *rightMount));
  m.equipPickAxePos = Ref<SceneObject>(&Child(world, "EquipPickAxePos", *rightMount, {0, 0, 0}, kHandMount));
  m.equipAxePos = Ref<SceneObject>(&Child(world, "EquipAxePos", *rightMount, {0, 0, 0}, kHandMount));
  m.equipSwordPos = Ref<SceneObject>(&Child(world, "EquipSwordPos", *rightMount, {0, 0, 0}, kHandMount));

  // The bow: upright in the left fist when drawn, slung across her back otherwise (where it starts).
  m.bowEquipPos = Ref<SceneObject>(&Child(world, "BowEquipPos", *leftMount, {0, 0, 0}, kHandMount));
  const glm::vec3 slungAt(-0.03f, 0.02f, -0.215f);
  const glm::quat slung = glm::angleAxis(glm::radians(35.f), glm::vec3(0, 0, 1)) *
                          glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
  m.bowUnEquipPos = Ref<SceneObject>(&Child(world, "BowUnEquipPos", *chest, slungAt, slung));
  SceneObject& bow = BuildBowModel(world, chest);
  bow.transform().localPosition = slungAt;
  bow.transform().localRotation = slung;
  bow.transform().localScale = glm::vec3(0.8f);
  m.woodenBow = Ref<SceneObject>(&bow);
  if (Transform* rest = bow.transform().Find("StringRest")) {
    m.stringInitialParent = Ref<SceneObject>(&rest->Object());
    if (Transform* p = rest->Find("StringInitialPos")) m.stringInitialPos = Ref<SceneObject>(&p->Object());
    if (Transform* p = rest->Find("BowString")) m.bowString = Ref<SceneObject>(&p->Object());
  }

  // The drawing hand: where it holds the string, the arrow lying along the forearm with its nock there, and the
  // point at the arrow's tip where shot arrows start.
  const glm::vec3 nock(0, -0.004f, 0);
  m.stringHandPullPos = Ref<SceneObject>(&Child(world, "StringHandPullPos", *rightMount, nock));
  SceneObject *steel = nullptr, *gold = nullptr;
  SceneObject& lying = survivor::BuildLyingArrow(world, *rightMount, nock, kHandMount, &steel, &gold);
  lying.SetActive(false);
  m.arrowPos = Ref<SceneObject>(&lying);
  m.arrowHead = Ref<SceneObject>(steel);
  m.goldArrowHead = Ref<SceneObject>(gold);
  m.arrowSpawnPos =
      Ref<SceneObject>(&Child(world, "ArrowSpawnPos", *rightMount, nock + kHandMount * glm::vec3(0, 0, 0.8f), kHandMount));

  // The quiver on her back, its mouth over her right shoulder.
  SceneObject* shownArrows = nullptr;
  SceneObject& quiver = survivor::BuildQuiver(world, *chest, &shownArrows);
  quiver.transform().localPosition = {0.045f, -0.13f, -0.185f};
  quiver.transform().localRotation = glm::angleAxis(glm::radians(-20.f), glm::vec3(0, 0, 1)) *
                                     glm::angleAxis(glm::radians(-8.f), glm::vec3(1, 0, 0));
  quiver.transform().localScale = glm::vec3(0.8f);
  m.arrowBox = Ref<SceneObject>(&quiver);
  m.arrowAvalable = Ref<SceneObject>(shownArrows);

  m.secondary = Ref<SceneObject>(&survivor::BuildHipGear(world, *hips));
  m.dropPosition = Ref<SceneObject>(&Child(world, "dropPosition", root, {0, 0.5f, 1}));

  SceneObject& reach = Child(world, "ItemTrigger", root);
  reach.tag = "ItemTrigger";
  reach.AddComponent<SphereCollider>([](SphereCollider& c) {
    c.isTrigger = true;
    c.radius = 1.2f;
    c.center = {0, 0.9f, 0};
  });
  m.itemTrigger = Ref<SceneObject>(&reach);
  SceneObject& hit = Child(world, "HitVolume", root);
  hit.AddComponent<CapsuleCollider>([](CapsuleCollider& c) {
    c.isTrigger = true;
    c.radius = 0.4f;
    c.height = 1.8f;
    c.center = {0, 0.9f, 0};
    c.direction = 1;
  });
  m.hitVolume = Ref<SceneObject>(&hit);

  // The outfits: skinned renderers of their own on the body's bones.
  for (int i = 0; i < kSurvivorOutfitCount; ++i) {
    const std::string name = std::string("Clothes") + char('A' + i);
    SceneObject& o = world.CreateObject(name, &root);
    o.AddComponent<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& r) {
      r.mesh = assets.outfits[size_t(i)];
      r.material = assets.cloth[size_t(i)];
      r.bones = body.bones;
      r.rootBone = body.rootBone;
    });
    m.clothes.push_back(Ref<SceneObject>(&o));
  }
  WearOutfit(m, 0);
  return m;
}

void WearOutfit(const SurvivorModel& model, int index) {
  if (index < 0 || index >= int(model.clothes.size())) {
    Log::Warning("the survivor has no outfit " + std::to_string(index));
    return;
  }
  for (size_t i = 0; i < model.clothes.size(); ++i)
    if (SceneObject* o = model.clothes[i].Get()) o->SetActive(int(i) == index);
}

}  // namespace veloria
