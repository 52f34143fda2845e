// Textures and render targets. A texture holds float RGBA pixels (channels 0 to 1, origin at the lower-left
// corner, rows bottom-up) in a copy the game reads and writes, and a graphics copy that draws sample; Apply brings
// the graphics copy up to date. A render target is an image that textures are drawn into, scaled and shifted, and
// whose pixels are read back into a texture. Headless, both copies and the render targets live in memory and a
// draw samples on the CPU with the texture's filter and wrap modes, exactly as a frame would show it.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/asset.h"

namespace veloria {

/// The channels a texture stores; an RGB texture reads alpha as 1 and ignores alpha writes.
enum class TextureFormat { RGBA, RGB };

/// How a draw samples a texture between its pixels.
enum class FilterMode { Point, Bilinear, Trilinear };

/// How a draw samples a texture outside its edges.
enum class WrapMode { Repeat, Clamp };

/// A 2D image of float RGBA pixels with the origin at the lower-left corner.
class Texture : public Asset {
 public:
  /// The largest width or height a texture or render target may have.
  static constexpr int kMaxSize = 16384;

  /// True when a texture or render target of this size can be made.
  static bool IsValidSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSize && height <= kMaxSize;
  }

  /// Makes a texture of transparent black pixels; an invalid size is a programming error (std::invalid_argument).
  Texture(int width, int height, TextureFormat format = TextureFormat::RGBA, bool mipmaps = false);

  /// Width in pixels.
  int Width() const { return m_width; }
  /// Height in pixels.
  int Height() const { return m_height; }
  /// The stored channels.
  TextureFormat Format() const { return m_format; }
  /// True when the graphics copy carries a mipmap chain.
  bool HasMipmaps() const { return m_mipmaps; }
  /// True when the pixels of a render target can be read back into this texture.
  bool IsReadable() const { return m_readable; }
  /// Allows or forbids reading render-target pixels back into this texture.
  void SetReadable(bool readable) { m_readable = readable; }

  /// How draws sample between pixels.
  FilterMode filterMode = FilterMode::Bilinear;
  /// How draws sample beyond the edges.
  WrapMode wrapMode = WrapMode::Repeat;

  /// True when (x, y) is a pixel of the texture.
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
  /// True when the block of width × height pixels at (x, y) lies inside the texture (an empty block does when
  /// its corner does not lie outside).
  bool ContainsBlock(int x, int y, int width, int height) const;

  /// The pixel at (x, y); outside the texture, the pixel the wrap mode leads to.
  glm::vec4 GetPixel(int x, int y) const;
  /// Sets the pixel at (x, y); outside the texture nothing happens.
  void SetPixel(int x, int y, const glm::vec4& color);
  /// The block of width × height pixels at (x, y), rows bottom-up; empty when the block is not inside.
  std::vector<glm::vec4> GetPixels(int x, int y, int width, int height) const;
  /// Writes a block of width × height pixels (rows bottom-up) at (x, y); false and nothing written when the
  /// block is not inside or `colors` does not hold exactly width × height pixels.
  bool SetPixels(int x, int y, int width, int height, std::span<const glm::vec4> colors);
  /// Every pixel, rows bottom-up.
  std::span<const glm::vec4> Pixels() const { return m_pixels; }

  /// Brings the graphics copy up to date with the pixels (and rebuilds its mipmaps).
  void Apply();
  /// The graphics copy that draws sample, rows bottom-up.
  std::span<const glm::vec4> GraphicsPixels() const { return m_graphics; }
  /// How many times Apply has run since the texture was made or re-created.
  uint64_t ApplyCount() const { return m_applyCount; }

  /// Re-creates the texture at a new size and format, all pixels transparent black in both copies; false and
  /// nothing changed for an invalid size.
  bool Reinitialize(int width, int height, TextureFormat format, bool mipmaps);

  /// Samples the graphics copy at texture coordinates (0..1 across the texture, pixel centres at
  /// (i + 0.5) / width) with a filter and wrap mode. Trilinear samples as bilinear: draws here never minify
  /// through the mipmap chain.
  glm::vec4 Sample(glm::vec2 uv, FilterMode filter, WrapMode wrap) const;

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x); }
  glm::vec4 Stored(const glm::vec4& color) const;

  int m_width;
  int m_height;
  TextureFormat m_format;
  bool m_mipmaps;
  bool m_readable = true;
  uint64_t m_applyCount = 0;
  std::vector<glm::vec4> m_pixels;
  std::vector<glm::vec4> m_graphics;
};

class RenderTarget;

/// Returns a temporary render target to the pool when it goes out of scope.
struct ReleaseTemporaryRenderTarget {
  /// Releases the target.
  void operator()(RenderTarget* target) const;
};

/// A temporary render target, released when the handle goes.
using TemporaryRenderTarget = std::unique_ptr<RenderTarget, ReleaseTemporaryRenderTarget>;

/// An image that textures are drawn into and whose pixels are read back into textures.
class RenderTarget {
 public:
  /// Makes a target of transparent black pixels; an invalid size is a programming error (std::invalid_argument).
  RenderTarget(int width, int height);

  /// A temporary target of this size; nullptr for an invalid size.
  static TemporaryRenderTarget GetTemporary(int width, int height);
  /// How many temporary targets are held and not yet released.
  static int TemporaryCount();

  /// Width in pixels.
  int Width() const { return m_width; }
  /// Height in pixels.
  int Height() const { return m_height; }

  /// Draws a texture's graphics copy over the whole target: the target pixel with centre coordinates uv shows
  /// the texture at uv × scale + offset, sampled with the texture's filter mode and `wrap` (else its own).
  void Draw(const Texture& source, glm::vec2 scale = glm::vec2(1), glm::vec2 offset = glm::vec2(0),
            std::optional<WrapMode> wrap = std::nullopt);
  /// The pixel at (x, y) (inside the target).
  glm::vec4 GetPixel(int x, int y) const;
  /// Copies the block of width × height pixels at (x, y) into the texture's pixels at (destX, destY); false and
  /// nothing copied when the texture is not readable or the block lies outside either image.
  bool ReadPixels(int x, int y, int width, int height, Texture& destination, int destX, int destY) const;

 private:
  int m_width;
  int m_height;
  std::vector<glm::vec4> m_pixels;
};

}  // namespace veloria
