// The demo humanoid: the template "DemoHumanoid" (a humanoid rig with its skinned body, an animator playing the
// "DemoHumanoidController" asset, and the behaviour its hooks reach), and the clips and controller it plays.
//
// The controller: the float "speed" (metres per second) drives a 1D blend tree of idle, walk and run on the base
// layer; the trigger "wave" plays a wave on the "Gesture" layer, masked to the right arm, so the legs keep walking;
// the wave clip calls OnWave at the top of the wave. Assets are made and registered on first use.
#pragma once

#include <memory>

#include "platform/anim/animator.h"

namespace veloria {

/// The demo humanoid's own behaviour: counts its waves and can walk it forward at the animator's speed.
class DemoHumanoidHooks : public Behaviour {
 public:
  /// Waves made so far (the wave clip's hook).
  int waveCount = 0;
  /// Steps taken so far (the walk and run clips' hook).
  int footsteps = 0;
  /// Metres per second handed to the animator's "speed" every frame; negative leaves the parameter alone.
  float speed = -1;
  /// Degrees per second the humanoid turns while it moves (0 walks straight on).
  float turnRate = 0;
  /// Moves the object forward at `speed` (so the feet keep to the ground).
  bool move = false;

  /// Called by the wave clip at the top of the wave.
  void OnWave();
  /// Called by the walk and run clips as a foot ("Left" or "Right") comes down.
  void OnFootstep(const std::string& foot);
  /// Sets the trigger that starts a wave.
  void Wave();

  void OnFrame() override;
};

/// The demo humanoid's controller asset, made and registered on first use.
std::shared_ptr<AnimatorController> DemoHumanoidController();

}  // namespace veloria
