// Image files written from 8-bit RGBA pixels: PNG for screenshots and shared pictures, BMP where an
// uncompressed picture is wanted. Pixels are rows of width * 4 bytes, top row first unless flipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace veloria {

/// Writes RGBA pixels as a PNG; flipVertically takes the first row as the bottom one (as OpenGL reads back).
/// False with the reason in *error when the size is invalid or the file cannot be written.
bool WritePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgba, bool flipVertically,
              std::string* error);

/// Writes RGBA pixels as an uncompressed 32-bit BMP that keeps the alpha channel.
/// False with the reason in *error when the size is invalid or the file cannot be written.
bool WriteBmp(const std::filesystem::path& path, int width, int height, const uint8_t* rgba, std::string* error);

}  // namespace veloria
