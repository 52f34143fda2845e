// The toolkit's small widgets, each a behaviour on a scene object: quick messages (a short text near the bottom
// of the screen for a time that grows with its length), tooltips (a text box shown once the pointer has rested
// on an element), a drop-down navigation bar built from code, a button with press and release events, a notepad
// window that edits a text and hands it to a save or cancel callback, and an intro splash.
//
// Message and tooltip boxes are built from templates (registered scene-object templates) whose root carries the
// box behaviour and an alpha group, with a child "BG" (placed, usually with a FitToText) holding a child "Text"
// with the label. A box hides while its layout settles: invisible when it starts, it is placed and shown in its
// second frame, pushed back inside the screen where it would stick out. Positions are canvas pixels (world space
// of the user interface), origin at the bottom left.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/entity.h"
#include "platform/core/object.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/widgets.h"

/// What message and tooltip boxes share: the parts of the template and the settling of the layout.
class ZuSettlingBox : public veloria::Behaviour {
 public:
  /// Where the background was placed when the box started (canvas pixels; z kept as given).
  glm::vec3 _originalPos{0};
  /// The placement of the "BG" child.
  veloria::Ref<veloria::RectPlacement> _backGround;
  /// The label of the "Text" child.
  veloria::Ref<veloria::Label> _textObj;
  /// The alpha group of the box.
  veloria::Ref<veloria::AlphaGroup> _canvasGroup;
  /// The box still has to be placed and shown.
  bool _bNeedsUpdate = true;
  /// The first frame has passed.
  bool _bDidFirstUpdate = false;

  /// Finds the parts and keeps the box invisible until it has settled.
  void OnCreate() override;
  /// Hides the box and remembers where the background stands.
  void OnStart() override;
  /// Notes the first frame; in the second places the box once and shows it.
  void OnFrame() override;
  /// Destroys the box's scene object.
  void KillSelf();

 protected:
  /// Places the background once its layout has settled.
  virtual void Reposition() = 0;
  /// Moves (x, y) so the background lies on the screen: right and left edges in, and lowered by
  /// 2 × max-y + `drop` when its top would stick out above the screen; then places it there.
  void KeepOnScreen(glm::vec3 pos, float drop);
};

/// A quick-message box that keeps its background on the screen.
class ZuQuickMessageBox : public ZuSettlingBox {
 public:
  /// Schedules the box's removal through the delayed-call scheduler.
  void SetKillTime(float timeInSecondsBeforeKillingIt);

 protected:
  void Reposition() override;
};

/// A quick-message box laid out as a plain rectangle: its background goes back where it was placed.
class ZuQuickMessageRectBox : public ZuSettlingBox {
 public:
  /// Schedules the box's removal through the delayed-call scheduler.
  void SetKillTime(float timeInSecondsBeforeKillingIt);

 protected:
  void Reposition() override;
};

/// Shows quick messages; one per scene.
class ZuQuickMessageManager : public veloria::Behaviour {
 public:
  /// The instance, set when the manager is created.
  static inline veloria::Ref<ZuQuickMessageManager> m_this;
  /// The message template.
  veloria::TemplateRef m_quickMessageTemplate;
  /// A new message removes the one shown before it.
  bool m_bOnlyAllowOne = true;
  /// The last message shown.
  veloria::Ref<veloria::SceneObject> m_lastObjCreated;

  /// The instance; nullptr when none was created in the scene (or it is gone).
  static ZuQuickMessageManager* Get();
  /// Shows `msg` at the middle of the screen's width, a tenth of its height up; `forceDisplayTime` 0 (or less)
  /// gives a time by the length of the text.
  void ShowMessage(const std::string& msg, float forceDisplayTime);
  /// Shows `msg` with its background at the screen point `vPos`; returns nothing, logs what goes wrong.
  void ShowMessage(const std::string& msg, glm::vec3 vPos, float forceDisplayTime);
  /// The larger of 1 and (characters of `msg` × 0.16 × `timeMod`) seconds.
  static float GetDelayByMessageLength(const std::string& msg, float timeMod);

  /// Becomes the instance.
  void OnCreate() override;

  /// ShowMessage at the default point, as registered for scripts ("ShowMessage").
  void ShowMessageDefault(std::string msg, float forceDisplayTime) { ShowMessage(msg, forceDisplayTime); }
  /// ShowMessage at a point, as registered for scripts ("ShowMessageAt").
  void ShowMessageAt(std::string msg, glm::vec3 vPos, float forceDisplayTime) { ShowMessage(msg, vPos, forceDisplayTime); }
  /// GetDelayByMessageLength, as registered for scripts.
  float DelayByMessageLength(std::string msg, float timeMod) const { return GetDelayByMessageLength(msg, timeMod); }
};

/// The tooltip template and the delay before tips show; one per scene.
class ZuToolTipManager : public veloria::Behaviour {
 public:
  /// The instance, set when the manager is created.
  static inline veloria::Ref<ZuToolTipManager> m_this;
  /// The tooltip template.
  veloria::TemplateRef m_toolTipTemplate;
  /// Seconds of game time the pointer rests before a tip shows.
  float m_delayBeforeShowingSeconds = 0.5f;

  /// The instance; nullptr when the scene has none.
  static ZuToolTipManager* Get();
  /// Becomes the instance.
  void OnCreate() override;
};

/// The box of a shown tooltip (on the tooltip template's root).
class ZuToolTipBox : public ZuSettlingBox {
 public:
  /// 0: the box's lower-left corner at the point; otherwise the box 48 pixels above it.
  int _alignment = 1;

  /// Sets `_alignment`.
  void SetAlignment(int alignment) { _alignment = alignment; }
  /// A disabled tip box destroys its own scene object.
  void OnDisable() override;

 protected:
  void Reposition() override;
};

/// A tooltip on an element: shown once the pointer has rested on it, hidden when it leaves.
class ZuToolTip : public veloria::Behaviour, public veloria::PointerListener {
 public:
  /// The tip's text.
  std::string _text = "Change this text to the tooltip you want!";
  /// The tip shown now.
  veloria::Ref<veloria::SceneObject> m_tipInstance;
  /// Where the tip shows when a custom location is set (world space).
  glm::vec3 _vCustomLocation{0};
  /// The tip shows at `_vCustomLocation` instead of at the element.
  bool _bUsingCustomLocation = false;
  /// Passed to the tip's box.
  int _alignment = 1;
  /// Game-clock time at which the tip shows; 0 when not armed.
  float _delayTimer = 0;

  /// Shows the tip at this world position instead of at the element.
  void SetCustomLocationSetup(glm::vec3 vPos);
  /// Sets `_alignment`.
  void SetAlignment(int alignment) { _alignment = alignment; }
  /// Makes the tip now (nothing when one is shown or the scene has no tooltip manager).
  void ShowTip();
  /// Destroys the tip shown, if any.
  void HideTip();

  /// Arms the timer.
  void OnPointerEnter() override;
  /// Hides the tip and disarms.
  void OnPointerExit() override;
  /// Shows the tip once the armed time has passed.
  void OnFrame() override;
  /// Hides the tip.
  void OnDestroy() override;

 private:
  bool m_warnedNoManager = false;
};

/// A drop-down menu under a main button, with options added from code.
class ZuSimpleNavBar : public veloria::Behaviour {
 public:
  /// One entry of the menu.
  struct Option {
    /// Called when the option is clicked.
    std::function<void()> _onClickCallback;
    /// The option's caption.
    std::string _name;
    /// The option's tooltip text.
    std::string _toolTip;
    /// The option's scene object while the menu is open.
    veloria::Ref<veloria::SceneObject> _Obj;
  };

  /// The options are shown.
  bool _menuIsExpanded = false;
  /// The button on the bar's own object, found when the bar is created.
  veloria::Ref<veloria::Button> _mainNavButton;
  /// The template of one option (a button with a label and a ZuToolTip).
  veloria::TemplateRef _navOptionTemplate;
  /// The options in order.
  std::vector<Option> options;

  /// Appends an option.
  void AddOption(std::string name, std::function<void()> onClickCallback, std::string toolTip);
  /// Destroys the scene objects of all options and empties the list.
  void Reset();
  /// Shows the options under the main button.
  void ExpandMenu();
  /// Removes the options' objects.
  void CloseMenu();
  /// Opens or closes.
  void OnClickedTopNavButton();

  /// Finds the main button.
  void OnCreate() override;
  /// Binds the main button's click to the toggle.
  void OnStart() override;
  /// While open, a press of the primary pointer button anywhere closes the menu 0.2 s later.
  void OnFrame() override;
  /// Leaves the main button.
  void OnDestroy() override;

  /// AddOption without a callback, as registered for scripts ("AddOption").
  void AddOptionNamed(std::string name, std::string toolTip) { AddOption(std::move(name), {}, std::move(toolTip)); }
  /// Number of options.
  int OptionCount() const { return static_cast<int>(options.size()); }

 private:
  veloria::ListenerId m_toggleListener = 0;
};

/// A button that also tells when the primary pointer button goes down and comes up on it.
class ZuButton : public veloria::Button, public veloria::PointerListener {
 public:
  /// Listeners of the primary pointer button going down on the button.
  veloria::UiEvent<> onDown;
  /// Listeners of the primary pointer button coming up after it went down on the button.
  veloria::UiEvent<> onUp;

  /// Raises onDown for the primary button.
  void OnPointerDown(int button) override;
  /// Raises onUp for the primary button.
  void OnPointerUp(int button) override;
};

/// A window that edits a text and hands it to a save or a cancel callback.
class ZuNotepad : public veloria::Behaviour {
 public:
  /// The text input.
  veloria::Ref<veloria::TextInput> m_textInput;
  /// Called with the text by Save.
  std::function<void(const std::string&)> m_onClickedSavedCallback;
  /// Called with the text by Cancel.
  std::function<void(const std::string&)> m_onClickedCancelCallback;

  /// Makes a notepad window from the template with `defaultText` in its input; nullptr (logged) when the
  /// template is unknown or carries no notepad. The caller sets the two callbacks.
  static ZuNotepad* OpenFile(const std::string& defaultText, const veloria::TemplateRef& templateRef);
  /// Calls the save callback with the current text, then destroys the window.
  void OnClickedSave();
  /// Calls the cancel callback with the current text, then destroys the window.
  void OnClickedCancel();
  /// The current text ("" without an input).
  std::string GetText() const;

 private:
  void Finish(const std::function<void(const std::string&)>& callback, const char* what);
  bool m_closing = false;
};

/// An intro splash: fades in when it starts; its close button fades it out and destroys it, a click on its
/// logo opens the toolkit's web site in the system browser (the `toolkit_site_url` setting, which has no built-in
/// value: with none set the click only says so in the log).
class ZuIntroSplash : public veloria::Behaviour {
 public:
  /// The setting that holds the web site the logo opens.
  static constexpr const char* kToolkitSiteSetting = "toolkit_site_url";

  /// The close button.
  veloria::Ref<veloria::Button> m_closeButton;
  /// The logo button.
  veloria::Ref<veloria::Button> m_logoButton;
  /// The splash's alpha group (found on its object when not set).
  veloria::Ref<veloria::AlphaGroup> m_canvasGroup;
  /// Seconds of each fade (0: none).
  float m_fadeSeconds = 0.4f;

  /// Destroys the splash (after its fade out).
  void OnClickedClose();
  /// Opens the toolkit's web site.
  void OnClickedLogo();

  /// Binds the buttons.
  void OnCreate() override;
  /// Fades in.
  void OnStart() override;

 private:
  bool m_closing = false;
};
