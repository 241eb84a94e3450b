/*
 * Registers the engine's component types, UI ones included, with the process-wide registry in a
 * single call.
 */
#include "engine/components.h"

#include "engine/animator.h"
#include "engine/bezier_path.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/component_type.h"
#include "engine/legacy_animation.h"
#include "engine/mesh.h"
#include "engine/particles.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace eng {

// Registration happens only when this is called, as no static initialiser here does it, so call it
// before anything looks these types up.
void RegisterEngineComponents() {
  // Bound by reference so that the Adds reach the shared registry.
  ComponentRegistry& r = ComponentRegistry::Global();
  r.Add<ui::Button>();
  r.Add<ui::InputField>();
  r.Add<Animator>();
  r.Add<Animation>();
  r.Add<Camera>();
  r.Add<ui::Canvas>();
  r.Add<ui::RectTransform>();
  r.Add<ui::CanvasGroup>();
  r.Add<ui::Image>();
  r.Add<ui::Text>();
  r.Add<MeshFilter>();
  r.Add<MeshRenderer>();
  r.Add<SkinnedMeshRenderer>();
  r.Add<ParticleSystem>();
  r.Add<SphereCollider>();
  r.Add<BoxCollider>();
  r.Add<CapsuleCollider>();
  r.Add<Rigidbody>();
  r.Add<BezierPath>();
}

}  // namespace eng
