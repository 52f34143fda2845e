// The delayed-call scheduler: a method bound to its target, with up to six arguments captured by value, runs
// once the manager's own clock has passed its delivery time. The manager is a singleton behaviour on a scene
// object of its own that survives scene loads; its clock advances only in its per-frame step, by the scaled
// frame time times `_timeMod`. Calls on scene objects or components that have been destroyed are dropped, and
// so are calls of free functions. Pending calls are kept in delivery-time order (equal times in the order they
// were scheduled); scheduling costs O(log n) and a frame step looks only at the calls that are due.
#pragma once

#include <any>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/object.h"

/// Logs that a call's argument list does not fit its method (a programming error; the call is not made).
void ZuReportArgumentMismatch(size_t expected, const std::vector<std::any>* given);

template <class... Args>
class ZuDelegate;

/// A type-erased method bound to its target: equal to another when both call the same method on the same target.
class ZuCallable {
 public:
  /// An empty callable: delivering it does nothing.
  ZuCallable() = default;

  /// True unless empty.
  explicit operator bool() const { return m_ops != nullptr; }
  /// True when the callable has a target object (false for a free function).
  bool HasTarget() const { return m_targetKind != TargetKind::None; }
  /// True when the target is a scene object or component that has been destroyed or is queued for destruction.
  bool TargetDestroyed() const;
  /// Same method on the same target (arguments play no part).
  bool operator==(const ZuCallable& other) const;
  /// Calls the method on its target with the arguments (nullptr: none); a list that does not fit the method's
  /// parameters is refused with an error. Does nothing without a live target.
  void Invoke(std::vector<std::any>* parms) const;

 private:
  template <class... Args>
  friend class ZuDelegate;

  enum class TargetKind : uint8_t { None, Entity, Shared };
  // Per-instantiation operations: the typed call and the typed comparison of stored methods.
  struct Ops {
    void (*invoke)(const ZuCallable& self, std::vector<std::any>* parms);
    bool (*sameMethod)(const ZuCallable& a, const ZuCallable& b);
  };
  static constexpr size_t kMethodBytes = 2 * sizeof(void*);

  template <class M>
  void StoreMethod(M method) {
    static_assert(sizeof(M) <= kMethodBytes && std::is_trivially_copyable_v<M>);
    std::memcpy(m_method.data(), &method, sizeof(M));
    m_methodType = &typeid(M);
  }
  template <class M>
  M LoadMethod() const {
    M method;
    std::memcpy(&method, m_method.data(), sizeof(M));
    return method;
  }

  const Ops* m_ops = nullptr;
  TargetKind m_targetKind = TargetKind::None;
  veloria::Ref<veloria::Entity> m_entity;
  std::shared_ptr<void> m_shared;
  const std::type_info* m_methodType = nullptr;
  alignas(std::max_align_t) std::array<unsigned char, kMethodBytes> m_method{};
};

/// A method taking `Args...` bound to its target: a scene object or component (held weakly, so a destroyed one
/// is noticed), a shared object (kept alive by the callable), or no target at all (a free function).
template <class... Args>
class ZuDelegate : public ZuCallable {
 public:
  /// An empty callable.
  ZuDelegate() = default;

  /// A method of a scene object or component (the method may belong to any base or interface of T).
  template <class T, class C, class R>
    requires std::derived_from<T, veloria::Entity> && std::derived_from<T, C>
  ZuDelegate(T* target, R (C::*method)(Args...)) {
    BindEntity<T>(target, method);
  }
  /// A const method of a scene object or component.
  template <class T, class C, class R>
    requires std::derived_from<T, veloria::Entity> && std::derived_from<T, C>
  ZuDelegate(T* target, R (C::*method)(Args...) const) {
    BindEntity<T>(target, method);
  }
  /// A method of a shared object, which the callable keeps alive.
  template <class T, class C, class R>
    requires std::derived_from<T, C>
  ZuDelegate(const std::shared_ptr<T>& target, R (C::*method)(Args...)) {
    BindShared<C>(target, method);
  }
  /// A const method of a shared object.
  template <class T, class C, class R>
    requires std::derived_from<T, C>
  ZuDelegate(const std::shared_ptr<T>& target, R (C::*method)(Args...) const) {
    BindShared<C>(target, method);
  }
  /// A free function: it has no target, so it is never delivered.
  template <class R>
  ZuDelegate(R (*function)(Args...)) {
    static const Ops ops{nullptr, &SameMethod<R (*)(Args...)>};
    if (!function) return;
    StoreMethod(function);
    m_ops = &ops;
  }

 private:
  template <class T, class M>
  void BindEntity(T* target, M method) {
    static const Ops ops{&InvokeOnEntity<T, M>, &SameMethod<M>};
    if (!target || !method) return;
    m_targetKind = TargetKind::Entity;
    m_entity = veloria::Ref<veloria::Entity>(static_cast<veloria::Entity*>(target));
    StoreMethod(method);
    m_ops = &ops;
  }
  template <class C, class T, class M>
  void BindShared(const std::shared_ptr<T>& target, M method) {
    static const Ops ops{&InvokeOnShared<C, M>, &SameMethod<M>};
    if (!target || !method) return;
    m_targetKind = TargetKind::Shared;
    m_shared = std::static_pointer_cast<C>(target);
    StoreMethod(method);
    m_ops = &ops;
  }

  template <class M>
  static bool SameMethod(const ZuCallable& a, const ZuCallable& b) {
    return a.LoadMethod<M>() == b.LoadMethod<M>();
  }
  template <size_t... I>
  static bool Fits(const std::vector<std::any>& parms, std::index_sequence<I...>) {
    return ((std::any_cast<std::decay_t<Args>>(&parms[I]) != nullptr) && ...);
  }
  static bool Fits(const std::vector<std::any>* parms) {
    if constexpr (sizeof...(Args) == 0) {
      return !parms || parms->empty();
    } else {
      return parms && parms->size() == sizeof...(Args) && Fits(*parms, std::index_sequence_for<Args...>{});
    }
  }
  template <class Obj, class M, size_t... I>
  static void CallWith(Obj* object, M method, [[maybe_unused]] std::vector<std::any>* parms,
                       std::index_sequence<I...>) {
    (object->*method)(std::forward<Args>(*std::any_cast<std::decay_t<Args>>(&(*parms)[I]))...);
  }
  template <class Obj, class M>
  static void Call(Obj* object, M method, std::vector<std::any>* parms) {
    if (!Fits(parms)) return ZuReportArgumentMismatch(sizeof...(Args), parms);
    CallWith(object, method, parms, std::index_sequence_for<Args...>{});
  }
  template <class T, class M>
  static void InvokeOnEntity(const ZuCallable& self, std::vector<std::any>* parms) {
    if (veloria::Entity* entity = self.m_entity.Get()) Call(static_cast<T*>(entity), self.LoadMethod<M>(), parms);
  }
  template <class C, class M>
  static void InvokeOnShared(const ZuCallable& self, std::vector<std::any>* parms) {
    Call(static_cast<C*>(self.m_shared.get()), self.LoadMethod<M>(), parms);
  }
};

/// The argument types of a delegate come from its method: `ZuDelegate(this, &Widget::Close)`.
template <class T, class C, class R, class... A>
ZuDelegate(T*, R (C::*)(A...)) -> ZuDelegate<A...>;
template <class T, class C, class R, class... A>
ZuDelegate(T*, R (C::*)(A...) const) -> ZuDelegate<A...>;
template <class T, class C, class R, class... A>
ZuDelegate(const std::shared_ptr<T>&, R (C::*)(A...)) -> ZuDelegate<A...>;
template <class T, class C, class R, class... A>
ZuDelegate(const std::shared_ptr<T>&, R (C::*)(A...) const) -> ZuDelegate<A...>;
template <class R, class... A>
ZuDelegate(R (*)(A...)) -> ZuDelegate<A...>;

/// One scheduled call: the bound method, the manager's clock value after which it is due, and its arguments.
class ZuMessage {
 public:
  /// A call of `del` due after `time`, with `parms` (absent for a call without arguments).
  ZuMessage(ZuCallable del, float time, std::optional<std::vector<std::any>> parms)
      : _delegate(std::move(del)), deliveryTime(time), _parms(std::move(parms)) {}

  /// The method and its target.
  ZuCallable _delegate;
  /// The manager's clock value after which the call is due.
  float deliveryTime = 0;
  /// The arguments in order; absent for a call without arguments.
  std::optional<std::vector<std::any>> _parms;

  /// Delivers the call: nothing for an empty callable, a free function or a destroyed target.
  void Send();
};

/// The singleton that runs calls later, by its own clock.
class ZuMessageManager : public veloria::Behaviour {
 public:
  /// The single instance (the most recently created manager).
  static inline veloria::Ref<ZuMessageManager> _this;
  /// The manager's clock in seconds; 0 when the manager is created.
  float _curTime = 0;
  /// Clock rate multiplier; 1 on creation.
  float _timeMod = 1;

  /// The instance; when there is none, or it has been destroyed, first makes a scene object "ZuMessageManager"
  /// with a new manager. Returns nullptr only when there is no world.
  static ZuMessageManager* Get();

  /// Queues `method` to run with the given arguments (copied now) once `delayInSeconds` of the manager's clock
  /// have passed. Six arguments at most.
  template <class... A>
  void Schedule(float delayInSeconds, const ZuDelegate<A...>& method, std::type_identity_t<std::decay_t<A>>... args) {
    static_assert(sizeof...(A) <= 6, "a scheduled call takes six arguments at most");
    if constexpr (sizeof...(A) == 0) {
      AddMessage(method, delayInSeconds, std::nullopt);
    } else {
      std::vector<std::any> parms;
      parms.reserve(sizeof...(A));
      (parms.emplace_back(std::move(args)), ...);
      AddMessage(method, delayInSeconds, std::move(parms));
    }
  }
  /// Removes every pending call whose callable equals `del` (same method, same target; any arguments).
  void RemoveScheduledCalls(const ZuCallable& del);
  /// Sets the clock rate multiplier; it applies from the next frame step.
  void SetTimeMod(float mod) { _timeMod = mod; }
  /// Number of calls waiting.
  size_t PendingCount() const { return _events.size() + m_incoming.size(); }

  /// Makes this manager the instance.
  void OnCreate() override;
  /// Names the object "ZuMessageManager" and keeps it across scene loads.
  void OnStart() override;
  /// Advances the clock and delivers the calls it has passed, in order.
  void OnFrame() override;

 private:
  void AddMessage(const ZuCallable& method, float delayInSeconds, std::optional<std::vector<std::any>> parms);
  void MergeIncoming();

  /// Pending calls by delivery time; equal times stay in the order they were inserted.
  std::multimap<float, ZuMessage> _events;
  /// Calls scheduled while the queue is firing: they join the queue when the firing ends.
  std::vector<ZuMessage> m_incoming;
  bool m_firing = false;
};
