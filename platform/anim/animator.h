// Animation state machines with named parameters, clip events that call hooks by name, and the blend-shape proxy
// that applies named expression weights to a face.
//
// Rules: parameters are bools, floats, integers and triggers by name; reading an unknown one gives its zero and
// logs once. States have a length in seconds, loop or hold, and clip events at times into the state; a clip event
// sends its operation name (with an optional argument) to every behaviour of the animator's object, the way an
// animation hook is called. Transitions are checked in the order added, once a frame, before time advances.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace veloria {

/// A named moment in a state's clip that calls an operation by name on the object's behaviours.
struct ClipEvent {
  double time = 0;  ///< seconds into the state
  std::string function;
  std::optional<Value> argument;
};

/// One state of an animator.
struct AnimatorState {
  std::string name;
  double length = 1;  ///< seconds of the state's clip
  bool loop = true;
  float speed = 1;
  std::vector<ClipEvent> events;
};

/// A condition on a parameter.
struct AnimatorCondition {
  enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
  std::string parameter;
  Mode mode = Mode::If;
  float threshold = 0;
};

/// A transition between states; `from` "*" means any state.
struct AnimatorTransition {
  std::string from;
  std::string to;
  std::vector<AnimatorCondition> conditions;
  /// When set, the transition waits until the state's normalized time reaches it.
  std::optional<double> exitTime;
};

/// An animation state machine on a scene object.
class Animator : public Behaviour {
 public:
  /// Whether behaviours on this object get OnInverseKinematics after each advance.
  bool inverseKinematicsPass = false;
  /// Playback speed of the whole machine.
  float speed = 1;

  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;
  /// Sets a trigger; it stays set until a transition consumes it or ResetTrigger.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);

  /// Adds a state; the first added is the default.
  void AddState(AnimatorState state);
  /// Adds a transition.
  void AddTransition(AnimatorTransition transition);
  /// Jumps to a state at its start.
  void Play(const std::string& stateName);
  /// The current state's name ("" with no states).
  const std::string& CurrentState() const { return m_current; }
  /// Time into the current state over its length (loops count up past 1).
  double NormalizedTime() const;

  /// One advance by dt seconds: transitions, time, clip events (called by the animation system).
  void Advance(double dt);

  void OnEnable() override;

 private:
  struct Parameter {
    float value = 0;
    bool trigger = false;
  };
  const AnimatorState* Find(const std::string& name) const;
  bool Holds(const AnimatorCondition& c) const;
  float Read(const std::string& name) const;
  void Enter(const std::string& state);

  std::map<std::string, Parameter> m_parameters;
  std::vector<AnimatorState> m_states;
  std::vector<AnimatorTransition> m_transitions;
  std::string m_current;
  double m_time = 0;
};

/// Applies named expression weights ("A", "I", "U", "E", "O", "Blink", "Fun"...) to a face.
class BlendShapeProxy : public Behaviour {
 public:
  /// Sets several weights at once (the renderer reads them this frame).
  void SetValues(const std::vector<std::pair<std::string, float>>& values);
  /// Sets one weight.
  void SetValue(const std::string& name, float value) { m_weights[name] = value; }
  /// A weight, 0 when never set.
  float GetValue(const std::string& name) const;
  /// All weights by name.
  const std::map<std::string, float>& Values() const { return m_weights; }

 private:
  std::map<std::string, float> m_weights;
};

/// Advances every enabled animator in step 6 of the frame and runs the inverse-kinematics pass.
class AnimationSystem : public EngineSystem {
 public:
  void Animate(World& world, double dt) override;
  /// Animators announce themselves when enabled (once each).
  void Add(Animator& animator);

 private:
  std::vector<Ref<Animator>> m_animators;
};

}  // namespace veloria
