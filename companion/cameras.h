// The companion scene's cameras: MultiCameraSwitch lets the player look at the companion from one of four
// distances, and RotateAnim keeps a decoration turning at a steady rate.
#pragma once

#include "platform/core/object.h"
#include "platform/render/camera.h"

/// Chooses one of four cameras; exactly one renders after any of its operations.
class MultiCameraSwitch : public veloria::Behaviour {
 public:
  /// The usual view.
  veloria::Ref<veloria::Camera> NormalCamera;
  /// A closer view.
  veloria::Ref<veloria::Camera> CameraClose;
  /// The closest view.
  veloria::Ref<veloria::Camera> CameraVeryClose;
  /// The farthest view.
  veloria::Ref<veloria::Camera> CameraFar;

  /// Enables NormalCamera alone.
  void OnNormalCamera() { Enable(NormalCamera); }
  /// Enables CameraClose alone.
  void OnCameraClose() { Enable(CameraClose); }
  /// Enables CameraVeryClose alone.
  void OnCameraVeryClose() { Enable(CameraVeryClose); }
  /// Enables CameraFar alone.
  void OnCameraFar() { Enable(CameraFar); }

 private:
  void Enable(const veloria::Ref<veloria::Camera>& chosen);
};

/// Spins its object about its own forward axis.
class RotateAnim : public veloria::Behaviour {
 public:
  /// Degrees per second; negative turns the other way.
  float speed = 1;

  void OnFrame() override;
};
