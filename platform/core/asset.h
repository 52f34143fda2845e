// Assets registered by name: item records, recipes, animation controllers and whatever else content builds once
// and the game shares by std::shared_ptr. A script names an asset by its name; a field or parameter of type
// std::shared_ptr<T> (T derived from Asset) prints as the asset's name, `none` when null, and accepts a name.
// Templates are assets in the same sense, reached through TemplateRef (their builders live in TemplateRegistry).
//
// Names are unique per asset type: adding an asset whose dynamic type and name match one already there replaces
// it; assets of different types may share a name (an item and its recipe).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace veloria {

class World;
class SceneObject;

/// Base of every asset shared by name.
class Asset {
 public:
  virtual ~Asset() = default;
  /// The name scripts and content use for this asset.
  std::string name;
};

/// The process-wide table of assets, in the order they were added.
class AssetRegistry {
 public:
  /// Adds an asset (or replaces the one of the same type and name); a null asset is ignored.
  template <class T>
  static void Add(std::shared_ptr<T> asset) {
    static_assert(std::is_base_of_v<Asset, T>, "assets derive from veloria::Asset");
    AddAsset(std::static_pointer_cast<Asset>(std::move(asset)));
  }
  /// The first asset of type T (or derived) with this name, or null.
  template <class T>
  static std::shared_ptr<T> Find(std::string_view name) {
    for (const std::shared_ptr<Asset>& a : All())
      if (a->name == name)
        if (auto t = std::dynamic_pointer_cast<T>(a)) return t;
    return nullptr;
  }
  /// Names of the assets of type T (or derived), sorted, each once.
  template <class T>
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const std::shared_ptr<Asset>& a : All())
      if (std::dynamic_pointer_cast<T>(a)) names.push_back(a->name);
    return SortedUnique(std::move(names));
  }
  /// Every asset in the order added.
  static const std::vector<std::shared_ptr<Asset>>& All();
  /// Removes every asset (tests).
  static void Clear();

 private:
  static void AddAsset(std::shared_ptr<Asset> asset);
  static std::vector<std::string> SortedUnique(std::vector<std::string> names);
};

/// A template named by a field or parameter: holds the name, builds through the world's Instantiate.
class TemplateRef {
 public:
  TemplateRef() = default;
  /// Names a template (not checked here; a script's name is checked when parsed).
  explicit TemplateRef(std::string templateName) : m_name(std::move(templateName)) {}

  /// The template's name ("" when none).
  const std::string& Name() const { return m_name; }
  /// True when a template of this name is registered.
  explicit operator bool() const;
  /// Builds the template in a world; nullptr when none is named or registered.
  SceneObject* Instantiate(World& world, const glm::vec3& position = glm::vec3(0),
                           const glm::quat& rotation = glm::quat(1, 0, 0, 0), SceneObject* parent = nullptr) const;
  bool operator==(const TemplateRef& other) const { return m_name == other.m_name; }

 private:
  std::string m_name;
};

}  // namespace veloria
