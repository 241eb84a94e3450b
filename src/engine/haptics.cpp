/*
 * Counts and logs taps; counts_ needs one slot for each HapticTap value.
 */
#include "engine/haptics.h"

#include "engine/log.h"

namespace eng {

void CountingHaptics::Play(HapticTap kind) {
  ++counts_[static_cast<int>(kind)];
  log::Info(kind == HapticTap::Light ? "Haptics: light tap" : "Haptics: medium tap");
}

}  // namespace eng
