// The coin controller: the stored balance on its two labels, the purchase of the sold outfits, the buy and select
// buttons refreshed from the store, the avatar dressed in the chosen outfit, the coins earned by the gold swap,
// and the controls that load the wardrobe menu and the survival scene.
#include "wardrobe/buying_consumables.h"

#include <climits>
#include <cstdint>
#include <string>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/key_value_store.h"

using namespace veloria;

namespace {

// The store key of the coin balance.
constexpr const char* kGoldCoinsKey = "TotalGoldCoins";

// An unset reference is skipped, so a scene may leave out a button. Hiding works on the whole
// scene object, unlike `interactable`, which leaves the button visible.
void SetShown(Ref<Button>& button, bool shown) {
  if (button) button->Object().SetActive(shown);
}

}  // namespace

Ref<BuyingConsumables> BuyingConsumables::instance;

// Without a store or a stored choice the result is 0 (outfit A) and nothing is logged. A value of
// another kind or outside the outfit range also gives 0, but with a warning, so the result can be
// used as an index into the outfit arrays. The stored value itself is not corrected here.
int ReadSelectedOutfit(const KeyValueStore* store) {
  if (!store || !store->HasKey(kSelectClothesKey)) return 0;
  if (store->KindOf(kSelectClothesKey) == StoreKind::Int) {
    const int64_t stored = store->GetInt(kSelectClothesKey, 0);
    if (stored >= 0 && stored < kOutfitCount) return static_cast<int>(stored);
  }
  Log::Warning(std::string("the stored ") + kSelectClothesKey + " is not an outfit (0 to 20); outfit A is worn",
               "wardrobe");
  return 0;
}

// Pointers to the fields themselves, in index order: 0 is A, 1 is B, up to 20 for U. The order
// must match that of BuyButtons and SelectButtons, since one index is used across all three.
std::array<Ref<SceneObject>*, kOutfitCount> BuyingConsumables::Outfits() {
  return {&ClothesA, &ClothesB, &ClothesC, &ClothesD, &ClothesE, &ClothesF, &ClothesG,
          &ClothesH, &ClothesI, &ClothesJ, &ClothesK, &ClothesL, &ClothesM, &ClothesN,
          &ClothesO, &ClothesP, &ClothesQ, &ClothesR, &ClothesS, &ClothesT, &ClothesU};
}

// Slot 0 is nullptr because outfit A has no buy button. Callers must start at 1 or test the slot
// before dereferencing it.
std::array<Ref<Button>*, kOutfitCount> BuyingConsumables::BuyButtons() {
  return {nullptr,            &ButtonBuyClothesB, &ButtonBuyClothesC, &ButtonBuyClothesD, &ButtonBuyClothesE,
          &ButtonBuyClothesF, &ButtonBuyClothesG, &ButtonBuyClothesH, &ButtonBuyClothesI, &ButtonBuyClothesJ,
          &ButtonBuyClothesK, &ButtonBuyClothesL, &ButtonBuyClothesM, &ButtonBuyClothesN, &ButtonBuyClothesO,
          &ButtonBuyClothesP, &ButtonBuyClothesQ, &ButtonBuyClothesR, &ButtonBuyClothesS, &ButtonBuyClothesT,
          &ButtonBuyClothesU};
}

std::array<Ref<Button>*, kOutfitCount> BuyingConsumables::SelectButtons() {
  return {&ButtonSelectClothesA, &ButtonSelectClothesB, &ButtonSelectClothesC, &ButtonSelectClothesD,
          &ButtonSelectClothesE, &ButtonSelectClothesF, &ButtonSelectClothesG, &ButtonSelectClothesH,
          &ButtonSelectClothesI, &ButtonSelectClothesJ, &ButtonSelectClothesK, &ButtonSelectClothesL,
          &ButtonSelectClothesM, &ButtonSelectClothesN, &ButtonSelectClothesO, &ButtonSelectClothesP,
          &ButtonSelectClothesQ, &ButtonSelectClothesR, &ButtonSelectClothesS, &ButtonSelectClothesT,
          &ButtonSelectClothesU};
}

// Tells "no coins" from "cannot tell": no store or no stored balance gives 0, while a value of
// another kind or outside 0 to INT_MAX gives nullopt. Code that writes a new balance must stop on
// nullopt, or it would overwrite the bad value; code that just displays uses value_or(0).
std::optional<int> BuyingConsumables::ReadCoins() const {
  const KeyValueStore* store = GetWorld().Services().store;
  std::string problem;
  int64_t coins = 0;
  if (store && store->HasKey(kGoldCoinsKey)) {
    if (store->KindOf(kGoldCoinsKey) != StoreKind::Int) {
      problem = "is not a whole number";
    } else {
      coins = store->GetInt(kGoldCoinsKey, 0);
      if (coins < 0 || coins > INT_MAX)
        problem = "(" + std::to_string(coins) + ") is not a coin count from 0 to " + std::to_string(INT_MAX);
    }
  }
  // A good read rearms the warning, so a balance that turns bad again later is logged again. The
  // range test above keeps the cast to int from losing anything.
  if (problem.empty()) {
    m_badCoinsLogged = false;
    return static_cast<int>(coins);
  }
  // Logged once while it stays bad, not on every refresh.
  if (!m_badCoinsLogged)
    Log::Warning(std::string("the stored ") + kGoldCoinsKey + " " + problem + "; it is left as it is and 0 is shown",
                 "wardrobe");
  m_badCoinsLogged = true;
  return std::nullopt;
}

// Shows the GoldCoins field without reading the store, so callers set the field first. Either
// label may be missing.
void BuyingConsumables::ShowCoins() {
  const std::string text = std::to_string(GoldCoins);
  if (Label* label = GoldCoinsStatusText.Get()) label->text = text;
  if (Label* label = GoldCoinsTextShop.Get()) label->text = text;
}

// A controller created later takes over as the instance.
void BuyingConsumables::OnCreate() { instance = this; }

// The order matters: the button fields are filled before listeners are attached to them, and the
// stored outfit is put on before `isStart` is set.
void BuyingConsumables::OnStart() {
  // The buttons, through their markers.
  const auto buyFound = FindOutfitBuyButtons(GetWorld());
  const auto selectFound = FindOutfitSelectButtons(GetWorld());
  const auto buy = BuyButtons();
  const auto select = SelectButtons();
  for (int i = 0; i < kOutfitCount; ++i) {
    // Replaces whatever the field held with the button found for that index; the test skips the
    // empty slot of outfit A.
    if (buy[i]) *buy[i] = buyFound[i];
    *select[i] = selectFound[i];
  }
  // The listeners hold this reference instead of a bare `this`, so a click that arrives after the
  // controller is gone does nothing.
  Ref<BuyingConsumables> self(this);
  for (int i = 1; i < kOutfitCount; ++i)
    if (Button* button = buy[i]->Get())
      button->onClick.AddListener([self, i] {
        if (self) self->BuyClothes(i);
      });
  // The select handlers are wired once here rather than again on every refresh, so a press chooses once.
  for (int i = 0; i < kOutfitCount; ++i)
    if (Button* button = select[i]->Get())
      button->onClick.AddListener([self, i] {
        if (self) self->OnClothes(i);
      });

  GoldCoins = ReadCoins().value_or(0);
  SelectClothes = ReadSelectedOutfit(GetWorld().Services().store);
  ShowCoins();
  // Runs while `isStart` is still false, so restoring the saved outfit brings up no advertisement.
  OnSelectClothes();
  isStart = true;
  // The buttons show what is owned from the first frame on.
  UpdateCoinsStatus();
}

// Everything that can refuse the purchase is checked before the first write. Returns true once
// both the new balance and the ownership are stored. With 500 coins and a cost of 200, 300 is
// stored, then the outfit's key is set to 1.
bool BuyingConsumables::BuyClothes(int index) {
  if (!OutfitIsSold(index)) {
    Log::Info(std::string("outfit ") + OutfitLetter(index) + " is not sold; nothing is charged", "wardrobe");
    return false;
  }
  KeyValueStore* store = GetWorld().Services().store;
  if (!store) {
    Log::Warning("no store to keep purchases in; nothing is bought", "wardrobe");
    return false;
  }
  switch (ReadOutfitOwnership(store, index)) {
    case OutfitOwnership::Owned:
      Log::Info(std::string("outfit ") + OutfitLetter(index) + " is already bought; nothing is charged", "wardrobe");
      return false;
    // An ownership record that cannot be read blocks the purchase, since the outfit might already
    // be paid for.
    case OutfitOwnership::Unreadable: return false;
    default: break;
  }
  // Read afresh from the store, because the GoldCoins field shows 0 for an unreadable balance and
  // may be out of date.
  const std::optional<int> coins = ReadCoins();
  if (!coins) {
    Log::Warning(std::string("outfit ") + OutfitLetter(index) + " is not bought: the coin balance cannot be read",
                 "wardrobe");
    return false;
  }
  // A negative cost would pass the balance test below and add coins instead of taking them.
  if (CostClothes < 0) {
    Log::Warning("CostClothes is negative (" + std::to_string(CostClothes) + "); nothing is bought", "wardrobe");
    return false;
  }
  // A balance equal to the cost is enough and leaves 0.
  if (*coins < CostClothes) return false;
  const int balance = *coins - CostClothes;
  // The coins are taken before ownership is recorded, so a failure here leaves nothing to undo.
  if (!store->SetInt(kGoldCoinsKey, balance)) {
    Log::Warning("the coin balance could not be written; nothing is bought", "wardrobe");
    return false;
  }
  const std::string key = OutfitOwnershipKey(index);
  if (!store->SetInt(key, 1)) {
    // The purchase could not be recorded: the coins go back.
    store->SetInt(kGoldCoinsKey, *coins);
    Log::Warning("the purchase of " + key + " could not be written; the coins are kept", "wardrobe");
    return false;
  }
  // The field and labels change after both writes have succeeded, so a refused purchase leaves the
  // display alone.
  GoldCoins = balance;
  ShowCoins();
  UpdateCoinsStatus();
  return true;
}

// Rebuilds the display from the store. For outfits from B on, NotOwned shows the buy button, Free
// or Owned shows the select button, and an unreadable record shows neither.
void BuyingConsumables::UpdateCoinsStatus() {
  GoldCoins = ReadCoins().value_or(0);
  ShowCoins();
  const KeyValueStore* store = GetWorld().Services().store;
  const auto buy = BuyButtons();
  const auto select = SelectButtons();
  for (int i = 1; i < kOutfitCount; ++i) {
    const OutfitOwnership owned = ReadOutfitOwnership(store, i);
    SetShown(*buy[i], owned == OutfitOwnership::NotOwned);
    SetShown(*select[i], owned == OutfitOwnership::Free || owned == OutfitOwnership::Owned);
    // A buy button that costs too much stays visible but cannot be pressed: with 150 coins and a
    // cost of 200 it is disabled, at 200 it is enabled.
    if (OutfitIsSold(i))
      if (Button* button = buy[i]->Get()) button->interactable = GoldCoins >= CostClothes;
  }
}

void BuyingConsumables::Reset() {
  KeyValueStore* store = GetWorld().Services().store;
  if (!store) {
    Log::Warning("no store to reset", "wardrobe");
    return;
  }
  if (!store->SetInt(kGoldCoinsKey, 0)) Log::Warning("the coin balance could not be reset", "wardrobe");
  // Read back instead of assumed to be 0, so after a failed write the label shows the balance
  // still stored.
  GoldCoins = ReadCoins().value_or(0);
  ShowCoins();
  // A failed write is logged and the loop goes on, so one bad key does not keep the others from
  // being reset.
  for (int i = 1; i < kOutfitCount; ++i)
    if (!store->SetInt(OutfitOwnershipKey(i), 0))
      Log::Warning("the purchase of " + OutfitOwnershipKey(i) + " could not be reset", "wardrobe");
}

void BuyingConsumables::OnClothes(int index) {
  if (index < 0 || index >= kOutfitCount) return;
  SelectClothes = index;
  // Without a store the outfit is still put on, but the choice is not saved.
  if (KeyValueStore* store = GetWorld().Services().store) store->SetInt(kSelectClothesKey, index);
  OnSelectClothes();
}

// SelectClothes is also a registered field, so it may have been set from outside and is checked
// again here. Activating the chosen outfit and deactivating the others in one pass leaves one worn
// at a time; unset outfits are skipped.
void BuyingConsumables::OnSelectClothes() {
  if (SelectClothes < 0 || SelectClothes >= kOutfitCount) {
    Log::Warning("SelectClothes " + std::to_string(SelectClothes) + " is not an outfit (0 to 20); outfit A is worn",
                 "wardrobe");
    SelectClothes = 0;
  }
  const auto outfits = Outfits();
  for (int i = 0; i < kOutfitCount; ++i)
    if (*outfits[i]) (*outfits[i])->SetActive(i == SelectClothes);
  // Before the end of OnStart the avatar is dressed without touching the ad service.
  if (!isStart) return;
  // With none loaded to show, one is asked for the next time.
  if (AdService* ads = GetWorld().Services().ads)
    if (!ads->ShowInterstitial()) ads->RequestInterstitial();
}

void BuyingConsumables::loadSceneMenu() { GetWorld().LoadScene("Menu"); }

// The scene's name differs from the method's, so renaming the scene means changing this string.
void BuyingConsumables::loadSceneSurvivalIsland() { GetWorld().LoadScene("Brakmoor"); }

// Adds to the stored balance, not to the GoldCoins field, and returns true once the sum is
// written. An unreadable balance is refused, so it is not replaced by the amount alone.
bool BuyingConsumables::AddGoldCoins(int amount) {
  if (amount <= 0) {
    Log::Warning("only a positive number of coins can be added (" + std::to_string(amount) + ")", "wardrobe");
    return false;
  }
  KeyValueStore* store = GetWorld().Services().store;
  if (!store) {
    Log::Warning("no store to keep coins in; no coin is added", "wardrobe");
    return false;
  }
  const std::optional<int> coins = ReadCoins();
  if (!coins) {
    Log::Warning("the stored coin balance cannot be read; no coin is added", "wardrobe");
    return false;
  }
  // Compares by subtraction because the sum itself could overflow. With a 32-bit int and an amount
  // of 100 the highest accepted balance is 2147483547, which ends exactly at INT_MAX.
  if (*coins > INT_MAX - amount) {
    Log::Warning("the coin balance (" + std::to_string(*coins) + ") is at its limit; no coin is added", "wardrobe");
    return false;
  }
  if (!store->SetInt(kGoldCoinsKey, *coins + amount)) {
    Log::Warning("the coin balance could not be written; no coin is added", "wardrobe");
    return false;
  }
  GoldCoins = *coins + amount;
  ShowCoins();
  return true;
}

VELORIA_REGISTER(GoldCoinsTextShop, Behaviour) {}

// The strings are the names under which fields and operations are reached from outside the class,
// so renaming a member must not change them by accident.
VELORIA_REGISTER(BuyingConsumables, Behaviour) {
  type.Field("isStart", &BuyingConsumables::isStart);
  type.Field("SelectClothes", &BuyingConsumables::SelectClothes);
// Pastes the letter into both the string and the member name: OUTFIT(C) registers the field
// "ClothesC" and the operation "OnClothesC".
#define OUTFIT(L)                                           \
  type.Field("Clothes" #L, &BuyingConsumables::Clothes##L); \
  type.Op("OnClothes" #L, &BuyingConsumables::OnClothes##L);
  OUTFIT(A) OUTFIT(B) OUTFIT(C) OUTFIT(D) OUTFIT(E) OUTFIT(F) OUTFIT(G) OUTFIT(H) OUTFIT(I) OUTFIT(J) OUTFIT(K)
  OUTFIT(L) OUTFIT(M) OUTFIT(N) OUTFIT(O) OUTFIT(P) OUTFIT(Q) OUTFIT(R) OUTFIT(S) OUTFIT(T) OUTFIT(U)
#undef OUTFIT
  type.Field("GoldCoins", &BuyingConsumables::GoldCoins);
  type.Field("GoldCoinsStatusText", &BuyingConsumables::GoldCoinsStatusText);
  type.Field("GoldCoinsTextShop", &BuyingConsumables::GoldCoinsTextShop);
  type.Field("CostClothes", &BuyingConsumables::CostClothes);
// Used from B on, as outfit A has neither a buy button nor a buy operation.
#define BUY(L)                                                              \
  type.Field("ButtonBuyClothes" #L, &BuyingConsumables::ButtonBuyClothes##L); \
  type.Op("BuyClothes" #L, &BuyingConsumables::BuyClothes##L);
  BUY(B) BUY(C) BUY(D) BUY(E) BUY(F) BUY(G) BUY(H) BUY(I) BUY(J) BUY(K)
  BUY(L) BUY(M) BUY(N) BUY(O) BUY(P) BUY(Q) BUY(R) BUY(S) BUY(T) BUY(U)
#undef BUY
#define SELECT(L) type.Field("ButtonSelectClothes" #L, &BuyingConsumables::ButtonSelectClothes##L);
  SELECT(A) SELECT(B) SELECT(C) SELECT(D) SELECT(E) SELECT(F) SELECT(G) SELECT(H) SELECT(I) SELECT(J) SELECT(K)
  SELECT(L) SELECT(M) SELECT(N) SELECT(O) SELECT(P) SELECT(Q) SELECT(R) SELECT(S) SELECT(T) SELECT(U)
#undef SELECT
  type.Op("UpdateCoinsStatus", &BuyingConsumables::UpdateCoinsStatus);
  type.Op("Reset", &BuyingConsumables::Reset);
  type.Op("OnSelectClothes", &BuyingConsumables::OnSelectClothes);
  type.Op("loadSceneMenu", &BuyingConsumables::loadSceneMenu);
  type.Op("loadSceneSurvivalIsland", &BuyingConsumables::loadSceneSurvivalIsland);
  type.Op("AddGoldCoins", &BuyingConsumables::AddGoldCoins);
}
