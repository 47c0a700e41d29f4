// Length-prefixed string comparison, number conversions and copies.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "platform/layer.h"

namespace {

struct PString {
  Str255 bytes;
  explicit PString(const std::string& text) {
    bytes[0] = uint8_t(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
};

std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(StringCompare, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool caseSensitive;
    bool diacSensitive;
    int order;
  } cases[] = {
      {"abc", "abc", true, true, 0},
      {"", "", false, true, 0},
      {"abc", "ABC", false, true, 0},
      {"abc", "ABC", true, true, 1},
      {".aif", ".AIF", false, true, 0},
      {"abc", "abd", false, true, -1},
      {"ab", "abc", false, true, -1},
      {"abc", "ab", false, true, 1},
      {"Zebra", "apple", false, true, 1},
      {"Zebra", "apple", true, true, -1},
      {"caf\xC3\xA9", "cafe", false, true, 1},     // é after e with diacriticals
      {"caf\xC3\xA9", "cafe", false, false, 0},    // é as e without them
      {"CAF\xC3\x89", "caf\xC3\xA9", false, true, 0},  // É and é differ only by case
      {"CAF\xC3\x89", "caf\xC3\xA9", true, true, -1},
      {"\xC3\x85ngstr\xC3\xB6m", "angstrom", false, false, 0},
      {"\xC3\x85ngstr\xC3\xB6m", "angstrom", true, false, -1},
      {"na\xC3\xAFve", "naive", true, false, 0},
      {"\xC3\x9F", "ss", false, false, 1},  // sharp s has no base letter
      {"\xC3\xA9", "f", false, false, -1},
      {"\xE2\x82\xAC", "\xC3\xBF", false, true, 1},
      {"\xFF", "a", false, true, 1},                 // a stray byte orders as itself
  };
  for (const Case& c : cases) {
    PString a(c.a);
    PString b(c.b);
    EXPECT_EQ(Sign(TbStringCompare(a.bytes, b.bytes, c.caseSensitive, c.diacSensitive)), c.order)
        << c.a << " / " << c.b << " case " << c.caseSensitive << " diac " << c.diacSensitive;
    EXPECT_EQ(Sign(TbStringCompare(b.bytes, a.bytes, c.caseSensitive, c.diacSensitive)), -c.order);
  }
}

TEST(Numbers, ToString) {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-42, "-42"}, {384, "384"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const Case& c : cases) {
    Str255 out;
    TbNumberToString(c.value, out);
    EXPECT_EQ(Text(out), c.text);
  }
}

TEST(Numbers, FromString) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},          {"123", 123},        {"-45", -45},       {"+9", 9},
      {"12ab", 12},      {"", 0},             {"-", 0},           {"x12", 0},
      {" 5", 0},         {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
  };
  for (const Case& c : cases) {
    PString text(c.text);
    int32_t value = 77;
    TbStringToNumber(text.bytes, &value);
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(Copies, CutAt255WithoutSplittingACharacter) {
  Str255 out;
  TbStringCopyCToPascal("hello", out);
  EXPECT_EQ(Text(out), "hello");
  std::string ascii(300, 'a');
  TbStringCopyCToPascal(ascii.c_str(), out);
  EXPECT_EQ(out[0], 255);
  // 254 ASCII bytes then a two-byte letter: the letter does not fit whole.
  std::string accented = std::string(254, 'b') + "\xC3\xA9" + "tail";
  TbStringCopyCToPascal(accented.c_str(), out);
  EXPECT_EQ(Text(out), std::string(254, 'b'));
  TbStringCopyCToPascal(nullptr, out);
  EXPECT_EQ(out[0], 0);

  char c[256];
  PString full(std::string(255, 'z'));
  TbStringCopyPascalToC(full.bytes, c);
  EXPECT_EQ(std::string(c), std::string(255, 'z'));
  PString empty("");
  TbStringCopyPascalToC(empty.bytes, c);
  EXPECT_STREQ(c, "");
}

TEST(Utf8, Validity) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"plain", true},      {"caf\xC3\xA9", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x8E\xB5", true},
      {"\xC3", false},      {"\xE9t\xE9", false},  {"\xC0\xAF", false},    {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextIsValidUtf8(reinterpret_cast<const uint8_t*>(c.bytes), int32_t(std::strlen(c.bytes))), c.valid)
        << c.bytes;
  }
}

TEST(Utf8, WideCopies) {
  struct Case {
    const char* bytes;
    std::u16string wide;
  } cases[] = {
      {"", u""},
      {"Tempo 120", u"Tempo 120"},
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
      {"\xF0\x9F\x8E\xB5!", u"\xD83C\xDFB5!"},  // outside the basic plane: a surrogate pair
      // Bytes that start no whole character stand for their Latin-1 letter.
      {"\xE9t\xE9", u"\u00E9t\u00E9"},
      {"ab\xC3", u"ab\u00C3"},                   // cut at the end
      {"\xC0\xAF", u"\u00C0\u00AF"},               // overlong
      {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"},     // an encoded surrogate
      {"\xF0\x9F\x8E", u"\u00F0\u009F\u008E"},     // a four-byte character cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::unique_ptr<char16_t[]> wide = AnsiToWideNew(c.bytes);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide.get()), c.wide);
  }
  EXPECT_EQ(AnsiToWideNew(nullptr), nullptr);
}

TEST(Text, NothingBeforeTheLayer) {
  TbLayerTerm();
  PString a("a");
  PString b("b");
  Str255 out = {3, 'x', 'y', 'z'};
  int32_t value = 5;
  EXPECT_EQ(TbStringCompare(a.bytes, b.bytes, false, true), 0);
  TbNumberToString(12, out);
  EXPECT_EQ(out[0], 0);
  TbStringToNumber(PString("12").bytes, &value);
  EXPECT_EQ(value, 0);
  TbLayerInit(0x47);
}

// The bytes of an x87 long double, big-endian: the reference the hardware
// gives for both directions.
#if defined(__x86_64__) && LDBL_MANT_DIG == 64
void HardwareExtended(long double value, uint8_t out[10]) {
  uint8_t little[sizeof(long double)] = {};
  std::memcpy(little, &value, sizeof value);
  for (int i = 0; i < 10; ++i) out[i] = little[9 - i];
}

long double HardwareValue(const uint8_t in[10]) {
  uint8_t little[sizeof(long double)] = {};
  for (int i = 0; i < 10; ++i) little[i] = in[9 - i];
  long double value;
  std::memcpy(&value, little, sizeof value);
  return value;
}

TEST(Extended80, EveryDoubleConvertsExactlyAsTheHardwareDoes) {
  std::mt19937_64 random(26);
  const double edges[] = {DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, 1.0 / 3, 65535.999, 65536.0, 192000.0};
  auto check = [](double value) {
    uint8_t ours[10];
    uint8_t reference[10];
    TbDoubleToExtended80(value, ours);
    HardwareExtended(value, reference);
    ASSERT_EQ(std::memcmp(ours, reference, 10), 0) << value;
    ASSERT_EQ(TbExtended80ToDouble(ours), value) << value;
  };
  for (const double value : edges) check(value);
  for (int i = 0; i < 100000; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) check(value);
  }
}

// Extended values a double cannot hold round to nearest, ties to even, into
// the subnormal range and to infinity, as the hardware rounds them.
TEST(Extended80, ExtendedValuesRoundAsTheHardwareDoes) {
  std::mt19937_64 random(80);
  auto check = [](const uint8_t bytes[10]) {
    const double reference = double(HardwareValue(bytes));
    const double ours = TbExtended80ToDouble(bytes);
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, &ours, 8);
    std::memcpy(&b, &reference, 8);
    ASSERT_EQ(a, b) << std::hexfloat << double(HardwareValue(bytes));
  };
  for (int i = 0; i < 200000; ++i) {
    uint8_t bytes[10];
    // Exponents around the double's range, its subnormals and beyond.
    const int exponents[] = {16383 - 1074 - 3, 16383 - 1022, 16383, 16383 + 1023, 16383 + 1024};
    int exponent = exponents[i % 5] + int(random() % 7) - 3;
    if (i % 11 == 0) exponent = int(random() % 0x7FFF);
    uint64_t mantissa = random() | uint64_t(1) << 63;
    // Ties: the bits below a double's 53 exactly half.
    if (i % 3 == 0) mantissa = (mantissa & ~uint64_t(0x7FF)) | 0x400;
    const uint16_t head = uint16_t((random() & 1) << 15 | uint32_t(exponent));
    bytes[0] = uint8_t(head >> 8);
    bytes[1] = uint8_t(head);
    for (int k = 0; k < 8; ++k) bytes[2 + k] = uint8_t(mantissa >> (56 - 8 * k));
    check(bytes);
  }
  // Denormal extended numbers (exponent 0, integer bit clear) are zeros of a
  // double's scale.
  const uint8_t denormal[10] = {0, 0, 0x40, 0, 0, 0, 0, 0, 0, 1};
  check(denormal);
}
#endif

}  // namespace

namespace {

struct ExtendedCase {
  double value;
  uint8_t bytes[10];
};
// The rates every AIFF file carries, as common tools write them, and the
// kinds of value at the edges.
constexpr ExtendedCase kExtendedCases[] = {
    {44100.0, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
    {48000.0, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
    {96000.0, {0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
    {22050.0, {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
    {8000.0, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
    {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    {-2.5, {0xC0, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0}},
    {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {-0.0, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {HUGE_VAL, {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
};

}  // namespace

TEST(Extended80, KnownEncodingsBothWays) {
  for (const ExtendedCase& c : kExtendedCases) {
    uint8_t written[10];
    TbDoubleToExtended80(c.value, written);
    EXPECT_EQ(std::memcmp(written, c.bytes, 10), 0) << c.value;
    const double read = TbExtended80ToDouble(c.bytes);
    EXPECT_EQ(read, c.value);
    EXPECT_EQ(std::signbit(read), std::signbit(c.value)) << c.value;
  }
  uint8_t nan[10];
  TbDoubleToExtended80(std::nan(""), nan);
  EXPECT_TRUE(std::isnan(TbExtended80ToDouble(nan)));
}

TEST(Extended80, EveryDoubleSurvivesARoundTripAndWideValuesRound) {
  // Bit patterns spread over every exponent, subnormals included.
  uint64_t bits = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 6364136223846793005ull + 1442695040888963407ull;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    uint8_t bytes[10];
    TbDoubleToExtended80(value, bytes);
    const double back = TbExtended80ToDouble(bytes);
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << value;
  }
  // 1 + 2^-63 is one unit of the extended mantissa: nearer 1.0 than the
  // next double. Exponents beyond the double's range saturate.
  const uint8_t justAboveOne[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0x01};
  EXPECT_EQ(TbExtended80ToDouble(justAboveOne), 1.0);
  const uint8_t huge[10] = {0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(TbExtended80ToDouble(huge), HUGE_VAL);
  const uint8_t tiny[10] = {0x00, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(TbExtended80ToDouble(tiny), 0.0);
}
