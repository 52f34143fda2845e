// The speech-to-text client: a WAV recording uploaded as a multipart form, the transcription returned as JSON.
#include <utility>

#include "companion/service_clients.h"
#include "companion/service_support.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {
// Builds the multipart form for a transcription and hands it to companion::JsonRequestRoutine,
// which sends it and reports the result. SpawnSpeechToTextRequest forwards to
// StartSpeechToTextRequest and drops the handle, so a caller that may need to cancel must use the
// latter. The error file is the one named by the chat client, so a newer failure replaces the body
// kept from an older one.
constexpr companion::JsonService kTranscriptionService{"speech-to-text request", "stt_base_url",
                                                       "/v1/audio/transcriptions",
                                                       OpenAITextCompletionManager::kErrorFileName};
}  // namespace

bool OpenAISpeechToTextManager::SpawnSpeechToTextRequest(std::string prompt, ZuJsonCallback myCallback,
                                                         std::shared_ptr<ZuDB> db, std::string openAI_APIKey,
                                                         std::vector<uint8_t> wavData) {
  StartSpeechToTextRequest(std::move(prompt), std::move(myCallback), std::move(db), std::move(openAI_APIKey),
                           std::move(wavData));
  return true;
}

RoutineHandle OpenAISpeechToTextManager::StartSpeechToTextRequest(std::string prompt, ZuJsonCallback myCallback,
                                                                  std::shared_ptr<ZuDB> db,
                                                                  std::string openAI_APIKey,
                                                                  std::vector<uint8_t> wavData) {
  // The URL stays empty here; JsonRequestRoutine fills it in once the base address is known.
  HttpRequest request("POST", "");
  request.AddField("model", "whisper-1");
  if (!prompt.empty()) request.AddField("prompt", prompt);
  request.AddFile("file", "openai.wav", "audio/wav", std::move(wavData));
  // Must come before the key is moved away below. The routine needs the key itself too, to check
  // it before sending and to remove it from error texts.
  request.AddHeader("Authorization", "Bearer " + openAI_APIKey);
  return StartRoutine(companion::JsonRequestRoutine(GetWorld(), kTranscriptionService, std::move(request),
                                                    std::move(openAI_APIKey), std::move(myCallback), std::move(db)));
}

VELORIA_REGISTER(OpenAISpeechToTextManager, Behaviour) {}
