// "Demo": a small scene for trying the engine from a script: a counter that counts frames and taps, keeps its
// total in the key-value store, a pulse that toggles a lamp on a delayed call, and the on-screen log console.
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/net/http_routine.h"
#include "platform/speech/speech_services.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/widgets.h"
#include "toolkit/console.h"

namespace veloria {

/// Counts frames and taps; saves and loads its tap total under "demo_taps".
class DemoCounter : public Behaviour {
 public:
  int taps = 0;
  int frames = 0;
  float step = 1;
  std::string title = "Demo counter";
  bool started = false;
  Ref<SceneObject> buddy;  ///< set by nobody: prints as none

  void OnStart() override {
    started = true;
    Log::Info("demo counter started");
  }
  void OnFrame() override { ++frames; }
  void Tap() { Add(std::isfinite(step) ? int(std::clamp(double(step), double(INT_MIN), double(INT_MAX))) : 0); }
  /// Adds to the taps; a total past the range of an int stops at its end, with a warning.
  void Add(int amount) {
    const long long total = static_cast<long long>(taps) + amount;
    taps = int(std::clamp<long long>(total, INT_MIN, INT_MAX));
    if (taps != total)
      Log::Warning("demo counter: " + std::to_string(total) + " taps is past the counter's range; it stays at " +
                   std::to_string(taps));
  }
  void Rename(std::string text) { title = std::move(text); }
  void Save() {
    if (KeyValueStore* store = GetWorld().Services().store) store->SetInt("demo_taps", taps);
  }
  void Load() {
    if (KeyValueStore* store = GetWorld().Services().store)
      taps = int(std::clamp<int64_t>(store->GetInt("demo_taps", 0), INT_MIN, INT_MAX));
  }
  int Total() const { return taps; }
};

VELORIA_REGISTER(DemoCounter, Behaviour) {
  type.Field("taps", &DemoCounter::taps);
  type.Field("frames", &DemoCounter::frames);
  type.Field("step", &DemoCounter::step);
  type.Field("title", &DemoCounter::title);
  type.Field("started", &DemoCounter::started);
  type.Field("buddy", &DemoCounter::buddy);
  type.Op("Tap", &DemoCounter::Tap);
  type.Op("Add", &DemoCounter::Add);
  type.Op("Rename", &DemoCounter::Rename);
  type.Op("Save", &DemoCounter::Save);
  type.Op("Load", &DemoCounter::Load);
  type.Op("Total", &DemoCounter::Total);
}

/// Switches a lamp on and off every `interval` game seconds through a delayed call by name; counts with a routine.
class DemoPulse : public Behaviour {
 public:
  float interval = 0.5f;
  bool lampOn = false;
  int ticks = 0;
  Ref<SceneObject> lamp;

  void OnStart() override {
    Invoke("Toggle", interval, interval);
    StartRoutine(Tick());
  }
  void Toggle() {
    lampOn = !lampOn;
    if (lamp) lamp->SetActive(lampOn);
  }
  void Stop() { CancelInvoke("Toggle"); }
  Routine Tick() {
    for (;;) {
      co_await Seconds(1);
      ++ticks;
    }
  }
};

VELORIA_REGISTER(DemoPulse, Behaviour) {
  type.Field("interval", &DemoPulse::interval);
  type.Field("lampOn", &DemoPulse::lampOn);
  type.Field("ticks", &DemoPulse::ticks);
  type.Field("lamp", &DemoPulse::lamp);
  type.Op("Toggle", &DemoPulse::Toggle);
  type.Op("Stop", &DemoPulse::Stop);
}

/// Fetches a page with a GET from a routine and keeps the reply's status and text.
class DemoFetch : public Behaviour {
 public:
  std::string reply;
  std::string error;
  int status = 0;
  bool busy = false;

  void Fetch(std::string url) {
    if (!GetWorld().Services().http) return;
    busy = true;
    StartRoutine(Get(std::move(url)));
  }
  Routine Get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    HttpResult result = co_await GetWorld().Services().http->Send(std::move(request));
    status = int(result.responseCode);
    reply = result.Text();
    error = result.error;
    busy = false;
  }
};

VELORIA_REGISTER(DemoFetch, Behaviour) {
  type.Field("reply", &DemoFetch::reply);
  type.Field("error", &DemoFetch::error);
  type.Field("status", &DemoFetch::status);
  type.Field("busy", &DemoFetch::busy);
  type.Op("Fetch", &DemoFetch::Fetch);
}

/// Listens through the device's speech recognition and speaks texts aloud with its text-to-speech.
class DemoVoice : public Behaviour {
 public:
  std::string heard;
  bool speaking = false;
  int spoken = 0;

  void OnStart() override {
    SpeechServices* speech = GetWorld().Services().speech;
    if (!speech) return;
    Ref<DemoVoice> self(*this);
    speech->Speech().SetDoneCallback([self] {
      if (!self) return;
      self->speaking = false;
      ++self->spoken;
    });
  }
  void Listen() {
    SpeechServices* speech = GetWorld().Services().speech;
    if (!speech) return;
    Ref<DemoVoice> self(*this);
    speech->Recognition().SetResultCallback([self](const std::string& text) {
      if (self) self->heard = text;
    });
    speech->Recognition().StartListening("Say something");
  }
  void Speak(std::string text) {
    SpeechServices* speech = GetWorld().Services().speech;
    if (!speech) return;
    speaking = true;
    speech->Speech().Speak(text);
  }
};

VELORIA_REGISTER(DemoVoice, Behaviour) {
  type.Field("heard", &DemoVoice::heard);
  type.Field("speaking", &DemoVoice::speaking);
  type.Field("spoken", &DemoVoice::spoken);
  type.Op("Listen", &DemoVoice::Listen);
  type.Op("Speak", &DemoVoice::Speak);
}

VELORIA_SCENE("Demo") {
  world.CreateObject("Voice").AddComponent<DemoVoice>();
  world.CreateObject("Fetch").AddComponent<DemoFetch>();
  world.CreateObject("Counter").AddComponent<DemoCounter>();
  SceneObject& lamp = world.CreateObject("Lamp");
  lamp.SetActive(false);
  world.CreateObject("Pulse").AddComponent<DemoPulse>([&](DemoPulse& p) { p.lamp = Ref<SceneObject>(lamp); });

  // The log console at the bottom left: its lines scroll in a label above an input line.
  SceneObject& canvas = world.CreateObject("ConsoleCanvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectPlacement>().Stretch();
  SceneObject& console = world.CreateObject("ZuConsole", &canvas);
  console.AddComponent<RectPlacement>().Place({0, 0}, {16, 16}, {640, 240});
  console.AddComponent<Image>([](Image& i) {
    i.color = {0.06f, 0.07f, 0.10f, 0.85f};
    i.cornerRadius = 6;
  });
  ScrollView& view = console.AddComponent<ScrollView>();
  SceneObject& text = world.CreateObject("ZuConsoleText", &console);
  text.AddComponent<RectPlacement>();
  Label& label = text.AddComponent<Label>([](Label& l) { l.fontSize = 16; });
  view.content = Ref<SceneObject>(text);
  SceneObject& line = world.CreateObject("ZuConsoleInput", &console);
  line.AddComponent<RectPlacement>().Place({0.5f, 0}, {0, 4}, {632, 28});
  TextInput& input = line.AddComponent<TextInput>([](TextInput& t) { t.placeholder = "Type here"; });
  console.AddComponent<ZuConsole>([&](ZuConsole& c) {
    c._consoleText = Ref<Label>(label);
    c._inputField = Ref<TextInput>(input);
  });
}

}  // namespace veloria
