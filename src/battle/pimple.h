// A pimple: one bubble of a pop-it enemy, a direct child of the enemy model, picked by the
// touch ray on the pimple layer.
//
// Before its first frame it takes the coin template (PimpleButton of the EnemyPopIt on its
// parent) and the first SkinnedMeshRenderer on itself or below; blend shape 0 of that mesh is
// the popped shape, 100 fully popped.
//
// Only the owning enemy pops it (PimpleTouch), while handling a pick of this pimple. A popped
// pimple stays inactive; it goes with its enemy.
#pragma once

#include "engine/assets.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/mesh.h"
#include "engine/routine.h"
#include "engine/tracked.h"

class EnemyPopIt;

class Pimple final : public eng::Component {
  BR_COMPONENT(Pimple)

 public:
  eng::Ref<eng::SkinnedMeshRenderer> _meshRenderer;  // replaced before the first frame
  float nextLightTapticTime = 0.f;                   // game time of the next allowed tap
  float lightTapticDelay = 0.1f;                     // seconds between this pimple's taps

  static void DescribeFields(eng::Fields<Pimple>& f) {
    f.Add<&Pimple::_meshRenderer>("_meshRenderer")
        .Add<&Pimple::nextLightTapticTime>("nextLightTapticTime")
        .Add<&Pimple::lightTapticDelay>("lightTapticDelay");
  }

  // True until popped.
  bool IsActive() const { return _isActive; }

  // The enemies whose pimple list holds this pimple, so that a pick's delivery to every
  // enemy costs each of the others one comparison instead of a walk of its list.
  // `ListedBy` is the last enemy that listed it; `ListedTwice` says a second one did.
  void MarkListedBy(EnemyPopIt& enemy);
  EnemyPopIt* ListedBy() const;
  // ListedBy() == &enemy for a live enemy, from the handles alone.
  bool IsListedBy(const EnemyPopIt& enemy) const;
  bool ListedTwice() const { return _listedTwice; }

  // Pops: inactive, a light tap, the enemy's pop burst (a child of the pimple, 1 unit towards
  // -z, playing), PimpleShift, and a coin copy at the pimple (not parented: it flies alone).
  void PimpleTouch();
  // A light haptic tap, at most one per lightTapticDelay of game time.
  void UseTaptic();
  // Eases blend shape 0 towards 100 by 7 x frame time of the rest each frame; ends when the
  // weight is exactly 100. In floats it settles just below 100 and then keeps running,
  // unseen, until the pimple goes. Without a renderer that has the shape it ends at once.
  eng::Routine PimpleShift();

 protected:
  void OnFirstFrame() override;

 private:
  eng::AssetRef<eng::ObjectTemplate> _popitCoin;
  bool _isActive = true;
  eng::Ref<EnemyPopIt> _listedBy;
  bool _listedTwice = false;
};
