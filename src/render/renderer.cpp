#include "render/renderer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/world.h"
#include "render/gl.h"
#include "render/scene_renderer.h"
#include "render/ui_renderer.h"

namespace render {

Renderer::Renderer()
    : textures_(std::make_unique<TextureCache>()),
      scene_(std::make_unique<SceneRenderer>()),
      ui_(std::make_unique<UiRenderer>()) {}

Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) {
#if defined(__GLIBC__)
  // A software GL driver takes and frees megabytes of working memory every frame. Handed
  // back to the system each time, it returns as fresh zeroed pages, and the page faults
  // cost the draw thread about a third of its frame; kept, the heap is simply reused.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
  ready_ = scene_->Init(error) && ui_->Init(error);
  return ready_;
}

void Renderer::Render(eng::World& world, int width, int height) {
  stats_ = RenderStats{};
  if (!ready_ || width <= 0 || height <= 0) return;
  glViewport(0, 0, width, height);
  scene_->Draw(world, width, height, *textures_, stats_);
  ui_->Draw(world, width, height, *textures_, stats_);
}

void Renderer::ContextLost() {
  ready_ = false;
  textures_->ContextLost();
  scene_->ContextLost();
  ui_->ContextLost();
}

void Renderer::Release() {
  ready_ = false;
  textures_->Release();
  scene_->Release();
  ui_->Release();
}

}  // namespace render
