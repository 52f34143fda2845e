// The audio manager: plays sound effects and one music track by clip name. Clips come from a library filled by
// the game (names matched without regard to letter case) or, failing that, from the engine's resource store by
// the exact name. Every effect can reuse one emitter per clip (kill-existing: restarted instead of stacked) and
// can drop a repeat that comes inside a window of game time after the last accepted play. The manager is a
// singleton behaviour on a scene object of its own that survives scene loads; music plays at the main camera's
// listener, which the manager follows.
#pragma once

#include <glm/glm.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/core/entity.h"
#include "platform/core/object.h"
#include "toolkit/record.h"

/// Raised by AddClipsToLibrary when a clip's lower-cased name is already in the library.
class ZuAudioDuplicateClipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The singleton that plays effects and music by clip name.
class ZuAudioManager : public veloria::Behaviour {
 public:
  /// The single instance: the manager constructed most recently.
  static inline veloria::Ref<ZuAudioManager> _this;
  /// The music emitter, made on the manager's own scene object by the first music play.
  veloria::Ref<veloria::AudioEmitter> _activeMusic;
  /// Volume of music played without one.
  float _defaultMusicVol = 1;
  /// Reusable emitter object of each file name played with kill-existing from the resource store (exact names).
  std::map<std::string, veloria::Ref<veloria::SceneObject>> _objects;
  /// Game time of the last accepted play of each file name from the resource store (exact names).
  std::map<std::string, float> _lastPlaybackDict;
  /// Reusable emitter object of each clip played with kill-existing.
  std::map<veloria::ClipPtr, veloria::Ref<veloria::SceneObject>> _clipObjects;
  /// Game time of the last accepted play of each clip.
  std::map<veloria::ClipPtr, float> _clipLastPlaybackDict;
  /// The clip library, keyed by lower-cased clip name.
  std::map<std::string, veloria::ClipPtr> _clipLibrary;

  /// Makes this manager the instance.
  ZuAudioManager();

  /// The instance; when there is none, or it has been destroyed, first makes a scene object with a new, started
  /// manager. Returns nullptr only when there is no world.
  static ZuAudioManager* Get();
  /// Name of the instance's scene object ("ZuAudioManager"); "" when there is no world.
  static std::string GetName();

  /// Adds each clip under its lower-cased name, in order; a name already present raises
  /// ZuAudioDuplicateClipError and leaves the clips after it out.
  void AddClipsToLibrary(const std::vector<veloria::ClipPtr>& clips);
  /// Sets the volume of music played without one.
  void SetDefaultMusicVol(float vol);

  /// Plays an effect by name at volume 1, pitch 1.
  void Play(const std::string& fileName);
  /// Plays a clip at volume 1, pitch 1.
  void Play(const veloria::ClipPtr& clip);
  /// Plays an effect by name: the library clip of that name in any letter case, else the resource store's clip.
  void PlayEx(const std::string& fileName, float vol, float pitch, bool killExisting,
              float ignoreIfRecentlyPlayedSeconds);
  /// Plays a clip as a flat (non-positional) effect.
  void PlayEx(const veloria::ClipPtr& clip, float vol, float pitch, bool killExisting,
              float ignoreIfRecentlyPlayedSeconds);
  /// PlayEx by name with the record's "fileName" (required: a missing key raises the record's error), "volume"
  /// (1), "pitch" (1), "killExisting" (false) and "ignoreIfRecentlyPlayedSeconds" (0); missing ones are added
  /// to the record with their defaults.
  void PlayEx(const std::shared_ptr<ZuDB>& db);
  /// Plays a library clip by name at a world position, volume 1, pitch 1.
  void Play3D(const std::string& fileName, const glm::vec3& vPos);
  /// Plays a library clip by name at a world position; names only in the resource store are refused.
  void Play3DEx(const std::string& fileName, const glm::vec3& vPos, float vol, float pitch, bool killExisting,
                float ignoreIfRecentlyPlayedSeconds);
  /// Plays a clip fully positional at a world position.
  void Play3DEx(const veloria::ClipPtr& clip, const glm::vec3& vPos, float vol, float pitch, bool killExisting,
                float ignoreIfRecentlyPlayedSeconds);

  /// Plays music by name at the default music volume, pitch 1, looping.
  void PlayMusic(const std::string& fileName);
  /// Replaces the music track; a name that cannot be found leaves the current music playing.
  void PlayMusic(const std::string& fileName, float vol, float pitch, bool loop);
  /// PlayMusic with the record's "fileName" (required), "volume" (the default music volume), "pitch" (1) and
  /// "loop" (true); missing ones are added to the record with their defaults.
  void PlayMusicEx(const std::shared_ptr<ZuDB>& db);
  /// Stops the music, if any plays.
  void StopMusic();
  /// The music emitter, or an empty handle before the first music play.
  veloria::Ref<veloria::AudioEmitter> GetMusicComponent() const;

  void OnStart() override;
  void OnAfterFrame() override;

 private:
  void StartStep();
  float Now() const;
  veloria::ClipPtr FromLibrary(const std::string& fileName) const;
  veloria::ClipPtr FromResourceStore(const std::string& fileName) const;
  void PlayClip(const veloria::ClipPtr& clip, const glm::vec3* position, float vol, float pitch, bool killExisting,
                float ignoreIfRecentlyPlayedSeconds);
  veloria::AudioEmitter& MakeEmitter(const glm::vec3* position, float vol, float pitch);
  static void StartEffect(veloria::AudioEmitter& emitter, const veloria::ClipPtr& clip, bool killExisting);
  void FollowMainListener();
  void MoveTo(const glm::vec3& position);

  bool m_started = false;
  veloria::Ref<veloria::SceneObject> m_listenerObject;
};
