// The byte-order procedures of the program's resource types: which bytes each
// converts, that converting to file order undoes converting from it, and that
// a record of the wrong size is refused and left exactly as it was.
#include "app/resource_swappers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/status.h"
#include "tests/support/test_env.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The step of 37 is odd, so 256 neighbouring bytes are all different (11, 48, 85, 122 and so on).
// A pair swapped at the wrong offset therefore shows up in a comparison, which a zero-filled
// record would hide.
Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 37 + 11);
  return bytes;
}

// Holds one handle for the length of a scope and disposes it on leaving, including when an ASSERT
// returns early from the test. Keep one object per handle, since each destructor disposes the
// handle it holds.
class ResourceHandle {
 public:
  explicit ResourceHandle(const Bytes& bytes) {
    // EXPECT is needed here: the ASSERT macros return from the function on failure, which a
    // constructor does not allow.
    EXPECT_EQ(TbHandleFromBytes(bytes.data(), &handle_, int32_t(bytes.size())), noErr);
  }
  ~ResourceHandle() { TbHandleDispose(handle_); }
  Handle get() const { return handle_; }
  // Returns a copy of the current contents, so a result taken before a conversion stays as it was
  // while the swapper changes the handle's data in place.
  Bytes bytes() const {
    const auto* data = static_cast<const uint8_t*>(TbHandleDeref(handle_));
    return Bytes(data, data + TbHandleSize(handle_));
  }

 private:
  Handle handle_ = 0;
};

// Expected result of a conversion: the named fields reversed, every other
// byte as it was.
Bytes Converted(Bytes bytes, const std::vector<size_t>& fields16, const std::vector<size_t>& fields32,
                const std::vector<size_t>& bitReversed = {}) {
  // The record comes in by value, so the caller's original survives for the round-trip check. The
  // offset lists must not repeat or overlap, because reversing the same bytes twice puts them
  // back.
  for (size_t at : fields16) SwapField16(bytes.data(), at);
  for (size_t at : fields32) SwapField32(bytes.data(), at);
  for (size_t at : bitReversed) bytes[at] = ReverseBits(bytes[at]);
  return bytes;
}

// The range is half open: Run(0, 58, 2) gives 0, 2, up to 56, and 58 itself is left out. The step
// must not be zero or the loop would not end.
std::vector<size_t> Run(size_t from, size_t to, size_t step) {
  std::vector<size_t> offsets;
  for (size_t at = from; at < to; at += step) offsets.push_back(at);
  return offsets;
}

// One well-formed record and the bytes its swapper must change, as byte offsets from the start of
// the record. Any offset not listed is expected to stay as it was, so a swapper that converts too
// much fails as surely as one that converts too little.
struct LayoutCase {
  const char* name;
  ResourceSwapper swapper;
  int16_t resourceId;
  size_t size;
  std::vector<size_t> fields16;
  std::vector<size_t> fields32;
  std::vector<size_t> bitReversed;
};

std::vector<LayoutCase> LayoutCases() {
  // The words run up to 57, skip the flag bytes 58 and 59, and go on from 60 to 639. Byte 640 is
  // another flag byte and 641 stays untouched, so the last two words, at 642 and 644, are added by
  // hand.
  std::vector<size_t> scheme16 = Run(0, 58, 2);
  for (size_t at : Run(60, 640, 2)) scheme16.push_back(at);
  scheme16.push_back(642);
  scheme16.push_back(644);
  std::vector<size_t> longScheme16 = scheme16;
  // Only the 1808-byte form has these words, the last at 1806. In the 768-byte form everything
  // from 646 on stays as it is.
  for (size_t at : Run(744, 1808, 2)) longScheme16.push_back(at);
  // The partial tails check that only whole entries are converted. DIDS repeats its fields every
  // 16 bytes, so 40 bytes hold two entries and 8 spare bytes that must not change. In GRVE the
  // same three fields, at +4, +60 and +68, start from 404 in the two longer forms and from 218 in
  // the 362-byte one, where the word at 30 is not converted either.
  return {
      {"KSTL 768", SwapColorSchemeResource, 0, 768, scheme16, {}, {58, 59, 640}},
      {"KSTL 1808", SwapColorSchemeResource, 0, 1808, longScheme16, {}, {58, 59, 640}},
      {"aIsN", SwapFirstWordResource, 0, 9, {0}, {}, {}},
      {"BYBM with pixels", SwapBitmapResource, 0, 14 + 6, {4, 6, 8, 10, 12}, {}, {}},
      {"SERR string list", SwapErrorTableResource, -4000, 6, {0}, {}, {}},
      {"DSET", SwapDrumSetResource, 0, 140, {0}, {}, {}},
      {"KSG progression, partial tail", SwapProgressionResource, 0, 35, {}, {0, 12}, {}},
      {"DIDS, partial tail", SwapInstrumentTableResource, 0, 40, {0, 4, 16, 20}, {6, 22}, {}},
      {"ScPn", SwapScPnResource, 0, 38, Run(0, 36, 2), {}, {}},
      {"GRVE 788", SwapGrooveResource, 0, 788, {30, 404 + 68}, {404 + 4, 404 + 60}, {}},
      {"GRVE 548", SwapGrooveResource, 0, 548, {30, 404 + 68}, {404 + 4, 404 + 60}, {}},
      {"GRVE 362", SwapGrooveResource, 0, 362, {218 + 68}, {218 + 4, 218 + 60}, {}},
  };
}

TEST(ResourceSwappersTest, ConvertsExactlyTheLayoutFieldsAndBack) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    // Set before the swapper runs, because the id can decide the layout: SERR converts only its
    // first word under -4000, but a counted table under 128. It is a global, so a value left by an
    // earlier case would otherwise carry over.
    gLastResourceId = c.resourceId;
    Bytes original = Pattern(c.size);
    ResourceHandle h(original);
    ASSERT_EQ(c.swapper(h.get(), kSwapFromFile), noErr);
    EXPECT_EQ(h.bytes(), Converted(original, c.fields16, c.fields32, c.bitReversed));
    ASSERT_EQ(c.swapper(h.get(), kSwapToFile), noErr);
    EXPECT_EQ(h.bytes(), original);
  }
}

// Reversing bits turns 0x01 into 0x80 and 0x03 into 0xC0. Byte 641 matters most: swapping 640 and
// 641 as a word would also leave 0x01 at 640, but would put 0x80 at 641.
TEST(ResourceSwappersTest, ColorSchemeFlagBytesAreBitReversedOnly) {
  Bytes scheme(768, 0);
  scheme[58] = 0x01;
  scheme[59] = 0x03;
  scheme[640] = 0x80;
  scheme[641] = 0x01;
  scheme[743] = 0x01;
  ResourceHandle h(scheme);
  ASSERT_EQ(SwapColorSchemeResource(h.get(), kSwapFromFile), noErr);
  Bytes converted = h.bytes();
  EXPECT_EQ(converted[58], 0x80);
  EXPECT_EQ(converted[59], 0xC0);
  EXPECT_EQ(converted[640], 0x01);
  EXPECT_EQ(converted[641], 0x01);
  EXPECT_EQ(converted[743], 0x01);
}

// A groove's clocks per beat is a small number; writing the groove back must
// store it big-endian again, whatever its value.
TEST(ResourceSwappersTest, GrooveClocksPerBeatSurvivesARoundTrip) {
  Bytes groove(788, 0);
  // 384 is 0x0180, stored as the bytes 01 80. Read in the wrong order it would be 0x8001, or
  // 32769.
  WriteBE16(groove.data() + 30, 384);
  ResourceHandle h(groove);
  ASSERT_EQ(SwapGrooveResource(h.get(), kSwapFromFile), noErr);
  // The copy returned by bytes() lives until the end of this statement, so its data pointer must
  // not be kept any longer.
  EXPECT_EQ(LoadField<uint16_t>(h.bytes().data(), 30), 384);
  ASSERT_EQ(SwapGrooveResource(h.get(), kSwapToFile), noErr);
  EXPECT_EQ(h.bytes(), groove);
}

struct RefusalCase {
  const char* name;
  ResourceSwapper swapper;
  int16_t resourceId;
  size_t size;
  OSErr status;
};

// Most sizes sit just under a limit. A length between two valid forms is not treated alike
// everywhere: KSTL 1000 is a bad size, while GRVE 787, one short of 788, is too short even though
// a 548-byte form exists.
TEST(ResourceSwappersTest, WrongSizesAreRefusedUnchanged) {
  const RefusalCase cases[] = {
      {"KSTL 700", SwapColorSchemeResource, 0, 700, kErrRecordTooShort},
      {"KSTL 1000", SwapColorSchemeResource, 0, 1000, kErrRecordBadSize},
      {"KSTL 1809", SwapColorSchemeResource, 0, 1809, kErrRecordBadSize},
      {"DRUM 1", SwapFirstWordResource, 0, 1, kErrRecordTooShort},
      {"BYBM 13", SwapBitmapResource, 0, 13, kErrRecordTooShort},
      {"SERR 128 of 7", SwapErrorTableResource, 128, 7, kErrRecordTooShort},
      {"SERR list of 1", SwapErrorTableResource, 129, 1, kErrRecordTooShort},
      {"DSEt 133", SwapDrumSetResource, 0, 133, kErrRecordTooShort},
      {"KSG 17", SwapProgressionResource, 0, 17, kErrRecordTooShort},
      {"DIDs 15", SwapInstrumentTableResource, 0, 15, kErrRecordTooShort},
      {"styl 1", SwapTextStyleResource, 0, 1, kErrRecordTooShort},
      {"ScPn 35", SwapScPnResource, 0, 35, kErrRecordTooShort},
      {"RSFd 3", SwapRsfdResource, 0, 3, kErrRecordTooShort},
      {"GRVE 787", SwapGrooveResource, 0, 787, kErrRecordTooShort},
      {"FRNK 0", SwapGrooveResource, 0, 0, kErrRecordTooShort},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    gLastResourceId = c.resourceId;
    Bytes original = Pattern(c.size);
    ResourceHandle h(original);
    // Both directions use the same handle, so the second check also relies on the first refusal
    // having changed nothing.
    for (uint8_t direction : {kSwapFromFile, kSwapToFile}) {
      EXPECT_EQ(c.swapper(h.get(), direction), c.status);
      EXPECT_EQ(h.bytes(), original);
    }
  }
}

// The count is written over the first four bytes of the pattern, so size must be at least 4.
Bytes RsfdRecord(uint32_t count, size_t size) {
  Bytes record = Pattern(size);
  WriteBE32(record.data(), count);
  return record;
}

// The size must be exactly 36 bytes plus 4 for each counted entry: a count of 2 gives 44, with the
// entries at 36 and 40. The four bytes at 32 are not converted. One byte less is too short and one
// byte more is a bad size.
TEST(ResourceSwappersTest, RsfdSizeMustMatchItsCount) {
  Bytes original = RsfdRecord(2, 44);
  ResourceHandle h(original);
  ASSERT_EQ(SwapRsfdResource(h.get(), kSwapFromFile), noErr);
  EXPECT_EQ(h.bytes(), Converted(original, {}, {0, 4, 8, 12, 16, 20, 24, 28, 36, 40}));
  ASSERT_EQ(SwapRsfdResource(h.get(), kSwapToFile), noErr);
  EXPECT_EQ(h.bytes(), original);

  for (auto [size, status] : {std::pair<size_t, OSErr>{43, kErrRecordTooShort}, {45, kErrRecordBadSize}}) {
    Bytes wrong = RsfdRecord(2, size);
    ResourceHandle bad(wrong);
    EXPECT_EQ(SwapRsfdResource(bad.get(), kSwapFromFile), status);
    EXPECT_EQ(bad.bytes(), wrong);
  }
  // A count near 2^32 must not wrap into a small expected size.
  Bytes huge = RsfdRecord(0x40000000, 36);
  // 0x40000000 entries of 4 bytes come to 2^32, which is 0 in 32-bit arithmetic. The expected size
  // would then be 36, just what this record has, and the damaged count would be accepted.
  ResourceHandle big(huge);
  EXPECT_EQ(SwapRsfdResource(big.get(), kSwapFromFile), kErrRecordTooShort);
  EXPECT_EQ(big.bytes(), huge);
}

// Entries are 20 bytes long and start at offset 2, so the first record holds one entry and 3 spare
// bytes that stay unchanged.
TEST(ResourceSwappersTest, TextStyleCountBoundsTheEntries) {
  Bytes style = Pattern(2 + 20 + 3);
  WriteBE16(style.data(), 1);
  ResourceHandle h(style);
  ASSERT_EQ(SwapTextStyleResource(h.get(), kSwapFromFile), noErr);
  EXPECT_EQ(h.bytes(), Converted(style, {0, 6, 8, 10, 12, 14, 16, 18, 20}, {2}));
  ASSERT_EQ(SwapTextStyleResource(h.get(), kSwapToFile), noErr);
  EXPECT_EQ(h.bytes(), style);

  // Two entries need 42 bytes and only 41 are there. Unlike the other count checks, this one is no
  // error: the call succeeds, the count is set to zero and the entries are left unconverted.
  Bytes claiming = Pattern(2 + 20 * 2 - 1);
  WriteBE16(claiming.data(), 2);
  ResourceHandle bad(claiming);
  ASSERT_EQ(SwapTextStyleResource(bad.get(), kSwapFromFile), noErr);
  Bytes expected = claiming;
  expected[0] = expected[1] = 0;
  EXPECT_EQ(bad.bytes(), expected);
}

TEST(ResourceSwappersTest, ErrorTableConvertsItsCountedEntries) {
  gLastResourceId = 128;
  // Entries of two words each start at offset 4, so two of them fill bytes 4 to 11. Bytes 2 and 3
  // and the five text bytes must not change.
  Bytes table = Pattern(4 + 2 * 4 + 5);  // two entries, then texts
  WriteBE16(table.data(), 2);
  ResourceHandle h(table);
  ASSERT_EQ(SwapErrorTableResource(h.get(), kSwapFromFile), noErr);
  EXPECT_EQ(h.bytes(), Converted(table, {0, 4, 6, 8, 10}, {}));
  ASSERT_EQ(SwapErrorTableResource(h.get(), kSwapToFile), noErr);
  EXPECT_EQ(h.bytes(), table);

  // Four entries would need 4 + 16 = 20 bytes, but the table has 17. 0x8001 is negative as a
  // signed 16-bit number, so a signed comparison could take it for a small count.
  for (uint16_t count : {uint16_t(4), uint16_t(0x8001)}) {
    Bytes claiming = table;
    WriteBE16(claiming.data(), count);
    ResourceHandle bad(claiming);
    EXPECT_NE(SwapErrorTableResource(bad.get(), kSwapFromFile), noErr) << count;
    EXPECT_EQ(bad.bytes(), claiming);
  }
}

// Under id 128 the record needs 396 bytes, and one byte less is refused unchanged. Of the
// converted fields only the word at 22 is checked here.
TEST(ResourceSwappersTest, StoredRecordsConvertByTheRememberedId) {
  gLastResourceId = 128;
  Bytes setup = Pattern(396);
  ResourceHandle h(setup);
  ASSERT_EQ(SwapStoredRecordResource(h.get(), kSwapFromFile), noErr);
  EXPECT_EQ(LoadField<uint16_t>(h.bytes().data(), 22), ReadBE16(setup.data() + 22));

  Bytes shortSetup = Pattern(395);
  ResourceHandle bad(shortSetup);
  EXPECT_EQ(SwapStoredRecordResource(bad.get(), kSwapFromFile), kErrStoredRecordShort);
  EXPECT_EQ(bad.bytes(), shortSetup);
}

// Event lists as 'TRKD' holds them, big-endian.
void PutNote(Bytes* list, uint32_t time, uint16_t duration) {
  size_t at = list->size();
  list->resize(at + 14, 0);
  WriteBE32(list->data() + at, time);
  (*list)[at + 5] = 0x91;
  (*list)[at + 6] = 60;
  (*list)[at + 11] = 1;
  WriteBE16(list->data() + at + 12, duration);
}
// Eight bytes, of which only the time is wider than a byte, so it is the only field to convert.
void PutController(Bytes* list, uint32_t time) {
  size_t at = list->size();
  list->resize(at + 8, 0);
  WriteBE32(list->data() + at, time);
  (*list)[at + 5] = 0xB0;
  (*list)[at + 6] = 7;
  (*list)[at + 7] = 100;
}
// The data is padded to an even length and the record's size is stored twice, at +6 and again 8
// bytes before its end. For 5 data bytes that is 30 + 6 + 8 = 44, with the second copy at +36. A
// nonzero sizeField replaces only the copy at +6, which makes a damaged record while the bytes
// really present stay the same.
void PutSysex(Bytes* list, uint32_t time, uint32_t dataLength, uint32_t sizeField = 0) {
  uint32_t size = 30 + ((dataLength + 1) & ~1u) + 8;
  size_t at = list->size();
  list->resize(at + size, 0xEE);
  WriteBE32(list->data() + at, time);
  (*list)[at + 4] = 0;
  (*list)[at + 5] = 0x40;
  WriteBE32(list->data() + at + 6, sizeField != 0 ? sizeField : size);
  WriteBE32(list->data() + at + 10, dataLength);
  WriteBE32(list->data() + at + size - 8, size);
}
void PutSubsection(Bytes* list, uint32_t time) {
  size_t at = list->size();
  list->resize(at + 14, 0);
  WriteBE32(list->data() + at, time);
  (*list)[at + 5] = 0x50;
  WriteBE16(list->data() + at + 6, 8);
  WriteBE16(list->data() + at + 12, 384);
}
// The end record is 14 zero bytes. A zero kind byte alone does not end a list: the "unknown kind"
// case below has one with a time of 2 and must be refused.
void PutEnd(Bytes* list) { list->resize(list->size() + 14, 0); }

TEST(ResourceSwappersTest, TrackEventsConvertRecordByRecord) {
  Bytes list;
  PutNote(&list, 1, 96);                 // 0
  PutController(&list, 2);               // 14
  PutSysex(&list, 3, 5);                 // 22: 44 bytes, trailer at 22 + 36
  PutSubsection(&list, 4);               // 66
  PutEnd(&list);                         // 80
  list.resize(list.size() + 6, 0xAB);    // bytes after the end record
  ResourceHandle h(list);
  ASSERT_EQ(SwapTrackEventsResource(h.get(), kSwapFromFile), noErr);
  // The size inside the SysEx record leads to the record at 66, so it has to be read correctly in
  // both directions: big-endian coming from the file, already converted going back. The six bytes
  // after the end record stay untouched.
  EXPECT_EQ(h.bytes(), Converted(list, {12, 66 + 6, 66 + 12}, {0, 14, 22, 22 + 6, 22 + 10, 22 + 36, 66}));
  ASSERT_EQ(SwapTrackEventsResource(h.get(), kSwapToFile), noErr);
  EXPECT_EQ(h.bytes(), list);

  ResourceHandle empty(Bytes{});
  EXPECT_EQ(SwapTrackEventsResource(empty.get(), kSwapFromFile), noErr);

  // A list that stops exactly at a record boundary is accepted without an end record, and its last
  // record is still converted.
  Bytes unterminated;
  PutController(&unterminated, 5);
  ResourceHandle open(unterminated);
  EXPECT_EQ(SwapTrackEventsResource(open.get(), kSwapFromFile), noErr);
  EXPECT_EQ(open.bytes(), Converted(unterminated, {}, {0}));
}

// Each list starts with a valid note. A swapper that converted while still checking would already
// have changed that note when it met the damage, so the whole list has to be checked before any
// byte is written.
TEST(ResourceSwappersTest, DamagedTrackEventsAreRefusedUnchanged) {
  struct Case {
    const char* name;
    Bytes list;
    OSErr status;
  };
  std::vector<Case> cases;
  {
    Bytes list;
    PutNote(&list, 1, 10);
    PutSysex(&list, 2, 4, 0x7FFFFFF0);  // its size runs past the data
    cases.push_back({"SysEx past the end", list, kErrRecordTooShort});
  }
  {
    Bytes list;
    PutNote(&list, 1, 10);
    // 400 data bytes make a record of 438 bytes, but its size field says 40.
    PutSysex(&list, 2, 400, 40);  // too small for its data
    cases.push_back({"SysEx smaller than its data", list, kErrRecordBadSize});
  }
  {
    Bytes list;
    PutNote(&list, 1, 10);
    PutNote(&list, 2, 10);
    list[14 + 5] = 0x00;  // kind 0 has no size
    PutEnd(&list);
    cases.push_back({"unknown kind", list, kErrRecordBadSize});
  }
  {
    Bytes list;
    PutNote(&list, 1, 10);
    PutNote(&list, 2, 10);
    // Leaves 24 bytes: a whole note and 10 of the 14 bytes of the next.
    list.resize(list.size() - 4);  // the second note cut short
    cases.push_back({"cut record", list, kErrRecordTooShort});
  }
  {
    Bytes list;
    PutNote(&list, 1, 10);
    list.resize(list.size() + 2, 1);  // not even a time
    cases.push_back({"cut time", list, kErrRecordTooShort});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceHandle h(c.list);
    EXPECT_EQ(SwapTrackEventsResource(h.get(), kSwapFromFile), c.status);
    EXPECT_EQ(h.bytes(), c.list);
  }
}

// Works on a plain buffer and its length instead of a handle. The third byte shows that nothing
// beyond the first word is touched.
TEST(ResourceSwappersTest, FirstWordNeedsTwoBytes) {
  uint8_t one[1] = {0x12};
  EXPECT_EQ(SwapFirstWordChecked(one, 1), kErrStoredRecordShort);
  EXPECT_EQ(one[0], 0x12);
  uint8_t two[3] = {0x12, 0x34, 0x56};
  EXPECT_EQ(SwapFirstWordChecked(two, 3), noErr);
  EXPECT_EQ(two[0], 0x34);
  EXPECT_EQ(two[1], 0x12);
  EXPECT_EQ(two[2], 0x56);
}

TEST(ResourceSwappersTest, BadHandleGivesAStatus) {
  EXPECT_NE(SwapColorSchemeResource(0, kSwapFromFile), noErr);
  EXPECT_NE(SwapTrackEventsResource(0x7FFFFFFF, kSwapToFile), noErr);
}

// The getters must remember the id even when they find no resource and return a null handle. The
// id is signed, so -7 has to come back as -7.
TEST(ResourceSwappersTest, RegistersAndRemembersIds) {
  EXPECT_EQ(RegisterResourceSwappers(), noErr);
  EXPECT_EQ(GetResourceRememberId(FourCC("KSTL"), 31000), Handle(0));
  EXPECT_EQ(gLastResourceId, 31000);
  EXPECT_EQ(GetResourceInCurrentRememberId(FourCC("BYBM"), -7), Handle(0));
  EXPECT_EQ(gLastResourceId, -7);
}


// A save writes every changed 'BMID' record in one pass; each must be
// converted by its own id, not by whichever id was fetched last.
TEST(ResourceSwappersTest, StoredRecordsWrittenTogetherConvertByTheirOwnIds) {
  // Registration has to come before the file is written. It must also succeed when an earlier test
  // in the same process has already registered the swappers.
  ASSERT_EQ(RegisterResourceSwappers(), noErr);
  std::string path = MakeTestFolder("bmid-pair") + "/prefs";
  FileSpec spec{};
  ASSERT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
  TbResourceFileCreate(&spec, FourCC("KSle"), FourCC("pref"));
  ResFileRef file = TbResourceFileOpen(&spec, kResPermReadWrite);
  ASSERT_NE(file, -1);

  Bytes setup = Pattern(396);
  Bytes table = Pattern(64 + 96);
  Handle setupHandle = 0, tableHandle = 0;
  ASSERT_EQ(TbHandleFromBytes(setup.data(), &setupHandle, int32_t(setup.size())), noErr);
  ASSERT_EQ(TbHandleFromBytes(table.data(), &tableHandle, int32_t(table.size())), noErr);
  AddResourceRememberId(setupHandle, FourCC("BMID"), 128, reinterpret_cast<const uint8_t*>("\0"));
  AddResourceRememberId(tableHandle, FourCC("BMID"), 136, reinterpret_cast<const uint8_t*>("\0"));
  // Set after both records are added and before the close. If the write used this global, the
  // 396-byte record of id 128 would be converted as 136 and come back different.
  gLastResourceId = 136;  // the last id any getter saw
  TbResourceFileClose(file);

  file = TbResourceFileOpen(&spec, kResPermRead);
  ASSERT_NE(file, -1);
  // Reading by id converts each record under its own id, so the bytes match the pattern again only
  // if the write used that same id.
  Handle readSetup = GetResourceRememberId(FourCC("BMID"), 128);
  ASSERT_NE(readSetup, Handle(0));
  const auto* data = static_cast<const uint8_t*>(TbHandleDeref(readSetup));
  EXPECT_EQ(Bytes(data, data + TbHandleSize(readSetup)), setup);
  Handle readTable = GetResourceRememberId(FourCC("BMID"), 136);
  ASSERT_NE(readTable, Handle(0));
  data = static_cast<const uint8_t*>(TbHandleDeref(readTable));
  EXPECT_EQ(Bytes(data, data + TbHandleSize(readTable)), table);
  TbResourceFileClose(file);
}

}  // namespace
