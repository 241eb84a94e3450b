// Draws a world: the active camera's view of the loaded scenes, then the UI canvases on
// top. Everything drawn comes from the scene's own data (transforms, mesh renderers,
// materials, the active scene's sky box, particle systems, canvases), so every GPU
// resource can be thrown away and made again from it at any time (a lost WebGL context).
//
// Order of a draw: clear, sky box, opaque meshes, particles (blended, no depth write),
// screen-space UI. The UI's quads are built first: when they cover the screen with an
// opaque plain image (the loading cover), the 3D view is left out of the frame (its meshes
// still upload), so a frame under the cover waits for no shader but the UI's. Call
// `Render` after World::Frame (frame step 8).
//
// Needs a current OpenGL ES 3.0 / WebGL2 context for Init, Render and Release.
#pragma once

#include <memory>
#include <string>

#include "render/gl.h"

namespace eng {
class World;
}

namespace render {

class SceneRenderer;
class UiRenderer;
class TextureCache;

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Starts compiling every shader without waiting (gpu.h, ShaderProgram), but for the UI's,
  // which it finishes before it starts the others, and makes the shared GPU objects. On
  // glibc it also keeps freed heap memory in the process, for the driver's per-frame working
  // memory. A shader is finished once the driver is done with it, in the first frame that
  // draws with it, or at the latest in frame kShaderPollFrames after Init (waiting for the
  // driver then), so no unfinished program is polled for ever; one that does not build
  // stops the drawing, and error() says which and why.
  bool Init(std::string& error);
  // Frames in which Render asks the driver whether unfinished shaders are done (one query
  // per program, a round trip to the GPU process in a browser).
  static constexpr int kShaderPollFrames = 8;
  // Waits for every shader Init started. False with `error` set (the shader's name and the
  // driver's log) when one did not build; the renderer then draws nothing.
  bool Finish(std::string& error);
  // Why the renderer stopped: a shader that did not build ("<name>: <stage>: <log>"), or
  // empty.
  const std::string& error() const { return error_; }

  // Draws one frame into the default framebuffer of `width` x `height` pixels. The 3D view
  // is drawn at `sceneScale` of that size (0 < scale < 1: into an offscreen target of its
  // own, stretched over the screen with linear filtering, one full-screen pass) and the UI
  // on top at full size, so text and icons stay sharp. Where the target cannot be made the
  // view is drawn at full size.
  void Render(eng::World& world, int width, int height, float sceneScale = 1.f);

  // What the UI draws in code comes after the first frame: built-in sprites are made a few
  // per frame from the second frame on, within `budgetMs` of each frame, drawn
  // transparent until then (texture_cache.h), and the font is baked at the second frame
  // (ui_renderer.h). The browser draws its first frame (the game's opaque cover) without
  // waiting for them. Off by default: a fixed-frame run must show the same picture on
  // every machine.
  void DeferSprites(double budgetMs);

  // The context and every object in it are gone: forget them without deleting. The next
  // Init (on the restored context) makes them again; Render does nothing until then.
  void ContextLost();
  // Deletes every GPU object (the context is still current).
  void Release();

  bool ready() const { return ready_; }
  const RenderStats& stats() const { return stats_; }
  // The 3D view's size in pixels in the last frame.
  int sceneWidth() const { return sceneWidth_; }
  int sceneHeight() const { return sceneHeight_; }

 private:
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<UiRenderer> ui_;
  // The offscreen target of a scaled 3D view: a colour texture and a depth renderbuffer.
  struct Target {
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
  };
  bool UseTarget(int width, int height);
  void DeleteTarget();

  // Takes the first shader error of the parts, if any: the renderer stops.
  bool CheckShaders();

  RenderStats stats_;
  std::string error_;
  Target target_;
  double spriteBudgetMs_ = 0.0;
  GLuint stretchProgram_ = 0;
  GLuint stretchVao_ = 0;
  int sceneWidth_ = 0;
  int sceneHeight_ = 0;
  int pollFrames_ = 0;  // frames Render has polled the shaders in since Init
  bool ready_ = false;
};

}  // namespace render
