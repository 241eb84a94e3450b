// Small scene utilities: rotations that rest or restart, the showcase scene's camera moves,
// the animation testers (with the legacy player they drive) and the hierarchy separator.
#include <gtest/gtest.h>

#include <string>

#include "effects/animation_tester_animator.h"
#include "effects/animation_tester_legacy.h"
#include "effects/mini_scene_helper.h"
#include "effects/object_rotate_control.h"
#include "effects/spliter.h"
#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/legacy_animation.h"
#include "engine/log.h"
#include "engine/world.h"

namespace {

using eng::Quat;
using eng::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Compares the rotations themselves, since one rotation can be written as several sets of Euler
// angles: a yaw of 255 degrees is the same turn as -105. The angles are printed only to make a
// failure readable.
void ExpectTurn(Quat actual, Vec3 expectedDegrees, const std::string& what) {
  EXPECT_LT(eng::AngleBetween(actual, eng::EulerToQuat(expectedDegrees)), 0.01f)
      << what << ": " << eng::QuatToEuler(actual).x << ", " << eng::QuatToEuler(actual).y << ", "
      << eng::QuatToEuler(actual).z;
}

// Frames of 1/8 s: every sum of them is exact in floats.
constexpr float kDt = 0.125f;

class SceneUtilitiesTest : public testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_.Frame(kDt);
  }
  eng::World world_;
};

// The turn is added to the starting yaw of 30 and grows evenly over the run. Four of the eight
// frames give 90 x 0.5 = 45 degrees, or 450 x 0.5 = 225. A looping turn begins again from the
// starting yaw, so 12 frames, one and a half runs, give 45 and not 135; 42 frames are 5.25 runs
// and give 22.5.
TEST_F(SceneUtilitiesTest, RotationRestsAfterOneRunOrRestartsWhenLooping) {
  struct Case {
    const char* name;
    bool loop;
    Vec3 value;
    int frames;
    float yaw;  // expected, degrees
    bool running;
  };
  // One run is 1 s: 8 frames.
  const Case cases[] = {
      {"halfway", false, {0, 90, 0}, 4, 45.f, true},
      {"rests after one run", false, {0, 90, 0}, 16, 90.f, false},
      {"turns past 360 degrees", false, {0, 450, 0}, 4, 225.f, true},
      {"looping restarts from the start", true, {0, 90, 0}, 12, 45.f, true},
      {"looping goes on", true, {0, 90, 0}, 42, 22.5f, true},
  };
  for (const Case& c : cases) {
    eng::SceneObject& prop = world_.CreateObject(c.name);
    prop.transform().SetEulerAngles({0, 30, 0});
    prop.SetActive(false);  // so that the designer values are in before it is created
    auto& rotate = prop.AddComponent<ObjectRotateControl>();
    rotate._isLoop = c.loop;
    rotate._rotateValue = c.value;
    rotate._rotateSpeed = 1.f;
    // The rotation starts here, and the very next frame already counts in full: four frames later
    // the turn is exactly halfway.
    prop.SetActive(true);
    Frames(c.frames);
    ExpectTurn(prop.transform().rotation(), {0, 30 + c.yaw, 0}, c.name);
    EXPECT_EQ(rotate.rotateSequence().Running(), c.running) << c.name;
  }
}

// A showcase scene with two camera points and a main camera elsewhere.
class MiniSceneHelperTest : public SceneUtilitiesTest {
 protected:
  // The camera points have to be in the list and the first frame has to pass before StartScene,
  // since that frame hides the scene again if it was shown earlier. The points stand at x = 10 and
  // x = 20, both turned by 90 degrees, so position tells them apart.
  void SetUp() override {
    // The test never hands this camera to the helper; the tag is what marks it as the main one.
    camera_.SetTag(eng::Camera::kMainCameraTag);
    camera_.AddComponent<eng::Camera>();
    camera_.transform().SetPosition(kCameraStart);
    camera_.transform().SetEulerAngles({0, 30, 0});
    for (int i = 0; i < 2; ++i) {
      eng::SceneObject& point = world_.CreateObject("Point " + std::to_string(i), &scene_);
      point.transform().SetPosition({10.f * float(i + 1), 0.f, 0.f});
      point.transform().SetEulerAngles({0, 90, 0});
      helper_.CameraPositions.push_back(&point.transform());
    }
    Frames(1);  // the scene hides itself
    EXPECT_FALSE(scene_.activeSelf());
    helper_.StartScene();
  }

  static constexpr Vec3 kCameraStart{1.f, 2.f, 3.f};
  // These initialisers run in the order of declaration, after the base class has built world_.
  // helper_ uses scene_, so it must stay below it.
  eng::SceneObject& camera_ = world_.CreateObject("Camera");
  eng::SceneObject& scene_ = world_.CreateObject("Showcase");
  MiniSceneHelper& helper_ = scene_.AddComponent<MiniSceneHelper>();
  int calls_ = 0;
};

// No frame runs between SetCamera and the checks, so the move and the callback must both be
// finished when the call returns. Time 0 goes to point 0 and time -1 to point 1, so the second
// pass really moves the camera, and the running count of calls is point + 1.
TEST_F(MiniSceneHelperTest, WithoutADurationTheCameraSnapsAndTheCallbackRunsInTheCall) {
  for (float time : {0.f, -1.f}) {
    const int point = time == 0.f ? 0 : 1;
    helper_.SetCamera(point, time, [this] { ++calls_; });
    const std::string what = "time " + std::to_string(time);
    EXPECT_EQ(calls_, point + 1) << what;
    eng::Transform& cam = camera_.transform();
    EXPECT_EQ(cam.parent(), helper_.CameraPositions[point].get()) << what;
    ExpectNear(cam.position(), helper_.CameraPositions[point]->position(), what);
    ExpectTurn(cam.rotation(), {0, 90, 0}, what);
  }
}

// At 1/8 s a frame, 0.5 s is four frames. The camera becomes a child of the point at once but
// keeps its world pose, then its local offset shrinks evenly to 0.75, 0.5 and 0.25 of the start,
// and to zero on the fourth frame.
TEST_F(MiniSceneHelperTest, WithADurationTheCameraBlendsOverItAndEndsExactlyAtThePoint) {
  for (bool withCallback : {true, false}) {
    const std::string what = withCallback ? "with callback" : "without callback";
    // The first pass leaves the camera at the point. Without this reset the second would start
    // with a zero offset, and the blend checks would pass without any movement.
    camera_.transform().SetParent(nullptr);
    camera_.transform().SetPositionAndRotation(kCameraStart, eng::EulerToQuat({0, 30, 0}));
    calls_ = 0;
    helper_.SetCamera(
        0, 0.5f,
        withCallback ? eng::Delegate<void()>([this] { ++calls_; }) : eng::Delegate<void()>());
    eng::Transform& cam = camera_.transform();
    ExpectNear(cam.position(), kCameraStart, what + ", world pose kept");
    const Vec3 start = cam.localPosition();
    for (int frame = 1; frame <= 3; ++frame) {
      Frames(1);
      ExpectNear(cam.localPosition(), start * (1.f - 0.25f * float(frame)),
                 what + ", frame " + std::to_string(frame));
    }
    EXPECT_EQ(calls_, 0) << what;
    Frames(1);
    // Compared exactly, unlike the frames before: the end pose must carry no rounding left over
    // from the blend.
    EXPECT_EQ(cam.localPosition(), Vec3(0.f)) << what;
    EXPECT_EQ(cam.localRotation(), eng::kQuatIdentity) << what;
    EXPECT_EQ(calls_, withCallback ? 1 : 0) << what;
    // Further frames must neither call back a second time nor move the camera off the point.
    Frames(3);
    EXPECT_EQ(calls_, withCallback ? 1 : 0) << what << ", later";
    ExpectNear(cam.position(), {10.f, 0.f, 0.f}, what + ", later");
  }
}

// The arm's height is twice the clip time. The half second before Play must not count, or the
// first check after it would find 2 instead of 1. The next 0.75 s reaches 1.25 s, past the end at
// 1 s, so the arm holds the last height, 2, and the clip stops.
TEST_F(SceneUtilitiesTest, LegacyTesterPlaysTheDefaultClipOnce) {
  eng::LegacyAnimationSystem legacy;  // the world does not drive it: this test does
  eng::AnimationClip clip;
  clip.length = 1.f;
  clip.tracks.push_back(
      {"Arm", {{eng::ClipProperty::PositionY, eng::AnimationCurve::Linear(0.f, 0.f, 1.f, 2.f)}}});

  eng::SceneObject& model = world_.CreateObject("Model");
  eng::SceneObject& arm = world_.CreateObject("Arm", &model);
  auto& anim = model.AddComponent<eng::Animation>();
  // Leaves Play as the only thing that can start the clip, which the first checks rely on.
  anim.playAutomatically = false;
  anim.clip = &clip;
  auto& tester = model.AddComponent<AnimationTester_Legacy>();
  tester.Init();
  // Init has to find the Animation on the tester's own object. If it does not, the rest of the
  // test means nothing, so it stops here.
  ASSERT_EQ(tester.anim.get(), &anim);

  legacy.Advance(0.5f);
  EXPECT_FALSE(anim.isPlaying());
  EXPECT_EQ(arm.transform().localPosition().y, 0.f) << "nothing plays before Play";
  tester.Play();
  EXPECT_TRUE(anim.isPlaying());
  legacy.Advance(0.5f);
  EXPECT_NEAR(arm.transform().localPosition().y, 1.f, 1e-5f);
  legacy.Advance(0.75f);
  EXPECT_NEAR(arm.transform().localPosition().y, 2.f, 1e-5f) << "the last pose holds";
  EXPECT_FALSE(anim.isPlaying());
  legacy.Advance(0.5f);
  EXPECT_NEAR(arm.transform().localPosition().y, 2.f, 1e-5f);
}

TEST_F(SceneUtilitiesTest, LegacyPlayerStartsByItselfAndWrapsALoopingClip) {
  eng::LegacyAnimationSystem legacy;
  eng::AnimationClip clip;
  clip.length = 1.f;
  clip.loop = true;
  clip.tracks.push_back(
      {"", {{eng::ClipProperty::ScaleX, eng::AnimationCurve::Linear(0.f, 1.f, 1.f, 3.f)}}});
  eng::SceneObject& prop = world_.CreateObject("Prop");
  // Inactive while the clip is assigned, because enabling the component is what starts playback.
  prop.SetActive(false);
  prop.AddComponent<eng::Animation>().clip = &clip;
  prop.SetActive(true);  // plays automatically when enabled
  legacy.Advance(0.75f);
  // The two steps add up to 1.25 s, which wraps to 0.25 s in a clip of 1 s, so the scale is 1 + 2
  // x 0.25 = 1.5. A clip that stopped at its end would leave 3.
  legacy.Advance(0.5f);
  EXPECT_NEAR(prop.transform().localScale().x, 1.5f, 1e-5f);
  EXPECT_TRUE(prop.GetComponent<eng::Animation>()->isPlaying());
}

TEST_F(SceneUtilitiesTest, AnimatorTesterSetsThePlayTrigger) {
  eng::AnimatorController machine;
  machine.parameters.push_back({"Play", eng::HashName("Play"), eng::ParameterType::Trigger});
  machine.states.resize(2);
  machine.states[0].name = "Idle";
  machine.states[0].id = eng::HashName("Idle");
  machine.states[0].loop = true;
  // Both numbers are indexes: go to states[1], "Go", once parameters[0], the "Play" trigger, is
  // set. Reordering either list changes what this transition means.
  machine.states[0].transitions.push_back({1, {{0, eng::AnimatorCondition::Test::Set}}});
  machine.states[1].name = "Go";
  machine.states[1].id = eng::HashName("Go");

  eng::SceneObject& model = world_.CreateObject("Model");
  model.AddComponent<eng::Animator>().controller = &machine;
  auto& tester = model.AddComponent<AnimationTester_Animator>();
  {
    eng::ScopedLogCapture log;
    // The capture lives only in this block, so the one warning counted comes from this call.
    tester.Play();  // before Init: nothing to trigger
    EXPECT_EQ(log.sink().CountAt(eng::LogLevel::Warning), 1);
  }
  tester.Init();
  // Still being in Idle after two frames also shows that the Play before Init left no trigger
  // waiting.
  Frames(2);
  eng::Animator& animator = *model.GetComponent<eng::Animator>();
  EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  tester.Play();
  Frames(1);
  EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Go"));
}

// The separator stands at x = 5 and the children at local heights 0, 1 and 2, so letting go must
// turn those local positions into world positions (5, 0, 0), (5, 1, 0) and (5, 2, 0). Children
// that kept their local values would jump to x = 0.
TEST_F(SceneUtilitiesTest, SeparatorLetsGoOfItsChildrenKeepingTheirPlacement) {
  eng::SceneObject& separator = world_.CreateObject("----- Props -----");
  separator.transform().SetPosition({5.f, 0.f, 0.f});
  separator.AddComponent<Spliter>();
  eng::Transform* children[3];
  for (int i = 0; i < 3; ++i) {
    children[i] = &world_.CreateObject("Prop", &separator).transform();
    children[i]->SetLocalPosition({0.f, float(i), 0.f});
  }
  Frames(1);
  EXPECT_EQ(separator.transform().childCount(), 0u);
  const auto& roots = world_.activeScene()->roots();
  // Guards the index below: with fewer than three roots, the unsigned size() - 3 would wrap round
  // to a huge number.
  ASSERT_GE(roots.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(children[i]->parent(), nullptr);
    ExpectNear(children[i]->position(), {5.f, float(i), 0.f}, "child " + std::to_string(i));
    // Counted from the end, because the separator is a root too and comes before the children it
    // has let go.
    EXPECT_EQ(&roots[roots.size() - 3 + i]->transform(), children[i]) << "order kept";
  }
}

}  // namespace
