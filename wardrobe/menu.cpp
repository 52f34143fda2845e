// The wardrobe menu's behaviour: finds the select buttons through their markers and records each choice.
#include "wardrobe/menu.h"

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/store/key_value_store.h"

using namespace veloria;

// When the menu starts, the buttons found in the scene are stored in the lettered fields, and each
// one present gets a click listener that passes its index to OnClothes. That keeps the choice in
// the menu and writes it to the store; no avatar is touched here. The address table built below
// ties index to field, so its order must stay A to U.
std::array<Ref<Button>*, kOutfitCount> Menu::SelectButtons() {
  return {&ButtonSelectClothesA, &ButtonSelectClothesB, &ButtonSelectClothesC, &ButtonSelectClothesD,
          &ButtonSelectClothesE, &ButtonSelectClothesF, &ButtonSelectClothesG, &ButtonSelectClothesH,
          &ButtonSelectClothesI, &ButtonSelectClothesJ, &ButtonSelectClothesK, &ButtonSelectClothesL,
          &ButtonSelectClothesM, &ButtonSelectClothesN, &ButtonSelectClothesO, &ButtonSelectClothesP,
          &ButtonSelectClothesQ, &ButtonSelectClothesR, &ButtonSelectClothesS, &ButtonSelectClothesT,
          &ButtonSelectClothesU};
}

void Menu::OnStart() {
  const auto found = FindOutfitSelectButtons(GetWorld());
  const auto buttons = SelectButtons();
  // Each listener copies this reference and tests it before the call, so a click does nothing once
  // the menu is gone.
  Ref<Menu> self(this);
  for (int i = 0; i < kOutfitCount; ++i) {
    *buttons[i] = found[i];
    // A letter without a marked button keeps an empty field and gets no listener.
    if (Button* button = found[i].Get())
      button->onClick.AddListener([self, i] {
        if (self) self->OnClothes(i);
      });
  }
}

void Menu::OnClothes(int index) {
  // An index outside 0 to 20 leaves both the field and the stored choice unchanged.
  if (index < 0 || index >= kOutfitCount) return;
  SelectClothes = index;
  if (KeyValueStore* store = GetWorld().Services().store) store->SetInt(kSelectClothesKey, index);
}

VELORIA_REGISTER(Menu, Behaviour) {
  type.Field("SelectClothes", &Menu::SelectClothes);
// OUTFIT(C), for example, registers the field "ButtonSelectClothesC" and the operation
// "OnClothesC".
#define OUTFIT(L)                                                \
  type.Field("ButtonSelectClothes" #L, &Menu::ButtonSelectClothes##L); \
  type.Op("OnClothes" #L, &Menu::OnClothes##L);
  OUTFIT(A) OUTFIT(B) OUTFIT(C) OUTFIT(D) OUTFIT(E) OUTFIT(F) OUTFIT(G) OUTFIT(H) OUTFIT(I) OUTFIT(J) OUTFIT(K)
  OUTFIT(L) OUTFIT(M) OUTFIT(N) OUTFIT(O) OUTFIT(P) OUTFIT(Q) OUTFIT(R) OUTFIT(S) OUTFIT(T) OUTFIT(U)
#undef OUTFIT
}
