// Animators: parameters, the compiled state machine, transitions and cross-fades, events once per pass, bone
// binding, sampling and blending of layers, and the look-at pass; the blend-shape proxy; the animation system.
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/anim/bones.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace veloria {

namespace {

// Plays animator controllers on the bones of a scene object. Compile turns the controller into
// layers, states and clips addressed by index, and runs again whenever SetController, AddState or
// AddTransition changes the machine. Each frame AnimationSystem::Animate calls Advance, which
// checks transitions, moves each layer's time, fires events and blends the layers into the bones;
// the look-at pass then turns that pose. An event's receiver may change the machine in mid-step,
// so recompiling, entering a state and finishing a fade raise m_version, and the step compares it
// before going on. BlendShapeProxy separately hands named shape weights to a renderer.
constexpr float kNoWeight = 1e-5f;
// A frame that spans more passes than this fires the events of the last ones only.
constexpr long kMaxPassesPerFrame = 256;

// CurrentState returns a reference, so its no-state answer needs a string that outlives the call.
const std::string& EmptyName() {
  static const std::string empty;
  return empty;
}

// Where in its clip a child plays for the state's normalized time.
float ClipTime(double normalized, bool loop, float length) {
  // A looping state's time keeps growing and only its fraction counts; floor makes this work
  // backwards too: -0.25 gives 0.75, which is 1.5 s into a 2 s clip. At exactly 1.0 a loop is back
  // at the clip's start, while a state that does not loop holds its last moment.
  if (loop) {
    double f = normalized - std::floor(normalized);
    return float(f * length);
  }
  return float(std::clamp(normalized, 0.0, 1.0) * length);
}

}  // namespace

void Animator::ReportOnce(const std::string& text) const {
  LogOnce("animator on " + Object().name + ": " + text);
}

// ---------------------------------------------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------------------------------------------

Animator::Parameter* Animator::FindParam(std::string_view name) {
  for (Parameter& p : m_parameters)
    if (p.name == name) return &p;
  return nullptr;
}

const Animator::Parameter* Animator::FindParam(std::string_view name) const {
  for (const Parameter& p : m_parameters)
    if (p.name == name) return &p;
  return nullptr;
}

// The setters all end here. While Open() holds, an unknown name creates the parameter; otherwise
// the controller's list is fixed and an unknown name is reported and dropped.
void Animator::Write(const std::string& name, ParameterType type, float value) {
  if (Parameter* p = FindParam(name)) {
    p->value = value;
    // Under a fixed controller the declared type stays whatever setter was used, so a declared
    // trigger written through SetFloat is still cleared by the transition that uses it.
    if (Open()) p->type = type;
    return;
  }
  if (Open()) {
    m_parameters.push_back({name, type, value});
    return;
  }
  ReportOnce("controller " + m_controller->name + " has no parameter " + name);
}

float Animator::Read(const std::string& name) const {
  if (const Parameter* p = FindParam(name)) return p->value;
  ReportOnce("no parameter " + name);
  return 0;
}

void Animator::SetBool(const std::string& name, bool value) { Write(name, ParameterType::Bool, value ? 1.f : 0.f); }
// The getters do not check the declared type: a nonzero value of another kind reads as true here,
// and GetInteger cuts a float toward zero, so 2.7 reads as 2.
bool Animator::GetBool(const std::string& name) const { return Read(name) != 0; }
void Animator::SetFloat(const std::string& name, float value) { Write(name, ParameterType::Float, value); }
float Animator::GetFloat(const std::string& name) const { return Read(name); }
// Values are stored as floats, which hold whole numbers exactly only up to 16777216 in size.
void Animator::SetInteger(const std::string& name, int value) { Write(name, ParameterType::Int, float(value)); }
int Animator::GetInteger(const std::string& name) const { return int(Read(name)); }
void Animator::SetTrigger(const std::string& name) { Write(name, ParameterType::Trigger, 1); }
void Animator::ResetTrigger(const std::string& name) { Write(name, ParameterType::Trigger, 0); }
bool Animator::HasParameter(std::string_view name) const { return FindParam(name) != nullptr; }

// A missing parameter counts as 0 without a report, so IfNot, or Less with a positive threshold,
// holds for it. Equals and NotEqual compare floats exactly, which suits integers better than
// computed values.
bool Animator::Holds(const CompiledCondition& c) const {
  const Parameter* p = FindParam(c.parameter);
  const float v = p ? p->value : 0.f;
  switch (c.mode) {
    case AnimatorCondition::Mode::If: return v != 0;
    case AnimatorCondition::Mode::IfNot: return v == 0;
    case AnimatorCondition::Mode::Greater: return v > c.threshold;
    case AnimatorCondition::Mode::Less: return v < c.threshold;
    case AnimatorCondition::Mode::Equals: return v == c.threshold;
    case AnimatorCondition::Mode::NotEqual: return v != c.threshold;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Controllers and their compiled form
// ---------------------------------------------------------------------------------------------------------------

namespace {
// What a layer played, by name, so that a recompiled machine can go on where it was.
struct LayerMemory {
  // An empty name means nothing was playing in that place; the times are normalized, so they still
  // fit if the state of that name now has a different length.
  std::string current, next;
  double currentTime = 0, nextTime = 0;
  bool currentFresh = true, nextFresh = true;
  double fade = 0, fadeDuration = 0;
};
}  // namespace

// Assigning the controller already in use does nothing, so this call does not recompile an asset
// edited in place. A fault found by Validate is only logged: the controller is still taken, and
// Compile leaves out the transitions it cannot resolve.
void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
  if (controller == m_controller) return;
  if (controller) {
    const std::string fault = controller->Validate();
    if (!fault.empty()) LogOnce("animator controller " + controller->name + ": " + fault);
  }
  m_controller = std::move(controller);
  if (m_controller && !Open()) {
    // Exactly the new asset's parameters; values both define (same name and type) go on.
    std::vector<Parameter> kept;
    kept.reserve(m_controller->parameters.size());
    for (const AnimatorParameter& declared : m_controller->parameters) {
      Parameter p{declared.name, declared.type, declared.defaultValue};
      // FindParam still searches the old list here, which is why m_parameters is replaced only
      // after the loop. A Float "Speed" at 2.5 goes on into a controller that declares a Float
      // "Speed"; if that one declares a Bool, it starts at its default.
      if (const Parameter* old = FindParam(declared.name); old && old->type == declared.type) p.value = old->value;
      kept.push_back(std::move(p));
    }
    m_parameters = std::move(kept);
  }
  Compile();
}

// Builds the animator's own machine piece by piece, creating it on the first call and adding to
// its layer 0 only.
void Animator::AddState(AnimatorState state) {
  if (!Open()) {
    ReportOnce("plays controller " + m_controller->name + ", so AddState(" + state.name +
               ") is ignored: add states to the controller");
    return;
  }
  if (!m_own) {
    m_own = std::make_shared<AnimatorController>();
    m_own->name = Object().name;
  }
  if (m_own->layers.empty()) m_own->AddLayer("Base");
  m_own->layers[0].states.push_back(std::move(state));
  m_controller = m_own;
  // Compiled states point into the layer's vectors, and push_back may move their elements, so the
  // machine must be compiled again before anything plays. The state playing goes on by name, so
  // adding states does not restart it.
  Compile();
}

// A transition added before its states is reported and left out of this compile, but it stays in
// the machine and takes effect when a later AddState compiles again with both ends present.
void Animator::AddTransition(AnimatorTransition transition) {
  if (!Open()) {
    ReportOnce("plays controller " + m_controller->name + ", so AddTransition is ignored");
    return;
  }
  if (!m_own) {
    m_own = std::make_shared<AnimatorController>();
    m_own->name = Object().name;
  }
  if (m_own->layers.empty()) m_own->AddLayer("Base");
  m_own->layers[0].transitions.push_back(std::move(transition));
  m_controller = m_own;
  Compile();
}

// Rebuilds the compiled form in three steps: note what each layer played, compile the controller,
// then pick up the noted states by name. The names come from the copies in m_compiled, so they
// must be read before it is cleared.
void Animator::Compile() {
  // What each layer played, by name (the compiled pointers may already name states that moved).
  std::vector<LayerMemory> memory(m_layers.size());
  for (size_t i = 0; i < m_layers.size(); ++i) {
    const LayerRun& run = m_layers[i];
    LayerMemory& m = memory[i];
    auto name = [&](const Playing& p) -> std::string {
      if (p.state < 0 || i >= m_compiled.size() || size_t(p.state) >= m_compiled[i].states.size()) return {};
      return m_compiled[i].names[size_t(p.state)];
    };
    m.current = name(run.current);
    m.currentTime = run.current.time;
    m.currentFresh = run.current.fresh;
    m.next = name(run.next);
    m.nextTime = run.next.time;
    m.nextFresh = run.next.fresh;
    m.fade = run.fade;
    m.fadeDuration = run.fadeDuration;
  }

  const bool sameController = m_controller.get() == m_compiledFor;
  m_compiledFor = m_controller.get();
  m_compiled.clear();
  m_clips.clear();
  // Bones are not searched here; the flag leaves that to the next EnsureBound, so several AddState
  // calls in a row cost one binding.
  m_bindDirty = true;
  // Tells a step in progress, when an event's receiver led here, that its references into m_layers
  // and m_compiled no longer hold.
  ++m_version;
  if (!m_controller) {
    m_layers.clear();
    return;
  }
  const AnimatorController& controller = *m_controller;
  // A clip used by several states gets one entry, so its tracks are bound once. A missing clip
  // becomes -1 instead of being skipped, which keeps cs.clips in step with the tree's children and
  // their weights.
  auto clipIndex = [&](const AnimationClip* clip) -> int {
    if (!clip) return -1;
    for (size_t i = 0; i < m_clips.size(); ++i)
      if (m_clips[i].clip == clip) return int(i);
    clip->CheckKeys();  // a clip without keys says so once, when it is first met
    m_clips.push_back(BoundClip{clip, {}});
    return int(m_clips.size() - 1);
  };
  for (const AnimatorLayer& layer : controller.layers) {
    CompiledLayer compiled;
    auto stateIndex = [&](std::string_view name) -> int {
      for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return int(i);
      return -1;
    };
    for (const AnimatorState& s : layer.states) {
      CompiledState cs;
      // Points into the controller and does not copy, so the layer's states must not move before
      // the next Compile.
      cs.source = &s;
      if (s.motion.clip) {
        cs.clips.push_back(clipIndex(s.motion.clip.get()));
      } else if (s.motion.tree) {
        for (const BlendChild& child : s.motion.tree->children) cs.clips.push_back(clipIndex(child.clip.get()));
      }
      compiled.maxChildren = std::max(compiled.maxChildren, cs.clips.size());
      compiled.states.push_back(std::move(cs));
      compiled.names.push_back(s.name);
    }
    // An empty default and one that names no state both fall back to state 0; max turns the -1 of
    // a failed search into it.
    compiled.defaultState = layer.defaultState.empty() ? 0 : std::max(stateIndex(layer.defaultState), 0);
    for (const AnimatorTransition& t : layer.transitions) {
      // -1 stands for "from any state" in the compiled form, but is also what a failed search
      // gives, so the test below looks at the text "*" to tell them apart.
      const int from = t.from == "*" ? -1 : stateIndex(t.from);
      const int to = stateIndex(t.to);
      if ((t.from != "*" && from < 0) || to < 0) {
        // An asset's faults were reported when it was assigned; the animator's own controller is checked here.
        if (m_controller == m_own)
          ReportOnce("controller " + controller.name + " layer " + layer.name + ": the transition " + t.from + " -> " +
                   t.to + " names a missing state and is left out");
        continue;
      }
      CompiledTransition ct;
      ct.from = from;
      ct.to = to;
      ct.source = &t;
      for (const AnimatorCondition& c : t.conditions) ct.conditions.push_back({c.parameter, c.mode, c.threshold});
      compiled.transitions.push_back(std::move(ct));
    }
    m_compiled.push_back(std::move(compiled));
  }

  std::vector<LayerRun> runs(m_compiled.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    LayerRun& run = runs[i];
    const CompiledLayer& cl = m_compiled[i];
    // The same controller compiled again keeps the weights set on this animator; another starts at its own.
    run.weight = sameController && i < m_layers.size() ? m_layers[i].weight : controller.layers[i].weight;
    // The count goes on from the old layer's instead of starting over, so a generation noted
    // before the recompile differs from the one after it.
    run.generation = i < m_layers.size() ? m_layers[i].generation + 1 : 0;
    // Both places get room for the layer's largest blend tree, so entering any state of the layer
    // needs no resizing.
    run.current.weights.assign(cl.maxChildren, 0.f);
    run.next.weights.assign(cl.maxChildren, 0.f);
    if (cl.states.empty()) continue;
    auto find = [&](const std::string& name) -> int {
      if (name.empty()) return -1;
      for (size_t s = 0; s < cl.names.size(); ++s)
        if (cl.names[s] == name) return int(s);
      return -1;
    };
    const LayerMemory* m = i < memory.size() ? &memory[i] : nullptr;
    const int current = m ? find(m->current) : -1;
    // The fade is taken up only if both of its states still exist. If just the target is gone, the
    // current state plays on alone; if the current state is gone, the layer starts at its default
    // and the fade is dropped, even when its target remains.
    if (current >= 0) {
      run.current.state = current;
      run.current.time = m->currentTime;
      run.current.fresh = m->currentFresh;
      const int next = find(m->next);
      if (next >= 0) {
        run.next.state = next;
        run.next.time = m->nextTime;
        run.next.fresh = m->nextFresh;
        run.fade = m->fade;
        run.fadeDuration = m->fadeDuration;
      }
    } else {
      run.current.state = cl.defaultState;
    }
  }
  m_layers = std::move(runs);
}

// ---------------------------------------------------------------------------------------------------------------
// States, transitions and time
// ---------------------------------------------------------------------------------------------------------------

void Animator::Enter(int layer, Playing& p, int state) {
  p.state = state;
  p.time = 0;
  // Marks the first step in the state, so that an event at time 0 fires; later steps leave out
  // their own starting point.
  p.fresh = true;
  ++m_layers[size_t(layer)].generation;
  ++m_version;
}

void Animator::StartTransition(int layer, int state, float duration) {
  LayerRun& run = m_layers[size_t(layer)];
  // Written as a negated comparison so that NaN also counts as no duration. A cut enters the state
  // directly and cancels a running fade; a layer with no current state has nothing to fade from.
  if (!(duration > 0) || run.current.state < 0) {
    Enter(layer, run.current, state);
    run.next.state = -1;
    run.fade = run.fadeDuration = 0;
    return;
  }
  // The current state keeps playing while the new one comes in as next. If CrossFade is called
  // during a fade, the new state takes the place of the old target and the fade counts from 0
  // again.
  Enter(layer, run.next, state);
  run.fade = 0;
  run.fadeDuration = duration;
}

// A negative layer means the first layer that has the state. A given layer is searched alone, and
// the state is not looked for elsewhere if it is missing there.
int Animator::FindLayerWithState(const std::string& stateName, int layer) const {
  auto has = [&](size_t l) {
    for (const std::string& n : m_compiled[l].names)
      if (n == stateName) return true;
    return false;
  };
  if (layer >= 0) return size_t(layer) < m_compiled.size() && has(size_t(layer)) ? layer : -1;
  for (size_t l = 0; l < m_compiled.size(); ++l)
    if (has(l)) return int(l);
  return -1;
}

// A duration of 0 is a cut, and a cut enters the state anew, so calling this for the state already
// playing starts it over.
void Animator::Play(const std::string& stateName, int layer) { CrossFade(stateName, 0, layer); }

void Animator::CrossFade(const std::string& stateName, float duration, int layer) {
  const int l = FindLayerWithState(stateName, layer);
  if (l < 0) {
    ReportOnce(layer >= 0 ? "no state " + stateName + " on layer " + std::to_string(layer) : "no state " + stateName);
    return;
  }
  const std::vector<std::string>& names = m_compiled[size_t(l)].names;
  const int state = int(std::find(names.begin(), names.end(), stateName) - names.begin());
  LayerRun& run = m_layers[size_t(l)];
  if (!(duration > 0)) run.next.state = -1;
  StartTransition(l, state, duration);
}

// Fills p.weights from the parameters as they are now. StateLength and FireEvents read those
// weights, so this has to run before them in a step.
void Animator::UpdateWeights(int layer, Playing& p) {
  const CompiledState& cs = m_compiled[size_t(layer)].states[size_t(p.state)];
  const Motion& motion = cs.source->motion;
  if (motion.tree) {
    const BlendTree& tree = *motion.tree;
    const Parameter* x = FindParam(tree.parameterX);
    const Parameter* y = tree.type == BlendTreeType::Simple1D ? nullptr : FindParam(tree.parameterY);
    // Missing blend parameters count as 0. The span covers only this state's children, because the
    // vector is sized for the largest tree in the layer and may hold old values beyond them.
    tree.Weights({x ? x->value : 0.f, y ? y->value : 0.f}, std::span<float>(p.weights.data(), cs.clips.size()));
  } else if (!cs.clips.empty()) {
    p.weights[0] = 1;
  }
}

double Animator::StateLength(int layer, const Playing& p) const {
  const CompiledState& cs = m_compiled[size_t(layer)].states[size_t(p.state)];
  const Motion& motion = cs.source->motion;
  if (motion.clip) return motion.clip->length;
  if (motion.tree) {
    double length = 0;
    for (size_t c = 0; c < motion.tree->children.size(); ++c) {
      const BlendChild& child = motion.tree->children[c];
      // The children's lengths are averaged by weight, each as long as it takes to play. At equal
      // weights, 1.2 s at timeScale 1 and 1.6 s at timeScale 2 give 0.6 + 0.4 = 1.0 s. The
      // children share one normalized time, so they go through their cycles together.
      if (child.clip && child.timeScale > 0) length += double(p.weights[c]) * child.clip->length / child.timeScale;
    }
    return length;
  }
  return cs.source->length;
}

void Animator::CheckTransitions(int layer) {
  LayerRun& run = m_layers[size_t(layer)];
  // No transition starts while a fade runs, so a condition that comes true during it must still
  // hold when it ends. CrossFade and Play are not held back by this.
  if (run.current.state < 0 || run.next.state >= 0) return;
  for (const CompiledTransition& t : m_compiled[size_t(layer)].transitions) {
    if (t.from >= 0 && t.from != run.current.state) continue;
    // A transition from any state does not lead into the state already playing, as it would
    // otherwise restart that state on each frame its conditions hold.
    if (t.from < 0 && t.to == run.current.state) continue;
    // Exit time is compared with the unwrapped time: on a looping state 0.9 blocks only the first
    // 90% of the first pass, and from then on the transition waits for its conditions alone.
    if (t.source->exitTime && run.current.time < *t.source->exitTime) continue;
    bool holds = true;
    for (const CompiledCondition& c : t.conditions) holds = holds && Holds(c);
    if (!holds) continue;
    // Triggers are used up only by the transition that is taken; one whose other conditions fail
    // leaves its trigger set for later frames. As the search stops at the first match, the order
    // in the layer decides which transition gets it.
    for (const CompiledCondition& c : t.conditions)
      if (Parameter* p = FindParam(c.parameter); p && p->type == ParameterType::Trigger) p->value = 0;
    StartTransition(layer, t.to, t.source->duration);
    return;
  }
}

// Moves one state on by step seconds and fires the events it passed. Returns false when a receiver
// changed the machine, after which p must not be used.
bool Animator::AdvancePlaying(int layer, Playing& p, double step, uint64_t version) {
  UpdateWeights(layer, p);
  const AnimatorState& state = *m_compiled[size_t(layer)].states[size_t(p.state)].source;
  const double length = StateLength(layer, p);
  const double before = p.time;
  // Time is counted in passes, not seconds: 0.1 s at speed 2 through a 0.8 s state adds 0.25. A
  // state without length stands still.
  double after = before + (length > 0 ? step * state.speed / length : 0.0);
  if (!state.loop) after = std::clamp(after, 0.0, 1.0);
  const bool includeStart = p.fresh;
  // Both fields are written before any event fires, since a receiver may enter another state or
  // recompile, and a later write would then spoil the new state or touch a vector already
  // replaced.
  p.fresh = false;
  p.time = after;
  return FireEvents(layer, p, before, after, includeStart, version);
}

bool Animator::FireEvents(int layer, const Playing& p, double before, double after, bool includeStart,
                          uint64_t version) {
  // Time running backwards fires nothing, and time standing still fires only on the first step in
  // a state, for events right at its starting point.
  if (after < before || (after == before && !includeStart)) return true;
  const CompiledState& cs = m_compiled[size_t(layer)].states[size_t(p.state)];
  const AnimatorState& state = *cs.source;
  // The clip whose events count: the state's clip, or the blend tree's child of the largest weight.
  const AnimationClip* clip = nullptr;
  // Only the heaviest child's clip speaks for a blend tree; otherwise a footstep present in both
  // walk and run would sound twice. At equal weights the earlier child wins.
  float best = 0;
  for (size_t c = 0; c < cs.clips.size(); ++c)
    if (cs.clips[c] >= 0 && p.weights[c] > best) {
      best = p.weights[c];
      clip = m_clips[size_t(cs.clips[c])].clip;
    }
  const std::vector<ClipEvent>* clipEvents = clip && clip->length > 0 && !clip->events.empty() ? &clip->events : nullptr;
  const double stateLength = StateLength(layer, p);
  const std::vector<ClipEvent>* stateEvents = !state.events.empty() && stateLength > 0 ? &state.events : nullptr;
  if (!clipEvents && !stateEvents) return true;

  // The passes touched by the step. Going from 0.9 to 2.1 visits passes 0, 1 and 2, and an event
  // at 0.5 is tried at 0.5, 1.5 and 2.5, of which only 1.5 was crossed.
  long first = long(std::floor(before)), last = long(std::floor(after));
  // A state that does not loop ends at 1.0, whose floor is 1; without this line an event at its
  // end, which belongs to pass 0, would be missed.
  if (!state.loop) first = last = 0;
  first = std::max(first, last - kMaxPassesPerFrame);
  // The start is left out and the end included, so an event exactly on a frame boundary fires
  // once: with steps 0.4 to 0.5 and 0.5 to 0.6, an event at 0.5 belongs to the first.
  auto crossed = [&](double at) { return (at > before || (includeStart && at >= before)) && at <= after; };
  auto fire = [&](const ClipEvent& e) {
    // Copies, because the receiver may change the controller, and with it the event being read,
    // while the message is handled.
    const std::string function = e.function;
    const std::optional<Value> argument = e.argument;
    if (Object().SendMessage(function, argument) == 0)
      ReportOnce("no behaviour has the operation " + function + " that state " + state.name + " calls");
    return m_version == version;
  };
  for (long pass = first; pass <= last; ++pass) {
    // The two lists in time order within the pass.
    size_t a = 0, b = 0;
    // Merges the two lists as a merge sort does, so the time order relies on each list being
    // sorted already. A list that has run out reports 2.0, beyond any event's limit of 1.0, and at
    // equal times the state's own event goes first.
    const size_t na = stateEvents ? stateEvents->size() : 0, nb = clipEvents ? clipEvents->size() : 0;
    while (a < na || b < nb) {
      // An event at the clip's end written in double precision lies a hair past a float length: it counts as
      // at the end.
      const double ta = a < na ? std::min(1.0, (*stateEvents)[a].time / stateLength) : 2.0;
      const double tb = b < nb ? std::min(1.0, (*clipEvents)[b].time / double(clip->length)) : 2.0;
      const bool takeState = ta <= tb;
      const ClipEvent& e = takeState ? (*stateEvents)[a++] : (*clipEvents)[b++];
      const double at = double(pass) + (takeState ? ta : tb);
      if (crossed(at) && !fire(e)) return false;
    }
  }
  return true;
}

void Animator::Advance(double dt) {
  // Must come before sampling, and before the early return: SamplePose writes only channels some
  // clip has, so a bone with no rotation track would otherwise carry last frame's turn into this
  // one.
  UndoLookAt();
  if (!m_controller || m_layers.empty()) return;
  const std::shared_ptr<AnimatorController> playing = m_controller;  // a hook may switch controllers
  const double step = dt * double(speed);
  for (size_t l = 0; l < m_layers.size(); ++l) {
    if (m_controller != playing) return;
    const int layer = int(l);
    CheckTransitions(layer);
    // Read after CheckTransitions, whose own state changes raise the version and would otherwise
    // look like a receiver's interference.
    const uint64_t version = m_version;
    if (m_layers[l].current.state < 0) continue;
    if (!AdvancePlaying(layer, m_layers[l].current, step, version)) continue;
    // This reference is taken only now because the current state's events may have replaced
    // m_layers; reaching this line means the version did not move.
    LayerRun& run = m_layers[l];
    if (run.next.state < 0) continue;
    if (!AdvancePlaying(layer, run.next, step, version)) continue;
    // Fades run in seconds scaled by the animator's speed. The absolute value lets a fade finish
    // at negative speed too; at speed 0 it waits.
    run.fade += std::abs(step);
    // The small allowance covers rounding: ten steps of 0.1 add up to slightly less than 1.0 and
    // would otherwise need another frame.
    if (run.fade >= run.fadeDuration - 1e-9) {
      // The target becomes current with its time as it stands, so it does not start over. Swapping
      // also leaves both places with a weights vector of full size.
      std::swap(run.current, run.next);
      run.next.state = -1;
      run.fade = run.fadeDuration = 0;
      ++run.generation;
      ++m_version;
    }
  }
  if (m_controller != playing) return;
  SamplePose();
}

// ---------------------------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------------------------

const std::string& Animator::CurrentState() const {
  // Speaks of layer 0 only, and during a fade names the state being left until the fade is
  // complete.
  if (m_layers.empty() || m_layers[0].current.state < 0) return EmptyName();
  return m_compiled[0].names[size_t(m_layers[0].current.state)];
}

double Animator::NormalizedTime() const {
  if (m_layers.empty() || m_layers[0].current.state < 0) return 0;
  return m_layers[0].current.time;
}

AnimatorStateInfo Animator::Info(int layer, const Playing& p) const {
  AnimatorStateInfo info;
  if (p.state < 0) return info;
  const AnimatorState& state = *m_compiled[size_t(layer)].states[size_t(p.state)].source;
  info.name = state.name;
  info.loop = state.loop;
  info.speed = state.speed;
  info.normalizedTime = p.time;
  const double length = StateLength(layer, p);
  // The length as played at the state's speed: 2 s at speed -2 gives 1 s. The animator's own speed
  // is not counted in. For a blend tree it follows the weights of the last update.
  info.length = state.speed != 0 ? length / std::abs(double(state.speed)) : length;
  return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
  if (layer < 0 || size_t(layer) >= m_layers.size()) return {};
  return Info(layer, m_layers[size_t(layer)].current);
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
  if (layer < 0 || size_t(layer) >= m_layers.size()) return {};
  return Info(layer, m_layers[size_t(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && size_t(layer) < m_layers.size() && m_layers[size_t(layer)].next.state >= 0;
}

float Animator::TransitionProgress(int layer) const {
  if (!IsInTransition(layer)) return 0;
  const LayerRun& run = m_layers[size_t(layer)];
  return run.fadeDuration > 0 ? float(std::clamp(run.fade / run.fadeDuration, 0.0, 1.0)) : 1.f;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
  return m_controller ? m_controller->FindLayer(layerName) : -1;
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || size_t(layer) >= m_layers.size()) return 0;
  return m_layers[size_t(layer)].weight;
}

// The weight of layer 0 is stored but has no effect, since SamplePose plays that layer in full. A
// set weight survives recompiling the same controller, while a different controller brings its
// own.
void Animator::SetLayerWeight(int layer, float weight) {
  if (layer < 0 || size_t(layer) >= m_layers.size()) {
    ReportOnce("no layer " + std::to_string(layer));
    return;
  }
  m_layers[size_t(layer)].weight = std::isfinite(weight) ? std::clamp(weight, 0.f, 1.f) : 0.f;
}

// ---------------------------------------------------------------------------------------------------------------
// Bones: binding, sampling, blending
// ---------------------------------------------------------------------------------------------------------------

void Animator::BindBones() {
  m_bindDirty = false;
  m_bindMissing = false;
  m_boundHierarchy = GetWorld().HierarchyVersion();
  SceneObject& root = Object();
  const BoneIndex index(root);

  std::erase_if(m_rest, [](const RestRecord& r) { return !r.bone; });
  m_slots.clear();
  // Clips that name the same bone share one slot, so their samples meet in one place. A name
  // without a bone still gets a slot, which keeps the indices valid and avoids searching for it
  // again during this binding.
  auto slotOf = [&](const std::string& key) -> int {
    for (size_t i = 0; i < m_slots.size(); ++i)
      if (m_slots[i].key == key) return int(i);
    Slot slot;
    slot.key = key;
    if (SceneObject* bone = index.Find(key)) {
      slot.bone = Ref<SceneObject>(bone);
      // The rest pose is what the bone had when first bound. On a later binding the bone may
      // already hold an animated pose, so the recorded one is used instead of reading the
      // transform again.
      auto record = std::find_if(m_rest.begin(), m_rest.end(), [&](const RestRecord& r) { return r.bone == slot.bone; });
      if (record != m_rest.end()) {
        slot.rest = record->pose;
      } else {
        const Transform& t = bone->transform();
        slot.rest = BonePose{t.localPosition, t.localRotation, t.localScale};
        m_rest.push_back({slot.bone, slot.rest});
      }
    } else {
      m_bindMissing = true;
    }
    m_slots.push_back(std::move(slot));
    return int(m_slots.size() - 1);
  };
  for (BoundClip& bc : m_clips) {
    bc.slots.assign(bc.clip->tracks.size(), -1);
    for (size_t k = 0; k < bc.clip->tracks.size(); ++k) {
      const BoneTrack& track = bc.clip->tracks[k];
      const int slot = slotOf(track.bone);
      bc.slots[k] = slot;
      if (!m_slots[size_t(slot)].bone) {
        ReportOnce("no bone " + track.bone + " for clip " + bc.clip->name);
        continue;
      }
      // Gathers the channels that any clip writes for this bone. SamplePose leaves the others
      // alone, so a bone with only rotation tracks can still be moved by other code.
      m_slots[size_t(slot)].channels |= (track.positions.empty() ? 0 : BoneTrack::Position) |
                                        (track.rotations.empty() ? 0 : BoneTrack::Rotation) |
                                        (track.scales.empty() ? 0 : BoneTrack::Scale);
    }
  }
  for (size_t l = 0; l < m_compiled.size(); ++l) {
    const std::vector<std::string>& mask = m_controller->layers[l].mask;
    std::vector<uint8_t>& flags = m_compiled[l].mask;
    // An empty mask lets the layer move every bone. Otherwise names must match exactly and
    // children are not included with their parent, so a mask has to list each bone it means.
    flags.assign(m_slots.size(), mask.empty() ? 1 : 0);
    if (mask.empty()) continue;
    for (size_t s = 0; s < m_slots.size(); ++s) {
      const SceneObject* bone = m_slots[s].bone.Get();
      const std::string_view name = bone ? std::string_view(bone->name) : std::string_view(m_slots[s].key);
      flags[s] = std::find(mask.begin(), mask.end(), name) != mask.end();
    }
  }
  m_pose.assign(m_slots.size(), BonePose{});
  m_accum.assign(m_slots.size(), Accum{});
  m_head = Ref<SceneObject>(index.Find(headBone));
  m_neck = Ref<SceneObject>(index.Find(neckBone));
  m_chest = Ref<SceneObject>(index.Find(chestBone));
}

// Walks up from each bone to the animator's object, so a bone that was destroyed or moved to
// another parent outside it fails. The three look-at bones are checked only when set, as a rig may
// lack them.
bool Animator::BonesStillBound() const {
  const SceneObject* root = &Object();
  auto under = [&](const Ref<SceneObject>& ref) {
    for (const SceneObject* o = ref.Get(); o; o = o->Parent())
      if (o == root) return true;
    return false;
  };
  for (const Slot& s : m_slots)
    if (!under(s.bone)) return false;
  for (const Ref<SceneObject>* r : {&m_head, &m_neck, &m_chest})
    if (*r && !under(*r)) return false;
  return true;
}

// Runs on each sampling, so the usual case is one comparison of versions. After a hierarchy
// change, a bone missing before forces a new binding because it may have just been added; if
// nothing relevant changed, noting the new version saves repeating the walk.
void Animator::EnsureBound() {
  if (m_bindDirty) return BindBones();
  const uint64_t hierarchy = GetWorld().HierarchyVersion();
  if (hierarchy == m_boundHierarchy) return;
  if (m_bindMissing || !BonesStillBound()) return BindBones();
  m_boundHierarchy = hierarchy;
}

std::vector<std::pair<std::string, Ref<SceneObject>>> Animator::BoundBones() const {
  std::vector<std::pair<std::string, Ref<SceneObject>>> out;
  for (const Slot& s : m_slots) out.emplace_back(s.key, s.bone);
  return out;
}

void Animator::Accumulate(int layer, Playing& p, float weight) {
  if (weight <= kNoWeight) return;
  UpdateWeights(layer, p);
  const CompiledState& cs = m_compiled[size_t(layer)].states[size_t(p.state)];
  const std::vector<uint8_t>& mask = m_compiled[size_t(layer)].mask;
  const bool loop = cs.source->loop;
  for (size_t c = 0; c < cs.clips.size(); ++c) {
    // A clip's share is the state's part of the fade times the child's part of the tree: 0.25 and
    // 0.4 give 0.1.
    const float w = weight * p.weights[c];
    if (w <= kNoWeight || cs.clips[c] < 0) continue;
    const BoundClip& bound = m_clips[size_t(cs.clips[c])];
    const AnimationClip& clip = *bound.clip;
    if (!clip.CheckKeys()) continue;
    const float t = ClipTime(p.time, loop, clip.length);
    for (size_t k = 0; k < clip.tracks.size(); ++k) {
      const int slot = bound.slots[k];
      if (slot < 0 || !mask[size_t(slot)]) continue;
      BonePose sample;
      const ChannelMask written = clip.tracks[k].Sample(t, sample);
      Accum& a = m_accum[size_t(slot)];
      if (written & BoneTrack::Position) {
        a.position += w * sample.position;
        // Each channel sums its own weight, since a clip may have no track, or no keys, for a
        // channel that another clip writes.
        a.positionWeight += w;
      }
      if (written & BoneTrack::Rotation) {
        // q and -q are the same rotation, but adding them would cancel out; flipping the sample
        // onto the side of the sum makes the weighted sum a usable average.
        const glm::quat q = glm::dot(a.rotation, sample.rotation) < 0 ? -sample.rotation : sample.rotation;
        a.rotation = a.rotation + q * w;
        a.rotationWeight += w;
      }
      if (written & BoneTrack::Scale) {
        a.scale += w * sample.scale;
        a.scaleWeight += w;
      }
    }
  }
}

void Animator::UndoLookAt() {
  // The look-at turns the pose of its own frame only: bones it turned, and nobody turned since, go back.
  for (LookAtTurn& turn : m_lookAtTurns) {
    if (SceneObject* bone = turn.bone.Get(); bone && bone->transform().localRotation == turn.after)
      bone->transform().localRotation = turn.before;
  }
  m_lookAtTurns.clear();
}

void Animator::SamplePose() {
  EnsureBound();
  if (m_slots.empty()) return;
  // Each frame starts from rest and not from the last pose, so a bone returns to rest once no
  // playing clip moves it, and blending does not build up over frames.
  for (size_t i = 0; i < m_slots.size(); ++i) m_pose[i] = m_slots[i].rest;
  for (size_t l = 0; l < m_layers.size(); ++l) {
    LayerRun& run = m_layers[l];
    if (run.current.state < 0) continue;
    // Higher layers blend over the result of those below by their weight, so their order in the
    // controller matters.
    const float layerWeight = l == 0 ? 1.f : std::clamp(run.weight, 0.f, 1.f);
    if (layerWeight <= kNoWeight) continue;
    std::fill(m_accum.begin(), m_accum.end(), Accum{});
    const bool fading = run.next.state >= 0;
    const float f = fading && run.fadeDuration > 0 ? float(std::clamp(run.fade / run.fadeDuration, 0.0, 1.0)) : 0.f;
    Accumulate(int(l), run.current, 1 - f);
    if (fading) Accumulate(int(l), run.next, f);
    for (size_t i = 0; i < m_slots.size(); ++i) {
      const Accum& a = m_accum[i];
      BonePose& pose = m_pose[i];
      // Dividing gives the average of the clips that have this channel, and their summed weight
      // decides how far it replaces the pose below. Halfway through a fade from a clip that moves
      // the bone to one that does not, the weight is 0.5, so the bone is halfway back to that
      // pose.
      if (a.positionWeight > 0)
        pose.position = glm::mix(pose.position, a.position / a.positionWeight,
                                 layerWeight * std::min(a.positionWeight, 1.f));
      if (a.rotationWeight > 0) {
        const float w = layerWeight * std::min(a.rotationWeight, 1.f);
        const glm::quat target = glm::normalize(a.rotation);
        pose.rotation = w >= 1 - kNoWeight ? target : glm::normalize(glm::slerp(pose.rotation, target, w));
      }
      if (a.scaleWeight > 0)
        pose.scale = glm::mix(pose.scale, a.scale / a.scaleWeight, layerWeight * std::min(a.scaleWeight, 1.f));
    }
  }
  // Transforms are written once, after all layers are blended in m_pose.
  for (size_t i = 0; i < m_slots.size(); ++i) {
    SceneObject* bone = m_slots[i].bone.Get();
    if (!bone) continue;
    Transform& t = bone->transform();
    const ChannelMask channels = m_slots[i].channels;
    if (channels & BoneTrack::Position) t.localPosition = m_pose[i].position;
    if (channels & BoneTrack::Rotation) t.localRotation = m_pose[i].rotation;
    if (channels & BoneTrack::Scale) t.localScale = m_pose[i].scale;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Inverse kinematics: the look-at
// ---------------------------------------------------------------------------------------------------------------

void Animator::SetLookAtWeight(float weight) { m_lookAtWeight = std::isfinite(weight) ? std::clamp(weight, 0.f, 1.f) : 0.f; }

// A position with NaN or infinity is ignored and the last good one stays; let through, it would
// end up in the bones' rotations.
void Animator::SetLookAtPosition(const glm::vec3& position) {
  if (std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z)) m_lookAtPosition = position;
}

void Animator::RunInverseKinematics() {
  // At least one pass is run, so inverseKinematicsPass works on an animator that has no
  // controller.
  const size_t layers = std::max<size_t>(1, m_layers.size());
  for (size_t l = 0; l < layers; ++l) {
    const bool on = (l == 0 && inverseKinematicsPass) ||
                    (m_controller && l < m_controller->layers.size() && m_controller->layers[l].ikPass);
    if (!on) continue;
    // The weight starts at 0 for each layer's pass, so a behaviour has to set it in every call
    // where it wants the look-at. The position is kept between calls.
    m_lookAtWeight = 0;
    // By index: a behaviour may add components during its call.
    const auto& components = Object().Components();
    for (size_t i = 0; i < components.size(); ++i)
      if (auto* b = dynamic_cast<Behaviour*>(components[i].get()); b && b->IsActiveAndEnabled())
        b->OnInverseKinematics(int(l));
    if (m_lookAtWeight > 0) ApplyLookAt();
  }
}

void Animator::ApplyLookAt() {
  EnsureBound();
  SceneObject* head = m_head.Get();
  if (!head) {
    ReportOnce("no bone " + headBone + " to turn toward the look-at position");
    return;
  }
  Transform& ht = head->transform();
  const glm::vec3 to = m_lookAtPosition - ht.Position();
  const glm::vec3 forward = ht.Forward();
  // With the target at the head's own position there is no direction to turn to, and normalizing
  // would divide by zero.
  if (glm::length(to) < 1e-4f || glm::length(forward) < 1e-6f) return;
  const glm::vec3 dir = glm::normalize(to), fwd = glm::normalize(forward);
  const float angle = std::acos(std::clamp(glm::dot(fwd, dir), -1.f, 1.f));
  if (angle < 1e-4f) return;
  glm::vec3 axis = glm::cross(fwd, dir);
  // When the target is straight behind, the cross product vanishes and gives no axis; the head's
  // up axis then makes it a sideways turn.
  axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::normalize(ht.Up());
  // The limit applies before the weight: a target 90 degrees away with a limit of 60 and weight
  // 0.5 turns 30 degrees, not 45.
  const float turn = std::min(angle, glm::radians(std::max(lookAtMaxAngle, 0.f))) * m_lookAtWeight;
  // The chest, neck and head share the turn; each turns the head's forward by its part.
  const std::pair<SceneObject*, float> parts[] = {{m_chest.Get(), 0.2f}, {m_neck.Get(), 0.3f}, {head, 0.5f}};
  // Dividing by the shares present keeps the whole turn when a bone is missing: without a chest,
  // 40 degrees split into 15 for the neck and 25 for the head.
  float total = 0;
  for (const auto& [bone, share] : parts)
    if (bone) total += share;
  for (const auto& [bone, share] : parts) {
    if (!bone) continue;
    Transform& t = bone->transform();
    const glm::quat before = t.localRotation;
    // The turn is made in world space about one common axis, and each bone carries those below it,
    // so the parts add up at the head. This needs the order chest, neck, head, as each reads the
    // rotation its parent has already passed on.
    t.SetRotation(glm::angleAxis(turn * share / total, axis) * t.Rotation());
    // Keeps the rotation read back from the transform, because UndoLookAt tests for exact equality
    // to see whether other code has turned the bone since.
    m_lookAtTurns.push_back({Ref<SceneObject>(bone), before, t.localRotation});
  }
}

void Animator::OnEnable() {
  // There is no matching removal when disabled: Animate drops inactive animators itself, and
  // enabling one again brings it back here.
  if (AnimationSystem* system = GetWorld().Services().animation) system->Add(*this);
}

VELORIA_REGISTER(Animator, Behaviour) {
  type.Field("speed", &Animator::speed);
  type.Field("inverseKinematicsPass", &Animator::inverseKinematicsPass);
  type.Field("headBone", &Animator::headBone);
  type.Field("neckBone", &Animator::neckBone);
  type.Field("chestBone", &Animator::chestBone);
  type.Field("lookAtMaxAngle", &Animator::lookAtMaxAngle);
  type.Field("updateEvery", &Animator::updateEvery);
  type.Property("state", ValueType::String, [](const Animator& a) { return Value(a.CurrentState()); });
  type.Property("normalizedTime", ValueType::Double, [](const Animator& a) { return Value(a.NormalizedTime()); });
  type.Property(
      "controller", ValueType::String,
      [](const Animator& a) { return Value(a.Controller() ? a.Controller()->name : std::string("none")); },
      [](Animator& a, const Value& v) { a.SetController(AssetRegistry::Find<AnimatorController>(v.AsString())); });
  type.Op("SetBool", &Animator::SetBool);
  type.Op("GetBool", &Animator::GetBool);
  type.Op("SetFloat", &Animator::SetFloat);
  type.Op("GetFloat", &Animator::GetFloat);
  type.Op("SetInteger", &Animator::SetInteger);
  type.Op("GetInteger", &Animator::GetInteger);
  type.Op("SetTrigger", &Animator::SetTrigger);
  type.Op("ResetTrigger", &Animator::ResetTrigger);
  // The cast picks the overload that takes only a name, since the address of an overloaded method
  // is ambiguous without it.
  type.Op("Play", static_cast<void (Animator::*)(const std::string&)>(&Animator::Play));
  type.Op("CrossFade", &Animator::CrossFade);
}

// ---------------------------------------------------------------------------------------------------------------
// Blend-shape proxy and the system
// ---------------------------------------------------------------------------------------------------------------

void BlendShapeProxy::SetValues(const std::vector<std::pair<std::string, float>>& values) {
  // Merges into the stored weights: a shape not named here keeps its earlier value, so clearing
  // one means setting it to 0.
  for (const auto& [name, value] : values) m_weights[name] = value;
}

float BlendShapeProxy::GetValue(const std::string& name) const {
  auto it = m_weights.find(name);
  return it == m_weights.end() ? 0.f : it->second;
}

namespace {
// The first renderer of type R with morph shapes on an object or under it, depth first.
template <class R>
R* FindShaped(const SceneObject& o) {
  for (R* r : o.GetComponents<R>())
    if (r->mesh && !r->mesh->shapes.empty()) return r;
  for (const auto& child : o.Children())
    if (R* r = FindShaped<R>(*child)) return r;
  return nullptr;
}
}  // namespace

void BlendShapeProxy::FindFace() {
  const uint64_t hierarchy = GetWorld().HierarchyVersion();
  // Apply comes here each frame while no face is known, so the tree is searched only once per
  // hierarchy version; otherwise a model without shapes would be walked every frame.
  if (hierarchy == m_searchedHierarchy) return;
  m_searchedHierarchy = hierarchy;
  // A skinned renderer anywhere under the object wins over a plain one, even a plain one nearer
  // the top.
  if (SkinnedMeshRenderer* r = FindShaped<SkinnedMeshRenderer>(Object())) {
    face = Ref<SkinnedMeshRenderer>(r);
  } else if (MeshRenderer* m = FindShaped<MeshRenderer>(Object())) {
    faceMesh = Ref<MeshRenderer>(m);
  }
}

void BlendShapeProxy::Apply() {
  // A renderer already set in either field is kept and no search is made. The stored weights are
  // written again on every call, so changes made to those shapes directly on the renderer do not
  // last.
  if (!face && !faceMesh) FindFace();
  if (SkinnedMeshRenderer* r = face.Get()) {
    for (const auto& [name, value] : m_weights) r->SetBlendShapeWeight(name, value);
  } else if (MeshRenderer* m = faceMesh.Get()) {
    for (const auto& [name, value] : m_weights) m->SetBlendShapeWeight(name, value);
  }
}

void BlendShapeProxy::OnAfterFrame() { Apply(); }

VELORIA_REGISTER(BlendShapeProxy, Behaviour) {
  type.Field("face", &BlendShapeProxy::face);
  type.Field("faceMesh", &BlendShapeProxy::faceMesh);
  type.Op("GetValue", &BlendShapeProxy::GetValue);
  type.Op("SetValue", &BlendShapeProxy::SetValue);
}

void AnimationSystem::Add(Animator& animator) {
  const Ref<Animator> ref(animator);
  // Enabling an animator again while it is still listed must not add it twice, or it would advance
  // twice in a frame.
  if (std::find(m_animators.begin(), m_animators.end(), ref) == m_animators.end()) m_animators.push_back(ref);
}

void AnimationSystem::Add(Animation& animation) {
  const Ref<Animation> ref(animation);
  if (std::find(m_animations.begin(), m_animations.end(), ref) == m_animations.end()) m_animations.push_back(ref);
}

void AnimationSystem::Animate(World&, double dt) {
  std::erase_if(m_animators, [](const Ref<Animator>& a) { return !a || !a->IsActiveAndEnabled(); });
  std::erase_if(m_animations, [](const Ref<Animation>& a) { return !a || !a->IsActiveAndEnabled(); });
  // By index: a hook may enable another animator, which joins the end of the list and plays this frame too.
  ++m_frame;
  for (size_t i = 0; i < m_animators.size(); ++i) {
    Animator* a = m_animators[i].Get();
    if (!a || !a->IsActiveAndEnabled()) continue;
    double step = dt;
    if (a->updateEvery > 1) {
      // Its turn comes once every updateEvery frames, on a frame picked by its slot.
      a->m_heldTime += dt;
      // Adding the slot index spreads animators over different frames: with updateEvery 3, slot 4
      // plays on frames 2, 5 and 8, and slot 5 on frames 1, 4 and 7. The held time of the skipped
      // frames is then played in one step, so the animation keeps its pace.
      if ((m_frame + a->SlotIndex()) % uint64_t(a->updateEvery) != 0) continue;
      step = a->m_heldTime;
    } else {
      // Plays whatever time was held back before updateEvery was lowered to 1; normally this adds
      // 0.
      step += a->m_heldTime;
    }
    a->m_heldTime = 0;
    a->Advance(step);
    // Fetched again because an event's receiver may have destroyed or disabled the animator during
    // Advance. The look-at comes after it, as it turns the pose just sampled.
    if ((a = m_animators[i].Get()) && a->IsActiveAndEnabled()) a->RunInverseKinematics();
  }
  for (size_t i = 0; i < m_animations.size(); ++i)
    if (Animation* a = m_animations[i].Get(); a && a->IsActiveAndEnabled()) a->Advance(dt);
}

}  // namespace veloria
