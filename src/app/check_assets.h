// `bubbleride --check-assets`: loads the build list, every scene in it and every object
// template under templates/, and prints one line per problem. Returns the number of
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

// Samples every level path (BezierPath with LevelPath) of `level` every kRideStep units from
// its start distance to its end and reports, one line per stretch of neighbouring samples
// with the same fault: the rig sinking below or floating over the surface under it, and the
// camera (`eye` above the rig's origin, the rig facing as the main scene places it) inside a
// solid box or too close above a top. Lifts are checked where the file places them: the
// ride over a lift is checked at the pose it starts in, not the one it rises to.
inline constexpr float kRideStep = 0.25f;
void CheckLevelRide(const eng::Scene& level, const std::string& file, eng::Vec3 eye,
                    std::vector<eng::LoadError>& errors);

// A stage destroys itself with everything below it when its last enemy dies, before the rig
// turns to `_objectToLookAtAfterBattleEnd`: a target inside the stage's own subtree (or the
// stage itself) is gone by then, and the turn keeps the old heading. Reports each one.
void CheckStageLookTargets(const eng::Scene& level, const std::string& file,
                           std::vector<eng::LoadError>& errors);
