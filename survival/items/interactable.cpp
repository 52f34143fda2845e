// Finding what the survivor can act on: the first component of an object that implements the interaction.
#include "survival/items/interactable.h"

#include "platform/core/object.h"

IInteractable* FindInteractable(const veloria::SceneObject& object) {
  for (const auto& component : object.Components())
    if (auto* interactable = dynamic_cast<IInteractable*>(component.get())) return interactable;
  return nullptr;
}
