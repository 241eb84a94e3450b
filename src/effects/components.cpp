/*
 * Enters the effect components in the global registry, one Add for each concrete type.
 * EffectorDeformer is absent because it is a shared base with no component type of its own. A new
 * effect needs both its include here and its Add line below.
 */
#include "effects/components.h"

#include "effects/animation_tester_animator.h"
#include "effects/animation_tester_legacy.h"
#include "effects/auto_destroy.h"
#include "effects/curve_shape_deformer.h"
#include "effects/effector_val.h"
#include "effects/mini_scene_helper.h"
#include "effects/object_rotate_control.h"
#include "effects/object_scale_effector_deformer.h"
#include "effects/object_transform_effector_deformer.h"
#include "effects/simple_blend_shape.h"
#include "effects/spliter.h"
#include "engine/component_type.h"

void RegisterEffectsComponents() {
  eng::ComponentRegistry& r = eng::ComponentRegistry::Global();
  r.Add<EffectorVal>();
  r.Add<ObjectScaleEffectorDeformer>();
  r.Add<ObjectTransformEffectorDeformer>();
  r.Add<CurveShapeDeformer>();
  r.Add<SimpleBlendShape>();
  r.Add<ObjectRotateControl>();
  r.Add<MiniSceneHelper>();
  r.Add<AnimationTester_Animator>();
  r.Add<AnimationTester_Legacy>();
  r.Add<Spliter>();
  r.Add<AutoDestroy>();
}
