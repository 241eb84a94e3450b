// The death effect of a pop-it enemy: a copy of its template left where the enemy model stood,
// scaled like the enemy root. It squashes the body in three blend-shape phases, then removes
// the body, bursts, gives a medium haptic tap, plays the burst sound and pays out a ring of
// coins around itself.
//
// The dying enemy sets Reward and PimpleButton on the copy, then calls Kill() once. The
// phases, each its own stepped routine run one after the other by DeathChain, move a weight
// towards a target by lerp(weight, target, frame time x rate) once per frame, testing their
// end condition before every pass (the first included), so a phase already past its bound
// ends at once without using a frame:
//
//   DeathSquishVerticalPlus    shape 0, while weight <= 35, towards 40, rate 5
//   DeathSquishVerticalMinus   shape 0, while weight >= 10, towards 1,  rate 10
//   DeathSquishHorizontalPlus  shape 1, while weight <= 60, towards 100, rate 15
//
// A body without the phase's shape (no renderer, no mesh, too few shapes) ends that phase at
// once: the shape's weight could never change and the coins would never come.
//
// A toy keeps its face while it squashes: the optional `_face` (the eyes and the pressed
// bubbles, under the body's object so they go when it bursts) is scaled every squash frame
// by the body's drawn size over its rest size, per axis. The body's shapes press and spread
// it about its own origin, so the face, placed at that origin, stays on the body's front.
//
// The coins are copies of the coin template, made children of the effect (keeping their
// world placement), so their scale is relative to the effect's. Nothing here removes the
// finished effect: an AutoDestroy on the template does (effects/auto_destroy.h).
//
// Designer fields:
//   _skinMeshRenderer          the squashable body (shape 0 vertical squash, 1 horizontal
//                              spread); its object is destroyed when the body bursts, so it
//                              must not be the effect's own object
//   _deathEffect               the burst played when the body goes
//   _rewardPimpleButtonsRange  radius of the coin ring, world units (6)
//   _face                      optional: what rides the squash with the body (see above)
#pragma once

#include "engine/assets.h"
#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/mesh.h"
#include "engine/particles.h"
#include "engine/routine.h"
#include "engine/tracked.h"

class PopitDeath : public eng::Component {
  BR_COMPONENT(PopitDeath)

 public:
  eng::Ref<eng::SkinnedMeshRenderer> _skinMeshRenderer;  // designer
  eng::Ref<eng::ParticleSystem> _deathEffect;            // designer
  float _rewardPimpleButtonsRange = 6.f;                 // designer
  eng::TransformRef _face;                               // designer, optional

  static void DescribeFields(eng::Fields<PopitDeath>& f) {
    f.Add<&PopitDeath::_skinMeshRenderer>("_skinMeshRenderer")
        .Add<&PopitDeath::_deathEffect>("_deathEffect")
        .Add<&PopitDeath::_rewardPimpleButtonsRange>("_rewardPimpleButtonsRange")
        .Add<&PopitDeath::_face>("_face");
  }

  // The coin template and the number of coins; set by the dying enemy before Kill().
  eng::ObjectTemplate* PimpleButton() const { return _pimpleButton.get(); }
  void PimpleButton(eng::ObjectTemplate* coin) { _pimpleButton = coin; }
  int Reward() const { return _reward; }
  void Reward(int coins) { _reward = coins; }

  // Starts DeathChain on this effect. Called once.
  void Kill();

  // The four phases one after the other, each waited for before the next starts.
  eng::Routine DeathChain();
  eng::Routine DeathSquishVerticalPlus();
  eng::Routine DeathSquishVerticalMinus();
  eng::Routine DeathSquishHorizontalPlus();
  // Destroys the body's object, plays the burst, a medium tap, the burst sound
  // (EnemyDeathBurstEvent, heard by the sound cues), RewardOnDeath, then waits a frame.
  eng::Routine DeathItself();

  // Reward coins on a ring of _rewardPimpleButtonsRange: coin i at angle i x (360 / n, in
  // whole degrees, so 7 coins leave a gap), turned from the effect's up by the Euler angles
  // (qx, qy, qz + angle) where q is the effect's world rotation. The quaternion's parts are
  // read as degrees on purpose: they stay within a degree, so for an upright effect the ring
  // stands in the world's x-y plane, starting straight above it, whatever the enemy's
  // heading. Nothing for a reward of 0 or less, or without a coin template.
  void RewardOnDeath();

 private:
  // One frame's move of blend shape `shape` towards `target`; the face follows.
  void Squash(int shape, float target, float rate);
  void FitFace();
  bool HasShape(int shape) const;
  float Weight(int shape) const;

  eng::AssetRef<eng::ObjectTemplate> _pimpleButton;
  int _reward = 0;
};
