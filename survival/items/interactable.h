// Something in the world the survivor can look at and act on.
#pragma once

#include <string>

namespace veloria {
class SceneObject;
}

/// Something the survivor can act on.
class IInteractable {
 public:
  virtual ~IInteractable() = default;
  /// The action's text without its key, such as "Craft".
  virtual std::string GetInteractPrompt() = 0;
  /// Performs the action.
  virtual void OnInteract() = 0;
};

/// The first component on an object that can be acted on, or nullptr.
IInteractable* FindInteractable(const veloria::SceneObject& object);
