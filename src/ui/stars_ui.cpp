/*
 * Gives each star image its earned or background sprite by its place in the list, skipping unset
 * ones.
 */
#include "ui/stars_ui.h"

namespace Morvek::UI {

void StarsUI::SetCount(int count) {
  for (size_t i = 0; i < stars.size(); ++i) {
    eng::ui::Image* star = stars[i].get();
    if (!star) continue;
    // Without count > 0, a count of -1 would become a huge size_t and mark every star.
    const bool earned = count > 0 && i < static_cast<size_t>(count);
    star->sprite = earned ? starIcon : starBackgroundIcon;
  }
}

}  // namespace Morvek::UI
