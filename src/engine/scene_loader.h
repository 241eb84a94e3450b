// Reads scene and object-template files into dormant scenes.
//
// File format (JSON):
//   {
//     "name": "Level 1",                       optional, defaults to the file name
//     "skyBox": {"asset": "materials/sky.json"}  optional, the scene's sky-box material
//     "objects": [ <object>, ... ]            the root objects, in order
//   }
//   <object> = {
//     "name": "Stage",                         required
//     "tag": "CoinUI", "layer": 3, "active": false,           optional
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//     "components": [ {"type": "BattleStage", "fields": { "<field>": <value>, ... }} ],
//     "children": [ <object>, ... ]
//   }
// Field values by type (component_type.h): numbers, flags, strings, [x, y, z] vectors,
// [r, g, b, a] colours, {"object": "Stage/Enemy/Model"} for an object or transform,
// {"object": "Stage/Enemy", "component": "EnemyPopIt"} for a component (the type may be
// left out when the field's type decides), {"asset": "templates/coin.json"} for assets,
// null for an unset reference, arrays for lists. Object paths start at a root object of
// the same file.
//
// Loading builds every object and component first, then resolves the references; the
// created hooks run only when the world activates the scene (in the stated order of
// world.h). A file with any error builds nothing: every problem is returned (file, object
// path, field, message) and no half-built object is left behind. Errors: not JSON, an
// unknown member, an unknown component type, an unknown field, a value of the wrong type,
// a reference to a missing object, component or asset, and a cycle of templates.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene.h"

namespace eng {

class AssetDatabase;
class World;

struct LoadError {
  std::string file;
  std::string objectPath;  // empty when the problem is not inside an object
  std::string field;       // "Component.field", a member name, or empty
  std::string message;
  // "file: object 'A/B': field 'C.x': message"
  std::string ToString() const;
};

// Joins the errors into one message, one per line.
std::string FormatErrors(const std::vector<LoadError>& errors);

// Builds a dormant scene from a file under the assets folder. Null on errors.
std::unique_ptr<Scene> LoadSceneFile(std::string_view path, World& world, AssetDatabase& assets,
                                     std::vector<LoadError>& errors);
// The same from text (the file name is used in messages only).
std::unique_ptr<Scene> LoadSceneText(std::string_view text, std::string_view fileName, World& world,
                                     AssetDatabase& assets, std::vector<LoadError>& errors);

}  // namespace eng
