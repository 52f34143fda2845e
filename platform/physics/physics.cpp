// The physics world on Bullet: proxies that mirror colliders and bodies into the simulation, the fixed step with
// its pose sync and write-back, the bookkeeping of trigger overlaps and contacts, and the casts.
//
// Sections: 1 conversions and snapshots  2 proxies  3 building shapes and objects  4 the step
//           5 pairs and their calls       6 casts    7 components' side          8 free functions
//
// Rules kept here:
// - Every collider has one proxy while it is live. A solid collider that belongs to a rigid body is a child of
//   that body's shape (a compound, or the shape itself when it is the body's only collider and sits at its
//   origin); every other collider (static scenery, triggers, character controllers and what they carry) is a
//   collision object of its own, posed from its transform.
// - A proxy keeps a snapshot of what it was built from (its fields and the local poses up its hierarchy); a step
//   touches the simulation only for proxies whose snapshot changed, so still scenery costs a compare.
// - Pairs are keyed by the two colliders' proxy ids and their kind (overlap or contact). Each step stamps the
//   pairs it sees; a sweep over the table ends the unstamped ones, so the bookkeeping is O(pairs) per step.
//   A collider that leaves (disabled, deactivated, destroyed) ends its pairs at once, through its own list.
#include "platform/physics/physics.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/physics/ray_tree.h"
#include "platform/render/camera.h"

namespace veloria {

// ---------------------------------------------------------------------------------------------------------------
// 1. Conversions and snapshots
// ---------------------------------------------------------------------------------------------------------------

namespace {

btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
// glm's quaternion constructor takes w first while Bullet's takes it last, so the two conversions
// list the components in different orders; swapping them would still compile and give wrong
// rotations.
glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Upper limit for cast lengths and for the sizes of sphere and box overlaps. CheckRay refuses a
// NaN length but lets infinity through to this clamp, so a caller may ask for an endless ray and
// gets one of 1e6 units.
constexpr float kMaxCastDistance = 1e6f;

// The smaller id goes into the high half, so the order of the two sides does not matter: ids 7 and
// 3 give (3 << 32) | 7 either way. The top bit separates an overlap from a contact between the
// same two colliders, which relies on the smaller id staying below 2^31.
uint64_t PairKey(uint32_t a, uint32_t b, bool trigger) {
  return (uint64_t(std::min(a, b)) << 32) | std::max(a, b) | (trigger ? (1ull << 63) : 0);
}

// What a proxy was built from, as three 64-bit hashes (FNV-1a over the exact bits): its fields; the local positions
// and rotations of each object from its own up to (not including) `stop`, with the objects' identities so that a
// re-parenting shows; and their local scales, which change the shape rather than the pose. Hashing the bits also
// makes a NaN compare equal to itself, so a bad value does not read as a change every step.
struct Snapshot {
  // SyncAll reads the three hashes differently: a change in `fields` or `scale` means the shape
  // must be built again, while a change in `pose` alone lets an object of its own simply be moved.
  uint64_t fields = 0, pose = 0, scale = 0;
  bool operator==(const Snapshot&) const = default;
};

struct Hasher {
  uint64_t h = 1469598103934665603ull;
  // Four bytes at a time: every value hashed here is made of 4-byte floats, ints and halves of pointers.
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      uint32_t w;
      // Copying through memcpy reads the word without assuming that the data is aligned for a
      // uint32_t.
      std::memcpy(&w, p + i, 4);
      h = (h ^ w) * 1099511628211ull;
    }
    // Values whose size is not a multiple of four end here; the one-byte `isTrigger` goes through
    // this loop alone.
    for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  // Hashes the raw bytes of the value, so T must have no padding, whose contents are undefined. A
  // pointer is hashed as an address: what it points to is not looked at.
  template <class T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
};

// Fills `pose` and `scale` of the snapshot and leaves `fields` alone. With a null `stop` the walk
// goes up to the root, so moving any ancestor shows as a change; with a body's object as `stop`,
// moving the body does not.
void HashPoseChain(const SceneObject* object, const SceneObject* stop, Snapshot& out) {
  Hasher pose, scale;
  for (const SceneObject* o = object; o && o != stop; o = o->Parent()) {
    const Transform& t = o->transform();
    pose.Add(o);
    pose.Add(t.localPosition);
    pose.Add(t.localRotation);
    scale.Add(t.localScale);
  }
  out.pose = pose.h;
  out.scale = scale.h;
}

// Hashes what a shape is built from, together with the trigger flag, layer and surface values. The
// casts rely on Shape() matching the concrete class. A mesh or height field counts by its address,
// so a new one is noticed when the pointer is replaced, not when its contents are edited in place.
uint64_t HashFields(const Collider& c) {
  Hasher h;
  h.Add(c.isTrigger);
  h.Add(c.Object().layer);
  h.Add(c.friction);
  h.Add(c.bounciness);
  switch (c.Shape()) {
    case ColliderShape::Box: {
      const auto& b = static_cast<const BoxCollider&>(c);
      h.Add(b.center);
      h.Add(b.size);
      break;
    }
    case ColliderShape::Sphere: {
      const auto& s = static_cast<const SphereCollider&>(c);
      h.Add(s.center);
      h.Add(s.radius);
      break;
    }
    case ColliderShape::Capsule: {
      const auto& s = static_cast<const CapsuleCollider&>(c);
      h.Add(s.center);
      h.Add(s.radius);
      h.Add(s.height);
      h.Add(s.direction);
      break;
    }
    case ColliderShape::Mesh: h.Add(static_cast<const MeshCollider&>(c).mesh.get()); break;
    case ColliderShape::Terrain: h.Add(static_cast<const TerrainCollider&>(c).heightField.get()); break;
  }
  return h.h;
}

// For a body's child `stop` is the body's object, since the child's place in the compound depends
// on its pose relative to the body. Standalone colliders pass null, because they are posed in
// world space and must follow each ancestor.
Snapshot TakeSnapshot(const Collider& c, const SceneObject* stop) {
  Snapshot s;
  s.fields = HashFields(c);
  HashPoseChain(&c.Object(), stop, s);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// 2. Proxies
// ---------------------------------------------------------------------------------------------------------------

struct BodyProxy;

/// What a Bullet collision object stands for (its user pointer).
struct SimTag {
  // Exactly one of the two pointers is set: BuildCollider fills this one and BuildBody the other.
  // The helpers over tags branch on `body` and use `collider` without a further check.
  ColliderProxy* collider = nullptr;  ///< a collider with an object of its own
  BodyProxy* body = nullptr;          ///< a rigid body (its solid colliders are its shape's children)
};

struct ColliderProxy {
  // Drawn from the same counter as body ids, so an owner id names one body or one character
  // without ambiguity. It survives rebuilds, which is what lets a collider's pairs carry on
  // through them.
  uint32_t id = 0;
  Ref<Collider> ref;
  Collider* collider = nullptr;
  // Ownership, decided when built.
  BodyProxy* body = nullptr;  ///< set when this collider is a child of the body's shape
  // PairAllowed refuses two objects with the same non-zero owner, which keeps a character from
  // touching what it carries and a body from touching its own triggers.
  uint32_t ownerId = 0;       ///< the body or character it belongs to (0: static scenery)
  Ref<SceneObject> ownerObject;
  bool character = false;
  // Simulation side.
  std::unique_ptr<btCollisionShape> shape;
  // Bullet's vertex array keeps pointers into `meshVertices` and `meshIndices` instead of copying
  // them, so those buffers must stay unchanged and alive for as long as the shape uses them.
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<float> meshVertices;
  std::vector<int> meshIndices;
  // Shares ownership of the heights, because the Bullet terrain shape reads them in place through
  // a raw pointer.
  std::shared_ptr<const HeightField> heightField;
  std::unique_ptr<btCollisionObject> object;  ///< own collision object (null for a body's child)
  SimTag tag;
  glm::vec3 centerOffset{0};  ///< world offset of the shape's centre from the object, in the object's rotation
  bool inWorld = false;
  // Copies of the component's values from the last build, so filters and casts see one consistent
  // state until the next sync notices a change and builds the collider again.
  bool trigger = false;
  int layer = 0;
  bool usable = true;  ///< false when the shape cannot take part (a mesh on a dynamic body)
  bool reportedBadPose = false;
  bool inTree = false;  ///< still scenery in the ray tree
  bool moved = false;   ///< scenery that has moved since it was built (then rays find it with the movers)
  // State.
  bool pending = true;
  Snapshot snapshot;
  // Keys into Impl::pairs of the pairs that have this collider as a side. Each pair is listed with
  // both colliders, so one that leaves can end its own without searching the whole table.
  std::vector<uint64_t> pairs;
};

struct BodyProxy {
  uint32_t id = 0;
  Ref<RigidBody> ref;
  RigidBody* body = nullptr;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  // Stands in as the collision shape while the body has no usable solid collider, because a Bullet
  // body needs a shape to exist.
  btEmptyShape empty;
  // The order matters: a child's place here is its child index in the compound, and Resolve turns
  // the index Bullet reports straight back into a collider. Removing one therefore calls for a
  // rebuild of the compound.
  std::vector<ColliderProxy*> children;
  SimTag tag;
  bool reportedBadPose = false;
  bool inWorld = false;
  bool shapeDirty = true;
  bool pending = true;
  // What was applied, to notice changes.
  bool kinematic = false;
  // A negative mass can never equal an applied one, since ApplyBodySettings replaces anything not
  // above zero by 1. The first call thus applies everything, and setting it to -1 again is how a
  // new shape or new gravity forces a full pass.
  float mass = -1, drag = -1, angularDrag = -1;
  bool continuous = false;
  bool useGravity = true;
  uint32_t constraints = 0xffffffffu;
  // Outside the valid 0..31, so the first ApplyBodySettings sees a changed layer.
  int layer = -1;
  Snapshot snapshot;  ///< the body object's pose chain after the last write-back or take
};

struct PairEntry {
  Ref<Collider> a, b;
  Ref<SceneObject> ownerA, ownerB;
  // The ids are kept beside the references because the pair table and the colliders' lists must
  // still be cleaned up when a collider component is already gone.
  uint32_t idA = 0, idB = 0;
  uint32_t stamp = 0;
  // Tells a pair from a later one under the same key: the step delivers a begin call only if the
  // table still holds the entry with the serial it scanned.
  uint64_t serial = 0;
  bool trigger = false;
  // Set just before the begin call goes out. A pair that ends before that is dropped silently, so
  // listeners do not get an end without a begin.
  bool entered = false;
};

struct PhysicsSystem::Impl {
  PhysicsSystem* self = nullptr;
  // The order of these members matters: the dispatcher points to the configuration and the world
  // points to the dispatcher, broadphase and solver. Members are destroyed in reverse, so the
  // world goes before the parts it uses.
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  // Bullet asks this when the broadphase finds a new pair, not again on each step. A change of the
  // rules therefore reaches pairs that already exist only when their objects are added again.
  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return impl->PairAllowed(static_cast<btCollisionObject*>(p0->m_clientObject),
                               static_cast<btCollisionObject*>(p1->m_clientObject));
    }
  } filter;

  // Proxies are held by pointer so that their addresses survive a rehash of the table; components,
  // Bullet user pointers and the lists of children all keep raw pointers to them.
  std::unordered_map<uint32_t, std::unique_ptr<ColliderProxy>> colliders;
  std::unordered_map<uint32_t, std::unique_ptr<BodyProxy>> bodies;
  std::vector<ColliderProxy*> pendingColliders;
  std::vector<BodyProxy*> pendingBodies;
  // Starts at 1 because owner id 0 stands for static scenery.
  uint32_t nextId = 1;

  // Rays: still scenery in a tree of its own; everything else (bodies, what they carry, moved scenery) as movers.
  RayTree staticTree;
  bool treeDirty = true;
  std::vector<btCollisionObject*> movers;
  bool moversDirty = true;
  void EnsureRayStructures();

  std::unordered_map<uint64_t, PairEntry> pairs;
  uint32_t stamp = 0;
  uint64_t nextSerial = 1;
  // Counted along with the table so that both pair counts are known at once: contacts are the
  // table's size less this number.
  size_t triggerPairs = 0;

  // --- Helpers over tags ---
  static const SimTag* TagOf(const btCollisionObject* o) { return static_cast<const SimTag*>(o->getUserPointer()); }
  uint32_t OwnerOf(const SimTag* t) const { return t->body ? t->body->id : t->collider->ownerId; }
  // In the pair filter a body's solid colliders share the layer of the body's object. Casts work
  // differently: they test the layer of each child collider itself.
  static int LayerOf(const SimTag* t) { return t->body ? t->body->layer : t->collider->layer; }
  // A trigger under a body keeps a collision object of its own, so a tag that stands for a body is
  // never a trigger.
  static bool TriggerOf(const SimTag* t) { return !t->body && t->collider->trigger; }
  static bool DynamicOf(const SimTag* t) { return t->body && !t->body->kinematic; }
  static bool CharacterOf(const SimTag* t) { return !t->body && t->collider->character; }

  // The tests run from general to specific. Scenery never pairs with scenery, an owner never pairs
  // with itself, and the layer matrix can refuse the rest. What remains passes if either side is a
  // trigger; two solids need a dynamic body or a character among them, so a kinematic platform
  // against a wall makes no pair.
  bool PairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) const {
    const SimTag* a = TagOf(o0);
    const SimTag* b = TagOf(o1);
    if (!a || !b) return true;  // a cast's own temporary object
    const uint32_t ownerA = OwnerOf(a), ownerB = OwnerOf(b);
    if (ownerA == 0 && ownerB == 0) return false;
    if (ownerA == ownerB) return false;
    if (!self->GetLayerCollision(LayerOf(a), LayerOf(b))) return false;
    if (TriggerOf(a) || TriggerOf(b)) return true;
    return DynamicOf(a) || DynamicOf(b) || CharacterOf(a) || CharacterOf(b);
  }

  // Which collider a manifold or cast hit, from the object and the child index Bullet reports.
  static ColliderProxy* Resolve(const btCollisionObject* o, int childIndex) {
    // The child index counts only for a compound. An object of its own names its collider
    // directly, and a body without a compound has at most one child to name. An index outside the
    // compound gives null, which callers treat as no hit.
    const SimTag* t = TagOf(o);
    if (!t) return nullptr;
    if (t->collider) return t->collider;
    BodyProxy* b = t->body;
    if (b->children.empty()) return nullptr;
    if (!b->compound) return b->children.front();
    return childIndex >= 0 && size_t(childIndex) < b->children.size() ? b->children[size_t(childIndex)] : nullptr;
  }

  // --- Building (section 3) ---
  std::unique_ptr<btCollisionShape> MakeShape(ColliderProxy& p, bool forBodyChild);
  void BuildCollider(ColliderProxy& p);
  void UnbuildCollider(ColliderProxy& p);
  void BuildBody(BodyProxy& b);
  void RebuildBodyShape(BodyProxy& b);
  void ApplyBodySettings(BodyProxy& b);
  void AddToWorld(ColliderProxy& p);
  void RemoveBodyFromWorld(BodyProxy& b);
  void AddBodyToWorld(BodyProxy& b);
  void SyncPending();
  void SyncAll();
  void PoseStandalone(ColliderProxy& p);
  void TakeBodyPose(BodyProxy& b);

  static void SubtreeProxies(SceneObject& object, std::vector<ColliderProxy*>& out);
  /// Takes a built collider out of the simulation to be built again at the next sync (its owner changed).
  void Requeue(ColliderProxy& p) {
    // Already in the queue; a second entry is not needed. The pairs are left alone, so they go on
    // if the collider still touches after it is built again.
    if (p.pending) return;
    UnbuildCollider(p);
    p.pending = true;
    pendingColliders.push_back(&p);
  }

  // --- Pairs (section 5) ---
  void EndPairsOf(ColliderProxy& p, std::vector<PairEntry>& ended);
  /// Drops a pair's key from one collider's list (swap with the last: lists are short and unordered).
  void ForgetPairKey(uint32_t colliderId, uint64_t key);
  void ScanManifolds(std::vector<PairEntry>& entered, std::vector<Contact>& enteredContacts,
                     std::vector<PairEntry>& exited);
  void Deliver(const PairEntry& pair, bool enter, const Contact* contactA);
};

// ---------------------------------------------------------------------------------------------------------------
// 3. Building shapes and objects
// ---------------------------------------------------------------------------------------------------------------

namespace {

// The body or character a collider belongs to: the nearest live one on its object or above.
struct Owner {
  RigidBody* body = nullptr;
  Collider* character = nullptr;
};

// The nearest object wins, so a sword on a hand bone belongs to the character above it, unless a
// live body sits closer. On one object that has both, the component listed first decides. An empty
// result means static scenery.
Owner FindOwner(const Collider& c) {
  for (const SceneObject* o = &c.Object(); o; o = o->Parent()) {
    for (const auto& comp : o->Components()) {
      if (auto* body = dynamic_cast<RigidBody*>(comp.get()); body && body->IsActiveAndEnabled()) return {body, nullptr};
      if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->IsCharacter() && col->IsActiveAndEnabled())
        return {nullptr, col};
    }
  }
  return {};
}

}  // namespace

// Returns null when the collider cannot take part, and sets `centerOffset` as it goes. World scale
// is built into the sizes here, which is why a change of scale needs a new shape.
std::unique_ptr<btCollisionShape> PhysicsSystem::Impl::MakeShape(ColliderProxy& p, bool forBodyChild) {
  Collider& c = *p.collider;
  const glm::vec3 scale = glm::abs(c.transform().LossyScale());
  // Mirrored scales count by their absolute value, and the floor of 1e-4 keeps an object flattened
  // to zero on one axis from yielding a shape without thickness. A non-finite scale is treated as
  // 1.
  const glm::vec3 safeScale = Finite(scale) ? glm::max(scale, glm::vec3(1e-4f)) : glm::vec3(1);
  p.centerOffset = glm::vec3(0);
  switch (c.Shape()) {
    case ColliderShape::Box: {
      auto& b = static_cast<BoxCollider&>(c);
      const glm::vec3 half = glm::vec3(b.CheckedSize(b.size.x, "size.x"), b.CheckedSize(b.size.y, "size.y"),
                                       b.CheckedSize(b.size.z, "size.z")) *
                             safeScale * 0.5f;
      p.centerOffset = Finite(b.center) ? b.center * safeScale : glm::vec3(0);
      auto shape = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet rounds a box by its collision margin, which must fit inside thin boxes: a half
      // extent of 0.02 gives a margin of 0.01 instead of 0.04. The outer size of the box stays the
      // same.
      shape->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
      return shape;
    }
    case ColliderShape::Sphere: {
      auto& s = static_cast<SphereCollider&>(c);
      // A sphere cannot become an ellipsoid, so uneven scale uses its largest axis: radius 0.5
      // under scale (1, 3, 2) becomes 1.5.
      const float r = s.CheckedSize(s.radius, "radius") * std::max({safeScale.x, safeScale.y, safeScale.z});
      p.centerOffset = Finite(s.center) ? s.center * safeScale : glm::vec3(0);
      return std::make_unique<btSphereShape>(r);
    }
    case ColliderShape::Capsule: {
      auto& s = static_cast<CapsuleCollider&>(c);
      const int axis = std::clamp(s.direction, 0, 2);
      // The thickness follows the larger scale of the two axes across the capsule; the scale along
      // its axis affects only its length.
      float radial = 0;
      for (int i = 0; i < 3; ++i)
        if (i != axis) radial = std::max(radial, safeScale[i]);
      const float r = s.CheckedSize(s.radius, "radius") * radial;
      // Bullet wants the length between the cap centres, whereas `height` includes the caps:
      // height 2 with radius 0.35 gives 1.3. A capsule shorter than its own diameter ends up at 0,
      // a sphere.
      const float h = std::max(0.f, s.CheckedSize(s.height, "height") * safeScale[axis] - 2 * r);
      p.centerOffset = Finite(s.center) ? s.center * safeScale : glm::vec3(0);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
      return std::make_unique<btCapsuleShape>(r, h);
    }
    case ColliderShape::Mesh: {
      auto& m = static_cast<MeshCollider&>(c);
      if (forBodyChild || !m.mesh || m.mesh->indices.size() < 3) return nullptr;
      p.meshVertices.clear();
      p.meshIndices.clear();
      const int count = int(m.mesh->vertices.size());
      for (const glm::vec3& v : m.mesh->vertices) {
        // A bad vertex is moved to the origin rather than dropped, because removing it would shift
        // the indices of the vertices after it.
        const glm::vec3 s = Finite(v) ? v * safeScale : glm::vec3(0);
        p.meshVertices.insert(p.meshVertices.end(), {s.x, s.y, s.z});
      }
      for (size_t i = 0; i + 2 < m.mesh->indices.size(); i += 3) {
        const int a = m.mesh->indices[i], b = m.mesh->indices[i + 1], d = m.mesh->indices[i + 2];
        // Triangles that point outside the vertex list are left out, since Bullet would read past
        // the buffer. The loop condition also ignores one or two indices left over at the end.
        if (a < 0 || b < 0 || d < 0 || a >= count || b >= count || d >= count) continue;
        p.meshIndices.insert(p.meshIndices.end(), {a, b, d});
      }
      if (p.meshIndices.empty()) return nullptr;
      p.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          int(p.meshIndices.size() / 3), p.meshIndices.data(), int(3 * sizeof(int)), int(p.meshVertices.size() / 3),
          p.meshVertices.data(), int(3 * sizeof(float)));
      return std::make_unique<btBvhTriangleMeshShape>(p.meshArray.get(), true);
    }
    case ColliderShape::Terrain: {
      auto& t = static_cast<TerrainCollider&>(c);
      if (forBodyChild || !t.heightField || !t.heightField->IsValid()) return nullptr;
      p.heightField = t.heightField;
      const glm::vec2 range = p.heightField->HeightRange();
      auto shape = std::make_unique<btHeightfieldTerrainShape>(p.heightField->columns, p.heightField->rows,
                                                               p.heightField->heights.data(), range.x, range.y, 1,
                                                               true);
      // Bullet's height field has samples one unit apart in X and Z, so the cell size is applied
      // as scale. Y stays at 1 because the heights are already in world units.
      shape->setLocalScaling(btVector3(p.heightField->cellSize, 1, p.heightField->cellSize));
      return shape;
    }
  }
  return nullptr;
}

// Works in a fixed order: who owns the collider, then its shape, then either a place among a
// body's children or a collision object of its own. The owner comes first because it decides
// whether a mesh is allowed at all.
void PhysicsSystem::Impl::BuildCollider(ColliderProxy& p) {
  p.pending = false;
  Collider& c = *p.collider;
  p.trigger = c.isTrigger;
  p.layer = std::clamp(c.Object().layer, 0, 31);
  p.character = c.IsCharacter();
  // Ownership.
  Owner owner = p.character ? Owner{} : FindOwner(c);
  BodyProxy* body = nullptr;
  if (owner.body) {
    // The body may be live before AddBody has run for it, in which case its proxy is still null.
    // The collider is then built as if that body were absent, and AddBody queues it to be built
    // again.
    body = owner.body->m_proxy;
    if (body && body->pending) BuildBody(*body);
  }
  ColliderProxy* character = owner.character ? owner.character->m_proxy : nullptr;
  p.body = nullptr;
  p.ownerId = 0;
  p.ownerObject = nullptr;
  // A character owns itself and does not look for a body above it, so a controller placed under a
  // rigid body stays an object of its own.
  if (p.character) {
    p.ownerId = p.id;
    p.ownerObject = Ref<SceneObject>(c.Object());
  } else if (body) {
    p.ownerId = body->id;
    p.ownerObject = Ref<SceneObject>(body->body->Object());
  } else if (character) {
    p.ownerId = character->id;
    p.ownerObject = Ref<SceneObject>(character->collider->Object());
  }
  // Shape.
  const bool bodyChild = body && !p.trigger;
  // A trigger under a body is not one of its children, so it may use a mesh even there; only a
  // solid mesh or terrain on a body is turned away.
  p.shape = MakeShape(p, bodyChild);
  p.usable = p.shape != nullptr;
  if (!p.usable) {
    if (bodyChild && (c.Shape() == ColliderShape::Mesh || c.Shape() == ColliderShape::Terrain))
      Log::Warning(c.Object().name + ": a mesh or terrain collider cannot be part of a rigid body; it is left out",
                   "physics");
    else if (c.Shape() == ColliderShape::Terrain)
      Log::Warning(c.Object().name + ": terrain collider without a valid height field", "physics");
    else if (c.Shape() == ColliderShape::Mesh)
      Log::Warning(c.Object().name + ": mesh collider without triangles", "physics");
  }
  // Taken for unusable colliders as well. SyncAll then tries them again only after something about
  // them changes, and the warning above does not repeat on every step.
  p.snapshot = TakeSnapshot(c, bodyChild ? &body->body->Object() : nullptr);
  if (!p.usable) return;
  p.shape->setUserPointer(&p);
  if (bodyChild) {
    p.body = body;
    body->children.push_back(&p);
    // Only marked here: the compound is rebuilt once after the whole batch of colliders, rather
    // than once for each child.
    body->shapeDirty = true;
    return;
  }
  p.object = std::make_unique<btCollisionObject>();
  p.object->setCollisionShape(p.shape.get());
  p.tag = SimTag{&p, nullptr};
  p.object->setUserPointer(&p.tag);
  p.object->setFriction(std::max(0.f, c.friction));
  p.object->setRestitution(std::clamp(c.bounciness, 0.f, 1.f));
  int flags = 0;
  if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // What can move by its transform, meaning triggers and anything with an owner, is kinematic;
  // only solid scenery is static.
  if (p.ownerId == 0 && !p.trigger)
    flags |= btCollisionObject::CF_STATIC_OBJECT;
  else
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (p.character) flags |= btCollisionObject::CF_CHARACTER_OBJECT;
  p.object->setCollisionFlags(flags);
  // What moves with a body or a character is checked every step; a trigger of the scenery sleeps, since only
  // something awake can come into it or leave it (and a sync that moves it updates its bounds itself).
  if (p.ownerId != 0)
    p.object->setActivationState(DISABLE_DEACTIVATION);
  else if (p.trigger)
    p.object->setActivationState(ISLAND_SLEEPING);
  // Posed before it is added, so that it enters the broadphase with its bounds in the right place.
  PoseStandalone(p);
  AddToWorld(p);
  // A fresh build counts as still scenery again, so a door that was moved to the movers returns to
  // the ray tree if it is rebuilt.
  p.moved = false;
  (p.ownerId == 0 ? treeDirty : moversDirty) = true;
}

void PhysicsSystem::Impl::AddToWorld(ColliderProxy& p) {
  if (p.inWorld || !p.object) return;
  // Bullet's own groups and masks are left wide open, since layers and ownership are judged by
  // PairAllowed through the filter callback.
  world->addCollisionObject(p.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  p.inWorld = true;
}

// Leaves the collider's id and pairs alone, so a rebuild does not cause false end and begin calls.
// The object leaves the world before its shape is freed, because the world holds raw pointers to
// both.
void PhysicsSystem::Impl::UnbuildCollider(ColliderProxy& p) {
  if (p.object && p.inWorld) world->removeCollisionObject(p.object.get());
  // Read before `inTree` is cleared below: it tells which of the two ray structures still holds a
  // pointer to this object and must be rebuilt before the next ray.
  if (p.object) (p.inTree ? treeDirty : moversDirty) = true;
  p.inTree = false;
  p.inWorld = false;
  if (p.body) {
    BodyProxy& b = *p.body;
    std::erase(b.children, &p);
    p.body = nullptr;
    RebuildBodyShape(b);  // at once: the old compound must not keep a shape that is about to go
  }
  p.object.reset();
  p.shape.reset();
  p.meshArray.reset();
  p.heightField.reset();
  p.usable = true;
}

void PhysicsSystem::Impl::PoseStandalone(ColliderProxy& p) {
  if (!p.object) return;
  const Transform& t = p.collider->transform();
  glm::vec3 position = t.Position();
  glm::quat rotation = t.Rotation();
  if (!Finite(position) || !Finite(rotation)) {
    if (!p.reportedBadPose)
      Log::Warning(p.collider->Object().name + ": collider pose is not finite; it stays where it was", "physics");
    p.reportedBadPose = true;
    return;
  }
  p.reportedBadPose = false;
  btTransform xf;
  if (p.collider->Shape() == ColliderShape::Terrain && p.heightField) {
    // The height field sits on its own origin; Bullet centres the shape on its bounds.
    const glm::vec2 extent = p.heightField->Extent();
    const glm::vec2 range = p.heightField->HeightRange();
    xf.setIdentity();
    // An extent of 100 by 60 with heights from 10 to 30 puts the centre 50, 20 and 30 units from
    // the origin on X, Y and Z.
    xf.setOrigin(ToBt(p.heightField->origin + glm::vec3(extent.x / 2, (range.x + range.y) / 2, extent.y / 2)));
  } else {
    // `centerOffset` already includes the scale, so only the rotation is applied to it here.
    xf.setOrigin(ToBt(position + rotation * p.centerOffset));
    xf.setRotation(ToBt(glm::normalize(rotation)));
  }
  p.object->setWorldTransform(xf);
  p.object->setInterpolationWorldTransform(xf);
  // The constructor turns off the update of bounds for sleeping objects, so a sleeping one would
  // keep its old box in the broadphase without this call.
  if (p.inWorld) world->updateSingleAabb(p.object.get());
}

void PhysicsSystem::Impl::BuildBody(BodyProxy& b) {
  b.pending = false;
  if (!b.rb) {
    // The mass of 1 and the empty shape are placeholders. The real values arrive with
    // RebuildBodyShape, which SyncPending and SyncAll run for bodies marked dirty.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &b.empty);
    b.rb = std::make_unique<btRigidBody>(info);
    b.tag = SimTag{nullptr, &b};
    b.rb->setUserPointer(&b.tag);
    // Without this flag Bullet would put the world's gravity on the body whenever it is added to
    // the world, overriding the value that ApplyBodySettings derives from `useGravity`.
    b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  }
  TakeBodyPose(b);
  b.shapeDirty = true;
}

void PhysicsSystem::Impl::TakeBodyPose(BodyProxy& b) {
  const Transform& t = b.body->transform();
  const glm::vec3 position = t.Position();
  const glm::quat rotation = t.Rotation();
  if (!Finite(position) || !Finite(rotation)) {
    if (!b.reportedBadPose)
      Log::Warning(b.body->Object().name + ": body pose is not finite; it stays where it was", "physics");
    b.reportedBadPose = true;
  } else {
    b.reportedBadPose = false;
    btTransform xf(ToBt(glm::normalize(rotation)), ToBt(position));
    b.rb->setWorldTransform(xf);
    // Bullet works out a kinematic body's velocity from the difference between this transform and
    // the new pose, so it is left at the old pose on purpose: a move of 0.1 in a step of 0.02
    // pushes others at 5 units per second. For a dynamic body the move is a teleport and must
    // leave no such difference.
    if (!b.kinematic) b.rb->setInterpolationWorldTransform(xf);
  }
  // Hashed even when the pose was refused, so a bad pose is not taken again until something in the
  // chain changes.
  HashPoseChain(&b.body->Object(), nullptr, b.snapshot);
}

void PhysicsSystem::Impl::RemoveBodyFromWorld(BodyProxy& b) {
  if (b.inWorld) world->removeRigidBody(b.rb.get());
  b.inWorld = false;
  moversDirty = true;
}

void PhysicsSystem::Impl::AddBodyToWorld(BodyProxy& b) {
  if (b.inWorld || !b.rb) return;
  world->addRigidBody(b.rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.inWorld = true;
  moversDirty = true;
}

// Swaps the body's shape for one that matches its present children. The body is out of the world
// meanwhile, since the broadphase and cached contacts still refer to the old shape.
void PhysicsSystem::Impl::RebuildBodyShape(BodyProxy& b) {
  if (!b.rb) return;
  const bool wasIn = b.inWorld;
  RemoveBodyFromWorld(b);
  b.compound.reset();
  const Transform& bt = b.body->transform();
  const glm::vec3 bodyPos = bt.Position();
  const glm::quat bodyRot = glm::normalize(bt.Rotation());
  btCollisionShape* shape = &b.empty;
  // Without a compound there is no way to offset or turn the child, so the shortcut needs a
  // collider on the body's own object with its centre at the origin.
  const bool single = b.children.size() == 1 && &b.children[0]->collider->Object() == &b.body->Object() &&
                      b.children[0]->centerOffset == glm::vec3(0);
  if (single) {
    shape = b.children[0]->shape.get();
  } else if (!b.children.empty()) {
    b.compound = std::make_unique<btCompoundShape>(true, int(b.children.size()));
    const glm::quat inv = glm::inverse(bodyRot);
    for (ColliderProxy* child : b.children) {
      const Transform& ct = child->collider->transform();
      const glm::quat rot = glm::normalize(ct.Rotation());
      const glm::vec3 pos = ct.Position() + rot * child->centerOffset;
      // The child's pose as seen from the body: for an unrotated body at (0, 1, 0), a collider
      // centred at (0, 3, 0) gets the local position (0, 2, 0).
      btTransform local(ToBt(glm::normalize(inv * rot)), ToBt(inv * (pos - bodyPos)));
      b.compound->addChildShape(local, child->shape.get());
    }
    shape = b.compound.get();
  }
  b.rb->setCollisionShape(shape);
  if (!b.children.empty()) {
    // Bullet holds one friction and one bounciness for the whole body, so those of the first child
    // apply to all its colliders.
    b.rb->setFriction(std::max(0.f, b.children[0]->collider->friction));
    b.rb->setRestitution(std::clamp(b.children[0]->collider->bounciness, 0.f, 1.f));
  }
  b.shapeDirty = false;
  b.mass = -1;  // inertia follows the new shape
  ApplyBodySettings(b);
  (void)wasIn;
  // Does nothing if ApplyBodySettings has already added the body, as it does when the kind or
  // layer changed.
  AddBodyToWorld(b);
}

// Compares the component's fields with what was last applied and returns early when nothing
// differs, which makes it cheap enough to call for each body on every sync. Fields may therefore
// be written directly, without a setter.
void PhysicsSystem::Impl::ApplyBodySettings(BodyProxy& b) {
  RigidBody& body = *b.body;
  const int layer = std::clamp(body.Object().layer, 0, 31);
  const bool kinematic = body.isKinematic;
  float mass = body.mass;
  if (!(mass > 0) || !std::isfinite(mass)) {
    if (!kinematic && !body.m_reportedBad) {
      body.m_reportedBad = true;
      Log::Warning(body.Object().name + ": a dynamic body needs a mass > 0 (got " + FormatNumber(body.mass) +
                       "); simulated with mass 1",
                   "physics");
    }
    mass = 1;
  }
  // Both the kind and the layer feed the pair filter, which is asked only when an object enters
  // the world, so either change takes the body out and adds it again.
  const bool changedKind = kinematic != b.kinematic || layer != b.layer;
  if (mass == b.mass && body.drag == b.drag && body.angularDrag == b.angularDrag && body.useGravity == b.useGravity &&
      body.constraints == b.constraints && body.continuousCollision == b.continuous && !changedKind)
    return;
  const bool wasIn = b.inWorld;
  if (changedKind) RemoveBodyFromWorld(b);
  b.layer = layer;
  btRigidBody& rb = *b.rb;
  if (kinematic) {
    if (!b.kinematic) {
      // Switching to kinematic keeps the body where it is and stops it.
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
      body.m_velocity = glm::vec3(0);
      body.m_angularVelocity = glm::vec3(0);
    }
    rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                         ~btCollisionObject::CF_STATIC_OBJECT);
    rb.setMassProps(0, btVector3(0, 0, 0));
    // A kinematic body must not fall asleep, or bodies resting on it would not notice when it
    // starts to move.
    rb.setActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                    btCollisionObject::CF_STATIC_OBJECT));
    btVector3 inertia(0, 0, 0);
    rb.getCollisionShape()->calculateLocalInertia(mass, inertia);
    // A body without colliders gets a tenth of its mass on each axis, so mass 2 gives 0.2. Bullet
    // takes a zero inertia to mean that the body cannot turn.
    if (rb.getCollisionShape() == &b.empty) inertia = btVector3(mass, mass, mass) * 0.1f;
    rb.setMassProps(mass, inertia);
    rb.updateInertiaTensor();
    // The ordinary setter refuses to leave DISABLE_DEACTIVATION, so a body that was kinematic has
    // to be forced back to a state in which it may sleep again.
    if (b.kinematic || rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
    rb.activate(true);
  }
  b.kinematic = kinematic;
  b.mass = mass;
  b.drag = body.drag;
  b.angularDrag = body.angularDrag;
  b.useGravity = body.useGravity;
  b.constraints = body.constraints;
  const float drag = std::isfinite(body.drag) ? std::max(0.f, body.drag) : 0.f;
  const float angularDrag = std::isfinite(body.angularDrag) ? std::max(0.f, body.angularDrag) : 0.f;
  // Bullet multiplies velocity by (1 - damping)^dt, so this choice makes it decay as exp(-drag *
  // dt) whatever the step length. Drag 1 gives a damping of about 0.63, which leaves about 37
  // percent of the speed after one second.
  rb.setDamping(1 - std::exp(-drag), 1 - std::exp(-angularDrag));
  // A fast small body (an arrow) sweeps a thin sphere between steps so it cannot pass through a trunk unseen.
  b.continuous = body.continuousCollision;
  if (b.continuous) {
    btVector3 centre;
    btScalar radius = 0;
    rb.getCollisionShape()->getBoundingSphere(centre, radius);
    // The sweep starts once a step moves the body farther than a quarter of its bounding radius,
    // but at least 0.01. Radius 0.4 gives a threshold of 0.1 and a swept sphere of 0.05; radius
    // 0.02 gives 0.01 and 0.005.
    rb.setCcdMotionThreshold(std::max(btScalar(0.01), radius * btScalar(0.25)));
    rb.setCcdSweptSphereRadius(std::min(btScalar(0.05), std::max(btScalar(0.005), radius * btScalar(0.25))));
  } else {
    rb.setCcdMotionThreshold(0);
  }
  rb.setGravity(body.useGravity && !kinematic ? ToBt(self->m_gravity) : btVector3(0, 0, 0));
  const uint32_t c = body.constraints;
  // A factor of 0 removes forces and impulses along that axis, and SyncAll multiplies velocities
  // set by game code by the same factor.
  rb.setLinearFactor(btVector3((c & kFreezePositionX) ? 0 : 1, (c & kFreezePositionY) ? 0 : 1,
                               (c & kFreezePositionZ) ? 0 : 1));
  rb.setAngularFactor(btVector3((c & kFreezeRotationX) ? 0 : 1, (c & kFreezeRotationY) ? 0 : 1,
                                (c & kFreezeRotationZ) ? 0 : 1));
  if (wasIn || changedKind) AddBodyToWorld(b);
}

// Builds what was added since the last sync and returns at once when there is nothing. Casts call
// this rather than SyncAll, so they see new colliders at once, while changes to colliders already
// built wait for the next step or for SyncTransforms.
void PhysicsSystem::Impl::SyncPending() {
  if (pendingBodies.empty() && pendingColliders.empty()) return;
  size_t added = 0;
  // The lists are swapped out before building, so anything queued meanwhile is handled by another
  // round. Bodies go first because a collider needs its body's proxy to be ready.
  while (!pendingBodies.empty() || !pendingColliders.empty()) {
    added += pendingBodies.size() + pendingColliders.size();
    std::vector<BodyProxy*> bodiesNow;
    bodiesNow.swap(pendingBodies);
    for (BodyProxy* b : bodiesNow)
      if (b->pending) BuildBody(*b);
    std::vector<ColliderProxy*> collidersNow;
    collidersNow.swap(pendingColliders);
    for (ColliderProxy* p : collidersNow)
      if (p->pending) BuildCollider(*p);
  }
  for (auto& [id, b] : bodies)
    if (b->shapeDirty) RebuildBodyShape(*b);
  // A scene's worth of new objects leaves the broadphase trees unbalanced from one-by-one insertion; rebuild
  // them once so casts and pair searches walk balanced trees.
  if (added >= 256) broadphase.optimize();
}

void PhysicsSystem::Impl::SyncAll() {
  SyncPending();
  // Bodies: settings, poses taken from transforms (kinematic always, dynamic when game code moved them), and what
  // game code asked of velocities and forces.
  for (auto& [id, bp] : bodies) {
    BodyProxy& b = *bp;
    if (!b.rb) continue;
    RigidBody& body = *b.body;
    // Comes before the pose check because TakeBodyPose depends on whether the body is now
    // kinematic.
    ApplyBodySettings(b);
    Snapshot now;
    HashPoseChain(&body.Object(), nullptr, now);
    // PhysicsStep hashes the chain again after writing a body back, so a difference here means
    // that something other than the simulation moved the body or one of its ancestors.
    if (now.pose != b.snapshot.pose) {
      TakeBodyPose(b);
      if (!b.kinematic) b.rb->activate(true);
    }
    btRigidBody& rb = *b.rb;
    if (b.kinematic) {
      // A kinematic body follows its transform alone. Forces and velocities asked of it are
      // dropped, so they do not burst out if it turns dynamic later.
      body.m_pendingForce = body.m_pendingTorque = glm::vec3(0);
      body.m_velocityDirty = false;
      continue;
    }
    if (body.m_velocityDirty) {
      // Frozen axes hold for velocities set directly too.
      rb.setLinearVelocity(ToBt(body.m_velocity) * rb.getLinearFactor());
      rb.setAngularVelocity(ToBt(body.m_angularVelocity) * rb.getAngularFactor());
      // Read back so that the component reports the velocity with the frozen axes already removed.
      body.m_velocity = ToGlm(rb.getLinearVelocity());
      body.m_angularVelocity = ToGlm(rb.getAngularVelocity());
      rb.activate(true);
      body.m_velocityDirty = false;
    }
    if (body.m_pendingForce != glm::vec3(0) || body.m_pendingTorque != glm::vec3(0)) {
      rb.applyCentralForce(ToBt(body.m_pendingForce));
      rb.applyTorque(ToBt(body.m_pendingTorque));
      rb.activate(true);
      body.m_pendingForce = body.m_pendingTorque = glm::vec3(0);
    }
    // Runs after velocities and forces, which wake the body, so a request to sleep made in the
    // same frame still holds. Sleep and WakeUp clear each other's flag, so the later call wins.
    if (body.m_sleepRequested) {
      rb.setActivationState(ISLAND_SLEEPING);
      body.m_sleepRequested = false;
    }
    if (body.m_wakeRequested) {
      rb.activate(true);
      body.m_wakeRequested = false;
    }
  }
  // Colliders: rebuild the changed, pose the moved.
  for (auto& [id, pp] : colliders) {
    ColliderProxy& p = *pp;
    if (p.pending) continue;
    const Snapshot now = TakeSnapshot(*p.collider, p.body ? &p.body->body->Object() : nullptr);
    if (now == p.snapshot) continue;
    // Fields and scale change the shape; a pose alone moves an object of its own (a body's child is rebuilt).
    if (now.fields != p.snapshot.fields || now.scale != p.snapshot.scale || p.body || !p.usable) {
      // Rebuilding in place adds and removes no entries of `colliders`, so the loop over the table
      // stays valid. For a body's child, the body is marked dirty and gets its new compound in the
      // loop below.
      UnbuildCollider(p);
      BuildCollider(p);
    } else {
      PoseStandalone(p);
      p.snapshot = now;
      if (p.inTree) {
        // Scenery that moves (a door) is cast against with the movers from now on.
        p.moved = true;
        treeDirty = moversDirty = true;
      }
    }
  }
  for (auto& [id, b] : bodies)
    if (b->shapeDirty) RebuildBodyShape(*b);
}

// ---------------------------------------------------------------------------------------------------------------
// 4. The step
// ---------------------------------------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem() : m_impl(std::make_unique<Impl>()) {
  m_layerMatrix.fill(0xffffffffu);
  m_impl->self = this;
  m_impl->world = std::make_unique<btDiscreteDynamicsWorld>(&m_impl->dispatcher, &m_impl->broadphase,
                                                            &m_impl->solver, &m_impl->configuration);
  m_impl->world->setGravity(ToBt(m_gravity));
  // Sleeping objects keep their broadphase bounds between steps, which saves work in large scenes;
  // whoever moves such an object has to refresh its bounds, as PoseStandalone does.
  m_impl->world->setForceUpdateAllAabbs(false);
  m_impl->filter.impl = m_impl.get();
  m_impl->world->getPairCache()->setOverlapFilterCallback(&m_impl->filter);
}

PhysicsSystem::~PhysicsSystem() {
  // Components that outlive the system must not reach it.
  for (auto& [id, p] : m_impl->colliders) {
    if (p->object && p->inWorld) m_impl->world->removeCollisionObject(p->object.get());
    // The reference tells whether the component still exists; the raw pointer may be used only
    // when it does.
    if (p->ref) p->collider->m_proxy = nullptr;
  }
  for (auto& [id, b] : m_impl->bodies) {
    if (b->inWorld) m_impl->world->removeRigidBody(b->rb.get());
    if (b->ref) b->body->m_proxy = nullptr;
  }
  // Explicitly first, because the proxies that own the shapes and objects are freed with the Impl
  // afterwards.
  m_impl->world.reset();
}

void PhysicsSystem::SetGravity(const glm::vec3& gravity) {
  if (!Finite(gravity)) {
    Log::Warning("gravity must be finite", "physics");
    return;
  }
  m_gravity = gravity;
  m_impl->world->setGravity(ToBt(gravity));
  for (auto& [id, b] : m_impl->bodies) b->mass = -1;  // re-applied with the new gravity at the next sync
}

bool PhysicsSystem::GetLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (m_layerMatrix[size_t(a)] >> b) & 1u;
}

// Sets both halves of the matrix, so the answer does not depend on the order of the layers:
// turning off 3 and 5 clears bit 5 in row 3 and bit 3 in row 5. For a == b the same bit is written
// twice.
void PhysicsSystem::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Warning("layer collision: layers must be in 0..31", "physics");
    return;
  }
  if (collide) {
    m_layerMatrix[size_t(a)] |= 1u << b;
    m_layerMatrix[size_t(b)] |= 1u << a;
  } else {
    m_layerMatrix[size_t(a)] &= ~(1u << b);
    m_layerMatrix[size_t(b)] &= ~(1u << a);
  }
  // Existing broadphase pairs were admitted under the old matrix: re-adding asks the filter again.
  for (auto& [id, p] : m_impl->colliders)
    if (p->object && p->inWorld) {
      m_impl->world->removeCollisionObject(p->object.get());
      p->inWorld = false;
      m_impl->AddToWorld(*p);
    }
  for (auto& [id, bp] : m_impl->bodies)
    if (bp->inWorld) {
      m_impl->RemoveBodyFromWorld(*bp);
      m_impl->AddBodyToWorld(*bp);
    }
}

// Lets game code that has moved objects bring the simulation up to date, so that a following cast
// finds them in their new places without waiting for a step.
void PhysicsSystem::SyncTransforms() { m_impl->SyncAll(); }

void PhysicsSystem::PhysicsStep(World&, double dt) {
  Impl& m = *m_impl;
  m.SyncAll();
  // With zero sub-steps Bullet advances by exactly `dt` in one go and does no accumulating or
  // interpolating of its own, so the poses read below are those of this step.
  m.world->stepSimulation(btScalar(dt), 0, btScalar(dt));
  // Write dynamic bodies back to their transforms.
  std::vector<Ref<SceneObject>> fallen;
  for (auto& [id, bp] : m.bodies) {
    BodyProxy& b = *bp;
    if (!b.rb || b.kinematic || !b.inWorld) continue;
    RigidBody& body = *b.body;
    body.m_velocity = ToGlm(b.rb->getLinearVelocity());
    body.m_angularVelocity = ToGlm(b.rb->getAngularVelocity());
    // A sleeping body has not moved, so its transform is left alone. Its velocities were read just
    // above, which lets the component show that it came to rest.
    if (!b.rb->isActive()) continue;
    const btTransform& xf = b.rb->getWorldTransform();
    const glm::vec3 position = ToGlm(xf.getOrigin());
    const glm::quat rotation = glm::normalize(ToGlm(xf.getRotation()));
    Transform& t = body.transform();
    t.SetPosition(position);
    t.SetRotation(rotation);
    // Records the pose just written as the known one; otherwise the next SyncAll would take the
    // body's own motion for a move by game code and wake it each step.
    HashPoseChain(&body.Object(), nullptr, b.snapshot);
    // Only collected here. Deactivating a body can lead to RemoveBody, which erases from `bodies`
    // and would break this loop.
    if (position.y < fallLimit) fallen.emplace_back(body.Object());
  }
  for (const Ref<SceneObject>& o : fallen)
    if (o) {
      Log::Warning(o->name + " fell below " + FormatNumber(fallLimit) + " and is deactivated", "physics");
      o->SetActive(false);
    }
  // Pairs: what began and ended in this step, then the calls.
  std::vector<PairEntry> entered, exited;
  std::vector<Contact> contacts;
  m.ScanManifolds(entered, contacts, exited);
  // Ends go out before begins, so a listener that moves from one trigger to another within a step
  // hears of leaving the first before entering the second.
  for (const PairEntry& e : exited) m.Deliver(e, false, nullptr);
  for (size_t i = 0; i < entered.size(); ++i) {
    // A callback may already have ended this pair (a side disabled); then it never entered.
    auto it = m.pairs.find(PairKey(entered[i].idA, entered[i].idB, entered[i].trigger));
    if (it == m.pairs.end() || it->second.serial != entered[i].serial) continue;
    // Marked before the call, so if the callback itself disables one of the colliders, the pair
    // counts as begun and its end is reported.
    it->second.entered = true;
    m.Deliver(entered[i], true, entered[i].trigger ? nullptr : &contacts[i]);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// 5. Pairs and their calls
// ---------------------------------------------------------------------------------------------------------------

void PhysicsSystem::Impl::ScanManifolds(std::vector<PairEntry>& entered, std::vector<Contact>& enteredContacts,
                                        std::vector<PairEntry>& exited) {
  // A new stamp for this scan; entries that still carry an older one after the manifolds are read
  // were not touching in this step.
  ++stamp;
  const int count = dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
    const int points = manifold->getNumContacts();
    if (points == 0) continue;
    const btManifoldPoint& first = manifold->getContactPoint(0);
    ColliderProxy* a = Resolve(manifold->getBody0(), first.m_index0);
    ColliderProxy* b = Resolve(manifold->getBody1(), first.m_index1);
    if (!a || !b || a == b || !a->ref || !b->ref) continue;
    const bool trigger = a->trigger || b->trigger;
    bool touching = false;
    // Bullet keeps contact points for shapes that are merely close, with negative distances for
    // penetration. A trigger needs a real overlap, while solids count as touching up to 0.02
    // apart, since resting contacts hover around zero.
    for (int k = 0; k < points && !touching; ++k)
      touching = manifold->getContactPoint(k).getDistance() <= (trigger ? 0.f : 0.02f);
    if (!touching) continue;
    const uint64_t key = PairKey(a->id, b->id, trigger);
    // For a known pair the new stamp is enough. Several manifolds that lead to the same two
    // colliders also meet here and yield a single begin.
    auto [it, inserted] = pairs.try_emplace(key);
    PairEntry& e = it->second;
    e.stamp = stamp;
    if (!inserted) continue;
    e.a = a->ref;
    e.b = b->ref;
    e.idA = a->id;
    e.idB = b->id;
    e.ownerA = a->ownerObject;
    e.ownerB = b->ownerObject;
    e.trigger = trigger;
    e.serial = nextSerial++;
    a->pairs.push_back(key);
    b->pairs.push_back(key);
    if (trigger) ++triggerPairs;
    entered.push_back(e);
    Contact contact;
    if (!trigger) {
      // As side A sees it; Deliver mirrors it for side B.
      contact.thisCollider = a->ref;
      contact.collider = b->ref;
      glm::vec3 normalSum(0), impulse(0);
      for (int k = 0; k < points; ++k) {
        const btManifoldPoint& pt = manifold->getContactPoint(k);
        // Bullet's normal points from B towards A, so the impulses summed along it below are the
        // push that A received.
        const glm::vec3 n = ToGlm(pt.m_normalWorldOnB);
        contact.points.push_back(
            {(ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB())) * 0.5f, n, pt.getDistance()});
        normalSum += n;
        impulse += n * pt.getAppliedImpulse();
      }
      contact.normal = glm::length(normalSum) > 0 ? glm::normalize(normalSum) : glm::vec3(0);
      contact.impulse = impulse;
      const SimTag* ta = TagOf(manifold->getBody0());
      const SimTag* tb = TagOf(manifold->getBody1());
      const glm::vec3 va = ta->body ? ToGlm(ta->body->rb->getLinearVelocity()) : glm::vec3(0);
      const glm::vec3 vb = tb->body ? ToGlm(tb->body->rb->getLinearVelocity()) : glm::vec3(0);
      // The motion of B as seen from A, taken after the solver has run. A side without a rigid
      // body counts as standing still, even a moving character.
      contact.relativeVelocity = vb - va;
    }
    // Pushed for triggers too, with an empty contact, so that `entered` and `enteredContacts` keep
    // matching indices for the delivery loop.
    enteredContacts.push_back(std::move(contact));
  }
  // Pairs not seen in this step have ended.
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->second.stamp == stamp) {
      ++it;
      continue;
    }
    // Copied before the erase, which destroys the entry; its ids are still needed to clean both
    // colliders' lists.
    PairEntry e = it->second;
    const uint64_t key = it->first;
    it = pairs.erase(it);
    if (e.trigger) --triggerPairs;
    ForgetPairKey(e.idA, key);
    ForgetPairKey(e.idB, key);
    if (e.entered) exited.push_back(std::move(e));
  }
}

void PhysicsSystem::Impl::ForgetPairKey(uint32_t colliderId, uint64_t key) {
  auto p = colliders.find(colliderId);
  // The collider may already have left, in which case its list went with it.
  if (p == colliders.end()) return;
  auto& list = p->second->pairs;
  auto at = std::find(list.begin(), list.end(), key);
  if (at == list.end()) return;
  *at = list.back();
  list.pop_back();
}

void PhysicsSystem::Impl::EndPairsOf(ColliderProxy& p, std::vector<PairEntry>& ended) {
  for (uint64_t key : p.pairs) {
    auto it = pairs.find(key);
    if (it == pairs.end()) continue;
    PairEntry e = std::move(it->second);
    pairs.erase(it);
    if (e.trigger) --triggerPairs;
    // Only the other side's list is edited here; this collider's own list is being iterated and is
    // cleared in one go at the end.
    ForgetPairKey(e.idA == p.id ? e.idB : e.idA, key);
    if (e.entered) ended.push_back(std::move(e));
  }
  p.pairs.clear();
}

namespace {

// The live behaviours that hear of a collider's pair: on its object, and on its owner's object when that differs.
std::vector<Ref<Behaviour>> Listeners(const Ref<Collider>& collider, const Ref<SceneObject>& owner) {
  // Returned as references, and gathered before any call is made, so a callback may add, remove or
  // destroy behaviours without upsetting the loop that calls them.
  std::vector<Ref<Behaviour>> out;
  auto add = [&](SceneObject* o) {
    if (!o) return;
    for (const auto& c : o->Components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->IsActiveAndEnabled()) out.emplace_back(b);
  };
  SceneObject* own = collider ? &collider->Object() : nullptr;
  add(own);
  if (owner && owner.Get() != own) add(owner.Get());
  return out;
}

// The same contact seen from the other side: the colliders trade places and the directions flip,
// while the positions and distances of the points stay as they are.
Contact Mirror(const Contact& c) {
  Contact m = c;
  std::swap(m.thisCollider, m.collider);
  for (ContactPoint& p : m.points) p.normal = -p.normal;
  m.normal = -c.normal;
  m.impulse = -c.impulse;
  m.relativeVelocity = -c.relativeVelocity;
  return m;
}

}  // namespace

void PhysicsSystem::Impl::Deliver(const PairEntry& pair, bool enter, const Contact* contactA) {
  Collider* a = pair.a.Get();
  Collider* b = pair.b.Get();
  // An end is not reported once either collider is gone, since the callbacks take a reference to
  // the other one. BeforeLeave exists so that ends go out while both are still there.
  if (!a || !b) return;
  const std::vector<Ref<Behaviour>> toA = Listeners(pair.a, pair.ownerA);
  const std::vector<Ref<Behaviour>> toB = Listeners(pair.b, pair.ownerB);
  Contact forA, forB;
  if (!pair.trigger) {
    if (contactA) {
      forA = *contactA;
      forB = Mirror(*contactA);
    } else {
      forA.thisCollider = pair.a;
      forA.collider = pair.b;
      forB.thisCollider = pair.b;
      forB.collider = pair.a;
    }
  }
  // Checks the listener and the other collider again before each call, since an earlier callback
  // may have disabled or destroyed either.
  auto call = [&](const std::vector<Ref<Behaviour>>& listeners, const Ref<Collider>& other, Contact& contact) {
    for (const Ref<Behaviour>& ref : listeners) {
      Behaviour* beh = ref.Get();
      Collider* o = other.Get();
      if (!beh || !o || !beh->IsActiveAndEnabled()) continue;
      // An exception in one listener is logged and the remaining listeners are still called, so a
      // faulty script cannot stop the step halfway.
      try {
        if (pair.trigger) {
          if (enter)
            beh->OnTriggerEnter(*o);
          else
            beh->OnTriggerExit(*o);
        } else {
          if (enter)
            beh->OnContactBegin(contact);
          else
            beh->OnContactEnd(contact);
        }
      } catch (const std::exception& e) {
        Log::Exception(std::string(pair.trigger ? (enter ? "OnTriggerEnter: " : "OnTriggerExit: ")
                                                : (enter ? "OnContactBegin: " : "OnContactEnd: ")) +
                       e.what());
      }
    }
  };
  call(toA, pair.b, forA);
  call(toB, pair.a, forB);
}

size_t PhysicsSystem::TriggerPairCount() const { return m_impl->triggerPairs; }
size_t PhysicsSystem::ContactPairCount() const { return m_impl->pairs.size() - m_impl->triggerPairs; }

// ---------------------------------------------------------------------------------------------------------------
// 6. Casts
// ---------------------------------------------------------------------------------------------------------------

namespace {

bool IsSelfOrBelow(const SceneObject* o, const SceneObject* root) {
  for (; o; o = o->Parent())
    if (o == root) return true;
  return false;
}

// Filters shared by every cast: layer, triggers, an object to skip.
struct CastFilter {
  LayerMask mask;
  QueryTriggers triggers;
  const SceneObject* ignore = nullptr;

  // A cheap first test before any shape is examined. A body passes here whatever its layer,
  // because its children may be on other layers than the body's object.
  bool ProxyMayHit(const btBroadphaseProxy* proxy) const {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const SimTag* t = static_cast<const SimTag*>(o->getUserPointer());
    if (!t) return false;
    if (t->collider) {
      if (t->collider->trigger && triggers == QueryTriggers::Ignore) return false;
      return mask.Contains(t->collider->layer);
    }
    return true;  // a body: its children are checked one by one
  }
  bool ColliderMayHit(const ColliderProxy* p) const {
    if (!p || !p->ref) return false;
    if (p->trigger && triggers == QueryTriggers::Ignore) return false;
    if (!mask.Contains(p->layer)) return false;
    // Skips the given object and everything below it, which is how a character's sweep passes
    // through its own capsule and what it carries.
    if (ignore && IsSelfOrBelow(&p->collider->Object(), ignore)) return false;
    return true;
  }
};

struct RayCallback : btCollisionWorld::RayResultCallback {
  CastFilter filter;
  glm::vec3 from, to;
  float length;
  bool all = false;
  std::vector<RaycastHit> hits;
  RaycastHit best;

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.ProxyMayHit(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const SimTag* t = static_cast<const SimTag*>(r.m_collisionObject->getUserPointer());
    // An object of its own is named by its tag first, because for a mesh the index above is a
    // triangle. For a compound Bullet puts the child index in the same field.
    ColliderProxy* p = t && t->collider ? t->collider : PhysicsSystem::Impl::Resolve(r.m_collisionObject, child);
    // The closest fraction is handed back unchanged, so a rejected collider does not shorten the
    // ray or hide what lies behind it.
    if (!filter.ColliderMayHit(p)) return m_closestHitFraction;
    glm::vec3 normal = ToGlm(normalInWorldSpace ? r.m_hitNormalLocal
                                                : r.m_collisionObject->getWorldTransform().getBasis() *
                                                      r.m_hitNormalLocal);
    if (glm::length(normal) > 0) normal = glm::normalize(normal);
    RaycastHit hit;
    hit.collider = p->ref;
    hit.point = from + (to - from) * float(r.m_hitFraction);
    hit.normal = normal;
    hit.distance = float(r.m_hitFraction) * length;
    if (all) {
      // Collecting all hits leaves the closest fraction at its start value, so farther ones are
      // still reported.
      hits.push_back(hit);
      return m_closestHitFraction;
    }
    m_closestHitFraction = r.m_hitFraction;
    // The base class's hasHit() tests this pointer, and Raycast relies on it.
    m_collisionObject = r.m_collisionObject;
    best = hit;
    return r.m_hitFraction;
  }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  CastFilter filter;
  glm::vec3 from, to;
  float length;
  RaycastHit best;
  bool found = false;

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.ProxyMayHit(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const SimTag* t = static_cast<const SimTag*>(r.m_hitCollisionObject->getUserPointer());
    ColliderProxy* p = t && t->collider ? t->collider : PhysicsSystem::Impl::Resolve(r.m_hitCollisionObject, child);
    if (!filter.ColliderMayHit(p)) return m_closestHitFraction;
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    glm::vec3 normal = ToGlm(normalInWorldSpace ? r.m_hitNormalLocal
                                                : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                      r.m_hitNormalLocal);
    if (glm::length(normal) > 0) normal = glm::normalize(normal);
    m_closestHitFraction = r.m_hitFraction;
    best.collider = p->ref;
    // Despite its name, the point of a convex sweep arrives in world space and needs no transform.
    best.point = ToGlm(r.m_hitPointLocal);
    best.normal = normal;
    best.distance = float(r.m_hitFraction) * length;
    found = true;
    return r.m_hitFraction;
  }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  CastFilter filter;
  const btCollisionObject* probe = nullptr;
  std::vector<Collider*> found;

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.ProxyMayHit(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // A positive distance means that the shapes are near but apart, which is no overlap. The
    // return value has no bearing on the search.
    if (cp.getDistance() > 0) return 0;
    const bool firstIsProbe = w0->getCollisionObject() == probe;
    const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
    // The child index of a compound arrives with the wrapper of the child shape.
    const int index = firstIsProbe ? index1 : index0;
    ColliderProxy* p = PhysicsSystem::Impl::Resolve(other, index);
    if (!filter.ColliderMayHit(p)) return 0;
    // One collider can produce many contact points, such as a mesh with several triangles in
    // reach, but is listed once.
    if (std::find(found.begin(), found.end(), p->collider) == found.end()) found.push_back(p->collider);
    return 0;
  }
};

// Walks the broadphase along a ray and tests each candidate: boxes and spheres exactly (a slab test, a quadratic),
// which is several times cheaper than the general convex cast; every other shape through Bullet's own test. A
// ray that starts inside a box or sphere does not hit it.
// A box's or sphere's pose and size as the ray tree's exact tests take them.
RayTreeItem ShapeItem(const btCollisionShape& shape, const btTransform& xf) {
  RayTreeItem it;
  const int type = shape.getShapeType();
  it.kind = type == BOX_SHAPE_PROXYTYPE      ? RayTreeItem::Box
            : type == SPHERE_SHAPE_PROXYTYPE ? RayTreeItem::Sphere
                                             : RayTreeItem::Other;
  it.center = ToGlm(xf.getOrigin());
  it.rotation = ToGlm(xf.getRotation());
  if (it.kind == RayTreeItem::Box) it.half = ToGlm(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
  if (it.kind == RayTreeItem::Sphere) it.half = glm::vec3(static_cast<const btSphereShape&>(shape).getRadius());
  return it;
}

struct FastRay : btBroadphaseRayCallback {
  RayCallback& cb;
  btTransform fromT, toT;
  btVector3 from, to;

  FastRay(RayCallback& callback, const glm::vec3& a, const glm::vec3& b) : cb(callback), from(ToBt(a)), to(ToBt(b)) {
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      // An axis the ray does not move along would divide by zero, so it gets a very large inverse
      // instead, as Bullet's own ray tests do.
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }

  void Report(const btCollisionObject* obj, const btVector3& normal, btScalar fraction) {
    // Passes on only hits nearer than the best so far, which lets the exact tests and Bullet's
    // tests report in any order.
    if (fraction >= cb.m_closestHitFraction) return;
    btCollisionWorld::LocalRayResult r(obj, nullptr, normal, fraction);
    cb.addSingleResult(r, true);
  }

  bool skipTree = false;  ///< still scenery was already searched in the ray tree

  bool process(const btBroadphaseProxy* proxy) override {
    // Returning false ends the walk; nothing can be nearer than a hit at the very start of the
    // ray.
    if (cb.m_closestHitFraction == 0) return false;
    if (!cb.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (skipTree) {
      const SimTag* tag = static_cast<const SimTag*>(obj->getUserPointer());
      if (tag && tag->collider && tag->collider->inTree) return true;
    }
    const btCollisionShape* shape = obj->getCollisionShape();
    const btTransform& xf = obj->getWorldTransform();
    const int type = shape->getShapeType();
    if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE) {
      const RayTreeItem it = ShapeItem(*shape, xf);
      const glm::vec3 a = ToGlm(from), d = ToGlm(to - from);
      float t = 0;
      glm::vec3 n;
      const bool hit =
          type == BOX_SHAPE_PROXYTYPE ? RayTree::TestBox(it, a, d, &t, &n) : RayTree::TestSphere(it, a, d, &t, &n);
      if (hit) Report(obj, ToBt(n), t);
      return true;
    }
    btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, xf, cb);
    return true;
  }
};

// The closest hit along a ray: walks both broadphase trees nearest box first and skips every box that starts
// beyond the best hit so far, so a long ray costs little more than a short one.
void WalkNearestFirst(const btDbvtBroadphase& broadphase, FastRay& ray) {
  const SegmentSlabs slabs(ToGlm(ray.from), ToGlm(ray.to));
  auto entry = [&](const btDbvtNode* n) {
    return slabs.Entry(ToGlm(n->volume.Mins()), ToGlm(n->volume.Maxs()), float(ray.cb.m_closestHitFraction));
  };
  struct Item {
    const btDbvtNode* node;
    btScalar t;
  };
  static thread_local std::vector<Item> stack;  // kept between casts: no allocation per ray
  for (const btDbvt& set : broadphase.m_sets) {
    if (!set.m_root) continue;
    stack.clear();
    const btScalar t0 = entry(set.m_root);
    if (t0 <= 1) stack.push_back({set.m_root, t0});
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      // Checked again on the way out of the stack, since a hit found after the box was pushed may
      // now lie in front of it.
      if (item.t > ray.cb.m_closestHitFraction) continue;
      if (item.node->isleaf()) {
        if (!ray.process(static_cast<const btBroadphaseProxy*>(item.node->data))) return;
        continue;
      }
      const btDbvtNode* a = item.node->childs[0];
      const btDbvtNode* b = item.node->childs[1];
      btScalar ta = entry(a), tb = entry(b);
      // The farther child is pushed first so that the nearer one is taken next. With entries 0.6
      // and 0.2, the box at 0.2 is searched first, and a hit at 0.3 in it means the box at 0.6 is
      // dropped unopened.
      if (ta > tb) {
        std::swap(a, b);
        std::swap(ta, tb);
      }
      if (tb <= 1) stack.push_back({b, tb});
      if (ta <= 1) stack.push_back({a, ta});
    }
  }
}

// Shared entry check of the casts: gives back the unit direction and clamps the length in place,
// so distances are in world units however long the given direction was. Non-finite vectors and a
// NaN length are logged; a zero direction or a length of zero or less simply finds nothing.
bool CheckRay(const Ray& ray, float& maxDistance, glm::vec3* direction) {
  if (!Finite(ray.origin) || !Finite(ray.direction) || std::isnan(maxDistance)) {
    Log::Warning("cast refused: its origin, direction or length is not a number", "physics");
    return false;
  }
  const float len = glm::length(ray.direction);
  if (!(len > 1e-8f) || !(maxDistance > 0)) return false;
  *direction = ray.direction / len;
  maxDistance = std::min(maxDistance, kMaxCastDistance);
  return true;
}

}  // namespace

// Rebuilds the ray tree and the list of movers only when something has marked them stale. The tree
// comes first because it decides `inTree`, and the movers are whatever is left over.
void PhysicsSystem::Impl::EnsureRayStructures() {
  if (treeDirty) {
    std::vector<RayTreeItem> items;
    for (auto& [id, pp] : colliders) {
      ColliderProxy& p = *pp;
      // Only unowned scenery that has not moved since it was built qualifies. One moving door
      // would otherwise force a rebuild of the whole tree on each step.
      p.inTree = p.object && p.inWorld && p.ownerId == 0 && !p.moved && p.usable;
      if (!p.inTree) continue;
      const btCollisionObject& obj = *p.object;
      RayTreeItem it = ShapeItem(*p.shape, obj.getWorldTransform());
      const btBroadphaseProxy* bp = obj.getBroadphaseHandle();
      it.bounds = {ToGlm(bp->m_aabbMin), ToGlm(bp->m_aabbMax)};
      it.trigger = p.trigger;
      it.layer = p.layer;
      it.user = &p;
      items.push_back(it);
    }
    // Hash-table order depends on ids only; sort by id so the tree is the same on every run.
    std::sort(items.begin(), items.end(), [](const RayTreeItem& a, const RayTreeItem& b) {
      return static_cast<ColliderProxy*>(a.user)->id < static_cast<ColliderProxy*>(b.user)->id;
    });
    staticTree.Build(std::move(items));
    treeDirty = false;
    moversDirty = true;
  }
  if (moversDirty) {
    movers.clear();
    for (auto& [id, p] : colliders)
      if (p->object && p->inWorld && !p->inTree) movers.push_back(p->object.get());
    for (auto& [id, b] : bodies)
      if (b->inWorld) movers.push_back(b->rb.get());
    moversDirty = false;
  }
}

// Searches the still scenery in the ray tree, then the movers, with one callback holding the best
// hit. Whatever the first search finds shortens the ray for the second.
bool PhysicsSystem::Raycast(const Ray& ray, float maxDistance, RaycastHit* hit, LayerMask mask,
                            QueryTriggers triggers) {
  glm::vec3 dir;
  if (!CheckRay(ray, maxDistance, &dir)) return false;
  m_impl->SyncPending();
  RayCallback cb;
  cb.filter = {mask, triggers, nullptr};
  cb.from = ray.origin;
  cb.to = ray.origin + dir * maxDistance;
  cb.length = maxDistance;
  FastRay walker(cb, cb.from, cb.to);
  Impl& m = *m_impl;
  m.EnsureRayStructures();
  // Still scenery first, from the ray tree.
  float fraction = 1;
  glm::vec3 normal(0);
  const RayTreeItem* item = nullptr;
  const bool inTree = m.staticTree.Nearest(
      cb.from, cb.to, &fraction, &normal, &item,
      [&](const RayTreeItem& it) { return cb.filter.ColliderMayHit(static_cast<ColliderProxy*>(it.user)); },
      [&](const RayTreeItem& it, float* t, glm::vec3* n) {
        ColliderProxy* p = static_cast<ColliderProxy*>(it.user);
        // Bullet records its hit in `cb` directly, so comparing the fraction before and after
        // shows whether this shape was hit nearer than the previous ones.
        const btScalar before = cb.m_closestHitFraction;
        btCollisionWorld::rayTestSingle(walker.fromT, walker.toT, p->object.get(), p->shape.get(),
                                        p->object->getWorldTransform(), cb);
        if (cb.m_closestHitFraction >= before) return false;
        *t = float(cb.m_closestHitFraction);
        *n = cb.best.normal;
        return true;
      });
  // Boxes and spheres are tested inside the tree, and `cb` has not heard of them yet. Other shapes
  // have already reported themselves through the second function above.
  if (inTree && item->kind != RayTreeItem::Other)
    walker.Report(static_cast<ColliderProxy*>(item->user)->object.get(), ToBt(normal), fraction);
  // Then the movers: one by one when they are few, else through the broadphase trees.
  walker.skipTree = true;
  if (m.movers.size() <= 64) {
    const SegmentSlabs slabs(cb.from, cb.to);
    for (btCollisionObject* obj : m.movers) {
      const btBroadphaseProxy* proxy = obj->getBroadphaseHandle();
      if (!proxy) continue;
      const bool overlaps = slabs.Entry(ToGlm(proxy->m_aabbMin), ToGlm(proxy->m_aabbMax),
                                        float(cb.m_closestHitFraction)) <= 1;
      if (overlaps && !walker.process(proxy)) break;
    }
  } else {
    WalkNearestFirst(m.broadphase, walker);
  }
  if (!cb.hasHit()) return false;
  if (hit) *hit = cb.best;
  return true;
}

// Goes straight through the broadphase, which holds scenery and movers alike, without using the
// ray tree. An object's own tests report in no fixed order, hence the sort.
std::vector<RaycastHit> PhysicsSystem::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask,
                                                  QueryTriggers triggers) {
  glm::vec3 dir;
  if (!CheckRay(ray, maxDistance, &dir)) return {};
  m_impl->SyncPending();
  RayCallback cb;
  cb.filter = {mask, triggers, nullptr};
  cb.from = ray.origin;
  cb.to = ray.origin + dir * maxDistance;
  cb.length = maxDistance;
  cb.all = true;
  FastRay walker(cb, cb.from, cb.to);
  m_impl->broadphase.rayTest(walker.from, walker.to, walker);
  std::stable_sort(cb.hits.begin(), cb.hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return cb.hits;
}

namespace {
bool Sweep(PhysicsSystem::Impl& impl, const btConvexShape& shape, const glm::vec3& start, const glm::quat& rotation,
           const glm::vec3& dir, float maxDistance, RaycastHit* hit, const CastFilter& filter) {
  SweepCallback cb;
  cb.filter = filter;
  cb.from = start;
  cb.to = start + dir * maxDistance;
  cb.length = maxDistance;
  const btQuaternion q = ToBt(rotation);
  // The same rotation at both ends makes this a pure translation, and the final 0 allows no
  // penetration before a hit counts.
  impl.world->convexSweepTest(&shape, btTransform(q, ToBt(cb.from)), btTransform(q, ToBt(cb.to)), cb, 0);
  if (!cb.found) return false;
  if (hit) *hit = cb.best;
  return true;
}
}  // namespace

bool PhysicsSystem::SphereCast(const Ray& ray, float radius, float maxDistance, RaycastHit* hit, LayerMask mask,
                               QueryTriggers triggers) {
  glm::vec3 dir;
  if (!CheckRay(ray, maxDistance, &dir) || !(radius > 0) || !std::isfinite(radius)) return false;
  m_impl->SyncPending();
  btSphereShape sphere(radius);
  return Sweep(*m_impl, sphere, ray.origin, glm::quat(1, 0, 0, 0), dir, maxDistance, hit, {mask, triggers, nullptr});
}

bool PhysicsSystem::CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                const glm::vec3& direction, float maxDistance, RaycastHit* hit, LayerMask mask,
                                QueryTriggers triggers, const SceneObject* ignore) {
  glm::vec3 dir;
  const glm::vec3 mid = (point1 + point2) * 0.5f;
  if (!Finite(point1) || !Finite(point2) || !CheckRay({mid, direction}, maxDistance, &dir) || !(radius > 0) ||
      !std::isfinite(radius))
    return false;
  m_impl->SyncPending();
  const glm::vec3 axis = point1 - point2;
  const float segment = glm::length(axis);
  const glm::quat rotation =
      segment > 1e-6f ? glm::rotation(glm::vec3(0, 1, 0), axis / segment) : glm::quat(1, 0, 0, 0);
  btCapsuleShape capsule(radius, segment);
  return Sweep(*m_impl, capsule, mid, rotation, dir, maxDistance, hit, {mask, triggers, ignore});
}

namespace {
// The probe never joins the world; it is tested once against what is there and has no tag of its
// own. Colliders are returned in the order they are found.
std::vector<Collider*> Overlap(PhysicsSystem::Impl& impl, btCollisionShape& shape, const glm::vec3& center,
                               const glm::quat& rotation, const CastFilter& filter) {
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(ToBt(glm::normalize(rotation)), ToBt(center)));
  OverlapCallback cb;
  cb.filter = filter;
  cb.probe = &probe;
  impl.world->contactTest(&probe, cb);
  return cb.found;
}
}  // namespace

std::vector<Collider*> PhysicsSystem::OverlapSphere(const glm::vec3& center, float radius, LayerMask mask,
                                                    QueryTriggers triggers) {
  if (!Finite(center) || !(radius > 0) || !std::isfinite(radius)) return {};
  m_impl->SyncPending();
  btSphereShape sphere(std::min(radius, kMaxCastDistance));
  return Overlap(*m_impl, sphere, center, glm::quat(1, 0, 0, 0), {mask, triggers, nullptr});
}

std::vector<Collider*> PhysicsSystem::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                                 const glm::quat& rotation, LayerMask mask, QueryTriggers triggers) {
  if (!Finite(center) || !Finite(halfExtents) || !Finite(rotation)) return {};
  m_impl->SyncPending();
  // Negative extents count by size and flat ones get a minimal thickness, so (1, 0, 1) becomes a
  // thin plate of half height 1e-4 that can still overlap things.
  btBoxShape box(ToBt(glm::clamp(glm::abs(halfExtents), glm::vec3(1e-4f), glm::vec3(kMaxCastDistance))));
  return Overlap(*m_impl, box, center, rotation, {mask, triggers, nullptr});
}

std::vector<Collider*> PhysicsSystem::OverlapCapsule(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                                     LayerMask mask, QueryTriggers triggers,
                                                     const SceneObject* ignore) {
  if (!Finite(point1) || !Finite(point2) || !(radius > 0) || !std::isfinite(radius)) return {};
  m_impl->SyncPending();
  const glm::vec3 axis = point1 - point2;
  const float segment = glm::length(axis);
  const glm::quat rotation =
      segment > 1e-6f ? glm::rotation(glm::vec3(0, 1, 0), axis / segment) : glm::quat(1, 0, 0, 0);
  btCapsuleShape capsule(radius, segment);
  return Overlap(*m_impl, capsule, (point1 + point2) * 0.5f, rotation, {mask, triggers, ignore});
}

// Draws world-space boxes around the colliders rather than their real shapes, coloured by role:
// trigger, character, kinematic or dynamic body, scenery.
void PhysicsSystem::ForEachDebugLine(
    const std::function<void(const glm::vec3&, const glm::vec3&, const glm::vec4&)>& line) {
  for (auto& [id, p] : m_impl->colliders) {
    if (!p->ref || p->pending || p->collider->Shape() == ColliderShape::Terrain) continue;
    const Bounds b = p->collider->WorldBounds();
    const glm::vec4 kinematic(1, 0.8f, 0.3f, 1), dynamic(1, 0.5f, 0.2f, 1);
    const glm::vec4 colour = p->trigger     ? glm::vec4(0.3f, 0.9f, 1, 1)
                             : p->character ? glm::vec4(1, 0.95f, 0.3f, 1)
                             : p->body      ? (p->body->kinematic ? kinematic : dynamic)
                                            : glm::vec4(0.4f, 1, 0.4f, 1);
    for (int i = 0; i < 8; ++i)
      for (int axis = 0; axis < 3; ++axis) {
        // Corners are numbered by bits, one for each axis at its maximum. Going only from a clear
        // bit to a set one visits each of the 12 edges once: corner 0 leads to 1, 2 and 4, and
        // corner 7 to none.
        if (i & (1 << axis)) continue;
        const int j = i | (1 << axis);
        auto corner = [&](int k) {
          return glm::vec3((k & 1) ? b.max.x : b.min.x, (k & 2) ? b.max.y : b.min.y, (k & 4) ? b.max.z : b.min.z);
        };
        line(corner(i), corner(j), colour);
      }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// 7. The components' side
// ---------------------------------------------------------------------------------------------------------------

// The proxies of the colliders on an object and below it: what a body or character there may own.
void PhysicsSystem::Impl::SubtreeProxies(SceneObject& object, std::vector<ColliderProxy*>& out) {
  for (const auto& c : object.Components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->m_proxy) out.push_back(col->m_proxy);
  for (const auto& child : object.Children()) SubtreeProxies(*child, out);
}

// Only registers the collider; the shape and owner are worked out at the next sync, when bodies
// and parents enabled in the same batch are known. A second call for the same collider does
// nothing.
void PhysicsSystem::AddCollider(Collider& collider) {
  if (collider.m_proxy) return;
  auto proxy = std::make_unique<ColliderProxy>();
  proxy->id = m_impl->nextId++;
  proxy->ref = Ref<Collider>(collider);
  proxy->collider = &collider;
  collider.m_proxy = proxy.get();
  m_impl->pendingColliders.push_back(proxy.get());
  ColliderProxy* added = proxy.get();
  m_impl->colliders.emplace(proxy->id, std::move(proxy));
  // A character controller takes over what its object and children carry.
  if (collider.IsCharacter()) {
    std::vector<ColliderProxy*> carried;
    Impl::SubtreeProxies(collider.Object(), carried);
    for (ColliderProxy* p : carried)
      if (p != added) m_impl->Requeue(*p);
  }
}

// The end calls go out last, when the proxy is gone and the tables are consistent, because a
// callback may add or remove colliders itself.
void PhysicsSystem::RemoveCollider(Collider& collider) {
  ColliderProxy* p = collider.m_proxy;
  if (!p) return;
  std::vector<PairEntry> ended;
  m_impl->EndPairsOf(*p, ended);
  m_impl->UnbuildCollider(*p);
  collider.m_proxy = nullptr;
  // A collider removed before its first build is still in the queue, and its pointer would dangle
  // there.
  std::erase(m_impl->pendingColliders, p);
  const bool character = p->character;
  // Copied out because the proxy is freed before the function ends.
  const uint32_t id = p->id;
  // What the character carried goes back to being scenery (or to another owner).
  if (character) {
    std::vector<ColliderProxy*> carried;
    Impl::SubtreeProxies(collider.Object(), carried);
    for (ColliderProxy* other : carried)
      if (other != p && other->ownerId == id) m_impl->Requeue(*other);
  }
  m_impl->colliders.erase(id);
  for (const PairEntry& e : ended) m_impl->Deliver(e, false, nullptr);
}

void PhysicsSystem::AddBody(RigidBody& body) {
  if (body.m_proxy) return;
  auto proxy = std::make_unique<BodyProxy>();
  proxy->id = m_impl->nextId++;
  proxy->ref = Ref<RigidBody>(body);
  proxy->body = &body;
  body.m_proxy = proxy.get();
  m_impl->pendingBodies.push_back(proxy.get());
  m_impl->bodies.emplace(proxy->id, std::move(proxy));
  // Colliders already built under this body now belong to it.
  std::vector<ColliderProxy*> under;
  Impl::SubtreeProxies(body.Object(), under);
  // Includes colliders under nested bodies or characters; they simply find their nearest owner
  // again when rebuilt.
  for (ColliderProxy* p : under) m_impl->Requeue(*p);
}

void PhysicsSystem::RemoveBody(RigidBody& body) {
  BodyProxy* b = body.m_proxy;
  if (!b) return;
  // Its colliders become scenery, or another body's, at the next sync; their pairs carry on if they still touch.
  std::vector<ColliderProxy*> under;
  Impl::SubtreeProxies(body.Object(), under);
  for (ColliderProxy* p : under)
    if (p->body == b || p->ownerId == b->id) m_impl->Requeue(*p);
  // Has to follow the requeues above: taking a child out rebuilds the body's shape, and that puts
  // the body back into the world.
  m_impl->RemoveBodyFromWorld(*b);
  std::erase(m_impl->pendingBodies, b);
  body.m_proxy = nullptr;
  m_impl->bodies.erase(b->id);
}

void PhysicsSystem::ApplyBodyState(RigidBody& body) {
  if (body.m_proxy && body.m_proxy->rb) m_impl->ApplyBodySettings(*body.m_proxy);
}

void PhysicsSystem::OnEntityDestroyed(World&, Entity& entity) {
  // Both removals return at once when the component has no proxy, so one that was disabled
  // beforehand is not handled twice.
  if (auto* c = dynamic_cast<Collider*>(&entity)) RemoveCollider(*c);
  if (auto* b = dynamic_cast<RigidBody*>(&entity)) RemoveBody(*b);
}

void PhysicsSystem::BeforeLeave(World&, SceneObject& object) {
  // End the overlaps of everything under the object while every behaviour involved is still live.
  std::vector<Collider*> leaving;
  std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
    // Colliders below an inactive object are not in the simulation, so the walk stops there.
    if (!o.ActiveInHierarchy()) return;
    for (const auto& c : o.Components())
      if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->m_proxy) leaving.push_back(col);
    for (const auto& child : o.Children()) walk(*child);
  };
  walk(object);
  // Turned into references because the end calls made for one collider may destroy another in the
  // list.
  std::vector<Ref<Collider>> refs(leaving.begin(), leaving.end());
  for (const Ref<Collider>& ref : refs)
    if (Collider* c = ref.Get()) RemoveCollider(*c);
}

// ---------------------------------------------------------------------------------------------------------------
// 8. Free functions and the body component
// ---------------------------------------------------------------------------------------------------------------

SceneObject* RaycastHit::Object() const { return collider ? &collider->Object() : nullptr; }
RigidBody* RaycastHit::Body() const { return collider ? collider->AttachedBody() : nullptr; }
Transform* RaycastHit::GetTransform() const { return collider ? &collider->transform() : nullptr; }
SceneObject* Contact::Object() const { return collider ? &collider->Object() : nullptr; }
RigidBody* Contact::Body() const { return collider ? collider->AttachedBody() : nullptr; }

// The result may be null in a world without a physics system. The free functions below then report
// no hit or an empty list.
PhysicsSystem* GetPhysics(const World& world) { return const_cast<World&>(world).Services().physics; }

bool Raycast(World& world, const Ray& ray, float maxDistance, RaycastHit* hit, LayerMask mask,
             QueryTriggers triggers) {
  PhysicsSystem* p = GetPhysics(world);
  return p && p->Raycast(ray, maxDistance, hit, mask, triggers);
}

std::vector<RaycastHit> RaycastAll(World& world, const Ray& ray, float maxDistance, LayerMask mask,
                                   QueryTriggers triggers) {
  PhysicsSystem* p = GetPhysics(world);
  return p ? p->RaycastAll(ray, maxDistance, mask, triggers) : std::vector<RaycastHit>{};
}

// The direction is normalised and the distance is the length between the points, so
// `hit->distance` is in world units from `start`. Two equal points give no direction and never
// hit.
bool Linecast(World& world, const glm::vec3& start, const glm::vec3& end, RaycastHit* hit, LayerMask mask,
              QueryTriggers triggers) {
  const glm::vec3 d = end - start;
  const float length = glm::length(d);
  if (!(length > 0)) return false;
  return Raycast(world, {start, d / length}, length, hit, mask, triggers);
}

bool SphereCast(World& world, const Ray& ray, float radius, float maxDistance, RaycastHit* hit, LayerMask mask,
                QueryTriggers triggers) {
  PhysicsSystem* p = GetPhysics(world);
  return p && p->SphereCast(ray, radius, maxDistance, hit, mask, triggers);
}

std::vector<Collider*> OverlapSphere(World& world, const glm::vec3& center, float radius, LayerMask mask,
                                     QueryTriggers triggers) {
  PhysicsSystem* p = GetPhysics(world);
  return p ? p->OverlapSphere(center, radius, mask, triggers) : std::vector<Collider*>{};
}

std::vector<Collider*> OverlapBox(World& world, const glm::vec3& center, const glm::vec3& halfExtents,
                                  const glm::quat& rotation, LayerMask mask, QueryTriggers triggers) {
  PhysicsSystem* p = GetPhysics(world);
  return p ? p->OverlapBox(center, halfExtents, rotation, mask, triggers) : std::vector<Collider*>{};
}

Ray ScreenPointToRay(const Camera& camera, const glm::vec2& pixel, float width, float height) {
  const Transform& t = camera.transform();
  const float w = std::max(width, 1.f), h = std::max(height, 1.f);
  const float ndcX = pixel.x / w * 2 - 1;
  // Pixel rows count upwards here: y = 0 maps to -1, the bottom of the view, and y = height to +1.
  // In an 800 by 600 view, pixel (400, 300) maps to (0, 0), straight ahead.
  const float ndcY = pixel.y / h * 2 - 1;
  const float tanHalf = std::tan(glm::radians(camera.fieldOfView) / 2);
  const glm::vec3 local(ndcX * tanHalf * (w / h), ndcY * tanHalf, 1);
  const glm::vec3 origin = t.Position();
  const glm::vec3 dir = glm::normalize(t.Rotation() * local);
  // Starts the ray on the near plane instead of at the camera. Dividing by the cosine to the view
  // direction lengthens the offset for slanted rays: with a near clip of 0.1 and a ray 60 degrees
  // off, the start lies 0.2 along it.
  return {origin + dir * (camera.nearClip / glm::dot(dir, t.Forward())), dir};
}

Ray ViewportPointToRay(const Camera& camera, const glm::vec2& viewport) {
  return ScreenPointToRay(camera, viewport, 1, 1);
}

RigidBody::~RigidBody() = default;

bool RigidBody::CheckFinite(const glm::vec3& v, const char* what) {
  if (Finite(v)) return true;
  Log::Warning(Object().name + ": refused a " + what + " that is not finite", "physics");
  return false;
}

// Only stores the value; the next sync hands it to Bullet. Until then Velocity() already reports
// the new value.
void RigidBody::SetVelocity(const glm::vec3& v) {
  if (!CheckFinite(v, "velocity")) return;
  m_velocity = v;
  m_velocityDirty = true;
}

void RigidBody::SetAngularVelocity(const glm::vec3& w) {
  if (!CheckFinite(w, "angular velocity")) return;
  m_angularVelocity = w;
  m_velocityDirty = true;
}

// Forces gather until the next sync and act over that step, while the impulse modes change the
// velocity at once. With mass 2, an impulse of 10 adds 5 to the speed, whereas a force of 10 held
// for a 0.02 step adds 0.1.
void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!CheckFinite(force, "force") || isKinematic) return;
  // The same fallback to mass 1 as in ApplyBodySettings, so impulses agree with the mass that is
  // simulated.
  const float m = mass > 0 && std::isfinite(mass) ? mass : 1.f;
  switch (mode) {
    case ForceMode::Force: m_pendingForce += force; break;
    case ForceMode::Acceleration: m_pendingForce += force * m; break;
    case ForceMode::Impulse: m_velocity += force / m; m_velocityDirty = true; break;
    case ForceMode::VelocityChange: m_velocity += force; m_velocityDirty = true; break;
  }
  // Finite inputs can still overflow when added up; the velocity is then reset rather than passed
  // to the solver.
  if (!Finite(m_velocity)) m_velocity = glm::vec3(0);
}

void RigidBody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (!CheckFinite(torque, "torque") || isKinematic) return;
  const float m = mass > 0 && std::isfinite(mass) ? mass : 1.f;
  switch (mode) {
    case ForceMode::Force: m_pendingTorque += torque; break;
    case ForceMode::Acceleration: m_pendingTorque += torque * m; break;
    // Impulse modes treat the inertia as the mass spread evenly (a rough but stable rule).
    case ForceMode::Impulse: m_angularVelocity += torque / m; m_velocityDirty = true; break;
    case ForceMode::VelocityChange: m_angularVelocity += torque; m_velocityDirty = true; break;
  }
}

void RigidBody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& point, ForceMode mode) {
  if (!CheckFinite(force, "force") || !CheckFinite(point, "force position")) return;
  AddForce(force, mode);
  // The lever arm runs from the object's position, which the simulation uses as the centre of
  // mass. A force through that point adds no turn; a force of (0, 0, 1) applied one unit along X
  // gives the torque (0, -1, 0).
  AddTorque(glm::cross(point - transform().Position(), force), mode);
}

bool RigidBody::IsSleeping() const {
  return m_proxy && m_proxy->rb && m_proxy->rb->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::Sleep() {
  // The request stays set even though the body is put to sleep right away below: changes applied
  // at the next sync may wake it, and a body not built yet has nothing to act on now.
  m_sleepRequested = true;
  m_wakeRequested = false;
  if (m_proxy && m_proxy->rb && !isKinematic) {
    m_proxy->rb->setActivationState(ISLAND_SLEEPING);
    m_velocity = m_angularVelocity = glm::vec3(0);
    m_proxy->rb->setLinearVelocity(btVector3(0, 0, 0));
    m_proxy->rb->setAngularVelocity(btVector3(0, 0, 0));
  }
}

void RigidBody::WakeUp() {
  m_wakeRequested = true;
  m_sleepRequested = false;
}

// Writes the transform and leaves the rest to SyncAll, which sees that the pose changed. A
// kinematic body then pushes what it meets with the speed of the move, while a dynamic one is
// simply placed there.
void RigidBody::MovePosition(const glm::vec3& position) {
  if (!CheckFinite(position, "position")) return;
  transform().SetPosition(position);
}

void RigidBody::MoveRotation(const glm::quat& rotation) {
  if (!Finite(rotation)) {
    Log::Warning(Object().name + ": refused a rotation that is not finite", "physics");
    return;
  }
  transform().SetRotation(glm::normalize(rotation));
}

void RigidBody::OnEnable() {
  if (PhysicsSystem* physics = GetPhysics(GetWorld())) physics->AddBody(*this);
}

// The bodies and colliders below come apart here: RemoveBody queues the colliders this body owned,
// and the next sync gives them a new owner or makes them scenery.
void RigidBody::OnDisable() {
  if (PhysicsSystem* physics = GetPhysics(GetWorld())) physics->RemoveBody(*this);
}

// Plain fields need no setters because ApplyBodySettings compares them on each sync. Velocities go
// through their setters, which check for finite values and mark them to be handed to the
// simulation.
VELORIA_REGISTER(RigidBody, Component) {
  type.Field("mass", &RigidBody::mass);
  type.Field("drag", &RigidBody::drag);
  type.Field("angularDrag", &RigidBody::angularDrag);
  type.Field("useGravity", &RigidBody::useGravity);
  type.Field("isKinematic", &RigidBody::isKinematic);
  type.Field("constraints", &RigidBody::constraints);
  type.Field("continuousCollision", &RigidBody::continuousCollision);
  type.Property(
      "velocity", ValueType::Vec3, [](const RigidBody& b) { return Value(b.Velocity()); },
      [](RigidBody& b, const Value& v) { b.SetVelocity(v.AsVec3()); });
  type.Property(
      "angularVelocity", ValueType::Vec3, [](const RigidBody& b) { return Value(b.AngularVelocity()); },
      [](RigidBody& b, const Value& v) { b.SetAngularVelocity(v.AsVec3()); });
  type.Property("isSleeping", ValueType::Bool, [](const RigidBody& b) { return Value(b.IsSleeping()); });
  type.Op("WakeUp", &RigidBody::WakeUp);
  type.Op("Sleep", &RigidBody::Sleep);
}

}  // namespace veloria

namespace veloria {

// A ray and a cast's hit are records, so scripts read fields such as `ray.direction` and `hit.point`.
VELORIA_RECORD(Ray) {
  type.Field("origin", &Ray::origin);
  type.Field("direction", &Ray::direction);
}

VELORIA_RECORD(RaycastHit) {
  type.Field("collider", &RaycastHit::collider);
  type.Field("point", &RaycastHit::point);
  type.Field("normal", &RaycastHit::normal);
  type.Field("distance", &RaycastHit::distance);
}

}  // namespace veloria
