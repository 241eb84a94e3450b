/*
 * Adds the sound component's type to the global component registry.
 */
#include "sound/components.h"

#include "engine/component_type.h"
#include "sound/sound_player.h"

void RegisterSoundComponents() {
  eng::ComponentRegistry& r = eng::ComponentRegistry::Global();
  r.Add<SoundPlayer>();
}
