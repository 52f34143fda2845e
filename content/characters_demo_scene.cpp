// "CharactersDemo": the characters kit in one small scene: demo humanoids of different builds and colours that
// idle, walk, run and wave on the demo humanoid's controller, and a dog-like animal trotting in a circle. Until the
// 3D renderer draws skinned meshes, CharacterPreview draws them on the CPU (skinned, depth-buffered, flat shaded)
// into a full-screen raw image, on a meadow under a late-afternoon sun.
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "content/demo_humanoid.h"
#include "platform/anim/clip_builder.h"
#include "platform/anim/rig.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_placement.h"
#include "platform/ui/widgets.h"

namespace veloria {

/// Draws every skinned mesh of the world from the main camera into a raw image that fills the screen, with a depth
/// buffer, flat shading, a meadow and soft contact shadows: a stand-in for the 3D renderer in this scene.
class CharacterPreview : public Behaviour {
 public:
  /// The image drawn into.
  Ref<RawImage> target;
  int width = 960;
  int height = 540;
  /// Direction the sunlight travels (normalised when used).
  glm::vec3 sunDirection{0.5f, -0.65f, 0.6f};
  glm::vec3 sunColor{1.0f, 0.9f, 0.74f};
  glm::vec3 ambient{0.45f, 0.46f, 0.54f};

  void OnAfterFrame() override;

 private:
  void Triangle(const glm::vec3 (&screen)[3], const glm::vec3& color);

  std::vector<float> m_depth;
  std::vector<glm::vec3> m_color;
  std::vector<glm::mat4> m_skin;
  std::vector<glm::vec3> m_skinned;
};

VELORIA_REGISTER(CharacterPreview, Behaviour) { type.Field("target", &CharacterPreview::target); }

void CharacterPreview::Triangle(const glm::vec3 (&v)[3], const glm::vec3& color) {
  const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
  if (std::abs(area) < 1e-6f) return;
  const int x0 = std::max(0, int(std::floor(std::min({v[0].x, v[1].x, v[2].x}))));
  const int x1 = std::min(width - 1, int(std::ceil(std::max({v[0].x, v[1].x, v[2].x}))));
  const int y0 = std::max(0, int(std::floor(std::min({v[0].y, v[1].y, v[2].y}))));
  const int y1 = std::min(height - 1, int(std::ceil(std::max({v[0].y, v[1].y, v[2].y}))));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const glm::vec2 p(float(x) + 0.5f, float(y) + 0.5f);
      const float w0 = ((v[2].x - v[1].x) * (p.y - v[1].y) - (v[2].y - v[1].y) * (p.x - v[1].x)) / area;
      const float w1 = ((v[0].x - v[2].x) * (p.y - v[2].y) - (v[0].y - v[2].y) * (p.x - v[2].x)) / area;
      const float w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      const float depth = w0 * v[0].z + w1 * v[1].z + w2 * v[2].z;
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      if (depth >= m_depth[i]) continue;
      m_depth[i] = depth;
      m_color[i] = color;
    }
}

void CharacterPreview::OnAfterFrame() {
  RawImage* image = target.Get();
  const Camera* camera = Camera::Main(GetWorld());
  if (GetWorld().Services().headless || !image || !camera || width <= 0 || height <= 0) return;  // nobody to see it
  const size_t pixels = size_t(width) * size_t(height);
  m_depth.assign(pixels, std::numeric_limits<float>::max());
  m_color.assign(pixels, glm::vec3(0));
  const Transform& ct = camera->transform();
  const glm::vec3 eye = ct.Position();
  const glm::mat4 view = glm::lookAtLH(eye, eye + ct.Forward(), ct.Up());
  const glm::mat4 projection =
      glm::perspectiveLH(glm::radians(camera->fieldOfView), float(width) / float(height), camera->nearClip, camera->farClip);
  const glm::mat4 inverse = glm::inverse(projection * view);
  const glm::vec3 sun = glm::normalize(-sunDirection);

  // Sky and meadow, pixel by pixel: the ray through each pixel meets the ground or goes on to the sky.
  std::vector<glm::vec3> feet;
  for (SkinnedMeshRenderer* r : GetWorld().FindComponents<SkinnedMeshRenderer>())
    if (r->IsActiveAndEnabled()) feet.push_back(r->Object().transform().Position());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const glm::vec2 ndc((float(x) + 0.5f) / float(width) * 2 - 1, (float(y) + 0.5f) / float(height) * 2 - 1);
      const glm::vec4 far = inverse * glm::vec4(ndc, 1, 1);
      const glm::vec3 dir = glm::normalize(glm::vec3(far) / far.w - eye);
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      if (dir.y >= -1e-4f) {
        const float up = std::clamp(dir.y * 3, 0.f, 1.f);
        m_color[i] = glm::mix(glm::vec3(0.99f, 0.83f, 0.6f), glm::vec3(0.62f, 0.74f, 0.86f), std::sqrt(up));
        continue;
      }
      const float t = -eye.y / dir.y;
      const glm::vec3 g = eye + dir * t;
      const float stripes = 0.5f + 0.5f * std::sin(g.x * 1.7f + std::sin(g.z * 0.9f) * 2.f) * std::sin(g.z * 2.3f);
      glm::vec3 grass = glm::mix(glm::vec3(0.44f, 0.56f, 0.25f), glm::vec3(0.52f, 0.62f, 0.3f), stripes);
      float shade = 1;
      for (const glm::vec3& f : feet) {
        const float d = glm::length(glm::vec2(g.x - f.x, g.z - f.z));
        shade *= 1 - 0.38f * glm::smoothstep(0.45f, 0.1f, d);
      }
      const float haze = glm::smoothstep(8.f, 60.f, t);
      m_color[i] = glm::mix(grass * shade * (sunColor * 0.55f + ambient * 0.6f), glm::vec3(0.93f, 0.8f, 0.6f), haze);
      m_depth[i] = glm::dot(g - eye, ct.Forward());
    }

  // The skinned meshes: each vertex skinned once, each face lit flat.
  for (SkinnedMeshRenderer* r : GetWorld().FindComponents<SkinnedMeshRenderer>()) {
    if (!r->IsActiveAndEnabled() || !r->mesh || !r->SkinningMatrices(m_skin)) continue;
    const Mesh& mesh = *r->mesh;
    const glm::mat4 toWorld = r->Object().transform().LocalToWorld();
    m_skinned.resize(mesh.positions.size());
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
      glm::mat4 m(0);
      for (int k = 0; k < 4; ++k) m += mesh.boneWeights[v][k] * m_skin[size_t(mesh.boneIndices[v][k])];
      m_skinned[v] = glm::vec3(toWorld * m * glm::vec4(mesh.positions[v], 1));
    }
    const glm::vec3 base = glm::vec3(r->material ? r->material->color : glm::vec4(1)) * glm::vec3(r->tint);
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      glm::vec3 world[3], screen[3], color(0);
      bool visible = true;
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = mesh.indices[i + size_t(c)];
        world[c] = m_skinned[v];
        const glm::vec4 clip = projection * view * glm::vec4(world[c], 1);
        visible = visible && clip.w > camera->nearClip;
        screen[c] = {(clip.x / clip.w * 0.5f + 0.5f) * float(width), (clip.y / clip.w * 0.5f + 0.5f) * float(height), clip.w};
        color += glm::vec3(mesh.colors.empty() ? glm::vec4(1) : mesh.colors[v]) / 3.f;
      }
      const glm::vec3 n = glm::cross(world[1] - world[0], world[2] - world[0]);
      if (!visible || glm::length(n) < 1e-12f || glm::dot(n, world[0] - eye) >= 0) continue;  // facing away
      const glm::vec3 normal = glm::normalize(n);
      const float light = std::max(glm::dot(normal, sun), 0.f);
      const float rim = std::pow(1 - std::abs(glm::dot(normal, glm::normalize(eye - world[0]))), 3.f) * 0.12f;
      Triangle(screen, glm::min(color * base * (ambient + sunColor * light * 0.8f) + glm::vec3(rim, rim * 0.8f, rim * 0.6f),
                                glm::vec3(1)));
    }
  }

  std::vector<uint8_t> rgba(pixels * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const glm::vec3 c = m_color[size_t(y) * size_t(width) + size_t(x)];
      uint8_t* out = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
      for (int k = 0; k < 3; ++k) out[k] = uint8_t(std::clamp(std::pow(c[k], 1 / 1.1f), 0.f, 1.f) * 255 + 0.5f);
      out[3] = 255;
    }
  image->SetPixels(width, height, std::move(rgba));
}

namespace {

// A trot for the animal: diagonal legs together, a swaying tail, a nodding head.
std::shared_ptr<AnimationClip> AnimalTrot(const Skeleton& k) {
  constexpr float kTau = 6.2831853f;
  return ClipBuilder("DemoAnimalTrot", 0.6f, WrapMode::Loop, &k)
      .Sample(24,
              [](float p) {
                ClipPose pose;
                auto leg = [&](const std::string& name, float q) {
                  const float swing = std::cos(kTau * q);
                  const float lift = std::max(0.f, std::sin(kTau * q));
                  pose.Turn(name + "UpperLeg", {-24 * swing, 0, 0});
                  pose.Turn(name + "LowerLeg", {30 * lift, 0, 0});
                  pose.Turn(name + "Foot", {-18 * lift + 6 * swing, 0, 0});
                };
                leg("FrontLeft", p);
                leg("BackRight", p);
                leg("FrontRight", p + 0.5f);
                leg("BackLeft", p + 0.5f);
                pose.hipsHeight = -0.012f + 0.012f * std::cos(2 * kTau * p);
                pose.Turn("Spine", {0, 3 * std::sin(kTau * p), 0});
                pose.Turn("Neck", {-4 + 4 * std::cos(2 * kTau * p), 0, 0});
                pose.Turn("Head", {3 * std::cos(2 * kTau * p + 1), 0, 0});
                pose.Turn("Tail1", {-20, 20 * std::sin(kTau * p), 0});
                pose.Turn("Tail2", {-10, 25 * std::sin(kTau * p - 0.8f), 0});
                return pose;
              })
      .Build();
}

SceneObject& Humanoid(World& world, const char* name, const glm::vec3& at, float yawDegrees,
                      const HumanoidProportions& body, const HumanoidLook& look) {
  SceneObject& o = world.CreateObject(name);
  o.transform().localPosition = at;
  o.transform().localRotation = EulerToQuat({0, yawDegrees, 0});
  const Skeleton skeleton = HumanoidSkeleton(body);
  BuildRig(o, skeleton, HumanoidBody(skeleton, body, look), MakeMaterial(std::string(name) + "Skin"));
  o.AddComponent<Animator>([](Animator& a) { a.SetController(DemoHumanoidController()); });
  return o;
}

}  // namespace

VELORIA_SCENE("CharactersDemo") {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  cameraObject.transform().localPosition = {0.3f, 1.75f, -6.2f};
  cameraObject.transform().LookAt({0.3f, 0.85f, 0.6f});
  cameraObject.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 42;
    c.backgroundColor = {0.93f, 0.74f, 0.52f, 1};
  });
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectPlacement>().Stretch();
  SceneObject& view = world.CreateObject("View", &canvas);
  view.AddComponent<RectPlacement>().Stretch();
  RawImage& image = view.AddComponent<RawImage>();
  world.CreateObject("Preview").AddComponent<CharacterPreview>([&](CharacterPreview& p) { p.target = Ref<RawImage>(image); });

  // Ada stands and breathes; Bram walks on the spot; Cleo waves every few seconds; Dario runs in a circle.
  HumanoidLook ada;
  ada.shirt = {0.36f, 0.52f, 0.44f, 1};
  ada.trousers = {0.45f, 0.33f, 0.24f, 1};
  ada.hair = {0.16f, 0.1f, 0.07f, 1};
  HumanoidProportions small;
  small.height = 1.62f;
  small.legLength = 0.8f;
  small.shoulderWidth = 0.35f;
  small.armLength = 0.52f;
  small.build = 0.92f;
  Humanoid(world, "Ada", {-2.3f, 0, 0.4f}, 200, small, ada).AddComponent<DemoHumanoidHooks>();

  HumanoidLook bram;
  bram.skin = {0.72f, 0.5f, 0.36f, 1};
  bram.shirt = {0.82f, 0.6f, 0.25f, 1};
  bram.hair = {0.08f, 0.06f, 0.05f, 1};
  HumanoidProportions broad;
  broad.build = 1.15f;
  broad.shoulderWidth = 0.42f;
  Humanoid(world, "Bram", {-0.8f, 0, 0.2f}, 250, broad, bram).AddComponent<DemoHumanoidHooks>([](DemoHumanoidHooks& h) {
    h.speed = 1.3f;
  });

  HumanoidLook cleo;
  cleo.shirt = {0.66f, 0.3f, 0.42f, 1};
  cleo.hair = {0.72f, 0.42f, 0.16f, 1};
  cleo.skin = {0.95f, 0.8f, 0.68f, 1};
  Humanoid(world, "Cleo", {0.8f, 0, 0.1f}, 170, {}, cleo).AddComponent<DemoHumanoidHooks>([](DemoHumanoidHooks& h) {
    h.Invoke("Wave", 0.4, 3.2);
  });

  HumanoidLook dario;
  dario.shirt = {0.28f, 0.4f, 0.62f, 1};
  dario.trousers = {0.2f, 0.2f, 0.22f, 1};
  HumanoidProportions tall;
  tall.height = 1.82f;
  tall.legLength = 0.92f;
  tall.armLength = 0.6f;
  Humanoid(world, "Dario", {4.5f, 0, 4.5f}, 0, tall, dario).AddComponent<DemoHumanoidHooks>([](DemoHumanoidHooks& h) {
    h.speed = 3.6f;
    h.move = true;
    h.turnRate = -103;  // a circle of 2 m around (2.5, 0, 4.5)
  });

  // The animal trots around a circle of 2.2 m around (-1.5, 0, 4), behind the others.
  SceneObject& animal = world.CreateObject("Pip");
  animal.transform().localPosition = {0.7f, 0, 4};
  const Skeleton dog = QuadrupedSkeleton();
  BuildRig(animal, dog, QuadrupedBody(dog), MakeMaterial("PipFur"));
  auto trot = AnimalTrot(dog);
  animal.AddComponent<Animator>([&](Animator& a) { a.AddState({"Trot", 1, true, 1, {}, {trot, nullptr}}); });
  animal.AddComponent<DemoHumanoidHooks>([](DemoHumanoidHooks& h) {
    h.speed = 1.4f;
    h.move = true;
    h.turnRate = -36;
  });
}

}  // namespace veloria
