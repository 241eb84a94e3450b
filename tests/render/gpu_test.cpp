// Shader programs built without waiting (render/gpu.h) on a real GL ES 3 context: Mesa's
// software driver through EGL without a window or display, and the renderer polling them.
// Skipped where there is none.
#include "render/gpu.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "content/mesh_gen.h"
#include "engine/assets.h"
#include "engine/camera.h"
#include "engine/instance_batch.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "render/mesh_cache.h"
#include "render/renderer.h"

namespace {

// KHR_parallel_shader_compile's query.
constexpr GLenum kCompletionStatus = 0x91B1;

// Completion queries seen, and whether the driver is made to answer "not yet" to every one:
// a browser's GPU process may not report a program done until something draws with it.
int completionQueries = 0;
bool neverComplete = false;
// Link outcomes read: each waits for the driver to finish that program.
int linkQueries = 0;

}  // namespace

// Stands in for the driver's own glGetProgramiv in this test binary (the renderer calls it
// directly), to count the completion queries and to hold their answer.
extern "C" void glGetProgramiv(GLuint program, GLenum name, GLint* value) {
  using Query = void (*)(GLuint, GLenum, GLint*);
  static const auto driver = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "glGetProgramiv"));
  if (name == GL_LINK_STATUS) ++linkQueries;
  if (name == kCompletionStatus) {
    ++completionQueries;
    if (neverComplete) {
      *value = GL_FALSE;
      return;
    }
  }
  driver(program, name, value);
}

namespace {

class GpuTest : public ::testing::Test {
 protected:
  // One display for the process, never terminated: the driver keeps allocations that only
  // its own globals reach, which the leak check would report once it is unloaded.
  static EGLDisplay Display() {
    static const EGLDisplay display = [] {
      const auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
          eglGetProcAddress("eglGetPlatformDisplayEXT"));
      EGLDisplay d = platformDisplay ? platformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                                       EGL_DEFAULT_DISPLAY, nullptr)
                                     : EGL_NO_DISPLAY;
      return d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr) ? d : EGL_NO_DISPLAY;
    }();
    return display;
  }

  void SetUp() override {
    display_ = Display();
    if (display_ == EGL_NO_DISPLAY) GTEST_SKIP() << "no EGL display without a window here";
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint config[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig chosen = nullptr;
    EGLint count = 0;
    eglChooseConfig(display_, config, &chosen, 1, &count);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    context_ = eglCreateContext(display_, count ? chosen : nullptr, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
      GTEST_SKIP() << "no GL ES 3 context without a window here";
    }
    render::ShaderProgram::DetectParallelCompile();
  }
  void TearDown() override {
    if (context_ != EGL_NO_CONTEXT) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
    }
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
uniform vec2 uOffset;
out vec2 vUv;
void main() {
  vUv = aPosition;
  gl_Position = vec4(aPosition + uOffset, 0.0, 1.0);
}
)";
const char* kFragment = R"(#version 300 es
precision mediump float;
uniform vec4 uColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
  fragColor = uColor * vec4(vUv, 1.0, 1.0);
}
)";
const char* kBrokenVertex = R"(#version 300 es
void main() {
  gl_Position = undefinedThing;
}
)";
const char* kBrokenFragment = R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() {
  fragColor = vec3(1.0);
}
)";
// Compiles on its own, but its input does not match the vertex stage's output.
const char* kMismatchedFragment = R"(#version 300 es
precision mediump float;
in vec3 vUv;
out vec4 fragColor;
void main() {
  fragColor = vec4(vUv, 1.0);
}
)";

TEST_F(GpuTest, ProgramsFinishLinkedOrWithTheFailingStageNamed) {
  struct Case {
    const char* name;
    const char* vertex;
    const char* fragment;
    const char* error;  // the start of the error; null: it links
  };
  const Case cases[] = {
      {"good", kVertex, kFragment, nullptr},
      {"bad vertex", kBrokenVertex, kFragment, "bad vertex: vertex shader: "},
      {"bad fragment", kVertex, kBrokenFragment, "bad fragment: fragment shader: "},
      {"mismatch", kVertex, kMismatchedFragment, "mismatch: link: "},
  };
  // Every program is started before any is finished, as the renderer does.
  render::ShaderProgram programs[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) {
    programs[i].Start(cases[i].name, cases[i].vertex, cases[i].fragment);
    EXPECT_TRUE(programs[i].pending());
    EXPECT_EQ(programs[i].id(), 0u) << "no id before the outcome is read";
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    render::ShaderProgram& p = programs[i];
    const bool linked = p.Finish();
    EXPECT_EQ(linked, cases[i].error == nullptr);
    EXPECT_EQ(p.Finish(), linked) << "a second Finish says the same";
    if (linked) {
      EXPECT_TRUE(p.linked());
      ASSERT_NE(p.id(), 0u);
      EXPECT_GE(render::Uniform(p.id(), "uOffset"), 0);
      EXPECT_GE(render::Uniform(p.id(), "uColor"), 0);
      EXPECT_TRUE(p.error().empty());
    } else {
      EXPECT_TRUE(p.failed());
      EXPECT_EQ(p.id(), 0u);
      EXPECT_EQ(p.error().rfind(cases[i].error, 0), 0u) << p.error();
      // The driver's own log follows, not a stand-in.
      EXPECT_GT(p.error().size(), std::string(cases[i].error).size() + 8) << p.error();
      EXPECT_EQ(p.error().find("(no log)"), std::string::npos) << p.error();
    }
    p.Release();
    EXPECT_FALSE(p.linked() || p.pending());
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GpuTest, CompletionIsReportedOnlyWhereTheDriverCompilesInParallel) {
  render::ShaderProgram p;
  EXPECT_FALSE(p.Completed()) << "a program never started is not pending";
  EXPECT_FALSE(p.Finish());
  p.Start("polled", kVertex, kFragment);
  bool completed = p.Completed();
  if (render::ShaderProgram::parallelCompile()) {
    // The driver says when it is done; Finish then reads the outcome at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!completed && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      completed = p.Completed();
    }
    EXPECT_TRUE(completed);
  } else {
    EXPECT_FALSE(completed) << "without the extension only Finish reads the outcome";
  }
  EXPECT_TRUE(p.Finish());
  EXPECT_FALSE(p.Completed()) << "a finished program is no longer pending";
  // The one-call form hands the program over.
  std::string error;
  const GLuint id = render::CompileProgram("whole", kVertex, kFragment, error);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(error.empty());
  glDeleteProgram(id);
  EXPECT_EQ(render::CompileProgram("whole", kVertex, kBrokenFragment, error), 0u);
  EXPECT_EQ(error.rfind("whole: fragment shader: ", 0), 0u) << error;
}

TEST_F(GpuTest, TheRendererStopsPollingShadersAfterItsFirstFrames) {
  if (!render::ShaderProgram::parallelCompile()) {
    GTEST_SKIP() << "the driver compiles in order: nothing is ever polled";
  }
  // A world with nothing to draw, so no frame finishes a shader by drawing with it, and a
  // driver that never reports one done: only the bound on polling finishes them.
  eng::World world;
  render::Renderer renderer;
  GLuint framebuffer = 0, color = 0;
  glGenFramebuffers(1, &framebuffer);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 32, 32);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  neverComplete = true;
  // Twice: on the first context, and on a new one after a loss.
  for (const char* round : {"first context", "after a loss"}) {
    SCOPED_TRACE(round);
    std::string error;
    ASSERT_TRUE(renderer.Init(error)) << error;
    completionQueries = 0;
    renderer.Render(world, 32, 32);
    const int perFrame = completionQueries;
    EXPECT_GT(perFrame, 0) << "the first frame asks after the shaders Init started";
    for (int frame = 1; frame < render::Renderer::kShaderPollFrames; ++frame) {
      renderer.Render(world, 32, 32);
    }
    // Asked again in each polling frame (fewer once a frame has drawn with some), never more.
    EXPECT_GT(completionQueries, perFrame * (render::Renderer::kShaderPollFrames - 1) / 2);
    EXPECT_LE(completionQueries, perFrame * render::Renderer::kShaderPollFrames);
    const int polled = completionQueries;
    for (int frame = 0; frame < 50; ++frame) renderer.Render(world, 32, 32);
    EXPECT_EQ(completionQueries, polled) << "no query after the polling frames";
    // Every shader was finished and built: nothing is left to wait for.
    EXPECT_TRUE(renderer.ready());
    EXPECT_TRUE(renderer.error().empty()) << renderer.error();
    EXPECT_TRUE(renderer.Finish(error)) << error;
    renderer.ContextLost();
  }
  neverComplete = false;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &color);
}

// Draws `world` into a fresh 96 x 96 target with a depth buffer and returns its pixels.
std::vector<uint8_t> DrawnPixels(render::Renderer& renderer, eng::World& world) {
  constexpr int kSize = 96;
  GLuint framebuffer = 0, buffers[2] = {};
  glGenFramebuffers(1, &framebuffer);
  glGenRenderbuffers(2, buffers);
  glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
  glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSize, kSize);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
  renderer.Render(world, kSize, kSize);
  std::vector<uint8_t> pixels(kSize * kSize * 4);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(2, buffers);
  return pixels;
}

TEST_F(GpuTest, ManyCopiesOfASmallMeshDrawWhereEachOfThemWouldAlone) {
  // 150 small boxes, more than a run of copies holds and than a row of the record texture:
  // with one material they go out as runs of copies, with a material each (the same colour)
  // each goes out on its own. Both pictures must be the same, pixel for pixel.
  content::gen::MeshBuilder b;
  content::gen::AddRoundedBox(b, eng::Vec3(0.f), eng::Vec3(0.6f), 0.f, 1);
  const std::unique_ptr<eng::Mesh> box = b.Build();
  ASSERT_GE(render::CopiesFor(static_cast<uint32_t>(box->vertexCount())), 2u);
  constexpr int kBoxes = 150;
  ASSERT_GT(kBoxes, static_cast<int>(render::kMaxCopies));
  std::vector<eng::Material> materials(kBoxes);
  for (eng::Material& m : materials) m.color = eng::Color{0.9f, 0.3f, 0.2f, 1.f};

  std::vector<uint8_t> pictures[2];
  int draws[2] = {};
  for (const bool together : {true, false}) {
    SCOPED_TRACE(together ? "one material" : "a material each");
    eng::World world;
    eng::SceneObject& eye = world.CreateObject("MainCamera");
    eye.SetTag(eng::Camera::kMainCameraTag);
    eye.AddComponent<eng::Camera>();
    std::vector<eng::InstanceBatch*> batches;
    for (int i = 0; i < kBoxes; ++i) {
      if (together && i > 0) {
        batches.push_back(batches.back());
      } else {
        eng::InstanceBatch& batch = world.instanceBatches().Add();
        batch.mesh = box.get();
        batch.material = &materials[together ? 0 : static_cast<size_t>(i)];
        batches.push_back(&batch);
      }
      // A grid of 15 x 10 in front of the eye, each box turned its own way.
      eng::InstanceBatch& batch = *batches.back();
      batch.positions.push_back(
          eng::Vec3(static_cast<float>(i % 15) - 7.f, static_cast<float>(i / 15) - 4.5f, 16.f));
      batch.rotations.push_back(glm::angleAxis(0.1f * static_cast<float>(i), eng::Vec3(0, 1, 0)));
      batch.scales.push_back(eng::Vec3(1.f));
    }
    render::Renderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Init(error)) << error;
    ASSERT_TRUE(renderer.Finish(error)) << error;
    const size_t i = together ? 0 : 1;
    pictures[i] = DrawnPixels(renderer, world);
    draws[i] = renderer.stats().drawCalls;
    EXPECT_TRUE(renderer.error().empty()) << renderer.error();
    renderer.Release();
  }
  // Three runs (64, 64, 22) against one draw per box, the sky's in both.
  EXPECT_EQ(draws[1] - draws[0], kBoxes - 3);
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  size_t differ = 0, reddish = 0;
  for (size_t p = 0; p < pictures[0].size(); p += 4) {
    if (!std::equal(&pictures[0][p], &pictures[0][p + 4], &pictures[1][p])) ++differ;
    if (pictures[0][p] > pictures[0][p + 1] + 40) ++reddish;
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(reddish, pictures[0].size() / 4 / 5) << "the boxes cover a good part of the view";
}

TEST_F(GpuTest, AnOpaqueCoverLeavesTheViewOutAndWaitsForTheUiShaderAlone) {
  // A box in front of the eye under a full-screen plain image, as the first frame is under
  // the loading cover: nothing of the view would show, so none of its shaders may hold the
  // frame up. Once the cover is see-through the box is drawn again.
  content::gen::MeshBuilder b;
  content::gen::AddRoundedBox(b, eng::Vec3(0.f), eng::Vec3(6.f), 0.f, 1);
  const std::unique_ptr<eng::Mesh> box = b.Build();
  eng::Material red;
  red.color = eng::Color{0.9f, 0.1f, 0.1f, 1.f};
  eng::World world;
  eng::SceneObject& eye = world.CreateObject("MainCamera");
  eye.SetTag(eng::Camera::kMainCameraTag);
  eye.AddComponent<eng::Camera>();
  eng::InstanceBatch& batch = world.instanceBatches().Add();
  batch.mesh = box.get();
  batch.material = &red;
  batch.positions.push_back(eng::Vec3(0.f, 0.f, 16.f));
  batch.rotations.push_back(eng::Quat(1.f, 0.f, 0.f, 0.f));
  batch.scales.push_back(eng::Vec3(1.f));
  eng::SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<eng::ui::Canvas>();
  eng::SceneObject& cover = world.CreateObject("Cover", &canvas);
  auto& rect = cover.AddComponent<eng::ui::RectTransform>();
  rect.anchorMin = eng::Vec2(0.f);
  rect.anchorMax = eng::Vec2(1.f);
  rect.sizeDelta = eng::Vec2(0.f);
  auto& image = cover.AddComponent<eng::ui::Image>();
  image.SetColor(eng::Color{0.f, 0.f, 1.f, 1.f});

  render::Renderer renderer;
  renderer.DeferSprites(6.0);  // as the browser's first frame: no font yet
  std::string error;
  // As in the browser, no program is reported done before it is waited for.
  neverComplete = true;
  linkQueries = 0;
  ASSERT_TRUE(renderer.Init(error)) << error;
  std::vector<uint8_t> pixels = DrawnPixels(renderer, world);
  neverComplete = false;
  EXPECT_EQ(linkQueries, 1) << "the UI's program alone is finished";
  EXPECT_EQ(renderer.stats().drawCalls, 1) << "the cover's draw alone";
  size_t blue = 0;
  for (size_t p = 0; p < pixels.size(); p += 4) blue += pixels[p] < 8 && pixels[p + 2] > 247;
  EXPECT_EQ(blue, pixels.size() / 4);

  image.SetColor(eng::Color{0.f, 0.f, 1.f, 0.5f});
  pixels = DrawnPixels(renderer, world);
  EXPECT_GT(renderer.stats().drawCalls, 2) << "the box and the sky under the cover";
  size_t reddish = 0;
  for (size_t p = 0; p < pixels.size(); p += 4) reddish += pixels[p] > pixels[p + 1] + 40;
  EXPECT_GT(reddish, pixels.size() / 4 / 10) << "the box shows through";
  EXPECT_TRUE(renderer.error().empty()) << renderer.error();
  renderer.Release();
}

}  // namespace
