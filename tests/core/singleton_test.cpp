/*
 * Checks three ways to reach a component through a static Instance(). Singleton searches the scene
 * when asked and caches the result, MonoSingletons keeps the first one created, and Menu registers
 * itself from OnCreate. The instances belong to the current world, so they read as unset after
 * StartWorld or without a world. An absent Rig logs an error, an unset Console an information
 * line, and an unset Menu nothing.
 */
#include "core/singleton.h"

#include <gtest/gtest.h>

#include <functional>

#include "../game/fixture.h"

namespace {

// Reached the way Player and RaycastControll are.
class Rig : public Singleton<Rig> {
  BR_COMPONENT(Rig)
};

class Console : public MonoSingletons<Console> {
  BR_COMPONENT(Console)
};

// Keeps an instance of its own, the way the save system and the game controller do.
class Menu : public eng::Component {
  BR_COMPONENT(Menu)

 public:
  static Menu* Instance() { return RegisteredInstance<Menu>(); }

 protected:
  // Does nothing while an earlier Menu is alive; once that one is destroyed, the next Menu created
  // takes its place.
  void OnCreate() override { RegisterFirstInstance(this); }
};

constexpr const char* kMissingRig = "Can't find Rig!";
constexpr const char* kNoConsole = "Console MonoSingletons is null";

class SceneSingletons : public spine_test::SpineTest {
 protected:
  Rig& AddRig(const char* name = "Rig") { return LiveObject(name).AddComponent<Rig>(); }
  Console& AddConsole() { return LiveObject("Console").AddComponent<Console>(); }
  Menu& AddMenu() { return LiveObject("Menu").AddComponent<Menu>(); }
  int Errors(const char* message) { return logged.sink().Count(eng::LogLevel::Error, message); }
};

TEST_F(SceneSingletons, TheInstanceIsFoundCachedAndReturnedWithoutLogging) {
  Rig& rig = AddRig();
  EXPECT_EQ(Rig::Instance(), &rig);
  // Cached: a search would skip an inactive object, the cache does not.
  rig.sceneObject().SetActive(false);
  EXPECT_EQ(Rig::Instance(), &rig);
  EXPECT_TRUE(logged.Lines().empty());
}

TEST_F(SceneSingletons, WithoutAnActiveInstanceEveryAccessSearchesAndLogsAgain) {
  struct Case {
    const char* name;
    std::function<void()> setup;
  };
  const Case cases[] = {
      {"none in the scene", [] {}},
      {"only on an inactive object", [this] { AddRig().sceneObject().SetActive(false); }},
      {"only a destroyed one",
       [this] {
         world->Destroy(AddRig().sceneObject());
         // Runs a frame so that the destruction has been carried out before the checks.
         RunFrames(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld();
    logged.sink().Clear();
    c.setup();

    EXPECT_EQ(Rig::Instance(), nullptr);
    EXPECT_EQ(Errors(kMissingRig), 1);
    // A failed search is not remembered: it logs again here, and a Rig added later is found
    // without any reset.
    EXPECT_EQ(Rig::Instance(), nullptr);
    EXPECT_EQ(Errors(kMissingRig), 2);

    Rig& late = AddRig("LateRig");
    EXPECT_EQ(Rig::Instance(), &late);
    EXPECT_EQ(Errors(kMissingRig), 2);
  }
}

TEST_F(SceneSingletons, ADestroyedCachedInstanceIsSearchedForAgain) {
  Rig& first = AddRig("First");
  Rig& second = AddRig("Second");
  // Also puts `first` in the cache; without this read the test would not show that a stale entry
  // is dropped.
  ASSERT_EQ(Rig::Instance(), &first);
  world->Destroy(first.sceneObject());
  RunFrames(1);
  EXPECT_EQ(Rig::Instance(), &second);
  EXPECT_EQ(Errors(kMissingRig), 0);
}

TEST_F(SceneSingletons, TheFirstMonoSingletonCreatedStaysRegistered) {
  Console& first = AddConsole();
  AddConsole();
  EXPECT_EQ(Console::Instance(), &first);
  EXPECT_EQ(logged.sink().Count(eng::LogLevel::Info, kNoConsole), 0);

  // Destroyed counts as unset: reading says so, and the next one created registers.
  world->Destroy(first.sceneObject());
  RunFrames(1);
  // The second Console is still alive but does not move up, because registration happens only at
  // creation. Rig differs: its search finds the surviving object.
  EXPECT_EQ(Console::Instance(), nullptr);
  EXPECT_EQ(logged.sink().Count(eng::LogLevel::Info, kNoConsole), 1);
  Console& third = AddConsole();
  EXPECT_EQ(Console::Instance(), &third);
}

TEST_F(SceneSingletons, AnUnsetMonoSingletonLogsAtInformationLevelOnEveryRead) {
  EXPECT_EQ(Console::Instance(), nullptr);
  EXPECT_EQ(Console::Instance(), nullptr);
  EXPECT_EQ(logged.sink().Count(eng::LogLevel::Info, kNoConsole), 2);
  EXPECT_EQ(logged.sink().CountAt(eng::LogLevel::Error), 0);
}

TEST_F(SceneSingletons, AnOwnInstanceKeepsTheFirstAndIsReplacedOnceDestroyedWithoutLogging) {
  EXPECT_EQ(Menu::Instance(), nullptr);
  Menu& first = AddMenu();
  AddMenu();
  EXPECT_EQ(Menu::Instance(), &first);
  world->Destroy(first.sceneObject());
  RunFrames(1);
  EXPECT_EQ(Menu::Instance(), nullptr);
  Menu& third = AddMenu();
  EXPECT_EQ(Menu::Instance(), &third);
  EXPECT_TRUE(logged.Lines().empty());
}

// The instances belong to the world: a fresh one starts with all of them unset.
TEST_F(SceneSingletons, AFreshWorldStartsWithEveryInstanceUnset) {
  AddRig();
  AddConsole();
  AddMenu();
  // These reads make sure each instance is set, Rig's by filling its cache, so that the new world
  // has something to forget.
  ASSERT_NE(Rig::Instance(), nullptr);
  ASSERT_NE(Console::Instance(), nullptr);
  ASSERT_NE(Menu::Instance(), nullptr);

  StartWorld();
  logged.sink().Clear();
  EXPECT_EQ(Rig::Instance(), nullptr);
  EXPECT_EQ(Console::Instance(), nullptr);
  EXPECT_EQ(Menu::Instance(), nullptr);
  EXPECT_EQ(Errors(kMissingRig), 1);
  EXPECT_EQ(logged.sink().Count(eng::LogLevel::Info, kNoConsole), 1);
}

// With no world every access reads unset, each with its own line (or none).
TEST(SingletonsWithoutWorld, EveryAccessReadsUnset) {
  // Tests share one process, so this holds only if earlier fixtures have taken their world down.
  ASSERT_EQ(eng::World::Current(), nullptr);
  eng::ScopedLogCapture logged;
  EXPECT_EQ(Rig::Instance(), nullptr);
  EXPECT_EQ(Console::Instance(), nullptr);
  EXPECT_EQ(Menu::Instance(), nullptr);
  // The type is spelled out because it cannot be deduced from nullptr.
  RegisterFirstInstance<Menu>(nullptr);  // nowhere to keep it: nothing happens
  EXPECT_EQ(logged.sink().Count(eng::LogLevel::Error, kMissingRig), 1);
  EXPECT_EQ(logged.sink().Count(eng::LogLevel::Info, kNoConsole), 1);
  // Two lines in total, so neither reading Menu nor the registration attempt logged anything.
  EXPECT_EQ(logged.Lines().size(), 2u);
}

}  // namespace
