// The sky and the light of a level, both read from the active scene's sky-box material, so a
// level's mood (day, dawn, sunset, night, overcast) is one small material file.
//
// Sky materials use the shader "skybox" and this convention (every float is optional):
//
//   "color"                          zenith: the colour straight up.
//   "_HorizonR", "_HorizonG", "_HorizonB"
//                                    the colour at the horizon; default: the zenith
//                                    lightened halfway to white. Fog, the ambient light and
//                                    the rim light take from it, so distant things melt
//                                    into the sky.
//   "_SunAzimuth", "_SunElevation"   degrees: where the light comes from (azimuth turns from
//                                    +z towards +x, so 180 lights
//                                    the faces that look down -z; elevation 90 is
//                                    overhead); default 215 and 50.
//   "_SunR", "_SunG", "_SunB"        the light's colour; default warm white.
//   "_SunIntensity"                  its strength, default 1 (night skies want about 0.5).
//   "_SunDisc"                       0..1, how visible the sun's disc and glow are, default 1
//                                    (0 for a night or an overcast sky).
//   "_Ambient"                       0..1, light that reaches the shaded side, default 0.45.
//   "_Stars"                         0..1, density of the star field, default 0.
//   "_Clouds"                        0..1, cloud cover, default 0.
//   "_FogStart", "_FogEnd"           distances where the horizon tint starts and is full;
//                                    default 35 and 140.
//   "_FogStrength"                   0..1, how much of the horizon colour the far end takes,
//                                    default 0.65.
//
// Textures are not used: the sky is a dome whose colours are worked out per vertex, with
// the sun, the stars and the clouds as soft round sprites on it, so a sky costs no download
// and next to nothing per pixel on a software rasteriser. No sky material gives a plain day.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"
#include "render/gl.h"
#include "render/gpu.h"

namespace eng {
class Material;
}

namespace render {

// The environment one sky material describes, every default filled in.
struct Environment {
  eng::Vec3 zenith{0.53f, 0.78f, 0.98f};
  eng::Vec3 horizon{0.77f, 0.89f, 0.99f};
  eng::Vec3 sunDirection{0.f, 1.f, 0.f};  // unit, towards the light
  eng::Vec3 sunColor{1.f, 0.97f, 0.92f};  // colour × intensity
  float sunDisc = 1.f;
  float ambient = 0.45f;
  float stars = 0.f;
  float clouds = 0.f;
  float fogStart = 35.f;
  float fogEnd = 140.f;
  float fogStrength = 0.65f;
  bool operator==(const Environment&) const = default;
};

// Reads a sky material by the convention above; null gives the plain day. Out-of-range
// values are clamped (a fog end before its start is moved just past it).
Environment ReadEnvironment(const eng::Material* sky);

// One soft disc on the sky: a direction, a radius in units of the tangent plane at
// distance 1 (0.01 is about half a degree), a colour with alpha, how much of the radius
// is a soft edge (1: soft from the centre), a turn rate about the vertical in radians per
// second (clouds drift), and how much darker its lower half is (clouds lit from above).
struct SkySprite {
  eng::Vec3 direction{0.f, 1.f, 0.f};
  float radius = 0.01f;
  eng::Color color{};
  float softness = 0.5f;
  float drift = 0.f;
  float shading = 0.f;
};

// The sprites of an environment, drawn in order: stars, the sun's glow and disc, clouds. The same
// environment always gives the same sprites; the number of stars and clouds follows "_Stars" and
// "_Clouds", and a sun under the horizon or with no disc has no sprites.
void BuildSkySprites(const Environment& env, std::vector<SkySprite>& out);

// One corner of a sky sprite's quad: the corner (-1 or 1 on each axis) and its sprite's data.
struct SkySpriteVertex {
  float corner[2] = {0.f, 0.f};
  SkySprite sprite;
};

// The sprites as plain quads, four corners and two triangles (six indices) each, in order:
// one non-instanced draw, since a software rasteriser sets up every instance of an
// instanced draw as a draw of its own, which for a few hundred stars costs more than the
// whole rest of the sky. Sprites past what 16-bit indices reach are left out.
void BuildSkySpriteQuads(const std::vector<SkySprite>& sprites,
                         std::vector<SkySpriteVertex>& vertices, std::vector<uint16_t>& indices);

// Draws the sky behind whatever is already in the depth buffer (at the far plane, so it is
// drawn after the opaque meshes and shades only the pixels they leave): the dome, then its
// sprites, blended.
class SkyRenderer {
 public:
  // Starts compiling its shaders (gpu.h, ShaderProgram) and makes its buffers.
  void Init();
  // Finishes its shaders (waiting if need be) and looks up their uniforms, once; Draw does
  // it when first called. False when one did not build.
  bool Ready();
  // Finishes them only once the driver is done with both.
  void Poll();
  // The error of a shader that did not build, or null.
  const std::string* Error() const;
  // Two draw calls (one without sprites). `viewRotation` is the projection times the
  // camera's rotation alone, so the sky stays put however far the camera rides. Leaves
  // depth writes off, the depth test at LEQUAL and blending on.
  int Draw(const Environment& env, const eng::Mat4& viewRotation, float time);
  void ContextLost();
  void Release();

 private:
  ShaderProgram dome_, sprite_;
  GLuint domeProgram_ = 0, spriteProgram_ = 0;  // once Ready
  GLuint domeVao_ = 0, domeVbo_ = 0, domeIbo_ = 0;
  GLuint spriteVao_ = 0, spriteVbo_ = 0, spriteIbo_ = 0;
  GLsizei domeIndexCount_ = 0;
  GLsizei spriteIndexCount_ = 0;
  Environment uploaded_;
  bool spritesValid_ = false;
  std::vector<SkySprite> sprites_;
  std::vector<SkySpriteVertex> spriteVertices_;
  std::vector<uint16_t> spriteIndices_;
  GLint uDomeViewRot_ = -1, uZenith_ = -1, uHorizon_ = -1, uSunDir_ = -1, uSunColor_ = -1,
        uSunDisc_ = -1;
  GLint uSpriteViewRot_ = -1, uTime_ = -1;
};

}  // namespace render
