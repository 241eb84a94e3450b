#include "render/texture_cache.h"

#include <limits>

#include "engine/assets.h"
#include "engine/log.h"
#include "render/builtin_sprites.h"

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

TextureCache::Texture TextureCache::Upload(const SpriteImage& image) {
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

const TextureCache::Texture& TextureCache::White() {
  if (white_.id == 0) {
    const unsigned char pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_.id);
    glBindTexture(GL_TEXTURE_2D, white_.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return white_;
}

TextureCache::Texture TextureCache::Load(eng::AssetDatabase& assets, std::string_view path,
                                         std::string& error) {
  SpriteImage image;
  if (path.starts_with(kBuiltinPrefix)) {
    if (!MakeBuiltinSprite(path.substr(kBuiltinPrefix.size()), image)) {
      error = "is not a built-in sprite";
      return Texture{};
    }
    return Upload(image);
  }
  std::string bytes;
  if (!assets.ReadText(path, bytes, error)) return Texture{};
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    error = "is too large";
    return Texture{};
  }
  int w = 0;
  int h = 0;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) {
    error = std::string("is not a PNG image (") + stbi_failure_reason() + ")";
    return Texture{};
  }
  image.width = w;
  image.height = h;
  image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return Upload(image);
}

const TextureCache::Texture& TextureCache::Get(eng::AssetDatabase& assets, std::string_view path) {
  if (path.empty()) return White();
  if (auto it = textures_.find(path); it != textures_.end()) {
    // A stand-in made before a lost context points at a texture that is gone.
    if (!it->second.owned) it->second.texture = White();
    return it->second.texture;
  }
  std::string error;
  Entry entry;
  entry.texture = Load(assets, path, error);
  entry.owned = entry.texture.id != 0;
  if (!entry.owned) {
    eng::log::Error("texture '" + std::string(path) + "' " + error + "; drawn white");
    entry.texture = White();
  }
  return textures_.emplace(std::string(path), entry).first->second.texture;
}

void TextureCache::ContextLost() {
  // Failed names stay, so that a restored context does not log their error again.
  std::erase_if(textures_, [](const auto& item) { return item.second.owned; });
  white_ = Texture{};
}

void TextureCache::Release() {
  for (auto& [name, entry] : textures_) {
    if (entry.owned) glDeleteTextures(1, &entry.texture.id);
  }
  if (white_.id) glDeleteTextures(1, &white_.id);
  textures_.clear();
  white_ = Texture{};
}

}  // namespace render
