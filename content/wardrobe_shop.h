// Mireth's wardrobe as the companion scene shows it: a coin badge with the button that opens the shop, and the
// shop itself, a card per outfit with its buy and select buttons, the balance, the ways to the wardrobe menu and
// the island, and a reset of the coins and purchases behind a confirmation.
#pragma once

#include "platform/core/object.h"
#include "platform/ui/widgets.h"
#include "wardrobe/buying_consumables.h"

namespace veloria {

/// Opens and closes the shop and its reset confirmation, marks the card of the outfit worn, and dresses the
/// scene's avatar: when the coin controller has no outfit objects, the objects named "ClothesA" .. "ClothesU" are
/// taken at start.
class WardrobeShopView : public Behaviour {
 public:
  /// The coin controller the shop shows.
  Ref<BuyingConsumables> controller;
  /// The shop window (with its backdrop) and the reset confirmation.
  Ref<SceneObject> shopWindow, resetConfirmation;
  /// The "worn" frame of each outfit's card, A..U.
  std::vector<Ref<SceneObject>> wornFrames;
  /// The line naming the outfit worn.
  Ref<Label> wornText;

  /// Shows the shop, its buttons refreshed from the store.
  void OpenShop();
  /// Hides the shop and the confirmation.
  void CloseShop();
  /// Asks whether to reset the coins and purchases.
  void AskReset();
  /// Resets the coins and purchases, refreshes the buttons and closes the confirmation.
  void ConfirmReset();
  /// Closes the confirmation without resetting.
  void CancelReset();

  void OnStart() override;
  void OnFrame() override;
};

/// What the shop builder made.
struct WardrobeShop {
  /// The coin controller (on the object "Wardrobe").
  Ref<BuyingConsumables> controller;
  /// The shop's view behaviour.
  Ref<WardrobeShopView> view;
};

/// Builds the coin badge and the (closed) shop into the canvas, with the coin controller and its view.
WardrobeShop BuildWardrobeShop(World& world, SceneObject& canvas);

}  // namespace veloria
