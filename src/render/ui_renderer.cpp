/*
 * Turns the enabled canvases into textured quads on the CPU, then draws them with OpenGL ES in
 * runs that share a texture. Init creates the shader and buffers once; after that, each frame
 * calls Prepare and then Submit. Prepare empties batch_, makes sure the shader and font are there,
 * and lets Build walk the object trees, where images and text all end in Quad and
 * UiBatch::AddQuad. Submit only reads what batch_ holds, so the order in which the walk appended
 * quads is the order on screen. After ContextLost or Release, Init has to run again before
 * anything can be drawn.
 */
#include "render/ui_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/assets.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "render/gpu.h"

namespace render {

using eng::Vec2;
using eng::ui::Rect;
using eng::ui::RectSpace;

// ---- UiBatch -------------------------------------------------------------------------------

UiBatch::UiBatch() {
  // Room for 1024 quads of four corners; a fuller frame grows the array, and Clear keeps the
  // larger storage.
  vertices_.reserve(1024 * 4);
  draws_.reserve(64);
}

void UiBatch::Clear() {
  vertices_.clear();
  draws_.clear();
  // Both flags describe one frame: a stale covered_ would keep reporting a covered screen after
  // the cover is gone.
  overflowed_ = false;
  covered_ = false;
}

bool UiBatch::AddQuad(GLuint texture, const UiVertex& bl, const UiVertex& br, const UiVertex& tr,
                      const UiVertex& tl) {
  // The index buffer made in Init holds exactly kMaxQuads quads. The last one has corners 65528 to
  // 65531, which still fit 16-bit indices.
  if (quadCount() >= kMaxQuads) {
    overflowed_ = true;
    return false;
  }
  // Only neighbouring quads merge, since reordering would change what covers what: textures A, A,
  // B, A give three runs, starting at quads 0, 2 and 3. The run is opened before the corners are
  // pushed, so quadCount() is still this quad's own index.
  if (draws_.empty() || draws_.back().texture != texture) {
    draws_.push_back(Draw{texture, static_cast<uint32_t>(quadCount()), 0});
  }
  vertices_.push_back(bl);
  vertices_.push_back(br);
  vertices_.push_back(tr);
  vertices_.push_back(tl);
  ++draws_.back().quadCount;
  return true;
}

// ---- Building the frame's quads ------------------------------------------------------------

namespace {

constexpr float kSpriteMode = 0.f;
constexpr float kTextMode = 1.f;
constexpr eng::Color kFieldText{0.16f, 0.16f, 0.22f, 1.f};

struct Rgba8 {
  uint8_t r, g, b, a;
};

uint8_t Byte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

// The group alpha goes into the alpha byte only. Colours stay unpremultiplied, as the blend
// function in Submit expects.
Rgba8 ToBytes(const eng::Color& c, float alpha) {
  return Rgba8{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a * alpha)};
}

UiVertex Corner(float x, float y, float u, float v, Rgba8 c, float mode) {
  return UiVertex{x, y, u, v, c.r, c.g, c.b, c.a, mode};
}

// A quad from (x0, y0) to (x1, y1) with u0..u1 across and v0 (top) .. v1 (bottom), cut at
// x = clip (the image's fill) with its texture cut the same way.
void Quad(UiBatch& batch, GLuint texture, float x0, float y0, float x1, float y1, float u0,
          float v0, float u1, float v1, float clip, Rgba8 c, float mode) {
  // Empty and inverted quads end here, which also drops the middle slices of an image whose
  // corners already fill it.
  if (x1 <= x0 || y1 <= y0 || x0 >= clip) return;
  if (x1 > clip) {
    // Must run before x1 is overwritten, as it needs the uncut width: x 0..100 with u 0..1 and
    // clip 25 gives u1 = 0.25.
    u1 = u0 + (u1 - u0) * (clip - x0) / (x1 - x0);
    x1 = clip;
  }
  // Positions grow upwards while v grows downwards, so the bottom corners take v1 and the top ones
  // v0.
  batch.AddQuad(texture, Corner(x0, y0, u0, v1, c, mode), Corner(x1, y0, u1, v1, c, mode),
                Corner(x1, y1, u1, v0, c, mode), Corner(x0, y1, u0, v0, c, mode));
}

}  // namespace

// What stays the same through one walk, passed by reference down the recursion; it lives on
// Build's stack and owns none of what it refers to.
struct UiRenderer::Context {
  SpriteSource& sprites;
  UiBatch& batch;
  GLuint fontTexture;
  Vec2 screen;
};

namespace {

void DrawImage(const eng::ui::Image& image, const Rect& r, const RectSpace& space, float alpha,
               Vec2 screen, SpriteSource& sprites, UiBatch& batch) {
  const Rgba8 c = ToBytes(image.color(), alpha);
  const float fill = std::clamp(image.fillAmount, 0.f, 1.f);
  // Tests the rounded byte, so an alpha too small to reach 1/255 is skipped before its sprite is
  // even requested.
  if (c.a == 0 || fill <= 0.f || r.size.x <= 0.f || r.size.y <= 0.f) return;
  // Plain white tinted at full alpha is opaque: a sprite may have clear texels.
  if (c.a == 255 && fill >= 1.f && image.sprite.empty() && r.min.x <= 0.f && r.min.y <= 0.f &&
      r.max().x >= screen.x && r.max().y >= screen.y) {
    batch.MarkCovered();
  }
  const TextureCache::Texture& t = sprites.Sprite(image.sprite);
  // One clip line in pixels serves all nine slices: slices beyond it vanish and the one it crosses
  // is cut. A rectangle from x 100, 200 wide, at fill 0.25 is cut at 150.
  const float clip = r.min.x + r.size.x * fill;
  const Vec2 hi = r.max();
  if (t.slice <= 0.f) {
    Quad(batch, t.id, r.min.x, r.min.y, hi.x, hi.y, 0.f, 0.f, 1.f, 1.f, clip, c, kSpriteMode);
    return;
  }
  // Nine slices: corners one texel per canvas unit, never more than half the rectangle.
  float cx = std::min(t.slice * std::abs(space.scale.x), r.size.x * 0.5f);
  float cy = std::min(t.slice * std::abs(space.scale.y), r.size.y * 0.5f);
  // Such a sprite ignores its border size on screen: a 200 x 40 rectangle gets corners of 20, so
  // the short sides are all corner.
  if (t.sliceFit) cx = cy = std::min(r.size.x, r.size.y) * 0.5f;
  // The border as a share of the texture, 16 texels of 64 being 0.25; the max keeps a zero size
  // from dividing by zero.
  const float bu = t.slice / static_cast<float>(std::max(t.width, 1));
  const float bv = t.slice / static_cast<float>(std::max(t.height, 1));
  const std::array<float, 4> xs{r.min.x, r.min.x + cx, hi.x - cx, hi.x};
  const std::array<float, 4> us{0.f, bu, 1.f - bu, 1.f};
  const std::array<float, 4> ys{r.min.y, r.min.y + cy, hi.y - cy, hi.y};  // bottom up
  const std::array<float, 4> vs{1.f, 1.f - bv, bv, 0.f};
  for (size_t j = 0; j < 3; ++j) {
    for (size_t i = 0; i < 3; ++i) {
      // Row j has its top edge at ys[j + 1], so vs[j + 1] is passed as the top v.
      Quad(batch, t.id, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j + 1], us[i + 1], vs[j],
           clip, c, kSpriteMode);
    }
  }
}

void DrawText(const FontAtlas& font, std::string_view text, Vec2 size, const Rect& r,
              eng::ui::TextAlignment alignment, Rgba8 c, GLuint texture, UiBatch& batch) {
  if (c.a == 0 || text.empty() || !font.ready()) return;
  // A clip far beyond the rectangle, so Quad never cuts a glyph, even one that runs past the right
  // edge.
  const float noClip = r.max().x + 1e9f;
  font.Layout(text, size, r, alignment, [&](const FontAtlas::Quad& q) {
    Quad(batch, texture, q.min.x, q.min.y, q.max.x, q.max.y, q.u0, q.v0, q.u1, q.v1, noClip, c,
         kTextMode);
  });
}

}  // namespace

Rect UiRenderer::LayoutRect(const eng::ui::Canvas& canvas, Vec2 screen) const {
  return canvas.RootRect(screen);
}

// Draws the object's own components in their list order, then recurses into the children with this
// object's rectangle, space and alpha.
void UiRenderer::Walk(const eng::SceneObject& object, const Rect& parentRect,
                      const RectSpace& parentSpace, float parentAlpha, bool isRoot,
                      Context& context) const {
  if (!object.activeInHierarchy()) return;
  float alpha = parentAlpha;
  // A pass of its own before any drawing, because a group may stand after the image it fades in
  // the component list. Several groups multiply: 0.5 and 0.5 give 0.25.
  for (const auto& c : object.components()) {
    const auto* g = dynamic_cast<const eng::ui::CanvasGroup*>(c.get());
    if (g && g->enabled()) alpha *= std::clamp(g->alpha, 0.f, 1.f);
  }
  // Factors are clamped to at most 1, so no descendant could become visible again and the subtree
  // can be left out.
  if (alpha <= 0.f) return;
  Rect rect = parentRect;
  RectSpace space = parentSpace;
  // The root's rectangle and space were already worked out from the screen by Build; only
  // descendants are placed within a parent.
  if (!isRoot) eng::ui::RectTransform::Step(object, parentRect, parentSpace, rect, space);
  const Rect screenRect = space.ToScreen(rect);

  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    if (const auto* image = dynamic_cast<const eng::ui::Image*>(c.get())) {
      DrawImage(*image, screenRect, space, alpha, context.screen, context.sprites, context.batch);
    } else if (const auto* text = dynamic_cast<const eng::ui::Text*>(c.get())) {
      DrawText(font_, text->text, Vec2{text->fontSize} * space.scale, screenRect, text->alignment,
               ToBytes(text->color(), alpha), context.fontTexture, context.batch);
    } else if (const auto* field = dynamic_cast<const eng::ui::InputField*>(c.get())) {
      const float height = screenRect.size.y;
      // Padding and text size follow the field's pixel height: 80 pixels give 20 on each side and
      // 44-pixel text. The max below keeps a field narrower than its padding at width 0.
      const float pad = height * 0.25f;
      const Rect inner{screenRect.min + Vec2{pad, 0.f},
                       glm::max(screenRect.size - Vec2{2.f * pad, 0.f}, Vec2{0.f})};
      const bool empty = field->text.empty();
      eng::Color color = kFieldText;
      if (empty) color.a = 0.35f;
      DrawText(font_, empty ? std::string_view("#") : std::string_view(field->text),
               Vec2{height * 0.55f}, inner, eng::ui::TextAlignment::Left, ToBytes(color, alpha),
               context.fontTexture, context.batch);
    }
  }
  for (const eng::Transform* child : object.transform().children()) {
    Walk(child->sceneObject(), rect, space, alpha, false, context);
  }
}

void UiRenderer::Build(Vec2 screen, SpriteSource& sprites, UiBatch& batch, GLuint fontTexture) {
  // Cleared before the size check, so a screen without area yields an empty batch and not the
  // previous frame's quads.
  batch.Clear();
  if (screen.x <= 0.f || screen.y <= 0.f) return;
  Context context{sprites, batch, fontTexture, screen};
  eng::ui::Canvas::RootsInDrawOrder(roots_);
  for (const eng::ui::Canvas* canvas : roots_) {
    const eng::SceneObject& object = canvas->sceneObject();
    const eng::Transform* parent = object.transform().parent();
    // Walk applies groups from the canvas object downwards, so those on its ancestors are combined
    // here.
    const float alpha = parent ? eng::ui::CanvasGroup::CombinedAlpha(parent->sceneObject()) : 1.f;
    Walk(object, LayoutRect(*canvas, screen), canvas->RootSpace(screen), alpha, true, context);
  }
}

bool UiRenderer::LoadFont(eng::AssetDatabase& assets) {
  if (fontTried_) return font_.ready();
  // Set before the attempt, so a failure is neither retried nor logged again on later frames.
  fontTried_ = true;
  constexpr const char* kFontPath = "fonts/ui.ttf";
  std::string bytes;
  std::string error;
  if (!assets.ReadText(kFontPath, bytes, error) || !font_.Build(bytes, error)) {
    eng::log::Error(std::string("UI font '") + kFontPath + "' " + error + "; no text is drawn");
    return false;
  }
  return true;
}

// ---- GPU -----------------------------------------------------------------------------------

namespace {

// Maps pixels to clip space: x 480 on a 1920-wide screen gives 0.25 * 2 - 1 = -0.5. No flip is
// needed, as both have y upwards.
const char* const kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
  vUv = aUv;
  vColor = aColor;
  vMode = aMode;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Text: the glyph's edge sits at 0.5 of the distance atlas. Around it a thin dark rim and,
// below, a soft shadow sampled a few texels up the atlas, both black, so white labels read
// over a bright sky and dark ones keep their weight.
const char* const kFragmentShader = R"(#version 300 es
precision highp float;
uniform sampler2D uTexture;
uniform vec2 uShadowOffset;
in vec2 vUv;
in vec4 vColor;
in float vMode;
out vec4 outColor;
void main() {
  if (vMode < 0.5) {
    outColor = texture(uTexture, vUv) * vColor;
    return;
  }
  float d = texture(uTexture, vUv).r;
  float w = max(fwidth(d) * 0.7, 0.004);
  float fill = smoothstep(0.5 - w, 0.5 + w, d);
  float rim = smoothstep(0.36 - w, 0.36 + w, d) * 0.45;
  float s = texture(uTexture, vUv + uShadowOffset).r;
  float shadow = smoothstep(0.3, 0.55, s) * 0.35;
  float dark = max(rim, shadow);
  float a = fill + dark * (1.0 - fill);
  outColor = vec4(vColor.rgb * fill / max(a, 0.0001), a * vColor.a);
}
)";

}  // namespace

UiRenderer::UiRenderer() {
  roots_.reserve(8);
}

UiRenderer::~UiRenderer() = default;

void UiRenderer::Init() {
  shader_.Start("ui", kVertexShader, kFragmentShader);
  program_ = 0;

  glGenVertexArrays(1, &vao_);
  // The vertex array records the attribute layout and the index buffer bound below, so Submit only
  // has to bind it again.
  glBindVertexArray(vao_);
  glGenBuffers(1, &vertexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  const GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  // Normalised, so byte 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, mode)));

  // Every quad is two triangles of its four corners; one index list serves every frame.
  std::vector<uint16_t> indices(UiBatch::kMaxQuads * 6);
  for (size_t q = 0; q < UiBatch::kMaxQuads; ++q) {
    const auto base = static_cast<uint16_t>(q * 4);
    // Quad 1 has base 4 and gives 4, 5, 6 and 4, 6, 7, matching the corner order of AddQuad.
    const uint16_t quad[6] = {
        base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
        base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
    std::copy(quad, quad + 6, indices.begin() + static_cast<ptrdiff_t>(q * 6));
  }
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
               indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

namespace {

// Binds the texture cache to an asset database so that Build needs to know neither; Prepare makes
// one for the length of a call.
class CachedSprites final : public SpriteSource {
 public:
  CachedSprites(TextureCache& textures, eng::AssetDatabase& assets)
      : textures_(textures), assets_(assets) {}
  const TextureCache::Texture& Sprite(std::string_view path) override {
    return textures_.Get(assets_, path);
  }

 private:
  TextureCache& textures_;
  eng::AssetDatabase& assets_;
};

}  // namespace

bool UiRenderer::Ready() {
  // A nonzero program_ marks the uniforms as looked up; ContextLost zeroes it, so they are fetched
  // afresh for the next program.
  if (program_) return true;
  if (!shader_.Finish()) return false;
  program_ = shader_.id();
  screenUniform_ = Uniform(program_, "uScreen");
  textureUniform_ = Uniform(program_, "uTexture");
  shadowUniform_ = Uniform(program_, "uShadowOffset");
  return true;
}

void UiRenderer::Poll() {
  if (shader_.Completed()) Ready();
}

const std::string* UiRenderer::Error() const {
  return shader_.failed() ? &shader_.error() : nullptr;
}

void UiRenderer::Prepare(eng::World& world, int width, int height, TextureCache& textures) {
  // Comes before the shader check, so a shader that failed leaves nothing to submit and no claim
  // to cover the screen.
  batch_.Clear();
  if (!Ready()) return;
  const bool fontDue = !deferFont_ || drewOnce_;
  drewOnce_ = true;
  // The texture test also handles a lost context: LoadFont then returns at once and the atlas
  // already baked is uploaded again.
  if (fontDue && LoadFont(world.assets()) && fontTexture_ == 0) {
    glGenTextures(1, &fontTexture_);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    // Rows hold one byte per pixel; the default alignment of 4 would skew an atlas whose width is
    // not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.width(), font_.height(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, font_.pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  CachedSprites sprites(textures, world.assets());
  Build(Vec2{static_cast<float>(width), static_cast<float>(height)}, sprites, batch_, fontTexture_);
  if (batch_.overflowed() && !warnedOverflow_) {
    warnedOverflow_ = true;
    eng::log::Warning("UI: more quads than one frame holds; the topmost were not drawn");
  }
}

void UiRenderer::Submit(int width, int height, RenderStats& stats) {
  if (batch_.draws().empty() || !program_) return;

  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha uses GL_ONE for the source so an opaque framebuffer stays opaque: 0.5 over 1 gives 0.5 +
  // 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(screenUniform_, static_cast<float>(width), static_cast<float>(height));
  glUniform1i(textureUniform_, 0);
  // The offset is in atlas texels turned into texture coordinates, so it needs the atlas size,
  // known only once the font is baked.
  if (font_.ready()) {
    glUniform2f(shadowUniform_, -1.2f / static_cast<float>(font_.width()),
                -3.f / static_cast<float>(font_.height()));
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  const auto& vertices = batch_.vertices();
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)),
               vertices.data(), GL_STREAM_DRAW);
  for (const UiBatch::Draw& d : batch_.draws()) {
    glBindTexture(GL_TEXTURE_2D, d.texture);
    // The last argument is a byte offset into the index buffer: a run starting at quad 2 begins at
    // 2 * 6 * 2 = 24.
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(d.quadCount * 6), GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(static_cast<size_t>(d.firstQuad) * 6 * sizeof(uint16_t)));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(d.quadCount * 2);
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  // Depth writes must come back on, because glClear obeys this mask too. The depth test and face
  // culling are left disabled.
  glDepthMask(GL_TRUE);
}

void UiRenderer::ContextLost() {
  shader_.Forget();
  // Names are dropped, not deleted: in a new context the same numbers may belong to other objects.
  program_ = 0;
  vao_ = 0;
  vertexBuffer_ = 0;
  indexBuffer_ = 0;
  fontTexture_ = 0;  // the baked atlas stays on the CPU and uploads again
}

void UiRenderer::Release() {
  shader_.Release();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
  if (fontTexture_) glDeleteTextures(1, &fontTexture_);
  // Runs last, since it zeroes the names the deletions above need.
  ContextLost();
}

}  // namespace render
