// Camera conversions (camera.h): rays through screen points, screen <-> world at a depth,
// the left-handed picture, the matrices for the renderer, and finding the main camera.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera.h"
#include "engine/world.h"

namespace eng {
namespace {

// These tests put a camera in a small world, pose it through its object's transform and check its
// conversions against the transform's own axes, against each other and against the matrices. The
// fixture builds the scene and sets a portrait screen before each test, and most tests repeat
// their checks over a shared table of poses so that nothing holds only at the origin. The last two
// cover where the aspect ratio comes from and how the main camera is looked up.
constexpr float kEps = 1e-3f;

void ExpectNear(Vec3 a, Vec3 b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct Pose {
  const char* name;
  Vec3 position;
  Vec3 euler;  // degrees
};

// The identity pose must stay first: LeftHandedPicture picks it by index for its behind-the-camera
// check.
const Pose kPoses[] = {
    {"identity", {0, 0, 0}, {0, 0, 0}},
    {"moved and yawed", {1, 2, 3}, {0, 90, 0}},
    {"pitched, yawed and rolled", {-4, 1, 7}, {-30, 45, 10}},
};

class CameraConversions : public testing::Test {
 protected:
  // Members initialise in declaration order and each reference comes from the one above it, so
  // this order must be kept.
  World world;
  Scene& scene = world.CreateScene("Main");
  SceneObject& object = scene.CreateObject("Camera");
  Camera& camera = object.AddComponent<Camera>();
  // Width and height differ (aspect 0.5625), so swapping them somewhere would show.
  const Vec2 screen{1080, 1920};

  void SetUp() override {
    world.ActivateScene(scene);
    camera.SetScreenSize(screen);
  }
  void Place(const Pose& p) {
    object.transform().SetPosition(p.position);
    object.transform().SetEulerAngles(p.euler);
  }
};

TEST_F(CameraConversions, CentreRayIsTheForwardAxisFromTheNearPlane) {
  for (const Pose& p : kPoses) {
    SCOPED_TRACE(p.name);
    Place(p);
    const Ray r = camera.ScreenPointToRay(screen * 0.5f);
    const Vec3 forward = object.transform().forward();
    ExpectNear(r.direction, forward);
    // Rays start on the near plane, not at the camera: for the second pose, which faces +x from
    // (1, 2, 3), the origin is (1 + near, 2, 3).
    ExpectNear(r.origin, p.position + forward * camera.nearClipPlane);
  }
}

TEST_F(CameraConversions, CornerRaysAreSymmetricAndSpanTheFieldOfView) {
  camera.fieldOfView = 50.f;
  for (const Pose& p : kPoses) {
    SCOPED_TRACE(p.name);
    Place(p);
    const Transform& t = object.transform();
    // Directions are taken back into camera space, so the same expectations hold for every pose.
    const auto local = [&](Vec2 s) {
      return t.InverseTransformDirection(camera.ScreenPointToRay(s).direction);
    };
    const Vec3 bl = local({0, 0}), tr = local(screen), br = local({screen.x, 0}),
               tl = local({0, screen.y});
    ExpectNear(bl, Vec3(-tr.x, -tr.y, tr.z));
    ExpectNear(br, Vec3(tr.x, -tr.y, tr.z));
    ExpectNear(tl, Vec3(-tr.x, tr.y, tr.z));
    // Screen y grows upwards: (0, 0) is the bottom left and `screen` the top right.
    EXPECT_GT(tr.x, 0.f);
    EXPECT_GT(tr.y, 0.f);
    // Vertical span = fieldOfView; horizontal half-angle follows the aspect.
    const Vec3 top = local({screen.x / 2, screen.y}), bottom = local({screen.x / 2, 0});
    // Ray directions have unit length, so the dot product is the cosine of the angle between them.
    EXPECT_NEAR(glm::degrees(std::acos(glm::dot(top, bottom))), 50.f, 1e-2f);
    // With 25 degrees to each side vertically, the horizontal slope is tan(25°) * 1080 / 1920,
    // about 0.262.
    EXPECT_NEAR(tr.x / tr.z, std::tan(glm::radians(25.f)) * screen.x / screen.y, 1e-4f);
  }
}

TEST_F(CameraConversions, ScreenToWorldAndBackRoundTrips) {
  // x and y are pixels, while z is a depth in world units.
  const Vec3 points[] = {{540, 960, 1},
                         {0, 0, 0.3f},
                         {1080, 1920, 50},
                         {123, 1700, 7.5f},
                         {-100, 2500, 3}};  // off screen too
  for (const Pose& p : kPoses) {
    SCOPED_TRACE(p.name);
    Place(p);
    for (const Vec3& s : points) {
      const Vec3 w = camera.ScreenToWorldPoint(s);
      // The tolerance is wider because the values are pixels in the thousands, where float
      // rounding is coarser.
      ExpectNear(camera.WorldToScreenPoint(w), s, 1e-2f);
      // The depth is measured along forward, and the point lies on the screen point's ray.
      EXPECT_NEAR(glm::dot(w - p.position, object.transform().forward()), s.z, kEps);
      const Ray r = camera.ScreenPointToRay(Vec2(s));
      // The ray starts on the near plane, yet its line runs back through the camera position, so
      // both directions agree.
      ExpectNear(glm::normalize(w - p.position), r.direction);
    }
  }
}

TEST_F(CameraConversions, LeftHandedPicture) {
  struct Case {
    const char* name;
    Vec3 euler;
    Vec3 point;
    bool right, above;
  };
  const Case cases[] = {
      {"+x in front of a camera facing +z is on the right", {0, 0, 0}, {1, 0, 5}, true, false},
      {"+y is up", {0, 0, 0}, {-1, 2, 5}, false, true},
      {"yawed to face +x, -z is on the right", {0, 90, 0}, {5, 0, -1}, true, false},
      {"pitched down, a level point ahead is above the centre", {45, 0, 0}, {1, 0, 5}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place({"", {0, 0, 0}, c.euler});
    const Vec3 s = camera.WorldToScreenPoint(c.point);
    EXPECT_GT(s.z, 0.f) << "in front";
    // A point exactly on the centre line counts as neither right nor above, which is what the
    // level points in the unpitched cases rely on.
    EXPECT_EQ(s.x > screen.x / 2, c.right);
    // In the pitched case the point lies 5 * sin(45°), about 3.5, along the camera's up axis,
    // hence above the centre.
    EXPECT_EQ(s.y > screen.y / 2, c.above);
  }
  Place(kPoses[0]);
  EXPECT_LT(camera.WorldToScreenPoint({0, 0, -3}).z, 0.f) << "behind reads a negative depth";
}

TEST_F(CameraConversions, MatricesAgreeWithTheScreenConversionsInOpenGLClipSpace) {
  camera.nearClipPlane = 0.5f;
  camera.farClipPlane = 200.f;
  for (const Pose& p : kPoses) {
    SCOPED_TRACE(p.name);
    Place(p);
    const Mat4 vp = camera.ProjectionMatrix() * camera.ViewMatrix();
    // The first two depths are the near and far planes set above; the third lies between them and
    // checks x and y only.
    for (const Vec3& s : {Vec3{540, 960, 0.5f}, Vec3{100, 1800, 200}, Vec3{900, 300, 12}}) {
      const Vec4 clip = vp * Vec4(camera.ScreenToWorldPoint(s), 1.f);
      const Vec3 ndc = Vec3(clip) / clip.w;
      // After the divide by w, x and y run from -1 to 1 across the screen, so 0 maps to pixel 540
      // in x.
      EXPECT_NEAR((ndc.x + 1) / 2 * screen.x, s.x, 1e-1f);
      EXPECT_NEAR((ndc.y + 1) / 2 * screen.y, s.y, 1e-1f);
      // Exact comparison works because s.z is an unmodified copy of the literal.
      if (s.z == 0.5f) {
        EXPECT_NEAR(ndc.z, -1.f, 1e-4f);
      }
      if (s.z == 200.f) {
        EXPECT_NEAR(ndc.z, 1.f, 1e-3f);
      }
    }
  }
}

TEST_F(CameraConversions, AspectComesFromTheScreenUnlessPinned) {
  EXPECT_FLOAT_EQ(camera.aspect(), 1080.f / 1920.f);
  camera.SetScreenSize({960, 540});
  EXPECT_FLOAT_EQ(camera.aspect(), 960.f / 540.f);
  camera.SetAspect(1.f);
  EXPECT_FLOAT_EQ(camera.aspect(), 1.f);
  // Pixels still refer to the 960 x 540 screen; only the shape of the view is pinned to a square.
  const Ray r = camera.ScreenPointToRay({960, 270});  // right edge, middle height
  // Scaling to z = 1 turns x into the tangent of the horizontal angle, which at aspect 1 equals
  // that of half the vertical field of view.
  const Vec3 d = r.direction / r.direction.z;
  EXPECT_NEAR(d.x, std::tan(glm::radians(camera.fieldOfView / 2)), 1e-4f) << "square view";
  // Zero removes the pin, and the ratio follows the screen size again.
  camera.SetAspect(0.f);
  EXPECT_FLOAT_EQ(camera.aspect(), 960.f / 540.f);
}

TEST_F(CameraConversions, MainCameraIsTheEnabledCameraOfTheFirstActiveTaggedObject) {
  EXPECT_EQ(Camera::main(), nullptr) << "untagged";
  SceneObject& other = world.CreateObject("Other");
  Camera& second = other.AddComponent<Camera>();
  other.SetTag(Camera::kMainCameraTag);
  EXPECT_EQ(Camera::main(), &second);
  // `object` was created before `other`, so it wins although it is tagged later.
  object.SetTag(Camera::kMainCameraTag);
  EXPECT_EQ(Camera::main(), &camera) << "the first tagged object wins";
  object.SetActive(false);
  EXPECT_EQ(Camera::main(), &second) << "inactive objects do not count";
  // This switches off the component while its object stays active and tagged; with the first
  // object still inactive, no candidate remains.
  second.SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace eng
