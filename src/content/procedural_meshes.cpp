/*
 * Ties asset paths to functions that build meshes in code, and picks coarser builds for objects
 * that are small on screen. One table pairs paths with makers that take no arguments, and
 * registration passes those pairs to the asset database. A second table holds the coarse builds;
 * the first lookup makes them all and keeps them in a vector whose indices match the table's rows.
 * A lookup finds its rows by the mesh's own path, so a path must be spelled the same in both
 * tables.
 */
#include "content/procedural_meshes.h"

#include <string_view>

#include "content/mesh_gen.h"
#include "engine/assets.h"
#include "engine/mesh.h"

namespace content {
namespace {

// The paths are string literals, so the pointers that ProceduralMeshPaths hands out stay valid for
// the whole process.
struct Named {
  const char* path;
  eng::AssetDatabase::Maker make;
};

// A mesh maker as the asset database calls it.
template <std::unique_ptr<eng::Mesh> (*F)()>
std::unique_ptr<eng::Asset> Make() {
  // The mesh pointer becomes an asset pointer in this return. Pointers to functions with different
  // return types do not convert, so F needs this wrapper to match the others.
  return F();
}

// The silhouette is a template argument because a maker takes none at run time: each shape becomes
// a function of its own.
template <gen::Silhouette S>
std::unique_ptr<eng::Asset> Body() {
  return gen::PopitBody(S);
}
template <gen::Silhouette S>
std::unique_ptr<eng::Asset> DeathBody() {
  return gen::PopitDeathBody(S);
}
// The full-detail build of a mesh that also has a distant one.
template <std::unique_ptr<eng::Mesh> (*F)(gen::Detail)>
std::unique_ptr<eng::Asset> Near() {
  return F(gen::Detail::Near);
}
template <bool Right>
std::unique_ptr<eng::Asset> HandMesh() {
  return gen::Hand(Right);
}

using S = gen::Silhouette;
constexpr Named kMeshes[] = {
    {"generated/popit_square", &Body<S::Square>},
    {"generated/popit_circle", &Body<S::Circle>},
    {"generated/popit_heart", &Body<S::Heart>},
    {"generated/popit_star", &Body<S::Star>},
    // The death effect's body; the plain name is the square one.
    {"generated/popit_death_body", &DeathBody<S::Square>},
    {"generated/popit_death_square", &DeathBody<S::Square>},
    {"generated/popit_death_circle", &DeathBody<S::Circle>},
    {"generated/popit_death_heart", &DeathBody<S::Heart>},
    {"generated/popit_death_star", &DeathBody<S::Star>},
    {"generated/pimple", &Near<gen::Pimple>},
    {"generated/googly_eye", &Near<gen::GooglyEye>},
    {"generated/pupil", &Near<gen::Pupil>},
    {"generated/popit_leg", &Near<gen::PopitLeg>},
    {"generated/coin", &Make<gen::Coin>},
    {"generated/hand_right", &HandMesh<true>},
    {"generated/hand_left", &HandMesh<false>},
    {"generated/finger", &Make<gen::Finger>},
    {"generated/ground", &Make<gen::Ground>},
    {"generated/road_segment", &Make<gen::RoadSegment>},
    {"generated/platform", &Make<gen::Platform>},
    {"generated/lift", &Make<gen::Lift>},
    {"generated/tree", &Make<gen::Tree>},
    {"generated/tree_trunk", &Near<gen::TreeTrunk>},
    {"generated/tree_crown", &Near<gen::TreeCrown>},
    {"generated/rock", &Near<gen::Rock>},
    {"generated/bush", &Near<gen::Bush>},
    {"generated/cube", &Make<gen::Cube>},
    {"generated/sphere", &Make<gen::Sphere>},
    {"generated/cylinder", &Make<gen::Cylinder>},
    {"generated/arch", &Make<gen::Arch>},
    {"generated/flag", &Make<gen::Flag>},
};

}  // namespace

void RegisterProceduralMeshes() {
  static bool done = false;
  if (done) return;
  // Set before the loop, so a later call returns at once instead of registering the paths again.
  done = true;
  for (const Named& m : kMeshes) {
    eng::AssetDatabase::RegisterGenerated(m.path, eng::Mesh::kAssetKind, m.make);
  }
}

namespace {

// One coarse build of one mesh. Rows with the same path must run from the largest belowPixels to
// the smallest, because the lookup stops at the first one that fails.
struct Distant {
  // A view, so that each frame's lookup for every drawn mesh compares lengths first.
  std::string_view path;
  float belowPixels;  // bounding radius on screen under which this build draws
  std::unique_ptr<eng::Mesh> (*make)();
};

using D = gen::Detail;
// Each mesh's coarse builds, finest first. A software rasteriser sets up every triangle of
// every toy down the road each frame, and a bubble there is a few pixels across.
const Distant kDistant[] = {
    {"generated/pimple", 10.f, [] { return gen::Pimple(D::Distant); }},
    {"generated/pimple", 4.f, [] { return gen::Pimple(D::Far); }},
    {"generated/popit_square", 45.f, [] { return gen::PopitBody(S::Square, D::Distant); }},
    {"generated/popit_square", 15.f, [] { return gen::PopitBody(S::Square, D::Far); }},
    {"generated/popit_circle", 45.f, [] { return gen::PopitBody(S::Circle, D::Distant); }},
    {"generated/popit_circle", 15.f, [] { return gen::PopitBody(S::Circle, D::Far); }},
    {"generated/popit_heart", 45.f, [] { return gen::PopitBody(S::Heart, D::Distant); }},
    {"generated/popit_heart", 15.f, [] { return gen::PopitBody(S::Heart, D::Far); }},
    {"generated/popit_star", 45.f, [] { return gen::PopitBody(S::Star, D::Distant); }},
    {"generated/popit_star", 15.f, [] { return gen::PopitBody(S::Star, D::Far); }},
    {"generated/googly_eye", 12.f, [] { return gen::GooglyEye(D::Distant); }},
    {"generated/googly_eye", 5.f, [] { return gen::GooglyEye(D::Far); }},
    {"generated/pupil", 5.f, [] { return gen::Pupil(D::Distant); }},
    {"generated/popit_leg", 15.f, [] { return gen::PopitLeg(D::Distant); }},
    {"generated/popit_leg", 6.f, [] { return gen::PopitLeg(D::Far); }},
    {"generated/tree_crown", 30.f, [] { return gen::TreeCrown(D::Distant); }},
    {"generated/tree_crown", 12.f, [] { return gen::TreeCrown(D::Far); }},
    {"generated/tree_trunk", 20.f, [] { return gen::TreeTrunk(D::Distant); }},
    {"generated/rock", 20.f, [] { return gen::Rock(D::Distant); }},
    {"generated/bush", 25.f, [] { return gen::Bush(D::Distant); }},
};

}  // namespace

const eng::Mesh* DistantVersion(const eng::Mesh& mesh, float pixelRadius) {
  // Made once, on the first call, for every row whether or not its mesh is in use. The vector is
  // not changed afterwards, so the returned pointers stay valid between calls.
  static const auto built = [] {
    std::vector<std::unique_ptr<eng::Mesh>> out;
    for (const Distant& d : kDistant) out.push_back(d.make());
    return out;
  }();
  // Stays null when no row applies, which tells the caller to draw the mesh it already has. For
  // popit_star, a radius of 10 passes 45 and then 15 and gives the Far build, 30 passes only 45
  // and gives Distant, and exactly 45 gives null.
  const eng::Mesh* chosen = nullptr;
  for (size_t i = 0; i < std::size(kDistant); ++i) {
    if (mesh.path() != kDistant[i].path) continue;
    // Written as a negated less-than so that a NaN radius also stops here and keeps full detail.
    if (!(pixelRadius < kDistant[i].belowPixels)) break;  // the finer builds come first
    chosen = built[i].get();
  }
  return chosen;
}

// Reads the table and not the database, so the list is complete even before
// RegisterProceduralMeshes has run. The span views a static vector and does not expire.
std::span<const char* const> ProceduralMeshPaths() {
  static const auto paths = [] {
    std::vector<const char*> out;
    for (const Named& m : kMeshes) out.push_back(m.path);
    return out;
  }();
  return paths;
}

}  // namespace content
