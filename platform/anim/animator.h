// Animators: state machines that play a controller's layers on a rig of bone objects, with named parameters,
// cross-fades, clip events that call hooks by name, and a look-at pass; the legacy Animation component that plays
// one clip on its object; the blend-shape proxy that applies named expression weights to a face; and the
// animation system that runs them all in frame step 6.
//
// Rules:
// - Parameters are floats, integers, bools and triggers by name. Reading an unknown one gives 0 and logs once.
//   An animator without a controller asset (states added with AddState) makes a parameter when it is first set;
//   one playing a controller asset has exactly the asset's parameters, and setting another logs once.
// - SetController with the asset already playing does nothing. Another asset switches at once: each layer goes
//   on in the state of the same name if the new layer (by index) has one, at the same normalized time, and
//   otherwise enters its default state; parameters both assets declare (same name and type) keep their values,
//   the rest start at the new asset's defaults. AddState and AddTransition build the animator's own controller
//   (layer 0); with an asset assigned they log once and do nothing.
// - Events fire exactly once per pass of a state: an event at time e of pass k fires in the advance that carries
//   the state's time past k + e (an event at 0 also when the state is entered). A frame that spans a loop fires
//   the tail of one pass and the head of the next, each once. During a cross-fade the outgoing state keeps firing
//   until the fade ends and the incoming one fires from its start. A blend tree fires the events of its child
//   with the largest weight, besides the state's own events. A hook that changes the machine (Play, a transition,
//   another controller) ends the events of that layer for the frame.
// - Bones are found under the animator's object once, by name (the first of a name, depth first) or by '/' path,
//   and found again when the controller or the hierarchy changes (call Rebind after renaming bones). Each frame the
//   layers are sampled, blended and written into the bones' local transforms; only the channels some clip of the
//   controller animates are written, so other bones and channels keep whatever pose they have. Where the playing
//   motion does not animate a channel that another motion of the controller does, the bone's pose at the time it
//   was first bound fills in. An animator plays the clips' bone tracks and events; their float curves are for the
//   legacy Animation component.
// - Inverse kinematics: after the pose is written, for each layer whose pass is on (a controller layer's ikPass,
//   or inverseKinematicsPass for layer 0), every live behaviour of the object gets OnInverseKinematics(layer).
//   The look-at weight starts each pass at 0; when a behaviour sets a weight above 0, the chest, neck and head
//   (the bones named in chestBone, neckBone, headBone; missing ones give their share to the others) turn so that
//   the head's forward (+Z) points toward the look-at position by that weight, at most lookAtMaxAngle degrees.
//   The turn belongs to its frame's pose: the next advance first turns those bones back (unless something else
//   turned them in between), so a weight below 1 never creeps toward the target over frames.
// - State info: the length is the seconds one pass takes at the state's speed; normalizedTime counts passes (its
//   whole part is the passes completed; a state that holds stops at 1).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/clip.h"
#include "platform/anim/controller.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/render/renderers.h"

namespace veloria {

/// What a layer plays: the state's name, its length and how far it has played.
struct AnimatorStateInfo {
  /// "" when the layer plays nothing.
  std::string name;
  /// Seconds one pass takes at the state's speed.
  double length = 0;
  /// Passes played: the whole part counts completed loops.
  double normalizedTime = 0;
  bool loop = false;
  float speed = 1;
};

/// An animation state machine on a scene object, playing a controller on the bones under it.
class Animator : public Behaviour {
 public:
  /// Whether behaviours on this object get OnInverseKinematics(0) after each advance (besides controller layers).
  bool inverseKinematicsPass = false;
  /// Playback speed of the whole machine.
  float speed = 1;
  /// Bones the look-at turns, by name.
  std::string headBone = "Head";
  std::string neckBone = "Neck";
  std::string chestBone = "Chest";
  /// The largest turn of the look-at, degrees.
  float lookAtMaxAngle = 70;
  /// Advances once every this many frames, by the time gathered meanwhile (1 and below: every frame); a distant
  /// character can be posed less often. Animators on the same rate take turns, spread over the frames.
  int updateEvery = 1;

  /// Sets a bool parameter.
  void SetBool(const std::string& name, bool value);
  /// A bool parameter (a trigger reads as set until consumed).
  bool GetBool(const std::string& name) const;
  /// Sets a float parameter.
  void SetFloat(const std::string& name, float value);
  /// A float parameter.
  float GetFloat(const std::string& name) const;
  /// Sets an integer parameter.
  void SetInteger(const std::string& name, int value);
  /// An integer parameter.
  int GetInteger(const std::string& name) const;
  /// Sets a trigger; it stays set until a transition consumes it or ResetTrigger.
  void SetTrigger(const std::string& name);
  /// Clears a trigger.
  void ResetTrigger(const std::string& name);
  /// Whether a parameter of this name exists now.
  bool HasParameter(std::string_view name) const;

  /// Plays a controller asset (see the rules above); null stops playing.
  void SetController(std::shared_ptr<AnimatorController> controller);
  /// The controller playing (the animator's own one when built with AddState), or null.
  const std::shared_ptr<AnimatorController>& Controller() const { return m_controller; }

  /// Adds a state to the animator's own controller (layer 0); the first added is the default.
  void AddState(AnimatorState state);
  /// Adds a transition to the animator's own controller (layer 0).
  void AddTransition(AnimatorTransition transition);

  /// Jumps to a state at its start, on a layer (-1: the first layer that has it).
  void Play(const std::string& stateName, int layer);
  /// Jumps to a state at its start on the first layer that has it.
  void Play(const std::string& stateName) { Play(stateName, -1); }
  /// Cross-fades to a state over seconds, on a layer (-1: the first layer that has it); during another fade it
  /// replaces that fade's target and fades from the current source again.
  void CrossFade(const std::string& stateName, float duration, int layer = -1);
  /// The base layer's current state ("" with no states); the source while it cross-fades.
  const std::string& CurrentState() const;
  /// The base layer's time into its current state over its length (loops count up past 1).
  double NormalizedTime() const;
  /// The state a layer plays (the source while it cross-fades).
  AnimatorStateInfo GetCurrentStateInfo(int layer) const;
  /// The state a layer fades to (an empty name when it is not fading).
  AnimatorStateInfo GetNextStateInfo(int layer) const;
  /// Whether a layer is cross-fading.
  bool IsInTransition(int layer) const;
  /// How far a layer's cross-fade has come, 0..1 (0 when it is not fading).
  float TransitionProgress(int layer) const;
  /// Number of layers.
  int LayerCount() const { return int(m_layers.size()); }
  /// The index of a layer by name, or -1.
  int GetLayerIndex(std::string_view layerName) const;
  /// A layer's weight (starts at the controller's; the base layer always blends as 1).
  float GetLayerWeight(int layer) const;
  /// Sets a layer's weight (clamped to 0..1); a missing layer logs once.
  void SetLayerWeight(int layer, float weight);

  /// How much the look-at turns the head toward its position (0..1); set during OnInverseKinematics.
  void SetLookAtWeight(float weight);
  /// The world point the look-at turns the head toward.
  void SetLookAtPosition(const glm::vec3& position);

  /// One advance by dt seconds: transitions, time, clip events, then the pose (called by the animation system).
  void Advance(double dt);
  /// The inverse-kinematics pass of every layer whose pass is on (called by the animation system after Advance).
  void RunInverseKinematics();
  /// Finds the bones again at the next advance.
  void Rebind() { m_bindDirty = true; }
  /// The bones the controller's clips animate, by the names the clips give, with the object found for each.
  std::vector<std::pair<std::string, Ref<SceneObject>>> BoundBones() const;

  void OnEnable() override;

 private:
  struct Parameter {
    std::string name;
    ParameterType type = ParameterType::Float;
    float value = 0;
  };
  struct CompiledCondition {
    std::string parameter;
    AnimatorCondition::Mode mode = AnimatorCondition::Mode::If;
    float threshold = 0;
  };
  struct CompiledTransition {
    int from = -1;  ///< -1 for any state
    int to = 0;
    const AnimatorTransition* source = nullptr;
    std::vector<CompiledCondition> conditions;
  };
  struct CompiledState {
    const AnimatorState* source = nullptr;
    std::vector<int> clips;  ///< per child of the motion, an index into m_clips
  };
  struct CompiledLayer {
    std::vector<CompiledState> states;
    std::vector<std::string> names;  ///< per state
    std::vector<CompiledTransition> transitions;
    int defaultState = 0;
    size_t maxChildren = 1;
    std::vector<uint8_t> mask;  ///< per bone slot: whether the layer may move it
  };
  struct BoundClip {
    const AnimationClip* clip = nullptr;
    std::vector<int> slots;  ///< per track: the bone slot, or -1
  };
  struct Slot {
    std::string key;  ///< the bone as the clips name it
    Ref<SceneObject> bone;
    BonePose rest;
    ChannelMask channels = 0;  ///< channels some clip animates
  };
  struct RestRecord {
    Ref<SceneObject> bone;
    BonePose pose;
  };
  struct Accum {
    glm::vec3 position{0};
    float positionWeight = 0;
    glm::quat rotation{0, 0, 0, 0};
    float rotationWeight = 0;
    glm::vec3 scale{0};
    float scaleWeight = 0;
  };
  struct Playing {
    int state = -1;
    double time = 0;     ///< normalized, unwrapped
    bool fresh = true;   ///< not yet advanced since it was entered
    std::vector<float> weights;  ///< per child of the motion
  };
  struct LayerRun {
    Playing current;
    Playing next;
    double fade = 0;  ///< seconds into the cross-fade
    double fadeDuration = 0;
    float weight = 1;
    uint64_t generation = 0;  ///< rises whenever the layer changes state
  };

  bool Open() const { return !m_controller || m_controller == m_own; }
  Parameter* FindParam(std::string_view name);
  const Parameter* FindParam(std::string_view name) const;
  void Write(const std::string& name, ParameterType type, float value);
  float Read(const std::string& name) const;
  bool Holds(const CompiledCondition& c) const;
  void Compile();
  void Enter(int layer, Playing& slot, int state);
  void StartTransition(int layer, int state, float duration);
  int FindLayerWithState(const std::string& stateName, int layer) const;
  void UpdateWeights(int layer, Playing& p);
  double StateLength(int layer, const Playing& p) const;
  void CheckTransitions(int layer);
  bool AdvancePlaying(int layer, Playing& p, double step, uint64_t version);
  bool FireEvents(int layer, const Playing& p, double before, double after, bool includeStart, uint64_t version);
  void BindBones();
  bool BonesStillBound() const;
  void EnsureBound();
  void SamplePose();
  void Accumulate(int layer, Playing& p, float weight);
  void ApplyLookAt();
  void UndoLookAt();
  AnimatorStateInfo Info(int layer, const Playing& p) const;
  void ReportOnce(const std::string& text) const;

  std::shared_ptr<AnimatorController> m_controller;
  std::shared_ptr<AnimatorController> m_own;
  const AnimatorController* m_compiledFor = nullptr;  ///< identity only, to tell a recompile from a switch
  std::vector<Parameter> m_parameters;
  std::vector<CompiledLayer> m_compiled;
  std::vector<LayerRun> m_layers;
  std::vector<BoundClip> m_clips;
  uint64_t m_version = 0;  ///< rises whenever the machine's structure or a layer's state changes
  friend class AnimationSystem;
  double m_heldTime = 0;   ///< frame time gathered while waiting for its turn (updateEvery > 1)

  std::vector<Slot> m_slots;
  std::vector<RestRecord> m_rest;
  std::vector<BonePose> m_pose;
  std::vector<Accum> m_accum;
  bool m_bindDirty = true;
  bool m_bindMissing = false;
  uint64_t m_boundHierarchy = 0;
  Ref<SceneObject> m_head, m_neck, m_chest;

  struct LookAtTurn {
    Ref<SceneObject> bone;
    glm::quat before, after;
  };
  std::vector<LookAtTurn> m_lookAtTurns;  ///< the turns of the last look-at, taken back before the next pose
  float m_lookAtWeight = 0;
  glm::vec3 m_lookAtPosition{0};
};

/// Plays named clips on its object (bone tracks and field curves), one at a time, without a state machine.
class Animation : public Behaviour {
 public:
  /// The clip Play() plays, and the one played when the component starts if playAutomatically.
  std::shared_ptr<AnimationClip> clip;
  /// Further clips by name.
  std::vector<std::shared_ptr<AnimationClip>> clips;
  bool playAutomatically = true;
  /// Playback speed.
  float speed = 1;

  /// Plays the default clip from its start; false when there is none.
  bool Play();
  /// Plays a clip by name from its start; false (logged once) when there is no such clip.
  bool Play(const std::string& clipName);
  /// Stops playing; the object keeps the pose and values it has.
  void Stop();
  /// Whether a clip is playing.
  bool IsPlaying() const { return m_playing != nullptr; }
  /// Whether the clip of this name is playing.
  bool IsPlaying(const std::string& clipName) const;
  /// The clip of this name (the default one or one of clips), or null.
  std::shared_ptr<AnimationClip> GetClip(std::string_view clipName) const;
  /// Seconds since the playing clip started.
  double Time() const { return m_time; }

  /// One advance by dt seconds (called by the animation system).
  void Advance(double dt);

  void OnEnable() override;

 private:
  void Bind();
  void Apply(float localTime);

  std::shared_ptr<AnimationClip> m_playing;
  double m_time = 0;
  bool m_fresh = true;
  bool m_startedOnce = false;
  uint64_t m_serial = 0;  ///< rises on every Play and Stop
  std::vector<Ref<SceneObject>> m_trackBones;
  uint64_t m_boundHierarchy = 0;
  bool m_bound = false;
};

/// Applies named expression weights ("A", "I", "U", "E", "O", "Blink", "Fun"...) to a face: after every frame's
/// behaviours have run, each weight set reaches the morph shape of the same name on the face's renderer (given,
/// or else the first skinned or plain mesh renderer with shapes on its object or under it, found again when the
/// hierarchy changes). A name the face has no shape of is ignored and logged once by the renderer.
class BlendShapeProxy : public Behaviour {
 public:
  /// The face's skinned renderer; when absent (and `faceMesh` too) the proxy looks for one.
  Ref<SkinnedMeshRenderer> face;
  /// A face drawn by a plain mesh renderer, used when `face` is absent.
  Ref<MeshRenderer> faceMesh;

  /// Sets several weights at once (the renderer reads them this frame).
  void SetValues(const std::vector<std::pair<std::string, float>>& values);
  /// Sets one weight.
  void SetValue(const std::string& name, float value) { m_weights[name] = value; }
  /// A weight, 0 when never set.
  float GetValue(const std::string& name) const;
  /// All weights by name.
  const std::map<std::string, float>& Values() const { return m_weights; }
  /// Hands every weight to the face's renderer now (done after every frame).
  void Apply();

  void OnAfterFrame() override;

 private:
  void FindFace();

  std::map<std::string, float> m_weights;
  uint64_t m_searchedHierarchy = ~uint64_t(0);
};

/// Advances every enabled animator and legacy animation in step 6 of the frame and runs the IK passes.
class AnimationSystem : public EngineSystem {
 public:
  void Animate(World& world, double dt) override;
  /// Animators announce themselves when enabled (once each).
  void Add(Animator& animator);
  /// Legacy animation components announce themselves when enabled (once each).
  void Add(Animation& animation);

 private:
  std::vector<Ref<Animator>> m_animators;
  std::vector<Ref<Animation>> m_animations;
  uint64_t m_frame = 0;
};

}  // namespace veloria
