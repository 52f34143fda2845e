// The toolkit's general equipment: ZuUtil (text filters and tag removal, the backtick colour codes and ANSI
// colours turned into rich-text tags, rounding and easing, colours packed in 32 bits, shuffling, scene searches
// by name, command-line settings, files), its small companions StringExt, DictionaryExt, Extensions (bounded
// random 64-bit numbers), ZuBitField (eight flags in a byte), MyRef (a shared holder for one value) and
// ZuEvent (a list of listeners).
//
// Text is UTF-8. "Characters" are code points: letters and digits of every script count, a malformed byte is a
// character that belongs to no class. Messages of these operations go to the on-screen console through
// ZuUtil::LogToConsole. Scene operations work on the active scene of veloria::World::Current(); objects kept
// across scene loads are not part of it. Everything is for the main thread except the pure text and number
// operations, which hold no state (the shared random source of GetRandomName and Shuffle is main thread only).
#pragma once

#include <glm/glm.hpp>

#include <algorithm>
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
#include "platform/core/value.h"

namespace veloria {
class SceneObject;
class Transform;
}  // namespace veloria

/// A colour as four bytes: red, green, blue and alpha.
struct ZuColor32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  bool operator==(const ZuColor32&) const = default;
};

/// A list of listeners raised together. Listeners added while it is being raised hear from the next raise on;
/// a listener removed meanwhile is not called.
template <class... Args>
class ZuEvent {
 public:
  /// A listener's callable.
  using Listener = std::function<void(Args...)>;

  /// Adds a listener; returns the id that removes it.
  int AddListener(Listener listener) {
    const int id = m_nextId++;
    m_listeners.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return id;
  }
  /// Removes one listener; unknown ids are ignored.
  void RemoveListener(int id) {
    std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
  }
  /// Removes every listener.
  void RemoveAllListeners() { m_listeners.clear(); }
  /// Number of listeners.
  int ListenerCount() const { return static_cast<int>(m_listeners.size()); }
  /// Calls every listener in the order added.
  void Invoke(Args... args) const {
    const std::vector<Entry> snapshot = m_listeners;
    for (const Entry& entry : snapshot) {
      const bool stillListening =
          std::any_of(m_listeners.begin(), m_listeners.end(), [&](const Entry& e) { return e.id == entry.id; });
      if (stillListening && *entry.fn) (*entry.fn)(args...);
    }
  }

 private:
  struct Entry {
    int id;
    std::shared_ptr<Listener> fn;
  };
  std::vector<Entry> m_listeners;
  int m_nextId = 1;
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

/// The toolkit's static utility class.
class ZuUtil {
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
  /// Removes every tag: each "<" up to the nearest following ">" on the same line.
  static std::string RemoveColorAndFontTagsEverything(std::string_view input);
  /// Removes the rich-text tags color, b, i, u, align and size, openings and closings.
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
  /// Packs a colour as a × 2^24 + r × 2^16 + g × 2^8 + b.
  static uint32_t Color32ToUInt(ZuColor32 color);
  /// Unpacks a colour packed by Color32ToUInt.
  static ZuColor32 UIntToColor32(uint32_t color);
  /// Number of listeners of an event.
  template <class... Args>
  static int CountSubscribersInAction(const ZuEvent<Args...>& act) {
    return act.ListenerCount();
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

  /// The message of the out-of-range error of the bounded forms.
  static constexpr const char* kBoundsMessage =
      "Max must be greater than min when inclusiveUpperBound is false, and greater than or equal to when true";

 private:
  /// Draws uniformly in [0, range) by rejection; range must not be 0.
  template <class Rng>
  static uint64_t Below(Rng& rng, uint64_t range);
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
