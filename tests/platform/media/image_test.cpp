// PNG and BMP writers: what is written reads back pixel for pixel through stb_image, the vertical flip turns
// rows over, and a bad path or size gives a clear error. The reader gives back what the writers wrote and names
// the file and the reason when it cannot.
#include "platform/media/image.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <climits>
#include <fstream>
#include <vector>

namespace veloria {
namespace {

namespace fs = std::filesystem;

// The two sides differ, so a writer or reader that swaps width and height fails.
constexpr int kWidth = 7, kHeight = 5;

// Every pixel differs from every other in each channel's pattern, alpha included.
std::vector<uint8_t> Pattern() {
  // The third channel wraps modulo 256 on purpose of the cast: the last pixel gives (42 + 124) * 5
  // = 830, stored as 62. Alpha runs from 255 down to 99, so a writer that drops or fixes it is
  // noticed.
  std::vector<uint8_t> pixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      pixels.insert(pixels.end(), {uint8_t(x * 36), uint8_t(y * 60 + 3), uint8_t((x * 7 + y * 31) * 5),
                                   uint8_t(255 - x * 20 - y * 9)});
  return pixels;
}

std::vector<uint8_t> FlipRows(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> flipped;
  // Copies whole rows of 7 * 4 = 28 bytes from the bottom row up, leaving the order inside a row
  // alone.
  for (int y = kHeight - 1; y >= 0; --y)
    flipped.insert(flipped.end(), pixels.begin() + y * kWidth * 4, pixels.begin() + (y + 1) * kWidth * 4);
  return flipped;
}

std::vector<uint8_t> Load(const fs::path& path) {
  int width = 0, height = 0, channels = 0;
  // The final 4 asks stb_image for RGBA whatever the file stores, so the results of both formats
  // compare directly.
  stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (data == nullptr) {
    ADD_FAILURE() << "stb cannot read " << path << ": " << stbi_failure_reason();
    return {};
  }
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  // The size comes from the file, not from the constants, because the checks above do not stop the
  // function and the copy must stay inside what stb allocated. The copy must also come before the
  // free.
  std::vector<uint8_t> pixels(data, data + size_t(width) * size_t(height) * 4);
  stbi_image_free(data);
  return pixels;
}

class ImageTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "veloria-image-XXXXXX").string();
    // mkdtemp edits the pattern in place, so m_root takes the finished name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override { fs::remove_all(m_root); }
  fs::path m_root;
};

struct Writer {
  const char* name;
  // Gives both formats one signature. The lambdas in the table capture nothing, so they convert to
  // this plain function pointer and bind the flip argument of WritePng.
  bool (*write)(const fs::path&, int, int, const uint8_t*, std::string*);
  bool flipped;
};

const Writer kWriters[] = {
    {"png", [](const fs::path& p, int w, int h, const uint8_t* d, std::string* e) { return WritePng(p, w, h, d, false, e); },
     false},
    {"png flipped",
     [](const fs::path& p, int w, int h, const uint8_t* d, std::string* e) { return WritePng(p, w, h, d, true, e); },
     true},
    {"bmp", WriteBmp, false},
};

TEST_F(ImageTest, ReadsBackPixelForPixel) {
  const std::vector<uint8_t> pixels = Pattern();
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    // The extension says nothing about the format, so readers have to recognise PNG and BMP by
    // content.
    const fs::path path = m_root / (std::string(writer.name) + ".img");
    std::string error;
    ASSERT_TRUE(writer.write(path, kWidth, kHeight, pixels.data(), &error)) << error;
    EXPECT_EQ(Load(path), writer.flipped ? FlipRows(pixels) : pixels);
  }
}

TEST_F(ImageTest, BadPathOrSizeGivesAnError) {
  const std::vector<uint8_t> pixels = Pattern();
  // A regular file, used below as if it were a folder.
  std::ofstream(m_root / "a-file") << "x";
  const struct {
    fs::path path;
    // The huge case must be refused from its size alone: the buffer holds 7 * 5 * 4 = 140 bytes,
    // and INT_MAX / 2 pixels of 4 bytes overflow an int within a single row.
    int width, height;
    const uint8_t* data;
    const char* reason;
  } cases[] = {
      {m_root / "missing" / "shot.png", kWidth, kHeight, pixels.data(), "No such file or directory"},
      {m_root / "a-file" / "shot.png", kWidth, kHeight, pixels.data(), "Not a directory"},
      {m_root, kWidth, kHeight, pixels.data(), "Is a directory"},
      {m_root / "empty.png", 0, kHeight, pixels.data(), "invalid image size 0x5"},
      {m_root / "negative.png", kWidth, -1, pixels.data(), "invalid image size 7x-1"},
      {m_root / "huge.png", INT_MAX / 2, 3, pixels.data(), "invalid image size"},
      {m_root / "null.png", kWidth, kHeight, nullptr, "no pixels"},
  };
  for (const Writer& writer : kWriters) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + " to " + c.path.string());
      std::string error;
      EXPECT_FALSE(writer.write(c.path, c.width, c.height, c.data, &error));
      // The message has to carry both the path and the reason, since the caller gets nothing else
      // besides false.
      EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      // A refused write must leave no partial file. The root is exempt because it is an existing
      // folder.
      if (c.path != m_root) {
        EXPECT_FALSE(fs::exists(c.path));
      }
    }
  }
}

TEST_F(ImageTest, ReadImageGivesTheWrittenPixelsOrAReason) {
  const std::vector<uint8_t> pixels = Pattern();
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    const fs::path path = m_root / (std::string(writer.name) + ".img");
    std::string error;
    ASSERT_TRUE(writer.write(path, kWidth, kHeight, pixels.data(), &error)) << error;
    DecodedImage image;
    ASSERT_TRUE(ReadImage(path, image, &error)) << error;
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    EXPECT_EQ(image.rgba, writer.flipped ? FlipRows(pixels) : pixels);
  }

  std::ofstream(m_root / "text.png") << "not a picture";
  // A file that is absent, one that is no picture and a folder: three different failures that
  // share the same message prefix.
  const fs::path bad[] = {m_root / "missing.png", m_root / "text.png", m_root};
  for (const fs::path& path : bad) {
    SCOPED_TRACE(path.string());
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(ReadImage(path, image, &error));
    EXPECT_NE(error.find("cannot read " + path.string() + ": "), std::string::npos) << error;
    // On failure the caller's image must hold no pixels.
    EXPECT_TRUE(image.rgba.empty());
  }
}

}  // namespace
}  // namespace veloria
