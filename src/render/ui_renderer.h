// Draws the screen-space UI over the 3D view: every enabled root canvas by its drawing
// order (engine/ui/canvas.h), each tree depth first, so children cover their parent and
// later siblings cover earlier ones, the same order the pointer hit test reads from the top.
//
// What is drawn:
//   - Image: its sprite (an assets path or "builtin/<name>", white when empty) tinted by
//     its colour; nine-sliced when the sprite has a border; fillAmount below 1 draws the
//     left part only, the sprite cut with it (a bar filling from the left).
//   - Text: the UI font (font_atlas.h) at fontSize canvas units, its colour, its
//     alignment, with a soft dark rim and drop shadow so labels read over any scene.
//   - InputField: its text, left-aligned and dark, over whatever Image the field carries;
//     a faint "#" while it is empty.
// Alpha is the colour's alpha times every enabled CanvasGroup on the object and above;
// inactive objects, disabled components and anything at alpha 0 are skipped with their
// subtree. The canvas's scale factor maps canvas units to pixels, and the object's local
// scale scales its rectangle and subtree (text included) about its pivot.
//
// Safe area: a canvas marked keepInSafeArea lays out clear of the input's safe-area insets
// (canvas.h); the renderer and the pointer hit test both read Canvas::RootRect, so they
// agree.
//
// One frame builds every quad into one vertex array first (UiBatch, CPU), then uploads it
// once and draws one call per run of quads that share a texture. Blending on, depth off.
// Steady frames allocate nothing: the arrays keep their storage.
//
// Covering the screen: a batch notes when an image without a sprite, at full alpha and
// fill, spans the whole screen (the loading cover). Nothing drawn before the UI can show
// then, so the renderer leaves the 3D view out of that frame (renderer.h).
//
// Part of Renderer (renderer.h), which owns it and calls it in its draw order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/ui/rect_transform.h"
#include "render/font_atlas.h"
#include "render/gl.h"
#include "render/gpu.h"
#include "render/renderer.h"
#include "render/texture_cache.h"

namespace eng {
class AssetDatabase;
class SceneObject;
class World;
}  // namespace eng

namespace eng::ui {
class Canvas;
}

namespace render {

// One corner of a UI quad. mode 0 samples the colour texture; 1 reads the font's distance
// atlas.
struct UiVertex {
  float x = 0.f, y = 0.f;  // pixels, origin bottom-left
  float u = 0.f, v = 0.f;  // v 0 at the texture's top row
  uint8_t r = 255, g = 255, b = 255, a = 255;
  float mode = 0.f;
};

// The quads of one frame in drawing order, with the runs that share a texture.
class UiBatch {
 public:
  // Quads indexed with 16 bits: 65536 corners.
  static constexpr size_t kMaxQuads = 16383;

  struct Draw {
    GLuint texture = 0;
    uint32_t firstQuad = 0;
    uint32_t quadCount = 0;
  };

  UiBatch();
  // Empties the batch, keeping its storage.
  void Clear();
  // Appends a quad given bottom-left, bottom-right, top-right, top-left. A texture other
  // than the last quad's starts a new draw. False (the quad dropped) once full.
  bool AddQuad(GLuint texture, const UiVertex& bl, const UiVertex& br, const UiVertex& tr,
               const UiVertex& tl);

  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<Draw>& draws() const { return draws_; }
  size_t quadCount() const { return vertices_.size() / 4; }
  // Some quad was dropped since the last Clear.
  bool overflowed() const { return overflowed_; }
  // An opaque plain quad spans the whole screen (set by the walk, cleared by Clear).
  void MarkCovered() { covered_ = true; }
  bool coversScreen() const { return covered_; }

 private:
  std::vector<UiVertex> vertices_;
  std::vector<Draw> draws_;
  bool overflowed_ = false;
  bool covered_ = false;
};

// Where the UI's sprites come from: the texture cache in the game, a stand-in in tests.
class SpriteSource {
 public:
  virtual ~SpriteSource() = default;
  // The texture for a sprite path; the white texture for "" and for failures.
  virtual const TextureCache::Texture& Sprite(std::string_view path) = 0;
};

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Starts compiling its shader (gpu.h, ShaderProgram) and makes its shared buffers.
  void Init();
  // Finishes its shader (waiting if need be) and looks up its uniforms, once; Prepare does it
  // when first called. False when it did not build.
  bool Ready();
  // Finishes it only once the driver is done with it.
  void Poll();
  // The shader's error when it did not build, or null.
  const std::string* Error() const;
  // Builds the frame's quads for `world` on a screen of `width` x `height` pixels (the CPU
  // half), so that coversScreen() is known before the 3D view is drawn.
  void Prepare(eng::World& world, int width, int height, TextureCache& textures);
  // Whether the quads Prepare built cover the whole screen with an opaque plain image.
  bool coversScreen() const { return batch_.coversScreen(); }
  // Draws the quads Prepare built into the current framebuffer of that size.
  void Submit(int width, int height, RenderStats& stats);
  // Forgets every GPU object without deleting it (the context is gone).
  void ContextLost();
  // Deletes every GPU object.
  void Release();

  // The first Prepare goes without text and the font is baked from the second on (the bake
  // takes about a tenth of a second in the browser, which the first frame must not wait
  // for).
  void SetDeferFont(bool defer) { deferFont_ = defer; }

  // Bakes the UI font (fonts/ui.ttf) the first time it is called; later calls return at
  // once. False, with one error logged, when it cannot: text is then not drawn.
  bool LoadFont(eng::AssetDatabase& assets);
  const FontAtlas& font() const { return font_; }

  // CPU half of Prepare: every quad of the enabled canvases on a screen of `screen` pixels,
  // into `batch` (cleared first). Text uses `fontTexture` as its texture name.
  void Build(eng::Vec2 screen, SpriteSource& sprites, UiBatch& batch, GLuint fontTexture = 0);

 private:
  struct Context;
  void Walk(const eng::SceneObject& object, const eng::ui::Rect& parentRect,
            const eng::ui::RectSpace& parentSpace, float parentAlpha, bool isRoot,
            Context& context) const;
  eng::ui::Rect LayoutRect(const eng::ui::Canvas& canvas, eng::Vec2 screen) const;

  FontAtlas font_;
  bool fontTried_ = false;
  std::vector<eng::ui::Canvas*> roots_;  // scratch, kept between frames
  UiBatch batch_;

  ShaderProgram shader_;
  GLuint program_ = 0;  // once Ready
  GLuint vao_ = 0;
  GLuint vertexBuffer_ = 0;
  GLuint indexBuffer_ = 0;
  GLuint fontTexture_ = 0;
  GLint screenUniform_ = -1;
  GLint textureUniform_ = -1;
  GLint shadowUniform_ = -1;
  bool warnedOverflow_ = false;
  bool deferFont_ = false;
  bool drewOnce_ = false;
};

}  // namespace render
