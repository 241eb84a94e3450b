/*
 * Turns a material's loosely typed settings into a Surface, picks the program variant that surface
 * needs, and builds and feeds that program. A material passes through ReadSurface and VariantFor
 * to give an index; MeshProgram::Start compiles the variant from one vertex source and one
 * fragment source switched by defines. Start must come before Ready, and Ready must succeed before
 * SetFrame or SetLight, because the uniform locations they write are looked up there. Those two
 * calls write to whichever program is bound, so the caller binds this one first.
 */
#include "render/scene_shaders.h"

#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "engine/assets.h"
#include "render/gpu.h"

namespace render {

namespace {

// NaN and infinities give the fallback too, so a broken value never reaches Clamp01 or a uniform.
float ReadFloat(const eng::Material& m, const char* name, float fallback) {
  const auto it = m.floats.find(name);  // short keys: no heap for the lookup string
  return it == m.floats.end() || !std::isfinite(it->second) ? fallback : it->second;
}

// The view points at the material's own entry, so replacing or erasing that entry ends it, even
// while the material lives.
std::string_view ReadTexture(const eng::Material& m, const char* name) {
  const auto it = m.textures.find(name);
  return it == m.textures.end() ? std::string_view() : std::string_view(it->second);
}

// The shader adds the instance number and the copy number, so one source serves instanced draws
// and runs of copies: the one not in use is zero. The mask and shift fix 128 records to a row and
// must change together with kInstancesPerRow. Record 130, for example, starts at texel 12 of row
// 1.
const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec3 aShapePosition;  // offsets of the mesh's GPU shape, or zero
layout(location = 4) in vec3 aShapeNormal;
layout(location = 5) in float aCopy;  // the copy's number in a run of copies, or zero
// The frame's object records, six texels each and 128 to a row: the rows of the affine
// model matrix and of the normal matrix; the fourth texel's w is the shape's weight, 0..1.
uniform highp sampler2D uInstances;
uniform int uInstanceBase;
uniform mat4 uViewProj;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
void main() {
  int index = uInstanceBase + gl_InstanceID + int(aCopy);
  ivec2 at = ivec2((index & 127) * 6, index >> 7);
  vec4 iModelX = texelFetch(uInstances, at, 0);
  vec4 iModelY = texelFetch(uInstances, at + ivec2(1, 0), 0);
  vec4 iModelZ = texelFetch(uInstances, at + ivec2(2, 0), 0);
  vec4 iNormalX = texelFetch(uInstances, at + ivec2(3, 0), 0);
  vec3 iNormalY = texelFetch(uInstances, at + ivec2(4, 0), 0).xyz;
  vec3 iNormalZ = texelFetch(uInstances, at + ivec2(5, 0), 0).xyz;
  vec4 local = vec4(aPosition + aShapePosition * iNormalX.w, 1.0);
  vec3 normal = aNormal + aShapeNormal * iNormalX.w;
  vWorldPos = vec3(dot(iModelX, local), dot(iModelY, local), dot(iModelZ, local));
  vNormal = vec3(dot(iNormalX.xyz, normal), dot(iNormalY, normal), dot(iNormalZ, normal));
  vUv = aUv;
  gl_Position = uViewProj * vec4(vWorldPos, 1.0);
}
)";

// One source for every variant; Build puts the variant's defines after the version line.
const char* kMeshFragment = R"(
precision highp float;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
#if TEXTURED
uniform sampler2D uBaseMap;
#endif
#if SHADOW_MAP
uniform sampler2D uShadowMap;
#endif
uniform vec4 uColor;
uniform vec4 uSurface;  // specular, shininess, rim, emission
uniform vec3 uCameraPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, 1 / (end - start), strength
out vec4 fragColor;

void main() {
  vec3 toCamera = uCameraPos - vWorldPos;
  float dist = length(toCamera);
#if TEXTURED
  vec4 base = texture(uBaseMap, vUv) * uColor;
#else
  vec4 base = uColor;
#endif
  vec3 col = base.rgb;
#if LIT
  vec3 V = toCamera / max(dist, 1e-4);
  float len = length(vNormal);
  // A mesh without normals faces the camera rather than going black.
  vec3 N = len > 1e-4 ? vNormal / len : V;
  if (!gl_FrontFacing) N = -N;
#if SHADOW_MAP
  vec3 shade = texture(uShadowMap, vUv).rgb * uColor.rgb;
#else
  vec3 shade = base.rgb;
#endif
  float wrap = dot(N, uLightDir) * 0.5 + 0.5;
  // A soft two-tone step, mixed with the wrapped term so round shapes keep their volume.
  float toon = smoothstep(0.36, 0.64, wrap);
  float light = mix(wrap, toon, 0.6);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, N.y * 0.5 + 0.5);
  col = mix(shade, base.rgb, toon) * (ambient + uLightColor * light * 0.62);
#if GLOSSY
  // Silicone gloss: a broad soft lobe with a brighter core, only on the lit side.
  vec3 H = normalize(uLightDir + V);
  float s = pow(max(dot(N, H), 0.0), uSurface.y);
  float gloss = smoothstep(0.35, 0.8, s) * 0.5 + s * 0.3;
  col += uLightColor * gloss * uSurface.x * toon;
  float fresnel = 1.0 - max(dot(N, V), 0.0);
  float rim = smoothstep(0.5, 1.0, fresnel) * uSurface.z;
  col += mix(uAmbientSky, vec3(1.0), 0.4) * rim * (0.3 + 0.5 * wrap);
#endif
  col = mix(col, base.rgb, uSurface.w);
#endif
  float fog = clamp((dist - uFog.x) * uFog.y, 0.0, 1.0) * uFog.z;
  fragColor = vec4(mix(col, uFogColor, fog), base.a);
}
)";

void Set3(GLint location, const eng::Vec3& v) {
  glUniform3f(location, v.x, v.y, v.z);
}

}  // namespace

Surface ReadSurface(const eng::Material* material) {
  Surface s;
  if (!material) return s;
  const eng::Material& m = *material;
  // The match is exact, case included; whatever is not one of these two names draws lit.
  s.kind = m.shader == "unlit" || m.shader == "skybox" ? ShaderKind::Unlit : ShaderKind::Lit;
  s.color = m.color;
  // The fallbacks are the Surface's own initial values, so the defaults live only in that struct.
  s.specular = eng::Clamp01(ReadFloat(m, "_Specular", s.specular));
  s.smoothness = eng::Clamp01(ReadFloat(m, "_Smoothness", s.smoothness));
  s.rim = eng::Clamp01(ReadFloat(m, "_Rim", s.rim));
  s.emission = eng::Clamp01(ReadFloat(m, "_Emission", s.emission));
  s.skyTint = eng::Clamp01(ReadFloat(m, "_SkyTint", s.skyTint));
  // Not clamped: only exactly 0 turns culling off, and a negative value still culls.
  s.cull = ReadFloat(m, "_Cull", 1.f) != 0.f;
  // Only the material colour decides; alpha in the base map alone leaves the mesh in the opaque
  // pass.
  s.transparent = m.color.a < 1.f;
  s.baseMap = ReadTexture(m, "_BaseMap");
  s.shadowMap = ReadTexture(m, "_ShadowBaseMap");
  return s;
}

int VariantFor(const Surface& s) {
  // A shadow map alone also selects the textured variant, since the lit side then still samples a
  // base map. A lit surface with only a shadow map and the default gloss gets 2 + 4 + 1 = 7.
  const int textured = s.baseMap.empty() && s.shadowMap.empty() ? 0 : kVariantTextured;
  if (s.kind == ShaderKind::Unlit) return kVariantUnlit | textured;
  return textured | (s.shadowMap.empty() ? 0 : kVariantShadowMap) |
         (s.specular > 0.f || s.rim > 0.f ? kVariantGlossy : 0);
}

// Accepts 0 to 3, 6, 7, 8 and 10. A shadow map without the textured bit (4, 5) is refused, as is
// an unlit index with gloss or a shadow map.
bool IsVariant(int v) {
  if (v < 0 || v >= kProgramVariants) return false;
  if (v & kVariantUnlit) return (v & (kVariantGlossy | kVariantShadowMap)) == 0;
  return !(v & kVariantShadowMap) || (v & kVariantTextured);
}

bool MeshProgram::Start(int variant, std::string& error) {
  if (!IsVariant(variant)) {
    error = "mesh program: no variant " + std::to_string(variant);
    return false;
  }
  const auto define = [&](const char* name, bool on) {
    return std::string("#define ") + name + (on ? " 1\n" : " 0\n");
  };
  // GLSL wants the version line first, so the fragment text starts without one. Every switch is
  // defined as 0 or 1 because GLSL ES rejects an undefined name in an #if.
  const std::string fragment = "#version 300 es\n" + define("LIT", !(variant & kVariantUnlit)) +
                               define("TEXTURED", variant & kVariantTextured) +
                               define("SHADOW_MAP", variant & kVariantShadowMap) +
                               define("GLOSSY", variant & kVariantGlossy) + kMeshFragment;
  id = 0;
  program.Start("mesh variant " + std::to_string(variant), kMeshVertex, fragment.c_str());
  return true;
}

// A nonzero id marks the lookups as done, making repeat calls cheap. After a failed build it stays
// 0, and the next call asks the program again.
bool MeshProgram::Ready() {
  if (id) return true;
  if (!program.Finish()) return false;
  id = program.id();
  viewProj = Uniform(id, "uViewProj");
  color = Uniform(id, "uColor");
  surface = Uniform(id, "uSurface");
  cameraPosition = Uniform(id, "uCameraPos");
  lightDirection = Uniform(id, "uLightDir");
  lightColor = Uniform(id, "uLightColor");
  ambientSky = Uniform(id, "uAmbientSky");
  ambientGround = Uniform(id, "uAmbientGround");
  fogColor = Uniform(id, "uFogColor");
  fog = Uniform(id, "uFog");
  baseMap = Uniform(id, "uBaseMap");
  shadowMap = Uniform(id, "uShadowMap");
  instanceBase = Uniform(id, "uInstanceBase");
  // glUniform1i writes to the bound program, so it is bound here and stays bound on return.
  // Sampler units are kept by the program, so setting them once is enough. A sampler the variant
  // lacks has location -1, which GL ignores.
  glUseProgram(id);
  glUniform1i(baseMap, 0);
  glUniform1i(shadowMap, 1);
  glUniform1i(Uniform(id, "uInstances"), kInstanceTextureUnit);
  return true;
}

void MeshProgram::SetFrame(const eng::Mat4& viewProjection, const Lighting& l) const {
  glUniformMatrix4fv(viewProj, 1, GL_FALSE, glm::value_ptr(viewProjection));
  Set3(cameraPosition, l.cameraPosition);
  SetLight(l);
  Set3(fogColor, l.fogColor);
  // The shader multiplies by the inverse range: fog from 35 to 140 gives 1/105, so a point 87.5
  // away gets half the strength. An empty or reversed range sends 0, which means no fog at any
  // distance.
  const float range = l.fogEnd - l.fogStart;
  glUniform3f(fog, l.fogStart, range > 0.f ? 1.f / range : 0.f, l.fogStrength);
}

void MeshProgram::SetLight(const Lighting& l) const {
  Set3(lightDirection, l.lightDirection);
  Set3(lightColor, l.lightColor);
  Set3(ambientSky, l.ambientSky);
  Set3(ambientGround, l.ambientGround);
}

// Clearing the id makes Ready look every location up again after the next Start, as locations
// belong to one linked program.
void MeshProgram::Forget() {
  program.Forget();
  id = 0;
}

void MeshProgram::Release() {
  program.Release();
  id = 0;
}

}  // namespace render
