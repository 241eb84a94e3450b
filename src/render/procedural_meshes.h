// Meshes made in code, built on first use in each asset database and shared by every object
// that names them. Scene and template files refer to them by asset path like any mesh file
// ({"asset": "generated/coin"}).
//
// CPU only: nothing here touches the GPU, so headless runs and the asset check load the
// same scenes as the window.
//
// Local axes: y up; a toy's or the rig's front is +z (the level turns enemies to face the
// rig). Props standing on the ground have their bottom at y = 0; the generic shapes (cube,
// sphere, cylinder, platform) are unit sized and centred on the origin.
//
// Scenery: generated/ground (1x1 quad in xz), road_segment (1 wide in x, 1 long in z, kerbs
// on both sides, surface just above y = 0), platform (rounded 1x1x1), lift (1x1 deck with its
// top at y = 0 and rails along both x sides), tree (trunk and crown, about 2.4 high) or
// tree_trunk + tree_crown (one material each), rock, bush, cube, sphere, cylinder, arch
// (finish arch: opening 4.4 wide and 3.6 high, posts at x = +-2.5), flag (2.6 pole, cloth to
// +x).
#pragma once

#include <span>

namespace render {

// Registers every generated mesh path with the asset database (once per process; later
// calls do nothing). Call at start-up, after eng::RegisterMeshAssets().
void RegisterProceduralMeshes();

// Every registered path, for tools and tests that walk them all.
std::span<const char* const> ProceduralMeshPaths();

}  // namespace render
