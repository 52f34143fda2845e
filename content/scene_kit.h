// Small builders the companion scenes share: placed widget objects, labels, buttons bound to operations.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace veloria::scene_kit {

/// A child object placed at a point of its parent (anchor and pivot at that point).
inline SceneObject& Placed(World& world, const std::string& name, SceneObject& parent, glm::vec2 position,
                           glm::vec2 size, glm::vec2 anchor = glm::vec2(0.5f)) {
  SceneObject& o = world.CreateObject(name, &parent);
  o.AddComponent<RectPlacement>().Place(anchor, position, size);
  return o;
}

/// A label on an object, middle-aligned.
inline Label& AddLabel(SceneObject& o, std::string text, float size, TextAlign align = TextAlign::Left,
                       glm::vec4 color = glm::vec4(1)) {
  return o.AddComponent<Label>([&](Label& l) {
    l.text = std::move(text);
    l.fontSize = size;
    l.alignment = align;
    l.verticalAlignment = VerticalAlign::Middle;
    l.color = color;
  });
}

/// A rounded panel image.
inline Image& AddPanel(SceneObject& o, glm::vec4 color, float radius = 12) {
  return o.AddComponent<Image>([&](Image& i) {
    i.color = color;
    i.cornerRadius = radius;
  });
}

/// A button with a caption; the caption's label is returned through `caption` when asked for.
inline Button& AddButton(World& world, SceneObject& parent, const std::string& name, const std::string& text,
                         glm::vec2 position, glm::vec2 size, glm::vec2 anchor = glm::vec2(0.5f),
                         Label** caption = nullptr) {
  SceneObject& o = Placed(world, name, parent, position, size, anchor);
  Button& b = o.AddComponent<Button>();
  SceneObject& face = world.CreateObject(name + "Label", &o);
  face.AddComponent<RectPlacement>().Stretch();
  Label& label = AddLabel(face, text, 19, TextAlign::Center);
  if (caption) *caption = &label;
  return b;
}

/// Calls a member operation of a component when the button is clicked, while the component lives.
template <class T>
void Bind(Button& button, T& target, void (T::*operation)()) {
  Ref<T> ref(target);
  button.onClick.AddListener([ref, operation] {
    if (T* t = ref.Get()) (t->*operation)();
  });
}

}  // namespace veloria::scene_kit
