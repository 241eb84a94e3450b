// Readability on every shipped sky, worked out from what the renderer is given: the HUD's
// level and coin pills (a light ring under a dark body, in the main scene) laid over the
// colours a sky can show behind them, and the hands' lit colour from the lit shader's
// diffuse term under each sky's light. scripts/readability.py measures the same on the
// rendered frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/scene_loader.h"
#include "render/scene_renderer.h"
#include "render/sky_renderer.h"

namespace {

using eng::Vec3;
using nlohmann::json;

double Linear(float c) {
  return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(Vec3 c) {
  c = glm::clamp(c, Vec3(0.f), Vec3(1.f));
  return 0.2126 * Linear(c.x) + 0.7152 * Linear(c.y) + 0.0722 * Linear(c.z);
}
// WCAG contrast ratio, 1 to 21.
double Contrast(Vec3 a, Vec3 b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
Vec3 Over(const eng::Color& top, Vec3 below) {
  return Vec3(top.r, top.g, top.b) * top.a + below * (1.f - top.a);
}
// HSL hue in degrees and lightness, 0..1.
void HueAndLightness(Vec3 c, float& hue, float& lightness) {
  const float hi = std::max({c.x, c.y, c.z}), lo = std::min({c.x, c.y, c.z});
  lightness = (hi + lo) * 0.5f;
  const float d = hi - lo;
  if (d <= 0.f) {
    hue = 0.f;
  } else if (hi == c.x) {
    hue = 60.f * std::fmod((c.y - c.z) / d + 6.f, 6.f);
  } else if (hi == c.y) {
    hue = 60.f * ((c.z - c.x) / d + 2.f);
  } else {
    hue = 60.f * ((c.x - c.y) / d + 4.f);
  }
}

const json* Child(const json& parent, const std::string& name) {
  if (!parent.contains("children")) return nullptr;
  for (const json& c : parent["children"]) {
    if (c.value("name", "") == name) return &c;
  }
  return nullptr;
}
// The colour of the object's component `type` (white when the file leaves it out).
eng::Color ColorOf(const json* object, const char* type) {
  eng::Color out;
  if (!object) return out;
  for (const json& c : (*object)["components"]) {
    if (c.value("type", "") != type || !c.contains("fields")) continue;
    const json& f = c["fields"];
    if (f.contains("color")) {
      const json& v = f["color"];
      out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    }
  }
  return out;
}

json ReadJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str(), nullptr, false);
}

struct Pill {
  const char* ring;
  const char* body;
  const char* text;  // object with the Text, "" for the body's own
};

class Readability : public ::testing::Test {
 protected:
  Readability() : assets(eng::AssetDatabase::DefaultRoot()) {
    for (const auto& entry : std::filesystem::directory_iterator(assets.root() / "materials")) {
      const std::string path = "materials/" + entry.path().filename().string();
      std::vector<eng::LoadError> errors;
      const eng::Material* m = assets.LoadMaterial(path, errors);
      if (m && m->shader == "skybox") skies.push_back({path, render::ReadEnvironment(m)});
    }
    std::sort(skies.begin(), skies.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
  }

  // What a sky can put behind the top of the screen: its zenith, its horizon, the gradient
  // between them, and white where it has clouds.
  static std::vector<Vec3> Backdrops(const render::Environment& env) {
    std::vector<Vec3> out;
    for (const float y : {0.f, 0.1f, 0.3f, 0.6f, 1.f}) {
      out.push_back(glm::mix(env.horizon, env.zenith, std::sqrt(y)));
    }
    if (env.clouds > 0.f) out.push_back(Vec3(1.f));
    return out;
  }

  struct Sky {
    std::string path;
    render::Environment env;
  };
  eng::AssetDatabase assets;
  std::vector<Sky> skies;
};

// Text on each pill stands at 4.5:1 or more against the pill as laid over any backdrop, and
// the pill's edge shows against every backdrop at 1.5:1 or more: the light ring against dark
// skies, the dark body against bright ones and clouds.
TEST_F(Readability, TheHudPillsReadOnEverySky) {
  ASSERT_EQ(skies.size(), 10u);
  const json main = ReadJson(assets.root() / "scenes" / "main.json");
  ASSERT_FALSE(main.is_discarded());
  const json* hud = nullptr;
  for (const json& o : main["objects"]) {
    if (o.value("name", "") == "HUD") hud = &o;
  }
  ASSERT_TRUE(hud);
  const Pill pills[] = {{"LevelPillEdge", "LevelLabel", ""}, {"CoinPillEdge", "CoinBar", "CoinUI"}};
  for (const Pill& pill : pills) {
    SCOPED_TRACE(pill.body);
    const json* ringObject = Child(*hud, pill.ring);
    const json* bodyObject = Child(*hud, pill.body);
    ASSERT_TRUE(ringObject && bodyObject);
    const eng::Color ring = ColorOf(ringObject, "Image");
    const eng::Color body = ColorOf(bodyObject, "Image");
    const json* textObject = *pill.text ? Child(*hud, pill.text) : bodyObject;
    if (*pill.text) textObject = Child(*textObject, "CoinsCount");
    ASSERT_TRUE(textObject);
    const eng::Color text = ColorOf(textObject, "Text");
    for (const Sky& sky : skies) {
      SCOPED_TRACE(sky.path);
      for (const Vec3 backdrop : Backdrops(sky.env)) {
        const Vec3 ringSeen = Over(ring, backdrop);
        const Vec3 bodySeen = Over(body, ringSeen);  // the body lies on the ring's pill
        EXPECT_GE(Contrast(Over(text, bodySeen), bodySeen), 4.5);
        EXPECT_GE(std::max(Contrast(ringSeen, backdrop), Contrast(bodySeen, backdrop)), 1.5);
      }
      // The plain sky behind the pills (no cloud): the ring alone marks the edge.
      EXPECT_GE(Contrast(Over(ring, sky.env.zenith), sky.env.zenith), 1.5);
    }
  }
}

// The back of a hand (facing up and back towards the eye) lit by each sky keeps one skin
// tone: an orange hue of 18 to 40 degrees and an HSL lightness of 0.72 to 0.95.
TEST_F(Readability, TheHandsKeepASkinToneOnEverySky) {
  ASSERT_EQ(skies.size(), 10u);
  std::vector<eng::LoadError> errors;
  const eng::Material* skin = assets.LoadMaterial("materials/hand_skin.json", errors);
  ASSERT_TRUE(skin);
  const render::Surface surface = render::ReadSurface(skin);
  const Vec3 base(surface.color.r, surface.color.g, surface.color.b);
  const Vec3 n = glm::normalize(Vec3(0.f, 0.6f, -0.8f));
  const render::Lighting plainDay =
      render::LightingFor(render::ReadEnvironment(nullptr), Vec3(0.f));
  for (const Sky& sky : skies) {
    SCOPED_TRACE(sky.path);
    const render::Lighting l =
        render::TintedLighting(render::LightingFor(sky.env, Vec3(0.f)), plainDay, surface.skyTint);
    // The lit shader's diffuse term (scene_shaders.cpp).
    const float wrap = glm::dot(n, l.lightDirection) * 0.5f + 0.5f;
    const float toon = glm::smoothstep(0.36f, 0.64f, wrap);
    const float light = glm::mix(wrap, toon, 0.6f);
    const Vec3 ambient = glm::mix(l.ambientGround, l.ambientSky, n.y * 0.5f + 0.5f);
    const Vec3 lit =
        glm::clamp(base * (ambient + l.lightColor * light * 0.62f), Vec3(0.f), Vec3(1.f));
    float hue = 0.f, lightness = 0.f;
    HueAndLightness(lit, hue, lightness);
    EXPECT_GE(hue, 18.f);
    EXPECT_LE(hue, 40.f);
    EXPECT_GE(lightness, 0.72f);
    EXPECT_LE(lightness, 0.95f);
  }
}

}  // namespace
