// Audio in the world: the system that owns the mixer, the speakers (window) and the microphone, the resource
// store of clips by name, and the components game code uses: audio emitters and the listener.
//
// Headless, the mixer advances with game time (a clip ends after its length divided by its pitch) and the
// microphone plays a WAV file; in a window the mixer feeds SDL's audio device and the microphone is SDL capture.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/audio/microphone.h"
#include "platform/audio/mixer.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace veloria {

class AudioOutput;

/// Clips by name: registered by content (procedural sounds) or decoded from files.
class ResourceStore {
 public:
  /// Registers a clip under its name (replacing one of the same name).
  void AddClip(ClipPtr clip);
  /// The clip of this name, or nullptr (logged once per name).
  ClipPtr LoadClip(const std::string& name) const;
  /// Whether a clip of this name exists.
  bool HasClip(const std::string& name) const { return m_clips.count(name) > 0; }

 private:
  std::map<std::string, ClipPtr> m_clips;
};

/// Plays clips at a scene object's position.
class AudioEmitter : public Behaviour {
 public:
  float volume = 1;
  float pitch = 1;
  /// 0 flat stereo .. 1 fully positional.
  float spatialBlend = 0;
  bool loop = false;
  bool playOnStart = false;
  float minDistance = 1;
  float maxDistance = 500;
  /// The clip Play() plays.
  ClipPtr clip;

  /// Plays the clip from the start (stopping what this emitter's Play() played before).
  void Play();
  /// Plays a clip once on top of whatever plays, with a volume factor.
  void PlayOneShot(ClipPtr oneShot, float volumeScale = 1);
  /// Stops everything this emitter plays.
  void Stop();
  /// Whether the clip started by Play() still plays.
  bool IsPlaying() const;
  /// Seconds into the clip started by Play().
  double Time() const;
  /// Name of the clip, "" for none.
  std::string ClipName() const { return clip ? clip->name : std::string(); }

  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  /// Pushes this frame's settings and position to the mixer (called by the audio system).
  void Sync(Mixer& mixer);

 private:
  Mixer* MixerOf() const;
  VoiceSettings Settings() const;
  VoiceId m_main = 0;
  std::vector<VoiceId> m_oneShots;
};

/// Hears the world from its scene object (put it on the main camera); the last one enabled is heard.
class AudioListener : public Behaviour {
 public:
  void OnEnable() override;
};

/// The audio engine system: mixer, output, microphone, resource store.
class AudioSystem : public EngineSystem {
 public:
  /// Headless: no output device and the mixer advances with game time. The microphone plays a WAV file when
  /// `fileMicrophone` (always headless; in a window when --mic is given), else it is SDL capture.
  explicit AudioSystem(bool headless, bool fileMicrophone = true);
  ~AudioSystem() override;

  Mixer& GetMixer() { return m_mixer; }
  ResourceStore& Resources() { return m_resources; }
  /// The microphone (a WAV-file one headless, SDL capture in a window).
  Microphone& Mic() { return *m_microphone; }
  /// The WAV file a file microphone plays from the next capture start.
  void SetMicrophoneFile(const std::string& path);
  /// Opens the speakers (window); false with the reason logged.
  bool OpenOutput();

  void Animate(World& world, double dt) override;
  /// Emitters and listeners announce themselves when enabled.
  void AddEmitter(AudioEmitter& emitter) { m_emitters.emplace_back(emitter); }
  void SetListener(AudioListener& listener) { m_listener = Ref<AudioListener>(listener); }

 private:
  std::vector<Ref<AudioEmitter>> m_emitters;
  Ref<AudioListener> m_listener;
  bool m_headless;
  Mixer m_mixer;
  std::unique_ptr<AudioOutput> m_output;
  std::unique_ptr<Microphone> m_microphone;
  ResourceStore m_resources;
};

}  // namespace veloria
