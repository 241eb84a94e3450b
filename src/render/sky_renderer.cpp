/*
 * Turns a sky material into an Environment, expands that into soft sprites, and draws both with
 * OpenGL ES. ReadEnvironment fills in and clamps each setting; BuildSkySprites places stars, sun
 * and clouds from a fixed random sequence; BuildSkySpriteQuads flattens them into one vertex and
 * index list. SkyRenderer::Init must run first with a current context, as it starts the shaders
 * and makes the buffers. Draw then waits for the programs through Ready, paints the dome, and
 * rebuilds the sprite buffers only when the Environment differs from the one last uploaded. After
 * ContextLost or Release, Init has to run again before the next Draw.
 */
#include "render/sky_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <glm/gtc/type_ptr.hpp>

#include "engine/assets.h"
#include "render/gpu.h"

namespace render {

namespace {

// NaN and infinity count as missing, because the clamps applied by the callers would not reliably
// remove a NaN.
float ReadFloat(const eng::Material& m, const char* name, float fallback) {
  const auto it = m.floats.find(name);  // short keys: no heap for the lookup string
  return it == m.floats.end() || !std::isfinite(it->second) ? fallback : it->second;
}

// Each channel falls back on its own, so a material that sets only the red key keeps green and
// blue from the fallback.
eng::Vec3 ReadRgb(const eng::Material& m, const char* r, const char* g, const char* b,
                  eng::Vec3 fallback) {
  return glm::clamp(eng::Vec3(ReadFloat(m, r, fallback.x), ReadFloat(m, g, fallback.y),
                              ReadFloat(m, b, fallback.z)),
                    eng::Vec3(0.f), eng::Vec3(1.f));
}

// Azimuth 0 points along +z and 90 along +x. The default 215 and 50 give about (-0.37, 0.77,
// -0.53). Elevation is clamped because past 90 degrees the cosine turns negative and the direction
// would flip to the other side.
eng::Vec3 SunDirection(float azimuthDegrees, float elevationDegrees) {
  const float az = glm::radians(azimuthDegrees);
  const float el = glm::radians(eng::Clamp(elevationDegrees, -90.f, 90.f));
  return {std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
}

// Elevations of the dome's rings in degrees: close together near the horizon, where the
// per-vertex gradient changes fastest.
constexpr float kRingElevations[] = {-90, -40, -15, -5, -1.5f, 0,  1.5f, 4,
                                     8,   14,  22,  32, 45,    60, 75,   90};
// With the 16 rings above this makes 512 vertices and 15 * 32 * 6 = 2880 indices, well within
// 16-bit indices.
constexpr int kDomeSegments = 32;

constexpr int kMaxStars = 420;
constexpr int kMaxCloudBanks = 40;

// Colours are worked out per dome vertex and interpolated. The square root makes the zenith colour
// arrive early: at y = 0.25, about 14 degrees up, the mix is already half way. The dot product is
// cut at zero because its even powers would otherwise light the side opposite the sun too. Both
// glow terms scale with uSunDisc, so 0 removes them.
const char* kDomeVertex = R"(#version 300 es
layout(location = 0) in vec3 aDir;
uniform mat4 uViewRot;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunDisc;
out vec3 vColor;
void main() {
  float y = aDir.y;
  // The light band hugs the horizon; the zenith colour takes over quickly above it.
  vec3 col = y >= 0.0 ? mix(uHorizon, uZenith, sqrt(y))
                      : mix(uHorizon, uHorizon * 0.86, smoothstep(0.0, -0.3, y));
  float s = max(dot(aDir, uSunDir), 0.0);
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
  // A broad glow round the sun, and a warm wash along the horizon on its side.
  col += uSunColor * uSunDisc * (0.28 * s8 + 0.1 * s2 * (1.0 - abs(y)));
  vColor = col;
  gl_Position = (uViewRot * vec4(aDir, 1.0)).xyww;  // depth 1: behind everything
}
)";

const char* kDomeFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Turns the sprite's direction about the vertical by drift times time, then spreads the quad over
// the plane touching the unit sphere there, with side and up as its axes. Near straight up or down
// the cross product shrinks to nothing and cannot be normalized, so a fixed side axis replaces it.
// The packed third input carries softness, drift and shading in x, y and z.
const char* kSpriteVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aDirRadius;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aSoftDriftShading;
uniform mat4 uViewRot;
uniform float uTime;
out vec2 vUv;
out vec4 vColor;
out vec2 vSoftShading;
void main() {
  float a = uTime * aSoftDriftShading.y;
  float c = cos(a), s = sin(a);
  vec3 d = aDirRadius.xyz;
  d = vec3(c * d.x + s * d.z, d.y, c * d.z - s * d.x);
  vec3 side = abs(d.y) > 0.999 ? vec3(1.0, 0.0, 0.0) : normalize(cross(vec3(0.0, 1.0, 0.0), d));
  vec3 up = cross(d, side);
  vec3 p = d + (side * aCorner.x + up * aCorner.y) * aDirRadius.w;
  vUv = aCorner;
  vColor = aColor;
  vSoftShading = aSoftDriftShading.xz;
  gl_Position = (uViewRot * vec4(p, 1.0)).xyww;
}
)";

// Alpha is full out to 1 - softness and fades to zero at the rim: softness 0.3 keeps the inner 70
// percent solid. Softness must stay above zero, since smoothstep needs two different edges.
// Shading is complete below -0.7 of the quad's height and gone above 0.3, so a puff with shading
// 0.14 has its base at 0.86 of its colour.
const char* kSpriteFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec2 vSoftShading;
out vec4 fragColor;
void main() {
  float alpha = vColor.a * (1.0 - smoothstep(1.0 - vSoftShading.x, 1.0, length(vUv)));
  if (alpha < 0.003) discard;
  float shade = 1.0 - vSoftShading.y * (1.0 - smoothstep(-0.7, 0.3, vUv.y));
  fragColor = vec4(vColor.rgb * shade, alpha);
}
)";

// A fixed sequence, so a sky looks the same on every run and every device.
class Lcg {
 public:
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, and divides by 2^24, so the result is
    // at least 0 and below 1.
    return static_cast<float>(state_ >> 8) / 16777216.f;
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t state_ = 0x2545F491u;
};

eng::Vec3 Direction(float azimuthRadians, float elevationRadians) {
  return {std::sin(azimuthRadians) * std::cos(elevationRadians), std::sin(elevationRadians),
          std::cos(azimuthRadians) * std::cos(elevationRadians)};
}

// Clamps the colour because sun and cloud tints can exceed 1 once intensity is applied; alpha
// passes through as given.
eng::Color Rgba(eng::Vec3 rgb, float a) {
  const eng::Vec3 c = glm::clamp(rgb, eng::Vec3(0.f), eng::Vec3(1.f));
  return {c.x, c.y, c.z, a};
}

}  // namespace

Environment ReadEnvironment(const eng::Material* sky) {
  Environment env;
  const float defaultElevation = 50.f;
  const float defaultAzimuth = 215.f;
  // The struct's own sun direction is straight up, so even without a material the default angles
  // have to be turned into a direction here.
  if (!sky) {
    env.sunDirection = SunDirection(defaultAzimuth, defaultElevation);
    return env;
  }
  const eng::Material& m = *sky;
  env.zenith =
      glm::clamp(eng::Vec3(m.color.r, m.color.g, m.color.b), eng::Vec3(0.f), eng::Vec3(1.f));
  // The fallback depends on the zenith, so the zenith must be read first. A zenith of (0.2, 0.4,
  // 0.8) gives a horizon of (0.6, 0.7, 0.9).
  env.horizon =
      ReadRgb(m, "_HorizonR", "_HorizonG", "_HorizonB", glm::mix(env.zenith, eng::Vec3(1.f), 0.5f));
  env.sunDirection = SunDirection(ReadFloat(m, "_SunAzimuth", defaultAzimuth),
                                  ReadFloat(m, "_SunElevation", defaultElevation));
  const float intensity = eng::Clamp(ReadFloat(m, "_SunIntensity", 1.f), 0.f, 4.f);
  // Intensity is applied after the colour is clamped, so sunColor may go up to 4 per channel; code
  // that needs 0..1 has to clamp it again.
  env.sunColor = ReadRgb(m, "_SunR", "_SunG", "_SunB", env.sunColor) * intensity;
  env.sunDisc = eng::Clamp01(ReadFloat(m, "_SunDisc", env.sunDisc));
  env.ambient = eng::Clamp01(ReadFloat(m, "_Ambient", env.ambient));
  env.stars = eng::Clamp01(ReadFloat(m, "_Stars", env.stars));
  env.clouds = eng::Clamp01(ReadFloat(m, "_Clouds", env.clouds));
  env.fogStart = std::max(0.f, ReadFloat(m, "_FogStart", env.fogStart));
  // Keeps a gap between start and end. With a start of 200 and no end given, the default 140 would
  // lie before it, so the end becomes 200.01.
  env.fogEnd = std::max(env.fogStart + 0.01f, ReadFloat(m, "_FogEnd", env.fogEnd));
  env.fogStrength = eng::Clamp01(ReadFloat(m, "_FogStrength", env.fogStrength));
  return env;
}

void BuildSkySprites(const Environment& env, std::vector<SkySprite>& out) {
  out.clear();
  Lcg rng;
  const float twoPi = 6.2831853f;

  // Stars: always drawn from the same sequence, so more "_Stars" only adds to the field.
  const int stars = static_cast<int>(std::round(env.stars * kMaxStars));
  // Runs through all 420 candidates whatever the density; at 0.5 the first 210 are kept.
  for (int i = 0; i < kMaxStars; ++i) {
    const float az = rng.Range(0.f, twoPi);
    // Even over the upper dome, but none in the haze right at the horizon.
    const float el = std::asin(rng.Range(0.12f, 1.f));
    const float size = rng.Range(0.0018f, 0.0042f);
    const float brightness = rng.Range(0.45f, 1.f);
    // Skipping only after the four draws keeps the sequence in step: the clouds below start 1680
    // numbers in, whatever the star density, so changing "_Stars" does not move them.
    if (i >= stars) continue;
    out.push_back({Direction(az, el), size, eng::Color{1.f, 1.f, 0.95f, brightness}, 0.6f, 0.f});
  }

  // The limit -0.05 is about 3 degrees under the horizon, so a sun that is just setting still
  // shows its upper glow.
  if (env.sunDisc > 0.f && env.sunDirection.y > -0.05f) {
    const eng::Vec3 glow = env.sunColor;
    out.push_back({env.sunDirection, 0.55f, Rgba(glow, 0.3f * env.sunDisc), 1.f, 0.f});
    // The disc comes after the wide glow so that it blends on top of it; mixing 60 percent towards
    // white makes it look hotter than its surroundings.
    out.push_back({env.sunDirection, 0.05f,
                   Rgba(glm::mix(env.sunColor, eng::Vec3(1.f), 0.6f), env.sunDisc), 0.2f, 0.f});
  }

  // Clouds: banks of round puffs with flat-ish bottoms, shaded darker below. One sprite
  // per puff: on a software rasteriser the clouds' blended area is most of the sky's cost.
  const int banks = static_cast<int>(std::round(env.clouds * kMaxCloudBanks));
  const eng::Vec3 lit = glm::mix(env.horizon, eng::Vec3(1.f), 0.7f) + env.sunColor * 0.04f;
  const float drift = 0.004f;
  for (int b = 0; b < banks; ++b) {
    // Each bank gets its own slice of the circle and starts within the first 80 percent of it, so
    // two banks never share an azimuth. With 8 banks the slices are 45 degrees and the shift stays
    // under 36. The slices depend on the count, so changing "_Clouds" moves the banks.
    const float az = twoPi * (static_cast<float>(b) + rng.Range(0.f, 0.8f)) / banks;
    const float el = glm::radians(rng.Range(2.f, 15.f));
    const eng::Vec3 centre = Direction(az, el);
    // The elevation of 2 to 15 degrees keeps centre away from the vertical, where this cross
    // product would have no length to normalize.
    const eng::Vec3 side = glm::normalize(glm::cross(eng::Vec3(0, 1, 0), centre));
    const eng::Vec3 up = glm::cross(centre, side);
    const float width = rng.Range(0.07f, 0.17f);
    // Gives 4, 5 or 6 puffs. There must be at least two, because the spacing below divides by
    // puffs - 1.
    const int puffs = 4 + static_cast<int>(rng.Range(0.f, 2.99f));
    for (int p = 0; p < puffs; ++p) {
      const float t = static_cast<float>(p) / (puffs - 1) * 2.f - 1.f;
      // t runs from -1 to 1 across the bank, so the middle puff is largest: five puffs have size
      // factors 0.25, 0.475, 0.55, 0.475 and 0.25 before the random variation.
      const float r = width * (0.55f - 0.3f * t * t) * rng.Range(0.8f, 1.1f);
      // Raising each puff by 0.45 of its radius evens out the undersides. For factors 0.55 and
      // 0.25 the bottoms lie 0.30 and 0.14 widths below the centre line instead of 0.55 and 0.25.
      const eng::Vec3 at = glm::normalize(centre + side * (t * width) + up * (r * 0.45f));
      out.push_back({at, r, Rgba(lit, 0.96f), 0.3f, drift, 0.14f});
    }
  }
}

void BuildSkySpriteQuads(const std::vector<SkySprite>& sprites,
                         std::vector<SkySpriteVertex>& vertices, std::vector<uint16_t>& indices) {
  // The cap keeps vertex numbers within uint16_t. BuildSkySprites stays far below it, with at most
  // 420 stars, 2 sun sprites and 40 * 6 puffs, 662 in all.
  constexpr size_t kMaxQuads = 65536 / 4;
  const size_t quads = std::min(sprites.size(), kMaxQuads);
  vertices.clear();
  indices.clear();
  vertices.reserve(quads * 4);
  indices.reserve(quads * 6);
  constexpr float kCorners[4][2] = {{-1.f, -1.f}, {1.f, -1.f}, {-1.f, 1.f}, {1.f, 1.f}};
  for (size_t q = 0; q < quads; ++q) {
    const auto first = static_cast<uint16_t>(q * 4);
    for (const auto& c : kCorners) vertices.push_back({{c[0], c[1]}, sprites[q]});
    // Both triangles wind the same way and share the diagonal between corners 1 and 2. The second
    // sprite, for example, gets 4, 5, 6 and 6, 5, 7.
    const uint16_t quad[] = {first,
                             static_cast<uint16_t>(first + 1),
                             static_cast<uint16_t>(first + 2),
                             static_cast<uint16_t>(first + 2),
                             static_cast<uint16_t>(first + 1),
                             static_cast<uint16_t>(first + 3)};
    indices.insert(indices.end(), std::begin(quad), std::end(quad));
  }
}

void SkyRenderer::Init() {
  dome_.Start("sky dome", kDomeVertex, kDomeFragment);
  sprite_.Start("sky sprites", kSpriteVertex, kSpriteFragment);
  // Ready takes a non-zero dome program as done, so the ids are cleared to make it finish the new
  // programs and look up their uniforms again.
  domeProgram_ = spriteProgram_ = 0;

  // The dome: rings of directions, joined into quads between neighbouring rings.
  std::vector<eng::Vec3> directions;
  std::vector<uint16_t> indices;
  const int rings = static_cast<int>(std::size(kRingElevations));
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < kDomeSegments; ++s) {
      directions.push_back(
          Direction(6.2831853f * s / kDomeSegments, glm::radians(kRingElevations[r])));
    }
  }
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < kDomeSegments; ++s) {
      const auto at = [&](int ring, int seg) {
        // The remainder joins the last segment to the first: segment 32 of a ring is its vertex 0,
        // so no seam vertices are needed.
        return static_cast<uint16_t>(ring * kDomeSegments + seg % kDomeSegments);
      };
      const uint16_t quad[] = {at(r, s), at(r + 1, s),     at(r + 1, s + 1),
                               at(r, s), at(r + 1, s + 1), at(r, s + 1)};
      indices.insert(indices.end(), std::begin(quad), std::end(quad));
    }
  }
  domeIndexCount_ = static_cast<GLsizei>(indices.size());
  glGenVertexArrays(1, &domeVao_);
  glGenBuffers(1, &domeVbo_);
  glGenBuffers(1, &domeIbo_);
  glBindVertexArray(domeVao_);
  glBindBuffer(GL_ARRAY_BUFFER, domeVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(directions.size() * sizeof(eng::Vec3)),
               directions.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  // The index buffer binding is stored in the bound vertex array, so this has to come after
  // glBindVertexArray; Draw then binds only the array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, domeIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
               GL_STATIC_DRAW);

  glGenVertexArrays(1, &spriteVao_);
  glGenBuffers(1, &spriteVbo_);
  glGenBuffers(1, &spriteIbo_);
  glBindVertexArray(spriteVao_);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteIbo_);
  const GLsizei stride = sizeof(SkySpriteVertex);
  const auto field = [](size_t offset) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
  };
  // The sprite is nested in the vertex, so its fields are found at its own offset plus theirs.
  const size_t sprite = offsetof(SkySpriteVertex, sprite);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, field(offsetof(SkySpriteVertex, corner)));
  glEnableVertexAttribArray(1);
  // Four floats are read from direction on, so radius must directly follow it in SkySprite. In the
  // same way attribute 3 reads softness, drift and shading as three neighbours; reordering those
  // fields breaks the shader's input.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                        field(sprite + offsetof(SkySprite, direction)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        field(sprite + offsetof(SkySprite, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride,
                        field(sprite + offsetof(SkySprite, softness)));
  glBindVertexArray(0);
  // The new sprite buffers hold no data yet, so the next Draw must fill them even if the
  // environment is unchanged.
  spritesValid_ = false;
}

bool SkyRenderer::Ready() {
  if (domeProgram_) return true;
  // The dome's result is kept instead of returning early, so the sprite program is finished as
  // well even when the dome fails. The ids are set only when both succeed, which makes
  // domeProgram_ stand for the pair.
  const bool dome = dome_.Finish();
  if (!sprite_.Finish() || !dome) return false;
  domeProgram_ = dome_.id();
  spriteProgram_ = sprite_.id();
  uDomeViewRot_ = Uniform(domeProgram_, "uViewRot");
  uZenith_ = Uniform(domeProgram_, "uZenith");
  uHorizon_ = Uniform(domeProgram_, "uHorizon");
  uSunDir_ = Uniform(domeProgram_, "uSunDir");
  uSunColor_ = Uniform(domeProgram_, "uSunColor");
  uSunDisc_ = Uniform(domeProgram_, "uSunDisc");
  uSpriteViewRot_ = Uniform(spriteProgram_, "uViewRot");
  uTime_ = Uniform(spriteProgram_, "uTime");
  return true;
}

// Ready may wait for the driver, so it is called here only when both programs report that they are
// completed or linked.
void SkyRenderer::Poll() {
  if ((dome_.Completed() || dome_.linked()) && (sprite_.Completed() || sprite_.linked())) Ready();
}

const std::string* SkyRenderer::Error() const {
  if (dome_.failed()) return &dome_.error();
  return sprite_.failed() ? &sprite_.error() : nullptr;
}

int SkyRenderer::Draw(const Environment& env, const eng::Mat4& viewRotation, float time) {
  if (!Ready()) return 0;
  glDepthMask(GL_FALSE);
  // The shaders put the sky at depth 1, the usual cleared value, so a strict less-than test would
  // reject it everywhere.
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glUseProgram(domeProgram_);
  glUniformMatrix4fv(uDomeViewRot_, 1, GL_FALSE, glm::value_ptr(viewRotation));
  glUniform3f(uZenith_, env.zenith.x, env.zenith.y, env.zenith.z);
  glUniform3f(uHorizon_, env.horizon.x, env.horizon.y, env.horizon.z);
  glUniform3f(uSunDir_, env.sunDirection.x, env.sunDirection.y, env.sunDirection.z);
  glUniform3f(uSunColor_, env.sunColor.x, env.sunColor.y, env.sunColor.z);
  glUniform1f(uSunDisc_, env.sunDisc);
  glBindVertexArray(domeVao_);
  glDrawElements(GL_TRIANGLES, domeIndexCount_, GL_UNSIGNED_SHORT, nullptr);

  // The whole Environment is compared, so a change of fog alone also rebuilds the sprites.
  if (!spritesValid_ || !(uploaded_ == env)) {
    // Only when the sky changes (a level start), never in a steady frame.
    BuildSkySprites(env, sprites_);
    BuildSkySpriteQuads(sprites_, spriteVertices_, spriteIndices_);
    // Must be bound before the index upload below, which goes to the index buffer of whichever
    // vertex array is current.
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(spriteVertices_.size() * sizeof(SkySpriteVertex)),
                 spriteVertices_.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(spriteIndices_.size() * 2),
                 spriteIndices_.data(), GL_STATIC_DRAW);
    spriteIndexCount_ = static_cast<GLsizei>(spriteIndices_.size());
    uploaded_ = env;
    spritesValid_ = true;
  }
  int draws = 1;
  // Outside the test for sprites, so blending is left on even when there are none.
  glEnable(GL_BLEND);
  if (spriteIndexCount_ > 0) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(spriteProgram_);
    glUniformMatrix4fv(uSpriteViewRot_, 1, GL_FALSE, glm::value_ptr(viewRotation));
    // Wrapped so the float keeps its precision in a long session.
    glUniform1f(uTime_, std::fmod(time, 1800.f));
    glBindVertexArray(spriteVao_);
    glDrawElements(GL_TRIANGLES, spriteIndexCount_, GL_UNSIGNED_SHORT, nullptr);
    ++draws;
  }
  glBindVertexArray(0);
  return draws;
}

// The GL names died with the context, so they are only zeroed, not deleted. Clearing spritesValid_
// makes the first Draw after a new Init upload the sprites again.
void SkyRenderer::ContextLost() {
  dome_.Forget();
  sprite_.Forget();
  domeProgram_ = spriteProgram_ = 0;
  domeVao_ = domeVbo_ = domeIbo_ = 0;
  spriteVao_ = spriteVbo_ = spriteIbo_ = 0;
  spriteIndexCount_ = 0;
  spritesValid_ = false;
}

void SkyRenderer::Release() {
  dome_.Release();
  sprite_.Release();
  const GLuint arrays[] = {domeVao_, spriteVao_};
  const GLuint buffers[] = {domeVbo_, domeIbo_, spriteVbo_, spriteIbo_};
  for (GLuint a : arrays) {
    if (a) glDeleteVertexArrays(1, &a);
  }
  for (GLuint b : buffers) {
    if (b) glDeleteBuffers(1, &b);
  }
  // Zeroes the ids just deleted, so a second call does not delete names that GL may have handed
  // out again.
  ContextLost();
}

}  // namespace render
