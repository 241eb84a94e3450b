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
// Copies of templates. Wherever an <object> may stand (a root or a child, in a scene or in
// a template), a copy of an object template may stand instead:
//   {
//     "template": {"asset": "templates/enemy_square.json"},   required
//     "name": "Square 1",           optional, default the template root's name
//     "tag", "layer", "active", "position", "rotation", "scale"   optional, replace the root's
//     "set": [                      optional, changes inside the copy, applied in order
//       {"object": "Model", "type": "EnemyPopIt", "fields": {"_walkSpeed": 0.2}},
//       {"object": "Model/LeftEye", "position": [0, 1.5, 0.3], "active": false},
//       {"type": "BattleStage", "index": 1, "fields": {...}}
//     ],
//     "children": [ <object>, ... ] optional, added after the template's own children
//   }
// A "set" entry names an object of the template's tree by its path from the copy's root
// ("object"; "" or left out is the root itself) and changes its tag, layer, active flag or
// transform, and/or the listed designer fields of one of its components ("type", and
// "index" among several of that type, default 0). Only the listed fields change; the
// others keep the template's values. Added children are plain objects (or copies) and
// take their values directly; "set" reaches only the template's own objects.
// The result is exactly the template with those changes written out in full: the copy's
// objects and components are made as the template's are, and the template's references
// into its own tree point into the copy. References written in this file (in "set" fields
// and added children) name objects by path from a root of this file, as everywhere else:
// a copy named "Stages/Stage 1/Square 1" has its model at "Stages/Stage 1/Square 1/Model".
// Templates may hold copies of other templates, up to kMaxTemplateNesting files deep; a
// cycle is an error.
//
// Limits: objects nest at most kMaxObjectDepth levels (a root is level 1; a copy counts its
// template's levels), which keeps every later walk of the tree off the end of the stack.
//
// Loading builds every object and component first, then resolves the references; the
// created hooks run only when the world activates the scene (in the stated order of
// world.h). A file with any error builds nothing: every problem is returned (file, object
// path, field, message) and no half-built object is left behind. Errors: not JSON, an
// unknown member, an unknown component type, an unknown field, a value of the wrong type,
// a reference to a missing object, component or asset, an integer outside its field's
// stated range, objects nested too deep, a "set" entry naming an object or component the
// copy does not have, and a cycle of templates. A list with bad entries is one error (its
// first bad entry and how many there are), and an asset that fails is named once per file
// with a count of its other namings (its own errors come once, at its first load).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene.h"

namespace eng {

class AssetDatabase;
class World;

// The deepest tree of objects a file may build, a root being level 1.
inline constexpr int kMaxObjectDepth = 64;
// How many template files deep copies may nest (a template holding a copy of a template...).
inline constexpr int kMaxTemplateNesting = 16;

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
