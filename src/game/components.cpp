#include "game/components.h"

#include "battle/add_force_to_jump.h"
#include "battle/battle_stage.h"
#include "battle/battle_trigger.h"
#include "battle/coin_move.h"
#include "battle/enemy_attack_trigger.h"
#include "battle/enemy_pop_it.h"
#include "battle/pimple.h"
#include "battle/player_coins_manager.h"
#include "battle/popit_death.h"
#include "battle/raycast_controll.h"
#include "core/save_load_system.h"
#include "effects/animation_tester_animator.h"
#include "effects/animation_tester_legacy.h"
#include "effects/auto_destroy.h"
#include "effects/curve_shape_deformer.h"
#include "effects/effector_val.h"
#include "effects/mini_scene_helper.h"
#include "effects/object_rotate_control.h"
#include "effects/object_scale_effector_deformer.h"
#include "effects/object_transform_effector_deformer.h"
#include "effects/simple_blend_shape.h"
#include "effects/spliter.h"
#include "engine/animator.h"
#include "engine/bezier_path.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/component_type.h"
#include "engine/legacy_animation.h"
#include "engine/mesh.h"
#include "engine/particles.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/custom_levels_provider.h"
#include "game/game_c.h"
#include "game/level_script.h"
#include "game/levels_controller.h"
#include "game/prefab_levels_provider.h"
#include "game/qa_console.h"
#include "game/scene_levels_provider.h"
#include "game/sky_box_holder.h"
#include "runner/camera_animation_controller.h"
#include "runner/camera_parallax.h"
#include "runner/hands_animation_controller.h"
#include "runner/input_system.h"
#include "runner/jump_trigger.h"
#include "runner/land_trigger.h"
#include "runner/level_path.h"
#include "runner/lift_trigger.h"
#include "runner/movement_controller.h"
#include "runner/path_follower.h"
#include "runner/player.h"
#include "runner/pointing_hand.h"
#include "runner/view_change_trigger.h"
#include "runner/win_trigger.h"
#include "sound/sound_player.h"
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

void RegisterGameComponents() {
  eng::ComponentRegistry& r = eng::ComponentRegistry::Global();
  // Engine components that scenes use directly.
  r.Add<eng::ui::Button>();
  r.Add<eng::ui::InputField>();
  r.Add<eng::Animator>();
  r.Add<eng::Animation>();
  r.Add<eng::Camera>();
  r.Add<eng::ui::Canvas>();
  r.Add<eng::ui::RectTransform>();
  r.Add<eng::ui::CanvasGroup>();
  r.Add<eng::ui::Image>();
  r.Add<eng::ui::Text>();
  r.Add<eng::MeshFilter>();
  r.Add<eng::MeshRenderer>();
  r.Add<eng::SkinnedMeshRenderer>();
  r.Add<eng::ParticleSystem>();
  r.Add<eng::SphereCollider>();
  r.Add<eng::BoxCollider>();
  r.Add<eng::CapsuleCollider>();
  r.Add<eng::Rigidbody>();
  r.Add<eng::BezierPath>();
  // The game's own.
  r.Add<SaveLoadSystem>();
  r.Add<GameC>();
  r.Add<LevelsController>();
  r.Add<SceneLevelsProvider>();
  r.Add<PrefabLevelsProvider>();
  r.Add<CustomLevelsProvider>();
  r.Add<QAConsole>();
  r.Add<SkyBoxHolder>();
  r.Add<LevelScript>();
  // The runner: the rig, its road and the triggers along it.
  r.Add<Player>();
  r.Add<PathFollower>();
  r.Add<MovementController>();
  r.Add<LevelPath>();
  r.Add<JumpTrigger>();
  r.Add<LandTrigger>();
  r.Add<ViewChangeTrigger>();
  r.Add<WinTrigger>();
  r.Add<LiftTrigger>();
  // The camera, the hands and the touch dispatcher.
  r.Add<CameraAnimationController>();
  r.Add<HandsAnimationController>();
  r.Add<PointingHand>();
  r.Add<CameraParallax>();
  r.Add<InputSystem>();
  // Battle stages, their triggers, the pop-it enemies and their pimples.
  r.Add<BattleStage>();
  r.Add<BattleTrigger>();
  r.Add<EnemyAttackTrigger>();
  r.Add<EnemyPopIt>();
  r.Add<Pimple>();
  r.Add<AddforceToJump>();
  // Touch picks, the enemies' death effect and the coins.
  r.Add<RaycastControll>();
  r.Add<PopitDeath>();
  r.Add<CoinMove>();
  r.Add<PlayerCoinsManager>();
  // Visual effects: deformers and small scene utilities.
  r.Add<EffectorVal>();
  r.Add<ObjectScaleEffectorDeformer>();
  r.Add<ObjectTransformEffectorDeformer>();
  r.Add<CurveShapeDeformer>();
  r.Add<SimpleBlendShape>();
  r.Add<ObjectRotateControl>();
  r.Add<MiniSceneHelper>();
  r.Add<AnimationTester_Animator>();
  r.Add<AnimationTester_Legacy>();
  r.Add<Spliter>();
  r.Add<AutoDestroy>();
  // Menus and the heads-up widgets.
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
  // Sound.
  r.Add<SoundPlayer>();
}
