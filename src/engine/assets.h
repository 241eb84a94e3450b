// Assets: files under the assets folder that scenes refer to by path (object templates,
// materials, the build's scene list). Each is loaded once and shared; the database owns
// them for the life of the world.
//
// Paths are relative to the assets folder, with '/' separators ("templates/coin.json").
// A path that leaves the folder (absolute, or with "..") is refused: scene files name
// assets, never arbitrary files.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/scene.h"

namespace eng {

class World;
struct LoadError;

class Asset {
 public:
  virtual ~Asset() = default;
  const std::string& path() const { return path_; }

 private:
  friend class AssetDatabase;
  std::string path_;
};

// A tree of objects to copy (World::Instantiate). Same file format as a scene, with exactly
// one root object. Its objects are dormant: no hooks ever run on the template itself.
class ObjectTemplate final : public Asset {
 public:
  static constexpr const char* kAssetKind = "template";
  explicit ObjectTemplate(std::unique_ptr<Scene> scene) : scene_(std::move(scene)) {}
  SceneObject& root() const { return *scene_->roots().front(); }
  Scene& scene() const { return *scene_; }

 private:
  std::unique_ptr<Scene> scene_;
};

// A material: a shader name, a colour and named textures ("_BaseMap", "_ShadowBaseMap",
// "_Tex" for sky boxes). File: {"shader": "...", "color": [r,g,b,a],
// "textures": {"_BaseMap": "textures/x.png"}, "floats": {"_Exposure": 1}}.
class Material final : public Asset {
 public:
  static constexpr const char* kAssetKind = "material";
  std::string shader = "lit";
  Color color{};
  std::map<std::string, std::string> textures;
  std::map<std::string, float> floats;
};

class AssetDatabase {
 public:
  // `root` is the assets folder.
  explicit AssetDatabase(std::filesystem::path root);
  ~AssetDatabase();
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // The folder the game ships with (set at build time), or $BUBBLERIDE_ASSETS.
  static std::filesystem::path DefaultRoot();

  // Reads a file under the assets folder (bytes as they are, text or not), or from memory
  // once files were added there. False with `error` set when it cannot.
  bool ReadText(std::string_view path, std::string& out, std::string& error) const;

  // Serves `path` from memory. The browser build has no file system: it hands in its packed
  // files at start-up, and from the first one on every read comes from memory, the folder is
  // never touched. A second file under the same path replaces the first.
  void AddMemoryFile(std::string path, std::string bytes);

  // Loads once, then returns the same asset. Null after errors (appended to `errors`). A
  // path that failed is not read again: later loads answer null with one line that points
  // back at the first errors, so a broken template named a hundred times is reported once.
  ObjectTemplate* LoadTemplate(std::string_view path, World& world, std::vector<LoadError>& errors);
  Material* LoadMaterial(std::string_view path, std::vector<LoadError>& errors);
  // By kind name ("template", "material", or a registered kind), for asset references in
  // scene files.
  Asset* Load(std::string_view path, std::string_view kind, World& world,
              std::vector<LoadError>& errors);
  // True once a load of `path` has failed (its errors were reported then).
  bool Failed(std::string_view path) const { return failed_.find(path) != failed_.end(); }

  // Other asset kinds (animation controllers, meshes, ...) register a loader once at
  // start-up. The loader reads the file through `ReadText` and returns the asset, or null
  // with errors appended; the database caches what it returns under the path.
  using Loader = std::unique_ptr<Asset> (*)(std::string_view path, AssetDatabase& db, World& world,
                                            std::vector<LoadError>& errors);
  static void RegisterKind(const char* kind, Loader loader);

  // Assets made in code on first use. A path registered here loads through `Load` by
  // calling `make` instead of reading a file, once per database, so every fresh world finds
  // it by name without start-up work per world. `kind` must match the kind `Load` asks for.
  // Register once at start-up; registering a path again replaces its maker.
  using Maker = std::unique_ptr<Asset> (*)();
  static void RegisterGenerated(std::string_view path, const char* kind, Maker make);

  // Keeps an asset made in code (a generated mesh) under `path`, as if loaded from there, so
  // that scene files and `Load` find it by that name. Returns it, or null (with an error
  // logged, and the asset freed) when the path is empty or already taken.
  Asset* Add(std::string_view path, std::unique_ptr<Asset> asset);

  // The build's scene list (build.json): {"scenes": ["scenes/main.json", ...]}, the main
  // scene first. Read once; an unreadable list is an empty one, with errors (logged when
  // `errors` is null).
  //
  // The same file holds the project's physics layers, applied when it is read (before any
  // scene loads, so scene files may name them):
  //   "layers": [{"layer": 8, "name": "Pimples", "touches": []},
  //              {"layer": 9, "name": "Coins", "touches": ["Default"]}]
  // `touches` lists the layers (numbers or names) a collider on that layer pairs with;
  // without it, every layer. Layers not listed keep their names and touch every layer.
  const std::vector<std::string>& BuildScenes(std::vector<LoadError>* errors = nullptr);

 private:
  std::filesystem::path root_;
  std::map<std::string, std::string, std::less<>> memoryFiles_;
  std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
  std::vector<std::string> loading_;  // templates being loaded, to catch cycles
  std::set<std::string, std::less<>> failed_;
  std::vector<std::string> buildScenes_;
  bool buildRead_ = false;
};

}  // namespace eng
