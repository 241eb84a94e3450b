// Copies of templates in scene files: a copy with changes builds exactly what the same
// objects written out in full build, and its mistakes are named like any other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/asset_folder_test_base.h"
#include "engine/assets.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace {

using namespace eng;

// Model carries two of these, so a lookup by type alone is ambiguous. `hits` (1 and 5 in the
// template) and the enabled flag are what tell the two apart in the described text.
class CopyPart : public Component {
  BR_COMPONENT(CopyPart)
 public:
  int hits = 0;
  static void DescribeFields(Fields<CopyPart>& f) { f.Add<&CopyPart::hits>("hits"); }
};

// Holds one field of each kind a copy must carry over: number, text, references to an object, a
// component and a transform, and a list of references. The defaults differ from the values in
// kWalker (count 1 against 3, label "none" against "walker"), so a field that gets lost on the way
// shows up in the comparison.
class CopyProbe : public Component {
  BR_COMPONENT(CopyProbe)
 public:
  int count = 1;
  std::string label = "none";
  Ref<SceneObject> other;
  Ref<CopyPart> part;
  TransformRef look;
  std::vector<Ref<SceneObject>> marks;
  // Left out of DescribeFields on purpose of the test below: only OnCreate writes it, so a true
  // value can't have come from a scene file or a template.
  bool sawPartInCreate = false;

  // The names given here are the keys under "fields" in the JSON. A key that is not among them is
  // reported as an unknown field, which the "lable" case below relies on.
  static void DescribeFields(Fields<CopyProbe>& f) {
    f.Add<&CopyProbe::count>("count")
        .Add<&CopyProbe::label>("label")
        .Add<&CopyProbe::other>("other")
        .Add<&CopyProbe::part>("part")
        .Add<&CopyProbe::look>("look")
        .Add<&CopyProbe::marks>("marks");
  }

 protected:
  // Samples the reference at this one moment. If `part` were filled in only after the hook, the
  // flag would stay false even though the reference reads correctly later.
  void OnCreate() override { sawPartInCreate = part.get() != nullptr; }
};

// A root with references into its own tree, a child with two components of one type, and
// a grandchild.
const char* kWalker = R"({"objects": [{"name": "Walker", "tag": "Enemy", "layer": 2,
  "position": [1, 0, 0],
  "components": [{"type": "CopyProbe", "fields": {"count": 3, "label": "walker",
    "other": {"object": "Walker/Model"},
    "part": {"object": "Walker/Model", "component": "CopyPart"},
    "look": {"object": "Walker/Model/Eyes"},
    "marks": [{"object": "Walker"}, {"object": "Walker/Model/Eyes"}]}}],
  "children": [{"name": "Model", "position": [0, 1, 0],
    "components": [{"type": "CopyPart", "fields": {"hits": 1}},
                   {"type": "CopyPart", "enabled": false, "fields": {"hits": 5}}],
    "children": [{"name": "Eyes", "rotation": [0, 45, 0], "scale": [2, 2, 2]}]}]}]})";

// A template holding copies of another, and a reference into one of them.
const char* kSquad = R"({"objects": [{"name": "Squad",
  "components": [{"type": "CopyProbe", "fields": {"other": {"object": "Squad/Right/Model"}}}],
  "children": [
    {"template": {"asset": "templates/walker.json"}, "name": "Left",
     "set": [{"object": "Model", "type": "CopyPart", "fields": {"hits": 7}}]},
    {"template": {"asset": "templates/walker.json"}, "name": "Right", "position": [4, 0, 0]}]}]})";

// `Walker` written out in full as the object `name` under the path `at`, with `root`
// members after the template's and `probe` fields over the template's.
std::string WrittenOutWalker(const std::string& at, const std::string& name,
                             const std::string& root = "", const std::string& probe = "",
                             const std::string& hits = "1", const std::string& children = "") {
  // References in a scene file are spelled from the file's roots, so the template's inner
  // references have to be respelled for the new place: `at` "Stage" and `name` "W" give "Stage/W",
  // and `at` "" with "Walker" gives just "Walker".
  const std::string p = at.empty() ? name : at + "/" + name;
  // `root`, `probe` and `children` are pasted in after existing members, so each non-empty one
  // must begin with a comma. An overridden member then stands twice in its JSON object, such as
  // "position" [1, 0, 0] followed by [5, 0, 0], and the text counts on the later one being used.
  return R"({"name": ")" + name + R"(", "tag": "Enemy", "layer": 2, "position": [1, 0, 0])" + root +
         R"(, "components": [{"type": "CopyProbe", "fields": {"count": 3, "label": "walker",
    "other": {"object": ")" +
         p + R"(/Model"}, "part": {"object": ")" + p +
         R"(/Model", "component": "CopyPart"},
    "look": {"object": ")" +
         p + R"(/Model/Eyes"}, "marks": [{"object": ")" + p + R"("}, {"object": ")" + p +
         R"(/Model/Eyes"}])" + probe + R"(}}],
  "children": [{"name": "Model", "position": [0, 1, 0],
    "components": [{"type": "CopyPart", "fields": {"hits": )" +
         hits + R"(}},
                   {"type": "CopyPart", "enabled": false, "fields": {"hits": 5}}],
    "children": [{"name": "Eyes", "rotation": [0, 45, 0], "scale": [2, 2, 2]}]})" +
         children + "]}";
}

// Climbs to the root first and appends names on the way back, so Eyes gives "Walker/Model/Eyes".
// Siblings that share a name give the same path.
std::string PathOf(const SceneObject& o) {
  const Transform* parent = o.transform().parent();
  return parent ? PathOf(parent->sceneObject()) + "/" + o.name() : o.name();
}

// Where a reference points, as a path in `scene`, or a mark that it points elsewhere.
std::string Target(const SceneObject* o, const Scene& scene) {
  // The scene check matters because a path alone can't expose a reference still aimed at the
  // template's own tree: there too the target would be called "Walker/Model". The mark makes the
  // two texts differ.
  if (!o) return "null";
  return o->scene() == &scene ? PathOf(*o) : "<outside the scene: " + PathOf(*o) + ">";
}

std::string Number(float v) {
  char buf[32];
  // Rounding hides float noise between two ways of building the same value. Adding 0.f turns a
  // negative zero into a positive one: -0.00001 rounds to -0, which would otherwise print as
  // "-0.0000" and differ from "0.0000".
  std::snprintf(buf, sizeof buf, "%.4f", std::round(v * 1e4f) / 1e4f + 0.f);
  return buf;
}

// Everything a built tree holds, one line per object and component.
void Describe(const SceneObject& o, const Scene& scene, std::string& out) {
  // Placement is taken as local values, so a wrong parent offset shows on the object that has it
  // and not again on every descendant.
  const Transform& t = o.transform();
  const Vec3 p = t.localPosition(), s = t.localScale();
  const Quat q = t.localRotation();
  out += PathOf(o) + " tag=" + o.tag() + " layer=" + std::to_string(o.layer()) +
         " active=" + (o.activeSelf() ? "1" : "0") + " pos=" + Number(p.x) + "," + Number(p.y) +
         "," + Number(p.z) + " rot=" + Number(q.w) + "," + Number(q.x) + "," + Number(q.y) + "," +
         Number(q.z) + " scale=" + Number(s.x) + "," + Number(s.y) + "," + Number(s.z) + "\n";
  // Components are written in list order, so two trees with the same components in another order
  // do not compare equal. A type other than the two below adds only its name and enabled flag.
  for (const auto& c : o.components()) {
    out += std::string("  ") + c->type().name + (c->enabled() ? "" : " disabled");
    if (const auto* part = dynamic_cast<const CopyPart*>(c.get())) {
      out += " hits=" + std::to_string(part->hits);
    } else if (const auto* probe = dynamic_cast<const CopyProbe*>(c.get())) {
      // The object's path is not enough for a component reference, since both CopyParts sit on
      // Model. The position in the object's whole component list is added, giving "Walker/Model#0"
      // or "Walker/Model#1".
      std::string partAt = "null";
      if (const CopyPart* target = probe->part.get()) {
        const auto& list = target->sceneObject().components();
        // The search has no end check: it relies on a component being found in the list of the
        // object it reports as its own.
        size_t index = 0;
        while (list[index].get() != target) ++index;
        partAt = Target(&target->sceneObject(), scene) + "#" + std::to_string(index);
      }
      out += " count=" + std::to_string(probe->count) + " label=" + probe->label +
             " other=" + Target(probe->other.get(), scene) + " part=" + partAt +
             " look=" + Target(probe->look ? &probe->look->sceneObject() : nullptr, scene) +
             " marks=";
      // Each entry ends with a semicolon, so an empty list ("marks=") reads differently from a
      // list with one null reference ("marks=null;").
      for (const Ref<SceneObject>& m : probe->marks) out += Target(m.get(), scene) + ";";
    }
    out += "\n";
  }
  // Depth first and in child order, so the order of siblings is part of what is compared.
  for (const Transform* child : t.children()) Describe(child->sceneObject(), scene, out);
}

std::string Describe(const Scene& scene) {
  std::string out;
  // Roots are taken in scene order, which lets a case with several roots, such as Flag before
  // Walker, check their order as well.
  for (const SceneObject* root : scene.roots()) Describe(*root, scene, out);
  return out;
}

class TemplateCopyTest : public AssetFolderTest {
 protected:
  void SetUp() override {
    // Both types must be registered before anything is loaded, or the files' "type" names would be
    // reported as unknown. SetUp runs for each test, so within one process the same types are
    // added repeatedly.
    ComponentRegistry::Global().Add<CopyPart>();
    ComponentRegistry::Global().Add<CopyProbe>();
    // The folder has to exist before the templates are written into it. squad.json refers to
    // walker.json by its path in this folder, so the two go together.
    MakeFolder("br-copies-");
    Write("templates/walker.json", kWalker);
    Write("templates/squad.json", kSquad);
    OpenWorld();
  }
};

TEST_F(TemplateCopyTest, ACopyBuildsWhatItsWrittenOutFormBuilds) {
  struct Case {
    const char* what;
    // Pasted between the brackets of "objects", so it may hold several roots separated by commas.
    std::string copy;     // the "objects" of a scene, with copies
    std::string written;  // the same, written out in full
  };
  // A bare member without braces, so that each case can add its own members after it.
  const std::string walker = R"("template": {"asset": "templates/walker.json"})";
  // Paths in "set" start below the copy's root, and an empty or absent "object" means the root
  // itself, while reference values are spelled from the file's roots. Without "index" the first
  // component of the type is changed: index 1 gets 9 and the plain entry gets 2. Changes stack
  // from the inside out: hits on Left/Model goes from 1 in walker to 7 in squad to 8 here, and
  // Right's x from 1 to 4 to 6.
  const Case cases[] = {
      {"the template as it is", "{" + walker + "}", WrittenOutWalker("", "Walker")},
      {"name and placement of the root",
       "{" + walker + R"(, "name": "W1", "position": [5, 0, 0], "rotation": [0, 90, 0],
          "scale": [1, 2, 1], "tag": "Boss", "layer": 4, "active": false})",
       WrittenOutWalker("", "W1", R"(, "position": [5, 0, 0], "rotation": [0, 90, 0],
          "scale": [1, 2, 1], "tag": "Boss", "layer": 4, "active": false)")},
      {"inner objects, fields, and the index among components of one type",
       "{" + walker + R"(, "set": [
          {"object": "Model", "type": "CopyPart", "index": 1, "fields": {"hits": 9}},
          {"object": "Model", "type": "CopyPart", "fields": {"hits": 2}},
          {"object": "Model/Eyes", "position": [0, 2, 0], "active": false, "tag": "Eye"},
          {"object": "", "type": "CopyProbe", "fields": {"label": "changed"}}]})",
       R"({"name": "Walker", "tag": "Enemy", "layer": 2, "position": [1, 0, 0],
          "components": [{"type": "CopyProbe", "fields": {"count": 3, "label": "changed",
            "other": {"object": "Walker/Model"},
            "part": {"object": "Walker/Model", "component": "CopyPart"},
            "look": {"object": "Walker/Model/Eyes"},
            "marks": [{"object": "Walker"}, {"object": "Walker/Model/Eyes"}]}}],
          "children": [{"name": "Model", "position": [0, 1, 0],
            "components": [{"type": "CopyPart", "fields": {"hits": 2}},
                           {"type": "CopyPart", "enabled": false, "fields": {"hits": 9}}],
            "children": [{"name": "Eyes", "rotation": [0, 45, 0], "scale": [2, 2, 2],
                          "position": [0, 2, 0], "active": false, "tag": "Eye"}]}]})"},
      {"references from the file's roots, and added children",
       R"({"name": "Stage", "children": [{"name": "Flag"}, {)" + walker + R"(, "name": "W",
          "set": [{"type": "CopyProbe", "fields": {"other": {"object": "Stage/Flag"},
                                                   "marks": [{"object": "Stage/W/Model/Eyes"}]}}],
          "children": [{"name": "Hat", "components": [{"type": "CopyProbe", "fields": {
            "other": {"object": "Stage/W/Model"},
            "part": {"object": "Stage/W/Model", "component": "CopyPart"}}}]}]}]})",
       R"({"name": "Stage", "children": [{"name": "Flag"}, )" +
           WrittenOutWalker(
               "Stage", "W", "",
               R"(, "other": {"object": "Stage/Flag"}, "marks": [{"object": "Stage/W/Model/Eyes"}])",
               "1", R"(, {"name": "Hat", "components": [{"type": "CopyProbe", "fields": {
            "other": {"object": "Stage/W/Model"},
            "part": {"object": "Stage/W/Model", "component": "CopyPart"}}}]})") +
           "]}"},
      {"a later change of a field wins, null and empty included",
       R"({"name": "Flag"}, {)" + walker + R"(, "set": [
          {"type": "CopyProbe", "fields": {"other": {"object": "Flag"}, "marks": [{"object": "Flag"}],
                                           "count": 8}},
          {"type": "CopyProbe", "fields": {"other": null, "marks": []}}]})",
       R"({"name": "Flag"}, )" +
           WrittenOutWalker("", "Walker", "", R"(, "count": 8, "other": null, "marks": [])")},
      {"nested copies, changed from outside",
       R"({"template": {"asset": "templates/squad.json"}, "name": "S", "set": [
          {"object": "Left/Model", "type": "CopyPart", "fields": {"hits": 8}},
          {"object": "Right", "position": [6, 0, 0]}]})",
       R"({"name": "S", "components": [{"type": "CopyProbe", "fields": {
          "other": {"object": "S/Right/Model"}}}], "children": [)" +
           WrittenOutWalker("S", "Left", "", "", "8") + ", " +
           WrittenOutWalker("S", "Right", R"(, "position": [6, 0, 0])") + "]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LoadError> errors;
    std::unique_ptr<Scene> copied = Load(R"({"objects": [)" + c.copy + "]}", errors);
    ASSERT_TRUE(copied) << FormatErrors(errors);
    std::unique_ptr<Scene> written = Load(R"({"objects": [)" + c.written + "]}", errors);
    ASSERT_TRUE(written) << FormatErrors(errors);
    // Comparing text rather than trees lets a failure show the very lines that differ.
    // `sawPartInCreate` is not part of that text; the next test checks it.
    EXPECT_EQ(Describe(*copied), Describe(*written));
  }
}

TEST_F(TemplateCopyTest, CopiesInALoadedSceneAndCopiesMadeAtRunTimeAreWhole) {
  std::vector<LoadError> errors;
  std::unique_ptr<Scene> loaded = Load(
      R"({"objects": [{"template": {"asset": "templates/squad.json"}, "name": "A"}]})", errors);
  ASSERT_TRUE(loaded) << FormatErrors(errors);
  // Ownership moves to the world here, so `loaded` is empty from now on and the scene is reached
  // through the returned reference.
  Scene& scene = world_->AddScene(std::move(loaded));
  world_->ActivateScene(scene);
  for (const char* path : {"A/Left", "A/Right"}) {
    SCOPED_TRACE(path);
    const CopyProbe* probe = scene.Find(path)->GetComponent<CopyProbe>();
    EXPECT_TRUE(probe->sawPartInCreate);  // resolved before the created hooks
    // Left and Right come from the same template, so each must refer to its own Model and not to
    // its sibling's.
    EXPECT_EQ(&probe->part->sceneObject(), scene.Find(std::string(path) + "/Model"));
  }

  // A template holding copies copies like any other, twice over (the second from the pool
  // once the first is gone).
  ObjectTemplate* squad = assets_->LoadTemplate("templates/squad.json", *world_, errors);
  ASSERT_TRUE(squad) << FormatErrors(errors);
  for (int round = 0; round < 2; ++round) {
    SceneObject& made = world_->Instantiate(squad->root());
    // Renaming the root must not disturb anything below: references hold objects, not paths, and
    // the lookups in `at` start beneath the root.
    made.SetName("Made");
    // Paths leave out the root's own name, as in "Right/Model". The result is dereferenced
    // unchecked, so only paths the template surely has may be passed.
    const auto at = [&](const char* path) { return &made.transform().Find(path)->sceneObject(); };
    EXPECT_EQ(made.GetComponent<CopyProbe>()->other.get(), at("Right/Model"));
    EXPECT_EQ(&at("Left")->GetComponent<CopyProbe>()->look->sceneObject(), at("Left/Model/Eyes"));
    // 7 is squad's change over walker's 1, so this also shows that a nested "set" survives
    // instantiation.
    EXPECT_EQ(at("Left/Model")->GetComponent<CopyPart>()->hits, 7);
    world_->Destroy(made);
    // Completes the destruction before the next round begins, so that the next Instantiate can
    // find the old copy parked.
    world_->Frame(1.f / 60);
  }
}

TEST_F(TemplateCopyTest, MistakesInACopyLoadNothingAndNameThePlace) {
  // a.json and b.json each hold a copy of the other, so loading either one leads back to itself.
  // Only the last case below uses them.
  Write(
      "templates/a.json",
      R"({"objects": [{"name": "A", "children": [{"template": {"asset": "templates/b.json"}}]}]})");
  Write(
      "templates/b.json",
      R"({"objects": [{"name": "B", "children": [{"template": {"asset": "templates/a.json"}}]}]})");
  struct Case {
    const char* what;
    const char* copy;      // a root object of level.json
    const char* expected;  // the whole first error line
  };
  // An error names the object by its path in the loaded file: the copy's "name" if given ('W'),
  // else the template's ('Walker'), and '?' when no usable name was found. Trouble with a template
  // itself is reported under the template's file. Indices count from 0, so 2 is the first one past
  // Model's two CopyParts. "set" reaches only objects that come from the template, which is why
  // the added Hat is not found.
  const Case cases[] = {
      {"no such object in the copy",
       R"({"template": {"asset": "templates/walker.json"}, "name": "W",
           "set": [{"object": "Model/Eyz", "active": false}]})",
       "level.json: object 'W': field 'set': no object 'Model/Eyz' in the copy of "
       "templates/walker.json"},
      {"a component the object does not have",
       R"({"template": {"asset": "templates/walker.json"},
           "set": [{"object": "Model/Eyes", "type": "CopyPart", "fields": {"hits": 1}}]})",
       "level.json: object 'Walker/Model/Eyes': field 'CopyPart': the object has no component "
       "CopyPart"},
      {"an index past the components of that type",
       R"({"template": {"asset": "templates/walker.json"},
           "set": [{"object": "Model", "type": "CopyPart", "index": 2, "fields": {"hits": 1}}]})",
       "level.json: object 'Walker/Model': field 'CopyPart': \"index\" 2 names no component: the "
       "object has 2 of type CopyPart"},
      {"an unknown component type",
       R"({"template": {"asset": "templates/walker.json"},
           "set": [{"type": "CopyProbee", "fields": {}}]})",
       "level.json: object 'Walker': field 'CopyProbee': unknown component type CopyProbee"},
      {"an unknown field",
       R"({"template": {"asset": "templates/walker.json"},
           "set": [{"type": "CopyProbe", "fields": {"lable": "x"}}]})",
       "level.json: object 'Walker': field 'CopyProbe.lable': unknown field of CopyProbe"},
      {"a value of the wrong type",
       R"({"template": {"asset": "templates/walker.json"},
           "set": [{"object": "Model", "type": "CopyPart", "fields": {"hits": "many"}}]})",
       "level.json: object 'Walker/Model': field 'CopyPart.hits': expected an integer, found a "
       "string"},
      {"fields without a type",
       R"({"template": {"asset": "templates/walker.json"}, "set": [{"fields": {"hits": 1}}]})",
       "level.json: object 'Walker': field 'fields': needs the \"type\" of the component it "
       "changes"},
      {"an unknown member of a change",
       R"({"template": {"asset": "templates/walker.json"}, "set": [{"postion": [0, 0, 0]}]})",
       "level.json: object 'Walker': field 'postion': unknown member of a \"set\" entry"},
      {"an unknown member of a copy",
       R"({"template": {"asset": "templates/walker.json"}, "components": []})",
       "level.json: object 'Walker': field 'components': unknown member of a copy"},
      {"a change of an added child",
       R"({"template": {"asset": "templates/walker.json"}, "children": [{"name": "Hat"}],
           "set": [{"object": "Hat", "active": false}]})",
       "level.json: object 'Walker': field 'set': no object 'Hat' in the copy of "
       "templates/walker.json"},
      {"a reference by the template's path instead of the file's",
       R"({"template": {"asset": "templates/walker.json"}, "name": "W",
           "set": [{"type": "CopyProbe", "fields": {"other": {"object": "Walker/Model"}}}]})",
       "level.json: object 'W': field 'CopyProbe.other': no object 'Walker/Model' in this file"},
      {"a missing template", R"({"template": {"asset": "templates/none.json"}, "name": "N"})",
       "templates/none.json: cannot open 'templates/none.json'"},
      {"a template named by a bare path", R"({"template": "templates/walker.json"})",
       "level.json: object '?': field 'template': expected an object, found a string"},
      {"no template", R"({"template": null, "name": "N"})",
       "level.json: object 'N': field 'template': a copy needs a template: {\"asset\": "
       "\"templates/...\"}"},
      {"a bad name", R"({"template": {"asset": "templates/walker.json"}, "name": ""})",
       "level.json: object '?': an object needs a non-empty \"name\""},
      {"a cycle of templates", R"({"template": {"asset": "templates/a.json"}})",
       "templates/a.json: template cycle: templates/a.json -> templates/b.json -> "
       "templates/a.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LoadError> errors;
    EXPECT_FALSE(Load(std::string(R"({"objects": [)") + c.copy + "]}", errors));
    // Stops before front() is called on an empty list. Only the first error is compared; further
    // ones appear in the failure message.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().ToString(), c.expected) << FormatErrors(errors);
  }
  // Checked once after all the failed loads: a scene or component left over from any half-built
  // copy would show here.
  EXPECT_TRUE(world_->scenes().empty());
  EXPECT_EQ(world_->FindFirst<CopyProbe>(), nullptr);
}

}  // namespace
