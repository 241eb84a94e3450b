// Particles as camera-facing soft round sprites, every system's particles in one draw call,
// as plain quads rather than instances (a software rasteriser runs its whole pipeline once
// per instance, and a pop's burst is dozens). The sprite is made in the fragment shader (a disc
// with a soft edge and a small highlight), so no texture is needed. Drawn blended after the opaque
// meshes, farthest first, with the depth test on and depth writes off.
//
// A particle's size is its sprite's diameter in world units; its colour is the particle's
// times the system material's colour. The last 30% of a particle's life fades it out and
// shrinks it a little, so bursts dissolve instead of blinking off.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/particles.h"
#include "render/gl.h"
#include "render/gpu.h"

namespace render {

// One sprite as the GPU reads it.
struct ParticleInstance {
  eng::Vec3 position{0.f};
  float size = 0.f;
  eng::Color color{};
};

// Appends the visible particles of one system (size and alpha above zero after the fade),
// tinted by `tint`. Allocates only when `out` grows past its capacity.
void AppendParticles(std::span<const eng::Particle> particles, eng::Color tint,
                     std::vector<ParticleInstance>& out);
// Orders sprites farthest first along `forward` from `eye`, for blending.
void SortBackToFront(std::vector<ParticleInstance>& sprites, eng::Vec3 eye, eng::Vec3 forward);

class ParticleRenderer {
 public:
  // Starts compiling its shader (gpu.h, ShaderProgram) and makes its buffers.
  void Init();
  // Finishes its shader (waiting if need be) and looks up its uniforms, once; the first Draw
  // with sprites does it. False when it did not build.
  bool Ready();
  // Finishes it only once the driver is done with it.
  void Poll();
  // The shader's error when it did not build, or null.
  const std::string* Error() const;
  // One draw call for all `sprites` (none: nothing). Returns the draw calls made.
  int Draw(std::span<const ParticleInstance> sprites, const eng::Mat4& viewProjection,
           eng::Vec3 cameraRight, eng::Vec3 cameraUp);
  void ContextLost();
  void Release();

 private:
  ShaderProgram shader_;
  GLuint program_ = 0;  // once Ready
  GLuint vao_ = 0;
  GLuint corners_ = 0;                      // each quad's four corners, for `capacity_` quads
  GLuint indices_ = 0;                      // two triangles a quad
  GLuint sprites_ = 0;                      // each sprite four times, once for each corner
  size_t capacity_ = 0;                     // quads the corner and index buffers hold
  std::vector<ParticleInstance> corners4_;  // the frame's sprites, four times each
  GLint uViewProj_ = -1, uRight_ = -1, uUp_ = -1;
};

}  // namespace render
