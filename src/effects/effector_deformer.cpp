/*
 * Gathers the child tables once and refreshes the effector's values on each step for the derived
 * deformers. OnFirstFrame sizes all tables to the same child count, so one index serves them all.
 * A derived step must call BeginStep first and stop when it returns false, because Strength,
 * Affected and BlendFactor read the values it copies.
 */
#include "effects/effector_deformer.h"

#include <string>

#include "engine/buffer_shelf.h"
#include "engine/component_type.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/world.h"

EffectorDeformer::EffectorDeformer() {
  eng::BufferShelf<eng::TransformRef>::Take(originalObjects);
  for (std::vector<float>* v : {&OriginalX, &OriginalY, &OriginalZ})
    eng::BufferShelf<float>::Take(*v);
  eng::BufferShelf<eng::Vec3>::Take(displacedObjects);
  eng::BufferShelf<eng::Keyframe>::Take(Refinecurve.KeyStorage());
}

// Mirrors the constructor: each buffer taken there goes back to the shelf of its element type, so
// a buffer added to one must be added to the other.
EffectorDeformer::~EffectorDeformer() {
  eng::BufferShelf<eng::TransformRef>::Give(originalObjects);
  for (std::vector<float>* v : {&OriginalX, &OriginalY, &OriginalZ})
    eng::BufferShelf<float>::Give(*v);
  eng::BufferShelf<eng::Vec3>::Give(displacedObjects);
  eng::BufferShelf<eng::Keyframe>::Give(Refinecurve.KeyStorage());
}

void EffectorDeformer::OnFirstFrame() {
  if (eng::SceneObject* effector = Effector.get()) {
    theEffector.Reset(effector->GetComponent<EffectorVal>());
  } else {
    eng::log::Warning(std::string("Please assign an Effector to the ") + type().name + " on '" +
                          sceneObject().name() + "'",
                      {&sceneObject(), this});
  }
  const std::vector<eng::Transform*>& children = transform().children();
  const size_t n = children.size();
  // Ask the shelf for enough room before filling, so that the assign and resize calls below need
  // not grow the buffers.
  eng::BufferShelf<eng::TransformRef>::TakeAtLeast(originalObjects, n);
  for (std::vector<float>* v : {&OriginalX, &OriginalY, &OriginalZ}) {
    eng::BufferShelf<float>::TakeAtLeast(*v, n);
  }
  eng::BufferShelf<eng::Vec3>::TakeAtLeast(displacedObjects, n);
  originalObjects.assign(children.begin(), children.end());
  OriginalX.resize(n);
  OriginalY.resize(n);
  OriginalZ.resize(n);
  displacedObjects.assign(n, eng::Vec3(0.f));
  for (size_t i = 0; i < n; ++i) {
    const eng::Vec3 p = children[i]->position();
    OriginalX[i] = p.x;
    OriginalY[i] = p.y;
    OriginalZ[i] = p.z;
  }
}

bool EffectorDeformer::BeginStep(eng::Vec3& effectorPosition) {
  eng::SceneObject* effector = Effector.get();
  if (!effector) return false;
  // Looked up again only when the effector was swapped or lost its values.
  EffectorVal* values = theEffector.get();
  // Comparing the owner catches an Effector reassigned to another object while the old one still
  // lives; a null check alone would go on using the old values.
  if (!values || &values->sceneObject() != effector) {
    values = effector->GetComponent<EffectorVal>();
    theEffector.Reset(values);
  }
  if (!values) return false;
  InvertedEffector = values->Inverted;
  // Same key count every step: the copy reuses the curve's storage.
  Refinecurve = values->FallOffCurve;
  EffectorDistance = values->EffectorDistance;
  EffectorRecoverySpeed = values->EffectorRecoverySpeed;
  effectorPosition = effector->transform().position();
  return true;
}

float EffectorDeformer::BlendFactor() const {
  // With speed 10 and a step of 0.02 s the share is 0.2; speed 60 would give 1.2, which is held to
  // 1 so a child lands on its goal instead of passing it.
  return eng::Clamp01(EffectorRecoverySpeed * world().deltaTime());
}
