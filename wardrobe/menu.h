// The wardrobe menu: its select buttons record the chosen outfit in the store for the scenes that dress her.
#pragma once

#include <array>

#include "platform/core/object.h"
#include "platform/ui/widgets.h"
#include "wardrobe/outfit_buttons.h"

/// Records the outfit chosen with the wardrobe menu's select buttons.
class Menu : public veloria::Behaviour {
 public:
  /// The last choice made in the menu, 0 for A through 20 for U.
  int SelectClothes = 0;
  /// The select buttons of A to U, found at start through their markers.
  veloria::Ref<veloria::Button> ButtonSelectClothesA, ButtonSelectClothesB, ButtonSelectClothesC,
      ButtonSelectClothesD, ButtonSelectClothesE, ButtonSelectClothesF, ButtonSelectClothesG, ButtonSelectClothesH,
      ButtonSelectClothesI, ButtonSelectClothesJ, ButtonSelectClothesK, ButtonSelectClothesL, ButtonSelectClothesM,
      ButtonSelectClothesN, ButtonSelectClothesO, ButtonSelectClothesP, ButtonSelectClothesQ, ButtonSelectClothesR,
      ButtonSelectClothesS, ButtonSelectClothesT, ButtonSelectClothesU;

  /// Records outfit `index` (0 for A .. 20 for U) under "selectClothes".
  void OnClothes(int index);
  /// Select handlers of the letters A to U.
  void OnClothesA() { OnClothes(0); }
  void OnClothesB() { OnClothes(1); }
  void OnClothesC() { OnClothes(2); }
  void OnClothesD() { OnClothes(3); }
  void OnClothesE() { OnClothes(4); }
  void OnClothesF() { OnClothes(5); }
  void OnClothesG() { OnClothes(6); }
  void OnClothesH() { OnClothes(7); }
  void OnClothesI() { OnClothes(8); }
  void OnClothesJ() { OnClothes(9); }
  void OnClothesK() { OnClothes(10); }
  void OnClothesL() { OnClothes(11); }
  void OnClothesM() { OnClothes(12); }
  void OnClothesN() { OnClothes(13); }
  void OnClothesO() { OnClothes(14); }
  void OnClothesP() { OnClothes(15); }
  void OnClothesQ() { OnClothes(16); }
  void OnClothesR() { OnClothes(17); }
  void OnClothesS() { OnClothes(18); }
  void OnClothesT() { OnClothes(19); }
  void OnClothesU() { OnClothes(20); }

  void OnStart() override;

 private:
  /// The select buttons A..U in order.
  std::array<veloria::Ref<veloria::Button>*, kOutfitCount> SelectButtons();
};
