// The script command on the world's render settings: `render-settings FIELD` prints a field, `render-settings
// FIELD VALUE` sets it (vectors as (r, g, b), fogMode by name), so scripts read and drive the ambient light,
// reflections, fog and shadow reach the same way a day-night cycle does.
#include <functional>
#include <string>
#include <vector>

#include "platform/backends/headless/script.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/lighting.h"

namespace veloria {
namespace {

// Drives a table that pairs each script-visible name with one function that turns a member of the
// render settings into text and one that parses text back into it. The table is built on first use
// and is read by the handler, which joins the script command table during static initialisation.
// The handler looks the field up by name, then either prints the member or writes it through the
// reference it got for the world, so no separate apply step follows.
struct SettingField {
  const char* name;
  std::function<std::string(const RenderSettings&)> print;
  /// Parses and writes script text; false when it does not parse.
  std::function<bool(RenderSettings&, const std::string&)> parse;
};

template <class F>
SettingField Field(const char* name, F RenderSettings::*member) {
  // Both lambdas copy the member pointer, so they stay valid in the table after this function has
  // returned.
  return {name, [member](const RenderSettings& s) { return ValueTraits<F>::To(s.*member).ToString(); },
          [member](RenderSettings& s, const std::string& text) {
            // The member's type F picks the kind of value the text must hold. The assignment comes
            // only after a successful parse, so rejected text leaves the setting as it was.
            auto v = ParseValue(text, ValueTraits<F>::kind);
            if (!v) return false;
            s.*member = ValueTraits<F>::From(*v);
            return true;
          }};
}

// The order must match the numeric values of FogMode: printing indexes this array with the enum
// and parsing casts the index back, so "Exponential" at index 1 becomes FogMode(1).
const char* const kFogModes[] = {"Linear", "Exponential", "ExponentialSquared"};

const std::vector<SettingField>& Fields() {
  static const std::vector<SettingField> fields = {
      Field("ambientIntensity", &RenderSettings::ambientIntensity),
      Field("reflectionIntensity", &RenderSettings::reflectionIntensity),
      Field("ambientSkyColor", &RenderSettings::ambientSkyColor),
      Field("ambientGroundColor", &RenderSettings::ambientGroundColor),
      Field("fog", &RenderSettings::fog),
      Field("fogColor", &RenderSettings::fogColor),
      SettingField{"fogMode", [](const RenderSettings& s) { return std::string(kFogModes[int(s.fogMode)]); },
                   [](RenderSettings& s, const std::string& text) {
                     // The bound is the length of kFogModes and must grow with it. The match is
                     // exact, so "linear" is refused.
                     for (int i = 0; i < 3; ++i)
                       if (text == kFogModes[i]) {
                         s.fogMode = FogMode(i);
                         return true;
                       }
                     return false;
                   }},
      Field("fogDensity", &RenderSettings::fogDensity),
      Field("fogStart", &RenderSettings::fogStart),
      Field("fogEnd", &RenderSettings::fogEnd),
      Field("shadowDistance", &RenderSettings::shadowDistance),
      Field("shadowStrength", &RenderSettings::shadowStrength),
      Field("depthPrepass", &RenderSettings::depthPrepass),
  };
  return fields;
}

void AddRenderCommands() {
  ScriptCommands::Add({"render-settings", 1, -1, "render-settings FIELD [VALUE]", [](ScriptRunner& r, const ScriptLine& l) {
                         const SettingField* field = nullptr;
                         std::string names;
                         // The loop runs on after a match because it also gathers the names listed
                         // in the error message.
                         for (const SettingField& f : Fields()) {
                           if (l.words[1] == f.name) field = &f;
                           names.append(names.empty() ? "" : ", ").append(f.name);
                         }
                         if (!field) return r.Bad(l, "render settings have no field " + l.words[1] + " (" + names + ")");
                         RenderSettings& settings = GetRenderSettings(r.GetWorld());
                         if (l.words.size() == 2) {
                           r.Out() << "render-settings " << field->name << " = " << field->print(settings) << "\n";
                           return ScriptOutcome::Continue;
                         }
                         std::string text;
                         // A vector written with blanks arrives as several words: (1, 0.5, 0) is
                         // split into three and joined again here, so it needs no quotes.
                         for (size_t i = 2; i < l.words.size(); ++i) text.append(i > 2 ? " " : "").append(l.words[i]);
                         if (!field->parse(settings, text))
                           return r.Bad(l, std::string(field->name) + " cannot be set to " + text);
                         return ScriptOutcome::Continue;
                       }});
}

const bool s_renderCommands = (AddRenderCommands(), true);

}  // namespace
}  // namespace veloria
