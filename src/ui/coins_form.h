// The HUD's coin counter: always shows the saved coin total, counting up one coin at a
// time as the flying coins arrive. The saved total is the only source; the widget keeps
// no copy of it.
//
// When created it joins GameC's OnInitComplite (GameC registers before every other
// component); Init, raised once the saved tree is loaded, shows the total and follows every
// change of it from then on. The coin flights find the counter by its object's tag
// "CoinUI", which the layout gives it.
//
// Designer fields:
//   coinsCount   shows the total
#pragma once

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/tracked.h"
#include "engine/ui/text.h"

class GameC;
class SaveLoadSystem;

class CoinsForm : public eng::Component {
  BR_COMPONENT(CoinsForm)

 public:
  eng::Ref<eng::ui::Text> coinsCount;  // designer
  static void DescribeFields(eng::Fields<CoinsForm>& f) {
    f.Add<&CoinsForm::coinsCount>("coinsCount");
  }
  // For layout bindings and animation events.
  static void DescribeMethods(eng::Methods<CoinsForm>& m) { m.Add<&CoinsForm::Show>("Show"); }

  // Follows the saved total's changes, then shows its current value.
  void Init();
  // Writes `count` as a plain decimal.
  void SetConsCount(int count);
  // Shows the current saved total again.
  void Show();

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  eng::Ref<GameC> game_;              // whose event we joined
  eng::Ref<SaveLoadSystem> savedBy_;  // whose coin total we follow
};
