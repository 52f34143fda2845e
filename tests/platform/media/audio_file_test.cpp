// WAV writing and reading, MP3 decoding, resampling and mix-down, on sounds made in the test.
#include "platform/media/audio_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace veloria {
namespace {

// Pushes synthetic sine tones through the WAV writer and reader, the MP3 decoder, the resampler
// and the mono mix, then measures the result. Lossless steps are compared sample by sample; lossy
// ones by frequency, peak and duration. Samples are interleaved floats, and Sine shifts a
// channel's phase by its index in radians, so mixed-up channels do not pass as equal. Files on
// disk get names holding the process id, which keeps parallel runs apart.
PcmBuffer Sine(double hz, double seconds, int rate, int channels = 1, float amplitude = 0.5f) {
  PcmBuffer pcm;
  pcm.channels = channels;
  pcm.sampleRate = rate;
  // Cuts down to whole frames: 0.25 s at 16000 Hz gives 4000 frames, which is 8000 samples in
  // stereo.
  const size_t frames = size_t(seconds * rate);
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      pcm.samples.push_back(amplitude * float(std::sin(2 * std::numbers::pi * hz * double(f) / rate + c)));
  return pcm;
}

// Rising zero crossings of one channel divided by the duration: the frequency of a clean tone.
double ToneFrequency(const PcmBuffer& pcm, int channel = 0) {
  int crossings = 0;
  const size_t frames = pcm.Frames();
  for (size_t f = 1; f < frames; ++f) {
    const float a = pcm.samples[(f - 1) * pcm.channels + channel], b = pcm.samples[f * pcm.channels + channel];
    // Zero counts as non-negative, so a wave passing -0.1, 0, 0.1 is counted once, not twice.
    if (a < 0 && b >= 0) ++crossings;
  }
  // The count can be off by one at the ends, and over half a second that shifts the result by 2
  // Hz. Callers' tolerances must allow for it.
  return crossings / pcm.Seconds();
}

float Peak(const PcmBuffer& pcm) {
  float peak = 0;
  for (float s : pcm.samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // The cast on the last byte matters: without it the byte is promoted to a signed int and a value
  // of 128 or more would be shifted into the sign bit. Bytes 22 56 00 00 (hex) read as 22050.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// Goes through the unsigned value to get the sign back: bytes 01 80 (hex) are 0x8001, which
// becomes -32767.
int16_t S16(const std::vector<uint8_t>& b, size_t at) { return int16_t(U16(b, at)); }

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("veloria_media_" + std::to_string(::getpid()) + "_" + name)).string();
}

TEST(WavWriter, HeaderIsTheCanonical44BytesAndSamplesAreClampedLittleEndian) {
  PcmBuffer pcm;
  pcm.channels = 2;
  pcm.sampleRate = 22050;
  // Three stereo frames, the last beyond full scale on both channels to exercise the clamp.
  pcm.samples = {0.0f, 1.0f, -1.0f, 0.5f, 1.7f, -3.0f};
  const std::vector<uint8_t> b = EncodeWav16(pcm);
  ASSERT_EQ(b.size(), 44u + 12u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out its own eight-byte start, so it is 48 for a file of 56 bytes.
  EXPECT_EQ(U32(b, 4), 36u + 12u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(b, 16), 16u);
  EXPECT_EQ(U16(b, 20), 1);
  EXPECT_EQ(U16(b, 22), 2);
  EXPECT_EQ(U32(b, 24), 22050u);
  // Bytes per second: 22050 frames of two channels at two bytes each, 88200.
  EXPECT_EQ(U32(b, 28), 22050u * 4);
  EXPECT_EQ(U16(b, 32), 4);
  EXPECT_EQ(U16(b, 34), 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(U32(b, 40), 12u);
  // Full scale is 32767 in both directions, so -1.0 maps to -32767, not -32768. 0.5 × 32767 is
  // 16383.5 and must be rounded to 16384; plain truncation would give 16383.
  const int16_t expected[] = {0, 32767, -32767, 16384, 32767, -32767};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(S16(b, 44 + 2 * i), expected[i]) << "sample " << i;
}

TEST(WavWriter, FileRoundTripsThroughReaderForMonoAndStereo) {
  for (int channels : {1, 2}) {
    const PcmBuffer pcm = Sine(440, 0.25, 16000, channels);
    const std::string path = TempPath("roundtrip.wav");
    std::string error;
    ASSERT_TRUE(WriteWav16(path, pcm, &error)) << error;
    EXPECT_EQ(std::filesystem::file_size(path), 44 + pcm.samples.size() * 2);
    const std::optional<PcmBuffer> back = ReadWav(path, &error);
    // Removed before the assertions, so a failed read leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->channels, channels);
    EXPECT_EQ(back->sampleRate, 16000);
    ASSERT_EQ(back->samples.size(), pcm.samples.size());
    // One 16-bit step is about 1/32767, so this allows roughly two steps for rounding on the way
    // out and scaling on the way back.
    for (size_t i = 0; i < pcm.samples.size(); ++i) ASSERT_NEAR(back->samples[i], pcm.samples[i], 1.0 / 16000) << i;
  }
}

TEST(WavWriter, UnwritablePathIsAnError) {
  std::string error;
  EXPECT_FALSE(WriteWav16("/nonexistent-dir/x.wav", Sine(440, 0.01, 8000), &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos) << error;
}

TEST(WavReader, BadInputGivesAClearErrorAndNoBuffer) {
  const std::vector<uint8_t> good = EncodeWav16(Sine(440, 0.1, 8000));
  std::vector<uint8_t> wrongHeader = good;
  // Overwrites the container tag and the form type at offset 8 but leaves sizes and chunks intact,
  // so the tags alone must cause the refusal.
  std::memcpy(wrongHeader.data(), "RIFX", 4);
  std::memcpy(wrongHeader.data() + 8, "AVIX", 4);
  // The header still announces 1600 data bytes while 1500 are left.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 100);
  // Stops inside the fmt chunk, before any data chunk begins.
  std::vector<uint8_t> headerCut(good.begin(), good.begin() + 30);
  std::vector<uint8_t> badFormat = good;
  badFormat[22] = 0;  // zero channels
  badFormat[23] = 0;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* expect;
  } cases[] = {
      {"wrong header", wrongHeader, "not a readable sound file"},
      {"truncated data", truncated, "truncated"},
      {"header cut", headerCut, "truncated"},
      {"zero channels", badFormat, "not a readable sound file"},
      {"empty", {}, "empty"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadWav(c.bytes, &error)) << c.name;
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
  }
  const std::string path = TempPath("truncated.wav");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(truncated.data()), long(truncated.size()));
  std::string error;
  EXPECT_FALSE(ReadWav(path, &error));
  EXPECT_NE(error.find("truncated"), std::string::npos) << error;
  std::filesystem::remove(path);
  EXPECT_FALSE(ReadWav(TempPath("missing.wav"), &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// Only a regular file is read from disk, and only up to kMaxSoundFileBytes; a sound that decodes to more
// samples than allowed is refused whatever its file size.
TEST(WavReader, FoldersDevicesFifosAndHugeFilesAreRefusedByName) {
  const std::string folder = TempPath("folder.wav"), fifo = TempPath("fifo.wav"), huge = TempPath("huge.wav");
  std::filesystem::create_directories(folder);
  // A blocking open of a FIFO waits for a writer, so a reader that opened the path before checking
  // its type would hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(huge, std::ios::binary) << "RIFF";
  std::filesystem::resize_file(huge, kMaxSoundFileBytes + 1);  // sparse: nothing is written to the disk
  struct Case {
    std::string path;
    const char* expect;
  } cases[] = {
      {folder, "is a folder, not a regular file"},
      {fifo, "is a FIFO, not a regular file"},
      {"/dev/zero", "is a character device, not a regular file"},
      {huge, "more than the limit of 256 MB"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadWav(c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
  std::filesystem::remove(folder);
  std::filesystem::remove(fifo);
  std::filesystem::remove(huge);

  const std::vector<uint8_t> stereo = EncodeWav16(Sine(440, 0.1, 8000, 2));  // 800 frames, 1600 samples
  std::string error;
  // The limit is inclusive and counts samples, not frames: 1600 passes, 1599 fails, although there
  // are just 800 frames.
  EXPECT_TRUE(ReadWav(stereo.data(), stereo.size(), &error, 1600)) << error;
  EXPECT_FALSE(ReadWav(stereo.data(), stereo.size(), &error, 1599));
  EXPECT_NE(error.find("more than 1599 samples"), std::string::npos) << error;
}

// Encodes MP3 test data with libsndfile's LAME-backed writer.
std::vector<uint8_t> EncodeMp3(const PcmBuffer& pcm) {
  const std::string path = TempPath("tone.mp3");
  SF_INFO info{};
  info.samplerate = pcm.sampleRate;
  info.channels = pcm.channels;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // Failure shows up as an empty vector, which the caller catches with its size check.
  if (!file) return {};
  sf_writef_float(file, pcm.samples.data(), sf_count_t(pcm.Frames()));
  // Must precede the read below, because closing writes out what the encoder still holds.
  sf_close(file);
  std::ifstream in(path, std::ios::binary);
  // Braces are needed: with parentheses this would parse as a function declaration.
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  return bytes;
}

TEST(Mp3Decoder, DecodesToneWithItsRateChannelsAndPitch) {
  for (int channels : {1, 2}) {
    const PcmBuffer tone = Sine(440, 1.0, 44100, channels);
    const std::vector<uint8_t> mp3 = EncodeMp3(tone);
    ASSERT_GT(mp3.size(), 1000u);
    std::string error;
    const std::optional<PcmBuffer> pcm = DecodeMp3(mp3.data(), mp3.size(), &error);
    ASSERT_TRUE(pcm) << error;
    EXPECT_EQ(pcm->sampleRate, 44100);
    EXPECT_EQ(pcm->channels, channels);
    // The encoder pads the start and end by a few frames of 1152 samples.
    EXPECT_GE(pcm->Frames(), tone.Frames());
    EXPECT_LT(pcm->Frames(), tone.Frames() + 4 * 1152);
    EXPECT_NEAR(ToneFrequency(*pcm), 440, 8);
    EXPECT_NEAR(Peak(*pcm), 0.5, 0.08);
  }
}

TEST(Mp3Decoder, GarbageAndEmptyAreErrors) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "this is not an mp3 stream ";
  std::vector<uint8_t> noise(20000);
  uint32_t state = 12345;
  // A linear congruential generator with a fixed seed, so each run sees the same bytes. The top
  // byte is taken because the low bits of such a generator repeat quickly.
  for (uint8_t& b : noise) b = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(text.begin(), text.end()), noise}) {
    std::string error;
    EXPECT_FALSE(DecodeMp3(bytes.data(), bytes.size(), &error));
    EXPECT_NE(error.find("cannot decode MP3"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(DecodeMp3(nullptr, 0, &error));
  EXPECT_FALSE(error.empty());
}

TEST(Resampler, KeepsPitchLoudnessAndDuration) {
  struct Case {
    int from, to, channels;
  } cases[] = {{22050, 16000, 1}, {16000, 48000, 2}, {44100, 22050, 1}};
  for (const Case& c : cases) {
    // 1000 Hz lies far below half of the lowest rate used, 8000 Hz, so no correct resampling
    // filter may weaken it.
    const PcmBuffer in = Sine(1000, 0.5, c.from, c.channels);
    const PcmBuffer out = Resample(in, c.to);
    EXPECT_EQ(out.sampleRate, c.to);
    EXPECT_EQ(out.channels, c.channels);
    EXPECT_NEAR(out.Seconds(), 0.5, 0.002) << c.from << "->" << c.to;
    for (int ch = 0; ch < c.channels; ++ch) EXPECT_NEAR(ToneFrequency(out, ch), 1000, 6) << c.from << "->" << c.to;
    EXPECT_NEAR(Peak(out), 0.5, 0.03);
  }
  const PcmBuffer same = Sine(1000, 0.1, 16000);
  // With equal rates the samples must come back bit for bit, not filtered.
  EXPECT_EQ(Resample(same, 16000).samples, same.samples);
}

TEST(MixDown, AveragesChannels) {
  PcmBuffer stereo;
  stereo.channels = 2;
  stereo.sampleRate = 8000;
  stereo.samples = {1.0f, 0.0f, 0.5f, -0.5f, -1.0f, -0.5f};
  const PcmBuffer mono = MixToMono(stereo);
  EXPECT_EQ(mono.channels, 1);
  EXPECT_EQ(mono.sampleRate, 8000);
  // The frames average to (1 + 0) / 2, (0.5 - 0.5) / 2 and (-1 - 0.5) / 2. These values are exact
  // in binary, so plain equality works.
  EXPECT_EQ(mono.samples, (std::vector<float>{0.5f, 0.0f, -0.75f}));
}

}  // namespace
}  // namespace veloria
