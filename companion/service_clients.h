// The companion's web-service clients: chat completion, speech-to-text and the two cloud speech services.
//
// Each client is a component on the "GameLogic" object with a spawn operation that starts a request routine on
// itself and returns true at once; the result reaches the caller's callback together with the caller's record,
// on the main thread, exactly once per request that runs to its end. A client whose object is destroyed or
// deactivated before the reply ends its routine without calling back. The service base addresses are settings
// (chat_base_url, stt_base_url, elevenlabs_base_url, google_tts_base_url); a request with no base address set, or
// with a key holding a line break, is not sent and fails through the callback in the next frame (never inside the
// spawn call), with the reason in the record's "msg". Keys go into request headers only: never into a record, the
// log or an error file (a key that a service echoes in its error body is removed before the body is written).
#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/core/object.h"
#include "toolkit/record.h"

/// One chat message: role "system", "user" or "assistant", and its text.
class GTPChatLine {
 public:
  GTPChatLine(std::string role, std::string content) : _role(std::move(role)), _content(std::move(content)) {}
  std::string _role;
  std::string _content;
};

/// A request's messages, oldest first.
using GTPChatQueue = std::deque<std::shared_ptr<GTPChatLine>>;

/// Callback of the JSON services: the caller's record and the parsed reply, null when the request failed.
using ZuJsonCallback = std::function<void(std::shared_ptr<ZuDB> db, std::shared_ptr<const nlohmann::json> root)>;
/// Callback of the ElevenLabs service: the caller's record and the decoded clip, null on failure.
using ZuClipCallback = std::function<void(std::shared_ptr<ZuDB> db, veloria::ClipPtr clip)>;
/// Callback of the Google speech service: the caller's record and the WAV bytes, null on failure.
using ZuBytesCallback = std::function<void(std::shared_ptr<ZuDB> db, std::shared_ptr<const std::vector<uint8_t>> wav)>;

/// Chat-completions client.
class OpenAITextCompletionManager : public veloria::Behaviour {
 public:
  /// File in the working directory that receives the body of a failing reply (chat and speech-to-text).
  static constexpr const char* kErrorFileName = "last_error_returned.json";

  /// The request body for the lines, in the service's fixed layout.
  std::string BuildChatCompleteJSON(const GTPChatQueue& lines, int max_tokens, float temperature,
                                    const std::string& model) const;
  /// Posts the body with the key; the reply reaches myCallback with db.
  bool SpawnChatCompleteRequest(std::string jsonRequest, ZuJsonCallback myCallback, std::shared_ptr<ZuDB> db,
                                std::string openAI_APIKey);
  /// Starts the request as SpawnChatCompleteRequest does; stopping the returned routine aborts the transfer and
  /// the callback is never called.
  veloria::RoutineHandle StartChatCompleteRequest(std::string jsonRequest, ZuJsonCallback myCallback,
                                                  std::shared_ptr<ZuDB> db, std::string openAI_APIKey);
};

/// Speech-to-text client (multipart upload of a WAV file).
class OpenAISpeechToTextManager : public veloria::Behaviour {
 public:
  /// Uploads the WAV bytes with the prompt; the reply reaches myCallback with db.
  bool SpawnSpeechToTextRequest(std::string prompt, ZuJsonCallback myCallback, std::shared_ptr<ZuDB> db,
                                std::string openAI_APIKey, std::vector<uint8_t> wavData);
  /// Starts the upload as SpawnSpeechToTextRequest does; stopping the returned routine aborts the transfer and
  /// the callback is never called.
  veloria::RoutineHandle StartSpeechToTextRequest(std::string prompt, ZuJsonCallback myCallback,
                                                  std::shared_ptr<ZuDB> db, std::string openAI_APIKey,
                                                  std::vector<uint8_t> wavData);
};

/// ElevenLabs text-to-speech client (MP3 reply).
class ElevenLabsTextToSpeechManager : public veloria::Behaviour {
 public:
  /// The request body in the service's fixed layout.
  std::string BuildTTSJSON(const std::string& text, float stability, float similarity_boost) const;
  /// Posts the body for a voice; the decoded clip reaches myCallback with db.
  bool SpawnTTSRequest(std::string json, ZuClipCallback myCallback, std::shared_ptr<ZuDB> db,
                       std::string elevenlabsAPIkey, std::string elevenLabsVoice);

 private:
  veloria::Routine TTSRoutine(std::string json, ZuClipCallback myCallback, std::shared_ptr<ZuDB> db,
                              std::string elevenlabsAPIkey, std::string elevenLabsVoice);
};

/// Google text-to-speech client (Base64 WAV reply) and its in-memory WAV reader.
class GoogleTextToSpeechManager : public veloria::Behaviour {
 public:
  /// File in the working directory that receives the body of a failing reply.
  static constexpr const char* kErrorFileName = "tts_last_error_returned.json";

  /// The request body in the service's fixed layout.
  std::string BuildTTSJSON(const std::string& text, const std::string& languageCode, const std::string& voiceName,
                           int sampleRate, float pitch, float speed) const;
  /// Posts the body; the decoded WAV bytes reach myCallback with db.
  bool SpawnTTSRequest(std::string json, ZuBytesCallback myCallback, std::shared_ptr<ZuDB> db,
                       std::string googleAPIkey);
  /// A mono clip named "MyClip" from a 16-bit PCM mono WAV held in memory, or null (with an error logged).
  static veloria::ClipPtr MakeAudioClipFromWavFileInMemory(const std::vector<uint8_t>& wavData);

 private:
  veloria::Routine TTSRoutine(std::string json, ZuBytesCallback myCallback, std::shared_ptr<ZuDB> db,
                              std::string googleAPIkey);
};
