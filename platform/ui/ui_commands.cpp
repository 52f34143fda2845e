// Script commands on widgets: click, type, text and expect-text. Objects are found by name, inactive ones
// included, so that a script can say why a button cannot be pressed rather than that it does not exist.
#include "platform/backends/headless/script.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace veloria {
namespace {

// Looks up the object named by the second word and its component T. On null, why says whether the
// object or the component was absent; on success why is left untouched, so callers can reuse it
// for their next check.
template <class T>
T* FindWidget(ScriptRunner& r, const ScriptLine& l, const char* typeName, std::string* why) {
  SceneObject* object = r.GetWorld().FindIncludingInactive(l.words[1]);
  if (!object) {
    *why = "no object named " + l.words[1];
    return nullptr;
  }
  T* widget = object->GetComponent<T>();
  if (!widget) *why = l.words[1] + " has no " + typeName;
  return widget;
}

// The text of the label or text input on NAME: `text` as it is, `shown` as the screen shows it (a masked input's
// text, a key, is never printed in the clear).
bool ReadText(ScriptRunner& r, const ScriptLine& l, std::string* text, std::string* why, std::string* shown = nullptr) {
  SceneObject* object = r.GetWorld().FindIncludingInactive(l.words[1]);
  if (!object) {
    *why = "no object named " + l.words[1];
    return false;
  }
  if (const Label* label = object->GetComponent<Label>()) {
    *text = label->text;
    if (shown) *shown = label->text;
    return true;
  }
  if (const TextInput* input = object->GetComponent<TextInput>()) {
    *text = input->text;
    if (shown) *shown = input->DisplayedText();
    return true;
  }
  *why = l.words[1] + " has no Label or TextInput";
  return false;
}

void AddUiCommands() {
  ScriptCommands::Add({"click", 1, 1, "click NAME", [](ScriptRunner& r, const ScriptLine& l) {
                         std::string why;
                         Button* button = FindWidget<Button>(r, l, "Button", &why);
                         if (!button) return r.Bad(l, why);
                         why = WhyUnreachable(*button);
                         if (why.empty() && !button->interactable) why = "the Button on " + l.words[1] + " is not interactable";
                         if (!why.empty()) return r.Fail(l, "cannot click " + l.words[1] + ": " + why);
                         button->Click();
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"type", 2, 2, "type NAME TEXT", [](ScriptRunner& r, const ScriptLine& l) {
                         std::string why;
                         TextInput* input = FindWidget<TextInput>(r, l, "TextInput", &why);
                         if (!input) return r.Bad(l, why);
                         why = WhyUnreachable(*input);
                         if (why.empty() && !input->interactable)
                           why = "the TextInput on " + l.words[1] + " is not interactable";
                         if (!why.empty()) return r.Fail(l, "cannot type into " + l.words[1] + ": " + why);
                         // As a person would: focus, replace everything, end the edit with Return.
                         input->Activate();
                         input->SelectAll();
                         input->InsertText(l.words[2]);
                         if (!input->HandleKey("return", false, false)) input->Deactivate();
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"text", 1, 1, "text NAME", [](ScriptRunner& r, const ScriptLine& l) {
                         std::string text, why, shown;
                         if (!ReadText(r, l, &text, &why, &shown)) return r.Bad(l, why);
                         r.Out() << l.words[1] << ": " << shown << "\n";
                         return ScriptOutcome::Continue;
                       }});
  ScriptCommands::Add({"expect-text", 2, 2, "expect-text NAME TEXT", [](ScriptRunner& r, const ScriptLine& l) {
                         std::string text, why, shown;
                         if (!ReadText(r, l, &text, &why, &shown)) return r.Bad(l, why);
                         // A masked input is compared in the clear but never named so in the message.
                         const bool secret = shown != text;
                         if (text != l.words[2])
                           return r.Fail(l, secret ? "expected another text, got \"" + shown + "\" (masked)"
                                                   : "expected \"" + l.words[2] + "\", got \"" + text + "\"");
                         return ScriptOutcome::Continue;
                       }});
}

// The comma expression runs AddUiCommands while this translation unit's statics are initialised,
// then yields true. The constant exists to carry that call; no other code here reads it.
const bool s_uiCommands = (AddUiCommands(), true);

}  // namespace
}  // namespace veloria
