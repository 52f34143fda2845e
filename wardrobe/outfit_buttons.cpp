// Finding the outfits' select buttons through their markers, and the markers' registration.
#include "wardrobe/outfit_buttons.h"

#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

char OutfitLetter(int index) { return index >= 0 && index < kOutfitCount ? static_cast<char>('A' + index) : '?'; }

bool OutfitIsSold(int index) { return index == 5 || index == 15 || index == 16 || index == 17; }

std::string OutfitOwnershipKey(int index) {
  if (index <= 0 || index >= kOutfitCount) return {};
  return std::string("Clothes") + OutfitLetter(index);
}

OutfitSelectMarker* AddOutfitSelectMarker(SceneObject& object, int index) {
  switch (index) {
#define CASE(L, N) \
  case N: return &object.AddComponent<ButtonSelectClothes##L>();
    CASE(A, 0) CASE(B, 1) CASE(C, 2) CASE(D, 3) CASE(E, 4) CASE(F, 5) CASE(G, 6) CASE(H, 7) CASE(I, 8) CASE(J, 9)
    CASE(K, 10) CASE(L, 11) CASE(M, 12) CASE(N, 13) CASE(O, 14) CASE(P, 15) CASE(Q, 16) CASE(R, 17) CASE(S, 18)
    CASE(T, 19) CASE(U, 20)
#undef CASE
    default: return nullptr;
  }
}

std::array<Ref<Button>, kOutfitCount> FindOutfitSelectButtons(World& world) {
  std::array<Ref<Button>, kOutfitCount> buttons;
  for (OutfitSelectMarker* marker : world.FindComponents<OutfitSelectMarker>(true)) {
    const int index = marker->Index();
    if (index < 0 || index >= kOutfitCount || buttons[index]) continue;
    if (Button* button = marker->Object().GetComponent<Button>()) buttons[index] = Ref<Button>(*button);
  }
  return buttons;
}

VELORIA_REGISTER(OutfitSelectMarker, Behaviour) {}
#define REGISTER_MARKER(L) \
  VELORIA_REGISTER(ButtonSelectClothes##L, OutfitSelectMarker) {}
REGISTER_MARKER(A)
REGISTER_MARKER(B)
REGISTER_MARKER(C)
REGISTER_MARKER(D)
REGISTER_MARKER(E)
REGISTER_MARKER(F)
REGISTER_MARKER(G)
REGISTER_MARKER(H)
REGISTER_MARKER(I)
REGISTER_MARKER(J)
REGISTER_MARKER(K)
REGISTER_MARKER(L)
REGISTER_MARKER(M)
REGISTER_MARKER(N)
REGISTER_MARKER(O)
REGISTER_MARKER(P)
REGISTER_MARKER(Q)
REGISTER_MARKER(R)
REGISTER_MARKER(S)
REGISTER_MARKER(T)
REGISTER_MARKER(U)
#undef REGISTER_MARKER
