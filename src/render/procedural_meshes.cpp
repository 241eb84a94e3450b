/*
 * Supplies the start-up registration call, which has an empty body.
 */
#include "render/procedural_meshes.h"

namespace render {

void RegisterProceduralMeshes() {}

}  // namespace render
