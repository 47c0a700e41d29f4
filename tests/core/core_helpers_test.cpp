// Core helpers: the free-memory floor, length-prefixed strings, rounding
// arithmetic, random ranges and the byte order of stored 'BMID' records.
#include "core/core_helpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/message_journal.h"
#include "core/random.h"
#include "core/standin_user_feedback.h"
#include "core/standin_app.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/backend/beep.h"
#include "platform/win/manager/cursor.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/journal_texts.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace {

// Compares raw bytes, which is enough here because the tests copy whole states or draw from equal
// ones.
bool SameState(const RandomState& a, const RandomState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---------------------------------------------------------------------------
// The free-memory floor, reached through the memory limit.

class MemoryFloor : public ::testing::Test {
 protected:
  void SetUp() override { TbMemorySetLimit(8000000); }
  // The limit is global to the platform layer, so it is lifted again after the blocks are freed;
  // otherwise later tests would run under it.
  void TearDown() override {
    for (Handle h : blocks_) TbHandleDispose(h);
    TbMemorySetLimit(kNoMemoryLimit);
  }
  Handle Keep(Handle h) {
    // Refused allocations come back as 0 and are not recorded, so a call can be wrapped in Keep
    // before its result is checked.
    if (h) blocks_.push_back(h);
    return h;
  }
  // Sets the limit so that exactly `free` bytes are free.
  void LeaveFree(int64_t free) {
    // The bytes in use are the limit minus what is free, so a limit of that sum plus `free` leaves
    // exactly `free`. This works only while the limit, not the machine's memory, decides what
    // GetFreeMemory returns.
    int64_t held = TbMemoryLimit() - GetFreeMemory();
    TbMemorySetLimit(held + free);
    ASSERT_EQ(GetFreeMemory(), free);
  }
  std::vector<Handle> blocks_;
};

TEST_F(MemoryFloor, NewHandleRefusesAtExactly32768BytesLeft) {
  int64_t free = GetFreeMemory();
  ASSERT_LE(free, 8000000);  // the limit governs, not the machine
  // More than 32768 bytes must remain after the allocation. This request would leave exactly 32768
  // and is refused; the one below asks for a byte less, leaves 32769 and succeeds.
  EXPECT_EQ(NewHandleChecked(int32_t(free - 32768)), 0u);
  EXPECT_EQ(gAllocStatus, kErrMemFull);

  Handle h = Keep(NewHandleChecked(int32_t(free - 32769)));
  ASSERT_NE(h, 0u);
  EXPECT_EQ(gAllocStatus, noErr);
  EXPECT_EQ(TbHandleSize(h), free - 32769);
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(h));
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[free - 32770], 0);  // zero-filled to its end
  // Free memory falls by exactly the requested size; nothing is charged for the handle or for
  // rounding.
  EXPECT_EQ(GetFreeMemory(), 32769);
}

TEST_F(MemoryFloor, GrowthRefusedAtTheFloorShrinkAlwaysAllowed) {
  Handle h = Keep(NewHandleChecked(100));
  ASSERT_NE(h, 0u);
  int64_t free = GetFreeMemory();
  // 77 is no result of these calls, so finding it again at the end proves that neither the refusal
  // nor the success wrote the status.
  gAllocStatus = 77;  // SetHandleSizeChecked leaves it alone
  // Only the growth counts against the floor: the block already holds 100 bytes, so growing by
  // free - 32768 would leave exactly 32768.
  EXPECT_EQ(SetHandleSizeChecked(h, int32_t(100 + free - 32768)), kErrMemFull);
  EXPECT_EQ(TbHandleSize(h), 100);
  EXPECT_EQ(SetHandleSizeChecked(h, int32_t(100 + free - 32769)), noErr);
  EXPECT_EQ(TbHandleSize(h), 100 + free - 32769);
  EXPECT_EQ(gAllocStatus, 77);

  // Gives most of the memory back first, so that the block is small when the limit is then drawn
  // in around it.
  ASSERT_EQ(SetHandleSizeChecked(h, 200), noErr);
  LeaveFree(1000);  // far below the floor
  EXPECT_EQ(SetHandleSizeChecked(h, 150), noErr);
  EXPECT_EQ(TbHandleSize(h), 150);
  EXPECT_EQ(SetHandleSizeChecked(h, 150), noErr);  // same size goes to the platform too
  // With 1050 bytes free even one more byte is refused, and the refusal leaves the block at its
  // old size.
  EXPECT_EQ(SetHandleSizeChecked(h, 151), kErrMemFull);
  EXPECT_EQ(TbHandleSize(h), 150);
  EXPECT_EQ(NewHandleChecked(1), 0u);
  EXPECT_EQ(gAllocStatus, kErrMemFull);
}

TEST_F(MemoryFloor, CloneRefusedAtTheFloorWithANullCopy) {
  Handle h = Keep(NewHandleChecked(5000));
  ASSERT_NE(h, 0u);
  // Marks the last byte, so the copy made below is shown to reach the end of the block.
  static_cast<uint8_t*>(TbHandleDeref(h))[4999] = 0x5A;

  // A clone needs the block's size once more, so 5000 + 32768 free bytes would leave exactly the
  // floor, and the clone is refused.
  LeaveFree(5000 + 32768);
  // A value that is not 0, so the check shows that the refusal itself writes a null handle to the
  // output.
  Handle copy = 12345;
  EXPECT_EQ(CloneHandleChecked(h, &copy), kErrMemFull);
  EXPECT_EQ(copy, 0u);

  LeaveFree(5000 + 32769);
  EXPECT_EQ(CloneHandleChecked(h, &copy), noErr);
  Keep(copy);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(TbHandleSize(copy), 5000);
  EXPECT_EQ(static_cast<uint8_t*>(TbHandleDeref(copy))[4999], 0x5A);
}

TEST(Memory, DisposeHandleAndClear) {
  Handle none = 0;
  EXPECT_EQ(DisposeHandleAndClear(&none), noErr);
  Handle h = NewHandleChecked(16);
  ASSERT_NE(h, 0u);
  // DisposeHandleAndClear zeroes only the variable it is given. This second copy still holds the
  // old value and shows that the block is really gone.
  Handle kept = h;
  EXPECT_EQ(DisposeHandleAndClear(&h), noErr);
  EXPECT_EQ(h, 0u);
  EXPECT_FALSE(TbHandleIsValid(kept));
}

TEST(Memory, ReportMemoryErrorTakesThePlatformStatusAndReportsIt) {
  ClearKeptFeedback();
  TbMemorySetLimit(1000);
  // Goes past the checked helpers straight to the platform, so gAllocStatus does not learn of this
  // failure.
  EXPECT_EQ(TbHandleNew(1000000), 0u);  // the platform itself refuses
  TbMemorySetLimit(kNoMemoryLimit);
  // Set to noErr on purpose: the kErrMemFull seen after the report can then only come from the
  // platform's own status.
  gAllocStatus = noErr;
  gMemoryErrorPending = 0;
  EXPECT_EQ(ReportMemoryError(), 0u);
  EXPECT_EQ(gAllocStatus, kErrMemFull);
  EXPECT_EQ(gMemoryErrorPending, 1);
  EXPECT_EQ(LastKeptReport().count, 1u);
  EXPECT_EQ(LastKeptReport().status, kErrMemFull);
  EXPECT_EQ(LastKeptReport().kind, ReportKind::kOutOfMemory);
}

// ---------------------------------------------------------------------------
// Strings.

TEST(PascalStrings, CStringToPascalDropsTextsThatDoNotFit) {
  // 255 is the longest text a single length byte can describe. Longer texts give an empty string
  // and are not cut, and so does a null pointer.
  std::string fits(255, 'x');
  EXPECT_EQ(Text(CStringToPascal(fits.c_str())), fits);
  EXPECT_EQ(CStringToPascal(std::string(256, 'y').c_str())[0], 0);
  EXPECT_EQ(CStringToPascal(std::string(5000, 'y').c_str())[0], 0);
  EXPECT_EQ(CStringToPascal(nullptr)[0], 0);
  // The result is the shared global buffer, so the next call overwrites it; a caller that needs
  // the text longer must copy it.
  EXPECT_EQ(CStringToPascal("abc"), gCStringBuffer);
  EXPECT_EQ(Text(gCStringBuffer), "abc");
}

TEST(PascalStrings, CopiesAndComparisons) {
  std::vector<uint8_t> source = P("abcdef");
  // The maximum counts characters without the length byte. Zero and negative maximums give an
  // empty string, and one above the text's length copies just the text.
  const struct {
    int16_t maximum;
    const char* expected;
  } cases[] = {{3, "abc"}, {6, "abcdef"}, {200, "abcdef"}, {0, ""}, {-4, ""}};
  for (const auto& c : cases) {
    Str255 out;
    CopyPascalStringMax(source.data(), out, c.maximum);
    EXPECT_EQ(Text(out), c.expected) << c.maximum;
  }

  // Overlapping copies move the bytes as a whole.
  std::vector<uint8_t> buffer(300, 0);
  // Source bytes 0..5 and target bytes 2..7 overlap. A plain forward copy would overwrite byte 2
  // with the length before reading it.
  std::vector<uint8_t> hello = P("hello");
  std::memcpy(buffer.data(), hello.data(), 6);
  CopyPascalString(buffer.data(), buffer.data() + 2);
  EXPECT_EQ(Text(buffer.data() + 2), "hello");

  // The comparison is exact: case counts, and so does length, so "ab" does not equal its extension
  // "abc".
  EXPECT_EQ(PStringEqual(P("abc").data(), P("abc").data()), 1);
  EXPECT_EQ(PStringEqual(P("abc").data(), P("ABC").data()), 0);
  EXPECT_EQ(PStringEqual(P("ab").data(), P("abc").data()), 0);
  EXPECT_EQ(PStringEqual(P("").data(), P("").data()), 1);
}

TEST(PascalStrings, FindSubstringNoCase) {
  const char* text = "Hello World";
  // The result points into the searched text itself, not to a copy, so its offset from the start
  // is the position of the match.
  EXPECT_EQ(FindSubstringNoCase(text, "WORLD"), text + 6);
  EXPECT_EQ(FindSubstringNoCase(text, "lo w"), text + 3);
  // An empty pattern matches at the start, even when the text is empty too.
  EXPECT_EQ(FindSubstringNoCase(text, ""), text);
  EXPECT_EQ(FindSubstringNoCase(text, "Worlds"), nullptr);
  EXPECT_EQ(FindSubstringNoCase("", "a"), nullptr);
  const char* empty = "";
  EXPECT_EQ(FindSubstringNoCase(empty, ""), empty);
}

// ---------------------------------------------------------------------------
// Until the shell wires the user feedback, the engine's reports and
// questions open no window: a question answers as an alert that could not
// be shown, and a report or error shows nothing but is kept.

TEST(UserFeedbackStandIns, ShowNothing) {
  int32_t dialogsAsked = 0;
  CountDialogsMade(&dialogsAsked);
  MessageJournalClear();
  ClearKeptFeedback();
  gUserFeedback.SetAskParams(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(AskUser(3001), kAlertNotShown);
  EXPECT_EQ(LastKeptQuestion().alertId, 3001);
  const FileSpec spec = SpecOfPath("/nowhere/song.bysq");
  // Each code is reported twice, once alone and once with a file, so four codes give the count of
  // 8 checked after the loop.
  for (OSErr code : {OSErr(11), OSErr(kErrFileNotFound), OSErr(kErrMemFull), OSErr(kErrPathTooLong)}) {
    SCOPED_TRACE(code);
    ReportError(code);
    EXPECT_EQ(LastKeptReport().status, code);
    ReportFileError(&spec, code);
    EXPECT_EQ(LastKeptReport().status, code);
  }
  EXPECT_EQ(LastKeptReport().count, 8u);
  EXPECT_EQ(dialogsAsked, 0);
  EXPECT_TRUE(JournalTexts().empty());
  StopAnsweringDialogs();
}

// ---------------------------------------------------------------------------
// Arithmetic.

TEST(Arithmetic, DivRounded) {
  // The divisor comes first. Halves round away from zero: 6 / 4 = 1.5 gives 2 and -6 / 4 gives -2,
  // while 5 / 4 = 1.25 gives 1. A divisor of 0 returns the number unchanged, and INT32_MIN by -1
  // stays INT32_MIN, as its negation does not fit.
  const struct {
    int32_t d, n, expected;
  } cases[] = {
      {4, 6, 2},   {4, -6, -2}, {4, 5, 1},   {4, 7, 2},  {4, -7, -2}, {2, 1, 1},   {2, -1, -1},
      {3, 4, 1},   {3, 5, 2},   {-4, 6, -2}, {-3, 4, -1}, {-4, -6, 2}, {1, 7, 7},  {0, 7, 7},
      {2, INT32_MAX, 1073741824}, {1, INT32_MIN, INT32_MIN}, {-1, INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(DivRounded(c.d, c.n), c.expected) << c.d << " " << c.n;
}

TEST(Arithmetic, DivModRounded) {
  // The remainder is the one left after half the divisor has been added away from zero: 4 by 3 is
  // taken as 5 by 3, giving 1 and 2, and 0 by 5 as 2 by 5, giving 0 and 2. A negative dividend
  // gives a negative remainder, and a divisor of 0 returns the dividend with remainder 0.
  const struct {
    int32_t a, b, quotient, remainder;
  } cases[] = {
      {7, 2, 4, 0},   {-7, 2, -4, 0}, {7, -2, -4, 0}, {-7, -2, 4, 0}, {5, 3, 2, 0},
      {4, 3, 1, 2},   {-4, 3, -1, -2}, {4, -3, -1, 2}, {-4, -3, 1, -2}, {0, 5, 0, 2},
      {7, 0, 7, 0},   {INT32_MAX, 2, 1073741824, 0},
  };
  for (const auto& c : cases) {
    // 99 matches no expected remainder, so a call that left the output unwritten would fail, also
    // for the divisor 0.
    int32_t remainder = 99;
    EXPECT_EQ(DivModRounded(c.a, c.b, &remainder), c.quotient) << c.a << " " << c.b;
    EXPECT_EQ(remainder, c.remainder) << c.a << " " << c.b;
  }
  EXPECT_EQ(DivModRounded(9, 4, nullptr), 2);
}

TEST(Arithmetic, MulDivRounded) {
  // The product needs 64 bits: 100000 * 100000 does not fit in 32, yet divided by 1000 it gives
  // 10000000. With a divisor of 0 the low 32 bits of the product come back, so 65536 * 65536 gives
  // 0 and 65537 * 65537 gives 131073.
  const struct {
    int32_t a, b, c, expected;
  } cases[] = {
      {3, 4, 5, 2},        {3, 5, 2, 8},          {-3, 5, 2, -8},  {3, 5, -2, -8},
      {-3, 5, -2, 8},      {100000, 100000, 1000, 10000000},      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {65536, 65536, 0, 0}, {65537, 65537, 0, 131073},  {-1, 5, 0, -5},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDivRounded(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

TEST(Arithmetic, SetBitInByte) {
  uint8_t byte = 0;
  EXPECT_EQ(SetBitInByte(&byte, 3, 1), 0x08);
  // Any value other than 0 sets the bit, here 5. The new byte is both stored and returned, and bit
  // 3 from the call before is still there.
  EXPECT_EQ(SetBitInByte(&byte, 7, 5), 0x88);
  EXPECT_EQ(SetBitInByte(&byte, 3, 0), 0x80);
  EXPECT_EQ(byte, 0x80);
}

// ---------------------------------------------------------------------------
// Random ranges.

TEST(RandomRanges, NoSampleWhereThereIsNoChoice) {
  SeedRandomFromFileTime(4242.0);
  // The state is kept so that the same sequence can be replayed below and compared draw for draw.
  RandomState before = gRandomState;
  EXPECT_EQ(RandomBelow(0), 0);
  EXPECT_EQ(RandomBelow(1), 0);
  EXPECT_EQ(RandomSigned(0), 0);
  EXPECT_EQ(RandomBetween(5, 5), 5);
  EXPECT_TRUE(SameState(gRandomState, before));
  // One ranged draw and one plain draw must leave the generator where two plain draws from the
  // same state leave it.
  RandomBelow(2);
  MwcRandom();
  RandomState twoDraws = gRandomState;
  gRandomState = before;
  MwcRandom();
  MwcRandom();
  EXPECT_TRUE(SameState(gRandomState, twoDraws));  // exactly one sample per ranged draw
}

TEST(RandomRanges, SamplesAreSignExtendedSixteenBitValues) {
  // A state whose next sample is its carry: c 0xFFFF draws 0xFFFF, that is -1.
  const struct {
    // Only the low 16 bits of a sample count, as a signed number: 0x12345 is used as 0x2345 =
    // 9029, which gives 29 below 1000. RandomBelow takes the remainder of the sign-extended value
    // as unsigned, RandomSigned as signed, so their results differ for 0xFFFF.
    uint32_t sample;
    uint16_t below;
    int32_t expectedBelow;
    int16_t symmetric;
    int32_t expectedSigned;
  } cases[] = {
      {0xFFFF, 7, 3, 7, -1},     // 0xFFFFFFFF mod 7 is 3
      {0xFFF0, 7, 2, 7, -2},     // -16: 0xFFFFFFF0 mod 7 is 2
      {20, 7, 6, 7, 6},          {20, 7, 6, -7, 6},
      {0x12345, 1000, 0x2345 % 1000, 1000, 0x2345 % 1000},
  };
  for (const auto& c : cases) {
    gRandomState = {0, 0, 0, 0, c.sample};
    EXPECT_EQ(RandomBelow(c.below), c.expectedBelow) << c.sample;
    // Drawing advances the state, so it is set again to give both functions the same sample.
    gRandomState = {0, 0, 0, 0, c.sample};
    EXPECT_EQ(RandomSigned(c.symmetric), c.expectedSigned) << c.sample;
  }
  gRandomState = {0, 0, 0, 0, 0xFFFF};
  // The bounds are swapped to 3..9, a span of 7 values. The sample -1 gives 0xFFFFFFFF mod 7 = 3,
  // added to the lower bound.
  EXPECT_EQ(RandomBetween(9, 3), 3 + 3);
}

TEST(RandomRanges, BetweenStaysInTheClosedRangeInEitherOrder) {
  SeedRandomFromFileTime(31337.0);
  bool seenLow = false, seenHigh = false;
  for (int i = 0; i < 500; ++i) {
    int32_t v = RandomBetween(9, 3);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 9);
    seenLow |= v == 3;
    seenHigh |= v == 9;
    int32_t w = RandomBetween(-2, 2);
    ASSERT_GE(w, -2);
    ASSERT_LE(w, 2);
    // The sign of the argument does not matter and the bound itself is excluded, so -5 allows -4
    // to 4.
    int32_t s = RandomSigned(-5);
    ASSERT_GE(s, -4);
    ASSERT_LE(s, 4);
  }
  EXPECT_TRUE(seenLow && seenHigh);
  // Extreme bounds do not overflow.
  int32_t wide = RandomBetween(INT32_MIN, INT32_MAX);
  EXPECT_GE(wide, INT32_MIN);
}

// ---------------------------------------------------------------------------
// Stored 'BMID' records.

TEST(StoredRecords, MidiSetupTooShortIsRefusedUnchanged) {
  // The last field converted for this kind is the four-byte float at 392, so a record needs 396
  // bytes; this one is a single byte short.
  std::vector<uint8_t> record(395);
  for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i * 7);
  std::vector<uint8_t> before = record;
  // The last argument is the direction: 0 converts a stored record to native order, 1 converts it
  // back. The length is checked before a byte is changed.
  EXPECT_EQ(SwapStoredRecordByKind(128, record.data(), 395, 0), kErrStoredRecordShort);
  EXPECT_EQ(record, before);
}

TEST(StoredRecords, MidiSetupFieldsAndBitFields) {
  std::vector<uint8_t> record(400);
  // Varied bytes rather than zeros, so a swap at a wrong offset shows up.
  for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i * 7 + 1);
  WriteBE16(&record[22], 0x1234);
  WriteBE16(&record[390], 0xABCD);
  WriteBE32(&record[50], 0x01020304);
  WriteBE32(&record[120], 0xCAFEBABE);
  float gain = 0.75f;
  uint32_t gainBits;
  std::memcpy(&gainBits, &gain, 4);
  WriteBE32(&record[392], gainBits);
  // These two bytes hold bit fields, whose bit order is mirrored within each byte: 0x01 becomes
  // 0x80 and 0xC0 becomes 0x03. The bytes do not change places.
  record[82] = 0x01;
  record[83] = 0xC0;
  std::vector<uint8_t> stored = record;

  ASSERT_EQ(SwapStoredRecordByKind(128, record.data(), 400, 0), noErr);
  EXPECT_EQ(LoadField<uint16_t>(record.data(), 22), 0x1234);
  EXPECT_EQ(LoadField<uint16_t>(record.data(), 390), 0xABCD);
  EXPECT_EQ(LoadField<uint32_t>(record.data(), 50), 0x01020304u);
  EXPECT_EQ(LoadField<uint32_t>(record.data(), 120), 0xCAFEBABEu);
  EXPECT_EQ(LoadField<float>(record.data(), 392), 0.75f);
  EXPECT_EQ(record[82], 0x80);
  EXPECT_EQ(record[83], 0x03);
  // Bytes outside the listed fields stay as they are.
  for (size_t offset : {0, 21, 24, 46, 84, 88, 124, 379, 396, 399}) {
    EXPECT_EQ(record[offset], stored[offset]) << offset;
  }
  ASSERT_EQ(SwapStoredRecordByKind(128, record.data(), 400, 1), noErr);
  EXPECT_EQ(record, stored);
}

TEST(StoredRecords, RememberedFoldersConvertVolumeAndFolderOfWholeEntries) {
  // An entry has a two-byte volume, a four-byte folder and 256 bytes of name, 262 in all. The 10
  // bytes left over could hold a volume and a folder, but must not be converted.
  const int32_t size = 2 * 262 + 10;  // two specs and part of a third
  std::vector<uint8_t> record(size);
  for (int32_t i = 0; i < size; ++i) record[i] = uint8_t(i * 3);
  WriteBE16(&record[262], 0x0102);
  WriteBE32(&record[264], 0x03040506);
  const std::vector<uint8_t> stored = record;
  ASSERT_EQ(SwapStoredRecordByKind(161, record.data(), size, 0), noErr);
  EXPECT_EQ(LoadField<uint16_t>(record.data(), 262), 0x0102);
  EXPECT_EQ(LoadField<uint32_t>(record.data(), 264), 0x03040506u);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 6, record.begin() + 262),
            std::vector<uint8_t>(stored.begin() + 6, stored.begin() + 262));  // the names stay
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 524, record.end()),
            std::vector<uint8_t>(stored.begin() + 524, stored.end()));  // so does the partial entry
  ASSERT_EQ(SwapStoredRecordByKind(161, record.data(), size, 1), noErr);
  EXPECT_EQ(record, stored);
}

TEST(StoredRecords, EntryTableConvertsWholeEntriesOnly) {
  // The entries follow a head of 64 bytes, so they start at 64 and 160 and the partial one at 256.
  const int32_t size = 64 + 2 * 96 + 50;  // two entries and a partial third
  std::vector<uint8_t> record(size);
  for (int32_t i = 0; i < size; ++i) record[i] = uint8_t(i);
  for (int e = 0; e < 2; ++e) {
    uint8_t* entry = &record[64 + e * 96];
    WriteBE32(entry + 0, 0x11223344u + e);
    WriteBE32(entry + 20, 0x55667788u);
    WriteBE16(entry + 10, 0x0102);
    // The 64-bit value is stored with its high half first. Swapping each half by itself would
    // leave the halves exchanged, so all eight bytes have to be reversed together.
    WriteBE32(entry + 24, 0x01020304u);  // high half of the 64-bit value
    WriteBE32(entry + 28, 0x05060708u);  // low half
  }
  std::vector<uint8_t> stored = record;
  ASSERT_EQ(SwapStoredRecordByKind(136, record.data(), size, 0), noErr);
  for (int e = 0; e < 2; ++e) {
    const uint8_t* entry = &record[64 + e * 96];
    EXPECT_EQ(LoadField<uint32_t>(entry, 0), 0x11223344u + e);
    EXPECT_EQ(LoadField<uint32_t>(entry, 20), 0x55667788u);
    EXPECT_EQ(LoadField<uint16_t>(entry, 10), 0x0102);
    EXPECT_EQ(LoadField<uint64_t>(entry, 24), 0x0102030405060708ull);
    EXPECT_EQ(entry[16], stored[64 + e * 96 + 16]);  // not a listed field
  }
  EXPECT_TRUE(std::equal(record.begin(), record.begin() + 64, stored.begin()));
  EXPECT_TRUE(std::equal(record.begin() + 256, record.end(), stored.begin() + 256));

  // A size that is a multiple of 96 without room for its head converts only
  // the entries that lie inside the record.
  std::vector<uint8_t> odd(288, 0xAB);
  // After the head, 224 of the 288 bytes remain: two whole entries and 32 bytes. A count of 288 /
  // 96 = 3 would run to byte 352, past the end of the record.
  std::vector<uint8_t> oddBefore = odd;
  ASSERT_EQ(SwapStoredRecordByKind(136, odd.data(), 288, 0), noErr);
  EXPECT_TRUE(std::equal(odd.begin() + 256, odd.end(), oddBefore.begin() + 256));
  // A record shorter than the head has no entry to convert, which counts as success and not as a
  // short record.
  EXPECT_EQ(SwapStoredRecordByKind(136, odd.data(), 10, 0), noErr);
}

TEST(StoredRecords, FavouriteControllerCount) {
  uint8_t record[4] = {0, 5, 0, 0};  // big-endian 5 reads as 0x0500
  ASSERT_EQ(SwapStoredRecordByKind(500, record, 4, 0), noErr);
  EXPECT_EQ(LoadField<uint16_t>(record, 0), 5);
  // Reading swaps the count only when it does not already look native, so a record that has been
  // converted once can be read again unharmed.
  ASSERT_EQ(SwapStoredRecordByKind(500, record, 4, 0), noErr);  // 5 is already native
  EXPECT_EQ(LoadField<uint16_t>(record, 0), 5);
  ASSERT_EQ(SwapStoredRecordByKind(500, record, 4, 1), noErr);  // writing always converts
  EXPECT_EQ(ReadBE16(record), 5);
  uint8_t tiny[1] = {9};
  // The count takes two bytes, so a single byte is refused and left as it is.
  EXPECT_EQ(SwapStoredRecordByKind(500, tiny, 1, 1), kErrStoredRecordShort);
  EXPECT_EQ(tiny[0], 9);
  uint8_t other[4] = {1, 2, 3, 4};
  // Kind 129 has no conversion: the call succeeds and the bytes stay in their order.
  EXPECT_EQ(SwapStoredRecordByKind(129, other, 4, 0), noErr);
  EXPECT_EQ(other[0], 1);
  EXPECT_EQ(other[3], 4);
}

}  // namespace
