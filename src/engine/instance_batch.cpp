/*
 * Builds a copy's matrix on request from its three placement arrays, and allocates each batch
 * separately so its address survives growth of the list and removal of others.
 */
#include "engine/instance_batch.h"

#include <algorithm>

namespace eng {

Mat4 InstanceBatch::ModelMatrix(size_t i) const {
  return TRS(positions[i], rotations[i], scales[i]);
}

InstanceBatch& InstanceBatches::Add() {
  return *batches_.emplace_back(std::make_unique<InstanceBatch>());
}

void InstanceBatches::Remove(const InstanceBatch* batch) {
  auto it = std::find_if(batches_.begin(), batches_.end(),
                         [batch](const auto& b) { return b.get() == batch; });
  if (it != batches_.end()) batches_.erase(it);
}

}  // namespace eng
