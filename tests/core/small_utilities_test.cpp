// Small utilities: length-prefixed string operations, string lists in one
// block (damaged ones included), the sort with callbacks, the byte bubble
// sort and 128-byte record counts.
#include "core/small_utilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/random.h"
#include "core/sorting.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/support/pascal_text.h"
#include "tests/support/string_lists.h"

namespace {

// ---------------------------------------------------------------------------
// Length-prefixed strings.

TEST(PStrings, AppendSaturatesAt255) {
  std::vector<uint8_t> a = P(std::string(200, 'a'));
  std::string second;
  // The cycling digits make each position tell itself apart, so the check below also proves that
  // the bytes kept are the first ones: 200 + 55 = 255, and the other 45 are dropped.
  for (int i = 0; i < 100; ++i) second += char('0' + i % 10);
  std::vector<uint8_t> b = P(second);
  EXPECT_EQ(AppendPString(a.data(), b.data()), a.data());
  EXPECT_EQ(Text(a.data()), std::string(200, 'a') + second.substr(0, 55));
  AppendPString(a.data(), b.data());  // full: nothing more
  EXPECT_EQ(a[0], 255);

  // With one string as both source and target, the source length has to be taken before the
  // target's length byte changes. Three characters are copied once, to bytes 4 to 6.
  std::vector<uint8_t> self = P("abc");
  AppendPString(self.data(), self.data());
  EXPECT_EQ(Text(self.data()), "abcabc");
}

// A difference between two characters is returned as the difference of the unsigned bytes: 0xFF
// against 0x01 gives 254, 'c' against 'd' gives -1. When one string ends within the first n
// characters, the result is 1 whichever string is shorter, so 1 does not by itself mean that the
// first one sorts later. A count of zero or less compares nothing and gives 0.
TEST(PStrings, ComparePStringsUpTo) {
  const struct {
    const char* a;
    const char* b;
    int16_t n;
    int16_t expected;
  } cases[] = {
      {"abc", "abcdef", 5, 1},  {"abc", "abcdef", 3, 0},   {"abcdef", "abc", 5, 1},
      {"abc", "abd", 3, -1},    {"abd", "abc", 3, 1},      {"abc", "abc", 200, 0},
      {"ab", "abc", 200, 1},    {"a\xff", "a\x01", 2, 254}, {"x", "y", 0, 0},
      {"x", "y", -3, 0},
  };
  for (const auto& c : cases) {
    // The vectors from P are temporaries that live until the end of the full expression, so both
    // data pointers stay valid during the call.
    EXPECT_EQ(ComparePStringsUpTo(P(c.a).data(), P(c.b).data(), c.n), c.expected) << c.a << "/" << c.b << " " << c.n;
  }
}

TEST(PStrings, ComparisonsAndSearches) {
  // Unequal lengths give exactly -1. For equal lengths only the sign of the result is checked.
  EXPECT_EQ(ComparePStringsSameLength(P("ab").data(), P("abc").data()), -1);
  EXPECT_GT(ComparePStringsSameLength(P("abd").data(), P("abc").data()), 0);
  EXPECT_LT(ComparePStringsSameLength(P("abc").data(), P("abd").data()), 0);
  EXPECT_EQ(ComparePStringsSameLength(P("abc").data(), P("abc").data()), 0);

  EXPECT_EQ(ComparePStrings(P("Apple").data(), P("apple").data()), 0);
  // Folding case decides this one: as raw bytes 'a' (0x61) is greater than 'B' (0x42), and the
  // order would be reversed.
  EXPECT_LT(ComparePStrings(P("apple").data(), P("Banana").data()), 0);
  // The result here is 1 for a match, the reverse of the comparisons above, where 0 means equal.
  EXPECT_EQ(PStringMatches(P("ABC").data(), P("abc").data()), 1);
  EXPECT_EQ(PStringMatches(P("abc").data(), P("abd").data()), 0);

  std::vector<uint8_t> text = P("abcabc");
  // Results are pointers into the string itself, whose text starts at byte 1. The first 'b' is the
  // second character, at byte 2, and the last is the fifth, at byte 5.
  EXPECT_EQ(FindCharInPString(text.data(), 'b'), text.data() + 2);
  EXPECT_EQ(FindLastCharInPString(text.data(), 'b'), text.data() + 5);
  EXPECT_EQ(FindCharInPString(text.data(), 'z'), nullptr);
  EXPECT_EQ(FindLastCharInPString(text.data(), 'z'), nullptr);
  EXPECT_EQ(FindCharInPString(text.data(), 6), nullptr);  // the length byte is not a character
  EXPECT_EQ(FindLastCharInPString(P("").data(), 0), nullptr);

  std::vector<uint8_t> hay = P("Hello World");
  EXPECT_EQ(FindPStringInPString(hay.data(), P("World").data(), false), hay.data() + 7);
  EXPECT_EQ(FindPStringInPString(hay.data(), P("WORLD").data(), false), nullptr);
  EXPECT_EQ(FindPStringInPString(hay.data(), P("WORLD").data(), true), hay.data() + 7);
  // An empty needle is found at the first character, not at the length byte.
  EXPECT_EQ(FindPStringInPString(hay.data(), P("").data(), true), hay.data() + 1);
  std::vector<uint8_t> withNul = P(std::string("ab\0cd", 5));
  EXPECT_EQ(FindPStringInPString(withNul.data(), P("cd").data(), false), nullptr);  // searched as C text
  // A text of 255 characters uses all the bytes a length-prefixed string can have, which leaves no
  // place inside it for the terminator a C text search needs. The match sits on the last two
  // bytes, 254 and 255.
  std::vector<uint8_t> full = P(std::string(255, 'q'));
  full[255] = 'z';
  EXPECT_EQ(FindPStringInPString(full.data(), P("qz").data(), false), full.data() + 254);
}

// ---------------------------------------------------------------------------
// String lists.

std::vector<std::string> Items(Handle list, int count) {
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) {
    // One buffer per item is enough, because Text makes a std::string of it before the next pass.
    // Positions without an item come back as empty strings, so count may exceed what the list
    // holds.
    Str255 out;
    items.push_back(Text(GetPStringListItem(list, out, i)));
  }
  return items;
}

TEST(StringLists, GetItems) {
  Handle list = StringListOf({"one", "three", "x"});
  EXPECT_EQ(Items(list, 3), (std::vector<std::string>{"one", "three", "x"}));
  Str255 out;
  // The 9 is a marker: a length of 0 afterwards shows that the call wrote an empty string and did
  // not just leave the buffer alone.
  out[0] = 9;
  EXPECT_EQ(GetPStringListItem(list, out, 3), out);  // index equal to the count
  EXPECT_EQ(out[0], 0);
  out[0] = 9;
  GetPStringListItem(list, out, -1);
  EXPECT_EQ(out[0], 0);
  out[0] = 9;
  GetPStringListItem(0, out, 0);
  EXPECT_EQ(out[0], 0);
  TbHandleDispose(list);
}

TEST(StringLists, SetItemGrowsOrShrinksAtItsPlace) {
  Handle list = StringListOf({"one", "abc", "last"});
  int32_t size = TbHandleSize(list);
  EXPECT_EQ(SetPStringListItem(list, 1, P("0123456789").data()), noErr);
  // "abc" takes 4 bytes with its length and the ten digits take 11, so the block grows by 7. The
  // empty string takes 1 byte, which is 3 less than at the start, and "LAST" for "last" changes
  // nothing.
  EXPECT_EQ(TbHandleSize(list), size + 7);
  EXPECT_EQ(Items(list, 3), (std::vector<std::string>{"one", "0123456789", "last"}));
  EXPECT_EQ(SetPStringListItem(list, 1, P("").data()), noErr);
  EXPECT_EQ(TbHandleSize(list), size - 3);
  EXPECT_EQ(Items(list, 3), (std::vector<std::string>{"one", "", "last"}));
  EXPECT_EQ(SetPStringListItem(list, 2, P("LAST").data()), noErr);
  EXPECT_EQ(TbHandleSize(list), size - 3);
  EXPECT_EQ(Items(list, 3), (std::vector<std::string>{"one", "", "LAST"}));

  // The text may be an item of the same list: the block may move while it grows.
  Str255 first;
  GetPStringListItem(list, first, 0);
  // The 16-bit count fills the first two bytes, so this points at the length byte of item 0. It is
  // a raw pointer into the block and must not be used again once the call has resized it.
  const uint8_t* inside = static_cast<const uint8_t*>(TbHandleDeref(list)) + 2;
  EXPECT_EQ(SetPStringListItem(list, 1, inside), noErr);
  EXPECT_EQ(Items(list, 3), (std::vector<std::string>{"one", "one", "LAST"}));
  TbHandleDispose(list);
}

TEST(StringLists, SetRefusesBadIndexAndFailedGrowthUnchanged) {
  Handle list = StringListOf({"a", "b"});
  // The whole block is copied, count included, so that a partial change anywhere in it would show,
  // not just one in the item addressed.
  std::vector<uint8_t> before(static_cast<uint8_t*>(TbHandleDeref(list)),
                              static_cast<uint8_t*>(TbHandleDeref(list)) + TbHandleSize(list));
  EXPECT_EQ(SetPStringListItem(list, 2, P("c").data()), kErrParam);
  EXPECT_EQ(SetPStringListItem(list, -1, P("c").data()), kErrParam);
  EXPECT_EQ(SetPStringListItem(0, 0, P("c").data()), kErrParam);

  TbMemorySetLimit(1000);  // below the free-memory floor
  EXPECT_EQ(SetPStringListItem(list, 0, P("longer").data()), kErrMemFull);
  // The limit is not tied to this list, so it is lifted straight after the call; otherwise later
  // allocations would fail as well.
  TbMemorySetLimit(kNoMemoryLimit);
  std::vector<uint8_t> after(static_cast<uint8_t*>(TbHandleDeref(list)),
                             static_cast<uint8_t*>(TbHandleDeref(list)) + TbHandleSize(list));
  EXPECT_EQ(after, before);
  TbHandleDispose(list);
}

TEST(StringLists, DamagedListsAreNeverReadPastTheirBlock) {
  // The count claims five items; two are there.
  Handle shortList = StringListOf({"ab", "cd"}, 3);
  EXPECT_EQ(Items(shortList, 5), (std::vector<std::string>{"ab", "cd", "", "", ""}));
  // Index 3 is below the claimed count of 5, so a check against the count alone would let it
  // through. Walking the items is what finds that there is nothing to replace.
  EXPECT_EQ(SetPStringListItem(shortList, 3, P("x").data()), kErrParam);

  // The last item's length runs past the end of the block.
  std::vector<uint8_t> bytes = {2, 0, 1, 'a', 200, 'b', 'c'};
  Handle cut = 0;
  ASSERT_EQ(TbHandleFromBytes(bytes.data(), &cut, int32_t(bytes.size())), noErr);
  // The length byte 200 has only two bytes after it. The damaged item reads as empty and is not
  // cut to "bc", while the item before it stays readable.
  EXPECT_EQ(Items(cut, 2), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SetPStringListItem(cut, 1, P("x").data()), kErrParam);

  // A block too small for its count.
  uint8_t one = 1;
  Handle tiny = 0;
  // The count alone needs two bytes, and this block has one.
  ASSERT_EQ(TbHandleFromBytes(&one, &tiny, 1), noErr);
  EXPECT_EQ(Items(tiny, 1), std::vector<std::string>{""});

  // The strings start at 0, 2 and 5, and the last claims 9 characters where one is left. Skipping
  // two ends at 5; skipping three would run past the end and gives null. So does skipping two when
  // the end is set at 4, inside "bc". A skip of zero or less stays at the start.
  const uint8_t packed[] = {1, 'a', 2, 'b', 'c', 9, 'd'};
  EXPECT_EQ(SkipPascalStrings(packed, 0, packed + 7), packed);
  EXPECT_EQ(SkipPascalStrings(packed, -2, packed + 7), packed);
  EXPECT_EQ(SkipPascalStrings(packed, 2, packed + 7), packed + 5);
  EXPECT_EQ(SkipPascalStrings(packed, 3, packed + 7), nullptr);
  EXPECT_EQ(SkipPascalStrings(packed, 2, packed + 4), nullptr);
  TbHandleDispose(shortList);
  TbHandleDispose(cut);
  TbHandleDispose(tiny);
}

// ---------------------------------------------------------------------------
// Sorting.

struct IntSort {
  // The sort sees this struct only as an opaque pointer and hands it back to the callbacks, which
  // index the values and count their calls. Both use at(), so an index outside the vector throws
  // instead of reading stray memory.
  std::vector<int> values;
  int compares = 0;
  int swaps = 0;
};

int32_t CompareInts(void* array, int32_t i, int32_t j, uintptr_t) {
  auto* sort = static_cast<IntSort*>(array);
  ++sort->compares;
  // Subtracting two truth values gives -1, 0 or 1 without the overflow that a plain difference of
  // two ints could have.
  return (sort->values.at(i) > sort->values.at(j)) - (sort->values.at(i) < sort->values.at(j));
}

void SwapInts(void* array, int32_t i, int32_t j, uintptr_t) {
  auto* sort = static_cast<IntSort*>(array);
  ++sort->swaps;
  std::swap(sort->values.at(i), sort->values.at(j));
}

TEST(QuickSortRange, SortsTheRangeOnly) {
  // The seed is fixed and the standard defines this generator's output, so the large input is the
  // same on every run.
  std::mt19937 generator(7);
  std::vector<std::vector<int>> inputs = {
      {}, {1}, {2, 1}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {3, 3, 3, 3}, {2, 1, 2, 1, 2, 1, 0},
  };
  std::vector<int> big(2000);
  // 2000 values drawn from only 100 give long runs of equal keys.
  for (int& v : big) v = int(generator() % 100);
  inputs.push_back(big);
  // Sorted input is the classic bad case for a quicksort that takes its pivot from an end: the
  // partitions become lopsided and the recursion deep.
  std::vector<int> ascending(5000);
  for (int i = 0; i < 5000; ++i) ascending[i] = i;
  inputs.push_back(ascending);
  for (const auto& input : inputs) {
    IntSort sort{input};
    // The guards are the wrong way round for an ascending sort, the largest value first and the
    // smallest last, so a sort that strayed over either bound would move them.
    sort.values.insert(sort.values.begin(), 1000);  // outside the range
    sort.values.push_back(-1000);
    // Both bounds are inclusive. The guard in front shifts the input to 1..size, and an empty
    // input gives the range 1..0.
    QuickSortRange(&sort, 1, int32_t(input.size()), 0, CompareInts, SwapInts);
    std::vector<int> expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<int>(sort.values.begin() + 1, sort.values.end() - 1), expected);
    EXPECT_EQ(sort.values.front(), 1000);
    EXPECT_EQ(sort.values.back(), -1000);
  }
}

TEST(QuickSortRange, OneElementCallsNoCallback) {
  // The two values are out of order, so a sort that looked beyond the range 1..1 would have
  // something to compare and swap.
  IntSort sort{{4, 3}};
  QuickSortRange(&sort, 1, 1, 0, CompareInts, SwapInts);
  QuickSortRange(&sort, 1, 0, 0, CompareInts, SwapInts);
  EXPECT_EQ(sort.compares, 0);
  EXPECT_EQ(sort.swaps, 0);
}

TEST(QuickSortRange, SignedBytesBothWays) {
  int8_t bytes[] = {5, -1, 3, 127, -128, 0, 3};
  QuickSortRange(bytes, 0, 6, 0, CompareSignedBytes, SwapSignedBytes);
  EXPECT_EQ(std::vector<int8_t>(bytes, bytes + 7), (std::vector<int8_t>{-128, -1, 0, 3, 3, 5, 127}));
  // The fourth argument is passed on to the callbacks, and CompareSignedBytes takes it as the
  // direction: 0 ascends, 1 descends.
  QuickSortRange(bytes, 0, 6, 1, CompareSignedBytes, SwapSignedBytes);
  EXPECT_EQ(std::vector<int8_t>(bytes, bytes + 7), (std::vector<int8_t>{127, 5, 3, 3, 0, -1, -128}));
}

TEST(QuickSortRange, NameEntriesByNameWithoutCase) {
  // Names block: "pear" at 0, "Apple" at 5, "banana" at 11.
  std::vector<uint8_t> names;
  for (const char* name : {"pear", "Apple", "banana"}) {
    names.push_back(uint8_t(std::strlen(name)));
    names.insert(names.end(), name, name + std::strlen(name));
  }
  Handle block = 0;
  ASSERT_EQ(TbHandleFromBytes(names.data(), &block, int32_t(names.size())), noErr);
  // Entries: two leading bytes the sort ignores, then the native 16-bit offset.
  // The last entry's offset lies outside the block: it sorts as the empty name.
  const uint16_t offsets[] = {0, 5, 11, 4000};
  uint8_t entries[16];
  for (int i = 0; i < 4; ++i) {
    // The first byte tags each entry with its original index. Swaps must move all four bytes of an
    // entry for tag and offset to stay together, and the order is read back from the tags.
    entries[i * 4] = uint8_t(0xE0 + i);
    entries[i * 4 + 1] = 0;
    StoreField<uint16_t>(entries, size_t(i * 4 + 2), offsets[i]);
  }
  // The block's handle travels as the callbacks' context value, since the entries hold only
  // offsets into it.
  QuickSortRange(entries, 0, 3, uintptr_t(block), CompareNameEntries, SwapNameEntries);
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) order.push_back(entries[i * 4] - 0xE0);
  EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 0}));  // (empty), Apple, banana, pear
  TbHandleDispose(block);
}

TEST(BubbleSortBytes, SortsSignedBytesAscending) {
  const std::vector<std::vector<int8_t>> cases = {
      {5, -1, 3}, {}, {7}, {1, 2, 3}, {3, 2, 1}, {0, -128, 127, -1, 1, 0}, {2, 1, 1, 1},
  };
  // Each case is taken by value because the sort works in place on it.
  for (std::vector<int8_t> bytes : cases) {
    std::vector<int8_t> expected = bytes;
    std::sort(expected.begin(), expected.end());
    BubbleSortBytes(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(bytes, expected);
  }
}

// ---------------------------------------------------------------------------
// Records.

TEST(Records, HandleSizeIn128s) {
  EXPECT_EQ(HandleSizeIn128s(0), 0);
  Handle h = TbHandleNewZeroed(300);
  // 300 / 128 is 2 with 44 bytes left over, and the incomplete record is not counted.
  EXPECT_EQ(HandleSizeIn128s(h), 2);
  TbHandleDispose(h);
}

}  // namespace
