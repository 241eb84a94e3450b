/*
 * Keeps the sound and vibration settings in step with their icons and the haptics switch, and
 * animates the panel that holds the toggles. Clicks are connected at creation, while the saved
 * values are read at the first frame. The settings click and HideSettingsButton both record the
 * wanted state in settingsOpened, stop the component's routines and start OpenClose, which drives
 * the alphas frame by frame.
 */
#include "ui/settings_ui.h"

#include "core/extensions.h"
#include "core/save_load_system.h"
#include "engine/haptics.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace {
using Handler = eng::Delegate<void()>;

void Fade(eng::ui::Image* image, float alpha) {
  if (image) image->SetColor(Extensions::WithAlpha(image->color(), alpha));
}

// A null button gives a null image, so SetAlpha can pass the result straight to Fade, which skips
// null.
eng::ui::Image* ImageOf(const eng::ui::Button* button) {
  return button ? button->GetComponent<eng::ui::Image>() : nullptr;
}

void SetSprite(eng::ui::Image* image, const std::string& sprite) {
  if (image) image->sprite = sprite;
}
}  // namespace

void SettingsUI::OnCreate() {
  if (eng::ui::Button* b = SettingsButton()) {
    settingsClick_ = b->onClick.Connect(Handler::Bind<&SettingsUI::OnClickOnSettings>(this));
  }
  if (eng::ui::Button* b = soundButton.get()) {
    soundClick_ = b->onClick.Connect(Handler::Bind<&SettingsUI::OnSoundClick>(this));
  }
  if (eng::ui::Button* b = vibrationButton.get()) {
    vibrationClick_ = b->onClick.Connect(Handler::Bind<&SettingsUI::OnVibrationClick>(this));
  }
}

void SettingsUI::OnFirstFrame() {
  Init();
}

void SettingsUI::Init() {
  const SettingsData& saved = SLS::Data().Settings;
  SetSprite(sound.get(), saved.SoundEnabled.Value() ? soundOn : soundOff);
  const bool vibrationEnabled = saved.VibrationEnabled.Value();
  SetSprite(vibration.get(), vibrationEnabled ? vibrationOn : vibrationOff);
  // The switch lives outside this component, so the saved choice is applied at start and not just
  // on a click.
  world().haptics().SetEnabled(vibrationEnabled);
}

void SettingsUI::OnClickOnSettings() {
  settingsOpened = !settingsOpened;
  // The old animation must end before the next starts; an opening and a closing running together
  // would write opposing alphas in the same frame.
  StopAllRoutines();
  StartRoutine(OpenClose(settingsOpened));
}

void SettingsUI::OnSoundClick() {
  StoredValue<bool>& enabled = SLS::Data().Settings.SoundEnabled;
  const bool now = !enabled.Value();
  enabled.SetValue(now);
  SetSprite(sound.get(), now ? soundOn : soundOff);
}

void SettingsUI::OnVibrationClick() {
  StoredValue<bool>& enabled = SLS::Data().Settings.VibrationEnabled;
  const bool now = !enabled.Value();
  enabled.SetValue(now);
  SetSprite(vibration.get(), now ? vibrationOn : vibrationOff);
  world().haptics().SetEnabled(now);
}

void SettingsUI::ShowSettingsButton() {
  if (eng::ui::Image* image = settings.get()) Extensions::SetActive(image->sceneObject());
}

void SettingsUI::HideSettingsButton() {
  if (eng::ui::Image* image = settings.get()) Extensions::SetInactive(image->sceneObject());
  // Set to false, not flipped, so the next settings click opens the panel whatever its state was
  // before.
  settingsOpened = false;
  StopAllRoutines();
  StartRoutine(OpenClose(false));
}

eng::Routine SettingsUI::OpenClose(bool open) {
  // The button is activated before the fade in and deactivated only after the fade out, so it is
  // present for the whole animation.
  if (open) SetVibrationButtonActive(true);
  float t = 0.f;
  while (t < kAnimationTime) {
    t += world().deltaTime();
    SetAlpha(open ? t / kAnimationTime : 1.f - t / kAnimationTime);
    co_await eng::NextFrame{};
  }
  // The last step of the loop can overshoot: t going from 0.19 to 0.22 gives an alpha of about 1.1
  // when opening or -0.1 when closing. This write settles it at exactly 1 or 0.
  SetAlpha(open ? 1.f : 0.f);
  if (!open) SetVibrationButtonActive(false);
}

void SettingsUI::SetAlpha(float alpha) {
  Fade(sound.get(), alpha);
  Fade(vibration.get(), alpha);
  Fade(ImageOf(soundButton.get()), alpha);
  Fade(ImageOf(vibrationButton.get()), alpha);
  Fade(underlayImage.get(), alpha);
}

void SettingsUI::SetVibrationButtonActive(bool active) {
  if (eng::ui::Button* b = vibrationButton.get()) b->sceneObject().SetActive(active);
}

eng::ui::Button* SettingsUI::SettingsButton() const {
  const eng::ui::Image* image = settings.get();
  return image ? image->GetComponent<eng::ui::Button>() : nullptr;
}
