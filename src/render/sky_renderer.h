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
// Textures are not used: the gradient, stars and clouds are made in the shader, so a sky
// costs no download. No sky material gives a plain day.
#pragma once

#include <string>

#include "engine/math.h"
#include "render/gl.h"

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
};

// Reads a sky material by the convention above; null gives the plain day. Out-of-range
// values are clamped (a fog end before its start is moved just past it).
Environment ReadEnvironment(const eng::Material* sky);

// The view a sky is drawn for: the camera's world axes and the half-extents of its view at
// depth 1 (tan of half the field of view, times the aspect for the width).
struct SkyView {
  eng::Vec3 right{1.f, 0.f, 0.f};
  eng::Vec3 up{0.f, 1.f, 0.f};
  eng::Vec3 forward{0.f, 0.f, 1.f};
  float tanHalfWidth = 1.f;
  float tanHalfHeight = 1.f;
};

// Draws the sky as one full-screen triangle at the far plane, behind whatever is already
// in the depth buffer (so it is drawn after the opaque meshes and shades only the pixels
// left uncovered).
class SkyRenderer {
 public:
  // False with `error` set when the shader does not build.
  bool Init(std::string& error);
  // One draw call. Leaves depth writes off and the depth test at LEQUAL.
  void Draw(const Environment& env, const SkyView& view, float time);
  void ContextLost();
  void Release();

 private:
  GLuint program_ = 0;
  GLuint vao_ = 0;
  GLint uRight_ = -1, uUp_ = -1, uForward_ = -1, uZenith_ = -1, uHorizon_ = -1, uSunDir_ = -1,
        uSunColor_ = -1, uParams_ = -1;
};

}  // namespace render
