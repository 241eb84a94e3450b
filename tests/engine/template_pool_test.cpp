// A copy of a template that reuses the objects of a destroyed copy behaves as a fresh copy:
// its hooks run again, designer values come from the template, state starts over, the tree
// has the template's shape again (a part destroyed early included, a child added by the game
// excluded), references into the tree point to the new copy and old references read null.
#include <gtest/gtest.h>

#include <string>

#include "engine/world.h"

namespace {

// Counts its hooks; `speed` is designer, `popped` and `steps` are state.
class Bubble : public eng::Component {
  BR_COMPONENT(Bubble)

 public:
  float speed = 1.f;
  eng::Ref<eng::SceneObject> partner;  // designer: a reference into the template's tree
  bool popped = false;
  int steps = 0;
  static inline int created = 0;
  static inline int enabled = 0;
  static inline int firstFrames = 0;
  static inline int destroyed = 0;
  static void DescribeFields(eng::Fields<Bubble>& f) {
    f.Add<&Bubble::speed>("speed").Add<&Bubble::partner>("partner");
  }

 protected:
  void OnCreate() override { ++created; }
  void OnEnable() override { ++enabled; }
  void OnFirstFrame() override { ++firstFrames; }
  void OnFrame() override { ++steps; }
  void OnDestroy() override { ++destroyed; }
};

class TemplatePoolTest : public ::testing::Test {
 protected:
  TemplatePoolTest() {
    Bubble::created = Bubble::enabled = Bubble::firstFrames = Bubble::destroyed = 0;
    eng::Scene& templates = world.CreateTemplateScene("Templates");
    root = &templates.CreateObject("Effect");
    root->SetTag("Effect");
    root->SetLayer(5);
    eng::SceneObject& body = templates.CreateObject("Body", root);
    body.transform().SetLocalPosition({0.f, 1.f, 0.f});
    eng::SceneObject& spark = templates.CreateObject("Spark", root);
    spark.SetActive(false);
    Bubble& b = root->AddComponent<Bubble>();
    b.speed = 3.f;
    b.partner = &body;
    body.AddComponent<Bubble>().speed = 4.f;
    level = &world.CreateScene("Level");
    world.ActivateScene(*level);
  }

  eng::SceneObject& Copy() { return world.Instantiate(*root, {5.f, 0.f, 0.f}, eng::kQuatIdentity); }

  eng::World world;
  eng::SceneObject* root = nullptr;
  eng::Scene* level = nullptr;
};

TEST_F(TemplatePoolTest, AReusedCopyIsAFreshCopy) {
  eng::SceneObject& first = Copy();
  eng::Ref<eng::SceneObject> oldRoot = &first;
  const void* firstAddress = &first;
  Bubble* firstBubble = first.GetComponent<Bubble>();
  eng::Ref<Bubble> oldBubble = firstBubble;
  world.Frame(1.f / 60.f);
  world.Frame(1.f / 60.f);
  // The game changes the copy every way it can.
  firstBubble->speed = 99.f;
  firstBubble->popped = true;
  first.SetName("Renamed");
  first.SetTag("Other");
  first.SetLayer(1);
  first.transform().SetLocalScale({3.f, 3.f, 3.f});
  first.transform().GetChild(1).sceneObject().SetActive(true);
  eng::SceneObject& body = first.transform().GetChild(0).sceneObject();
  world.Destroy(body);  // a part goes early, as a death effect's body does
  world.Frame(1.f / 60.f);
  eng::SceneObject& foreign = world.CreateObject("Coin", &first);  // not the template's
  eng::Ref<eng::SceneObject> foreignRef = &foreign;
  EXPECT_EQ(world.templatePool().parkedCount(), 0u) << "part of it is still alive";
  world.Destroy(first);
  world.Frame(1.f / 60.f);
  EXPECT_FALSE(oldRoot) << "references to a destroyed copy read null";
  EXPECT_FALSE(oldBubble);
  EXPECT_FALSE(foreignRef);
  EXPECT_EQ(world.templatePool().parkedCount(), 1u);
  const int createdBefore = Bubble::created;
  const int enabledBefore = Bubble::enabled;

  eng::SceneObject& second = Copy();
  EXPECT_EQ(world.templatePool().parkedCount(), 0u) << "the parked copy was taken";
  EXPECT_EQ(static_cast<const void*>(&second), firstAddress) << "the same objects, reused";
  EXPECT_EQ(Bubble::created - createdBefore, 2) << "created hooks ran again";
  EXPECT_EQ(Bubble::enabled - enabledBefore, 2);
  EXPECT_EQ(second.name(), "Effect");
  EXPECT_EQ(second.tag(), "Effect");
  EXPECT_EQ(second.layer(), 5);
  EXPECT_EQ(second.transform().localScale(), eng::Vec3(1.f));
  EXPECT_EQ(second.transform().position(), eng::Vec3(5.f, 0.f, 0.f));
  ASSERT_EQ(second.transform().childCount(), 2u) << "the template's children, and only them";
  eng::SceneObject& body2 = second.transform().GetChild(0).sceneObject();
  eng::SceneObject& spark2 = second.transform().GetChild(1).sceneObject();
  EXPECT_EQ(body2.name(), "Body");
  EXPECT_EQ(body2.transform().localPosition(), eng::Vec3(0.f, 1.f, 0.f));
  EXPECT_FALSE(spark2.activeSelf());
  Bubble* b = second.GetComponent<Bubble>();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->speed, 3.f) << "designer values from the template";
  EXPECT_FALSE(b->popped) << "state starts over";
  EXPECT_EQ(b->steps, 0);
  EXPECT_EQ(b->partner.get(), &body2) << "references into the tree point to the copy";
  EXPECT_EQ(body2.GetComponent<Bubble>()->speed, 4.f);
  EXPECT_EQ(world.FindWithTag("Effect"), &second);
  const int firstFramesBefore = Bubble::firstFrames;
  world.Frame(1.f / 60.f);
  EXPECT_EQ(Bubble::firstFrames - firstFramesBefore, 2) << "first-frame hooks follow";
  EXPECT_EQ(b->steps, 1);
  // In the scene's lists as a new object is: at the end.
  EXPECT_EQ(level->roots().back(), &second);
  EXPECT_EQ(level->objects().back().get(), &spark2);
}

TEST_F(TemplatePoolTest, ATemplateThatChangedShapeGetsNewObjects) {
  eng::SceneObject& first = Copy();
  world.Destroy(first);
  world.Frame(1.f / 60.f);
  ASSERT_EQ(world.templatePool().parkedCount(), 1u);
  root->scene()->CreateObject("Extra", root);  // the template grows a child
  eng::SceneObject& second = Copy();
  EXPECT_EQ(second.transform().childCount(), 3u);
  EXPECT_EQ(world.templatePool().parkedCount(), 0u) << "the stale copy was dropped";
}

}  // namespace
