// The cloud speech clients: ElevenLabs (MP3 reply decoded into a clip) and Google (Base64 WAV inside JSON), their
// request bodies in fixed layouts, and the in-memory WAV reader that turns Google's audio into a clip.
#include <climits>
#include <utility>

#include "companion/service_clients.h"
#include "companion/service_support.h"
#include "platform/audio/audio_download.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/net/http_routine.h"
#include "platform/net/json_escape.h"

using namespace veloria;

namespace {

constexpr std::string_view kElevenLabsName = "ElevenLabs speech request";
constexpr std::string_view kGoogleName = "Google speech request";

// Low byte comes first, so bytes 01 00 read as 1. Nothing here checks the range: the caller must
// make sure that at + 1 lies inside the vector.
uint16_t ReadU16(const std::vector<uint8_t>& bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

// Each byte is widened to uint32_t before its shift, because a byte promoted to int could reach
// the sign bit when shifted by 24. Bytes 80 BB 00 00 give 0xBB80, which is 48000. The caller must
// have checked that at + 3 is in range.
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

}  // namespace

// The text passes through JsonEscape so that quotes or line breaks in it cannot end the JSON
// string early.
std::string ElevenLabsTextToSpeechManager::BuildTTSJSON(const std::string& text, float stability,
                                                        float similarity_boost) const {
  std::string out = "{\n       \n            \"text\": \"";
  out += JsonEscape(text);
  out += "\",\n       \"voice_settings\": {\n    \"stability\": ";
  companion::AppendFloat(out, stability);
  out += ",\n    \"similarity_boost\": ";
  companion::AppendFloat(out, similarity_boost);
  out += "\n  }\n\n    }";
  return out;
}

// The return value says that the routine was started, not that speech was made; the outcome
// arrives later through myCallback. The arguments are moved along because the routine outlives
// this call.
bool ElevenLabsTextToSpeechManager::SpawnTTSRequest(std::string json, ZuClipCallback myCallback,
                                                    std::shared_ptr<ZuDB> db, std::string elevenlabsAPIkey,
                                                    std::string elevenLabsVoice) {
  StartRoutine(TTSRoutine(std::move(json), std::move(myCallback), std::move(db), std::move(elevenlabsAPIkey),
                          std::move(elevenLabsVoice)));
  return true;
}

// Parameters are taken by value so that they live in the coroutine's frame: the key, voice, record
// and callback are still used after the reply has been awaited. A null clip tells the callback
// that the request failed.
Routine ElevenLabsTextToSpeechManager::TTSRoutine(std::string json, ZuClipCallback myCallback, std::shared_ptr<ZuDB> db,
                                                  std::string elevenlabsAPIkey, std::string elevenLabsVoice) {
  db = companion::RecordOrNew(std::move(db));
  std::string error;
  const std::string path = "/v1/text-to-speech/" + companion::EncodePathSegment(elevenLabsVoice);
  std::optional<std::string> url =
      companion::PrepareRequest(GetWorld(), "elevenlabs_base_url", path, elevenlabsAPIkey, &error);
  if (!url) {
    // The handler holds its own copies of the callback and the record, so it does not depend on
    // this routine's locals. The co_return below keeps control away from the empty url.
    veloria::Routine notSent = companion::ReportNotSent(std::string(kElevenLabsName), error, db, [myCallback, db] {
      if (myCallback) myCallback(db, nullptr);
    });
    co_await notSent;
    co_return;
  }
  HttpRequest request("POST", std::move(*url));
  request.SetBody(json, "application/json");
  request.AddHeader("accept", "audio/mpeg");
  request.AddHeader("xi-api-key", elevenlabsAPIkey);
  const HttpResult reply = co_await GetWorld().Services().http->Send(std::move(request));

  // The whole reply goes in, so a failed request and audio that cannot be decoded are handled
  // alike: a null clip, with the reason in error.
  ClipPtr clip = ClipFromMp3Reply(reply, elevenLabsVoice, &error);
  if (!clip) {
    companion::RecordFailure(kElevenLabsName, "", error, reply, elevenlabsAPIkey, *db);
    if (myCallback) myCallback(db, nullptr);
    co_return;
  }
  // The record is marked before the callback runs, so the callback sees it in its final state.
  companion::MarkSucceeded(*db);
  if (myCallback) myCallback(db, std::move(clip));
}

// LINEAR16 asks for 16-bit PCM, the sample format that MakeAudioClipFromWavFileInMemory accepts.
// The rate is written as a whole number of hertz, such as 48000.
std::string GoogleTextToSpeechManager::BuildTTSJSON(const std::string& text, const std::string& languageCode,
                                                    const std::string& voiceName, int sampleRate, float pitch,
                                                    float speed) const {
  std::string out = "{\n        \"input\": {\n            \"text\": \"";
  out += JsonEscape(text);
  out += "\"\n        },\n        \"voice\": {\n            \"languageCode\": \"";
  out += languageCode;
  out += "\",\n            \"name\": \"";
  out += voiceName;
  out += "\"\n        },\n        \"audioConfig\": {\n            \"audioEncoding\": \"LINEAR16\",\n"
         "            \"pitch\": ";
  companion::AppendFloat(out, pitch);
  out += ",\n            \"effectsProfileId\": [\n                  \"small-bluetooth-speaker-class-device\"\n"
         "                ],\n            \"sampleRateHertz\": ";
  out += std::to_string(sampleRate);
  out += ",\n            \"speakingRate\": ";
  companion::AppendFloat(out, speed);
  out += "\n        }\n    }";
  return out;
}

// Returns as soon as the routine is started. Unlike the ElevenLabs client, this one delivers raw
// WAV bytes; turning them into a clip is left to the receiver, through
// MakeAudioClipFromWavFileInMemory.
bool GoogleTextToSpeechManager::SpawnTTSRequest(std::string json, ZuBytesCallback myCallback, std::shared_ptr<ZuDB> db,
                                                std::string googleAPIkey) {
  StartRoutine(TTSRoutine(std::move(json), std::move(myCallback), std::move(db), std::move(googleAPIkey)));
  return true;
}

Routine GoogleTextToSpeechManager::TTSRoutine(std::string json, ZuBytesCallback myCallback, std::shared_ptr<ZuDB> db,
                                              std::string googleAPIkey) {
  db = companion::RecordOrNew(std::move(db));
  std::string error;
  std::optional<std::string> url =
      companion::PrepareRequest(GetWorld(), "google_tts_base_url", "/v1/text:synthesize", googleAPIkey, &error);
  if (!url) {
    veloria::Routine notSent = companion::ReportNotSent(std::string(kGoogleName), error, db, [myCallback, db] {
      if (myCallback) myCallback(db, nullptr);
    });
    co_await notSent;
    co_return;
  }
  HttpRequest request("POST", std::move(*url));
  request.SetBody(json, "application/json");
  request.AddHeader("x-goog-api-key", googleAPIkey);
  const HttpResult reply = co_await GetWorld().Services().http->Send(std::move(request));

  nlohmann::json root;
  if (reply.outcome != HttpOutcome::Success) {
    error = companion::ErrorDescription(reply);
  } else {
    // The final false turns exceptions off, so malformed text yields a discarded value to test for
    // instead of throwing inside the coroutine.
    root = nlohmann::json::parse(reply.body.begin(), reply.body.end(), nullptr, false);
    if (root.is_discarded()) error = "the reply is not JSON";
  }
  // A failed request and an unreadable body both leave their reason in error, so one failure path
  // serves the two.
  if (!error.empty()) {
    companion::RecordFailure(kGoogleName, kErrorFileName, std::move(error), reply, googleAPIkey, *db);
    if (myCallback) myCallback(db, nullptr);
    co_return;
  }
  // Waiting a frame here keeps the JSON parse and the Base64 decode from both falling into the
  // same frame.
  co_await NextFrame();
  std::optional<std::vector<uint8_t>> audio;
  // On a root that is not an object, find returns end(), so a JSON array also ends up as a missing
  // audioContent. The is_string test must come before get_ref, which throws on another type. The
  // assignment inside the second condition leaves audio empty when decoding fails.
  if (const auto it = root.find("audioContent"); it == root.end() || !it->is_string())
    error = "the reply has no audioContent";
  else if (!(audio = companion::DecodeBase64(it->get_ref<const std::string&>())))
    error = "the reply's audioContent is not Base64";
  if (!audio) {
    companion::RecordFailure(kGoogleName, kErrorFileName, std::move(error), reply, googleAPIkey, *db);
    if (myCallback) myCallback(db, nullptr);
    co_return;
  }
  companion::MarkSucceeded(*db);
  // The decoded bytes are moved, not copied, into a shared read-only vector that the receiver may
  // keep after this routine ends.
  if (myCallback) myCallback(db, std::make_shared<const std::vector<uint8_t>>(std::move(*audio)));
}

// Reads the plain WAV layout with a 44-byte header directly followed by samples, and returns null
// after logging when a check fails. A 96044-byte file must state 96000 at offset 40 and yields
// 48000 samples.
ClipPtr GoogleTextToSpeechManager::MakeAudioClipFromWavFileInMemory(const std::vector<uint8_t>& wavData) {
  constexpr size_t kHeader = 44;
  if (wavData.size() < kHeader) {
    Log::Error("Invalid WAV data: header too small");
    return nullptr;
  }
  const uint32_t dataSize = ReadU32(wavData, 40);
  // The size check above keeps this subtraction from wrapping below zero. Equality also turns away
  // files with further chunks before or after the samples, since the fixed offsets would not fit
  // them.
  if (uint64_t(dataSize) != uint64_t(wavData.size() - kHeader)) {
    Log::Error("Invalid WAV data: data size doesn't match");
    return nullptr;
  }
  // Offset 20 holds the format tag, where 1 is PCM, offset 22 the channel count and offset 34 the
  // bits per sample.
  if (ReadU16(wavData, 20) != 1 || ReadU16(wavData, 22) != 1 || ReadU16(wavData, 34) != 16) {
    Log::Error("Unsupported WAV format: must be mono, 16-bit, 48000 Hz PCM");
    return nullptr;
  }
  const uint32_t sampleRate = ReadU32(wavData, 24);
  if (sampleRate == 0 || sampleRate > uint32_t(INT_MAX)) {
    // A clip at no rate (or one that does not fit the clip's rate) could not be played.
    Log::Error("Invalid WAV data: sample rate " + std::to_string(sampleRate) + " cannot be played");
    return nullptr;
  }
  if (dataSize % 2 != 0) Log::Warning("WAV data size is odd: its last byte is not a whole sample and is left out");

  PcmBuffer pcm;
  pcm.channels = 1;
  pcm.sampleRate = int(sampleRate);
  // Integer division drops an odd last byte: 5 data bytes give 2 samples, so the loop below stays
  // inside the vector.
  pcm.samples.resize(dataSize / 2);
  // The cast to int16_t restores the sign before scaling: 0x8000 becomes -32768 and then -1.0,
  // while 0x7FFF comes out just below 1.0.
  for (size_t i = 0; i < pcm.samples.size(); ++i)
    pcm.samples[i] = float(int16_t(ReadU16(wavData, kHeader + 2 * i))) / 32768.0f;
  return AudioClip::Make("MyClip", std::move(pcm));
}

VELORIA_REGISTER(ElevenLabsTextToSpeechManager, Behaviour) {
  type.Op("BuildTTSJSON", &ElevenLabsTextToSpeechManager::BuildTTSJSON);
}

VELORIA_REGISTER(GoogleTextToSpeechManager, Behaviour) {
  type.Op("BuildTTSJSON", &GoogleTextToSpeechManager::BuildTTSJSON);
}
