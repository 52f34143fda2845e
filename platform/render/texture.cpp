// Textures and render targets in memory: pixel access, the graphics copy brought up to date by Apply, sampling
// with point and bilinear filters, drawing a texture over a render target and reading its pixels back.
#include "platform/render/texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>

namespace veloria {
namespace {

// GetTemporary adds one and the handle's deleter takes one away, so the count returns to its
// earlier value once the handles are gone. It is atomic because handles may be made and dropped on
// different threads.
std::atomic<int> g_temporaryCount{0};

// The noun in `what` opens the message, as in "texture of invalid size 0x5".
void RequireValidSize(int width, int height, const char* what) {
  if (!Texture::IsValidSize(width, height)) {
    std::string message(what);
    message.append(" of invalid size ").append(std::to_string(width)).append("x").append(std::to_string(height));
    throw std::invalid_argument(message);
  }
}

// The position is compared with imageWidth - width, because x + width could overflow for a huge x.
// In an image 8 wide, a block 3 wide fits up to x = 5, and an empty block fits even at x = 8.
bool BlockInside(int x, int y, int width, int height, int imageWidth, int imageHeight) {
  return width >= 0 && height >= 0 && x >= 0 && y >= 0 && x <= imageWidth - width && y <= imageHeight - height;
}

// A coordinate moved into [0, size) by the wrap mode.
int Wrap(int i, int size, WrapMode wrap) {
  if (wrap == WrapMode::Clamp) return std::clamp(i, 0, size - 1);
  // The remainder takes the sign of i, so a negative one is moved up by a full size: with size 4,
  // -1 gives -1 and then 3, while -4 gives 0 and stays.
  const int r = i % size;
  return r < 0 ? r + size : r;
}

}  // namespace

Texture::Texture(int width, int height, TextureFormat format, bool mipmaps)
    : m_width(width), m_height(height), m_format(format), m_mipmaps(mipmaps) {
  RequireValidSize(width, height, "texture");
  // Going through Stored gives an RGB texture alpha 1 from the start, so its empty pixels are
  // opaque black.
  const glm::vec4 empty = Stored(glm::vec4(0));
  m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), empty);
  m_graphics = m_pixels;
}

bool Texture::ContainsBlock(int x, int y, int width, int height) const {
  return BlockInside(x, y, width, height, m_width, m_height);
}

// Pixel writes and fills pass through here, which keeps alpha at 1 in the stored pixels of an RGB
// texture, so readers need no format check.
glm::vec4 Texture::Stored(const glm::vec4& color) const {
  return m_format == TextureFormat::RGB ? glm::vec4(glm::vec3(color), 1.0f) : color;
}

// This reads the pixels and not the graphics copy, so it shows a SetPixel at once, before Apply
// has run.
glm::vec4 Texture::GetPixel(int x, int y) const {
  return m_pixels[Index(Wrap(x, m_width, wrapMode), Wrap(y, m_height, wrapMode))];
}

void Texture::SetPixel(int x, int y, const glm::vec4& color) {
  if (Contains(x, y)) m_pixels[Index(x, y)] = Stored(color);
}

std::vector<glm::vec4> Texture::GetPixels(int x, int y, int width, int height) const {
  std::vector<glm::vec4> block;
  if (!ContainsBlock(x, y, width, height)) return block;
  block.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = 0; row < height; ++row) {
    const auto begin = m_pixels.begin() + static_cast<std::ptrdiff_t>(Index(x, y + row));
    block.insert(block.end(), begin, begin + width);
  }
  return block;
}

// Both checks come before the first write, so a refused call leaves the texture as it was. An
// empty block inside the texture succeeds when `colors` is empty too.
bool Texture::SetPixels(int x, int y, int width, int height, std::span<const glm::vec4> colors) {
  if (!ContainsBlock(x, y, width, height)) return false;
  if (colors.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  size_t from = 0;
  for (int row = 0; row < height; ++row) {
    const size_t to = Index(x, y + row);
    for (int i = 0; i < width; ++i) m_pixels[to + static_cast<size_t>(i)] = Stored(colors[from++]);
  }
  return true;
}

// Until this runs, Sample and so RenderTarget::Draw keep showing the old pixels. The whole image
// is copied each time, so it pays to group writes before one call.
void Texture::Apply() {
  m_graphics = m_pixels;
  ++m_applyCount;
}

// The filter mode, wrap mode and readable flag survive, since just size, format, mipmap flag,
// apply count and pixels are replaced.
bool Texture::Reinitialize(int width, int height, TextureFormat format, bool mipmaps) {
  if (!IsValidSize(width, height)) return false;
  m_width = width;
  m_height = height;
  m_format = format;
  m_mipmaps = mipmaps;
  m_applyCount = 0;
  m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Stored(glm::vec4(0)));
  m_graphics = m_pixels;
  return true;
}

glm::vec4 Texture::Sample(glm::vec2 uv, FilterMode filter, WrapMode wrap) const {
  // Each lookup wraps its own coordinates, so the bilinear neighbours below may lie one pixel
  // outside the texture.
  const auto at = [&](int x, int y) { return m_graphics[Index(Wrap(x, m_width, wrap), Wrap(y, m_height, wrap))]; };
  const float px = uv.x * static_cast<float>(m_width);
  const float py = uv.y * static_cast<float>(m_height);
  // Rounding goes down and not towards zero: with width 4, u = -0.1 gives -0.4 and pixel -1, which
  // Repeat turns into pixel 3. A plain cast would give pixel 0.
  if (filter == FilterMode::Point) return at(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
  // Pixel centres lie at half positions, so the shift makes whole numbers fall on centres. With
  // width 4, u = 0.5 gives 2, then 1.5: an even mix of pixels 1 and 2. At u = 0 the result is
  // -0.5, which mixes pixels 3 and 0 under Repeat but stays on pixel 0 under Clamp.
  const float fx = px - 0.5f;
  const float fy = py - 0.5f;
  const float x0 = std::floor(fx);
  const float y0 = std::floor(fy);
  const float tx = fx - x0;
  const float ty = fy - y0;
  const int ix = static_cast<int>(x0);
  const int iy = static_cast<int>(y0);
  const glm::vec4 bottom = glm::mix(at(ix, iy), at(ix + 1, iy), tx);
  const glm::vec4 top = glm::mix(at(ix, iy + 1), at(ix + 1, iy + 1), tx);
  return glm::mix(bottom, top, ty);
}

void ReleaseTemporaryRenderTarget::operator()(RenderTarget* target) const {
  if (!target) return;
  delete target;
  g_temporaryCount.fetch_sub(1);
}

RenderTarget::RenderTarget(int width, int height) : m_width(width), m_height(height) {
  RequireValidSize(width, height, "render target");
  m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), glm::vec4(0));
}

TemporaryRenderTarget RenderTarget::GetTemporary(int width, int height) {
  if (!Texture::IsValidSize(width, height)) return nullptr;
  TemporaryRenderTarget target(new RenderTarget(width, height));
  // Counted once the handle owns the target, so a constructor that throws leaves the count
  // unchanged.
  g_temporaryCount.fetch_add(1);
  return target;
}

int RenderTarget::TemporaryCount() { return g_temporaryCount.load(); }

void RenderTarget::Draw(const Texture& source, glm::vec2 scale, glm::vec2 offset, std::optional<WrapMode> wrap) {
  const WrapMode mode = wrap.value_or(source.wrapMode);
  for (int y = 0; y < m_height; ++y) {
    // Sampling at the pixel's centre makes an unscaled draw between equal sizes an exact copy: for
    // width 4, x = 1 gives u = 0.375, which lands on the centre of source pixel 1 with no
    // blending.
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(m_height);
    for (int x = 0; x < m_width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(m_width);
      m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] =
          source.Sample(glm::vec2(u, v) * scale + offset, source.filterMode, mode);
    }
  }
}

glm::vec4 RenderTarget::GetPixel(int x, int y) const {
  return m_pixels.at(static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x));
}

// The block goes in through SetPixels, so an RGB destination gets alpha 1. Only the destination's
// pixels change; it needs Apply before draws show them.
bool RenderTarget::ReadPixels(int x, int y, int width, int height, Texture& destination, int destX, int destY) const {
  if (!destination.IsReadable()) return false;
  if (!BlockInside(x, y, width, height, m_width, m_height)) return false;
  if (!destination.ContainsBlock(destX, destY, width, height)) return false;
  std::vector<glm::vec4> block;
  block.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = 0; row < height; ++row) {
    const auto begin = m_pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y + row) * static_cast<size_t>(m_width) + static_cast<size_t>(x));
    block.insert(block.end(), begin, begin + width);
  }
  return destination.SetPixels(destX, destY, width, height, block);
}

}  // namespace veloria
