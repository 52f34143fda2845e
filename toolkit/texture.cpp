// The texture tools: pixel operations over whole textures, the BMP encoder and the render-target resizing.
#include "toolkit/texture.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "toolkit/record.h"

using namespace veloria;

namespace {

// Pixel edits here mostly follow one path: copy a texture's float pixels into a vector, change
// them there, and write the whole array back in a single call, so a texture is never read
// half-changed. Size and fit checks run before any write, which lets a refused operation log an
// error and leave its textures alone. Resizing and tiling instead draw into a temporary render
// target and read the result back into the same texture. Painting, filling, inverting, mask making
// and block copying leave the final Apply to the caller, while duplicating, blending, cropping and
// resizing do it themselves. No state is kept between calls.
constexpr int kBmpHeaderSize = 54;

// Used only in log messages; a texture 256 wide and 128 high gives "256x128".
std::string SizeText(const Texture& tex) {
  std::string text = std::to_string(tex.Width());
  text.append("x").append(std::to_string(tex.Height()));
  return text;
}

// True when both textures have one size; otherwise reports it for the named operation.
bool SameSize(const Texture& a, const Texture& b, std::string_view operation) {
  // Both sides must match, not just the pixel count: 2x8 and 4x4 each hold 16 pixels, but the
  // loops that share one index across textures would pair up pixels from different positions.
  if (a.Width() == b.Width() && a.Height() == b.Height()) return true;
  std::string message(operation);
  message.append(": the textures differ in size (").append(SizeText(a)).append(" and ").append(SizeText(b));
  message.append("); nothing was changed");
  Log::Error(message);
  return false;
}

// Only logs; the caller still has to return false itself.
void ReportNotReadable(const Texture& tex) {
  std::string message = "Read/Write is not enabled on texture ";
  message.append(tex.name);
  Log::Error(message);
}

// Returns an independent copy, so callers can change it freely while the texture keeps its old
// pixels until SetAllPixels.
std::vector<glm::vec4> AllPixels(const Texture& tex) { return {tex.Pixels().begin(), tex.Pixels().end()}; }

// Expects exactly width times height pixels in the texture's own order, as AllPixels delivers
// them. It does not call Apply, so callers decide when the graphics copy is updated.
void SetAllPixels(Texture& tex, std::span<const glm::vec4> pixels) {
  tex.SetPixels(0, 0, tex.Width(), tex.Height(), pixels);
}

// A rectangle coordinate as a whole number of pixels in [0, limit] (NaN counts as 0).
int ClampToPixels(float value, int limit) {
  // The negated comparison is deliberate: NaN fails every comparison, so it lands here together
  // with zero and negative values.
  if (!(value > 0)) return 0;
  // The limit is tested before the cast because converting a float beyond the int range is
  // undefined. Fractions are cut off: 3.9 with a limit of 10 gives 3, and 12.5 gives 10.
  return value >= static_cast<float>(limit) ? limit : static_cast<int>(value);
}

// A new RGBA texture holding the block of `tex` at (x, y) from the lower-left corner, applied.
std::shared_ptr<Texture> CopyBlock(const Texture& tex, int x, int y, int width, int height) {
  // The copy is RGBA whatever the source's format. The block must already lie inside the source;
  // both cropping functions clamp it before they call this.
  auto copy = std::make_shared<Texture>(width, height, TextureFormat::RGBA, false);
  copy->SetPixels(0, 0, width, height, tex.GetPixels(x, y, width, height));
  copy->Apply();
  return copy;
}

// A channel as a byte: clamped, times 255, rounded to the nearest (halves to even), NaN as 0. Adding 2^23 to a
// value in [0, 255] leaves no bits for a fraction, so the sum is rounded in the current (nearest-even) mode: the
// same result as std::nearbyint without a library call per channel.
inline uint8_t ToByte(float channel) {
  // Written as a negation so that NaN also returns 0 and never reaches the cast below.
  if (!(channel > 0)) return 0;
  // Catches infinity too, and keeps the product below within the 0 to 255 range that the rounding
  // trick needs.
  if (channel >= 1) return 255;
  constexpr float kNoFraction = 8388608.0f;
  // The addition must really happen before the subtraction; a build setting that lets the compiler
  // reorder float arithmetic could cancel the two and leave plain truncation. For 0.5 the product
  // is 127.5, the sum rounds to the even 8388736, and the result is 128.
  const float rounded = (channel * 255.0f + kNoFraction) - kNoFraction;
  return static_cast<uint8_t>(rounded);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Tex2DExtension
// ---------------------------------------------------------------------------------------------------------------

void Tex2DExtension::SetPixelsWithinRadius(Texture& tex, int x, int y, int r, const glm::vec4& color) {
  // The coordinates are widened to 64 bits so that adding the radius and squaring the distances
  // cannot overflow an int. A zero or negative radius leaves the ranges empty or fails the
  // distance test, so nothing is painted.
  const long long cx = x;
  const long long cy = y;
  const long long radius = r;
  const long long left = std::max(0LL, cx - radius);
  const long long right = std::min<long long>(tex.Width(), cx + radius);
  const long long bottom = std::max(0LL, cy - radius);
  const long long top = std::min<long long>(tex.Height(), cy + radius);
  for (long long j = bottom; j < top; ++j) {
    for (long long i = left; i < right; ++i) {
      const long long dx = cx - i;
      const long long dy = cy - j;
      // The strict comparison keeps the disc symmetric even though the ranges include x - r but
      // not x + r: a pixel exactly r away is rejected. Radius 1 paints just the centre, and radius
      // 2 paints a 3x3 block, since its corners have 1 + 1 = 2 < 4.
      if (dx * dx + dy * dy < radius * radius) tex.SetPixel(static_cast<int>(i), static_cast<int>(j), color);
    }
  }
}

// The flag is reset first, so a value left from an earlier call does not matter. The mask is
// returned without Apply.
std::shared_ptr<Texture> Tex2DExtension::GetAlphaMask(const Texture& tex, bool& bAlphaWasUsed) {
  bAlphaWasUsed = false;
  std::vector<glm::vec4> pixels = AllPixels(tex);
  for (glm::vec4& p : pixels) {
    const bool used = p.a > 0.01f;
    bAlphaWasUsed = bAlphaWasUsed || used;
    // Small alphas are flattened to exactly 0, so 0.005 becomes 0 while 0.3 stays 0.3. The
    // source's colour is dropped in both cases.
    p = glm::vec4(1, 1, 1, used ? p.a : 0.0f);
  }
  auto mask = std::make_shared<Texture>(tex.Width(), tex.Height(), TextureFormat::RGBA, false);
  SetAllPixels(*mask, pixels);
  return mask;
}

std::shared_ptr<Texture> Tex2DExtension::ConvertTextureToBlackAndWhiteRGBMask(const Texture& tex) {
  std::vector<glm::vec4> pixels = AllPixels(tex);
  // The threshold is strict and there are no grey steps: alpha 0.1f itself turns black, anything
  // above it white. Alpha is written as 1 in both cases.
  for (glm::vec4& p : pixels) p = p.a > 0.1f ? glm::vec4(1) : glm::vec4(0, 0, 0, 1);
  auto mask = std::make_shared<Texture>(tex.Width(), tex.Height(), TextureFormat::RGB, false);
  SetAllPixels(*mask, pixels);
  return mask;
}

// The value is stored as given, without clamping. The caller must call Apply; the returned
// reference is the argument itself and allows chaining.
Texture& Tex2DExtension::FillAlpha(Texture& newtex, float alphaZeroToOne) {
  std::vector<glm::vec4> pixels = AllPixels(newtex);
  for (glm::vec4& p : pixels) p.a = alphaZeroToOne;
  SetAllPixels(newtex, pixels);
  return newtex;
}

std::shared_ptr<Texture> Tex2DExtension::Duplicate(const Texture& tex) {
  auto copy = std::make_shared<Texture>(tex.Width(), tex.Height(), tex.Format(), false);
  copy->filterMode = tex.filterMode;
  copy->wrapMode = tex.wrapMode;
  // The source's pixels can be passed directly, without the usual working copy, because they go
  // into a different texture.
  SetAllPixels(*copy, tex.Pixels());
  copy->Apply();
  return copy;
}

bool Tex2DExtension::Blit(Texture& dst, int dstOffsetX, int dstOffsetY, const Texture& src, int srcOffsetX,
                          int srcOffsetY, int width, int height) {
  // With offsets from the top, the block's bottom row in lower-left coordinates is height − offset − blockHeight.
  const long long srcBottom = static_cast<long long>(src.Height()) - srcOffsetY - height;
  // For example, a 3-row block at offset 2 from the top of a 10-row texture starts at row 10 - 2 -
  // 3 = 5 and covers rows 5 to 7. The arithmetic is 64-bit so that extreme offsets cannot wrap
  // round and appear to fit.
  const long long dstBottom = static_cast<long long>(dst.Height()) - dstOffsetY - height;
  // The order matters: with sizes and offsets known to be non-negative, a bottom row that is at
  // least 0 is also no larger than the texture's height, so the narrowing casts that follow lose
  // nothing.
  const bool fits = width >= 0 && height >= 0 && srcOffsetY >= 0 && dstOffsetY >= 0 && srcBottom >= 0 &&
                    dstBottom >= 0 && src.ContainsBlock(srcOffsetX, static_cast<int>(srcBottom), width, height) &&
                    dst.ContainsBlock(dstOffsetX, static_cast<int>(dstBottom), width, height);
  if (!fits) {
    std::string message = "Tex2DExtension.Blit: a ";
    message.append(std::to_string(width)).append("x").append(std::to_string(height)).append(" block from (");
    message.append(std::to_string(srcOffsetX)).append(", ").append(std::to_string(srcOffsetY)).append(") of a ");
    message.append(SizeText(src)).append(" texture to (").append(std::to_string(dstOffsetX)).append(", ");
    message.append(std::to_string(dstOffsetY)).append(") of a ").append(SizeText(dst));
    message.append(" texture does not fit; nothing was copied");
    Log::Error(message);
    return false;
  }
  // Read the whole block before writing, so that a copy within one texture sees the pixels as they were.
  const std::vector<glm::vec4> block = src.GetPixels(srcOffsetX, static_cast<int>(srcBottom), width, height);
  dst.SetPixels(dstOffsetX, static_cast<int>(dstBottom), width, height, block);
  return true;
}

// Replaces alpha along with the colour and does not apply.
void Tex2DExtension::Fill(Texture& tex, const glm::vec4& color) {
  const std::vector<glm::vec4> pixels(tex.Pixels().size(), color);
  SetAllPixels(tex, pixels);
}

void Tex2DExtension::Invert(Texture& tex) {
  std::vector<glm::vec4> pixels = AllPixels(tex);
  // Alpha is inverted as well, so an opaque pixel turns fully transparent. Nothing is clamped: a
  // channel of 1.5 becomes -0.5.
  for (glm::vec4& p : pixels) p = glm::vec4(1) - p;
  SetAllPixels(tex, pixels);
}

bool Tex2DExtension::SetPixelsFromTextureWithAlphaMask(Texture& dest, const Texture& src, const Texture& alphaMask,
                                                       float contentWriteAlphaMod, bool bUseMaskLumaAsAlpha) {
  constexpr std::string_view kName = "Tex2DExtension.SetPixelsFromTextureWithAlphaMask";
  // Both comparisons are against the destination, so the loop can use one index for all three
  // pixel arrays.
  if (!SameSize(dest, src, kName) || !SameSize(dest, alphaMask, kName)) return false;
  std::vector<glm::vec4> pixels = AllPixels(dest);
  const std::span<const glm::vec4> from = src.Pixels();
  const std::span<const glm::vec4> mask = alphaMask.Pixels();
  for (size_t n = 0; n < pixels.size(); ++n) {
    const glm::vec4& m4 = mask[n];
    const float m = bUseMaskLumaAsAlpha ? (m4.r + m4.g + m4.b) / 3.0f : m4.a;
    // Skipping keeps the pixel exactly as it was. This matters in luma mode, where going on would
    // force its alpha to 1 even though no colour is blended in.
    if (m == 0) continue;
    // The weight is not clamped. A mask of 0.5 with a modifier of 0.5 gives 0.25, so a source
    // channel of 1 over a destination of 0 becomes 0.25; a weight above 1 overshoots the source.
    const float a = m * contentWriteAlphaMod;
    const glm::vec4 blended = a * from[n] + (1 - a) * pixels[n];
    pixels[n] = glm::vec4(glm::vec3(blended), bUseMaskLumaAsAlpha ? 1.0f : blended.a);
  }
  SetAllPixels(dest, pixels);
  dest.Apply();
  return true;
}

bool Tex2DExtension::SetColorAndAlphaFromAlphaChannel(Texture& dest, const Texture& src) {
  if (!SameSize(dest, src, "Tex2DExtension.SetColorAndAlphaFromAlphaChannel")) return false;
  std::vector<glm::vec4> pixels = AllPixels(dest);
  const std::span<const glm::vec4> from = src.Pixels();
  for (size_t n = 0; n < pixels.size(); ++n) {
    const float x = from[n].a;
    // The source's colour is ignored: alpha 0.5 gives (0.5, 0.5, 0.5, 0.5), and alpha 0 leaves the
    // old destination pixel in place.
    if (x != 0) pixels[n] = glm::vec4(x);
  }
  SetAllPixels(dest, pixels);
  dest.Apply();
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Tex2DExtensionBMP
// ---------------------------------------------------------------------------------------------------------------

uint8_t Tex2DExtensionBMP::ChannelToByte(float channel) { return ToByte(channel); }

std::vector<uint8_t> Tex2DExtensionBMP::EncodeToBMP(const Texture& tex, const Texture* takeAlphaFromThisImage) {
  if (takeAlphaFromThisImage && !SameSize(tex, *takeAlphaFromThisImage, "Tex2DExtensionBMP.EncodeToBMP")) return {};
  const uint32_t pixelBytes = static_cast<uint32_t>(tex.Width()) * static_cast<uint32_t>(tex.Height()) * 4;
  // Zero-filling matters, because the header fields not written below rely on it. A 2x2 texture
  // needs 54 + 16 = 70 bytes.
  std::vector<uint8_t> bytes(kBmpHeaderSize + static_cast<size_t>(pixelBytes), 0);
  const std::span<uint8_t> buffer(bytes);
  // Each call writes at this position and moves it forward, so the order of the calls is the
  // layout of the header.
  int index = 0;
  ZuBinary::SerializeUInt8('B', buffer, index);
  ZuBinary::SerializeUInt8('M', buffer, index);
  ZuBinary::SerializeUInt32(pixelBytes + kBmpHeaderSize, buffer, index);
  ZuBinary::SerializeUInt32(0, buffer, index);
  ZuBinary::SerializeUInt32(kBmpHeaderSize, buffer, index);
  ZuBinary::SerializeUInt32(40, buffer, index);
  ZuBinary::SerializeInt32(tex.Width(), buffer, index);
  // A positive height marks the rows as stored bottom-up, which is why the pixels can be written
  // without flipping.
  ZuBinary::SerializeInt32(tex.Height(), buffer, index);
  ZuBinary::SerializeUInt16(1, buffer, index);
  // At 32 bits a pixel, each row is already a multiple of four bytes, so the loop below needs no
  // row padding.
  ZuBinary::SerializeUInt16(32, buffer, index);
  // Compression, image size, resolutions and colour counts stay 0.

  // Rows bottom-up, left to right: the texture's own pixel order. Each pixel is Color32ToUInt's number in
  // little-endian order (blue, green, red, alpha), stored byte by byte so that the loop stays free of calls.
  const std::span<const glm::vec4> pixels = tex.Pixels();
  // Without a separate alpha image both spans view the same pixels, so the loop needs no branch
  // for the two cases.
  const std::span<const glm::vec4> alpha = takeAlphaFromThisImage ? takeAlphaFromThisImage->Pixels() : pixels;
  uint8_t* out = bytes.data() + kBmpHeaderSize;
  for (size_t n = 0; n < pixels.size(); ++n, out += 4) {
    const glm::vec4& p = pixels[n];
    out[0] = ToByte(p.b);
    out[1] = ToByte(p.g);
    out[2] = ToByte(p.r);
    out[3] = ToByte(alpha[n].a);
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------------------------------
// ResizeTool
// ---------------------------------------------------------------------------------------------------------------

bool ResizeTool::Resize(Texture& texture2D, int targetX, int targetY, bool mipmap, FilterMode filter) {
  // The target is requested first, so a size it refuses is reported before the texture is touched.
  TemporaryRenderTarget target = RenderTarget::GetTemporary(targetX, targetY);
  if (!target) {
    std::string message = "ResizeTool.Resize: cannot resize texture ";
    message.append(texture2D.name).append(" to ").append(std::to_string(targetX)).append("x");
    message.append(std::to_string(targetY)).append("; it keeps its size");
    Log::Error(message);
    return false;
  }
  // The drawing must come before Reinitialize: from then on the target holds the picture that is
  // read back.
  target->Draw(texture2D);
  // Checked before the texture is re-created, so that a texture that cannot take the pixels back keeps its own.
  if (!texture2D.IsReadable()) {
    ReportNotReadable(texture2D);
    return false;
  }
  texture2D.Reinitialize(targetX, targetY, texture2D.Format(), mipmap);
  texture2D.filterMode = filter;
  target->ReadPixels(0, 0, targetX, targetY, texture2D, 0, 0);
  texture2D.Apply();
  return true;
}

bool ResizeTool::SetupAsTile(Texture& texture2D, FilterMode filter) {
  TemporaryRenderTarget target = RenderTarget::GetTemporary(texture2D.Width(), texture2D.Height());
  // Shifting the horizontal coordinate by half a width with repeat makes the old edges meet in the
  // middle. In an 8-pixel-wide texture, column 0 receives old column 4 and column 4 receives old
  // column 0.
  target->Draw(texture2D, glm::vec2(1), glm::vec2(0.5f, 0), WrapMode::Repeat);
  if (!texture2D.IsReadable()) {
    ReportNotReadable(texture2D);
    return false;
  }
  // Set only after the readability check, so a refused texture keeps its filter mode as well as
  // its pixels.
  texture2D.filterMode = filter;
  target->ReadPixels(0, 0, texture2D.Width(), texture2D.Height(), texture2D, 0, 0);
  texture2D.Apply();
  return true;
}

std::shared_ptr<Texture> ResizeTool::CropTexture(const Texture& texture, const ZuRect& cropRect) {
  const int x = ClampToPixels(cropRect.x, texture.Width());
  const int top = ClampToPixels(cropRect.y, texture.Height());
  // The limit is the space left beyond the clamped origin: x = 80 and width 50 in a texture 100
  // wide gives 20. A negative x moves to 0 without shortening the width.
  const int width = ClampToPixels(cropRect.width, texture.Width() - x);
  const int height = ClampToPixels(cropRect.height, texture.Height() - top);
  if (width == 0 || height == 0) {
    std::string message = "ResizeTool.CropTexture: the rectangle leaves nothing of the ";
    message.append(SizeText(texture)).append(" texture ").append(texture.name);
    Log::Error(message);
    return nullptr;
  }
  // Converts the distance from the top into a lower-left row: height 64, top 10 and block height
  // 20 start at row 34.
  return CopyBlock(texture, x, texture.Height() - top - height, width, height);
}

std::shared_ptr<Texture> ResizeTool::CropTextureToAspectRatio(const Texture& texture, float newWidth, float newHeight) {
  // The negated comparisons reject NaN, and the finite checks keep infinity out of the division.
  if (!(newWidth > 0) || !(newHeight > 0) || !std::isfinite(newWidth) || !std::isfinite(newHeight)) {
    std::string message = "ResizeTool.CropTextureToAspectRatio: no aspect ratio in ";
    message.append(std::to_string(newWidth)).append(" : ").append(std::to_string(newHeight));
    Log::Error(message);
    return nullptr;
  }
  const double ratio = static_cast<double>(newWidth) / static_cast<double>(newHeight);
  const double ownRatio = static_cast<double>(texture.Width()) / static_cast<double>(texture.Height());
  int x = 0;
  int y = 0;
  int width = texture.Width();
  int height = texture.Height();
  // A narrower target ratio keeps the full height and trims the sides; otherwise the full width is
  // kept and rows are trimmed. Cropping 200x100 to 1:1 compares 1 with 2 and gives width 100 at x
  // = 50.
  if (ratio < ownRatio) {
    // The lower bound of 1 keeps an extreme ratio from truncating to an empty block.
    width = static_cast<int>(std::clamp(ratio * texture.Height(), 1.0, static_cast<double>(texture.Width())));
    x = (texture.Width() - width) / 2;
  } else {
    height = static_cast<int>(std::clamp(texture.Width() / ratio, 1.0, static_cast<double>(texture.Height())));
    // Integer halving puts an odd spare row above the block: 101 rows cut to 100 start at y = 0.
    y = (texture.Height() - height) / 2;
  }
  return CopyBlock(texture, x, y, width, height);
}
