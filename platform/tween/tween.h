// Value tweening: a float moved from its current value to an end value over a duration, through a getter and a
// setter (an alpha group's alpha, an image colour's alpha), and sequences of waits, tweens and callbacks.
//
// Rules:
// - A tween reads its start value when it starts (after its delay; inside a sequence, when its step begins).
// - Tweens run on game time (frozen while the time scale is 0) unless set unscaled; the TweenSystem advances
//   them once a frame in frame step 6.
// - A tween or sequence may name a target entity; Kill(target) ends everything on it, and a target that is
//   destroyed (or being destroyed) ends its tweens silently: no more setter calls, no completion callback.
// - A tween appended to a sequence stops running on its own and runs as the sequence's step.
// - Handles are weak: calls on a handle whose tween has ended (or whose system is gone) do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace veloria {

/// Easing curves: how the fraction of time maps to the fraction of the way.
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine, OutBack };

/// The eased fraction for a time fraction t in 0..1.
float ApplyEase(Ease ease, float t);

class TweenSystem;
struct TweenState;

/// Handle to a tween of one float.
class Tween {
 public:
  /// An empty handle.
  Tween() = default;
  /// Sets the easing curve (default OutQuad).
  Tween& SetEase(Ease ease);
  /// Waits this many seconds before starting.
  Tween& SetDelay(double seconds);
  /// Runs on unscaled time instead of game time.
  Tween& SetUnscaled(bool unscaled = true);
  /// Called once when the tween reaches its end (or is killed with complete).
  Tween& OnComplete(std::function<void()> callback);
  /// Whether the tween is still running.
  bool IsActive() const;
  /// Ends the tween; with complete it jumps to its end value and calls its completion callback.
  void Kill(bool complete = false);
  /// The tween's id (0 for an empty handle).
  uint64_t Id() const { return m_id; }

 private:
  friend class TweenSystem;
  friend class Sequence;
  Tween(std::weak_ptr<TweenState> state, uint64_t id) : m_state(std::move(state)), m_id(id) {}
  std::weak_ptr<TweenState> m_state;
  uint64_t m_id = 0;
};

/// Handle to a sequence: steps that run one after another.
class Sequence {
 public:
  /// An empty handle.
  Sequence() = default;
  /// Appends a wait.
  Sequence& AppendInterval(double seconds);
  /// Appends a tween; it stops running on its own and runs when its step comes.
  Sequence& Append(Tween tween);
  /// Appends a call.
  Sequence& AppendCallback(std::function<void()> callback);
  /// Runs on unscaled time instead of game time (its tweens too).
  Sequence& SetUnscaled(bool unscaled = true);
  /// Called once when the last step is done (or the sequence is killed with complete).
  Sequence& OnComplete(std::function<void()> callback);
  /// Whether the sequence is still running.
  bool IsActive() const;
  /// Ends the sequence; with complete every remaining step finishes at once, callbacks included.
  void Kill(bool complete = false);
  /// The sequence's id (0 for an empty handle).
  uint64_t Id() const { return m_id; }

 private:
  friend class TweenSystem;
  Sequence(std::weak_ptr<TweenState> state, uint64_t id) : m_state(std::move(state)), m_id(id) {}
  std::weak_ptr<TweenState> m_state;
  uint64_t m_id = 0;
};

/// Runs the tweens and sequences of one world; attaches itself on construction and detaches on destruction.
class TweenSystem : public EngineSystem {
 public:
  /// Attaches to the world.
  explicit TweenSystem(World& world);
  /// Detaches from the world; handles to its tweens go empty.
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  /// The tween system attached to a world, or nullptr.
  static TweenSystem* Of(const World& world);

  /// Tweens a float from its current value to `end` over `seconds`, on `target` (may be empty).
  Tween To(Ref<Entity> target, std::function<float()> getter, std::function<void(float)> setter, float end,
           double seconds);
  /// Starts an empty sequence on `target` (may be empty); steps are appended to it.
  Sequence NewSequence(Ref<Entity> target = {});
  /// Ends every tween and sequence on the target; with complete they finish first. Returns how many ended.
  int Kill(Ref<Entity> target, bool complete = false);
  /// Ends everything.
  void KillAll(bool complete = false);
  /// Whether anything runs on the target.
  bool IsTweening(Ref<Entity> target) const;
  /// Number of tweens and sequences running on their own (tweens inside sequences not counted).
  size_t ActiveCount() const;

  /// Room kept for this many tweens and sequences; a hint only.
  void SetCapacity(int tweeners, int sequences);
  /// Whether ended tweens are reused; a hint only, handles stay safe either way.
  void SetRecycle(bool recycle);
  /// The recycling hint.
  bool Recycle() const;

  /// Advances everything by a frame of game and unscaled seconds (Animate does this).
  void Advance(double scaledSeconds, double unscaledSeconds);
  /// Frame step 6: advances by the frame's game and unscaled time.
  void Animate(World& world, double dt) override;

 private:
  World& m_world;
  std::shared_ptr<TweenState> m_state;
};

}  // namespace veloria
