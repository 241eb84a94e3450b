// The tween system's timing contract (tween.h): when start values are read, what a zero
// duration does, overlap order, eases, rotation modes, jumps, sequences, loops, killing,
// lost targets and the heap.
#include "engine/tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace eng {
namespace {

// One frame at 60 Hz, so 30 calls with this step make about half a second of tween time; tests
// that need exact times pass binary fractions such as 0.125 or 0.25 instead.
constexpr float kDt = 1.f / 60.f;

// The lambda keeps only the pointer and reads the float when the tween asks for it, so the float
// has to outlive the tween and later changes to it are seen.
Delegate<float()> Get(float* v) {
  return [v] { return *v; };
}
Delegate<void(float)> Set(float* v) {
  return [v](float x) { *v = x; };
}
// Used as onDone. The counter is reached through a raw pointer, so a test that leaves its scope
// with a tween still running has to kill that tween first.
Delegate<void()> Count(int* n) {
  return [n] { ++*n; };
}
// Appends `tag` to a journal when called.
Delegate<void()> Note(std::vector<std::string>* journal, const char* tag) {
  return [journal, tag] { journal->push_back(tag); };
}

// Degrees between a rotation and a yaw-only rotation.
float OffYaw(Quat q, float yaw) {
  // Comparing rotations rather than Euler angles makes yaws such as 270 and -90, or 360 and 0,
  // count as equal.
  return AngleBetween(q, EulerToQuat({0, yaw, 0}));
}

class Tweens : public testing::Test {
 protected:
  // Declaration order matters here: `scene` is initialised from `world`, and `tweens`, declared
  // last, is destroyed first, while the objects its tweens point at still exist.
  World world;
  Scene& scene = world.CreateScene("Main");
  TweenSystem tweens;

  Tweens() { world.ActivateScene(scene); }
  Transform& Object(const char* name = "Target") { return world.CreateObject(name).transform(); }
  // Moves only the tween system. A test that destroys an object calls world.Frame itself, because
  // destruction takes effect there.
  void Advance(int frames, float dt = kDt) {
    for (int i = 0; i < frames; ++i) tweens.Advance(dt);
  }
};

TEST_F(Tweens, StartValueIsReadAtTheFirstAdvanceAndNothingIsWrittenInTheCall) {
  float value = 1.f;
  int done = 0;
  TweenHandle h = tweens.Float(Get(&value), Set(&value), 10.f, 1.f,
                               {.ease = Ease::Linear, .onDone = Count(&done)});
  EXPECT_EQ(value, 1.f);
  EXPECT_TRUE(h.Running());
  // From 4 to 10 the half-way value is 7. Had the start been read in the call, it would be 5.5,
  // half way from 1 to 10.
  value = 4.f;  // what a caller does right after making a stop tween
  tweens.Advance(0.5f);
  EXPECT_FLOAT_EQ(value, 7.f);
  tweens.Advance(0.5f);
  EXPECT_EQ(value, 10.f);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(h.Running());
  // A value that no tween would produce, so a stray write in the next three frames shows up.
  value = 3.f;
  Advance(3);
  EXPECT_EQ(value, 3.f) << "an ended tween writes no more";
  EXPECT_EQ(done, 1);
}

TEST_F(Tweens, ZeroDurationWritesTheEndValueAtTheFirstAdvanceWhateverTheEase) {
  // Options hold the curve by pointer, so it is declared outside the loop and outlives the tweens.
  // Run through this curve, a change from 5 to 0 would stop at 2.5; the test wants 0, so a zero
  // duration has to bypass the ease.
  const AnimationCurve half = AnimationCurve::Constant(0, 1, 0.5f);
  struct Case {
    const char* name;
    TweenOptions options;
  };
  const Case cases[] = {
      {"default ease", {}},
      {"overshooting ease", {.ease = Ease::OutBack}},
      {"curve ending below 1", {.curve = &half}},
  };
  for (const Case& c : cases) {
    float value = 5.f;
    TweenHandle h = tweens.Float(Get(&value), Set(&value), 0.f, 0.f, c.options);
    EXPECT_EQ(value, 5.f) << c.name;
    // The whole zero-length tween happens in this one advance: it writes its end value and its
    // handle stops running, even though a full frame of time was given.
    tweens.Advance(kDt);
    EXPECT_EQ(value, 0.f) << c.name;
    EXPECT_FALSE(h.Running()) << c.name;
  }
}

TEST_F(Tweens, DefaultEaseIsOutQuadAndCurvesAreReadOverTheirOwnSpan) {
  // A curve over [2, 4] whose last key is 0.5: p = 1 falls on that key, so the tween ends
  // half way, as the value for p = 1 says.
  const AnimationCurve late = AnimationCurve::Linear(2, 0, 4, 0.5f);
  struct Case {
    const char* name;
    TweenOptions options;
    // With a 2 s duration the first advance reaches p = 0.5. Out-quad gives 1 - 0.5 * 0.5 = 0.75,
    // so 7.5. The curve is read at 2 + 0.5 * 2 = 3, where it is 0.25, so 2.5.
    float atHalf, atEnd;
  };
  const Case cases[] = {
      {"default", {}, 7.5f, 10.f},
      {"linear", {.ease = Ease::Linear}, 5.f, 10.f},
      {"curve", {.curve = &late}, 2.5f, 5.f},
  };
  for (const Case& c : cases) {
    float value = 0.f;
    tweens.Float(Get(&value), Set(&value), 10.f, 2.f, c.options);
    tweens.Advance(1.f);
    EXPECT_NEAR(value, c.atHalf, 1e-5f) << c.name;
    tweens.Advance(1.f);
    EXPECT_NEAR(value, c.atEnd, 1e-5f) << c.name;
  }
}

TEST_F(Tweens, OverlappingTweensAllWriteInTheOrderTheyWereMade) {
  // A stop still running when an acceleration is made: the newer one writes last each
  // frame, starts from what the older one just wrote, and still stands when the older one
  // writes its 0 and ends.
  float speed = 20.f;
  // Filled by the setters themselves, so it shows who wrote and in which order, which the final
  // speed alone could not.
  std::vector<char> writers;
  struct Log {
    float* speed;
    std::vector<char>* writers;
    char tag;
    void operator()(float v) const {
      *speed = v;
      writers->push_back(tag);
    }
  };
  tweens.Float(Get(&speed), Log{&speed, &writers, 'A'}, 0.f, 0.5f);
  // Ten of A's thirty frames: out-quad at 1/3 is 5/9, which leaves the speed near 8.89 when B is
  // made.
  Advance(10);
  const float whenMade = speed;
  TweenHandle b =
      tweens.Float(Get(&speed), Log{&speed, &writers, 'B'}, 30.f, 1.f, {.ease = Ease::Linear});
  writers.clear();
  tweens.Advance(kDt);
  ASSERT_EQ(writers, (std::vector<char>{'A', 'B'}));
  // A at its eleventh frame is 20 * (19/30)^2, about 8.02. B then covers 1/60 of the way from
  // there to 30, giving about 8.39. Starting from `whenMade` instead would give a visibly higher
  // speed.
  const float aFirst = 20.f * (1.f - EaseValue(Ease::OutQuad, 11 * kDt / 0.5f));
  EXPECT_NEAR(speed, aFirst + (30.f - aFirst) * kDt, 1e-3f) << "B starts after A's write";
  EXPECT_LT(aFirst, whenMade);
  // A ends roughly two thirds of the way through these frames. After that B is the sole writer, so
  // only the last tag is checked, not the whole list.
  for (int i = 0; i < 30; ++i) {
    writers.clear();
    tweens.Advance(kDt);
    ASSERT_FALSE(writers.empty());
    EXPECT_EQ(writers.back(), 'B');
  }
  // B has used about 31 of its 60 frames, so it outlives A and keeps control of the value.
  EXPECT_TRUE(b.Running());
  EXPECT_GT(speed, 0.f) << "A's final 0 was overwritten in the same advance";
}

TEST_F(Tweens, TweensMadeInsideAnAdvanceFirstAdvanceInTheNextOne) {
  float value = 0.f;
  // Starts a tween from inside another tween's callback, while the system is still advancing. The
  // new tween has zero duration, so it would write 9 at once if the same advance reached it.
  struct Chain {
    TweenSystem* tweens;
    float* value;
    void operator()() const { tweens->Float(Get(value), Set(value), 9.f, 0.f); }
  };
  tweens.Float(Get(&value), Set(&value), 1.f, 0.f, {.onDone = Chain{&tweens, &value}});
  tweens.Advance(kDt);
  EXPECT_EQ(value, 1.f);
  tweens.Advance(kDt);
  EXPECT_EQ(value, 9.f);
}

TEST(Ease, EndPointsAreExactAndMidPointsMatchTheirCurves) {
  struct Case {
    Ease ease;
    // The eased value at p = 0.5. In-sine is 1 - cos(45 degrees) = 0.2929, and out-back and
    // out-elastic lie above 1 because those curves overshoot before they settle.
    float half;
  };
  const Case cases[] = {
      {Ease::Linear, 0.5f},          {Ease::InQuad, 0.25f},       {Ease::OutQuad, 0.75f},
      {Ease::InOutQuad, 0.5f},       {Ease::InCubic, 0.125f},     {Ease::OutCubic, 0.875f},
      {Ease::InOutCubic, 0.5f},      {Ease::InSine, 0.29289322f}, {Ease::OutSine, 0.70710678f},
      {Ease::InOutSine, 0.5f},       {Ease::OutBack, 1.0876975f}, {Ease::OutBounce, 0.765625f},
      {Ease::OutElastic, 1.015625f},
  };
  for (const Case& c : cases) {
    const int e = static_cast<int>(c.ease);
    // The ends are compared exactly, not within a tolerance, because tweens are expected to land
    // on their end value to the last bit. Progress outside 0 to 1 is clamped: -1 gives 0 and 2
    // gives 1.
    EXPECT_EQ(EaseValue(c.ease, 0.f), 0.f) << e;
    EXPECT_EQ(EaseValue(c.ease, 1.f), 1.f) << e;
    EXPECT_EQ(EaseValue(c.ease, -1.f), 0.f) << e;
    EXPECT_EQ(EaseValue(c.ease, 2.f), 1.f) << e;
    EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.half, 1e-5f) << e;
  }
}

TEST_F(Tweens, RotateToTakesTheShortestArcAndRotateByTurnsPast360) {
  Transform& shortest = Object("Shortest");
  Transform& beyond = Object("Beyond");
  const TweenOptions linear{.ease = Ease::Linear};
  // A yaw of 270 is the same rotation as -90, so the short way is 90 degrees backwards, or 11.25
  // per eighth of a second.
  tweens.RotateTo(shortest, EulerToQuat({0, 270, 0}), 1.f, Space::World, linear);
  // 720 degrees ends on the starting rotation, so interpolating between the two end rotations
  // would not move at all. The angle itself has to be interpolated: 90 degrees per eighth of a
  // second.
  tweens.RotateBy(beyond, {0, 720, 0}, 1.f, Space::Local, linear);
  struct Case {
    float shortestYaw, beyondYaw;  // after each further eighth of a second
  };
  // The steps on the way matter more than the last row, since at the end a double turn looks the
  // same as no turn.
  const Case cases[] = {
      {-11.25f, 90}, {-22.5f, 180}, {-33.75f, 270}, {-45, 360},
      {-56.25f, 90}, {-67.5f, 180}, {-78.75f, 270}, {-90, 0},
  };
  for (const Case& c : cases) {
    tweens.Advance(0.125f);
    EXPECT_LT(OffYaw(shortest.rotation(), c.shortestYaw), 0.01f) << c.shortestYaw;
    EXPECT_LT(OffYaw(beyond.rotation(), c.beyondYaw), 0.01f) << c.beyondYaw;
  }
}

TEST_F(Tweens, RelativeRotationsOnOneTransformAddUp) {
  Transform& t = Object();
  t.SetLocalEulerAngles({0, 30, 0});
  const TweenOptions linear{.ease = Ease::Linear};
  // Three tweens of different lengths share one transform. Each has to add its own increment to
  // the current rotation; if each wrote start plus progress, the last writer would wipe out the
  // others. All turn about the vertical axis, so local and world space give the same sum.
  tweens.RotateBy(t, {0, 90, 0}, 1.f, Space::Local, linear);
  tweens.RotateBy(t, {0, 45, 0}, 0.5f, Space::Local, linear);
  tweens.RotateBy(t, {0, -20, 0}, 0.25f, Space::World, linear);
  tweens.Advance(0.25f);
  // After a quarter second: 22.5 of the 90, 22.5 of the 45 and the whole -20, on top of the
  // initial 30, which makes 55.
  EXPECT_LT(OffYaw(t.rotation(), 30 + 22.5f + 22.5f - 20), 0.01f);
  tweens.Advance(0.25f);
  EXPECT_LT(OffYaw(t.rotation(), 30 + 45 + 45 - 20), 0.01f);
  // The shorter turns are over by now and their share has to remain while the 90-degree turn
  // finishes, for a total of 145.
  Advance(2, 0.25f);
  EXPECT_LT(OffYaw(t.rotation(), 30 + 90 + 45 - 20), 0.01f);
  EXPECT_EQ(tweens.RunningCount(), 0u);
}

TEST_F(Tweens, LookAtTurnsTheWholeRotationFromWhereTheTurnBegan) {
  struct Case {
    const char* name;
    Vec3 point;
    float duration;
    Vec3 facing;
  };
  const Case cases[] = {
      {"right", {10, 0, 0}, 1.f, {1, 0, 0}},
      {"up and ahead: the view tilts", {0, 10, 10}, 1.f, glm::normalize(Vec3{0, 1, 1})},
      {"no duration: faces it at the first advance", {-5, 0, 0}, 0.f, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    // Each case gets a new transform at the origin with no rotation, which is why `facing` is just
    // the direction of `point` and angles can be measured from identity.
    Transform& t = Object(c.name);
    tweens.LookAt(t, c.point, c.duration);
    tweens.Advance(c.duration > 0 ? c.duration / 2 : kDt);
    if (c.duration > 0) {
      // The full turn is 90 degrees for the point on the right and 45 for the tilted one. Out-quad
      // at half time is 0.75, so 67.5 and 33.75 are expected.
      const float full = AngleBetween(kQuatIdentity, LookRotation(c.facing));
      EXPECT_NEAR(AngleBetween(kQuatIdentity, t.rotation()), 0.75f * full, 0.01f)
          << c.name << ": out-quad by default";
      // Where the turn ends was fixed at its start: moving now does not re-aim it.
      t.SetPosition({100, 0, 0});
      tweens.Advance(c.duration / 2);
    }
    EXPECT_LT(glm::length(t.forward() - c.facing), 1e-4f) << c.name;
  }
}

TEST_F(Tweens, LookAtATransformFollowsItAndKeepsItsLastPlaceWhenItGoes) {
  Transform& t = Object();
  SceneObject& target = world.CreateObject("Look");
  target.transform().SetPosition({0, 0, 10});
  tweens.LookAt(t, target.transform(), 1.f);
  tweens.Advance(0.5f);
  // Moved in mid-turn, from straight ahead to the right. The final facing of +x can come only from
  // following the target, not from where it stood when the tween was made.
  target.transform().SetPosition({10, 0, 0});
  tweens.Advance(0.25f);
  // The last position the tween saw is the one to the right, read in the advance just before. The
  // final quarter second runs without a target and still has to complete the turn towards it.
  world.Destroy(target);
  world.Frame(kDt);
  tweens.Advance(0.25f);
  EXPECT_LT(glm::length(t.forward() - Vec3(1, 0, 0)), 1e-4f);
}

TEST_F(Tweens, JumpArcsRiseByTheHeightAndLandExactlyOnTheEnd) {
  struct Case {
    // The jumps share the duration evenly, and each follows a parabola of 4 * height * q * (1 - q)
    // for its own progress q. One jump at 0.25 s rises 4 * 5 * 0.25 * 0.75 = 3.75. With two jumps,
    // 0.25 s is the first peak, 0.5 s a landing and 0.625 s is q = 0.25 of the second.
    int jumps;
    float time;
    Vec3 want;
  };
  // From (0, 1, 0) to (4, 1, 8), height 5, linear over 1 s.
  const Case cases[] = {
      {1, 0.25f, {1, 1 + 3.75f, 2}}, {1, 0.5f, {2, 6, 4}}, {1, 1.f, {4, 1, 8}},
      {2, 0.25f, {1, 6, 2}},         {2, 0.5f, {2, 1, 4}}, {2, 0.625f, {2.5f, 4.75f, 5}},
  };
  for (const Case& c : cases) {
    Transform& t = Object();
    t.SetPosition({0, 1, 0});
    int done = 0;
    tweens.Jump(t, {4, 1, 8}, 5.f, c.jumps, 1.f, Space::World,
                {.ease = Ease::Linear, .onDone = Count(&done)});
    tweens.Advance(c.time);
    const std::string at = std::to_string(c.jumps) + " jumps at " + std::to_string(c.time);
    // Positions in flight get a tolerance, but the landing is compared exactly, so rounding in the
    // arc has to be gone by the end.
    if (c.time < 1.f) {
      EXPECT_LT(glm::length(t.position() - c.want), 1e-4f) << at;
      EXPECT_EQ(done, 0) << at;
    } else {
      EXPECT_EQ(t.position(), c.want) << at;
      EXPECT_EQ(done, 1) << at;
    }
    tweens.KillAll();  // `done` goes out of scope
  }
}

TEST_F(Tweens, MoveScaleAndKickLandOnTheirEnds) {
  Transform& parent = Object("Parent");
  parent.SetPosition({10, 0, 0});
  Transform& t = world.CreateObject("Child", &parent.sceneObject()).transform();
  t.SetLocalScale({2, 2, 2});
  Transform& kicked = Object("Kicked");
  // Move works in local space here: with the parent at x = 10 the child's world x ends at 11,
  // which is checked separately from the local position.
  tweens.Move(t, {1, 2, 3}, 1.f, Space::Local);
  tweens.Scale(t, {3, 1, 1}, 0.5f);
  tweens.KickScale(kicked, {1, 1, 1}, 1.f, 2, {.ease = Ease::Linear});
  tweens.Advance(0.125f);
  // The kick is a sine that fades with 1 - p. At p = 0.125 two full swings are at a phase of 0.5
  // pi, where the sine is 1, so the scale is 1 + 0.875.
  EXPECT_NEAR(kicked.localScale().x, 1.f + std::sin(0.5f * 3.14159265f) * 0.875f, 1e-4f);
  // Completes the full second. The scale tween ended at half that time, so its result also has to
  // survive the frames after it.
  Advance(7, 0.125f);
  EXPECT_EQ(t.localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(t.position(), Vec3(11, 2, 3));
  EXPECT_EQ(t.localScale(), Vec3(3, 1, 1));
  EXPECT_EQ(kicked.localScale(), Vec3(1, 1, 1));
}

TEST_F(Tweens, SequencesRunEntriesInOrderAndCarryLeftoverTime) {
  std::vector<std::string> journal;
  float a = 0.f, b = 0.f;
  const TweenOptions linear{.ease = Ease::Linear};
  // Timeline of the entries below: `a` from 0 to 0.5, the wait to 0.75, the call at 0.75 taking no
  // time, and `b` from 0.75 to 1.25, where the sequence's own callback follows that of its last
  // entry.
  TweenHandle seq = tweens.Sequence({.onDone = Note(&journal, "sequence")});
  TweenOptions first = linear;
  first.onDone = Note(&journal, "a");
  EXPECT_TRUE(tweens.Then(seq, tweens.Float(Get(&a), Set(&a), 1.f, 0.5f, first)));
  EXPECT_TRUE(tweens.ThenWait(seq, 0.25f));
  EXPECT_TRUE(tweens.ThenCall(seq, Note(&journal, "call")));
  TweenOptions second = linear;
  second.onDone = Note(&journal, "b");
  EXPECT_TRUE(tweens.Then(seq, tweens.Float(Get(&b), Set(&b), 10.f, 0.5f, second)));

  tweens.Advance(0.3f);
  EXPECT_FLOAT_EQ(a, 0.6f);
  EXPECT_TRUE(journal.empty());
  b = 5.f;               // read when the sequence reaches it, not before
  tweens.Advance(0.3f);  // 0.6: `a` ends, 0.1 into the wait
  EXPECT_EQ(a, 1.f);
  EXPECT_EQ(journal, (std::vector<std::string>{"a"}));
  EXPECT_EQ(b, 5.f);
  tweens.Advance(0.3f);  // 0.9: the wait ends at 0.75, the call, then 0.15 into `b`
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "call"}));
  EXPECT_NEAR(b, 5.f + 5.f * 0.3f, 1e-4f);
  EXPECT_TRUE(seq.Running());
  // Brings the total to 1.3, just past the end at 1.25, so the end of `b` and the end of the
  // sequence fall in one advance.
  tweens.Advance(0.4f);
  EXPECT_EQ(b, 10.f);
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "call", "b", "sequence"}));
  EXPECT_FALSE(seq.Running());
}

TEST_F(Tweens, OnlyFreshTweensJoinOnlyFreshSequences) {
  float v = 0.f;
  TweenHandle played = tweens.Float(Get(&v), Set(&v), 1.f, 1.f);
  // Endless, so that running out of loops cannot be the reason it refuses an entry after the
  // advance below.
  TweenHandle playedSeq = tweens.Sequence({.loops = -1});
  tweens.Advance(kDt);
  TweenHandle seq = tweens.Sequence();
  TweenHandle inner = tweens.Sequence();
  TweenHandle fresh = tweens.Float(Get(&v), Set(&v), 1.f, 1.f);
  EXPECT_FALSE(tweens.Then(seq, played)) << "it has read its start value already";
  EXPECT_FALSE(tweens.ThenWait(playedSeq, 1.f)) << "the sequence is under way";
  // The order of these calls builds the situation: `fresh` goes into `inner`, then `inner` into
  // `seq`. Adding `seq` to `inner` after that would close a cycle, and adding `fresh` to `seq`
  // would give it two parents.
  EXPECT_TRUE(tweens.Then(inner, fresh));
  EXPECT_FALSE(tweens.Then(seq, fresh)) << "it belongs to another sequence";
  EXPECT_TRUE(tweens.Then(seq, inner));
  EXPECT_FALSE(tweens.Then(inner, seq)) << "a sequence inside itself";
  EXPECT_FALSE(tweens.Then(fresh, tweens.Sequence())) << "not a sequence";
}

TEST_F(Tweens, LoopsRestartFromTheStartValue) {
  struct Case {
    const char* name;
    int loops;
    float time;
    // Each run covers 2 units in a second. At 1.25 s the second run is a quarter done, so 2 + 0.5
    // = 2.5; at 100.75 s it is three quarters, so 3.5. After three runs x stays at 4.
    float wantX;
    bool running;
  };
  // Move x from 2 to 4 over 1 s, linear.
  const Case cases[] = {
      {"endless, first run", -1, 0.5f, 3.f, true},
      {"endless, restarted", -1, 1.25f, 2.5f, true},
      {"endless, many runs later", -1, 100.75f, 3.5f, true},
      {"three runs, in the third", 3, 2.5f, 3.f, true},
      {"three runs, over", 3, 3.5f, 4.f, false},
  };
  for (const Case& c : cases) {
    Transform& t = Object(c.name);
    t.SetPosition({2, 0, 0});
    int done = 0;
    TweenHandle h = tweens.Move(t, {4, 0, 0}, 1.f, Space::World,
                                {.ease = Ease::Linear, .loops = c.loops, .onDone = Count(&done)});
    // Steps of at most a quarter second, which floats hold exactly, so even 403 steps add up to
    // 100.75 without drift.
    for (float left = c.time; left > 0.f; left -= 0.25f) tweens.Advance(std::min(left, 0.25f));
    EXPECT_NEAR(t.position().x, c.wantX, 1e-3f) << c.name;
    EXPECT_EQ(h.Running(), c.running) << c.name;
    // Finished laps alone do not trigger onDone: it stays at 0 for endless tweens and is 1 after
    // the last of a limited number of runs.
    EXPECT_EQ(done, c.running ? 0 : 1) << c.name;
    // The endless cases would otherwise go on with a pointer to this iteration's `done`.
    tweens.Kill(h);
  }
}

TEST_F(Tweens, EndlessSequenceOfARelativeTurnRestartsFromItsStart) {
  Transform& t = Object();
  t.SetLocalEulerAngles({0, 10, 0});
  std::vector<std::string> journal;
  // Each lap turns 90 degrees in a second and then calls. The angle has to go back to 10 at each
  // restart: at 1.5 s that gives 55, whereas continuing from the end of the first lap would give
  // 145.
  TweenHandle seq = tweens.Sequence({.loops = -1});
  tweens.Then(seq, tweens.RotateBy(t, {0, 90, 0}, 1.f, Space::Local, {.ease = Ease::Linear}));
  tweens.ThenCall(seq, Note(&journal, "lap"));
  Advance(3, 0.5f);  // 1.5 s: restarted, half way through the second run
  EXPECT_LT(OffYaw(t.rotation(), 10 + 45), 0.01f);
  EXPECT_EQ(journal.size(), 1u);
  // Now at 6.5 s: six laps are complete, and the seventh is half way, at the same angle as before.
  Advance(10, 0.5f);
  EXPECT_EQ(journal.size(), 6u);
  EXPECT_LT(OffYaw(t.rotation(), 10 + 45), 0.01f);
  EXPECT_TRUE(seq.Running());
}

TEST_F(Tweens, KillStopsWithoutTheCallback) {
  Transform& t = Object();
  Transform& spare = Object("Spare");
  float v = 0.f;
  int done = 0;
  TweenHandle plain = tweens.Float(Get(&v), Set(&v), 1.f, 1.f, {.onDone = Count(&done)});
  TweenHandle seq = tweens.Sequence({.onDone = Count(&done)});
  TweenHandle inner = tweens.Move(t, {1, 0, 0}, 1.f, Space::World, {.onDone = Count(&done)});
  tweens.Then(seq, inner);
  TweenHandle byTarget = tweens.Scale(t, {2, 2, 2}, 1.f, {.onDone = Count(&done)});
  // The owner option ties a tween of a plain float to an object. Without it nothing would connect
  // the float to `t`, and KillTarget could not find it.
  TweenHandle owned = tweens.Float(Get(&v), Set(&v), 5.f, 1.f, {.owner = &t.sceneObject()});
  TweenHandle untouched = tweens.Move(spare, {3, 0, 0}, 1.f);
  tweens.Advance(0.5f);
  // Both `plain` and `owned` write `v`, so a frozen value later proves that neither of them is
  // left.
  const float frozen = v;
  const Vec3 placed = t.position();

  tweens.Kill(plain);
  tweens.Kill(inner);  // an entry kills its sequence
  EXPECT_FALSE(plain.Running());
  EXPECT_FALSE(seq.Running());
  // The move on the same object does not count any more, because it went with its sequence in the
  // call above.
  EXPECT_EQ(tweens.KillTarget(t.sceneObject()), 2) << "the scale and the owned float";
  EXPECT_FALSE(byTarget.Running());
  EXPECT_FALSE(owned.Running());
  // One and a half seconds, longer than what any of the tweens had left, so a survivor would have
  // moved something or called back. The spare object's tween does finish, which shows that the
  // kills were selective.
  Advance(90);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(v, frozen);
  EXPECT_EQ(t.position(), placed);
  EXPECT_EQ(spare.position(), Vec3(3, 0, 0));
  EXPECT_FALSE(untouched.Running());
}

TEST_F(Tweens, HandlesOfRecycledSlotsStayEnded) {
  float v = 0.f;
  TweenHandle old = tweens.Float(Get(&v), Set(&v), 1.f, 0.f);
  tweens.Advance(kDt);
  // For `old` to stay ended while `next` runs in the same slot, a handle has to carry more than
  // the slot's index.
  TweenHandle next = tweens.Float(Get(&v), Set(&v), 2.f, 1.f);  // reuses the slot
  EXPECT_FALSE(old.Running());
  EXPECT_FALSE(old == next);
  // A stale handle has to be ignored here; acting on the slot alone would stop the unrelated tween
  // that now lives in it.
  tweens.Kill(old);
  EXPECT_TRUE(next.Running());
  EXPECT_FALSE(TweenHandle().Running());
  EXPECT_FALSE(TweenHandle());
}

TEST_F(Tweens, ADestroyedTargetStopsItsTweensSilently) {
  SceneObject& doomed = world.CreateObject("Doomed");
  float v = 0.f;
  int done = 0;
  TweenHandle move =
      tweens.Move(doomed.transform(), {5, 0, 0}, 1.f, Space::World, {.onDone = Count(&done)});
  // Endless, so it could end only through the loss of its entry's target; the running count of 0
  // below depends on that.
  TweenHandle seq = tweens.Sequence({.loops = -1, .onDone = Count(&done)});
  tweens.Then(seq, tweens.RotateBy(doomed.transform(), {0, 360, 0}, 1.f));
  TweenHandle owned =
      tweens.Float(Get(&v), Set(&v), 1.f, 1.f, {.onDone = Count(&done), .owner = &doomed});
  tweens.Advance(kDt);
  const float frozen = v;
  // Made after the last advance before the object goes, so it has not read its start value yet. It
  // covers losing the target before the first use.
  TweenHandle notYetStarted = tweens.Jump(doomed.transform(), {1, 0, 0}, 1.f, 1, 1.f);
  world.Destroy(doomed);
  world.Frame(kDt);  // gone at the end of this frame
  // Two seconds is long enough for the finite tweens to end by themselves, so the handles alone
  // would prove little; the frozen float and the zero callbacks show that they stopped early.
  Advance(120);
  EXPECT_FALSE(move.Running());
  EXPECT_FALSE(seq.Running());
  EXPECT_FALSE(owned.Running());
  EXPECT_FALSE(notYetStarted.Running());
  EXPECT_EQ(done, 0);
  EXPECT_EQ(v, frozen);
  EXPECT_EQ(tweens.RunningCount(), 0u);
}

TEST_F(Tweens, AdvancingAndStartingDoNotTouchTheHeapOnceWarm) {
  constexpr int kObjects = 50;
  std::vector<Transform*> objects;
  for (int i = 0; i < kObjects; ++i) objects.push_back(&Object());
  std::vector<float> values(kObjects, 0.f);
  const AnimationCurve curve = AnimationCurve::EaseInOut(0, 0, 1, 1);
  int laps = 0;

  // 200 endless tweens of every kind, warmed up over a few frames.
  for (int i = 0; i < kObjects; ++i) {
    Transform& t = *objects[static_cast<size_t>(i)];
    const TweenOptions endless{.loops = -1};
    // Getter and setter keep pointers into `values`, so that vector must not grow while these
    // tweens run.
    tweens.Float(Get(&values[static_cast<size_t>(i)]), Set(&values[static_cast<size_t>(i)]), 1.f,
                 0.7f, {.curve = &curve, .loops = -1});
    tweens.RotateBy(t, {0, 400, 0}, 0.9f, Space::Local, endless);
    tweens.Jump(t, {1, 0, 1}, 2.f, 2, 1.1f, Space::World, endless);
    TweenHandle seq = tweens.Sequence({.loops = -1});
    tweens.Then(seq, tweens.LookAt(t, {0, 0, 10}, 0.3f));
    tweens.ThenWait(seq, 0.2f);
    tweens.ThenCall(seq, Count(&laps));
  }
  Advance(10);
  // Four per object: the float, the turn, the jump and the sequence. The entry inside the sequence
  // is not counted on its own.
  ASSERT_EQ(tweens.RunningCount(), 4u * kObjects);
  {
    const test::AllocationScope heap;
    // Ten seconds of frames, so the measured part includes many loop restarts of each tween and
    // about twenty laps of each sequence, not just plain interpolation.
    Advance(600);
    EXPECT_EQ(heap.Count(), 0) << "per-frame advance";
  }
  EXPECT_GT(laps, 0);
  tweens.KillAll();
  tweens.Advance(kDt);

  // Rounds of short tweens: once the slots have grown, making them allocates nothing.
  auto round = [&] {
    for (int i = 0; i < kObjects; ++i) {
      Transform& t = *objects[static_cast<size_t>(i)];
      tweens.Float(Get(&values[static_cast<size_t>(i)]), Set(&values[static_cast<size_t>(i)]), 2.f,
                   0.1f, {.curve = &curve, .onDone = Count(&laps)});
      tweens.Move(t, {0, 1, 0}, 0.1f);
      tweens.RotateTo(t, EulerToQuat({0, 90, 0}), 0.1f);
      TweenHandle seq = tweens.Sequence();
      tweens.Then(seq, tweens.Scale(t, {1, 2, 1}, 0.05f));
      tweens.ThenWait(seq, 0.05f);
      tweens.ThenCall(seq, Count(&laps));
    }
  };
  for (int warm = 0; warm < 3; ++warm) {
    round();
    // Ten frames outlast the 0.1 s tweens, so each round ends before the next begins and its slots
    // can be taken again.
    Advance(10);
  }
  const test::AllocationScope heap;
  round();
  EXPECT_EQ(heap.Count(), 0) << "per start";
  // The scope is still open, so the second check also covers running the round to its end,
  // callbacks included.
  Advance(10);
  EXPECT_EQ(heap.Count(), 0);
  EXPECT_EQ(tweens.RunningCount(), 0u);
}

}  // namespace
}  // namespace eng
