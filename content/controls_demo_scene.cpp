// "ControlsDemo": the touch-control kit at work on a small meadow seen from above and behind. A walker moves with
// the move axes (the on-screen stick, WASD, the arrows or a controller's left stick) and hops on Jump; the look
// axes (the drag area on the right, the mouse while the pointer is locked or the right button held, the right
// stick) orbit the view. A name tag with a stamina bar floats above the walker on a canvas placed in the world, a
// bar of item icons drawn from textures made here shows a tooltip under the pointer, and Aim (q) locks and frees
// the pointer. The meadow is painted through the camera: tiles in warm greens, stones and shrubs placed by seeded
// noise.
#include <algorithm>
#include <array>
#include <cmath>

#include "content/scene_kit.h"
#include "platform/core/registry.h"
#include "platform/core/value.h"
#include "platform/core/world.h"
#include "platform/media/noise.h"
#include "platform/render/camera.h"
#include "platform/render/painter.h"
#include "platform/ui/sprite.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/widgets.h"

namespace veloria {

namespace {
constexpr float kPi = 3.14159265f;
}  // namespace

/// Moves the walker with the move axes, hops on Jump, orbits the camera with the look axes, locks the pointer on
/// Aim, and writes what the input map reads into the readout.
class ControlsDemoWalker : public Behaviour {
 public:
  float speed = 3;          ///< metres per second at full stick
  float stamina = 1;        ///< 0..1, spent while sprinting
  float yaw = 0;            ///< camera orbit, degrees
  float pitch = 35;         ///< camera tilt, degrees
  float hop = 0;            ///< height of the current hop, metres
  Ref<SceneObject> eye;     ///< the camera's object
  Ref<Label> readout;       ///< the input read this frame
  Ref<Image> staminaBar;    ///< the bar in the name tag

  void OnFrame() override {
    const Input& in = GetWorld().input();
    const float dt = float(GetWorld().clock().deltaTime);
    yaw = std::fmod(yaw + in.GetAxis("Mouse X") * 3 + 360, 360.f);
    pitch = std::clamp(pitch - in.GetAxis("Mouse Y") * 2, 15.f, 70.f);
    const glm::vec2 move(in.GetAxis("Horizontal"), in.GetAxis("Vertical"));
    const bool sprint = in.GetButton("Sprint") && stamina > 0.05f;
    stamina = std::clamp(stamina + (sprint && move != glm::vec2(0) ? -0.3f : 0.15f) * dt, 0.f, 1.f);
    const float radians = glm::radians(yaw);
    const glm::vec3 forward(std::sin(radians), 0, std::cos(radians)), right(forward.z, 0, -forward.x);
    glm::vec3 p = transform().Position();
    p += (right * move.x + forward * move.y) * speed * (sprint ? 1.8f : 1.f) * dt;
    p.x = std::clamp(p.x, -9.5f, 9.5f);
    p.z = std::clamp(p.z, -9.5f, 9.5f);
    if (in.GetButtonDown("Jump") && m_hopTime <= 0) m_hopTime = 0.5f;
    m_hopTime = std::max(0.f, m_hopTime - dt);
    hop = m_hopTime > 0 ? std::sin(m_hopTime / 0.5f * kPi) * 0.6f : 0.f;
    transform().SetPosition({p.x, hop, p.z});
    if (in.GetButtonDown("Aim"))
      GetWorld().input().cursor.lockState =
          in.cursor.lockState == CursorLockMode::Locked ? CursorLockMode::None : CursorLockMode::Locked;
    PlaceEye(p);
    if (Image* bar = staminaBar.Get()) bar->fillAmount = stamina;
    if (Label* text = readout.Get()) text->text = Readout(in, move);
  }

 private:
  void PlaceEye(const glm::vec3& target) {
    SceneObject* e = eye.Get();
    if (!e) return;
    const float y = glm::radians(yaw), t = glm::radians(pitch);
    const glm::vec3 back(-std::sin(y) * std::cos(t), std::sin(t), -std::cos(y) * std::cos(t));
    e->transform().SetPosition(target + back * 11.f);
    e->transform().LookAt(target + glm::vec3(0, 0.5f, 0));
  }

  static std::string Readout(const Input& in, glm::vec2 move) {
    std::string text = "<b>Horizontal</b> ";
    text.append(FormatNumber(std::round(move.x * 100) / 100)).append("   <b>Vertical</b> ");
    text.append(FormatNumber(std::round(move.y * 100) / 100)).append("\n");
    for (const char* button : {"Jump", "Sprint", "Interact", "Fire1"}) {
      text.append(in.GetButton(button) ? "<color=#ffd24a>" : "<color=#8a8f9c>").append(button).append("</color>  ");
    }
    text.append("\npointer ").append(in.cursor.lockState == CursorLockMode::Locked ? "locked (q frees it)"
                                                                                 : "free (q locks it)");
    return text;
  }

  float m_hopTime = 0;
};

VELORIA_REGISTER(ControlsDemoWalker, Behaviour) {
  type.Field("speed", &ControlsDemoWalker::speed);
  type.Field("stamina", &ControlsDemoWalker::stamina);
  type.Field("yaw", &ControlsDemoWalker::yaw);
  type.Field("pitch", &ControlsDemoWalker::pitch);
  type.Field("hop", &ControlsDemoWalker::hop);
  type.Field("readout", &ControlsDemoWalker::readout);
}

/// Paints the meadow, its stones and shrubs, and the walker, through the main camera.
class ControlsDemoMeadow : public Behaviour, public Paintable {
 public:
  Ref<SceneObject> walker;  ///< painted as a figure with a shadow

  void OnCreate() override {
    // Stones and shrubs in the half-metre cells where seeded noise peaks, jittered, away from the middle.
    for (int ix = -18; ix < 18; ++ix)
      for (int iz = -18; iz < 18; ++iz) {
        const float x = float(ix) * 0.5f, z = float(iz) * 0.5f;
        if (std::abs(x) < 2 && std::abs(z) < 2) continue;
        if (FractalNoise(x * 0.45f, z * 0.45f, 0, 3, 2, 0.5f, 11) < 0.32f) continue;
        const glm::vec3 jitter(0.2f * PerlinNoise(x * 3.1f, z * 3.1f, 0, 12), 0,
                               0.2f * PerlinNoise(x * 3.1f, z * 3.1f, 5, 12));
        const float kind = PerlinNoise(x * 0.9f, z * 0.9f, 3, 13);
        m_props.push_back({glm::vec3(x, 0, z) + jitter, kind > 0 ? 1 : 0, 0.22f + 0.25f * std::abs(kind)});
      }
  }

  void OnPaint(Painter& p) override {
    const Camera* camera = Camera::Main(GetWorld());
    if (!camera) return;
    const glm::vec2 size = p.Size();
    auto screen = [&](glm::vec3 w, glm::vec2* out) {
      const glm::vec3 s = camera->WorldToScreen(w, size.x, size.y);
      *out = glm::vec2(s);
      return s.z > camera->nearClip;
    };
    p.Rect({0, 0}, size, {0.55f, 0.74f, 0.86f, 1});  // sky behind the far edge
    for (int ix = -10; ix < 10; ++ix)
      for (int iz = -10; iz < 10; ++iz) {
        std::array<glm::vec2, 4> corners;
        bool seen = true;
        const glm::vec3 base(float(ix), 0, float(iz));
        const glm::vec3 offsets[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
        for (int k = 0; k < 4; ++k) seen = screen(base + offsets[k], &corners[size_t(k)]) && seen;
        if (!seen) continue;
        const float shade = 0.5f + 0.5f * FractalNoise(float(ix) * 0.21f, float(iz) * 0.21f, 0, 3, 2, 0.5f, 5);
        const bool odd = ((ix + iz) & 1) != 0;
        const glm::vec4 grass(0.42f + 0.12f * shade + (odd ? 0.03f : 0), 0.62f + 0.1f * shade, 0.30f, 1);
        p.Polygon(corners, grass);
      }
    // Props and the walker, far ones first.
    std::vector<Prop> shown = m_props;
    if (SceneObject* w = walker.Get()) shown.push_back({w->transform().Position(), 2, 1.6f});
    const glm::vec3 eye = camera->transform().Position();
    std::sort(shown.begin(), shown.end(), [&](const Prop& a, const Prop& b) {
      return glm::distance(a.position, eye) > glm::distance(b.position, eye);
    });
    for (const Prop& prop : shown) {
      if (prop.kind == 2) {
        PaintWalker(p, prop.position, screen);
        continue;
      }
      glm::vec2 at, top;
      if (!screen(prop.position, &at) || !screen(prop.position + glm::vec3(0, prop.size, 0), &top)) continue;
      const float r = std::max(2.f, glm::distance(at, top));
      if (prop.kind == 0) {
        p.Ellipse(at, {r * 1.2f, r * 0.7f}, {0.58f, 0.54f, 0.50f, 1});
        p.Ellipse(at + glm::vec2(-r * 0.3f, r * 0.2f), {r * 0.5f, r * 0.25f}, {0.72f, 0.68f, 0.62f, 1});
      } else {
        p.Circle(at + glm::vec2(0, r * 0.6f), r, {0.24f, 0.48f, 0.22f, 1});
        p.Circle(at + glm::vec2(-r * 0.35f, r * 0.9f), r * 0.55f, {0.36f, 0.60f, 0.28f, 1});
      }
    }
  }

 private:
  template <class Screen>
  static void PaintWalker(Painter& p, glm::vec3 pos, Screen& screen) {
    glm::vec2 feet, head, shadow;
    if (!screen(glm::vec3(pos.x, 0, pos.z), &shadow) || !screen(pos, &feet) ||
        !screen(pos + glm::vec3(0, 1.6f, 0), &head))
      return;
    const float h = glm::distance(feet, head);
    p.Ellipse(shadow, {h * 0.32f, h * 0.12f}, {0.1f, 0.16f, 0.08f, 0.35f});
    p.Ellipse(feet + (head - feet) * 0.35f, {h * 0.2f, h * 0.33f}, {0.86f, 0.42f, 0.26f, 1});
    p.Circle(head - (head - feet) * 0.12f, h * 0.16f, {0.98f, 0.82f, 0.62f, 1});
  }

  struct Prop {
    glm::vec3 position;
    int kind;  // 0 stone, 1 shrub, 2 the walker
    float size;
  };
  std::vector<Prop> m_props;
};

VELORIA_REGISTER(ControlsDemoMeadow, Behaviour) { type.Field("walker", &ControlsDemoMeadow::walker); }

namespace {

using scene_kit::AddLabel;
using scene_kit::Placed;

// A 32 x 32 icon painted by a function of the pixel's place (0..1 each way, y up) into RGBA.
std::shared_ptr<Sprite> Icon(const char* name, glm::vec4 (*paint)(glm::vec2)) {
  auto texture = std::make_shared<Texture>(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) texture->SetPixel(x, y, paint({(float(x) + 0.5f) / 32, (float(y) + 0.5f) / 32}));
  texture->Apply();
  std::shared_ptr<Sprite> sprite = Sprite::Create(name, texture);
  AssetRegistry::Add(sprite);
  return sprite;
}

glm::vec4 StoneIcon(glm::vec2 p) {
  const glm::vec2 d = (p - glm::vec2(0.5f, 0.45f)) / glm::vec2(0.42f, 0.3f);
  if (glm::dot(d, d) > 1) return glm::vec4(0);
  const float light = 0.55f + 0.25f * (p.y - p.x) + 0.08f * PerlinNoise(p.x * 9, p.y * 9, 0, 21);
  return {light * 1.05f, light, light * 0.92f, 1};
}

glm::vec4 BerryIcon(glm::vec2 p) {
  for (const glm::vec2 c : {glm::vec2(0.35f, 0.4f), glm::vec2(0.62f, 0.38f), glm::vec2(0.5f, 0.62f)}) {
    const float d = glm::distance(p, c);
    if (d < 0.17f) {
      const float shine = glm::distance(p, c + glm::vec2(-0.05f, 0.05f)) < 0.045f ? 0.4f : 0.f;
      return {0.78f + shine, 0.16f + shine, 0.30f + shine, 1};
    }
  }
  if (std::abs(p.x - 0.5f) < 0.03f && p.y > 0.7f && p.y < 0.9f) return {0.35f, 0.55f, 0.22f, 1};
  return glm::vec4(0);
}

glm::vec4 StickIcon(glm::vec2 p) {
  const float along = (p.x + p.y) * 0.5f, across = std::abs(p.x - p.y);
  if (along < 0.1f || along > 0.9f || across > 0.09f) return glm::vec4(0);
  const float grain = 0.5f + 0.5f * std::sin(along * 60);
  return {0.55f + 0.1f * grain, 0.36f + 0.06f * grain, 0.18f, 1};
}

glm::vec4 ArrowIcon(glm::vec2 p) {
  const float along = (p.x + p.y) * 0.5f, across = std::abs(p.x - p.y);
  if (along > 0.72f && along < 0.92f && across < (0.92f - along) * 1.2f) return {0.75f, 0.78f, 0.82f, 1};
  if (along > 0.08f && along < 0.22f && across < 0.14f && across > 0.03f) return {0.95f, 0.62f, 0.30f, 1};
  if (along > 0.08f && along < 0.74f && across < 0.035f) return {0.62f, 0.42f, 0.22f, 1};
  return glm::vec4(0);
}

// The item bar: a slot per icon, a tooltip fitted to the item's name while the pointer is over a slot.
void AddItemBar(World& world, SceneObject& canvas) {
  SceneObject& bar = Placed(world, "ItemBar", canvas, {0, 24}, {4 * 76 + 12, 88}, {0.5f, 0});
  scene_kit::AddPanel(bar, {0.20f, 0.15f, 0.12f, 0.78f}, 14);
  SceneObject& tip = Placed(world, "Tooltip", canvas, {0, 124}, {10, 10}, {0.5f, 0});
  scene_kit::AddPanel(tip, {0.99f, 0.95f, 0.86f, 0.95f}, 8).pointerTarget = false;
  Label& tipText = AddLabel(tip, "", 18, TextAlign::Center, {0.25f, 0.17f, 0.10f, 1});
  tipText.wrap = false;
  tip.AddComponent<FitToText>([](FitToText& f) { f.padding = {22, 12}; });
  tip.SetActive(false);

  const std::pair<const char*, std::shared_ptr<Sprite>> items[] = {
      {"Sharp stone", Icon("StoneIcon", StoneIcon)},
      {"Red berries", Icon("BerryIcon", BerryIcon)},
      {"Dry stick", Icon("StickIcon", StickIcon)},
      {"Arrow", Icon("ArrowIcon", ArrowIcon)},
  };
  Ref<SceneObject> tipRef(tip);
  Ref<Label> tipLabel(tipText);
  for (int i = 0; i < 4; ++i) {
    const std::string name = std::string("Slot") + std::to_string(i + 1);
    SceneObject& slot = Placed(world, name, bar, {44.f + 76.f * float(i) - (4 * 76 + 12) / 2.f + 6, 0}, {68, 68});
    Image& frame = scene_kit::AddPanel(slot, {0.36f, 0.27f, 0.20f, 0.95f}, 10);
    SceneObject& icon = Placed(world, name + "Icon", slot, {0, 0}, {52, 52});
    icon.AddComponent<Image>([&](Image& img) {
      img.sprite = items[i].second;
      img.preserveAspect = true;
      img.pointerTarget = false;
    });
    const std::string title = items[i].first;
    const float x = 44.f + 76.f * float(i) - (4 * 76 + 12) / 2.f + 6;
    frame.onPointerEnter.AddListener([tipRef, tipLabel, title, x] {
      if (Label* l = tipLabel.Get()) l->text = "<b>" + title + "</b>";
      if (SceneObject* t = tipRef.Get()) {
        t->GetComponent<RectPlacement>()->anchoredPosition.x = x;
        t->SetActive(true);
      }
    });
    frame.onPointerExit.AddListener([tipRef] {
      if (SceneObject* t = tipRef.Get()) t->SetActive(false);
    });
  }
}

// A touch control centred at an offset from a corner of the screen.
SceneObject& AtCorner(World& world, SceneObject& canvas, const char* name, glm::vec2 corner, glm::vec2 centre,
                      float size) {
  SceneObject& o = Placed(world, name, canvas, centre, {size, size}, corner);
  o.GetComponent<RectPlacement>()->pivot = glm::vec2(0.5f);
  return o;
}

TouchButton& AddTouchButton(World& world, SceneObject& canvas, const char* name, const char* button,
                            const char* text, glm::vec2 centre, float size) {
  SceneObject& o = AtCorner(world, canvas, name, {1, 0}, centre, size);
  return o.AddComponent<TouchButton>([&](TouchButton& b) {
    b.buttonName = button;
    b.text = text;
  });
}

}  // namespace

VELORIA_SCENE("ControlsDemo") {
  SceneObject& eye = world.CreateObject("Eye");
  eye.AddComponent<Camera>([](Camera& c) { c.fieldOfView = 50; });

  SceneObject& walker = world.CreateObject("Walker");
  SceneObject& tag = world.CreateObject("NameTag", &walker);
  tag.AddComponent<Canvas>();
  tag.AddComponent<WorldCanvas>([](WorldCanvas& w) {
    w.size = {150, 46};
    w.worldOffset = {0, 1.9f, 0};
  });
  SceneObject& tagName = Placed(world, "NameTagText", tag, {0, -2}, {150, 26}, {0.5f, 1});
  AddLabel(tagName, "<b>Wren</b>", 20, TextAlign::Center, {1, 0.97f, 0.9f, 1});
  tagName.AddComponent<Outline>([](Outline& o) { o.color = {0.2f, 0.12f, 0.06f, 0.8f}; });
  SceneObject& barBack = Placed(world, "StaminaBack", tag, {0, 6}, {110, 10}, {0.5f, 0});
  scene_kit::AddPanel(barBack, {0.18f, 0.13f, 0.10f, 0.8f}, 5);
  SceneObject& barFill = world.CreateObject("StaminaBar", &barBack);
  barFill.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.Stretch();
    p.sizeDelta = {-4, -4};
  });
  Image& stamina = scene_kit::AddPanel(barFill, {0.98f, 0.76f, 0.30f, 1}, 3);

  world.CreateObject("Meadow").AddComponent<ControlsDemoMeadow>([&](ControlsDemoMeadow& m) {
    m.walker = Ref<SceneObject>(walker);
  });

  SceneObject& canvas = world.CreateObject("Controls");
  canvas.AddComponent<Canvas>();
  SceneObject& look = Placed(world, "LookArea", canvas, {0, 0}, {0, 0});
  look.GetComponent<RectPlacement>()->anchorMin = {0.5f, 0.25f};
  look.GetComponent<RectPlacement>()->anchorMax = {1, 1};
  look.AddComponent<TouchLookArea>();
  AtCorner(world, canvas, "Stick", {0, 0}, {170, 170}, 220).AddComponent<TouchStick>();
  AddTouchButton(world, canvas, "JumpButton", "Jump", "Jump", {-100, 100}, 110);
  AddTouchButton(world, canvas, "InteractButton", "Interact", "Use", {-230, 75}, 84);
  AddTouchButton(world, canvas, "SprintButton", "Sprint", "Run", {-100, 235}, 84);

  SceneObject& panel = Placed(world, "ReadoutPanel", canvas, {20, -20}, {520, 104}, {0, 1});
  panel.GetComponent<RectPlacement>()->pivot = {0, 1};
  scene_kit::AddPanel(panel, {0.27f, 0.18f, 0.12f, 0.84f}, 12);
  SceneObject& readoutText = world.CreateObject("Readout", &panel);
  readoutText.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.Stretch();
    p.sizeDelta = {-28, -16};
  });
  Label& readout = AddLabel(readoutText, "", 19, TextAlign::Left, {1, 0.96f, 0.9f, 1});
  AddItemBar(world, canvas);

  walker.AddComponent<ControlsDemoWalker>([&](ControlsDemoWalker& w) {
    w.eye = Ref<SceneObject>(eye);
    w.readout = Ref<Label>(readout);
    w.staminaBar = Ref<Image>(stamina);
  });
}

}  // namespace veloria
