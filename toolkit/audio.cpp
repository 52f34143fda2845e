// The audio manager: the singleton, the clip library, effects by name and by clip, and the music track.
#include "toolkit/audio.h"

#include <string_view>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "toolkit/util_unicode.h"

using namespace veloria;

namespace {

// Queued for destruction counts as gone (the engine marks a queued object's whole subtree).
bool IsGone(const Entity* entity) {
  // Null counts as gone too, so a failed handle lookup and a dying object take the same path.
  return !entity || entity->IsBeingDestroyed();
}

// Library keys: letters of every script lower-cased; bytes that are not valid UTF-8 stay as they are.
std::string ToLower(std::string_view text) { return zu::unicode::LowerCase(text); }

// The emitter of a reusable effect object that is still alive.
AudioEmitter* Reusable(const Ref<SceneObject>& object) {
  SceneObject* o = object.Get();
  // Null tells the caller to build a new emitter; storing that one then overwrites the dead handle
  // left in the map.
  return o && !IsGone(o) ? o->GetComponent<AudioEmitter>() : nullptr;
}

// The recent-play window: false when a play at `now` comes too soon after the last accepted one; otherwise the
// play is accepted and its time recorded.
template <class Key>
bool AcceptPlay(std::map<Key, float>& last, const Key& key, float now, float window) {
  // A zero or negative window accepts the play without recording it, so such plays neither start
  // nor extend a window for later calls.
  if (window <= 0) return true;
  auto it = last.find(key);
  // The window is the current call's own. With a last play at 10 and a window of 0.5, a play at
  // 10.4 is refused and one at 10.5 accepted. A refusal leaves the recorded time alone, so steady
  // repeats still get through once per window.
  if (it != last.end() && now < it->second + window) return false;
  last[key] = now;
  return true;
}

}  // namespace

// Construction alone takes over the instance, so a manager that comes with a scene is found by
// Get() without a second one being made.
ZuAudioManager::ZuAudioManager() { _this = Ref<ZuAudioManager>(this); }

ZuAudioManager* ZuAudioManager::Get() {
  ZuAudioManager* instance = _this.Get();
  if (instance && !IsGone(instance)) return instance;
  World* world = World::Current();
  if (!world) {
    Log::Error("ZuAudioManager: there is no world to make the manager in");
    return nullptr;
  }
  SceneObject& object = world->CreateObject("ZuAudioManager");
  instance = &object.AddComponent<ZuAudioManager>();
  _this = instance;
  // Started at once so that the name and the survival flag are set before the caller uses the
  // manager; a later OnStart then finds m_started set and does nothing.
  instance->StartStep();
  return instance;
}

// Goes through Get(), so asking for the name can itself create the manager.
std::string ZuAudioManager::GetName() {
  ZuAudioManager* instance = Get();
  return instance ? instance->Object().name : std::string();
}

void ZuAudioManager::OnStart() { StartStep(); }

void ZuAudioManager::StartStep() {
  if (m_started) return;
  m_started = true;
  Object().name = "ZuAudioManager";
  Object().SetSurvivesSceneLoad(true);
}

float ZuAudioManager::Now() const { return static_cast<float>(GetWorld().clock().time); }

void ZuAudioManager::AddClipsToLibrary(const std::vector<ClipPtr>& clips) {
  for (const ClipPtr& clip : clips) {
    if (!clip) {
      Log::Error("ZuAudioManager: an absent clip in the list is not added to the library");
      continue;
    }
    std::string key = ToLower(clip->name);
    // Clips added before the duplicate stay in. For "Drum", "Boom", "boom", "Bell" the third has
    // the same key as the second, so the library keeps "Drum" and "Boom" and never reaches "Bell".
    if (_clipLibrary.count(key))
      throw ZuAudioDuplicateClipError("ZuAudioManager: the library already holds a clip named " + key);
    _clipLibrary.emplace(std::move(key), clip);
  }
}

// Read when a track starts without a volume of its own; a track already playing keeps its volume.
void ZuAudioManager::SetDefaultMusicVol(float vol) { _defaultMusicVol = vol; }

ClipPtr ZuAudioManager::FromLibrary(const std::string& fileName) const {
  // Must fold case exactly as AddClipsToLibrary does, or stored keys would not match. A miss gives
  // null, which PlayEx and PlayMusic take as the cue to try the resource store.
  auto it = _clipLibrary.find(ToLower(fileName));
  return it != _clipLibrary.end() ? it->second : nullptr;
}

ClipPtr ZuAudioManager::FromResourceStore(const std::string& fileName) const {
  ResourceStore* store = GetWorld().Services().resources;
  // Asked only when it holds the name, so a miss is reported once, in the manager's own words.
  return store && store->HasClip(fileName) ? store->LoadClip(fileName) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Effects
// ---------------------------------------------------------------------------------------------------------------

void ZuAudioManager::Play(const std::string& fileName) { PlayEx(fileName, 1, 1, false, 0); }

void ZuAudioManager::Play(const ClipPtr& clip) { PlayEx(clip, 1, 1, false, 0); }

void ZuAudioManager::PlayEx(const std::string& fileName, float vol, float pitch, bool killExisting,
                            float ignoreIfRecentlyPlayedSeconds) {
  // A library hit continues by clip, so it shares its reusable emitter and its recent-play time
  // with plays of that same clip by pointer. The maps keyed by file name serve only names that are
  // not in the library.
  if (ClipPtr clip = FromLibrary(fileName)) {
    PlayEx(clip, vol, pitch, killExisting, ignoreIfRecentlyPlayedSeconds);
    return;
  }
  if (killExisting) {
    auto it = _objects.find(fileName);
    if (it != _objects.end()) {
      // A live reusable emitter is restarted ahead of the window check, so this restart is neither
      // refused nor recorded. Its clip needs no setting, because StartEffect stored it when the
      // emitter was made.
      if (AudioEmitter* emitter = Reusable(it->second)) {
        emitter->volume = vol;
        emitter->pitch = pitch;
        emitter->Play();
        return;
      }
    }
  }
  // The time is recorded before the store is asked, so with a positive window a missing name is
  // warned about once per window rather than on every call.
  if (!AcceptPlay(_lastPlaybackDict, fileName, Now(), ignoreIfRecentlyPlayedSeconds)) return;
  ClipPtr clip = FromResourceStore(fileName);
  if (!clip) {
    Log::Warning("Couldn't find " + fileName);
    return;
  }
  AudioEmitter& emitter = MakeEmitter(nullptr, vol, pitch);
  // Only kill-existing objects are remembered; the others are destroyed after one play and could
  // not be restarted.
  if (killExisting) _objects[fileName] = Ref<SceneObject>(emitter.Object());
  StartEffect(emitter, clip, killExisting);
}

void ZuAudioManager::PlayEx(const ClipPtr& clip, float vol, float pitch, bool killExisting,
                            float ignoreIfRecentlyPlayedSeconds) {
  PlayClip(clip, nullptr, vol, pitch, killExisting, ignoreIfRecentlyPlayedSeconds);
}

void ZuAudioManager::PlayEx(const std::shared_ptr<ZuDB>& db) {
  if (!db) {
    Log::Error("ZuAudioManager: PlayEx was given no record");
    return;
  }
  const std::optional<std::string> fileName = db->GetString("fileName");
  const float vol = db->GetFloatWithDefault("volume", 1);
  const float pitch = db->GetFloatWithDefault("pitch", 1);
  const bool killExisting = db->GetBoolWithDefault("killExisting", false);
  const float ignoreIfRecentlyPlayedSeconds = db->GetFloatWithDefault("ignoreIfRecentlyPlayedSeconds", 0);
  // Checked after all the reads, so a record whose name is not text still receives its missing
  // defaults.
  if (!fileName) {
    Log::Error("ZuAudioManager: the record's fileName is not text; nothing plays");
    return;
  }
  PlayEx(*fileName, vol, pitch, killExisting, ignoreIfRecentlyPlayedSeconds);
}

void ZuAudioManager::Play3D(const std::string& fileName, const glm::vec3& vPos) {
  Play3DEx(fileName, vPos, 1, 1, false, 0);
}

void ZuAudioManager::Play3DEx(const std::string& fileName, const glm::vec3& vPos, float vol, float pitch,
                              bool killExisting, float ignoreIfRecentlyPlayedSeconds) {
  // The name is resolved here and playback goes on by clip, so positional and flat plays of one
  // clip share the same reusable emitter and recent-play time.
  ClipPtr clip = FromLibrary(fileName);
  if (!clip) {
    Log::Error("ZuAudioManager: no clip with the file name " + fileName +
               " was found; positional effects play only clips added with AddClipsToLibrary");
    return;
  }
  Play3DEx(clip, vPos, vol, pitch, killExisting, ignoreIfRecentlyPlayedSeconds);
}

void ZuAudioManager::Play3DEx(const ClipPtr& clip, const glm::vec3& vPos, float vol, float pitch,
                              bool killExisting, float ignoreIfRecentlyPlayedSeconds) {
  PlayClip(clip, &vPos, vol, pitch, killExisting, ignoreIfRecentlyPlayedSeconds);
}

// Common path for flat and positional clip plays: a null position means flat. It tries to restart
// a live emitter, then applies the window, and only then creates an object, so a refused play
// leaves nothing behind in the scene.
void ZuAudioManager::PlayClip(const ClipPtr& clip, const glm::vec3* position, float vol, float pitch,
                              bool killExisting, float ignoreIfRecentlyPlayedSeconds) {
  if (!clip) {
    Log::Error("ZuAudioManager:  Clip supplied is null, can't play SFX");
    return;
  }
  if (killExisting) {
    // Keys compare by pointer, so two different clips with the same name have separate emitters
    // and windows.
    auto it = _clipObjects.find(clip);
    if (it != _clipObjects.end()) {
      if (AudioEmitter* emitter = Reusable(it->second)) {
        emitter->volume = vol;
        emitter->pitch = pitch;
        if (position) emitter->transform().SetPosition(*position);
        emitter->Play();
        return;
      }
    }
  }
  if (!AcceptPlay(_clipLastPlaybackDict, clip, Now(), ignoreIfRecentlyPlayedSeconds)) return;
  AudioEmitter& emitter = MakeEmitter(position, vol, pitch);
  if (killExisting) _clipObjects[clip] = Ref<SceneObject>(emitter.Object());
  StartEffect(emitter, clip, killExisting);
}

AudioEmitter& ZuAudioManager::MakeEmitter(const glm::vec3* position, float vol, float pitch) {
  // Effects are children of the manager, which is why MoveTo has to put them back in place
  // whenever the manager follows the listener.
  SceneObject& sfx = GetWorld().CreateObject("sfx", &Object());
  if (position) sfx.transform().SetPosition(*position);
  return sfx.AddComponent<AudioEmitter>([&](AudioEmitter& e) {
    e.volume = vol;
    e.pitch = pitch;
    // 1 makes the sound fully positional, 0 makes it flat.
    e.spatialBlend = position ? 1.0f : 0.0f;
  });
}

void ZuAudioManager::StartEffect(AudioEmitter& emitter, const ClipPtr& clip, bool killExisting) {
  // A reusable emitter holds its clip so that a later Play() can restart it, and its object is
  // kept. A one-shot object is scheduled for destruction instead.
  if (killExisting) {
    emitter.clip = clip;
    emitter.Play();
    return;
  }
  // A 2-second clip at pitch 2 ends after 1 second and its object idles for another; at pitch 0.5
  // it would need 4 seconds and is stopped after 2.
  emitter.PlayOneShot(clip);
  // Game seconds of the clip as recorded: a lowered pitch is cut off at that length.
  Destroy(&emitter.Object(), clip->LengthSeconds());
}

// ---------------------------------------------------------------------------------------------------------------
// Music
// ---------------------------------------------------------------------------------------------------------------

void ZuAudioManager::PlayMusic(const std::string& fileName) { PlayMusic(fileName, _defaultMusicVol, 1, true); }

void ZuAudioManager::PlayMusic(const std::string& fileName, float vol, float pitch, bool loop) {
  // Comes before the lookup, so the manager starts following the listener even when the name is
  // not found.
  FollowMainListener();
  ClipPtr clip = FromLibrary(fileName);
  if (!clip) clip = FromResourceStore(fileName);
  if (!clip) {
    Log::Warning("Couldn't find " + fileName);
    return;
  }
  AudioEmitter* music = _activeMusic.Get();
  // The same emitter is reused for every track while it lives, so handles from GetMusicComponent
  // stay good across track changes. It is stopped before its settings change, so the old track
  // does not take on the new volume or pitch.
  if (music && !IsGone(music)) {
    music->Stop();
  } else {
    music = &Object().AddComponent<AudioEmitter>();
    _activeMusic = music;
  }
  music->volume = vol;
  music->pitch = pitch;
  music->loop = loop;
  music->clip = clip;
  music->Play();
}

void ZuAudioManager::PlayMusicEx(const std::shared_ptr<ZuDB>& db) {
  if (!db) {
    Log::Error("ZuAudioManager: PlayMusicEx was given no record");
    return;
  }
  const std::optional<std::string> fileName = db->GetString("fileName");
  // The default is written into a record that lacks a volume. If it was 0.5 at the first call, the
  // record keeps 0.5 even after SetDefaultMusicVol(0.8).
  const float vol = db->GetFloatWithDefault("volume", _defaultMusicVol);
  const float pitch = db->GetFloatWithDefault("pitch", 1);
  const bool loop = db->GetBoolWithDefault("loop", true);
  if (!fileName) {
    Log::Error("ZuAudioManager: the record's fileName is not text; no music plays");
    return;
  }
  PlayMusic(*fileName, vol, pitch, loop);
}

void ZuAudioManager::StopMusic() {
  // The emitter is stopped but kept, ready for the next PlayMusic.
  if (AudioEmitter* music = _activeMusic.Get()) music->Stop();
}

Ref<AudioEmitter> ZuAudioManager::GetMusicComponent() const { return _activeMusic; }

// The manager stays a root that survives scene loads and follows the listener instead of becoming its child,
// which would tie the manager, its library and its music to the camera's scene.
void ZuAudioManager::FollowMainListener() {
  Camera* camera = Camera::Main(GetWorld());
  // Without a main camera that carries a listener, the object followed so far is kept. The main
  // camera is looked up only here, so a change of camera takes effect at the next PlayMusic.
  if (!camera || !camera->GetComponent<AudioListener>()) return;
  m_listenerObject = Ref<SceneObject>(camera->Object());
  // Moves at once, so the music starts at the listener instead of waiting for OnAfterFrame.
  MoveTo(camera->transform().Position());
}

void ZuAudioManager::OnAfterFrame() {
  // Nothing is followed before the first PlayMusic, and once the listener is gone the manager
  // rests at its last position.
  if (SceneObject* listener = m_listenerObject.Get(); listener && !IsGone(listener))
    MoveTo(listener->transform().Position());
}

// Effects already placed keep their world positions while the manager moves.
void ZuAudioManager::MoveTo(const glm::vec3& position) {
  Transform& self = transform();
  // Skips the copying below while the listener stands still.
  if (self.Position() == position) return;
  std::vector<glm::vec3> placed;
  placed.reserve(self.ChildCount());
  // World positions must be taken before the manager moves, since children move with it. Going
  // from x = 0 to x = 5 would carry an effect at x = 2 to x = 7; the last loop returns it to 2.
  // Both loops rely on the child order staying the same in between.
  for (size_t i = 0; i < self.ChildCount(); ++i) placed.push_back(self.Child(i).Position());
  self.SetPosition(position);
  for (size_t i = 0; i < self.ChildCount(); ++i) self.Child(i).SetPosition(placed[i]);
}

VELORIA_REGISTER(ZuAudioManager, Behaviour) {
  type.Field("_defaultMusicVol", &ZuAudioManager::_defaultMusicVol);
  type.Field("_activeMusic", &ZuAudioManager::_activeMusic);
  type.Op("SetDefaultMusicVol", &ZuAudioManager::SetDefaultMusicVol);
  // The casts pick one overload each. Of the overloaded methods only the name-based forms are
  // registered, not those taking a clip or a record.
  type.Op("Play", static_cast<void (ZuAudioManager::*)(const std::string&)>(&ZuAudioManager::Play));
  type.Op("PlayEx", static_cast<void (ZuAudioManager::*)(const std::string&, float, float, bool, float)>(
                        &ZuAudioManager::PlayEx));
  type.Op("Play3D", &ZuAudioManager::Play3D);
  type.Op("Play3DEx",
          static_cast<void (ZuAudioManager::*)(const std::string&, const glm::vec3&, float, float, bool, float)>(
              &ZuAudioManager::Play3DEx));
  type.Op("PlayMusic", static_cast<void (ZuAudioManager::*)(const std::string&)>(&ZuAudioManager::PlayMusic));
  type.Op("StopMusic", &ZuAudioManager::StopMusic);
  type.Op("GetMusicComponent", &ZuAudioManager::GetMusicComponent);
}
