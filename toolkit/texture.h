// The toolkit's texture tools: Tex2DExtension (painting a disc, alpha and black-and-white masks, filling,
// inverting, copying blocks, blending through a mask), Tex2DExtensionBMP (a 32-bit BMP encoder) and ResizeTool
// (resizing and tiling through a render target, cropping). Textures are veloria::Texture: float RGBA pixels with
// the origin at the lower-left corner. Writes take effect in a texture's graphics copy only when it is applied;
// the operations documented with "then applies" do so themselves. Operations refuse textures of mismatched
// sizes and blocks that do not fit with an error in the engine log and change nothing. Main thread only.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/texture.h"
#include "toolkit/util.h"

/// Static pixel operations on textures.
class Tex2DExtension {
 public:
  Tex2DExtension() = delete;

  /// Sets every pixel (i, j) with i in [max(0, x − r), min(width, x + r)), j in [max(0, y − r), min(height, y + r))
  /// and (x − i)² + (y − j)² < r² to `color`.
  static void SetPixelsWithinRadius(veloria::Texture& tex, int x, int y, int r, const glm::vec4& color);
  /// A new RGBA texture of the same size, white, with the source's alpha where it is above 0.01 and alpha 0
  /// elsewhere; `bAlphaWasUsed` tells whether any alpha was above 0.01.
  static std::shared_ptr<veloria::Texture> GetAlphaMask(const veloria::Texture& tex, bool& bAlphaWasUsed);
  /// A new RGB texture of the same size: white where the source's alpha is above 0.1, black elsewhere.
  static std::shared_ptr<veloria::Texture> ConvertTextureToBlackAndWhiteRGBMask(const veloria::Texture& tex);
  /// Sets the alpha of every pixel; returns the same texture.
  static veloria::Texture& FillAlpha(veloria::Texture& newtex, float alphaZeroToOne);
  /// A new texture of the same size, format, pixels, filter and wrap modes, without mipmaps; then applies.
  static std::shared_ptr<veloria::Texture> Duplicate(const veloria::Texture& tex);
  /// Copies a width × height block whose vertical offsets count from the top edge: block pixel (i, j) is read at
  /// (srcOffsetX + i, srcHeight − 1 − srcOffsetY − j) and written at (dstOffsetX + i, dstHeight − 1 − dstOffsetY − j).
  /// False, reported, with nothing copied when the block does not fit in either texture.
  static bool Blit(veloria::Texture& dst, int dstOffsetX, int dstOffsetY, const veloria::Texture& src, int srcOffsetX,
                   int srcOffsetY, int width, int height);
  /// Sets every pixel.
  static void Fill(veloria::Texture& tex, const glm::vec4& color);
  /// Every channel, alpha included, becomes 1 − channel.
  static void Invert(veloria::Texture& tex);
  /// Blends `src` over `dest` through a mask m (the mask's mean of red, green and blue in luma mode, else its
  /// alpha): where m is not 0, with a = m × contentWriteAlphaMod, colour = a × src + (1 − a) × dest and alpha = 1
  /// (luma mode) or the same blend; then applies. False, reported, when the three sizes differ.
  static bool SetPixelsFromTextureWithAlphaMask(veloria::Texture& dest, const veloria::Texture& src,
                                                const veloria::Texture& alphaMask, float contentWriteAlphaMod,
                                                bool bUseMaskLumaAsAlpha);
  /// Where the source's alpha x is not 0 the destination pixel becomes (x, x, x, x); then applies. False,
  /// reported, when the sizes differ.
  static bool SetColorAndAlphaFromAlphaChannel(veloria::Texture& dest, const veloria::Texture& src);
};

/// The toolkit's BMP encoder.
class Tex2DExtensionBMP {
 public:
  Tex2DExtensionBMP() = delete;

  /// A 32-bit uncompressed BMP file of `tex` (rows bottom-up, blue, green, red, alpha bytes), alpha taken from
  /// `takeAlphaFromThisImage` at the same pixel when given, else from `tex`. Empty, reported, when the alpha
  /// image's size differs from the texture's.
  static std::vector<uint8_t> EncodeToBMP(const veloria::Texture& tex,
                                          const veloria::Texture* takeAlphaFromThisImage = nullptr);
  /// The byte (0 to 255) of a channel: clamped to [0, 1], times 255, rounded to the nearest (halves to even);
  /// a NaN channel gives 0.
  static uint8_t ChannelToByte(float channel);
};

/// Resizing, tiling and cropping of textures through render targets.
class ResizeTool {
 public:
  ResizeTool() = delete;

  /// Draws the texture into a temporary render target of the new size, re-creates the texture at that size
  /// (same format, with or without mipmaps), sets its filter mode, reads the target back into it and applies.
  /// False, reported, with the texture unchanged when the size is invalid or its pixels cannot be read back.
  static bool Resize(veloria::Texture& texture2D, int targetX, int targetY, bool mipmap, veloria::FilterMode filter);
  /// Swaps the texture's left and right halves (a shift by half its width with wrap-around) through a render
  /// target, sets its filter mode and applies. False, reported, with the texture unchanged when its pixels
  /// cannot be read back.
  static bool SetupAsTile(veloria::Texture& texture2D, veloria::FilterMode filter);
  /// The block of `cropRect` (clamped into the texture, origin first, then size; its vertical position counts
  /// from the top edge) in a new RGBA texture, applied. Null, reported, when nothing of the rectangle remains.
  static std::shared_ptr<veloria::Texture> CropTexture(const veloria::Texture& texture, const ZuRect& cropRect);
  /// The largest centred block with the aspect ratio newWidth ÷ newHeight in a new texture, applied. Null,
  /// reported, when either number is not above 0.
  static std::shared_ptr<veloria::Texture> CropTextureToAspectRatio(const veloria::Texture& texture, float newWidth,
                                                                    float newHeight);
};
