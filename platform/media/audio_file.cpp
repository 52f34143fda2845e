// Sound files through libsndfile (reading, with virtual I/O over memory), libmpg123 (MP3 decoding through
// its feed interface) and libsamplerate; the 16-bit WAV writer is done by hand so its header is exact.
#include "platform/media/audio_file.h"

#include "platform/core/file_read.h"

#include <mpg123.h>
#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace veloria {
namespace {

// Turns sound files into interleaved float samples and back into 16-bit WAV bytes, and converts
// sample rate and channel count. Reading by path loads the whole file and hands it to the
// in-memory reader, which checks the RIFF chunk sizes first and then lets libsndfile pull bytes
// through the Mem callbacks. MP3 data takes its own route through mpg123. The readers report
// failure as nullopt plus a message, which is dropped when the caller passes no string.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Writes little-endian fields at a cursor into a buffer sized beforehand.
struct ByteWriter {
  // Nothing here checks bounds, so the buffer must already have room for every field written.
  uint8_t* at;
  void U32(uint32_t v) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) *at++ = uint8_t(v >> (8 * i));
  }
  void U16(uint16_t v) {
    *at++ = uint8_t(v);
    *at++ = uint8_t(v >> 8);
  }
  void Tag(const char* tag) {
    std::memcpy(at, tag, 4);
    at += 4;
  }
};

uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// libsndfile accepts a WAV whose data chunk runs past the end of the file and reads what is there; a file
// cut short is a damaged file here, so the chunk list is walked to compare the declared and present sizes.
bool CheckRiffComplete(const uint8_t* data, size_t size, std::string* error) {
  // Data that is not RIFF/WAVE passes, because other formats are left for libsndfile to judge.
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return true;
  size_t offset = 12;
  while (offset + 8 <= size) {
    const uint32_t chunkSize = GetU32(data + offset + 4);
    const size_t available = size - offset - 8;
    if (std::memcmp(data + offset, "data", 4) == 0) {
      // 0 and 0xFFFFFFFF are what streaming writers leave when they never come back to fill the size in.
      if (chunkSize != 0 && chunkSize != 0xFFFFFFFFu && chunkSize > available) {
        SetError(error, "truncated WAV: the data chunk declares " + std::to_string(chunkSize) + " bytes but " +
                            std::to_string(available) + " are present");
        return false;
      }
      return true;
    }
    if (chunkSize > available) {
      SetError(error, "truncated WAV: chunk '" + std::string(reinterpret_cast<const char*>(data + offset), 4) +
                          "' runs past the end of the file");
      return false;
    }
    // Chunks start on even offsets, so an odd size is followed by one pad byte: a 5-byte chunk
    // advances 8 + 5 + 1 = 14.
    offset += 8 + chunkSize + (chunkSize & 1);
  }
  SetError(error, "truncated WAV: no data chunk");
  return false;
}

struct MemoryFile {
  // The bytes are borrowed and must outlive the libsndfile handle; position stays between 0 and
  // size.
  const uint8_t* data;
  sf_count_t size;
  sf_count_t position = 0;
};

sf_count_t MemLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->size : 0;
  f->position = std::clamp<sf_count_t>(base + offset, 0, f->size);
  return f->position;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  // Reads stop at the end of the data: with size 10, position 8 and count 4, only 2 bytes are
  // copied.
  const sf_count_t n = std::clamp<sf_count_t>(f->size - f->position, 0, count);
  std::memcpy(ptr, f->data + f->position, size_t(n));
  f->position += n;
  return n;
}

// The handle is opened for reading only; this fills the write slot of the callback table and
// accepts no bytes.
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

}  // namespace

std::vector<uint8_t> EncodeWav16(const PcmBuffer& pcm) {
  const uint16_t channels = uint16_t(std::max(pcm.channels, 1));
  const uint32_t rate = uint32_t(std::max(pcm.sampleRate, 0));
  const uint32_t dataBytes = uint32_t(pcm.samples.size() * 2);
  // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the data
  // chunk's tag and size.
  std::vector<uint8_t> out(44 + size_t(dataBytes));
  ByteWriter w{out.data()};
  w.Tag("RIFF");
  // The RIFF size leaves out its own tag and size field, hence 44 - 8 = 36 plus the samples.
  w.U32(36 + dataBytes);
  w.Tag("WAVE");
  w.Tag("fmt ");
  w.U32(16);
  w.U16(1);
  w.U16(channels);
  w.U32(rate);
  // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
  w.U32(rate * channels * 2);
  w.U16(uint16_t(channels * 2));
  w.U16(16);
  w.Tag("data");
  w.U32(dataBytes);
  for (float s : pcm.samples) {
    // NaN would pass through clamp and has no defined rounding, so it becomes silence. Scaling by
    // 32767 keeps both ends inside int16: 1 gives 32767 and -1 gives -32767.
    const float clamped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
    w.U16(uint16_t(int16_t(std::lround(clamped * 32767.0f))));
  }
  return out;
}

bool WriteWav16(const std::string& path, const PcmBuffer& pcm, std::string* error) {
  const std::vector<uint8_t> bytes = EncodeWav16(pcm);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    SetError(error, "cannot write '" + path + "': " + std::strerror(errno));
    return false;
  }
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes the buffered bytes, so a late write error shows in the stream state only after
  // this.
  file.close();
  if (!file) {
    SetError(error, "cannot write '" + path + "': write failed");
    return false;
  }
  return true;
}

std::optional<PcmBuffer> ReadWav(const std::string& path, std::string* error) {
  std::string bytes, reason;
  if (ReadRegularFile(path, kMaxSoundFileBytes, &bytes, &reason) != FileReadFailure::None) {
    SetError(error, reason);
    return std::nullopt;
  }
  std::optional<PcmBuffer> pcm = ReadWav(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &reason);
  // The in-memory reader knows no file name, so the path is put in front of its reason here.
  if (!pcm) SetError(error, "'" + path + "': " + reason);
  return pcm;
}

std::optional<PcmBuffer> ReadWav(const uint8_t* data, size_t size, std::string* error, size_t maxSamples) {
  if (!data || size == 0) {
    SetError(error, "empty sound file");
    return std::nullopt;
  }
  if (!CheckRiffComplete(data, size, error)) return std::nullopt;
  // libsndfile keeps a pointer to this object and calls back into it until sf_close, so it has to
  // stay in scope as long as the handle.
  MemoryFile memory{data, sf_count_t(size)};
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (!file) {
    // There is no handle to ask after a failed open; a null argument fetches the error of the last
    // open.
    SetError(error, std::string("not a readable sound file: ") + sf_strerror(nullptr));
    return std::nullopt;
  }
  PcmBuffer pcm;
  pcm.channels = info.channels;
  pcm.sampleRate = info.samplerate;
  const auto tooLong = [&] {
    sf_close(file);
    SetError(error, "the sound decodes to more than " + std::to_string(maxSamples) + " samples (the limit, " +
                        FormatByteCount(maxSamples * sizeof(float)) + " of samples); it was not read");
    return std::nullopt;
  };
  // This must come before the limit check, which divides by the channel count.
  if (info.channels <= 0) {
    sf_close(file);
    SetError(error, "a sound file with no channels");
    return std::nullopt;
  }
  // Dividing the limit avoids overflow in frames times channels: a limit of 1000 samples allows
  // 500 stereo frames. SF_COUNT_MAX stands for an unknown length, which is left to the check in
  // the loop.
  if (info.frames > 0 && info.frames != SF_COUNT_MAX && size_t(info.frames) > maxSamples / size_t(info.channels))
    return tooLong();
  if (info.frames > 0 && info.frames != SF_COUNT_MAX) pcm.samples.reserve(size_t(info.frames * info.channels));
  std::vector<float> chunk(size_t(4096) * size_t(info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
    if (got <= 0) break;
    // The limit is tested again on what was really decoded, because the header's frame count may
    // be missing or too low.
    if (pcm.samples.size() + size_t(got * info.channels) > maxSamples) return tooLong();
    pcm.samples.insert(pcm.samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
  }
  const int status = sf_error(file);
  // The error text is copied before sf_close, since the handle is gone afterwards.
  std::string reason = status ? sf_strerror(file) : "";
  sf_close(file);
  if (status) {
    SetError(error, "damaged sound file: " + reason);
    return std::nullopt;
  }
  return pcm;
}

std::optional<PcmBuffer> DecodeMp3(const uint8_t* data, size_t size, std::string* error) {
  if (!data || size == 0) {
    SetError(error, "empty MP3 data");
    return std::nullopt;
  }
  int status = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &status);
  if (!handle) {
    SetError(error, std::string("mpg123: ") + mpg123_plain_strerror(status));
    return std::nullopt;
  }
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // All output formats are cleared and then only 32-bit float is allowed, at each supported rate
  // in mono or stereo. The read loop depends on this when it treats the decoded bytes as floats.
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

  PcmBuffer pcm;
  std::string failure;
  if (mpg123_open_feed(handle) != MPG123_OK || mpg123_feed(handle, data, size) != MPG123_OK) {
    failure = std::string("mpg123: ") + mpg123_strerror(handle);
  } else {
    std::vector<unsigned char> chunk(65536);
    for (;;) {
      size_t done = 0;
      const int ret = mpg123_read(handle, chunk.data(), chunk.size(), &done);
      // A format notice reports the rate and channels and may come with no samples, so the loop
      // carries on after it.
      if (ret == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(handle, &rate, &channels, &encoding);
        pcm.sampleRate = int(rate);
        pcm.channels = channels;
      }
      const float* samples = reinterpret_cast<const float*>(chunk.data());
      pcm.samples.insert(pcm.samples.end(), samples, samples + done / sizeof(float));
      // The whole input was fed in one go, so a request for more data means the end has been
      // reached.
      if (ret == MPG123_NEED_MORE || ret == MPG123_DONE) break;
      if (ret != MPG123_OK && ret != MPG123_NEW_FORMAT) {
        failure = std::string("mpg123: ") + mpg123_strerror(handle);
        break;
      }
    }
  }
  mpg123_delete(handle);
  // Input without any MPEG frame can end in a plain request for more data, so an empty result is
  // turned into a failure here.
  if (failure.empty() && (pcm.sampleRate <= 0 || pcm.samples.empty())) failure = "no MPEG audio frames found";
  if (!failure.empty()) {
    SetError(error, "cannot decode MP3: " + failure);
    return std::nullopt;
  }
  return pcm;
}

PcmBuffer Resample(const PcmBuffer& pcm, int sampleRate) {
  if (sampleRate <= 0 || pcm.sampleRate <= 0 || sampleRate == pcm.sampleRate || pcm.channels <= 0) return pcm;
  PcmBuffer out;
  out.channels = pcm.channels;
  out.sampleRate = sampleRate;
  const size_t frames = pcm.Frames();
  if (frames == 0) return out;
  const double ratio = double(sampleRate) / pcm.sampleRate;
  // The 16 spare frames leave room for rounding: 100 stereo frames from 24000 to 48000 Hz reserve
  // (200 + 16) * 2 = 432 floats.
  out.samples.resize((size_t(std::ceil(double(frames) * ratio)) + 16) * size_t(pcm.channels));
  SRC_DATA job{};
  job.data_in = pcm.samples.data();
  job.input_frames = long(frames);
  job.data_out = out.samples.data();
  job.output_frames = long(out.samples.size() / size_t(pcm.channels));
  job.src_ratio = ratio;
  // A failed conversion yields a buffer with no samples at the new rate; otherwise the resize
  // below trims to the frames really produced.
  if (src_simple(&job, SRC_SINC_MEDIUM_QUALITY, pcm.channels) != 0) job.output_frames_gen = 0;
  out.samples.resize(size_t(job.output_frames_gen) * size_t(pcm.channels));
  return out;
}

PcmBuffer MixToMono(const PcmBuffer& pcm) {
  if (pcm.channels <= 1) return pcm;
  PcmBuffer out;
  out.channels = 1;
  out.sampleRate = pcm.sampleRate;
  const size_t frames = pcm.Frames();
  out.samples.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < pcm.channels; ++c) sum += pcm.samples[f * size_t(pcm.channels) + size_t(c)];
    // Averaging rather than summing keeps the result within the input's range: 1.0 and 0.5 give
    // 0.75.
    out.samples[f] = sum / float(pcm.channels);
  }
  return out;
}

}  // namespace veloria
