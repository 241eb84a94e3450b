// The UI font: printable ASCII (32 ... 126) of one TrueType file baked once into a signed
// distance atlas, so one bake draws sharp text at every size (and gives the shader what it
// needs for the soft outline and drop shadow of the HUD's labels). Also measures and lays
// out text: lines break at '\n' only, pairs are kerned, and the block of lines sits in its
// rectangle by the Text component's alignment.
//
// Sizes are em sizes: a text of fontSize 64 has an em square of 64 units. Metrics below are
// in ems unless a size is passed. Characters outside the range draw as '?'; '\r' is
// skipped and '\t' reads as a space.
//
// CPU only: the UI renderer uploads `pixels()` as a one-channel texture. Layout allocates
// nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace render {

class FontAtlas {
 public:
  static constexpr int kFirstChar = 32;
  static constexpr int kLastChar = 126;
  static constexpr int kCharCount = kLastChar - kFirstChar + 1;
  // Pixels per em of the bake, and the distance in bake pixels that spans the atlas's
  // value range on either side of the outline (0.5 on the edge, 0 and 1 at this distance).
  static constexpr float kBakeSize = 56.f;
  static constexpr float kSpread = 8.f;

  // One glyph: its box relative to the pen on the baseline (ems, y up) and its place in the
  // atlas (u0, v0 the top-left corner).
  struct Glyph {
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    float u0 = 0.f, v0 = 0.f, u1 = 0.f, v1 = 0.f;
    float advance = 0.f;
    bool visible = false;  // the space has nothing to draw
  };
  // A glyph placed on screen: pixels, origin bottom-left, y up.
  struct Quad {
    eng::Vec2 min{0.f};
    eng::Vec2 max{0.f};
    float u0 = 0.f, v0 = 0.f, u1 = 0.f, v1 = 0.f;
  };

  // Bakes the atlas from the bytes of a TrueType file. False with `error` set when the file
  // is not a font or lacks the printable characters.
  bool Build(std::string_view ttf, std::string& error);
  bool ready() const { return ready_; }

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }  // width * height, top row first

  float ascent() const { return ascent_; }    // above the baseline, positive
  float descent() const { return descent_; }  // below the baseline, negative
  float lineHeight() const { return lineHeight_; }
  const Glyph& GlyphFor(char c) const { return glyphs_[Index(c)]; }
  // Advance from `c` to `next` (0: no next character), kerning included.
  float Advance(char c, char next) const;

  // Width of the widest line and height of the block of lines (first ascent to last
  // descent), in pixels, at `size` pixels per em.
  eng::Vec2 Measure(std::string_view text, float size) const;

  // Places every visible glyph of `text` in `box` (pixels) at `size` pixels per em across
  // and up (a scaled text stretches), aligned as `alignment` says, and calls emit(Quad)
  // for each, in reading order.
  template <class Emit>
  void Layout(std::string_view text, eng::Vec2 size, const eng::ui::Rect& box,
              eng::ui::TextAlignment alignment, Emit&& emit) const;

 private:
  static size_t Index(char c) {
    const int code = static_cast<unsigned char>(c);
    if (code == '\t') return 0;
    if (code < kFirstChar || code > kLastChar) return static_cast<size_t>('?' - kFirstChar);
    return static_cast<size_t>(code - kFirstChar);
  }
  float LineWidth(std::string_view line) const;

  bool ready_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  float ascent_ = 0.f;
  float descent_ = 0.f;
  float lineHeight_ = 0.f;
  std::array<Glyph, kCharCount> glyphs_{};
  std::vector<float> kerning_;  // kCharCount * kCharCount, in ems
};

template <class Emit>
void FontAtlas::Layout(std::string_view text, eng::Vec2 size, const eng::ui::Rect& box,
                       eng::ui::TextAlignment alignment, Emit&& emit) const {
  if (!ready_ || text.empty()) return;
  const int a = static_cast<int>(alignment);
  const int across = ((a % 3) + 3) % 3;         // 0 left, 1 centre, 2 right
  const int down = a < 0 || a > 8 ? 1 : a / 3;  // 0 top, 1 middle, 2 bottom
  int lines = 1;
  for (char c : text) lines += c == '\n';
  const float block = (ascent_ - descent_ + lineHeight_ * static_cast<float>(lines - 1)) * size.y;
  float top = box.max().y;
  if (down == 1) top = box.center().y + block * 0.5f;
  if (down == 2) top = box.min.y + block;
  float baseline = top - ascent_ * size.y;

  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const float width = LineWidth(line) * size.x;
    float pen = box.min.x;
    if (across == 1) pen = box.center().x - width * 0.5f;
    if (across == 2) pen = box.max().x - width;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\r') continue;
      const Glyph& g = GlyphFor(line[i]);
      if (g.visible) {
        emit(Quad{eng::Vec2{pen + g.x0 * size.x, baseline + g.y0 * size.y},
                  eng::Vec2{pen + g.x1 * size.x, baseline + g.y1 * size.y}, g.u0, g.v0, g.u1,
                  g.v1});
      }
      pen += Advance(line[i], i + 1 < line.size() ? line[i + 1] : 0) * size.x;
    }
    baseline -= lineHeight_ * size.y;
    start = end + 1;
  }
}

}  // namespace render
