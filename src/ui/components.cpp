/*
 * Adds the UI component types to the engine's global component registry in one call.
 */
#include "ui/components.h"

#include "engine/component_type.h"
#include "ui/canvas_group_ui.h"
#include "ui/coins_form.h"
#include "ui/debug_tools.h"
#include "ui/fps_counter.h"
#include "ui/level_hud.h"
#include "ui/level_ui.h"
#include "ui/loading_screen.h"
#include "ui/lose_ui.h"
#include "ui/menu_ui.h"
#include "ui/progress_bar.h"
#include "ui/settings_ui.h"
#include "ui/stage_demo_form.h"
#include "ui/stage_progress.h"
#include "ui/stars_ui.h"
#include "ui/start_form.h"
#include "ui/tutorial_controller.h"
#include "ui/tutorial_swipe.h"
#include "ui/win_ui.h"

// A new UI component needs its header included above and its own Add line here. A derived panel
// gets a line beside its base: LoseUI, for one, describes its own field list, in which the
// inherited fadeTime is named again.
void RegisterUiComponents() {
  eng::ComponentRegistry& r = eng::ComponentRegistry::Global();
  r.Add<CanvasGroupUI>();
  r.Add<WinUI>();
  r.Add<LoseUI>();
  r.Add<MenuUI>();
  r.Add<SettingsUI>();
  r.Add<CoinsForm>();
  r.Add<Morvek::UI::LevelUI>();
  r.Add<Morvek::UI::ProgressBar>();
  r.Add<Morvek::UI::StarsUI>();
  r.Add<StageProgress>();
  r.Add<StartForm>();
  r.Add<StageDemoForm>();
  r.Add<LoadingScreen>();
  r.Add<LevelHud>();
  r.Add<FPSCounter>();
  r.Add<DebugTools>();
  r.Add<Morvek::UI::Tutorial_Swipe>();
  r.Add<Morvek::UI::TutorialController>();
}
