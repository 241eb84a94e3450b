// Sprites drawn in code, so the HUD and the menus look finished without a single image
// file: discs, rounded panels and buttons, rings, and the icons of a casual phone game
// (coin, star, heart, gear, restart arrow, sound and vibration switches, the pointing hand
// of the swipe hint). Scenes name them "builtin/<name>" like any sprite path.
//
// Shapes are rasterised from signed distances with one pixel of anti-aliasing. Plain
// shapes are white so an Image's colour tints them; the coin and the hand carry their own
// colours. Pixels are straight (not premultiplied) RGBA, top row first, and fully
// transparent pixels take the colour of the nearest drawn one, so filtering and mipmaps
// never darken an edge.
//
// CPU only: the texture cache uploads what this makes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace content {

struct SpriteImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, top row first
  // Nine-slice border in texels (0: stretched whole). Corners keep their size: one texel
  // per canvas unit, at most half the drawn rectangle.
  float slice = 0.f;
  // The corners take half the drawn rectangle's shorter side (a pill at any size).
  bool sliceFit = false;
};

// Draws the built-in sprite `name` (without the "builtin/" prefix) into `out`. False, and
// `out` untouched, for a name that is not built in.
bool MakeBuiltinSprite(std::string_view name, SpriteImage& out);

// Every name MakeBuiltinSprite knows, for the asset check and the tests.
std::span<const std::string_view> BuiltinSpriteNames();

}  // namespace content
