// Controller assets played on a small rig: cross-fades, events once per pass, reassignment, layers and masks,
// blend trees, state info, the look-at pass, and bad input.
#include "tests/platform/anim/anim_fixture.h"

namespace anim_test {

// Builds controller assets in code, assigns them to the fixture's animator and steps the world,
// then reads bone transforms, state info and the recorder's calls. Registering Mark is what lets a
// clip event find the recorder by name, so the event tests depend on it. Poses hold still, so a
// bone's position or angle shows directly how much weight each clip got. The helper functions
// return a fresh asset per call, which matters because assigning the same asset again behaves
// differently from assigning another one.
VELORIA_REGISTER(Recorder, Behaviour) { type.Op("Mark", &Recorder::Mark); }

namespace {

using Mode = AnimatorCondition::Mode;

// The third field is the argument handed to the hook, so the recorder's list shows which event
// fired and in what order.
ClipEvent Mark(double time, const char* what) { return ClipEvent{time, "Mark", Value(what)}; }

// One layer with states A and B holding the hips at x = 0 and x = 1, and A -> B on the trigger "go".
std::shared_ptr<AnimatorController> TwoPoses(float fadeSeconds, const char* name = "two_poses") {
  auto c = std::make_shared<AnimatorController>();
  c->name = name;
  c->AddParameter("go", ParameterType::Trigger);
  AnimatorLayer& base = c->AddLayer("Base");
  base.states.push_back({"A", 1, true, 1, {}, {Pose("hold_a", 1, {{"Hips", {0, 1, 0}}}), nullptr}});
  base.states.push_back({"B", 1, true, 1, {}, {Pose("hold_b", 1, {{"Hips", {1, 1, 0}}}), nullptr}});
  // The empty exit time lets the trigger start the fade at any point of A. The last field is the
  // fade's length in seconds.
  base.transitions.push_back({"A", "B", {{"go", Mode::If, 0}}, std::nullopt, fadeSeconds});
  return c;
}

TEST_F(AnimWorld, CrossFadeWeightsGoLinearlyFromSourceToTarget) {
  animator->SetController(TwoPoses(0.5f));
  Run(2, 0.1);
  EXPECT_NEAR(hips->transform().localPosition.x, 0, 1e-5f);
  animator->SetTrigger("go");
  for (int frame = 1; frame <= 5; ++frame) {
    world.Step(0.1);
    // The fade starts in the very step that sees the trigger and takes that step's whole time: 0.1
    // s of a 0.5 s fade is 0.2. With the hips at x = 0 in A and x = 1 in B, x equals the target's
    // weight, 0.6 on frame 3.
    const float progress = float(frame) * 0.2f;
    EXPECT_NEAR(hips->transform().localPosition.x, progress, 1e-4f) << "frame " << frame;
    if (frame < 5) {
      EXPECT_TRUE(animator->IsInTransition(0));
      EXPECT_NEAR(animator->TransitionProgress(0), progress, 1e-4f);
      EXPECT_EQ(animator->CurrentState(), "A") << "the source stays current while it fades";
      EXPECT_EQ(animator->GetNextStateInfo(0).name, "B");
    }
  }
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_EQ(animator->CurrentState(), "B");
  EXPECT_NEAR(animator->NormalizedTime(), 0.5, 1e-6) << "the target played from its start during the fade";
  EXPECT_FALSE(animator->GetBool("go")) << "the transition consumed its trigger";
}

// A looping state of 1 s whose clip marks its head (0), middle (0.5) and tail (1).
std::shared_ptr<AnimatorController> MarkedLoop() {
  auto clip = Pose("marked", 1, {{"Hips", {0, 1, 0}}});
  // Tail and head fall on the same instant of a loop, the end of one pass and the start of the
  // next, so they test both the order and the count at the seam.
  clip->events = {Mark(0, "head"), Mark(0.5, "mid"), Mark(1, "tail")};
  auto c = std::make_shared<AnimatorController>();
  c->name = "marked_loop";
  c->AddLayer("Base").states.push_back({"Loop", 1, true, 1, {}, {clip, nullptr}});
  return c;
}

TEST_F(AnimWorld, EventsFireOncePerPassAcrossLoops) {
  animator->SetController(MarkedLoop());
  // A step of 0.125 is exact in binary, so the frames land precisely on 0.5, 1 and 2.5. The last
  // mid, at 2.5, shows that an event on a frame's end time fires in that frame.
  Run(20, 0.125);  // 2.5 passes
  const std::vector<std::string> expected = {"head", "mid", "tail", "head", "mid", "tail", "head", "mid"};
  EXPECT_EQ(recorder->calls, expected);
}

TEST_F(AnimWorld, AnEventAtTheVeryEndOfAClipFiresOnce) {
  // 1.3 s as a float is a hair shorter than the event's 1.3 in double precision.
  auto clip = Pose("end_marked", 1.3f, {{"Hips", {0, 1, 0}}});
  clip->events = {Mark(1.3, "end")};
  auto c = std::make_shared<AnimatorController>();
  c->name = "end_marked_once";
  // The state says 1 s, but a clip's own length takes precedence, so this one ends at 1.3 s. The
  // two seconds run below go well past that end, where the held state must not fire the event
  // again.
  c->AddLayer("Base").states.push_back({"Once", 1, false, 1, {}, {clip, nullptr}});
  animator->SetController(c);
  Run(120, 1.0 / 60);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"end"}));
}

TEST_F(AnimWorld, AFrameThatSpansTheLoopFiresTailAndHeadOnceEach) {
  animator->SetController(MarkedLoop());
  Run(7, 0.125);  // 0.875
  // Cleared so that the next check sees only the events of the one step that crosses the loop.
  recorder->calls.clear();
  world.Step(0.25);  // 0.875 -> 1.125
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"tail", "head"}));
  recorder->calls.clear();
  world.Step(2.0);  // 1.125 -> 3.125: two whole passes in one frame
  // The step crosses mid at 1.5, tail and head at 2, mid at 2.5, then tail and head at 3. The mid
  // at 3.5 lies outside it.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"mid", "tail", "head", "mid", "tail", "head"}));
}

TEST_F(AnimWorld, DuringAFadeTheOutgoingStateFiresUntilItEndsAndTheIncomingFromItsStart) {
  std::shared_ptr<AnimatorController> c = TwoPoses(0.5f, "marked_fade");
  // These events belong to the states, not to their clips as in the looping test; both kinds reach
  // the recorder.
  c->layers[0].states[0].events = {Mark(0.5, "a")};
  c->layers[0].states[1].events = {Mark(0.25, "b")};
  animator->SetController(c);
  Run(3, 0.125);  // A at 0.375
  animator->SetTrigger("go");
  Run(4, 0.125);  // the fade: A 0.375 -> 0.875 crosses 0.5, B 0 -> 0.5 crosses 0.25
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(animator->CurrentState(), "B");
  // B goes from 0.5 to 1.5 and fires at 1.25. An outgoing state that kept running after its fade
  // would add another a here.
  Run(8, 0.125);  // A would have passed 0.5 again; B passes 1.25
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"a", "b", "b"}));
}

// Two assets that share the state "Walk" and the float "speed"; only the second declares the bool "aim".
std::shared_ptr<AnimatorController> Locomotion(const char* name, bool aiming) {
  auto c = std::make_shared<AnimatorController>();
  c->name = name;
  c->AddParameter("speed", ParameterType::Float);
  // The third argument is the default value: aim starts as true, which a test can tell apart from
  // a false set earlier.
  if (aiming) c->AddParameter("aim", ParameterType::Bool, 1);
  AnimatorLayer& base = c->AddLayer("Base");
  base.states.push_back({"Idle", 1, true, 1, {}, {Pose("idle_pose", 1, {{"Hips", {0, 1, 0}}}), nullptr}});
  base.states.push_back({"Walk", 2, true, 1, {}, {Pose("walk_pose", 2, {{"Hips", {0, 1, 1}}}), nullptr}});
  base.transitions.push_back({"Idle", "Walk", {{"speed", Mode::Greater, 0.1f}}});
  if (aiming) base.defaultState = "Walk";
  return c;
}

TEST_F(AnimWorld, TheSameControllerAssignedEveryFrameKeepsItsStateAndTime) {
  const auto walking = Locomotion("walking", false);
  animator->SetController(walking);
  // Set after the controller, because the parameter has to be declared by the assigned asset; a
  // name it lacks is logged instead.
  animator->SetFloat("speed", 2);
  double last = -1;
  for (int frame = 0; frame < 30; ++frame) {
    animator->SetController(walking);
    world.Step(0.05);
    EXPECT_EQ(animator->CurrentState(), "Walk");
    EXPECT_GT(animator->NormalizedTime(), last) << "frame " << frame << ": time went on, nothing restarted";
    last = animator->NormalizedTime();
  }
  // The full 30 * 0.05 s over a 2 s clip gives 0.75, so the first step already counted as Walk
  // rather than Idle.
  EXPECT_NEAR(last, 30 * 0.05 / 2, 1e-9);
  EXPECT_EQ(animator->GetFloat("speed"), 2);
}

TEST_F(AnimWorld, AnotherControllerSwitchesKeepingSharedStateAndParameters) {
  // Made before the calls under test, since it hears only lines logged while it lives.
  LogCatcher log;
  const auto walking = Locomotion("walking_a", false), aiming = Locomotion("aiming_a", true);
  animator->SetController(walking);
  animator->SetFloat("speed", 2);
  animator->SetBool("aim", false);  // not one of walking_a's parameters
  EXPECT_EQ(log.Count("controller walking_a has no parameter aim"), 1);
  Run(10, 0.1);  // Walk since the first frame: 1 s of 2
  ASSERT_EQ(animator->CurrentState(), "Walk");
  const double before = animator->NormalizedTime();

  animator->SetController(aiming);
  EXPECT_EQ(animator->CurrentState(), "Walk") << "the state of the same name goes on";
  // Walk is also the new asset's default state, so the name alone would not tell going on from
  // starting over. The time does: 1 s of 2 gives 0.5, where a restart would give 0.
  EXPECT_DOUBLE_EQ(animator->NormalizedTime(), before);
  EXPECT_EQ(animator->GetFloat("speed"), 2) << "declared by both: kept";
  // The false set earlier, while the asset did not declare aim, was not kept for later.
  EXPECT_TRUE(animator->GetBool("aim")) << "new: starts at the asset's default";

  auto other = std::make_shared<AnimatorController>();
  other->name = "crouching_a";
  other->AddLayer("Base").states.push_back({"Crouch", 1, true, 1, {}, {Pose("crouch", 1, {{"Hips", {0, 0.6f, 0}}}), nullptr}});
  animator->SetController(other);
  EXPECT_EQ(animator->CurrentState(), "Crouch") << "no state of that name: the default state";
  EXPECT_EQ(animator->NormalizedTime(), 0);
  EXPECT_FALSE(animator->HasParameter("speed"));
  world.Step(0.1);
  EXPECT_NEAR(hips->transform().localPosition.y, 0.6f, 1e-5f) << "the new asset's clips are bound and played";
}

// Base layer: every bone turned 10 degrees about X. Upper layer: spine, arm and leg turned 80 degrees about Y,
// masked to the spine and the arm.
std::shared_ptr<AnimatorController> Layered(float upperWeight) {
  auto c = std::make_shared<AnimatorController>();
  c->name = "layered";
  const BoneAngles base = {{"Hips", {10, 0, 0}}, {"Spine", {10, 0, 0}}, {"RightArm", {10, 0, 0}}, {"LeftLeg", {10, 0, 0}}};
  c->AddLayer("Base").states.push_back({"Walk", 1, true, 1, {}, {Pose("walk_all", 1, {}, base), nullptr}});
  AnimatorLayer& upper = c->AddLayer("Upper", upperWeight);
  upper.mask = {"Spine", "RightArm"};
  // The leg is animated here although the mask leaves it out, so a mask that was ignored would
  // turn it visibly.
  const BoneAngles aim = {{"Spine", {0, 80, 0}}, {"RightArm", {0, 80, 0}}, {"LeftLeg", {0, 80, 0}}};
  upper.states.push_back({"Aim", 1, true, 1, {}, {Pose("aim_upper", 1, {}, aim), nullptr}});
  return c;
}

TEST_F(AnimWorld, AnUpperLayerMovesOnlyItsMaskedBonesByItsWeight) {
  const glm::quat base = EulerToQuat({10, 0, 0}), aim = EulerToQuat({0, 80, 0});
  // About 80.5 degrees, from cos 5 * cos 40 as the quaternions' dot product. At weight 0.5 the arm
  // must lie about 40.3 degrees from both ends, which checking one side alone would not prove.
  const float full = AngleBetween(base, aim);
  struct Case {
    float weight;
    float armFromBase;  // degrees from the base pose toward the aim
  };
  for (const Case c : {Case{1, full}, Case{0.5f, full / 2}, Case{0, 0}}) {
    animator->SetController(Layered(c.weight));
    world.Step(0.1);
    EXPECT_NEAR(AngleBetween(arm->transform().localRotation, base), c.armFromBase, 0.05f) << "weight " << c.weight;
    EXPECT_NEAR(AngleBetween(arm->transform().localRotation, aim), full - c.armFromBase, 0.05f) << "weight " << c.weight;
    EXPECT_NEAR(AngleBetween(spine->transform().localRotation, arm->transform().localRotation), 0, 0.05f);
    EXPECT_NEAR(AngleBetween(leg->transform().localRotation, base), 0, 0.01f) << "the leg is outside the mask";
    EXPECT_NEAR(AngleBetween(hips->transform().localRotation, base), 0, 0.01f);
    // Dropping the controller makes the next case start from none instead of switching from the
    // previous asset, whose state has the same name.
    animator->SetController(nullptr);
  }
  EXPECT_EQ(neck->transform().localRotation, glm::quat(1, 0, 0, 0)) << "a bone no clip animates keeps its pose";
}

TEST_F(AnimWorld, A1DBlendTreeMixesItsClipsByTheParameter) {
  auto tree = std::make_shared<BlendTree>();
  tree->parameterX = "speed";
  // The number after each clip is its threshold on speed. Values between two thresholds mix those
  // neighbours: 2.75 is halfway from 1.5 to 4, so x is (1 + 3) / 2 = 2. Values outside the range
  // hold the end clip, so -1 gives 0 and 9 gives 3.
  tree->children = {{Pose("idle_x", 1, {{"Hips", {0, 1, 0}}}), 0},
                    {Pose("walk_x", 1, {{"Hips", {1, 1, 0}}}), 1.5f},
                    {Pose("run_x", 0.5f, {{"Hips", {3, 1, 0}}}), 4}};
  auto c = std::make_shared<AnimatorController>();
  c->name = "blend_1d";
  c->AddParameter("speed", ParameterType::Float);
  c->AddLayer("Base").states.push_back({"Move", 1, true, 1, {}, {nullptr, tree}});
  animator->SetController(c);
  struct Case {
    float speed;
    float x;
  };
  for (const Case k : {Case{-1, 0}, Case{0.75f, 0.5f}, Case{1.5f, 1}, Case{2.75f, 2}, Case{9, 3}}) {
    animator->SetFloat("speed", k.speed);
    world.Step(0.01);
    EXPECT_NEAR(hips->transform().localPosition.x, k.x, 1e-4f) << "speed " << k.speed;
  }
  animator->SetFloat("speed", 2.75f);  // walk and run half each: 0.5 * 1 s + 0.5 * 0.5 s
  world.Step(0.01);
  EXPECT_NEAR(animator->GetCurrentStateInfo(0).length, 0.75, 1e-6);
}

TEST(BlendTreeWeights, TwoDimensionalTreesWeighNeighboursAndSumToOne) {
  BlendTree directional;
  directional.type = BlendTreeType::SimpleDirectional2D;
  // Weights depend on the children's positions alone, so the clips can be null here.
  directional.children = {{nullptr, 0, {0, 0}}, {nullptr, 0, {0, 1}}, {nullptr, 0, {1, 0}}, {nullptr, 0, {0, -1}},
                          {nullptr, 0, {-1, 0}}};
  BlendTree freeform = directional;
  freeform.type = BlendTreeType::Freeform2D;
  struct Case {
    const BlendTree* tree;
    glm::vec2 input;
    std::vector<float> weights;  // centre, forward, right, back, left
  };
  // Inside the ring the centre takes what the directions leave: (0.25, 0.25) gives forward and
  // right a quarter each and the centre half. Beyond it the input counts as on the ring, so (0, 2)
  // weighs like (0, 1).
  const Case cases[] = {
      {&directional, {0, 0}, {1, 0, 0, 0, 0}},
      {&directional, {0, 1}, {0, 1, 0, 0, 0}},
      {&directional, {0, 0.5f}, {0.5f, 0.5f, 0, 0, 0}},
      {&directional, {0.5f, 0.5f}, {0, 0.5f, 0.5f, 0, 0}},
      {&directional, {0.25f, 0.25f}, {0.5f, 0.25f, 0.25f, 0, 0}},
      {&directional, {0, 2}, {0, 1, 0, 0, 0}},
      {&freeform, {0, 0}, {1, 0, 0, 0, 0}},
      {&freeform, {1, 0}, {0, 0, 1, 0, 0}},
      {&freeform, {0, 0.5f}, {0.5f, 0.5f, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Filled with -1 so that a child the function failed to write would stand out; the expected
    // weights lie between 0 and 1.
    std::vector<float> w(5, -1);
    c.tree->Weights(c.input, w);
    float sum = 0;
    for (size_t i = 0; i < w.size(); ++i) {
      EXPECT_NEAR(w[i], c.weights[i], 1e-4f) << "child " << i << " at (" << c.input.x << ", " << c.input.y << ")";
      sum += w[i];
    }
    EXPECT_NEAR(sum, 1, 1e-5f);
  }
}

TEST_F(AnimWorld, StateInfoGivesEachLayersLengthAndTime) {
  auto c = std::make_shared<AnimatorController>();
  c->name = "two_layers";
  c->AddLayer("Base").states.push_back({"Run", 1, true, 2, {}, {Pose("run_len", 1.2f, {{"Hips", {0, 1, 0}}}), nullptr}});
  AnimatorLayer& upper = c->AddLayer("Upper");
  // With neither clip nor tree the state's own 3 s is its length, so 0.3 s of play gives a
  // normalized time of 0.1.
  upper.states.push_back({"Die", 3, false, 1, {}, {}});
  animator->SetController(c);
  Run(3, 0.1);
  const AnimatorStateInfo base = animator->GetCurrentStateInfo(0), top = animator->GetCurrentStateInfo(1);
  EXPECT_EQ(base.name, "Run");
  EXPECT_NEAR(base.length, 0.6, 1e-6) << "1.2 s at speed 2";
  EXPECT_NEAR(base.normalizedTime, 0.5, 1e-6);
  EXPECT_TRUE(base.loop);
  EXPECT_EQ(top.name, "Die");
  EXPECT_NEAR(top.length, 3, 1e-6);
  EXPECT_NEAR(top.normalizedTime, 0.1, 1e-6);
  EXPECT_FALSE(top.loop);
  // Brings the total to 4.3 s, past the 3 s end of Die, while the base layer goes on looping.
  Run(40, 0.1);
  EXPECT_EQ(animator->GetCurrentStateInfo(1).normalizedTime, 1) << "a state that holds stops at its end";
  EXPECT_EQ(animator->GetCurrentStateInfo(5).name, "") << "no such layer";
}

TEST_F(AnimWorld, LookAtTurnsTheHeadTowardThePointByTheWeight) {
  animator->inverseKinematicsPass = true;
  // Taken once, before a step turns anything. It stays valid because the head sits straight above
  // the chest, so turning the chest about Y does not move it.
  const glm::vec3 headAt = head->transform().Position();
  struct Case {
    glm::vec3 target;
    float weight;
    float turned;  // degrees the head's forward turns
  };
  const Case cases[] = {
      {headAt + glm::vec3(1, 0, 1), 1, 45},
      {headAt + glm::vec3(1, 0, 1), 0.5f, 22.5f},
      {headAt + glm::vec3(-3, 0, 0), 1, 70},  // 90 degrees away: clamped to lookAtMaxAngle
      {headAt + glm::vec3(1, 0, 1), 0, 0},
  };
  for (const Case& c : cases) {
    recorder->lookAtWeight = c.weight;
    recorder->lookAtPosition = c.target;
    for (int frame = 0; frame < 3; ++frame) {  // the same pose every frame: the turn does not creep
      world.Step(0.1);
      const glm::vec3 f = head->transform().Forward();
      // At rest the head faces +Z, so the arc cosine of z is the turn. It is measured in world
      // space and includes the chest's share: of 45 degrees the chest gives 9 and the bones above
      // it the rest.
      EXPECT_NEAR(glm::degrees(std::acos(std::clamp(f.z, -1.f, 1.f))), c.turned, 0.1f) << "weight " << c.weight;
    }
    EXPECT_NEAR(AngleBetween(chest->transform().localRotation, glm::angleAxis(glm::radians(c.turned * 0.2f),
                                                                               glm::vec3(0, c.target.x > 0 ? 1 : -1, 0))),
                0, 0.1f)
        << "the chest takes a fifth";
  }
  // Four cases of three frames each. The hook runs even at weight 0, and without a controller
  // assigned.
  EXPECT_EQ(recorder->ikLayers.size(), 12u);
}

TEST_F(AnimWorld, IkPassesRunPerLayerThatAsksForOne) {
  std::shared_ptr<AnimatorController> c = Layered(1);
  c->layers[1].ikPass = true;
  animator->SetController(c);
  world.Step(0.1);
  EXPECT_EQ(recorder->ikLayers, std::vector<int>{1});
  animator->inverseKinematicsPass = true;
  world.Step(0.1);
  // The list keeps the first step's 1. The animator's own flag then adds a pass for layer 0, which
  // runs before the upper layer's.
  EXPECT_EQ(recorder->ikLayers, (std::vector<int>{1, 0, 1}));
}

TEST_F(AnimWorld, BadInputLogsOneClearLineAndChangesNothing) {
  LogCatcher log;
  auto empty = std::make_shared<AnimationClip>();
  empty->name = "keyless_clip";
  empty->events = {ClipEvent{0.5, "NoSuchHook", std::nullopt}};
  auto c = std::make_shared<AnimatorController>();
  c->name = "bad_input";
  c->AddParameter("speed", ParameterType::Float);
  AnimatorLayer& base = c->AddLayer("Base");
  base.states.push_back({"Empty", 1, true, 1, {}, {empty, nullptr}});
  // Speed stays at 0, so the condition is not met and the missing target is never entered; the
  // complaint comes from the check on assignment.
  base.transitions.push_back({"Empty", "Missing", {{"speed", Mode::Greater, 1}}});
  animator->SetController(c);
  EXPECT_EQ(log.Count("layer Base transition Empty -> Missing goes to a missing state"), 1) << "checked on assignment";

  // A position unlike the rig's own, so a keyless clip that wrote a default pose over it would be
  // noticed.
  hips->transform().localPosition = {5, 6, 7};
  // The same mistakes are repeated over three rounds of ten frames, which is what makes the counts
  // of one below meaningful.
  for (int i = 0; i < 3; ++i) {
    animator->Play("Nowhere");
    animator->GetFloat("nothing_here");
    animator->SetFloat("nor_here", 1);
    Run(10, 0.1);
  }
  EXPECT_EQ(animator->CurrentState(), "Empty");
  EXPECT_EQ(hips->transform().localPosition, glm::vec3(5, 6, 7)) << "a clip without keys samples nothing";
  EXPECT_EQ(log.Count("keyless_clip has no keys"), 1);
  EXPECT_EQ(log.Count("animator on Rig: no state Nowhere"), 1);
  EXPECT_EQ(log.Count("animator on Rig: no parameter nothing_here"), 1);
  EXPECT_EQ(log.Count("controller bad_input has no parameter nor_here"), 1);
  EXPECT_EQ(log.Count("no behaviour has the operation NoSuchHook"), 1);
}

TEST_F(AnimWorld, BonesAreFoundAgainWhenTheHierarchyChanges) {
  auto c = std::make_shared<AnimatorController>();
  c->name = "tail_wag";
  c->AddLayer("Base").states.push_back({"Wag", 1, true, 1, {}, {Pose("wag", 1, {{"Tail", {0, 0, -0.3f}}}), nullptr}});
  animator->SetController(c);
  world.Step(0.1);
  ASSERT_EQ(animator->BoundBones().size(), 1u);
  // The second field is the object found for the bone, null while there is none. The bone stays
  // listed, so it can be found later.
  EXPECT_FALSE(animator->BoundBones()[0].second) << "no tail yet";
  SceneObject& tail = world.CreateObject("Tail", hips);
  world.Step(0.1);
  EXPECT_EQ(tail.transform().localPosition, glm::vec3(0, 0, -0.3f)) << "a bone made later is found";
  world.Destroy(&tail);
  // Steps once without a tail, so the animator has to get past the destroyed object before a
  // replacement exists.
  world.Step(0.1);
  // Hung under the spine rather than the hips: the bone is found by name, wherever it sits in the
  // rig.
  SceneObject& second = world.CreateObject("Tail", spine);
  world.Step(0.1);
  EXPECT_EQ(second.transform().localPosition, glm::vec3(0, 0, -0.3f));
}

}  // namespace
}  // namespace anim_test
