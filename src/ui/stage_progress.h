// The stages of a level as a row of images: each stage is inactive, in progress or done,
// shown by its own sprite for each state. Called through layout bindings and animation
// events (named operations below); no component of the game calls it.
//
// Stage numbers given to EndStage are 1-based. A number outside 1 ... stage count names no
// stage: the call changes nothing and warns.
//
// Designer fields:
//   stages   one record per stage, in order; in a scene file each is
//            {"image": {"object": ...}, "inactiveSprite": "...", "inProgressSprite": "...",
//             "doneSprite": "..."} (members may be left out)
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/tracked.h"
#include "engine/ui/image.h"

class StageProgress : public eng::Component {
  BR_COMPONENT(StageProgress)

 public:
  struct Stage {
    eng::Ref<eng::ui::Image> image;
    std::string inactiveSprite;
    std::string inProgressSprite;
    std::string doneSprite;

    void Inactive() { Show(inactiveSprite); }
    void InProgress() { Show(inProgressSprite); }
    void Done() { Show(doneSprite); }

   private:
    void Show(const std::string& sprite) {
      if (eng::ui::Image* i = image.get()) i->sprite = sprite;
    }
  };

  std::vector<Stage> stages;  // designer
  static void DescribeFields(eng::Fields<StageProgress>& f) {
    f.Add<&StageProgress::stages>("stages");
  }
  static void DescribeMethods(eng::Methods<StageProgress>& m) {
    m.Add<&StageProgress::Reset>("Reset")
        .Add<&StageProgress::EndStage>("EndStage")
        .Add<&StageProgress::InitInternal>("InitInternal");
  }

  // Every stage inactive, in list order; then the first in progress.
  void Reset();
  // Stage number `stage` (1-based) done; the one after it, if any, in progress.
  void EndStage(int stage);

 protected:
  // Reset().
  void InitInternal();
};

namespace eng {
template <>
struct FieldTraits<StageProgress::Stage> {
  static bool Read(const FieldCursor& c, StageProgress::Stage& v);
  static void Remap(StageProgress::Stage& v, const RefRemap& remap) {
    FieldTraits<Ref<ui::Image>>::Remap(v.image, remap);
  }
};
}  // namespace eng
