// Markers: record sizes, inserting in time order, replacing and deleting,
// sorting, time upkeep and shifts, labels and selection, damaged lists, and
// the byte order and older layouts of documents.
#include "model/markers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/document_header.h"
#include "model/markers_list.h"
#include "model/tempo_map.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// With be set the value goes out most significant byte first; otherwise memcpy stores it in the
// machine's own order. Copying bytes avoids a misaligned store, since a marker's real time sits at
// offset 6. The caller must have sized the vector to hold at + 4 bytes.
void Put32(Bytes& b, size_t at, int32_t v, bool be) {
  if (be) {
    WriteBE32(b.data() + at, uint32_t(v));
  } else {
    std::memcpy(b.data() + at, &v, 4);
  }
}
void Put16(Bytes& b, size_t at, uint16_t v, bool be) {
  if (be) {
    WriteBE16(b.data() + at, v);
  } else {
    std::memcpy(b.data() + at, &v, 2);
  }
}

// One marker as a list holds it: the name's length byte at nameAt (5 for the
// short form, 36 for the full form, 14 in older documents).
struct Entry {
  int32_t time;
  uint8_t kind;
  std::string name;
  uint8_t flags = 0;
  int32_t realTime = 0;
  uint16_t chord = 0, length = 0, leadScale = 0, chordScale = 0;
};

// Builds the expected bytes of a marker independently of the code under test, so a layout error
// there shows up as a byte difference. Bytes the function does not name stay zero.
Bytes EntryBytes(const Entry& e, bool be, int32_t fullNameAt = 36) {
  const int32_t nameAt = e.kind == kMarkerKindShort ? 5 : fullNameAt;
  // Rounds fixed part, length byte and name up to an even size. A short "abc" gives (5 + 1 + 3 +
  // 1) & ~1 = 10, and a short "ab" gives 9 & ~1 = 8.
  Bytes b(size_t((nameAt + 1 + int32_t(e.name.size()) + 1) & ~1), 0);
  Put32(b, 0, e.time, be);
  b[4] = e.kind;
  // The short form has its name at offset 5, where the full form has its flags, so writing these
  // fields for a short marker would overwrite the name or run past the record.
  if (e.kind != kMarkerKindShort) {
    b[5] = e.flags;
    Put32(b, 6, e.realTime, be);
    Put16(b, 10, e.chord, be);
    Put16(b, 12, e.length, be);
    // With the name at 14, offsets 16 and 22 belong to the name or lie beyond the record, so the
    // two scales are written for the 36-byte form alone.
    if (nameAt == 36) {
      Put16(b, 16, e.leadScale, be);
      Put16(b, 22, e.chordScale, be);
    }
  }
  b[size_t(nameAt)] = uint8_t(e.name.size());
  std::memcpy(b.data() + nameAt + 1, e.name.data(), e.name.size());
  return b;
}

// Lays out a whole list: a 4-byte count, the markers back to back, then a 38-byte terminator that
// is zero apart from its time. The count is a separate argument so that a test can make it
// disagree with the markers that follow.
Bytes ListBytes(const std::vector<Entry>& entries, bool be, int32_t count, int32_t endTime = kMarkerEndTime,
                int32_t fullNameAt = 36) {
  Bytes b(4, 0);
  Put32(b, 0, count, be);
  for (const Entry& e : entries) {
    const Bytes m = EntryBytes(e, be, fullNameAt);
    b.insert(b.end(), m.begin(), m.end());
  }
  const size_t end = b.size();
  // The terminator is as large as a full marker with an empty name: (36 + 1 + 0 + 1) & ~1 = 38.
  b.resize(end + 38, 0);
  Put32(b, end, endTime, be);
  return b;
}

// The usual case, where the count matches the entries and the terminator carries the normal end
// time.
Bytes ListBytes(const std::vector<Entry>& entries, bool be = false) {
  return ListBytes(entries, be, int32_t(entries.size()));
}

std::string NameOf(const Marker* m) {
  const uint8_t* n = MarkerName(m);
  return std::string(reinterpret_cast<const char*>(n + 1), n[0]);
}

// The name is placed by kind, because a short marker keeps it at another offset than a full one.
// The rest of the fields stay zero, including the real time. The caller keeps names to 255 bytes,
// the most a length byte can state.
Marker Template(int32_t time, const std::string& name, uint8_t kind = kMarkerKindMarker) {
  Marker t = {};
  t.time = time;
  t.kind = kind;
  uint8_t* n = kind == kMarkerKindShort ? reinterpret_cast<ShortMarker*>(&t)->name : t.name;
  n[0] = uint8_t(name.size());
  std::memcpy(n + 1, name.data(), name.size());
  return t;
}

// Makes a length-prefixed string from a C string. The buffer is shared by every call, so a result
// holds until the next call and two results cannot be used in one expression. The text may have at
// most 255 characters.
const uint8_t* P(const char* text) {
  static uint8_t buffer[256];
  buffer[0] = uint8_t(std::strlen(text));
  std::memcpy(buffer + 1, text, buffer[0]);
  return buffer;
}

class Markers : public TrackSong {
 protected:
  void SetUp() override {
    // The song has to exist first, since the helpers below reach the list through gCurrentSection.
    // It starts with an empty marker list, which tests that add markers without calling UseList
    // depend on.
    MakeSong(1);
    // 0x750 is 1872, above the 1829 up to which these tests use the older layout, so a conversion
    // takes the 36-byte form unless a test sets another version.
    gDocHeader.versionWord = 0x750;
    gMarkersCurrentRow = 0;
  }

  // Replaces the section's list with a copy of the given bytes, damaged or not. The section owns
  // the new handle, so the old one is disposed first. A failed assertion here leaves this helper
  // but does not by itself stop the calling test.
  void UseList(const Bytes& bytes) {
    DisposeHandleAndClear(&gCurrentSection->markerList);
    Handle h = 0;
    ASSERT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
    gCurrentSection->markerList = h;
  }

  // Returns a copy of the raw block, so a snapshot taken before an operation can be compared with
  // the block afterwards even if the operation resizes or moves it.
  Bytes Block() {
    const Handle h = gCurrentSection->markerList;
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
    return Bytes(p, p + TbHandleSize(h));
  }

  // (time, name) of every marker, walked with GetMarker.
  std::vector<std::pair<int32_t, std::string>> Listed() {
    std::vector<std::pair<int32_t, std::string>> out;
    for (int32_t i = 0; i < GetMarkerCount(); ++i) {
      const Marker* m = GetMarker(i);
      out.emplace_back(int32_t(m->time), NameOf(m));
    }
    return out;
  }

  // A clean scan speaks for the structure of the list and not its time order: the insertion test
  // below places markers out of order by index and still expects it to pass.
  bool Sound() { return ScanMarkerList(gCurrentSection->markerList).status == noErr; }
};

using Listing = std::vector<std::pair<int32_t, std::string>>;

// Each size is checked twice, as MarkerSize computes it and as the growth of the block on
// insertion. "abcd" and "abcde" both take 42 bytes, since 36 + 1 + 5 + 1 = 43 is cut to even.
TEST_F(Markers, SizesAreTheFixedPartAndNameRoundedToEven) {
  struct Case {
    uint8_t kind;
    std::string name;
    int32_t size;
  };
  const Case cases[] = {
      {kMarkerKindShort, "abc", 10},    {kMarkerKindShort, "ab", 8},
      {kMarkerKindMarker, "abcd", 42},  {kMarkerKindLyric, "", 38},
      {kMarkerKindMarker, "abcde", 42}, {kMarkerKindMarker, std::string(255, 'x'), 292},
  };
  for (const Case& c : cases) {
    const Marker t = Template(10, c.name, c.kind);
    EXPECT_EQ(MarkerSize(&t), c.size) << c.name.size();
    const int32_t before = TbHandleSize(gCurrentSection->markerList);
    ASSERT_EQ(InsertMarker(&t, nullptr, -1), noErr);
    EXPECT_EQ(TbHandleSize(gCurrentSection->markerList) - before, c.size);
  }
  EXPECT_EQ(GetMarkerCount(), 6);
  EXPECT_TRUE(Sound());
  // The index one past the last marker gives the terminator, so a caller can read its time as the
  // end of the list.
  EXPECT_EQ(int32_t(GetMarker(6)->time), kMarkerEndTime);
}

// Four bytes of count and 38 of terminator make the 42.
TEST_F(Markers, AnEmptyListIsFortyTwoBytes) {
  EXPECT_EQ(Block(), ListBytes({}));
  EXPECT_EQ(Block().size(), size_t(kEmptyMarkerListSize));
  EXPECT_EQ(GetMarkerCount(), 0);
  EXPECT_EQ(int32_t(GetMarker(0)->time), kMarkerEndTime);
}

// Index -1 asks for the place by time, while an index from 0 up overrides the time order. Both
// ways are covered, starting with markers added out of order.
TEST_F(Markers, InsertKeepsTimeOrderAndPutsEqualTimesAfter) {
  ASSERT_EQ(AddMarker(P("c"), 500, kMarkerKindMarker, false, 0), noErr);
  ASSERT_EQ(AddMarker(P("a"), 100, kMarkerKindLyric, false, 0), noErr);
  ASSERT_EQ(AddMarker(P("b1"), 300, kMarkerKindMarker, false, 0), noErr);
  ASSERT_EQ(AddMarker(P("b2"), 300, kMarkerKindMarker, true, 0), noErr);
  EXPECT_EQ(Listed(), (Listing{{100, "a"}, {300, "b1"}, {300, "b2"}, {500, "c"}}));
  EXPECT_EQ(GetMarker(2)->flags, kMarkerLocked);
  EXPECT_EQ(int32_t(GetMarker(1)->realTime), TicksToSubframes(300));  // a zero real time is filled
  // Time 900 would belong at the end, so finding it first shows that index 0 was obeyed.
  const Marker first = Template(900, "first");
  ASSERT_EQ(InsertMarker(&first, nullptr, 0), noErr);
  // Index 99 lies past the four or five markers present and is taken as the end, where time 1
  // would not otherwise put it.
  const Marker last = Template(1, "last");
  ASSERT_EQ(InsertMarker(&last, nullptr, 99), noErr);
  EXPECT_EQ(Listed().front(), (std::pair<int32_t, std::string>{900, "first"}));
  EXPECT_EQ(Listed().back(), (std::pair<int32_t, std::string>{1, "last"}));
  EXPECT_TRUE(Sound());
}

TEST_F(Markers, AddedMarkersOfEitherFormKeepTheirNamesThroughTheDocumentOrder) {
  // The short form has no flags or real time: asking for a lock or a real
  // time must not leak into its name.
  struct Case {
    int32_t time;
    uint8_t kind;
    const char* name;
    bool locked;
    int32_t realTime;
  };
  const Case cases[] = {
      {100, kMarkerKindShort, "Verse", true, 777},
      {200, kMarkerKindMarker, "Chorus", true, 0},
      {300, kMarkerKindShort, "", false, 0},
      {400, kMarkerKindLyric, "la", false, 4321},
  };
  std::vector<Entry> expected;
  Listing names;
  for (const Case& c : cases) {
    ASSERT_EQ(AddMarker(P(c.name), c.time, c.kind, c.locked, c.realTime), noErr) << c.name;
    Entry e = {c.time, c.kind, c.name};
    // The expected bytes of a short marker leave out both the lock and the real time 777 that were
    // asked for. A full marker keeps a real time that was given, such as 4321, and gets one
    // computed from its tick when it was zero.
    if (c.kind != kMarkerKindShort) {
      e.flags = c.locked ? kMarkerLocked : 0;
      e.realTime = c.realTime != 0 ? c.realTime : TicksToSubframes(c.time);
    }
    expected.push_back(e);
    names.emplace_back(c.time, c.name);
  }
  EXPECT_EQ(Listed(), names);
  EXPECT_EQ(Block(), ListBytes(expected));
  EXPECT_TRUE(Sound());
  // Saved in the document's byte order and read back as a document is.
  ASSERT_EQ(SwapMarkerList(gCurrentSection->markerList, true), noErr);
  EXPECT_EQ(Block(), ListBytes(expected, true));
  Handle list = gCurrentSection->markerList;
  // The conversion takes the address of the handle and may leave another one there, so the result
  // has to be stored back in the section before the list is read again.
  ASSERT_EQ(ConvertMarkerList(&list), noErr);
  gCurrentSection->markerList = list;
  EXPECT_EQ(Listed(), names);
  EXPECT_EQ(Block(), ListBytes(expected));
}

// Replacing a marker with one of another form changes its size, so everything after it has to move
// by the difference. The sizes here go both ways, and the walk afterwards would lose its footing
// if a move were off.
TEST_F(Markers, ReplacingOrDeletingAShortMarkerKeepsTheListWalkable) {
  UseList(ListBytes(
      {{100, kMarkerKindShort, "abc"}, {200, kMarkerKindShort, "de"}, {300, kMarkerKindLyric, "la"}}));
  Marker grown = Template(150, "a much longer name");
  // A target marker means replace. The short "abc" takes 10 bytes and its successor (36 + 1 + 18 +
  // 1) & ~1 = 56, so the block grows by 46.
  ASSERT_EQ(InsertMarker(&grown, GetMarker(0), -1), noErr);
  EXPECT_EQ(Listed(), (Listing{{150, "a much longer name"}, {200, "de"}, {300, "la"}}));
  const Marker shrunk = Template(250, "", kMarkerKindShort);
  // Here the block shrinks: the lyric "la" takes 40 bytes and a short marker with an empty name
  // takes 6.
  ASSERT_EQ(InsertMarker(&shrunk, GetMarker(2), -1), noErr);
  EXPECT_EQ(Listed(), (Listing{{150, "a much longer name"}, {200, "de"}, {250, ""}}));
  ASSERT_EQ(DeleteMarker(GetMarker(1)), noErr);
  EXPECT_EQ(Listed(), (Listing{{150, "a much longer name"}, {250, ""}}));
  EXPECT_TRUE(Sound());
  // A marker used as its own template is copied before the block moves.
  Marker* self = GetMarker(0);
  ASSERT_EQ(InsertMarker(self, nullptr, -1), noErr);
  EXPECT_EQ(Listed(), (Listing{{150, "a much longer name"}, {150, "a much longer name"}, {250, ""}}));
  // An address that is no marker of the list is refused.
  EXPECT_EQ(DeleteMarker(&grown), kErrRecordBadSize);
  // Two bytes into the first marker is an address within the block but not the start of a marker.
  // Accepting it would cut the list in the middle of a record.
  const Marker* inside = reinterpret_cast<const Marker*>(reinterpret_cast<const uint8_t*>(GetMarker(0)) + 2);
  EXPECT_EQ(DeleteMarker(inside), kErrRecordBadSize);
  EXPECT_EQ(GetMarkerCount(), 3);
}

// Both ways of growing are tried under a memory limit: a new marker, and a replacement that needs
// 62 bytes where 42 are in use. The block must come out identical byte for byte.
TEST_F(Markers, AListThatCannotGrowIsLeftAsItWas) {
  ASSERT_EQ(AddMarker(P("kept"), 100, kMarkerKindMarker, false, 0), noErr);
  const Bytes before = Block();
  gMemoryErrorPending = 0;
  TbMemorySetLimit(1000);
  const OSErr err = AddMarker(P("refused"), 50, kMarkerKindMarker, false, 0);
  const Marker longer = Template(100, "a longer name than before");
  const OSErr replaced = InsertMarker(&longer, GetMarker(0), -1);
  // The limit is lifted before any result is checked, which is why both error codes are kept in
  // variables.
  TbMemorySetLimit(kNoMemoryLimit);
  EXPECT_EQ(err, kErrMemFull);
  EXPECT_EQ(replaced, kErrMemFull);
  EXPECT_EQ(gMemoryErrorPending, 1);  // the memory alert was shown
  EXPECT_EQ(Block(), before);
}

// A missing list gives kErrParam, unlike a damaged one, which gives kErrRecordBadSize. GetMarker
// still returns a marker that can be read, with the end time and kind 0.
TEST_F(Markers, WithoutAListNothingIsFoundAndInsertIsRefused) {
  DisposeHandleAndClear(&gCurrentSection->markerList);
  EXPECT_EQ(GetMarkerCount(), 0);
  EXPECT_EQ(int32_t(GetMarker(0)->time), kMarkerEndTime);
  EXPECT_EQ(GetMarker(0)->kind, 0);
  const Marker t = Template(5, "x");
  EXPECT_EQ(InsertMarker(&t, nullptr, -1), kErrParam);
  EXPECT_EQ(AddMarker(P("x"), 5, 1, false, 0), kErrParam);
  EXPECT_EQ(SortMarkers(), kErrParam);
  EXPECT_EQ(ForEachMarker([](void*, Marker*) { return int32_t(1); }, nullptr), 0);
}

// Reading functions stop at the last marker that can be walked, while functions that would change
// the list refuse it. A sound marker in front of the damage is still listed, but it cannot be
// deleted.
TEST_F(Markers, DamagedListsAreReadUpToTheDamageAndNeverChanged) {
  const Entry a = {100, kMarkerKindMarker, "a"};
  const Entry b = {200, kMarkerKindShort, "b"};
  Bytes nameTooLong = ListBytes({a, b});
  // The offset is 4 for the count, 38 for the whole of a, and 5 to the length byte in b. The name
  // would then run from byte 48 to 248 in a block of 88.
  nameTooLong[4 + 38 + 5] = 200;  // b's name runs past the block
  Bytes noTerminator = ListBytes({a});
  // Cuts the block right after a. The marker itself fits, yet the expected count is 0, because no
  // 38 bytes are left after it for a terminator.
  noTerminator.resize(4 + 38);
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t readable;
  };
  const Case cases[] = {
      {"count past the terminator", ListBytes({a}, false, 3), 1},
      {"name past the block", nameTooLong, 1},
      {"negative count", ListBytes({a}, false, -2), 0},
      {"no room for the terminator", noTerminator, 0},
      {"count short of the markers", ListBytes({a, b}, false, 1), 1},
      {"too short for a count", Bytes{1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseList(c.bytes);
    EXPECT_EQ(GetMarkerCount(), c.readable);
    // The end time is reported even where the bytes at that place say otherwise. With a count of 1
    // followed by two markers, index 1 gives the end and not b.
    EXPECT_EQ(int32_t(GetMarker(c.readable)->time), kMarkerEndTime);
    const Marker t = Template(150, "new");
    EXPECT_EQ(InsertMarker(&t, nullptr, -1), kErrRecordBadSize);
    EXPECT_EQ(AddMarker(P("new"), 50, 1, false, 0), kErrRecordBadSize);
    EXPECT_EQ(SortMarkers(), kErrRecordBadSize);
    EXPECT_EQ(SwapMarkerList(gCurrentSection->markerList, true), kErrRecordBadSize);
    if (c.readable > 0) {
      EXPECT_EQ(DeleteMarker(GetMarker(0)), kErrRecordBadSize);
      EXPECT_EQ(NextMarker(GetMarker(c.readable - 1))->time, kMarkerEndTime);
    }
    // These calls return no status, so the byte comparison at the end of the loop is what checks
    // them. The ranges include the marker at 100, so each shift or scaling would show if it were
    // carried out.
    ShiftMarkersInRange(1, 1000, -50);
    gSelectionStartTick = 1;
    gSelectionEndTick = 100000;
    ScaleMarkerTimes(2.0);
    UpdateMarkerTimes(true);
    int32_t calls = 0;
    // The walk visits the readable markers first and reports the damage afterwards, so a callback
    // may already have run when the error comes back.
    EXPECT_EQ(ForEachMarker(
                  [](void* d, Marker*) {
                    ++*static_cast<int32_t*>(d);
                    return int32_t(0);
                  },
                  &calls),
              kErrRecordBadSize);
    EXPECT_EQ(calls, c.readable);
    EXPECT_EQ(Block(), c.bytes);
  }
}

// Stepping from the terminator, or from a marker outside the list, also gives the end time, so a
// loop that tests the time stops in those cases too.
TEST_F(Markers, NextMarkerWalksToTheTerminator) {
  UseList(ListBytes({{100, kMarkerKindShort, "abc"}, {200, kMarkerKindMarker, "de"}}));
  Marker* m = GetMarker(0);
  m = NextMarker(m);
  EXPECT_EQ(NameOf(m), "de");
  m = NextMarker(m);
  EXPECT_EQ(m, GetMarker(2));
  EXPECT_EQ(int32_t(m->time), kMarkerEndTime);
  EXPECT_EQ(int32_t(NextMarker(m)->time), kMarkerEndTime);
  Marker outside = Template(1, "x");
  EXPECT_EQ(int32_t(NextMarker(&outside)->time), kMarkerEndTime);
}

// The records take 38, 12, 8, 40 and 38 bytes, so sorting cannot simply exchange them in place.
// The pairs at 100 and 300 mix short and full forms and must keep their original order.
TEST_F(Markers, SortIsStableAcrossSizes) {
  UseList(ListBytes({{300, kMarkerKindMarker, "a"},
                     {100, kMarkerKindShort, "bbbbb"},
                     {300, kMarkerKindShort, "c"},
                     {200, kMarkerKindLyric, "dd"},
                     {100, kMarkerKindMarker, "e"}}));
  ASSERT_EQ(SortMarkers(), noErr);
  EXPECT_EQ(Listed(), (Listing{{100, "bbbbb"}, {100, "e"}, {200, "dd"}, {300, "a"}, {300, "c"}}));
  EXPECT_TRUE(Sound());
}

TEST_F(Markers, ATempoChangeMovesOnlyLockedMarkers) {
  ASSERT_EQ(AddMarker(P("free"), 385, kMarkerKindMarker, false, 0), noErr);
  ASSERT_EQ(AddMarker(P("locked"), 769, kMarkerKindMarker, true, 0), noErr);
  EXPECT_EQ(int32_t(GetMarker(1)->realTime), 2400);  // one second at 30 frames
  // Tick 769 is 768 ticks after tick 1, one second at the old tempo. At half the speed a second
  // covers 384 ticks, so the locked marker moves to 385 while its real time stays 2400.
  gCurrentSection->defaultTempo = 600;               // half the speed
  UpdateMarkerTimes(true);
  // Both markers now share tick 385, and "free" stays in front because equal times keep their
  // order.
  EXPECT_EQ(Listed(), (Listing{{385, "free"}, {385, "locked"}}));
  EXPECT_EQ(int32_t(GetMarker(0)->realTime), 2400);
  EXPECT_EQ(int32_t(GetMarker(1)->realTime), 2400);
}

TEST_F(Markers, ALockedMarkerThatPassesAnotherIsSortedIntoPlace) {
  ASSERT_EQ(AddMarker(P("free"), 500, kMarkerKindMarker, false, 0), noErr);
  ASSERT_EQ(AddMarker(P("locked"), 769, kMarkerKindMarker, true, 0), noErr);
  gCurrentSection->defaultTempo = 600;
  // The locked marker goes from 769 to 385 and so passes the free one at 500. The update has to
  // sort the list as well, or later insertions by time would start from a list out of order.
  UpdateMarkerTimes(false);
  EXPECT_EQ(Listed(), (Listing{{385, "locked"}, {500, "free"}}));
}

TEST_F(Markers, ShiftingLeftDeletesTheRemovedRange) {
  ASSERT_EQ(AddMarker(P("before"), 100, kMarkerKindMarker, false, 0), noErr);
  ASSERT_EQ(AddMarker(P("locked"), 200, kMarkerKindMarker, true, 0), noErr);
  ASSERT_EQ(AddMarker(P("inside"), 300, kMarkerKindMarker, false, 0), noErr);
  const Marker shortOne = Template(400, "s", kMarkerKindShort);
  ASSERT_EQ(InsertMarker(&shortOne, nullptr, -1), noErr);
  // The range from 150 to 350 is removed: "inside" at 300 goes, and "s" at 400 closes the gap by
  // moving to 200. The locked marker stays at 200 although it lies in the range.
  ShiftMarkersInRange(150, 350, -200);
  EXPECT_EQ(Listed(), (Listing{{100, "before"}, {200, "locked"}, {200, "s"}}));
  EXPECT_EQ(int32_t(GetMarker(1)->realTime), TicksToSubframes(200));
  // "s" goes from 200 to 1200. The locked marker at the same tick is passed over, and "before"
  // lies ahead of the range.
  ShiftMarkersInRange(150, 350, 1000);
  EXPECT_EQ(Listed(), (Listing{{100, "before"}, {200, "locked"}, {1200, "s"}}));
  // Delta 0 clears the range; nothing moves past the end time.
  ShiftMarkersInRange(1000, 2000, 0);
  EXPECT_EQ(GetMarkerCount(), 2);
  // "before" at 100 moves although the range ends at 2, so a shift to the right acts on what
  // follows the range too. The sum 100 + 0x7FFFFFFF does not fit in 32 bits; the time stops one
  // short of the end time, which is kept for the terminator.
  ShiftMarkersInRange(1, 2, 0x7FFFFFFF);
  EXPECT_EQ(Listed(), (Listing{{200, "locked"}, {kMarkerEndTime - 1, "before"}}));
  EXPECT_TRUE(Sound());
}

// Times scale about the selection start: 601 becomes 101 + 500 x 0.5 = 351, and 700 becomes 400.5,
// cut to 400. The end is exclusive, so the marker at 1101 keeps its time and length. The list is
// not sorted by this, as index 3 still holds the short marker.
TEST_F(Markers, ScalingActsOnTheSelectionOnly) {
  UseList(ListBytes({{101, kMarkerKindMarker, "a", 0, 0, 0, 100},
                     {601, kMarkerKindMarker, "b", 0, 0, 0, 101},
                     {1101, kMarkerKindMarker, "c", 0, 0, 0, 100},
                     {700, kMarkerKindShort, "s"}}));
  gSelectionStartTick = 101;
  gSelectionEndTick = 1101;
  ScaleMarkerTimes(0.5);
  EXPECT_EQ(int32_t(GetMarker(0)->time), 101);
  EXPECT_EQ(int32_t(GetMarker(1)->time), 351);
  EXPECT_EQ(int32_t(GetMarker(1)->length), 50);  // truncated
  EXPECT_EQ(int32_t(GetMarker(2)->time), 1101);
  EXPECT_EQ(int32_t(GetMarker(2)->length), 100);
  EXPECT_EQ(int32_t(GetMarker(3)->time), 400);
}

// The number is the index plus one, counted over the whole list, and lyrics show their bare text.
TEST_F(Markers, LabelsNumberPlainMarksOnly) {
  UseList(
      ListBytes({{1, kMarkerKindShort, "x"}, {2, kMarkerKindMarker, "Verse"}, {3, kMarkerKindLyric, "la"}}));
  auto label = [](int32_t i) {
    const uint8_t* l = GetMarkerLabel(i, GetMarker(i));
    return std::string(reinterpret_cast<const char*>(l + 1), l[0]);
  };
  EXPECT_EQ(label(0), "1) x");
  EXPECT_EQ(label(1), "2) Verse");
  EXPECT_EQ(label(2), "la");
  const Marker longName = Template(1, std::string(255, 'n'));
  // The prefix "100) " adds 5 characters to a name of 255, and the label is cut at 255 because its
  // length is a single byte.
  EXPECT_EQ(GetMarkerLabel(99, &longName)[0], 255);
}

TEST_F(Markers, SelectedMarkersAreFoundWidenARangeAndAreDeleted) {
  UseList(ListBytes({{100, kMarkerKindMarker, "a"},
                     {200, kMarkerKindMarker, "b", kMarkerSelected, 0, 0, 50},
                     {300, kMarkerKindShort, "c"},
                     {400, kMarkerKindLyric, "d", kMarkerSelected, 0, 0, 10}}));
  // The argument limits how many markers are looked at. With 1 only index 0 is tested, so the
  // selected marker at index 1 is missed; 99 runs past the list without harm.
  EXPECT_EQ(FirstSelectedMarker(1), -1);
  EXPECT_EQ(FirstSelectedMarker(99), 1);
  // The range given is widened rather than replaced. The start drops to 200, and the end grows to
  // 400 + 10 = 410, as the length of a marker counts toward its end.
  int32_t start = 250, end = 260;
  GetMarkerRangeOfSelected(&start, &end);
  EXPECT_EQ(start, 200);
  EXPECT_EQ(end, 410);
  gMarkersCurrentRow = 3;
  DeleteSelectedMarkers();
  EXPECT_EQ(Listed(), (Listing{{100, "a"}, {300, "c"}}));
  // Row 3 is beyond what remains once two of the four markers are gone, and the current row comes
  // out as 2.
  EXPECT_EQ(gMarkersCurrentRow, 2);
  EXPECT_EQ(gDocumentDirty, 1);
}

// Values such as 1234 and 0x0102 have unequal bytes, so a field left unswapped shows in the
// comparison. The short marker has none of these fields, and swapping them there would scramble
// its name.
TEST_F(Markers, FileOrderRoundTripKeepsShortMarkers) {
  const std::vector<Entry> entries = {
      {100, kMarkerKindShort, "abc"},
      {200, kMarkerKindMarker, "Verse", kMarkerLocked, 1234, 0x0102, 7, 3, 9}};
  UseList(ListBytes(entries));
  ASSERT_EQ(SwapMarkerList(gCurrentSection->markerList, true), noErr);
  EXPECT_EQ(Block(), ListBytes(entries, true));
  ASSERT_EQ(SwapMarkerList(gCurrentSection->markerList, false), noErr);
  EXPECT_EQ(Block(), ListBytes(entries));
  EXPECT_EQ(NameOf(GetMarker(0)), "abc");
}

TEST_F(Markers, CurrentDocumentsAreSwappedAndAnOldEndIsMended) {
  const std::vector<Entry> entries = {{100, kMarkerKindShort, "abc"}, {200, kMarkerKindLyric, "la", 0, 55}};
  gDocHeader.versionWord = 1830;
  // A terminator time of -1 is accepted on reading and replaced by kMarkerEndTime, which the
  // expected bytes carry by default.
  UseList(ListBytes(entries, true, 2, -1));
  Handle list = gCurrentSection->markerList;
  ASSERT_EQ(ConvertMarkerList(&list), noErr);
  gCurrentSection->markerList = list;
  EXPECT_EQ(Block(), ListBytes(entries));
}

// The older full form has its name at 14, so "Verse" took 20 bytes and now takes 42. The fields in
// front of the name carry over, the scales it had no room for become 0, and short markers keep
// their form.
TEST_F(Markers, OlderFullMarkersAreWidened) {
  gDocHeader.versionWord = 1000;
  const Entry full = {200, kMarkerKindMarker, "Verse", kMarkerLocked, 1234, 0x0102, 7};
  const Entry shortOne = {100, kMarkerKindShort, "abc"};
  UseList(ListBytes({shortOne, full}, true, 2, kMarkerEndTime, 14));
  Handle list = gCurrentSection->markerList;
  ASSERT_EQ(ConvertMarkerList(&list), noErr);
  gCurrentSection->markerList = list;
  EXPECT_EQ(Listed(), (Listing{{100, "abc"}, {200, "Verse"}}));
  const Marker* m = GetMarker(1);
  EXPECT_EQ(m->flags, kMarkerLocked);
  EXPECT_EQ(int32_t(m->realTime), 1234);
  EXPECT_EQ(int32_t(m->chord), 0x0102);
  EXPECT_EQ(int32_t(m->length), 7);
  EXPECT_EQ(int32_t(m->leadScale), 0);
  EXPECT_EQ(int32_t(m->chordScale), 0);
  EXPECT_EQ(MarkerSize(m), 42);
  EXPECT_TRUE(Sound());
}

TEST_F(Markers, TheOldestLayoutBecomesSortedPlainMarkers) {
  gDocHeader.versionWord = 576;
  const Entry late = {300, kMarkerKindShort, "b"};
  const Entry early = {100, kMarkerKindCopyright, "a", kMarkerLocked, 77};
  UseList(ListBytes({late, early}, true, 2, kMarkerEndTime, 14));
  Handle list = gCurrentSection->markerList;
  ASSERT_EQ(ConvertMarkerList(&list), noErr);
  gCurrentSection->markerList = list;
  EXPECT_EQ(Listed(), (Listing{{100, "a"}, {300, "b"}}));
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(GetMarker(i)->kind, kMarkerKindMarker);
  EXPECT_EQ(GetMarker(0)->flags, kMarkerLocked);
  EXPECT_EQ(int32_t(GetMarker(0)->realTime), 77);
  EXPECT_EQ(int32_t(GetMarker(1)->realTime), TicksToSubframes(300));
  EXPECT_TRUE(Sound());
}

// Each version takes a different route through the conversion, and the count of 4 is wrong in all
// three. The error is returned together with a usable list, cut to the one marker that could be
// read.
TEST_F(Markers, ADamagedDocumentListKeepsWhatWalksAndReportsIt) {
  for (uint16_t version : {uint16_t(500), uint16_t(1000), uint16_t(1830)}) {
    SCOPED_TRACE(version);
    gDocHeader.versionWord = version;
    const int32_t nameAt = version <= 1829 ? 14 : 36;
    UseList(ListBytes({{100, kMarkerKindMarker, "kept", 0, 5}}, true, 4, kMarkerEndTime, nameAt));
    Handle list = gCurrentSection->markerList;
    EXPECT_EQ(ConvertMarkerList(&list), kErrRecordBadSize);
    // The handle is stored back despite the error, because the list it refers to has been made
    // sound.
    gCurrentSection->markerList = list;
    EXPECT_TRUE(Sound());
    EXPECT_EQ(Listed(), (Listing{{100, "kept"}}));
  }
  Handle none = 0;
  EXPECT_EQ(ConvertMarkerList(&none), kErrParam);
}

}  // namespace
