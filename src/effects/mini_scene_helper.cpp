/*
 * Shows and hides one object and moves the main camera onto its chosen point. SetCamera checks the
 * index and the camera, re-parents the camera, then either snaps it or hands over to the
 * SetCameraCor routine. Both paths end at the point's local origin, and the callback runs only
 * once that pose is set.
 */
#include "effects/mini_scene_helper.h"

#include <string>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/tracked.h"
#include "engine/world.h"

void MiniSceneHelper::OnFirstFrame() {
  sceneObject().SetActive(false);
}

void MiniSceneHelper::StartScene() {
  sceneObject().SetActive(true);
}

void MiniSceneHelper::StopScene() {
  sceneObject().SetActive(false);
}

void MiniSceneHelper::SetCamera(int position, float time, eng::Delegate<void()> callback) {
  const std::string who = "MiniSceneHelper on '" + sceneObject().name() + "'";
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one. An empty slot in the list ends in the same warning as a bad index.
  eng::Transform* point = position >= 0 && static_cast<size_t>(position) < CameraPositions.size()
                              ? CameraPositions[static_cast<size_t>(position)].get()
                              : nullptr;
  if (!point) {
    eng::log::Warning(who + ": no camera point " + std::to_string(position),
                      {&sceneObject(), this});
    return;
  }
  eng::Camera* camera = eng::Camera::main();
  if (!camera) {
    eng::log::Warning(who + ": there is no main camera to move", {&sceneObject(), this});
    return;
  }
  eng::Transform& t = camera->transform();
  // Parenting comes first, so the local pose now holds the camera's offset from the point, and
  // moving to it means bringing that offset to zero.
  t.SetParent(point, true);
  if (time > 0.f) {
    StartRoutine(SetCameraCor(point, time, callback));
    return;
  }
  t.SetLocalPosition(eng::Vec3(0.f));
  t.SetLocalRotation(eng::kQuatIdentity);
  if (callback) callback();
}

eng::Routine MiniSceneHelper::SetCameraCor(eng::TransformRef point, float time,
                                           eng::Delegate<void()> callback) {
  eng::Camera* camera = eng::Camera::main();
  if (!camera) co_return;
  // Tracked rather than held as a plain pointer, because the camera can be destroyed while the
  // routine waits for a frame.
  const eng::Ref<eng::SceneObject> cameraObject(&camera->sceneObject());
  const eng::Vec3 startPosition = camera->transform().localPosition();
  const eng::Quat startRotation = camera->transform().localRotation();
  const eng::Vec3 endPosition(0.f);
  const eng::Quat endRotation = eng::kQuatIdentity;
  float t = 0.f;
  do {
    eng::Transform& tr = cameraObject->transform();
    tr.SetLocalPosition(eng::Lerp(startPosition, endPosition, t));
    tr.SetLocalRotation(eng::Nlerp(startRotation, endRotation, t));
    co_await eng::NextFrame{};
    // Checked right after the wait, before the next pass or the final pose touches the camera.
    if (!cameraObject || !point) co_return;
    // With time 1 and frames of 0.25 s the blend is drawn at 0, 0.25, 0.5 and 0.75; at 1 the loop
    // ends and the exact end pose follows.
    t += world().deltaTime() / time;
  } while (t < 1.f);
  eng::Transform& tr = cameraObject->transform();
  tr.SetLocalPosition(endPosition);
  tr.SetLocalRotation(endRotation);
  if (callback) callback();
}
