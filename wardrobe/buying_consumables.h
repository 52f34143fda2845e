// The coin controller of the scenes that show the balance: it shows the stored coin balance on two labels, sells
// the outfits that are sold for coins and records their purchase, offers the select buttons of the outfits that
// can be worn, dresses the avatar of its scene in the chosen outfit, takes the coins the gold swap earns, and
// loads the wardrobe menu and the survival scene.
#pragma once

#include <array>
#include <optional>

#include "platform/core/object.h"
#include "platform/ui/widgets.h"
#include "wardrobe/outfit_buttons.h"

/// Marks the shop's coin label; nothing looks it up.
class GoldCoinsTextShop : public veloria::Behaviour {};

/// The coin balance, the outfit purchases and the outfit worn in this scene.
class BuyingConsumables : public veloria::Behaviour {
 public:
  /// The controller of the current scene; set when it is created.
  static veloria::Ref<BuyingConsumables> instance;

  /// False until start-up has finished; an advertisement follows an outfit change only when true.
  bool isStart = false;
  /// The chosen outfit, 0 for A through 20 for U.
  int SelectClothes = 0;
  /// The outfits on the avatar, one per letter.
  veloria::Ref<veloria::SceneObject> ClothesA, ClothesB, ClothesC, ClothesD, ClothesE, ClothesF, ClothesG,
      ClothesH, ClothesI, ClothesJ, ClothesK, ClothesL, ClothesM, ClothesN, ClothesO, ClothesP, ClothesQ, ClothesR,
      ClothesS, ClothesT, ClothesU;
  /// The balance as last read or written.
  int GoldCoins = 0;
  /// The status label and the shop's label that show the balance.
  veloria::Ref<veloria::Label> GoldCoinsStatusText, GoldCoinsTextShop;
  /// The price of every outfit that is sold.
  int CostClothes = 500;
  /// The buy buttons of B to U, found at start through their markers.
  veloria::Ref<veloria::Button> ButtonBuyClothesB, ButtonBuyClothesC, ButtonBuyClothesD, ButtonBuyClothesE,
      ButtonBuyClothesF, ButtonBuyClothesG, ButtonBuyClothesH, ButtonBuyClothesI, ButtonBuyClothesJ,
      ButtonBuyClothesK, ButtonBuyClothesL, ButtonBuyClothesM, ButtonBuyClothesN, ButtonBuyClothesO,
      ButtonBuyClothesP, ButtonBuyClothesQ, ButtonBuyClothesR, ButtonBuyClothesS, ButtonBuyClothesT,
      ButtonBuyClothesU;
  /// The select buttons of A to U, found at start through their markers.
  veloria::Ref<veloria::Button> ButtonSelectClothesA, ButtonSelectClothesB, ButtonSelectClothesC,
      ButtonSelectClothesD, ButtonSelectClothesE, ButtonSelectClothesF, ButtonSelectClothesG, ButtonSelectClothesH,
      ButtonSelectClothesI, ButtonSelectClothesJ, ButtonSelectClothesK, ButtonSelectClothesL, ButtonSelectClothesM,
      ButtonSelectClothesN, ButtonSelectClothesO, ButtonSelectClothesP, ButtonSelectClothesQ, ButtonSelectClothesR,
      ButtonSelectClothesS, ButtonSelectClothesT, ButtonSelectClothesU;

  /// Buys outfit `index` for `CostClothes`; refused (nothing changes) when it is not sold, already owned, its
  /// key is unreadable or the balance is short. True when bought.
  bool BuyClothes(int index);
  /// Buy handlers of the letters B to U.
  void BuyClothesB() { BuyClothes(1); }
  void BuyClothesC() { BuyClothes(2); }
  void BuyClothesD() { BuyClothes(3); }
  void BuyClothesE() { BuyClothes(4); }
  void BuyClothesF() { BuyClothes(5); }
  void BuyClothesG() { BuyClothes(6); }
  void BuyClothesH() { BuyClothes(7); }
  void BuyClothesI() { BuyClothes(8); }
  void BuyClothesJ() { BuyClothes(9); }
  void BuyClothesK() { BuyClothes(10); }
  void BuyClothesL() { BuyClothes(11); }
  void BuyClothesM() { BuyClothes(12); }
  void BuyClothesN() { BuyClothes(13); }
  void BuyClothesO() { BuyClothes(14); }
  void BuyClothesP() { BuyClothes(15); }
  void BuyClothesQ() { BuyClothes(16); }
  void BuyClothesR() { BuyClothes(17); }
  void BuyClothesS() { BuyClothes(18); }
  void BuyClothesT() { BuyClothes(19); }
  void BuyClothesU() { BuyClothes(20); }
  /// Re-reads the balance and shows, hides and enables every buy and select button by what is owned.
  void UpdateCoinsStatus();
  /// Sets the balance to 0 and forgets every purchase; the buttons change on the next refresh.
  void Reset();
  /// Records outfit `index` (0 for A .. 20 for U) and dresses the avatar in it.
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
  /// Shows the chosen outfit on the avatar; after start-up an interstitial advertisement follows.
  void OnSelectClothes();
  /// Loads the wardrobe menu ("Menu").
  void loadSceneMenu();
  /// Loads the survival scene ("Brakmoor").
  void loadSceneSurvivalIsland();
  /// Adds earned coins to the stored balance and shows it; false, with a log line and nothing written, when the
  /// stored balance is unreadable, the sum would pass the 32-bit limit or the write fails.
  bool AddGoldCoins(int amount);

  void OnCreate() override;
  void OnStart() override;

 private:
  /// The outfit objects A..U in order.
  std::array<veloria::Ref<veloria::SceneObject>*, kOutfitCount> Outfits();
  /// The buy buttons A..U in order (A's entry is null).
  std::array<veloria::Ref<veloria::Button>*, kOutfitCount> BuyButtons();
  /// The select buttons A..U in order.
  std::array<veloria::Ref<veloria::Button>*, kOutfitCount> SelectButtons();
  /// The stored balance: 0 when missing, none (logged) when it is not a whole number from 0 to the 32-bit limit.
  std::optional<int> ReadCoins() const;
  /// Shows `GoldCoins` on both labels.
  void ShowCoins();
  /// Whether the unreadable balance was logged already (once until it reads well again).
  mutable bool m_badCoinsLogged = false;
};

/// Reads the stored outfit: 0 when missing; A (0), with a log line, when it is not a whole number from 0 to 20.
int ReadSelectedOutfit(const veloria::KeyValueStore* store);
