// SDL playback through the disk driver: the raw file it writes holds the mixer's output sample for sample.
#include "platform/audio/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio/mixer.h"

namespace veloria {
namespace {

TEST(AudioOutput, DiskDriverReceivesTheMixedClip) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("veloria_out_" + std::to_string(::getpid()) + ".raw")).string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);

  Mixer mixer(48000);
  PcmBuffer pcm;
  pcm.sampleRate = 48000;
  for (int i = 0; i < 4800; ++i) pcm.samples.push_back(0.9f * float(i) / 4800);
  const VoiceId voice = mixer.Play(AudioClip::Make("ramp", pcm), {.volume = 0.5f});
  {
    AudioOutput output(mixer);
    std::string error;
    ASSERT_TRUE(output.Open({}, 512, &error)) << error;
    EXPECT_EQ(output.DriverName(), "disk");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixer.IsPlaying(voice) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_FALSE(mixer.IsPlaying(voice));
    output.Close();
    EXPECT_FALSE(output.IsOpen());
  }
  // SDL's device thread plays silence while a new device is still paused: when it runs before the device is
  // started (on a busy machine), whole buffers of silence come first. Those are skipped, and nothing else.
  std::ifstream in(path, std::ios::binary);
  std::vector<float> raw;
  for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) raw.push_back(v);
  std::filesystem::remove(path);
  size_t lead = 0;  // frames before the ramp, whose first sample is 0 itself
  while (2 * lead + 1 < raw.size() && raw[2 * lead] == 0 && raw[2 * lead + 1] == 0) ++lead;
  ASSERT_GT(lead, 0u);
  lead -= 1;
  EXPECT_EQ(lead % 512, 0u) << "only whole buffers of silence come before the ramp";
  ASSERT_GE(raw.size(), 2 * (lead + 4800 + 16)) << "the ramp and the silence after it were written";
  for (size_t i = 0; i < 4800; ++i) {
    ASSERT_NEAR(raw[2 * (lead + i)], 0.45f * float(i) / 4800, 1e-6) << i;
    ASSERT_NEAR(raw[2 * (lead + i) + 1], 0.45f * float(i) / 4800, 1e-6) << i;
  }
  for (size_t i = 2 * (lead + 4800); i < 2 * (lead + 4800 + 16); ++i) EXPECT_EQ(raw[i], 0.0f);
}

TEST(AudioOutput, UnknownDeviceIsAnError) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Mixer mixer;
  AudioOutput output(mixer);
  std::string error;
  EXPECT_FALSE(output.Open("no such device", 512, &error));
  EXPECT_FALSE(output.IsOpen());
  EXPECT_NE(error.find("cannot open audio output"), std::string::npos) << error;
}

}  // namespace
}  // namespace veloria
