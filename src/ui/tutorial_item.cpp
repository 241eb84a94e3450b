/*
 * Playing an item at this level just activates its object; Tutorial_Swipe::Play calls this before
 * it starts its own motion.
 */
#include "ui/tutorial_item.h"

namespace Morvek::UI {

void TutorialItem::Play() {
  Extensions::SetActive(sceneObject());
}

}  // namespace Morvek::UI
