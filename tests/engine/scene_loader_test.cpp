// Scene files: what a designer writes, what the loader builds, and the errors it gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/asset_folder_test_base.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace {

using namespace eng;

// Checks the loader from both ends: small JSON texts go in, and either a built Scene or a null
// result with a list of LoadErrors comes out. Two components registered by the fixture, one plain
// and one with many kinds of field, give the texts something to fill and refer to. A scene that
// loads is still dormant; it has to be added to the world and then activated before its hooks run.
// Templates go through assets_, which remembers loaded and failed files alike, so the order of
// loads inside one test matters. Most error texts are compared whole, so a change of wording in
// the loader shows up here.
class Target : public Component {
  BR_COMPONENT(Target)
 public:
  // Starts at 0 so that the 2 in templates/coin.json can only have come from the file.
  int hits = 0;
  static void DescribeFields(Fields<Target>& f) { f.Add<&Target::hits>("hits"); }
};

// Holds one field of every kind a designer sets, and records what the created hook saw.
class Gadget : public Component {
  BR_COMPONENT(Gadget)
 public:
  // The defaults differ from the values the tests write (7 against 4, 1.5 against 2, "none"
  // against "hi"), so a field that was skipped cannot pass for one that was read.
  int count = 7;
  float speed = 1.5f;
  bool armed = true;
  std::string label = "none";
  Vec3 offset{1, 2, 3};
  Color tint{};
  std::vector<int> steps;
  Ref<SceneObject> other;
  // A component reference. The file may name the component as well as the object, or give the
  // object alone, in which case the field's own type decides which component is meant.
  Ref<Target> target;
  std::vector<Ref<SceneObject>> others;
  TransformRef look;
  AssetRef<ObjectTemplate> prefab;
  // A list of assets may hold null entries, which keep their place as empty references.
  std::vector<AssetRef<Material>> skies;
  AnimationCurve curve;
  // Written by OnCreate and left out of DescribeFields, so a scene file has no name by which to
  // set it.
  bool sawTargetInCreate = false;

  // The strings are the keys a scene file uses and the names errors print, as in 'Gadget.count'. A
  // key that is not added here is refused as an unknown field, so a new member needs its own Add
  // before a file can list it.
  static void DescribeFields(Fields<Gadget>& f) {
    f.Add<&Gadget::count>("count")
        .Add<&Gadget::speed>("speed")
        .Add<&Gadget::armed>("armed")
        .Add<&Gadget::label>("label")
        .Add<&Gadget::offset>("offset")
        .Add<&Gadget::tint>("tint")
        .Add<&Gadget::steps>("steps")
        .Add<&Gadget::other>("other")
        .Add<&Gadget::target>("target")
        .Add<&Gadget::others>("others")
        .Add<&Gadget::look>("look")
        .Add<&Gadget::prefab>("prefab")
        .Add<&Gadget::skies>("skies")
        .Add<&Gadget::curve>("curve");
  }

 protected:
  // Looks at the reference at the moment of creation, since a check made later could not tell
  // whether it was resolved before or after the hook ran.
  void OnCreate() override { sawTargetInCreate = target.get() != nullptr; }
};

// Gives each test a fresh asset folder with one material and one template in it, plus an open
// world. Tests add further files with Write before they load anything that names them.
class SceneLoaderTest : public AssetFolderTest {
 protected:
  // Runs before each test, so within one process the global registry is handed the same two types
  // again and again and has to accept that. The types must be registered before any load, because
  // files name them only by string.
  void SetUp() override {
    ComponentRegistry::Global().Add<Target>();
    ComponentRegistry::Global().Add<Gadget>();
    MakeFolder("br-loader-");
    std::filesystem::create_directories(root_ / "materials");
    Write("materials/sky.json", R"({"shader":"skybox","color":[0.2,0.4,1,1]})");
    Write("templates/coin.json",
          R"({"objects":[{"name":"Coin","components":[{"type":"Target","fields":{"hits":2}}]}]})");
    OpenWorld();
  }
};

// Stage's gadget refers to Stage/Enemy, which the file describes only later, as a child. Enemy is
// inactive and its Target disabled, and both must still be found by path and by reference.
TEST_F(SceneLoaderTest, ReadsEveryFieldKindAndOverridesOnlyWhatIsListed) {
  const char* text = R"({
    "name": "Level",
    "skyBox": {"asset": "materials/sky.json"},
    "objects": [
      {"name": "Stage", "tag": "Arena", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"type": "Gadget", "fields": {
          "count": 4, "speed": 2, "label": "hi", "offset": [0, 1, 0], "tint": [1, 0, 0, 0.5],
          "steps": [1, 2, 3], "other": {"object": "Stage/Enemy"},
          "target": {"object": "Stage/Enemy", "component": "Target"},
          "look": {"object": "Stage/Enemy"}, "prefab": {"asset": "templates/coin.json"},
          "skies": [{"asset": "materials/sky.json"}, null],
          "curve": [[0, 0, 0, 0], [1, 1, 0, 0]]}}],
       "children": [{"name": "Enemy", "active": false,
                     "components": [{"type": "Target", "enabled": false}]}]}
    ]})";
  std::vector<LoadError> errors;
  std::unique_ptr<Scene> scene = Load(text, errors);
  ASSERT_TRUE(scene) << FormatErrors(errors);

  SceneObject* stage = scene->Find("Stage");
  SceneObject* enemy = scene->Find("Stage/Enemy");
  ASSERT_TRUE(stage && enemy);
  EXPECT_EQ(stage->tag(), "Arena");
  EXPECT_EQ(stage->layer(), 3);
  EXPECT_FALSE(enemy->activeSelf());
  // A turn of 90 about y brings forward onto +x, which shows that the file's angles are degrees:
  // read as radians, the sine of 90 would be about 0.894 and miss the tolerance.
  EXPECT_NEAR(stage->transform().forward().x, 1.f, 1e-5f);

  const Gadget& g = *stage->GetComponent<Gadget>();
  EXPECT_EQ(g.count, 4);
  EXPECT_FLOAT_EQ(g.speed, 2.f);
  EXPECT_TRUE(g.armed);  // not listed: the constructor's default stands
  EXPECT_EQ(g.label, "hi");
  EXPECT_EQ(g.tint, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(g.steps, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g.other.get(), enemy);
  EXPECT_EQ(g.target.get(), enemy->GetComponent<Target>());
  EXPECT_FALSE(enemy->GetComponent<Target>()->enabled());
  EXPECT_EQ(g.look.get(), &enemy->transform());
  // Stops the test here if the asset is missing, because the next line dereferences it.
  ASSERT_TRUE(g.prefab);
  EXPECT_EQ(g.prefab->root().GetComponent<Target>()->hits, 2);
  ASSERT_EQ(g.skies.size(), 2u);
  // The null entry is kept rather than dropped, so the list has two entries and the second is
  // empty.
  EXPECT_TRUE(g.skies[0] && !g.skies[1]);
  EXPECT_FLOAT_EQ(g.curve.Evaluate(0.5f), 0.5f);
  ASSERT_TRUE(scene->skyBox());
  EXPECT_EQ(scene->skyBox()->shader, "skybox");
}

// If references were resolved while each component was being read, A's target would still be null,
// as B does not exist yet at that point. The hook must therefore wait until the whole file is
// built.
TEST_F(SceneLoaderTest, CreatedHooksRunAfterEveryReferenceIsResolved) {
  // The gadget comes first in the file and refers forwards.
  const char* text = R"({"objects": [
      {"name": "A", "components": [{"type": "Gadget",
                                    "fields": {"target": {"object": "B"}}}]},
      {"name": "B", "components": [{"type": "Target"}]}]})";
  std::vector<LoadError> errors;
  std::unique_ptr<Scene> scene = Load(text, errors);
  ASSERT_TRUE(scene) << FormatErrors(errors);
  // The world takes over the scene here and the local pointer is left empty, so the rest of the
  // test goes through the returned reference.
  Scene& live = world_->AddScene(std::move(scene));
  Gadget* g = live.Find("A")->GetComponent<Gadget>();
  EXPECT_FALSE(g->sawTargetInCreate);  // dormant: nothing ran yet
  world_->ActivateScene(live);
  EXPECT_TRUE(g->sawTargetInCreate);
}

// Each case has one mistake, and its first error must give the file, the path of the object, the
// field and the reason. A problem with an asset is reported under the asset's own path instead of
// level.json.
TEST_F(SceneLoaderTest, BadFilesLoadNothingAndNameThePlace) {
  struct Case {
    const char* what;
    const char* text;
    const char* expected;  // the whole first error line
  };
  // Paths join object names with a slash, so the bad component on B inside A is reported at 'A/B'.
  // An object without a name appears as '?'.
  const Case cases[] = {
      {"not JSON", "{objects: oops", "level.json: is not JSON"},
      {"root is not an object", "[1, 2]", "level.json: must be a JSON object with \"objects\""},
      {"unknown component type",
       R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Nope"}]}]}]})",
       "level.json: object 'A/B': unknown component type Nope"},
      {"unknown field",
       R"({"objects":[{"name":"A","components":[{"type":"Gadget","fields":{"cuont":1}}]}]})",
       "level.json: object 'A': field 'Gadget.cuont': unknown field of Gadget"},
      {"wrong value type",
       R"({"objects":[{"name":"A","components":[{"type":"Gadget","fields":{"count":"4"}}]}]})",
       "level.json: object 'A': field 'Gadget.count': expected an integer, found a string"},
      {"wrong vector length", R"({"objects":[{"name":"A","position":[1,2]}]})",
       "level.json: object 'A': field 'position': expected 3 numbers, found 2"},
      {"missing object",
       R"({"objects":[{"name":"A","components":[{"type":"Gadget","fields":{"other":{"object":"A/Gone"}}}]}]})",
       "level.json: object 'A': field 'Gadget.other': no object 'A/Gone' in this file"},
      {"missing component",
       R"({"objects":[{"name":"A","components":[{"type":"Gadget","fields":{"target":{"object":"A"}}}]}]})",
       "level.json: object 'A': field 'Gadget.target': 'A' has no component of the field's type"},
      {"missing asset",
       R"({"objects":[{"name":"A","components":[{"type":"Gadget","fields":{"prefab":{"asset":"templates/none.json"}}}]}]})",
       "templates/none.json: cannot open 'templates/none.json'"},
      {"asset outside the folder",
       R"({"objects":[{"name":"A","components":[{"type":"Gadget","fields":{"prefab":{"asset":"../etc/passwd"}}}]}]})",
       "../etc/passwd: '../etc/passwd' is not a path inside the assets folder"},
      {"unknown object member", R"({"objects":[{"name":"A","postion":[0,0,0]}]})",
       "level.json: object 'A': field 'postion': unknown member of an object"},
      {"object without a name", R"({"objects":[{"tag":"x"}]})",
       "level.json: object '?': an object needs a non-empty \"name\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LoadError> errors;
    EXPECT_FALSE(Load(c.text, errors));
    // Calling front() on an empty vector is undefined, so the test must stop here if no error was
    // given.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().ToString(), c.expected);
  }
  // Nothing of the failed files reached the world.
  EXPECT_TRUE(world_->scenes().empty());
  // Several cases name a valid Gadget type and fail only at one of its fields. All cases share
  // this world, so one look after the loop covers them all.
  EXPECT_EQ(world_->FindFirst<Gadget>(), nullptr);
}

// The loader must carry on after a bad field: a flag for an integer, a string for a number and an
// unknown name make three errors from one component.
TEST_F(SceneLoaderTest, EveryProblemOfAFileIsReportedAtOnce) {
  const char* text = R"({"objects":[{"name":"A","components":[
      {"type":"Gadget","fields":{"count":true,"speed":"fast","nope":1}}]}]})";
  std::vector<LoadError> errors;
  EXPECT_FALSE(Load(text, errors));
  EXPECT_EQ(errors.size(), 3u) << FormatErrors(errors);
}

// A prefab field loads the template it names, so a asks for b and b asks for a while a is still
// loading. The message lists the whole chain, with the repeated file at both ends.
TEST_F(SceneLoaderTest, TemplateCyclesAreRefused) {
  Write(
      "templates/a.json",
      R"({"objects":[{"name":"A","components":[{"type":"Gadget","fields":{"prefab":{"asset":"templates/b.json"}}}]}]})");
  Write(
      "templates/b.json",
      R"({"objects":[{"name":"B","components":[{"type":"Gadget","fields":{"prefab":{"asset":"templates/a.json"}}}]}]})");
  std::vector<LoadError> errors;
  EXPECT_EQ(assets_->LoadTemplate("templates/a.json", *world_, errors), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().ToString(),
            "templates/a.json: template cycle: templates/a.json -> templates/b.json -> "
            "templates/a.json");
}

// The template's root is an object with components too, yet it must stay out of the world's
// searches: FindFirst has to return the copy, not the original.
TEST_F(SceneLoaderTest, TemplateCopiesAreLiveAndTheTemplateStaysDormant) {
  std::vector<LoadError> errors;
  ObjectTemplate* coin = assets_->LoadTemplate("templates/coin.json", *world_, errors);
  ASSERT_TRUE(coin) << FormatErrors(errors);
  EXPECT_EQ(assets_->LoadTemplate("templates/coin.json", *world_, errors), coin);  // cached
  // Instantiate is given no scene, so one is made active first for the copy to be live in.
  world_->ActivateScene(world_->CreateScene("Main"));
  SceneObject& copy = world_->Instantiate(coin->root(), Vec3(0, 5, 0), kQuatIdentity);
  EXPECT_TRUE(copy.live());
  EXPECT_FALSE(coin->root().live());
  EXPECT_EQ(copy.GetComponent<Target>()->hits, 2);
  EXPECT_EQ(world_->FindFirst<Target>(), copy.GetComponent<Target>());
}

}  // namespace

// Files a fuzzer or a broken tool may write: each is refused with a line per mistake, not
// a crash, a stall or a line per entry.
TEST_F(SceneLoaderTest, DeepNestingIsOneErrorAndNoCrash) {
  // Builds a chain of objects with the leaf at depth `levels`: nested(3) writes two wrappers
  // around the leaf, and nested(1) is the leaf alone. It loops instead of recursing, so thirty
  // thousand levels cost the test itself no stack.
  const auto nested = [](int levels, const std::string& leaf = R"({"name": "n"})") {
    std::string text;
    for (int i = 1; i < levels; ++i) text += R"({"name": "n", "children": [)";
    text += leaf;
    for (int i = 1; i < levels; ++i) text += "]}";
    return R"({"objects": [)" + text + "]}";
  };
  std::string deepest;  // the path of the deepest object allowed
  // One "n" per level with slashes between: 64 levels give 64 names and 63 slashes, 127
  // characters.
  for (int i = 0; i < kMaxObjectDepth; ++i) deepest += i ? "/n" : "n";
  // A template ten levels deep, and templates that copy one another 17 files deep.
  Write("templates/tall.json", nested(10));
  // The bound is inclusive, so a limit of 16 makes 17 files, chain0 to chain16. The last is a
  // plain object and each of the others copies the next, which puts the chain one file over the
  // limit.
  for (int i = 0; i <= kMaxTemplateNesting; ++i) {
    Write("templates/chain" + std::to_string(i) + ".json",
          i == kMaxTemplateNesting ? R"({"objects": [{"name": "end"}]})"
                                   : R"({"objects": [{"template": {"asset": "templates/chain)" +
                                         std::to_string(i + 1) + R"(.json"}}]})");
  }
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // the one error, or empty when the file loads
  };
  // A copy's root takes the level of the entry that names it. With tall.json ten levels deep, an
  // entry at level 55 reaches 55 + 9 = 64 and fits, while one at level 56 reaches 65. The path of
  // that entry has 56 names and 55 slashes, 111 characters, hence the 16 cut from `deepest`. The
  // expected texts spell out 64 and 16, so they must change along with the constants.
  const Case cases[] = {
      {"at the limit", nested(kMaxObjectDepth), ""},
      {"one level more", nested(kMaxObjectDepth + 1),
       "level.json: object '" + deepest + "': field 'children': objects nest more than 64 " +
           "levels deep"},
      {"thirty thousand levels", nested(30000),
       "level.json: object '" + deepest + "': field 'children': objects nest more than 64 " +
           "levels deep"},
      {"a copy that fits",
       nested(kMaxObjectDepth - 9, R"({"template": {"asset": "templates/tall.json"}})"), ""},
      {"a copy that goes past the limit",
       nested(kMaxObjectDepth - 8, R"({"template": {"asset": "templates/tall.json"}})"),
       "level.json: object '" + deepest.substr(0, deepest.size() - 16) +
           "': field 'template': the copy of templates/tall.json would nest objects 65 levels "
           "deep; the limit is 64"},
      {"copies nested in too many files",
       R"({"objects": [{"template": {"asset": "templates/chain0.json"}}]})",
       "templates/chain16.json: templates nest more than 16 files deep: templates/chain0.json -> "
       "templates/chain1.json -> templates/chain2.json -> templates/chain3.json -> "
       "templates/chain4.json -> templates/chain5.json -> templates/chain6.json -> "
       "templates/chain7.json -> templates/chain8.json -> templates/chain9.json -> "
       "templates/chain10.json -> templates/chain11.json -> templates/chain12.json -> "
       "templates/chain13.json -> templates/chain14.json -> templates/chain15.json -> "
       "templates/chain16.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LoadError> errors;
    // Only success or failure is kept; a scene that loads is freed at the end of this statement.
    const bool loaded = Load(c.text, errors) != nullptr;
    EXPECT_EQ(loaded, c.expected.empty()) << FormatErrors(errors);
    if (c.expected.empty()) continue;
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().ToString(), c.expected);
    // (A chain of files also names each one on the way that could not load its copy.)
    if (c.expected.rfind("level.json", 0) == 0) {
      // The case of thirty thousand levels must also end in a single line, so the loader may not
      // go on to report the levels below the first refusal.
      EXPECT_EQ(errors.size(), 1u) << FormatErrors(errors);
    }
  }
}

// A mistake repeated through a long list must not fill the log. The first bad entry is described
// and the others are only counted; a single bad entry gets no count at all.
TEST_F(SceneLoaderTest, AListOfBadEntriesIsOneLineWithACount) {
  std::string bools = "[";
  for (int i = 0; i < 1000000; ++i) bools += i ? ",true" : "true";
  bools += "]";
  std::string missing = "[";
  // Entry 0 names A, which exists, and the other 99999 name Gone. The message describes the first
  // of those and counts the remaining 99998.
  for (int i = 0; i < 100000; ++i) missing += i ? R"(,{"object": "Gone"})" : R"({"object": "A"})";
  missing += "]";
  struct Case {
    const char* what;
    std::string fields;
    const char* expected;
  };
  // Entries are numbered from 0, so "two" in the first case is entry 1.
  const Case cases[] = {
      {"one bad entry", R"("steps": [1, "two", 3])",
       "level.json: object 'A': field 'Gadget.steps': entry 1: expected an integer, found a "
       "string"},
      {"a million entries of the wrong type", R"("steps": )" + bools,
       "level.json: object 'A': field 'Gadget.steps': entry 0: expected an integer, found a flag "
       "(1000000 of 1000000 entries are bad)"},
      {"a list of missing assets", R"("skies": [{"asset": "materials/sky.json"}, null,
          {"asset": "materials/none.json"}, {"asset": "materials/gone.json"}])",
       "materials/none.json: cannot open 'materials/none.json'"},
      {"references to a missing object", R"("others": )" + missing,
       "level.json: object 'A': field 'Gadget.others': no object 'Gone' in this file (and 99998 "
       "more bad entries)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LoadError> errors;
    EXPECT_FALSE(
        Load(R"({"objects": [{"name": "A", "components": [{"type": "Gadget", "fields": {)" +
                 c.fields + "}}]}]}",
             errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().ToString(), c.expected);
    // Two lines are allowed because a missing asset is reported under its own path. The count must
    // stay this low even for the list of a million entries.
    EXPECT_LE(errors.size(), 2u) << FormatErrors(errors);
  }
}

// One broken pair of templates is reached from 360 places. Its cause must be told once, in the
// file where it arose, and the level file adds a single line with a count.
TEST_F(SceneLoaderTest, ABrokenTemplateNamedManyTimesIsReportedOnce) {
  // The child has no name of its own and would copy b, which fails to load, so the expected error
  // calls it 'A/?'.
  Write("templates/a.json",
        R"({"objects":[{"name":"A","children":[{"template":{"asset":"templates/b.json"}}]}]})");
  Write(
      "templates/b.json",
      R"({"objects":[{"name":"B","components":[{"type":"Gadget","fields":{"prefab":{"asset":"templates/a.json"}}}]}]})");
  std::string objects;
  // Makes E0 to E359. The error names E0, the first to ask for the template, and counts the other
  // 359.
  for (int i = 0; i < 360; ++i) {
    objects +=
        (i ? "," : "") + std::string(R"({"name": "E)") + std::to_string(i) +
        R"(", "components": [{"type": "Gadget", "fields": {"prefab": {"asset": "templates/a.json"}}}]})";
  }
  // And a reference that does not resolve, whose error comes after the others.
  objects +=
      R"(, {"name": "R", "components": [{"type": "Gadget", "fields": {"other": {"object": "Gone"}}}]})";
  std::vector<LoadError> errors;
  EXPECT_FALSE(Load(R"({"objects": [)" + objects + "]}", errors));
  // The errors run from the inside out: E0 asks for a, a for b, and b for a again, which is the
  // cycle. Then b, a and the level each report the load that failed beneath them. R comes last
  // because object references are resolved after the objects have been read.
  EXPECT_EQ(FormatErrors(errors),
            "templates/a.json: template cycle: templates/a.json -> templates/b.json -> "
            "templates/a.json\n"
            "templates/b.json: object 'B': field 'Gadget.prefab': cannot load template "
            "'templates/a.json'\n"
            "templates/a.json: object 'A/?': field 'template': cannot load template "
            "'templates/b.json'\n"
            "level.json: object 'E0': field 'Gadget.prefab': cannot load template "
            "'templates/a.json' (named 359 more times in this file)\n"
            "level.json: object 'R': field 'Gadget.other': no object 'Gone' in this file");
  // A later file that names it says so at its own place, once, and nothing more.
  errors.clear();
  // b failed as part of the earlier load and that failure is remembered, so the cycle is not told
  // again. The name is listed after the template here, yet the error still says 'X', so the order
  // of members must not matter.
  EXPECT_FALSE(
      Load(R"({"objects": [{"template": {"asset": "templates/b.json"}, "name": "X"}]})", errors));
  EXPECT_EQ(FormatErrors(errors),
            "level.json: object 'X': field 'template': cannot load template 'templates/b.json'");
  errors.clear();
  // A direct request has no object or field to point at, so the single line refers back to the
  // first load instead of repeating its errors.
  EXPECT_EQ(assets_->LoadTemplate("templates/a.json", *world_, errors), nullptr);
  EXPECT_EQ(FormatErrors(errors),
            "templates/a.json: could not be loaded (its errors were reported at its first load)");
}
