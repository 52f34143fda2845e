// The audio system, the resource store of clips, emitters and the listener.
#include "platform/audio/audio_system.h"

#include <set>

#include "platform/audio/output.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace veloria {

// A null clip is ignored. The key is read from the clip before the handle moves: std::move is only
// a cast, and the transfer happens inside the assignment.
void ResourceStore::AddClip(ClipPtr clip) {
  if (clip) m_clips[clip->name] = std::move(clip);
}

ClipPtr ResourceStore::LoadClip(const std::string& name) const {
  auto it = m_clips.find(name);
  if (it != m_clips.end()) return it->second;
  // The set is static, so all stores share it for the life of the process: a missing name asked
  // for every frame is logged once, not every frame.
  static std::set<std::string> reported;
  if (reported.insert(name).second) Log::Warning("no clip named " + name + " in the resource store");
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------

Mixer* AudioEmitter::MixerOf() const {
  AudioSystem* audio = GetWorld().Services().audio;
  return audio ? &audio->GetMixer() : nullptr;
}

VoiceSettings AudioEmitter::Settings() const {
  VoiceSettings s;
  s.volume = volume;
  s.pitch = pitch;
  s.loop = loop;
  s.spatialBlend = spatialBlend;
  s.position = transform().Position();
  s.minDistance = minDistance;
  s.maxDistance = maxDistance;
  return s;
}

void AudioEmitter::Play() {
  Mixer* mixer = MixerOf();
  // Without a clip this returns before the stop below, so a voice that is already playing carries
  // on.
  if (!mixer || !clip) return;
  if (m_main) mixer->Stop(m_main);
  // An unplayable clip yields id 0, which the other methods read as "no main voice".
  m_main = mixer->Play(clip, Settings());
}

void AudioEmitter::PlayOneShot(ClipPtr oneShot, float volumeScale) {
  Mixer* mixer = MixerOf();
  if (!mixer || !oneShot) return;
  VoiceSettings s = Settings();
  // The factor multiplies the emitter's volume: 0.5 with a scale of 0.4 starts the voice at 0.2.
  // Sync does not touch it afterwards.
  s.volume *= volumeScale;
  s.loop = false;
  // Finished one-shots are forgotten here, before the new one is added, so the list does not grow
  // with each sound ever played.
  std::erase_if(m_oneShots, [&](VoiceId v) { return !mixer->IsPlaying(v); });
  m_oneShots.push_back(mixer->Play(std::move(oneShot), s));
}

// Ids of voices that have already ended are harmless, since the mixer ignores ids it does not
// know. That also makes a second call, such as OnDestroy after OnDisable, a no-op.
void AudioEmitter::Stop() {
  Mixer* mixer = MixerOf();
  if (!mixer) return;
  if (m_main) mixer->Stop(m_main);
  for (VoiceId v : m_oneShots) mixer->Stop(v);
  m_main = 0;
  m_oneShots.clear();
}

bool AudioEmitter::IsPlaying() const {
  Mixer* mixer = MixerOf();
  return mixer && m_main && mixer->IsPlaying(m_main);
}

// Falls back to 0 once the voice has ended, because the mixer no longer finds it; 0 therefore does
// not prove that the clip is at its start.
double AudioEmitter::Time() const {
  Mixer* mixer = MixerOf();
  return mixer && m_main ? mixer->Time(m_main) : 0.0;
}

void AudioEmitter::OnStart() {
  if (playOnStart) Play();
}

void AudioEmitter::OnEnable() {
  if (AudioSystem* audio = GetWorld().Services().audio) audio->AddEmitter(*this);
}

void AudioEmitter::OnDisable() { Stop(); }

void AudioListener::OnEnable() {
  if (AudioSystem* audio = GetWorld().Services().audio) audio->SetListener(*this);
}

void AudioEmitter::OnDestroy() { Stop(); }

void AudioEmitter::Sync(Mixer& mixer) {
  // A silent emitter has no voice to follow it (most of a crowd's emitters, most of the time).
  if (!m_main && m_oneShots.empty()) return;
  const VoiceSettings s = Settings();
  // Settings changed during the frame reach the voice Play() started; one-shots keep their start volume.
  if (m_main && mixer.IsPlaying(m_main)) {
    mixer.SetVolume(m_main, s.volume);
    mixer.SetPitch(m_main, s.pitch);
    mixer.SetSpatialBlend(m_main, s.spatialBlend);
    mixer.SetDistanceRange(m_main, s.minDistance, s.maxDistance);
    mixer.SetLoop(m_main, s.loop);
  }
  // No IsPlaying test is needed here: m_main keeps its id after the clip ends, and SetPosition
  // skips an unknown voice.
  if (m_main) mixer.SetPosition(m_main, s.position);
  for (VoiceId v : m_oneShots) mixer.SetPosition(v, s.position);
}

VELORIA_REGISTER(AudioEmitter, Behaviour) {
  type.Field("volume", &AudioEmitter::volume);
  type.Field("pitch", &AudioEmitter::pitch);
  type.Field("spatialBlend", &AudioEmitter::spatialBlend);
  type.Field("loop", &AudioEmitter::loop);
  // The clip is exposed through a getter that returns its name, unlike the fields above, which are
  // registered by member pointer.
  type.Property("clip", ValueType::String, [](const AudioEmitter& e) { return Value(e.ClipName()); });
  type.Property("isPlaying", ValueType::Bool, [](const AudioEmitter& e) { return Value(e.IsPlaying()); });
  type.Op("Play", &AudioEmitter::Play);
  type.Op("Stop", &AudioEmitter::Stop);
}

VELORIA_REGISTER(AudioListener, Behaviour) {}

// ---------------------------------------------------------------------------------------------------------------

AudioSystem::AudioSystem(bool headless, bool fileMicrophone) : m_headless(headless) {
  // Headless wins over the second argument, so a headless run gets the file source even when
  // fileMicrophone is false.
  if (headless || fileMicrophone)
    m_microphone = std::make_unique<WavFileMicrophone>();
  else
    m_microphone = std::make_unique<SdlMicrophone>();
}

// The output was built on m_mixer, so it is closed while the mixer still exists. Keep m_output
// declared after m_mixer, so that it is also destroyed first.
AudioSystem::~AudioSystem() {
  if (m_output) m_output->Close();
}

void AudioSystem::SetMicrophoneFile(const std::string& path) {
  // With SDL capture the cast gives null and the path is silently ignored.
  if (auto* wav = dynamic_cast<WavFileMicrophone*>(m_microphone.get())) wav->SetFile(path);
}

bool AudioSystem::OpenOutput() {
  if (m_headless) return false;
  m_output = std::make_unique<AudioOutput>(m_mixer);
  std::string error;
  if (!m_output->Open({}, 1024, &error)) {
    Log::Warning("no sound output: " + error);
    // Dropping the failed output leaves m_output null, which the destructor takes as nothing to
    // close.
    m_output.reset();
    return false;
  }
  return true;
}

// The order matters: the listener and emitter settings go to the mixer first, so the headless
// advance below already uses this frame's pitch and loop flags.
void AudioSystem::Animate(World&, double dt) {
  // With no enabled listener the mixer keeps the last pose it was given.
  if (AudioListener* listener = m_listener.Get(); listener && listener->IsActiveAndEnabled()) {
    const Transform& t = listener->transform();
    m_mixer.SetListener(t.Position(), t.Forward(), t.Up());
  }
  // Pruning comes before the loop because Sync is called through each reference. A disabled
  // emitter has already stopped its voices in OnDisable, so none is left behind unfollowed.
  std::erase_if(m_emitters, [](const Ref<AudioEmitter>& e) { return !e || !e->IsActiveAndEnabled(); });
  for (const Ref<AudioEmitter>& e : m_emitters) e->Sync(m_mixer);
  if (m_headless) m_mixer.AdvanceSeconds(dt);
  m_microphone->Advance(dt);  // a file microphone follows game time; SDL capture runs on its own
}

}  // namespace veloria
