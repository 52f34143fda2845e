// Identity for everything the world owns (scene objects and components) and the weak handle Ref<T>.
//
// Rules: an entity gets a slot in one process-wide slot table when it is made and gives it back when it is
// freed; the slot's generation then rises, so every Ref<T> that still names the old generation reads as
// absent. Resolving a Ref is two loads and a compare. Nobody stores a raw pointer to an entity; a Ref is
// stored instead and checked with `if (ref)`.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace veloria {

class Entity;

/// The process-wide table of live entities.
class SlotTable {
 public:
  struct Slot {
    Entity* entity = nullptr;
    uint32_t generation = 1;
  };
  /// Takes a free slot for an entity; returns its index.
  static uint32_t Acquire(Entity* entity);
  /// Frees a slot and raises its generation.
  static void Release(uint32_t index);
  /// Resolves an index and generation to the live entity, or nullptr.
  static Entity* Resolve(uint32_t index, uint32_t generation) {
    if (index >= s_count) return nullptr;
    const Slot& slot = s_slots[index];
    return slot.generation == generation ? slot.entity : nullptr;
  }
  /// Generation currently held by a slot.
  static uint32_t Generation(uint32_t index) { return s_slots[index].generation; }
  /// Number of live entities.
  static size_t LiveCount();

 private:
  static inline Slot* s_slots = nullptr;
  static inline uint32_t s_count = 0;
  static std::vector<Slot>& Storage();
};

/// Base of scene objects and components: a slot in the slot table and a destroy mark.
class Entity {
 public:
  Entity();
  virtual ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  /// Index of this entity's slot.
  uint32_t SlotIndex() const { return m_slot; }
  /// Generation of this entity's slot.
  uint32_t SlotGeneration() const { return m_generation; }
  /// True once Destroy has queued this entity (it still resolves until the flush).
  bool IsBeingDestroyed() const { return m_beingDestroyed; }
  /// How the entity prints in scripts and logs (a scene object its name, a label its text).
  virtual std::string DisplayText() const = 0;

 protected:
  friend class World;
  bool m_beingDestroyed = false;
  bool m_freeing = false;  ///< set during the flush that frees it

 private:
  uint32_t m_slot;
  uint32_t m_generation;
};

/// Weak handle to an entity of type T: reads as absent once the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {
    if (target) {
      m_index = target->SlotIndex();
      m_generation = target->SlotGeneration();
    }
  }
  Ref(T& target) : Ref(&target) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : m_index(other.RawIndex()), m_generation(other.RawGeneration()) {}

  /// The live target, or nullptr.
  T* Get() const { return static_cast<T*>(SlotTable::Resolve(m_index, m_generation)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  /// The target as a more derived type, or an empty handle when it is not one.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(Get()));
  }
  bool operator==(const Ref& other) const { return m_index == other.m_index && m_generation == other.m_generation; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  void Reset() { m_index = UINT32_MAX; m_generation = 0; }

  uint32_t RawIndex() const { return m_index; }
  uint32_t RawGeneration() const { return m_generation; }

 private:
  uint32_t m_index = UINT32_MAX;
  uint32_t m_generation = 0;
};

}  // namespace veloria
