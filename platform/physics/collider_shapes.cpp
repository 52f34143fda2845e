// Colliders' geometry without the simulation: world bounds, surface triangles and size checks. The physics
// system's side of colliders (registration, shapes in the simulation) lives in physics.cpp.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"

namespace veloria {

namespace {

// Works out where a collider is in the world and what its surface looks like, with no call into
// Bullet. Box, sphere and capsule sizes pass through CheckedSize on every use, so bounds and
// triangles rest on the same clamped numbers. The Append functions add to the caller's arrays and
// offset their indices by the vertex count found on entry, which lets many colliders share one
// buffer. OnEnable and OnDisable hand the collider to the world's physics system and take it back,
// and the registrations at the end expose fields by name.
constexpr float kPi = 3.14159265358979f;

// Transforms all eight corners, because under rotation a different corner can become the extreme
// on each axis. Bits 0, 1 and 2 of i pick hi over lo for x, y and z, so i = 5 is (hi.x, lo.y,
// hi.z).
Bounds TransformedBox(const glm::mat4& m, const glm::vec3& lo, const glm::vec3& hi) {
  Bounds b{glm::vec3(INFINITY), glm::vec3(-INFINITY)};
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    b.Encapsulate(glm::vec3(m * glm::vec4(corner, 1)));
  }
  return b;
}

// Numbers corners by the same bit rule as TransformedBox, and the face table depends on it: corner
// 6 is (lo.x, hi.y, hi.z). Changing the order of the vertex loop would scramble the faces.
void AppendBox(const glm::mat4& m, const glm::vec3& lo, const glm::vec3& hi, std::vector<glm::vec3>& v,
               std::vector<int>& idx) {
  const int base = int(v.size());
  for (int i = 0; i < 8; ++i)
    v.push_back(glm::vec3(m * glm::vec4((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 1)));
  // Counter-clockwise seen from outside, for each face: -x, +x, -y, +y, -z, +z.
  static const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& f : faces) {
    idx.insert(idx.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
  }
}

// A UV sphere (or capsule when halfSegment > 0 along the local y of `m`), low resolution.
void AppendRounded(const glm::mat4& m, float radius, float halfSegment, std::vector<glm::vec3>& v,
                   std::vector<int>& idx) {
  // Nine rings of 12 vertices make 108 points, and 8 bands of 12 quads make 192 triangles. Each
  // pole is a full ring of coinciding points, so one triangle of each quad there has no area.
  const int slices = 12, stacks = 8;
  const int base = int(v.size());
  for (int s = 0; s <= stacks; ++s) {
    const float phi = kPi * float(s) / float(stacks);  // 0 top .. pi bottom
    // Rings 0 to 4 shift up by halfSegment and rings 5 to 8 shift down, so the band between rings
    // 4 and 5 stretches into the capsule's cylinder. With halfSegment 0 the two halves meet as a
    // sphere.
    const float y = std::cos(phi) * radius + (s <= stacks / 2 ? halfSegment : -halfSegment);
    const float r = std::sin(phi) * radius;
    for (int k = 0; k < slices; ++k) {
      const float theta = 2 * kPi * float(k) / float(slices);
      v.push_back(glm::vec3(m * glm::vec4(r * std::cos(theta), y, r * std::sin(theta), 1)));
    }
  }
  for (int s = 0; s < stacks; ++s)
    for (int k = 0; k < slices; ++k) {
      // The modulo joins the last slice back to the first, so the seam needs no second column of
      // vertices.
      const int a = base + s * slices + k, b = base + s * slices + (k + 1) % slices;
      const int c = a + slices, d = b + slices;
      idx.insert(idx.end(), {a, b, d, a, d, c});
    }
}

// A turn of -90 degrees about Z takes +Y to +X, and one of +90 degrees about X takes +Y to +Z.
// Callers clamp the direction to 0..2 first.
glm::mat4 AxisFrame(int direction) {
  // Maps local y onto the capsule's axis.
  if (direction == 0) return glm::mat4_cast(glm::angleAxis(-kPi / 2, glm::vec3(0, 0, 1)));
  if (direction == 2) return glm::mat4_cast(glm::angleAxis(kPi / 2, glm::vec3(1, 0, 0)));
  return glm::mat4(1);
}

float MaxAbs(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Collider
// ---------------------------------------------------------------------------------------------------------------

Collider::~Collider() = default;

// Searches at call time rather than caching, so the answer follows re-parenting. A disabled body
// is passed over and the walk goes on upward. Unlike FindOwner in the physics system, it does not
// stop at a character controller on the way.
RigidBody* Collider::AttachedBody() const {
  for (const SceneObject* o = &Object(); o; o = o->Parent())
    for (const auto& c : o->Components())
      if (auto* body = dynamic_cast<RigidBody*>(c.get()); body && body->IsActiveAndEnabled()) return body;
  return nullptr;
}

glm::vec3 Collider::ClosestPointOnBounds(const glm::vec3& point) const {
  const Bounds b = WorldBounds();
  return glm::clamp(point, b.min, b.max);
}

// A size of -2 becomes 2, 0 becomes 0.001, and NaN or infinity becomes 0.001. The field itself is
// left as it was, so callers must use the returned value.
float Collider::CheckedSize(float value, const char* what) const {
  float out = value;
  if (!std::isfinite(value))
    out = kMinSize;
  else
    out = std::clamp(std::abs(value), kMinSize, kMaxSize);
  // NaN differs from every number, so it is reported too. One flag serves all sizes of the
  // collider: after the first report, a second bad field is clamped silently.
  if (out != value && !m_reportedBadSize) {
    m_reportedBadSize = true;
    Log::Warning(Object().name + ": collider " + what + " " + FormatNumber(value) + " is out of range; using " +
                     FormatNumber(out),
                 "physics");
  }
  return out;
}

void Collider::OnEnable() {
  if (PhysicsSystem* physics = GetPhysics(GetWorld())) physics->AddCollider(*this);
}

void Collider::OnDisable() {
  if (PhysicsSystem* physics = GetPhysics(GetWorld())) physics->RemoveCollider(*this);
}

// ---------------------------------------------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------------------------------------------

Bounds BoxCollider::WorldBounds() const {
  const glm::vec3 half(CheckedSize(size.x, "size.x") / 2, CheckedSize(size.y, "size.y") / 2,
                       CheckedSize(size.z, "size.z") / 2);
  return TransformedBox(transform().LocalToWorld(), center - half, center + half);
}

void BoxCollider::AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
  const glm::vec3 half(CheckedSize(size.x, "size.x") / 2, CheckedSize(size.y, "size.y") / 2,
                       CheckedSize(size.z, "size.z") / 2);
  AppendBox(transform().LocalToWorld(), center - half, center + half, vertices, indices);
}

Bounds SphereCollider::WorldBounds() const {
  const glm::vec3 c = transform().TransformPoint(center);
  // Takes the largest axis scale, since a sphere cannot stretch: radius 0.5 under scale (1, 3, 2)
  // gives 1.5.
  const float r = CheckedSize(radius, "radius") * MaxAbs(transform().LossyScale());
  return {c - glm::vec3(r), c + glm::vec3(r)};
}

void SphereCollider::AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
  // Built from translation and rotation without scale, because the radius passed below already
  // contains it; LocalToWorld would apply the scale twice.
  const glm::mat4 m = glm::translate(glm::mat4(1), transform().TransformPoint(center)) *
                      glm::mat4_cast(transform().Rotation());
  AppendRounded(m, CheckedSize(radius, "radius") * MaxAbs(transform().LossyScale()), 0, vertices, indices);
}

namespace {
struct CapsuleWorld {
  glm::vec3 a, b;  // cap centres
  float radius;
};
// Resolves the capsule to two cap centres and a radius, for both bounds and triangles. Radius
// follows the larger scale across the axis, height the scale along it. With radius 0.5, height 2
// and scale (1, 2, 1) on Y, r is 0.5 and half is 2 - 0.5 = 1.5.
CapsuleWorld CapsuleInWorld(const CapsuleCollider& c, float radius, float height) {
  const glm::vec3 scale = glm::abs(c.transform().LossyScale());
  const int axis = std::clamp(c.direction, 0, 2);
  float radial = 0;
  for (int i = 0; i < 3; ++i)
    if (i != axis) radial = std::max(radial, scale[i]);
  const float r = radius * radial;
  // A height shorter than the two caps would give a negative half length; it is held at 0 and the
  // capsule becomes a sphere.
  const float half = std::max(0.f, height * scale[axis] / 2 - r);
  glm::vec3 dir(0);
  dir[axis] = 1;
  const glm::vec3 worldDir = c.transform().Rotation() * dir;
  const glm::vec3 centre = c.transform().TransformPoint(c.center);
  return {centre + worldDir * half, centre - worldDir * half, r};
}
}  // namespace

Bounds CapsuleCollider::WorldBounds() const {
  const CapsuleWorld w = CapsuleInWorld(*this, CheckedSize(radius, "radius"), CheckedSize(height, "height"));
  return {glm::min(w.a, w.b) - glm::vec3(w.radius), glm::max(w.a, w.b) + glm::vec3(w.radius)};
}

void CapsuleCollider::AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
  const CapsuleWorld w = CapsuleInWorld(*this, CheckedSize(radius, "radius"), CheckedSize(height, "height"));
  const glm::mat4 m = glm::translate(glm::mat4(1), (w.a + w.b) * 0.5f) * glm::mat4_cast(transform().Rotation()) *
                      AxisFrame(std::clamp(direction, 0, 2));
  AppendRounded(m, w.radius, glm::length(w.a - w.b) / 2, vertices, indices);
}

Bounds MeshCollider::WorldBounds() const {
  // Without vertices the loop below would leave an inverted, infinite box, so a point at the
  // object stands for the bounds.
  if (!mesh || mesh->vertices.empty()) {
    const glm::vec3 p = transform().Position();
    return {p, p};
  }
  const glm::mat4 m = transform().LocalToWorld();
  Bounds b{glm::vec3(INFINITY), glm::vec3(-INFINITY)};
  for (const glm::vec3& v : mesh->vertices) b.Encapsulate(glm::vec3(m * glm::vec4(v, 1)));
  return b;
}

void MeshCollider::AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
  if (!mesh) return;
  const glm::mat4 m = transform().LocalToWorld();
  const int base = int(vertices.size());
  for (const glm::vec3& v : mesh->vertices) vertices.push_back(glm::vec3(m * glm::vec4(v, 1)));
  const int count = int(mesh->vertices.size());
  // Testing i + 2 drops an incomplete triangle at the end of the index list instead of reading
  // past it.
  for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
    const int a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;  // bad index: skipped
    indices.insert(indices.end(), {base + a, base + b, base + c});
  }
}

Bounds TerrainCollider::WorldBounds() const {
  if (!heightField || !heightField->IsValid()) return {glm::vec3(0), glm::vec3(0)};
  const glm::vec2 range = heightField->HeightRange();
  const glm::vec2 extent = heightField->Extent();
  const glm::vec3 o = heightField->origin;
  // Heights are relative to origin.y, so the lowest and highest height are added to it, while the
  // extent runs along X and Z.
  return {o + glm::vec3(0, range.x, 0), o + glm::vec3(extent.x, range.y, extent.y)};
}

void TerrainCollider::AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
  if (!heightField || !heightField->IsValid()) return;
  AppendWorldTrianglesIn(glm::vec2(-INFINITY), glm::vec2(INFINITY), vertices, indices);
}

void TerrainCollider::AppendWorldTrianglesIn(const glm::vec2& minXZ, const glm::vec2& maxXZ,
                                             std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
  if (!heightField || !heightField->IsValid()) return;
  const HeightField& f = *heightField;
  auto cellIndex = [&](float world, float origin, int count) {
    return std::clamp(int(std::floor((world - origin) / f.cellSize)), 0, count - 2);
  };
  // An infinite edge means no limit on that side and is handled apart, because converting an
  // infinite float to int is undefined.
  const int c0 = std::isfinite(minXZ.x) ? cellIndex(minXZ.x, f.origin.x, f.columns) : 0;
  const int c1 = std::isfinite(maxXZ.x) ? cellIndex(maxXZ.x, f.origin.x, f.columns) : f.columns - 2;
  const int r0 = std::isfinite(minXZ.y) ? cellIndex(minXZ.y, f.origin.z, f.rows) : 0;
  const int r1 = std::isfinite(maxXZ.y) ? cellIndex(maxXZ.y, f.origin.z, f.rows) : f.rows - 2;
  const int base = int(vertices.size());
  // A run of n cells needs n + 1 vertices, so cells 2 to 4 give 4 - 2 + 2 = 4 vertices a row. The
  // loops below go one past the last cell for the same reason.
  const int width = c1 - c0 + 2;
  for (int r = r0; r <= r1 + 1; ++r)
    for (int c = c0; c <= c1 + 1; ++c)
      vertices.push_back(f.origin + glm::vec3(float(c) * f.cellSize, f.At(c, r), float(r) * f.cellSize));
  for (int r = 0; r <= r1 - r0; ++r)
    for (int c = 0; c <= c1 - c0; ++c) {
      const int a = base + r * width + c, b = a + 1, d = a + width, e = d + 1;
      // Upward-facing in a left-handed, y-up world: the same diagonal (a to e) as SampleHeight.
      indices.insert(indices.end(), {a, e, b, a, d, e});
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------------

VELORIA_REGISTER(Collider, Component) {
  type.Field("isTrigger", &Collider::isTrigger);
  type.Field("bounciness", &Collider::bounciness);
  type.Field("friction", &Collider::friction);
  // Goes through SetEnabled instead of exposing a raw field, so a change by name takes the same
  // path as one made in code.
  type.Property("enabled", ValueType::Bool, [](const Collider& c) { return Value(c.IsEnabled()); },
                [](Collider& c, const Value& v) { c.SetEnabled(v.AsBool()); });
}
VELORIA_REGISTER(BoxCollider, Collider) {
  type.Field("center", &BoxCollider::center);
  type.Field("size", &BoxCollider::size);
}
VELORIA_REGISTER(SphereCollider, Collider) {
  type.Field("center", &SphereCollider::center);
  type.Field("radius", &SphereCollider::radius);
}
VELORIA_REGISTER(CapsuleCollider, Collider) {
  type.Field("center", &CapsuleCollider::center);
  type.Field("radius", &CapsuleCollider::radius);
  type.Field("height", &CapsuleCollider::height);
  type.Field("direction", &CapsuleCollider::direction);
}
VELORIA_REGISTER(MeshCollider, Collider) {}
VELORIA_REGISTER(TerrainCollider, Collider) {}

}  // namespace veloria
