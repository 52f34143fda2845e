// "PhysicsDemo": the island engine's physics in one small scene, for scripts and for a look in the window: a
// terrain with a flat clearing, crates that fall through a counting trigger onto it, a ray shooter that fires
// across the clearing, agents that walk around a wall to a goal, and a capsule walker on the move axes. It has no
// meshes of its own: the debug wireframe shows it.
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/media/noise.h"
#include "platform/nav/nav_components.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/debug_view.h"

namespace veloria {

/// Counts what enters and leaves its trigger volume.
class DemoTriggerCounter : public Behaviour {
 public:
  int entries = 0;
  int exits = 0;
  std::string lastEntered = "none";

  void OnTriggerEnter(Collider& other) override {
    ++entries;
    lastEntered = other.Object().name;
  }
  void OnTriggerExit(Collider&) override { ++exits; }
};

VELORIA_REGISTER(DemoTriggerCounter, Behaviour) {
  type.Field("entries", &DemoTriggerCounter::entries);
  type.Field("exits", &DemoTriggerCounter::exits);
  type.Field("lastEntered", &DemoTriggerCounter::lastEntered);
}

/// Casts a ray along its object's forward every `interval` seconds, and on Shoot; remembers what it hit.
class DemoRayShooter : public Behaviour {
 public:
  float interval = 0.5f;
  float range = 60;
  int shots = 0;
  int hits = 0;
  std::string lastHit = "none";
  glm::vec3 lastPoint{0};
  float lastDistance = 0;

  void OnStart() override {
    if (interval > 0) Invoke("Shoot", interval, interval);
  }
  void Shoot() {
    ++shots;
    RaycastHit hit;
    if (Raycast(GetWorld(), {transform().Position(), transform().Forward()}, range, &hit)) {
      ++hits;
      lastHit = hit.Object() ? hit.Object()->name : "none";
      lastPoint = hit.point;
      lastDistance = hit.distance;
    } else {
      lastHit = "none";
    }
  }
};

VELORIA_REGISTER(DemoRayShooter, Behaviour) {
  type.Field("interval", &DemoRayShooter::interval);
  type.Field("range", &DemoRayShooter::range);
  type.Field("shots", &DemoRayShooter::shots);
  type.Field("hits", &DemoRayShooter::hits);
  type.Field("lastHit", &DemoRayShooter::lastHit);
  type.Field("lastPoint", &DemoRayShooter::lastPoint);
  type.Field("lastDistance", &DemoRayShooter::lastDistance);
  type.Op("Shoot", &DemoRayShooter::Shoot);
}

/// Sends every agent of the scene to a spot of its own in a row through its object (`spacing` apart along X) when
/// the scene starts, and on Send; counts who has stopped at their spot.
class DemoGoal : public Behaviour {
 public:
  float spacing = 1.5f;
  float arriveRadius = 1;
  int sent = 0;
  int arrived = 0;

  void OnStart() override { Send(); }
  void Send() {
    sent = 0;
    const std::vector<NavMeshAgent*> agents = GetWorld().FindComponents<NavMeshAgent>();
    for (size_t i = 0; i < agents.size(); ++i)
      if (agents[i]->SetDestination(Spot(i, agents.size()))) ++sent;
  }
  void OnFrame() override {
    arrived = 0;
    const std::vector<NavMeshAgent*> agents = GetWorld().FindComponents<NavMeshAgent>();
    for (size_t i = 0; i < agents.size(); ++i)
      if (glm::length(agents[i]->transform().Position() - Spot(i, agents.size())) <= arriveRadius) ++arrived;
  }

 private:
  glm::vec3 Spot(size_t i, size_t count) const {
    return transform().Position() + glm::vec3((float(i) - float(count - 1) / 2) * spacing, 0, 0);
  }
};

VELORIA_REGISTER(DemoGoal, Behaviour) {
  type.Field("spacing", &DemoGoal::spacing);
  type.Field("arriveRadius", &DemoGoal::arriveRadius);
  type.Field("sent", &DemoGoal::sent);
  type.Field("arrived", &DemoGoal::arrived);
  type.Op("Send", &DemoGoal::Send);
}

namespace {

// Rolling hills around a flat clearing of radius 14 at height 0 in the middle.
std::shared_ptr<HeightField> DemoTerrain() {
  auto field = std::make_shared<HeightField>();
  field->columns = field->rows = 81;
  field->cellSize = 1;
  field->origin = {-40, 0, -40};
  for (int r = 0; r < field->rows; ++r)
    for (int c = 0; c < field->columns; ++c) {
      const float x = float(c) - 40, z = float(r) - 40;
      const float d = std::sqrt(x * x + z * z);
      const float rim = std::clamp((d - 14) / 10, 0.f, 1.f);
      const float hills = 3.5f * (FractalNoise(x * 0.04f, 0.5f, z * 0.04f, 4, 2, 0.5f, 7) * 0.5f + 0.5f);
      field->heights.push_back(rim * rim * (1.5f + hills));
    }
  return field;
}

SceneObject& StaticBox(World& world, const std::string& name, glm::vec3 position, glm::vec3 size) {
  SceneObject& o = world.CreateObject(name);
  o.transform().localPosition = position;
  o.AddComponent<BoxCollider>([&](BoxCollider& b) { b.size = size; });
  return o;
}

}  // namespace

VELORIA_SCENE("PhysicsDemo") {
  SceneObject& cam = world.CreateObject("Main Camera");
  cam.transform().localPosition = {0, 22, -30};
  cam.transform().LookAt({0, 0, 2});
  cam.AddComponent<Camera>([](Camera& c) { c.fieldOfView = 55; });
  cam.AddComponent<DebugView>();

  world.CreateObject("Terrain").AddComponent<TerrainCollider>([](TerrainCollider& t) { t.heightField = DemoTerrain(); });

  // Ten crates fall from 4 to 8.5 m through a trigger volume 2 m above the clearing.
  SceneObject& zone = StaticBox(world, "CountingZone", {-6, 2, 6}, {6, 1, 6});
  zone.GetComponent<BoxCollider>()->isTrigger = true;
  zone.AddComponent<DemoTriggerCounter>();
  for (int i = 0; i < 10; ++i) {
    SceneObject& crate = world.CreateObject("Crate" + std::to_string(i + 1));
    crate.transform().localPosition = {-8 + float(i % 3) * 2, 4 + float(i) * 0.5f, 4 + float(i / 3) * 1.5f};
    crate.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = glm::vec3(0.8f); });
    crate.AddComponent<RigidBody>([](RigidBody& b) { b.mass = 5; });
  }

  // The shooter fires along +X across the clearing at a target post.
  SceneObject& shooter = world.CreateObject("RayShooter");
  shooter.transform().localPosition = {-12, 1, -6};
  shooter.transform().LookAt({12, 1, -6});
  shooter.AddComponent<DemoRayShooter>();
  StaticBox(world, "Target", {10, 1.5f, -6}, {1, 3, 1});

  // Three agents start south of a wall across the clearing and walk around it to a goal north of it.
  StaticBox(world, "Wall", {0, 1, 0}, {12, 2, 0.6f});
  SceneObject& goal = world.CreateObject("Goal");
  goal.transform().localPosition = {2, 0, 8};
  goal.AddComponent<DemoGoal>();
  for (int i = 0; i < 3; ++i) {
    SceneObject& agent = world.CreateObject("Agent" + std::to_string(i + 1));
    agent.transform().localPosition = {-2 + float(i) * 2, 0, -4};
    agent.AddComponent<NavMeshAgent>([](NavMeshAgent& a) {
      a.speed = 3;
      a.radius = 0.4f;
      a.stoppingDistance = 0.5f;
    });
  }
  world.CreateObject("NavMesh").AddComponent<NavMeshSurface>([](NavMeshSurface& s) {
    s.agentRadius = 0.4f;
    s.tileSize = 24;
  });

  // The walker: a capsule on the move axes, relative to the camera.
  SceneObject& walker = world.CreateObject("Walker");
  walker.transform().localPosition = {8, 0.1f, -10};
  walker.AddComponent<CharacterController>();
  walker.AddComponent<LocomotionController>();
  walker.AddComponent<LocomotionInput>();
  SceneObject& reach = world.CreateObject("Reach", &walker);
  reach.transform().localPosition = {0, 1, 0.8f};
  reach.AddComponent<SphereCollider>([](SphereCollider& s) {
    s.radius = 0.6f;
    s.isTrigger = true;
  });
}

}  // namespace veloria
