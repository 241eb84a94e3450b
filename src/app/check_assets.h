// `bubbleride --check-assets`: loads the build list, every scene in it and every object
// template under templates/, checks that every "builtin/..." sprite they name is one the game
// draws, and prints one line per problem. Returns the number of
// problems (the process exits 1 when there are any).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/scene_loader.h"

namespace eng {
class AssetDatabase;
class Scene;
class World;
}  // namespace eng

int CheckAssets(const std::filesystem::path& assetsRoot, std::FILE* out);

// The rides of the build list's levels (every scene after the first, the main scene, whose
// rig gives the camera's place on the rig). Each scene is loaded again on its own; one that
// does not load was reported already and is skipped. Adds one problem per stretch of each
// level's road that breaks the ride rule (ride_geometry.h) and one per stage that looks
// after its battle at something of its own (CheckStageLookTargets).
void CheckRides(const std::vector<std::string>& scenes, eng::World& world,
                eng::AssetDatabase& assets, std::vector<eng::LoadError>& errors);

// How far apart the ride survey samples a path, in world units along it.
inline constexpr float kRideStep = 0.25f;

// Samples every level path (BezierPath with LevelPath) of `level` every kRideStep from its
// start distance to its end, the rig's origin on the path and its camera `eye` above it (the
// rig upright, as the main scene places it), against the level's scenery (ride_geometry.h).
// Three faults, each reported once per stretch of neighbouring samples that have it, with
// the box of its worst sample:
//   scenes/level_5.json: object 'Path': from 2.25 to 28.00 along the path the rig sinks
//     below the top of 'Environment/Road 1', 1.21 under it at 19.00 (...)
// - the rig sinks below the top of the surface under it by more than kRideTolerance;
// - the rig floats over it by more than that where the path runs level;
// - the camera is inside a box, under the ground, or less than kCameraClearance above a top.
// A sample with no surface under it is in the air and only the camera is checked. Lifts are
// checked where the file places them: the ride over a lift is checked at the pose it starts
// in, not the one it rises to.
void CheckLevelRide(const eng::Scene& level, const std::string& file, eng::Vec3 eye,
                    std::vector<eng::LoadError>& errors);

// A stage destroys itself with everything below it when its last enemy dies, before the rig
// turns to `_objectToLookAtAfterBattleEnd`: a target inside the stage's own subtree (or the
// stage itself) is gone by then, and the turn keeps the old heading. Reports each one.
void CheckStageLookTargets(const eng::Scene& level, const std::string& file,
                           std::vector<eng::LoadError>& errors);
