// The audio manager on a headless world stepped by hand: the singleton and scene loads, the clip library and the
// resource store, kill-existing reuse, the recent-play window, one-shot lifetimes, positional effects and music.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "toolkit/audio.h"
#include "toolkit/scheduler.h"

using namespace veloria;

namespace {

// Makes a clip whose samples all have the same value. The output level is then the clip's level
// times the gain wherever playback stands, so tests can compare exact levels and tell clips apart
// by them. One second is 8000 samples.
ClipPtr Tone(const std::string& name, double seconds, float level) {
  PcmBuffer pcm;
  pcm.sampleRate = 8000;
  pcm.samples.assign(size_t(seconds * pcm.sampleRate), level);
  return AudioClip::Make(name, std::move(pcm));
}

// One world with headless audio; the audio system outlives the world.
struct Rig {
  AudioSystem audio{true};
  World world;
  std::vector<LogEntry> logged;
  LogSubscription subscription;

  // The audio services are in place before a test can ask for the manager. The log callback holds
  // this rig's address, so a rig must stay where it was built.
  Rig() {
    Log::SetEchoToStderr(false);
    world.Services().audio = &audio;
    world.Services().resources = &audio.Resources();
    world.AddSystem(&audio);
    subscription = Log::Subscribe([this](const LogEntry& e) {
      if (e.level == LogLevel::Warning || e.level == LogLevel::Error) logged.push_back(e);
    });
  }
  // Has to happen here, ahead of the members' own destruction: the list of entries is destroyed
  // before the world, and a warning logged while the world goes down would otherwise be added to a
  // dead vector.
  ~Rig() { Log::Unsubscribe(subscription); }

  // Asks for the instance on each call, which creates it when there is none, so a manager
  // destroyed in between is not handed out from an old pointer.
  ZuAudioManager& Manager() { return *ZuAudioManager::Get(); }
  // Steps in fixed pieces of 0.05 s; a length that is no multiple of that is rounded up. The small
  // margin keeps rounding in the sum from adding a step: 0.3 s has to be six steps, not seven.
  void StepSeconds(double s) {
    for (double t = 0; t < s - 1e-9; t += 0.05) world.Step(0.05);
  }
  // Effect objects under the manager that are not on their way out.
  std::vector<SceneObject*> Effects() {
    std::vector<SceneObject*> out;
    for (const auto& child : Manager().Object().Children())
      if (child->name == "sfx" && !child->IsBeingDestroyed()) out.push_back(child.get());
    return out;
  }
  AudioEmitter& OnlyEffect() {
    std::vector<SceneObject*> effects = Effects();
    // A failed expectation does not stop the function. With no effect at all, at(0) then throws
    // instead of reading past the end.
    EXPECT_EQ(effects.size(), 1u);
    return *effects.at(0)->GetComponent<AudioEmitter>();
  }
  // Left-channel level of the next output frame: the sum of what every voice plays, times its gain.
  float Level() {
    // One stereo frame is two floats, the left channel first.
    float frame[2];
    audio.GetMixer().Render(frame, 1);
    return frame[0];
  }
  // Compares the whole text, so a message that differs by a single space is not counted.
  int Count(LogLevel level, const std::string& text) const {
    int n = 0;
    for (const LogEntry& e : logged) n += e.level == level && e.text == text;
    return n;
  }
};

// --- The singleton ------------------------------------------------------------------------------------------

TEST(ZuAudioManagerSingleton, GetMakesOneStartedManagerThatSurvivesSceneLoads) {
  Rig rig;
  ZuAudioManager* first = ZuAudioManager::Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ZuAudioManager::Get(), first);
  EXPECT_EQ(ZuAudioManager::GetName(), "ZuAudioManager");
  EXPECT_TRUE(first->Object().SurvivesSceneLoad());
  // The clip put in here shows after the scene load that the manager kept its contents, and not
  // just its address. The library key is the lower-cased name.
  first->AddClipsToLibrary({Tone("Click", 1, 0.1f)});

  SceneRegistry::Register("AudioMgrPlain", [](World& w) { w.CreateObject("Ground"); });
  ASSERT_TRUE(rig.world.LoadSceneNow("AudioMgrPlain"));
  EXPECT_EQ(ZuAudioManager::Get(), first);
  EXPECT_EQ(first->_clipLibrary.count("click"), 1u);
}

TEST(ZuAudioManagerSingleton, ADestroyedManagerIsReplacedOnTheNextGet) {
  // A destroyed object is queued first and removed at the flush. Get must hand out a new manager
  // in both states, also while the old one still exists in memory.
  for (bool flushed : {false, true}) {
    Rig rig;
    ZuAudioManager* first = ZuAudioManager::Get();
    // Refs are compared below because a plain address could mislead: after the flush, the new
    // manager may be given the memory of the old one.
    const Ref<ZuAudioManager> firstRef(first);
    first->AddClipsToLibrary({Tone("Click", 1, 0.1f)});
    Destroy(&first->Object());
    if (flushed) rig.world.FlushDestroyed();
    ZuAudioManager* second = ZuAudioManager::Get();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(Ref<ZuAudioManager>(second) == firstRef) << "flushed " << flushed;
    EXPECT_TRUE(second->_clipLibrary.empty());
    EXPECT_EQ(second->Object().name, "ZuAudioManager");
  }
}

TEST(ZuAudioManagerSingleton, AManagerPlacedInASceneIsTheInstanceAndStartsOnce) {
  Rig rig;
  SceneObject& holder = rig.world.CreateObject("Audio");
  ZuAudioManager& placed = holder.AddComponent<ZuAudioManager>();
  // The placed component is found before its first step, so no second manager is created beside
  // it.
  EXPECT_EQ(ZuAudioManager::Get(), &placed);
  rig.world.Step(0.02);
  EXPECT_EQ(holder.name, "ZuAudioManager");
  EXPECT_TRUE(holder.SurvivesSceneLoad());
  // The first step renamed the object. Giving it another name makes a second start visible: if
  // OnStart did its work twice, the name would change back.
  holder.name = "Renamed";
  placed.OnStart();
  EXPECT_EQ(holder.name, "Renamed");
}

// --- Library and resource store -----------------------------------------------------------------------------

TEST(ZuAudioManagerLibrary, ADuplicateNameRaisesAndLeavesTheRestOut) {
  Rig rig;
  ZuAudioManager& m = rig.Manager();
  // The names are compared in lower case, so "a" collides with "A". The clips are added in order:
  // the two before the collision stay, "a" does not replace "A", and "c" is never reached.
  ClipPtr a = Tone("A", 1, 0.1f), b = Tone("b", 1, 0.2f), a2 = Tone("a", 1, 0.3f), c = Tone("c", 1, 0.4f);
  EXPECT_THROW(m.AddClipsToLibrary({a, b, a2, c}), ZuAudioDuplicateClipError);
  EXPECT_EQ(m._clipLibrary.size(), 2u);
  EXPECT_EQ(m._clipLibrary.at("a"), a);
  EXPECT_EQ(m._clipLibrary.at("b"), b);
  EXPECT_EQ(m._clipLibrary.count("c"), 0u);
}

// Where a clip comes from, for effects and music alike: the library in any letter case first, then the resource
// store by the exact name.
TEST(ZuAudioManagerLibrary, NamesAreLowerCasedInEveryScript) {
  Rig rig;
  ZuAudioManager& m = rig.Manager();
  // The last name ends in two bytes that form no valid UTF-8 character, behind a plain "A". That
  // letter must still be lowered, which shows that bad bytes do not switch off the conversion for
  // the whole name.
  ClipPtr cyrillic = Tone("ДВЕРЬ", 1, 0.1f), greek = Tone("Σκύλος", 1, 0.2f), bad = Tone("A\xFF\xC3", 1, 0.3f);
  m.AddClipsToLibrary({cyrillic, greek, bad});
  EXPECT_EQ(m._clipLibrary.at("дверь"), cyrillic);
  EXPECT_EQ(m._clipLibrary.at("σκύλος"), greek);
  EXPECT_EQ(m._clipLibrary.at("a\xFF\xC3"), bad);  // bytes that are not UTF-8 stay as they are
  EXPECT_THROW(m.AddClipsToLibrary({Tone("дВеРь", 1, 0.4f)}), ZuAudioDuplicateClipError);
  EXPECT_EQ(m._clipLibrary.at("дверь"), cyrillic);
}

TEST(ZuAudioManagerLibrary, ClipsComeFromTheLibraryThenTheResourceStore) {
  struct Case {
    const char* what;
    std::vector<std::string> library, store;  // the library's clips play at 0.1, the store's at 0.8
    std::string name;
    // The two sources play at different levels, so the level heard tells which of them supplied
    // the clip. In the first case both have a match, and 0.1 means the library won.
    float level;  // 0: nothing plays and "Couldn't find " is logged
  } cases[] = {
      {"library beats a store clip of the exact name", {"muffled_bump"}, {"Muffled_Bump"}, "Muffled_Bump", 0.1f},
      {"library in other letter case", {"Muffled_Bump"}, {}, "MUFFLED_BUMP", 0.1f},
      {"library in other case of any script", {"Шаги_ÉTÉ_Ωμέγα"}, {}, "шаги_été_ΩΜΈΓΑ", 0.1f},
      {"store by exact name", {}, {"Beep"}, "Beep", 0.8f},
      {"store names are case-sensitive", {}, {"Beep"}, "beep", 0},
      {"in neither", {"Other"}, {"Another"}, "beep", 0},
  };
  for (bool music : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(music ? "music: " : "effect: ") + c.what);
      // Each case gets a new rig, so no clip, voice or log entry is carried into the next one.
      Rig rig;
      ZuAudioManager& m = rig.Manager();
      for (const std::string& n : c.library) m.AddClipsToLibrary({Tone(n, 1, 0.1f)});
      for (const std::string& n : c.store) rig.audio.Resources().AddClip(Tone(n, 1, 0.8f));
      if (music)
        m.PlayMusic(c.name);
      else
        m.Play(c.name);
      // The same level is expected from effects and music, since the default volume is 1 for both.
      EXPECT_FLOAT_EQ(rig.Level(), c.level);
      EXPECT_EQ(rig.Count(LogLevel::Warning, "Couldn't find " + c.name), c.level == 0 ? 1 : 0);
      EXPECT_EQ(rig.logged.size(), c.level == 0 ? 1u : 0u);
      // Music does not create an effect object, so just the effect run is checked for one.
      if (!music) {
        EXPECT_EQ(rig.Effects().size(), c.level == 0 ? 0u : 1u);
      }
    }
  }
}

TEST(ZuAudioManagerLibrary, AnAbsentClipIsRefusedWithAnError) {
  // Covers the plain, the extended and the positional form, with and without reuse of an emitter
  // and with and without a window. Each has to refuse the null clip before it makes an object or a
  // voice.
  const std::function<void(ZuAudioManager&)> calls[] = {
      [](ZuAudioManager& m) { m.Play(ClipPtr{}); },
      [](ZuAudioManager& m) { m.PlayEx(ClipPtr{}, 1, 1, true, 0); },
      [](ZuAudioManager& m) { m.Play3DEx(ClipPtr{}, glm::vec3(1), 1, 1, false, 1); },
  };
  for (const auto& call : calls) {
    Rig rig;
    call(rig.Manager());
    EXPECT_EQ(rig.Count(LogLevel::Error, "ZuAudioManager:  Clip supplied is null, can't play SFX"), 1);
    EXPECT_TRUE(rig.Effects().empty());
    EXPECT_EQ(rig.audio.GetMixer().VoiceCount(), 0u);
  }
}

// --- The recent-play window ---------------------------------------------------------------------------------

enum class Path { StoreName, LibraryName, Clip, Clip3D };

const char* PathName(Path p) {
  switch (p) {
    case Path::StoreName: return "store name";
    case Path::LibraryName: return "library name";
    case Path::Clip: return "clip";
    case Path::Clip3D: return "positional clip";
  }
  return "";
}

// Plays the rig's clip "Beep" by one of the paths; library names alternate letter case between calls.
struct Player {
  // Has to stay the first member: Player{path} initialises in declaration order and leaves the
  // clip and the counter at their defaults.
  Path path;
  ClipPtr clip = Tone("Beep", 1, 0.5f);
  int calls = 0;

  void Setup(Rig& rig) const {
    // Just the store path puts the clip into the resource store. The two paths that pass the clip
    // itself add it to the library too, so it is a known clip there.
    if (path == Path::StoreName)
      rig.audio.Resources().AddClip(clip);
    else
      rig.Manager().AddClipsToLibrary({clip});
  }
  // The position matters to the positional path alone; the others ignore it.
  void Play(Rig& rig, float vol, float pitch, bool kill, float window, glm::vec3 pos = {0, 0, 0.5f}) {
    ZuAudioManager& m = rig.Manager();
    switch (path) {
      case Path::StoreName: m.PlayEx("Beep", vol, pitch, kill, window); break;
      // Alternating the spelling makes the repeat of a clip arrive under another letter case, so
      // the window and the emitter reuse must both treat "beep" and "BEEP" as the same sound.
      case Path::LibraryName: m.PlayEx(calls % 2 ? "BEEP" : "beep", vol, pitch, kill, window); break;
      case Path::Clip: m.PlayEx(clip, vol, pitch, kill, window); break;
      case Path::Clip3D: m.Play3DEx(clip, pos, vol, pitch, kill, window); break;
    }
    ++calls;
  }
};

TEST(ZuAudioManagerWindow, ARepeatInsideTheWindowOfTheLastAcceptedPlayIsDropped) {
  // A play is dropped while less than the window has passed since the last accepted one. At
  // exactly 0.5 s it plays again, as the first case shows. A window of zero or below switches the
  // check off, so repeated calls at the same time all play.
  struct Case {
    float window;
    std::vector<double> times;
    std::vector<int> plays;  // 1 where the call at that time plays
  } cases[] = {
      {0.5f, {0, 0.2, 0.5}, {1, 0, 1}},
      {0.5f, {0, 0.3, 0.6, 0.9, 1.1}, {1, 0, 1, 0, 1}},  // counted from 0.6, not from the dropped 0.3
      {0, {0, 0, 0}, {1, 1, 1}},
      {-1, {0, 0}, {1, 1}},
  };
  for (Path path : {Path::StoreName, Path::LibraryName, Path::Clip, Path::Clip3D}) {
    for (const Case& c : cases) {
      Rig rig;
      Player player{path};
      player.Setup(rig);
      size_t expected = 0;
      for (size_t i = 0; i < c.times.size(); ++i) {
        // Sets the clock directly and does not step the world. No effect reaches the end of its
        // life this way, so the number of effect objects equals the number of accepted plays, even
        // past the clip's length of one second.
        rig.world.clock().time = c.times[i];
        player.Play(rig, 1, 1, false, c.window);
        expected += size_t(c.plays[i]);
        EXPECT_EQ(rig.Effects().size(), expected)
            << PathName(path) << ", window " << c.window << ", call at " << c.times[i];
      }
      // A dropped repeat is normal and leaves no warning.
      EXPECT_TRUE(rig.logged.empty());
    }
  }
}

TEST(ZuAudioManagerWindow, ANameThatFailsToLoadCountsAsPlayed) {
  Rig rig;
  ZuAudioManager& m = rig.Manager();
  const std::string warning = "Couldn't find missing";
  // The warning stands for an attempt to load. The try at 0 counts as a play, so the calls at 0.5
  // and 0.99 are dropped without another lookup. At 1.0 the full window has passed, and the name
  // is looked up and warned about again.
  const struct {
    double time;
    int warnings;
  } steps[] = {{0, 1}, {0.5, 1}, {0.99, 1}, {1.0, 2}};
  for (const auto& s : steps) {
    rig.world.clock().time = s.time;
    m.PlayEx("missing", 1, 1, false, 1);
    EXPECT_EQ(rig.Count(LogLevel::Warning, warning), s.warnings) << "at " << s.time;
  }
  EXPECT_TRUE(rig.Effects().empty());
}

// --- Kill-existing ------------------------------------------------------------------------------------------

TEST(ZuAudioManagerKillExisting, TheSecondPlayRestartsTheSameEmitterWithItsSettings) {
  for (Path path : {Path::StoreName, Path::LibraryName, Path::Clip, Path::Clip3D}) {
    SCOPED_TRACE(PathName(path));
    Rig rig;
    Player player{path};
    player.Setup(rig);
    player.Play(rig, 0.2f, 1, true, 10, {0, 0, 0.5f});
    AudioEmitter& first = rig.OnlyEffect();
    EXPECT_EQ(first.clip, player.clip);
    rig.StepSeconds(0.3);
    // The tolerance is a little more than one step of 0.05 s, so the result may be one step off.
    EXPECT_NEAR(first.Time(), 0.3, 0.06);
    // Inside the window: a restart is not a new play, so the window does not apply.
    player.Play(rig, 0.6f, 1.5f, true, 10, {0, 0, 0.8f});
    AudioEmitter& again = rig.OnlyEffect();
    // The emitter has to be the same object, with volume and pitch taken from the second call and
    // playback back at the start. Were a second emitter made, the earlier check for a single
    // effect would fail as well.
    EXPECT_EQ(&again, &first);
    EXPECT_FLOAT_EQ(again.volume, 0.6f);
    EXPECT_FLOAT_EQ(again.pitch, 1.5f);
    EXPECT_TRUE(again.IsPlaying());
    EXPECT_LT(again.Time(), 0.01);
    // The positional path is held to the same level as the others: 0.6 * 0.5 = 0.3. A leftover
    // first voice would add its own 0.2 * 0.5 to that.
    EXPECT_FLOAT_EQ(rig.Level(), 0.6f * 0.5f);  // one voice, not two stacked
    if (path == Path::Clip3D) {
      EXPECT_FLOAT_EQ(again.spatialBlend, 1);
      EXPECT_EQ(again.transform().Position(), glm::vec3(0, 0, 0.8f));
    } else {
      EXPECT_FLOAT_EQ(again.spatialBlend, 0);
    }
    // The reusable emitter outlives its clip.
    rig.StepSeconds(2);
    EXPECT_EQ(rig.Effects().size(), 1u);
  }
}

TEST(ZuAudioManagerKillExisting, NameAndClipOfOneLibraryClipShareAnEmitter) {
  Rig rig;
  ClipPtr clip = Tone("Beep", 1, 0.5f);
  ZuAudioManager& m = rig.Manager();
  m.AddClipsToLibrary({clip});
  // A library name and the clip behind it must lead to the same reusable emitter, or one sound
  // could play twice despite the kill flag. The second call's volume of 0.4 on the one effect left
  // shows that it was reused.
  m.PlayEx("BEEP", 1, 1, true, 0);
  m.PlayEx(clip, 0.4f, 1, true, 0);
  EXPECT_FLOAT_EQ(rig.OnlyEffect().volume, 0.4f);
}

TEST(ZuAudioManagerKillExisting, AnEmitterDestroyedFromOutsideIsMadeAgain) {
  for (Path path : {Path::StoreName, Path::Clip}) {
    for (bool flushed : {false, true}) {
      SCOPED_TRACE(std::string(PathName(path)) + (flushed ? ", flushed" : ", queued"));
      Rig rig;
      Player player{path};
      player.Setup(rig);
      player.Play(rig, 1, 1, true, 0);
      // The manager still remembers this emitter. The next play has to notice that it is gone, or
      // on its way out, and make a new one.
      Destroy(&rig.OnlyEffect().Object());
      if (flushed) rig.world.FlushDestroyed();
      EXPECT_TRUE(rig.Effects().empty());
      player.Play(rig, 0.5f, 1, true, 0);
      // A queued old emitter goes away in this step. The new one must be left playing, and at its
      // own level of 0.25 alone.
      rig.world.Step(0.02);
      EXPECT_TRUE(rig.OnlyEffect().IsPlaying());
      EXPECT_FLOAT_EQ(rig.Level(), 0.5f * 0.5f);
    }
  }
}

// The conversation screen's click: a zero-delay scheduled call of the by-name form.
TEST(ZuAudioManagerScheduled, AZeroDelayCallPlaysOnTheNextFrame) {
  Rig rig;
  rig.audio.Resources().AddClip(Tone("muffled_bump", 1, 0.5f));
  ZuAudioManager* m = ZuAudioManager::Get();
  using ByName = void (ZuAudioManager::*)(const std::string&, float, float, bool, float);
  // PlayEx has several overloads, so the cast picks the one that takes a name. The arguments are
  // written in exactly its parameter types: a std::string, floats, a bool.
  ZuMessageManager::Get()->Schedule(0, ZuDelegate(m, static_cast<ByName>(&ZuAudioManager::PlayEx)),
                                    std::string("muffled_bump"), 0.5f, 1.0f, false, 0.0f);
  // Even with a delay of zero the call does not run inside Schedule; it waits for the next step.
  EXPECT_TRUE(rig.Effects().empty());
  rig.world.Step(0.02);
  EXPECT_FLOAT_EQ(rig.OnlyEffect().volume, 0.5f);
}

// --- One-shot effects ---------------------------------------------------------------------------------------

TEST(ZuAudioManagerOneShot, AnEffectLivesForTheClipsUnscaledLength) {
  // The object lives for one second at any pitch. At pitch 2 the sound itself is over after 0.5 s,
  // so the first check is made at 0.45 s, while the voice still exists. At pitch 0.5 the sound is
  // cut off half way through.
  struct Case {
    float pitch;
    double alive, gone;
  } cases[] = {{0.5f, 0.9, 1.1}, {1, 0.9, 1.1}, {2, 0.45, 1.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch));
    Rig rig;
    rig.audio.Resources().AddClip(Tone("Beep", 1, 0.5f));
    rig.Manager().PlayEx("Beep", 1, c.pitch, false, 0);
    rig.StepSeconds(c.alive);
    EXPECT_EQ(rig.Effects().size(), 1u);
    EXPECT_EQ(rig.audio.GetMixer().VoiceCount(), 1u);
    // Steps just the remaining time, so the second check is made at the "gone" time counted from
    // the start of the effect.
    rig.StepSeconds(c.gone - c.alive);
    EXPECT_TRUE(rig.Effects().empty());
    // At pitch 0.5 the clip would need 2 s: the voice goes with its object.
    EXPECT_EQ(rig.audio.GetMixer().VoiceCount(), 0u);
  }
}

TEST(ZuAudioManagerOneShot, EffectsWithoutKillExistingStack) {
  Rig rig;
  rig.audio.Resources().AddClip(Tone("Beep", 1, 0.25f));
  for (int i = 0; i < 3; ++i) rig.Manager().PlayEx("Beep", 0.5f, 1, false, 0);
  EXPECT_EQ(rig.Effects().size(), 3u);
  // Three voices at 0.5 * 0.25 add up to 0.375, so none of them has replaced another.
  EXPECT_FLOAT_EQ(rig.Level(), 3 * 0.5f * 0.25f);
}

// --- Positional effects -------------------------------------------------------------------------------------

TEST(ZuAudioManagerPositional, ByNameOnlyLibraryClipsPlayAtTheirPosition) {
  Rig rig;
  ZuAudioManager& m = rig.Manager();
  m.AddClipsToLibrary({Tone("Steps", 1, 0.5f)});
  rig.audio.Resources().AddClip(Tone("Door", 1, 0.5f));

  // This clip is in the resource store alone. The positional form by name does not look there: it
  // plays nothing and logs an error that names both the clip and the call that would make it
  // available.
  m.Play3D("Door", glm::vec3(1, 2, 3));
  EXPECT_TRUE(rig.Effects().empty());
  ASSERT_EQ(rig.logged.size(), 1u);
  EXPECT_EQ(rig.logged[0].level, LogLevel::Error);
  EXPECT_NE(rig.logged[0].text.find("Door"), std::string::npos);
  EXPECT_NE(rig.logged[0].text.find("AddClipsToLibrary"), std::string::npos);

  // The library lookup ignores letter case here too, and volume and pitch default to 1.
  m.Play3D("STEPS", glm::vec3(1, 2, 3));
  AudioEmitter& e = rig.OnlyEffect();
  EXPECT_EQ(e.transform().Position(), glm::vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(e.spatialBlend, 1);
  EXPECT_FLOAT_EQ(e.volume, 1);
  EXPECT_FLOAT_EQ(e.pitch, 1);
}

// --- Music --------------------------------------------------------------------------------------------------

class ZuAudioManagerMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    m.AddClipsToLibrary({theme, battle});
  }
  // Declared before the manager reference, which is initialised from it. The reference is good for
  // as long as no test destroys the manager.
  Rig rig;
  ZuAudioManager& m = rig.Manager();
  ClipPtr theme = Tone("Theme", 1, 0.5f), battle = Tone("Battle", 1, 0.25f);
};

TEST_F(ZuAudioManagerMusic, PlaysOnTheManagersObjectAtTheDefaultVolumeAndLoops) {
  m.SetDefaultMusicVol(0.3f);
  m.PlayMusic("theme");
  Ref<AudioEmitter> music = m.GetMusicComponent();
  ASSERT_TRUE(music);
  // The music emitter sits on the manager's own object, unlike effects, which are children of it.
  EXPECT_EQ(&music->Object(), &m.Object());
  EXPECT_EQ(music->clip, theme);
  EXPECT_FLOAT_EQ(music->volume, 0.3f);
  EXPECT_FLOAT_EQ(music->pitch, 1);
  EXPECT_TRUE(music->loop);
  // More than twice the clip's length, so music that is still playing has looped.
  rig.StepSeconds(2.5);
  EXPECT_TRUE(music->IsPlaying());
}

TEST_F(ZuAudioManagerMusic, ANewTrackReplacesTheOldOnTheSameEmitter) {
  m.PlayMusic("Theme", 0.8f, 1, true);
  Ref<AudioEmitter> first = m.GetMusicComponent();
  m.PlayMusic("Battle", 0.4f, 2, false);
  Ref<AudioEmitter> music = m.GetMusicComponent();
  EXPECT_TRUE(music == first);
  EXPECT_EQ(music->clip, battle);
  EXPECT_FALSE(music->loop);
  EXPECT_FLOAT_EQ(music->pitch, 2);
  // A single voice means the old track was stopped and not mixed in. The level agrees: the new
  // track gives 0.4 * 0.25 = 0.1, and the old one would add 0.8 * 0.5.
  EXPECT_EQ(rig.audio.GetMixer().VoiceCount(), 1u);
  EXPECT_FLOAT_EQ(rig.Level(), 0.4f * 0.25f);
}

TEST_F(ZuAudioManagerMusic, AMissingTrackLeavesTheCurrentOnePlaying) {
  m.PlayMusic("Theme");
  // The lookup has to fail before the emitter is touched, so the theme keeps its clip, its voice
  // and its level of 0.5.
  m.PlayMusic("Nope");
  EXPECT_EQ(rig.Count(LogLevel::Warning, "Couldn't find Nope"), 1);
  EXPECT_EQ(m.GetMusicComponent()->clip, theme);
  EXPECT_TRUE(m.GetMusicComponent()->IsPlaying());
  EXPECT_FLOAT_EQ(rig.Level(), 0.5f);
}

TEST_F(ZuAudioManagerMusic, StopMusicBeforeAnyMusicDoesNothing) {
  m.StopMusic();
  // Stopping must not create the emitter as a side effect. Once music has played, stopping keeps
  // the emitter and ends just its voice.
  EXPECT_FALSE(m.GetMusicComponent());
  EXPECT_TRUE(rig.logged.empty());
  m.PlayMusic("Theme");
  m.StopMusic();
  EXPECT_FALSE(m.GetMusicComponent()->IsPlaying());
  EXPECT_EQ(rig.audio.GetMixer().VoiceCount(), 0u);
}

// Music plays at the main camera's listener: the manager follows the camera while staying a root that survives
// scene loads, and positional effects stay where they were placed.
TEST_F(ZuAudioManagerMusic, FollowsTheMainListenerAndKeepsPlayingAcrossSceneLoads) {
  SceneRegistry::Register("AudioMgrCamera", [](World& w) {
    // A second camera with a listener of its own, at a lower depth. It stays at the origin, so
    // following the wrong one would show as a manager position of zero.
    SceneObject& side = w.CreateObject("Side Camera");
    side.AddComponent<Camera>([](Camera& c) { c.depth = -1; });
    side.AddComponent<AudioListener>();
    SceneObject& camera = w.CreateObject("Main Camera");
    camera.transform().SetPosition(glm::vec3(5, 0, 0));
    camera.AddComponent<Camera>();
    camera.AddComponent<AudioListener>();
  });
  ASSERT_TRUE(rig.world.LoadSceneNow("AudioMgrCamera"));
  m.Play3DEx("Battle", glm::vec3(1, 2, 3), 1, 1, true, 0);
  m.PlayMusic("Theme");
  // There was no step since the scene load, so starting the music has to move the manager itself.
  // It copies the position and does not become a child of the camera, which would tie it to the
  // scene.
  EXPECT_EQ(m.transform().Position(), glm::vec3(5, 0, 0));
  EXPECT_EQ(m.transform().Parent(), nullptr);

  rig.world.Find("Main Camera")->transform().SetPosition(glm::vec3(7, 0, 1));
  rig.world.Step(0.02);
  EXPECT_EQ(m.transform().Position(), glm::vec3(7, 0, 1));
  // The effect is a child of the manager, which has just moved by (2, 0, 1), and still has to keep
  // its place in the world.
  EXPECT_EQ(rig.OnlyEffect().transform().Position(), glm::vec3(1, 2, 3));

  // Loads the scene again, which replaces the camera the manager was following. The manager, its
  // library, the music and the running effect have to come through.
  ASSERT_TRUE(rig.world.LoadSceneNow("AudioMgrCamera"));
  rig.world.Step(0.02);
  EXPECT_EQ(ZuAudioManager::Get(), &m);
  EXPECT_TRUE(m.GetMusicComponent()->IsPlaying());
  EXPECT_EQ(m._clipLibrary.size(), 2u);
  EXPECT_EQ(rig.Effects().size(), 1u);
}

TEST_F(ZuAudioManagerMusic, ACameraWithoutAListenerIsNotFollowed) {
  // The main camera has no listener, and the listener below is on an object without a camera.
  // Neither alone is enough, so the manager stays at the origin while the music plays.
  SceneObject& camera = rig.world.CreateObject("Main Camera");
  camera.transform().SetPosition(glm::vec3(5, 0, 0));
  camera.AddComponent<Camera>();
  rig.world.CreateObject("Listener").AddComponent<AudioListener>();
  m.PlayMusic("Theme");
  rig.world.Step(0.02);
  EXPECT_EQ(m.transform().Position(), glm::vec3(0));
  EXPECT_TRUE(m.GetMusicComponent()->IsPlaying());
}

// --- Record forms -------------------------------------------------------------------------------------------

TEST(ZuAudioManagerRecord, PlayExFillsMissingParametersWithTheirDefaults) {
  struct Case {
    const char* what;
    // PlayEx writes the defaults it used back into the record, so each one ends up with all five
    // parameters, whatever it started with. Values that were given are not overwritten.
    std::shared_ptr<ZuDB> db;
    float volume, pitch;
    bool kill;
    float window;
  } cases[] = {
      {"only the name", std::make_shared<ZuDB>("fileName", "Beep"), 1, 1, false, 0},
      {"given values stay",
       std::make_shared<ZuDB>("fileName", "Beep", "volume", 0.5f, "pitch", 2.0f, "killExisting", true,
                              "ignoreIfRecentlyPlayedSeconds", 3.0f),
       0.5f, 2, true, 3},
      {"some given", std::make_shared<ZuDB>("pitch", 0.5f, "fileName", "Beep"), 1, 0.5f, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.audio.Resources().AddClip(Tone("Beep", 1, 0.5f));
    rig.Manager().PlayEx(c.db);
    AudioEmitter& e = rig.OnlyEffect();
    EXPECT_FLOAT_EQ(e.volume, c.volume);
    EXPECT_FLOAT_EQ(e.pitch, c.pitch);
    EXPECT_EQ(e.clip != nullptr, c.kill);  // a reusable emitter holds its clip; a one-shot does not
    EXPECT_EQ(c.db->GetDictionary().size(), 5u);
    EXPECT_FLOAT_EQ(c.db->GetFloat("volume"), c.volume);
    EXPECT_FLOAT_EQ(c.db->GetFloat("pitch"), c.pitch);
    EXPECT_EQ(c.db->GetBool("killExisting"), c.kill);
    EXPECT_FLOAT_EQ(c.db->GetFloat("ignoreIfRecentlyPlayedSeconds"), c.window);
    // The time of a play is kept just when a window above zero was asked for.
    EXPECT_EQ(rig.Manager()._lastPlaybackDict.count("Beep"), c.window > 0 ? 1u : 0u);
  }
}

TEST(ZuAudioManagerRecord, PlayMusicExUsesTheDefaultMusicVolume) {
  Rig rig;
  ZuAudioManager& m = rig.Manager();
  m.AddClipsToLibrary({Tone("Theme", 1, 0.5f)});
  m.SetDefaultMusicVol(0.3f);
  // The record names neither volume nor pitch. The volume must come from the manager's default of
  // 0.3 and not from the plain default of 1, and both are written back into the record. The given
  // loop value stays false.
  auto db = std::make_shared<ZuDB>("fileName", "theme", "loop", false);
  m.PlayMusicEx(db);
  Ref<AudioEmitter> music = m.GetMusicComponent();
  ASSERT_TRUE(music);
  EXPECT_FLOAT_EQ(music->volume, 0.3f);
  EXPECT_FALSE(music->loop);
  EXPECT_FLOAT_EQ(db->GetFloat("volume"), 0.3f);
  EXPECT_FLOAT_EQ(db->GetFloat("pitch"), 1);
  EXPECT_FALSE(db->GetBool("loop"));
}

// A record without "fileName" or with a parameter of the wrong kind raises the record's own error to the caller;
// a name that is not text is refused with an error logged. Nothing plays in any of them.
TEST(ZuAudioManagerRecord, BadRecordsPlayNothing) {
  enum class Raises { Nothing, MissingKey, TypeMismatch };
  struct Case {
    const char* what;
    // Builds a new record for every run, because a play call may add to the one it gets. The
    // argument matters to the flag case alone, where music has "loop" in place of "killExisting".
    std::function<std::shared_ptr<ZuDB>(bool music)> db;
    // The integer 1 given as volume counts as the wrong kind: it is not converted to a float.
    Raises raises;
  } cases[] = {
      {"no file name", [](bool) { return std::make_shared<ZuDB>("volume", 0.5f); }, Raises::MissingKey},
      {"file name not text", [](bool) { return std::make_shared<ZuDB>("fileName", 7); }, Raises::Nothing},
      {"volume not a float", [](bool) { return std::make_shared<ZuDB>("fileName", "Beep", "volume", 1); },
       Raises::TypeMismatch},
      {"flag not a bool",
       [](bool music) { return std::make_shared<ZuDB>("fileName", "Beep", music ? "loop" : "killExisting", 1.0f); },
       Raises::TypeMismatch},
  };
  for (bool music : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(music ? "music: " : "effect: ") + c.what);
      Rig rig;
      rig.audio.Resources().AddClip(Tone("Beep", 1, 0.5f));
      ZuAudioManager& m = rig.Manager();
      std::shared_ptr<ZuDB> db = c.db(music);
      auto call = [&] { music ? m.PlayMusicEx(db) : m.PlayEx(db); };
      switch (c.raises) {
        case Raises::Nothing:
          EXPECT_NO_THROW(call());
          EXPECT_EQ(rig.Count(LogLevel::Error, music ? "ZuAudioManager: the record's fileName is not text; no music plays"
                                                     : "ZuAudioManager: the record's fileName is not text; nothing plays"),
                    1);
          break;
        case Raises::MissingKey:
          EXPECT_THROW(call(), ZuDBMissingKeyError);
          // The file name is read before defaults are filled in, so the record still holds just
          // its volume.
          EXPECT_EQ(db->GetDictionary().size(), 1u);
          break;
        case Raises::TypeMismatch: EXPECT_THROW(call(), ZuDBTypeMismatchError); break;
      }
      EXPECT_TRUE(rig.Effects().empty());
      EXPECT_FALSE(m.GetMusicComponent());
      EXPECT_EQ(rig.audio.GetMixer().VoiceCount(), 0u);
    }
  }
}

// --- Operations by name -------------------------------------------------------------------------------------

TEST(ZuAudioManagerRegistry, ScriptsReachTheNamedForms) {
  Rig rig;
  ZuAudioManager& m = rig.Manager();
  rig.audio.Resources().AddClip(Tone("Beep", 1, 0.5f));
  // The values stand in parameter order: name, volume, pitch, kill flag, window.
  const Value effect[] = {Value("Beep"), Value(0.5f), Value(1.0f), Value(true), Value(0.0f)};
  rig.world.CallOperation(m, "PlayEx", effect);
  EXPECT_FLOAT_EQ(rig.OnlyEffect().volume, 0.5f);
  const Value vol[] = {Value(0.25f)};
  rig.world.CallOperation(m, "SetDefaultMusicVol", vol);
  // Just the name is passed, so the volume has to come from the default set by the call before,
  // 0.25.
  const Value music[] = {Value("Beep")};
  rig.world.CallOperation(m, "PlayMusic", music);
  std::optional<Value> got = rig.world.CallOperation(m, "GetMusicComponent", {});
  ASSERT_TRUE(got);
  // The operation hands the emitter back as a general entity, so the typed reference is converted
  // before the two are compared.
  EXPECT_TRUE(got->AsEntity() == Ref<Entity>(m.GetMusicComponent()));
  EXPECT_FLOAT_EQ(m.GetMusicComponent()->volume, 0.25f);
}

}  // namespace
