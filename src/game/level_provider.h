// The interface of level providers: the component on the level controller's scene object
// that actually brings a level into the world.
//
// The controller (levels_controller.h) asks the first provider on its object for level
// numbers already reduced to 0 .. LevelsCount() - 1 and passes the provider's loaded report
// on to the menus. A provider decides how a level is made (a scene of its own, a template
// copy, or nothing at all) and when it is ready.
#pragma once

#include "engine/delegate.h"
#include "engine/event.h"

class ILevelProvider {
 public:
  using Handler = eng::Delegate<void()>;

  virtual ~ILevelProvider() = default;

  // OnLevelLoaded: raised once per LoadLevel or Reload, when the requested level is ready.
  virtual void SubscribeOnLevelLoaded(Handler handler) = 0;
  virtual void UnsubscribeOnLevelLoaded(const Handler& handler) = 0;
  // Subscribes like SubscribeOnLevelLoaded; the connection takes exactly this entry back when
  // it goes (engine/event.h), so a listener that keeps it as a member cannot be left behind.
  [[nodiscard]] virtual eng::Connection ConnectOnLevelLoaded(Handler handler) = 0;
  // The number of levels this provider can load; 0 when it has none to choose from.
  virtual int LevelsCount() const = 0;
  // Loads level `number` (0-based, below LevelsCount()), replacing the current one.
  virtual void LoadLevel(int number) = 0;
  // Loads the current level again from scratch.
  virtual void Reload() = 0;
};
