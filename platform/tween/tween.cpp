// Tweens and sequences: their storage, the per-frame advance, kills and completion.
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"

namespace veloria {

namespace {
// Frame times added up drift below the exact sum (ten frames of 0.1 s make 0.9999999999999999 s).
constexpr double kTimeSlack = 1e-9;
}  // namespace

// The input is clamped first, so time before the start gives the value at 0 and time past the end
// the value at 1. The result itself may leave 0..1: OutBack at 0.5 gives about 1.088, so a setter
// can briefly receive a value beyond the end.
float ApplyEase(Ease ease, float t) {
  t = std::clamp(t, 0.f, 1.f);
  constexpr float pi = 3.14159265358979f;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The two halves meet at 0.5: an input of 0.25 gives 0.125 and 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InSine: return 1 - std::cos(t * pi / 2);
    case Ease::OutSine: return std::sin(t * pi / 2);
    case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    }
  }
  // A value outside the enumerators falls back to linear.
  return t;
}

// One tween or sequence.
struct TweenItem {
  // One entry of a sequence. The kind decides which fields count: seconds and elapsed for a wait,
  // tween for a child's id, callback for a call.
  struct Step {
    enum Kind { Interval, Tween, Callback } kind = Interval;
    double seconds = 0;
    double elapsed = 0;
    uint64_t tween = 0;
    std::function<void()> callback;
  };

  uint64_t id = 0;
  bool isSequence = false;
  // Noted once at creation, because an empty target and a freed one both yield no entity later;
  // without it an untargeted tween would look like one whose target is gone.
  bool hasTarget = false;
  Ref<Entity> target;
  bool unscaled = false;
  // Cleared when the item ends. The item stays in storage until Compact, so code further up the
  // call stack can still read it.
  bool alive = true;
  uint64_t parent = 0;  // the sequence that runs this tween, 0 when it runs on its own
  std::function<void()> onComplete;

  std::function<float()> getter;
  std::function<void(float)> setter;
  float from = 0, to = 0;
  double duration = 0, elapsed = 0, delay = 0;
  Ease ease = Ease::OutQuad;
  // Set once the delay has passed and the start value has been read; from then on SetDelay is
  // ignored.
  bool started = false;

  std::vector<Step> steps;
  size_t current = 0;
};

// Owned by the TweenSystem and held weakly by the handles. The unique_ptr keeps an item's address
// fixed while the vector grows, so byId and references held across callbacks survive new tweens
// being added.
struct TweenState {
  std::vector<std::unique_ptr<TweenItem>> items;
  std::unordered_map<uint64_t, TweenItem*> byId;
  uint64_t nextId = 1;
  bool recycle = true;

  // Treats an ended item as absent even before Compact removes it. Ids start at 1, so the 0 in
  // empty handles and in steps without a tween finds nothing.
  TweenItem* Find(uint64_t id) {
    auto it = byId.find(id);
    return it == byId.end() || !it->second->alive ? nullptr : it->second;
  }
  TweenItem& Add(bool sequence, Ref<Entity> target) {
    auto item = std::make_unique<TweenItem>();
    item->id = nextId++;
    item->isSequence = sequence;
    item->hasTarget = static_cast<bool>(target);
    item->target = target;
    TweenItem& ref = *item;
    byId[ref.id] = &ref;
    items.push_back(std::move(item));
    return ref;
  }

  // Done means the end was reached and the leftover time was written. Silent means the item
  // stopped some other way and the leftover was not touched.
  enum class Result { Running, Done, Silent };

  // A target is gone once freed, and already from the moment it (or an object above it) is queued to go.
  static bool TargetGone(const TweenItem& t) {
    if (!t.hasTarget) return false;
    Entity* e = t.target.Get();
    return !e || e->IsBeingDestroyed();
  }

  // Calls game code; an exception ends the item without completion.
  template <class F>
  static bool Guard(TweenItem& t, F&& call) {
    try {
      call();
      return true;
    } catch (const std::exception& e) {
      Log::Exception(std::string("a tween callback threw: ") + e.what(), "tween");
    }
    t.alive = false;
    return false;
  }

  // The item is marked ended before the callback runs, so the callback sees it as inactive and
  // killing it again does nothing. Moving the callback out makes a second call impossible.
  void Finish(TweenItem& t) {
    t.alive = false;
    if (t.onComplete) {
      std::function<void()> done = std::move(t.onComplete);
      Guard(t, done);
    }
  }

  // The children must be ended too: Advance skips tweens that have a parent and Compact removes
  // ended ones only, so they would otherwise stay in storage with nothing to run them.
  void EndSilently(TweenItem& t) {
    t.alive = false;
    for (const TweenItem::Step& s : t.steps)
      if (TweenItem* child = Find(s.tween)) child->alive = false;
  }

  // Moves one tween by dt: first through its delay, then the reading of the start value, then the
  // setter. On Done, the time it did not need goes to *leftover, for the next step of a sequence.
  Result AdvanceTween(TweenItem& t, double dt, double* leftover) {
    if (TargetGone(t)) return EndSilently(t), Result::Silent;
    if (t.delay > 0) {
      if (dt < t.delay - kTimeSlack) {
        t.delay -= dt;
        return Result::Running;
      }
      // Time beyond the delay counts toward the movement: a 0.06 s delay and a 0.1 s frame leave
      // 0.04 s. The slack can end a delay slightly early, hence the floor at 0.
      dt = std::max(0.0, dt - t.delay);
      t.delay = 0;
    }
    if (!t.started) {
      t.started = true;
      // The start value is read this late so that the tween continues from whatever the value has
      // become during the delay or the earlier steps. Without a getter it starts from 0.
      if (!Guard(t, [&] { t.from = t.getter ? t.getter() : 0.f; })) return Result::Silent;
    }
    t.elapsed += dt;
    // A zero duration ends here on the first advance, which also keeps the division below from
    // dividing by zero. The setter gets the exact end value, not an eased one. With a duration of
    // 1 s and 0.95 s elapsed, a 0.1 s frame leaves 0.05 s over.
    if (t.duration <= 0 || t.elapsed >= t.duration - kTimeSlack) {
      *leftover = t.duration <= 0 ? dt : std::max(0.0, t.elapsed - t.duration);
      if (!Guard(t, [&] { if (t.setter) t.setter(t.to); })) return Result::Silent;
      Finish(t);
      return Result::Done;
    }
    const float k = ApplyEase(t.ease, float(t.elapsed / t.duration));
    // From 0 to 10 with OutQuad, halfway through the time gives k = 0.75 and a value of 7.5.
    if (!Guard(t, [&] { if (t.setter) t.setter(t.from + (t.to - t.from) * k); })) return Result::Silent;
    return Result::Running;
  }

  // One frame can pass through several steps: each takes the time it needs and hands on the rest,
  // so short steps do not cost a frame each. A sequence with no steps completes on its first
  // advance.
  Result AdvanceSequence(TweenItem& s, double dt, double* leftover) {
    if (TargetGone(s)) return EndSilently(s), Result::Silent;
    while (s.current < s.steps.size()) {
      TweenItem::Step& step = s.steps[s.current];
      if (step.kind == TweenItem::Step::Interval) {
        const double remaining = step.seconds - step.elapsed;
        // Without the slack a 1 s wait at 0.1 s a frame would need an eleventh frame, as nine
        // frames add up to 0.8999999999999999 and leave slightly more than 0.1 s.
        if (dt < remaining - kTimeSlack) {
          step.elapsed += dt;
          return Result::Running;
        }
        dt -= std::max(0.0, remaining);
        ++s.current;
      } else if (step.kind == TweenItem::Step::Tween) {
        // No child is found when it was killed through its own handle; the step is then skipped
        // and uses no time.
        TweenItem* child = Find(step.tween);
        if (child) {
          double rest = 0;
          const Result r = AdvanceTween(*child, dt, &rest);
          if (r == Result::Running) return Result::Running;
          // A child that stopped silently wrote no leftover, so dt stays whole for the next step.
          // A child whose target is gone ends its own step, not the sequence.
          if (r == Result::Done) dt = rest;
        }
        // The child's setter or completion callback may have killed this sequence.
        if (!s.alive) return Result::Silent;
        ++s.current;
      } else {
        std::function<void()> call = step.callback;  // the callback may append steps
        // Moves on before the call, so that a callback which kills the sequence with complete does
        // not run its own step again.
        ++s.current;
        // Guard ends the sequence itself; EndSilently is still needed for the tweens of the steps
        // not reached.
        if (call && !Guard(s, call)) return EndSilently(s), Result::Silent;
        if (!s.alive) return Result::Silent;
      }
    }
    *leftover = dt;
    Finish(s);
    return Result::Done;
  }

  // Ends an item at once. Completing one whose target is gone falls back to a silent end, so no
  // setter touches a destroyed object.
  void Kill(TweenItem& t, bool complete) {
    if (!t.alive) return;
    if (!complete || TargetGone(t)) return EndSilently(t);
    if (!t.isSequence) {
      // The end value is set even if the tween was still in its delay; the getter is not needed
      // for that.
      if (!Guard(t, [&] { if (t.setter) t.setter(t.to); })) return;
      Finish(t);
      return;
    }
    // Runs the remaining steps in order, with waits skipped. The step is copied and current moved
    // on first, because a callback may append steps and reallocate the vector, or kill this
    // sequence again; in that case alive stops the loop.
    while (t.alive && t.current < t.steps.size()) {
      TweenItem::Step step = t.steps[t.current++];
      if (step.kind == TweenItem::Step::Tween) {
        if (TweenItem* child = Find(step.tween)) Kill(*child, true);
      } else if (step.kind == TweenItem::Step::Callback && step.callback) {
        if (!Guard(t, step.callback)) return EndSilently(t);
      }
    }
    if (t.alive) Finish(t);
  }

  // A sequence belongs to a target if it names it itself or if one of its unfinished tweens does.
  // One level of steps is enough, since a sequence cannot be appended to another.
  bool Involves(const TweenItem& t, const Ref<Entity>& target) {
    if (t.hasTarget && t.target == target) return true;
    for (const TweenItem::Step& s : t.steps)
      if (const TweenItem* child = Find(s.tween))
        if (child->hasTarget && child->target == target) return true;
    return false;
  }

  // Frees ended items. It shifts the indices, so it must run after a loop over items and not
  // inside one. The id leaves the map before the item is freed, so byId holds no dangling pointer.
  void Compact() {
    std::erase_if(items, [&](const std::unique_ptr<TweenItem>& t) {
      if (t->alive) return false;
      byId.erase(t->id);
      return true;
    });
  }
};

namespace {
// The attached systems by world, filled by the constructor and searched by Of.
std::vector<std::pair<const World*, TweenSystem*>>& Systems() {
  static std::vector<std::pair<const World*, TweenSystem*>> systems;
  return systems;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------------------------------------------

namespace {
// Looks up a handle's item. The caller holds *keep for the whole call, so the state outlives a
// callback that destroys the system.
TweenItem* Resolve(const std::weak_ptr<TweenState>& weak, uint64_t id, std::shared_ptr<TweenState>* keep) {
  *keep = weak.lock();
  return *keep ? (*keep)->Find(id) : nullptr;
}
}  // namespace

Tween& Tween::SetEase(Ease ease) {
  std::shared_ptr<TweenState> s;
  if (TweenItem* t = Resolve(m_state, m_id, &s)) t->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(double seconds) {
  std::shared_ptr<TweenState> s;
  // The delay counts down in place, so setting it again while waiting restarts the wait.
  if (TweenItem* t = Resolve(m_state, m_id, &s); t && !t->started) t->delay = std::max(0.0, seconds);
  return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
  std::shared_ptr<TweenState> s;
  // Has no effect on a tween inside a sequence, which is moved by the time its sequence receives.
  if (TweenItem* t = Resolve(m_state, m_id, &s)) t->unscaled = unscaled;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  std::shared_ptr<TweenState> s;
  if (TweenItem* t = Resolve(m_state, m_id, &s)) t->onComplete = std::move(callback);
  return *this;
}

bool Tween::IsActive() const {
  std::shared_ptr<TweenState> s;
  return Resolve(m_state, m_id, &s) != nullptr;
}

void Tween::Kill(bool complete) {
  std::shared_ptr<TweenState> s;
  TweenItem* t = Resolve(m_state, m_id, &s);
  if (!t) return;
  // Inside a sequence the tween is a step: killing it skips the step.
  s->Kill(*t, complete);
}

Sequence& Sequence::AppendInterval(double seconds) {
  std::shared_ptr<TweenState> s;
  if (TweenItem* q = Resolve(m_state, m_id, &s)) {
    TweenItem::Step step;
    step.kind = TweenItem::Step::Interval;
    step.seconds = std::max(0.0, seconds);
    q->steps.push_back(std::move(step));
  }
  return *this;
}

Sequence& Sequence::Append(Tween tween) {
  std::shared_ptr<TweenState> s;
  TweenItem* q = Resolve(m_state, m_id, &s);
  // Both handles must belong to the same system, because ids are unique within one state only.
  if (!q || tween.m_state.lock() != s) return *this;
  TweenItem* t = s->Find(tween.m_id);
  // A tween can be in one sequence only; a second Append of it is ignored.
  if (!t || t->isSequence || t->parent != 0) return *this;
  t->parent = q->id;
  // A tween that already ran a little starts afresh as a step and reads its start value again.
  t->started = false;
  t->elapsed = 0;
  TweenItem::Step step;
  step.kind = TweenItem::Step::Tween;
  step.tween = t->id;
  q->steps.push_back(std::move(step));
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  std::shared_ptr<TweenState> s;
  if (TweenItem* q = Resolve(m_state, m_id, &s)) {
    TweenItem::Step step;
    step.kind = TweenItem::Step::Callback;
    step.callback = std::move(callback);
    q->steps.push_back(std::move(step));
  }
  return *this;
}

Sequence& Sequence::SetUnscaled(bool unscaled) {
  std::shared_ptr<TweenState> s;
  if (TweenItem* q = Resolve(m_state, m_id, &s)) q->unscaled = unscaled;
  return *this;
}

Sequence& Sequence::OnComplete(std::function<void()> callback) {
  std::shared_ptr<TweenState> s;
  if (TweenItem* q = Resolve(m_state, m_id, &s)) q->onComplete = std::move(callback);
  return *this;
}

bool Sequence::IsActive() const {
  std::shared_ptr<TweenState> s;
  return Resolve(m_state, m_id, &s) != nullptr;
}

void Sequence::Kill(bool complete) {
  std::shared_ptr<TweenState> s;
  if (TweenItem* q = Resolve(m_state, m_id, &s)) s->Kill(*q, complete);
}

// ---------------------------------------------------------------------------------------------------------------
// The system
// ---------------------------------------------------------------------------------------------------------------

TweenSystem::TweenSystem(World& world) : m_world(world), m_state(std::make_shared<TweenState>()) {
  world.AddSystem(this);
  Systems().emplace_back(&world, this);
}

TweenSystem::~TweenSystem() {
  m_world.RemoveSystem(this);
  std::erase_if(Systems(), [this](const auto& p) { return p.second == this; });
}

TweenSystem* TweenSystem::Of(const World& world) {
  // Searched from the back, so the system attached last wins if a world has more than one.
  for (auto it = Systems().rbegin(); it != Systems().rend(); ++it)
    if (it->first == &world) return it->second;
  return nullptr;
}

// Neither the getter nor the setter is called here; both wait for an Advance, so the handle can
// still be configured.
Tween TweenSystem::To(Ref<Entity> target, std::function<float()> getter, std::function<void(float)> setter, float end,
                      double seconds) {
  TweenItem& t = m_state->Add(false, target);
  t.getter = std::move(getter);
  t.setter = std::move(setter);
  t.to = end;
  t.duration = std::max(0.0, seconds);
  return Tween(m_state, t.id);
}

// Append the steps before the next Advance: a sequence found empty there completes, and later
// calls on its handle do nothing.
Sequence TweenSystem::NewSequence(Ref<Entity> target) {
  TweenItem& q = m_state->Add(true, target);
  return Sequence(m_state, q.id);
}

int TweenSystem::Kill(Ref<Entity> target, bool complete) {
  int ended = 0;
  // Kills may run callbacks that add tweens; those are not part of this kill.
  const size_t count = m_state->items.size();
  for (size_t i = 0; i < count; ++i) {
    TweenItem& t = *m_state->items[i];
    // Tweens inside a sequence are reached through it: one on the target ends its whole sequence,
    // which counts as one however many of its tweens match.
    if (!t.alive || t.parent != 0 || !m_state->Involves(t, target)) continue;
    m_state->Kill(t, complete);
    ++ended;
  }
  return ended;
}

void TweenSystem::KillAll(bool complete) {
  const size_t count = m_state->items.size();
  for (size_t i = 0; i < count; ++i) {
    TweenItem& t = *m_state->items[i];
    if (t.alive && t.parent == 0) m_state->Kill(t, complete);
  }
}

bool TweenSystem::IsTweening(Ref<Entity> target) const {
  for (const auto& t : m_state->items)
    if (t->alive && t->parent == 0 && m_state->Involves(*t, target)) return true;
  return false;
}

size_t TweenSystem::ActiveCount() const {
  size_t n = 0;
  for (const auto& t : m_state->items)
    if (t->alive && t->parent == 0) ++n;
  return n;
}

void TweenSystem::SetCapacity(int tweeners, int sequences) {
  // Negative counts are taken as 0: (-1, 50) reserves room for 50.
  m_state->items.reserve(size_t(std::max(0, tweeners)) + size_t(std::max(0, sequences)));
  m_state->byId.reserve(size_t(std::max(0, tweeners)) + size_t(std::max(0, sequences)));
}

void TweenSystem::SetRecycle(bool recycle) { m_state->recycle = recycle; }
bool TweenSystem::Recycle() const { return m_state->recycle; }

void TweenSystem::Advance(double scaledSeconds, double unscaledSeconds) {
  // Tweens made during this advance (by callbacks) start moving next frame.
  const size_t count = m_state->items.size();
  for (size_t i = 0; i < count; ++i) {
    TweenItem& t = *m_state->items[i];
    // A sequence moves its own tweens; advancing them here as well would run them before their
    // step.
    if (!t.alive || t.parent != 0) continue;
    const double dt = t.unscaled ? unscaledSeconds : scaledSeconds;
    double rest = 0;
    if (t.isSequence)
      m_state->AdvanceSequence(t, dt, &rest);
    else
      m_state->AdvanceTween(t, dt, &rest);
  }
  // Removal waits until the loop is over, since it would shift the indices still to be visited.
  m_state->Compact();
}

void TweenSystem::Animate(World& world, double dt) { Advance(dt, world.clock().unscaledDeltaTime); }

}  // namespace veloria
