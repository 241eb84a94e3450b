// GPU textures by asset path, loaded on first use and shared: PNG files under the assets
// folder (stb_image), and built-in sprites made in code whose names start with "builtin/"
// ("builtin/white", "builtin/circle", "builtin/rounded", ...; content/builtin_sprites.h lists
// them). A name that cannot be loaded logs one error and draws as white, so a missing file
// never stops the game.
//
// Textures hold straight (not premultiplied) RGBA, mipmapped, with linear filtering and
// edges clamped. A built-in sprite may carry a nine-slice border (`slice`), which the UI
// draws with unstretched corners; files never do.
//
// Needs a current context; `ContextLost` forgets every texture without deleting it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "render/gl.h"

namespace eng {
class AssetDatabase;
}
namespace content {
struct SpriteImage;
}

namespace render {

class TextureCache {
 public:
  struct Texture {
    GLuint id = 0;
    int width = 1;
    int height = 1;
    float slice = 0.f;      // nine-slice border in texels; 0 draws the texture stretched
    bool sliceFit = false;  // corners take half the shorter side of the drawn rectangle
  };

  TextureCache() = default;
  ~TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture for `path` (an assets path or a "builtin/" name). Never fails: a missing
  // one is the white texture, with one error logged per name. Allocates only the first
  // time a name is asked for.
  const Texture& Get(eng::AssetDatabase& assets, std::string_view path);
  const Texture& White();

  // Uploads straight RGBA pixels (top row first) as a mipmapped texture.
  static Texture Upload(const content::SpriteImage& image);

  // While deferring, a built-in sprite asked for the first time is drawn fully transparent
  // and waits for BuildDeferred: drawing them all on the CPU would hold the browser's first
  // frame back by about a tenth of a second.
  void SetDeferBuiltins(bool defer) { defer_ = defer; }
  // Makes waiting built-in sprites, in the order they were asked for, until `budgetMs` is
  // spent (at least one). True while some still wait.
  bool BuildDeferred(double budgetMs);

  void ContextLost();
  void Release();

 private:
  struct Entry {
    Texture texture;
    bool owned = false;    // false: it is the white texture standing in for a failed load
    bool waiting = false;  // a deferred built-in sprite, drawn transparent until made
  };
  Texture Load(eng::AssetDatabase& assets, std::string_view path, std::string& error);
  const Texture& Clear();
  void Store(Entry& entry, std::string_view path, Texture texture, const std::string& error);

  std::map<std::string, Entry, std::less<>> textures_;
  std::vector<std::string> waiting_;  // deferred names, oldest first
  size_t nextWaiting_ = 0;
  Texture white_;
  Texture clear_;
  bool defer_ = false;
};

}  // namespace render
