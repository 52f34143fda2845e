// The companion follower's frame step: facing the target, the two distances and the walk and idle triggers.
#include "survival/player/follow_ai.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "platform/core/registry.h"

using namespace veloria;

// Steers a navigation agent after a target and keeps the animator in step with it. OnFollow only
// flips the flag when switching on; the next OnFrame does the turning, measures the distance and
// decides whether FollowUpdate runs. FollowUpdate sets the destination first and consults this
// check before touching the animator, so talking holds back animation but not movement.
bool FollowAI::Talking() const {
  const AIManager* manager = aimanager.Get();
  return manager && manager->isTalking;
}

void FollowAI::OnFollow(bool follow) {
  isfollow = follow;
  if (follow) return;
  if (NavMeshAgent* agent = ai.Get()) agent->ResetPath();
  if (Animator* anim = aianim.Get(); anim && !Talking()) {
    // Clearing the opposite trigger keeps a walk request that was not yet consumed from firing
    // after idle.
    anim->ResetTrigger("walk");
    anim->SetTrigger("idle");
  }
}

void FollowAI::OnFrame() {
  const SceneObject* target = player.Get();
  if (!target) return;
  const glm::vec3 targetPosition = target->transform().Position();
  Transform& self = transform();
  if (isfollow) {
    const glm::vec3 toTarget = targetPosition - self.Position();
    // Height is left out only for this test; LookAt still receives the full position, so the
    // follower may tilt towards a higher or lower target.
    const glm::vec3 across(toTarget.x, 0, toTarget.z);
    // Straight above or below there is no heading to take; the rotation is kept.
    if (glm::dot(across, across) > 1e-8f) self.LookAt(targetPosition, glm::vec3(0, 1, 0));
  }
  distance = glm::distance(targetPosition, self.Position());
  // With the defaults, 12 and 4 both update while 7 leaves the agent heading for its last
  // destination. Keep the start distance at or above the stop distance, or a value between them
  // runs the update twice.
  if (distance > distancestartfollow && isfollow) FollowUpdate();
  if (distance <= distancestopfollow && isfollow) FollowUpdate();
}

void FollowAI::FollowUpdate() {
  const SceneObject* target = player.Get();
  NavMeshAgent* agent = ai.Get();
  if (!target || !agent) return;
  dest = target->transform().Position();
  agent->SetDestination(dest);
  Animator* anim = aianim.Get();
  if (!anim || Talking()) return;
  if (agent->RemainingDistance() <= agent->stoppingDistance) {
    anim->ResetTrigger("walk");
    anim->SetTrigger("idle");
  } else if (agent->RemainingDistance() > agent->stoppingDistance) {
    anim->ResetTrigger("idle");
    anim->SetTrigger("walk");
  }
}

VELORIA_REGISTER(FollowAI, Behaviour) {
  type.Field("ai", &FollowAI::ai);
  type.Field("player", &FollowAI::player);
  type.Field("aianim", &FollowAI::aianim);
  type.Field("aimanager", &FollowAI::aimanager);
  type.Field("isfollow", &FollowAI::isfollow);
  type.Field("distancestartfollow", &FollowAI::distancestartfollow);
  type.Field("distancestopfollow", &FollowAI::distancestopfollow);
  type.Field("distance", &FollowAI::distance);
  type.Field("dest", &FollowAI::dest);
  type.Op("OnFollow", &FollowAI::OnFollow);
}
