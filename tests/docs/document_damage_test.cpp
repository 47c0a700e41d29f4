// Damaged, truncated and crafted documents: every version path of the
// format, and every bound a read keeps. A file that cannot be read shows its
// status once and leaves an empty untitled document; nothing reads outside a
// block (the tests run under AddressSanitizer).
#include <cstring>
#include <functional>

#include "core/memory_helpers.h"
#include "docs/document_read_bounds.h"
#include "model/audio_records.h"
#include "model/audiofiles_hooks.h"
#include "model/plugins_hooks.h"
#include "model/region_table.h"
#include "model/track_numbers.h"
#include "tests/docs/document_test_song.h"

namespace {

constexpr uint16_t kVersion = kDocumentWrittenVersion;
// The time the empty marker list carries in its closing record.
constexpr uint32_t kEndTime = 0x7FFFFFFF;
// These are parts of the texts shown. ExpectRefused searches for them inside the message, so
// wording around them may differ.
const char* const kTooNew = "This Data file is too new";
const char* const kTooOld = "This Data file is too old";
const char* const kEventsDamaged = "MIDI data events corrupted";

// A document put together byte by byte.
struct Crafted {
  std::vector<uint8_t> b;

  // Words and longs go in high byte first, the order of the file, whatever the machine's own order
  // is.
  void Byte(uint8_t v) { b.push_back(v); }
  void Word(uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  }
  void Long(uint32_t v) {
    for (int32_t shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
  }
  void Bytes(const std::vector<uint8_t>& bytes) { b.insert(b.end(), bytes.begin(), bytes.end()); }
  // A block is a 32-bit byte count and then its bytes, so an empty block still takes four bytes
  // that the reader has to pass.
  void Block(const std::vector<uint8_t>& bytes) {
    Long(uint32_t(bytes.size()));
    Bytes(bytes);
  }
  // The two Put calls overwrite bytes that are already there and never grow the buffer, so the
  // place must lie inside what has been written.
  void PutWord(size_t at, uint16_t v) { WriteBE16(b.data() + at, v); }
  void PutLong(size_t at, uint32_t v) { WriteBE32(b.data() + at, v); }

  // A header as a file of the version stores it (its pieces by version).
  void Header(uint16_t version, uint8_t flags = 0, uint16_t slots = 32, uint32_t resolution = 384) {
    // The header grew in steps. A 1600 file, for example, has 256 bytes and a 1617 file 352. The
    // assign replaces the whole buffer, so the header has to be written before anything else.
    const size_t size = version >= 1617 ? 352 : version >= 1552 ? 256 : version >= 833 ? 118 : 36;
    b.assign(size, 0);
    PutWord(0, slots);
    PutWord(2, version);
    PutLong(8, resolution);
    // Flags given for a header of 118 or 36 bytes are dropped, as byte 128 does not exist there.
    if (size > 128) b[128] = flags;
  }
  // Marks a header slot as filled. The word only announces a block, so the test must also append
  // that block, at the point in the file where the reader comes to it.
  void Slot(size_t offset) { PutLong(offset, 1); }

  // After the header blocks: the style table (from 1376), the slot array,
  // an empty outputs table.
  void Tail(uint16_t version, const std::vector<uint32_t>& sections, uint16_t slots = 32) {
    // The optional pieces depend on the version, and an extra or absent count would shift all that
    // follows. A nonzero slot entry announces a section record behind the tail; slots past the
    // given list are written as 0.
    if (version >= 1376) Block({});
    for (uint16_t i = 0; i < slots; ++i) Long(i < sections.size() ? sections[i] : 0);
    if (version >= kOldestReadableVersion) Block({});
  }

  // A current section record: tracks numbered in order whose event lists
  // are given (already in file order, written without a count).
  void Section(const std::vector<std::vector<uint8_t>>& events, uint16_t number = 1) {
    // The record is a 16-bit size, a header and one fixed record per track. The event lists then
    // follow in track order, and the size word does not include them.
    const size_t size = kSectionHeaderSize + events.size() * kTrackRecordSize;
    std::vector<uint8_t> block(size, 0);
    WriteBE16(block.data(), uint16_t(events.size()));
    WriteBE16(block.data() + 60, number);
    for (size_t i = 0; i < events.size(); ++i) {
      uint8_t* t = block.data() + kSectionHeaderSize + i * kTrackRecordSize;
      WriteBE16(t, kTrackRecordSize);
      t[3] = uint8_t(i);
      std::memset(t + 26, ' ', 32);
      // Each event list has no count of its own in the file, so this field is the only thing that
      // tells the reader where the list ends.
      WriteBE32(t + 22, uint32_t(events[i].size()));
    }
    Word(uint16_t(size));
    Bytes(block);
    for (const auto& e : events) Bytes(e);
    Lists();
  }
  // A section record in an older layout (header bytes, fixed track bytes,
  // reference bytes): a track per entry of `trackSizes` (its stored fixed
  // bytes), each with its events and `refs` references, each reference to a
  // flagged one-track subsection of the layout's own sizes.
  void StoredSection(int32_t headerSize, const std::vector<int32_t>& trackSizes, int32_t ownTrackSize, int32_t refSize,
                     int32_t refs, const std::vector<uint8_t>& events) {
    // Gives each track the same events and passes the work to the overload below.
    StoredSection(headerSize, trackSizes, ownTrackSize, refSize, refs,
                  std::vector<std::vector<uint8_t>>(trackSizes.size(), events));
  }
  void StoredSection(int32_t headerSize, const std::vector<int32_t>& trackSizes, int32_t ownTrackSize, int32_t refSize,
                     int32_t refs, const std::vector<std::vector<uint8_t>>& events) {
    std::vector<uint8_t> block(size_t(headerSize), 0);
    WriteBE16(block.data(), uint16_t(trackSizes.size()));
    for (size_t i = 0; i < trackSizes.size(); ++i) {
      // The stored record is the fixed part followed by its references, and the size word at its
      // start covers both. A 264-byte track with one 8-byte reference is stored as 272.
      std::vector<uint8_t> t(size_t(trackSizes[i] + refSize * refs), 0);
      WriteBE16(t.data(), uint16_t(t.size()));
      t[2] = uint8_t(refs);
      t[3] = uint8_t(i);
      std::memset(t.data() + 26, ' ', 32);
      // The first letter of the name tells the tracks apart after the read: A for the first, B for
      // the second.
      t[26] = uint8_t('A' + i);
      WriteBE32(t.data() + 22, uint32_t(events[i].size()));
      // Sets the low byte of the first big-endian word in each reference, so the word reads 1 and
      // announces a subsection record after the track's events.
      for (int32_t r = 0; r < refs; ++r) t[size_t(trackSizes[i] + refSize * r + 3)] = 1;
      block.insert(block.end(), t.begin(), t.end());
    }
    Word(uint16_t(block.size()));
    Bytes(block);
    for (size_t i = 0; i < trackSizes.size(); ++i) {
      // The order is track by track: its events, then its subsections, before the next track's
      // events. Writing all events first would put the reader in the wrong place when there is
      // more than one track.
      Bytes(events[i]);
      for (int32_t r = 0; r < refs; ++r) {
        // A subsection uses ownTrackSize even where the outer tracks are stored in another size.
        // It has one track without events and no lists of its own behind it.
        std::vector<uint8_t> sub(size_t(headerSize + ownTrackSize), 0);
        WriteBE16(sub.data(), 1);
        sub[17] = kSectionIsSubsection;
        WriteBE16(sub.data() + headerSize, uint16_t(ownTrackSize));
        Word(uint16_t(sub.size()));
        Bytes(sub);
      }
    }
    Lists();
  }
  // An empty conductor list and an empty marker list.
  void Lists() {
    Block({});
    std::vector<uint8_t> markers(kEmptyMarkerListSize, 0);
    // The list holds no markers, so its count at 0 stays zero and only the closing time at 4 is
    // filled in.
    WriteBE32(markers.data() + 4, kEndTime);
    Block(markers);
  }
};

// Event records in file order.
std::vector<uint8_t> NoteBE(int32_t time, uint8_t pitch, uint16_t duration = 96) {
  // A 14-byte note: time at 0, status at 5, pitch and velocity behind it, the long marker at 11
  // and the duration at 12. The time should be at least 1, since a record of time 0 ends a list.
  std::vector<uint8_t> e(14, 0);
  WriteBE32(e.data(), uint32_t(time));
  e[5] = 0x90;
  e[6] = pitch;
  e[7] = 100;
  e[11] = kEventLongMarker;
  WriteBE16(e.data() + 12, duration);
  return e;
}
// An 8-byte event with no long marker: a control change setting controller 7 to 90. It gives lists
// a record of another length, so a reader that stepped by 14 bytes would lose its place.
std::vector<uint8_t> ShortBE(int32_t time) {
  std::vector<uint8_t> e(8, 0);
  WriteBE32(e.data(), uint32_t(time));
  e[5] = 0xB0;
  e[6] = 7;
  e[7] = 90;
  return e;
}
// The end of a list is a record of the long size with time 0 and nothing set.
std::vector<uint8_t> EndRecord() { return std::vector<uint8_t>(14, 0); }
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class DocumentDamage : public DocumentSong {
 protected:
  std::string Path() { return folder_ + "/crafted.bysq"; }

  // Messages are cleared after the file is put in place and just before the read, so those found
  // afterwards come from this read alone.
  void Read(const std::vector<uint8_t>& bytes) {
    PutFile(Path(), bytes);
    ClearMessages();
    ReadFrom(Path());
  }

  // The status was shown once and the program holds an empty untitled song.
  void ExpectRefused(const std::string& message, const std::string& what) {
    // An empty message accepts any text, since find returns 0 for it; the count of one is still
    // required. If that count is wrong, ASSERT_EQ leaves only this helper and the calling test
    // goes on.
    const std::vector<std::string> shown = Messages();
    ASSERT_EQ(shown.size(), 1u) << what << ": " << (shown.empty() ? "" : shown[0] + " / " + shown.back());
    EXPECT_NE(shown[0].find(message), std::string::npos) << what << ": " << shown[0];
    ExpectEmptyUntitled(what);
  }
  // The empty song has 32 slots, of which only slot 0 is filled, by a section with one track and
  // no events. The cleared save name is what makes it untitled, and gDocumentReading must be back
  // at 0 even though the read broke off.
  void ExpectEmptyUntitled(const std::string& what) {
    EXPECT_EQ(gSaveSpec.name[0], 0) << what;
    ASSERT_NE(gSectionHandles, nullptr);
    EXPECT_EQ(SectionSlotCount(), 32) << what;
    EXPECT_NE(gSectionHandles[0], 0u) << what;
    for (int32_t i = 1; i < SectionSlotCount(); ++i) EXPECT_EQ(gSectionHandles[i], 0u) << what << " slot " << i;
    // The current section has to be chosen and locked again before gCurrentSection or TrackAt is
    // used, because the read replaced the sections.
    SelectSectionByIndex(0);
    RelockCurrentSection();
    EXPECT_EQ(gCurrentSection->trackCount, 1) << what;
    EXPECT_EQ(TrackAt(0)->eventList, 0u) << what;
    EXPECT_EQ(gDocHeader.versionWord, gProgramVersionWord);
    EXPECT_EQ(gDocumentReading, 0);
  }
  void ExpectLoaded(const std::string& what) {
    // A successful read is judged by its silence; each test then checks the contents it cares
    // about.
    EXPECT_TRUE(Messages().empty()) << what << ": " << (Messages().empty() ? "" : Messages()[0]);
  }

  void SetUp() override {
    // The base fixture is set up first.
    DocumentSong::SetUp();
    folder_ = MakeTestFolder("damage");
  }
  std::string folder_;
};

// --- Truncation ---------------------------------------------------------------------

TEST_F(DocumentDamage, TruncationAtEveryBlockBoundaryAndInsideEveryBlock) {
  BuildSong();
  const std::string whole = folder_ + "/whole.bysq";
  ASSERT_EQ(WriteTo(whole), noErr);
  const std::vector<uint8_t> file = FileBytes(whole);
  BlockWalker walker(file);
  walker.Walk();
  std::vector<size_t> cuts;
  // Each block is cut at its start, two bytes in and at its middle. The first cut leaves the block
  // out entirely, and the second falls within its leading bytes.
  for (auto [offset, length] : walker.blocks) {
    cuts.push_back(size_t(offset));
    cuts.push_back(size_t(offset + 2));
    cuts.push_back(size_t(offset + length / 2));
  }
  for (size_t cut : cuts) {
    // A cut at or past the end would leave the file whole, and then it would rightly load.
    if (cut >= file.size()) continue;
    Read(std::vector<uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(cut)));
    ExpectRefused(cut == 0 ? "Error" : "", "cut at " + std::to_string(cut));
  }
  // The whole file still reads.
  Read(file);
  ExpectLoaded("whole file");
}

// --- Version paths ----------------------------------------------------------------

TEST_F(DocumentDamage, VersionWords) {
  struct Case {
    uint16_t version;
    const char* message;  // null: reads
  };
  // The newest numbers meet at two borders: 0x751 reads and 0x752 does not, while 0x777 reads
  // although it lies above 0x752, and 0x778 is refused again.
  const Case cases[] = {
      {0x752, kTooNew},            // newer than the program
      {0x778, kTooNew},
      {0x777, nullptr},            // read as 0x737
      {0x751, nullptr},
      {783, kTooOld},              // header pieces are read, then the read stops
      {700, kTooOld},
  };
  for (const Case& c : cases) {
    Crafted f;
    f.Header(c.version);
    // No slot is filled, so a readable version loads as a song whose file holds no section at all.
    f.Tail(c.version, {});
    Read(f.b);
    const std::string what = "version " + std::to_string(c.version);
    if (c.message != nullptr) {
      ExpectRefused(c.message, what);
    } else {
      ExpectLoaded(what);
    }
  }
}

TEST_F(DocumentDamage, SlotOffsetsOfOlderVersionsAreConverted) {
  // A 1600 file: a 256-byte header whose presence words sit at the old
  // offsets (Note Pad at 4, opaque block A at 20).
  Crafted f;
  f.Header(1600);
  f.Slot(4);
  f.Slot(20);
  // The opaque block comes first in the file although its slot, at 20, stands behind the Note
  // Pad's at 4. The order of the blocks does not follow the order of the slots.
  f.Block(DocumentSong::Bytes("opaque"));
  f.Block(DocumentSong::Bytes("plain text"));
  f.Tail(1600, {});
  Read(f.b);
  ExpectLoaded("1600");
  // After the read the presence word no longer holds the file's 1: it is the handle of the block,
  // which is why its contents can be shown from it.
  EXPECT_EQ(HexOf(gDocHeader.opaqueSlotA.presence), Hex(reinterpret_cast<const uint8_t*>("opaque"), 6));
  ASSERT_NE(gNotePadText, 0u);
  // The text stays plain in memory after reading; the change to RTF happens when the document is
  // written.
  EXPECT_EQ(gNotePadIsRtf, 0);
  // Written again, the plain text is stored as RTF at the current slot.
  const std::string path = folder_ + "/again.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  ReadFrom(path);
  EXPECT_EQ(gNotePadIsRtf, 1);
  const std::string rtf(static_cast<const char*>(TbHandleDeref(gNotePadText)), size_t(TbHandleSize(gNotePadText)));
  // The whole text is compared, so the wrapping that the writer adds is fixed here too.
  EXPECT_EQ(rtf, "{\\rtf1\\ansi\\uc1 plain text}");
}

TEST_F(DocumentDamage, BothEarlyNotePadFormsAreRead) {
  struct Case {
    uint16_t version;
    uint8_t flags;
    uint8_t rtf;
  };
  // In 1617 the flag alone decides between plain text and RTF. From 1618 on the text counts as RTF
  // even with the flag clear, as the third case shows.
  for (const Case c : {Case{1617, 0, 0}, Case{1617, kDocFlagNotePadRtf, 1}, Case{1618, 0, 1}}) {
    Crafted f;
    f.Header(c.version, c.flags);
    f.Slot(256);
    f.Block(DocumentSong::Bytes("line\rnext"));
    f.Tail(c.version, {});
    Read(f.b);
    ExpectLoaded("note pad " + std::to_string(c.version));
    EXPECT_EQ(gNotePadIsRtf, c.rtf) << c.version << " flags " << int(c.flags);
  }
}

// A 1600 section: a 348-byte header, a 192-byte track with a 4-byte
// reference and its handle words at their old places, a loop record of
// 32-byte entries, and a flagged subsection of the same layout.
TEST_F(DocumentDamage, OldLayoutSectionReadsIntoTheCurrentLayout) {
  Crafted f;
  f.Header(1600);
  f.Tail(1600, {1});
  // 196 is the 192-byte track and its one 4-byte reference. The record is put together by hand
  // because it also carries a loop record, which StoredSection does not write.
  std::vector<uint8_t> block(348 + 196, 0);
  WriteBE16(block.data(), 1);
  WriteBE16(block.data() + 60, 3);
  uint8_t* t = block.data() + 348;
  WriteBE16(t, 196);
  t[2] = 1;
  std::memset(t + 26, ' ', 32);
  // The two 14-byte records that follow, one note and the end record, make 28 bytes.
  WriteBE32(t + 22, 28);
  StoreField<uint32_t>(t, 72, 1);   // a loop record follows
  StoreField<uint32_t>(t, 192, 1);  // the reference: a subsection record follows
  f.Word(uint16_t(block.size()));
  f.Bytes(block);
  f.Bytes(Join({NoteBE(1, 60), EndRecord()}));
  // A 12-byte header with the entry count at 8, then one old entry of 32 bytes. The values 385 and
  // 2 are the end and the count looked for after the read.
  std::vector<uint8_t> loop(12 + 32, 0);
  WriteBE32(loop.data() + 8, 1);
  WriteBE32(loop.data() + 12 + 4, 1);
  WriteBE32(loop.data() + 12 + 8, 385);
  WriteBE32(loop.data() + 12 + 16, 2);
  // The loop record goes between the track's events and its subsection. Swapping the two would
  // make the reader take one for the other.
  f.Block(loop);
  std::vector<uint8_t> sub(348 + 192, 0);
  WriteBE16(sub.data(), 1);
  sub[17] = kSectionIsSubsection;
  WriteBE16(sub.data() + 348, 192);
  f.Word(uint16_t(sub.size()));
  f.Bytes(sub);
  f.Lists();
  Read(f.b);
  ExpectLoaded("1600 section");
  SelectSectionByIndex(0);
  RelockCurrentSection();
  ASSERT_EQ(gCurrentSection->trackCount, 1);
  EXPECT_EQ(+gCurrentSection->sectionNumber, 3);
  Track* track = TrackAt(0);
  // The record grows to the current track size plus a current reference, instead of keeping its
  // stored 196 bytes.
  EXPECT_EQ(+track->recordSize, kTrackRecordSize + kSubsectionRefSize);
  ASSERT_NE(track->eventList, 0u);
  EXPECT_EQ(TbHandleSize(track->eventList), 28);
  const LoopRecordView loops = ViewLoopRecord(track->loopRecord);
  ASSERT_EQ(loops.count, 1);
  // The entry takes its current size as well, so the handle is compared with the current header
  // and entry sizes and not with the 44 bytes in the file.
  EXPECT_EQ(TbHandleSize(track->loopRecord), kLoopRecordHeaderSize + kLoopEntrySize);
  EXPECT_EQ(+loops.entries[0].end, 385);
  EXPECT_EQ(+loops.entries[0].count, 2);
  // The reference held a plain 1 in the file; after the read it holds the handle of the
  // subsection, itself converted to the current header and track sizes.
  const Handle subsection = TrackSubsectionRef(track, 0)->section;
  ASSERT_NE(subsection, 0u);
  EXPECT_EQ(TbHandleSize(subsection), kSectionHeaderSize + kTrackRecordSize);
  EXPECT_NE(static_cast<const Section*>(TbHandleDeref(subsection))->sectionFlags & kSectionIsSubsection, 0);
}

TEST_F(DocumentDamage, FewerThan32SlotsBecome32) {
  Crafted f;
  f.Header(kVersion, 0, 3);
  // The header names three slots but the array in the file is still 32 entries long. The section
  // sits in slot 2, the last of the three named.
  f.Tail(kVersion, {0, 0, 1}, 32);
  f.Section({Join({NoteBE(1, 60), EndRecord()})});
  Read(f.b);
  ExpectLoaded("three slots");
  EXPECT_EQ(SectionSlotCount(), 32);
  EXPECT_NE(gSectionHandles[2], 0u);
}

// --- Bounds -----------------------------------------------------------------------------

TEST_F(DocumentDamage, EventListEndAndSwapBounds) {
  struct Case {
    const char* what;
    std::vector<uint8_t> events;
    const char* message;  // null: reads
    int32_t size;         // the list read back
  };
  std::vector<uint8_t> zeroLength = Join({NoteBE(1, 60), ShortBE(5), EndRecord()});
  // 14 skips the note, and 5 is the kind byte of the short event behind it. Its time of 5 keeps it
  // from being taken for the end record, so a walk over the list could not move past it.
  zeroLength[14 + 5] = 0x00;  // kind 0 with a time: a record of length 0
  std::vector<uint8_t> sysexPast(30, 0);
  WriteBE32(sysexPast.data(), 1);
  sysexPast[5] = 0x40;
  // The record claims far more than the 30 bytes present, so the size must be checked before it is
  // used to step or to swap bytes.
  WriteBE32(sysexPast.data() + 6, 0x7FFFFFF0);  // its size runs past the block
  std::vector<uint8_t> sysexLength = Join({sysexPast, EndRecord()});
  // 44 is the whole list, 30 + 14, so the record's size passes its check and the message length
  // behind it is what has to be caught.
  WriteBE32(sysexLength.data() + 6, 44);
  WriteBE32(sysexLength.data() + 10, 0x7FFFFFFF);  // its message runs past the record
  // A list that lacks its end record is repaired by adding one: the single short event of 8 bytes
  // becomes 22, and a note with a short event, 22 bytes, becomes 36. Five bytes are less than the
  // shortest record and are refused.
  const Case cases[] = {
      {"five bytes", {0, 0, 0, 1, 0}, kEventsDamaged, 0},
      {"one short event, no end", ShortBE(3), nullptr, 8 + 14},
      {"ends with its end record", Join({NoteBE(1, 60), EndRecord()}), nullptr, 28},
      {"no end record", Join({NoteBE(1, 60), ShortBE(20)}), nullptr, 22 + 14},
      {"record of length 0", zeroLength, kEventsDamaged, 0},
      {"SysEx past the block", sysexPast, kEventsDamaged, 0},
      {"SysEx message past the record", sysexLength, kEventsDamaged, 0},
  };
  for (const Case& c : cases) {
    Crafted f;
    f.Header(kVersion);
    f.Tail(kVersion, {1});
    f.Section({c.events});
    Read(f.b);
    if (c.message != nullptr) {
      ExpectRefused(c.message, c.what);
      continue;
    }
    ExpectLoaded(c.what);
    SelectSectionByIndex(0);
    RelockCurrentSection();
    ASSERT_NE(TrackAt(0)->eventList, 0u) << c.what;
    EXPECT_EQ(TbHandleSize(TrackAt(0)->eventList), c.size) << c.what;
    // The track's byte count has to follow the list when an end record is added, or the two would
    // disagree.
    EXPECT_EQ(int32_t{TrackAt(0)->eventBytes}, c.size) << c.what;
  }
}

TEST_F(DocumentDamage, SectionAndTrackRecordBounds) {
  const std::vector<uint8_t> events = Join({NoteBE(1, 60), EndRecord()});
  struct Case {
    const char* what;
    std::function<void(Crafted&, size_t)> damage;  // given the section record's offset
    const char* message;
  };
  // From the start of a section record, the first track lies behind the 2-byte size word and the
  // section header.
  const size_t track = 2 + kSectionHeaderSize;
  // Each case changes one field of an otherwise good record. 392 is a track with one reference,
  // but none is stored; in the next case the reference is claimed while the size stays 384. Track
  // number 31 is the highest that reads.
  const Case cases[] = {
      {"track size not 384 + 8 x refs", [&](Crafted& f, size_t at) { f.PutWord(at + track, 392); }, "Error"},
      {"track claims a reference it has no room for", [&](Crafted& f, size_t at) { f.b[at + track + 2] = 1; },
       "Error"},
      {"track count above the records", [&](Crafted& f, size_t at) { f.PutWord(at + 2, 2); }, "Error"},
      {"track count below the records", [&](Crafted& f, size_t at) { f.PutWord(at + 2, 0); }, "Error"},
      // A number no program stores is damage, not a sign of a newer file.
      {"track number 32", [&](Crafted& f, size_t at) { f.b[at + track + 3] = 32; }, "Error"},
      {"track number 31", [&](Crafted& f, size_t at) { f.b[at + track + 3] = 31; }, nullptr},
      {"event bytes past the file",
       [&](Crafted& f, size_t at) { f.PutLong(at + track + 22, 0x7FFFFFF0); }, "Error"},
      {"event bytes negative", [&](Crafted& f, size_t at) { f.PutLong(at + track + 22, 0xFFFFFFF0); },
       kEventsDamaged},
  };
  for (const Case& c : cases) {
    Crafted f;
    f.Header(kVersion);
    f.Tail(kVersion, {1});
    // The place is taken before the section is appended, so the damage functions can find the
    // record in the finished bytes.
    const size_t at = f.b.size();
    f.Section({events});
    c.damage(f, at);
    Read(f.b);
    if (c.message != nullptr) {
      ExpectRefused(c.message, c.what);
    } else {
      ExpectLoaded(c.what);
    }
  }
}

TEST_F(DocumentDamage, SectionBelowTheMinimumOfItsVersion) {
  // At version 1700 a section needs its 404-byte header. With all bytes zero it names no tracks,
  // so 404 bytes read as a section without tracks and 403 are one too few.
  for (const int32_t size : {403, 404}) {
    Crafted f;
    f.Header(1700);
    f.Tail(1700, {1});
    f.Word(uint16_t(size));
    f.Bytes(std::vector<uint8_t>(size_t(size), 0));
    f.Lists();
    Read(f.b);
    const std::string what = "section of " + std::to_string(size) + " bytes";
    if (size == 403) {
      ExpectRefused("Error", what);
    } else {
      ExpectLoaded(what);
    }
  }
}

TEST_F(DocumentDamage, ListBounds) {
  struct Case {
    const char* what;
    std::function<void(Crafted&)> lists;
  };
  // The sizes are wrong in different ways: 15 bytes are no whole number of records, some counts
  // run far past the file, and five markers are claimed in a block that has room for none.
  const Case cases[] = {
      {"conductor size not whole records",
       [](Crafted& f) {
         f.Block(std::vector<uint8_t>(15, 0));
         f.Lists();
       }},
      {"conductor size past the file", [](Crafted& f) { f.Long(0x7FFFFFF8); }},
      {"conductor size past 32 bits of room", [](Crafted& f) { f.Long(0xFFFFFFFA); }},
      {"marker count above the block",
       [](Crafted& f) {
         f.Block({});
         std::vector<uint8_t> markers(kEmptyMarkerListSize, 0);
         WriteBE32(markers.data(), 5);
         WriteBE32(markers.data() + 4, 100);
         f.Block(markers);
       }},
      {"marker block past the file",
       [](Crafted& f) {
         f.Block({});
         f.Long(1000);
       }},
  };
  for (const Case& c : cases) {
    Crafted f;
    f.Header(kVersion);
    f.Tail(kVersion, {1});
    // A section without tracks puts the lists straight behind the header, so the damaged list is
    // the next thing read.
    std::vector<uint8_t> block(kSectionHeaderSize, 0);
    f.Word(kSectionHeaderSize);
    f.Bytes(block);
    c.lists(f);
    Read(f.b);
    // Any message will do here; what counts is that one error is shown and the empty song is left.
    ExpectRefused("", c.what);
  }
}

TEST_F(DocumentDamage, HeaderAndSlotBlockBounds) {
  struct Case {
    const char* what;
    std::function<void(Crafted&)> build;
    const char* message;  // null: reads
  };
  // Records are 34900 bytes each. Byte 18 of the first is the mask of records in use and the long
  // at 20 concerns the remote list, so the cases can set a mask or a remote value that the block
  // does not bear out.
  auto arpeggiators = [](uint8_t mask, int32_t records, uint16_t version, uint32_t remote) {
    std::vector<uint8_t> block(size_t(records) * 34900, 0);
    WriteBE16(block.data(), version);
    block[18] = mask;
    WriteBE32(block.data() + 20, remote);
    return block;
  };
  // Mask 3 has two bits set and needs two records where the block has one, while mask 0 is still
  // content with one. A 10-byte block ends before byte 18, so its length must be checked before
  // the mask is read.
  const Case cases[] = {
      {"resolution 0", [](Crafted& f) { f.Header(kVersion, 0, 32, 0); }, "Error"},
      {"arpeggiator mask names two records, block holds one",
       [&](Crafted& f) {
         f.Header(kVersion);
         f.Slot(344);
         f.Block(arpeggiators(3, 1, 12, 0));
       },
       "Error"},
      {"arpeggiator mask 0 counts as one record",
       [&](Crafted& f) {
         f.Header(kVersion);
         f.Slot(344);
         f.Block(arpeggiators(0, 1, 12, 0));
       },
       nullptr},
      {"arpeggiator remote list past the block",
       [&](Crafted& f) {
         f.Header(kVersion);
         f.Slot(344);
         f.Block(arpeggiators(1, 1, 12, 100));
       },
       "Error"},
      {"arpeggiator block shorter than its mask byte",
       [&](Crafted& f) {
         f.Header(kVersion);
         f.Slot(344);
         f.Block(std::vector<uint8_t>(10, 0));
       },
       "Error"},
      {"port table of partial records",
       [](Crafted& f) {
         f.Header(kVersion);
         f.Slot(280);
         f.Block(std::vector<uint8_t>(100, 0));
       },
       "Error"},
      {"port table of 129 records",
       [](Crafted& f) {
         f.Header(kVersion);
         f.Slot(280);
         f.Block(std::vector<uint8_t>(129 * 64, 0));
       },
       "Error"},
      {"block count past the file",
       [](Crafted& f) {
         f.Header(kVersion);
         f.Slot(272);
         f.Long(0xFFFFFFF0);
       },
       "Error"},
      {"soft-synth ports of partial records",
       [](Crafted& f) {
         f.Header(kVersion);
         f.Slot(320);
         f.Block({});  // the text styles come first
         f.Block(std::vector<uint8_t>(81, 0));
         for (int32_t i = 0; i < 32; ++i) f.Long(0);
         f.Block({});
       },
       "Error"},
      {"outputs table of partial records",
       [](Crafted& f) {
         f.Header(kVersion);
         f.Block({});
         for (int32_t i = 0; i < 32; ++i) f.Long(0);
         f.Block(std::vector<uint8_t>(300, 0));
       },
       "Error"},
  };
  for (const Case& c : cases) {
    Crafted f;
    c.build(f);
    const std::string what = c.what;
    // These two cases write their own slot array and outputs table, so a second tail must not
    // follow. They are picked out by words in their names: renaming a case means changing this
    // line too.
    if (what.find("outputs table") == std::string::npos && what.find("soft-synth") == std::string::npos) {
      f.Tail(kVersion, {});
    }
    Read(f.b);
    if (c.message != nullptr) {
      ExpectRefused(c.message, c.what);
    } else {
      ExpectLoaded(c.what);
    }
  }
}

TEST_F(DocumentDamage, ShortPortTableIsPaddedTo128) {
  Crafted f;
  f.Header(kVersion);
  f.Slot(280);
  // Three records of 64 bytes, each with a different hash at 42 and a one-letter name, so a record
  // put in the wrong place would show.
  std::vector<uint8_t> ports(3 * 64, 0);
  for (int32_t i = 0; i < 3; ++i) {
    WriteBE16(ports.data() + i * 64, uint16_t(0x100 + i));
    WriteBE32(ports.data() + i * 64 + 42, 0xA0000 + uint32_t(i));
    ports[size_t(i * 64 + 6)] = 1;
    ports[size_t(i * 64 + 7)] = uint8_t('a' + i);
  }
  f.Block(ports);
  f.Tail(kVersion, {});
  Read(f.b);
  ExpectLoaded("three ports");
  // The count is that of the padded table and not of the ports stored; the three from the file
  // stay at its front.
  EXPECT_EQ(gMidiPortCount, 128);
  EXPECT_EQ(TbHandleSize(gMidiPorts), 128 * 64);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(uint32_t{PortTableEntry(i)->hash}, 0xA0000u + uint32_t(i));
}

TEST_F(DocumentDamage, CarriedBlocksInOlderLayoutsTakeTheCurrentFraming) {
  // A 1610 file's soft-synth ports are 64-byte records; its audio links
  // 64-byte records with the alias word at 4.
  Crafted f;
  f.Header(1610);
  f.Slot(114);
  // Slot 114 announces the soft-synth ports and 110 the audio links. The ports come before the
  // slot array, and the links stand at the end, behind the outputs table.
  f.Slot(110);
  f.Block({});  // the text styles
  f.Block(std::vector<uint8_t>(2 * 64, 0x11));
  for (int32_t i = 0; i < 32; ++i) f.Long(0);
  f.Block({});  // the outputs table
  std::vector<uint8_t> links(64, 0);
  WriteBE32(links.data() + 4, 1);  // an alias follows
  // The alias is a block of its own behind all the link records; the word at 4 only says that
  // there is one.
  f.Block(links);
  f.Block(DocumentSong::Bytes("alias"));
  // The port table takes the block as the file holds it, with its version.
  static int32_t portBytes = 0, portVersion = 0;
  const auto kept = gPluginHost.ReadSynthPorts;
  // The hook is a plain function pointer, so the lambda can capture nothing and passes its results
  // out through the two statics. It takes over the block and has to dispose of it.
  gPluginHost.ReadSynthPorts = [](Handle block, int32_t version) {
    portBytes = TbHandleSize(block);
    portVersion = version;
    TbHandleDispose(block);
    return OSErr(noErr);
  };
  Read(f.b);
  // The hook is put back before the first check, since an ASSERT that fails would leave the test
  // and keep it installed.
  gPluginHost.ReadSynthPorts = kept;
  ExpectLoaded("1610 carried blocks");
  EXPECT_EQ(portBytes, 2 * 64);
  EXPECT_EQ(portVersion, 1610);
  // The block went to the plug-in side, so the header must not keep a handle to it.
  EXPECT_EQ(gDocHeader.synthPortSlot.presence, 0u);
  // The links become the audio file table: the alias read into its slot at 40.
  ASSERT_EQ(gAudioFileCount, 1);
  const AudioFileEntry* entry = AudioFileEntryAt(0);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->alias, 0u);
  EXPECT_EQ(TbHandleSize(entry->alias), 5);
  EXPECT_EQ(std::memcmp(TbHandleDeref(entry->alias), "alias", 5), 0);
  EXPECT_EQ(entry->reserved4, 0u);
  ClearAudioFileTable();
}

TEST_F(DocumentDamage, ReadReplacesTheOpenSong) {
  // The open song has a second section, a Note Pad and an opaque block that the small file lacks.
  // Each must be gone after the read and not show through from the song before.
  BuildSong();
  Crafted f;
  f.Header(kVersion);
  f.Tail(kVersion, {1});
  f.Section({Join({NoteBE(1, 60), EndRecord()})});
  Read(f.b);
  ExpectLoaded("small song");
  EXPECT_EQ(gSectionHandles[1], 0u);
  EXPECT_EQ(gNotePadText, 0u);
  EXPECT_EQ(gDocHeader.opaqueSlotA.presence, 0u);
}

// A table holds at most 254 main outputs. One that holds more keeps its
// first 254, its aux busses and its master; the blocks of the dropped ones
// are read past, and the tracks routed to them move to the last one kept.
TEST_F(DocumentDamage, AnOverFullOutputsTableKeepsItsFirst254MainOutputs) {
  BuildSong();
  // The channels own handles that the table only refers to, so they are freed before the table
  // itself is disposed of.
  for (int32_t i = 0; i < OutputRecordCount(); ++i) FreeChannelHandles(GetOutputRecord(i));
  TbHandleDispose(gOutputsHandle);
  // 297 main outputs, 2 aux busses and the master make 300 records, 43 more main outputs than a
  // table may keep.
  MakeOutputs(297, 2);
  auto name = [](int32_t i) {
    return i < 297 ? "Out " + std::to_string(i) : i < 299 ? "Aux " + std::to_string(i - 296) : std::string("Master");
  };
  for (int32_t i = 0; i < OutputRecordCount(); ++i) {
    const std::string text = name(i);
    GetOutputRecord(i)->name[0] = uint8_t(text.size());
    std::memcpy(GetOutputRecord(i)->name + 1, text.data(), text.size());
  }
  struct Stored {
    int32_t record;
    int32_t length;
  };
  // One block belongs to the last output kept, one to a dropped output and one to the first aux
  // bus. The lengths differ so that a block given to the wrong record shows.
  const Stored stored[] = {{253, 4}, {260, 5}, {297, 7}};
  for (const Stored& s : stored) GetOutputRecord(s.record)->storedSysex = HandleOf(StoredSysex(s.length));
  struct Route {
    int32_t track;
    bool usesTable;
    std::vector<int32_t> outputs;  // -1: no output
    std::vector<int32_t> afterRead;
  };
  // Track 1 names outputs 254 and 255, both dropped, so both entries move to 253. Track 2 names
  // the last one kept and does not change. Track 3 lacks the multi-output flag, so its entry stays
  // at 254.
  const Route routes[] = {
      {0, true, {10, -1}, {10, -1}},
      {1, true, {254, 255}, {253, 253}},  // an entry names outputs up to 255
      {2, true, {253}, {253}},
      {3, false, {254}, {254}},  // plays to its own port: the entry is not in force
  };
  // The output's index sits in the high byte of an entry, which is why 255 is the largest that can
  // be named.
  auto entry = [](int32_t index) { return index < 0 ? kNoOutputEntry : uint16_t(index << 8); };
  for (const Route& r : routes) {
    Track* t = TrackAt(r.track);
    if (r.usesTable) t->playFlags |= kTrackMultiOutput;
    t->outputCount = uint8_t(r.outputs.size());
    for (size_t i = 0; i < r.outputs.size(); ++i) t->outputs[i] = entry(r.outputs[i]);
  }
  ASSERT_EQ(WriteTo(Path()), noErr);

  ClearMessages();
  ReadFrom(Path());
  ExpectLoaded("over-full outputs table");
  EXPECT_EQ(gMainOutputCount, 254);
  EXPECT_EQ(gAuxChannelCount, 2);
  ASSERT_EQ(OutputRecordCount(), 257);
  for (int32_t i = 0; i < OutputRecordCount(); ++i) {
    // Records 0 to 253 keep their places. From 254 on the aux busses and the master moved down by
    // the 43 dropped outputs, so record 254 was 297 and record 256 was 299.
    const int32_t from = i < 254 ? i : i + 43;
    const uint8_t* shown = GetOutputRecord(i)->name;
    EXPECT_EQ(std::string(shown + 1, shown + 1 + shown[0]), name(from)) << i;
  }
  EXPECT_EQ(TbHandleSize(GetOutputRecord(253)->storedSysex), int32_t(StoredSysex(4).size()));
  // The first aux bus still has its own 7-long block. Had the block of dropped output 260 not been
  // read past, the 5-long one would turn up here.
  EXPECT_EQ(TbHandleSize(GetOutputRecord(254)->storedSysex), int32_t(StoredSysex(7).size()));
  SelectSectionByIndex(0);
  for (const Route& r : routes) {
    for (size_t i = 0; i < r.afterRead.size(); ++i) {
      EXPECT_EQ(TrackAt(r.track)->outputs[i], entry(r.afterRead[i])) << "track " << r.track << " entry " << i;
    }
  }
}

}  // namespace

namespace {

// --- Whole-file accounting ------------------------------------------------------------

// A count that went wrong makes the reader lose its place: whatever it reads
// afterwards, bytes are left over at the end, and the file is refused instead
// of opening as a song that a save would write over the recoverable file.
TEST_F(DocumentDamage, ReadThatDoesNotEndAtTheFileEndIsRefused) {
  BuildSong();
  const std::string whole = folder_ + "/whole.bysq";
  ASSERT_EQ(WriteTo(whole), noErr);
  const std::vector<uint8_t> song = FileBytes(whole);
  std::vector<uint8_t> layoutRecord(608, 0);
  // The word at 600 promises one more block behind the layout record, which the first case then
  // gives a count of 0.
  WriteBE32(layoutRecord.data() + 600, 1);  // the editor track slots block follows
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> file;
  };
  // In the first case 704 bytes follow a count that no longer covers them, so the reader takes
  // them for the next blocks. In the last the song itself is whole and only the 16 bytes behind it
  // give the file away.
  const Case cases[] = {
      {"editor track slots count zeroed",
       [&] {
         Crafted f;
         f.Header(kVersion);
         f.Slot(296);
         f.Block(layoutRecord);
         f.Long(0);
         f.Bytes(std::vector<uint8_t>(704, 0));
         f.Tail(kVersion, {1});
         f.Section({Join({NoteBE(1, 60), EndRecord()})});
         return f.b;
       }},
      {"100 bytes deleted inside the port table",
       [&] {
         Crafted f;
         f.Header(kVersion);
         f.Slot(280);
         f.Slot(288);
         f.Block(std::vector<uint8_t>(kPortTableCapacity * 64, 0));
         f.Block({});  // the text styles
         f.Block(std::vector<uint8_t>(400, 0));  // opaque block B
         for (int32_t i = 0; i < 32; ++i) f.Long(i == 0 ? 1 : 0);
         f.Block({});  // the outputs table
         f.Section({Join({NoteBE(1, 60), EndRecord()})});
         // The start lies 1000 bytes into the table, behind the header and the 4-byte count. The
         // count still names the full size, so the reader takes 100 bytes from what follows and is
         // out of step from there on.
         const auto from = f.b.begin() + kDocumentHeaderSize + 4 + 1000;
         f.b.erase(from, from + 100);
         return f.b;
       }},
      {"bytes after the last section",
       [&] {
         std::vector<uint8_t> b = song;
         b.insert(b.end(), 16, 0);
         return b;
       }},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = c.file();
    Read(bytes);
    ExpectRefused("Error", c.what);
    // The refused file must still hold the same bytes, so that nothing in the read has written
    // over it.
    EXPECT_EQ(FileBytes(Path()), bytes) << c.what;
  }
  Read(song);
  ExpectLoaded("whole file");
}

// --- Sections of a read song ---------------------------------------------------------

TEST_F(DocumentDamage, EverySectionHasItsListsEvenWhereTheFileStoresNone) {
  Crafted f;
  f.Header(kVersion);
  f.Tail(kVersion, {0, 1});  // no section 0 in the file
  f.Section({Join({NoteBE(1, 60), EndRecord()})});
  Read(f.b);
  ExpectLoaded("no section 0");
  // Slot 0 got its section from the program and slot 1 from the file. Both must have a conductor
  // list and a marker list of their own.
  for (int32_t slot : {0, 1}) {
    ASSERT_NE(gSectionHandles[slot], 0u) << slot;
    SelectSectionByIndex(slot);
    RelockCurrentSection();
    ASSERT_NE(gCurrentSection->conductorList, 0u) << slot;
    ASSERT_NE(gCurrentSection->markerList, 0u) << slot;
    EXPECT_EQ(GetConductorList(gCurrentSection)->type, kConductorEnd) << slot;
    EXPECT_EQ(GetMarkerCount(), 0) << slot;
    // Adding a marker proves that the list can be used and not merely that its handle is set.
    EXPECT_EQ(AddMarker(PStringLiteral("Verse"), 1, kMarkerKindMarker, false, 0), noErr) << slot;
    EXPECT_EQ(GetMarkerCount(), 1) << slot;
  }
}

}  // namespace

namespace {

// --- Track records and subsections of every layout ------------------------------------

struct StoredLayout {
  // The sizes are those stored in the file: the section header, the fixed part of a track and one
  // subsection reference.
  uint16_t version;
  int32_t header;
  int32_t track;
  int32_t ref;
};

// Files whose handle words already sit at their current places may hold
// track records of the current size beside (or instead of) their own.
TEST_F(DocumentDamage, FullSizeTrackRecordsOfOlderVersionsAreReadAsTheyAre) {
  struct Case {
    StoredLayout layout;
    std::vector<int32_t> tracks;
    bool reads;
  };
  // Each size is the fixed part, to which the 8-byte reference is added. 300 matches neither 264
  // nor 384 and is refused. Mixed sizes in one section are read record by record, in either order.
  const Case cases[] = {
      {{1617, 404, 264, 8}, {384}, true},
      {{1700, 404, 264, 8}, {384, 264}, true},
      {{1855, 404, 264, 8}, {264, 384}, true},
      {{0x777, 404, 264, 8}, {384}, true},
      {{1700, 404, 264, 8}, {300}, false},
      // Before 1617 the handle words sat elsewhere: only the own size fits.
      {{1600, 348, 192, 4}, {384}, false},
  };
  for (const Case& c : cases) {
    const std::string what = "version " + std::to_string(c.layout.version) + " tracks of " +
                             std::to_string(c.tracks[0]) + (c.tracks.size() > 1 ? " and more" : "");
    Crafted f;
    f.Header(c.layout.version);
    f.Tail(c.layout.version, {1});
    // The tracks may have the full size, but the subsections keep the layout's own track size,
    // since that is what these files hold.
    f.StoredSection(c.layout.header, c.tracks, c.layout.track, c.layout.ref, 1, Join({NoteBE(1, 60), EndRecord()}));
    Read(f.b);
    if (!c.reads) {
      ExpectRefused("Error", what);
      continue;
    }
    ExpectLoaded(what);
    SelectSectionByIndex(0);
    RelockCurrentSection();
    ASSERT_EQ(gCurrentSection->trackCount, int32_t(c.tracks.size())) << what;
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      Track* t = TrackAt(i);
      // Whatever size a track was stored in, it ends as a current record with one current
      // reference.
      EXPECT_EQ(+t->recordSize, kTrackRecordSize + kSubsectionRefSize) << what << " track " << i;
      EXPECT_EQ(t->name[0], uint8_t('A' + i)) << what << " track " << i;
      ASSERT_NE(t->eventList, 0u) << what << " track " << i;
      EXPECT_EQ(TbHandleSize(t->eventList), 28) << what << " track " << i;
      EXPECT_NE(TrackSubsectionRef(t, 0)->section, 0u) << what << " track " << i;
    }
  }
}

// The smallest subsection a version stores is its own header with one track
// of its own size (262 bytes in versions 1026 to 1033).
TEST_F(DocumentDamage, SubsectionsOfEveryLayoutRead) {
  // The versions step through header sizes 154, 218, 348 and 404. In the smallest, a subsection is
  // 154 + 108 = 262 bytes, which a minimum taken from a later layout would refuse.
  const StoredLayout layouts[] = {
      {1000, 154, 108, 4}, {1026, 154, 108, 4}, {1033, 154, 108, 4}, {1040, 218, 144, 4},
      {1586, 348, 192, 4}, {1700, 404, 264, 8}, {kVersion, 404, 384, 8},
  };
  for (const StoredLayout& l : layouts) {
    const std::string what = "version " + std::to_string(l.version);
    Crafted f;
    f.Header(l.version);
    f.Tail(l.version, {1});
    f.StoredSection(l.header, {l.track}, l.track, l.ref, 1, Join({NoteBE(1, 60), EndRecord()}));
    Read(f.b);
    ExpectLoaded(what);
    SelectSectionByIndex(0);
    RelockCurrentSection();
    ASSERT_EQ(gCurrentSection->trackCount, 1) << what;
    const Handle sub = TrackSubsectionRef(TrackAt(0), 0)->section;
    ASSERT_NE(sub, 0u) << what;
    // The subsection is widened like the section that holds it, to one current header and one
    // current track.
    EXPECT_EQ(TbHandleSize(sub), kSectionHeaderSize + kTrackRecordSize) << what;
  }
}

}  // namespace

namespace {

// --- Damaged event lists of early files ------------------------------------------------

std::vector<std::string> gAlertTexts;
// The ids are kept in the order asked, so a vector of one also proves that the alert came only
// once.
std::vector<int16_t> gAlertsShown;

// Only the first text is recorded, and a null one counts as empty, so each call leaves exactly one
// entry.
void RecordAlertParams(ConstStringPtr p0, ConstStringPtr, ConstStringPtr, ConstStringPtr) {
  gAlertTexts.emplace_back(p0 ? std::string(reinterpret_cast<const char*>(p0 + 1), p0[0]) : "");
}
// Returning 1 answers the question at once, so the read goes on without a dialog.
uint16_t RecordAlert(int16_t alertId) {
  gAlertsShown.push_back(alertId);
  return 1;
}

// The questions asked are recorded while it lives.
struct AlertRecorder {
  // The whole hook table is copied and put back, so the destructor restores it even when a failed
  // ASSERT leaves the test early.
  AlertRecorder() : saved(gUserFeedback) {
    gUserFeedback.SetAskParams = RecordAlertParams;
    gUserFeedback.Ask = RecordAlert;
  }
  ~AlertRecorder() { gUserFeedback = saved; }
  const UserFeedbackHooks saved;
};

// Before 899 an event list of unknown kinds costs that track its events
// alone: the alert names it, and every other track is read.
TEST_F(DocumentDamage, DamagedEventListOfAnEarlyFileCostsOnlyThatTracksEvents) {
  std::vector<uint8_t> damaged = Join({NoteBE(1, 60), ShortBE(5), EndRecord()});
  damaged[14 + 5] = 0x00;  // kind 0 with a time: a record of length 0
  const std::vector<uint8_t> good = Join({NoteBE(1, 60), ShortBE(5), EndRecord()});
  struct Case {
    StoredLayout layout;
    bool reads;
  };
  // 898 and 899 share one layout and stand on either side of the change: the first loses one
  // track's events, the second refuses the document.
  const Case cases[] = {
      {{800, 154, 108, 4}, true},
      {{898, 154, 108, 4}, true},
      {{899, 154, 108, 4}, false},
      {{kVersion, 404, 384, 8}, false},
  };
  const AlertRecorder recorder;
  for (const Case& c : cases) {
    const std::string what = "version " + std::to_string(c.layout.version);
    gAlertTexts.clear();
    gAlertsShown.clear();
    Crafted f;
    f.Header(c.layout.version);
    f.Tail(c.layout.version, {1});
    f.StoredSection(c.layout.header, {c.layout.track, c.layout.track}, c.layout.track, c.layout.ref, 0,
                    std::vector<std::vector<uint8_t>>{damaged, good});
    Read(f.b);
    if (!c.reads) {
      ExpectRefused(kEventsDamaged, what);
      // A refused document shows its error and does not also ask about single tracks.
      EXPECT_TRUE(gAlertsShown.empty()) << what;
      continue;
    }
    ExpectLoaded(what);
    EXPECT_EQ(gAlertsShown, std::vector<int16_t>{520}) << what;
    EXPECT_EQ(gAlertTexts, std::vector<std::string>{"Bad MIDI data found and removed from:\r\rSection 1, Track 1 \"A\""})
        << what;
    SelectSectionByIndex(0);
    RelockCurrentSection();
    ASSERT_EQ(gCurrentSection->trackCount, 2) << what;
    // The track itself stays, with its name, and has no event list at all instead of an empty one.
    EXPECT_EQ(TrackAt(0)->eventList, 0u) << what;
    EXPECT_EQ(TrackAt(0)->name[0], uint8_t('A')) << what;
    ASSERT_NE(TrackAt(1)->eventList, 0u) << what;
    EXPECT_EQ(TbHandleSize(TrackAt(1)->eventList), int32_t(good.size())) << what;
  }
}

}  // namespace

namespace {

// What no program writes is damage: the message never claims a newer file.
TEST_F(DocumentDamage, MoreTracksThanNumbersIsDamageNotANewerFile) {
  const std::vector<uint8_t> events = Join({NoteBE(1, 60), EndRecord()});
  // Tracks are numbered 0 to 31, so 32 tracks use up all the numbers and the 33rd can have none of
  // its own.
  for (const int32_t count : {32, 33}) {
    Crafted f;
    f.Header(kVersion);
    f.Tail(kVersion, {1});
    const size_t at = f.b.size();
    f.Section(std::vector<std::vector<uint8_t>>(size_t(count), events));
    // Left alone, the 33rd track would carry number 32 and could be refused for that. Giving it a
    // valid number makes the count the thing under test.
    if (count > 32) f.b[at + 2 + kSectionHeaderSize + 32 * kTrackRecordSize + 3] = 5;  // a number in use
    Read(f.b);
    const std::string what = std::to_string(count) + " tracks";
    if (count > 32) {
      ExpectRefused("Error", what);
    } else {
      ExpectLoaded(what);
    }
  }
}

}  // namespace

namespace {

// --- Clock resolution on opening ---------------------------------------------------------

// A document made at 384 clocks per quarter opened while the program works
// at 96: event ticks and lengths are scaled as the edit commands scale time,
// truncated.
TEST_F(DocumentDamage, EventsOfADocumentAtAnotherResolutionAreTruncated) {
  struct Note {
    int32_t time;
    uint16_t duration;
    int32_t scaledTime;
    uint16_t scaledDuration;
  };
  // Times count from 1, so at a quarter of the resolution t becomes 1 + (t - 1) / 4, cut to a
  // whole tick. 8 gives 2.75 and so 2. Durations are divided by 4, but 1 / 4 is raised to 1.
  const Note notes[] = {
      {1, 96, 1, 24},     // a beat stays a beat
      {3, 6, 1, 1},       // 0.5 and 1.5 ticks: rounding would give 2 and 2
      {8, 7, 2, 1},       // 1.75 ticks after 1
      {385, 383, 97, 95}, // 95.75 ticks long
      {386, 1, 97, 1},    // never shorter than a tick
  };
  std::vector<uint8_t> events;
  for (const Note& n : notes) {
    const std::vector<uint8_t> e = NoteBE(n.time, 60, n.duration);
    events.insert(events.end(), e.begin(), e.end());
  }
  const std::vector<uint8_t> end = EndRecord();
  events.insert(events.end(), end.begin(), end.end());
  Crafted f;
  f.Header(kVersion, 0, 32, 384);
  f.Tail(kVersion, {1});
  const size_t at = f.b.size();
  f.Section({events});
  // The section carries its own resolution beside the one in the header, so both are set to 384.
  f.PutWord(at + 2 + offsetof(Section, clocksPerQuarter), 384);
  // The program's resolution is changed before the file is read, because the scaling happens
  // during the read. The old value is kept so that the end of the test can restore it.
  const int32_t working = gDocClocksPerQuarter;
  gDocClocksPerQuarter = 96;
  gConductorState.clocksPerBeat = 0;
  InitTimeBase();
  Read(f.b);
  ExpectLoaded("384 at 96");
  SelectSectionByIndex(0);
  RelockCurrentSection();
  std::vector<std::pair<int32_t, int32_t>> read;
  const EventBlock block = EventBlockOf(TrackAt(0)->eventList);
  // The walk may step by whole NoteEvents because the list holds only notes. It stops at the end
  // record, whose time is 0.
  for (auto* e = reinterpret_cast<NoteEvent*>(block.start); e->time != 0; ++e) read.emplace_back(int32_t{e->time}, int32_t{e->duration});
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (const Note& n : notes) expected.emplace_back(n.scaledTime, n.scaledDuration);
  EXPECT_EQ(read, expected);
  // The section must name the new resolution, or a later read would scale the same events again.
  EXPECT_EQ(+gCurrentSection->clocksPerQuarter, 96);
  // The globals outlive the test, so they are set back in the same order, ending with the time
  // base rebuilt.
  gDocClocksPerQuarter = working;
  gConductorState.clocksPerBeat = 0;
  InitTimeBase();
}

}  // namespace

namespace {

// --- Duplicate track numbers ------------------------------------------------------------

// Two tracks of one number get free numbers when the song is read, in every
// section: not first when a section is made current, which would make two
// saves of an unchanged song differ.
TEST_F(DocumentDamage, DuplicateTrackNumbersAreSettledWhenReadInEverySection) {
  const std::vector<uint8_t> events = Join({NoteBE(1, 60), EndRecord()});
  for (const int32_t current : {0, 1}) {
    const std::string what = "current section " + std::to_string(current);
    Crafted f;
    f.Header(kVersion);
    // The word at 12 of the header names the current section, so the test runs once with each of
    // the two sections current.
    f.PutWord(12, uint16_t(current));
    f.Tail(kVersion, {1, 1});
    for (uint16_t s = 0; s < 2; ++s) {
      const size_t at = f.b.size();
      f.Section({events, events, events}, uint16_t(s + 1));
      // Each section now has tracks numbered 0, 0 and 2. The first keeps its number and the second
      // takes the free 1, which gives 0, 1, 2.
      f.b[at + 2 + kSectionHeaderSize + kTrackRecordSize + 3] = 0;  // the second track numbered 0 too
    }
    Read(f.b);
    ExpectLoaded(what);
    const std::string first = folder_ + "/first.bysq";
    const std::string second = folder_ + "/second.bysq";
    // The first save is made before the loop visits the sections, so any renumbering put off until
    // a section is selected would show as a difference from the second.
    ASSERT_EQ(WriteTo(first), noErr) << what;
    for (int32_t slot : {0, 1}) {
      SelectSectionByIndex(slot);
      RelockCurrentSection();
      std::vector<int32_t> numbers;
      for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) numbers.push_back(GetTrackByIndex(i)->number);
      EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2})) << what << " slot " << slot;
      // Making the section current, as viewing it does, changes nothing now.
      RebuildTrackNumberMap();
    }
    // The loop leaves slot 1 selected. The section that was current is chosen again, so that the
    // two saves are made from the same state.
    SelectSectionByIndex(current);
    RelockCurrentSection();
    ASSERT_EQ(WriteTo(second), noErr) << what;
    EXPECT_TRUE(FileBytes(second) == FileBytes(first)) << what;
    // The saved file is also read and written once more, and must come out byte for byte the same.
    ReadFrom(first);
    ASSERT_EQ(WriteTo(second), noErr) << what;
    EXPECT_TRUE(FileBytes(second) == FileBytes(first)) << what;
  }
}

// --- Audio file links and region tables ---------------------------------------------

// The song's audio: a table of three entries (two files with aliases, a movie
// reference between them) and track 3 holding audio of both files around a
// gap, in a stereo 24-bit channel.
struct SongAudio {
  // The text is stored without a closing zero, so the handle's size is the length of the text. The
  // entry that receives the handle owns it.
  static Handle Alias(const char* text) {
    Handle h = 0;
    EXPECT_EQ(TbHandleFromBytes(text, &h, int32_t(std::strlen(text))), noErr);
    return h;
  }

  // Leaves the global table with three entries, replacing what was there. Entries 0 and 2 have
  // aliases; entry 1 is a movie reference and has none, so code that treats all entries as audio
  // files is found out.
  static void Build() {
    ClearAudioFileTable();
    gAudioFiles = TbHandleNewZeroed(3 * kAudioFileEntrySize);
    gAudioFileCount = 3;
    AudioFileEntry* e = AudioFileEntryAt(0);
    e->flags = kEntryDeletable | kEntryWave;
    e->useCount = 2;
    e->dataOffset = 44;
    e->bits = 24;
    e->channels = 2;
    e->frames = 96000;
    e->rate = 48000.0f;
    e->file = kNoNativeFile;
    e->recording = 1;  // run-time values a save leaves out
    e->owner = 77;
    e->alias = Alias("first.wav alias");
    e = AudioFileEntryAt(1);
    e->kind = kEntryKindUnopened;
    e->flags = kEntryMovie;
    e->file = kNoNativeFile;
    e = AudioFileEntryAt(2);
    e->flags = kEntryNoAliasMatch;
    e->useCount = 1;
    e->dataOffset = 54;
    e->bits = 24;
    e->channels = 2;
    e->frames = 1000;
    e->rate = 48000.0f;
    e->file = kNoNativeFile;
    e->alias = Alias("second.aif alias");
  }

  static AudioRegion Region(uint16_t file, uint32_t offset, uint32_t frames, uint16_t flags) {
    AudioRegion r = {};
    r.channels = 2;
    r.bits = 24;
    r.bytesPerFrame = 6;
    r.sampleRate = 48000.0f;
    r.step = 1;
    r.fileIndex = file;
    r.flags = flags;
    r.byteOffset = offset;
    r.length = frames;
    r.nominalLength = frames;
    // Two channels of 24 bits take 6 bytes a frame, so 1000 frames come to 6000 bytes.
    r.byteLength = frames * 6;
    r.tempo = 120.0f;
    r.name[0] = 3;
    std::memcpy(r.name + 1, "take", 3);
    return r;
  }

  static void GiveTrackRegions(Track* track, const std::vector<AudioRegion>& regions) {
    track->audioData = ChannelWith(regions);
  }

  static Handle ChannelWith(const std::vector<AudioRegion>& regions) {
    Handle data = TbHandleNewZeroed(kAudioDataSize);
    auto* c = static_cast<AudioChannelData*>(TbHandleDeref(data));
    c->sampleRate = 48000.0f;
    c->format.code = FourCC("in24");
    c->format.channels = 2;
    c->format.bits = 24;
    // The rate here is fixed point with 16 bits of fraction, so 48000 is shifted up by 16.
    c->format.rateFixed = 48000u << 16;
    Handle table = 0;
    EXPECT_EQ(TbHandleFromBytes(regions.data(), &table, int32_t(regions.size()) * kRegionSize), noErr);
    // The channel data takes the region table over, so releasing the channel releases both.
    c->regions = table;
    return data;
  }

  static std::vector<AudioRegion> Regions() {
    // Entry 0 plays first, a gap of 500 frames follows and entry 2 ends the table. Only the last
    // region has the last mark, and each step of 1 leads to the next.
    return {Region(0, 44, 48000, 0), Region(0, 0, 500, kRegionGap), Region(2, 54, 1000, kRegionLast)};
  }

  static std::vector<uint8_t> TableBytes(Handle data) {
    const Handle table = static_cast<const AudioChannelData*>(TbHandleDeref(data))->regions;
    // The bytes are copied out, so the result stays valid after the song and its handles have been
    // replaced.
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(table));
    return {p, p + TbHandleSize(table)};
  }
};

TEST_F(DocumentDamage, ASongKeepsItsAudioFileTableAndRegionsThroughSaveAndReopen) {
  BuildSong();
  SongAudio::Build();
  SongAudio::GiveTrackRegions(TrackAt(3), SongAudio::Regions());
  const std::vector<uint8_t> regions = SongAudio::TableBytes(TrackAt(3)->audioData);
  // Static because the hook is a plain function pointer and its lambda cannot capture. It is
  // cleared because a static keeps its contents if the test is repeated.
  static std::vector<int32_t> checked;
  checked.clear();
  const auto savedCheck = gAudioFilesHooks.CheckAudioFileEntry;
  gAudioFilesHooks.CheckAudioFileEntry = [](int32_t index, bool*, uint8_t*) {
    checked.push_back(index);
    return noErr;
  };
  const std::string first = folder_ + "/audio1.bysq";
  const std::string second = folder_ + "/audio2.bysq";
  ASSERT_EQ(WriteTo(first), noErr);
  ClearMessages();
  ReadFrom(first);
  ExpectLoaded("song with audio");
  gAudioFilesHooks.CheckAudioFileEntry = savedCheck;
  EXPECT_EQ(checked, (std::vector<int32_t>{0, 2}));  // the audio entries, not the movie reference

  ASSERT_EQ(gAudioFileCount, 3);
  struct Expected {
    uint16_t flags;
    uint32_t useCount, dataOffset, frames;
    float rate;
    uint8_t bits, channels, kind;
    const char* alias;
  };
  const Expected expected[] = {{kEntryDeletable | kEntryWave, 2, 44, 96000, 48000.0f, 24, 2, 0, "first.wav alias"},
                               {kEntryMovie, 0, 0, 0, 0.0f, 0, 0, 1, nullptr},
                               {kEntryNoAliasMatch, 1, 54, 1000, 48000.0f, 24, 2, 0, "second.aif alias"}};
  for (int32_t i = 0; i < 3; ++i) {
    // The entry is copied, and its fields are converted to plain values before they are compared.
    const AudioFileEntry e = *AudioFileEntryAt(i);
    const Expected& x = expected[i];
    EXPECT_EQ(uint32_t{e.flags}, x.flags) << i;
    EXPECT_EQ(uint32_t{e.useCount}, x.useCount) << i;
    EXPECT_EQ(uint32_t{e.dataOffset}, x.dataOffset) << i;
    EXPECT_EQ(uint32_t{e.frames}, x.frames) << i;
    EXPECT_EQ(float{e.rate}, x.rate) << i;
    EXPECT_EQ(int{e.bits}, x.bits) << i;
    EXPECT_EQ(int{e.channels}, x.channels) << i;
    EXPECT_EQ(int{e.kind}, x.kind) << i;
    // Entry 0 was saved with recording set to 1 and owner 77; both must come back as 0, as must
    // those of the other two.
    EXPECT_EQ(int{e.recording}, 0) << i;
    EXPECT_EQ(int32_t{e.file}, kNoNativeFile) << i;
    EXPECT_EQ(int64_t{e.owner}, 0) << i;
    if (x.alias == nullptr) {
      EXPECT_EQ(Handle{e.alias}, 0u) << i;
    } else {
      ASSERT_NE(Handle{e.alias}, 0u) << i;
      const auto* a = static_cast<const char*>(TbHandleDeref(e.alias));
      EXPECT_EQ(std::string(a, size_t(TbHandleSize(e.alias))), x.alias) << i;
    }
  }
  SelectSectionByIndex(0);
  RelockCurrentSection();
  ASSERT_NE(TrackAt(3)->audioData, 0u);
  // The region table is compared whole, against the bytes taken before the save.
  EXPECT_TRUE(SongAudio::TableBytes(TrackAt(3)->audioData) == regions);

  ASSERT_EQ(WriteTo(second), noErr);
  EXPECT_TRUE(FileBytes(second) == FileBytes(first));
  ClearAudioFileTable();
}

// An audio file's entry that no region uses any more (a failed drop leaves
// one behind) is saved without its flags and alias, so that reading the song
// looks for no file; the table in memory keeps both. The entries that
// regions use keep theirs, and so does a movie's entry.
TEST_F(DocumentDamage, AnAudioFileEntryThatNothingUsesIsSavedWithoutItsFlagsAndAlias) {
  BuildSong();
  SongAudio::Build();
  // Build makes room for three entries, so the table is enlarged before the fourth is written.
  ASSERT_EQ(SetHandleSizeChecked(gAudioFiles, 4 * kAudioFileEntrySize), noErr);
  gAudioFileCount = 4;
  AudioFileEntry* dropped = AudioFileEntryAt(3);
  *dropped = *AudioFileEntryAt(0);
  // A use count of 0 marks the entry as unused. The flags copied from entry 0 stay, so their
  // absence after the read is the writer's doing.
  dropped->useCount = 0;
  dropped->recording = 0;
  // The copy still named entry 0's alias. It gets its own handle, or clearing the table would
  // dispose of one handle twice.
  dropped->alias = SongAudio::Alias("dropped.wav alias");
  SongAudio::GiveTrackRegions(TrackAt(3), SongAudio::Regions());
  const auto savedCheck = gAudioFilesHooks.CheckAudioFileEntry;
  gAudioFilesHooks.CheckAudioFileEntry = [](int32_t, bool*, uint8_t*) { return noErr; };
  const std::string path = folder_ + "/unused entry.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  // Checked between the save and the read, while the table in memory is still the one that was
  // saved.
  EXPECT_EQ(uint32_t{AudioFileEntryAt(3)->flags}, uint32_t{kEntryDeletable | kEntryWave});
  EXPECT_NE(Handle{AudioFileEntryAt(3)->alias}, 0u);
  ClearMessages();
  ReadFrom(path);
  gAudioFilesHooks.CheckAudioFileEntry = savedCheck;
  ASSERT_EQ(gAudioFileCount, 4);
  const uint16_t flags[] = {kEntryDeletable | kEntryWave, kEntryMovie, kEntryNoAliasMatch, 0};
  for (int32_t i = 0; i < 4; ++i) {
    const AudioFileEntry& e = *AudioFileEntryAt(i);
    EXPECT_EQ(uint32_t{e.flags}, uint32_t{flags[i]}) << i;
    EXPECT_EQ(e.alias != 0, i == 0 || i == 2) << i;
  }
  // The rest of the unused entry is kept as it was.
  EXPECT_EQ(uint32_t{AudioFileEntryAt(3)->frames}, 96000u);
  ClearAudioFileTable();
}

TEST_F(DocumentDamage, ARegionTableThatBreaksItsRulesRefusesTheDocument) {
  struct Case {
    const char* what;
    std::function<void(std::vector<AudioRegion>&)> damage;
  };
  // Each case breaks one rule in one region. Index 3 is one past a table of entries 0 to 2, and a
  // frame size of 5 stands against 2 x 3 bytes. That case damages the gap, so regions without
  // audio are held to the rules too.
  const Case cases[] = {
      {"audio naming an entry past the table", [](auto& r) { r[2].fileIndex = 3; }},
      {"three channels", [](auto& r) { r[0].channels = 3; }},
      {"a frame size that does not match", [](auto& r) { r[1].bytesPerFrame = 5; }},
      {"a step past the table", [](auto& r) { r[0].step = 7; }},
      {"no last mark", [](auto& r) { r[2].flags = 0; }},
      {"a length past 32 bits", [](auto& r) { r[0].length = 0x100000000ull; }},
  };
  for (const Case& c : cases) {
    BuildSong();
    SongAudio::Build();
    std::vector<AudioRegion> regions = SongAudio::Regions();
    c.damage(regions);
    SongAudio::GiveTrackRegions(TrackAt(3), regions);
    // The writer stores the broken table as it is; the rules are applied when the document is
    // read.
    ASSERT_EQ(WriteTo(Path()), noErr);
    ClearMessages();
    ReadFrom(Path());
    ExpectRefused("Error", c.what);
    // The audio file table goes as well, although the fault lay in a track's regions.
    EXPECT_EQ(gAudioFileCount, 0) << c.what;
    ReleaseDocumentState();
  }
}

TEST_F(DocumentDamage, AudioLinksOfVersion0x647WidenTo64ByteEntries) {
  constexpr uint16_t kVersion647 = 0x647;
  Crafted f;
  f.Header(kVersion647);
  f.Slot(110);
  f.Block({});  // the text styles
  for (int32_t i = 0; i < 32; ++i) f.Long(0);
  f.Block({});  // the outputs table
  // Two records of 32 bytes, the second without an alias. The fields sit at other places than in
  // the 64-byte entries they are widened to.
  std::vector<uint8_t> links(2 * 32, 0);
  WriteBE16(links.data(), 9);          // the open file of those days
  WriteBE16(links.data() + 2, kEntryDeletable);
  WriteBE32(links.data() + 4, 1);      // an alias follows
  WriteBE32(links.data() + 8, 3);      // use count
  WriteBE32(links.data() + 12, 54);    // data offset
  links[20] = 16;
  links[21] = 2;
  WriteBE32(links.data() + 24, 1000);  // frames
  float rate = 22050.0f;
  uint32_t rateWord = 0;
  // The rate is taken as its bit pattern and then written high byte first, as the other longs are.
  std::memcpy(&rateWord, &rate, 4);
  WriteBE32(links.data() + 28, rateWord);
  WriteBE32(links.data() + 32 + 24, 7);  // the second entry: no alias
  f.Block(links);
  f.Block(DocumentSong::Bytes("old alias"));
  Read(f.b);
  ExpectLoaded("0x647 links");
  ASSERT_EQ(gAudioFileCount, 2);
  ASSERT_EQ(TbHandleSize(gAudioFiles), 2 * 64);
  const AudioFileEntry first = *AudioFileEntryAt(0);
  EXPECT_EQ(uint32_t{first.flags}, kEntryDeletable);
  EXPECT_EQ(uint32_t{first.useCount}, 3u);
  EXPECT_EQ(uint32_t{first.dataOffset}, 54u);
  EXPECT_EQ(uint32_t{first.frames}, 1000u);
  EXPECT_EQ(float{first.rate}, 22050.0f);
  EXPECT_EQ(int{first.bits}, 16);
  EXPECT_EQ(int{first.channels}, 2);
  EXPECT_EQ(uint32_t{first.reserved0}, 0u);
  EXPECT_EQ(uint32_t{first.reserved4}, 0u);
  // The file number 9 stored in the record means nothing in this run, so it is replaced by the
  // value for no open file.
  EXPECT_EQ(int32_t{first.file}, kNoNativeFile);
  ASSERT_NE(Handle{first.alias}, 0u);
  // The size of the alias is that of its block, the nine characters of its text.
  EXPECT_EQ(TbHandleSize(first.alias), 9);
  const AudioFileEntry second = *AudioFileEntryAt(1);
  EXPECT_EQ(uint32_t{second.frames}, 7u);
  EXPECT_EQ(Handle{second.alias}, 0u);
  ClearAudioFileTable();
}

TEST_F(DocumentDamage, DamagedAudioLinksRefuseTheDocument) {
  struct Case {
    const char* what;
    std::vector<uint8_t> links;
    bool withAlias;
  };
  // In the current layout the alias word is at 40. It announces a block, but the file ends right
  // after the links.
  std::vector<uint8_t> aliased(64, 0);
  WriteBE32(aliased.data() + 40, 1);
  const Case cases[] = {
      {"entries of 65 bytes", std::vector<uint8_t>(65, 0), false},
      {"an alias block that is not there", aliased, false},
  };
  for (const Case& c : cases) {
    Crafted f;
    f.Header(kVersion);
    f.Slot(312);
    f.Tail(kVersion, {});
    // The links follow the tail, as they are read after the outputs table.
    f.Block(c.links);
    Read(f.b);
    ExpectRefused("", c.what);
    EXPECT_EQ(gAudioFileCount, 0) << c.what;
    EXPECT_EQ(gAudioFiles, 0u) << c.what;
    ReleaseDocumentState();
  }
}

TEST_F(DocumentDamage, TheLastFailedLinkCheckIsShownUnlessTheFileIsMissing) {
  struct Case {
    const char* what;
    OSErr first, last;  // the checks of entries 0 and 2
    size_t shown;
  };
  // Only the last failure counts. In the second case the first entry fails with an error that
  // would be shown, but the last one is merely not found, so nothing appears.
  const Case cases[] = {
      {"every link found", noErr, noErr, 0},
      {"the last file missing", kErrParam, kErrFileNotFound, 0},
      {"the last file of another format", kErrFileNotFound, kErrParam, 1},
  };
  static OSErr answers[2];
  const auto savedCheck = gAudioFilesHooks.CheckAudioFileEntry;
  gAudioFilesHooks.CheckAudioFileEntry = [](int32_t index, bool* changed, uint8_t*) {
    *changed = true;
    // Entry 1 is the movie reference and is not checked, so an index other than 0 means entry 2.
    return answers[index == 0 ? 0 : 1];
  };
  for (const Case& c : cases) {
    BuildSong();
    SongAudio::Build();
    ASSERT_EQ(WriteTo(Path()), noErr);
    answers[0] = c.first;
    answers[1] = c.last;
    ClearMessages();
    ReadFrom(Path());
    EXPECT_EQ(Messages().size(), c.shown) << c.what;
    EXPECT_EQ(gAudioFileCount, 3) << c.what;  // broken links stay in the table
    ReleaseDocumentState();
  }
  gAudioFilesHooks.CheckAudioFileEntry = savedCheck;
  ClearAudioFileTable();
}

// Outputs are read before the audio file table: their regions are checked
// once it is there.
TEST_F(DocumentDamage, AnOutputsRegionsNameEntriesOfTheTableReadAfterThem) {
  // The table has entries 0 to 2, so 2 is the last valid index and 3 the first that must be
  // refused.
  for (uint16_t file : {2, 3}) {
    BuildSong();
    SongAudio::Build();
    OutputChannel* output = GetOutputRecord(0);
    // The output's old audio is released first, since the assignment below would otherwise lose
    // its handle.
    ReleaseAudioData(&output->audioData);
    output->audioData = SongAudio::ChannelWith({SongAudio::Region(file, 54, 1000, kRegionLast)});
    ASSERT_EQ(WriteTo(Path()), noErr);
    ClearMessages();
    ReadFrom(Path());
    if (file == 2) {
      ExpectLoaded("an output's region of entry 2");
      EXPECT_EQ(gAudioFileCount, 3);
      ASSERT_NE(GetOutputRecord(0)->audioData, 0u);
      const auto* channel = static_cast<const AudioChannelData*>(TbHandleDeref(GetOutputRecord(0)->audioData));
      EXPECT_EQ(RegionCount(channel->regions), 1);
    } else {
      ExpectRefused("Error", "an output's region of entry 3");
    }
    ReleaseDocumentState();
  }
  ClearAudioFileTable();
}

}  // namespace
