// The cloud speech clients: both request bodies byte for byte, the ElevenLabs and Google routines against the
// companion test server, and the in-memory WAV reader's checks.
#include <gtest/gtest.h>

#include "service_fixture.h"

using namespace veloria;

namespace {

// The manager is built on its own, with no server or world, because BuildTTSJSON only turns its
// arguments into text. Comparing whole strings pins the uneven indents and the blank line as well
// as the values.
TEST(SpeechBodyTest, ElevenLabsLayoutByteForByte) {
  ElevenLabsTextToSpeechManager client;
  const std::string expected =
      "{\n"
      "       \n"
      "            \"text\": \"Hello \\\"you\\\"\\n안녕 😀\",\n"
      "       \"voice_settings\": {\n"
      "    \"stability\": 0.5,\n"
      "    \"similarity_boost\": 0.75\n"
      "  }\n"
      "\n"
      "    }";
  const std::string body = client.BuildTTSJSON("Hello \"you\"\n안녕 😀", 0.5f, 0.75f);
  EXPECT_EQ(body, expected);
  // With exceptions turned off, parse returns a discarded value for bad JSON, so the next line can
  // fail the test cleanly instead of throwing.
  const auto parsed = nlohmann::json::parse(body, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded());
  EXPECT_EQ(parsed["text"], "Hello \"you\"\n안녕 😀");
}

TEST(SpeechBodyTest, GoogleLayoutByteForByteAndValidWithQuotes) {
  GoogleTextToSpeechManager client;
  // The numbers must print in short form. The float 1.1f is really about 1.10000002, so widening
  // it to double and printing every digit would break this layout; the same goes for 0.9f. The
  // single backslash in the text has to become two.
  const std::string expected =
      "{\n"
      "        \"input\": {\n"
      "            \"text\": \"She said \\\"hi\\\" \\\\ there\"\n"
      "        },\n"
      "        \"voice\": {\n"
      "            \"languageCode\": \"en-US\",\n"
      "            \"name\": \"en-US-Wavenet-F\"\n"
      "        },\n"
      "        \"audioConfig\": {\n"
      "            \"audioEncoding\": \"LINEAR16\",\n"
      "            \"pitch\": 1.1,\n"
      "            \"effectsProfileId\": [\n"
      "                  \"small-bluetooth-speaker-class-device\"\n"
      "                ],\n"
      "            \"sampleRateHertz\": 48000,\n"
      "            \"speakingRate\": 0.9\n"
      "        }\n"
      "    }";
  const std::string body = client.BuildTTSJSON("She said \"hi\" \\ there", "en-US", "en-US-Wavenet-F", 48000, 1.1f, 0.9f);
  EXPECT_EQ(body, expected);
  const auto parsed = nlohmann::json::parse(body, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << "a text with double quotes still gives valid JSON";
  EXPECT_EQ(parsed["input"]["text"], "She said \"hi\" \\ there");
  EXPECT_EQ(parsed["audioConfig"]["sampleRateHertz"], 48000);
}

// Both collectors add to records and frames, so an index matches across the lists only while a
// test uses one collector and clears nothing. The callbacks capture this, which ties them to the
// life of the fixture.
class SpeechOutputTest : public companion_test::ServiceTest {
 public:
  /// A callback for clips that records what it got.
  ZuClipCallback CollectClip() {
    return [this](std::shared_ptr<ZuDB> db, ClipPtr clip) {
      clips.push_back(clip);
      records.push_back(db);
      // The frame is noted when the callback runs, so a test can tell a result in the reply's own
      // frame from one that came a frame later.
      frames.push_back(world.clock().frameCount);
    };
  }
  /// A callback for WAV bytes that records what it got.
  ZuBytesCallback CollectBytes() {
    return [this](std::shared_ptr<ZuDB> db, std::shared_ptr<const std::vector<uint8_t>> wav) {
      wavs.push_back(wav);
      records.push_back(db);
      frames.push_back(world.clock().frameCount);
    };
  }
  std::string ElevenLabsBody() const { return elevenLabs->BuildTTSJSON("Hello there", 0.5f, 0.75f); }
  std::string GoogleBody(int rate = 48000) const {
    return google->BuildTTSJSON("Hello there", "en-US", "en-US-Wavenet-F", rate, 0.0f, 1.0f);
  }
  std::vector<ClipPtr> clips;
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> wavs;
  std::vector<std::shared_ptr<ZuDB>> records;
  std::vector<int64_t> frames;
};

// The MP3 path has no extra frame between reply and callback, unlike the Google path tested below.
TEST_F(SpeechOutputTest, ElevenLabsPostsToTheVoicesPathAndDecodesTheMp3InTheSameFrame) {
  const std::string voice = "MF3mGyEYCl7XYWbV9V6O";
  auto db = std::make_shared<ZuDB>();
  EXPECT_TRUE(elevenLabs->SpawnTTSRequest(ElevenLabsBody(), CollectClip(), db, server.Keys().elevenLabs, voice));
  // No frame is stepped between this wait and the checks on clips, so a callback put off to the
  // next frame would fail the size check.
  ASSERT_TRUE(StepUntilTransfersDone());
  ASSERT_EQ(clips.size(), 1u) << "the clip arrives in the frame the reply completed";
  EXPECT_EQ(frames[0], world.clock().frameCount);
  EXPECT_TRUE(server.Problems().empty()) << server.ProblemText();

  const test::CompanionRequest request = server.Requests().back();
  EXPECT_EQ(request.service, test::CompanionService::ElevenLabs);
  EXPECT_EQ(request.path, "/v1/text-to-speech/" + voice);
  EXPECT_EQ(request.voice, voice);
  EXPECT_EQ(request.Header("xi-api-key"), server.Keys().elevenLabs);
  EXPECT_EQ(request.body, ElevenLabsBody());

  ASSERT_NE(clips[0], nullptr);
  EXPECT_EQ(clips[0]->Frequency(), 22050);
  // MP3 stores sound in fixed blocks with padding, so the decoded length is only near the half
  // second; 0.35 to 0.65 seconds passes.
  EXPECT_NEAR(clips[0]->LengthSeconds(), 0.5, 0.15);
  EXPECT_EQ(db->GetString("status"), "success");
}

TEST_F(SpeechOutputTest, ElevenLabsVoiceStaysOneSegmentOfThePath) {
  // Sent as they are, these dots and slashes would lead out of the voices path to another route.
  // The server must still see an ElevenLabs request and get the voice back unchanged. The null
  // record makes the client supply its own.
  elevenLabs->SpawnTTSRequest(ElevenLabsBody(), CollectClip(), nullptr, server.Keys().elevenLabs, "../../v1/chat/completions");
  // The wait ends on the callback whatever it delivers; this test is about the request and the
  // record, not the clip.
  ASSERT_TRUE(StepUntil([&] { return !clips.empty(); }));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].service, test::CompanionService::ElevenLabs);
  EXPECT_EQ(server.Requests()[0].voice, "../../v1/chat/completions");
  EXPECT_NE(records[0], nullptr) << "a record is made when the caller gave none";
}

TEST_F(SpeechOutputTest, ElevenLabsFailuresReportWithoutAnErrorFile) {
  struct Case {
    const char* name;
    std::string key;
    // When absent, the server answers by itself and judges the key. When set, the reply is queued
    // just before the request goes out.
    std::optional<test::CompanionReply> reply;
    std::string msgStart;
  };
  // The second row has status 200 and an audio content type, so only the decoder is left to refuse
  // the 3000 letters.
  const std::vector<Case> cases = {
      {"wrong key", "not-the-key", std::nullopt, "HTTP/1.1 401 Unauthorized"},
      {"not MP3", server.Keys().elevenLabs, test::CompanionReply{200, std::string(3000, 'x'), "audio/mpeg", {}},
       "the downloaded audio is not MP3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the clip of the previous row would satisfy the wait at once, and the checks
    // would read an old result.
    clips.clear();
    if (c.reply) server.QueueReply(test::CompanionService::ElevenLabs, *c.reply);
    auto db = std::make_shared<ZuDB>();
    elevenLabs->SpawnTTSRequest(ElevenLabsBody(), CollectClip(), db, c.key, "MF3mGyEYCl7XYWbV9V6O");
    ASSERT_TRUE(StepUntil([&] { return !clips.empty(); }));
    EXPECT_EQ(clips[0], nullptr);
    EXPECT_EQ(db->GetString("status"), "failed");
    // Calling rfind with position 0 tests for a prefix, so the message may carry more detail after
    // the expected start.
    EXPECT_EQ(db->GetString("msg")->rfind(c.msgStart, 0), 0u) << *db->GetString("msg");
  }
  // Checked after the loop, so neither a refused key nor undecodable audio may have left either of
  // the other clients' error files.
  EXPECT_FALSE(ReadFile(OpenAITextCompletionManager::kErrorFileName).has_value());
  EXPECT_FALSE(ReadFile(GoogleTextToSpeechManager::kErrorFileName).has_value());
}

// The Base64 route delivers the WAV file's bytes, not a clip; turning them into a clip is a
// separate call, made at the end of the test.
TEST_F(SpeechOutputTest, GoogleDecodesTheBase64WavOneFrameAfterTheReply) {
  const std::string wav = test::companion_detail::WavTone(22050, 0.01);
  server.SetGoogleWav(wav);
  auto db = std::make_shared<ZuDB>();
  EXPECT_TRUE(google->SpawnTTSRequest(GoogleBody(), CollectBytes(), db, server.Keys().google));
  ASSERT_TRUE(StepUntilTransfersDone());
  // The reply's frame is saved before the extra Step. The callback must be absent now and carry
  // this number plus one afterwards, which rules out both an early and a late delivery.
  const int64_t replyFrame = world.clock().frameCount;
  EXPECT_TRUE(wavs.empty());
  Step();
  ASSERT_EQ(wavs.size(), 1u);
  EXPECT_EQ(frames[0], replyFrame + 1);
  EXPECT_TRUE(server.Problems().empty()) << server.ProblemText();
  EXPECT_EQ(server.Requests().back().Header("x-goog-api-key"), server.Keys().google);
  ASSERT_NE(wavs[0], nullptr);
  // The bytes are compared with the file the server was given, so the Base64 round trip must not
  // lose or add any at the end.
  EXPECT_EQ(std::string(wavs[0]->begin(), wavs[0]->end()), wav);
  EXPECT_EQ(db->GetString("status"), "success");

  ClipPtr clip = GoogleTextToSpeechManager::MakeAudioClipFromWavFileInMemory(*wavs[0]);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->Frequency(), 22050);
  // The header takes 44 bytes and each mono sample takes 2.
  EXPECT_EQ(clip->SampleCount(), (wav.size() - 44) / 2);
}

TEST_F(SpeechOutputTest, GoogleFailuresWriteTheTtsErrorFile) {
  struct Case {
    const char* name;
    std::string key;
    std::optional<test::CompanionReply> reply;
    // Here the message must match in full, not just at its start as in the ElevenLabs test.
    std::string msg;
    std::string fileHas;
  };
  // The second row is valid JSON with status 200 and a null error, so the missing audioContent
  // alone must make it fail. In the third row the asterisk lies outside the Base64 alphabet.
  const std::vector<Case> cases = {
      {"wrong key", "not-the-key", std::nullopt, "HTTP/1.1 400 Bad Request", "API key not valid"},
      {"no audioContent", server.Keys().google, test::CompanionReply{200, "{\"error\":null}", "", {}},
       "the reply has no audioContent", "{\"error\":null}"},
      {"audioContent not Base64", server.Keys().google, test::CompanionReply{200, "{\"audioContent\":\"UklG*\"}", "", {}},
       "the reply's audioContent is not Base64", "UklG*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wavs.clear();
    if (c.reply) server.QueueReply(test::CompanionService::Google, *c.reply);
    auto db = std::make_shared<ZuDB>();
    google->SpawnTTSRequest(GoogleBody(), CollectBytes(), db, c.key);
    ASSERT_TRUE(StepUntil([&] { return !wavs.empty(); }));
    EXPECT_EQ(wavs[0], nullptr);
    EXPECT_EQ(db->GetString("status"), "failed");
    EXPECT_EQ(db->GetString("msg"), c.msg);
    // All rows share one file name, but each looks for a different text, so a file left over from
    // the row before cannot pass.
    const auto file = ReadFile(GoogleTextToSpeechManager::kErrorFileName);
    ASSERT_TRUE(file.has_value());
    EXPECT_NE(file->find(c.fileHas), std::string::npos) << *file;
  }
  EXPECT_FALSE(ReadFile(OpenAITextCompletionManager::kErrorFileName).has_value());
}

// A WAV header with the given fields followed by `dataBytes` bytes of samples.
std::vector<uint8_t> Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataSizeField,
                         size_t dataBytes) {
  // The data size field is a separate argument from the number of bytes written, so a test can
  // make the header disagree with its data. The RIFF size follows the real count.
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) {
    // The low byte goes first: 48000 is 0xBB80 and becomes 80 BB 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own tag and size field, so it is the 44-byte header less 8, plus
  // the data.
  put32(uint32_t(36 + dataBytes));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(format);
  put16(channels);
  put32(rate);
  // Bytes per second, multiplied out before the division by 8: 48000 * 1 * 16 / 8 gives 96000.
  put32(rate * channels * bits / 8);
  put16(uint16_t(channels * bits / 8));
  put16(bits);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(dataSizeField);
  // The cast wraps at 256, so the data varies from byte to byte: index 7 gives 259, stored as 3.
  for (size_t i = 0; i < dataBytes; ++i) out.push_back(uint8_t(i * 37));
  return out;
}

TEST(WavReaderTest, RefusesWhatItCannotReadWithItsMessages) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // Apart from the empty input, each row spoils one thing in an otherwise good file, so its
  // message can have only one cause.
  const std::vector<Case> cases = {
      {"43 bytes",
       [] {
         std::vector<uint8_t> w = Wav(1, 1, 48000, 16, 0, 0);
         // One byte short of the 44-byte header is the longest input that must be refused as too
         // small.
         w.pop_back();
         return w;
       }(),
       "Invalid WAV data: header too small"},
      {"empty", {}, "Invalid WAV data: header too small"},
      {"data size one more", Wav(1, 1, 48000, 16, 101, 100), "Invalid WAV data: data size doesn't match"},
      {"data size one less", Wav(1, 1, 48000, 16, 99, 100), "Invalid WAV data: data size doesn't match"},
      {"stereo", Wav(1, 2, 48000, 16, 100, 100), "Unsupported WAV format: must be mono, 16-bit, 48000 Hz PCM"},
      {"8-bit", Wav(1, 1, 48000, 8, 100, 100), "Unsupported WAV format: must be mono, 16-bit, 48000 Hz PCM"},
      {"float format", Wav(3, 1, 48000, 16, 100, 100), "Unsupported WAV format: must be mono, 16-bit, 48000 Hz PCM"},
      {"rate 0", Wav(1, 1, 0, 16, 100, 100), "Invalid WAV data: sample rate 0 cannot be played"},
  };
  // The errors below are expected, so they are kept off the test's output.
  Log::SetEchoToStderr(false);
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    // The handler writes to a vector that lives for one turn of the loop, so it has to be
    // unsubscribed before that turn ends.
    const LogSubscription sub = Log::Subscribe([&](const LogEntry& e) {
      if (e.level == LogLevel::Error) errors.push_back(e.text);
    });
    EXPECT_EQ(GoogleTextToSpeechManager::MakeAudioClipFromWavFileInMemory(c.bytes), nullptr) << c.name;
    Log::Unsubscribe(sub);
    // Comparing the whole list also fails when a refusal logs a second error or none.
    EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.name;
  }
}

TEST(WavReaderTest, AcceptsMonoSixteenBitAtAnyRate) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int rate;
    size_t samples;
  };
  // A file with no samples still gives a clip, one of length 0. In the last row the size field and
  // the data agree on 201 bytes, which make 100 samples with one byte left over.
  const std::vector<Case> cases = {
      {"44 bytes, no data", Wav(1, 1, 48000, 16, 0, 0), 48000, 0},
      {"48000 Hz", Wav(1, 1, 48000, 16, 200, 200), 48000, 100},
      {"22050 Hz", Wav(1, 1, 22050, 16, 200, 200), 22050, 100},
      {"odd data size: the last byte is no sample", Wav(1, 1, 22050, 16, 201, 201), 22050, 100},
  };
  for (const Case& c : cases) {
    ClipPtr clip = GoogleTextToSpeechManager::MakeAudioClipFromWavFileInMemory(c.bytes);
    ASSERT_NE(clip, nullptr) << c.name;
    EXPECT_EQ(clip->name, "MyClip");
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), c.rate) << c.name;
    EXPECT_EQ(clip->SampleCount(), c.samples) << c.name;
  }
}

TEST(WavReaderTest, SamplesAreSignedLittleEndianOver32768) {
  // Eight data bytes hold four samples; the generated ones are overwritten from offset 44, where
  // the data starts.
  std::vector<uint8_t> bytes = Wav(1, 1, 16000, 16, 8, 8);
  const uint8_t samples[8] = {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF};  // 32767, -32768, 0, -1
  std::copy(std::begin(samples), std::end(samples), bytes.begin() + 44);
  ClipPtr clip = GoogleTextToSpeechManager::MakeAudioClipFromWavFileInMemory(bytes);
  ASSERT_NE(clip, nullptr);
  // Dividing by 32768, a power of two, is exact in float, so the values can be compared without a
  // tolerance. The lowest sample reaches -1, but the highest stays just under 1.
  EXPECT_EQ(clip->pcm.samples, (std::vector<float>{32767.0f / 32768.0f, -1.0f, 0.0f, -1.0f / 32768.0f}));
}

}  // namespace
