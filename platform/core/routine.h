// Routines: C++20 coroutines started on a behaviour and resumed by the world once a frame (frame step 5).
//
// Rules: a routine runs at once until its first wait. It then waits on one thing: the next frame, game seconds
// (frozen while the time scale is 0), real seconds, a predicate, another routine, or an outside job (an
// ExternalWait such as an HTTP transfer). It resumes only on the main thread, never in the frame step that
// suspended it. It ends without resuming when its behaviour is destroyed or its object deactivated, or when it
// is stopped by handle; ending destroys the coroutine frame, so awaiters' destructors cancel their outside work.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace veloria {

class Behaviour;
class World;

/// An outside job a routine can wait on; Ready() is polled once a frame on the main thread.
class ExternalWait {
 public:
  virtual ~ExternalWait() = default;
  /// True once the routine may resume.
  virtual bool Ready() const = 0;
};

/// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, Frame, GameTime, RealTime, Predicate, External, Child };
  Kind kind = Kind::None;
  int64_t frame = 0;   ///< frame in which the wait began: never resumed in that same frame
  double until = 0;    ///< game or unscaled time to reach
  std::function<bool()> predicate;
  const ExternalWait* external = nullptr;
  uint64_t child = 0;  ///< routine id waited on
};

/// Identifies a running routine; stopping an ended routine does nothing.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

/// The coroutine type of routines: `Routine Fade() { co_await Seconds(1); }`.
class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    World* world = nullptr;
    uint64_t id = 0;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : m_handle(h) {}
  Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (m_handle) m_handle.destroy();
      m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (m_handle) m_handle.destroy();
  }
  /// Gives up ownership of the coroutine frame (the world takes it).
  Handle Release() { return std::exchange(m_handle, {}); }

  // Awaiting a routine runs it as a child of the awaiting routine's behaviour and waits for its end.
  bool await_ready() const noexcept { return !m_handle; }
  bool await_suspend(Handle awaiting);
  void await_resume() const noexcept {}

 private:
  Handle m_handle;
};

namespace detail {
/// Awaiter that sets the suspended routine's wait.
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits until the next frame.
detail::WaitAwaiter NextFrame();
/// Waits for seconds of game time (frozen while the time scale is 0).
detail::WaitAwaiter Seconds(double seconds);
/// Waits for seconds of unscaled time.
detail::WaitAwaiter RealSeconds(double seconds);
/// Waits until a predicate holds (checked once a frame).
detail::WaitAwaiter Until(std::function<bool()> predicate);
/// Waits until an outside job is ready; the job must outlive the wait (keep it in the awaiter).
detail::WaitAwaiter WaitFor(const ExternalWait& job);

}  // namespace veloria
