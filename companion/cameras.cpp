// Camera switching and the turning decoration of the companion scene.
#include "companion/cameras.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

// Switches the view between four cameras and turns a decoration a little each frame. Enable
// compares each field with the chosen one, enabling the match and disabling the rest; unset fields
// are skipped, so choosing one turns the others off.
void MultiCameraSwitch::Enable(const Ref<Camera>& chosen) {
  for (const Ref<Camera>* camera : {&NormalCamera, &CameraClose, &CameraVeryClose, &CameraFar})
    if (Camera* c = camera->Get()) c->SetEnabled(*camera == chosen);
}

void RotateAnim::OnFrame() {
  // Scaling by the frame time keeps the speed independent of the frame rate: 90 over 0.02 s gives
  // 1.8 degrees.
  const float degrees = speed * float(GetWorld().clock().deltaTime);
  Transform& t = transform();
  // Multiplying on the right turns about the object's own axis; normalizing stops rounding errors
  // from building up.
  t.localRotation = glm::normalize(t.localRotation * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)));
}

VELORIA_REGISTER(MultiCameraSwitch, Behaviour) {
  type.Field("NormalCamera", &MultiCameraSwitch::NormalCamera);
  type.Field("CameraClose", &MultiCameraSwitch::CameraClose);
  type.Field("CameraVeryClose", &MultiCameraSwitch::CameraVeryClose);
  type.Field("CameraFar", &MultiCameraSwitch::CameraFar);
  type.Op("OnNormalCamera", &MultiCameraSwitch::OnNormalCamera);
  type.Op("OnCameraClose", &MultiCameraSwitch::OnCameraClose);
  type.Op("OnCameraVeryClose", &MultiCameraSwitch::OnCameraVeryClose);
  type.Op("OnCameraFar", &MultiCameraSwitch::OnCameraFar);
}

VELORIA_REGISTER(RotateAnim, Behaviour) { type.Field("speed", &RotateAnim::speed); }
