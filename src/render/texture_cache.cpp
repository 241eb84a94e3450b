#include "render/texture_cache.h"

namespace render {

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

const TextureCache::Texture& TextureCache::Get(eng::AssetDatabase&, std::string_view) {
  return White();
}

void TextureCache::ContextLost() {
  textures_.clear();
  white_ = Texture{};
}

void TextureCache::Release() {
  for (auto& [name, texture] : textures_) glDeleteTextures(1, &texture.id);
  if (white_.id) glDeleteTextures(1, &white_.id);
  ContextLost();
}

}  // namespace render
