// Finding bones under an animated object, and the once-only log lines of the animation code.
//
// Rules: a bone is named as clips name it: "" is the animated object itself, a name with '/' is a path of names
// from the animated object, any other name is the first object of that name in depth-first order (the animated
// object first, then its children in child order, each before its own children). Inactive objects count.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veloria {

class SceneObject;

/// The objects under a root by name, made once for a round of lookups.
class BoneIndex {
 public:
  /// Lists the root and everything under it, depth first.
  explicit BoneIndex(SceneObject& root);
  /// The bone a clip names, or nullptr.
  SceneObject* Find(std::string_view bone) const;

 private:
  SceneObject& m_root;
  std::vector<SceneObject*> m_objects;
};

/// Writes a warning the first time this exact text is written, and never again in this process.
void LogOnce(const std::string& text);

}  // namespace veloria
