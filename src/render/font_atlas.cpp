/*
 * Bakes a font into a distance-field texture with stb_truetype and measures text from the
 * resulting metrics. Build checks the font, renders and packs the glyphs, copies them into pixels_
 * and fills the kerning table. Advance combines a glyph's width with its kerning, LineWidth sums
 * the advances, and Measure takes the widest line and scales it from ems to the wanted size.
 */
#include "render/font_atlas.h"

#include <algorithm>
#include <cmath>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace render {

namespace {
constexpr int kAtlasWidth = 512;
constexpr int kGap = 2;  // empty texels between cells, so filtering never reads a neighbour
}  // namespace

bool FontAtlas::Build(std::string_view ttf, std::string& error) {
  // Cleared first, so after a failed build Measure returns zero and Layout emits nothing.
  ready_ = false;
  const auto* data = reinterpret_cast<const unsigned char*>(ttf.data());
  stbtt_fontinfo font;
  // The size test comes first because the calls after it read the font header.
  if (ttf.size() < 12 || stbtt_GetFontOffsetForIndex(data, 0) < 0 ||
      !stbtt_InitFont(&font, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    error = "is not a TrueType font";
    return false;
  }
  // Index 0 is the font's missing-character glyph. The space is not checked, so a font without one
  // still passes.
  for (int c = kFirstChar + 1; c <= kLastChar; ++c) {
    if (stbtt_FindGlyphIndex(&font, c) == 0) {
      error = "has no glyph for '" + std::string(1, static_cast<char>(c)) + "'";
      return false;
    }
  }
  const float scale = stbtt_ScaleForMappingEmToPixels(&font, kBakeSize);
  int ascent = 0;
  int descent = 0;
  int gap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  // Pixels per font unit divided by pixels per em: a font with 2048 units per em gives 1/2048.
  const float em = scale / kBakeSize;  // font units to ems
  ascent_ = static_cast<float>(ascent) * em;
  descent_ = static_cast<float>(descent) * em;
  // descent is negative, so subtracting it adds the depth: 1500, -500 and a gap of 100 give 2100
  // units.
  lineHeight_ = static_cast<float>(ascent - descent + gap) * em;

  struct Bitmap {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0, xoff = 0, yoff = 0, x = 0, y = 0;
  };
  std::array<Bitmap, kCharCount> bitmaps{};
  const int padding = static_cast<int>(kSpread);
  // The value falls by 128 / 8 = 16 per pixel from 128 on the edge, so it reaches 0 where the
  // padding ends.
  const float distanceScale = 128.f / kSpread;
  // Shelf packing, in character order.
  int x = kGap;
  int y = kGap;
  int shelf = 0;
  for (int i = 0; i < kCharCount; ++i) {
    Bitmap& b = bitmaps[static_cast<size_t>(i)];
    const int code = kFirstChar + i;
    // The bitmap is owned here until stbtt_FreeSDF in the copy loop. A glyph without an outline
    // gives null.
    b.pixels = stbtt_GetCodepointSDF(&font, scale, code, padding, 128, distanceScale, &b.w, &b.h,
                                     &b.xoff, &b.yoff);
    int advance = 0;
    int bearing = 0;
    stbtt_GetCodepointHMetrics(&font, code, &advance, &bearing);
    // Set before the null check, because a space moves the pen though it has no pixels.
    glyphs_[static_cast<size_t>(i)].advance = static_cast<float>(advance) * em;
    if (!b.pixels) continue;
    // A glyph that would cross the right edge starts a new shelf below the tallest glyph of the
    // current one.
    if (x + b.w + kGap > kAtlasWidth) {
      x = kGap;
      y += shelf + kGap;
      shelf = 0;
    }
    b.x = x;
    b.y = y;
    x += b.w + kGap;
    shelf = std::max(shelf, b.h);
  }
  width_ = kAtlasWidth;
  // Rounded up to a multiple of 4: 197 becomes 200, and 200 stays.
  height_ = (y + shelf + kGap + 3) / 4 * 4;
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  const float w = static_cast<float>(width_);
  const float h = static_cast<float>(height_);
  // A second pass, since the height that the v coordinates divide by is known only after packing.
  for (int i = 0; i < kCharCount; ++i) {
    Bitmap& b = bitmaps[static_cast<size_t>(i)];
    Glyph& g = glyphs_[static_cast<size_t>(i)];
    if (!b.pixels) continue;
    for (int row = 0; row < b.h; ++row) {
      std::copy_n(b.pixels + row * b.w, b.w,
                  pixels_.begin() + static_cast<ptrdiff_t>((b.y + row) * width_ + b.x));
    }
    stbtt_FreeSDF(b.pixels, nullptr);
    g.visible = true;
    g.x0 = static_cast<float>(b.xoff) / kBakeSize;
    g.x1 = static_cast<float>(b.xoff + b.w) / kBakeSize;
    // yoff counts downward from the baseline and the box upward, so the sign flips. A yoff of -40
    // with h 50 gives a top of 40 and a bottom of -10 pixels.
    g.y1 = static_cast<float>(-b.yoff) / kBakeSize;
    g.y0 = static_cast<float>(-b.yoff - b.h) / kBakeSize;
    g.u0 = static_cast<float>(b.x) / w;
    g.v0 = static_cast<float>(b.y) / h;
    g.u1 = static_cast<float>(b.x + b.w) / w;
    g.v1 = static_cast<float>(b.y + b.h) / h;
  }
  kerning_.assign(static_cast<size_t>(kCharCount * kCharCount), 0.f);
  for (int a = 0; a < kCharCount; ++a) {
    for (int b = 0; b < kCharCount; ++b) {
      // The row is the left character and the column the right one; Advance must index the same
      // way.
      kerning_[static_cast<size_t>(a * kCharCount + b)] =
          static_cast<float>(stbtt_GetCodepointKernAdvance(&font, kFirstChar + a, kFirstChar + b)) *
          em;
    }
  }
  ready_ = true;
  return true;
}

float FontAtlas::Advance(char c, char next) const {
  const size_t a = Index(c);
  float advance = glyphs_[a].advance;
  // The last character of a line has no partner to kern with.
  if (next != 0 && next != '\n' && next != '\r' && !kerning_.empty()) {
    advance += kerning_[a * kCharCount + Index(next)];
  }
  return advance;
}

float FontAtlas::LineWidth(std::string_view line) const {
  float width = 0.f;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\r') continue;
    width += Advance(line[i], i + 1 < line.size() ? line[i + 1] : 0);
  }
  return width;
}

eng::Vec2 FontAtlas::Measure(std::string_view text, float size) const {
  if (!ready_) return eng::Vec2{0.f};
  float widest = 0.f;
  int lines = 1;
  size_t start = 0;
  // The <= also visits the empty line after a final line break: "a\n" has start 2 equal to its
  // size and counts two lines.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    widest = std::max(widest, LineWidth(text.substr(start, end - start)));
    if (end < text.size()) ++lines;
    start = end + 1;
  }
  // Baselines are one line height apart, so three lines add two steps to a single line's ascent
  // and descent.
  const float block = ascent_ - descent_ + lineHeight_ * static_cast<float>(lines - 1);
  return eng::Vec2{widest, block} * size;
}

}  // namespace render
