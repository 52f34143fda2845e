// A headless world with the animation system, a small rig of named bones, hooks that record their calls, clips
// that hold one pose, and a log catcher.
#pragma once

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/clip_builder.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace anim_test {

using namespace veloria;

/// Records the clip events it hears, in order, and runs a look-at when asked.
class Recorder : public Behaviour {
 public:
  std::vector<std::string> calls;
  float lookAtWeight = 0;
  glm::vec3 lookAtPosition{0};
  std::vector<int> ikLayers;

  void Mark(const std::string& what) { calls.push_back(what); }
  void OnInverseKinematics(int layer) override {
    ikLayers.push_back(layer);
    if (Animator* a = GetComponent<Animator>()) {
      a->SetLookAtWeight(lookAtWeight);
      a->SetLookAtPosition(lookAtPosition);
    }
  }
  int Count(const std::string& what) const { return int(std::count(calls.begin(), calls.end(), what)); }
};

/// Collects log lines while it lives.
class LogCatcher {
 public:
  LogCatcher() {
    Log::SetEchoToStderr(false);
    m_sub = Log::Subscribe([this](const LogEntry& e) { lines.push_back(e.text); });
  }
  ~LogCatcher() { Log::Unsubscribe(m_sub); }
  /// How many lines contain the text.
  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;

 private:
  LogSubscription m_sub;
};

/// A clip that holds each listed bone at one local position and Euler rotation.
inline std::shared_ptr<AnimationClip> Pose(const std::string& name, float length,
                                           const std::vector<std::pair<std::string, glm::vec3>>& positions,
                                           const BoneAngles& angles = {}) {
  ClipBuilder b(name, length, ClipWrap::Loop);
  for (const auto& [bone, p] : positions) b.Move(bone, 0, p);
  b.Key(0, angles);
  return b.Build();
}

/// Angle between two rotations, degrees.
inline float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2 * std::acos(std::clamp(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 0.f, 1.f)));
}

/// A world whose rig is Root > Hips > Spine > Chest > Neck > Head, Chest > RightArm, Hips > LeftLeg.
class AnimWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    world.Services().animation = &system;
    world.AddSystem(&system);
    root = &world.CreateObject("Rig");
    auto bone = [&](const char* name, SceneObject* parent, glm::vec3 at) {
      SceneObject& o = world.CreateObject(name, parent);
      o.transform().localPosition = at;
      return &o;
    };
    hips = bone("Hips", root, {0, 1, 0});
    spine = bone("Spine", hips, {0, 0.1f, 0});
    chest = bone("Chest", spine, {0, 0.2f, 0});
    neck = bone("Neck", chest, {0, 0.2f, 0});
    head = bone("Head", neck, {0, 0.1f, 0});
    arm = bone("RightArm", chest, {0.2f, 0.15f, 0});
    leg = bone("LeftLeg", hips, {-0.1f, -0.05f, 0});
    recorder = &root->AddComponent<Recorder>();
    animator = &root->AddComponent<Animator>();
  }
  /// Runs frames of dt seconds.
  void Run(int frames, double dt) {
    for (int i = 0; i < frames; ++i) world.Step(dt);
  }

  AnimationSystem system;
  World world;
  SceneObject *root = nullptr, *hips = nullptr, *spine = nullptr, *chest = nullptr, *neck = nullptr, *head = nullptr,
              *arm = nullptr, *leg = nullptr;
  Recorder* recorder = nullptr;
  Animator* animator = nullptr;
};

}  // namespace anim_test
