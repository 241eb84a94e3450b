/*
 * Draws each named sprite from code into a square float canvas, then converts that canvas to
 * bytes. MakeBuiltinSprite finds the name in kBuiltins, runs the row's draw function on a fresh
 * Raster, and Finish writes the image. The draw functions combine signed distances: min joins
 * shapes, max with a negated distance cuts one out, and subtracting a number grows the outline.
 * Drawing coordinates are pixels with y pointing up, and Finish turns the rows over. Later paint
 * covers earlier paint, so the order of Fill calls matters.
 */
#include "content/builtin_sprites.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/glm.hpp>

namespace content {

namespace {

using V = glm::vec2;
constexpr float kPi = 3.14159265358979f;

// Straight colour, not multiplied by alpha; the default is opaque white.
struct Rgba {
  float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
};
constexpr Rgba kWhite{};
constexpr Rgba kInk{0.13f, 0.13f, 0.2f, 1.f};

float Rad(float degrees) {
  return degrees * kPi / 180.f;
}

// ---- Signed distances in pixels (negative inside) ----------------------------------------

float Circle(V p, V c, float r) {
  return glm::length(p - c) - r;
}

// `half` is the full half-extent, rounded corners included, so `radius` must not exceed its
// smaller side. With half 63 and radius 40, a point 63 right of the centre gives q = (40, -23),
// and 40 + 0 - 40 = 0: exactly on the edge.
float Box(V p, V c, V half, float radius) {
  const V q = glm::abs(p - c) - half + V(radius);
  return glm::length(glm::max(q, V(0.f))) + std::min(std::max(q.x, q.y), 0.f) - radius;
}

// h is the position of the nearest point on the segment, held to 0..1 so that the ends come out
// round. a and b must differ, or the division is by zero.
float Capsule(V p, V a, V b, float r) {
  const V pa = p - a;
  const V ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.f, 1.f);
  return glm::length(pa - ba * h) - r;
}

// Any simple polygon, by its distance to the nearest edge and the crossing rule for the sign.
float Polygon(V p, std::span<const V> v) {
  // d stays a squared distance until the return, which saves a root per edge. v must hold at least
  // one point.
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const V e = v[j] - v[i];
    const V w = p - v[i];
    const V b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.f, 1.f);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= v[i].y;
    const bool c2 = p.y < v[j].y;
    const bool c3 = e.x * w.y > e.y * w.x;
    // Flips the sign when the edge crosses the level of p on one particular side, whether it runs
    // up or down, so either winding order works. An odd number of flips means inside.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// A stroke of half-width `t` along the circle of radius `radius` from angle `from` to `to`
// (degrees, counter-clockwise), with round ends.
float Arc(V p, V c, float radius, float from, float to, float t) {
  const V q = p - c;
  // Measured from the start of the arc and wrapped to be non-negative, so arcs may cross 0
  // degrees. With from -45 and to 45, a point at -60 gives -15, wraps to 345, exceeds the sweep of
  // 90 and is measured against the round ends.
  float angle = std::atan2(q.y, q.x) - Rad(from);
  while (angle < 0.f) angle += 2.f * kPi;
  if (angle <= Rad(to - from)) return std::abs(glm::length(q) - radius) - t;
  const V a = c + radius * V(std::cos(Rad(from)), std::sin(Rad(from)));
  const V b = c + radius * V(std::cos(Rad(to)), std::sin(Rad(to)));
  return std::min(glm::length(p - a), glm::length(p - b)) - t;
}

// Turns p about the origin, counter-clockwise for positive degrees.
V Rotate(V p, float degrees) {
  const float c = std::cos(Rad(degrees));
  const float s = std::sin(Rad(degrees));
  return V(c * p.x - s * p.y, s * p.x + c * p.y);
}

// ---- The raster: premultiplied floats while drawing, straight bytes at the end -----------

class Raster {
 public:
  explicit Raster(int size) : size_(size), px_(static_cast<size_t>(size * size) * 4, 0.f) {}

  // Paints `color` where `distance` is negative, anti-aliased over one pixel.
  template <class Distance>
  void Fill(Distance&& distance, Rgba color) {
    Paint([&](V p) {
      Rgba c = color;
      // Turns distance into coverage: -0.5 or less is full, 0 is half and 0.5 or more is none.
      // This holds only while distances are in pixels, so a scaled distance would blur or harden
      // the edge.
      c.a *= std::clamp(0.5f - distance(p), 0.f, 1.f);
      return c;
    });
  }

  // Composites `shade(p)` (straight colour with coverage in alpha) over every pixel.
  template <class Shade>
  void Paint(Shade&& shade) {
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        const Rgba c = shade(V(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
        if (c.a <= 0.f) continue;
        float* d = Pixel(x, y);
        // Source-over blending on premultiplied values: the new colour is weighted by its alpha,
        // and what lies beneath keeps the remainder.
        d[0] = c.r * c.a + d[0] * (1.f - c.a);
        d[1] = c.g * c.a + d[1] * (1.f - c.a);
        d[2] = c.b * c.a + d[2] * (1.f - c.a);
        d[3] = c.a + d[3] * (1.f - c.a);
      }
    }
  }

  void Finish(SpriteImage& out) {
    const size_t n = static_cast<size_t>(size_ * size_);
    std::vector<float> rgb(n * 3, 0.f);
    std::vector<uint8_t> known(n, 0);
    for (size_t i = 0; i < n; ++i) {
      const float a = px_[i * 4 + 3];
      // Such an alpha rounds to byte 0, so the pixel counts as undrawn. Its colour comes from
      // Bleed instead of a division by almost nothing.
      if (a * 255.f < 0.5f) continue;
      for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = px_[i * 4 + k] / a;
      known[i] = 1;
    }
    // Must run before the bytes are written, since it fills in the colours of the undrawn pixels.
    // Their alpha is left alone.
    Bleed(rgb, known);
    out.width = size_;
    out.height = size_;
    out.rgba.assign(n * 4, 0);
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        const size_t from = static_cast<size_t>(y * size_ + x);
        const size_t to = static_cast<size_t>((size_ - 1 - y) * size_ + x);  // top row first
        for (int k = 0; k < 3; ++k) out.rgba[to * 4 + k] = Byte(rgb[from * 3 + k]);
        out.rgba[to * 4 + 3] = Byte(px_[from * 4 + 3]);
      }
    }
  }

 private:
  float* Pixel(int x, int y) { return &px_[static_cast<size_t>(y * size_ + x) * 4]; }
  static uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
  }

  // Gives transparent pixels the average colour of their drawn neighbours, ring by ring,
  // so that the colour outside an edge is the edge's own.
  void Bleed(std::vector<float>& rgb, std::vector<uint8_t>& known) const {
    std::vector<uint8_t> next;
    for (int pass = 0; pass < 32; ++pass) {
      // Pixels filled in this pass are marked in `next` only, so they do not feed their neighbours
      // until the following pass. Without the copy, colour would smear along the scan direction.
      next = known;
      bool changed = false;
      for (int y = 0; y < size_; ++y) {
        for (int x = 0; x < size_; ++x) {
          const size_t i = static_cast<size_t>(y * size_ + x);
          if (known[i]) continue;
          float sum[3] = {0.f, 0.f, 0.f};
          int count = 0;
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = x + dx;
              const int ny = y + dy;
              if (nx < 0 || ny < 0 || nx >= size_ || ny >= size_) continue;
              const size_t j = static_cast<size_t>(ny * size_ + nx);
              if (!known[j]) continue;
              for (int k = 0; k < 3; ++k) sum[k] += rgb[j * 3 + k];
              ++count;
            }
          }
          if (count == 0) continue;
          for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = sum[k] / static_cast<float>(count);
          next[i] = 1;
          changed = true;
        }
      }
      known.swap(next);
      if (!changed) break;
    }
    // Pixels farther out only reach the smallest mipmaps: the shape's mean colour serves.
    float mean[3] = {0.f, 0.f, 0.f};
    float count = 0.f;
    // By now `known` includes the bled rings, so they count in the mean as well.
    for (size_t i = 0; i < known.size(); ++i) {
      if (!known[i]) continue;
      for (int k = 0; k < 3; ++k) mean[k] += rgb[i * 3 + k];
      count += 1.f;
    }
    // Nothing was drawn: the colours stay black, and the division below is avoided.
    if (count == 0.f) return;
    for (size_t i = 0; i < known.size(); ++i) {
      if (known[i]) continue;
      for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = mean[k] / count;
    }
  }

  int size_;
  std::vector<float> px_;
};

// ---- The sprites -------------------------------------------------------------------------

std::array<V, 10> StarPoints(V c, float outer, float inner) {
  std::array<V, 10> v{};
  for (int k = 0; k < 10; ++k) {
    const float r = (k % 2 == 0) ? outer : inner;
    // Starts at 90 degrees, straight up, and steps 36 degrees, so even points are tips and odd
    // ones the notches between them.
    const float a = Rad(90.f + 36.f * static_cast<float>(k));
    v[static_cast<size_t>(k)] = c + r * V(std::cos(a), std::sin(a));
  }
  return v;
}

void White(Raster& r) {
  // A constant distance of -1 gives full coverage everywhere, whatever the canvas size.
  r.Fill([](V) { return -1.f; }, kWhite);
}

void Disc(Raster& r) {
  // Radius 63 on a 128 canvas leaves a one-pixel margin, so the soft edge is not cut off by the
  // border.
  r.Fill([](V p) { return Circle(p, V(64.f), 63.f); }, kWhite);
}

void Rounded(Raster& r) {
  // The corner curve runs from pixel 1 to 41, inside the 48-texel slice given in kBuiltins, so
  // stretching the middle never bends it.
  r.Fill([](V p) { return Box(p, V(64.f), V(63.f), 40.f); }, kWhite);
}

void Pill(Raster& r) {
  // The same disc as Disc; what makes it a pill is its table row, with a slice of half the canvas
  // and sliceFit set.
  r.Fill([](V p) { return Circle(p, V(64.f), 63.f); }, kWhite);
}

// A rounded button with a darker lip along its bottom, so a tint reads as a raised key.
void Button(Raster& r) {
  r.Fill([](V p) { return Box(p, V(64.f), V(63.f), 40.f); }, Rgba{0.62f, 0.62f, 0.62f, 1.f});
  // The face spans y 14 to 127 over a base that starts at y 1, which leaves 13 pixels of the
  // darker base showing as the lip. Its shade rises from 0.9 at y 14 to 1 at y 114.
  r.Paint([](V p) {
    const float shade = 0.9f + 0.1f * std::clamp((p.y - 14.f) / 100.f, 0.f, 1.f);
    Rgba c{shade, shade, shade, 1.f};
    c.a = std::clamp(0.5f - Box(p, V(64.f, 70.5f), V(63.f, 56.5f), 40.f), 0.f, 1.f);
    return c;
  });
}

void Ring(Raster& r) {
  // The absolute value turns the circle into a band 8 pixels to each side of radius 54, so 46 to
  // 62.
  r.Fill([](V p) { return std::abs(Circle(p, V(64.f), 54.f)) - 8.f; }, kWhite);
}

void Coin(Raster& r) {
  const V c(64.f);
  r.Fill([&](V p) { return Circle(p, c, 63.f); }, Rgba{0.8f, 0.46f, 0.05f, 1.f});
  r.Fill([&](V p) { return Circle(p, c, 55.f); }, Rgba{1.f, 0.77f, 0.16f, 1.f});
  r.Fill([&](V p) { return std::abs(Circle(p, c, 44.f)) - 2.5f; }, Rgba{0.88f, 0.57f, 0.08f, 1.f});
  const auto star = StarPoints(V(64.f, 62.f), 27.f, 11.5f);
  r.Fill([&](V p) { return Polygon(p, star); }, Rgba{1.f, 0.92f, 0.5f, 1.f});
  r.Fill([&](V p) { return Arc(p, c, 49.f, 105.f, 165.f, 2.5f); }, Rgba{1.f, 1.f, 0.9f, 0.75f});
}

void Star(Raster& r) {
  const auto star = StarPoints(V(64.f, 60.f), 60.f, 26.f);
  // Subtracting 2 grows the star by two pixels and rounds its tips.
  r.Fill([&](V p) { return Polygon(p, star) - 2.f; }, kWhite);
}

void Heart(Raster& r) {
  const V left(42.f, 82.f);
  const V right(86.f, 82.f);
  const float radius = 30.f;
  const V tip(64.f, 10.f);
  // The lower outline runs along the tangents from the tip to each lobe.
  auto tangent = [&](V lobe, float side) {
    const V to = lobe - tip;
    const float d = glm::length(to);
    // Right triangle of tip, lobe centre and tangent point. For either lobe d is about 75.3, so
    // the tangent is about 69 long and leans about 23.5 degrees off the line to the centre. The
    // tip must lie outside the lobe, or the root has no real value.
    const float along = std::sqrt(d * d - radius * radius);
    return tip + Rotate(to / d, side * std::asin(radius / d) * 180.f / kPi) * along;
  };
  // The point (64, 90) lies inside both lobes, which meet at about y 102, so the polygon fills the
  // gap below without showing in the notch.
  const std::array<V, 4> body{tip, tangent(right, -1.f), V(64.f, 90.f), tangent(left, 1.f)};
  r.Fill(
      [&](V p) {
        return std::min({Circle(p, left, radius), Circle(p, right, radius), Polygon(p, body)});
      },
      kWhite);
}

void Gear(Raster& r) {
  const V c(64.f);
  r.Fill(
      [&](V p) {
        float d = Circle(p, c, 42.f);
        for (int k = 0; k < 8; ++k) {
          // Turns the point back instead of turning the tooth, so one box on the x axis serves all
          // eight teeth.
          const V q = Rotate(p - c, -45.f * static_cast<float>(k));
          d = std::min(d, Box(q, V(48.f, 0.f), V(13.f, 11.f), 4.f));
        }
        // Cuts the hole last, after disc and teeth are joined.
        return std::max(d, -Circle(p, c, 17.f));
      },
      kWhite);
}

// A clockwise arrow around an open circle.
void Restart(Raster& r) {
  const V c(64.f, 62.f);
  const float radius = 38.f;
  const float end = 60.f;
  const V at = c + radius * V(std::cos(Rad(end)), std::sin(Rad(end)));
  const V along(std::sin(Rad(end)), -std::cos(Rad(end)));  // clockwise tangent
  const V out(std::cos(Rad(end)), std::sin(Rad(end)));
  // Tip 24 pixels ahead along the tangent, base 4 behind and 42 wide.
  const std::array<V, 3> head{at + along * 24.f, at - along * 4.f - out * 21.f,
                              at - along * 4.f + out * 21.f};
  r.Fill(
      [&](V p) {
        // The stroke starts 10 degrees behind the head, so its round end is hidden under the head.
        // The gap runs from 340 degrees through 0 to the arrow.
        return std::min(Arc(p, c, radius, end + 10.f, 340.f, 9.f), Polygon(p, head) - 2.f);
      },
      kWhite);
}

// A pointing hand in a white glove with a dark outline and a blue cuff: readable over any
// sky or road.
void Hand(Raster& r) {
  auto hand = [](V p) {
    return std::min({Box(p, V(128.f, 94.f), V(50.f, 46.f), 30.f),
                     Capsule(p, V(104.f, 112.f), V(104.f, 210.f), 19.f),
                     Capsule(p, V(138.f, 130.f), V(139.f, 146.f), 17.f),
                     Capsule(p, V(166.f, 124.f), V(167.f, 138.f), 16.f),
                     Capsule(p, V(188.f, 112.f), V(189.f, 124.f), 14.f),
                     Capsule(p, V(82.f, 98.f), V(56.f, 134.f), 17.f)});
  };
  auto cuff = [](V p) { return Box(p, V(130.f, 34.f), V(44.f, 24.f), 8.f); };
  // The outline is glove and cuff together, grown by 7 pixels. It must be painted first: the fills
  // then cover all but its rim, and the glove, painted last, overlaps the top of the cuff.
  r.Fill([&](V p) { return std::min(hand(p), cuff(p)) - 7.f; }, kInk);
  r.Fill(cuff, Rgba{0.25f, 0.55f, 0.95f, 1.f});
  r.Fill(hand, kWhite);
  // Creases between the folded fingers.
  r.Fill(
      [](V p) {
        return std::min({Capsule(p, V(122.f, 128.f), V(122.f, 146.f), 2.5f),
                         Capsule(p, V(152.f, 124.f), V(152.f, 140.f), 2.5f),
                         Capsule(p, V(178.f, 116.f), V(178.f, 130.f), 2.5f)});
      },
      Rgba{0.6f, 0.62f, 0.72f, 1.f});
}

float Speaker(V p) {
  const std::array<V, 4> cone{V(40.f, 50.f), V(68.f, 26.f), V(68.f, 102.f), V(40.f, 78.f)};
  return std::min(Box(p, V(32.f, 64.f), V(12.f, 15.f), 3.f), Polygon(p, cone) - 2.f);
}

void SoundOn(Raster& r) {
  r.Fill(
      [](V p) {
        return std::min({Speaker(p), Arc(p, V(70.f, 64.f), 20.f, -45.f, 45.f, 5.f),
                         Arc(p, V(70.f, 64.f), 36.f, -50.f, 50.f, 5.f)});
      },
      kWhite);
}

void SoundOff(Raster& r) {
  r.Fill(
      [](V p) {
        return std::min({Speaker(p), Capsule(p, V(84.f, 48.f), V(112.f, 80.f), 6.f),
                         Capsule(p, V(84.f, 80.f), V(112.f, 48.f), 6.f)});
      },
      kWhite);
}

float Phone(V p) {
  const float body = Box(p, V(64.f), V(24.f, 40.f), 9.f);
  const float screen = Box(p, V(64.f, 66.f), V(15.f, 28.f), 3.f);
  // Cuts the screen out of the body, leaving a frame 9 pixels wide at the sides, 10 at the top and
  // 14 at the bottom.
  return std::max(body, -screen);
}

float Zigzag(V p, float x0, float x1) {
  float d = 1e9f;
  const float ys[] = {38.f, 51.f, 64.f, 77.f, 90.f};
  for (int k = 0; k < 4; ++k) {
    // Even segments run from x0 to x1 and odd ones back, so each starts where the last ended.
    const V a(k % 2 == 0 ? x0 : x1, ys[k]);
    const V b(k % 2 == 0 ? x1 : x0, ys[k + 1]);
    d = std::min(d, Capsule(p, a, b, 4.f));
  }
  return d;
}

void VibrationOn(Raster& r) {
  r.Fill(
      [](V p) {
        return std::min({Phone(p), Zigzag(p, 26.f, 16.f), Zigzag(p, 102.f, 112.f)});
      },
      kWhite);
}

void VibrationOff(Raster& r) {
  r.Fill(
      [](V p) {
        const V a(20.f, 20.f);
        const V b(108.f, 108.f);
        const float icon = std::min({Phone(p), Zigzag(p, 26.f, 16.f), Zigzag(p, 102.f, 112.f)});
        // Clears a band of half-width 12 before adding the slash of half-width 6, which leaves 6
        // empty pixels on each side. Joined the other way round, the cut would erase the slash.
        return std::min(std::max(icon, -Capsule(p, a, b, 12.f)), Capsule(p, a, b, 6.f));
      },
      kWhite);
}

// A soft round light, brightest in the middle.
void Glow(Raster& r) {
  r.Paint([](V p) {
    // Falls from 1 at the centre to 0 at radius 63; squared, the alpha halfway out is 0.25.
    const float t = std::clamp(1.f - glm::length(p - V(64.f)) / 63.f, 0.f, 1.f);
    return Rgba{1.f, 1.f, 1.f, t * t};
  });
}

// Twelve light rays fading outwards, for behind a reward.
void Rays(Raster& r) {
  r.Paint([](V p) {
    const V q = p - V(128.f);
    const float radius = glm::length(q);
    // Adding 360 keeps the angle positive, because fmod keeps the sign of its input and would
    // misplace the rays below the x axis.
    float angle = std::atan2(q.y, q.x) * 180.f / kPi + 360.f;
    angle = std::fmod(angle, 30.f) - 15.f;                           // 0 in the middle of a ray
    // Degrees times radius gives arc length in pixels, so the edge stays equally soft at any
    // distance. On a ray's middle line at radius 100 this is about 12 pixels.
    const float edge = (7.f - std::abs(angle)) * Rad(1.f) * radius;  // pixels inside the ray
    const float fade = std::clamp(1.f - radius / 127.f, 0.f, 1.f);
    // Fades the innermost 24 pixels to nothing, where the rays would run together.
    const float core = std::clamp(radius / 24.f, 0.f, 1.f);
    return Rgba{1.f, 1.f, 1.f, std::clamp(edge + 0.5f, 0.f, 1.f) * fade * core};
  });
}

void Arrow(Raster& r) {
  const std::array<V, 3> head{V(42.f, 26.f), V(100.f, 64.f), V(42.f, 102.f)};
  r.Fill([&](V p) { return Polygon(p, head) - 6.f; }, kWhite);
}

// One row per sprite. `size` must match the coordinates hard-coded in `draw`: those centred on 64
// need 128, those on 128 need 256.
struct Builtin {
  std::string_view name;
  int size;
  void (*draw)(Raster&);
  float slice;
  bool sliceFit;
};

constexpr Builtin kBuiltins[] = {
    {"white", 4, White, 0.f, false},
    {"circle", 128, Disc, 0.f, false},
    {"rounded", 128, Rounded, 48.f, false},
    {"pill", 128, Pill, 64.f, true},
    {"button", 128, Button, 48.f, false},
    {"ring", 128, Ring, 0.f, false},
    {"coin", 128, Coin, 0.f, false},
    {"star", 128, Star, 0.f, false},
    {"heart", 128, Heart, 0.f, false},
    {"gear", 128, Gear, 0.f, false},
    {"restart", 128, Restart, 0.f, false},
    {"hand", 256, Hand, 0.f, false},
    {"sound_on", 128, SoundOn, 0.f, false},
    {"sound_off", 128, SoundOff, 0.f, false},
    {"vibration_on", 128, VibrationOn, 0.f, false},
    {"vibration_off", 128, VibrationOff, 0.f, false},
    {"glow", 128, Glow, 0.f, false},
    {"rays", 256, Rays, 0.f, false},
    {"arrow", 128, Arrow, 0.f, false},
};

// Built from the table at compile time, so a new row is listed without further edits.
constexpr auto kNames = [] {
  std::array<std::string_view, std::size(kBuiltins)> names{};
  for (size_t i = 0; i < names.size(); ++i) names[i] = kBuiltins[i].name;
  return names;
}();

}  // namespace

bool MakeBuiltinSprite(std::string_view name, SpriteImage& out) {
  for (const Builtin& b : kBuiltins) {
    if (b.name != name) continue;
    // The lookup has succeeded by here. Each field of `out` is then overwritten, so a reused image
    // keeps nothing from before.
    Raster raster(b.size);
    b.draw(raster);
    raster.Finish(out);
    out.slice = b.slice;
    out.sliceFit = b.sliceFit;
    return true;
  }
  return false;
}

std::span<const std::string_view> BuiltinSpriteNames() {
  // The span views static storage, so callers may keep it.
  return kNames;
}

}  // namespace content
