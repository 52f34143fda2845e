// The software mixer: voices that play clips, or streams that are filled while they play, with volume,
// pitch, looping (clips only) and a blend between flat stereo and positional sound heard from a listener.
// It advances either by rendering stereo samples (from the audio device's thread, safe against calls from the
// main thread, which it holds up only while copying the voice list) or, headless, by game time alone, so a clip
// lasts its length divided by its pitch either way.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/audio/audio_stream.h"
#include "platform/audio/clip.h"

namespace veloria {

/// Identifies one playing voice; 0 is never a voice. Ids are not reused.
using VoiceId = uint64_t;

/// How a voice plays its clip.
struct VoiceSettings {
  /// Gain, 0 = silent, 1 = as recorded.
  float volume = 1.0f;
  /// Playback speed and pitch factor; 2 plays an octave higher in half the time. Negative counts as 0.
  float pitch = 1.0f;
  /// Starts over at the end instead of finishing.
  bool loop = false;
  /// 0 = flat stereo, 1 = fully positional (distance attenuation and pan), in between a mix of the two.
  float spatialBlend = 0.0f;
  /// Where the sound is, in world space.
  glm::vec3 position{0.0f};
  /// Distance up to which positional sound is at full volume.
  float minDistance = 1.0f;
  /// Distance beyond which positional sound gets no quieter.
  float maxDistance = 500.0f;
};

/// Mixes playing voices into stereo output.
class Mixer {
 public:
  /// A mixer producing stereo at the given rate.
  explicit Mixer(int outputRate = 48000);

  /// Output rate in frames per second.
  int OutputRate() const { return m_outputRate; }

  /// Starts a clip; returns its voice, or 0 for an absent or empty clip.
  VoiceId Play(ClipPtr clip, const VoiceSettings& settings = {});
  /// Starts a stream; the voice ends once the stream is finished and played out (looping is ignored). 0 for none.
  VoiceId PlayStream(AudioStreamPtr stream, const VoiceSettings& settings = {});
  /// Stops a voice at once; unknown voices are ignored.
  void Stop(VoiceId voice);
  /// Stops every voice.
  void StopAll();
  /// Whether a voice is still playing (paused counts as playing).
  bool IsPlaying(VoiceId voice) const;
  /// Holds or releases a voice where it is.
  void SetPaused(VoiceId voice, bool paused);
  /// Number of playing voices.
  size_t VoiceCount() const;

  /// Changes a voice's gain.
  void SetVolume(VoiceId voice, float volume);
  /// Changes a voice's pitch (and speed).
  void SetPitch(VoiceId voice, float pitch);
  /// Changes whether a voice loops.
  void SetLoop(VoiceId voice, bool loop);
  /// Changes a voice's blend between flat and positional.
  void SetSpatialBlend(VoiceId voice, float blend);
  /// Moves a voice in the world.
  void SetPosition(VoiceId voice, const glm::vec3& position);
  /// Changes the distances of a voice's attenuation.
  void SetDistanceRange(VoiceId voice, float minDistance, float maxDistance);
  /// Seconds into its clip (or of its stream played) a voice is; 0 for an unknown voice.
  double Time(VoiceId voice) const;
  /// Moves a voice to a time in its clip; streams cannot be moved.
  void SetTime(VoiceId voice, double seconds);

  /// Places the listener: position, the direction it faces and its up direction (right is up x forward).
  void SetListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});
  /// Gain applied to everything.
  void SetMasterVolume(float volume);
  /// The current master gain.
  float MasterVolume() const;

  /// Writes `frames` stereo frames (interleaved, clamped to -1..1) and advances the voices by them.
  void Render(float* out, int frames);
  /// Advances every voice by game time without producing sound; clips that end are finished.
  void AdvanceSeconds(double seconds);

  /// Left and right gain a voice gets with the current listener; both 0 for an unknown voice.
  void VoiceGains(VoiceId voice, float* left, float* right) const;

 private:
  struct Voice {
    VoiceId id = 0;
    ClipPtr clip;
    AudioStreamPtr stream;  // set instead of clip for a stream voice
    VoiceSettings settings;
    double frame = 0;  // position in the clip, in clip frames
    bool paused = false;
    uint32_t seeks = 0;  // counts SetTime calls, so a render that raced one does not undo it
  };

  struct RenderVoice {
    Voice voice;
    float gainLeft = 0, gainRight = 0;
    bool finished = false;
  };

  Voice* Find(VoiceId voice);
  const Voice* Find(VoiceId voice) const;
  void Gains(const Voice& voice, float* left, float* right) const;
  // Advances a voice by clip frames; false when it has finished.
  static bool Step(Voice& voice, double clipFrames);
  // Frames per second of a voice's clip or stream.
  static int Rate(const Voice& voice);

  const int m_outputRate;
  mutable std::mutex m_mutex;
  std::vector<Voice> m_voices;
  VoiceId m_nextId = 1;
  glm::vec3 m_listenerPosition{0.0f};
  glm::vec3 m_listenerForward{0, 0, 1};
  glm::vec3 m_listenerUp{0, 1, 0};
  float m_masterVolume = 1.0f;
  std::vector<RenderVoice> m_renderVoices;  // used by Render only; kept to avoid allocating per call
  std::mutex m_renderMutex;                 // one Render at a time
};

}  // namespace veloria
