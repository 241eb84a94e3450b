// Every shipped level as the player sees it, while the bot plays it on a fresh data folder:
// - every frame from the level's load to its end, the main camera is at least 0.3 above the
//   surface under it and out of every scenery box (ride_geometry.h, as the asset check);
// - from the frame the rig halts at a battle, and every 0.5 s until that stage is cleared,
//   every living enemy of the stage has its body's centre inside the camera's view, and the
//   sight line from the camera to it crosses no scenery box before the enemy's own body.
// Lifts are placed where they stand in each frame. A failure names the level, the stage and
// the frames; neighbouring checks with the same fault make one line.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/autoplay_bot.h"
#include "app/game_session.h"
#include "app/ride_geometry.h"
#include "battle/battle_stage.h"
#include "battle/battle_trigger.h"
#include "battle/enemy_pop_it.h"
#include "core/event_aggregator.h"
#include "engine/assets.h"
#include "engine/bezier_path.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "game/fixture.h"
#include "game/game_c.h"
#include "runner/path_follower.h"
#include "runner/player.h"

namespace {

constexpr int kLevels = 10;
constexpr int kFrameCap = 60 * 240;
constexpr int kSightEvery = 30;  // frames at 60 per second: every 0.5 s

// Faults by what they are about; a fault seen again at the very next check of its kind
// extends its line instead of starting another.
class Findings {
 public:
  // `serial` counts the checks of this kind; `amount` is how bad (the line keeps the worst).
  void Note(const std::string& key, const std::string& stage, int frame, int serial, float amount,
            std::string text) {
    Record& r = open_[key];
    if (r.lastSerial >= 0 && r.lastSerial != serial - 1) Close(key);
    Record& now = open_[key];
    if (now.lastSerial < 0) {
      now.stage = stage;
      now.first = frame;
      now.worst = amount - 1.f;
    }
    now.last = frame;
    now.lastSerial = serial;
    if (amount > now.worst) {
      now.worst = amount;
      now.text = std::move(text);
    }
  }
  std::vector<std::string> Lines(const std::string& level) {
    while (!open_.empty()) Close(open_.begin()->first);
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const Line& a, const Line& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (const Line& l : lines_) {
      out.push_back(level + ", " + l.stage + ", frame" +
                    (l.last > l.first ? "s " + std::to_string(l.first) + " to " : " ") +
                    std::to_string(l.last) + ": " + l.text);
    }
    return out;
  }

 private:
  struct Record {
    std::string stage, text;
    int first = 0, last = 0, lastSerial = -1;
    float worst = 0.f;
  };
  struct Line {
    std::string stage, text;
    int first, last;
  };
  void Close(const std::string& key) {
    auto it = open_.find(key);
    lines_.push_back({it->second.stage, it->second.text, it->second.first, it->second.last});
    open_.erase(it);
  }
  std::map<std::string, Record> open_;
  std::vector<Line> lines_;
};

std::string Quoted(const eng::SceneObject& o) {
  return "'" + ride::ObjectPath(o) + "'";
}

std::string Number(float v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", v);
  return s;
}

// One level played by the bot, watched through the camera.
class EyeRun {
 public:
  explicit EyeRun(int number)
      : dir_(std::filesystem::temp_directory_path() /
             ("br-eye-" + std::to_string(number) + "-" + std::to_string(::getpid()))) {
    spine_test::ResetProcessState();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    session_ = std::make_unique<GameSession>(dir_, eng::AssetDatabase::DefaultRoot(), number - 1);
    started_ = session_->Start();
    if (!started_) return;
    end_ = session_->main().game->OnLevelEnd.Connect(
        eng::Delegate<void(bool)>::Bind<&EyeRun::OnEnd>(this));
    halt_ = EventAggregator::Connect<GameEvents::BattleTriggerEnteredEvent>(HaltHandler());
    clear_ =
        EventAggregator::Connect<GameEvents::AllEnemiesOnCurrentBattleStageDead>(ClearHandler());
    AutoplayBot::Attach(session_->world(), AutoplayBot::Settings{});
  }
  ~EyeRun() {
    // Deaf before the session goes: what its teardown posts is no part of the level.
    halt_.Disconnect();
    clear_.Disconnect();
    session_.reset();
    spine_test::ResetProcessState();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  EyeRun(const EyeRun&) = delete;
  EyeRun& operator=(const EyeRun&) = delete;

  bool started() const { return started_; }
  bool ended() const { return ended_; }
  bool won() const { return won_; }
  const std::string& levelFile() const { return levelFile_; }
  int battles() const { return battles_; }
  int sightChecks() const { return sightSerial_; }

  // Frames until the level ends or the cap, checking each.
  void Play(Findings& findings) {
    for (int i = 0; i < kFrameCap && !ended_; ++i) {
      session_->world().Frame(1.f / 60.f);
      Watch(findings);
    }
  }

 private:
  using Halt = GameEvents::BattleTriggerEnteredEvent;
  using Clear = GameEvents::AllEnemiesOnCurrentBattleStageDead;
  EventAggregator::Callback<Halt> HaltHandler() {
    return EventAggregator::Callback<Halt>::Bind<&EyeRun::OnHalt>(this);
  }
  EventAggregator::Callback<Clear> ClearHandler() {
    return EventAggregator::Callback<Clear>::Bind<&EyeRun::OnClear>(this);
  }
  void OnEnd(bool win) {
    ended_ = true;
    won_ = win;
  }
  void OnHalt(eng::Component* sender, const Halt&) {
    const auto* trigger = dynamic_cast<BattleTrigger*>(sender);
    BattleStage* stage = trigger ? trigger->_battleStage.get() : nullptr;
    if (!stage) return;
    battle_ = stage;
    stageName_ = ride::ObjectPath(stage->sceneObject());
    nextSight_ = frame_ + 1;  // the frame being run now, checked once it is done
    ++battles_;
  }
  void OnClear(eng::Component* sender, const Clear&) {
    if (sender == battle_.get()) battle_ = nullptr;
  }

  void Watch(Findings& findings) {
    ++frame_;
    const Player* player = Player::Instance();
    const PathFollower* follower = player ? player->PathFollower() : nullptr;
    const eng::BezierPath* path = follower ? follower->Path() : nullptr;
    eng::Scene* level = path ? path->sceneObject().scene() : nullptr;
    if (!level) return;  // not loaded yet
    if (level != level_) {
      level_ = level;
      levelFile_ = level->path();
      scenery_.Collect(*level);
      frame_ = 0;
      nextSight_ = -1;
    }
    scenery_.Place();
    const eng::Camera* camera = eng::Camera::main();
    if (!camera) return;
    const eng::Vec3 eye = camera->transform().position();
    const std::string stage = battle_.get()        ? stageName_
                              : stageName_.empty() ? "riding to the first stage"
                                                   : "riding on from " + stageName_;

    ride::CameraProblem problem;
    if (!scenery_.CameraClear(eye, &problem)) {
      const std::string box = Quoted(*problem.box->object);
      std::string text =
          problem.clearance < 0.f
              ? "the camera is " + std::string(problem.box->plane ? "under " : "inside ") + box +
                    ", " + Number(-problem.clearance) + " below its top"
              : "the camera is only " + Number(problem.clearance) + " above the top of " + box;
      findings.Note("camera " + box, stage, frame_, frame_, -problem.clearance, std::move(text));
    }

    BattleStage* battle = battle_.get();
    if (!battle || frame_ < nextSight_) return;
    nextSight_ = frame_ + kSightEvery;
    ++sightSerial_;
    for (const eng::Ref<EnemyPopIt>& ref : battle->EnemyPopits()) {
      const EnemyPopIt* enemy = ref.get();
      if (!enemy || enemy->destroyed()) continue;
      SightOf(*camera, *enemy, findings);
    }
  }

  void SightOf(const eng::Camera& camera, const EnemyPopIt& enemy, Findings& findings) {
    const eng::SceneObject& model = enemy.sceneObject();
    const auto* filter = model.GetComponent<eng::MeshFilter>();
    const eng::Mesh* mesh = filter ? filter->drawnMesh() : nullptr;
    const eng::Bounds body =
        mesh ? ride::PlaceBox(mesh->bounds(), model.transform().LocalToWorldMatrix())
             : eng::Bounds{model.transform().position(), model.transform().position()};
    const eng::Vec3 centre = body.center();
    const eng::Vec3 eye = camera.transform().position();
    const eng::SceneObject& named =
        model.transform().parent() ? model.transform().parent()->sceneObject() : model;
    const std::string who = Quoted(named);

    const eng::Vec3 screen = camera.WorldToScreenPoint(centre);
    const eng::Vec2 size = camera.screenSize();
    if (screen.z < camera.nearClipPlane || screen.x < 0.f || screen.x > size.x || screen.y < 0.f ||
        screen.y > size.y) {
      findings.Note("view " + who, stageName_, frame_, sightSerial_, 0.f,
                    who + " is out of the camera's view (its body's centre at screen " +
                        Number(screen.x) + ", " + Number(screen.y) + ", depth " + Number(screen.z) +
                        ")");
      return;
    }
    const float own = ride::SegmentEntry(eye, centre, body);
    if (const ride::SolidBox* box = scenery_.FirstSolidOnSegment(eye, centre, own)) {
      findings.Note("sight " + who, stageName_, frame_, sightSerial_, 0.f,
                    "the sight line to " + who + " crosses " + Quoted(*box->object));
    }
  }

  eng::ScopedLogCapture log_;  // the game's own lines stay out of the test's output
  std::filesystem::path dir_;
  std::unique_ptr<GameSession> session_;
  eng::Connection end_, halt_, clear_;
  bool started_ = false;
  bool ended_ = false;
  bool won_ = false;

  eng::Scene* level_ = nullptr;
  std::string levelFile_;
  ride::LevelScenery scenery_;
  int frame_ = 0;  // since the level loaded
  eng::Ref<BattleStage> battle_;
  std::string stageName_;
  int nextSight_ = -1;
  int sightSerial_ = 0;
  int battles_ = 0;
};

class PlayersEye : public ::testing::TestWithParam<int> {};

std::string LevelName(const ::testing::TestParamInfo<int>& level) {
  return "Level" + std::to_string(level.param);
}

TEST_P(PlayersEye, TheCameraStaysClearAndSeesEveryEnemyOfItsBattle) {
  const int number = GetParam();
  EyeRun run(number);
  ASSERT_TRUE(run.started());
  Findings findings;
  run.Play(findings);
  ASSERT_TRUE(run.ended()) << "level " << number << " did not end";
  EXPECT_TRUE(run.won()) << "the bot lost level " << number;
  EXPECT_GT(run.battles(), 0);
  EXPECT_GT(run.sightChecks(), 0);
  const std::string level = "level " + std::to_string(number) + " (" + run.levelFile() + ")";
  for (const std::string& line : findings.Lines(level)) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(Shipped, PlayersEye, ::testing::Range(1, kLevels + 1), LevelName);

}  // namespace
