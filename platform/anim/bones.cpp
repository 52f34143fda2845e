// Bone lookups by name and path under an animated object; once-only warnings.
#include "platform/anim/bones.h"

#include <mutex>
#include <set>

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace veloria {

namespace {
void Collect(SceneObject& o, std::vector<SceneObject*>& out) {
  out.push_back(&o);
  for (const auto& child : o.Children()) Collect(*child, out);
}
}  // namespace

// The list is a snapshot of raw pointers, so an index must not be kept across a change to the
// hierarchy; build a new one after objects are added or removed.
BoneIndex::BoneIndex(SceneObject& root) : m_root(root) { Collect(root, m_objects); }

SceneObject* BoneIndex::Find(std::string_view bone) const {
  if (bone.empty()) return &m_root;
  if (bone.find('/') != std::string_view::npos) return m_root.FindChild(bone);
  for (SceneObject* o : m_objects)
    if (o->name == bone) return o;
  return nullptr;
}

void LogOnce(const std::string& text) {
  static std::mutex lock;
  static std::set<std::string> written;
  {
    const std::lock_guard<std::mutex> guard(lock);
    if (!written.insert(text).second) return;
  }
  // Written after the guard's scope has ended, so the lock covers only the set and is not held
  // during the log call.
  Log::Warning(text);
}

}  // namespace veloria
