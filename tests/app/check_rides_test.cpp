// The asset check's ride survey on small levels (tests/data/rides): a road, a jump over a gap
// onto a platform, the finish arch over the platform, a rock beside the road and a stage whose
// enemy stands in the camera's way. The good ride gives no line; each bad copy of it gives
// exactly its own lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/check_assets.h"
#include "app/ride_geometry.h"
#include "engine/mesh.h"

namespace {

std::filesystem::path Rides() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "rides";
}

// The check's lines by scene file, and its count of problems.
std::map<std::string, std::vector<std::string>> RunCheck(int* problems) {
  std::FILE* out = std::tmpfile();
  *problems = CheckAssets(Rides(), out);
  std::rewind(out);
  std::map<std::string, std::vector<std::string>> lines;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, out)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.rfind("checked ", 0) == 0) continue;
    lines[line.substr(0, line.find(':'))].push_back(line);
  }
  std::fclose(out);
  return lines;
}

TEST(CheckRides, EachBadRideGivesItsOwnLines) {
  struct Case {
    const char* file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // Jump, landing, the arch's opening, the rock beside the road and the enemy in view:
      // nothing to say.
      {"scenes/ride_good.json", {}},
      // The same road without the short anchors that keep the flat stretches flat: the
      // automatic handles sag below the road before the jump and below the platform after it.
      {"scenes/ride_dip.json",
       {"scenes/ride_dip.json: object 'Path': from 2.25 to 29.75 along the path the rig sinks "
        "below the top of 'Environment/Ground', 1.16 under it at 20.25 (it rides within 0.05 "
        "of the surface)",
        "scenes/ride_dip.json: object 'Path': from 42.00 to 59.00 along the path the rig sinks "
        "below the top of 'Environment/Platform 2', 0.56 under it at 48.25 (it rides within "
        "0.05 of the surface)"}},
      // A sign hung over the road at eye height: the rig rides on the road, the camera goes
      // through the sign.
      {"scenes/ride_prop.json",
       {"scenes/ride_prop.json: object 'Path': from 19.50 to 20.50 along the path the camera "
        "is inside 'Environment/Sign', 0.20 below its top at 19.50"}},
      // The first stretch ridden 0.3 over the road; the slope down onto it is not a fault.
      {"scenes/ride_float.json",
       {"scenes/ride_float.json: object 'Path': from 0.00 to 27.00 along the path the rig "
        "floats over the top of 'Environment/Road 1' where the path runs level, 0.34 over it "
        "at 13.25 (it rides within 0.05 of the surface)"}},
      // A dip deeper than the camera's height under a thin road: the ground above the rig
      // still counts, and the camera goes under it.
      {"scenes/ride_deep.json",
       {"scenes/ride_deep.json: object 'Path': from 4.25 to 20.75 along the path the rig sinks "
        "below the top of 'Environment/Ground', 2.56 under it at 12.50 (it rides within 0.05 "
        "of the surface)",
        "scenes/ride_deep.json: object 'Path': from 7.75 to 17.25 along the path the camera is "
        "under 'Environment/Ground', 0.86 below its top at 12.50"}},
      // The look-after target is a child of the stage, gone before the turn.
      {"scenes/ride_look.json",
       {"scenes/ride_look.json: object 'Stages/Stage 1': field "
        "'BattleStage._objectToLookAtAfterBattleEnd': 'Stages/Stage 1/LookAfter' lies inside "
        "the stage, which is destroyed with everything below it before the turn after its "
        "battle runs; place it outside the stage"}},
  };
  int problems = 0;
  auto lines = RunCheck(&problems);
  size_t expected = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(lines[c.file], c.lines) << c.file;
    expected += c.lines.size();
  }
  EXPECT_EQ(problems, static_cast<int>(expected));
}

// Boxes are the pieces of a mesh, not its whole bounds: the arch is posts and a beam over an
// opening, a road a deck between kerbs that stand above it.
TEST(CheckRides, ScenerySolidsAreTheMeshesPieces) {
  eng::Mesh cubes;
  // Two unit cubes side by side two apart, each face with its own four corners, as the
  // generated shapes build them.
  std::vector<eng::Vec3> vertices;
  std::vector<uint32_t> triangles;
  for (float x : {0.f, 3.f}) {
    for (int axis = 0; axis < 3; ++axis) {
      for (float side : {0.f, 1.f}) {
        const uint32_t start = static_cast<uint32_t>(vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
          eng::Vec3 p(0.f);
          p[axis] = side;
          p[(axis + 1) % 3] = static_cast<float>(corner & 1);
          p[(axis + 2) % 3] = static_cast<float>(corner >> 1);
          vertices.push_back(p + eng::Vec3(x, 0, 0));
        }
        for (uint32_t i : {0u, 1u, 3u, 0u, 3u, 2u}) triangles.push_back(start + i);
      }
    }
  }
  cubes.SetVertices(vertices);
  ASSERT_TRUE(cubes.SetTriangles(triangles));
  const std::vector<eng::Bounds> pieces = ride::MeshPieces(cubes);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].min, eng::Vec3(0, 0, 0));
  EXPECT_EQ(pieces[0].max, eng::Vec3(1, 1, 1));
  EXPECT_EQ(pieces[1].min, eng::Vec3(3, 0, 0));
  EXPECT_EQ(pieces[1].max, eng::Vec3(4, 1, 1));
}

TEST(CheckRides, SegmentEntryFindsWhereASightLineMeetsABox) {
  const eng::Bounds box{eng::Vec3(1, 0, 4), eng::Vec3(2, 2, 6)};
  const eng::Vec3 eye(1.5f, 1.f, 0.f);
  EXPECT_FLOAT_EQ(ride::SegmentEntry(eye, eye + eng::Vec3(0, 0, 8), box), 0.5f);
  EXPECT_GT(ride::SegmentEntry(eye, eye + eng::Vec3(0, 0, 3), box), 1.f);  // stops short
  EXPECT_GT(ride::SegmentEntry(eye, eye + eng::Vec3(0, 4, 8), box), 1.f);  // passes over
  EXPECT_FLOAT_EQ(ride::SegmentEntry(eng::Vec3(1.5f, 1, 5), eng::Vec3(9, 9, 9), box), 0.f);
}

}  // namespace
