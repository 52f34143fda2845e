// Script commands on audio: mic sets the WAV file the headless microphone plays.
#include "platform/audio/audio_system.h"
#include "platform/backends/headless/script.h"
#include "platform/core/world.h"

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
}

const bool s_mediaCommands = (AddMediaCommands(), true);

}  // namespace
}  // namespace veloria
