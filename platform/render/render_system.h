// The renderer's CPU half: once a frame (step 8, in both backends) it turns the world into a frame packet, the
// plain list of what to draw from the main camera, and in a window the GL executor (gl_renderer.h) draws that
// packet before Dear ImGui draws on top. Headless the packet is built all the same, so tests and benchmarks see
// exactly what a window would draw.
//
// Rules:
// - Mesh renderers whose world bounds miss the main camera's frustum are culled (a box that straddles an edge
//   is drawn). The rest are grouped into instanced batches by (mesh, material, shadow flags); each instance
//   carries its model matrix and tint. Opaque batches and transparent ones (sorted far to near) are kept apart.
// - Shadow casters are found by their own test against the sun's shadow volume, so objects just out of view
//   still cast into it.
// - A mesh that fails its checks is logged once per mesh version with the mesh's and the object's names and is
//   not drawn; a skinned mesh with bad bone weights, or with bones that do not match its bind poses, is drawn
//   unskinned. The frame goes on either way.
// - Up to kMaxPointLights point lights light a frame: those whose reach touches the view, nearest the camera
//   first.
// - The statistics count what the GL executor issues for this packet: draw calls, triangles, instances and
//   culled renderers.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/world.h"
#include "platform/render/draw_items.h"
#include "platform/render/lighting.h"

namespace veloria {

class Mesh;
class Material;

/// Most point lights that light one frame.
constexpr int kMaxPointLights = 16;
/// Most bones one skinned mesh may have on the GPU.
constexpr int kMaxBones = 256;

/// The six planes of a view volume; a point p is inside when dot(normal, p) + distance >= 0 for every plane.
struct Frustum {
  /// Left, right, bottom, top, near, far; normals point inward.
  glm::vec4 planes[6];
  /// The planes of a view-projection matrix (OpenGL clip space, depth -1..1).
  static Frustum FromMatrix(const glm::mat4& viewProjection);
  /// Whether a box is at least partly inside.
  bool Intersects(const Bounds& box) const;
  /// Whether a sphere is at least partly inside.
  bool Intersects(const glm::vec3& center, float radius) const;
};

/// Where the frame is seen from.
struct CameraView {
  glm::mat4 view{1};
  glm::mat4 projection{1};
  glm::mat4 viewProjection{1};
  glm::vec3 position{0};
  glm::vec3 forward{0, 0, 1};
  float nearClip = 0.1f;
  float farClip = 1000;
  glm::vec4 backgroundColor{0.12f, 0.12f, 0.16f, 1};
};

/// One drawn copy of a mesh.
struct InstanceData {
  glm::mat4 model{1};
  glm::vec4 tint{1};
};

/// Copies of one mesh with one material, drawn in one instanced call; its instances are a run of the packet's.
struct MeshBatch {
  std::shared_ptr<const Mesh> mesh;
  std::shared_ptr<const Material> material;
  bool castShadows = true;
  bool receiveShadows = true;
  uint32_t firstInstance = 0;
  uint32_t instanceCount = 0;
};

/// One skinned mesh, bent on the GPU by its run of the packet's bone matrices.
struct SkinnedDraw {
  std::shared_ptr<const Mesh> mesh;
  std::shared_ptr<const Material> material;
  InstanceData instance;
  /// Drawn into the shadow map.
  bool castShadows = true;
  /// False for a caster out of view: drawn into the shadow map only.
  bool visible = true;
  /// False when the mesh's weights or bones are faulty: it is drawn in its bind pose.
  bool skinned = true;
  uint32_t firstBone = 0;
  uint32_t boneCount = 0;
};

/// A directional light as the frame uses it.
struct DirectionalLightData {
  bool present = false;
  /// The way the light travels (unit).
  glm::vec3 direction{0, -1, 0};
  glm::vec3 color{1};
  float intensity = 0;
  bool shadows = false;
};

/// A point light as the frame uses it.
struct PointLightData {
  glm::vec3 position{0};
  float range = 10;
  glm::vec3 color{1};
  float intensity = 0;
};

/// A sea as the frame draws it.
struct WaterDraw {
  std::shared_ptr<const Mesh> mesh;
  glm::mat4 model{1};
  glm::vec4 shallowColor{0};
  glm::vec4 deepColor{0};
  float waveHeight = 0;
  float waveSpeed = 1;
  float smoothness = 0.9f;
};

/// What a frame costs the GPU.
struct RenderStats {
  int drawCalls = 0;
  int64_t triangles = 0;
  int instances = 0;
  /// Renderers left out because they lay outside the view.
  int culled = 0;
  /// Renderers not drawn because their mesh failed its checks.
  int rejected = 0;
};

/// Everything one frame draws, in drawing order.
struct FramePacket {
  /// False without a main camera: the window shows a plain clear colour.
  bool hasCamera = false;
  CameraView camera;
  int width = 1280;
  int height = 720;
  /// Game seconds, for animated surfaces.
  float time = 0;
  RenderSettings settings;

  DirectionalLightData sun;
  DirectionalLightData moon;
  std::vector<PointLightData> pointLights;
  /// The sun's shadow map: on when the sun casts shadows and something casts; world to shadow clip space.
  bool shadowsOn = false;
  glm::mat4 shadowViewProjection{1};

  /// Every batch's instances, each batch a run of them.
  std::vector<InstanceData> instances;
  /// Opaque batches in the order first met.
  std::vector<MeshBatch> opaque;
  /// Blended batches, far to near.
  std::vector<MeshBatch> transparent;
  /// What the sun's shadow map draws (in view or not).
  std::vector<MeshBatch> shadowCasters;
  std::vector<SkinnedDraw> skinned;
  /// Skinning matrices of every skinned draw, each draw a run of them.
  std::vector<glm::mat4> bones;
  /// True while a sky is live; then it fills what no object covers.
  bool hasSky = false;
  SkyState sky;
  std::vector<WaterDraw> water;
  /// What the effect sources handed over this frame.
  EffectDrawList effects;
  RenderStats stats;

  /// Empties every list (keeping their storage).
  void Clear();
};

/// A vertex of the camera-facing ribbons that lines are drawn as.
struct RibbonVertex {
  glm::vec3 position{0};
  glm::vec4 color{1};
};

/// Turns lines into camera-facing ribbons seen from `eye`: two triangles per segment, appended to `out`.
void BuildLineRibbons(const std::vector<WorldLine>& lines, const glm::vec3& eye, std::vector<RibbonVertex>& out);

class GlRenderer;

/// Builds the frame packet once a frame and hands it to the window's GL executor.
class RenderSystem : public EngineSystem {
 public:
  /// Attaches to the world and becomes its Services().render.
  explicit RenderSystem(World& world);
  /// Detaches from the world.
  ~RenderSystem() override;

  /// Frame step 8: builds this frame's packet.
  void Present(World& world) override;
  /// Drops what it remembered of the last scene and puts the settings back to their defaults.
  void BeforeSceneLoad(World& world) override;

  /// Builds the packet for a world now (Present does this; benchmarks call it directly).
  void BuildPacket(World& world);
  /// The last frame's packet.
  const FramePacket& Packet() const { return m_packet; }
  /// The world's lighting environment.
  RenderSettings& Settings() { return m_settings; }
  /// The size of the surface drawn into (the window's drawable size; 1280x720 headless).
  void SetViewportSize(int width, int height);
  /// Draw calls the GL executor issued for the last packet it drew (0 headless); the window reports them.
  int ExecutedDrawCalls() const { return m_executedDrawCalls; }
  /// Records the draw calls the executor issued.
  void SetExecutedDrawCalls(int count) { m_executedDrawCalls = count; }

  /// Replaces a built-in shader program's sources ("lit", "shadow", "sky", "water", "billboard", "line"); it is
  /// compiled at the next frame drawn. A program that does not compile falls back as a built-in one would.
  void OverrideShader(const std::string& name, std::string vertexSource, std::string fragmentSource);
  /// Sources given by OverrideShader, by program name.
  struct ShaderSource {
    std::string vertex;
    std::string fragment;
    uint64_t revision = 0;
  };
  const std::map<std::string, ShaderSource>& ShaderOverrides() const { return m_shaderOverrides; }

 private:
  struct MeshCheck {
    uint64_t version = 0;
    std::weak_ptr<const Mesh> mesh;
    bool drawable = true;
    bool skinnable = true;
  };
  struct BatchKey {
    const Mesh* mesh;
    const Material* material;
    bool castShadows;
    bool receiveShadows;
    bool operator==(const BatchKey&) const = default;
  };
  struct BatchKeyHash {
    size_t operator()(const BatchKey& k) const;
  };
  struct PendingBatch {
    MeshBatch batch;
    std::vector<InstanceData> instances;
    float nearest = 0;
  };

  const MeshCheck& Check(const std::shared_ptr<Mesh>& mesh, const SceneObject& owner);
  void AddInstance(std::vector<PendingBatch>& pending, std::unordered_map<BatchKey, size_t, BatchKeyHash>& index,
                   const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material,
                   bool castShadows, bool receiveShadows, const InstanceData& instance, float distance);
  void CollectLights(World& world, const Frustum& view);
  void FitShadow();
  static void Flatten(std::vector<PendingBatch>& pending, std::vector<InstanceData>& instances,
                      std::vector<MeshBatch>& out);
  void CountStats();

  World& m_world;
  FramePacket m_packet;
  RenderSettings m_settings;
  int m_width = 1280;
  int m_height = 720;
  int m_executedDrawCalls = 0;
  std::unordered_map<const Mesh*, MeshCheck> m_checks;
  std::vector<PendingBatch> m_opaque, m_transparent, m_casters;
  std::unordered_map<BatchKey, size_t, BatchKeyHash> m_opaqueIndex, m_transparentIndex, m_casterIndex;
  std::vector<glm::mat4> m_boneScratch;
  std::unordered_set<uint64_t> m_reportedBones;
  std::map<std::string, ShaderSource> m_shaderOverrides;
  uint64_t m_shaderRevision = 0;
};

}  // namespace veloria
