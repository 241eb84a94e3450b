// The camera parallax: the gyroscope's rate turned into bounded yaw on the camera's parent
// and pitch on the camera, with angles read back in [0, 360) mapped before the limits.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "runner/camera_parallax.h"

namespace {

// The difference of two angles in degrees, across the 0/360 seam.
float AngleGap(float a, float b) {
  return std::abs(std::remainder(a - b, 360.f));
}

#define EXPECT_ANGLES(got, want)                                                                 \
  do {                                                                                           \
    const eng::Vec3 g_ = (got), w_ = (want);                                                     \
    EXPECT_TRUE(AngleGap(g_.x, w_.x) < 1e-3f && AngleGap(g_.y, w_.y) < 1e-3f &&                  \
                AngleGap(g_.z, w_.z) < 1e-3f)                                                    \
        << "got (" << g_.x << ", " << g_.y << ", " << g_.z << ") want (" << w_.x << ", " << w_.y \
        << ", " << w_.z << ")";                                                                  \
  } while (0)

class CameraParallaxTest : public testing::Test {
 protected:
  eng::World world;
  eng::Scene& scene = world.CreateScene("Main");
  eng::SceneObject* parent = nullptr;
  eng::SceneObject* camera = nullptr;
  CameraParallax* parallax = nullptr;

  void SetUp() override {
    world.ActivateScene(scene);
    parent = &world.CreateObject("CameraParent");
    camera = &world.CreateObject("Camera", parent);
    parallax = &camera->AddComponent<CameraParallax>();
    parallax->m_CameraParent = &parent->transform();
  }
  eng::Vec3 ParentAngles() const { return parent->transform().localEulerAngles(); }
  eng::Vec3 CameraAngles() const { return camera->transform().localEulerAngles(); }
};

TEST_F(CameraParallaxTest, WithoutAGyroscopeTheAnglesAreOnlyRewritten) {
  // Pitch and roll of the parent and yaw and roll of the camera are outside the limits'
  // axes: they must survive the rewrite, not be clamped or zeroed.
  parent->transform().SetLocalEulerAngles({10.f, 2.f, 20.f});
  camera->transform().SetLocalEulerAngles({-1.5f, 30.f, 340.f});
  for (int i = 0; i < 5; ++i) world.Frame(0.1f);
  EXPECT_TRUE(world.input().gyroEnabled()) << "switched on before the first frame";
  EXPECT_ANGLES(ParentAngles(), eng::Vec3(10.f, 2.f, 20.f));
  EXPECT_ANGLES(CameraAngles(), eng::Vec3(-1.5f, 30.f, 340.f));
}

TEST_F(CameraParallaxTest, RotationRateTiltsAgainstTheTurnWithinTheLimits) {
  struct Step {
    const char* name;
    eng::Vec3 rate;  // rad/s
    float timeScale;
    int frames;  // of 0.1 s
    float pitch, yaw;
  };
  // Default gain 5: 1 rad/s for 0.1 s is 0.5 degrees, reversed. z never counts.
  const Step steps[] = {
      {"one frame", {1.f, -2.f, 0.5f}, 1.f, 1, -0.5f, 1.f},
      {"half time scale, half the step", {1.f, -2.f, 0.5f}, 0.5f, 1, -0.75f, 1.5f},
      {"held at the limits", {1.f, -2.f, 0.5f}, 1.f, 5, -3.f, 3.f},
      {"turning back leaves the limit at once", {-1.f, 2.f, 0.f}, 1.f, 1, -2.5f, 2.f},
      {"stays where the turn left it", {0.f, 0.f, 0.f}, 1.f, 3, -2.5f, 2.f},
  };
  world.Frame(0.1f);  // the first frame switches the gyroscope on
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    world.SetTimeScale(s.timeScale);
    world.input().SetGyroRate(s.rate);
    for (int i = 0; i < s.frames; ++i) world.Frame(0.1f);
    EXPECT_ANGLES(CameraAngles(), eng::Vec3(s.pitch, 0.f, 0.f));
    EXPECT_ANGLES(ParentAngles(), eng::Vec3(0.f, s.yaw, 0.f));
  }
}

TEST_F(CameraParallaxTest, ZeroGainNeverTilts) {
  parallax->smoothSpeed = 0.f;
  world.input().SetGyroRate({4.f, -6.f, 1.f});
  for (int i = 0; i < 20; ++i) world.Frame(0.1f);
  EXPECT_ANGLES(CameraAngles(), eng::Vec3(0.f));
  EXPECT_ANGLES(ParentAngles(), eng::Vec3(0.f));
}

TEST_F(CameraParallaxTest, ReadBackAnglesAreMappedBeforeTheLimits) {
  // Angles read back in [0, 360) go to (-180, 180] first: 359.5 is -0.5 and stays, 181 is
  // -179 and goes to the lower limit, 180 stays 180 and goes to the upper one. An angle set
  // outside the limits by anything else is pulled to the nearer limit on the next frame.
  struct Case {
    const char* name;
    float set, want;
    bool pitchToo;  // a pitch past 90 reads back as another triple, so some are yaw only
  };
  const Case cases[] = {
      {"zero", 0.f, 0.f, true},
      {"inside", 2.5f, 2.5f, true},
      {"just below zero", 359.5f, 359.5f, true},
      {"360 reads back as 0", 360.f, 0.f, true},
      {"above the upper limit", 10.f, 3.f, true},
      {"below the lower limit", 350.f, 357.f, true},
      {"180 stays 180", 180.f, 3.f, false},
      {"181 is -179", 181.f, 357.f, false},
  };
  world.Frame(0.1f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float pitch = c.pitchToo ? c.set : 0.f;
    parent->transform().SetLocalEulerAngles({0.f, c.set, 0.f});
    camera->transform().SetLocalEulerAngles({pitch, 0.f, 0.f});
    world.Frame(0.1f);
    EXPECT_ANGLES(ParentAngles(), eng::Vec3(0.f, c.want, 0.f));
    EXPECT_ANGLES(CameraAngles(), eng::Vec3(c.pitchToo ? c.want : 0.f, 0.f, 0.f));
  }
}

TEST_F(CameraParallaxTest, WithoutAParentOnlyThePitchMoves) {
  parallax->m_CameraParent = eng::TransformRef();
  parent->transform().SetLocalEulerAngles({0.f, 10.f, 0.f});
  world.Frame(0.1f);
  world.input().SetGyroRate({1.f, 1.f, 0.f});
  world.Frame(0.1f);
  EXPECT_ANGLES(ParentAngles(), eng::Vec3(0.f, 10.f, 0.f));
  EXPECT_ANGLES(CameraAngles(), eng::Vec3(-0.5f, 0.f, 0.f));
}

}  // namespace
