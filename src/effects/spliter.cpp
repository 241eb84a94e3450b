#include "effects/spliter.h"

#include "engine/transform.h"

void Spliter::OnFrame() {
  eng::Transform& t = transform();
  // Each detach removes the first child, so the rest keep their order at the top level.
  while (t.childCount() > 0) t.GetChild(0).SetParent(nullptr, true);
}
