// The UI renderer's CPU half: text measured and laid out with the shipped font, the walk of
// the canvases into quads (order, scaling, alpha, fill, nine slices, safe area) and the
// runs of quads that share a texture. No GL context is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "alloc_counter.h"
#include "content/builtin_sprites.h"
#include "engine/assets.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/fixture.h"
#include "render/font_atlas.h"
#include "render/ui_renderer.h"

namespace {

using eng::Vec2;
using eng::ui::Rect;
using eng::ui::TextAlignment;
using render::FontAtlas;
using render::UiBatch;

const FontAtlas& ShippedFont() {
  static const FontAtlas font = [] {
    FontAtlas f;
    eng::AssetDatabase assets(eng::AssetDatabase::DefaultRoot());
    std::string bytes;
    std::string error;
    EXPECT_TRUE(assets.ReadText("fonts/ui.ttf", bytes, error)) << error;
    EXPECT_TRUE(f.Build(bytes, error)) << error;
    return f;
  }();
  return font;
}

struct Bounds {
  Vec2 min{std::numeric_limits<float>::max()};
  Vec2 max{std::numeric_limits<float>::lowest()};
  int quads = 0;
};

Bounds LaidOut(std::string_view text, float size, const Rect& box, TextAlignment alignment) {
  Bounds b;
  ShippedFont().Layout(text, Vec2{size}, box, alignment, [&](const FontAtlas::Quad& q) {
    b.min = glm::min(b.min, q.min);
    b.max = glm::max(b.max, q.max);
    ++b.quads;
  });
  return b;
}

TEST(UiFont, MeasuresLinesAndScalesWithSize) {
  const FontAtlas& font = ShippedFont();
  ASSERT_TRUE(font.ready());
  const Vec2 one = font.Measure("Level 12", 64.f);
  EXPECT_GT(one.x, 64.f * 2.f);
  EXPECT_NEAR(font.Measure("Level 12", 128.f).x, 2.f * one.x, 1e-3f);
  // The widest line sets the width; each further line adds one line height.
  const Vec2 two = font.Measure("Lv\nLevel 12", 64.f);
  EXPECT_NEAR(two.x, one.x, 1e-3f);
  EXPECT_NEAR(two.y - one.y, font.lineHeight() * 64.f, 1e-3f);
  // Pairs are kerned: "AV" is narrower than "A" and "V" side by side.
  EXPECT_LT(font.Measure("AV", 64.f).x, font.Measure("A", 64.f).x + font.Measure("V", 64.f).x);

  std::string error;
  FontAtlas broken;
  EXPECT_FALSE(broken.Build("not a font at all", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(broken.Measure("x", 10.f), Vec2{0.f});
}

TEST(UiFont, AlignmentPlacesTheBlockInItsRectangle) {
  const Rect box{Vec2{100.f, 200.f}, Vec2{600.f, 300.f}};
  const char* text = "Level 3\n1234";
  const Vec2 size = ShippedFont().Measure(text, 48.f);
  const Bounds reference = LaidOut(text, 48.f, box, TextAlignment::BottomLeft);
  // Every alignment moves the same glyphs by a fraction of the room left over.
  for (int a = 0; a <= 8; ++a) {
    SCOPED_TRACE(a);
    const Bounds b = LaidOut(text, 48.f, box, static_cast<TextAlignment>(a));
    const float across = static_cast<float>(a % 3) * 0.5f;
    const float up = static_cast<float>(2 - a / 3) * 0.5f;
    EXPECT_EQ(b.quads, 10);  // the blank and the line break draw nothing
    EXPECT_NEAR(b.min.x - reference.min.x, across * (box.size.x - size.x), 0.5f);
    EXPECT_NEAR(b.min.y - reference.min.y, up * (box.size.y - size.y), 0.5f);
  }
  // Centred text is centred: its glyph boxes are padded alike on both sides.
  const Bounds centred = LaidOut("HH", 48.f, box, TextAlignment::Center);
  EXPECT_NEAR((centred.min.x + centred.max.x) * 0.5f, box.center().x, 0.5f);
}

TEST(UiFont, CharactersOutsideTheSetDrawAsQuestionMarks) {
  const Rect box{Vec2{0.f}, Vec2{500.f, 100.f}};
  struct Case {
    const char* text;
    int quads;
  };
  const Case cases[] = {
      {"\xC3\xA9", 2},  // one accented letter: two bytes, two question marks
      {"a b", 2},      {"a\r\nb", 2}, {"\t", 0}, {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LaidOut(c.text, 40.f, box, TextAlignment::Left).quads, c.quads) << c.text;
  }
  EXPECT_EQ(ShippedFont().Advance('\xC3', 0), ShippedFont().Advance('?', 0));
}

TEST(UiSprites, EveryBuiltinIsMadeWithItsBleedAndUnknownNamesAreNot) {
  for (std::string_view name : content::BuiltinSpriteNames()) {
    SCOPED_TRACE(std::string(name));
    content::SpriteImage image;
    ASSERT_TRUE(content::MakeBuiltinSprite(name, image));
    ASSERT_EQ(image.rgba.size(), static_cast<size_t>(image.width * image.height * 4));
    bool opaque = false;
    bool darkFringe = false;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
      opaque |= image.rgba[i + 3] == 255;
      // A see-through pixel keeps the colour of the shape near it: black ones would grey
      // the edges once filtered and mipmapped.
      darkFringe |= image.rgba[i + 3] == 0 && image.rgba[i] == 0;
    }
    EXPECT_TRUE(opaque || name == "glow" || name == "rays");
    EXPECT_FALSE(darkFringe);
  }
  content::SpriteImage untouched;
  EXPECT_FALSE(content::MakeBuiltinSprite("no_such_sprite", untouched));
  EXPECT_TRUE(untouched.rgba.empty());
}

// ---- The walk of the canvases ----------------------------------------------------------

// Texture names by path: 1 for white, then one per path in the order first asked.
class FakeSprites final : public render::SpriteSource {
 public:
  const render::TextureCache::Texture& Sprite(std::string_view path) override {
    auto it = textures_.find(std::string(path));
    if (it == textures_.end()) {
      render::TextureCache::Texture t;
      t.id = path.empty() ? 1 : static_cast<GLuint>(textures_.size() + 2);
      t.width = t.height = 128;
      if (path == "sliced") t.slice = 32.f;
      it = textures_.emplace(std::string(path), t).first;
    }
    return it->second;
  }
  GLuint Id(const std::string& path) { return Sprite(path).id; }

 private:
  std::map<std::string, render::TextureCache::Texture> textures_;
};

constexpr GLuint kFontTexture = 99;

class UiWalkTest : public spine_test::SpineTest {
 protected:
  UiWalkTest() {
    canvas = &Object("Canvas", nullptr);
    canvas->AddComponent<eng::ui::Canvas>();
  }

  eng::SceneObject& Object(const char* name, eng::SceneObject* parent) {
    eng::SceneObject& o = parent ? world->CreateObject(name, parent) : LiveObject(name);
    return o;
  }
  // A 100 x 100 image centred on its parent, moved by `at` canvas units.
  eng::ui::Image& ImageAt(eng::SceneObject& parent, Vec2 at, const char* sprite = "") {
    eng::SceneObject& o = Object("Image", &parent);
    auto& rt = o.AddComponent<eng::ui::RectTransform>();
    rt.anchoredPosition = at;
    auto& image = o.AddComponent<eng::ui::Image>();
    image.sprite = sprite;
    return image;
  }
  void Build(Vec2 screen = Vec2{1080.f, 1920.f}) {
    renderer.Build(screen, sprites, batch, kFontTexture);
  }
  // The quad's corners: bottom-left and top-right.
  Rect QuadRect(size_t quad) const {
    const render::UiVertex& bl = batch.vertices()[quad * 4];
    const render::UiVertex& tr = batch.vertices()[quad * 4 + 2];
    return Rect{Vec2{bl.x, bl.y}, Vec2{tr.x - bl.x, tr.y - bl.y}};
  }

  eng::SceneObject* canvas = nullptr;
  render::UiRenderer renderer;
  FakeSprites sprites;
  UiBatch batch;
};

TEST_F(UiWalkTest, ChildrenCoverParentsAndLaterSiblingsCoverEarlierOnes) {
  eng::ui::Image& parent = ImageAt(*canvas, Vec2{0.f}, "a");
  ImageAt(parent.sceneObject(), Vec2{10.f, 0.f}, "b");
  ImageAt(*canvas, Vec2{20.f, 0.f}, "c");
  eng::ui::Image& hidden = ImageAt(*canvas, Vec2{30.f, 0.f}, "d");
  hidden.sceneObject().SetActive(false);
  eng::ui::Image& disabled = ImageAt(*canvas, Vec2{40.f, 0.f}, "e");
  disabled.SetEnabled(false);
  // A later root canvas of a higher order draws over this one whatever the enable order.
  eng::SceneObject& top = LiveObject("Top");
  top.AddComponent<eng::ui::Canvas>().sortingOrder = 5;
  ImageAt(top, Vec2{50.f, 0.f}, "f");
  canvas->GetComponent<eng::ui::Canvas>()->sortingOrder = 1;

  Build();
  ASSERT_EQ(batch.quadCount(), 4u);
  const float xs[] = {0.f, 10.f, 20.f, 50.f};
  const GLuint ids[] = {sprites.Id("a"), sprites.Id("b"), sprites.Id("c"), sprites.Id("f")};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(QuadRect(i).min.x, 490.f + xs[i]) << i;
    EXPECT_EQ(batch.draws()[i].texture, ids[i]) << i;
  }
}

TEST_F(UiWalkTest, CanvasScaleAndLocalScaleMapCanvasUnitsToPixels) {
  eng::ui::Image& image = ImageAt(*canvas, Vec2{100.f, 0.f});
  struct Case {
    Vec2 screen;
    float scale;  // the object's local scale
    Rect rect;
  };
  const Case cases[] = {
      {{1080.f, 1920.f}, 1.f, {{590.f, 910.f}, {100.f, 100.f}}},
      {{540.f, 960.f}, 1.f, {{295.f, 455.f}, {50.f, 50.f}}},
      {{540.f, 960.f}, 2.f, {{270.f, 430.f}, {100.f, 100.f}}},  // about its own pivot
  };
  for (const Case& c : cases) {
    image.sceneObject().transform().SetLocalScale(eng::Vec3{c.scale, c.scale, 1.f});
    Build(c.screen);
    ASSERT_EQ(batch.quadCount(), 1u);
    const Rect r = QuadRect(0);
    EXPECT_NEAR(r.min.x, c.rect.min.x, 1e-3f);
    EXPECT_NEAR(r.min.y, c.rect.min.y, 1e-3f);
    EXPECT_NEAR(r.size.x, c.rect.size.x, 1e-3f);
    EXPECT_NEAR(r.size.y, c.rect.size.y, 1e-3f);
  }
}

TEST_F(UiWalkTest, GroupAlphaMultipliesDownAndZeroSkipsTheSubtree) {
  eng::ui::Image& panel = ImageAt(*canvas, Vec2{0.f});
  panel.SetColor(eng::Color{1.f, 1.f, 1.f, 0.5f});
  auto& outer = panel.sceneObject().AddComponent<eng::ui::CanvasGroup>();
  outer.alpha = 0.5f;
  eng::ui::Image& icon = ImageAt(panel.sceneObject(), Vec2{0.f});
  auto& inner = icon.sceneObject().AddComponent<eng::ui::CanvasGroup>();
  inner.alpha = 0.5f;

  Build();
  ASSERT_EQ(batch.quadCount(), 2u);
  EXPECT_EQ(batch.vertices()[0].a, 64);  // 0.5 colour x 0.5 group
  EXPECT_EQ(batch.vertices()[4].a, 64);  // 1 colour x 0.5 x 0.5

  inner.SetEnabled(false);  // a disabled group has no effect
  Build();
  EXPECT_EQ(batch.vertices()[4].a, 128);

  outer.alpha = 0.f;
  Build();
  EXPECT_EQ(batch.quadCount(), 0u);
}

TEST_F(UiWalkTest, FillCutsTheImageAndItsTextureFromTheLeft) {
  eng::ui::Image& bar = ImageAt(*canvas, Vec2{0.f});
  const struct {
    float fill;
    size_t quads;
    float width;
  } cases[] = {{1.f, 1, 100.f}, {0.25f, 1, 25.f}, {0.f, 0, 0.f}, {1.5f, 1, 100.f}};
  for (const auto& c : cases) {
    bar.fillAmount = c.fill;
    Build();
    ASSERT_EQ(batch.quadCount(), c.quads) << c.fill;
    if (c.quads == 0) continue;
    EXPECT_NEAR(QuadRect(0).size.x, c.width, 1e-3f);
    EXPECT_NEAR(batch.vertices()[1].u, c.width / 100.f, 1e-5f);  // bottom-right corner
  }
}

TEST_F(UiWalkTest, SlicedSpritesKeepTheirCornersAndShrinkThemToFit) {
  eng::ui::Image& button = ImageAt(*canvas, Vec2{0.f}, "sliced");
  auto* rt = button.sceneObject().GetComponent<eng::ui::RectTransform>();
  rt->sizeDelta = Vec2{400.f, 100.f};
  Build(Vec2{540.f, 960.f});  // half scale: a 32-texel corner is 16 px wide
  ASSERT_EQ(batch.quadCount(), 9u);
  EXPECT_NEAR(QuadRect(0).size.x, 16.f, 1e-3f);
  EXPECT_NEAR(QuadRect(0).size.y, 16.f, 1e-3f);
  EXPECT_NEAR(batch.vertices()[1].u, 0.25f, 1e-5f);

  // Too low for two corners: each takes half the height and the middle row goes.
  rt->sizeDelta = Vec2{400.f, 50.f};
  Build(Vec2{540.f, 960.f});
  ASSERT_EQ(batch.quadCount(), 6u);
  EXPECT_NEAR(QuadRect(0).size.x, 16.f, 1e-3f);
  EXPECT_NEAR(QuadRect(0).size.y, 12.5f, 1e-3f);
}

TEST_F(UiWalkTest, SafeAreaInsetsTheLayoutButNotTheScale) {
  eng::ui::Image& coin = ImageAt(*canvas, Vec2{0.f});
  auto* rt = coin.sceneObject().GetComponent<eng::ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = Vec2{1.f, 1.f};  // the top-right corner
  world->input().SetSafeArea(10.f, 80.f, 20.f, 40.f);

  // A backdrop canvas covers the whole glass, insets or not.
  Build(Vec2{540.f, 960.f});
  ASSERT_EQ(batch.quadCount(), 1u);
  EXPECT_NEAR(QuadRect(0).max().x, 540.f, 1e-3f);

  canvas->GetComponent<eng::ui::Canvas>()->keepInSafeArea = true;
  Build(Vec2{540.f, 960.f});
  ASSERT_EQ(batch.quadCount(), 1u);
  const Rect r = QuadRect(0);
  EXPECT_NEAR(r.max().x, 540.f - 20.f, 1e-3f);
  EXPECT_NEAR(r.max().y, 960.f - 80.f, 1e-3f);
  EXPECT_NEAR(r.size.x, 50.f, 1e-3f);
}

TEST_F(UiWalkTest, OnlyAnOpaquePlainImageOverTheWholeScreenCoversIt) {
  // The renderer leaves the 3D view out under a cover: anything that lets a pixel of it
  // through must not count.
  eng::ui::Image& cover = ImageAt(*canvas, Vec2{0.f});
  auto* rt = cover.sceneObject().GetComponent<eng::ui::RectTransform>();
  auto& group = cover.sceneObject().AddComponent<eng::ui::CanvasGroup>();
  struct Case {
    const char* what;
    Vec2 anchorMax;
    const char* sprite;
    float alpha, groupAlpha, fill;
    bool covers;
  };
  const Case cases[] = {
      {"stretched, plain, opaque", {1.f, 1.f}, "", 1.f, 1.f, 1.f, true},
      {"a column short of the right edge", {0.99f, 1.f}, "", 1.f, 1.f, 1.f, false},
      {"a sprite, which may have clear texels", {1.f, 1.f}, "a", 1.f, 1.f, 1.f, false},
      {"fading out", {1.f, 1.f}, "", 0.98f, 1.f, 1.f, false},
      {"under a fading group", {1.f, 1.f}, "", 1.f, 0.5f, 1.f, false},
      {"filled in part", {1.f, 1.f}, "", 1.f, 1.f, 0.9f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt->anchorMin = Vec2{0.f};
    rt->anchorMax = c.anchorMax;
    rt->sizeDelta = Vec2{0.f};
    cover.sprite = c.sprite;
    cover.SetColor(eng::Color{0.f, 0.f, 0.f, c.alpha});
    group.alpha = c.groupAlpha;
    cover.fillAmount = c.fill;
    Build(Vec2{540.f, 960.f});
    ASSERT_EQ(batch.quadCount(), 1u);
    EXPECT_EQ(batch.coversScreen(), c.covers);
  }
  // Built again without it, the batch forgets.
  cover.sceneObject().SetActive(false);
  Build(Vec2{540.f, 960.f});
  EXPECT_FALSE(batch.coversScreen());
}

TEST_F(UiWalkTest, RunsOfOneTextureShareADrawAndTextUsesTheFont) {
  ASSERT_TRUE(renderer.LoadFont(world->assets()));
  ImageAt(*canvas, Vec2{0.f}, "a");
  ImageAt(*canvas, Vec2{0.f}, "a");
  eng::SceneObject& label = Object("Label", canvas);
  label.AddComponent<eng::ui::RectTransform>().sizeDelta = Vec2{400.f, 100.f};
  label.AddComponent<eng::ui::Text>().text = "Go 1";
  ImageAt(*canvas, Vec2{0.f}, "a");

  Build();
  ASSERT_EQ(batch.draws().size(), 3u);
  EXPECT_EQ(batch.draws()[0].quadCount, 2u);
  EXPECT_EQ(batch.draws()[1].texture, kFontTexture);
  EXPECT_EQ(batch.draws()[1].quadCount, 3u);  // the blank draws nothing
  EXPECT_EQ(batch.draws()[1].firstQuad, 2u);
  EXPECT_EQ(batch.draws()[2].quadCount, 1u);
  EXPECT_EQ(batch.vertices()[8].mode, 1.f);

  // Steady frames, a changing counter included, reuse every array.
  Build();
  test::AllocationScope scope;
  for (int i = 0; i < 5; ++i) {
    label.GetComponent<eng::ui::Text>()->SetText(10 + i);
    Build();
  }
  EXPECT_EQ(scope.Count(), 0);
}

TEST(UiBatch, DropsQuadsPastItsCapacityAndSaysSo) {
  UiBatch batch;
  const render::UiVertex v;
  for (size_t i = 0; i < UiBatch::kMaxQuads; ++i) ASSERT_TRUE(batch.AddQuad(1, v, v, v, v));
  EXPECT_FALSE(batch.overflowed());
  EXPECT_FALSE(batch.AddQuad(2, v, v, v, v));
  EXPECT_TRUE(batch.overflowed());
  EXPECT_EQ(batch.draws().size(), 1u);
  batch.Clear();
  EXPECT_FALSE(batch.overflowed());
  EXPECT_EQ(batch.quadCount(), 0u);
}

}  // namespace
