// Image files as 8-bit RGBA pixels: PNG for screenshots and shared pictures, BMP where an uncompressed picture
// is wanted, and reading any of the common formats (PNG, BMP, JPEG, TGA). Pixels are rows of width * 4 bytes,
// top row first unless flipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace veloria {

/// Writes RGBA pixels as a PNG; flipVertically takes the first row as the bottom one (as OpenGL reads back).
/// False with the reason in *error when the size is invalid or the file cannot be written.
bool WritePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgba, bool flipVertically,
              std::string* error);

/// Writes RGBA pixels as an uncompressed 32-bit BMP that keeps the alpha channel.
/// False with the reason in *error when the size is invalid or the file cannot be written.
bool WriteBmp(const std::filesystem::path& path, int width, int height, const uint8_t* rgba, std::string* error);

/// An image read from a file: RGBA pixels, top row first.
struct DecodedImage {
  /// Width in pixels.
  int width = 0;
  /// Height in pixels.
  int height = 0;
  /// width * height * 4 bytes, rows top first.
  std::vector<uint8_t> rgba;
};

/// Reads a PNG, BMP, JPEG or TGA file as RGBA pixels (an image without alpha reads as opaque).
/// False with the reason in *error when the file cannot be read or is not an image of a known format.
bool ReadImage(const std::filesystem::path& path, DecodedImage& image, std::string* error);

}  // namespace veloria
