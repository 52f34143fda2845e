// Animator parameters, states, transitions and clip events; the blend-shape proxy; the animation system.
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace veloria {

namespace {
void ReportUnknown(const std::string& what) {
  static std::set<std::string> reported;
  if (reported.insert(what).second) Log::Warning("animator has no parameter " + what);
}
}  // namespace

void Animator::SetBool(const std::string& name, bool value) { m_parameters[name].value = value ? 1.f : 0.f; }
bool Animator::GetBool(const std::string& name) const { return Read(name) != 0; }
void Animator::SetFloat(const std::string& name, float value) { m_parameters[name].value = value; }
float Animator::GetFloat(const std::string& name) const { return Read(name); }
void Animator::SetInteger(const std::string& name, int value) { m_parameters[name].value = float(value); }
int Animator::GetInteger(const std::string& name) const { return int(Read(name)); }
void Animator::SetTrigger(const std::string& name) {
  Parameter& p = m_parameters[name];
  p.trigger = true;
  p.value = 1;
}
void Animator::ResetTrigger(const std::string& name) { m_parameters[name].value = 0; }

float Animator::Read(const std::string& name) const {
  auto it = m_parameters.find(name);
  if (it == m_parameters.end()) {
    ReportUnknown(name);
    return 0;
  }
  return it->second.value;
}

void Animator::AddState(AnimatorState state) {
  m_states.push_back(std::move(state));
  if (m_current.empty()) Enter(m_states.front().name);
}

void Animator::AddTransition(AnimatorTransition transition) { m_transitions.push_back(std::move(transition)); }

const AnimatorState* Animator::Find(const std::string& name) const {
  for (const AnimatorState& s : m_states)
    if (s.name == name) return &s;
  return nullptr;
}

void Animator::Enter(const std::string& state) {
  m_current = state;
  m_time = 0;
}

void Animator::Play(const std::string& stateName) {
  if (Find(stateName))
    Enter(stateName);
  else
    Log::Warning("animator has no state " + stateName);
}

double Animator::NormalizedTime() const {
  const AnimatorState* s = Find(m_current);
  return s && s->length > 0 ? m_time / s->length : 0;
}

bool Animator::Holds(const AnimatorCondition& c) const {
  auto it = m_parameters.find(c.parameter);
  const float v = it == m_parameters.end() ? 0.f : it->second.value;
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

void Animator::Advance(double dt) {
  if (m_states.empty()) return;
  // Transitions: the first whose conditions hold wins; triggers it used are consumed.
  for (const AnimatorTransition& t : m_transitions) {
    if (t.from != "*" && t.from != m_current) continue;
    if (t.to == m_current && t.from == "*") continue;
    if (t.exitTime && NormalizedTime() < *t.exitTime) continue;
    bool ok = true;
    for (const AnimatorCondition& c : t.conditions) ok = ok && Holds(c);
    if (!ok) continue;
    for (const AnimatorCondition& c : t.conditions) {
      auto it = m_parameters.find(c.parameter);
      if (it != m_parameters.end() && it->second.trigger) it->second.value = 0;
    }
    Enter(t.to);
    break;
  }
  const AnimatorState* state = Find(m_current);
  if (!state) return;
  const double before = m_time;
  m_time += dt * speed * state->speed;
  if (!state->loop && m_time > state->length) m_time = state->length;
  // Clip events whose time was crossed in this advance (on every loop of a looping state).
  if (state->events.empty() || state->length <= 0) return;
  const std::string stateName = state->name;
  const std::vector<ClipEvent> events = state->events;  // a hook may change the machine
  for (double loopStart = std::floor(before / state->length) * state->length; loopStart <= m_time;
       loopStart += state->length) {
    for (const ClipEvent& e : events) {
      const double at = loopStart + e.time;
      if (at > before && at <= m_time) Object().SendMessage(e.function, e.argument);
      if (m_current != stateName) return;
    }
    if (!state->loop) break;
  }
}

void Animator::OnEnable() {
  if (AnimationSystem* system = GetWorld().Services().animation) system->Add(*this);
}

VELORIA_REGISTER(Animator, Behaviour) {
  type.Field("speed", &Animator::speed);
  type.Property("state", ValueType::String, [](const Animator& a) { return Value(a.CurrentState()); });
  type.Op("SetBool", &Animator::SetBool);
  type.Op("GetBool", &Animator::GetBool);
  type.Op("SetFloat", &Animator::SetFloat);
  type.Op("GetFloat", &Animator::GetFloat);
  type.Op("SetTrigger", &Animator::SetTrigger);
  type.Op("Play", &Animator::Play);
}

void BlendShapeProxy::SetValues(const std::vector<std::pair<std::string, float>>& values) {
  for (const auto& [name, value] : values) m_weights[name] = value;
}

float BlendShapeProxy::GetValue(const std::string& name) const {
  auto it = m_weights.find(name);
  return it == m_weights.end() ? 0.f : it->second;
}

VELORIA_REGISTER(BlendShapeProxy, Behaviour) { type.Op("GetValue", &BlendShapeProxy::GetValue); }

void AnimationSystem::Add(Animator& animator) {
  const Ref<Animator> ref(animator);
  if (std::find(m_animators.begin(), m_animators.end(), ref) == m_animators.end()) m_animators.push_back(ref);
}

void AnimationSystem::Animate(World&, double dt) {
  std::erase_if(m_animators, [](const Ref<Animator>& a) { return !a || !a->IsActiveAndEnabled(); });
  const std::vector<Ref<Animator>> animators = m_animators;
  for (const Ref<Animator>& ref : animators) {
    Animator* a = ref.Get();
    if (!a || !a->IsActiveAndEnabled()) continue;
    a->Advance(dt);
    if (!a->inverseKinematicsPass || !ref) continue;
    for (Behaviour* b : a->Object().GetComponents<Behaviour>())
      if (b->IsActiveAndEnabled()) b->OnInverseKinematics(0);
  }
}

}  // namespace veloria
