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
// Toys: generated/popit_square, popit_circle, popit_heart, popit_star (the body slab, about
// 2.2 across and 0.5 deep, centred on y = 1.2, front face at z = +0.25); popit_death_square,
// _circle, _heart, _star (the same bodies with blend shapes 0 "SquashVertical" and 1
// "SpreadHorizontal"; popit_death_body is the square one); pimple (a bubble 0.33 across, +z
// out, its foot sunk 0.06 into the face; shape 0 "Push" at 100 turns the dome into a dimple);
// googly_eye (0.4 across) and pupil (0.17 across, placed 0.075 in front of the eye's centre);
// popit_leg (ground to 0.45, foot towards +z); coin (0.5 across, faces +z and -z).
//
// Rig: generated/hand_right, hand_left (wrist at the origin, fingers towards +z, curled), and
// finger (its tip at the origin, reaching back along -z).
//
// Scenery: generated/ground (1x1 quad in xz), road_segment (1 wide in x, 1 long in z, kerbs
// on both sides, surface just above y = 0), platform (rounded 1x1x1), lift (1x1 deck with its
// top at y = 0 and rails along both x sides), tree (trunk and crown, about 2.4 high) or
// tree_trunk + tree_crown (one material each), rock, bush, cube, sphere, cylinder, arch
// (finish arch: opening 4.4 wide and 3.6 high, posts at x = +-2.5), flag (2.6 pole, cloth to
// +x).
#pragma once

#include <span>

namespace eng {
class Mesh;
}

namespace content {

// Registers every generated mesh path with the asset database (once per process; later
// calls do nothing). Each database builds a mesh the first time something loads its path.
void RegisterProceduralMeshes();

// A coarser build of a generated mesh with the same blend shapes, for an object whose bounds
// are `pixelRadius` pixels in radius on screen (bubbles, toys and trees far down the road):
// the coarsest that is fine enough at that size, or null when the mesh has none or needs
// its full detail there. Built once per process.
const eng::Mesh* DistantVersion(const eng::Mesh& mesh, float pixelRadius);

// Every registered path, for tools and tests that walk them all.
std::span<const char* const> ProceduralMeshPaths();

}  // namespace content
