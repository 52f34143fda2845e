// The companion scene's costs: a headless frame of "Veloria", a frame while she speaks a long reply (synthesis on
// the speech thread, pieces streamed to the mixer), and the time from a chat reply's arrival to the first audio
// handed to the mixer, side by side with espeak-ng synthesising the same sentence alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "companion/ai_manager.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/speech/speech_services.h"
#include "platform/store/key_value_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_system.h"
#include "toolkit/record.h"

using namespace veloria;

namespace {

constexpr const char* kReply = "Hey you, I missed you so much today, tell me everything about your day!";

// The services of a run, made before the world and outliving it, with the Veloria scene loaded.
struct CompanionRun {
  explicit CompanionRun(bool waitForSpeech)
      : audio(true), speech(audio.GetMixer(), audio.Mic(), waitForSpeech) {
    Log::SetEchoToStderr(false);
    const auto dir = std::filesystem::temp_directory_path() / "veloria-companion-bench";
    std::filesystem::create_directories(dir);
    std::string error;
    store = KeyValueStore::Open(dir, &error);
    world = std::make_unique<World>();
    world->AddSystem(&audio);
    world->AddSystem(&animation);
    world->AddSystem(&speech);
    Services& s = world->Services();
    s.store = store.get();
    s.settings = &settings;
    s.audio = &audio;
    s.resources = &audio.Resources();
    s.animation = &animation;
    s.speech = &speech;
    ui = std::make_unique<UiSystem>(*world);
    tweens = std::make_unique<TweenSystem>(*world);
    world->LoadSceneNow("Veloria");
    for (int i = 0; i < 10; ++i) world->Step(1.0 / 60);
  }
  ~CompanionRun() { world->Clear(); }

  AIManager& Manager() { return *world->FindIncludingInactive("GameLogic")->GetComponent<AIManager>(); }

  Settings settings;
  std::unique_ptr<KeyValueStore> store;
  AudioSystem audio;
  AnimationSystem animation;
  SpeechServices speech;
  std::unique_ptr<World> world;
  std::unique_ptr<UiSystem> ui;
  std::unique_ptr<TweenSystem> tweens;
};

void BM_CompanionHeadlessFrame(benchmark::State& state) {
  CompanionRun run(true);
  for (auto _ : state) run.world->Step(1.0 / 60);
}
BENCHMARK(BM_CompanionHeadlessFrame)->Unit(benchmark::kMicrosecond);

// A frame of "Veloria" while she speaks a reply of state.range(0) KB: the first minute of it, as the window would
// run it (the frame never waits for synthesis). Counters: the slowest frame, the most seconds of speech held ahead.
void BM_FrameWhileSpeaking(benchmark::State& state) {
  CompanionRun run(false);
  AIManager& manager = run.Manager();
  std::string reply;
  const char* sentences[] = {"The tide has gone out and the rocks along the shore are dry. ",
                             "Take the bow, the light is failing. ", "Do you hear the wolves up in the hills? "};
  for (size_t i = 0; reply.size() < size_t(state.range(0)) * 1024; ++i) reply += sentences[i % 3];
  auto root = std::make_shared<const nlohmann::json>(
      nlohmann::json{{"choices", {{{"message", {{"role", "assistant"}, {"content", reply}}}}}}});
  reply.clear();
  double slowest = 0, mostAhead = 0;
  int frames = 0;
  auto speak = [&] {
    auto db = std::make_shared<ZuDB>();
    db->Set("question", std::string("tell me everything"));
    db->Set("role", std::string("user"));
    manager.OnGPT3TextCompletedCallback(db, root);
    manager._chatHistory.clear();  // keep the history from growing by a reply each minute
    frames = 0;
  };
  speak();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    run.world->Step(1.0 / 60);
    slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    mostAhead = std::max(mostAhead, run.speech.Speech().QueuedSeconds());
    if (++frames == 3600) {
      state.PauseTiming();
      speak();
      state.ResumeTiming();
    }
  }
  state.counters["slowest_frame_us"] = slowest * 1e6;
  state.counters["most_speech_ahead_s"] = mostAhead;
  run.speech.Speech().Stop();
}
BENCHMARK(BM_FrameWhileSpeaking)->Arg(1)->Arg(1024)->Arg(5 * 1024)->Unit(benchmark::kMicrosecond);

// Reply handling (callback, dialog, speech request, synthesis on the speech thread, hand-over to the mixer) against
// synthesis alone; the counter "ratio" is the first over the second.
void BM_ReplyToFirstAudio(benchmark::State& state) {
  CompanionRun run(false);
  AIManager& manager = run.Manager();
  auto root = std::make_shared<const nlohmann::json>(
      nlohmann::json{{"choices", {{{"message", {{"role", "assistant"}, {"content", kReply}}}}}}});
  double pipeline = 0, alone = 0;
  for (auto _ : state) {
    auto db = std::make_shared<ZuDB>();
    db->Set("question", std::string("how are you?"));
    db->Set("role", std::string("user"));
    const auto t0 = std::chrono::steady_clock::now();
    manager.OnGPT3TextCompletedCallback(db, root);
    while (run.speech.Speech().CurrentVoice() == 0) run.speech.Poll(*run.world);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Synthesize(kReply));
    const auto t2 = std::chrono::steady_clock::now();
    pipeline += std::chrono::duration<double>(t1 - t0).count();
    alone += std::chrono::duration<double>(t2 - t1).count();
    state.PauseTiming();
    manager.ForgetStuff();
    run.speech.Speech().Stop();
    run.world->Step(1.0 / 60);
    state.ResumeTiming();
  }
  state.counters["reply_to_audio_ms"] = pipeline / double(state.iterations()) * 1e3;
  state.counters["espeak_alone_ms"] = alone / double(state.iterations()) * 1e3;
  state.counters["ratio"] = pipeline / alone;
}
BENCHMARK(BM_ReplyToFirstAudio)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
