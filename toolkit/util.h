// The toolkit's general equipment: ZuUtil (text filters and tag removal, the backtick colour codes and ANSI
// colours turned into rich-text tags, rounding and easing, colours packed in 32 bits, shuffling, scene searches
// by name, button texts and panel fades, command-line settings, files, and the binary conversions of ZuBinary),
// and its small companions StringExt, DictionaryExt, Extensions (bounded random 64-bit numbers, camera
// rectangles), LayoutRectExtension (whether user-interface rectangles are on screen), ZuBitField (eight flags in
// a byte), MyRef (a shared holder for one value) and HideGUI (a panel that hides itself when its scene starts).
//
// Text is UTF-8. "Characters" are code points: letters and digits of every script count, a malformed byte is a
// character that belongs to no class. Messages of these operations go to the on-screen console through
// ZuUtil::LogToConsole. Scene operations work on the active scene of veloria::World::Current(); objects kept
// across scene loads are not part of it. Everything is for the main thread except the pure text and number
// operations, which hold no state (the shared random source of GetRandomName and Shuffle is main thread only).
#pragma once

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/object.h"
#include "platform/core/value.h"
#include "platform/render/painter.h"
#include "toolkit/record.h"

namespace veloria {
class Camera;
class RectPlacement;
}  // namespace veloria

/// A colour as four bytes: red, green, blue and alpha.
struct ZuColor32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  bool operator==(const ZuColor32&) const = default;
};

/// An axis-aligned box: its centre and half its size on each axis.
struct ZuBounds {
  glm::vec3 center{0};
  glm::vec3 extents{0};
};

/// A rectangle: its corner with the smallest coordinates, its width and its height.
struct ZuRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

/// One coloured line segment in world space.
struct ZuDebugLine {
  glm::vec3 from{0};
  glm::vec3 to{0};
  glm::vec4 color{1};
};

/// Raised for an argument outside the range an operation accepts (a programming error); ParamName() names it.
class ZuArgumentOutOfRange : public std::out_of_range {
 public:
  /// Makes the error for the named argument with a message.
  ZuArgumentOutOfRange(std::string paramName, const std::string& message)
      : std::out_of_range(paramName + ": " + message), m_paramName(std::move(paramName)) {}
  /// The argument that was out of range.
  const std::string& ParamName() const { return m_paramName; }

 private:
  std::string m_paramName;
};

/// The toolkit's static utility class (its binary conversions come from ZuBinary).
class ZuUtil : public ZuBinary {
 public:
  ZuUtil() = delete;

  // --- Messages ---
  /// Where the toolkit's messages go: a callable taking one line of backtick-coded text.
  using ConsoleSink = std::function<void(std::string_view)>;
  /// Routes the toolkit's messages (the console installs itself here); an empty sink restores the default,
  /// which writes them to the engine log at warning level.
  static void SetConsoleSink(ConsoleSink sink);
  /// Writes one message through the console sink.
  static void LogToConsole(std::string_view text);

  // --- Text ---
  /// Keeps only letters and digits (any script), in order.
  static std::string NameFilter(std::string_view str);
  /// Keeps letters, digits, punctuation, white space and the backtick, in order.
  static std::string ChatFilter(std::string_view str);
  /// The text with its first character upper-cased; the empty string for an empty text.
  static std::string SetFirstCharacterToUpperCase(std::string_view s);
  /// The longest run of decimal digits (any script) at the end of the text; empty when it ends otherwise.
  static std::string GetNumberFromEndOfString(std::string_view text);
  /// Reads the string value of `keyName` from one line of a simple JSON text ("key": "value"); false with an
  /// empty `data` when the line is not about that key or is malformed (the latter is reported).
  static bool GetJSONStringByNameFromString(std::string_view line, std::string_view keyName, std::string& data);
  /// Removes every tag: each "<" up to the nearest following ">" on the same line. Linear in the length of the text.
  static std::string RemoveColorAndFontTagsEverything(std::string_view input);
  /// Removes the rich-text tags color, b, i, u, align and size, openings and closings; an opening of color,
  /// align or size that a removal joins together is removed as well. Linear in the length of the text.
  static std::string RemoveColorAndFontTags(std::string_view input);
  /// Parses text as a bool, int32_t, uint32_t, float (0 or false when it does not parse) or std::string
  /// (unchanged); any other type is reported and gives nullopt.
  static std::optional<veloria::Value> StringToObjectOfType(std::string_view value, std::type_index type);
  /// One of eleven syllables chosen uniformly from the shared random source.
  static std::string GetRandomName();
  /// Turns backtick colour codes and {link} braces into rich-text tags.
  static std::string ConvertColorCodesToRichText(std::string_view s);
  /// Turns ANSI colour escapes (ESC [ params m) into rich-text colour tags; other text is unchanged.
  static std::string ConvertAnsiToRichTextColors(std::string_view input);
  /// Appends the colour tag "<color=#rrggbbaa>" with lower-case hexadecimal digits.
  static void AppendColor(std::string& sb, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha);

  // --- Numbers ---
  /// f × 10 rounded in single precision to the nearest integer (halves to even), then ÷ 10.
  static float RoundToOneDec(float f);
  /// f × 100 rounded in single precision to the nearest integer (halves to even), then ÷ 100.
  static float RoundToTwoDec(float f);
  /// The multiple of `factor` nearest to `value` (halves away from zero; 0 for a factor of 0); a result beyond
  /// the int range is clamped to it.
  static int ConvertNumToNearestMultiple(int value, int factor);
  /// x² × (3 − 2x).
  static float SMOOTHSTEP(float x);
  /// 1 − (1 − x)².
  static float EASE_TO(float x);
  /// sin(game time ÷ (intervalSeconds × 0.5)); game time is 0 without a world.
  static float SinGamePulseBySeconds(float intervalSeconds);
  /// Maps -1..1 to 0..1.
  static float SinToZeroToOneRange(float sinIn);
  /// from − (from − to) × t per component, t not clamped.
  static glm::vec2 Vector2Lerp(glm::vec2 from, glm::vec2 to, float t);
  /// The velocity change AccelerateTo applies as an acceleration for one physics step: targetVelocity −
  /// currentVelocity, scaled down to length maxAccel when longer (zero when its length is 1e-5 or less).
  static glm::vec3 AccelerationToward(const glm::vec3& currentVelocity, const glm::vec3& targetVelocity,
                                      float maxAccel);
  /// Draws the box's twelve coloured edges (DebugBoundsLines) through the main camera for `delay` game seconds
  /// (one frame for 0).
  static void DrawDebugBounds(const ZuBounds& b, float delay);
  /// The twelve coloured edges DrawDebugBounds draws: the bottom face, the top face (each min-x→max-x at min-z
  /// blue, max-x min-z→max-z red, max-z max-x→min-x yellow, min-x max-z→min-z magenta), then the verticals at
  /// (min-x, min-z) white, (max-x, min-z) grey, (max-x, max-z) green and (min-x, max-z) cyan.
  static std::array<ZuDebugLine, 12> DebugBoundsLines(const ZuBounds& b);
  /// Packs a colour as a × 2^24 + r × 2^16 + g × 2^8 + b.
  static uint32_t Color32ToUInt(ZuColor32 color);
  /// Unpacks a colour packed by Color32ToUInt.
  static ZuColor32 UIntToColor32(uint32_t color);
  /// Number of listeners of an event (anything that counts its listeners, such as veloria::UiEvent).
  template <class Event>
    requires requires(const Event& e) { e.ListenerCount(); }
  static int CountSubscribersInAction(const Event& act) {
    return static_cast<int>(act.ListenerCount());
  }
  /// 1 for a callable that holds a target, 0 for an empty one.
  template <class R, class... Args>
  static int CountSubscribersInAction(const std::function<R(Args...)>& act) {
    return act ? 1 : 0;
  }
  /// Shuffles a random-access range in place (Fisher-Yates from the end) with the given random source.
  template <std::ranges::random_access_range Range, class Rng>
  static void Shuffle(Range&& array, Rng& rng);
  /// Shuffles with the shared random source.
  template <std::ranges::random_access_range Range>
  static void Shuffle(Range&& array) {
    Shuffle(std::forward<Range>(array), Random());
  }
  /// Exchanges two values.
  template <class T>
  static void Swap(T& lhs, T& rhs) {
    using std::swap;
    swap(lhs, rhs);
  }
  /// The shared random source (main thread only), seeded with a fixed value so that runs repeat.
  static std::mt19937_64& Random();
  /// Reseeds the shared random source.
  static void SeedRandom(uint64_t seed);

  // --- Scene objects ---
  /// The first object named `name` in the active scene, inactive ones included: roots in order, each root
  /// before its descendants, depth first in child order. nullptr when none (or no world).
  static veloria::SceneObject* FindIncludingInactive(std::string_view name);
  /// The same search among the descendants of `go` (not `go` itself).
  static veloria::SceneObject* FindInChildrenIncludingInactive(const veloria::SceneObject& go, std::string_view name);
  /// The found object, or a new empty root object named `name` (nullptr only without a world).
  static veloria::SceneObject* FindObjectOrCreate(std::string_view name);
  /// Activates or deactivates the found object; false when there is none.
  static bool SetActiveByNameIfExists(std::string_view name, bool bActive);
  /// Appends every descendant of `parentObj` (depth first, each child before its own descendants) whose name
  /// equals `name`, or begins with it when `bIsWildcardString` is set.
  static void AddObjectsToListByNameIncludingInactive(const veloria::SceneObject& parentObj, std::string_view name,
                                                      bool bIsWildcardString,
                                                      std::vector<veloria::Ref<veloria::SceneObject>>& objs);
  /// Destroys the found object after `delayTime` game seconds; false when there is none.
  static bool KillObjectByName(std::string_view name, float delayTime);
  /// Destroys the descendants of `parent` that AddObjectsToListByNameIncludingInactive collects, after
  /// `delayTime` game seconds; returns how many.
  static int KillAllObjectsByName(const veloria::SceneObject& parent, std::string_view name, bool bIsWildcardString,
                                  float delayTime);
  /// Destroys every child (last first) and detaches them at once, so the node has no children from now on.
  static void DestroyChildren(veloria::Transform& transform);
  /// Calls the operation `functionName` on every component of the active object named `objectName` that has it,
  /// passing `optionalParm` when it takes a parameter; reports when there is no such object.
  static void PopupUnblockSendMessage(std::string_view objectName, std::string_view functionName,
                                      const veloria::Value& optionalParm = veloria::Value());
  /// Asks the system to open the address in its browser (a headless run only logs it).
  static void PopupUnblockOpenURL(std::string_view URL);
  /// Sets the text of the first label on the found object or below it (skipping objects switched off below
  /// it); reports when there is no such object or no label.
  static void SetButtonText(std::string_view buttonName, std::string_view newText);

  // --- Panels (faded on the tweening library) ---
  /// Activates the found object and fades its alpha group (added if missing) to alphaTarget over `duration`
  /// seconds after `delayBeforeStart`; the group catches the pointer meanwhile only for a non-zero target, and
  /// again at the end. A target of 0 deactivates the object at the end. Running tweens on it are stopped first.
  static void FadeGUIPanelByName(std::string_view name, float alphaTarget, float duration, float delayBeforeStart);
  /// The same with the alpha of the object's image colour; reports an object without an image.
  static void FadeGUIImageByName(std::string_view name, float alphaTarget, float duration, float delayBeforeStart);
  /// As FadeGUIPanelByName, but removes the object's HideGUI first and leaves pointer catching alone.
  static void SetFadeOfPanelByName(std::string_view name, float alphaTarget, float duration, float delayBeforeStart);

  // --- Screen and geometry ---
  /// Whether the pointer lies on the screen, edges included.
  static bool IsMouseOverGameWindow();
  /// The screen size in pixels: the UI system's, or 1280x720 when the world runs none.
  static glm::vec2 ScreenSize();

  // --- System ---
  /// Deletes the file (not a folder) if it exists; true when it existed and is gone.
  static bool DeleteFileIfItExists(const std::filesystem::path& file);
  /// Reads the stream to its end and returns everything read.
  static std::vector<uint8_t> StreamToBytes(std::istream& input);
  /// The program argument after the first argument equal to `name`; nullopt when none or `name` is last.
  static std::optional<std::string> GetCommandLineSetting(std::string_view name);
  /// Whether some program argument equals `name` exactly.
  static bool DoesCommandLineWordExist(std::string_view name);
  /// False: the game runs on the desktop.
  static bool IsOnMobile();
  /// True when the program runs without a graphics device (or without a world).
  static bool IsHeadless();
};

/// Text helpers.
class StringExt {
 public:
  StringExt() = delete;
  /// The text itself when it has at most `maxLength` characters, else its first `maxLength` characters
  /// (empty for a negative length).
  static std::string Truncate(std::string_view value, int maxLength);
  /// Byte index of the n-th occurrence (from 1) of `c`, or -1 when there are fewer; 0 for n <= 0 (-1 when
  /// `s` is empty).
  static int NthIndexOf(std::string_view s, char c, int n);
};

/// Keys that do not clash.
class DictionaryExt {
 public:
  DictionaryExt() = delete;
  /// A key not yet in `dic` derived from `newKey` by counting up the number at its end ("Item" gives "Item 1"
  /// with `bSpaceBeforeNumbers`, else "Item1"; "Item 1" gives "Item 2").
  template <class Map>
  static std::string ForceUnique(const Map& dic, std::string newKey, bool bSpaceBeforeNumbers) {
    while (dic.find(newKey) != dic.end()) newKey = NextCandidate(newKey, bSpaceBeforeNumbers);
    return newKey;
  }
  /// The key that follows `key` in ForceUnique's counting.
  static std::string NextCandidate(std::string_view key, bool bSpaceBeforeNumbers);
};

/// Random 64-bit numbers from any uniform random bit generator whose draws cover its whole result type.
class Extensions {
 public:
  Extensions() = delete;
  /// Eight bytes from the random source read as a little-endian unsigned number.
  template <std::uniform_random_bit_generator Rng>
  static uint64_t NextULong(Rng& rng);
  /// Uniform in [min, max), or [min, max] when `inclusiveUpperBound`; throws ZuArgumentOutOfRange on "max"
  /// when max is below min, or equal to it without the inclusive bound.
  template <std::uniform_random_bit_generator Rng>
  static uint64_t NextULong(Rng& rng, uint64_t min, uint64_t max, bool inclusiveUpperBound);
  /// The same with min 0.
  template <std::uniform_random_bit_generator Rng>
  static uint64_t NextULong(Rng& rng, uint64_t max, bool inclusiveUpperBound) {
    return NextULong(rng, uint64_t{0}, max, inclusiveUpperBound);
  }
  /// Eight bytes from the random source read as a little-endian signed number.
  template <std::uniform_random_bit_generator Rng>
  static int64_t NextLong(Rng& rng) {
    return static_cast<int64_t>(NextULong(rng));
  }
  /// Uniform in [min, max), or [min, max] when `inclusiveUpperBound`; errors as NextULong.
  template <std::uniform_random_bit_generator Rng>
  static int64_t NextLong(Rng& rng, int64_t min, int64_t max, bool inclusiveUpperBound);
  /// The same with the smallest int64_t as min.
  template <std::uniform_random_bit_generator Rng>
  static int64_t NextLong(Rng& rng, int64_t max, bool inclusiveUpperBound) {
    return NextLong(rng, std::numeric_limits<int64_t>::min(), max, inclusiveUpperBound);
  }

  /// The world point at a viewport position (x, y in 0..1 from the bottom left) and a distance z in front of the
  /// camera; at distance 0 every viewport position gives the camera's own position.
  static glm::vec3 ViewportToWorldPoint(const veloria::Camera& camera, const glm::vec3& viewport);
  /// With (x, y) the world point of the viewport corner (1, 1) at distance 0: the rectangle at (0, 0) of width
  /// 2x and height 2y.
  static ZuRect GetScreenRect(const veloria::Camera& value);
  /// With p0, p1 the world points of the viewport corners (0, 0) and (1, 1) at distance 0: the rectangle at
  /// (p0.x, p0.y) of width 2 × p1.x and height 2 × p1.y.
  static ZuRect GetScreenWorldRect(const veloria::Camera& value);

  /// The message of the out-of-range error of the bounded forms.
  static constexpr const char* kBoundsMessage =
      "Max must be greater than min when inclusiveUpperBound is false, and greater than or equal to when true";

 private:
  /// Draws uniformly in [0, range) by rejection; range must not be 0.
  template <class Rng>
  static uint64_t Below(Rng& rng, uint64_t range);
};

/// Whether user-interface rectangles lie on the screen.
class LayoutRectExtension {
 public:
  LayoutRectExtension() = delete;
  /// How many of the rectangle's four world corners fall in [0, width) × [0, height) of the screen: projected
  /// through the camera, or without one taken as screen positions (each corner is then logged).
  static int CountCornersVisibleFrom(const veloria::RectPlacement& rectTransform, const veloria::Camera* camera);
  /// Its object is active in the hierarchy and all four corners are visible.
  static bool IsFullyVisibleFrom(const veloria::RectPlacement& rectTransform, const veloria::Camera* camera);
  /// Its object is active in the hierarchy and at least one corner is visible.
  static bool IsVisibleFrom(const veloria::RectPlacement& rectTransform, const veloria::Camera* camera);
  /// Per axis, the shift that brings the corners back on the screen; the last corner off the screen on an axis
  /// decides, 0 when all are on it.
  static glm::vec2 GetGUIElementOffset(const veloria::RectPlacement& rect);
};

/// A user-interface panel that, when its scene starts, sets its alpha group's alpha, optionally deactivates
/// itself, and removes this behaviour.
class HideGUI : public veloria::Behaviour {
 public:
  /// What happens to the alpha group's alpha at the start.
  enum class eStartupAlpha { DontChange = 0, SetAlphaToOne = 1, SetAlphaToZero = 2 };

  /// The alpha set at the start (an alpha group is added when one is needed).
  eStartupAlpha _SetAlphaAtStart = eStartupAlpha::SetAlphaToZero;
  /// Deactivate the object at the start.
  bool SetInactive = true;

  void OnStart() override;
};

/// World-space lines kept for a while and painted every frame through the main camera; the one instance lives on
/// a scene object "ZuDebugDraw" kept across scene loads, made on first use.
class ZuDebugDraw : public veloria::Behaviour, public veloria::Paintable {
 public:
  /// The instance in the current world, made when there is none (nullptr without a world).
  static ZuDebugDraw* Get();
  /// Keeps a line for `seconds` of game time (until the next frame has painted it, for 0).
  void AddLine(const ZuDebugLine& line, float seconds);
  /// Number of lines kept now.
  size_t LineCount() const { return m_lines.size(); }
  /// Drops the lines whose time is up and paints the rest where the main camera sees both ends.
  void OnPaint(veloria::Painter& painter) override;

 private:
  struct TimedLine {
    ZuDebugLine line;
    double until;
  };
  std::vector<TimedLine> m_lines;
};

/// Eight flags in one byte.
struct ZuBitField {
  uint8_t _data = 0;

  ZuBitField() = default;
  /// Holds the given byte.
  explicit ZuBitField(uint8_t data) : _data(data) {}
  /// Bit `index` as 0 or 1; indices outside 0-7 read 0.
  int GetBit(int index) const { return index >= 0 && index < 8 ? (_data >> index) & 1 : 0; }
  /// Sets or clears bit `index`; indices outside 0-7 change nothing.
  void SetBit(int index, bool value) {
    if (index < 0 || index >= 8) return;
    const uint8_t mask = static_cast<uint8_t>(1u << index);
    _data = value ? static_cast<uint8_t>(_data | mask) : static_cast<uint8_t>(_data & ~mask);
  }
  /// Clears every bit.
  void Clear() { _data = 0; }
};

/// A holder for one value; copies of the holder share the value.
template <class T>
class MyRef {
 public:
  /// Holds a value-initialised T.
  MyRef() : m_value(std::make_shared<T>()) {}
  /// Holds the given value.
  explicit MyRef(T value) : m_value(std::make_shared<T>(std::move(value))) {}
  /// The shared value, for reading and writing.
  T& _ref() const { return *m_value; }
  /// Replaces the shared value.
  void _ref(T value) const { *m_value = std::move(value); }

 private:
  std::shared_ptr<T> m_value;
};

// ---------------------------------------------------------------------------------------------------------------
// Template definitions
// ---------------------------------------------------------------------------------------------------------------

template <std::ranges::random_access_range Range, class Rng>
void ZuUtil::Shuffle(Range&& array, Rng& rng) {
  auto first = std::ranges::begin(array);
  const auto size = static_cast<uint64_t>(std::ranges::distance(array));
  for (uint64_t n = size; n >= 2; --n) {
    const uint64_t k = Extensions::NextULong(rng, uint64_t{0}, n, false);
    using std::swap;
    swap(first[static_cast<std::ptrdiff_t>(n - 1)], first[static_cast<std::ptrdiff_t>(k)]);
  }
}

template <std::uniform_random_bit_generator Rng>
uint64_t Extensions::NextULong(Rng& rng) {
  using Result = typename Rng::result_type;
  static_assert(Rng::min() == 0 && Rng::max() == std::numeric_limits<Result>::max(),
                "the random source must cover its whole result type");
  uint64_t value = 0;
  for (size_t filled = 0; filled < 8; filled += sizeof(Result)) {
    const uint64_t draw = static_cast<uint64_t>(rng());
    value |= draw << (8 * filled);
  }
  return value;
}

template <class Rng>
uint64_t Extensions::Below(Rng& rng, uint64_t range) {
  const uint64_t limit = range * (std::numeric_limits<uint64_t>::max() / range);
  uint64_t draw = NextULong(rng);
  while (draw > limit) draw = NextULong(rng);
  return draw % range;
}

template <std::uniform_random_bit_generator Rng>
uint64_t Extensions::NextULong(Rng& rng, uint64_t min, uint64_t max, bool inclusiveUpperBound) {
  if (max < min || (max == min && !inclusiveUpperBound)) throw ZuArgumentOutOfRange("max", kBoundsMessage);
  uint64_t range = max - min;
  if (inclusiveUpperBound) {
    if (range == std::numeric_limits<uint64_t>::max()) return NextULong(rng);
    ++range;
  }
  return min + Below(rng, range);
}

template <std::uniform_random_bit_generator Rng>
int64_t Extensions::NextLong(Rng& rng, int64_t min, int64_t max, bool inclusiveUpperBound) {
  if (max < min || (max == min && !inclusiveUpperBound)) throw ZuArgumentOutOfRange("max", kBoundsMessage);
  uint64_t range = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
  if (inclusiveUpperBound) {
    if (range == std::numeric_limits<uint64_t>::max()) return NextLong(rng);
    ++range;
  }
  return static_cast<int64_t>(static_cast<uint64_t>(min) + Below(rng, range));
}
