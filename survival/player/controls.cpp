// The survivor's control modes, the camera rig, the camera offset toggle, the footstep and swing sounds, and the
// stand-alone rigid-body walker.
#include "survival/player/controls.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "survival/player/bow.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"

using namespace veloria;

namespace {

float FrameTime(const Behaviour& b) { return float(b.GetWorld().clock().deltaTime); }

float Clamp01(float t) { return std::clamp(std::isfinite(t) ? t : 0.f, 0.f, 1.f); }

/// On-screen buttons are shown and hidden by scale and clickability, never deactivated.
void ShowButton(const Ref<Button>& button, bool shown) {
  // Scale and clickability change together, because a button scaled to zero is still active.
  // Showing writes a uniform scale of 1, so any other scale the button had before is lost.
  if (Button* b = button.Get()) {
    b->transform().localScale = glm::vec3(shown ? 1.f : 0.f);
    b->interactable = shown;
  }
}

// The modes call this on every frame, so the object is touched only when its own flag differs. An
// empty reference is skipped, which lets callers pass optional objects.
void SetActive(const Ref<SceneObject>& object, bool active) {
  if (SceneObject* o = object.Get())
    if (o->ActiveSelf() != active) o->SetActive(active);
}

// Same idea as SetActive, for a component: a null pointer is accepted and an unchanged state costs
// no call.
void EnableIfNeeded(Component* component, bool enabled) {
  if (component && component->IsEnabled() != enabled) component->SetEnabled(enabled);
}

// A missing object and an object without a Button both give an empty reference, so callers have
// one case to test.
Ref<Button> FindButton(World& world, const char* name) {
  if (SceneObject* o = world.Find(name))
    if (Button* b = o->GetComponent<Button>()) return Ref<Button>(*b);
  return {};
}

/// A rotation whose forward (+Z) points along `direction` (identity for a zero direction).
glm::quat LookRotation(const glm::vec3& direction, const glm::vec3& up = glm::vec3(0, 1, 0)) {
  const float length = glm::length(direction);
  // Written as a negated comparison so that a NaN length fails it too; dividing by such a length
  // would spread NaN through the rotation.
  if (!(length > 1e-6f) || !std::isfinite(length)) return glm::quat(1, 0, 0, 0);
  const glm::vec3 d = direction / length;
  // A look direction parallel to `up` leaves the sideways axis undefined. For (0, 5, 0), d is (0,
  // 1, 0) and the dot product is 1, so +Z takes over as the up vector.
  const glm::vec3 u = std::abs(glm::dot(d, up)) > 0.9999f ? glm::vec3(0, 0, 1) : up;
  // The left-handed variant is the one that maps +Z onto the direction; it expects a direction of
  // length 1, hence the division above.
  return glm::quatLookAtLH(d, u);
}

/// The normalised linear blend of two rotations, along the shorter way.
glm::quat Nlerp(const glm::quat& from, glm::quat to, float t) {
  // q and -q are the same rotation, but blending toward the one with a negative dot product goes
  // the long way round. After the flip the two are at most a right angle apart as 4D vectors, so
  // the sum below cannot be zero and normalize is defined.
  if (glm::dot(from, to) < 0) to = -to;
  return glm::normalize(from * (1 - t) + to * t);
}

/// A float read from a look axis; a value that is not a number counts as 0, with one warning per axis.
float SafeAxis(World& world, const std::string& axis) {
  const float v = world.input().GetAxis(axis);
  // A NaN added to the camera's running angles would stay there on later frames, since neither the
  // clamp nor the wrap-around removes it. It therefore has to be stopped here, before the sum.
  if (std::isfinite(v)) return v;
  static bool warned = false;
  if (!warned) {
    warned = true;
    Log::Warning("the look axis \"" + axis + "\" read a value that is not a number; it counts as 0");
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Movement
// ---------------------------------------------------------------------------------------------------------------

void Movement::OnStart() {
  // Replaces `anim` only when this object has an Animator; otherwise a reference set beforehand
  // stays in use. The three calls below do nothing while it is empty.
  if (Animator* a = GetComponent<Animator>()) anim = Ref<Animator>(*a);
}

void Movement::CharacterAim(bool aiming) {
  if (Animator* a = anim.Get()) a->SetBool(animStrings.aim, aiming);
}

void Movement::CharacterPullString(bool pull) {
  if (Animator* a = anim.Get()) a->SetBool(animStrings.pull, pull);
}

// A trigger and not a bool, because a shot is a single event: InputSystem calls this once, on the
// frame the fire button goes up, and makes no second call to reset it.
void Movement::CharacterFireArrow() {
  if (Animator* a = anim.Get()) a->SetTrigger(animStrings.fire);
}

// ---------------------------------------------------------------------------------------------------------------
// InputSystem
// ---------------------------------------------------------------------------------------------------------------

Ref<InputSystem> InputSystem::instance;

// Set at creation, ahead of OnStart, so that others can reach it from their own start. A second
// InputSystem would take the first one's place.
void InputSystem::OnCreate() { instance = Ref<InputSystem>(*this); }

// Collects the parts this mode switch works on, hooks up two buttons and reports what it could not
// find. A missing part is not fatal, since the code that uses these references checks them on each
// use.
void InputSystem::OnStart() {
  World& world = GetWorld();
  if (Movement* m = GetComponent<Movement>()) moveScript = Ref<Movement>(*m);
  if (Animator* a = GetComponent<Animator>()) playerAnim = Ref<Animator>(*a);
  if (Camera* cam = Camera::Main(world)) {
    mainCam = Ref<SceneObject>(cam->Object());
    // The camera's parent serves as the pivot whose forward direction RotateToCamView turns the
    // body toward, so the camera must hang under such an object.
    if (SceneObject* parent = cam->Object().Parent()) camCenter = Ref<SceneObject>(*parent);
  }
  AttackButton = FindButton(world, "AttackButton");
  AimButton = FindButton(world, "Aim");
  SprintButton = FindButton(world, "SprintButton");
  CameraButton = FindButton(world, "CameraButton");
  // The leading :: is needed: inside this class the plain names FireA and FireB mean the member
  // references, which hide the marker types. The references keep the objects carrying the markers,
  // because it is the objects that are switched on and off.
  if (::FireA* a = world.FindComponent<::FireA>(true)) FireA = Ref<SceneObject>(a->Object());
  if (::FireB* b = world.FindComponent<::FireB>(true)) FireB = Ref<SceneObject>(b->Object());
  if (LocomotionInput* li = GetComponent<LocomotionInput>()) locomotionInput = Ref<LocomotionInput>(*li);
  if (LocomotionController* lc = GetComponent<LocomotionController>())
    locomotionController = Ref<LocomotionController>(*lc);

  // The listeners hold a reference and not `this`, and look it up on each click, so a button that
  // outlives this object calls nothing.
  Ref<InputSystem> self(*this);
  if (Button* b = AimButton.Get())
    b->onClick.AddListener([self] {
      if (InputSystem* s = self.Get()) s->TaskOnClickAimButton();
    });
  if (Button* b = SprintButton.Get())
    b->onClick.AddListener([self] {
      if (InputSystem* s = self.Get()) s->TaskOnClickSprintButton();
    });

  // Gathers all missing names into one warning, separated by commas, such as "missing Aim, FireB".
  // bowScript is only checked, not looked up, so it has to be assigned from outside.
  std::string missing;
  auto need = [&missing](bool present, const char* name) {
    if (!present) missing += missing.empty() ? name : std::string(", ") + name;
  };
  need(bool(AttackButton), "AttackButton");
  need(bool(AimButton), "Aim");
  need(bool(SprintButton), "SprintButton");
  need(bool(CameraButton), "CameraButton");
  need(bool(FireA), "FireA");
  need(bool(FireB), "FireB");
  need(bool(mainCam), "the main camera");
  need(bool(camCenter), "the main camera's parent");
  need(bool(bowScript), "bowScript");
  need(bool(moveScript), "Movement");
  if (!missing.empty()) Log::Warning("InputSystem on " + Object().name + ": missing " + missing);
}

// Picks one of three modes per frame: aiming, placing a building, or neither. Each mode sets the
// buttons and parts it cares about again every frame, so other code switches modes by changing
// isAiming or isPlacement alone.
void InputSystem::OnFrame() {
  World& world = GetWorld();
  Bow* bow = bowScript.Get();
  const float gold = bow ? bow->bowSettings.GoldArrowCount : 0;
  const float silver = bow ? bow->bowSettings.SilverArrowCount : 0;
  // Counts are floats and one whole arrow is needed, so 0.5 counts as none. Without a bow both
  // counts are 0 and aiming ends. This comes before CharacterAim so that the animator learns of it
  // in the same frame.
  if (gold < 1 && silver < 1) isAiming = false;
  if (Movement* m = moveScript.Get()) m->CharacterAim(isAiming);

  // A survivor who has died stays where she fell: no mode gives her legs back.
  PlayerNeeds* needs = PlayerNeeds::instance.Get();
  // With no PlayerNeeds around she counts as alive.
  const bool dead = needs && needs->isDie;
  LocomotionInput* legs = locomotionInput.Get();

  if (isAiming) {
    // Placement holds back the bow even when aiming is also set: no ray is cast and no shot is
    // read, and the buttons stay as the last frame left them.
    if (isPlacement) return;
    // Must come before the fire button is read, because the shot below takes its target from the
    // ray and hit that this call refreshes.
    Aim();
    if (Animator* a = playerAnim.Get()) a->SetController(LocomotionFemaleBowAim);
    if (bow) bow->EquipBow();
    if (gold > 0 || silver > 0) {
      const Input& in = world.input();
      // Sent every frame as a held state, so it turns false on the very frame of release, just
      // before the fire trigger. It drives her animation only; the string itself is moved by
      // Pull() and Release().
      if (Movement* m = moveScript.Get()) m->CharacterPullString(in.GetButton(input.fire));
      if (in.GetButtonUp(input.fire)) {
        if (Movement* m = moveScript.Get()) m->CharacterFireArrow();
        glm::vec3 targetPoint;
        // The arrow goes to the point under the crosshair, or, when the ray met nothing, to a
        // point 300 units along it. The distance matters for more than direction, since the bow's
        // force grows with the distance to the aim point.
        if (hitDetected) {
          if (bow) bow->DisableArrow();
          targetPoint = hit.point;
        } else {
          targetPoint = ray.origin + ray.direction * 300.f;
        }
        if (bow) bow->Fire(targetPoint);
      }
    }
    // The aim button stays usable here because clicking it again is how she leaves the mode; the
    // attack and camera buttons are hidden.
    ShowButton(AttackButton, false);
    ShowButton(AimButton, true);
    SetActive(FireA, true);
    SetActive(FireB, true);
    ShowButton(CameraButton, false);
    EnableIfNeeded(legs, !dead);
    SetActive(secondary, false);
    return;
  }

  // Placement still needs Aim() for the ray and the crosshair, but holds her in place by switching
  // off her movement input. The aim button is only shrunk; the next ShowButton on it sets its
  // scale again.
  if (isPlacement) {
    Aim();
    if (Button* b = AimButton.Get()) b->transform().localScale = glm::vec3(0);
    EnableIfNeeded(legs, false);
    return;
  }

  // The normal mode. The bow is put away on each such frame, not just on the change, so clearing
  // isAiming is enough to lower it, whoever clears it.
  if (Animator* a = playerAnim.Get()) a->SetController(LocomotionFemaleBow);
  if (bow) {
    bow->UnEquipBow();
    bow->RemoveCrosshair();
    bow->DisableArrow();
    bow->ReleaseString();
  }
  ShowButton(CameraButton, true);
  EquipManager* equip = EquipManager::instance.Get();
  Equip* held = equip ? equip->currentEquip.Get() : nullptr;
  // With a bow in hand the attack button gives way to the aim controls, which appear only when
  // there is an arrow to shoot. Any other tool, or nothing held at all, takes the other branch and
  // gets the attack button.
  if (held && dynamic_cast<EquipToolBow*>(held)) {
    ShowButton(AttackButton, false);
    const bool arrows = SilverArrowCount >= 1;
    ShowButton(AimButton, arrows);
    SetActive(FireA, arrows);
    SetActive(FireB, arrows);
  } else {
    ShowButton(AttackButton, true);
    ShowButton(AimButton, false);
    SetActive(FireA, false);
    SetActive(FireB, false);
  }
  // Her movement input works only when she is neither picking something up nor dead; with no
  // EquipManager she counts as not picking up. Setting it here also restores it after placement.
  EnableIfNeeded(legs, !(equip && equip->isPickup) && !dead);
  SetActive(secondary, true);
}

// Turns the body after the frame step, when Aim() has already refreshed the ray and the crosshair
// these rotations follow. Aiming is tested first, so it wins when both flags are set.
void InputSystem::OnAfterFrame() {
  if (isAiming)
    RotateCharacterSpineBow();
  else if (isPlacement)
    RotateCharacterBuild();
}

// Makes her look at a point on the aiming ray, lookAtPoint units from the camera. Outside aiming
// the weight is set back to 0, as otherwise the last weight of 1 would keep holding her gaze.
void InputSystem::OnInverseKinematics(int /*layer*/) {
  Animator* a = playerAnim.Get();
  if (!a) return;
  if (isAiming) {
    a->SetLookAtWeight(1);
    a->SetLookAtPosition(ray.origin + ray.direction * lookAtPoint);
  } else {
    a->SetLookAtWeight(0);
  }
}

// Casts a ray from the camera along its view and keeps ray, hit and hitDetected for the shot, the
// look target and the spine. Without a main camera it returns early and the values of the last
// call stay.
void InputSystem::Aim() {
  SceneObject* cam = mainCam.Get();
  if (!cam) return;
  ray.origin = cam->transform().Position();
  ray.direction = glm::normalize(cam->transform().Forward());
  // Cleared first so that a miss does not leave the previous hit's point behind.
  hit = RaycastHit{};
  // Only aimLayers can be hit, up to 500 units away; the crosshair sits on the hit point and
  // disappears on a miss.
  hitDetected = Raycast(GetWorld(), ray, 500, &hit, aimLayers);
  if (Bow* bow = bowScript.Get()) {
    if (hitDetected)
      bow->ShowCrosshair(hit.point);
    else
      bow->RemoveCrosshair();
  }
}

// Turns the body about the vertical axis toward a point lookDIstance ahead of the camera pivot, a
// fraction of the way per frame.
void InputSystem::RotateToCamView() {
  SceneObject* pivot = camCenter.Get();
  if (!pivot) return;
  const glm::vec3 lookPoint = pivot->transform().Position() + pivot->transform().Forward() * lookDIstance;
  Transform& body = transform();
  glm::quat wanted = LookRotation(lookPoint - body.Position());
  // Dropping x and z keeps only the turn about Y, so she does not lean when the camera looks up or
  // down. A yaw of 90 with a pitch of 30 degrees has w and y of about 0.683; alone and normalised
  // they become 0.707 each, a pure 90-degree yaw.
  wanted.x = 0;
  wanted.z = 0;
  // With w and y both near zero there is no heading to keep, and normalising would divide by zero.
  if (glm::length(wanted) < 1e-6f) return;
  wanted = glm::normalize(wanted);
  // With a lookSpeed of 5 and a 0.02 s frame this covers a tenth of the remaining turn, so she
  // eases in and slows near the end.
  body.SetRotation(Nlerp(body.Rotation(), wanted, Clamp01(FrameTime(*this) * lookSpeed)));
}

namespace {
// Turns the reference toward CamTarget, then copies the world rotation of HeadreferenceChild onto
// the head. The child is read after the reference has turned, so that one hanging under it passes
// on this frame's direction; its own local rotation can make up for the way the head bone's axes
// lie.
void HeadFollowsReference(InputSystem& s) {
  SceneObject* reference = s.Headreference.Get();
  SceneObject* camTarget = s.CamTarget.Get();
  if (reference && camTarget) reference->transform().LookAt(camTarget->transform().Position());
  SceneObject* head = s.Head.Get();
  SceneObject* child = s.HeadreferenceChild.Get();
  if (head && child) head->transform().SetRotation(child->transform().Rotation());
}
}  // namespace

// Works from the body through hips and spine to the head. Keep that order: turning a parent
// carries its children along, so a bone set earlier than its parent would be moved off its target.
void InputSystem::RotateCharacterSpineBow() {
  RotateToCamView();
  if (SceneObject* h = hips.Get()) {
    Bow* bow = bowScript.Get();
    if (SceneObject* cross = bow ? bow->crossHair.Get() : nullptr) {
      const glm::vec3 c = cross->transform().Position();
      // The crosshair's height is replaced by her own, so aiming up or down does not tilt the
      // hips; the spine takes up the vertical part.
      h->transform().LookAt(glm::vec3(c.x, transform().Position().y, c.z));
    }
  }
  if (SceneObject* s = spine.Get()) {
    s->transform().LookAt(ray.origin + ray.direction * 50.f);
    // The offset comes after LookAt because LookAt overwrites the rotation, and would wipe out an
    // offset applied before it.
    s->transform().Rotate(spineOffsetBow);
  }
  HeadFollowsReference(*this);
}

// Placement turns only the body and the head; hips and spine keep their animated pose.
void InputSystem::RotateCharacterBuild() {
  RotateToCamView();
  HeadFollowsReference(*this);
}

void InputSystem::TaskOnClickAimButton() { ToggleAim(); }

// Entering the mode puts the camera back to its first position, so she does not aim from the
// alternative one. Leaving needs no such step. Without arrows the next OnFrame clears the flag
// again.
void InputSystem::ToggleAim() {
  if (!isAiming) {
    isAiming = true;
    if (ToggleCamera* t = ToggleCamera::instance.Get()) t->ResetCamera();
  } else {
    isAiming = false;
  }
}

void InputSystem::TaskOnClickSprintButton() {
  if (LocomotionController* c = locomotionController.Get()) c->ToggleSprint();
}

// Sets the mode directly, without the camera reset that ToggleAim does.
void InputSystem::EnableAim() { isAiming = true; }
void InputSystem::DisableAim() { isAiming = false; }
void InputSystem::OnPullString() { isPullString = true; }

// This and the next four calls pass straight on to the bow and do nothing without one. They are
// registered as operations below, which keeps string, arrow and sound separate steps that can be
// timed one by one.
void InputSystem::Pull() {
  if (Bow* b = bowScript.Get()) b->PullString();
}
void InputSystem::EnableArrow() {
  if (Bow* b = bowScript.Get()) b->PickArrow();
}
void InputSystem::DisableArrow() {
  if (Bow* b = bowScript.Get()) b->DisableArrow();
}
void InputSystem::Release() {
  if (Bow* b = bowScript.Get()) b->ReleaseString();
}
void InputSystem::PlayPullSound() {
  if (Bow* b = bowScript.Get()) b->PullAudio();
}

// ---------------------------------------------------------------------------------------------------------------
// CameraController
// ---------------------------------------------------------------------------------------------------------------

void CameraController::FindPlayer() {
  // Goes by the "Player" tag; when nothing carries it, the earlier target stays.
  if (SceneObject* p = GetWorld().FindWithTag("Player")) target = Ref<SceneObject>(*p);
}

// Finds the pivot, the survivor and the cameras, then repairs settings that would break the
// calculations done every frame.
void CameraController::OnStart() {
  World& world = GetWorld();
  // The first child is taken as the pivot that the view turns, so the order of children under this
  // object matters.
  if (transform().ChildCount() > 0) center = Ref<SceneObject>(transform().Child(0).Object());
  FindPlayer();
  if (Camera* cam = Camera::Main(world)) {
    mainCam = Ref<Camera>(*cam);
    Camera* ui = cam->Object().GetComponentInChildren<Camera>();
    UICam = Ref<Camera>(ui ? *ui : *cam);
    // The camera's local position at start is its resting place, to which OnFrame brings it back
    // once nothing blocks the view.
    InitialCamPos = cam->transform().localPosition;
  }
  CameraSettings& s = cameraSettings;
  // std::clamp is undefined when its lower limit is above the upper one, so the limits are put in
  // order before OnFrame uses them.
  if (s.MinClampAngle > s.MaxClampAngle) {
    Log::Warning("CameraController on " + Object().name + ": MinClampAngle is above MaxClampAngle; they are swapped");
    std::swap(s.MinClampAngle, s.MaxClampAngle);
  }
  for (float* fov : {&s.originalFieldofView, &s.zoomFieldofView})
    if (!(*fov >= 1 && *fov <= 179)) {
      Log::Warning("CameraController on " + Object().name + ": a field of view of " + std::to_string(*fov) +
                   " degrees is out of range; it is clamped to 1..179");
      *fov = std::isfinite(*fov) ? std::clamp(*fov, 1.f, 179.f) : 60.f;
    }
  for (float* rate : {&s.zoomSpeed, &s.moveSpeed, &s.rotationSpeed})
    if (!(*rate >= 0)) {
      Log::Warning("CameraController on " + Object().name + ": a negative or undefined rate is clamped to 0");
      *rate = 0;
    }
}

// Turns the pivot, zooms, then keeps the view clear of scenery. Without a target it does nothing;
// OnAfterFrame is what looks for a new one.
void CameraController::OnFrame() {
  SceneObject* player = target.Get();
  if (!player) return;
  World& world = GetWorld();
  const float dt = FrameTime(*this);
  CameraSettings& s = cameraSettings;

  // Rotate.
  cameraXrotation += SafeAxis(world, inputSettings.MouseYAxis) * s.MouseY_Sensitivity;
  // The running angle itself is clamped, so mouse travel beyond the limit is not stored up and
  // moving back responds at once.
  cameraXrotation = std::clamp(cameraXrotation, s.MinClampAngle, s.MaxClampAngle);
  cameraYrotation += SafeAxis(world, inputSettings.MouseXAxis) * s.MouseX_Sensitivity;
  // Wraps the angle into 0 to 360: 370 loses one turn and gives 10, while -10 has a floor of -1
  // and gives 350. Without it the value would grow and lose precision.
  cameraYrotation -= std::floor(cameraYrotation / 360.f) * 360.f;
  if (cameraYrotation >= 360.f) cameraYrotation = 0;  // a float rounding up to 360 wraps
  if (SceneObject* pivot = center.Get()) {
    const glm::quat wanted = EulerToQuat(glm::vec3(-cameraXrotation, cameraYrotation, 0));
    Transform& t = pivot->transform();
    // slerp takes the shorter way, so passing from 359 to 0 degrees does not spin the view round.
    // Normalising keeps small rounding errors from building up in a rotation fed back every frame.
    t.localRotation = glm::normalize(glm::slerp(t.localRotation, wanted, Clamp01(s.rotationSpeed * dt)));
  }

  // Zoom.
  InputSystem* inputs = inputSystem.Get();
  const bool zoomed = world.input().GetButton(inputSettings.AimingInput) || (inputs && inputs->isAiming);
  const float wantedFov = zoomed ? s.zoomFieldofView : s.originalFieldofView;
  const float t = Clamp01(s.zoomSpeed * dt);
  // Moves by a share of the remaining difference: from 60 toward 40 with t at 0.1 gives 58, then
  // 56.2.
  if (Camera* cam = mainCam.Get()) cam->fieldOfView += (wantedFov - cam->fieldOfView) * t;
  if (Camera* ui = UICam.Get()) {
    const float from = mainCam ? mainCam.Get()->fieldOfView : ui->fieldOfView;
    ui->fieldOfView = from + (wantedFov - from) * t;
  }

  // Keep scenery from coming between the camera and the survivor.
  Camera* cam = mainCam.Get();
  SceneObject* marker = s.camPosition.Get();
  // Without a marker there is no place to test against, so the camera is left where it is.
  if (!cam || !marker) return;
  const float follow = Clamp01(dt * s.moveSpeed);
  // Starts one unit above her position, so the line does not begin at her feet and catch the
  // ground.
  const glm::vec3 from = player->transform().Position() + player->transform().Up();
  RaycastHit blocked;
  // The line ends at the marker and not at the camera. A camera already pulled in would find its
  // own line clear, move back out and be blocked again, swinging to and fro.
  if (Linecast(world, from, marker->transform().Position(), &blocked, s.camCollisionLayers)) {
    hit = blocked;
    const glm::vec3 p = blocked.point, n = blocked.normal;
    // Stays off the surface along its normal, more so vertically: a wall at x = 5 facing +X gives
    // x = 5.2, while a floor at y = 2 gives y = 2.8.
    const glm::vec3 wanted(p.x + 0.2f * n.x, p.y + 0.8f * n.y, p.z + 0.2f * n.z);
    const glm::vec3 at = cam->transform().Position();
    cam->transform().SetPosition(at + (wanted - at) * follow);
  } else {
    // With a clear line the camera eases back in local space, so its resting place turns and
    // travels with the rig.
    glm::vec3& local = cam->transform().localPosition;
    local += (InitialCamPos - local) * follow;
  }
}

// Moves the whole rig after the frame step, so that it follows where she has moved to in this
// frame. When the target is gone it searches once per frame and starts following on the next.
void CameraController::OnAfterFrame() {
  SceneObject* player = target.Get();
  if (!player) {
    FindPlayer();
    return;
  }
  const float follow = Clamp01(cameraSettings.moveSpeed * FrameTime(*this));
  const glm::vec3 at = transform().Position();
  transform().SetPosition(at + (player->transform().Position() - at) * follow);
}

// ---------------------------------------------------------------------------------------------------------------
// ToggleCamera
// ---------------------------------------------------------------------------------------------------------------

Ref<ToggleCamera> ToggleCamera::instance;

void ToggleCamera::OnCreate() { instance = Ref<ToggleCamera>(*this); }

// Switches the camera between two markers. Local positions are copied, so the markers need the
// same parent as the camera to mark the place where it ends up. The flag flips even if a reference
// is empty.
void ToggleCamera::OnToggleCamera() {
  SceneObject* cam = Cam.Get();
  SceneObject* a = CamPosA.Get();
  SceneObject* b = CamPosB.Get();
  if (!isChangePos) {
    if (cam && b) cam->transform().localPosition = b->transform().localPosition;
    isChangePos = true;
  } else {
    if (cam && a) cam->transform().localPosition = a->transform().localPosition;
    isChangePos = false;
  }
}

// Goes to position A whatever the flag says, so calling it twice does no harm, and the next toggle
// leads to B.
void ToggleCamera::ResetCamera() {
  isChangePos = false;
  SceneObject* cam = Cam.Get();
  SceneObject* a = CamPosA.Get();
  if (cam && a) cam->transform().localPosition = a->transform().localPosition;
}

// ---------------------------------------------------------------------------------------------------------------
// Footsteps and swings
// ---------------------------------------------------------------------------------------------------------------

void FootStepSounds::OnFrame() {
  const Input& in = GetWorld().input();
  h = in.GetAxis("Horizontal");
  v = in.GetAxis("Vertical");
  isWalk = h != 0 || v != 0;
}

namespace {
// An emitter or a clip that is not set means silence, not an error, so each sound can be left out.
void PlayOnce(const Ref<AudioEmitter>& source, const ClipPtr& clip) {
  if (AudioEmitter* e = source.Get())
    if (clip) e->PlayOneShot(clip);
}
}  // namespace

// Silent unless an axis is pressed, so a step called just after the keys are let go makes no
// sound. The swings below have no such condition.
void FootStepSounds::PlayFootSound() {
  if (isWalk) PlayOnce(playerFootAudio, footClip);
}
void FootStepSounds::PlaySwordSoundA() { PlayOnce(playerSwordAudio, swordClipA); }
void FootStepSounds::PlaySwordSoundB() { PlayOnce(playerSwordAudio, swordClipB); }
void FootStepSounds::PlaySwordSoundC() { PlayOnce(playerSwordAudio, swordClipC); }
void FootStepSounds::PlaySwordSoundD() { PlayOnce(playerSwordAudio, swordClipD); }
void FootStepSounds::PlaySwordSoundE() { PlayOnce(playerSwordAudio, swordClipE); }

// Reads the same axes as FootStepSounds::OnFrame and writes the same result into it, so it does
// not matter which of the two runs first. Change the walking test in both places or they will
// disagree.
void FootStep::OnFrame() {
  const Input& in = GetWorld().input();
  h = in.GetAxis("Horizontal");
  v = in.GetAxis("Vertical");
  if (FootStepSounds* s = footStepSounds.Get()) {
    s->h = h;
    s->v = v;
    s->isWalk = h != 0 || v != 0;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// PlayerController
// ---------------------------------------------------------------------------------------------------------------

Ref<PlayerController> PlayerController::instance;

// The body is fetched at creation so that it is there for the first physics step; without one
// Move() does nothing.
void PlayerController::OnCreate() {
  instance = Ref<PlayerController>(*this);
  if (RigidBody* body = GetComponent<RigidBody>()) rig = Ref<RigidBody>(*body);
}

void PlayerController::OnStart() { GetWorld().input().cursor.lockState = CursorLockMode::Locked; }

// The velocity is set in the physics step, in time with the simulation, while the view turns after
// the frame.
void PlayerController::OnPhysicsStep() { Move(); }

void PlayerController::OnAfterFrame() {
  if (canLook) CameraLook();
}

void PlayerController::Move() {
  RigidBody* body = rig.Get();
  if (!body) return;
  const Transform& t = transform();
  glm::vec3 v = (t.Forward() * currentMovementInput.y + t.Right() * currentMovementInput.x) * moveSpeed;
  // Keeps the vertical speed the body already has, so gravity and falls go on; the forward
  // direction's own vertical part is overwritten with it.
  v.y = body->Velocity().y;
  body->SetVelocity(v);
}

// Pitch turns only the camera container and yaw turns the whole body, so Move() follows the view's
// heading without tilting into the ground. mouseDelta counts as movement per frame and is not
// scaled by time. minXLook must not exceed maxXLook, as std::clamp requires.
void PlayerController::CameraLook() {
  camCurXRot = std::clamp(camCurXRot + mouseDelta.y * lookSensitivity, minXLook, maxXLook);
  if (SceneObject* c = cameraContainer.Get()) c->transform().SetLocalEulerAngles(glm::vec3(-camCurXRot, 0, 0));
  transform().Rotate(glm::vec3(0, mouseDelta.x * lookSensitivity, 0));
}

// Casts four short rays downward, 0.2 units ahead, behind, right and left, so she still counts as
// standing when only part of her is over an edge. One hit is enough.
bool PlayerController::isGrounded() {
  const Transform& t = transform();
  const glm::vec3 p = t.Position();
  const glm::vec3 f = t.Forward(), r = t.Right();
  for (const glm::vec3& offset : {f * 0.2f, -f * 0.2f, r * 0.2f, -r * 0.2f}) {
    // Starts 0.01 above her position so that the ray does not begin inside the ground; with a
    // length of 0.1 it reaches 0.09 below her.
    Ray down{p + offset + glm::vec3(0, 0.01f, 0), glm::vec3(0, -1, 0)};
    RaycastHit h;
    if (Raycast(GetWorld(), down, 0.1f, &h, groundLayerMask)) return true;
  }
  return false;
}

// Frees the cursor and stops the view together, so that moving the mouse over a menu does not turn
// her; false brings both back.
void PlayerController::ToggleCursor(bool toggle) {
  GetWorld().input().cursor.lockState = toggle ? CursorLockMode::None : CursorLockMode::Locked;
  canLook = !toggle;
}

// ---------------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------------

VELORIA_RECORD(InputSettings) {
  // These are names given to the input system, not values; InputSystem::OnFrame reads `fire` both
  // as held and as released.
  type.Field("forwardInput", &InputSettings::forwardInput);
  type.Field("strafeInput", &InputSettings::strafeInput);
  type.Field("sprintInput", &InputSettings::sprintInput);
  type.Field("aim", &InputSettings::aim);
  type.Field("fire", &InputSettings::fire);
}

VELORIA_RECORD(AnimationStrings) {
  type.Field("forward", &AnimationStrings::forward);
  type.Field("strafe", &AnimationStrings::strafe);
  type.Field("sprint", &AnimationStrings::sprint);
  // aim and pull are set as bools and fire as a trigger, so the animator's parameters must be of
  // those kinds.
  type.Field("aim", &AnimationStrings::aim);
  type.Field("pull", &AnimationStrings::pull);
  type.Field("fire", &AnimationStrings::fire);
}

VELORIA_REGISTER(Movement, Behaviour) {
  type.Field("anim", &Movement::anim);
  type.Field("animStrings", &Movement::animStrings);
  type.Op("CharacterAim", &Movement::CharacterAim);
  type.Op("CharacterPullString", &Movement::CharacterPullString);
  type.Op("CharacterFireArrow", &Movement::CharacterFireArrow);
}

// The markers have no fields or operations to list; InputSystem::OnStart only looks for the
// objects that carry them.
VELORIA_REGISTER(FireA, Behaviour) {}
VELORIA_REGISTER(FireB, Behaviour) {}

VELORIA_REGISTER(InputSystem, Behaviour) {
  type.Field("moveScript", &InputSystem::moveScript);
  type.Field("input", &InputSystem::input);
  type.Field("lookDIstance", &InputSystem::lookDIstance);
  type.Field("lookSpeed", &InputSystem::lookSpeed);
  type.Field("hit", &InputSystem::hit);
  type.Field("aimLayers", &InputSystem::aimLayers);
  type.Field("ray", &InputSystem::ray);
  type.Field("spine", &InputSystem::spine);
  type.Field("hips", &InputSystem::hips);
  type.Field("spineOffsetBow", &InputSystem::spineOffsetBow);
  type.Field("hipsOffsetBow", &InputSystem::hipsOffsetBow);
  type.Field("lookAtPoint", &InputSystem::lookAtPoint);
  type.Field("camCenter", &InputSystem::camCenter);
  type.Field("mainCam", &InputSystem::mainCam);
  type.Field("bowScript", &InputSystem::bowScript);
  type.Field("isAiming", &InputSystem::isAiming);
  type.Field("isPlacement", &InputSystem::isPlacement);
  type.Field("isPullString", &InputSystem::isPullString);
  type.Field("isFire", &InputSystem::isFire);
  type.Field("GoldArrowCount", &InputSystem::GoldArrowCount);
  type.Field("SilverArrowCount", &InputSystem::SilverArrowCount);
  type.Field("hitDetected", &InputSystem::hitDetected);
  type.Field("playerAnim", &InputSystem::playerAnim);
  type.Field("Head", &InputSystem::Head);
  type.Field("Headreference", &InputSystem::Headreference);
  type.Field("HeadreferenceChild", &InputSystem::HeadreferenceChild);
  type.Field("CamTarget", &InputSystem::CamTarget);
  type.Field("secondary", &InputSystem::secondary);
  type.Field("AttackButton", &InputSystem::AttackButton);
  type.Field("AimButton", &InputSystem::AimButton);
  type.Field("SprintButton", &InputSystem::SprintButton);
  type.Field("CameraButton", &InputSystem::CameraButton);
  type.Field("FireA", &InputSystem::FireA);
  type.Field("FireB", &InputSystem::FireB);
  type.Field("locomotionInput", &InputSystem::locomotionInput);
  type.Field("locomotionController", &InputSystem::locomotionController);
  type.Field("LocomotionFemaleBow", &InputSystem::LocomotionFemaleBow);
  type.Field("LocomotionFemaleBowAim", &InputSystem::LocomotionFemaleBowAim);
  // The steps of the aiming mode are listed as operations so that they can be called by name,
  // outside the per-frame methods.
  type.Op("TaskOnClickAimButton", &InputSystem::TaskOnClickAimButton);
  type.Op("ToggleAim", &InputSystem::ToggleAim);
  type.Op("TaskOnClickSprintButton", &InputSystem::TaskOnClickSprintButton);
  type.Op("EnableAim", &InputSystem::EnableAim);
  type.Op("DisableAim", &InputSystem::DisableAim);
  type.Op("OnPullString", &InputSystem::OnPullString);
  type.Op("Pull", &InputSystem::Pull);
  type.Op("EnableArrow", &InputSystem::EnableArrow);
  type.Op("DisableArrow", &InputSystem::DisableArrow);
  type.Op("Release", &InputSystem::Release);
  type.Op("PlayPullSound", &InputSystem::PlayPullSound);
  type.Op("Aim", &InputSystem::Aim);
  type.Op("RotateToCamView", &InputSystem::RotateToCamView);
  type.Op("RotateCharacterSpineBow", &InputSystem::RotateCharacterSpineBow);
  type.Op("RotateCharacterBuild", &InputSystem::RotateCharacterBuild);
}

VELORIA_RECORD(CameraSettings) {
  type.Field("zoomSpeed", &CameraSettings::zoomSpeed);
  type.Field("moveSpeed", &CameraSettings::moveSpeed);
  type.Field("rotationSpeed", &CameraSettings::rotationSpeed);
  type.Field("originalFieldofView", &CameraSettings::originalFieldofView);
  type.Field("zoomFieldofView", &CameraSettings::zoomFieldofView);
  type.Field("MouseX_Sensitivity", &CameraSettings::MouseX_Sensitivity);
  type.Field("MouseY_Sensitivity", &CameraSettings::MouseY_Sensitivity);
  type.Field("MaxClampAngle", &CameraSettings::MaxClampAngle);
  type.Field("MinClampAngle", &CameraSettings::MinClampAngle);
  type.Field("camPosition", &CameraSettings::camPosition);
  type.Field("camCollisionLayers", &CameraSettings::camCollisionLayers);
}

VELORIA_RECORD(CameraInputSettings) {
  // The first two are axes read through SafeAxis; AimingInput is a button, held to zoom without
  // entering the aiming mode.
  type.Field("MouseXAxis", &CameraInputSettings::MouseXAxis);
  type.Field("MouseYAxis", &CameraInputSettings::MouseYAxis);
  type.Field("AimingInput", &CameraInputSettings::AimingInput);
}

VELORIA_REGISTER(CameraController, Behaviour) {
  type.Field("cameraSettings", &CameraController::cameraSettings);
  type.Field("inputSettings", &CameraController::inputSettings);
  // OnStart overwrites center, target and the cameras with what it finds, so a value given
  // beforehand lasts only where the lookup fails.
  type.Field("center", &CameraController::center);
  type.Field("target", &CameraController::target);
  type.Field("mainCam", &CameraController::mainCam);
  type.Field("UICam", &CameraController::UICam);
  type.Field("cameraXrotation", &CameraController::cameraXrotation);
  type.Field("cameraYrotation", &CameraController::cameraYrotation);
  type.Field("InitialCamPos", &CameraController::InitialCamPos);
  type.Field("hit", &CameraController::hit);
  type.Field("inputSystem", &CameraController::inputSystem);
  type.Op("FindPlayer", &CameraController::FindPlayer);
}

VELORIA_REGISTER(ToggleCamera, Behaviour) {
  type.Field("isChangePos", &ToggleCamera::isChangePos);
  type.Field("Cam", &ToggleCamera::Cam);
  type.Field("CamPosA", &ToggleCamera::CamPosA);
  type.Field("CamPosB", &ToggleCamera::CamPosB);
  type.Op("OnToggleCamera", &ToggleCamera::OnToggleCamera);
  type.Op("ResetCamera", &ToggleCamera::ResetCamera);
}

VELORIA_REGISTER(FootStepSounds, Behaviour) {
  type.Field("playerFootAudio", &FootStepSounds::playerFootAudio);
  type.Field("playerSwordAudio", &FootStepSounds::playerSwordAudio);
  type.Field("footClip", &FootStepSounds::footClip);
  type.Field("swordClipA", &FootStepSounds::swordClipA);
  type.Field("swordClipB", &FootStepSounds::swordClipB);
  type.Field("swordClipC", &FootStepSounds::swordClipC);
  type.Field("swordClipD", &FootStepSounds::swordClipD);
  type.Field("swordClipE", &FootStepSounds::swordClipE);
  type.Field("isWalk", &FootStepSounds::isWalk);
  // h, v and isWalk are worked out afresh every frame, so values set from outside do not last.
  type.Field("h", &FootStepSounds::h);
  type.Field("v", &FootStepSounds::v);
  type.Op("PlayFootSound", &FootStepSounds::PlayFootSound);
  type.Op("PlaySwordSoundA", &FootStepSounds::PlaySwordSoundA);
  type.Op("PlaySwordSoundB", &FootStepSounds::PlaySwordSoundB);
  type.Op("PlaySwordSoundC", &FootStepSounds::PlaySwordSoundC);
  type.Op("PlaySwordSoundD", &FootStepSounds::PlaySwordSoundD);
  type.Op("PlaySwordSoundE", &FootStepSounds::PlaySwordSoundE);
}

VELORIA_REGISTER(FootStep, Behaviour) {
  type.Field("footStepSounds", &FootStep::footStepSounds);
  type.Field("h", &FootStep::h);
  type.Field("v", &FootStep::v);
}

VELORIA_REGISTER(PlayerController, Behaviour) {
  type.Field("moveSpeed", &PlayerController::moveSpeed);
  // This and mouseDelta are only read by the code above; whatever handles input has to fill them
  // in.
  type.Field("currentMovementInput", &PlayerController::currentMovementInput);
  type.Field("jumpForce", &PlayerController::jumpForce);
  type.Field("groundLayerMask", &PlayerController::groundLayerMask);
  type.Field("cameraContainer", &PlayerController::cameraContainer);
  type.Field("minXLook", &PlayerController::minXLook);
  type.Field("maxXLook", &PlayerController::maxXLook);
  type.Field("camCurXRot", &PlayerController::camCurXRot);
  type.Field("lookSensitivity", &PlayerController::lookSensitivity);
  type.Field("mouseDelta", &PlayerController::mouseDelta);
  type.Field("canLook", &PlayerController::canLook);
  type.Field("rig", &PlayerController::rig);
  type.Op("Move", &PlayerController::Move);
  type.Op("CameraLook", &PlayerController::CameraLook);
  type.Op("isGrounded", &PlayerController::isGrounded);
  type.Op("ToggleCursor", &PlayerController::ToggleCursor);
}
