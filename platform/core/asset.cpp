// The asset table and template references.
#include "platform/core/asset.h"

#include <algorithm>
#include <typeinfo>

#include "platform/core/world.h"

namespace veloria {

namespace {
// Keeps one process-wide list of shared assets, created on first use, and builds named templates
// through a world. The header's lookups walk this list front to back, so when several assets of
// matching type share a name, the one added first is found.
std::vector<std::shared_ptr<Asset>>& Assets() {
  static std::vector<std::shared_ptr<Asset>> assets;
  return assets;
}
}  // namespace

const std::vector<std::shared_ptr<Asset>>& AssetRegistry::All() { return Assets(); }

void AssetRegistry::Clear() { Assets().clear(); }

void AssetRegistry::AddAsset(std::shared_ptr<Asset> asset) {
  if (!asset) return;
  const Asset& added = *asset;
  for (std::shared_ptr<Asset>& a : Assets()) {
    const Asset& existing = *a;
    if (existing.name == added.name && typeid(existing) == typeid(added)) {
      // Overwriting in place keeps the asset's position in the list; code already holding the old
      // shared_ptr keeps the old object.
      a = std::move(asset);
      return;
    }
  }
  Assets().push_back(std::move(asset));
}

std::vector<std::string> AssetRegistry::SortedUnique(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  // std::unique drops only neighbouring repeats, so the sort must come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

TemplateRef::operator bool() const { return !m_name.empty() && TemplateRegistry::Find(m_name); }

SceneObject* TemplateRef::Instantiate(World& world, const glm::vec3& position, const glm::quat& rotation,
                                      SceneObject* parent) const {
  if (!*this) return nullptr;
  return world.Instantiate(m_name, position, rotation, parent);
}

}  // namespace veloria
