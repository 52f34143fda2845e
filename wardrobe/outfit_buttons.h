// The companion's 21 outfits, lettered A to U, and the markers of their select buttons: every scene that offers the
// choice (the wardrobe, its menu, the survivor's inventory) finds the button of a letter through its marker, so
// the buttons can sit anywhere in a scene's UI.
#pragma once

#include <array>
#include <string>

#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace veloria {
class KeyValueStore;
}

/// Number of outfits, A (0) to U (20).
inline constexpr int kOutfitCount = 21;
/// The store key of the chosen outfit.
inline constexpr const char* kSelectClothesKey = "selectClothes";

/// Whether outfit `index` is sold (F, P, Q and R are; every other one is free to wear).
bool OutfitIsSold(int index);
/// The store key that records the purchase of outfit `index` ("ClothesB" .. "ClothesU"); empty for A.
std::string OutfitOwnershipKey(int index);

/// The letter of an outfit index ('A' for 0); '?' outside 0..20.
char OutfitLetter(int index);

/// What the store says about owning an outfit.
enum class OutfitOwnership {
  Free,        ///< not sold: always worn freely
  NotOwned,    ///< sold and not bought (its key missing or 0)
  Owned,       ///< sold and bought (its key 1)
  Unreadable,  ///< sold, and its key holds something other than 0 or 1
};
/// Reads the ownership key of outfit `index`; a missing store reads as nothing owned. An unreadable key is
/// logged (naming the key) when `logProblems` is set.
OutfitOwnership ReadOutfitOwnership(const veloria::KeyValueStore* store, int index, bool logProblems = true);

/// Marks the select button of one outfit; `Letter()` names which.
class OutfitSelectMarker : public veloria::Behaviour {
 public:
  /// The outfit index this marker's button selects.
  virtual int Index() const { return -1; }
};

#define VELORIA_OUTFIT_MARKER(L, N)                 \
  /** Marks the select button of outfit L. */      \
  class ButtonSelectClothes##L : public OutfitSelectMarker { \
   public:                                          \
    int Index() const override { return N; }        \
  };
VELORIA_OUTFIT_MARKER(A, 0)
VELORIA_OUTFIT_MARKER(B, 1)
VELORIA_OUTFIT_MARKER(C, 2)
VELORIA_OUTFIT_MARKER(D, 3)
VELORIA_OUTFIT_MARKER(E, 4)
VELORIA_OUTFIT_MARKER(F, 5)
VELORIA_OUTFIT_MARKER(G, 6)
VELORIA_OUTFIT_MARKER(H, 7)
VELORIA_OUTFIT_MARKER(I, 8)
VELORIA_OUTFIT_MARKER(J, 9)
VELORIA_OUTFIT_MARKER(K, 10)
VELORIA_OUTFIT_MARKER(L, 11)
VELORIA_OUTFIT_MARKER(M, 12)
VELORIA_OUTFIT_MARKER(N, 13)
VELORIA_OUTFIT_MARKER(O, 14)
VELORIA_OUTFIT_MARKER(P, 15)
VELORIA_OUTFIT_MARKER(Q, 16)
VELORIA_OUTFIT_MARKER(R, 17)
VELORIA_OUTFIT_MARKER(S, 18)
VELORIA_OUTFIT_MARKER(T, 19)
VELORIA_OUTFIT_MARKER(U, 20)
#undef VELORIA_OUTFIT_MARKER

/// Marks the buy button of one outfit (B to U; A is never sold).
class OutfitBuyMarker : public veloria::Behaviour {
 public:
  /// The outfit index this marker's button buys.
  virtual int Index() const { return -1; }
};

#define VELORIA_OUTFIT_BUY_MARKER(L, N)                  \
  /** Marks the buy button of outfit L. */              \
  class ButtonBuyClothes##L : public OutfitBuyMarker {   \
   public:                                              \
    int Index() const override { return N; }            \
  };
VELORIA_OUTFIT_BUY_MARKER(B, 1)
VELORIA_OUTFIT_BUY_MARKER(C, 2)
VELORIA_OUTFIT_BUY_MARKER(D, 3)
VELORIA_OUTFIT_BUY_MARKER(E, 4)
VELORIA_OUTFIT_BUY_MARKER(F, 5)
VELORIA_OUTFIT_BUY_MARKER(G, 6)
VELORIA_OUTFIT_BUY_MARKER(H, 7)
VELORIA_OUTFIT_BUY_MARKER(I, 8)
VELORIA_OUTFIT_BUY_MARKER(J, 9)
VELORIA_OUTFIT_BUY_MARKER(K, 10)
VELORIA_OUTFIT_BUY_MARKER(L, 11)
VELORIA_OUTFIT_BUY_MARKER(M, 12)
VELORIA_OUTFIT_BUY_MARKER(N, 13)
VELORIA_OUTFIT_BUY_MARKER(O, 14)
VELORIA_OUTFIT_BUY_MARKER(P, 15)
VELORIA_OUTFIT_BUY_MARKER(Q, 16)
VELORIA_OUTFIT_BUY_MARKER(R, 17)
VELORIA_OUTFIT_BUY_MARKER(S, 18)
VELORIA_OUTFIT_BUY_MARKER(T, 19)
VELORIA_OUTFIT_BUY_MARKER(U, 20)
#undef VELORIA_OUTFIT_BUY_MARKER

/// Adds the marker of outfit `index` to an object (content building a select button); nullptr outside 0..20.
OutfitSelectMarker* AddOutfitSelectMarker(veloria::SceneObject& object, int index);

/// The select buttons of every outfit, found through their markers (inactive objects included); an entry is empty
/// when the scene has no marked button of that letter.
std::array<veloria::Ref<veloria::Button>, kOutfitCount> FindOutfitSelectButtons(veloria::World& world);

/// Adds the buy marker of outfit `index` to an object (content building a buy button); nullptr outside 1..20.
OutfitBuyMarker* AddOutfitBuyMarker(veloria::SceneObject& object, int index);

/// The buy buttons of outfits B to U, found through their markers (inactive objects included); entry 0 (A) is
/// always empty, and so is an entry whose letter has no marked button.
std::array<veloria::Ref<veloria::Button>, kOutfitCount> FindOutfitBuyButtons(veloria::World& world);
