#include "render/renderer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>

#include "engine/world.h"
#include "render/gl.h"
#include "render/gpu.h"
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
  ShaderProgram::DetectParallelCompile();
  error_.clear();
  pollFrames_ = 0;
  // The UI's shader is finished before the scene's are started: a frame under the loading
  // cover (the first one) draws with it alone, and a driver that works through its commands
  // in order (a browser's GPU process) would answer for it only after every scene shader.
  ui_->Init();
  ui_->Ready();
  ready_ = scene_->Init(error);
  // The driver starts on the shaders now rather than when the first frame asks for them.
  glFlush();
  return ready_;
}

bool Renderer::Finish(std::string& error) {
  if (!ready_) return false;
  scene_->Ready();
  ui_->Ready();
  if (CheckShaders()) return true;
  error = error_;
  return false;
}

bool Renderer::CheckShaders() {
  const std::string* failed = scene_->Error();
  if (!failed) failed = ui_->Error();
  if (!failed) return true;
  error_ = *failed;
  ready_ = false;
  return false;
}

namespace {

// The scaled view stretched over the screen: one triangle that covers it, sampling the
// target with linear filtering. (A stretching blit costs four times this pass in the
// browser's software GL.)
const char* kStretchVertex = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kStretchFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uView;
in vec2 vUv;
out vec4 fragColor;
void main() {
  fragColor = vec4(texture(uView, vUv).rgb, 1.0);
}
)";

}  // namespace

bool Renderer::UseTarget(int width, int height) {
  if (target_.framebuffer && target_.width == width && target_.height == height) return true;
  DeleteTarget();
  if (!stretchProgram_) {
    std::string error;
    stretchProgram_ = CompileProgram("stretch", kStretchVertex, kStretchFragment, error);
    if (!stretchProgram_) return false;
    glUseProgram(stretchProgram_);
    glUniform1i(Uniform(stretchProgram_, "uView"), 0);
    glGenVertexArrays(1, &stretchVao_);
  }
  glGenFramebuffers(1, &target_.framebuffer);
  glGenTextures(1, &target_.color);
  glGenRenderbuffers(1, &target_.depth);
  glBindTexture(GL_TEXTURE_2D, target_.color);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, target_.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_.depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    DeleteTarget();
    return false;
  }
  target_.width = width;
  target_.height = height;
  return true;
}

void Renderer::DeleteTarget() {
  if (target_.framebuffer) glDeleteFramebuffers(1, &target_.framebuffer);
  if (target_.color) glDeleteTextures(1, &target_.color);
  if (target_.depth) glDeleteRenderbuffers(1, &target_.depth);
  target_ = Target{};
}

void Renderer::Render(eng::World& world, int width, int height, float sceneScale) {
  stats_ = RenderStats{};
  if (!ready_ || width <= 0 || height <= 0) return;
  if (pollFrames_ < kShaderPollFrames) {
    scene_->Poll();
    ui_->Poll();
    // The rest is finished now: a program no frame has drawn with yet would otherwise be
    // polled every frame until one does.
    if (++pollFrames_ == kShaderPollFrames) {
      scene_->Ready();
      ui_->Ready();
    }
  }
  // The UI first on the CPU: under an opaque cover (a level loading) the 3D view would not
  // show, so its meshes are only uploaded and nothing of it is drawn or waited for.
  ui_->Prepare(world, width, height, *textures_);
  const bool covered = ui_->coversScreen();
  const int sw = std::clamp(static_cast<int>(std::lround(width * sceneScale)), 1, width);
  const int sh = std::clamp(static_cast<int>(std::lround(height * sceneScale)), 1, height);
  const bool scaled = !covered && (sw < width || sh < height) && UseTarget(sw, sh);
  sceneWidth_ = scaled ? sw : width;
  sceneHeight_ = scaled ? sh : height;
  if (scaled) {
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glViewport(0, 0, sw, sh);
    scene_->Draw(world, sw, sh, width, height, *textures_, stats_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(stretchProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target_.color);
    glBindVertexArray(stretchVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++stats_.drawCalls;
  } else {
    if (!covered && target_.framebuffer) DeleteTarget();
    glViewport(0, 0, width, height);
    scene_->Draw(world, width, height, width, height, *textures_, stats_, covered);
  }
  glViewport(0, 0, width, height);
  ui_->Submit(width, height, stats_);
  // Not in the first frame after Init, which goes out as soon as it can.
  if (spriteBudgetMs_ > 0.0 && pollFrames_ > 1) textures_->BuildDeferred(spriteBudgetMs_);
  CheckShaders();
}

void Renderer::DeferSprites(double budgetMs) {
  spriteBudgetMs_ = budgetMs;
  textures_->SetDeferBuiltins(budgetMs > 0.0);
  ui_->SetDeferFont(budgetMs > 0.0);
}

void Renderer::ContextLost() {
  ready_ = false;
  target_ = Target{};
  stretchProgram_ = 0;
  stretchVao_ = 0;
  textures_->ContextLost();
  scene_->ContextLost();
  ui_->ContextLost();
}

void Renderer::Release() {
  ready_ = false;
  DeleteTarget();
  if (stretchProgram_) glDeleteProgram(stretchProgram_);
  if (stretchVao_) glDeleteVertexArrays(1, &stretchVao_);
  stretchProgram_ = 0;
  stretchVao_ = 0;
  textures_->Release();
  scene_->Release();
  ui_->Release();
}

}  // namespace render
