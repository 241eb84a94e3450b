/*
 * Turns particles into blended quads and draws them together. AppendParticles fades, tints and
 * filters each system's particles into one list, SortBackToFront orders that list, and Draw
 * expands each sprite to four vertices and streams them to the GPU. Corners and indices sit in
 * buffers of their own that are refilled only when the quad capacity grows. Init must run before
 * Draw; the shader it starts is finished by Poll or, at the latest, by the first Draw with
 * sprites.
 */
#include "render/particle_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <glm/gtc/type_ptr.hpp>

#include "render/gpu.h"

namespace render {

namespace {

// The share of a particle's life over which it fades out.
constexpr float kFadeShare = 0.3f;

// Corners run from -0.5 to 0.5, so multiplying by the size makes the quad exactly one diameter
// wide; doubling them gives vUv from -1 to 1, with the disc's rim at length 1.
const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec3 p = aCenterSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCenterSize.w;
  vUv = aCorner * 2.0;
  vColor = aColor;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Alpha is full out to 0.55 of the radius and falls to zero at the rim, so the quad's corners, at
// a distance of about 1.41, are discarded.
const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float d = length(vUv);
  float alpha = vColor.a * (1.0 - smoothstep(0.55, 1.0, d));
  if (alpha < 0.004) discard;
  // A small highlight up and to the left reads as a glossy droplet.
  float glint = 1.0 - smoothstep(0.0, 0.45, length(vUv - vec2(-0.3, 0.3)));
  fragColor = vec4(mix(vColor.rgb, vec3(1.0), glint * 0.35), alpha);
}
)";

}  // namespace

void AppendParticles(std::span<const eng::Particle> particles, eng::Color tint,
                     std::vector<ParticleInstance>& out) {
  for (const eng::Particle& p : particles) {
    // A lifetime of zero or less counts as a life already over: the fade is then 0 and the
    // particle is skipped below.
    const float life = p.lifetime > 0.f ? eng::Clamp01(p.age / p.lifetime) : 1.f;
    // Stays at 1 until 70% of the life has passed. At 85% it is 0.15 / 0.3 = 0.5, which halves the
    // alpha and brings the size to 0.8 of its full value.
    const float fade = eng::Clamp01((1.f - life) / kFadeShare);
    const float alpha = p.color.a * tint.a * fade;
    const float size = p.size * (0.6f + 0.4f * fade);
    // Written as negated comparisons so that a NaN alpha or size is skipped as well.
    if (!(alpha > 0.f) || !(size > 0.f)) continue;
    out.push_back(ParticleInstance{
        p.position, size,
        eng::Color{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, alpha}});
  }
}

void SortBackToFront(std::vector<ParticleInstance>& sprites, eng::Vec3 eye, eng::Vec3 forward) {
  std::sort(sprites.begin(), sprites.end(),
            [&](const ParticleInstance& a, const ParticleInstance& b) {
              // Compares depth along the view direction, not distance from the eye. The comparison
              // is strict, as std::sort requires: equal depths must not each come before the
              // other.
              return glm::dot(a.position - eye, forward) > glm::dot(b.position - eye, forward);
            });
}

void ParticleRenderer::Init() {
  shader_.Start("particles", kParticleVertex, kParticleFragment);
  program_ = 0;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &corners_);
  glGenBuffers(1, &indices_);
  glGenBuffers(1, &sprites_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, corners_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // glVertexAttribPointer captures the buffer bound at the time of the call, so attributes 1 and 2
  // read from `sprites_` while attribute 0 keeps `corners_`.
  glBindBuffer(GL_ARRAY_BUFFER, sprites_);
  const GLsizei stride = sizeof(ParticleInstance);
  glEnableVertexAttribArray(1);
  // Four floats from offset 0 take in the position and the size behind it, so these two must stay
  // first and adjacent in ParticleInstance.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(ParticleInstance, color)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  glBindVertexArray(0);
  // No store has been allocated yet; zero makes the first Draw with sprites fill the corner and
  // index buffers.
  capacity_ = 0;
}

bool ParticleRenderer::Ready() {
  if (program_) return true;
  if (!shader_.Finish()) return false;
  program_ = shader_.id();
  uViewProj_ = Uniform(program_, "uViewProj");
  uRight_ = Uniform(program_, "uRight");
  uUp_ = Uniform(program_, "uUp");
  return true;
}

void ParticleRenderer::Poll() {
  // The result can be ignored here: a failed build stays in the shader's state, where Error finds
  // it.
  if (shader_.Completed()) Ready();
}

const std::string* ParticleRenderer::Error() const {
  return shader_.failed() ? &shader_.error() : nullptr;
}

int ParticleRenderer::Draw(std::span<const ParticleInstance> sprites,
                           const eng::Mat4& viewProjection, eng::Vec3 cameraRight,
                           eng::Vec3 cameraUp) {
  if (sprites.empty() || !Ready()) return 0;
  glBindVertexArray(vao_);
  if (sprites.size() > capacity_) {
    // The quads' corners and triangles never change: made again only for more quads.
    capacity_ = std::max<size_t>(256, sprites.size() * 2);
    std::vector<float> corners;
    std::vector<uint32_t> indices;
    corners.reserve(capacity_ * 8);
    indices.reserve(capacity_ * 6);
    for (uint32_t q = 0; q < capacity_; ++q) {
      corners.insert(corners.end(), {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f});
      // The two triangles share the edge between corners 1 and 2; quad 1 uses 4, 5, 6 and 6, 5, 7.
      indices.insert(indices.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 2, 4 * q + 1, 4 * q + 3});
    }
    glBindBuffer(GL_ARRAY_BUFFER, corners_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)),
                 corners.data(), GL_STATIC_DRAW);
    // Reaches `indices_` through the vertex array bound above, which holds the index buffer
    // binding.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    corners4_.reserve(capacity_ * 4);
  }
  corners4_.clear();
  // Attributes advance once per vertex here, so all four corners of a quad need their own copy of
  // its sprite.
  for (const ParticleInstance& sprite : sprites) corners4_.insert(corners4_.end(), 4, sprite);
  glBindBuffer(GL_ARRAY_BUFFER, sprites_);
  // A fresh store each frame lets the driver keep drawing last frame's from the old one.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * 4 * sizeof(ParticleInstance)),
               nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0,
                  static_cast<GLsizeiptr>(corners4_.size() * sizeof(ParticleInstance)),
                  corners4_.data());

  glUseProgram(program_);
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3f(uRight_, cameraRight.x, cameraRight.y, cameraRight.z);
  glUniform3f(uUp_, cameraUp.x, cameraUp.y, cameraUp.z);
  // Six indices a sprite, so quads beyond this frame's count stay undrawn although their corners
  // and indices exist.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sprites.size() * 6), GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
  return 1;
}

// Zeroing `program_` makes Ready look the uniforms up again after the next Init, and zeroing
// `capacity_` makes Draw refill the new buffers.
void ParticleRenderer::ContextLost() {
  shader_.Forget();
  program_ = 0;
  vao_ = corners_ = indices_ = sprites_ = 0;
  capacity_ = 0;
}

void ParticleRenderer::Release() {
  shader_.Release();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (corners_) glDeleteBuffers(1, &corners_);
  if (indices_) glDeleteBuffers(1, &indices_);
  if (sprites_) glDeleteBuffers(1, &sprites_);
  // The ids are cleared after deletion, so a second Release deletes nothing.
  ContextLost();
}

}  // namespace render
