// Making a section current, the song position routines and section copies.
#include "midi/playback/section_activation.h"
#include "model/section_copies.h"
#include "model/section_slots.h"
#include "model/tempo_map.h"
#include "model/time_ruler.h"
#include "model/track_records.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/support/feedback_answers.h"

// The transport fixture supplies a song whose current section these tests edit directly. They then
// activate it, locate in it or run the clock, and check what reached the program's globals: zoom,
// view range, tempo scale, locators, song position and play end. The later tests build a second
// section in slot 1 and attach it to the notes track as a copy or a linked subsection. Section
// fields of zero often mean "not set", so several cases pair a zero with a real value.
class SectionActivation : public TransportSong {};

TEST_F(SectionActivation, AZoomOfZeroTakesTheProgramsAndKeepsIt) {
  gProgramEditorZoom = 0.25f;
  // Zero counts as no zoom of its own: the program's 0.25 is written into the section. With 2.0
  // stored, the value travels the other way, from section to program.
  gCurrentSection->editorZoom = 0.0f;
  ActivateCurrentSection(false);
  EXPECT_FLOAT_EQ(gCurrentSection->editorZoom, 0.25f);
  EXPECT_FLOAT_EQ(gProgramEditorZoom, 0.25f);
  gCurrentSection->editorZoom = 2.0f;
  ActivateCurrentSection(false);
  EXPECT_FLOAT_EQ(gProgramEditorZoom, 2.0f);
}

TEST_F(SectionActivation, AViewRangeStartOfZeroLeavesTheProgramsRange) {
  gViewRangeStart = 100;
  gViewRangeEnd = 200;
  // The start alone decides whether the range is used. With start 0 even the end of 999 is
  // ignored; with start 50 both ends are taken, giving 50 to 999.
  gCurrentSection->viewStart = 0;
  gCurrentSection->viewEnd = 999;
  ActivateCurrentSection(false);
  EXPECT_EQ(gViewRangeStart, 100);
  EXPECT_EQ(gViewRangeEnd, 200);
  gCurrentSection->viewStart = 50;
  ActivateCurrentSection(false);
  EXPECT_EQ(gViewRangeStart, 50);
  EXPECT_EQ(gViewRangeEnd, 999);
}

TEST_F(SectionActivation, TheTempoScaleFallsBackToTheProgramsThenToUnity) {
  struct Case {
    uint16_t section;
    uint16_t program;
    // A nonzero section scale wins (3072 over 1024), then a nonzero program scale, and unity when
    // both are 0.
    uint16_t applied;
  } cases[] = {{0, 0, kTempoScaleUnity}, {0, 1024, 1024}, {3072, 1024, 3072}};
  for (const Case& c : cases) {
    gCurrentSection->tempoScale = c.section;
    gTempoScale = c.program;
    ApplySectionTempoScale();
    EXPECT_EQ(gTempoScale.load(), c.applied) << c.section << " " << c.program;
  }
  // The scale is a global, so the last row's 3072 is replaced before other tests run.
  gTempoScale = kTempoScaleUnity;
}

TEST_F(SectionActivation, TheLocatorMemoriesComeFromTheSection) {
  // Section locators 2 and 3 are the start and end of one pair, which lands in table entry 1.
  gCurrentSection->locators[2] = {1537, 1000, 44100.0f};
  gCurrentSection->locators[3] = {3073, 2000, 44100.0f};
  ActivateCurrentSection(false);
  EXPECT_EQ(gLocatorTable[1].start.tick, 1537);
  const int64_t sample = gLocatorTable[1].start.sample;  // packed: read by value
  EXPECT_EQ(sample, 1000);
  EXPECT_EQ(gLocatorTable[1].end.tick, 3073);
  const float rate = gLocatorTable[1].end.rate;
  EXPECT_FLOAT_EQ(rate, 44100.0f);
}

TEST_F(SectionActivation, ViewXOfFarTicksIsClampedToTheDrawingRange) {
  // At one pixel per clock with the view starting at tick 1, x is the tick minus 1: tick 101 gives
  // 100, while 40001 would give 40000 and stops at 16385.
  gViewRangeStart = 1;
  gEditorPixelsPerClock = 1.0;
  gEditorTimeOrigin = 0;
  EXPECT_EQ(TicksToViewX(1 + 100), 100);
  EXPECT_EQ(TicksToViewX(1 + 40000), 16385);
  EXPECT_EQ(TicksToViewX(1 - 40000), -16385);
}

TEST_F(SectionActivation, TheLengthOfASongWhoseLastTrackLoopsIsEndless) {
  UpdateSectionLengthSubframes(true);
  EXPECT_EQ(gCurrentSection->lengthSubframes, TicksToSubframes(kSongEnd));
  // Ending 1536 ticks after the song's previous end makes the looping track the last one, so the
  // length becomes the largest 32-bit value instead of a real end, and the transport end follows
  // it.
  TrackAt(kLoopTrack)->endTick = kSongEnd + 1536;  // now the track that ends last loops
  UpdateSectionLengthSubframes(true);
  EXPECT_EQ(gCurrentSection->lengthSubframes, 0x7FFFFFFF);
  EXPECT_EQ(gTransportEndSubframes, 0x7FFFFFFF);
}

TEST_F(SectionActivation, ChangingTheLengthWhilePlayingMovesThePlayEnd) {
  // Play must already be running when the length changes, since the case is about the timer's end
  // tick being replaced mid-play; the clock then has to stop exactly on the new end.
  Request(kTransportPlay);
  RunClockToTick(100);
  SetSectionLength(kBar5);
  EXPECT_EQ(gMidiTimer.endTick.load(), kBar5);
  RunClockUntilStopped(20000);
  EXPECT_EQ(gTickCount.load(), kBar5);
}

TEST_F(SectionActivation, MarkedSectionsAreCountedFromSlot9AndCleared) {
  int32_t first = 0;
  int32_t last = 0;
  EXPECT_EQ(CountFlaggedSections(&first, &last), 0);
  // With nothing marked, first is 9 and last is -1, so a loop from first to last runs zero times.
  EXPECT_EQ(first, 9);
  EXPECT_EQ(last, -1);
  // Bit 0x04 is the mark being counted; the current section sits in slot 0, so first and last both
  // become 0.
  gCurrentSection->playFlags |= 0x04;
  EXPECT_EQ(CountFlaggedSections(&first, &last), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  ClearSectionMarks();
  EXPECT_EQ(CountFlaggedSections(&first, &last), 0);
}

TEST_F(SectionActivation, OpeningASongWithoutMarksMarksTheStartSection) {
  gCurrentSection->playFlags = 0;
  gDocHeader.currentSectionIndex = 0;
  ActivateStartSection(true);
  EXPECT_NE(gCurrentSection->playFlags & 0x04, 0);
  EXPECT_EQ(gSongPosition.tick, 1);
  EXPECT_EQ(gPlaySectionHandle, gSectionHandles[0]);
  // Activation only raises the request; it stays at 1 until a service pass handles and clears it.
  EXPECT_EQ(gAudioPrimeRequested, 1);
  ServicePass();  // priming has nothing to prime here
  EXPECT_EQ(gAudioPrimeRequested, 0);
}

TEST_F(SectionActivation, LocatingToTheSelectionStartTakesItsSamplePosition) {
  gSelectionStartTick = 0;  // nothing ever selected
  gSelectionStartSample = 0;
  gSelectionSampleRate = 0.0f;
  // Here the argument 0 stands for the selection start: the same call gives tick 0 now and tick
  // 1537 once the selection has moved there.
  LocateSongPosition(0);
  EXPECT_EQ(gSongPosition.tick, 0);
  EXPECT_EQ(gBar.load(), 0);
  gSelectionStartTick = 1537;
  gSelectionStartSample = 88200;
  gSelectionSampleRate = 44100.0f;
  LocateSongPosition(0);
  EXPECT_EQ(gSongPosition.tick, 1537);
  const int64_t sample = gSongPosition.sample;  // packed: read by value
  EXPECT_EQ(sample, 88200);
  EXPECT_EQ(gSongPositionCopy.tick, 1537);
  // Bars count from 0 and ticks from 1, so tick 1537, which is 1 + 1536, begins bar 1.
  EXPECT_EQ(gBar.load(), 1);
}

class SectionCopies : public TransportSong {
 protected:
  // Slot 1: a one-track section named `name` that `refs` subsections.
  void MakeSourceSection(const char* name, uint8_t refs) {
    // The block holds one header and one track record, all zero, so only the fields a test relies
    // on are filled in below.
    const Handle h = TbHandleNewZeroed(kSectionHeaderSize + kTrackRecordSize);
    ASSERT_NE(h, 0u);
    gSectionHandles[1] = h;
    auto* s = static_cast<Section*>(TbHandleDeref(h));
    s->trackCount = 1;
    s->sectionNumber = 7;
    // The name is stored with its length in the first byte and no terminator, so readers must use
    // that count.
    s->name[0] = uint8_t(std::strlen(name));
    std::memcpy(s->name + 1, name, s->name[0]);
    SectionFirstTrack(s)->recordSize = kTrackRecordSize;
    if (refs != 0) {
      // The resize works on the current track, so slot 1 is made current for it and the previous
      // section is put back afterwards. The track is refreshed last, once the old section is
      // current again.
      PushCurrentSection();
      SelectSectionByIndex(1);
      RelockCurrentSection();
      SetCurrentTrackIndex(0);
      ResizeSubsectionRefs(refs);
      PopCurrentSection();
      RefreshCurrentTrack();
    }
  }
};

TEST_F(SectionCopies, NestedSubsectionsAreRefusedWithTheNestingMessage) {
  RecordReports();
  // An assertion failing inside the helper returns only from the helper; this wrapper stops the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(MakeSourceSection("Chorus", 1));
  SetCurrentTrackIndex(kNotesTrack);
  // The target track needs a reference entry first, as entry 0 is the one to be filled. The
  // source's own reference is what makes the call return 1.
  ResizeSubsectionRefs(1);
  EXPECT_EQ(MakeSubsectionFromSection(true, 1, 0), 1);
  const auto journal = MessageJournalEntries();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().text, "Sorry, SubSection nesting not supported!");
}

TEST_F(SectionCopies, ACopysNameIsCutTo32Characters) {
  // The prefix " Copy " takes 6 of the 32 characters, leaving 26 of the 30: the letters a to z
  // stay and "1234" is cut.
  ASSERT_NO_FATAL_FAILURE(MakeSourceSection("abcdefghijklmnopqrstuvwxyz1234", 0));  // 30 characters
  SetCurrentTrackIndex(kNotesTrack);
  ResizeSubsectionRefs(1);
  ASSERT_EQ(MakeSubsectionFromSection(true, 1, 0), noErr);
  const Handle made = TrackSubsectionRef(gCurrentTrack, 0)->section;
  ASSERT_NE(made, 0u);
  const auto* s = static_cast<const Section*>(TbHandleDeref(made));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->name + 1), s->name[0]),
            std::string(" Copy abcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(s->trackCount, 1);
  EXPECT_EQ(s->sectionFlags & kSectionIsSubsection, 0) << "a copy is no linked subsection";
}

TEST_F(SectionCopies, ALinkedSubsectionKeepsTheSourcesNumber) {
  ASSERT_NO_FATAL_FAILURE(MakeSourceSection("Bridge", 0));
  SetCurrentTrackIndex(kNotesTrack);
  ResizeSubsectionRefs(1);
  // Passing false links instead of copying: the subsection flag is set, where the copy made with
  // true has it clear, and the number 7 carries over.
  ASSERT_EQ(MakeSubsectionFromSection(false, 1, 0), noErr);
  const auto* s = static_cast<const Section*>(TbHandleDeref(TrackSubsectionRef(gCurrentTrack, 0)->section));
  EXPECT_NE(s->sectionFlags & kSectionIsSubsection, 0);
  EXPECT_EQ(s->sectionNumber, 7);
}
