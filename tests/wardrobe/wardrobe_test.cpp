// The coin controller and the wardrobe menu on a headless world: a fresh store, buying outfits, the refusals and
// bad stored values, the reset, choosing and restarting, the coins a gold swap adds, and the menu's choice worn
// by the survivor's inventory.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "survival/items/inventory.h"
#include "tests/survival/survival_world.h"
#include "wardrobe/buying_consumables.h"
#include "wardrobe/menu.h"
#include "wardrobe/outfit_buttons.h"

using namespace veloria;
using survival_test::LogLines;
using survival_test::SurvivalWorld;

namespace {

// A wardrobe scene: the coin controller with its two labels, its 21 outfit objects, and a buy and a select button
// per letter found through their markers. Rebuilt on the same store to restart the scene.
struct Shop {
  // Builds the whole scene in one Build call. Labels, outfits and price are assigned to the
  // controller by hand, while the buttons get markers and no field assignment, so any test that
  // presses one also checks the marker lookup. A cost argument replaces the usual price of 500.
  explicit Shop(SurvivalWorld& w, int cost = 500) : w(w) {
    w.Build([&] {
      for (int i = 0; i < kOutfitCount; ++i) {
        Button& select = w.MakeButton(std::string("Select") + OutfitLetter(i));
        // The marker is what ties a button to its outfit. The object name, such as "SelectC", is
        // not one the controller is told about.
        AddOutfitSelectMarker(select.Object(), i);
        selects.emplace_back(select);
        if (i > 0) {
          Button& buy = w.MakeButton(std::string("Buy") + OutfitLetter(i));
          AddOutfitBuyMarker(buy.Object(), i);
          buys.emplace_back(buy);
        } else {
          // Outfit A has no buy button, but an empty handle still takes its place so that buys[i]
          // stays in step with the outfit index: buys[5] is F and buys[20] is U.
          buys.emplace_back();
        }
      }
      Label& status = w.MakeLabel("Status");
      Label& shop = w.MakeLabel("ShopCoins");
      SceneObject& avatar = w.world.CreateObject("Avatar");
      for (int i = 0; i < kOutfitCount; ++i)
        outfits.emplace_back(w.world.CreateObject(std::string("Outfit") + OutfitLetter(i), &avatar));
      // The controller is created after the buttons, labels and outfit objects, so all the handles
      // it needs already exist when its callback fills the fields.
      controller = &w.world.CreateObject("Wardrobe").AddComponent<BuyingConsumables>([&](BuyingConsumables& b) {
        b.GoldCoinsStatusText = status;
        b.GoldCoinsTextShop = shop;
        b.CostClothes = cost;
        // The loop below pairs fields and outfits purely by position, so this list must stay in A
        // to U order. Two swapped entries would dress her in one outfit while Worn() reports
        // another letter.
        Ref<SceneObject>* fields[] = {&b.ClothesA, &b.ClothesB, &b.ClothesC, &b.ClothesD, &b.ClothesE, &b.ClothesF,
                                      &b.ClothesG, &b.ClothesH, &b.ClothesI, &b.ClothesJ, &b.ClothesK, &b.ClothesL,
                                      &b.ClothesM, &b.ClothesN, &b.ClothesO, &b.ClothesP, &b.ClothesQ, &b.ClothesR,
                                      &b.ClothesS, &b.ClothesT, &b.ClothesU};
        for (int i = 0; i < kOutfitCount; ++i) *fields[i] = outfits[i];
      });
      // The references made by MakeLabel end with this lambda, so handles are kept for Labels() to
      // read later.
      statusLabel = status;
      shopLabel = shop;
    });
  }
  // Letters whose outfit object is active.
  std::string Worn() const {
    // Letters are collected in index order, so comparing the result with "A" also proves that the
    // other twenty outfits are off. With A and Q both active the answer would be "AQ".
    std::string letters;
    for (int i = 0; i < kOutfitCount; ++i)
      if (outfits[i]->ActiveSelf()) letters += OutfitLetter(i);
    return letters;
  }
  // Letters whose buy (or select) button is shown.
  static std::string ShownOf(const std::vector<Ref<Button>>& buttons) {
    // The handle is tested before it is used because buys[0] is empty. A button that is shown but
    // disabled still counts here, which is how an outfit too dear to buy appears in BuyShown() but
    // not in BuyClickable().
    std::string letters;
    for (int i = 0; i < kOutfitCount; ++i)
      if (buttons[i] && buttons[i]->Object().ActiveSelf()) letters += OutfitLetter(i);
    return letters;
  }
  std::string BuyShown() const { return ShownOf(buys); }
  std::string SelectShown() const { return ShownOf(selects); }
  // Letters whose buy button takes clicks (shown and interactable).
  std::string BuyClickable() const {
    std::string letters;
    // Starts at B, since this loop dereferences the handle without a test and buys[0] is empty.
    for (int i = 1; i < kOutfitCount; ++i)
      if (buys[i]->IsInteractable()) letters += OutfitLetter(i);
    return letters;
  }
  // Both labels, as "status/shop".
  std::string Labels() const { return statusLabel->text + "/" + shopLabel->text; }

  // Held by reference, so the SurvivalWorld has to outlive the Shop built on it.
  SurvivalWorld& w;
  // Points at a component that belongs to the world. It must not be used once the world has been
  // cleared for a restart.
  BuyingConsumables* controller = nullptr;
  // Both lists are indexed by outfit, 0 for A to 20 for U.
  std::vector<Ref<Button>> buys, selects;
  std::vector<Ref<SceneObject>> outfits;
  Ref<Label> statusLabel, shopLabel;
};

// Every free outfit's letter (all but F, P, Q and R).
const std::string kFree = "ABCDEGHIJKLMNOSTU";
const std::string kFreeWithoutA = "BCDEGHIJKLMNOSTU";

TEST(BuyingConsumablesTest, AFreshStoreShowsNoCoinsOutfitAAndTheSoldOutfitsForSale) {
  SurvivalWorld w;
  Shop shop(w);
  EXPECT_EQ(shop.controller->GoldCoins, 0);
  EXPECT_EQ(shop.Labels(), "0/0");
  EXPECT_EQ(shop.controller->SelectClothes, 0);
  EXPECT_EQ(shop.Worn(), "A");
  EXPECT_TRUE(shop.controller->isStart);
  // Neither count can be negative, so a sum of zero means that nothing was requested and nothing
  // shown.
  EXPECT_EQ(w.ads.RequestCount() + w.ads.ShowCount(), 0) << "no advertisement at start-up";
  // Refreshed at start: the sold outfits are offered but cannot be paid for, the others are worn freely.
  EXPECT_EQ(shop.BuyShown(), "FPQR");
  EXPECT_EQ(shop.BuyClickable(), "");
  EXPECT_EQ(shop.SelectShown(), kFree);
  // The indices are those of F, P, Q and R. A press on a button that cannot be afforded must
  // report false, and the HasKey check below confirms that it left no balance behind.
  for (int i : {5, 15, 16, 17}) EXPECT_FALSE(shop.buys[i]->Click()) << OutfitLetter(i);
  EXPECT_FALSE(w.store->HasKey("TotalGoldCoins")) << "nothing is written by looking";
}

TEST(BuyingConsumablesTest, BuyingFThenPFromTwelveHundredCoins) {
  SurvivalWorld w;
  w.store->SetInt("TotalGoldCoins", 1200);
  Shop shop(w);
  EXPECT_EQ(shop.BuyClickable(), "FPQR");
  // One press and the full state expected after it. The steps run on the same shop, so each row
  // starts from the balance and purchases left by the row before.
  struct Step {
    int letter;  // index of the buy button pressed
    bool clicked;
    int coins;
    std::string owned, buyShown, buyClickable;
  } steps[] = {
      {5, true, 700, "F", "PQR", "PQR"},
      {15, true, 200, "FP", "QR", ""},
      {16, false, 200, "FP", "QR", ""},  // short of coins: Q's button takes no click
  };
  // At 500 a piece, F takes 1200 to 700, which still covers another outfit, so P, Q and R stay
  // clickable. P takes 700 to 200, below the price, so Q and R remain on show but stop taking
  // clicks.
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string("buying ") + OutfitLetter(s.letter));
    EXPECT_EQ(shop.buys[s.letter]->Click(), s.clicked);
    EXPECT_EQ(w.store->GetInt("TotalGoldCoins"), s.coins);
    EXPECT_EQ(shop.controller->GoldCoins, s.coins);
    EXPECT_EQ(shop.Labels(), std::to_string(s.coins) + "/" + std::to_string(s.coins));
    std::string owned;
    // Visits the sold outfits in letter order so that the string compares directly with the step's
    // "F" or "FP". A key that was never written reads as 0, not owned.
    for (int i : {5, 15, 16, 17})
      if (w.store->GetInt(OutfitOwnershipKey(i), 0) == 1) owned += OutfitLetter(i);
    EXPECT_EQ(owned, s.owned);
    EXPECT_EQ(shop.BuyShown(), s.buyShown);
    EXPECT_EQ(shop.BuyClickable(), s.buyClickable);
    // A sorted set puts bought letters in their alphabetical place, matching the index order of
    // SelectShown(). Appending F to the free letters would give "...TUF" and never match.
    std::set<char> select(kFree.begin(), kFree.end());
    select.insert(s.owned.begin(), s.owned.end());
    EXPECT_EQ(shop.SelectShown(), std::string(select.begin(), select.end()));
  }
  EXPECT_EQ(shop.Worn(), "A") << "buying does not dress her";
}

TEST(BuyingConsumablesTest, RefusedPurchasesChargeNothingAndWriteNothing) {
  // A store to start from and a purchase that must fail. Of the bad numbers, 5000000000 matters
  // most: cut to 32 bits it becomes 705032704, which would look like plenty of coins. The price of
  // -500 matters too, since subtracting it from 100 would leave 600.
  struct Case {
    const char* label;
    std::function<void(KeyValueStore&)> store;
    int letter;
    int cost;
    bool warned;  // a warning names the problem (a short balance is refused silently)
  } cases[] = {
      {"an outfit that is not sold", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", 1200); }, 2, 500, false},
      {"an outfit already bought",
       [](KeyValueStore& s) {
         s.SetInt("TotalGoldCoins", 1200);
         s.SetInt("ClothesF", 1);
       },
       5, 500, false},
      {"a balance one coin short", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", 499); }, 5, 500, false},
      {"a balance that is not a whole number", [](KeyValueStore& s) { s.SetString("TotalGoldCoins", "lots"); }, 5,
       500, true},
      {"a fractional balance", [](KeyValueStore& s) { s.SetFloat("TotalGoldCoins", 900.5f); }, 5, 500, true},
      {"a negative balance", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", -600); }, 5, 500, true},
      {"a balance past the 32-bit limit", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", 5000000000LL); }, 5,
       500, true},
      {"an ownership key of 2",
       [](KeyValueStore& s) {
         s.SetInt("TotalGoldCoins", 1200);
         s.SetInt("ClothesP", 2);
       },
       15, 500, true},
      {"an ownership key that is text",
       [](KeyValueStore& s) {
         s.SetInt("TotalGoldCoins", 1200);
         s.SetString("ClothesQ", "yes");
       },
       16, 500, true},
      {"a negative price", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", 100); }, 5, -500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SurvivalWorld w;
    c.store(*w.store);
    // Captures the world by reference and reads the store at the time of the call, so the same
    // lambda gives the state before and after the purchase. Comparing the kind as well as the
    // number catches text being replaced by an integer. Values that are not integers count as 0
    // here and are told apart by kind.
    const auto before = [&](std::string_view key) {
      return std::make_pair(w.store->KindOf(key), w.store->HasKey(key) && w.store->KindOf(key) == StoreKind::Int
                                                       ? w.store->GetInt(key)
                                                       : 0);
    };
    const auto coins = before("TotalGoldCoins");
    const std::string key = OutfitOwnershipKey(c.letter);
    const auto owned = before(key);
    // The lambda above reduces text to its kind, so the ownership text itself is kept to show that
    // "yes" survives unchanged.
    const std::string text = w.store->KindOf(key) == StoreKind::String ? w.store->GetString(key) : "";
    Shop shop(w, c.cost);
    // Opened after the shop is built, so that a warning counted below comes from the purchase and
    // not from the refresh at start.
    LogLines log;
    // Calls the controller directly instead of clicking, because a hidden or disabled button would
    // swallow the press and the controller's own checks would go untested.
    EXPECT_FALSE(shop.controller->BuyClothes(c.letter));
    EXPECT_EQ(before("TotalGoldCoins"), coins) << "no coin charged or lost";
    EXPECT_EQ(before(key), owned) << "nothing recorded";
    if (!text.empty()) EXPECT_EQ(w.store->GetString(key), text);
    EXPECT_EQ(!log.warnings.empty(), c.warned) << (log.warnings.empty() ? "" : log.warnings[0]);
  }
}

TEST(BuyingConsumablesTest, AnUnreadableBalanceIsLoggedOnceShownAsZeroAndLeftInTheStore) {
  SurvivalWorld w;
  w.store->SetString("TotalGoldCoins", "12x");
  // Opened before the shop so that the read made at start is counted. That read and the two
  // refreshes below must produce one warning between them.
  LogLines log;
  Shop shop(w);
  shop.controller->UpdateCoinsStatus();
  shop.controller->UpdateCoinsStatus();
  EXPECT_EQ(log.Warnings({"TotalGoldCoins", "not a whole number"}), 1);
  EXPECT_EQ(shop.Labels(), "0/0");
  EXPECT_EQ(shop.BuyClickable(), "");
  EXPECT_EQ(w.store->GetString("TotalGoldCoins"), "12x");
  // Once it reads well again, a later bad value is logged again.
  w.store->SetInt("TotalGoldCoins", 600);
  // A good read ends the silence about bad values, which is why the -1 stored next is logged
  // although "12x" was already reported.
  shop.controller->UpdateCoinsStatus();
  EXPECT_EQ(shop.Labels(), "600/600");
  w.store->SetInt("TotalGoldCoins", -1);
  shop.controller->UpdateCoinsStatus();
  EXPECT_EQ(log.Warnings({"TotalGoldCoins", "(-1) is not a coin count"}), 1);
  EXPECT_EQ(shop.Labels(), "0/0");
}

TEST(BuyingConsumablesTest, AnUnreadableOwnershipKeyNeitherSellsNorOffersTheOutfit) {
  SurvivalWorld w;
  w.store->SetInt("TotalGoldCoins", 1200);
  // Two ways to be unreadable: 7 is an integer outside 0 and 1, while 1.0 has the right value but
  // is stored as a float. Both must keep the outfit out of the buy list and the select list alike.
  w.store->SetInt("ClothesF", 7);
  w.store->SetFloat("ClothesR", 1.0f);
  LogLines log;
  Shop shop(w);
  EXPECT_EQ(shop.BuyShown(), "PQ");
  EXPECT_EQ(shop.SelectShown().find_first_of("FR"), std::string::npos) << shop.SelectShown();
  // At least one warning is asked for, not exactly one, so this test does not limit how often a
  // refresh may repeat it.
  EXPECT_GE(log.Warnings({"ClothesF", "neither 0 nor 1"}), 1);
  EXPECT_GE(log.Warnings({"ClothesR", "neither 0 nor 1"}), 1);
  // The reset makes it sellable again.
  shop.controller->Reset();
  // The reset has set the balance to 0, so coins are put back before buying. Exactly 500 is enough
  // for a price of 500 and leaves 0.
  w.store->SetInt("TotalGoldCoins", 500);
  shop.controller->UpdateCoinsStatus();
  EXPECT_EQ(shop.BuyShown(), "FPQR");
  EXPECT_TRUE(shop.buys[5]->Click());
  EXPECT_EQ(w.store->GetInt("ClothesF"), 1);
  EXPECT_EQ(w.store->GetInt("TotalGoldCoins"), 0);
}

TEST(BuyingConsumablesTest, ResetForgetsCoinsAndPurchasesButNotTheChoice) {
  SurvivalWorld w;
  w.store->SetInt("TotalGoldCoins", 900);
  w.store->SetInt("ClothesF", 1);
  w.store->SetInt("ClothesQ", 1);
  w.store->SetInt("selectClothes", 16);
  Shop shop(w);
  EXPECT_EQ(shop.Worn(), "Q");
  EXPECT_EQ(shop.BuyShown(), "PR");
  shop.controller->Reset();
  // The default of -1 tells a stored 0 from a missing key, so this proves that the reset writes
  // the zero. The ownership loop below uses the same device for B to U.
  EXPECT_EQ(w.store->GetInt("TotalGoldCoins", -1), 0);
  EXPECT_EQ(shop.controller->GoldCoins, 0);
  EXPECT_EQ(shop.Labels(), "0/0");
  for (int i = 1; i < kOutfitCount; ++i) EXPECT_EQ(w.store->GetInt(OutfitOwnershipKey(i), -1), 0) << i;
  EXPECT_EQ(w.store->GetInt("selectClothes"), 16);
  // Q stays on although its purchase has just been forgotten, because the reset touches neither
  // the stored choice nor the outfit objects.
  EXPECT_EQ(shop.Worn(), "Q");
  EXPECT_EQ(shop.BuyShown(), "PR") << "the buttons wait for the next refresh";
  shop.controller->UpdateCoinsStatus();
  EXPECT_EQ(shop.BuyShown(), "FPQR");
  EXPECT_EQ(shop.SelectShown(), kFree);
  EXPECT_EQ(shop.BuyClickable(), "");
}

TEST(BuyingConsumablesTest, ChoosingUDressesHerAndARestartShowsItWithoutAnAdvertisement) {
  SurvivalWorld w;
  {
    Shop shop(w);
    EXPECT_TRUE(shop.selects[20]->Click());
    EXPECT_EQ(shop.Worn(), "U");
    EXPECT_EQ(shop.controller->SelectClothes, 20);
    EXPECT_EQ(w.store->GetInt("selectClothes"), 20);
    // A refresh must not attach a button's click action a second time, or one press would run it
    // repeatedly. The two extra refreshes below, followed by a press that brings the count to
    // exactly 2, check the same thing again.
    EXPECT_EQ(w.ads.ShowCount(), 1) << "one press, one advertisement, however often the buttons were refreshed";
    shop.controller->UpdateCoinsStatus();
    shop.controller->UpdateCoinsStatus();
    EXPECT_TRUE(shop.selects[2]->Click());
    EXPECT_EQ(w.ads.ShowCount(), 2);
    // Goes back to U after trying C, so that the restart has to restore the latest choice and not
    // merely the first.
    EXPECT_TRUE(shop.selects[20]->Click());
  }
  w.world.Clear();
  // Taken after the last press and before the rebuild, so any advertisement caused by starting the
  // scene would show as a difference.
  const int shows = w.ads.ShowCount(), requests = w.ads.RequestCount();
  Shop again(w);
  EXPECT_EQ(again.Worn(), "U");
  EXPECT_EQ(again.controller->SelectClothes, 20);
  EXPECT_EQ(w.ads.ShowCount(), shows);
  EXPECT_EQ(w.ads.RequestCount(), requests);
}

TEST(BuyingConsumablesTest, AStoredChoiceThatIsNoOutfitShowsOutfitA) {
  // The value 21 is the first one past the last outfit, U at 20, and -1 lies just below A. Text is
  // refused even when it happens to be an outfit's letter.
  struct Case {
    const char* label;
    std::function<void(KeyValueStore&)> store;
  } cases[] = {
      {"21", [](KeyValueStore& s) { s.SetInt("selectClothes", 21); }},
      {"-1", [](KeyValueStore& s) { s.SetInt("selectClothes", -1); }},
      {"text", [](KeyValueStore& s) { s.SetString("selectClothes", "U"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SurvivalWorld w;
    c.store(*w.store);
    // Opened before the shop because the fallback to A happens while the scene starts.
    LogLines log;
    Shop shop(w);
    EXPECT_EQ(shop.Worn(), "A");
    EXPECT_EQ(shop.controller->SelectClothes, 0);
    EXPECT_EQ(log.Warnings({"selectClothes", "outfit A is worn"}), 1);
    EXPECT_TRUE(w.store->HasKey("selectClothes")) << "the stored value is left for a choice to replace";
  }
  // A choice set from outside the range falls back the same way.
  SurvivalWorld w;
  Shop shop(w);
  // Dresses her in D first. She starts in A, so without this step the check below would pass even
  // if the fallback did nothing.
  shop.controller->OnClothes(3);
  // Writing the field directly skips OnClothes, leaving OnSelectClothes to meet the value 40 on
  // its own.
  shop.controller->SelectClothes = 40;
  LogLines log;
  shop.controller->OnSelectClothes();
  EXPECT_EQ(shop.Worn(), "A");
  EXPECT_EQ(log.Warnings({"SelectClothes", "outfit A is worn"}), 1);
}

TEST(BuyingConsumablesTest, AddingCoinsStopsAtTheLimitAndAtBadBalances) {
  // The limit is INT_MAX and reaching it exactly is allowed: INT_MAX - 1 plus 1 succeeds. Adding
  // 10 to INT_MAX - 5 would pass it by 5, so the whole amount is refused instead of being trimmed
  // to fit.
  struct Case {
    const char* label;
    std::function<void(KeyValueStore&)> store;
    int add;
    bool added;
    long long stored;  // the stored balance afterwards, when it is a whole number
  } cases[] = {
      {"a fresh store", [](KeyValueStore&) {}, 1, true, 1},
      {"41 coins", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", 41); }, 1, true, 42},
      {"one below the limit", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", INT_MAX - 1); }, 1, true, INT_MAX},
      {"at the limit", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", INT_MAX); }, 1, false, INT_MAX},
      {"ten that would pass it", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", INT_MAX - 5); }, 10, false,
       INT_MAX - 5},
      {"a negative balance", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", -3); }, 1, false, -3},
      {"text", [](KeyValueStore& s) { s.SetString("TotalGoldCoins", "lots"); }, 1, false, 0},
      {"nothing to add", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", 8); }, 0, false, 8},
      {"a negative amount", [](KeyValueStore& s) { s.SetInt("TotalGoldCoins", 8); }, -2, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SurvivalWorld w;
    c.store(*w.store);
    Shop shop(w);
    LogLines log;
    EXPECT_EQ(shop.controller->AddGoldCoins(c.add), c.added);
    // The text case has no integer to compare, so its stored string is checked instead and its 0
    // in the table goes unused.
    if (w.store->KindOf("TotalGoldCoins") == StoreKind::String) {
      EXPECT_EQ(w.store->GetString("TotalGoldCoins"), "lots");
    } else {
      EXPECT_EQ(w.store->GetInt("TotalGoldCoins"), c.stored);
    }
    // No refresh is called in between, so AddGoldCoins has to update both labels itself.
    if (c.added) EXPECT_EQ(shop.Labels(), std::to_string(c.stored) + "/" + std::to_string(c.stored));
    // Ties the two outcomes together: a successful addition logs no warning and a refusal logs at
    // least one, even when the amount is 0.
    EXPECT_EQ(log.warnings.empty(), c.added);
  }
}

// The survivor's side: an inventory with its outfit objects and a gold stack, and (optionally) the coin controller.
struct Survivor {
  // Builds the survivor with her inventory, and the coin controller only on request, so that a
  // gold swap can be tried with and without one. The controller gets just the status label; its
  // shop label, outfits and buttons are not set here.
  Survivor(SurvivalWorld& w, bool withController) {
    w.Build([&] {
      SceneObject& survivor = w.MakeSurvivor();
      for (int i = 0; i < kOutfitCount; ++i)
        outfits.emplace_back(w.world.CreateObject(std::string("Clothes") + OutfitLetter(i), &survivor));
      inventory = &survivor.AddComponent<Inventory>([&](Inventory& inv) {
        // Matched to the outfits by position, as in Shop, so the A to U order has to be kept.
        Ref<SceneObject>* fields[] = {
            &inv.ClothesA, &inv.ClothesB, &inv.ClothesC, &inv.ClothesD, &inv.ClothesE, &inv.ClothesF, &inv.ClothesG,
            &inv.ClothesH, &inv.ClothesI, &inv.ClothesJ, &inv.ClothesK, &inv.ClothesL, &inv.ClothesM, &inv.ClothesN,
            &inv.ClothesO, &inv.ClothesP, &inv.ClothesQ, &inv.ClothesR, &inv.ClothesS, &inv.ClothesT, &inv.ClothesU};
        for (int i = 0; i < kOutfitCount; ++i) *fields[i] = outfits[i];
      });
      if (withController) {
        coinLabel = w.MakeLabel("GoldCoinsStatusText");
        w.world.CreateObject("Wardrobe").AddComponent<BuyingConsumables>(
            [&](BuyingConsumables& b) { b.GoldCoinsStatusText = coinLabel; });
      }
    });
  }
  // Gives every active letter, so an equality check also fails if a second outfit is left on.
  std::string Worn() const {
    std::string letters;
    for (int i = 0; i < kOutfitCount; ++i)
      if (outfits[i]->ActiveSelf()) letters += OutfitLetter(i);
    return letters;
  }
  Inventory* inventory = nullptr;
  std::vector<Ref<SceneObject>> outfits;
  // Stays empty when the scene is built without a controller, so it may be read only in the other
  // case.
  Ref<Label> coinLabel;
};

TEST(BuyingConsumablesTest, ThreeGoldSwapsRaiseTheBalanceTheWardrobeShowsByThree) {
  SurvivalWorld w;
  w.store->SetInt("TotalGoldCoins", 250);
  {
    Survivor island(w, true);
    EXPECT_EQ(island.coinLabel->text, "250");
    auto gold = SurvivalWorld::MakeItem("WardrobeTestGold", ItemType::Gold);
    island.inventory->AddItem(gold, 3);
    // OnSwapCoin takes no argument, so the slot holding the gold has to be selected first.
    island.inventory->SelectItem(0);
    // Each swap turns one gold into one coin: three of them take 250 to 253 and use up the stack
    // of 3, which is why the slot is empty afterwards.
    for (int k = 0; k < 3; ++k) island.inventory->OnSwapCoin();
    EXPECT_EQ(island.coinLabel->text, "253");
    EXPECT_EQ(BuyingConsumables::instance->GoldCoins, 253);
    EXPECT_FALSE(island.inventory->slots[0]->item);
  }
  w.world.Clear();
  // A different scene on the same store, so seeing 253 here shows that the swaps were saved and
  // not just displayed.
  Shop shop(w);
  EXPECT_EQ(shop.Labels(), "253/253");
  EXPECT_EQ(shop.controller->GoldCoins, 253);

  // Without a coin controller in the scene the gold stays in the inventory.
  w.world.Clear();
  Survivor alone(w, false);
  auto gold = SurvivalWorld::MakeItem("WardrobeTestGold", ItemType::Gold);
  alone.inventory->AddItem(gold, 1);
  alone.inventory->SelectItem(0);
  LogLines log;
  alone.inventory->OnSwapCoin();
  // Neither side of the swap may move without a controller: the gold stays at 1 and the stored
  // balance at 253.
  EXPECT_EQ(alone.inventory->slots[0]->quantity, 1);
  EXPECT_EQ(w.store->GetInt("TotalGoldCoins"), 253);
  EXPECT_EQ(log.Warnings({"no coin controller", "the gold is kept"}), 1);
}

TEST(MenuTest, ChoosingQInTheMenuRecordsItAndTheSurvivorWearsOnlyQ) {
  SurvivalWorld w;
  std::vector<Ref<Button>> selects;
  Menu* menu = nullptr;
  w.Build([&] {
    for (int i = 0; i < kOutfitCount; ++i) {
      Button& select = w.MakeButton(std::string("Select") + OutfitLetter(i));
      AddOutfitSelectMarker(select.Object(), i);
      selects.emplace_back(select);
    }
    // No button field is assigned by hand, so the two comparisons below hold only if the menu
    // found its buttons through their markers.
    menu = &w.world.CreateObject("Menu").AddComponent<Menu>();
  });
  EXPECT_EQ(menu->ButtonSelectClothesQ, selects[16]);
  EXPECT_EQ(menu->ButtonSelectClothesA, selects[0]);
  EXPECT_TRUE(selects[16]->Click());
  EXPECT_EQ(menu->SelectClothes, 16);
  EXPECT_EQ(w.store->GetInt("selectClothes"), 16);
  // The same press on the coin controller's select button shows an advertisement; here neither a
  // request nor a show may occur.
  EXPECT_EQ(w.ads.ShowCount() + w.ads.RequestCount(), 0) << "the menu only records";
  w.world.Clear();

  // The menu's world is gone by now, so the store is the only thing carrying the choice of 16 over
  // to the inventory.
  Survivor island(w, true);
  EXPECT_EQ(island.Worn(), "Q");
  EXPECT_EQ(island.inventory->SelectClothes, 16);
}

TEST(BuyingConsumablesTest, EveryFieldAndOperationIsReachedByName) {
  // These lookups go by string, so renaming a field or operation would still compile and only fail
  // here or wherever the name is looked up.
  const TypeInfo* coins = Registry::Find("BuyingConsumables");
  ASSERT_NE(coins, nullptr);
  for (const char* name : {"isStart", "SelectClothes", "GoldCoins", "GoldCoinsStatusText", "GoldCoinsTextShop",
                           "CostClothes"})
    EXPECT_NE(coins->FindField(name), nullptr) << name;
  for (const char* name : {"UpdateCoinsStatus", "Reset", "OnSelectClothes", "loadSceneMenu", "loadSceneSurvivalIsland"})
    EXPECT_NE(coins->FindOperation(name), nullptr) << name;
  const TypeInfo* menu = Registry::Find("Menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu->FindField("SelectClothes"), nullptr);
  for (int i = 0; i < kOutfitCount; ++i) {
    // Made a std::string because adding a plain char to a literal such as "Clothes" would move the
    // pointer instead of appending the letter.
    const std::string letter(1, OutfitLetter(i));
    EXPECT_NE(coins->FindField("Clothes" + letter), nullptr) << letter;
    EXPECT_NE(coins->FindField("ButtonSelectClothes" + letter), nullptr) << letter;
    EXPECT_NE(coins->FindOperation("OnClothes" + letter), nullptr) << letter;
    EXPECT_NE(menu->FindField("ButtonSelectClothes" + letter), nullptr) << letter;
    EXPECT_NE(menu->FindOperation("OnClothes" + letter), nullptr) << letter;
    // The marker type is registered under the same name as the button field it serves, so both
    // lookups use one string.
    EXPECT_NE(Registry::Find("ButtonSelectClothes" + letter), nullptr) << letter;
    // A is never sold, so it has no buy field, buy operation or buy marker to look for.
    if (i == 0) continue;
    EXPECT_NE(coins->FindField("ButtonBuyClothes" + letter), nullptr) << letter;
    EXPECT_NE(coins->FindOperation("BuyClothes" + letter), nullptr) << letter;
    EXPECT_NE(Registry::Find("ButtonBuyClothes" + letter), nullptr) << letter;
  }
  EXPECT_NE(Registry::Find("GoldCoinsTextShop"), nullptr);
}

}  // namespace
