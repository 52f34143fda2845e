// Physics costs against raw Bullet on the same worlds, timed side by side in one benchmark (counter "ratio" is ours
// over raw): a step of 1,000 falling bodies and 1,000 trigger volumes over a height field, and ray casts into
// 10,000 colliders; and the trigger bookkeeping of many pairs entering and leaving, whose cost must grow with the
// number of pairs, not its square.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

using namespace veloria;

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The shared layout: a 256 m height field of gentle hills, bodies (boxes and balls, half each) and trigger volumes
// scattered over it.
struct Layout {
  std::shared_ptr<HeightField> field = std::make_shared<HeightField>();
  std::vector<glm::vec3> bodies, triggers;
  std::vector<float> sizes;
  explicit Layout(int bodyCount, int triggerCount) {
    field->columns = field->rows = 129;
    field->cellSize = 2;
    field->origin = {-128, 0, -128};
    for (int r = 0; r < 129; ++r)
      for (int c = 0; c < 129; ++c) field->heights.push_back(2 * std::sin(c * 0.1f) + 2 * std::cos(r * 0.13f));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xz(-100, 100), y(6, 20), size(0.5f, 1.5f);
    for (int i = 0; i < bodyCount; ++i) {
      bodies.push_back({xz(rng), y(rng), xz(rng)});
      sizes.push_back(size(rng));
    }
    for (int i = 0; i < triggerCount; ++i) {
      const float x = xz(rng), z = xz(rng);
      triggers.push_back({x, field->SampleHeight(x, z) + 1, z});
    }
  }
};

// Raw Bullet with the same shapes: the yardstick.
struct RawWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  ~RawWorld() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  // Static scenery and triggers never pair with static scenery, as in the engine's world.
  void AddStatic(btCollisionShape* shape, const btVector3& at, int flags) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    o->setCollisionFlags(flags);
    const bool trigger = flags & btCollisionObject::CF_NO_CONTACT_RESPONSE;
    world.addCollisionObject(o.get(), trigger ? btBroadphaseProxy::SensorTrigger : btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    objects.push_back(std::move(o));
  }
  void AddBody(btCollisionShape* shape, const btVector3& at) {
    btVector3 inertia;
    shape->calculateLocalInertia(1, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape, inertia);
    auto b = std::make_unique<btRigidBody>(info);
    b->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    world.addRigidBody(b.get());
    objects.push_back(std::move(b));
  }
};

void BuildRaw(RawWorld& raw, const Layout& layout) {
  raw.world.setGravity(btVector3(0, -9.81f, 0));
  const glm::vec2 range = layout.field->HeightRange();
  auto terrain = std::make_unique<btHeightfieldTerrainShape>(129, 129, layout.field->heights.data(), range.x,
                                                             range.y, 1, true);
  terrain->setLocalScaling(btVector3(2, 1, 2));
  raw.AddStatic(terrain.get(), btVector3(0, (range.x + range.y) / 2, 0), btCollisionObject::CF_STATIC_OBJECT);
  raw.shapes.push_back(std::move(terrain));
  for (size_t i = 0; i < layout.bodies.size(); ++i) {
    const float h = layout.sizes[i] / 2;
    if (i % 2)
      raw.shapes.push_back(std::make_unique<btSphereShape>(h));
    else
      raw.shapes.push_back(std::make_unique<btBoxShape>(btVector3(h, h, h)));
    const glm::vec3 p = layout.bodies[i];
    raw.AddBody(raw.shapes.back().get(), btVector3(p.x, p.y, p.z));
  }
  for (const glm::vec3& p : layout.triggers) {
    raw.shapes.push_back(std::make_unique<btBoxShape>(btVector3(1, 1, 1)));
    raw.AddStatic(raw.shapes.back().get(), btVector3(p.x, p.y, p.z),
                  btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
    raw.objects.back()->setActivationState(ISLAND_SLEEPING);  // as the engine's scenery triggers
  }
  raw.broadphase.optimize();
}

struct OurWorld {
  PhysicsSystem physics;
  World world;
  OurWorld() {
    world.AddSystem(&physics);
    world.Services().physics = &physics;
  }
  ~OurWorld() { world.Clear(); }
};

void BuildOurs(OurWorld& ours, const Layout& layout) {
  World& w = ours.world;
  w.CreateObject("Terrain").AddComponent<TerrainCollider>([&](TerrainCollider& t) { t.heightField = layout.field; });
  for (size_t i = 0; i < layout.bodies.size(); ++i) {
    SceneObject& o = w.CreateObject("Body");
    o.transform().localPosition = layout.bodies[i];
    if (i % 2)
      o.AddComponent<SphereCollider>([&](SphereCollider& s) { s.radius = layout.sizes[i] / 2; });
    else
      o.AddComponent<BoxCollider>([&](BoxCollider& b) { b.size = glm::vec3(layout.sizes[i]); });
    o.AddComponent<RigidBody>();
  }
  for (const glm::vec3& p : layout.triggers) {
    SceneObject& o = w.CreateObject("Zone");
    o.transform().localPosition = p;
    o.AddComponent<BoxCollider>([&](BoxCollider& b) {
      b.size = glm::vec3(2);
      b.isTrigger = true;
    });
  }
  ours.physics.SyncTransforms();
}

// One engine frame with exactly one 0.02 s physics step, against Bullet's own step of the same world. Both worlds
// are rebuilt every 150 steps so the bodies are mostly falling and landing, not asleep.
void BM_StepVsRawBullet(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  const Layout layout(1000, 1000);
  std::unique_ptr<OurWorld> ours;
  std::unique_ptr<RawWorld> raw;
  double oursSeconds = 0, rawSeconds = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    if (steps % 150 == 0) {
      state.PauseTiming();
      ours.reset();
      raw.reset();
      ours = std::make_unique<OurWorld>();
      raw = std::make_unique<RawWorld>();
      BuildOurs(*ours, layout);
      BuildRaw(*raw, layout);
      state.ResumeTiming();
    }
    ++steps;
    const bool oursFirst = steps % 2 == 0;
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == oursFirst) {
        const auto t0 = Clock::now();
        ours->world.Step(0.02);
        oursSeconds += Since(t0);
      } else {
        const auto t0 = Clock::now();
        raw->world.stepSimulation(0.02f, 0, 0.02f);
        rawSeconds += Since(t0);
      }
    }
  }
  state.counters["ours_ms"] = benchmark::Counter(oursSeconds * 1e3 / double(steps));
  state.counters["raw_ms"] = benchmark::Counter(rawSeconds * 1e3 / double(steps));
  state.counters["ratio"] = benchmark::Counter(oursSeconds / rawSeconds);
  state.counters["trigger_pairs"] = benchmark::Counter(double(ours->physics.TriggerPairCount()));
}
BENCHMARK(BM_StepVsRawBullet)->Unit(benchmark::kMillisecond)->Iterations(600);

// Casts into 10,000 static boxes: our Raycast (layers, trigger skipping, the hit's collider) against rayTest with
// Bullet's closest-hit callback, the same rays in the same order.
void BM_RaycastVsRawBullet(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> xz(-250, 250), size(0.5f, 4), unit(-1, 1);
  OurWorld ours;
  RawWorld raw;
  for (int i = 0; i < 10000; ++i) {
    const glm::vec3 p(xz(rng), size(rng), xz(rng));
    const glm::vec3 s(size(rng), size(rng) * 2, size(rng));
    SceneObject& o = ours.world.CreateObject("Rock");
    o.transform().localPosition = p;
    o.AddComponent<BoxCollider>([&](BoxCollider& b) { b.size = s; });
    raw.shapes.push_back(std::make_unique<btBoxShape>(btVector3(s.x / 2, s.y / 2, s.z / 2)));
    raw.AddStatic(raw.shapes.back().get(), btVector3(p.x, p.y, p.z), btCollisionObject::CF_STATIC_OBJECT);
  }
  ours.physics.SyncTransforms();
  raw.world.updateAabbs();
  raw.broadphase.optimize();
  std::vector<Ray> rays;
  for (int i = 0; i < 4096; ++i) {
    glm::vec3 d(unit(rng), unit(rng) * 0.2f, unit(rng));
    rays.push_back({{xz(rng), 1.5f, xz(rng)}, glm::normalize(d)});
  }
  double oursSeconds = 0, rawSeconds = 0;
  int64_t casts = 0, oursHits = 0, rawHits = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const Ray& r : rays) {
      RaycastHit hit;
      oursHits += ours.physics.Raycast(r, 100, &hit);
    }
    oursSeconds += Since(t0);
    t0 = Clock::now();
    for (const Ray& r : rays) {
      const btVector3 from(r.origin.x, r.origin.y, r.origin.z);
      const glm::vec3 e = r.GetPoint(100);
      const btVector3 to(e.x, e.y, e.z);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      raw.world.rayTest(from, to, cb);
      rawHits += cb.hasHit();
    }
    rawSeconds += Since(t0);
    casts += int64_t(rays.size());
  }
  state.counters["ours_rays_per_s"] = benchmark::Counter(double(casts) / oursSeconds);
  state.counters["raw_rays_per_s"] = benchmark::Counter(double(casts) / rawSeconds);
  state.counters["ratio"] = benchmark::Counter(oursSeconds / rawSeconds);
  state.counters["ours_hits"] = benchmark::Counter(double(oursHits) / double(casts));
  state.counters["raw_hits"] = benchmark::Counter(double(rawHits) / double(casts));
}
BENCHMARK(BM_RaycastVsRawBullet)->Unit(benchmark::kMillisecond);

// Our casts alone on the same scene, with nothing else in the caches.
void BM_Raycast(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> xz(-250, 250), size(0.5f, 4), unit(-1, 1);
  OurWorld ours;
  for (int i = 0; i < 10000; ++i) {
    const glm::vec3 p(xz(rng), size(rng), xz(rng));
    const glm::vec3 s(size(rng), size(rng) * 2, size(rng));
    SceneObject& o = ours.world.CreateObject("Rock");
    o.transform().localPosition = p;
    o.AddComponent<BoxCollider>([&](BoxCollider& b) { b.size = s; });
  }
  ours.physics.SyncTransforms();
  std::vector<Ray> rays;
  for (int i = 0; i < 4096; ++i) rays.push_back({{xz(rng), 1.5f, xz(rng)}, glm::normalize(glm::vec3(unit(rng), unit(rng) * 0.2f, unit(rng)))});
  int64_t hits = 0;
  for (auto _ : state)
    for (const Ray& r : rays) {
      RaycastHit hit;
      hits += ours.physics.Raycast(r, 100, &hit);
    }
  state.SetItemsProcessed(state.iterations() * int64_t(rays.size()));
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMillisecond);

// N kinematic spheres, each beside its own trigger, hop in and out every step: every step N pairs enter or leave.
// Raw Bullet moves the same spheres in the same world; what our step costs beyond it is the bookkeeping (pose
// sync, pair table, calls), reported per pair: it stays flat as N grows when the bookkeeping is O(pairs).
void BM_TriggerPairsEnterAndLeave(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  const int n = int(state.range(0));
  OurWorld ours;
  RawWorld raw;
  std::vector<SceneObject*> movers;
  std::vector<btRigidBody*> rawMovers;
  raw.shapes.push_back(std::make_unique<btSphereShape>(0.5f));
  btCollisionShape* ball = raw.shapes.back().get();
  const int side = int(std::ceil(std::sqrt(double(n))));
  for (int i = 0; i < n; ++i) {
    const glm::vec3 at(float(i % side) * 4, 0, float(i / side) * 4);
    SceneObject& zone = ours.world.CreateObject("Zone");
    zone.transform().localPosition = at;
    zone.AddComponent<SphereCollider>([](SphereCollider& s) {
      s.radius = 0.5f;
      s.isTrigger = true;
    });
    SceneObject& mover = ours.world.CreateObject("Mover");
    mover.transform().localPosition = at + glm::vec3(0, 0, 1.5f);
    mover.AddComponent<SphereCollider>([](SphereCollider& s) { s.radius = 0.5f; });
    mover.AddComponent<RigidBody>([](RigidBody& b) { b.isKinematic = true; });
    movers.push_back(&mover);
    raw.AddStatic(ball, btVector3(at.x, at.y, at.z),
                  btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
    raw.objects.back()->setActivationState(ISLAND_SLEEPING);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, ball);
    auto body = std::make_unique<btRigidBody>(info);
    body->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z + 1.5f)));
    // In the default group, so that the movers pair with the triggers as the engine's do.
    raw.world.addRigidBody(body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    rawMovers.push_back(body.get());
    raw.objects.push_back(std::move(body));
  }
  ours.world.Step(0.02);
  raw.broadphase.optimize();
  raw.world.stepSimulation(0.02f, 0, 0.02f);
  bool inside = false;
  double oursSeconds = 0, rawSeconds = 0;
  for (auto _ : state) {
    inside = !inside;
    const float dz = inside ? -1.5f : 1.5f;
    auto t0 = Clock::now();
    for (SceneObject* m : movers) m->transform().localPosition.z += dz;
    ours.world.Step(0.02);
    oursSeconds += Since(t0);
    t0 = Clock::now();
    for (btRigidBody* b : rawMovers) {
      btTransform xf = b->getWorldTransform();
      xf.getOrigin() += btVector3(0, 0, dz);
      b->setWorldTransform(xf);
    }
    raw.world.stepSimulation(0.02f, 0, 0.02f);
    rawSeconds += Since(t0);
  }
  const double steps = double(state.iterations());
  state.counters["ours_ms"] = benchmark::Counter(oursSeconds * 1e3 / steps);
  state.counters["raw_ms"] = benchmark::Counter(rawSeconds * 1e3 / steps);
  state.counters["bookkeeping_ns_per_pair"] = benchmark::Counter((oursSeconds - rawSeconds) * 1e9 / steps / n);
  state.counters["pairs_now"] = benchmark::Counter(double(ours.physics.TriggerPairCount()));
}
BENCHMARK(BM_TriggerPairsEnterAndLeave)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
