// The frame packet: culling, batching, lights, the sun's shadow volume, sky, water, effects and statistics.
#include "platform/render/render_system.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "platform/render/terrain_renderer.h"

namespace veloria {

// ---------------------------------------------------------------------------------------------------------------
// Frustum
// ---------------------------------------------------------------------------------------------------------------

Frustum Frustum::FromMatrix(const glm::mat4& m) {
  // Gribb and Hartmann: each plane is the last row plus or minus one of the others.
  const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
  // glm stores matrices by column, m[column][row], so a row is gathered by taking the same
  // component from each of the four columns.
  const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
  Frustum f;
  // A point is inside when -w <= x, y, z <= w in clip space, and each sum or difference states one
  // of those six limits as a plane facing inwards. The order is left, right, bottom, top, near,
  // far. The near plane as row3 + row2 holds only for a clip depth of -1 to 1, which the _NO
  // projections used below produce.
  f.planes[0] = row3 + row0;
  f.planes[1] = row3 - row0;
  f.planes[2] = row3 + row1;
  f.planes[3] = row3 - row1;
  f.planes[4] = row3 + row2;
  f.planes[5] = row3 - row2;
  for (glm::vec4& p : f.planes) {
    const float len = glm::length(glm::vec3(p));
    // Dividing w along with the normal makes dot(normal, point) + w a distance in world units,
    // which the sphere test needs to compare it with a radius. For example (2, 0, 0, 4) becomes
    // (1, 0, 0, 2), so a centre at x = -3 lies 1 unit outside. A plane with a zero normal is left
    // as it is.
    if (len > 0) p /= len;
  }
  return f;
}

// If even the corner furthest inwards is behind one plane, the whole box is outside. The test errs
// towards true: a large box near a frustum edge can be outside without being wholly behind a
// single plane, and then it is kept.
bool Frustum::Intersects(const Bounds& box) const {
  for (const glm::vec4& p : planes) {
    // The corner furthest along the plane's normal.
    const glm::vec3 far(p.x >= 0 ? box.max.x : box.min.x, p.y >= 0 ? box.max.y : box.min.y,
                        p.z >= 0 ? box.max.z : box.min.z);
    if (glm::dot(glm::vec3(p), far) + p.w < 0) return false;
  }
  return true;
}

// A sphere is rejected only when its centre lies more than its radius behind a plane, so one that
// just touches the plane still counts as inside. The radius must be in the same units as the
// normalised planes.
bool Frustum::Intersects(const glm::vec3& center, float radius) const {
  for (const glm::vec4& p : planes)
    if (glm::dot(glm::vec3(p), center) + p.w < -radius) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Packet
// ---------------------------------------------------------------------------------------------------------------

void FramePacket::Clear() {
  // The camera view, the sky data and shadowViewProjection are not reset here and keep the
  // previous frame's values. Readers must therefore test hasCamera, hasSky and shadowsOn before
  // using them.
  hasCamera = false;
  sun = {};
  moon = {};
  pointLights.clear();
  shadowsOn = false;
  instances.clear();
  opaque.clear();
  transparent.clear();
  shadowCasters.clear();
  skinned.clear();
  bones.clear();
  hasSky = false;
  water.clear();
  effects.Clear();
  stats = {};
}

// Turns each line segment into a flat quad that faces the eye, and appends to out without clearing
// it. Segments are built independently, with no joint between neighbours. An open line of 4 points
// gives 3 segments and 18 vertices; looped, it gives 4 segments and 24 vertices.
void BuildLineRibbons(const std::vector<WorldLine>& lines, const glm::vec3& eye, std::vector<RibbonVertex>& out) {
  for (const WorldLine& line : lines) {
    const size_t n = line.points.size();
    if (n < 2) continue;
    // A loop needs at least three points: closing a two-point line would only draw the same
    // segment again backwards.
    const size_t segments = line.loop && n > 2 ? n : n - 1;
    // Per-point colours and widths apply only when there is one for every point.
    const bool perPointColor = line.colors.size() == n, perPointWidth = line.widths.size() == n;
    auto colorAt = [&](size_t i) { return perPointColor ? line.colors[i] : line.color; };
    // Widths are halved because the quad reaches out to both sides of the line; a negative width
    // counts as 0.
    auto halfAt = [&](size_t i) { return std::max(perPointWidth ? line.widths[i] : line.width, 0.f) * 0.5f; };
    for (size_t i = 0; i < segments; ++i) {
      // The modulo brings the last segment of a loop back to point 0; in an open line i + 1 never
      // reaches n.
      const size_t j = (i + 1) % n;
      const glm::vec3 a = line.points[i], b = line.points[j];
      const glm::vec3 along = b - a;
      // The cross product is at right angles both to the segment and to the direction from its
      // middle to the eye, so widening along it turns the quad's flat side to the viewer. It
      // shrinks to zero when the two are parallel, and the length check must catch that before the
      // division.
      glm::vec3 side = glm::cross(along, eye - (a + b) * 0.5f);
      const float len = glm::length(side);
      if (len < 1e-9f) continue;  // seen end-on, or a zero-length segment
      side /= len;
      const glm::vec3 sideA = side * halfAt(i), sideB = side * halfAt(j);
      const glm::vec4 ca = colorAt(i), cb = colorAt(j);
      const RibbonVertex v0{a - sideA, ca}, v1{a + sideA, ca}, v2{b + sideB, cb}, v3{b - sideB, cb};
      out.insert(out.end(), {v0, v1, v2, v0, v2, v3});
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The render system
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Shared by every renderer without a material of its own; never changed.
const std::shared_ptr<Material>& DefaultMaterial() {
  // One shared instance matters for batching, because batches are keyed by the material's address:
  // renderers without a material can share a batch only if they all get the same pointer.
  static const std::shared_ptr<Material> material = MakeMaterial("default");
  return material;
}

const std::shared_ptr<Material>& TerrainMaterial() {
  static const std::shared_ptr<Material> material = [] {
    auto m = MakeMaterial("terrain");
    m->smoothness = 0.05f;
    return m;
  }();
  return material;
}

RenderSettings& StandInSettings() {
  static RenderSettings settings;
  return settings;
}

}  // namespace

// Without a render system the caller gets one static object shared by all such worlds. Changes
// made there stay for the life of the process but do not reach a frame packet, since BuildPacket
// copies the system's own m_settings.
RenderSettings& GetRenderSettings(World& world) {
  RenderSystem* render = world.Services().render;
  return render ? render->Settings() : StandInSettings();
}

size_t RenderSystem::BatchKeyHash::operator()(const BatchKey& k) const {
  const size_t a = std::hash<const void*>()(k.mesh), b = std::hash<const void*>()(k.material);
  // The multiplication breaks the symmetry of xor: without it, mesh A with material B would hash
  // the same as mesh B with material A. The two shadow flags go into separate low bits.
  return a ^ (b * 0x9e3779b97f4a7c15ull) ^ (size_t(k.castShadows) << 1) ^ size_t(k.receiveShadows);
}

RenderSystem::RenderSystem(World& world) : m_world(world) {
  world.AddSystem(this);
  // The latest system constructed for a world takes over the service pointer, which is why the
  // destructor clears it only if it still points to this one.
  world.Services().render = this;
}

RenderSystem::~RenderSystem() {
  if (m_world.Services().render == this) m_world.Services().render = nullptr;
  m_world.RemoveSystem(this);
}

void RenderSystem::SetViewportSize(int width, int height) {
  // The size is kept at 1 or more because BuildPacket divides width by height for the aspect
  // ratio, and a minimised window may report 0.
  m_width = std::max(width, 1);
  m_height = std::max(height, 1);
}

void RenderSystem::OverrideShader(const std::string& name, std::string vertexSource, std::string fragmentSource) {
  // The revision counter rises with every call, so replacing an override under the same name still
  // yields a different revision.
  m_shaderOverrides[name] = ShaderSource{std::move(vertexSource), std::move(fragmentSource), ++m_shaderRevision};
}

void RenderSystem::BeforeSceneLoad(World&) {
  // Starts the new scene with default settings and lets go of the meshes and materials held by the
  // packet and the pending batches. Each index holds positions in its batch list, so list and
  // index must be emptied together. Shader overrides and the viewport size carry over. Clearing
  // the checks and reported bones means that faults are logged again in the new scene.
  m_settings = RenderSettings{};
  m_checks.clear();
  m_reportedBones.clear();
  m_packet.Clear();
  m_opaque.clear();
  m_transparent.clear();
  m_casters.clear();
  m_opaqueIndex.clear();
  m_transparentIndex.clear();
  m_casterIndex.clear();
}

void RenderSystem::Present(World& world) { BuildPacket(world); }

// Validates a mesh once per version and remembers the result, so geometry is not walked every
// frame and an error is logged once rather than per frame. The log names whichever owner happened
// to be met first.
const RenderSystem::MeshCheck& RenderSystem::Check(const std::shared_ptr<Mesh>& mesh, const SceneObject& owner) {
  // The key is only an address, which a later mesh can reuse. The stored weak pointer tells them
  // apart: owner_before is false both ways only if both share the same control block. A fresh
  // entry has an empty weak pointer, so it always goes on to validation.
  MeshCheck& check = m_checks[mesh.get()];
  // A new mesh at the address of a freed one is checked afresh.
  if (check.version == mesh->version && !check.mesh.owner_before(mesh) && !mesh.owner_before(check.mesh))
    return check;
  check.version = mesh->version;
  check.mesh = mesh;
  const std::string geometry = mesh->ValidateGeometry();
  check.drawable = geometry.empty();
  // The skin is validated only when the geometry is sound. A mesh with good geometry but a bad
  // skin stays drawable and is drawn unskinned.
  check.skinnable = check.drawable && mesh->ValidateSkin().empty();
  if (!check.drawable) {
    Log::Error("mesh \"" + mesh->name + "\" on " + owner.name + " is not drawn: " + geometry, "render");
  } else if (mesh->IsSkinned() && !check.skinnable) {
    Log::Error("mesh \"" + mesh->name + "\" on " + owner.name + " is drawn unskinned: " + mesh->ValidateSkin(),
               "render");
  }
  return check;
}

// Adds one copy of a mesh to the batch for its mesh, material and shadow flags, making the batch
// when the key is new. Copies that differ only in model matrix or tint therefore share a draw
// call.
void RenderSystem::AddInstance(std::vector<PendingBatch>& pending,
                               std::unordered_map<BatchKey, size_t, BatchKeyHash>& index,
                               const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material,
                               bool castShadows, bool receiveShadows, const InstanceData& instance, float distance) {
  const BatchKey key{mesh.get(), material.get(), castShadows, receiveShadows};
  // pending.size() is the slot the new batch will take, so the emplace_back below must follow
  // directly whenever a key was added.
  auto [it, added] = index.try_emplace(key, pending.size());
  if (added) {
    PendingBatch& p = pending.emplace_back();
    // The key holds raw pointers; these shared pointers keep the mesh and material alive, so their
    // addresses cannot be reused while the batch exists.
    p.batch.mesh = mesh;
    p.batch.material = material;
    p.batch.castShadows = castShadows;
    p.batch.receiveShadows = receiveShadows;
  }
  PendingBatch& p = pending[it->second];
  // Batches outlive the frame with their instances emptied, so the first instance must overwrite
  // nearest; otherwise last frame's distance would linger.
  if (p.instances.empty() || distance < p.nearest) p.nearest = distance;
  p.instances.push_back(instance);
}

// Lays each batch's copies out as one contiguous run of the shared instance array. With batches of
// 3 and 2 copies, firstInstance is 0 and 3, and the next list flattened begins at 5. The pending
// instances are copied, not cleared; Recycle does that later.
void RenderSystem::Flatten(std::vector<PendingBatch>& pending, std::vector<InstanceData>& instances,
                           std::vector<MeshBatch>& out) {
  for (PendingBatch& p : pending) {
    if (p.instances.empty()) continue;
    MeshBatch b = p.batch;
    b.firstInstance = uint32_t(instances.size());
    b.instanceCount = uint32_t(p.instances.size());
    instances.insert(instances.end(), p.instances.begin(), p.instances.end());
    out.push_back(std::move(b));
  }
}

namespace {

// Drops the batches that got no instance this frame (so their meshes can go) and empties the rest.
template <class Pending, class Index>
void Recycle(std::vector<Pending>& pending, Index& index) {
  // This must look at the instances before the last loop empties them, or every batch would seem
  // unused and be dropped. A batch thus survives until the first frame in which nothing is added
  // to it.
  const bool anyEmpty = std::any_of(pending.begin(), pending.end(), [](const Pending& p) { return p.instances.empty(); });
  if (anyEmpty) {
    std::erase_if(pending, [](const Pending& p) { return p.instances.empty(); });
    // Erasing shifts the batches behind the gap, so the positions stored in the index no longer
    // hold and it is rebuilt from scratch.
    index.clear();
    for (size_t i = 0; i < pending.size(); ++i)
      index.emplace(typename Index::key_type{pending[i].batch.mesh.get(), pending[i].batch.material.get(),
                                             pending[i].batch.castShadows, pending[i].batch.receiveShadows},
                    i);
  }
  for (Pending& p : pending) p.instances.clear();
}

}  // namespace

void RenderSystem::CollectLights(World& world, const Frustum& view) {
  FramePacket& f = m_packet;
  const Light* sun = nullptr;
  const Light* moon = nullptr;
  struct Candidate {
    const Light* light;
    float score;
  };
  std::vector<Candidate> points;
  for (const Light* light : Light::All()) {
    // Written as !(intensity > 0) so that a NaN intensity is skipped as well as zero and negative
    // ones.
    if (&light->GetWorld() != &world || !light->IsActiveAndEnabled() || !(light->intensity > 0)) continue;
    if (light->type == LightType::Directional) {
      // Keeps the two brightest directional lights in one pass: a new brightest pushes the old sun
      // down to moon. With brightness 1, 3, 2 the sun goes 1, then 3 with 1 as moon, and then 2
      // replaces 1 as moon. On a tie the light met first stays.
      if (!sun || light->Brightness() > sun->Brightness()) {
        moon = sun;
        sun = light;
      } else if (!moon || light->Brightness() > moon->Brightness()) {
        moon = light;
      }
      continue;
    }
    const glm::vec3 p = light->transform().Position();
    const float range = std::max(light->range, 0.f);
    // A point light whose sphere of reach misses the view cannot light anything visible, so it
    // does not use up one of the limited places.
    if (range <= 0 || !view.Intersects(p, range)) continue;
    // Lights whose reach holds the camera come first, then the ones whose reach is nearest.
    points.push_back({light, std::max(glm::length(p - f.camera.position) - range, 0.f) - light->Brightness() * 1e-3f});
  }
  auto directional = [](const Light* l) {
    DirectionalLightData d;
    if (!l) return d;
    d.present = true;
    d.direction = glm::normalize(l->Direction());
    d.color = l->color;
    d.intensity = l->intensity;
    d.shadows = l->shadows;
    return d;
  };
  f.sun = directional(sun);
  f.moon = directional(moon);
  // Lower scores win. A light 12 units away with range 10 and brightness 3 scores 2 - 0.003 =
  // 1.997, while one that reaches the camera scores just below 0; among those the brighter comes
  // first. The stable sort keeps equal scores in list order, so the choice at the limit does not
  // depend on the sort.
  std::stable_sort(points.begin(), points.end(), [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  if (points.size() > size_t(kMaxPointLights)) points.resize(size_t(kMaxPointLights));
  for (const Candidate& c : points)
    f.pointLights.push_back({c.light->transform().Position(), c.light->range, c.light->color, c.light->intensity});
}

void RenderSystem::FitShadow() {
  FramePacket& f = m_packet;
  // Returning here leaves shadowsOn false, as Clear set it, so no casters are gathered. The sun,
  // the camera and the settings must already be in the packet.
  if (!f.sun.present || !f.sun.shadows || f.settings.shadowDistance <= 0 || f.settings.shadowStrength <= 0) return;
  // With a shadowDistance of 100 the radius is 50 and the centre lies 40 ahead of the camera, so
  // along the view direction the sphere runs from 10 behind it to 90 ahead.
  const float radius = f.settings.shadowDistance * 0.5f;
  // A sphere that starts a little behind the camera and reaches shadowDistance ahead of it.
  glm::vec3 centre = f.camera.position + f.camera.forward * (radius * 0.8f);
  const glm::vec3 d = f.sun.direction;
  // lookAt needs an up vector that is not parallel to the view direction. Once the sun is within
  // about 8 degrees of vertical, +Z takes the place of +Y.
  const glm::vec3 up = std::abs(d.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const float behind = radius + 150;  // casters between the sun and the sphere
  glm::mat4 view = glm::lookAtLH(centre - d * behind, centre, up);
  // Whole shadow-map texels: the map slides in steps of one texel, so still edges do not shimmer as the camera moves.
  const float texel = 2 * radius / 2048.f;
  glm::vec4 lightCentre = view * glm::vec4(centre, 1);
  const glm::vec2 snapped = glm::floor(glm::vec2(lightCentre) / texel) * texel;
  const glm::mat4 toWorld = glm::inverse(view);
  centre += glm::vec3(toWorld * glm::vec4(snapped.x - lightCentre.x, snapped.y - lightCentre.y, 0, 0));
  view = glm::lookAtLH(centre - d * behind, centre, up);
  // Depth starts at the light's eye and ends at the far side of the sphere. With a radius of 50
  // the eye is 200 from the centre, the sphere fills depths 150 to 250, and the first 150 units
  // catch casters outside it.
  const glm::mat4 projection = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.f, behind + radius);
  f.shadowViewProjection = projection * view;
  f.shadowsOn = true;
}

// Rebuilds the whole packet from the world's live components. The order matters: the camera gives
// the view frustum, the lights are culled against it, the shadow volume needs the sun and camera,
// and every renderer is then tested against both volumes. Effects come before the statistics,
// which count them.
void RenderSystem::BuildPacket(World& world) {
  FramePacket& f = m_packet;
  f.Clear();
  f.width = m_width;
  f.height = m_height;
  f.time = float(world.clock().time);
  f.settings = m_settings;

  const Camera* camera = Camera::Main(world);
  // Without a camera the packet holds only size, time and settings, and nothing is gathered or
  // counted.
  if (!camera) return;
  f.hasCamera = true;
  const Transform& ct = camera->transform();
  CameraView& view = f.camera;
  view.position = ct.Position();
  view.forward = ct.Forward();
  // A near plane at 0 would ruin the depth mapping, and a far plane at or before the near one
  // would break the projection. A near of 0.3 with a far of 0.1, for example, is drawn with a far
  // of 0.6.
  view.nearClip = std::max(camera->nearClip, 1e-4f);
  view.farClip = std::max(camera->farClip, view.nearClip * 2);
  view.backgroundColor = camera->backgroundColor;
  view.view = glm::lookAtLH(view.position, view.position + view.forward, ct.Up());
  // The vertical angle is kept inside 0 and 180 degrees, where the tangent in the projection would
  // be zero or grow without bound.
  const float fov = glm::radians(std::clamp(camera->fieldOfView, 1.f, 179.f));
  view.projection = glm::perspectiveLH_NO(fov, float(m_width) / float(m_height), view.nearClip, view.farClip);
  view.viewProjection = view.projection * view.view;
  // Because the matrix includes the view, the planes come out in world space and can be tested
  // directly against world-space boxes and spheres.
  const Frustum frustum = Frustum::FromMatrix(view.viewProjection);

  CollectLights(world, frustum);
  FitShadow();
  // When FitShadow gave up, this is built from a matrix that was not refreshed this frame, so
  // every use of shadowVolume must check shadowsOn first.
  const Frustum shadowVolume = Frustum::FromMatrix(f.shadowViewProjection);

  // Puts one mesh copy in the visible lists, the caster list, both or neither. An object behind
  // the camera may still throw a shadow into view, so it is dropped only if it fails both tests.
  auto place = [&](const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material,
                   const glm::mat4& model, const glm::vec4& tint, bool castShadows, bool receiveShadows) {
    const Bounds box = mesh->bounds.Transformed(model);
    const bool visible = frustum.Intersects(box);
    const bool transparent = material->transparent;
    const bool caster = f.shadowsOn && castShadows && !transparent && shadowVolume.Intersects(box);
    // Counts objects outside the view, even those that go on to cast a shadow.
    if (!visible) ++f.stats.culled;
    if (!visible && !caster) return;
    const InstanceData instance{model, tint};
    const float distance = glm::length(box.Center() - view.position);
    if (visible)
      AddInstance(transparent ? m_transparent : m_opaque, transparent ? m_transparentIndex : m_opaqueIndex, mesh,
                  material, castShadows, receiveShadows, instance, distance);
    // Casters all use the default material and the same flags, so copies of one mesh with
    // different materials fall into a single shadow batch. The distance is 0 because caster
    // batches are not sorted.
    if (caster) AddInstance(m_casters, m_casterIndex, mesh, DefaultMaterial(), true, true, instance, 0);
  };

  for (MeshRenderer* r : MeshRenderer::All()) {
    if (&r->GetWorld() != &world || !r->IsActiveAndEnabled() || !r->mesh) continue;
    if (!Check(r->mesh, r->Object()).drawable) {
      ++f.stats.rejected;
      continue;
    }
    const glm::mat4 model = r->Object().transform().LocalToWorld();
    // The limit is measured from the camera to the object's origin, not to its bounds, and drops
    // its shadow as well. A drawDistance of 0 or less means no limit.
    if (r->drawDistance > 0 && glm::length(glm::vec3(model[3]) - view.position) > r->drawDistance) {
      ++f.stats.culled;
      continue;
    }
    place(r->DrawnMesh(), r->material ? r->material : DefaultMaterial(), model, r->tint, r->castShadows,
          r->receiveShadows);
  }

  for (TerrainRenderer* t : TerrainRenderer::All()) {
    if (&t->GetWorld() != &world || !t->IsActiveAndEnabled()) continue;
    const std::shared_ptr<Mesh> mesh = t->GetMesh();
    if (!mesh) continue;
    // The identity matrix means the terrain mesh's vertices are taken as world positions; the
    // object's transform plays no part.
    place(mesh, t->material ? t->material : TerrainMaterial(), glm::mat4(1), glm::vec4(1), t->castShadows,
          t->receiveShadows);
  }

  // Opaque batches in the order first met; transparent ones far to near, each batch's copies far to near too.
  Flatten(m_opaque, f.instances, f.opaque);
  std::stable_sort(m_transparent.begin(), m_transparent.end(),
                   [](const PendingBatch& a, const PendingBatch& b) { return a.nearest > b.nearest; });
  for (PendingBatch& p : m_transparent)
    std::stable_sort(p.instances.begin(), p.instances.end(), [&](const InstanceData& a, const InstanceData& b) {
      return glm::length(glm::vec3(a.model[3]) - view.position) > glm::length(glm::vec3(b.model[3]) - view.position);
    });
  Flatten(m_transparent, f.instances, f.transparent);
  Flatten(m_casters, f.instances, f.shadowCasters);
  // Recycling has to wait until the lists have been flattened, since it empties the instances that
  // Flatten copies.
  Recycle(m_opaque, m_opaqueIndex);
  Recycle(m_transparent, m_transparentIndex);
  Recycle(m_casters, m_casterIndex);

  for (SkinnedMeshRenderer* r : SkinnedMeshRenderer::All()) {
    if (&r->GetWorld() != &world || !r->IsActiveAndEnabled() || !r->mesh) continue;
    // The checks belong to the renderer's own mesh; a deformed copy shares its triangles and weights.
    const MeshCheck& check = Check(r->mesh, r->Object());
    const std::shared_ptr<Mesh>& mesh = check.drawable ? r->DrawnMesh() : r->mesh;
    if (!check.drawable) {
      ++f.stats.rejected;
      continue;
    }
    const glm::mat4 model = r->Object().transform().LocalToWorld();
    Bounds box = mesh->bounds.Transformed(model);
    if (const SceneObject* root = r->rootBone.Get()) {
      // The rig may have walked away from the object: the box also goes round the root bone.
      const glm::vec3 p = root->transform().Position(), e = box.Extents();
      box.Encapsulate(p - e);
      box.Encapsulate(p + e);
    }
    const bool visible = frustum.Intersects(box);
    const bool caster = f.shadowsOn && r->castShadows && shadowVolume.Intersects(box);
    if (!visible) ++f.stats.culled;
    if (!visible && !caster) continue;
    // Skinned meshes are not batched: each draw carries its own instance data and its own run of
    // bones.
    SkinnedDraw d;
    d.mesh = mesh;
    d.material = r->material ? r->material : DefaultMaterial();
    d.instance = {model, r->tint};
    // This is the outcome of the caster test, not the renderer's setting, so CountStats can rely
    // on it without testing the shadow volume again.
    d.castShadows = caster;
    d.skinned = false;
    if (mesh->IsSkinned() && check.skinnable) {
      // If the matrices cannot be had or exceed kMaxBones, the draw stays in the list unskinned.
      // The error is logged once per renderer: slot and generation are packed into one 64-bit key,
      // slot in the upper half, so a renderer with another generation in the same slot is reported
      // separately.
      if (r->SkinningMatrices(m_boneScratch) && m_boneScratch.size() <= size_t(kMaxBones)) {
        d.skinned = true;
        // All skinned draws share one bone array, so the offset must be taken before appending. A
        // draw with 40 bones followed by one with 25 gives firstBone 0 and 40.
        d.firstBone = uint32_t(f.bones.size());
        d.boneCount = uint32_t(m_boneScratch.size());
        f.bones.insert(f.bones.end(), m_boneScratch.begin(), m_boneScratch.end());
      } else if (m_reportedBones.insert(uint64_t(r->SlotIndex()) << 32 | r->SlotGeneration()).second) {
        Log::Error("skinned mesh \"" + mesh->name + "\" on " + r->Object().name + " is drawn unskinned: it has " +
                       std::to_string(mesh->bindPoses.size()) + " bind poses for " + std::to_string(r->bones.size()) +
                       " bones (at most " + std::to_string(kMaxBones) + ")",
                   "render");
      }
    }
    d.visible = visible;
    f.skinned.push_back(std::move(d));
  }

  for (WaterRenderer* w : WaterRenderer::All()) {
    if (&w->GetWorld() != &world || !w->IsActiveAndEnabled()) continue;
    const std::shared_ptr<Mesh> mesh = w->GetMesh();
    const glm::vec3 p = w->transform().Position();
    // Only the object's x and z are used. The height comes from level, and its rotation and scale
    // are ignored.
    const glm::mat4 model = glm::translate(glm::mat4(1), glm::vec3(p.x, w->level, p.z));
    Bounds box = mesh->bounds.Transformed(model);
    // The mesh bounds describe the surface at rest; without this margin, water would vanish while
    // its wave crests were still in view.
    box.min.y -= w->waveHeight;
    box.max.y += w->waveHeight;
    if (!frustum.Intersects(box)) {
      ++f.stats.culled;
      continue;
    }
    f.water.push_back({mesh, model, w->shallowColor, w->deepColor, w->waveHeight, w->waveSpeed, w->smoothness});
  }

  if (const SkyRenderer* sky = SkyRenderer::Live(world)) {
    f.hasSky = true;
    f.sky = sky->Evaluate();
  }

  // Sources from any world may be in this list; the world is passed along so that a source can
  // tell which one is being drawn.
  for (const EffectSource* source : EffectSources()) source->CollectEffects(world, f.effects);

  CountStats();

  // Forget checks of meshes that are gone, now and then.
  if (world.clock().frameCount % 256 == 0)
    std::erase_if(m_checks, [](const auto& entry) { return entry.second.mesh.expired(); });
}

// Estimates the frame's work from the finished packet. Take one opaque batch of 10 copies with 100
// triangles each, all casting shadows, with the depth prepass on: it counts 3 draw calls and 3000
// triangles but 10 instances.
void RenderSystem::CountStats() {
  FramePacket& f = m_packet;
  RenderStats& s = f.stats;
  auto batches = [&](const std::vector<MeshBatch>& list, bool counted) {
    for (const MeshBatch& b : list) {
      ++s.drawCalls;
      // Widened to 64 bits before multiplying, as triangles times copies can pass the 32-bit
      // range.
      s.triangles += int64_t(b.mesh->TriangleCount()) * b.instanceCount;
      if (counted) s.instances += int(b.instanceCount);
    }
  };
  if (f.shadowsOn) {
    batches(f.shadowCasters, false);
    for (const SkinnedDraw& d : f.skinned)
      if (d.castShadows) {
        ++s.drawCalls;
        s.triangles += int64_t(d.mesh->TriangleCount());
      }
  }
  // The opaque surfaces, after their depth when it is drawn first.
  for (int pass = f.settings.depthPrepass ? 0 : 1; pass < 2; ++pass) {
    // Pass 0 is the depth prepass and pass 1 the shaded one. Instances are counted only in pass 1,
    // so the prepass does not count them twice.
    batches(f.opaque, pass == 1);
    for (const SkinnedDraw& d : f.skinned)
      if (d.visible) {
        ++s.drawCalls;
        if (pass == 1) ++s.instances;
        s.triangles += int64_t(d.mesh->TriangleCount());
      }
  }
  if (f.hasSky) {
    ++s.drawCalls;
    // The sky counts as a single triangle.
    ++s.triangles;
  }
  for (const WaterDraw& w : f.water) {
    ++s.drawCalls;
    s.triangles += int64_t(w.mesh->TriangleCount());
  }
  batches(f.transparent, true);
  for (const BillboardBatch& b : f.effects.batches)
    if (!b.billboards.empty()) {
      ++s.drawCalls;
      s.triangles += 2 * int64_t(b.billboards.size());
    }
  // All lines together count as one draw call with two triangles a segment, using the segment rule
  // of BuildLineRibbons. An open line of 5 points and a loop of 4 give 4 + 4 segments and 16
  // triangles. Segments that BuildLineRibbons skips as end-on are still counted.
  int64_t segments = 0;
  for (const WorldLine& l : f.effects.lines)
    if (l.points.size() >= 2) segments += int64_t(l.loop && l.points.size() > 2 ? l.points.size() : l.points.size() - 1);
  if (segments > 0) {
    ++s.drawCalls;
    s.triangles += 2 * segments;
  }
}

}  // namespace veloria
