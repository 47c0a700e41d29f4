// Chord-symbol markers rendered into chords on the current track, and the
// bass a symbol names put lowest.
#include "generators/chord_markers.h"

#include <gtest/gtest.h>

#include <vector>

#include "generators/chord_voicing.h"
#include "generators/generator_engine.h"
#include "model/current_state.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/selection_range.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/model/section_fixture.h"
#include "tests/support/pascal_text.h"

namespace {

std::vector<int32_t> WithBass(const char* text, int32_t root) {
  ChordSymbol symbol;
  EXPECT_EQ(ParseChordSymbol(text, &symbol), ChordSymbolResult::kChord) << text;
  const ChordNotes chord = ChordWithBass(symbol, root);
  return std::vector<int32_t>(chord.notes, chord.notes + chord.count);
}

TEST(ChordBass, TheBassNamedAfterTheSlashSoundsLowest) {
  // C7 stacks 60 64 67 70 72 76 79 82: E is its second tone, so C goes to
  // its copy an octave up, which the stack holds.
  EXPECT_EQ(WithBass("C7/E", 60), (std::vector<int32_t>{64, 67, 70, 72, 76, 79, 82}));
  // Am stacks 57 60 64 69 72 76 81 84: C second, A dropped for its copy.
  EXPECT_EQ(WithBass("Am/C", 57), (std::vector<int32_t>{60, 64, 69, 72, 76, 81, 84}));
  // No D among C7's first three tones nor later: the D below is added.
  EXPECT_EQ(WithBass("C7/D", 60), (std::vector<int32_t>{50, 60, 64, 67, 70, 72, 76, 79, 82}));
  // C9's D (74, after the third tone) gives way to the D below the chord.
  EXPECT_EQ(WithBass("C9/D", 60), (std::vector<int32_t>{50, 60, 64, 67, 70, 72, 76, 79}));
  // Without a bass the stack stays.
  EXPECT_EQ(WithBass("G", 55), (std::vector<int32_t>{55, 59, 62, 67, 71, 74, 79, 83}));
}

class ChordMarkers : public SectionFixture {
 protected:
  void SetUp() override {
    MakeSection(1);
    gCurrentSection->sectionLength = 100000;
    gCurrentSection->markerList = NewMarkerList();
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    savedVoices_ = gChordVoices;
    savedVoicing_ = gChordVoicing;
    gChordVoices = kVoicesAllTones;
    gChordVoicing = kVoicingAsBuilt;
    gPreviousVoicing = ChordNotes{};
  }
  void TearDown() override {
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    gChordVoices = savedVoices_;
    gChordVoicing = savedVoicing_;
    gSelectionStartTick = gSelectionEndTick = 1;
    SectionFixture::TearDown();
  }
  static void Mark(const char* name, int32_t time) {
    ASSERT_EQ(AddMarker(P(name).data(), time, kMarkerKindMarker, false, 0), noErr);
  }
  struct Sounding {
    int32_t time, pitch, duration;
    bool operator==(const Sounding& o) const { return time == o.time && pitch == o.pitch && duration == o.duration; }
  };
  static std::vector<Sounding> Notes() {
    std::vector<Sounding> notes;
    if (gCurrentTrack->eventList == 0) return notes;
    const auto* at = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
    const uint8_t* end = at + TbHandleSize(gCurrentTrack->eventList);
    for (; at + sizeof(NoteEvent) <= end; at += sizeof(NoteEvent)) {
      const auto* n = reinterpret_cast<const NoteEvent*>(at);
      if (n->time == 0) break;
      notes.push_back({n->time, n->pitch, n->duration});
    }
    return notes;
  }

 private:
  int16_t savedVoices_ = 0, savedVoicing_ = 0;
};

TEST_F(ChordMarkers, EachChordSymbolSoundsUntilTheNextAsOneUndoStep) {
  Mark("C", 1);
  Mark("Lyrics", 700);  // not a chord symbol: no chord, no boundary
  Mark("F", 1537);
  Mark("G7", 5000);  // after the selection
  gSelectionStartTick = 1;
  gSelectionEndTick = 3073;
  ASSERT_EQ(RenderChordMarkers(GeneratorSettings{}, 48, 84), noErr);
  // C on the lowest C from 48, three tones; F on the F nearest that C (53).
  EXPECT_EQ(Notes(), (std::vector<Sounding>{{1, 48, 1535}, {1, 52, 1535}, {1, 55, 1535},
                                            {1537, 53, 1535}, {1537, 57, 1535}, {1537, 60, 1535}}));
  UndoLastStep();
  EXPECT_EQ(Notes(), std::vector<Sounding>{});
}

TEST_F(ChordMarkers, AGenerationFirstRendersTheSelectionsChordMarkersInTheInsertRange) {
  struct Case {
    uint8_t trackType;
    uint32_t algorithms;
    bool rendered;
  };
  // A drum track gets no chords, nor does a run of the lead generator alone.
  for (const Case& c : {Case{1, 1u << 4, true}, Case{4, 1u << 4, false}, Case{1, 0x100000, false}}) {
    Mark("C", 1);
    Mark("F", 1537);
    gCurrentTrack->generatorKind = c.trackType;
    gGeneratorSettings = GeneratorSettings{};
    gGeneratorSettings.insertLow = 48;
    gGeneratorSettings.insertHigh = 84;
    gGeneratorSettings.enabledAlgorithms = c.algorithms;
    gGeneratorSettings.slotsPerPart = 1;
    gSelectionStartTick = 1;
    gSelectionEndTick = 3073;
    ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
    EXPECT_EQ(gChordVoices, kVoicesAllTones) << "the run's voices are its own";
    EXPECT_EQ(gChordVoicing, kVoicingAsBuilt);
    const std::vector<Sounding> notes = Notes();
    EXPECT_EQ(!notes.empty(), c.rendered) << int(c.trackType);
    for (const Sounding& n : notes) {
      EXPECT_GE(n.pitch, 48);
      EXPECT_LE(n.pitch, 84);
      const int32_t root = n.time == 1 ? 0 : 5;
      const int32_t interval = ((n.pitch - root) % 12 + 12) % 12;
      EXPECT_TRUE(interval == 0 || interval == 4 || interval == 7) << n.time << " " << n.pitch;
    }
    EXPECT_EQ(int32_t(gGeneratorSettings.rangeStart), 1);
    EXPECT_EQ(int32_t(gGeneratorSettings.rangeEnd), 3073);
    ResetTrackGenerator(gCurrentTrack->generatorState);
    if (gCurrentTrack->eventList != 0) DisposeList(gCurrentTrack->eventList);
    while (GetMarkerCount() > 0) DeleteMarker(GetMarker(0));
  }
}

TEST_F(ChordMarkers, WithoutChordSymbolsNothingIsWritten) {
  Mark("Verse", 100);
  gSelectionStartTick = 1;
  gSelectionEndTick = 3073;
  ASSERT_EQ(RenderChordMarkers(GeneratorSettings{}, 48, 84), noErr);
  EXPECT_EQ(Notes(), std::vector<Sounding>{});
}

}  // namespace
