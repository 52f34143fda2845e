// The delayed-call scheduler: callable comparison and delivery, the manager's singleton, queue and frame step.
#include "toolkit/scheduler.h"

#include <cmath>
#include <exception>
#include <string>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

// A scene object or component counts as destroyed from the moment it is queued for destruction (the engine marks
// a queued object's whole subtree).
bool IsGone(const Entity* entity) {
  return !entity || entity->IsBeingDestroyed();
}

}  // namespace

void ZuReportArgumentMismatch(size_t expected, const std::vector<std::any>* given) {
  Log::Error("ZuMessageManager: a call taking " + std::to_string(expected) + " argument(s) was given " +
             std::to_string(given ? given->size() : 0) + " that do not fit; it is not made");
}

// ---------------------------------------------------------------------------------------------------------------
// ZuCallable and ZuMessage
// ---------------------------------------------------------------------------------------------------------------

bool ZuCallable::TargetDestroyed() const { return m_targetKind == TargetKind::Entity && IsGone(m_entity.Get()); }

bool ZuCallable::operator==(const ZuCallable& other) const {
  if (!m_ops || !other.m_ops) return !m_ops && !other.m_ops;
  if (m_targetKind != other.m_targetKind) return false;
  if (m_targetKind == TargetKind::Entity && !(m_entity == other.m_entity)) return false;
  if (m_targetKind == TargetKind::Shared && m_shared.get() != other.m_shared.get()) return false;
  return *m_methodType == *other.m_methodType && m_ops->sameMethod(*this, other);
}

void ZuCallable::Invoke(std::vector<std::any>* parms) const {
  if (m_ops && m_ops->invoke) m_ops->invoke(*this, parms);
}

void ZuMessage::Send() {
  if (!_delegate) return;
  if (!_delegate.HasTarget()) return;
  if (_delegate.TargetDestroyed()) return;
  _delegate.Invoke(_parms ? &*_parms : nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// ZuMessageManager
// ---------------------------------------------------------------------------------------------------------------

ZuMessageManager* ZuMessageManager::Get() {
  ZuMessageManager* instance = _this.Get();
  if (instance && !IsGone(instance)) return instance;
  World* world = World::Current();
  if (!world) {
    Log::Error("ZuMessageManager: there is no world to make the manager in");
    return nullptr;
  }
  SceneObject& object = world->CreateObject("ZuMessageManager");
  object.SetSurvivesSceneLoad(true);
  instance = &object.AddComponent<ZuMessageManager>();
  _this = instance;  // inside a build the creation call waits, but the instance is needed now
  return instance;
}

void ZuMessageManager::OnCreate() { _this = this; }

void ZuMessageManager::OnStart() {
  Object().name = "ZuMessageManager";
  Object().SetSurvivesSceneLoad(true);
}

void ZuMessageManager::AddMessage(const ZuCallable& method, float delayInSeconds,
                                  std::optional<std::vector<std::any>> parms) {
  if (std::isnan(delayInSeconds)) {
    Log::Error("ZuMessageManager: a call with a delay that is not a number is not scheduled");
    return;
  }
  ZuMessage message(method, _curTime + delayInSeconds, std::move(parms));
  if (m_firing) {
    m_incoming.push_back(std::move(message));
    return;
  }
  const float time = message.deliveryTime;
  _events.emplace(time, std::move(message));  // after every pending call of an equal time
}

void ZuMessageManager::MergeIncoming() {
  for (ZuMessage& message : m_incoming) {
    const float time = message.deliveryTime;
    _events.emplace(time, std::move(message));
  }
  m_incoming.clear();
}

void ZuMessageManager::RemoveScheduledCalls(const ZuCallable& del) {
  std::erase_if(_events, [&](const auto& entry) { return entry.second._delegate == del; });
  std::erase_if(m_incoming, [&](const ZuMessage& message) { return message._delegate == del; });
}

void ZuMessageManager::OnFrame() {
  _curTime += static_cast<float>(GetWorld().clock().deltaTime) * _timeMod;
  const Ref<ZuMessageManager> self(this);
  m_firing = true;
  while (!_events.empty() && _events.begin()->first < _curTime) {
    // Taken out before it runs, so that whatever it cancels or schedules leaves this call alone.
    auto node = _events.extract(_events.begin());
    try {
      node.mapped().Send();
    } catch (const std::exception& e) {
      if (!self) return;
      Log::Exception(std::string("ZuMessageManager: a scheduled call failed: ") + e.what());
      break;
    } catch (...) {
      if (!self) return;
      Log::Exception("ZuMessageManager: a scheduled call failed");
      break;
    }
    if (!self) return;  // freed by the call (a scene load made at once): nothing of it may be touched
  }
  m_firing = false;
  MergeIncoming();
}

VELORIA_REGISTER(ZuMessageManager, Behaviour) {
  type.Field("_curTime", &ZuMessageManager::_curTime);
  type.Field("_timeMod", &ZuMessageManager::_timeMod);
  type.Op("SetTimeMod", &ZuMessageManager::SetTimeMod);
}
