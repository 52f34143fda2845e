// The survivor's control layer: the control modes (normal, aiming the bow, placing a building) with the on-screen
// controls that match what she holds, the body, spine and head turned toward the view, the animator parameters
// of the bow, the orbiting camera rig with its zoom and wall pull-in, the two-position camera offset, the
// footstep and swing sound hooks, and a stand-alone rigid-body walker with mouse look.
#pragma once

#include <memory>
#include <string>

#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"

class Bow;

/// Axis and button names of the survivor's controls.
struct InputSettings {
  std::string forwardInput = "Vertical";
  std::string strafeInput = "Horizontal";
  std::string sprintInput = "Sprint";
  std::string aim = "Fire2";
  /// Held: pulls the string; released: shoots.
  std::string fire = "Fire1";
};

/// Parameter names of the survivor's animator.
struct AnimationStrings {
  std::string forward = "forward";
  std::string strafe = "strafe";
  std::string sprint = "sprint";
  std::string aim = "aim";
  std::string pull = "pullString";
  std::string fire = "fire";
};

/// Writes the bow's aim, string-pull and fire parameters of the survivor's animator.
class Movement : public veloria::Behaviour {
 public:
  /// The animator on the same object, found at scene start.
  veloria::Ref<veloria::Animator> anim;
  AnimationStrings animStrings;

  /// Sets the bool `animStrings.aim`.
  void CharacterAim(bool aiming);
  /// Sets the bool `animStrings.pull`.
  void CharacterPullString(bool pull);
  /// Sets the trigger `animStrings.fire`.
  void CharacterFireArrow();

  void OnStart() override;
};

/// Marks the first of the two on-screen fire controls.
class FireA : public veloria::Behaviour {};
/// Marks the second of the two on-screen fire controls.
class FireB : public veloria::Behaviour {};

/// The survivor's control modes and on-screen controls; turns her toward the view and aims the bow.
class InputSystem : public veloria::Behaviour {
 public:
  /// The one in the scene.
  static veloria::Ref<InputSystem> instance;

  veloria::Ref<Movement> moveScript;
  InputSettings input;
  /// Distance in front of the camera pivot of the point the body turns toward.
  float lookDIstance = 5;
  /// Body-turn rate, per second.
  float lookSpeed = 5;
  /// The aim probe's last hit and ray.
  veloria::RaycastHit hit;
  veloria::LayerMask aimLayers;
  veloria::Ray ray;
  veloria::Ref<veloria::SceneObject> spine, hips;
  /// Extra local rotation of the spine after it turns toward the aim, Euler degrees.
  glm::vec3 spineOffsetBow{0};
  glm::vec3 hipsOffsetBow{0};
  /// Distance along the aim ray of the head's look-at target.
  float lookAtPoint = 2.8f;
  /// The main camera's parent and the main camera, found at scene start.
  veloria::Ref<veloria::SceneObject> camCenter, mainCam;
  veloria::Ref<Bow> bowScript;
  bool isAiming = false;
  bool isPlacement = false;
  bool isPullString = false;
  bool isFire = false;
  /// Copies of the bow's arrow counts, written by the bow every frame.
  float GoldArrowCount = 0, SilverArrowCount = 0;
  bool hitDetected = false;
  veloria::Ref<veloria::Animator> playerAnim;
  veloria::Ref<veloria::SceneObject> Head, Headreference, HeadreferenceChild, CamTarget;
  /// Shown in normal and placement mode, hidden while aiming.
  veloria::Ref<veloria::SceneObject> secondary;
  veloria::Ref<veloria::Button> AttackButton, AimButton, SprintButton, CameraButton;
  veloria::Ref<veloria::SceneObject> FireA, FireB;
  veloria::Ref<veloria::LocomotionInput> locomotionInput;
  veloria::Ref<veloria::LocomotionController> locomotionController;
  /// The survivor's controller asset outside and inside aim mode.
  std::shared_ptr<veloria::AnimatorController> LocomotionFemaleBow, LocomotionFemaleBowAim;

  void TaskOnClickAimButton();
  /// Enters aim mode (camera back to offset A) or leaves it.
  void ToggleAim();
  /// Flips sprinting on and off.
  void TaskOnClickSprintButton();
  /// Animation hooks.
  void EnableAim();
  void DisableAim();
  void OnPullString();
  void Pull();
  void EnableArrow();
  void DisableArrow();
  void Release();
  void PlayPullSound();
  /// The aim probe: a ray along the main camera's view, which places the crosshair.
  void Aim();
  /// Turns the survivor toward the point in front of the camera pivot.
  void RotateToCamView();
  void RotateCharacterSpineBow();
  void RotateCharacterBuild();

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnAfterFrame() override;
  void OnInverseKinematics(int layer) override;
};

/// Tuning of the camera rig.
struct CameraSettings {
  float zoomSpeed = 5;
  float moveSpeed = 5;
  float rotationSpeed = 5;
  float originalFieldofView = 70;
  float zoomFieldofView = 20;
  float MouseX_Sensitivity = 5;
  float MouseY_Sensitivity = 5;
  float MaxClampAngle = 90;
  float MinClampAngle = -30;
  /// Where the camera wants to be; the end of the obstruction test.
  veloria::Ref<veloria::SceneObject> camPosition;
  veloria::LayerMask camCollisionLayers;
};

/// Axis and button names of the camera rig.
struct CameraInputSettings {
  std::string MouseXAxis = "Mouse X";
  std::string MouseYAxis = "Mouse Y";
  std::string AimingInput = "Fire2";
};

/// The camera rig: an orbiting pivot, zoom while aiming, pull-in when scenery blocks the view, smoothed follow.
class CameraController : public veloria::Behaviour {
 public:
  CameraSettings cameraSettings;
  CameraInputSettings inputSettings;
  /// The pivot (the rig's first child) and the survivor.
  veloria::Ref<veloria::SceneObject> center, target;
  veloria::Ref<veloria::Camera> mainCam, UICam;
  float cameraXrotation = 0, cameraYrotation = 0;
  glm::vec3 InitialCamPos{0};
  veloria::RaycastHit hit;
  veloria::Ref<InputSystem> inputSystem;

  /// Finds the object tagged "Player".
  void FindPlayer();

  void OnStart() override;
  void OnFrame() override;
  void OnAfterFrame() override;
};

/// Moves the camera between two offsets.
class ToggleCamera : public veloria::Behaviour {
 public:
  /// The one in the scene.
  static veloria::Ref<ToggleCamera> instance;

  bool isChangePos = false;
  /// The transform that is moved, and the two offsets (their local positions).
  veloria::Ref<veloria::SceneObject> Cam, CamPosA, CamPosB;

  /// Switches to the other offset.
  void OnToggleCamera();
  /// Back to offset A.
  void ResetCamera();

  void OnCreate() override;
};

/// Plays the survivor's footsteps and sword swings when her clips call for them.
class FootStepSounds : public veloria::Behaviour {
 public:
  veloria::Ref<veloria::AudioEmitter> playerFootAudio, playerSwordAudio;
  veloria::ClipPtr footClip, swordClipA, swordClipB, swordClipC, swordClipD, swordClipE;
  /// Whether either move axis is away from 0.
  bool isWalk = false;
  float h = 0, v = 0;

  /// Animation hooks.
  void PlayFootSound();
  void PlaySwordSoundA();
  void PlaySwordSoundB();
  void PlaySwordSoundC();
  void PlaySwordSoundD();
  void PlaySwordSoundE();

  void OnFrame() override;
};

/// Writes the walking flag of a FootStepSounds elsewhere.
class FootStep : public veloria::Behaviour {
 public:
  veloria::Ref<FootStepSounds> footStepSounds;
  float h = 0, v = 0;

  void OnFrame() override;
};

/// A stand-alone rigid-body walker with mouse look and a four-ray ground probe.
class PlayerController : public veloria::Behaviour {
 public:
  /// The one in the scene.
  static veloria::Ref<PlayerController> instance;

  float moveSpeed = 5;
  /// x strafe, y forward, each -1..1.
  glm::vec2 currentMovementInput{0};
  float jumpForce = 0;
  veloria::LayerMask groundLayerMask;
  /// The pitch joint of the view.
  veloria::Ref<veloria::SceneObject> cameraContainer;
  float minXLook = -85, maxXLook = 85;
  float camCurXRot = 0;
  float lookSensitivity = 0.1f;
  glm::vec2 mouseDelta{0};
  bool canLook = true;
  veloria::Ref<veloria::RigidBody> rig;

  /// Sets the body's horizontal velocity from the movement input.
  void Move();
  /// Pitches the view and turns the body by the look delta.
  void CameraLook();
  /// Whether one of four short rays around the body meets the ground.
  bool isGrounded();
  /// Frees the pointer (true) or locks it to the view (false).
  void ToggleCursor(bool toggle);

  void OnCreate() override;
  void OnStart() override;
  void OnPhysicsStep() override;
  void OnAfterFrame() override;
};
