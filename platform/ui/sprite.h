// Sprites: a named part of a texture that images draw (item icons, button faces). Content makes the texture
// (procedurally, in C++), calls its Apply, and registers the sprite as an asset so that scripts and records name
// it. The window uploads a sprite's texture to the graphics device the first time it is drawn and again after
// every Apply; what is drawn is the texture's graphics copy.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>

#include "platform/core/asset.h"
#include "platform/render/texture.h"

namespace veloria {

/// A rectangle of a texture, shared by name.
class Sprite : public Asset {
 public:
  /// The picture the sprite is cut from.
  std::shared_ptr<Texture> texture;
  /// The part of the texture in pixels: x, y of its lower-left corner, width, height.
  glm::vec4 rect{0};

  /// A sprite of a whole texture, or of a part of it (clipped to the texture); null without a texture.
  static std::shared_ptr<Sprite> Create(std::string name, std::shared_ptr<Texture> texture);
  static std::shared_ptr<Sprite> Create(std::string name, std::shared_ptr<Texture> texture, glm::vec4 rect);

  /// Width over height of the rect (1 for an empty one).
  float Aspect() const;
  /// The rect in texture coordinates: lower-left u, v, then upper-right u, v (0, 0, 1, 1 without a texture).
  glm::vec4 UvRect() const;
};

}  // namespace veloria
