// Reading and writing sound files: 16-bit PCM WAV out, WAV (and the other formats libsndfile reads) in,
// MP3 decoding from memory, resampling and mono mix-down. Every function reports bad input through an
// error text and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/pcm.h"

namespace veloria {

/// The bytes of a 16-bit PCM WAV file with the canonical 44-byte header; samples are clamped to -1..1.
std::vector<uint8_t> EncodeWav16(const PcmBuffer& pcm);
/// Writes a 16-bit PCM WAV file; false with a reason in `error` when the file cannot be written.
bool WriteWav16(const std::string& path, const PcmBuffer& pcm, std::string* error = nullptr);

/// The largest sound file ReadWav reads from disk (256 MB).
inline constexpr size_t kMaxSoundFileBytes = size_t(256) << 20;
/// The most samples (all channels) a sound file may decode to (512 MB of floats), whatever its compression.
inline constexpr size_t kMaxDecodedSamples = size_t(128) << 20;

/// Reads a WAV file from disk; absent with a reason in `error` for a missing, malformed or truncated file, for
/// anything that is not a regular file and for a file of more than kMaxSoundFileBytes.
std::optional<PcmBuffer> ReadWav(const std::string& path, std::string* error = nullptr);
/// Reads a WAV file held in memory; absent with a reason in `error` for malformed or truncated bytes and for a
/// sound of more than `maxSamples` samples.
std::optional<PcmBuffer> ReadWav(const uint8_t* data, size_t size, std::string* error = nullptr,
                                 size_t maxSamples = kMaxDecodedSamples);
/// Reads a WAV file held in memory.
inline std::optional<PcmBuffer> ReadWav(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
  return ReadWav(bytes.data(), bytes.size(), error);
}

/// Decodes an MP3 stream held in memory (the encoder's leading delay is kept); absent with a reason on garbage.
std::optional<PcmBuffer> DecodeMp3(const uint8_t* data, size_t size, std::string* error = nullptr);

/// The same sound at another sample rate (band-limited); a buffer already at that rate comes back unchanged.
PcmBuffer Resample(const PcmBuffer& pcm, int sampleRate);
/// The average of all channels as one mono channel.
PcmBuffer MixToMono(const PcmBuffer& pcm);

}  // namespace veloria
