// Many copies of one mesh with one material that live outside the scene objects: things that
// come and go by the hundred (coins in flight) and need no components of their own. A batch
// holds their world placements in contiguous arrays, written by whoever owns the batch, and
// the renderer draws each batch in one draw (render/scene_renderer.h), culled
// and lit like any mesh of the scenes.
//
// The world keeps the batches (`World::instanceBatches()`); an owner makes one with `Add`
// and gives it back with `Remove`. Placement i is positions[i], rotations[i], scales[i];
// the three arrays always have the same length. A zero scale draws nothing (a hidden copy
// keeps its place in the arrays). The arrays keep their memory when copies go, so a steady
// state of copies coming and going does not allocate.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/math.h"

namespace eng {

class Mesh;
class Material;

class InstanceBatch {
 public:
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  bool visible = true;

  std::vector<Vec3> positions;
  std::vector<Quat> rotations;
  std::vector<Vec3> scales;

  size_t size() const { return positions.size(); }
  // The world matrix of copy i.
  Mat4 ModelMatrix(size_t i) const;
};

class InstanceBatches {
 public:
  // A new, empty batch; it stays where it is until removed.
  InstanceBatch& Add();
  // Gives a batch back (null or unknown: nothing).
  void Remove(const InstanceBatch* batch);

  const std::vector<std::unique_ptr<InstanceBatch>>& all() const { return batches_; }

 private:
  std::vector<std::unique_ptr<InstanceBatch>> batches_;
};

}  // namespace eng
