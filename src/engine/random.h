// The game's random numbers: one process-wide stream, like the log and the component registry.
//
// Everything that rolls dice (particle emission, effects, designer scatter) draws from this one
// stream, so a test that seeds it with `InitState` gets the same run every time. The process
// starts from a fixed seed: runs are repeatable until a frontend seeds it from its own clock.
// The generator is PCG32 (64-bit state, 32-bit output); the number of draws a call makes is
// stated below because it decides what the following calls return.
//
// Main thread only, like the rest of the engine. Nothing here allocates.
#pragma once

#include <cstdint>

#include "engine/math.h"

namespace eng {

class Random {
 public:
  // The saved position of the stream; restoring it replays the same numbers.
  struct State {
    uint64_t state = 0;
    uint64_t increment = 0;
    bool operator==(const State&) const = default;
  };

  // Restarts the stream: the same seed gives the same sequence.
  static void InitState(uint32_t seed);
  static State state();
  static void SetState(const State& state);

  // One draw. Uniform in [0, 1], both ends included.
  static float value();
  // One draw. Uniform in [min, max], both ends included; min > max is allowed (the range is
  // the same, walked backwards).
  static float Range(float min, float max);
  // Uniform in [min, maxExclusive), without modulo bias; usually one draw, more on a rejected
  // roll. An empty range (maxExclusive <= min) returns min without drawing.
  static int Range(int min, int maxExclusive);
  // A point inside the ball of radius 1 (length <= 1); three draws per try, tries repeat until
  // one lands in the ball (about half of them, on average).
  static Vec3 insideUnitSphere();
  // A direction of length 1, uniform over the sphere; two draws.
  static Vec3 onUnitSphere();

  // The raw stream: one draw.
  static uint32_t NextUInt();
};

}  // namespace eng
