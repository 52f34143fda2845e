// PNG and BMP writers over stb_image_write, and the reader over stb_image. The image is encoded in memory first
// and the file is written in one go, so a failure leaves no half-written picture behind and the reason comes from
// the system.
#include "platform/media/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace veloria {
namespace {

// Returns false so that a caller can report and leave in one statement.
bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

bool CheckPixels(const std::filesystem::path& path, int width, int height, const uint8_t* rgba, std::string* error) {
  // The signs are checked first so that the division has a positive divisor. Dividing instead of
  // multiplying avoids overflow while proving that width * height * 4 fits an int: at height 1080
  // the widest accepted image is 497102 pixels.
  if (width <= 0 || height <= 0 || width > INT_MAX / 4 / height)
    return Fail(error, "cannot write " + path.string() + ": invalid image size " + std::to_string(width) + "x" +
                           std::to_string(height));
  if (rgba == nullptr) return Fail(error, "cannot write " + path.string() + ": no pixels");
  return true;
}

// stb hands over the encoded file in pieces, so each call adds to the vector behind `context`.
void Append(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), begin, begin + size);
}

bool WriteWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Fail(error, "cannot write " + path.string() + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Saved at once, because fclose may overwrite errno.
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  // If every byte was accepted, the failure came from fclose and errno is its own; otherwise the
  // earlier write error is the cause.
  const int reason = written ? errno : writeErrno;
  // Removes the incomplete file, so a failed save leaves nothing under this name.
  std::remove(path.c_str());
  return Fail(error, "cannot write " + path.string() + ": " + std::strerror(reason));
}

}  // namespace

bool WritePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgba, bool flipVertically,
              std::string* error) {
  if (!CheckPixels(path, width, height, rgba, error)) return false;
  const size_t stride = static_cast<size_t>(width) * 4;
  // The flip is done on a copy: stb's own flip switch is global to the process.
  std::vector<uint8_t> flipped;
  if (flipVertically) {
    flipped.resize(stride * static_cast<size_t>(height));
    // Row 0 of the copy comes from the last source row: with height 3, rows 0, 1, 2 are taken from
    // 2, 1, 0.
    for (int row = 0; row < height; ++row)
      std::memcpy(flipped.data() + stride * static_cast<size_t>(row),
                  rgba + stride * static_cast<size_t>(height - 1 - row), stride);
    // From here `rgba` points into `flipped`, which is declared outside this block so that it
    // lives until the encoder is done.
    rgba = flipped.data();
  }
  std::vector<uint8_t> bytes;
  if (stbi_write_png_to_func(Append, &bytes, width, height, 4, rgba, static_cast<int>(stride)) == 0)
    return Fail(error, "cannot encode " + path.string() + " as PNG");
  return WriteWhole(path, bytes, error);
}

bool WriteBmp(const std::filesystem::path& path, int width, int height, const uint8_t* rgba, std::string* error) {
  if (!CheckPixels(path, width, height, rgba, error)) return false;
  std::vector<uint8_t> bytes;
  // This call takes no stride, so the rows must be tightly packed; four components make stb write
  // the alpha channel too.
  if (stbi_write_bmp_to_func(Append, &bytes, width, height, 4, rgba) == 0)
    return Fail(error, "cannot encode " + path.string() + " as BMP");
  return WriteWhole(path, bytes, error);
}

bool ReadImage(const std::filesystem::path& path, DecodedImage& image, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Fail(error, "cannot read " + path.string() + ": " + std::strerror(errno));
  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 4 asks for RGBA whatever the file holds; `channels` only receives the file's own
  // count.
  stbi_uc* pixels = stbi_load_from_file(file, &width, &height, &channels, 4);
  std::fclose(file);
  // Nothing has been stored in `image` yet, so a failed read leaves the caller's picture as it
  // was.
  if (pixels == nullptr) return Fail(error, "cannot read " + path.string() + ": " + stbi_failure_reason());
  image.width = width;
  image.height = height;
  // The pixels are copied because stb's buffer has to go back through stbi_image_free. The factors
  // are widened first so that the product is not computed in int.
  image.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace veloria
