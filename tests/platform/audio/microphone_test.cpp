// Capture: the WAV microphone paced by game time (exact samples, resampling, silence, looping, bad files)
// and SDL capture through the disk driver's input file.
#include "platform/audio/microphone.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "platform/core/log.h"
#include "platform/media/audio_file.h"

namespace veloria {
namespace {

// Checks microphone capture against inputs whose samples are known in advance. The WAV tests write
// a sound file, start a capture, move it on with Advance and compare Position, TotalWritten and
// Samples with figures worked out from the rate, so they need no real waiting. The SDL test has no
// such clock: it feeds a raw file to the disk driver and polls until the buffer is full. Failures
// reported through the log are counted by subscribing to it for the length of a test.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("veloria_mic_" + std::to_string(::getpid()) + "_" + name)).string();
}

// Values that survive 16-bit storage exactly: multiples of 1/32767.
PcmBuffer Steps(int rate, size_t frames) {
  PcmBuffer pcm;
  pcm.sampleRate = rate;
  // The values climb from -1000/32767 to 999/32767 and repeat every 2000 frames, so a capture that
  // is off by a few frames fails the comparison. The first sample is about -0.031, which tells the
  // start of the file from silence.
  for (size_t i = 0; i < frames; ++i) pcm.samples.push_back(float(int(i % 2000) - 1000) / 32767.0f);
  return pcm;
}

// Gathers the text of error entries for as long as it lives. The subscribed callback holds this
// object's address, so the destructor must unsubscribe; its body runs before the errors vector is
// destroyed.
class LogCapture {
 public:
  LogCapture() {
    m_id = Log::Subscribe([this](const LogEntry& e) {
      if (e.level == LogLevel::Error) errors.push_back(e.text);
    });
  }
  ~LogCapture() { Log::Unsubscribe(m_id); }
  std::vector<std::string> errors;

 private:
  LogSubscription m_id;
};

// Each test gets its own fixture object, with the file written before the test body and removed
// after it. A failed write in SetUp is fatal, so the body does not run without its file.
class WavMicrophoneTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteWav16(m_path, m_file)); }
  void TearDown() override { std::filesystem::remove(m_path); }
  const std::string m_path = TempPath("voice.wav");
  const PcmBuffer m_file = Steps(16000, 8000);  // half a second
};

TEST_F(WavMicrophoneTest, DeliversTheFileAtGameTimeThenSilenceAndStopsWhenFull) {
  WavFileMicrophone mic(m_path);
  ASSERT_TRUE(mic.Start("", false, 1, 16000));
  EXPECT_TRUE(mic.IsRecording());
  EXPECT_EQ(mic.Length(), 16000u);
  // Each step is 266.67 frames at 16000 Hz, so the fraction has to carry over: 15 steps make 4000
  // frames, while dropping it each time would give 3990.
  for (int i = 0; i < 15; ++i) mic.Advance(1.0 / 60);  // a quarter second in frame steps
  EXPECT_EQ(mic.Position(), 4000u);
  std::vector<float> samples = mic.Samples();
  for (size_t i = 0; i < 4000; ++i) ASSERT_NEAR(samples[i], m_file.samples[i], 1e-6) << i;
  // Half a second adds 8000 frames and reaches 12000, but the file ends at 8000; the last 4000
  // must be zeros.
  mic.Advance(0.5);
  EXPECT_EQ(mic.Position(), 12000u);
  samples = mic.Samples();
  for (size_t i = 4000; i < 8000; ++i) ASSERT_NEAR(samples[i], m_file.samples[i], 1e-6) << i;
  for (size_t i = 8000; i < 12000; ++i) ASSERT_EQ(samples[i], 0.0f) << i;
  // Only 4000 frames of room are left, so two seconds overfill the buffer. Without looping the
  // position rests at the length, 16000, instead of wrapping to 0.
  mic.Advance(2.0);
  EXPECT_FALSE(mic.IsRecording());
  EXPECT_EQ(mic.Position(), 16000u);
  EXPECT_EQ(mic.TotalWritten(), 16000u);
  ClipPtr clip = mic.Clip();
  EXPECT_EQ(clip->SampleCount(), 16000u);
  EXPECT_EQ(clip->Frequency(), 16000);
  // A new start plays the file from its beginning again.
  ASSERT_TRUE(mic.Start("", false, 1, 16000));
  mic.Advance(0.01);
  // Starts at a value the file does not begin with, so a Read that writes nothing fails the check
  // below.
  float first = 1;
  mic.Read(0, &first, 1);
  EXPECT_NEAR(first, m_file.samples[0], 1e-6);
}

TEST_F(WavMicrophoneTest, LoopingBufferWrapsAndKeepsRecording) {
  WavFileMicrophone mic(m_path);
  ASSERT_TRUE(mic.Start("", true, 1, 16000));
  // 1.25 s at 16000 Hz is 20000 frames. The total keeps counting, while the position wraps in the
  // one-second buffer: 20000 - 16000 = 4000.
  mic.Advance(1.25);
  EXPECT_TRUE(mic.IsRecording());
  EXPECT_EQ(mic.Position(), 4000u);
  EXPECT_EQ(mic.TotalWritten(), 20000u);
  mic.End();
  EXPECT_FALSE(mic.IsRecording());
  mic.Advance(1.0);
  EXPECT_EQ(mic.TotalWritten(), 20000u);
}

TEST(WavMicrophone, StereoFileIsMixedToMonoAndResampledToTheCaptureRate) {
  const std::string path = TempPath("stereo.wav");
  PcmBuffer stereo;
  stereo.channels = 2;
  stereo.sampleRate = 22050;
  for (int i = 0; i < 22050; ++i) {
    const float s = 0.5f * float(std::sin(2 * std::numbers::pi * 500 * i / 22050.0));
    // Both channels carry the same wave, so averaging them keeps the 0.5 peak where adding them
    // would double it.
    stereo.samples.push_back(s);
    stereo.samples.push_back(s);
  }
  ASSERT_TRUE(WriteWav16(path, stereo));
  WavFileMicrophone mic(path);
  ASSERT_TRUE(mic.Start("", false, 1, 16000));
  mic.Advance(1.0);
  std::filesystem::remove(path);
  const std::vector<float> samples = mic.Samples();
  int crossings = 0;
  float peak = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    // Counts upward zero crossings, one per period, so one second of 500 Hz gives about 500.
    // Playing the 22050 Hz frames at 16000 Hz without resampling would give only about 363.
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    peak = std::max(peak, std::fabs(samples[i]));
  }
  EXPECT_NEAR(crossings, 500, 3);
  EXPECT_NEAR(peak, 0.5f, 0.03f);
}

TEST(WavMicrophone, MissingOrBadFileIsLoggedAndCapturesSilence) {
  const std::string garbage = TempPath("garbage.wav");
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // microphone opens the file.
  std::ofstream(garbage) << "definitely not a sound file, just some words";
  const std::string folder = TempPath("folder.wav");
  std::filesystem::create_directories(folder);
  // A folder and an endless device are refused before they are read (they used to abort and to exhaust memory).
  for (const std::string& path : {TempPath("missing.wav"), garbage, folder, std::string("/dev/zero")}) {
    LogCapture log;
    WavFileMicrophone mic(path);
    EXPECT_EQ(log.errors.size(), 1u) << path;
    ASSERT_TRUE(mic.Start("", false, 1, 16000));
    // One error comes from construction and a second from Start, which still succeeds: a bad file
    // gives a running capture of silence, and the second message names the path.
    ASSERT_EQ(log.errors.size(), 2u) << path;
    EXPECT_NE(log.errors[1].find(path), std::string::npos) << log.errors[1];
    mic.Advance(0.5);
    EXPECT_EQ(mic.Position(), 8000u);
    for (float s : mic.Samples()) ASSERT_EQ(s, 0.0f);
  }
  std::filesystem::remove(garbage);
  std::filesystem::remove(folder);
}

TEST(WavMicrophone, BadStartArgumentsAreRefused) {
  LogCapture log;
  WavFileMicrophone mic;
  EXPECT_FALSE(mic.Start("", false, 0, 16000));
  EXPECT_FALSE(mic.Start("", false, 1, 0));
  EXPECT_FALSE(mic.IsRecording());
  // The two refused starts, one with zero length and one with zero rate, must account for two
  // errors in all.
  EXPECT_EQ(log.errors.size(), 2u);
}

TEST(SdlMicrophone, DiskDriverInputFillsTheBufferAndCaptureStopsWhenFull) {
  const std::string path = TempPath("in.raw");
  std::vector<float> input(6000);
  for (size_t i = 0; i < input.size(); ++i) input[i] = float(i % 100) / 100.0f - 0.5f;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), long(input.size() * 4));
  // These variables must be set before SDL opens its audio, as that is when the driver reads them.
  // The zero delay lets the capture run faster than real time.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);

  SdlMicrophone mic;
  EXPECT_FALSE(mic.Devices().empty());
  ASSERT_TRUE(mic.Start("", false, 1, 16000));
  // The deadline keeps a stalled device from hanging the test; the check after the loop then fails
  // instead.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (mic.IsRecording() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_FALSE(mic.IsRecording());
  mic.End();
  std::filesystem::remove(path);
  EXPECT_EQ(mic.Position(), 16000u);
  const std::vector<float> samples = mic.Samples();
  // Input and capture are both mono float at one rate, so the samples must match exactly. The 6000
  // input frames are followed by 10000 of silence.
  for (size_t i = 0; i < input.size(); ++i) ASSERT_EQ(samples[i], input[i]) << i;
  for (size_t i = input.size(); i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0f) << i;
}

}  // namespace
}  // namespace veloria
