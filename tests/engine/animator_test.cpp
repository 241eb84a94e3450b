// Animation state machines (animator.h) and their assets (animation.h): transitions of every
// parameter kind, exit times, clip curves and events at 60 frames per second, the warnings a
// designer sees, loading from files, and the shipped controllers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "alloc_counter.h"
#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace eng {
namespace {

// A fixed step turns times into frame numbers: an event at 0.26 s lies at 15.6 frames and so fires
// in frame 16.
constexpr float kDt = 1.f / 60.f;

using Journal = std::vector<std::string>;

// Records the operations clip events call as "label:Call@frame".
class Receiver : public Component {
  BR_COMPONENT(Receiver)
 public:
  // Needed to create the component from a scene file by its type name. The journal is then null
  // and Record does nothing.
  Receiver() = default;
  Receiver(Journal* j, std::string l) : journal(j), label(std::move(l)) {}

  Journal* journal = nullptr;
  std::string label;
  int counted = 0;

  void Start() { Record("Start"); }
  void Mid() { Record("Mid"); }
  void Count() { ++counted; }  // allocation-free, for the steady-state test
  void Take(int v) { Record("Take(" + std::to_string(v) + ")"); }
  // to_string prints six decimals, so 0.5 gives "0.500000" and the first three characters give
  // "0.5".
  void Scale(float v) { Record("Scale(" + std::to_string(v).substr(0, 3) + ")"); }
  void Say(const std::string& v) { Record("Say(" + v + ")"); }
  // Changes the state from inside an event call, while the animator is still working through the
  // old clip's events.
  void Switch() {
    Record("Switch");
    GetComponent<Animator>()->Play("Other");
  }
  // A routine started by an event runs up to its first co_await within the call itself, so "Lunge"
  // carries the frame of the event and "Lunge end" the frame after.
  Routine Lunge() {
    Record("Lunge");
    co_await NextFrame{};
    Record("Lunge end");
  }

  // The strings are what a clip's "function" member refers to. The argument counts too: an event
  // naming Take without an "int" does not match Take(int).
  static void DescribeMethods(Methods<Receiver>& m) {
    m.Add<&Receiver::Start>("Start")
        .Add<&Receiver::Mid>("Mid")
        .Add<&Receiver::Count>("Count")
        .Add<&Receiver::Take>("Take")
        .Add<&Receiver::Scale>("Scale")
        .Add<&Receiver::Say>("Say")
        .Add<&Receiver::Switch>("Switch")
        .Add<&Receiver::Lunge>("Lunge");
  }

 private:
  // Clip events are called after the world has run its frame, so the frame count is that of the
  // frame just run.
  void Record(const std::string& what) {
    if (journal) {
      journal->push_back(label + ":" + what + "@" + std::to_string(world().frameCount()));
    }
  }
};

// Hashed once here, so the tests pass integers to the setters as game code would; the warnings can
// still give the name, as StringToHash has seen it.
const int kWalk = Animator::StringToHash("Walk");
const int kJump = Animator::StringToHash("Jump");
const int kAttack = Animator::StringToHash("Attack");
const int kSpeed = Animator::StringToHash("Speed");
const int kLevel = Animator::StringToHash("Level");
const int kGo = Animator::StringToHash("Go");

// Frame counts below follow from these lengths at 1/60 s per frame; none sits on a frame
// boundary, so float rounding cannot move an expected frame.
constexpr const char* kMachine = R"({
  "parameters": [
    {"name": "Walk", "type": "bool"},
    {"name": "Jump", "type": "trigger"},
    {"name": "Attack", "type": "trigger"},
    {"name": "Speed", "type": "float", "default": 0},
    {"name": "Level", "type": "int", "default": 1}
  ],
  "layers": [{
    "defaultState": "Idle",
    "states": [
      {"name": "Idle", "clip": "clips/idle.clip.json"},
      {"name": "Walk", "clip": "clips/walk.clip.json"},
      {"name": "Run", "clip": "clips/walk.clip.json", "speed": 2},
      {"name": "Jump", "clip": "clips/jump.clip.json", "speed": 2},
      {"name": "Land", "clip": "clips/land.clip.json"},
      {"name": "Hit", "clip": "clips/hit.clip.json"},
      {"name": "Top", "clip": null}
    ],
    "transitions": [
      {"from": "Any", "to": "Hit", "conditions": [{"parameter": "Attack"}]},
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Walk"}]},
      {"from": "Idle", "to": "Jump", "conditions": [{"parameter": "Jump"}]},
      {"from": "Idle", "to": "Top", "conditions": [{"parameter": "Level", "equals": 3}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Walk", "equals": false}]},
      {"from": "Walk", "to": "Run", "conditions": [{"parameter": "Speed", "greater": 1}]},
      {"from": "Run", "to": "Walk", "conditions": [{"parameter": "Speed", "less": 1}]},
      {"from": "Jump", "to": "Land", "hasExitTime": true, "exitTime": 1},
      {"from": "Land", "to": "Idle", "hasExitTime": true},
      {"from": "Hit", "to": "Idle", "hasExitTime": true, "exitTime": 1}
    ]
  }]
})";

// Gives each test its own folder of assets, with a database, a world and an active scene on top of
// it. The animator system is not driven by the world: Frames runs the world's frame and then
// advances the animators, and a few tests call Advance on its own to look at a single step.
class AnimatorTest : public testing::Test {
 public:
  void SetUp() override {
    RegisterAnimationAssets();
    // Registered so that the scene file test can create both from their "type" names.
    ComponentRegistry::Global().Add<Animator>();
    ComponentRegistry::Global().Add<Receiver>();
    // The test name keeps tests of one run apart. The seed may repeat from run to run, so whatever
    // an earlier run left behind under this name is removed before the folder is made.
    root_ = std::filesystem::temp_directory_path() /
            ("br-animator-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
             "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "clips");
    Write("machine.animator.json", kMachine);
    Write("clips/idle.clip.json",
          R"({"length": 1, "loop": true, "events": [{"time": 0.5, "function": "Count"}]})");
    // The leg rises from 0 to 1 in the first quarter second and sinks back in the second. There
    // are two Count events to a pass, a number the hitch test below relies on.
    Write("clips/walk.clip.json", R"({"length": 0.5, "loop": true,
      "curves": [{"path": "Model/Leg", "property": "localPosition.y",
                  "keys": [[0, 0, 0, 0], [0.25, 1, 0, 0], [0.5, 0, 0, 0]]}],
      "events": [{"time": 0, "function": "Count"}, {"time": 0.25, "function": "Count"}]})");
    // At the Jump state's speed of 2 this clip lasts 0.23 s, or 13.8 frames, so it ends in the
    // 14th.
    Write("clips/jump.clip.json", R"({"length": 0.46, "curves": [
      {"path": "", "property": "localScale.y", "keys": [[0, 1, 0, 0], [0.46, 1.2, 0, 0]]}]})");
    Write("clips/land.clip.json", R"({"length": 0.31})");
    Write("clips/hit.clip.json", R"({"length": 0.41})");
    assets_ = std::make_unique<AssetDatabase>(root_);
    // The world gets a plain pointer to the database, so the database has to be made first and
    // outlive it.
    world_ = std::make_unique<World>(Services{nullptr, nullptr, nullptr, nullptr, assets_.get()});
    scene_ = &world_->CreateScene("Main");
    world_->ActivateScene(*scene_);
    system_ = std::make_unique<AnimatorSystem>();
  }
  void TearDown() override {
    system_.reset();  // made after the world, so it goes first
    world_.reset();
    assets_.reset();
    std::filesystem::remove_all(root_);
  }

  // Makes missing folders and overwrites an existing file, which lets a test write the same name
  // again for each of its cases.
  void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }

  // Repeated loads of one path give the same controller object, since the database keeps what it
  // has loaded. A failed load is reported as a test failure and then returns null.
  AnimatorController* Controller(const std::string& path) {
    std::vector<LoadError> errors;
    Asset* a = assets_->Load(path, AnimatorController::kAssetKind, *world_, errors);
    EXPECT_TRUE(errors.empty()) << FormatErrors(errors);
    return dynamic_cast<AnimatorController*>(a);
  }

  // "Rig" with a Receiver and the Animator, over "Model/Leg".
  Animator& Make(const std::string& controllerPath, const std::string& name = "Rig") {
    // The child names must match the "Model/Leg" path in the walk clip, or its curve finds nothing
    // to move. leg and receiver are overwritten by each call, so with several rigs they refer to
    // the latest one.
    SceneObject& rig = scene_->CreateObject(name);
    SceneObject& model = scene_->CreateObject("Model", &rig);
    leg = &scene_->CreateObject("Leg", &model);
    receiver = &rig.AddComponent<Receiver>(&journal, name);
    Animator& a = rig.AddComponent<Animator>();
    a.controller = Controller(controllerPath);
    return a;
  }

  // The order matters: components and routines run first, then the animators move on by the same
  // step and call their events. A routine started by an event therefore continues in the following
  // frame.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      world_->Frame(kDt);
      system_->Advance(world_->deltaTime());
    }
  }

  // The state info carries a hash rather than a name, so each state of the controller is tried
  // until one matches. "?" means that the current state is not one of them.
  static std::string State(const Animator& a) {
    const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    for (const AnimatorState& s : a.controller->states) {
      if (info.IsName(s.name)) return s.name;
    }
    return "?";
  }

  // Runs `frames` frames, calling `before(frame)` ahead of each, and lists every state change
  // as "State@frame".
  template <class F>
  Journal Visits(Animator& a, int frames, F before) {
    Journal visits;
    // Read before the first frame, so the starting state is not listed. A change caused by
    // before(1) shows up as "State@1".
    std::string last = State(a);
    for (int f = 1; f <= frames; ++f) {
      before(f);
      Frames(1);
      // Compared once per frame, so a state entered and left within a single frame would go
      // unseen. The machine takes one transition a frame in these tests, which keeps the list
      // complete.
      if (State(a) != last) visits.push_back((last = State(a)) + "@" + std::to_string(f));
    }
    return visits;
  }

  std::filesystem::path root_;
  std::unique_ptr<AssetDatabase> assets_;
  std::unique_ptr<World> world_;
  Scene* scene_ = nullptr;
  std::unique_ptr<AnimatorSystem> system_;
  Journal journal;
  SceneObject* leg = nullptr;
  Receiver* receiver = nullptr;
};

// ---- Parameters and transitions ---------------------------------------------------------

TEST_F(AnimatorTest, IdentifiersAreStableAndParametersKeepTheirValues) {
  // The constants were hashed when the program started; hashing the same name later must give the
  // same number.
  EXPECT_EQ(Animator::StringToHash("Walk"), kWalk);
  EXPECT_EQ(kWalk, HashName("Walk"));
  EXPECT_NE(kWalk, Animator::StringToHash("walk")) << "names are case-sensitive";
  EXPECT_NE(kWalk, kJump);

  Animator& a = Make("machine.animator.json");
  EXPECT_EQ(a.GetInteger(kLevel), 1) << "the file's default, before the first frame";
  a.SetBool(kWalk, true);
  // Setting Walk may make the animator set up its running values. The defaults must come through
  // that step unchanged.
  EXPECT_EQ(a.GetInteger(kLevel), 1) << "and once the controller runs";
  a.SetFloat(kSpeed, 0.75f);
  a.SetInteger(kLevel, 2);
  Frames(3);
  EXPECT_TRUE(a.GetBool(kWalk));
  EXPECT_EQ(a.GetFloat(kSpeed), 0.75f);
  EXPECT_EQ(a.GetInteger(kLevel), 2);

  // Another controller starts afresh: its own defaults and default state.
  Write("other.animator.json", R"({"parameters": [{"name": "Level", "type": "int", "default": 9}],
    "layers": [{"defaultState": "B", "states": [{"name": "A"}, {"name": "B"}]}]})");
  // Both controllers have a "Level", with the same hash. The 2 stored for the old one must not
  // carry over, so adding 1 to the new default of 9 gives 10.
  a.controller = Controller("other.animator.json");
  a.SetInteger(kLevel, a.GetInteger(kLevel) + 1);
  Frames(1);
  EXPECT_EQ(a.GetInteger(kLevel), 10);
  // The file lists A first, so this shows that defaultState decides.
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("B"));
}

TEST_F(AnimatorTest, ConditionsOfEveryKindPickTheState) {
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas that capture nothing, hence the fixture and the
    // animator come in as arguments.
    void (*act)(AnimatorTest&, Animator&);
    const char* expected;
  };
  const Case cases[] = {
      {"a bool named alone means true", [](AnimatorTest&, Animator& a) { a.SetBool(kWalk, true); },
       "Walk"},
      {"a bool back to false returns",
       [](AnimatorTest& t, Animator& a) {
         a.SetBool(kWalk, true);
         t.Frames(1);
         a.SetBool(kWalk, false);
       },
       "Idle"},
      {"a float above the threshold",
       [](AnimatorTest& t, Animator& a) {
         a.SetBool(kWalk, true);
         t.Frames(1);
         a.SetFloat(kSpeed, 1.5f);
       },
       "Run"},
      {"a float at the threshold is not greater",
       [](AnimatorTest& t, Animator& a) {
         a.SetBool(kWalk, true);
         t.Frames(1);
         a.SetFloat(kSpeed, 1.f);
       },
       "Walk"},
      {"a float below the threshold",
       [](AnimatorTest& t, Animator& a) {
         a.SetBool(kWalk, true);
         a.SetFloat(kSpeed, 1.5f);
         // Two frames, as the way goes through two transitions: Idle to Walk in the first and Walk
         // to Run in the second. Only then can the lower speed lead back.
         t.Frames(2);
         a.SetFloat(kSpeed, 0.5f);
       },
       "Walk"},
      {"an int equal", [](AnimatorTest&, Animator& a) { a.SetInteger(kLevel, 3); }, "Top"},
      {"an int not equal", [](AnimatorTest&, Animator& a) { a.SetInteger(kLevel, 2); }, "Idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rigs of earlier cases stay in the scene and go on playing. Each case looks at its own
    // animator, so they do not disturb it.
    Animator& a = Make("machine.animator.json", c.name);
    c.act(*this, a);
    Frames(1);
    EXPECT_EQ(State(a), c.expected);
  }
}

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionThatUsesItAndWaitsUntilThen) {
  // Jump: 0.46 s at speed 2 ends in frame 14; Land: 0.31 s ends in its 19th frame.
  struct Case {
    const char* name;
    std::vector<std::pair<int, char>> actions;  // before frame: 's'et or 'r'eset Jump
    Journal visits;
  };
  // The frame that enters a state already plays a full step of it. Jump entered in frame 1 thus
  // ends in frame 14, and Land takes over in 15; Land ends in frame 33, and Idle follows in 34. A
  // trigger set in frame 20 falls within Land, where no transition asks for it, and stays set
  // until Idle can use it in frame 35.
  const Case cases[] = {
      {"taken once", {{1, 's'}}, {"Jump@1", "Land@15", "Idle@34"}},
      {"set while no transition uses it, taken back in Idle",
       {{1, 's'}, {20, 's'}},
       {"Jump@1", "Land@15", "Idle@34", "Jump@35", "Land@49", "Idle@68"}},
      {"reset before it was used",
       {{1, 's'}, {20, 's'}, {25, 'r'}},
       {"Jump@1", "Land@15", "Idle@34"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animator& a = Make("machine.animator.json", c.name);
    // Actions run ahead of their frame. The reset in frame 25 still falls within Land, so it
    // clears the waiting trigger before Idle could take it.
    const Journal visits = Visits(a, 100, [&](int frame) {
      for (const auto& [at, what] : c.actions) {
        if (at != frame) continue;
        if (what == 's') a.SetTrigger(kJump);
        if (what == 'r') a.ResetTrigger(kJump);
      }
    });
    EXPECT_EQ(visits, c.visits);
  }
}

TEST_F(AnimatorTest, AnAnyStateTransitionLeavesEveryStateButDoesNotRestartItsTarget) {
  // Hit: 0.41 s, so 25 frames; Walk stays true throughout.
  struct Case {
    const char* name;
    std::vector<int> attackFrames;
    Journal visits;
  };
  // Hit entered in frame 2 fills frames 2 to 26, and Idle comes in 27. An attack set in frame 10
  // cannot lead from Hit to Hit, so it stays pending. In frame 28 both Attack and Walk could leave
  // Idle, and Attack wins; Hit then lasts until 52, with Idle in 53 and Walk in 54.
  const Case cases[] = {
      {"from Walk", {2}, {"Walk@1", "Hit@2", "Idle@27", "Walk@28"}},
      {"again while in Hit: waits, then hits again",
       {2, 10},
       {"Walk@1", "Hit@2", "Idle@27", "Hit@28", "Idle@53", "Walk@54"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animator& a = Make("machine.animator.json", c.name);
    a.SetBool(kWalk, true);
    const Journal visits = Visits(a, 70, [&](int frame) {
      for (int at : c.attackFrames) {
        if (at == frame) a.SetTrigger(kAttack);
      }
    });
    EXPECT_EQ(visits, c.visits);
  }
}

TEST_F(AnimatorTest, ExitTimesWaitForTheirPointInThePass) {
  Write("clips/pass.clip.json", R"({"length": 0.46})");
  Write("clips/cycle.clip.json", R"({"length": 0.46, "loop": true})");
  // Late asks for two passes of a clip that plays once, so time has to keep counting after the
  // clip has ended: 0.92 s is 55.2 frames, reached in frame 56 and acted on in 57.
  Write("exit.animator.json", R"({
    "parameters": [{"name": "Go", "type": "bool"}],
    "layers": [{"states": [
        {"name": "Once", "clip": "clips/pass.clip.json"},
        {"name": "Cycle", "clip": "clips/cycle.clip.json"},
        {"name": "Late", "clip": "clips/pass.clip.json"},
        {"name": "Tight", "clip": "clips/cycle.clip.json"},
        {"name": "Done", "clip": null}],
      "transitions": [
        {"from": "Once", "to": "Done", "hasExitTime": true, "exitTime": 1},
        {"from": "Late", "to": "Done", "hasExitTime": true, "exitTime": 2},
        {"from": "Tight", "to": "Done", "hasExitTime": true, "exitTime": 0.99,
         "conditions": [{"parameter": "Go"}]},
        {"from": "Cycle", "to": "Done", "hasExitTime": true, "exitTime": 0.5,
         "conditions": [{"parameter": "Go"}]}]}]})");
  struct Case {
    const char* name;
    const char* start;
    // Frames count from 1, so 0 means that Go is never set; those two transitions have no
    // condition.
    int goFrame;
    int doneFrame;
  };
  // A transition is taken in the frame after the one that reaches its exit time. For Cycle with Go
  // set in frame 30, the first pass ended at frame 27.6 and its halfway point no longer counts;
  // the next lies at 41.4, is reached in frame 42 and is acted on in 43. With Go set in frame 20
  // the pass is already beyond halfway, so the change comes at once.
  const Case cases[] = {
      // 0.46 s: the pass ends in frame 28 (27.6), the transition comes in the next.
      {"end of a single pass", "Once", 0, 29},
      {"exit time past the end of a clip that does not loop", "Late", 0, 57},
      // Half a pass is 0.23 s (frame 13.8); a loop reaches it again at 0.69 s (41.4).
      {"condition set before the point: at the point", "Cycle", 5, 15},
      {"condition set after the point: at once", "Cycle", 20, 20},
      {"condition set in the next pass before the point: that pass's point", "Cycle", 30, 43},
      // 0.99 of a pass is 0.4554 s: frame 28 steps from 0.45 s over it into the next pass.
      {"a point stepped over at the end of a pass", "Tight", 1, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animator& a = Make("exit.animator.json", c.name);
    a.Play(c.start);
    // Stays 0 if Done is not reached within 80 frames, which then fails the comparison instead of
    // looping on.
    int done = 0;
    for (int f = 1; f <= 80 && !done; ++f) {
      if (f == c.goFrame) a.SetBool(kGo, true);
      Frames(1);
      if (State(a) == "Done") done = f;
    }
    EXPECT_EQ(done, c.doneFrame);
  }
}

TEST_F(AnimatorTest, StateInfoGivesTheNameTheLengthAtItsSpeedAndThePassesPlayed) {
  Animator& a = Make("machine.animator.json");
  AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Idle")) << "the default state before the first frame";
  EXPECT_FLOAT_EQ(info.length, 1.f);
  EXPECT_TRUE(info.loop);

  a.SetTrigger(kJump);
  Frames(6);  // 0.1 s at speed 2 = 0.2 s of a 0.46 s clip
  info = a.GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Jump"));
  EXPECT_FALSE(info.IsName("Idle"));
  // The length is the time the state really takes, 0.46 s divided by its speed of 2, while
  // normalizedTime is measured as a share of the clip.
  EXPECT_FLOAT_EQ(info.length, 0.23f);
  EXPECT_NEAR(info.normalizedTime, 0.2f / 0.46f, 1e-4f);
  EXPECT_FALSE(info.loop);

  a.SetBool(kWalk, true);
  // Jump, Land and Idle last until frame 34. Walk then has frames 35 to 86, which is 52 frames or
  // about 0.87 s, so roughly 1.7 passes.
  Frames(80);  // Land, Idle, then Walk from frame 35: 0.5 s passes
  info = a.GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Walk"));
  EXPECT_GT(info.normalizedTime, 1.f) << "passes keep counting on a loop";
  // Asking for a layer that does not exist gives an empty info with hash 0.
  EXPECT_EQ(a.GetCurrentAnimatorStateInfo(1).shortNameHash, 0) << "there is one layer";

  // A 10 s hitch counts all 20 passes of the 0.5 s walk but fires the events of only a few.
  const float before = info.normalizedTime;
  const int counted = receiver->counted;
  // Advanced without a world frame, so the animators alone see the long step. Speed is still 0 and
  // Walk still true, so nothing leads out of the state.
  system_->Advance(10.f);
  EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, before + 20.f, 1e-3f);
  // Twenty passes with two events each would make 40 calls. The bound of 18 allows for nine passes
  // at the most, so a long stall does not end in a burst of events.
  EXPECT_LE(receiver->counted - counted, 2 * 9);

  a.Play("Top");
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Top")) << "Play takes effect at once";
  // Top has no clip, and its length counts as one second.
  EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).length, 1.f) << "an empty state";
}

// ---- Curves and events ------------------------------------------------------------------

TEST_F(AnimatorTest, CurvesDriveTheObjectAndItsChildrenAndHoldTheEndOfAClip) {
  // Keys hold time, value, incoming and outgoing tangent. Where the tangents equal the slope the
  // curve is a straight line, so after 0.5 s the leg stands at y = 1 and 45 degrees. The scale has
  // flat tangents and eases from 1 to 3, passing 2 at the middle. The last curve names a child
  // that the rig lacks.
  Write("clips/ramp.clip.json", R"({"length": 1, "curves": [
    {"path": "Model/Leg", "property": "localPosition.y", "keys": [[0, 0, 2, 2], [1, 2, 2, 2]]},
    {"path": "Model/Leg", "property": "localEulerAngles.y",
     "keys": [[0, 0, 90, 90], [1, 90, 90, 90]]},
    {"path": "", "property": "localScale.z", "keys": [[0, 1, 0, 0], [1, 3, 0, 0]]},
    {"path": "Model/Gone", "property": "localScale.x", "keys": [[0, 1, 0, 0]]}]})");
  Write("ramp.animator.json",
        R"({"layers": [{"states": [{"name": "Ramp", "clip": "clips/ramp.clip.json"}]}]})");
  ScopedLogCapture logs;
  Animator& a = Make("ramp.animator.json");
  // Unlike the defaults on purpose, so that a curve for one axis overwriting the others would be
  // noticed.
  leg->transform().SetLocalPosition({5, 0, 7});
  leg->transform().SetLocalScale({2, 2, 2});
  leg->transform().SetLocalEulerAngles({30, 0, 0});

  Frames(30);  // 0.5 s
  const Transform& t = leg->transform();
  EXPECT_NEAR(t.localPosition().y, 1.f, 1e-4f);
  EXPECT_EQ(t.localPosition().x, 5.f) << "properties without a curve stay";
  EXPECT_EQ(t.localPosition().z, 7.f);
  EXPECT_NEAR(t.localEulerAngles().y, 45.f, 1e-2f);
  EXPECT_NEAR(t.localEulerAngles().x, 30.f, 1e-2f) << "angles without a curve stay";
  EXPECT_EQ(t.localScale(), Vec3(2, 2, 2));
  EXPECT_NEAR(a.transform().localScale().z, 2.f, 1e-4f) << "flat tangents: the middle at half";

  // 90 frames in all, or 1.5 s, half a second beyond the end of a clip that does not loop.
  Frames(60);
  EXPECT_NEAR(t.localPosition().y, 2.f, 1e-5f) << "a finished clip holds its last pose";
  EXPECT_EQ(logs.sink().CountAt(LogLevel::Warning), 1) << "the missing child, once";
}

TEST_F(AnimatorTest, EventsFireOnceAtTheirFrameAndAgainOnEveryPass) {
  // An event at time 0 fires in the very frame that starts the pass, not one later.
  const char* kEvents = R"([{"time": 0, "function": "Start"}, {"time": 0.26, "function": "Mid"}])";
  Write("clips/steps.clip.json",
        std::string(R"({"length": 0.53, "loop": true, "events": )") + kEvents + "}");
  Write("clips/once.clip.json", std::string(R"({"length": 0.53, "events": )") + kEvents + "}");
  Write("events.animator.json", R"({"layers": [{"states": [
    {"name": "Loop", "clip": "clips/steps.clip.json"},
    {"name": "Once", "clip": "clips/once.clip.json"}]}]})");
  struct Case {
    const char* state;
    Journal calls;
  };
  // 0.26 s is frame 15.6; passes start at 0.53 s (31.8) and 1.06 s (63.6).
  const Case cases[] = {
      {"Loop", {"Loop:Start@1", "Loop:Mid@16", "Loop:Start@32", "Loop:Mid@48", "Loop:Start@64"}},
      {"Once", {"Once:Start@1", "Once:Mid@16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    journal.clear();
    // The world's count goes on from case to case. If the case starts at frame 71, then "@86" is
    // rewritten below to 86 - 71 + 1, "@16".
    const uint64_t first = world_->frameCount() + 1;
    Animator& a = Make("events.animator.json", c.state);
    a.Play(c.state);
    Frames(70);
    // Frames counted from this case's first.
    Journal calls;
    for (const std::string& line : journal) {
      const size_t at = line.find('@');
      calls.push_back(line.substr(0, at + 1) +
                      std::to_string(std::stoull(line.substr(at + 1)) - first + 1));
    }
    EXPECT_EQ(calls, c.calls);
    // Otherwise this rig would go on looping and write into the journal of the next case.
    a.SetEnabled(false);
  }
}

TEST_F(AnimatorTest, EventsCallTheOperationOnEveryEnabledComponentWithTheirArgument) {
  Write("clips/args.clip.json", R"({"length": 1, "events": [
    {"time": 0.11, "function": "Take", "int": 7},
    {"time": 0.11, "function": "Scale", "float": 0.5},
    {"time": 0.11, "function": "Say", "string": "hello"},
    {"time": 0.11, "function": "Lunge"},
    {"time": 0.2, "function": "Take"}]})");
  Write("args.animator.json",
        R"({"layers": [{"states": [{"name": "Args", "clip": "clips/args.clip.json"}]}]})");
  ScopedLogCapture logs;
  Animator& a = Make("args.animator.json");
  a.sceneObject().AddComponent<Receiver>(&journal, "second");
  // A disabled component is passed over, so no "off" entry may turn up in the journal.
  a.sceneObject().AddComponent<Receiver>(&journal, "off").SetEnabled(false);
  // The last event, at 0.2 s, lies right at the edge of frame 12. Just the number of its warnings
  // is checked, so it does not matter which frame rounding puts it in.
  Frames(20);
  // 0.11 s is frame 6.6. Equal times keep their file order; the routine's second step
  // comes a frame later.
  EXPECT_EQ(journal,
            (Journal{"Rig:Take(7)@7", "second:Take(7)@7", "Rig:Scale(0.5)@7", "second:Scale(0.5)@7",
                     "Rig:Say(hello)@7", "second:Say(hello)@7", "Rig:Lunge@7", "second:Lunge@7",
                     "Rig:Lunge end@8", "second:Lunge end@8"}));
  // One warning for the whole object, although two enabled receivers lack a Take without an
  // argument.
  ASSERT_EQ(logs.sink().CountAt(LogLevel::Warning), 1);
  EXPECT_NE(logs.Lines()[0].message.find("Take()"), std::string::npos)
      << "Take without an argument is another operation: " << logs.Lines()[0].message;
}

TEST_F(AnimatorTest, AnOperationThatChangesTheStateEndsTheOldClipsEvents) {
  Write("clips/switch.clip.json", R"({"length": 1, "events": [
    {"time": 0.11, "function": "Switch"}, {"time": 0.11, "function": "Mid"},
    {"time": 0.5, "function": "Mid"}]})");
  Write("clips/other.clip.json", R"({"length": 1, "events": [{"time": 0, "function": "Start"}]})");
  Write("switch.animator.json", R"({"layers": [{"states": [
    {"name": "Switching", "clip": "clips/switch.clip.json"},
    {"name": "Other", "clip": "clips/other.clip.json"}]}]})");
  Animator& a = Make("switch.animator.json");
  // 40 frames take the time past 0.5 s, so the later Mid of the old clip would have shown up as
  // well.
  Frames(40);
  // Switch runs in frame 7 and replaces the state at once. The Mid due at the same time is
  // dropped, and the event at time 0 of the new clip waits for the next advance, frame 8.
  EXPECT_EQ(journal, (Journal{"Rig:Switch@7", "Rig:Start@8"}));
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Other"));
}

TEST_F(AnimatorTest, UnknownParametersAndOperationsWarnOncePerAnimator) {
  Write("clips/missing.clip.json",
        R"({"length": 0.25, "loop": true, "events": [{"time": 0.1, "function": "Missing"}]})");
  Write("warn.animator.json", R"({"parameters": [{"name": "Walk", "type": "bool"}],
    "layers": [{"states": [{"name": "Loop", "clip": "clips/missing.clip.json"}]}]})");
  ScopedLogCapture logs;
  // The controller does not know this name, and the setters get just its hash. The expected
  // warning still spells it out.
  const int unknown = Animator::StringToHash("Unknown");
  Animator& a = Make("warn.animator.json", "First");
  Animator& b = Make("warn.animator.json", "Second");
  // An animator without a controller must put up with parameter calls and warn about them.
  Animator& none = scene_->CreateObject("Bare").AddComponent<Animator>();
  // 600 frames are 10 s, or 40 passes of the 0.25 s clip, so every mistake is repeated many times
  // and still has to be reported once.
  for (int i = 0; i < 600; ++i) {
    a.SetBool(unknown, true);
    a.SetTrigger(kWalk);
    EXPECT_FALSE(a.GetBool(unknown));
    none.SetBool(kWalk, true);
    Frames(1);
  }
  // A multiset ignores the order of the warnings but keeps duplicates, so a repeated message would
  // fail the comparison. Second receives no parameter calls and so gives only the clip warning;
  // the same clip warning from First does not silence it.
  std::multiset<std::string> warnings;
  for (const auto& line : logs.Lines()) {
    if (line.level == LogLevel::Warning) warnings.insert(line.message);
  }
  EXPECT_EQ(warnings,
            (std::multiset<std::string>{
                "Animator on 'First': controller 'warn.animator.json' has no parameter \"Unknown\"",
                "Animator on 'First': parameter \"Walk\" is a bool, not a trigger",
                "Animator on 'First': clip 'clips/missing.clip.json' calls Missing(), which no "
                "component of this object has",
                "Animator on 'Second': clip 'clips/missing.clip.json' calls Missing(), which no "
                "component of this object has",
                "Animator on 'Bare' has no controller; parameter \"Walk\" is ignored"}));
  (void)b;
}

TEST_F(AnimatorTest, AStoppedAnimatorStandsStill) {
  struct Case {
    const char* name;
    void (*stop)(World&, Animator&);
  };
  const Case cases[] = {
      {"disabled", [](World&, Animator& a) { a.SetEnabled(false); }},
      {"object deactivated", [](World&, Animator& a) { a.sceneObject().SetActive(false); }},
      {"destroyed earlier in the frame", [](World& w, Animator& a) { w.Destroy(a.sceneObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animator& a = Make("machine.animator.json", c.name);
    const Transform& t = leg->transform();
    a.SetBool(kWalk, true);
    // Three frames are 0.05 s into the leg's quarter-second rise, so one more step would visibly
    // move it.
    Frames(3);
    const float y = t.localPosition().y;
    // Taken just before stopping and compared as a difference, because the count covers every
    // animator the system runs.
    const size_t running = system_->Count();
    c.stop(*world_, a);
    system_->Advance(kDt);  // step 7 of the frame in which it stopped
    // Also read after Destroy, so the destroyed object has to stay in place until the next world
    // frame. The transform is not touched after that frame.
    EXPECT_EQ(t.localPosition().y, y);
    Frames(1);
    EXPECT_EQ(system_->Count(), running - 1);
  }
}

// ---- Assets -----------------------------------------------------------------------------

TEST_F(AnimatorTest, AControllerIsSharedAndSetFromASceneFile) {
  Write("scenes/rig.json", R"({"objects": [{"name": "Rig", "components": [
    {"type": "Receiver"},
    {"type": "Animator", "fields": {"controller": {"asset": "machine.animator.json"}}}],
    "children": [{"name": "Model", "children": [{"name": "Leg", "position": [0, 5, 0]}]}]}]})");
  ScopedLogCapture logs;
  std::vector<LoadError> errors;
  // The asset path in the file is resolved through the same database as Controller() uses, which
  // is why the two pointers are compared for identity below.
  std::unique_ptr<Scene> scene = LoadSceneFile("scenes/rig.json", *world_, *assets_, errors);
  ASSERT_TRUE(scene) << FormatErrors(errors);
  Scene& live = world_->AddScene(std::move(scene));
  world_->ActivateScene(live);
  Animator* a = live.roots().front()->GetComponent<Animator>();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->controller.get(), Controller("machine.animator.json"));
  a->SetBool(kWalk, true);
  Frames(1);
  EXPECT_EQ(State(*a), "Walk");
  // The file puts the leg at y = 5, and the walk curve does not go above 1, so a lower value shows
  // that the curve has reached the child loaded from the file.
  EXPECT_LT(live.Find("Rig/Model/Leg")->transform().localPosition().y, 1.f) << "walk curve";
  EXPECT_EQ(logs.sink().CountAt(LogLevel::Warning), 0);
}

TEST_F(AnimatorTest, BadFilesLoadNothingAndNameTheFileAndMember) {
  struct Case {
    // Names the loader: "clip" reads an animation clip and "animator" a controller.
    const char* kind;
    const char* text;
    const char* error;  // expected within the formatted errors
  };
  const Case cases[] = {
      {"clip", "{\"length\": 1,", "bad.json: is not a JSON object"},
      {"clip", R"({"loop": true})", "bad.json: field 'length': is required"},
      {"clip", R"({"length": 0})", "field 'length': must be greater than 0"},
      {"clip", R"({"length": 1, "speed": 2})", "field 'speed': unknown member"},
      {"clip",
       R"({"length": 1, "curves": [{"property": "localRotation.y", "keys": [[0, 0, 0, 0]]}]})",
       "field 'curves[0].property': unknown property 'localRotation.y'"},
      {"clip", R"({"length": 1, "curves": [{"property": "localScale.x", "keys": [[0, 1]]}]})",
       "field 'curves[0].keys[0]': a key is [time, value, inTangent, outTangent]"},
      {"clip", R"({"length": 1, "events": [{"time": 1.5, "function": "Jump"}]})",
       "field 'events[0].time': lies outside the clip"},
      {"clip", R"({"length": 1, "events": [{"time": 0, "function": "Jump", "int": 1.5}]})",
       "field 'events[0].int': must be a whole number"},
      {"animator", R"({"layers": []})", "field 'layers': must hold exactly one layer"},
      {"animator", R"({"layers": [{"states": [{"name": "A", "clip": "clips/none.json"}]}]})",
       "clips/none.json: cannot open 'clips/none.json'"},
      {"animator", R"({"layers": [{"states": [{"name": "A", "clip": "clips/none.json"}]}]})",
       "field 'layers[0].states[0].clip': cannot load clip 'clips/none.json'"},
      {"animator", R"({"layers": [{"states": [{"name": "A"}],
         "transitions": [{"from": "A", "to": "B", "hasExitTime": true}]}]})",
       "field 'layers[0].transitions[0].to': no state named 'B'"},
      {"animator", R"({"layers": [{"states": [{"name": "A"}],
         "transitions": [{"from": "Any", "to": "A", "conditions": [{"parameter": "Go"}]}]}]})",
       "field 'layers[0].transitions[0].conditions[0].parameter': no parameter named 'Go'"},
      {"animator",
       R"({"parameters": [{"name": "Go", "type": "bool"}], "layers": [{"states": [{"name": "A"}],
         "transitions": [{"from": "A", "to": "A",
                          "conditions": [{"parameter": "Go", "greater": 1}]}]}]})",
       "field 'layers[0].transitions[0].conditions[0].greater': a bool is tested with"},
      {"animator",
       R"({"parameters": [{"name": "Go", "type": "trigger"}], "layers": [{"states": [{"name": "A"}],
         "transitions": [{"from": "Any", "to": "A",
                          "conditions": [{"parameter": "Go", "equals": true}]}]}]})",
       "field 'layers[0].transitions[0].conditions[0].equals': a trigger condition names only"},
      {"animator", R"({"layers": [{"states": [{"name": "A"}, {"name": "B"}],
         "transitions": [{"from": "A", "to": "B"}]}]})",
       "field 'layers[0].transitions[0]': a transition needs conditions or an exit time"},
      {"animator",
       R"({"parameters": [{"name": "Go", "type": "switch"}],
           "layers": [{"states": [{"name": "A"}]}]})",
       "field 'parameters[0].type': must be \"bool\", \"trigger\", \"float\" or \"int\""},
  };
  // The row with the missing clip file appears twice with the same text, to check two errors of
  // one load: the one for the file that cannot be opened and the one for the member that refers to
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AssetDatabase db(root_);  // a fresh cache per case
    Write("bad.json", c.text);
    std::vector<LoadError> errors;
    EXPECT_EQ(db.Load("bad.json", c.kind, *world_, errors), nullptr);
    // Looks for a part of the text, so a load may report further errors without failing the case.
    EXPECT_NE(FormatErrors(errors).find(c.error), std::string::npos) << FormatErrors(errors);
  }
}

// ---- Steady state -----------------------------------------------------------------------

TEST_F(AnimatorTest, AdvancingAllocatesNothingOnceWarm) {
  std::vector<Animator*> animators;
  for (int i = 0; i < 8; ++i)
    animators.push_back(&Make("machine.animator.json", "R" + std::to_string(i)));
  // Frame 0 flips Walk and sets both triggers together; afterwards the differing periods of 50, 90
  // and 120 frames mix the requests. The division is between integers, so Speed holds 0.5 for 70
  // frames, then 1.5 for the next 70, on either side of the threshold of 1.
  auto drive = [&](int frame) {
    for (Animator* a : animators) {
      if (frame % 50 == 0) a->SetBool(kWalk, !a->GetBool(kWalk));
      if (frame % 120 == 0) a->SetTrigger(kJump);
      if (frame % 90 == 0) a->SetTrigger(kAttack);
      a->SetFloat(kSpeed, (frame / 70) % 2 ? 1.5f : 0.5f);
      (void)a->GetCurrentAnimatorStateInfo(0);
    }
  };
  for (int f = 0; f < 240; ++f) {  // every state and transition once
    drive(f);
    world_->Frame(kDt);
    system_->Advance(kDt);
  }
  long allocations = 0;
  const int before = receiver->counted;
  for (int f = 240; f < 840; ++f) {
    // The world's own frame runs before the scope opens, so the count covers the parameter calls,
    // the state queries and the animators' advance.
    world_->Frame(kDt);
    test::AllocationScope scope;
    drive(f);
    system_->Advance(kDt);
    allocations += scope.Count();
  }
  EXPECT_EQ(allocations, 0);
  // receiver belongs to the last rig made. Its count must have grown, or the zero above could come
  // from animators that stood still.
  EXPECT_GT(receiver->counted, before) << "events kept firing";
}

// ---- Shipped assets ---------------------------------------------------------------------

TEST_F(AnimatorTest, ShippedControllersHaveTheParametersAndEventsTheGameUses) {
  struct Case {
    const char* path;
    // Parameters listed here must exist with this type, and a controller may have more. The
    // events, by contrast, are compared as a whole set, so an extra or missing one fails.
    std::vector<std::pair<std::string, ParameterType>> parameters;
    std::set<std::string> events;
  };
  const Case cases[] = {
      {"animation/camera.animator.json",
       {{"Walk", ParameterType::Bool},
        {"Jump", ParameterType::Trigger},
        {"Land", ParameterType::Trigger},
        {"Attack", ParameterType::Trigger}},
       {}},
      {"animation/right_hand.animator.json",
       {{"Touch", ParameterType::Trigger}, {"Detouch", ParameterType::Trigger}},
       {}},
      {"animation/enemy.animator.json",
       {{"Walk", ParameterType::Trigger},
        {"Jump", ParameterType::Trigger},
        {"Land", ParameterType::Trigger},
        {"Attack", ParameterType::Bool}},
       {"RightLegStep", "LeftLegStep", "Jump", "Landed", "AngryJumpLanded",
        "AttackCounterIncrement"}},
  };
  AssetDatabase shipped(AssetDatabase::DefaultRoot());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<LoadError> errors;
    auto* controller = dynamic_cast<AnimatorController*>(
        shipped.Load(c.path, AnimatorController::kAssetKind, *world_, errors));
    ASSERT_TRUE(controller) << FormatErrors(errors);
    for (const auto& [name, type] : c.parameters) {
      const int i = controller->FindParameter(HashName(name));
      // Stops here when the parameter is missing, as the index would otherwise be used below zero.
      ASSERT_GE(i, 0) << name;
      EXPECT_EQ(controller->parameters[i].type, type) << name;
    }
    std::set<std::string> events;
    for (const AnimatorState& s : controller->states) {
      // A state may have no clip and then adds no events.
      if (!s.clip) continue;
      for (const ClipEvent& e : s.clip->events) events.insert(e.function);
    }
    EXPECT_EQ(events, c.events);
  }
}

// The enemy's clips drive its attack: the attack clip lands, clears "Attack" through the
// landing operation and counts the attack, then the enemy stands again.
class EnemyStandIn : public Component {
  BR_COMPONENT(EnemyStandIn)
 public:
  int steps = 0, hops = 0, touchdowns = 0, landings = 0, attacks = 0;
  void RightLegStep() { ++steps; }
  void LeftLegStep() { ++steps; }
  void Jump() { ++hops; }
  void Landed() { ++touchdowns; }
  void AngryJumpLanded() {
    ++landings;
    // Here "Attack" is a bool, which no transition consumes as it would a trigger. It stays true
    // until this call from the landing event clears it.
    GetComponent<Animator>()->SetBool(Animator::StringToHash("Attack"), false);
  }
  void AttackCounterIncrement() { ++attacks; }
  // These names have to cover each operation the enemy's clips call; one left out would log a
  // warning, and the test below expects none.
  static void DescribeMethods(Methods<EnemyStandIn>& m) {
    m.Add<&EnemyStandIn::RightLegStep>("RightLegStep")
        .Add<&EnemyStandIn::LeftLegStep>("LeftLegStep")
        .Add<&EnemyStandIn::Jump>("Jump")
        .Add<&EnemyStandIn::Landed>("Landed")
        .Add<&EnemyStandIn::AngryJumpLanded>("AngryJumpLanded")
        .Add<&EnemyStandIn::AttackCounterIncrement>("AttackCounterIncrement");
  }
};

TEST_F(AnimatorTest, TheShippedEnemyWalksHopsAndLandsEachAttackOnce) {
  AssetDatabase shipped(AssetDatabase::DefaultRoot());
  std::vector<LoadError> errors;
  auto* controller = dynamic_cast<AnimatorController*>(shipped.Load(
      "animation/enemy.animator.json", AnimatorController::kAssetKind, *world_, errors));
  ASSERT_TRUE(controller) << FormatErrors(errors);
  ScopedLogCapture logs;
  SceneObject& model = scene_->CreateObject("Model");
  EnemyStandIn& enemy = model.AddComponent<EnemyStandIn>();
  Animator& a = model.AddComponent<Animator>();
  a.controller = controller;

  a.SetTrigger(Animator::StringToHash("Walk"));
  Frames(120);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Walk"));
  EXPECT_GE(enemy.steps, 2);

  a.SetTrigger(Animator::StringToHash("Jump"));
  Frames(60);
  EXPECT_EQ(enemy.hops, 1);
  a.SetTrigger(Animator::StringToHash("Land"));
  Frames(60);
  EXPECT_EQ(enemy.touchdowns, 1) << "the landing clip marks the landing";

  const int attack = Animator::StringToHash("Attack");
  // Each round gives the attack 150 frames, or 2.5 s, to play through. The exact totals catch an
  // attack that fails to start, lands twice or repeats after its request was cleared, and three
  // rounds show that the machine returns to a state from which it can attack again.
  for (int request = 1; request <= 3; ++request) {
    a.SetBool(attack, true);
    Frames(150);
    EXPECT_FALSE(a.GetBool(attack)) << "the landing clears the request";
    EXPECT_EQ(enemy.landings, request);
    EXPECT_EQ(enemy.attacks, request);
  }
  EXPECT_EQ(logs.sink().CountAt(LogLevel::Warning), 0);
}

}  // namespace
}  // namespace eng
