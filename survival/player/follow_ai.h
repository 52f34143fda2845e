// The companion follower: a character that walks after a target over the navigation mesh and switches its walk
// and idle animations, unless the conversation manager reports that the character is talking.
//
// Rules:
// - Every frame while following is on, the follower turns to face the target (world up as up) and measures the
//   straight distance to it. Farther than `distancestartfollow`, and again within `distancestopfollow`, it sends
//   the agent to the target's position and picks the "walk" or "idle" trigger by the agent's remaining distance
//   against its stopping distance; between the two distances nothing is updated.
// - While the conversation manager's `isTalking` is set, neither trigger is touched; the destination is set
//   regardless. A missing manager counts as not talking; a missing agent, animator or target is skipped quietly.
// - A target straight above or below the follower (or on it) gives no direction to face: the follower keeps its
//   rotation that frame rather than taking a degenerate one.
// - Switching following off stops the agent where it is and, unless the character is talking, sets "idle", so
//   that she does not go on walking on the spot once she arrives.
#pragma once

#include <glm/glm.hpp>

#include "companion/ai_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/nav/nav_components.h"

/// Walks a character after a target transform and switches its walk and idle animations.
class FollowAI : public veloria::Behaviour {
 public:
  /// The follower's navigation agent.
  veloria::Ref<veloria::NavMeshAgent> ai;
  /// The target to follow.
  veloria::Ref<veloria::SceneObject> player;
  /// The follower's animation state machine (triggers "walk" and "idle").
  veloria::Ref<veloria::Animator> aianim;
  /// The conversation manager whose talking flag blocks animation changes.
  veloria::Ref<AIManager> aimanager;
  /// Following is on.
  bool isfollow = false;
  /// Beyond this distance the follower is sent after the target.
  float distancestartfollow = 10;
  /// Within this distance the follower is also updated (and normally idles).
  float distancestopfollow = 5;
  /// The last measured distance to the target.
  float distance = 0;
  /// The last destination given to the agent.
  glm::vec3 dest{0};

  /// Switches following on or off.
  void OnFollow(bool follow);

  void OnFrame() override;

 private:
  void FollowUpdate();
  bool Talking() const;
};
