#include "render/sky_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/assets.h"
#include "render/gpu.h"

namespace render {

namespace {

float ReadFloat(const eng::Material& m, const char* name, float fallback) {
  const auto it = m.floats.find(name);  // short keys: no heap for the lookup string
  return it == m.floats.end() || !std::isfinite(it->second) ? fallback : it->second;
}

eng::Vec3 ReadRgb(const eng::Material& m, const char* r, const char* g, const char* b,
                  eng::Vec3 fallback) {
  return glm::clamp(eng::Vec3(ReadFloat(m, r, fallback.x), ReadFloat(m, g, fallback.y),
                              ReadFloat(m, b, fallback.z)),
                    eng::Vec3(0.f), eng::Vec3(1.f));
}

eng::Vec3 SunDirection(float azimuthDegrees, float elevationDegrees) {
  const float az = glm::radians(azimuthDegrees);
  const float el = glm::radians(eng::Clamp(elevationDegrees, -90.f, 90.f));
  return {std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
}

const char* kSkyVertex = R"(#version 300 es
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
out vec3 vDir;
void main() {
  // One triangle covering the screen: (-1,-1), (3,-1), (-1,3).
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  // Linear in screen space, so interpolating it gives the exact view ray.
  vDir = uForward + p.x * uRight + p.y * uUp;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec3 vDir;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec4 uParams;  // sun disc, stars, clouds, time
out vec4 fragColor;

float Hash2(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Hash3(vec3 p) { return fract(sin(dot(p, vec3(127.1, 311.7, 74.7))) * 43758.5453); }
float Noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  float a = Hash2(i), b = Hash2(i + vec2(1.0, 0.0));
  float c = Hash2(i + vec2(0.0, 1.0)), d = Hash2(i + vec2(1.0, 1.0));
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

void main() {
  vec3 d = normalize(vDir);
  float y = d.y;
  // The light band hugs the horizon and the zenith colour takes over quickly above it.
  vec3 col = mix(uHorizon, uZenith, pow(clamp(y, 0.0, 1.0), 0.45));
  if (y < 0.0) col = mix(uHorizon, uHorizon * 0.86, smoothstep(0.0, -0.3, y));

  float s = max(dot(d, uSunDir), 0.0);
  col += uSunColor * uParams.x * (0.3 * pow(s, 8.0) + 0.25 * pow(s, 64.0) +
                                  smoothstep(0.9986, 0.9992, s));

  if (uParams.y > 0.0 && y > 0.0) {
    vec3 q = d * 150.0;
    vec3 cell = floor(q);
    float h = Hash3(cell);
    float star = step(1.0 - 0.06 * uParams.y, h);
    float twinkle = 0.65 + 0.35 * sin(uParams.w * 1.7 + h * 90.0);
    float dotShape = smoothstep(0.45, 0.05, length(fract(q) - 0.5));
    col += vec3(star * dotShape * twinkle * smoothstep(0.02, 0.3, y));
  }

  if (uParams.z > 0.0 && y > 0.0) {
    vec2 p = d.xz / (y + 0.15) * 1.3 + vec2(uParams.w * 0.012, 0.0);
    float n = Noise(p) * 0.55 + Noise(p * 2.3 + 7.1) * 0.3 + Noise(p * 5.3 + 3.7) * 0.15;
    float cover = smoothstep(1.05 - uParams.z, 1.35 - uParams.z, n) * smoothstep(0.0, 0.25, y);
    vec3 cloud = mix(uHorizon, vec3(1.0), 0.55) * (0.82 + 0.18 * n) + uSunColor * 0.06;
    col = mix(col, cloud, cover * 0.92);
  }

  // Half a step of noise hides the banding of a smooth gradient in 8 bits.
  col += (Hash2(gl_FragCoord.xy) - 0.5) / 255.0;
  fragColor = vec4(col, 1.0);
}
)";

}  // namespace

Environment ReadEnvironment(const eng::Material* sky) {
  Environment env;
  const float defaultElevation = 50.f;
  const float defaultAzimuth = 215.f;
  if (!sky) {
    env.sunDirection = SunDirection(defaultAzimuth, defaultElevation);
    return env;
  }
  const eng::Material& m = *sky;
  env.zenith =
      glm::clamp(eng::Vec3(m.color.r, m.color.g, m.color.b), eng::Vec3(0.f), eng::Vec3(1.f));
  env.horizon =
      ReadRgb(m, "_HorizonR", "_HorizonG", "_HorizonB", glm::mix(env.zenith, eng::Vec3(1.f), 0.5f));
  env.sunDirection = SunDirection(ReadFloat(m, "_SunAzimuth", defaultAzimuth),
                                  ReadFloat(m, "_SunElevation", defaultElevation));
  const float intensity = eng::Clamp(ReadFloat(m, "_SunIntensity", 1.f), 0.f, 4.f);
  env.sunColor = ReadRgb(m, "_SunR", "_SunG", "_SunB", env.sunColor) * intensity;
  env.sunDisc = eng::Clamp01(ReadFloat(m, "_SunDisc", env.sunDisc));
  env.ambient = eng::Clamp01(ReadFloat(m, "_Ambient", env.ambient));
  env.stars = eng::Clamp01(ReadFloat(m, "_Stars", env.stars));
  env.clouds = eng::Clamp01(ReadFloat(m, "_Clouds", env.clouds));
  env.fogStart = std::max(0.f, ReadFloat(m, "_FogStart", env.fogStart));
  env.fogEnd = std::max(env.fogStart + 0.01f, ReadFloat(m, "_FogEnd", env.fogEnd));
  env.fogStrength = eng::Clamp01(ReadFloat(m, "_FogStrength", env.fogStrength));
  return env;
}

bool SkyRenderer::Init(std::string& error) {
  program_ = CompileProgram("sky", kSkyVertex, kSkyFragment, error);
  if (!program_) return false;
  uRight_ = Uniform(program_, "uRight");
  uUp_ = Uniform(program_, "uUp");
  uForward_ = Uniform(program_, "uForward");
  uZenith_ = Uniform(program_, "uZenith");
  uHorizon_ = Uniform(program_, "uHorizon");
  uSunDir_ = Uniform(program_, "uSunDir");
  uSunColor_ = Uniform(program_, "uSunColor");
  uParams_ = Uniform(program_, "uParams");
  // The triangle comes from gl_VertexID alone; the array object only keeps WebGL2 content.
  glGenVertexArrays(1, &vao_);
  return true;
}

void SkyRenderer::Draw(const Environment& env, const SkyView& view, float time) {
  if (!program_) return;
  glUseProgram(program_);
  const eng::Vec3 right = view.right * view.tanHalfWidth;
  const eng::Vec3 up = view.up * view.tanHalfHeight;
  glUniform3f(uRight_, right.x, right.y, right.z);
  glUniform3f(uUp_, up.x, up.y, up.z);
  glUniform3f(uForward_, view.forward.x, view.forward.y, view.forward.z);
  glUniform3f(uZenith_, env.zenith.x, env.zenith.y, env.zenith.z);
  glUniform3f(uHorizon_, env.horizon.x, env.horizon.y, env.horizon.z);
  glUniform3f(uSunDir_, env.sunDirection.x, env.sunDirection.y, env.sunDirection.z);
  glUniform3f(uSunColor_, env.sunColor.x, env.sunColor.y, env.sunColor.z);
  // Wrapped so the float keeps its precision in a long session.
  glUniform4f(uParams_, env.sunDisc, env.stars, env.clouds, std::fmod(time, 3600.f));
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void SkyRenderer::ContextLost() {
  program_ = 0;
  vao_ = 0;
}

void SkyRenderer::Release() {
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  ContextLost();
}

}  // namespace render
