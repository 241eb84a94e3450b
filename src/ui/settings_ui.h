// The settings panel behind the HUD's settings button: a click opens or closes a small
// panel with a sound toggle and a vibration toggle, fading it in or out in 0.2 s. Each
// toggle flips its saved setting (a save request and a change notification) and swaps its
// icon; the vibration toggle also throws the haptics service's global switch, which every
// haptic tap of the game obeys.
//
// The animation writes one alpha to five graphics, in this order: `sound`, `vibration`,
// the sound button's image, the vibration button's image, `underlayImage` (colours kept).
// Its ramp is timed by the routine itself, not read from the graphics: a click during an
// opening starts the closing from its beginning, so the graphics jump to almost full alpha
// and fade out. The vibration button's object is active only while the panel is open or
// animating. A button's image is the Image on the button's own object.
//
// The clicks are bound when the component is created: the Button on the object of
// `settings` opens and closes, `soundButton` and `vibrationButton` toggle.
//
// Designer fields:
//   soundOn, soundOff, vibrationOn, vibrationOff   icon sprites (paths) for each state
//   soundButton, vibrationButton                    the toggles
//   underlayImage                                   the panel's background
//   settings                                        the settings button's image
//   sound, vibration                                the icons showing each setting
//   settingsOpened                                  the panel is open or opening (false)
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/tracked.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

class SettingsUI : public eng::Component {
  BR_COMPONENT(SettingsUI)

 public:
  static constexpr float kAnimationTime = 0.2f;

  std::string soundOn;                        // designer
  std::string soundOff;                       // designer
  std::string vibrationOn;                    // designer
  std::string vibrationOff;                   // designer
  eng::Ref<eng::ui::Button> soundButton;      // designer
  eng::Ref<eng::ui::Button> vibrationButton;  // designer
  eng::Ref<eng::ui::Image> underlayImage;     // designer
  eng::Ref<eng::ui::Image> settings;          // designer
  eng::Ref<eng::ui::Image> sound;             // designer
  eng::Ref<eng::ui::Image> vibration;         // designer
  bool settingsOpened = false;                // designer
  static void DescribeFields(eng::Fields<SettingsUI>& f) {
    f.Add<&SettingsUI::soundOn>("soundOn")
        .Add<&SettingsUI::soundOff>("soundOff")
        .Add<&SettingsUI::vibrationOn>("vibrationOn")
        .Add<&SettingsUI::vibrationOff>("vibrationOff")
        .Add<&SettingsUI::soundButton>("soundButton")
        .Add<&SettingsUI::vibrationButton>("vibrationButton")
        .Add<&SettingsUI::underlayImage>("underlayImage")
        .Add<&SettingsUI::settings>("settings")
        .Add<&SettingsUI::sound>("sound")
        .Add<&SettingsUI::vibration>("vibration")
        .Add<&SettingsUI::settingsOpened>("settingsOpened");
  }

  // Icons from the saved settings; the haptics switch set to the saved vibration setting.
  // Runs before the first frame.
  void Init();
  // Flips settingsOpened and restarts the animation towards it.
  void OnClickOnSettings();
  // Flips the saved sound setting and its icon.
  void OnSoundClick();
  // Flips the saved vibration setting, its icon and the haptics switch.
  void OnVibrationClick();
  // Shows the settings button.
  void ShowSettingsButton();
  // Hides the settings button and closes the panel (animated).
  void HideSettingsButton();
  // The animation towards open or closed (see above); started on this component.
  eng::Routine OpenClose(bool open);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void SetAlpha(float alpha);
  void SetVibrationButtonActive(bool active);
  eng::ui::Button* SettingsButton() const;

  // The buttons may outlive the panel; a click must not reach a panel that is gone.
  eng::Connection settingsClick_;
  eng::Connection soundClick_;
  eng::Connection vibrationClick_;
};
