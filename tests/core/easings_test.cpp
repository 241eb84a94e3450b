/*
 * Checks the easing functions against values worked out by hand, both through EaseValue, which
 * picks a function by EaseType, and by direct call. The remaining tests look at the shape of two
 * curves: where the elastic one ends and whether the bounce arcs join without a jump.
 */
#include "core/easings.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(Easings, ValuesThroughDispatch) {
  struct Case {
    EaseType ease;
    float x, want;
  };
  // The casts 9 and -1 stand for values without a curve of their own: x comes back unchanged, as
  // with easeNone.
  const Case cases[] = {
      {EaseType::easeNone, 0.3f, 0.3f},
      {EaseType::easeNone, -2.0f, -2.0f},  // not clamped
      {EaseType::easeInOutSine, 0, 0},
      {EaseType::easeInOutSine, 0.25f, 0.14644661f},  // (1 - cos(pi/4)) / 2
      {EaseType::easeInOutSine, 0.5f, 0.5f},
      {EaseType::easeInOutSine, 1, 1},
      {EaseType::easeOutBounce, 0, 0},
      {EaseType::easeOutBounce, 0.2f, 0.3025f},      // first arc: n x^2
      {EaseType::easeOutBounce, 0.5f, 0.765625f},    // second arc
      {EaseType::easeOutBounce, 0.8f, 0.94f},        // third arc
      {EaseType::easeOutBounce, 0.95f, 0.9845312f},  // last arc
      {EaseType::easeOutBounce, 1, 1},
      {EaseType::easeOutElastic, 0, 0},
      {EaseType::easeOutElastic, 0.1f, 1.25f},  // 1 + 2^-1 * sin(pi/6)
      {EaseType::easeOutElastic, 0.25f, 0.9116116f},
      {EaseType::easeOutElastic, 1, 1.00048828f},  // 1 + 2^-10 * sin(pi/6): not snapped to 1
      {static_cast<EaseType>(9), 0.42f, 0.42f},
      {static_cast<EaseType>(-1), 0.42f, 0.42f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EasingsHelper::EaseValue(c.x, c.ease), c.want, 1e-6f)
        << "ease " << static_cast<int>(c.ease) << " at " << c.x;
  }
}

TEST(Easings, DispatchMatchesDirectCalls) {
  struct Case {
    EaseType ease;
    float (*fn)(float);
  };
  const Case cases[] = {{EaseType::easeInOutSine, &EasingsHelper::easeInOutSine},
                        {EaseType::easeOutBounce, &EasingsHelper::easeOutBounce},
                        {EaseType::easeOutElastic, &EasingsHelper::easeOutElastic}};
  // The step 0.125 is exact in binary, so x reaches 1 without rounding and both ends are covered.
  // Exact equality holds because dispatch must return the function's own result.
  for (const Case& c : cases)
    for (float x = 0; x <= 1.0f; x += 0.125f)
      EXPECT_EQ(EasingsHelper::EaseValue(x, c.ease), c.fn(x)) << static_cast<int>(c.ease);
}

TEST(Easings, ElasticEndsJustAboveOne) {
  EXPECT_EQ(EasingsHelper::easeOutElastic(0), 0.0f);
  const float end = EasingsHelper::easeOutElastic(1);
  EXPECT_GT(end, 1.0f);
  EXPECT_LT(end, 1.001f);
}

// Every arc of the bounce touches 1 at its boundaries; a wrong ratio or offset shows up
// as a jump there.
TEST(Easings, BounceIsContinuousAtBranchBoundaries) {
  for (double b : {1 / 2.75, 2 / 2.75, 2.5 / 2.75}) {
    const float edge = static_cast<float>(b);
    // Rounding b to float can land on either side of the true boundary, so both neighbouring
    // floats are tried to reach the arcs on each side.
    const float below = std::nextafter(edge, 0.0f);
    const float above = std::nextafter(edge, 1.0f);
    for (float x : {below, edge, above})
      EXPECT_NEAR(EasingsHelper::easeOutBounce(x), 1.0f, 1e-5f) << "boundary " << b << " x " << x;
    // Just inside each arc the curve dips below 1 on both sides.
    EXPECT_LT(EasingsHelper::easeOutBounce(edge - 0.01f), 1.0f) << b;
    // The dip is small but far above the 1e-5 tolerance: at 0.9191, in the last arc, the curve is
    // about 0.994.
    EXPECT_LT(EasingsHelper::easeOutBounce(edge + 0.01f), 1.0f) << b;
  }
}

}  // namespace
