// The layout walk shared by the UI system's frame and RectPlacement::RebuildLayout: resolves rects down the
// hierarchy, applies scale, alpha groups and scroll views, and lists the widgets shown.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render/texture.h"
#include "platform/ui/ui_system.h"

namespace veloria {

/// What drawing keeps on the graphics device: one texture per raw image, by the image's slot, and one per
/// sprite texture, by the texture.
struct UiSystem::DeviceState {
  /// One uploaded picture.
  struct Texture {
    unsigned id = 0;
    uint32_t generation = 0;
    uint64_t version = 0;
    bool used = false;
  };
  std::map<uint32_t, Texture> textures;  ///< by the raw image's slot
  /// One uploaded sprite texture; `owner` tells a live texture from a new one at a reused address.
  struct SpriteTexture {
    unsigned id = 0;
    std::weak_ptr<veloria::Texture> owner;
    uint64_t applyCount = 0;
    FilterMode filter = FilterMode::Bilinear;
    bool used = false;
  };
  std::map<const veloria::Texture*, SpriteTexture> spriteTextures;
};

/// The layout walk.
class UiLayout {
 public:
  /// What a parent hands down to its children.
  struct Frame {
    UiRect layoutRect;       ///< the parent's rect before scale
    glm::vec2 scale{1};      ///< shown = layout * scale + offset
    glm::vec2 offset{0};
    UiRect clip;             ///< shown region children may appear in
    float alpha = 1;
    bool reachable = true;
    bool interactable = true;
  };

  /// The frame at the top of every tree: the whole screen.
  static Frame ScreenFrame(glm::vec2 screenSize);
  /// The screen size of a world (its UI system's, or 1280x720).
  static glm::vec2 ScreenSizeOf(const World& world);
  /// Resolves one object's rect inside its parent's frame and returns the frame for its children;
  /// nullopt when the object is inactive or scaled to zero.
  static std::optional<Frame> Enter(SceneObject& object, const Frame& parent);
  /// Resolves an object and everything under it; shown widgets are appended to nodes when it is not null.
  static void Walk(SceneObject& object, const Frame& parent, std::vector<UiNode>* nodes);
};

}  // namespace veloria
