// Sprite rects and their texture coordinates.
#include "platform/ui/sprite.h"

#include <algorithm>

namespace veloria {

// Builds sprites whose rect is kept within their texture and converts that rect to texture
// coordinates by dividing by the texture's size.
std::shared_ptr<Sprite> Sprite::Create(std::string name, std::shared_ptr<Texture> texture) {
  if (!texture) return nullptr;
  // Measured before the texture pointer is moved into the call below.
  const glm::vec4 whole(0, 0, float(texture->Width()), float(texture->Height()));
  return Create(std::move(name), std::move(texture), whole);
}

std::shared_ptr<Sprite> Sprite::Create(std::string name, std::shared_ptr<Texture> texture, glm::vec4 rect) {
  if (!texture) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->name = std::move(name);
  const glm::vec2 size(float(texture->Width()), float(texture->Height()));
  const glm::vec2 min = glm::clamp(glm::vec2(rect.x, rect.y), glm::vec2(0), size);
  // Using min as the lower bound keeps the size from going negative: x 50 with width 30 on a 64
  // pixel texture leaves 14, and a rect wholly outside becomes empty.
  const glm::vec2 max = glm::clamp(glm::vec2(rect.x + rect.z, rect.y + rect.w), min, size);
  sprite->rect = glm::vec4(min, max - min);
  sprite->texture = std::move(texture);
  return sprite;
}

float Sprite::Aspect() const { return rect.z > 0 && rect.w > 0 ? rect.z / rect.w : 1.f; }

glm::vec4 Sprite::UvRect() const {
  if (!texture) return {0, 0, 1, 1};
  const float w = float(texture->Width()), h = float(texture->Height());
  return {rect.x / w, rect.y / h, (rect.x + rect.z) / w, (rect.y + rect.w) / h};
}

}  // namespace veloria
