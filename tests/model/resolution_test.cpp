// The clock resolution: the time base and note lengths derived from it, the
// rescaling rule for ticks, and converting a whole song to another
// resolution.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/pascal_strings.h"
#include "model/conductor_bars.h"
#include "model/document_header.h"
#include "model/locators.h"
#include "model/loops.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/resolution_convert.h"
#include "model/section_lifecycle.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/model/tempo_fixture.h"

namespace {

using Resolution = TempoSong;

std::array<uint16_t, kNoteLengthCount> NoteLengths() {
  std::array<uint16_t, kNoteLengthCount> out{};
  std::copy(gNoteLengths, gNoteLengths + kNoteLengthCount, out.begin());
  return out;
}

// The nearest note length: a length on an entry is that entry, one halfway
// between two takes the shorter, one beyond the whole note the whole note
// and one below the thirty-second triplet the sixty-fourth's index.
TEST_F(Resolution, NearestNoteLengthTakesTheShorterOfTwoAsNear) {
  constexpr int32_t kWhole = 4 * 384;
  FillNoteLengths(kWhole);
  // k x whole / 960 for the quarter (240), the dotted eighth (180), the
  // thirty-second triplet (20) and the whole (960).
  const int32_t quarter = 240 * kWhole / 960, dottedEighth = 180 * kWhole / 960, tripletThirtySecond = 20 * kWhole / 960;
  struct Case {
    int32_t length, index;
  };
  for (const Case& c : {Case{kWhole, 0}, Case{kWhole + 1, 0}, Case{quarter, 6}, Case{quarter - 1, 6},
                        Case{(quarter + dottedEighth) / 2, 7}, Case{(quarter + dottedEighth) / 2 + 1, 6},
                        Case{dottedEighth + 1, 7}, Case{tripletThirtySecond, 16},
                        Case{tripletThirtySecond - 1, 17}, Case{0, 17}})
    EXPECT_EQ(NearestNoteLengthIndex(c.length), c.index) << c.length;
}

TEST_F(Resolution, TimeBaseAndNoteLengths) {
  struct Case {
    int32_t resolution;
    std::array<uint16_t, kNoteLengthCount> lengths;
    int32_t sixteenth, eighth, tripletEighth, midiClock;
  };
  for (const Case& c : {Case{384,
                             {1536, 1152, 1024, 768, 576, 512, 384, 288, 256, 192, 144, 128, 96, 72, 64, 48, 32, 24},
                             96, 192, 128, 16},
                        Case{96, {384, 288, 256, 192, 144, 128, 96, 72, 64, 48, 36, 32, 24, 18, 16, 12, 8, 6}, 24, 48,
                             32, 4}}) {
    SCOPED_TRACE(c.resolution);
    gDocClocksPerQuarter = c.resolution;
    gConductorState.clocksPerBeat = 0;
    InitTimeBase();
    EXPECT_EQ(NoteLengths(), c.lengths);
    EXPECT_EQ(gClocksPerWhole, 4 * c.resolution);
    EXPECT_EQ(std::make_tuple(gClocksPerSixteenth, int32_t(gClocksPerSixteenthWord), int32_t(gClocksPerEighth),
                              gClocksPerTripletEighth, gTicksPerMidiClock),
              std::make_tuple(c.sixteenth, c.sixteenth, c.eighth, c.tripletEighth, c.midiClock));
    EXPECT_EQ(gClocksPerQuarter, c.resolution);
    EXPECT_EQ(gConductorState.clocksPerBar, 4 * c.resolution);
  }
}

TEST_F(Resolution, TheDefaultMeterAndTempo) {
  gConductorState.tempo = 5000;
  EXPECT_EQ(InitDefaultMeter(), 5000);
  EXPECT_EQ(gConductorState.tempo, 1100);
  gConductorState.beatsPerBar = 3;  // a meter in force is kept
  InitDefaultMeter();
  EXPECT_EQ(gConductorState.beatsPerBar, 3);
}

TEST_F(Resolution, RescalingTicks) {
  struct Case {
    int32_t tick, from, to, result;
  };
  for (const Case& c : {Case{385, 384, 96, 97}, Case{1, 384, 96, 1}, Case{3073, 384, 96, 769},
                        Case{769, 96, 384, 3073}, Case{386, 384, 96, 97}, Case{0, 384, 96, 1},
                        Case{0x7FFFFFFF, 96, 384, 1}, Case{5000, 0, 96, 5000}, Case{5000, 384, 0, 5000}}) {
    SCOPED_TRACE(c.tick);
    EXPECT_EQ(RescaleTick(c.tick, c.from, c.to), c.result);
  }
}

// A song at 384 clocks per quarter read as a document and converted to a
// working resolution of 96.
class SongConversion : public TempoSong {
 protected:
  void SetUp() override {
    TempoSong::SetUp();
    keptSectionHandles_ = gSectionHandles;
    gSectionHandles = slots_;
    slots_[0] = section_;
    gDocHeader = DocumentHeader{};
    gDocHeader.sectionSlotCount = 1;
    gDocHeader.clocksPerQuarter = 384;
    gDocHeader.editorNoteValue = 384.0f;
    SelectSectionByIndex(0);
    gCurrentSection->clocksPerQuarter = 384;
    gCurrentSection->highestTick = 3073;
    gCurrentSection->locators[1].tick = 1537;
    gCurrentSection->editorZoom = 0.0625f;
    SetCurrentTrackIndex(0);
    gConductorState.beatsPerBar = 3;
    gConductorState.clocksPerBeat = 384;
    gConductorState.clocksPerBar = 1152;
    SetTimeSignatureAt(3073);
    SetTempoAt(1537, 900);
    SetNotes({{385, 192}, {3000, 100}});
    LoopParameters loop{1537, 3073, 2};
    AddLoopEntry(&loop, gCurrentTrack);
    gCurrentTrack->endTick = 4225;
    ASSERT_EQ(CreateMarkerList(), noErr);
    ASSERT_EQ(AddMarker(PStringLiteral("Verse"), 1537, kMarkerKindMarker, false, 0), noErr);
    gSelectionStartTick = 1537;
    gSelectionEndTick = 3073;
    gDocumentDirty = 0;
  }
  void TearDown() override {
    TempoSong::TearDown();
    gSectionHandles = keptSectionHandles_;
    gDocHeader = DocumentHeader{};
  }
  Handle slots_[1] = {0};
  // The slot array the tests before this one made, given back untouched.
  Handle* keptSectionHandles_ = nullptr;
};

TEST_F(SongConversion, EverythingMovesToTheWorkingResolution) {
  gDocClocksPerQuarter = 96;
  gConductorState.clocksPerBeat = 0;
  InitTimeBase();
  uint8_t changed = 0;
  ConvertDocumentResolution(&changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(gDocumentDirty, 1);
  EXPECT_EQ(+gDocHeader.clocksPerQuarter, 96u);
  EXPECT_FLOAT_EQ(+gDocHeader.editorNoteValue, 96.0f);

  Section* s = gCurrentSection;
  EXPECT_EQ(+s->clocksPerQuarter, 96);
  EXPECT_EQ(+s->highestTick, 769);
  EXPECT_EQ(+s->locators[1].tick, 385);
  EXPECT_EQ(+s->locators[0].tick, 0);  // an empty locator stays empty
  EXPECT_EQ(+s->defaultClocksPerBeat, 96);
  EXPECT_FLOAT_EQ(+s->editorZoom, 0.25f);
  ConductorEvent* e = GetConductorList(s);
  EXPECT_EQ(std::make_tuple(int(e[0].type), int32_t(e[0].time)), std::make_tuple(2, 385));
  EXPECT_EQ(std::make_tuple(int(e[1].type), int32_t(e[1].time), int(e[1].value), int(e[1].clocksPerBar)),
            std::make_tuple(1, 769, 96, 288));
  EXPECT_EQ(BarToTicks(3), 769 + 288);

  // Event ticks are truncated as the edit commands' scaling does: 3000 is
  // 2999 / 4 + 1 = 750.75, so 750.
  EXPECT_EQ(EventTimes(), (std::vector<int32_t>{97, 750}));
  EXPECT_EQ(+GetMarker(0)->time, 385);
  EXPECT_EQ(std::make_tuple(gSelectionStartTick, gSelectionEndTick), std::make_tuple(385, 769));
  auto* note = static_cast<NoteEvent*>(TbHandleDeref(gCurrentTrack->eventList));
  EXPECT_EQ(+note->duration, 48);
  EXPECT_EQ(+gCurrentTrack->endTick, 1057);
  LoopRecordView loops = ViewLoopRecord(gCurrentTrack->loopRecord);
  EXPECT_EQ(std::make_tuple(int32_t(loops.entries[0].start), int32_t(loops.entries[0].end),
                            int32_t(loops.entries[0].spanEnd)),
            std::make_tuple(385, 769, 1153));

  // Reached again (as through a subsection reference), it is not scaled twice.
  gResolutionBefore = 384;
  RescaleSectionTimes(nullptr);
  EXPECT_EQ(+s->highestTick, 769);
  EXPECT_EQ(EventTimes(), (std::vector<int32_t>{97, 750}));
}

// A track's generator settings hold the bytes the song file carried: a
// count, then the record big-endian, its generation range at 210 and 214.
// The range moves with the song; no other byte changes.
TEST_F(SongConversion, ATracksGenerationRangeMovesInTheBytesTheFileCarried) {
  constexpr int32_t kRecordSize = 328, kCount = 4;
  std::vector<uint8_t> carried(size_t(kCount + kRecordSize));
  for (size_t i = 0; i < carried.size(); ++i) carried[i] = uint8_t(0x30 + i % 11);
  WriteBE32(carried.data(), kRecordSize);
  WriteBE32(carried.data() + kCount + 210, 1537);
  WriteBE32(carried.data() + kCount + 214, 3073);
  ASSERT_EQ(TbHandleFromBytes(carried.data(), &gCurrentTrack->generatorSettings, int32_t(carried.size())), noErr);
  gDocClocksPerQuarter = 96;
  gConductorState.clocksPerBeat = 0;
  InitTimeBase();
  uint8_t changed = 0;
  ConvertDocumentResolution(&changed);
  ASSERT_EQ(changed, 1);
  // A tick t at 384 to the quarter is (t - 1) / 4 + 1 at 96.
  std::vector<uint8_t> expected = carried;
  WriteBE32(expected.data() + kCount + 210, (1537 - 1) / 4 + 1);
  WriteBE32(expected.data() + kCount + 214, (3073 - 1) / 4 + 1);
  const auto* stored = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->generatorSettings));
  ASSERT_EQ(TbHandleSize(gCurrentTrack->generatorSettings), int32_t(expected.size()));
  EXPECT_EQ(std::vector<uint8_t>(stored, stored + expected.size()), expected);
}

TEST_F(SongConversion, TheSameResolutionChangesNothing) {
  uint8_t changed = 0;
  ConvertDocumentResolution(&changed);
  ChangeClockResolution();
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(gDocumentDirty, 0);
  EXPECT_EQ(+gCurrentSection->highestTick, 3073);
  EXPECT_EQ(EventTimes(), (std::vector<int32_t>{385, 3000}));
}

TEST_F(SongConversion, ChangingTheResolutionRebuildsTheTimeBase) {
  gCueStart.tick = 385;
  gLocatorTable[0] = LocatorMemory{};
  gLocatorTable[1].start.tick = 3073;
  gDocHeader.clocksPerQuarter = 192;
  ChangeClockResolution();
  EXPECT_EQ(gCueStart.tick, 193);
  EXPECT_EQ(gLocatorTable[0].start.tick, 0);  // an empty memory stays empty
  EXPECT_EQ(gLocatorTable[1].start.tick, 1537);
  EXPECT_EQ(std::make_tuple(gSelectionStartTick, gSelectionEndTick), std::make_tuple(769, 1537));
  EXPECT_EQ(+GetMarker(0)->time, 769);
  EXPECT_EQ(gDocClocksPerQuarter, 192);
  EXPECT_EQ(gClocksPerQuarter, 192);
  EXPECT_EQ(gNoteLengths[0], 768);
  EXPECT_EQ(gTempoTickTable[1200 - 120], 409600);  // twice the subframes per tick
  EXPECT_EQ(gDocumentDirty, 1);
  EXPECT_EQ(EventTimes(), (std::vector<int32_t>{193, 1500}));
  EXPECT_EQ(+gCurrentSection->clocksPerQuarter, 192);
  EXPECT_FLOAT_EQ(+gDocHeader.editorNoteValue, 192.0f);
}

}  // namespace
