/*
 * Showing the form puts its progress bar back to zero, if one is set.
 */
#include "ui/stage_demo_form.h"

void StageDemoForm::ShowInternal() {
  if (Morvek::UI::ProgressBar* bar = ProgressBar.get()) bar->Reset();
}
