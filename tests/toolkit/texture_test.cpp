// The texture tools on small textures with hand-computed pixels: the disc, the masks, fill and invert, the block
// copy with offsets from the top, the blends, the BMP encoder (read back by the platform's image reader, a
// different decoder), resizing and tiling through render targets, and the crops; refusals leave textures alone.
#include "toolkit/texture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/media/image.h"

using namespace veloria;

namespace {

namespace fs = std::filesystem;

// Errors written to the engine log while it lives.
struct ErrorCapture {
  // Only texts at Error level are kept, so a test can assert that one refusal logs exactly one
  // message.
  std::vector<std::string> errors;
  LogSubscription subscription;
  ErrorCapture() {
    Log::SetEchoToStderr(false);
    // The callback captures this, so it appends to the object that subscribed. Keep an
    // ErrorCapture where it was constructed: a copy would share the subscription handle while the
    // callback still wrote to the first object's vector.
    subscription = Log::Subscribe([this](const LogEntry& e) {
      if (e.level == LogLevel::Error) errors.push_back(e.text);
    });
  }
  // Unsubscribing here ends the callback before errors is destroyed, because the destructor body
  // runs ahead of member destruction.
  ~ErrorCapture() { Log::Unsubscribe(subscription); }
};

// A texture whose pixel (x, y) is (x / 10, y / 10, 0.5, 1 − (x + y) / 20).
Texture Ramp(int width, int height) {
  // Red depends only on x and green only on y, so a shifted, flipped or transposed copy shows up
  // as a wrong value. Pixel (2, 1), for instance, is (0.2, 0.1, 0.5, 0.85). Nothing is applied
  // here; a test that draws from the texture calls Apply itself.
  Texture tex(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) tex.SetPixel(x, y, glm::vec4(x / 10.0f, y / 10.0f, 0.5f, 1 - (x + y) / 20.0f));
  return tex;
}

// Copies the pixels into a vector, which compares with == and keeps its values when the texture
// changes later.
std::vector<glm::vec4> PixelsOf(const Texture& tex) { return {tex.Pixels().begin(), tex.Pixels().end()}; }

// The tolerance is absolute and per channel, for results that went through blending or filtering.
// Plain copies and exactly representable values are compared with EXPECT_EQ instead.
void ExpectNear(const glm::vec4& actual, const glm::vec4& expected, const std::string& where = "") {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], 1e-6f) << where << " channel " << c;
}

// A pixel is painted when its squared distance from the centre is strictly below r². The sign of r
// has to be considered before squaring: -3 would otherwise give 9 and paint most of the texture,
// while the table expects nothing.
TEST(Tex2DExtensionTest, SetPixelsWithinRadiusPaintsTheOpenDisc) {
  const glm::vec4 ink(1, 0, 0, 1);
  struct Case {
    int x, y, r;
    std::vector<std::pair<int, int>> painted;
  } cases[] = {
      {2, 2, 0, {}},
      {2, 2, 1, {{2, 2}}},
      {2, 2, -3, {}},
      // r = 2: the pixels at a squared distance below 4 (the centre, its four neighbours and the diagonals;
      // (0, 2) and (2, 0) lie at exactly 4).
      {2, 2, 2, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
      {0, 0, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // cut at the lower-left corner
      {4, 4, 1, {}},                                // centre beyond the edge: [3, 5) ∩ [0, 4), distance ≥ 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " r " << c.r);
    // A new texture starts with every channel at 0, so a pixel painted outside the disc differs
    // from vec4(0).
    Texture tex(4, 4);
    Tex2DExtension::SetPixelsWithinRadius(tex, c.x, c.y, c.r, ink);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool expected = std::find(c.painted.begin(), c.painted.end(), std::pair{x, y}) != c.painted.end();
        EXPECT_EQ(tex.GetPixel(x, y), expected ? ink : glm::vec4(0)) << x << "," << y;
      }
  }
  Texture tex(3, 3);
  // With this radius both 1 + r and r * r exceed the range of int, so the bounds and the distance
  // test have to avoid plain int arithmetic. The disc covers the whole texture and all nine pixels
  // are painted.
  Tex2DExtension::SetPixelsWithinRadius(tex, 1, 1, std::numeric_limits<int>::max(), ink);  // no overflow
  for (const glm::vec4& p : tex.Pixels()) EXPECT_EQ(p, ink);
}

TEST(Tex2DExtensionTest, MasksFromAlpha) {
  Texture tex(4, 1);
  // The values lie on both sides of two cutoffs. GetAlphaMask drops 0.01 and keeps 0.05; the black
  // and white mask turns 0.05 black and 0.8 white.
  const float alphas[] = {0, 0.01f, 0.05f, 0.8f};
  for (int x = 0; x < 4; ++x) tex.SetPixel(x, 0, glm::vec4(0.3f, 0.6f, 0.9f, alphas[x]));

  // The flag starts at the opposite of the expected answer, here and in the faint case below, so
  // the call must write it in both outcomes.
  bool used = false;
  std::shared_ptr<Texture> mask = Tex2DExtension::GetAlphaMask(tex, used);
  EXPECT_TRUE(used);
  EXPECT_EQ(mask->Format(), TextureFormat::RGBA);
  const float maskAlpha[] = {0, 0, 0.05f, 0.8f};
  // The mask is white everywhere and the source colour is discarded; only alpha carries
  // information, and it is kept at its own value rather than raised to 1.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(mask->GetPixel(x, 0), glm::vec4(1, 1, 1, maskAlpha[x])) << x;

  // Pixel (0, 0) keeps its initial alpha of 0 and the other has 0.01, which the mask drops, so no
  // pixel counts as used.
  Texture faint(2, 1);
  faint.SetPixel(1, 0, glm::vec4(1, 1, 1, 0.01f));
  used = true;
  Tex2DExtension::GetAlphaMask(faint, used);
  EXPECT_FALSE(used);

  std::shared_ptr<Texture> bw = Tex2DExtension::ConvertTextureToBlackAndWhiteRGBMask(tex);
  EXPECT_EQ(bw->Format(), TextureFormat::RGB);
  // Black has alpha 1 because the mask is an RGB texture, whose pixels read back as opaque.
  const glm::vec4 black(0, 0, 0, 1), white(1);
  const glm::vec4 expected[] = {black, black, black, white};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bw->GetPixel(x, 0), expected[x]) << x;
}

TEST(Tex2DExtensionTest, FillFillAlphaAndInvert) {
  Texture tex(2, 2);
  Tex2DExtension::Fill(tex, glm::vec4(0.25f, 0.5f, 0.75f, 1));
  // FillAlpha returns a reference to the texture it was given, so calls can be chained. It
  // replaces alpha and leaves the colour from Fill.
  EXPECT_EQ(&Tex2DExtension::FillAlpha(tex, 0.125f), &tex);
  // Invert takes 1 - v in all four channels, alpha included: 0.125 becomes 0.875. The inputs are
  // binary fractions, so exact comparison holds.
  Tex2DExtension::Invert(tex);
  for (const glm::vec4& p : tex.Pixels()) EXPECT_EQ(p, glm::vec4(0.75f, 0.5f, 0.25f, 0.875f));
  EXPECT_EQ(tex.GraphicsPixels()[0], glm::vec4(0));  // none of these applies
}

TEST(Tex2DExtensionTest, DuplicateCopiesEverythingButMipmapsAndApplies) {
  Texture tex = Ramp(3, 2);
  // The second source has mipmaps and another format, so the checks below show that the format is
  // carried over while mipmaps are dropped.
  Texture rgbMipmapped(2, 2, TextureFormat::RGB, true);
  rgbMipmapped.filterMode = FilterMode::Point;
  rgbMipmapped.wrapMode = WrapMode::Clamp;
  rgbMipmapped.SetPixel(1, 0, glm::vec4(0.5f, 0.25f, 1, 1));
  for (const Texture* source : {&tex, &rgbMipmapped}) {
    std::shared_ptr<Texture> copy = Tex2DExtension::Duplicate(*source);
    EXPECT_EQ(copy->Width(), source->Width());
    EXPECT_EQ(copy->Height(), source->Height());
    EXPECT_EQ(copy->Format(), source->Format());
    EXPECT_FALSE(copy->HasMipmaps());
    EXPECT_EQ(copy->filterMode, source->filterMode);
    EXPECT_EQ(copy->wrapMode, source->wrapMode);
    EXPECT_EQ(PixelsOf(*copy), PixelsOf(*source));
    // Neither source was applied, so the copy's graphics pixels can match the source's pixels only
    // if Duplicate applies the copy.
    EXPECT_EQ(std::vector<glm::vec4>(copy->GraphicsPixels().begin(), copy->GraphicsPixels().end()), PixelsOf(*source));
  }
}

TEST(Tex2DExtensionTest, BlitCountsVerticalOffsetsFromTheTop) {
  const Texture src = Ramp(4, 3);
  Texture dst(5, 4);
  ErrorCapture log;
  // A 2 × 2 block one pixel in and one down from the top of src, to the top-left corner of dst.
  ASSERT_TRUE(Tex2DExtension::Blit(dst, 0, 0, src, 1, 1, 2, 2));
  // Block row j = 0 is read at src row 3 − 1 − 1 − 0 = 1 and written at dst row 4 − 1 − 0 − 0 = 3.
  EXPECT_EQ(dst.GetPixel(0, 3), src.GetPixel(1, 1));
  EXPECT_EQ(dst.GetPixel(1, 3), src.GetPixel(2, 1));
  // For block row j = 1 the source row is 3 - 1 - 1 - 1 = 0 and the destination row is 4 - 1 - 0 -
  // 1 = 2: going down the block lowers y in both textures.
  EXPECT_EQ(dst.GetPixel(0, 2), src.GetPixel(1, 0));
  EXPECT_EQ(dst.GetPixel(1, 2), src.GetPixel(2, 0));
  // Each nonzero pixel adds 1. Every Ramp pixel has blue 0.5, so a stray copy cannot pass for an
  // untouched pixel, and the total must be 2 × 2 = 4.
  int painted = 0;
  for (const glm::vec4& p : dst.Pixels()) painted += p != glm::vec4(0);
  EXPECT_EQ(painted, 4);
  EXPECT_TRUE(log.errors.empty());

  // Within one texture the block is read whole before it is written.
  Texture self = Ramp(3, 1);
  // The source covers columns 0 and 1 and the destination columns 1 and 2. Copying pixel by pixel
  // from the left would overwrite column 1 before reading it and leave pixel 0 in both places.
  ASSERT_TRUE(Tex2DExtension::Blit(self, 1, 0, self, 0, 0, 2, 1));
  // A fresh Ramp supplies the expected values because self has been overwritten.
  EXPECT_EQ(self.GetPixel(1, 0), Ramp(3, 1).GetPixel(0, 0));
  EXPECT_EQ(self.GetPixel(2, 0), Ramp(3, 1).GetPixel(1, 0));
}

TEST(Tex2DExtensionTest, BlitRefusesBlocksThatDoNotFit) {
  const Texture src = Ramp(4, 3);
  struct Case {
    int dstX, dstY, srcX, srcY, width, height;
  } cases[] = {
      {0, 0, 3, 0, 2, 1},   // past the right of src
      {0, 0, 0, 2, 1, 2},   // past the bottom of src
      {0, 0, -1, 0, 1, 1},  // left of src
      {0, -1, 0, 0, 1, 1},  // above dst
      {4, 0, 0, 0, 2, 1},   // past the right of dst
      {0, 3, 0, 0, 1, 2},   // past the bottom of dst
      {0, 0, 0, 0, -1, 1},
      {0, 0, 0, 0, 5, 1},   // wider than src
  };
  // Source and destination are checked separately: a width of 5 fits dst but not src, which is 4
  // wide. A block that fits only partly is refused whole instead of being clipped.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dstX << "," << c.dstY << " from " << c.srcX << "," << c.srcY << " "
                                    << c.width << "x" << c.height);
    Texture dst(5, 4);
    // The capture is created anew for each case, so the count starts at zero and must reach
    // exactly one.
    ErrorCapture log;
    EXPECT_FALSE(Tex2DExtension::Blit(dst, c.dstX, c.dstY, src, c.srcX, c.srcY, c.width, c.height));
    for (const glm::vec4& p : dst.Pixels()) EXPECT_EQ(p, glm::vec4(0));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("does not fit; nothing was copied"), std::string::npos) << log.errors[0];
  }
}

TEST(Tex2DExtensionTest, SetPixelsFromTextureWithAlphaMaskBlends) {
  Texture dest(3, 1), src(3, 1), mask(3, 1);
  Tex2DExtension::Fill(dest, glm::vec4(0, 0, 0, 0.5f));
  Tex2DExtension::Fill(src, glm::vec4(1, 0.5f, 0.25f, 1));
  mask.SetPixel(0, 0, glm::vec4(0.3f, 0.6f, 0.9f, 0));  // luma 0.6, alpha 0
  mask.SetPixel(1, 0, glm::vec4(0, 0, 0, 0.5f));        // luma 0, alpha 0.5
  mask.SetPixel(2, 0, glm::vec4(1, 1, 1, 1));

  // Each mode works on its own copy of dest, so the second blend does not start from the result of
  // the first.
  Texture alphaMode = dest;
  ASSERT_TRUE(Tex2DExtension::SetPixelsFromTextureWithAlphaMask(alphaMode, src, mask, 0.5f, false));
  // m = alpha: 0 (untouched), 0.5 (a = 0.25), 1 (a = 0.5).
  ExpectNear(alphaMode.GetPixel(0, 0), glm::vec4(0, 0, 0, 0.5f), "alpha mode 0");
  // The weight is a = m × opacity = 0.5 × 0.5 = 0.25, and all four channels move from dest towards
  // src by it: red 0 + 1 × 0.25, alpha 0.5 + (1 - 0.5) × 0.25 = 0.625.
  ExpectNear(alphaMode.GetPixel(1, 0), glm::vec4(0.25f, 0.125f, 0.0625f, 0.625f), "alpha mode 1");
  ExpectNear(alphaMode.GetPixel(2, 0), glm::vec4(0.5f, 0.25f, 0.125f, 0.75f), "alpha mode 2");
  EXPECT_EQ(alphaMode.GraphicsPixels()[2], alphaMode.GetPixel(2, 0));  // applied

  Texture lumaMode = dest;
  ASSERT_TRUE(Tex2DExtension::SetPixelsFromTextureWithAlphaMask(lumaMode, src, mask, 0.5f, true));
  // m = luma: 0.6 (a = 0.3), 0 (untouched), 1 (a = 0.5); alpha becomes 1 where written.
  ExpectNear(lumaMode.GetPixel(0, 0), glm::vec4(0.3f, 0.15f, 0.075f, 1), "luma mode 0");
  // A mask value of 0 skips the pixel altogether, so its alpha stays 0.5 and is not set to 1 as in
  // the written pixels.
  ExpectNear(lumaMode.GetPixel(1, 0), glm::vec4(0, 0, 0, 0.5f), "luma mode 1");
  ExpectNear(lumaMode.GetPixel(2, 0), glm::vec4(0.5f, 0.25f, 0.125f, 1), "luma mode 2");
}

TEST(Tex2DExtensionTest, SetColorAndAlphaFromAlphaChannelCopiesAlphaEverywhere) {
  Texture dest(3, 1), src(3, 1);
  Tex2DExtension::Fill(dest, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
  // White with alpha 0 must leave dest alone, which shows that alpha decides and that the source
  // colour is ignored.
  src.SetPixel(0, 0, glm::vec4(1, 1, 1, 0));
  src.SetPixel(1, 0, glm::vec4(0, 0, 0, 0.25f));
  src.SetPixel(2, 0, glm::vec4(0.5f, 0.5f, 0.5f, 1));
  ASSERT_TRUE(Tex2DExtension::SetColorAndAlphaFromAlphaChannel(dest, src));
  EXPECT_EQ(dest.GetPixel(0, 0), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
  // The source alpha goes into all four channels, replacing the old colour and alpha without
  // blending.
  EXPECT_EQ(dest.GetPixel(1, 0), glm::vec4(0.25f));
  EXPECT_EQ(dest.GetPixel(2, 0), glm::vec4(1));
  EXPECT_EQ(dest.GraphicsPixels()[1], glm::vec4(0.25f));
}

TEST(Tex2DExtensionTest, BlendsRefuseTexturesOfOtherSizes) {
  const Texture dest0(3, 2);
  const Texture small(2, 2), tall(3, 3), same(3, 2);
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers and calls with
    // different parameters can share one table.
    bool (*call)(Texture& dest, const Texture& a, const Texture& b);
    const Texture* a;
    const Texture* b;
  } cases[] = {
      {"mask blend, src smaller",
       [](Texture& d, const Texture& a, const Texture& b) {
         return Tex2DExtension::SetPixelsFromTextureWithAlphaMask(d, a, b, 1, false);
       },
       &small, &same},
      {"mask blend, mask taller",
       [](Texture& d, const Texture& a, const Texture& b) {
         return Tex2DExtension::SetPixelsFromTextureWithAlphaMask(d, a, b, 1, true);
       },
       &same, &tall},
      {"alpha copy", [](Texture& d, const Texture& a, const Texture&) {
         return Tex2DExtension::SetColorAndAlphaFromAlphaChannel(d, a);
       },
       &tall, &same},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own copy, filled with 0.5 so that any write by a refused call is visible.
    Texture dest = dest0;
    Tex2DExtension::Fill(dest, glm::vec4(0.5f));
    ErrorCapture log;
    EXPECT_FALSE(c.call(dest, *c.a, *c.b));
    for (const glm::vec4& p : dest.Pixels()) EXPECT_EQ(p, glm::vec4(0.5f));
    // Fill does not apply, so a count of 0 means that the refused call did not apply either.
    EXPECT_EQ(dest.ApplyCount(), 0u);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("differ in size"), std::string::npos) << log.errors[0];
  }
}

// --- BMP ---------------------------------------------------------------------------------------------------------

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // Reads four bytes with the lowest first, the byte order of BMP fields, whatever the order of
  // the host. Each byte is widened before the shift so that << 24 works on an unsigned 32-bit
  // value. The index is unchecked: at + 3 must lie inside b.
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Gives each test its own temporary directory, so files from parallel or repeated runs do not
// collide.
class BmpTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "veloria-bmp-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer. m_root is set
    // only after it succeeds, which keeps TearDown from removing a path that was never created.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override { fs::remove_all(m_root); }

  DecodedImage WriteAndRead(const std::vector<uint8_t>& bytes) {
    const fs::path path = m_root / "t.bmp";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before ReadImage opens it. Binary mode prevents newline translation of pixel
    // bytes.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    DecodedImage image;
    std::string error;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is recorded
    // and the image is still returned. Callers therefore assert its dimensions or size before
    // indexing.
    EXPECT_TRUE(ReadImage(path, image, &error)) << error;
    return image;
  }
  fs::path m_root;
};

TEST_F(BmpTest, OneOpaqueRedPixel) {
  Texture tex(1, 1);
  tex.SetPixel(0, 0, glm::vec4(1, 0, 0, 1));
  const std::vector<uint8_t> bytes = Tex2DExtensionBMP::EncodeToBMP(tex);
  // The size field is 14 + 40 header bytes plus 4 for the pixel, 58 in all, and the pixel data
  // begins at 54. Pixels are stored blue, green, red, alpha, so opaque red ends in FF FF.
  const std::vector<uint8_t> expected = {
      'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                                     // file header
      40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // information header
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                        //
      0x00, 0x00, 0xFF, 0xFF};
  EXPECT_EQ(bytes, expected);
}

TEST_F(BmpTest, EveryPixelReadsBackThroughAnIndependentDecoder) {
  // 5 × 3 with distinct pixels; alpha is never all zero (a decoder may then treat the file as opaque).
  const int width = 5, height = 3;
  // Unequal sides make swapped axes visible. Alpha falls from 1 at (0, 0) to 0.1 at (4, 2).
  Texture tex(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      tex.SetPixel(x, y, glm::vec4(x / 4.0f, y / 2.0f, (x + y) / 6.0f, 1 - x * 0.2f - y * 0.05f));
  const std::vector<uint8_t> bytes = Tex2DExtensionBMP::EncodeToBMP(tex);
  ASSERT_EQ(bytes.size(), size_t(width * height * 4 + 54));
  EXPECT_EQ(U32(bytes, 2), uint32_t(bytes.size()));
  EXPECT_EQ(U32(bytes, 18), uint32_t(width));
  // A positive height in a BMP means that the bottom row is stored first, the same order as the
  // texture's own rows.
  EXPECT_EQ(U32(bytes, 22), uint32_t(height));

  const DecodedImage image = WriteAndRead(bytes);
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const glm::vec4 p = tex.GetPixel(x, y);
      // For (1, 0) this gives row 2 and byte (2 × 5 + 1) × 4 = 44.
      const size_t at = (size_t(height - 1 - y) * width + size_t(x)) * 4;  // the decoder gives the top row first
      // nearbyint rounds halves to even in the default rounding mode, as the encoder does; 0.5 ×
      // 255 = 127.5 gives 128 on both sides.
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(image.rgba[at + size_t(c)], uint8_t(std::nearbyint(p[c] * 255))) << x << "," << y << " ch " << c;
    }
  }
}

TEST_F(BmpTest, AlphaComesFromTheOtherImageWhenGiven) {
  Texture tex(2, 2), alpha(2, 2);
  Tex2DExtension::Fill(tex, glm::vec4(0.2f, 0.4f, 0.6f, 1));
  // n counts from the bottom row: 0 is (0, 0) and 3 is (1, 1). The alphas differ from tex's own
  // alpha of 1, so using the wrong source would show.
  for (int n = 0; n < 4; ++n) alpha.SetPixel(n % 2, n / 2, glm::vec4(1, 1, 1, n / 4.0f));
  const DecodedImage image = WriteAndRead(Tex2DExtensionBMP::EncodeToBMP(tex, &alpha));
  ASSERT_EQ(image.rgba.size(), 16u);
  // Top row first: pixels (0, 1), (1, 1), then (0, 0), (1, 0); alpha n / 4 → 0, 64 (63.75), 128 (127.5), 191 (191.25).
  const uint8_t expectedAlpha[] = {128, 191, 0, 64};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(image.rgba[size_t(n) * 4 + 0], 51);
    EXPECT_EQ(image.rgba[size_t(n) * 4 + 1], 102);
    EXPECT_EQ(image.rgba[size_t(n) * 4 + 2], 153);
    EXPECT_EQ(image.rgba[size_t(n) * 4 + 3], expectedAlpha[n]) << n;
  }

  ErrorCapture log;
  const Texture other(3, 2);
  // A refusal yields no bytes at all, not a header without pixels.
  EXPECT_TRUE(Tex2DExtensionBMP::EncodeToBMP(tex, &other).empty());
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_NE(log.errors[0].find("differ in size"), std::string::npos);
}

// The float channel whose single-precision product with 255 is exactly `product`.
float ChannelFor(float product) {
  // The quotient is rounded, so multiplying it by 255 again can miss the wanted half by a tiny
  // step, and the tie would no longer be tested.
  float c = product / 255;
  // Moves one representable float at a time towards the target; 2 and -1 only give the direction.
  // The limit of 64 ends the search if no float matches, so the caller asserts the product before
  // relying on it.
  for (int n = 0; n < 64 && c * 255.0f != product; ++n) c = std::nextafter(c, c * 255.0f < product ? 2.0f : -1.0f);
  return c;
}

TEST(Tex2DExtensionBMPTest, ChannelsClampAndRoundHalvesToEven) {
  // Rounding halves up would give 1 for 0.5, 3 for 2.5, 129 for 128.5 and 255 for 254.5. The 3.5
  // and 127.5 entries rule out rounding halves down.
  const struct {
    float product;  // the channel times 255
    uint8_t byte;
  } halves[] = {{0.5f, 0}, {2.5f, 2}, {3.5f, 4}, {127.5f, 128}, {128.5f, 128}, {254.5f, 254}};
  for (const auto& h : halves) {
    const float channel = ChannelFor(h.product);
    ASSERT_EQ(channel * 255.0f, h.product);
    EXPECT_EQ(Tex2DExtensionBMP::ChannelToByte(channel), h.byte) << h.product;
  }
  // NaN needs its own outcome because it fails every ordered comparison and converting it to an
  // integer is undefined. Infinities clamp like any other value out of range.
  const struct {
    float channel;
    uint8_t byte;
  } cases[] = {{-0.5f, 0}, {0, 0}, {0.2f, 51}, {1, 255}, {7, 255}, {std::numeric_limits<float>::quiet_NaN(), 0},
               {std::numeric_limits<float>::infinity(), 255}, {-std::numeric_limits<float>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(Tex2DExtensionBMP::ChannelToByte(c.channel), c.byte) << c.channel;
}

// --- Resizing and cropping ----------------------------------------------------------------------------------------

TEST(ResizeToolTest, ResizeDrawsIntoTheNewSizeAndApplies) {
  Texture tex(2, 2, TextureFormat::RGB);
  tex.filterMode = FilterMode::Point;
  const glm::vec4 colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  for (int n = 0; n < 4; ++n) tex.SetPixel(n % 2, n / 2, colors[n]);
  // Brings the graphics copy up to date before the resize draws from the texture.
  tex.Apply();
  // The count is compared with its earlier value, so the check is that Resize releases each
  // temporary target it takes.
  const int before = RenderTarget::TemporaryCount();
  // The draw samples with the filter the texture had before, and the filter passed in is only set
  // on the result. Here a Point source keeps hard edges although Bilinear is passed; the halving
  // below shows the reverse.
  ASSERT_TRUE(ResizeTool::Resize(tex, 4, 6, true, FilterMode::Bilinear));
  EXPECT_EQ(RenderTarget::TemporaryCount(), before);
  EXPECT_EQ(tex.Width(), 4);
  EXPECT_EQ(tex.Height(), 6);
  EXPECT_EQ(tex.Format(), TextureFormat::RGB);
  EXPECT_TRUE(tex.HasMipmaps());
  EXPECT_EQ(tex.filterMode, FilterMode::Bilinear);
  // Each source pixel becomes a block 2 wide and 3 high. Pixel (3, 4) maps to index (4 / 3) × 2 +
  // 3 / 2 = 3, white.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(tex.GetPixel(x, y), colors[(y / 3) * 2 + x / 2]) << x << "," << y;
  EXPECT_EQ(std::vector<glm::vec4>(tex.GraphicsPixels().begin(), tex.GraphicsPixels().end()), PixelsOf(tex));

  // Halving a bilinear texture averages each 2 × 2 block.
  Texture big(4, 2);
  big.filterMode = FilterMode::Bilinear;
  for (int x = 0; x < 4; ++x) {
    big.SetPixel(x, 0, glm::vec4(x / 4.0f, 0, 0, 1));
    big.SetPixel(x, 1, glm::vec4(x / 4.0f, 1, 0, 1));
  }
  big.Apply();
  ASSERT_TRUE(ResizeTool::Resize(big, 2, 1, false, FilterMode::Point));
  // The centre of the new pixel falls midway between four old centres, so each weighs a quarter:
  // red (0 + 0.25) / 2 = 0.125, green (0 + 1) / 2 = 0.5.
  ExpectNear(big.GetPixel(0, 0), glm::vec4(0.125f, 0.5f, 0, 1));
  ExpectNear(big.GetPixel(1, 0), glm::vec4(0.625f, 0.5f, 0, 1));
}

TEST(ResizeToolTest, SetupAsTileSwapsTheHalves) {
  Texture tex = Ramp(4, 2);
  tex.filterMode = FilterMode::Bilinear;
  tex.Apply();
  // Copied after Apply, so its apply count is the baseline for the last check.
  const Texture original = tex;
  ASSERT_TRUE(ResizeTool::SetupAsTile(tex, FilterMode::Point));
  EXPECT_EQ(tex.Width(), 4);
  EXPECT_EQ(tex.Height(), 2);
  EXPECT_EQ(tex.filterMode, FilterMode::Point);
  // Only x shifts, by half the width. Old columns 2 and 1, which were neighbours, become the new
  // left and right edges, so the image continues across a horizontal repeat.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) ExpectNear(tex.GetPixel(x, y), original.GetPixel((x + 2) % 4, y));
  EXPECT_GT(tex.ApplyCount(), original.ApplyCount());
}

TEST(ResizeToolTest, AnUnreadableOrBadSizeLeavesTheTextureAsItWas) {
  struct Case {
    const char* what;
    bool readable;
    bool (*call)(Texture&);
    const char* message;
  } cases[] = {
      {"resize, unreadable", false, [](Texture& t) { return ResizeTool::Resize(t, 4, 4, false, FilterMode::Point); },
       "Read/Write is not enabled on texture stone"},
      {"tile, unreadable", false, [](Texture& t) { return ResizeTool::SetupAsTile(t, FilterMode::Point); },
       "Read/Write is not enabled on texture stone"},
      {"resize to zero", true, [](Texture& t) { return ResizeTool::Resize(t, 0, 4, false, FilterMode::Point); },
       "ResizeTool.Resize: cannot resize texture stone to 0x4; it keeps its size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Texture tex = Ramp(2, 2);
    // The name appears in the expected messages, which are compared in full.
    tex.name = "stone";
    tex.filterMode = FilterMode::Bilinear;
    tex.SetReadable(c.readable);
    tex.Apply();
    const std::vector<glm::vec4> before = PixelsOf(tex);
    const int temporaries = RenderTarget::TemporaryCount();
    ErrorCapture log;
    EXPECT_FALSE(c.call(tex));
    EXPECT_EQ(RenderTarget::TemporaryCount(), temporaries);
    EXPECT_EQ(tex.Width(), 2);
    EXPECT_EQ(PixelsOf(tex), before);
    // The filter passed in is Point, so an unchanged Bilinear shows that the refusal comes before
    // any setting is altered.
    EXPECT_EQ(tex.filterMode, FilterMode::Bilinear);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], c.message);
  }
}

TEST(ResizeToolTest, CropTextureClampsAndCountsFromTheTop) {
  const Texture tex = Ramp(6, 4);
  struct Case {
    // y counts down from the top, so the expected bottom is 4 - y - height after clamping: {2, 1,
    // 3, 2} gives 4 - 1 - 2 = 1. In the third case, intersecting with the texture would leave
    // nothing; clamping the origin to (0, 0) first keeps the full 2 × 2.
    ZuRect rect;
    int x, bottom, width, height;  // the block expected, from the lower-left corner
  } cases[] = {
      {{1, 0, 2, 1}, 1, 3, 2, 1},      // the top row
      {{2, 1, 3, 2}, 2, 1, 3, 2},
      {{-3, -1, 2, 2}, 0, 2, 2, 2},    // origin clamped first, then the size
      {{4, 2, 10, 10}, 4, 0, 2, 2},    // size clamped to what is left
      {{0, 0, 6, 4}, 0, 0, 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
    std::shared_ptr<Texture> crop = ResizeTool::CropTexture(tex, c.rect);
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->Format(), TextureFormat::RGBA);
    ASSERT_EQ(crop->Width(), c.width);
    ASSERT_EQ(crop->Height(), c.height);
    EXPECT_EQ(PixelsOf(*crop), tex.GetPixels(c.x, c.bottom, c.width, c.height));
    EXPECT_EQ(crop->ApplyCount(), 1u);
  }
  // An origin on the far edge leaves a size of 0 after clamping. A NaN width passes a test such as
  // width <= 0 unnoticed, so it has to be caught separately. Each case returns null and logs one
  // error.
  const ZuRect empty[] = {{6, 0, 2, 2}, {0, 4, 2, 2}, {1, 1, 0, 2}, {1, 1, 2, -1},
                          {0, 0, std::numeric_limits<float>::quiet_NaN(), 1}};
  for (const ZuRect& r : empty) {
    ErrorCapture log;
    EXPECT_EQ(ResizeTool::CropTexture(tex, r), nullptr);
    EXPECT_EQ(log.errors.size(), 1u);
  }
}

TEST(ResizeToolTest, CropTextureToAspectRatioTakesTheLargestCentredBlock) {
  struct Case {
    int texWidth, texHeight;
    // Only the ratio of these two counts, not their size: 1 by 1 asks for the largest square.
    float newWidth, newHeight;
    int x, y, width, height;
  } cases[] = {
      {200, 100, 1, 1, 50, 0, 100, 100},
      {100, 200, 1, 1, 0, 50, 100, 100},
      {7, 3, 1, 1, 2, 0, 3, 3},        // offset (7 − 3) / 2
      {8, 3, 1, 1, 2, 0, 3, 3},        // offset 2.5 rounded down
      {6, 6, 16, 9, 0, 1, 6, 3},       // height 6 ÷ 1.777… = 3.375 → 3, offset 1.5 → 1
      {4, 2, 2, 1, 0, 0, 4, 2},        // the same ratio: everything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.texWidth << "x" << c.texHeight << " to " << c.newWidth << ":" << c.newHeight);
    const Texture tex = Ramp(c.texWidth, c.texHeight);
    std::shared_ptr<Texture> crop = ResizeTool::CropTextureToAspectRatio(tex, c.newWidth, c.newHeight);
    ASSERT_NE(crop, nullptr);
    ASSERT_EQ(crop->Width(), c.width);
    ASSERT_EQ(crop->Height(), c.height);
    // The offsets count from the lower-left corner, so a leftover that cannot be halved puts its
    // extra pixel at the right or the top: 6 - 3 = 3 spare rows leave 1 below and 2 above.
    EXPECT_EQ(PixelsOf(*crop), tex.GetPixels(c.x, c.y, c.width, c.height));
    EXPECT_EQ(crop->ApplyCount(), 1u);
  }
  const Texture tex = Ramp(4, 4);
  // Both sides must be finite and positive; otherwise the ratio is zero, negative or infinite and
  // no block can be computed from it.
  const std::pair<float, float> bad[] = {{1, 0}, {0, 1}, {-1, 2}, {std::numeric_limits<float>::infinity(), 1}};
  for (auto [w, h] : bad) {
    ErrorCapture log;
    EXPECT_EQ(ResizeTool::CropTextureToAspectRatio(tex, w, h), nullptr) << w << ":" << h;
    EXPECT_EQ(log.errors.size(), 1u);
  }
}

}  // namespace
