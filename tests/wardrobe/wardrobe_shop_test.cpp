// The shop as Mireth's room builds it: every buy and select button reaches the coin controller through its
// marker, the avatar's outfits are taken by name when the scene has them, and the worn outfit's card is marked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/wardrobe_shop.h"
#include "tests/survival/survival_world.h"

using namespace veloria;
using survival_test::SurvivalWorld;

namespace {

TEST(WardrobeShopTest, TheShopsButtonsReachTheControllerAndTheAvatarsOutfitsAreTakenByName) {
  SurvivalWorld w;
  w.store->SetInt("TotalGoldCoins", 650);
  w.store->SetInt("selectClothes", 3);
  WardrobeShop shop;
  std::vector<Ref<SceneObject>> outfits;
  w.Build([&] {
    shop = BuildWardrobeShop(w.world, w.CanvasObject());
    // The avatar, built after the shop as a scene may do.
    SceneObject& avatar = w.world.CreateObject("Avatar");
    for (int i = 0; i < kOutfitCount; ++i)
      outfits.emplace_back(w.world.CreateObject(std::string("Clothes") + OutfitLetter(i), &avatar));
  });
  BuyingConsumables* c = shop.controller.Get();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GoldCoinsStatusText->text, "650");
  EXPECT_EQ(c->GoldCoinsTextShop->text, "650");
  EXPECT_TRUE(c->GoldCoinsTextShop->Object().GetComponent<GoldCoinsTextShop>()) << "the shop label's marker";
  const Ref<Button> buys[] = {c->ButtonBuyClothesB, c->ButtonBuyClothesF, c->ButtonBuyClothesP, c->ButtonBuyClothesU};
  for (const Ref<Button>& b : buys) EXPECT_TRUE(b);
  EXPECT_EQ(c->ButtonBuyClothesF->Object().name, "BuyClothesF");
  EXPECT_EQ(c->ButtonSelectClothesA->Object().name, "SelectClothesA");
  EXPECT_EQ(c->ButtonSelectClothesU->Object().name, "SelectClothesU");
  EXPECT_EQ(c->ClothesQ, outfits[16]);

  // Dressed in the stored D, its card marked; choosing Q through the shop's button changes both.
  auto worn = [&] {
    std::string letters;
    for (int i = 0; i < kOutfitCount; ++i)
      if (outfits[i]->ActiveSelf()) letters += OutfitLetter(i);
    return letters;
  };
  EXPECT_EQ(worn(), "D");
  ASSERT_EQ(shop.view->wornFrames.size(), size_t(kOutfitCount));
  EXPECT_TRUE(shop.view->wornFrames[3]->ActiveSelf());
  shop.view->OpenShop();
  EXPECT_FALSE(c->ButtonSelectClothesQ->Object().ActiveSelf()) << "Q is not bought";
  EXPECT_TRUE(c->ButtonBuyClothesQ->Click());
  EXPECT_EQ(w.store->GetInt("TotalGoldCoins"), 150);
  EXPECT_TRUE(c->ButtonSelectClothesQ->Click());
  w.Frame();
  EXPECT_EQ(worn(), "Q");
  EXPECT_TRUE(shop.view->wornFrames[16]->ActiveSelf());
  EXPECT_FALSE(shop.view->wornFrames[3]->ActiveSelf());
  EXPECT_NE(shop.view->wornText->text.find("Noble Rider"), std::string::npos) << shop.view->wornText->text;
}

}  // namespace
