// Meshes made in code, built once at start-up and shared by every object that names them.
// Scene and template files refer to them by asset path like any mesh file
// ({"asset": "generated/coin"}).
//
// CPU only: nothing here touches the GPU, so headless runs and the asset check load the
// same scenes as the window.
#pragma once

namespace render {

// Registers every generated mesh with the asset database's generated assets. Call once at
// start-up, after eng::RegisterMeshAssets().
void RegisterProceduralMeshes();

}  // namespace render
