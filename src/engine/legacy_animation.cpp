/*
 * Plays a clip by binding its tracks to scene objects and then writing poses as its clock moves.
 * `Play` sets `playing_` and fills `targets_`, which `Advance` relies on when it moves `time_` and
 * calls `ApplyPose`. Enabling joins a system before any automatic start, and disabling stops
 * playback and leaves that system.
 */
#include "engine/legacy_animation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/scene_object.h"

namespace eng {
// ---- Animation --------------------------------------------------------------------------

bool Animation::Play() {
  const AnimationClip* c = clip.get();
  if (!c) {
    log::Warning("Animation on '" + name() + "' has no default clip to play",
                 {&sceneObject(), this});
    return false;
  }
  playing_ = c;
  time_ = 0.f;
  // Entries without a target stay empty, so entry k still belongs to track k.
  targets_.assign(c->tracks.size(), Ref<SceneObject>());
  for (size_t k = 0; k < c->tracks.size(); ++k) {
    const std::string& path = c->tracks[k].path;
    Transform* target = path.empty() ? &transform() : transform().Find(path);
    if (target) {
      targets_[k].Reset(&target->sceneObject());
    } else {
      log::Warning("Animation on '" + name() + "': clip '" + c->path() + "' animates '" + path +
                       "', which is not below this object",
                   {&sceneObject(), this});
    }
  }
  return true;
}

void Animation::Stop() {
  playing_ = nullptr;
  time_ = 0.f;
}

void Animation::Advance(float dt) {
  const AnimationClip* c = playing_;
  if (!c) return;
  // The clip asset lives as long as the world, but the designer may have swapped it.
  if (c != clip.get()) {
    Stop();
    return;
  }
  time_ += dt;
  // A clip made in code with no length would wrap by zero: it shows its end pose once.
  const bool finished = (!c->loop || !(c->length > 0.f)) && time_ >= c->length;
  if (finished) {
    time_ = c->length;
  } else if (c->loop && time_ >= c->length) {
    // A step may span several rounds: 2.5 s into a 1 s clip becomes 0.5 s.
    time_ = std::fmod(time_, c->length);
  }
  ApplyPose();
  // Stopping comes last because `ApplyPose` reads `playing_`, which `Stop` clears.
  if (finished) Stop();
}

void Animation::ApplyPose() {
  playing_->WritePose(time_, targets_);
}

void Animation::OnEnable() {
  // Remembered so that `OnDisable` leaves the system joined here, even if another has become
  // current.
  system_ = LegacyAnimationSystem::Current();
  if (system_) {
    system_->Add(*this);
  } else {
    // Shared by all Animations, so the warning appears once per run.
    static bool warned = false;
    if (!warned) {
      warned = true;
      log::Warning("No legacy animation system runs: animations stand still",
                   {&sceneObject(), this});
    }
  }
  if (playAutomatically && clip) Play();
}

void Animation::OnDisable() {
  Stop();
  if (system_) system_->Remove(*this);
  system_ = nullptr;
}

}  // namespace eng
