// An MP3 served over loopback HTTP, downloaded and decoded into a clip; failures give reasons, not clips.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "loopback.h"
#include "platform/audio/audio_download.h"

using namespace veloria;

namespace {

// Goes through a temporary file: libsndfile encodes to it, then the bytes are read back whole. An
// empty string means the encoder could not be opened, which the caller's size check reports before
// any server is started.
std::string EncodeMp3Tone(double seconds) {
  // The process id keeps test processes running side by side from overwriting each other's file.
  const auto path = std::filesystem::temp_directory_path() / ("veloria-download-" + std::to_string(getpid()) + ".mp3");
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return {};
  // One second at 22050 Hz gives 22050 samples; with a single channel that is also the frame count
  // sf_writef_float expects.
  std::vector<float> samples(size_t(seconds * info.samplerate));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(float(i) * 0.05f);
  sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
  // Closing flushes the encoder's last frames, so it has to come before the file is read.
  sf_close(file);
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  return bytes;
}

// Drives the client by polling for up to 10 s. On a timeout the unfinished result is returned, so
// the caller's own checks fail instead of the test hanging.
HttpResult Fetch(HttpClient& client, const std::string& url) {
  HttpRequest request;
  request.url = url;
  auto transfer = client.Send(request);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!transfer->Done() && std::chrono::steady_clock::now() < limit) {
    client.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return transfer->Result();
}

TEST(AudioDownloadTest, Mp3ReplyBecomesAClip) {
  const std::string mp3 = EncodeMp3Tone(1.0);
  ASSERT_GT(mp3.size(), 1000u);
  test::LoopbackServer server;
  // The handler holds mp3 by reference; mp3 is declared before the server and so outlives it.
  server.server.Get("/voice.mp3", [&](const httplib::Request&, httplib::Response& res) { res.set_content(mp3, "audio/mpeg"); });
  server.server.Get("/garbage", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(4000, 'x'), "audio/mpeg");
  });
  server.server.Get("/denied", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
  server.Start();
  HttpClient client;

  std::string error;
  ClipPtr clip = ClipFromMp3Reply(Fetch(client, server.Url("/voice.mp3")), "voice", &error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->name, "voice");
  EXPECT_EQ(clip->Frequency(), 22050);
  EXPECT_NEAR(clip->LengthSeconds(), 1.0, 0.15) << "an encoder's delay may add a little";

  // This reply arrives with status 200, so the failure has to come from the decoding step and not
  // from HTTP.
  EXPECT_EQ(ClipFromMp3Reply(Fetch(client, server.Url("/garbage")), "g", &error), nullptr);
  EXPECT_NE(error.find("not MP3"), std::string::npos) << error;
  EXPECT_EQ(ClipFromMp3Reply(Fetch(client, server.Url("/denied")), "d", &error), nullptr);
  EXPECT_EQ(error, "HTTP/1.1 401 Unauthorized");
}

}  // namespace
