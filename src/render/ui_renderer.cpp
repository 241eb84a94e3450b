#include "render/ui_renderer.h"

namespace render {

UiRenderer::UiRenderer() = default;
UiRenderer::~UiRenderer() = default;

bool UiRenderer::Init(std::string&) { return true; }
void UiRenderer::Draw(eng::World&, int, int, TextureCache&, RenderStats&) {}
void UiRenderer::ContextLost() {}
void UiRenderer::Release() {}

}  // namespace render
