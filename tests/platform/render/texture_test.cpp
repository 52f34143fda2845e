// Textures and render targets in memory: pixel and block access with the lower-left origin, refusals that
// leave the pixels alone, the graphics copy that only Apply updates, point and bilinear sampling with both wrap
// modes, drawing scaled and shifted, and reading a target back.
#include "platform/render/texture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace veloria {
namespace {

// A texture whose pixel (x, y) is (x / 10, y / 10, 0.5, 1).
Texture Ramp(int width, int height, TextureFormat format = TextureFormat::RGBA) {
  Texture tex(width, height, format);
  // Dividing a small whole number by 10.0f gives the same float as the literal, so x = 3 yields
  // exactly 0.3f and the tests can compare with EXPECT_EQ. Apply is not called here; a test that
  // draws the ramp has to call it itself.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) tex.SetPixel(x, y, glm::vec4(x / 10.0f, y / 10.0f, 0.5f, 1));
  return tex;
}

// Compares channel by channel with a small tolerance, because filtered samples are sums of
// weighted products and need not match a literal bit for bit.
void ExpectNear(const glm::vec4& actual, const glm::vec4& expected) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], 1e-6f) << "channel " << c;
}

TEST(TextureTest, PixelsAndBlocksUseTheLowerLeftOrigin) {
  Texture tex = Ramp(4, 3);
  EXPECT_EQ(tex.Width(), 4);
  EXPECT_EQ(tex.Height(), 3);
  EXPECT_EQ(tex.GetPixel(3, 2), glm::vec4(0.3f, 0.2f, 0.5f, 1));
  // The flat index is y * width + x, so 1 * 4 + 2 is pixel (2, 1), whose ramp value is (0.2, 0.1).
  EXPECT_EQ(tex.Pixels()[1 * 4 + 2], glm::vec4(0.2f, 0.1f, 0.5f, 1));  // rows bottom-up

  // A block is listed row by row from its lowest row: with width 2, entry 2 is the first pixel of
  // the second row, (1, 2).
  const std::vector<glm::vec4> block = tex.GetPixels(1, 1, 2, 2);
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block[0], tex.GetPixel(1, 1));
  EXPECT_EQ(block[1], tex.GetPixel(2, 1));
  EXPECT_EQ(block[2], tex.GetPixel(1, 2));
  EXPECT_EQ(block[3], tex.GetPixel(2, 2));

  // The 2x2 block at (2, 0) covers x 2 to 3 and y 0 to 1. Pixel (3, 1) is its last corner, and (1,
  // 1), just left of it, must keep its ramp value.
  const std::vector<glm::vec4> red(4, glm::vec4(1, 0, 0, 1));
  ASSERT_TRUE(tex.SetPixels(2, 0, 2, 2, red));
  EXPECT_EQ(tex.GetPixel(3, 1), red[0]);
  EXPECT_EQ(tex.GetPixel(1, 1), glm::vec4(0.1f, 0.1f, 0.5f, 1));
}

TEST(TextureTest, OutOfBoundsWritesAndBlocksChangeNothing) {
  Texture tex = Ramp(4, 3);
  const std::vector<glm::vec4> before(tex.Pixels().begin(), tex.Pixels().end());
  const std::vector<glm::vec4> four(4, glm::vec4(1));
  // On a 4x3 texture these blocks start left of it, end at x 5, end at y 4, are too wide, have
  // negative sizes, and are empty but start past the right edge. The -2 by -2 block matters
  // because its product is 4, which matches the four colours, so a check of the count alone would
  // let it through.
  struct Block {
    int x, y, width, height;
  } outside[] = {{-1, 0, 2, 2}, {3, 0, 2, 2}, {0, 2, 2, 2}, {0, 0, 5, 1}, {0, 0, -2, -2}, {5, 0, 0, 0}};
  for (const Block& b : outside) {
    SCOPED_TRACE(testing::Message() << b.x << "," << b.y << " " << b.width << "x" << b.height);
    EXPECT_TRUE(tex.GetPixels(b.x, b.y, b.width, b.height).empty());
    EXPECT_FALSE(tex.SetPixels(b.x, b.y, b.width, b.height, four));
  }
  EXPECT_FALSE(tex.SetPixels(0, 0, 2, 1, four));  // four colours for a block of two
  // One step past the left, right and top edges. Row-major indexing would turn (4, 2) and (0, 3)
  // into 12, one past the last of the 12 pixels, so the bounds must be checked per axis before
  // indexing.
  tex.SetPixel(-1, 0, glm::vec4(1));
  tex.SetPixel(4, 2, glm::vec4(1));
  tex.SetPixel(0, 3, glm::vec4(1));
  EXPECT_EQ(std::vector<glm::vec4>(tex.Pixels().begin(), tex.Pixels().end()), before);
  EXPECT_TRUE(tex.SetPixels(4, 3, 0, 0, {}));  // an empty block at the far corner is inside
}

TEST(TextureTest, ReadsOutsideFollowTheWrapMode) {
  Texture tex = Ramp(4, 3);
  tex.wrapMode = WrapMode::Repeat;
  // Each axis wraps by its own size: x -1 becomes 3 in a width of 4, and y 4 becomes 1 in a height
  // of 3. Clamping the same coordinates below gives the nearest edge pixel, (0, 2).
  EXPECT_EQ(tex.GetPixel(-1, 4), tex.GetPixel(3, 1));
  tex.wrapMode = WrapMode::Clamp;
  EXPECT_EQ(tex.GetPixel(-1, 4), tex.GetPixel(0, 2));
}

TEST(TextureTest, AnRgbTextureKeepsAlphaAtOne) {
  Texture tex(2, 1, TextureFormat::RGB);
  EXPECT_EQ(tex.GetPixel(0, 0), glm::vec4(0, 0, 0, 1));
  // The alpha of 0.1 passed in is dropped and reads back as 1, while the three colour channels are
  // stored unchanged.
  tex.SetPixel(1, 0, glm::vec4(0.2f, 0.4f, 0.6f, 0.1f));
  EXPECT_EQ(tex.GetPixel(1, 0), glm::vec4(0.2f, 0.4f, 0.6f, 1));
}

TEST(TextureTest, OnlyApplyUpdatesTheGraphicsCopy) {
  Texture tex(2, 2);
  tex.SetPixel(1, 1, glm::vec4(1));
  // Index 3 is 1 * 2 + 1, the pixel just written. The write shows in GetPixel's data but not in
  // the graphics copy until Apply raises the count.
  EXPECT_EQ(tex.GraphicsPixels()[3], glm::vec4(0));
  EXPECT_EQ(tex.ApplyCount(), 0u);
  tex.Apply();
  EXPECT_EQ(tex.GraphicsPixels()[3], glm::vec4(1));
  EXPECT_EQ(tex.ApplyCount(), 1u);

  // Reinitialize resizes the graphics copy as well, to 3 * 1 pixels, without a further Apply. The
  // new RGB format shows in the alpha of 1 on an unwritten pixel.
  ASSERT_TRUE(tex.Reinitialize(3, 1, TextureFormat::RGB, true));
  EXPECT_EQ(tex.Width(), 3);
  EXPECT_EQ(tex.Height(), 1);
  EXPECT_TRUE(tex.HasMipmaps());
  EXPECT_EQ(tex.GraphicsPixels().size(), 3u);
  EXPECT_EQ(tex.GetPixel(2, 0), glm::vec4(0, 0, 0, 1));
  // A refused size is reported by the return value, not by an exception as in the constructor, and
  // the texture keeps its former size.
  EXPECT_FALSE(tex.Reinitialize(0, 1, TextureFormat::RGBA, false));
  EXPECT_EQ(tex.Width(), 3);
}

TEST(TextureTest, InvalidSizesAreProgrammingErrors) {
  const std::pair<int, int> sizes[] = {{0, 1}, {1, -1}, {Texture::kMaxSize + 1, 1}};
  for (auto [w, h] : sizes) {
    // The constructors throw on a zero, negative or too large side, while GetTemporary answers the
    // same sizes with null, so its callers have to test the result.
    EXPECT_THROW((void)Texture(w, h), std::invalid_argument);
    EXPECT_THROW((void)RenderTarget(w, h), std::invalid_argument);
    EXPECT_EQ(RenderTarget::GetTemporary(w, h), nullptr);
  }
}

TEST(TextureTest, SamplingPointAndBilinear) {
  Texture tex(2, 2);
  tex.SetPixel(0, 0, glm::vec4(0, 0, 0, 1));
  tex.SetPixel(1, 0, glm::vec4(1, 0, 0, 1));
  tex.SetPixel(0, 1, glm::vec4(0, 1, 0, 1));
  tex.SetPixel(1, 1, glm::vec4(1, 1, 1, 0));
  tex.Apply();
  // Point sampling scales by the size and takes the pixel that contains the result: 0.3 * 2 = 0.6
  // falls in column 0 and 0.8 * 2 = 1.6 in row 1. The centre sample after it weighs all four
  // pixels equally, so blue is 1 / 4 and alpha 3 / 4.
  ExpectNear(tex.Sample({0.3f, 0.8f}, FilterMode::Point, WrapMode::Clamp), glm::vec4(0, 1, 0, 1));
  ExpectNear(tex.Sample({0.5f, 0.5f}, FilterMode::Bilinear, WrapMode::Clamp), glm::vec4(0.5f, 0.5f, 0.25f, 0.75f));
  // A quarter of a pixel left of the first centre: clamped it is the edge pixel, repeated it mixes in the far one.
  ExpectNear(tex.Sample({0.125f, 0.25f}, FilterMode::Bilinear, WrapMode::Clamp), glm::vec4(0, 0, 0, 1));
  // Pixel centres lie at half steps, so 0.125 * 2 - 0.5 = -0.25: a quarter of the weight goes to
  // column -1, which repeats to the red column 1. Vertically 0.25 * 2 - 0.5 = 0, so row 0 alone
  // counts.
  ExpectNear(tex.Sample({0.125f, 0.25f}, FilterMode::Bilinear, WrapMode::Repeat), glm::vec4(0.25f, 0, 0, 1));
  ExpectNear(tex.Sample({1.25f, 0.25f}, FilterMode::Point, WrapMode::Repeat), glm::vec4(0, 0, 0, 1));
}

TEST(RenderTargetTest, DrawsTheGraphicsCopyScaledAndShifted) {
  Texture tex(2, 1);
  tex.filterMode = FilterMode::Bilinear;
  tex.wrapMode = WrapMode::Clamp;
  tex.SetPixel(0, 0, glm::vec4(0, 0, 0, 1));
  tex.SetPixel(1, 0, glm::vec4(1, 1, 1, 1));
  RenderTarget target(4, 1);
  target.Draw(tex);
  ExpectNear(target.GetPixel(3, 0), glm::vec4(0));  // not applied yet: the graphics copy is still empty
  tex.Apply();
  target.Draw(tex);
  // The four target centres are at u 0.125, 0.375, 0.625 and 0.875. In source pixels that is
  // -0.25, 0.25, 0.75 and 1.25, and clamping the two ends gives these greys.
  const float expected[] = {0, 0.25f, 0.75f, 1};
  for (int x = 0; x < 4; ++x) ExpectNear(target.GetPixel(x, 0), glm::vec4(glm::vec3(expected[x]), 1));

  tex.filterMode = FilterMode::Point;
  RenderTarget shifted(2, 1);
  // The offset moves the two centres from 0.25 and 0.75 to 0.75 and 1.25, which read white and
  // then, after repeating, black. The wrap mode passed here overrides the texture's own Clamp,
  // under which both would be white.
  shifted.Draw(tex, glm::vec2(1), glm::vec2(0.5f, 0), WrapMode::Repeat);
  ExpectNear(shifted.GetPixel(0, 0), glm::vec4(1));
  ExpectNear(shifted.GetPixel(1, 0), glm::vec4(0, 0, 0, 1));
}

TEST(RenderTargetTest, ReadsBackOnlyIntoReadableTexturesAndInsideBothImages) {
  Texture source = Ramp(3, 2);
  // With equal sizes and point filtering each target pixel takes exactly one source pixel, which
  // is what allows the exact comparisons after the read.
  source.filterMode = FilterMode::Point;
  source.Apply();
  RenderTarget target(3, 2);
  target.Draw(source);

  Texture dest(4, 4);
  // The block starts at (1, 0) in the target and lands at (2, 1) in the texture, so each pixel
  // moves by (+1, +1): (2, 1) arrives at (3, 2).
  ASSERT_TRUE(target.ReadPixels(1, 0, 2, 2, dest, 2, 1));
  EXPECT_EQ(dest.GetPixel(2, 1), source.GetPixel(1, 0));
  EXPECT_EQ(dest.GetPixel(3, 2), source.GetPixel(2, 1));
  EXPECT_EQ(dest.GetPixel(1, 1), glm::vec4(0));
  EXPECT_EQ(dest.GraphicsPixels()[1 * 4 + 2], glm::vec4(0));  // read into the pixels, not yet applied

  Texture untouched(4, 4);
  EXPECT_FALSE(target.ReadPixels(0, 0, 3, 2, untouched, 2, 0));  // would run past the texture
  EXPECT_FALSE(target.ReadPixels(1, 1, 3, 2, untouched, 0, 0));  // would run past the target
  // A single pixel at the origin fits both images, so the refusal that follows can come from
  // readability alone.
  untouched.SetReadable(false);
  EXPECT_FALSE(target.ReadPixels(0, 0, 1, 1, untouched, 0, 0));
  for (const glm::vec4& p : untouched.Pixels()) EXPECT_EQ(p, glm::vec4(0));
}

TEST(RenderTargetTest, TemporariesAreCountedUntilReleased) {
  // The count is shared by the whole process, so the test compares with the value at its start
  // instead of with zero.
  const int before = RenderTarget::TemporaryCount();
  {
    // The handle owns its target: resetting b gives one back at once, and a goes back when the
    // scope closes.
    TemporaryRenderTarget a = RenderTarget::GetTemporary(8, 4);
    TemporaryRenderTarget b = RenderTarget::GetTemporary(1, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Width(), 8);
    EXPECT_EQ(a->Height(), 4);
    EXPECT_EQ(RenderTarget::TemporaryCount(), before + 2);
    b.reset();
    EXPECT_EQ(RenderTarget::TemporaryCount(), before + 1);
  }
  EXPECT_EQ(RenderTarget::TemporaryCount(), before);
}

}  // namespace
}  // namespace veloria
