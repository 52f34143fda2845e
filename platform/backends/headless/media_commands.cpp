// Script commands on audio and speech: mic sets the WAV file the headless microphone plays; say delivers a text
// as a speech recognition result.
#include "platform/audio/audio_system.h"
#include "platform/backends/headless/script.h"
#include "platform/core/world.h"
#include "platform/speech/speech_services.h"

namespace veloria {
namespace {

void AddMediaCommands() {
  ScriptCommands::Add({"mic", 1, 1, "mic FILE", [](ScriptRunner& r, const ScriptLine& l) {
                         AudioSystem* audio = r.GetWorld().Services().audio;
                         if (!audio) return r.Bad(l, "no audio in this run");
                         // A missing or bad file is reported by the microphone, which then captures silence.
                         audio->SetMicrophoneFile(l.words[1]);
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"say", 1, -1, "say TEXT", [](ScriptRunner& r, const ScriptLine& l) {
                         SpeechServices* speech = r.GetWorld().Services().speech;
                         if (!speech) return r.Bad(l, "no speech recognition in this run");
                         std::string text;
                         for (size_t i = 1; i < l.words.size(); ++i) text += (i > 1 ? " " : "") + l.words[i];
                         speech->Recognition().InjectResult(text);
                         return ScriptOutcome::Continue;
                       }});
}

const bool s_mediaCommands = (AddMediaCommands(), true);

}  // namespace
}  // namespace veloria
