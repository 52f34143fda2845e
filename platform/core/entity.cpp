// The slot table behind Ref<T>.
#include "platform/core/entity.h"

namespace veloria {
namespace {
// Gives each entity a slot index on construction and takes it back on destruction, reusing the
// most recently freed slot first. The table never shrinks. The header resolves handles through
// s_slots and s_count, a copy of the vector's pointer and size.
std::vector<uint32_t>& FreeList() {
  static std::vector<uint32_t> free;
  return free;
}
size_t g_live = 0;
}  // namespace

std::vector<SlotTable::Slot>& SlotTable::Storage() {
  static std::vector<Slot> slots;
  return slots;
}

uint32_t SlotTable::Acquire(Entity* entity) {
  std::vector<Slot>& slots = Storage();
  std::vector<uint32_t>& free = FreeList();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = uint32_t(slots.size());
    slots.push_back(Slot{});
    // push_back may move the storage, which would leave the header's pointer dangling without this
    // refresh.
    s_slots = slots.data();
    s_count = uint32_t(slots.size());
  }
  slots[index].entity = entity;
  ++g_live;
  return index;
}

void SlotTable::Release(uint32_t index) {
  Slot& slot = Storage()[index];
  slot.entity = nullptr;
  if (++slot.generation == 0) slot.generation = 1;  // generation 0 never names a live slot
  FreeList().push_back(index);
  --g_live;
}

size_t SlotTable::LiveCount() { return g_live; }

// m_slot is declared before m_generation, so it is already set when the generation is read.
Entity::Entity() : m_slot(SlotTable::Acquire(this)), m_generation(SlotTable::Generation(m_slot)) {}

Entity::~Entity() { SlotTable::Release(m_slot); }

}  // namespace veloria
