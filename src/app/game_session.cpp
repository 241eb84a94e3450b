#include "app/game_session.h"

#include <csignal>

#include "battle/components.h"
#include "content/game_sounds.h"
#include "content/procedural_meshes.h"
#include "core/components.h"
#include "core/save_data.h"
#include "core/save_document.h"
#include "core/save_load_system.h"
#include "effects/components.h"
#include "engine/animation.h"
#include "engine/components.h"
#include "engine/mesh.h"
#include "game/components.h"
#include "runner/components.h"
#include "sound/components.h"
#include "ui/components.h"

void RegisterEverything() {
  static bool done = false;
  if (done) return;
  done = true;
  // Each folder's component types, in the order the scene loader has always listed them.
  eng::RegisterEngineComponents();
  RegisterCoreComponents();
  RegisterGameComponents();
  RegisterRunnerComponents();
  RegisterBattleComponents();
  RegisterEffectsComponents();
  RegisterUiComponents();
  RegisterSoundComponents();
  eng::RegisterAnimationAssets();
  eng::RegisterMeshAssets();
  content::RegisterProceduralMeshes();
  sounds::RegisterGameSounds();
}

GameSession::GameSession(const std::filesystem::path& dataDir, const std::filesystem::path& assets,
                         int startLevel, eng::FileCalls& files)
    : prefs_(dataDir, files),
      analytics_(prefs_.FolderInUse() ? std::filesystem::path() : dataDir / "analytics.jsonl"),
      assets_(assets) {
  // Under a file size limit (ulimit -f) the first write past it would kill the game; with
  // the signal ignored that write fails with EFBIG, which the stores handle like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  RegisterEverything();
  if (startLevel >= 0 && !prefs_.FolderInUse()) {
    if (prefs_.HasKey(SaveLoadSystem::DataKey)) {
      eng::log::Warning("--level is for a fresh data folder; this one has progress, kept as it is");
    } else {
      SaveLoadData data;
      data.Game.Level.Load(startLevel);
      prefs_.SetString(SaveLoadSystem::DataKey, SaveDocument::Write(data));
      prefs_.Save();
    }
  }
  world_ = std::make_unique<eng::World>(
      eng::Services{&prefs_, &analytics_, &social_, &logWindow_, &assets_, nullptr});
}

GameSession::~GameSession() {
  Quit();
}

bool GameSession::Start() {
  main_ = LoadMainScene(*world_);
  return main_.game && main_.saveSystem;
}

void GameSession::Quit() {
  if (quit_) return;
  quit_ = true;
  world_->Quit();
}
