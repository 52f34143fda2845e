// ZuUtil's numbers: rounding in single precision, nearest multiples, easing, packed colours, shuffling, the
// bounded random 64-bit numbers and their rejection rule, bit fields, shared holders and events.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "platform/core/world.h"
#include "toolkit/util.h"

using namespace veloria;

namespace {

// A random source that plays back a script of draws and counts them.
template <class T>
class ScriptedSource {
 public:
  using result_type = T;
  // The draws are copied into a queue, so the caller may pass a temporary, and calls take them
  // from the front in the order written.
  explicit ScriptedSource(std::vector<T> draws) : m_draws(draws.begin(), draws.end()) {}
  // With result_type and max() this gives the class the shape of a standard random bit generator.
  // It declares the full range of T, so code under test may rely on every bit of a draw.
  static constexpr T min() { return 0; }
  static constexpr T max() { return std::numeric_limits<T>::max(); }
  T operator()() {
    // This records a failure without stopping the test. The next line then returns 0, because
    // front() on an empty deque is undefined, and that fallback is not counted in used.
    EXPECT_FALSE(m_draws.empty()) << "the script of draws ran out";
    if (m_draws.empty()) return 0;
    const T v = m_draws.front();
    m_draws.pop_front();
    // Counts draws taken from the script, which lets a test tell how many were rejected before a
    // result came out.
    ++used;
    return v;
  }
  int used = 0;

 private:
  std::deque<T> m_draws;
};
using Scripted64 = ScriptedSource<uint64_t>;

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

TEST(ZuUtilNumberTest, RoundingIsSinglePrecisionWithHalvesToEven) {
  struct Case {
    float in;
    float one;
    float two;
  } cases[] = {
      {0.25f, 0.2f, 0.25f},  // 2.5 goes to 2
      {0.35f, 0.4f, 0.35f},  // the single-precision product is exactly 3.5
      {0.15f, 0.2f, 0.15f},  // exactly 1.5
      {1.005f, 1.0f, 1.0f},  // exactly 100.5 goes to 100
      {0.125f, 0.1f, 0.12f},
      {0.375f, 0.4f, 0.38f},
      {-0.25f, -0.2f, -0.25f},
      {1.26f, 1.3f, 1.26f},
      {0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // Compared exactly, since the precision of the intermediate product decides the result. 0.35f
    // lies just below 0.35, so ten times it in double precision stays under 3.5 and would round to
    // 3. In single precision the product becomes 3.5, the even neighbour is 4, and the result is
    // 0.4.
    EXPECT_EQ(ZuUtil::RoundToOneDec(c.in), c.one) << c.in;
    // The same rule with a factor of 100: 0.125f gives exactly 12.5, which goes to the even 12,
    // while 0.375f gives 37.5, which goes to 38.
    EXPECT_EQ(ZuUtil::RoundToTwoDec(c.in), c.two) << c.in;
  }
}

TEST(ZuUtilNumberTest, ConvertNumToNearestMultiple) {
  struct Case {
    int value;
    int factor;
    int expected;
  } cases[] = {
      {7, 5, 5},       {8, 5, 10},     {5, 2, 6},    {-7, 5, -5},    {-5, 2, -6},
      {-8, 5, -10},    {3, 0, 0},      {0, 5, 0},    {12, -5, 10},   {7, 1, 7},
      {INT_MAX, 2, INT_MAX},           {INT_MIN, 3, INT_MIN},        {INT_MIN, 2, INT_MIN},
      {1000000001, 1000000000, 1000000000},
  };
  // Ties go away from zero: 5 / 2 is 2.5, which becomes 3 and gives 6, and -5 gives -6. A factor
  // of 0 gives 0, and the sign of the factor does not matter for 12 and -5. A multiple that does
  // not fit an int is held at the limit: the nearest multiple of 3 to INT_MIN is one below it, so
  // INT_MIN comes back.
  for (const Case& c : cases)
    EXPECT_EQ(ZuUtil::ConvertNumToNearestMultiple(c.value, c.factor), c.expected) << c.value << ", " << c.factor;
}

TEST(ZuUtilNumberTest, EasingAndInterpolation) {
  struct Case {
    float x;
    float smooth;
    float ease;
    float zeroToOne;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.75f, 0.75f}, {1.0f, 1.0f, 1.0f, 1.0f},
      {0.25f, 0.15625f, 0.4375f, 0.625f}, {-1.0f, 5.0f, -3.0f, 0.0f},
  };
  // The columns agree with x²(3 − 2x), 1 − (1 − x)² and (x + 1) / 2. For 0.25 that is 0.0625 × 2.5
  // = 0.15625, 1 − 0.5625 = 0.4375 and 0.625. The row for -1 shows that the two easing curves do
  // not clamp their input, as they give 5 and -3.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ZuUtil::SMOOTHSTEP(c.x), c.smooth) << c.x;
    EXPECT_FLOAT_EQ(ZuUtil::EASE_TO(c.x), c.ease) << c.x;
    EXPECT_FLOAT_EQ(ZuUtil::SinToZeroToOneRange(c.x), c.zeroToOne) << c.x;
  }
  EXPECT_EQ(ZuUtil::Vector2Lerp({0, 10}, {10, 0}, 0.25f), glm::vec2(2.5f, 7.5f));
  EXPECT_EQ(ZuUtil::Vector2Lerp({0, 10}, {10, 0}, 2.0f), glm::vec2(20, -10)) << "t is not clamped";
}

TEST(ZuUtilNumberTest, SinGamePulseFollowsGameTime) {
  World world;
  // The clock is set directly instead of stepped, so the time is exact. The pulse takes no world
  // argument, yet follows this clock, so the World has to exist before the call. Both expectations
  // fit sin(2 × time / seconds): 2 × 0.5 / 2 = 0.5 here, and 2 × 3 / 4 = 1.5 below.
  world.clock().time = 0.5;
  EXPECT_FLOAT_EQ(ZuUtil::SinGamePulseBySeconds(2.0f), std::sin(0.5f));
  world.clock().time = 3.0;
  EXPECT_FLOAT_EQ(ZuUtil::SinGamePulseBySeconds(4.0f), std::sin(1.5f));
}

TEST(ZuUtilNumberTest, Color32PacksAlphaHighest) {
  struct Case {
    ZuColor32 color;
    uint32_t packed;
  } cases[] = {
      {{1, 2, 3, 4}, 67174915u},
      {{255, 0, 0, 255}, 0xFFFF0000u},
      {{0, 0, 0, 0}, 0u},
      {{0x12, 0x34, 0x56, 0x78}, 0x78123456u},
  };
  // Alpha takes the top byte, then red, green and blue: {1, 2, 3, 4} is 4 × 2^24 + 1 × 2^16 + 2 ×
  // 2^8 + 3 = 67174915. Each row is checked in both directions, so packing and unpacking must
  // agree on the order.
  for (const Case& c : cases) {
    EXPECT_EQ(ZuUtil::Color32ToUInt(c.color), c.packed);
    EXPECT_EQ(ZuUtil::UIntToColor32(c.packed), c.color) << c.packed;
  }
}

TEST(ZuUtilNumberTest, EventsCountAndCallTheirListeners) {
  ZuEvent<int> act;
  EXPECT_EQ(ZuUtil::CountSubscribersInAction(act), 0);
  std::vector<std::string> calls;
  // Filled in by the second AddListener below. The first listener captures it by reference, so it
  // sees the real handle once the event is raised, not this 0.
  int second = 0;
  act.AddListener([&](int v) {
    calls.push_back("first " + std::to_string(v));
    act.RemoveListener(second);                                          // removed before its turn: not called
    act.AddListener([&](int w) { calls.push_back("late " + std::to_string(w)); });  // from the next raise on
  });
  second = act.AddListener([&](int v) { calls.push_back("second " + std::to_string(v)); });
  EXPECT_EQ(ZuUtil::CountSubscribersInAction(act), 2);
  act.Invoke(1);
  EXPECT_EQ(calls, std::vector<std::string>({"first 1"}));
  // Still two, but not the same two: the second listener is gone and the late one has taken its
  // place. The late one did not run during the raise that added it.
  EXPECT_EQ(ZuUtil::CountSubscribersInAction(act), 2);
  act.RemoveAllListeners();
  EXPECT_EQ(ZuUtil::CountSubscribersInAction(act), 0);

  std::function<void()> empty;
  std::function<void()> set = [] {};
  // A std::function holds at most one target, so its count is 0 or 1.
  EXPECT_EQ(ZuUtil::CountSubscribersInAction(empty), 0);
  EXPECT_EQ(ZuUtil::CountSubscribersInAction(set), 1);
}

TEST(ZuUtilNumberTest, ShuffleSwapsFromTheEnd) {
  // Draws 1, 0, 1 pick k = 1 for n = 4, k = 0 for n = 3 and k = 1 for n = 2.
  Scripted64 source({1, 0, 1});
  std::vector<int> values = {0, 1, 2, 3};
  // Traced: swapping places 3 and 1 gives 0 3 2 1, swapping places 2 and 0 gives 2 3 0 1, and the
  // last draw swaps place 1 with itself.
  ZuUtil::Shuffle(values, source);
  EXPECT_EQ(values, std::vector<int>({2, 3, 0, 1}));
  EXPECT_EQ(source.used, 3);

  // The script is used up by now, so a further draw would fail inside the source itself, even
  // though used would stay at 3.
  std::vector<int> none;
  ZuUtil::Shuffle(none, source);
  std::array<int, 1> one = {5};
  ZuUtil::Shuffle(one, source);
  EXPECT_EQ(one[0], 5);
  EXPECT_EQ(source.used, 3) << "fewer than two elements draw nothing";
}

TEST(ZuUtilNumberTest, ShuffleGivesEveryOrderEvenly) {
  // The fixed seed makes the counts the same on every run, so the limits below cannot fail by
  // chance now and then.
  std::mt19937_64 rng(12345);
  std::map<std::array<char, 3>, int> counts;
  for (int i = 0; i < 6000; ++i) {
    std::array<char, 3> a = {'a', 'b', 'c'};
    ZuUtil::Shuffle(a, rng);
    ++counts[a];
  }
  // A shuffle that never let an element swap with itself would reach two of the six orders for
  // three elements.
  EXPECT_EQ(counts.size(), 6u) << "all six orders, the unchanged one included";
  for (const auto& [order, count] : counts) {
    // Each order is expected 6000 / 6 = 1000 times with a standard deviation of about 29, so a
    // margin of 150 is wide for an even shuffle and still catches a skewed one.
    EXPECT_GT(count, 850) << std::string(order.begin(), order.end());
    EXPECT_LT(count, 1150) << std::string(order.begin(), order.end());
  }
}

TEST(ZuUtilNumberTest, SwapExchanges) {
  std::string a = "left", b = "right";
  ZuUtil::Swap(a, b);
  EXPECT_EQ(a, "right");
  EXPECT_EQ(b, "left");
}

TEST(ZuRandomTest, UnboundedDrawReadsEightLittleEndianBytes) {
  // The first word becomes the low half of the result. The 8-bit source below needs eight draws
  // for the same size, again with the first draw lowest.
  ScriptedSource<uint32_t> words({0x03020100u, 0x07060504u});
  EXPECT_EQ(Extensions::NextULong(words), 0x0706050403020100ull);
  ScriptedSource<uint8_t> bytes({0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01});
  EXPECT_EQ(Extensions::NextULong(bytes), 0x0123456789ABCDEFull);
  Scripted64 whole({kMax64 - 1});
  // The bits are kept and read as a signed number, so 2^64 − 2 becomes -2.
  EXPECT_EQ(Extensions::NextLong(whole), -2);
}

TEST(ZuRandomTest, BoundedDrawsRejectAboveTheLastWholeMultiple) {
  // For a range of 10 the last accepted draw is 10 × ⌊(2^64 − 1) ÷ 10⌋ = 2^64 − 6.
  const uint64_t limit10 = kMax64 - 5;
  // This is the size of the range from the smallest int64_t up to, but not including, 0. It fits
  // once into 2^64 − 1, so the last accepted draw for that range is 2^63 itself.
  const uint64_t half = uint64_t{1} << 63;
  struct Case {
    const char* what;
    std::vector<uint64_t> draws;
    // Signed calls cast their result to uint64_t, which lets one column of expected values serve
    // both kinds.
    std::function<uint64_t(Scripted64&)> call;
    uint64_t expected;
    int used;
  } cases[] = {
      {"range 10: draws above the limit are rejected, the limit itself is kept", {kMax64, limit10 + 1, limit10},
       [](Scripted64& r) { return Extensions::NextULong(r, 0, 10, false); }, limit10 % 10, 3},
      {"min is added", {limit10 + 2, 27}, [](Scripted64& r) { return Extensions::NextULong(r, 5, 15, false); }, 12, 2},
      {"inclusive bound adds one", {21}, [](Scripted64& r) { return Extensions::NextULong(r, 10, 20, true); }, 20, 1},
      {"range 3 divides 2^64 − 1: nothing is rejected", {kMax64},
       [](Scripted64& r) { return Extensions::NextULong(r, 3, false); }, 0, 1},
      {"min equal to max with the inclusive bound", {kMax64},
       [](Scripted64& r) { return Extensions::NextULong(r, 3, 3, true); }, 3, 1},
      {"the full range is one unbounded draw", {kMax64 - 7},
       [](Scripted64& r) { return Extensions::NextULong(r, 0, kMax64, true); }, kMax64 - 7, 1},
      {"signed: range from -5", {7},
       [](Scripted64& r) { return static_cast<uint64_t>(Extensions::NextLong(r, -5, 5, false)); }, 2, 1},
      {"signed without min starts at the smallest number; range 2^63 rejects above 2^63", {half + 1, half},
       [](Scripted64& r) { return static_cast<uint64_t>(Extensions::NextLong(r, 0, false)); },
       static_cast<uint64_t>(std::numeric_limits<int64_t>::min()), 2},
      {"signed without min, inclusive", {5},
       [](Scripted64& r) { return static_cast<uint64_t>(Extensions::NextLong(r, 0, true)); },
       static_cast<uint64_t>(std::numeric_limits<int64_t>::min() + 5), 1},
      {"signed full range", {kMax64},
       [](Scripted64& r) {
         // This range has 2^64 values, a size that would wrap to 0 in 64 bits, so it cannot be
         // handled by a remainder. The draw is taken as it is: all ones is -1, which casts back to
         // kMax64.
         return static_cast<uint64_t>(Extensions::NextLong(r, std::numeric_limits<int64_t>::min(),
                                                           std::numeric_limits<int64_t>::max(), true));
       },
       kMax64, 1},
  };
  // An accepted draw is reduced modulo the range and min is added. 27 in 5..15 gives 27 mod 10 + 5
  // = 12, 21 in 10..20 inclusive gives 21 mod 11 + 10 = 20, and 7 from -5 gives 7 − 5 = 2.
  for (const Case& c : cases) {
    // A new source for each case, so that used starts from zero and no draws are left over from
    // the case before.
    Scripted64 source(c.draws);
    EXPECT_EQ(c.call(source), c.expected) << c.what;
    EXPECT_EQ(source.used, c.used) << c.what;
  }
}

TEST(ZuRandomTest, BoundsTheWrongWayRoundAreRejected) {
  Scripted64 source({1, 2, 3});
  const auto expectError = [&](const std::function<void()>& call, const char* what) {
    // Another exception type is not caught here and would fail the test on its own, so the error's
    // type is checked as well as its text.
    try {
      call();
      ADD_FAILURE() << what << ": no error";
    } catch (const ZuArgumentOutOfRange& e) {
      EXPECT_EQ(e.ParamName(), "max") << what;
      EXPECT_EQ(std::string(e.what()), std::string("max: ") + Extensions::kBoundsMessage) << what;
    }
  };
  // Equal bounds leave no value when max is excluded. With the inclusive bound they are valid and
  // give that one value, as the table above has for 3 and 3.
  expectError([&] { Extensions::NextULong(source, 5, 5, false); }, "equal bounds, exclusive");
  expectError([&] { Extensions::NextULong(source, 0, false); }, "max 0, exclusive");
  expectError([&] { Extensions::NextULong(source, 6, 5, true); }, "max below min, inclusive");
  expectError([&] { Extensions::NextLong(source, 6, -5, false); }, "signed max below min");
  // Without a min the range starts at the smallest number, so excluding that same number leaves
  // nothing to draw.
  expectError([&] { Extensions::NextLong(source, std::numeric_limits<int64_t>::min(), false); }, "signed, no room");
  EXPECT_EQ(source.used, 0) << "nothing is drawn for bad bounds";
}

TEST(ZuRandomTest, SeededDrawsStayInRangeAndReachBothEnds) {
  std::mt19937_64 rng(99);
  bool sawMin = false, sawMax = false;
  for (int i = 0; i < 2000; ++i) {
    const int64_t v = Extensions::NextLong(rng, -3, 3, true);
    // Asserted instead of expected, so a broken range stops at its first bad value and does not
    // report up to 2000 times.
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
    sawMin |= v == -3;
    sawMax |= v == 3;
    const uint64_t u = Extensions::NextULong(rng, 10, 13, false);
    ASSERT_GE(u, 10u);
    ASSERT_LT(u, 13u);
  }
  EXPECT_TRUE(sawMin);
  EXPECT_TRUE(sawMax);
}

TEST(ZuBitFieldTest, BitsSetClearAndReadOutsideTheByte) {
  ZuBitField field;
  struct Step {
    int index;
    bool value;
    uint8_t data;
  } steps[] = {
      {3, true, 0x08}, {0, true, 0x09}, {7, true, 0x89}, {3, false, 0x81},
      {3, false, 0x81}, {8, true, 0x81}, {-1, true, 0x81}, {40, true, 0x81},
  };
  // The steps build on one another in a single field: 0x08, then bit 0 gives 0x09, bit 7 gives
  // 0x89, and clearing bit 3 leaves 0x81. Clearing it again changes nothing, and neither do
  // indexes outside 0 to 7.
  for (const Step& s : steps) {
    field.SetBit(s.index, s.value);
    EXPECT_EQ(field._data, s.data) << "SetBit(" << s.index << ", " << s.value << ")";
  }
  const int expected[] = {1, 0, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(field.GetBit(i), expected[i]) << i;
  // All bits are set, so a wrong read shows up as 1. Shifting an int by 32 or more is undefined,
  // and on common processors 32 would act like 0 and read the lowest bit, hence these indexes.
  for (int i : {8, 9, 31, 32, 33, 64, -1}) EXPECT_EQ(ZuBitField(0xFF).GetBit(i), 0) << i;
  field.Clear();
  EXPECT_EQ(field._data, 0);
  ZuBitField fromByte(0x40);
  EXPECT_EQ(fromByte.GetBit(6), 1);
}

TEST(MyRefTest, CopiesShareOneValue) {
  MyRef<int> a(3);
  MyRef<int> b = a;
  // _ref() hands out a reference to the shared value, so assigning through one holder is seen by
  // the other. The form with an argument below writes to the same place.
  b._ref() = 5;
  EXPECT_EQ(a._ref(), 5);
  a._ref(9);
  EXPECT_EQ(b._ref(), 9);
  // A holder made without a value owns a default-constructed one, so it can be read at once.
  MyRef<std::string> fresh;
  EXPECT_EQ(fresh._ref(), "");
}

}  // namespace
