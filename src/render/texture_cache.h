// GPU textures by asset path, loaded on first use and shared: PNG files under the assets
// folder (stb_image), and built-in sprites made in code whose names start with "builtin/"
// ("builtin/white", "builtin/circle", "builtin/rounded", ...). A name that cannot be loaded
// logs one error and draws as white, so a missing file never stops the game.
//
// Needs a current context; `ContextLost` forgets every texture without deleting it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "render/gl.h"

namespace eng {
class AssetDatabase;
}

namespace render {

class TextureCache {
 public:
  struct Texture {
    GLuint id = 0;
    int width = 1;
    int height = 1;
  };

  TextureCache() = default;
  ~TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture for `path` (an assets path or a "builtin/" name). Never fails: a missing
  // one is the white texture, with one error logged per name.
  const Texture& Get(eng::AssetDatabase& assets, std::string_view path);
  const Texture& White();

  void ContextLost();
  void Release();

 private:
  std::map<std::string, Texture, std::less<>> textures_;
  Texture white_;
};

}  // namespace render
