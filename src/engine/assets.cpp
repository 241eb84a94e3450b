/*
 * Turns paths into shared, cached assets, and reads the project's scene list and physics layers.
 * Load picks the route: a generated maker registered for the path, then the template and material
 * loaders, then a loader registered for the kind. ReadText checks a path before it turns to packed
 * memory files or the disk. Finished assets live in assets_ and failed paths in failed_, while
 * loading_ lists the templates in progress, since loading one may ask the database for another.
 * Kinds and generated paths are shared by the whole process and must be registered before the
 * first Load that needs them.
 */
#include "engine/assets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene_loader.h"

#ifndef BR_ASSETS_DIR
// Used only when the build does not define the folder; being relative, it is resolved against the
// working directory.
#define BR_ASSETS_DIR "assets"
#endif

namespace eng {
namespace {

// Scene files name assets, never arbitrary files: no absolute paths, no way out.
bool SafeRelative(std::string_view path) {
  // The empty test must come first, since front() needs at least one character. Backslashes are
  // refused because the part check below splits on '/' alone.
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) {
    return false;
  }
  size_t start = 0;
  // The bound is <= so that a trailing slash is caught: "a/" has size 2, the second round starts
  // at 2, finds an empty part and refuses the path. "a//b" fails the same way.
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == ".." || part.empty()) return false;
    start = end + 1;
  }
  return true;
}

LoadError FailedBefore(std::string_view path) {
  return {std::string(path), "", "",
          "could not be loaded (its errors were reported at its first load)"};
}

}  // namespace

AssetDatabase::AssetDatabase(std::filesystem::path root) : root_(std::move(root)) {}
AssetDatabase::~AssetDatabase() = default;

// The path is stored unchecked and unnormalised, so it must be spelled exactly as later reads ask
// for it. ReadText still applies SafeRelative, so bytes stored under a path it refuses cannot be
// read.
void AssetDatabase::AddMemoryFile(std::string path, std::string bytes) {
  memoryFiles_.insert_or_assign(std::move(path), std::move(bytes));
}

std::filesystem::path AssetDatabase::DefaultRoot() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("BUBBLERIDE_ASSETS"); env && *env) return env;
  return BR_ASSETS_DIR;
}

// `out` is left untouched when the path is refused or the file is not found, but may hold part of
// the file after a read error, so use it only when the result is true.
bool AssetDatabase::ReadText(std::string_view path, std::string& out, std::string& error) const {
  if (!SafeRelative(path)) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + string&&.
    error.assign(1, '\'').append(path).append("' is not a path inside the assets folder");
    return false;
  }
  // One packed file is enough to switch the source over: a path missing from memory is an error,
  // with no second try on disk.
  if (!memoryFiles_.empty()) {
    const auto it = memoryFiles_.find(path);
    if (it == memoryFiles_.end()) {
      error.assign("no packed file '").append(path).append("'");
      return false;
    }
    out = it->second;
    return true;
  }
  // C stdio rather than streams: the browser build would otherwise carry the whole
  // iostream and locale machinery for a path it never takes.
  const std::string full = (root_ / std::filesystem::path(std::string(path))).string();
  std::FILE* in = std::fopen(full.c_str(), "rb");
  if (!in) {
    error = "cannot open '" + std::string(path) + "'";
    return false;
  }
  out.clear();
  char chunk[16384];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.append(chunk, got);
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart and must
  // be asked before fclose ends the stream.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    error = "cannot read '" + std::string(path) + "'";
    return false;
  }
  return true;
}

ObjectTemplate* AssetDatabase::LoadTemplate(std::string_view path, World& world,
                                            std::vector<LoadError>& errors) {
  // The cache comes before the failure list here and in the other loaders. The cast catches a path
  // already held as, say, a material, which cannot be handed out as a template.
  if (auto it = assets_.find(path); it != assets_.end()) {
    if (auto* t = dynamic_cast<ObjectTemplate*>(it->second.get())) return t;
    errors.push_back({std::string(path), "", "", "is loaded as another kind of asset"});
    return nullptr;
  }
  if (Failed(path)) {
    errors.push_back(FailedBefore(path));
    return nullptr;
  }
  // If a.json names b.json and b.json names a.json, the third call finds a.json in loading_ and
  // reports "a.json -> b.json -> a.json". Without this the two would recurse without end.
  if (std::find(loading_.begin(), loading_.end(), path) != loading_.end()) {
    std::string chain;
    for (const std::string& p : loading_) chain += p + " -> ";
    errors.push_back({std::string(path), "", "", "template cycle: " + chain + std::string(path)});
    return nullptr;
  }
  // loading_ counts the files already open above this one. Neither this refusal nor the cycle one
  // enters failed_, so a path refused for its depth can still load later from a shallower place.
  if (loading_.size() >= static_cast<size_t>(kMaxTemplateNesting)) {
    std::string chain;
    for (const std::string& p : loading_) chain += p + " -> ";
    errors.push_back({std::string(path), "", "",
                      "templates nest more than " + std::to_string(kMaxTemplateNesting) +
                          " files deep: " + chain + std::string(path)});
    return nullptr;
  }
  // The path is on the stack exactly while its scene loads. Nested calls pop what they push, so
  // pop_back removes this entry; a return added between the two lines would leave the path looking
  // like a cycle for good.
  loading_.emplace_back(path);
  std::unique_ptr<Scene> scene = LoadSceneFile(path, world, *this, errors);
  loading_.pop_back();
  // ObjectTemplate::root() takes the front of the list unchecked, so a scene with no root must not
  // become a template, and further roots would be ignored.
  if (scene && scene->roots().size() != 1) {
    errors.push_back({std::string(path), "", "objects",
                      "a template holds exactly one root object, found " +
                          std::to_string(scene->roots().size())});
    scene.reset();
  }
  if (!scene) {
    failed_.emplace(path);
    return nullptr;
  }
  auto asset = std::make_unique<ObjectTemplate>(std::move(scene));
  asset->path_ = std::string(path);
  // The raw pointer is taken before the move. It stays valid as the map grows, because the map
  // owns a pointer to the asset and not the asset itself.
  ObjectTemplate* raw = asset.get();
  assets_.emplace(std::string(path), std::move(asset));
  return raw;
}

Material* AssetDatabase::LoadMaterial(std::string_view path, std::vector<LoadError>& errors) {
  const std::string file(path);
  if (auto it = assets_.find(path); it != assets_.end()) {
    if (auto* m = dynamic_cast<Material*>(it->second.get())) return m;
    errors.push_back({file, "", "", "is loaded as another kind of asset"});
    return nullptr;
  }
  if (Failed(path)) {
    errors.push_back(FailedBefore(path));
    return nullptr;
  }
  std::string text, error;
  if (!ReadText(path, text, error)) {
    errors.push_back({file, "", "", error});
    failed_.insert(file);
    return nullptr;
  }
  const nlohmann::json j = ParseJson(text);
  if (j.is_discarded() || !j.is_object()) {
    errors.push_back({file, "", "", "is not a JSON object"});
    failed_.insert(file);
    return nullptr;
  }
  auto m = std::make_unique<Material>();
  // `errors` may already hold entries from the caller's other loads, so success is judged by
  // whether the list grew and not by whether it is empty.
  const size_t before = errors.size();
  // A bad member does not stop the loop, so one load reports the faults of the whole file. Members
  // that are absent keep the defaults of Material.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    if (key == "shader") {
      if (v.is_string()) {
        m->shader = v.get<std::string>();
      } else {
        errors.push_back({file, "", key, "must be a string"});
      }
    } else if (key == "color") {
      bool ok = v.is_array() && v.size() == 4;
      // `ok` guards the indexing: v[i] is reached only for an array of exactly four, and the loop
      // stops at the first entry that is not a number.
      for (size_t i = 0; ok && i < 4; ++i) ok = v[i].is_number();
      if (ok) {
        m->color =
            Color{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
      } else {
        errors.push_back({file, "", key, "must be [r, g, b, a]"});
      }
    } else if (key == "textures" || key == "floats") {
      if (!v.is_object()) {
        errors.push_back({file, "", key, "must be an object"});
        continue;
      }
      for (auto t = v.begin(); t != v.end(); ++t) {
        if (key == "textures" && t.value().is_string()) {
          // Only the path text is kept; the texture itself is not loaded or checked here.
          m->textures[t.key()] = t.value().get<std::string>();
        } else if (key == "floats" && t.value().is_number()) {
          m->floats[t.key()] = t.value().get<float>();
        } else {
          // The message names the inner member too: a string under "floats" is reported as, for
          // example, "floats._Exposure" with "must be a number".
          errors.push_back({file, "", key + "." + t.key(),
                            key == "textures" ? "must be a texture path" : "must be a number"});
        }
      }
    } else {
      errors.push_back({file, "", key, "unknown member"});
    }
  }
  // One bad member rejects the whole material; the half-filled object is freed on return and never
  // reaches the cache.
  if (errors.size() != before) {
    failed_.insert(file);
    return nullptr;
  }
  m->path_ = file;
  Material* raw = m.get();
  assets_.emplace(file, std::move(m));
  return raw;
}

namespace {
// The map is a local static, built at the first call, so a static initialiser in another source
// file can register a kind whatever order those run in.
std::map<std::string, AssetDatabase::Loader, std::less<>>& Kinds() {
  static std::map<std::string, AssetDatabase::Loader, std::less<>> kinds;
  return kinds;
}
}  // namespace

// Registering a kind again replaces its loader. Load tests for "template" and "material" before it
// looks here, so a loader under either name would not be called.
void AssetDatabase::RegisterKind(const char* kind, Loader loader) {
  Kinds()[kind] = loader;
}

namespace {
// What a path needs to be made on demand: the kind Load must ask for, and the function that makes
// it.
struct Generated {
  std::string kind;
  AssetDatabase::Maker make;
};
// Holds recipes, not assets: each database keeps its own instance in assets_. Built on first use,
// like Kinds().
std::map<std::string, Generated, std::less<>>& GeneratedAssets() {
  static std::map<std::string, Generated, std::less<>> generated;
  return generated;
}
}  // namespace

void AssetDatabase::RegisterGenerated(std::string_view path, const char* kind, Maker make) {
  GeneratedAssets()[std::string(path)] = Generated{kind, make};
}

// An earlier failed load of the path does not block it, and since the loaders look in assets_
// before failed_, the added asset is found from then on.
Asset* AssetDatabase::Add(std::string_view path, std::unique_ptr<Asset> asset) {
  if (!asset || path.empty() || assets_.find(path) != assets_.end()) {
    log::Error("Asset '" + std::string(path) + "' cannot be added: " +
               (!asset         ? "there is no asset"
                : path.empty() ? "no path"
                               : "the path is taken"));
    return nullptr;
  }
  asset->path_ = std::string(path);
  Asset* raw = asset.get();
  assets_.emplace(std::string(path), std::move(asset));
  return raw;
}

Asset* AssetDatabase::Load(std::string_view path, std::string_view kind, World& world,
                           std::vector<LoadError>& errors) {
  // Generated paths come first, so within Load they hide a file of the same name. LoadTemplate and
  // LoadMaterial called directly do not look here.
  if (auto g = GeneratedAssets().find(path); g != GeneratedAssets().end()) {
    if (auto it = assets_.find(path); it != assets_.end()) return it->second.get();
    if (g->second.kind != kind) {
      errors.push_back({std::string(path), "", "",
                        "is a generated " + g->second.kind + ", not a " + std::string(kind)});
      return nullptr;
    }
    // A null maker is treated like one that returned nothing. Neither case enters failed_, so the
    // next Load tries again.
    std::unique_ptr<Asset> asset = g->second.make ? g->second.make() : nullptr;
    if (!asset) {
      errors.push_back({std::string(path), "", "", "its generator made nothing"});
      return nullptr;
    }
    asset->path_ = std::string(path);
    Asset* raw = asset.get();
    assets_.emplace(std::string(path), std::move(asset));
    return raw;
  }
  if (kind == ObjectTemplate::kAssetKind) return LoadTemplate(path, world, errors);
  if (kind == Material::kAssetKind) return LoadMaterial(path, errors);
  auto loader = Kinds().find(kind);
  if (loader != Kinds().end()) {
    if (auto it = assets_.find(path); it != assets_.end()) return it->second.get();
    if (Failed(path)) {
      errors.push_back(FailedBefore(path));
      return nullptr;
    }
    // The loader receives this database and may load other assets through it. The path and the
    // cache entry are set only after it returns.
    std::unique_ptr<Asset> asset = loader->second(path, *this, world, errors);
    if (!asset) {
      failed_.emplace(path);
      return nullptr;
    }
    asset->path_ = std::string(path);
    Asset* raw = asset.get();
    assets_.emplace(std::string(path), std::move(asset));
    return raw;
  }
  errors.push_back({std::string(path), "", "", "unknown asset kind " + std::string(kind)});
  return nullptr;
}

namespace {

// The build list's "layers": names first, so that `touches` may name layers listed later.
void ApplyLayers(const nlohmann::json& layers, std::vector<LoadError>& out) {
  const auto fail = [&](const std::string& message) {
    out.push_back({"build.json", "", "layers", message});
  };
  if (!layers.is_array()) {
    fail("must be a list of {\"layer\": 8, \"name\": \"...\", \"touches\": [...]}");
    return;
  }
  // Runs only once the value is known to be a list, so a malformed "layers" leaves the existing
  // contacts alone.
  Physics::ResetLayerContacts();
  // The pointers lead into `layers`, which the caller keeps alive and unchanged until this
  // function returns.
  std::vector<std::pair<int, const nlohmann::json*>> contacts;
  for (const auto& entry : layers) {
    // The key is tested first because operator[] on a const JSON object must not be used with a
    // missing key.
    const auto* layer = entry.is_object() && entry.contains("layer") ? &entry["layer"] : nullptr;
    // The range is checked on 64 bits before narrowing: 4294967304 cut to 32 bits would pass as
    // layer 8.
    if (!layer || !layer->is_number_integer() || layer->get<int64_t>() < 0 ||
        layer->get<int64_t>() >= LayerMask::kLayerCount) {
      fail("every entry needs a \"layer\" number in 0..31");
      continue;
    }
    const int number = static_cast<int>(layer->get<int64_t>());
    if (entry.contains("name")) {
      if (entry["name"].is_string() && !entry["name"].get<std::string>().empty()) {
        Physics::SetLayerName(number, entry["name"].get<std::string>());
      } else {
        fail("the name of layer " + std::to_string(number) + " must be a non-empty string");
      }
    }
    if (entry.contains("touches")) contacts.emplace_back(number, &entry["touches"]);
  }
  for (const auto& [number, touches] : contacts) {
    if (!touches->is_array()) {
      fail("\"touches\" of layer " + std::to_string(number) + " must be a list of layers");
      continue;
    }
    // One bit per layer: touches [0, 9] gives 1 + 512 = 513, and an empty list gives 0, a layer
    // that touches nothing.
    uint32_t bits = 0;
    bool ok = true;
    for (const auto& t : *touches) {
      // Stays -1 for a value of the wrong type or range; a negative answer from NameToLayer is
      // treated as an unknown name.
      int other = -1;
      if (t.is_number_integer() && t.get<int64_t>() >= 0 &&
          t.get<int64_t>() < LayerMask::kLayerCount) {
        other = static_cast<int>(t.get<int64_t>());
      } else if (t.is_string()) {
        other = Physics::NameToLayer(t.get<std::string>());
      }
      if (other < 0) {
        fail("layer " + std::to_string(number) + " touches " + t.dump() +
             ", which is neither a layer number 0..31 nor a named layer");
        ok = false;
        // Goes on to report the other bad entries, but with `ok` false the mask is dropped whole,
        // so a half-read list is not applied.
        continue;
      }
      bits |= 1u << other;
    }
    if (ok) Physics::SetLayerContacts(number, bits);
  }
}

}  // namespace

const std::vector<std::string>& AssetDatabase::BuildScenes(std::vector<LoadError>* errors) {
  if (buildRead_) return buildScenes_;
  // Set before reading, so a failed read is not repeated: later calls return the same list and add
  // no errors.
  buildRead_ = true;
  std::vector<LoadError> local;
  std::vector<LoadError>& out = errors ? *errors : local;
  std::string text, error;
  if (!ReadText("build.json", text, error)) {
    out.push_back({"build.json", "", "", error});
    return buildScenes_;
  }
  const nlohmann::json j = ParseJson(text);
  if (j.is_discarded() || !j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
    out.push_back(
        {"build.json", "", "scenes", "must be {\"scenes\": [\"scenes/main.json\", ...]}"});
    return buildScenes_;
  }
  for (const auto& s : j["scenes"]) {
    if (s.is_string()) {
      buildScenes_.push_back(s.get<std::string>());
    } else {
      // A bad entry is skipped and the valid scenes around it are kept in order.
      out.push_back({"build.json", "", "scenes", "every entry must be a scene path"});
    }
  }
  if (j.contains("layers")) {
    // Collected apart from `out`, so that the layer errors can be logged on their own when the
    // caller passed no list.
    std::vector<LoadError> layerErrors;
    ApplyLayers(j["layers"], layerErrors);
    // A broken layer table changes what touches what: never in silence.
    if (!errors && !layerErrors.empty()) log::Error(FormatErrors(layerErrors));
    out.insert(out.end(), layerErrors.begin(), layerErrors.end());
  }
  return buildScenes_;
}

}  // namespace eng
