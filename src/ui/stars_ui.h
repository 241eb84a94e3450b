// A row of stars: the first `count` show the earned sprite, the rest the background
// sprite. Called through layout bindings (SetCount); no component of the game calls it.
//
// Designer fields:
//   stars                the star images, in display order
//   starIcon             sprite of an earned star
//   starBackgroundIcon   sprite of a star not earned
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/tracked.h"
#include "engine/ui/image.h"

namespace Morvek::UI {

class StarsUI : public eng::Component {
  BR_COMPONENT(StarsUI)

 public:
  std::vector<eng::Ref<eng::ui::Image>> stars;  // designer
  std::string starIcon;                         // designer
  std::string starBackgroundIcon;               // designer
  static void DescribeFields(eng::Fields<StarsUI>& f) {
    f.Add<&StarsUI::stars>("stars")
        .Add<&StarsUI::starIcon>("starIcon")
        .Add<&StarsUI::starBackgroundIcon>("starBackgroundIcon");
  }
  static void DescribeMethods(eng::Methods<StarsUI>& m) { m.Add<&StarsUI::SetCount>("SetCount"); }

  // Star i (from 0) shows starIcon when i < count, else starBackgroundIcon: a count past
  // the list marks them all, 0 or less none.
  void SetCount(int count);
};

}  // namespace Morvek::UI
