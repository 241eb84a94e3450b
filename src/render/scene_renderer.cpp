#include "render/scene_renderer.h"

namespace render {

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init(std::string&) { return true; }
void SceneRenderer::Draw(eng::World&, int, int, TextureCache&, RenderStats&) {}
void SceneRenderer::ContextLost() {}
void SceneRenderer::Release() {}

}  // namespace render
