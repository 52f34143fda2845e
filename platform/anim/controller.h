// Animator controllers: the shared description of a state machine (parameters with defaults, layers, states
// that play motions, transitions), an asset that many animators play at once.
//
// Rules:
// - A motion is a clip or a blend tree (never both). A blend tree mixes clips by one float parameter (1D, by
//   thresholds in increasing order) or two (2D: simple directional, where children sit at directions around an
//   optional centre child at the origin, or freeform, by gradient bands). Its children play in step: one
//   normalized time for all, advancing at the weighted mean of their lengths.
// - A state with no motion plays nothing for its `length` seconds (layers above the base show the layers below).
//   A state's `loop` decides whether its time wraps; a clip's own wrap applies when the legacy component plays it.
// - Transitions are checked in the order added, once a frame, before time advances; `from` "*" is any state (it
//   never leaves a state for itself). The first whose conditions hold (and whose exit time is reached) wins and
//   consumes the triggers it tested. `duration` > 0 cross-fades: the source's weight falls linearly from 1 to 0
//   over that many seconds while the target's rises, both advance, and both fire their events (the source until
//   the fade ends, the target from its start). No new transition starts on a layer while it is fading.
// - Layer 0 is the base and always has weight 1; every layer above overrides, by its weight, the channels its
//   motion animates on the bones of its mask (an empty mask is every bone).
// - A controller is read by the animators that play it: change it only before they first play it (or call
//   Animator::Rebind after).
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/clip.h"
#include "platform/core/asset.h"

namespace veloria {

/// Kinds of animator parameters.
enum class ParameterType { Float, Int, Bool, Trigger };

/// A parameter a controller declares, with its starting value.
struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Float;
  float defaultValue = 0;
};

/// How a blend tree weighs its children.
enum class BlendTreeType { Simple1D, SimpleDirectional2D, Freeform2D };

/// One clip of a blend tree and where it sits.
struct BlendChild {
  std::shared_ptr<AnimationClip> clip;
  /// 1D: the parameter value where this child has full weight.
  float threshold = 0;
  /// 2D: the point (x, y parameter values) where this child has full weight.
  glm::vec2 position{0};
  /// Plays this child faster (>1) or slower.
  float timeScale = 1;
};

/// Clips mixed by one or two float parameters.
struct BlendTree {
  BlendTreeType type = BlendTreeType::Simple1D;
  std::string parameterX;
  /// 2D trees only.
  std::string parameterY;
  std::vector<BlendChild> children;

  /// Writes each child's weight (they sum to 1) for a parameter input; `out` has one entry per child.
  void Weights(glm::vec2 input, std::span<float> out) const;
};

/// What a state plays: one clip, a blend tree, or nothing.
struct Motion {
  std::shared_ptr<AnimationClip> clip;
  std::shared_ptr<BlendTree> tree;
};

/// One state of a layer.
struct AnimatorState {
  AnimatorState() = default;
  /// A state by its parts, in the order of the fields.
  AnimatorState(std::string stateName, double seconds = 1, bool loops = true, float playSpeed = 1,
                std::vector<ClipEvent> stateEvents = {}, Motion stateMotion = {})
      : name(std::move(stateName)), length(seconds), loop(loops), speed(playSpeed), events(std::move(stateEvents)),
        motion(std::move(stateMotion)) {}

  std::string name;
  /// Seconds of a state without a motion (a motion's own length wins).
  double length = 1;
  bool loop = true;
  float speed = 1;
  /// Events at seconds into the state, besides those of the motion's clips.
  std::vector<ClipEvent> events;
  Motion motion;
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
  AnimatorTransition() = default;
  /// A transition by its parts, in the order of the fields.
  AnimatorTransition(std::string source, std::string target, std::vector<AnimatorCondition> when = {},
                     std::optional<double> exitAt = std::nullopt, float fadeSeconds = 0)
      : from(std::move(source)), to(std::move(target)), conditions(std::move(when)), exitTime(exitAt),
        duration(fadeSeconds) {}

  std::string from;
  std::string to;
  std::vector<AnimatorCondition> conditions;
  /// When set, the transition waits until the source state's normalized time reaches it.
  std::optional<double> exitTime;
  /// Seconds of the cross-fade (0 switches at once).
  float duration = 0;
};

/// One layer: its own states and transitions, weight, bone mask and inverse-kinematics pass.
struct AnimatorLayer {
  std::string name;
  /// How much this layer overrides the layers below (the base layer always counts as 1).
  float weight = 1;
  /// Bones this layer may move (by name); empty for every bone.
  std::vector<std::string> mask;
  /// Whether behaviours get OnInverseKinematics(this layer's index) after the pose is written.
  bool ikPass = false;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  /// The state the layer starts in ("" for its first state).
  std::string defaultState;

  /// The state of this name, or nullptr.
  const AnimatorState* FindState(std::string_view stateName) const;
};

/// A state machine shared by name among animators.
class AnimatorController : public Asset {
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  /// Declares a parameter (a second one of the same name replaces the first).
  void AddParameter(std::string parameterName, ParameterType type, float defaultValue = 0);
  /// A new layer at the top.
  AnimatorLayer& AddLayer(std::string layerName, float weight = 1);
  /// The parameter of this name, or nullptr.
  const AnimatorParameter* FindParameter(std::string_view parameterName) const;
  /// The index of the layer of this name, or -1.
  int FindLayer(std::string_view layerName) const;
  /// Empty when the controller can be played; otherwise its first fault (a transition to a state that does not
  /// exist, a condition or blend tree on an undeclared parameter, a blend tree without clips, ...).
  std::string Validate() const;
};

}  // namespace veloria
