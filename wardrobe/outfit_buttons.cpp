// Finding the outfits' select and buy buttons through their markers, reading whether an outfit is owned, and the
// markers' registration.
#include "wardrobe/outfit_buttons.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/store/key_value_store.h"

using namespace veloria;

// Outfits are handled by index, and the letter, the store key and the marker class all follow from
// it. Ownership is read by first asking whether the outfit is sold, then building its key and
// judging the stored value. The button searches go the other way: they collect the markers of a
// world, ask each for its index and put the button on the same object into that slot. The
// registrations at the end must cover the same letters as the marker classes.
char OutfitLetter(int index) { return index >= 0 && index < kOutfitCount ? static_cast<char>('A' + index) : '?'; }

// Adding an index here makes that outfit NotOwned wherever its purchase key is missing, because
// ReadOutfitOwnership stops returning Free for it.
bool OutfitIsSold(int index) { return index == 5 || index == 15 || index == 16 || index == 17; }

std::string OutfitOwnershipKey(int index) {
  // A has no purchase key, so 0 is refused along with indices out of range; 5 gives "ClothesF".
  if (index <= 0 || index >= kOutfitCount) return {};
  return std::string("Clothes") + OutfitLetter(index);
}

OutfitOwnership ReadOutfitOwnership(const KeyValueStore* store, int index, bool logProblems) {
  // Testing this first means a stray key of an unsold outfit is ignored, and the key built below
  // is never empty.
  if (!OutfitIsSold(index)) return OutfitOwnership::Free;
  const std::string key = OutfitOwnershipKey(index);
  if (!store || !store->HasKey(key)) return OutfitOwnership::NotOwned;
  // A value of another kind skips this block and ends as Unreadable instead of passing for
  // NotOwned; so does an integer such as 2.
  if (store->KindOf(key) == StoreKind::Int) {
    const int64_t value = store->GetInt(key, 0);
    if (value == 0) return OutfitOwnership::NotOwned;
    if (value == 1) return OutfitOwnership::Owned;
  }
  if (logProblems)
    Log::Warning("the stored " + key + " is neither 0 nor 1; outfit " + OutfitLetter(index) +
                     " is neither sold nor worn until the purchases are reset",
                 "wardrobe");
  return OutfitOwnership::Unreadable;
}

OutfitBuyMarker* AddOutfitBuyMarker(SceneObject& object, int index) {
  switch (index) {
// CASE(F, 5) becomes the case for 5 that adds ButtonBuyClothesF; the number must match the one
// that class returns from Index().
#define CASE(L, N) \
  case N: return &object.AddComponent<ButtonBuyClothes##L>();
    CASE(B, 1) CASE(C, 2) CASE(D, 3) CASE(E, 4) CASE(F, 5) CASE(G, 6) CASE(H, 7) CASE(I, 8) CASE(J, 9)
    CASE(K, 10) CASE(L, 11) CASE(M, 12) CASE(N, 13) CASE(O, 14) CASE(P, 15) CASE(Q, 16) CASE(R, 17) CASE(S, 18)
    CASE(T, 19) CASE(U, 20)
#undef CASE
    default: return nullptr;
  }
}

std::array<Ref<Button>, kOutfitCount> FindOutfitBuyButtons(World& world) {
  std::array<Ref<Button>, kOutfitCount> buttons;
  for (OutfitBuyMarker* marker : world.FindComponents<OutfitBuyMarker>(true)) {
    const int index = marker->Index();
    // Drops the base marker's -1 and keeps the first button found for a letter, so later
    // duplicates are ignored.
    if (index < 1 || index >= kOutfitCount || buttons[index]) continue;
    // A marker on an object without a Button leaves the slot empty, so a later marker of the same
    // letter can still fill it.
    if (Button* button = marker->Object().GetComponent<Button>()) buttons[index] = Ref<Button>(*button);
  }
  return buttons;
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
    // The lower bound is 0 here, not 1 as for buy buttons, because A can be selected though it is
    // never sold.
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

VELORIA_REGISTER(OutfitBuyMarker, Behaviour) {}
// The list below starts at B because no ButtonBuyClothesA class exists.
#define REGISTER_BUY_MARKER(L) \
  VELORIA_REGISTER(ButtonBuyClothes##L, OutfitBuyMarker) {}
REGISTER_BUY_MARKER(B)
REGISTER_BUY_MARKER(C)
REGISTER_BUY_MARKER(D)
REGISTER_BUY_MARKER(E)
REGISTER_BUY_MARKER(F)
REGISTER_BUY_MARKER(G)
REGISTER_BUY_MARKER(H)
REGISTER_BUY_MARKER(I)
REGISTER_BUY_MARKER(J)
REGISTER_BUY_MARKER(K)
REGISTER_BUY_MARKER(L)
REGISTER_BUY_MARKER(M)
REGISTER_BUY_MARKER(N)
REGISTER_BUY_MARKER(O)
REGISTER_BUY_MARKER(P)
REGISTER_BUY_MARKER(Q)
REGISTER_BUY_MARKER(R)
REGISTER_BUY_MARKER(S)
REGISTER_BUY_MARKER(T)
REGISTER_BUY_MARKER(U)
#undef REGISTER_BUY_MARKER
