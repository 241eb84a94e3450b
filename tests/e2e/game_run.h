// The shipped game on a fresh data folder of its own with the autoplay bot in it, counting
// level starts and ends: what the whole-level runs share. A run's constructor connects what
// it listens to (connection members, which take their entries back on their own), then calls
// AttachBot, so that it hears each moment before the bot.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/autoplay_bot.h"
#include "app/game_session.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "game/fixture.h"
#include "game/game_c.h"
#include "temp_folder.h"

class GameRun {
 public:
  GameRun(const std::string& name, int startLevel) : folder_(name) {
    spine_test::ResetProcessState();
    if (!folder_.made()) return;
    session_ = std::make_unique<GameSession>(folder_.path(), eng::AssetDatabase::DefaultRoot(),
                                             startLevel);
    started_ = session_->Start();
    if (!started_) return;
    GameC& game = *session_->main().game;
    start_ = game.OnLevelStart.Connect(eng::Delegate<void(int)>::Bind<&GameRun::OnStart>(this));
    end_ = game.OnLevelEnd.Connect(eng::Delegate<void(bool)>::Bind<&GameRun::OnEnd>(this));
  }
  ~GameRun() {
    session_.reset();
    spine_test::ResetProcessState();
  }
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  bool started() const { return started_; }
  eng::World& world() { return session_->world(); }
  const AutoplayBot& bot() const { return *bot_; }
  // Runs frames until `done` or the cap; whether `done` came.
  template <class Done>
  bool RunUntil(Done done, int frameCap) {
    for (int i = 0; i < frameCap && !done(); ++i) {
      session_->world().Frame(1.f / 60.f);
      ++frames_;
    }
    return done();
  }
  // Game time from the first level start to the first level end, seconds.
  float LevelSeconds() const { return static_cast<float>(endFrame_ - startFrame_) / 60.f; }
  int Problems() {
    return log_.sink().CountAt(eng::LogLevel::Warning) + log_.sink().CountAt(eng::LogLevel::Error);
  }

  int starts = 0, ends = 0, losses = 0;
  bool won = false;

 protected:
  bool hasSession() const { return session_ != nullptr; }
  void AttachBot(bool lazy) {
    AutoplayBot::Settings settings;
    settings.lazy = lazy;
    bot_ = &AutoplayBot::Attach(session_->world(), settings);
  }

 private:
  void OnStart(int) {
    if (++starts == 1) startFrame_ = frames_;
  }
  void OnEnd(bool win) {
    if (++ends == 1) endFrame_ = frames_;
    won = win;
    if (!win) ++losses;
  }

  eng::ScopedLogCapture log_;
  TempFolder folder_;  // outlives the session
  std::unique_ptr<GameSession> session_;
  eng::Connection start_, end_;
  AutoplayBot* bot_ = nullptr;
  bool started_ = false;
  int frames_ = 0;
  int startFrame_ = 0;
  int endFrame_ = 0;
};
