#include "render/texture_cache.h"

#include <chrono>
#include <limits>

#include "content/builtin_sprites.h"
#include "engine/assets.h"
#include "engine/log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace render {

namespace {
constexpr std::string_view kBuiltinPrefix = "builtin/";
}

// Reads width * height * 4 bytes, so rgba must hold at least that many. Leaves the new texture
// bound to the active unit. Texture has no destructor, so whoever receives the result must see
// that its id is deleted.
TextureCache::Texture TextureCache::Upload(const content::SpriteImage& image) {
  Texture t;
  t.width = image.width;
  t.height = image.height;
  t.slice = image.slice;
  t.sliceFit = image.sliceFit;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

namespace {

// A 1 x 1 texture of one colour, made on first use.
const TextureCache::Texture& OnePixel(TextureCache::Texture& texture,
                                      const unsigned char (&rgba)[4]) {
  // ContextLost and Release reset the id to 0, so the pixel is made again for a new context.
  if (texture.id == 0) {
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // There are no mipmaps here, and GL's default minifying filter needs them; without this line
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return texture;
}

}  // namespace

const TextureCache::Texture& TextureCache::White() {
  static constexpr unsigned char kWhite[4] = {255, 255, 255, 255};
  return OnePixel(white_, kWhite);
}

// Failure is reported as a texture with id 0 plus a message worded to follow the quoted name in
// Store's log line.
TextureCache::Texture TextureCache::Load(eng::AssetDatabase& assets, std::string_view path,
                                         std::string& error) {
  content::SpriteImage image;
  if (path.starts_with(kBuiltinPrefix)) {
    if (!content::MakeBuiltinSprite(path.substr(kBuiltinPrefix.size()), image)) {
      error = "is not a built-in sprite";
      return Texture{};
    }
    return Upload(image);
  }
  std::string bytes;
  if (!assets.ReadText(path, bytes, error)) return Texture{};
  // stb_image takes the length as an int, so a larger size has to be refused before the cast.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    error = "is too large";
    return Texture{};
  }
  int w = 0;
  int h = 0;
  int channels = 0;
  // The final 4 asks for RGBA whatever the file holds, so the copy below can count on four bytes
  // per pixel.
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) {
    error = std::string("is not a PNG image (") + stbi_failure_reason() + ")";
    return Texture{};
  }
  image.width = w;
  image.height = h;
  // The factors are widened before multiplying, since the byte count of a big image could overflow
  // an int.
  image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return Upload(image);
}

const TextureCache::Texture& TextureCache::Clear() {
  static constexpr unsigned char kClear[4] = {255, 255, 255, 0};
  return OnePixel(clear_, kClear);
}

void TextureCache::Store(Entry& entry, std::string_view path, Texture texture,
                         const std::string& error) {
  entry.texture = texture;
  entry.waiting = false;
  entry.owned = entry.texture.id != 0;
  if (!entry.owned) {
    eng::log::Error("texture '" + std::string(path) + "' " + error + "; drawn white");
    // Copies the shared id while owned stays false, so Release does not delete the white texture
    // once per failed name.
    entry.texture = White();
  }
}

const TextureCache::Texture& TextureCache::Get(eng::AssetDatabase& assets, std::string_view path) {
  // An empty path means no texture: it is neither stored nor logged.
  if (path.empty()) return White();
  if (auto it = textures_.find(path); it != textures_.end()) {
    // The caller gets the transparent pixel itself, not the entry, so it has to call Get again to
    // see the finished sprite. Turning deferral off does not finish waiting names; only
    // BuildDeferred does.
    if (it->second.waiting) return Clear();
    // A stand-in made before a lost context points at a texture that is gone.
    if (!it->second.owned) it->second.texture = White();
    return it->second.texture;
  }
  // Map nodes do not move when others are added, so the returned reference stays valid until
  // ContextLost or Release removes the entry.
  Entry& entry = textures_.emplace(std::string(path), Entry{}).first->second;
  if (defer_ && path.starts_with(kBuiltinPrefix)) {
    entry.waiting = true;
    waiting_.emplace_back(path);
    return Clear();
  }
  std::string error;
  Texture texture = Load(assets, path, error);
  Store(entry, path, texture, error);
  return entry.texture;
}

bool TextureCache::BuildDeferred(double budgetMs) {
  const auto start = std::chrono::steady_clock::now();
  bool first = true;
  while (nextWaiting_ < waiting_.size()) {
    const double spent =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Time is checked between sprites, so the last one can overrun. With a budget of 4 ms and
    // sprites of 3 ms each, the second starts at 3 and the call ends at about 6.
    if (!first && spent >= budgetMs) break;
    first = false;
    // The position advances instead of erasing from the front, which keeps this reference valid;
    // the list is emptied only once all of it is done.
    const std::string& name = waiting_[nextWaiting_++];
    const auto it = textures_.find(name);
    if (it == textures_.end() || !it->second.waiting) continue;  // forgotten meanwhile
    content::SpriteImage image;
    std::string error;
    Texture texture;
    if (content::MakeBuiltinSprite(std::string_view(name).substr(kBuiltinPrefix.size()), image)) {
      texture = Upload(image);
    } else {
      error = "is not a built-in sprite";
    }
    Store(it->second, name, texture, error);
  }
  if (nextWaiting_ < waiting_.size()) return true;
  waiting_.clear();
  nextWaiting_ = 0;
  return false;
}

void TextureCache::ContextLost() {
  // Failed names stay, so that a restored context does not log their error again; waiting
  // ones are asked for again.
  std::erase_if(textures_,
                [](const auto& item) { return item.second.owned || item.second.waiting; });
  // The queue and its waiting entries must go together: an entry still marked waiting but no
  // longer queued would stay transparent for good.
  waiting_.clear();
  nextWaiting_ = 0;
  white_ = Texture{};
  clear_ = Texture{};
}

void TextureCache::Release() {
  for (auto& [name, entry] : textures_) {
    if (entry.owned) glDeleteTextures(1, &entry.texture.id);
  }
  if (white_.id) glDeleteTextures(1, &white_.id);
  if (clear_.id) glDeleteTextures(1, &clear_.id);
  textures_.clear();
  waiting_.clear();
  nextWaiting_ = 0;
  white_ = Texture{};
  clear_ = Texture{};
}

}  // namespace render
