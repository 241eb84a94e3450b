// Draws the 3D view: sky box, meshes (plain and blend-shape skinned) with their materials, particles as camera-facing quads.
// Part of Renderer (renderer.h), which owns it and calls it in its draw order.
#pragma once

#include <string>

#include "render/renderer.h"
#include "render/texture_cache.h"

namespace eng {
class World;
}

namespace render {

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Compiles its shaders and makes its shared buffers. False with `error` set.
  bool Init(std::string& error);
  // Draws `world` into the current framebuffer of `width` x `height` pixels.
  void Draw(eng::World& world, int width, int height, TextureCache& textures, RenderStats& stats);
  // Forgets every GPU object without deleting it (the context is gone).
  void ContextLost();
  // Deletes every GPU object.
  void Release();
};

}  // namespace render
