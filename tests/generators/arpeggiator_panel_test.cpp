// The Keyboard window's arpeggiator panel pressed without a window: each
// control changes the current page of the current arpeggiator (or every
// page, for the arpeggiator-wide switches), refuses what its menu does not
// offer, and what the panel chose is what a chord held on the loopback
// input then plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "generators/arpeggiator_panel.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/clock/midi_clock.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "model/document_header.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"
#include "tests/midi/arpeggiator/arpeggiator_input_song.h"

namespace {

constexpr uint8_t kPlayed = 90;
constexpr uint8_t kChord[] = {60, 64, 67};
constexpr int32_t kChordTick = 100;
// The panel's sync menu: index 9 an eighth, 12 a sixteenth.
constexpr int32_t kEighthSync = 9, kSixteenthSync = 12;

class ArpeggiatorPanel : public ArpeggiatorInputSong {
 protected:
  void SetUp() override {
    ArpeggiatorInputSong::SetUp();
    if (HasFatalFailure()) return;
    gAccompanimentMode = 0;
    gCurrentArpeggiatorIndex = 0;
    ASSERT_NE(NewArpeggiator(0), nullptr);
    EnsurePatternPages(Record(), 1);
    gDocumentDirty = 0;
  }
  void TearDown() override {
    SetRealTimeArpeggiatorOn(0);
    gAccompanimentMode = 0;
    ArpeggiatorInputSong::TearDown();
  }

  static Arpeggiator* Record() { return gArpeggiatorSlots[0].load(); }
  static uint8_t* Page(int32_t p) { return ArpPage(Record(), p); }
  static uint8_t* CurrentPage() { return Page(Record()->bytes[kArpCurrentPageAt]); }

  // The note-ons of the arpeggiator's channel the loopback port received.
  static std::vector<SentMessage> NotesPlayed() {
    std::vector<SentMessage> notes;
    for (const SentMessage& m : Sent(1))
      if (IsNoteOn(m) && (m.bytes[0] & 0x0F) == kArpChannel) notes.push_back(m);
    return notes;
  }
};

TEST_F(ArpeggiatorPanel, EachControlSetsItsByteOfTheCurrentPageAndRefusesWhatItsMenuLacks) {
  struct Case {
    const char* what;
    int16_t item;
    int32_t value;
    bool taken;
    size_t at;        // page byte the control writes
    uint8_t mask;     // of that byte
    uint8_t expected;
  };
  const Case cases[] = {
      {"method Down", kArpItemMethod, kArpMethodDown, true, kPageMethodAt, 0xFF, kArpMethodDown},
      {"a method past Fixed Note", kArpItemMethod, 7, false, kPageMethodAt, 0xFF, kArpMethodDown},
      {"two octaves", kArpItemOctaves, 2, true, kPageOctavesAt, 0xFF, 2},
      {"32 steps", kArpItemSteps, 32, true, kPageStepCountAt, 0xFF, 32},
      {"no steps", kArpItemSteps, 0, false, kPageStepCountAt, 0xFF, 32},
      {"33 steps", kArpItemSteps, 33, false, kPageStepCountAt, 0xFF, 32},
      {"swing 66", kArpItemSwing, 66, true, kPageSwingAt, 0xFF, 66},
      {"swing below the slider", kArpItemSwing, 9, false, kPageSwingAt, 0xFF, 66},
      {"swing above the slider", kArpItemSwing, 91, false, kPageSwingAt, 0xFF, 66},
      {"flam -40", kArpItemFlam, -40, true, kPageFlamAt, 0xFF, uint8_t(int8_t(-40))},
      {"flam past -50", kArpItemFlam, -51, false, kPageFlamAt, 0xFF, uint8_t(int8_t(-40))},
      {"Retrigger on", kArpItemRetrigger, 1, true, kPageFlagsAt, kPageFlagRetrigger, kPageFlagRetrigger},
      {"Diatonic on", kArpItemDiatonic, 1, true, kPageFlagsAt, kPageFlagDiatonic, kPageFlagDiatonic},
      {"Alt Flam on", kArpItemAltFlam, 1, true, kPageFlagsAt, kPageFlagAltFlam, kPageFlagAltFlam},
      {"Retrigger off", kArpItemRetrigger, 0, true, kPageFlagsAt, kPageFlagRetrigger, 0},
      {"sync an eighth", kArpItemSync, kEighthSync, true, kPageSyncAt, 0xFF, kEighthSync},
      {"a sync past the table", kArpItemSync, kNoteLengthCount, false, kPageSyncAt, 0xFF, kEighthSync},
      {"play mode past the last", kArpItemPlayMode, kArpPlayOutOfRangeOnly + 1, false, kPagePlayModeAt, 0xFF, 0},
  };
  for (const Case& c : cases) {
    gDocumentDirty = 0;
    EXPECT_EQ(HandleKeyboardControl(nullptr, c.item, -1, c.value), c.taken) << c.what;
    EXPECT_EQ(CurrentPage()[c.at] & c.mask, c.expected) << c.what;
    EXPECT_EQ(gDocumentDirty, c.taken ? 1 : 0) << c.what << ": the document is changed only by a change";
  }
  // The step length follows the sync: an eighth is half a quarter.
  EXPECT_EQ(PageStepLength(CurrentPage()), gDocClocksPerQuarter / 2);
  // Remote setters refuse the sync lengths the panel's menu does not show.
  SetStepLengthIndex(kLastStepLengthIndex + 1);
  EXPECT_EQ(CurrentPage()[kPageSyncAt], kEighthSync);
  SetStepLengthIndex(kSixteenthSync);
  EXPECT_EQ(PageStepLength(CurrentPage()), gDocClocksPerQuarter / 4);
  // The sliders' setters keep the sliders' ranges: swing 10-90, flam
  // -50..50; a value past them leaves the page as it was.
  struct SliderCase {
    void (*set)(int32_t);
    int32_t value;
    size_t at;
    int8_t expected;
  };
  const SliderCase sliders[] = {
      {SetPatternSwing, 10, kPageSwingAt, 10},  {SetPatternSwing, 90, kPageSwingAt, 90},
      {SetPatternSwing, 91, kPageSwingAt, 90},  {SetPatternSwing, 0, kPageSwingAt, 90},
      {SetPatternFlam, 50, kPageFlamAt, 50},    {SetPatternFlam, -50, kPageFlamAt, -50},
      {SetPatternFlam, 51, kPageFlamAt, -50},   {SetPatternFlam, -99, kPageFlamAt, -50},
  };
  for (const SliderCase& c : sliders) {
    c.set(c.value);
    EXPECT_EQ(int8_t(CurrentPage()[c.at]), c.expected) << c.value;
  }
}

TEST_F(ArpeggiatorPanel, LatchAndPlayModeGoIntoEveryPageAndFixedNoteKeepsItsPitches) {
  EnsurePatternPages(Record(), 4);
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemLatch, -1, 1));
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemPlayMode, -1, kArpPlayAlways));
  for (int32_t p = 0; p < kArpPageCount; ++p) {
    EXPECT_NE(Page(p)[kPageFlagsAt] & kPageFlagLatch, 0) << "page " << p;
    EXPECT_EQ(Page(p)[kPagePlayModeAt], kArpPlayAlways) << "page " << p;
  }
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemLatch, -1, 0));
  for (int32_t p = 0; p < kArpPageCount; ++p) EXPECT_EQ(Page(p)[kPageFlagsAt] & kPageFlagLatch, 0) << "page " << p;

  // Fixed Note gives an empty page its pitches once; a second choice keeps
  // the pitches the user set since.
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemMethod, 2, kArpMethodFixedNote));
  ASSERT_NE(Page(2)[kPageFixedPitchesAt], 0);
  Page(2)[kPageFixedPitchesAt] = 70;
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemMethod, 2, kArpMethodFixedNote));
  EXPECT_EQ(Page(2)[kPageFixedPitchesAt], 70);
  EXPECT_EQ(Page(0)[kPageMethodAt], kArpMethodUpDown) << "only the page named changes";

  // A next-page link to the page itself means repeat it; another page is
  // stored one up and made when missing.
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemNextPage, 3, 3));
  EXPECT_EQ(Page(3)[kPageNextAt], 0);
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemNextPage, 3, 9));
  EXPECT_EQ(Page(3)[kPageNextAt], 10);
  EXPECT_GE(ArpPageCount(Record()), 10);
  EXPECT_FALSE(HandleKeyboardControl(nullptr, kArpItemNextPage, 3, kArpPageCount));
}

TEST_F(ArpeggiatorPanel, PageButtonsChooseInTheirGroupOrTheSectionsPagesInSync) {
  ASSERT_TRUE(SwitchPatternPage(0, 9, false));
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemFirstPageButton + 3, -1, 0));
  EXPECT_EQ(Record()->bytes[kArpCurrentPageAt], 11) << "button 4 of the second group of eight";
  EXPECT_EQ(Record()->bytes[kArpStartPageAt], 11);

  // In accompaniment mode button k stands for the k-th section of the
  // list; section code c plays the pair of pages from 2(c - 1), which every
  // arpeggiator takes in sync, leaving the page it returns to alone.
  gAccompanimentMode = 1;
  const uint8_t code = Record()->bytes[kArpCodesAt + 2];
  ASSERT_NE(code, 0);
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemFirstPageButton + 2, -1, 0));
  EXPECT_EQ(Record()->bytes[kArpCurrentPageAt], 2 * (code - 1));
  EXPECT_EQ(Record()->bytes[kArpStartPageAt], 11) << "a sync part is not a page switch";
  // The list ends at its first zero: the button after it does nothing.
  Record()->bytes[kArpCodesAt + 4] = 0;
  EXPECT_FALSE(HandleKeyboardControl(nullptr, kArpItemFirstPageButton + 4, -1, 0));
  EXPECT_FALSE(HandleKeyboardControl(nullptr, kArpItemLastPageButton, -1, 0)) << "the list has seven entries";
}

TEST_F(ArpeggiatorPanel, ShuffleExchangesTheUsedStepsOnly) {
  constexpr int32_t kUsed = 8;
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemSteps, -1, kUsed));
  std::vector<int16_t> before;
  for (int32_t s = 0; s < kArpStepCount; ++s) {
    SetStepWord(ArpStep(CurrentPage(), s), kStepPitchAt, int16_t(s + 1));
    SetStepWord(ArpStep(CurrentPage(), s), kStepVelocityAt, int16_t(100 + s));
  }
  ShuffleCurrentPage();
  std::vector<int16_t> used;
  for (int32_t s = 0; s < kArpStepCount; ++s) {
    const uint8_t* step = ArpStep(CurrentPage(), s);
    const int16_t pitch = StepWord(step, kStepPitchAt);
    EXPECT_EQ(StepWord(step, kStepVelocityAt), 100 + pitch - 1) << "a step moves whole, step " << s;
    if (s < kUsed) used.push_back(pitch);
    else EXPECT_EQ(pitch, s + 1) << "a step past the count stays";
  }
  std::sort(used.begin(), used.end());
  for (int32_t s = 0; s < kUsed; ++s) EXPECT_EQ(used[size_t(s)], s + 1) << "each used step is there once";
  EXPECT_EQ(gDocumentDirty, 1);
}

TEST_F(ArpeggiatorPanel, WhatThePanelChoseIsWhatTheHeldChordPlays) {
  // A page of four sixteenth steps, Down over the chord and an octave.
  SetPatternMethod(kArpMethodDown);
  SetStepLengthIndex(kSixteenthSync);
  SetPatternSteps(4);
  ASSERT_TRUE(HandleKeyboardControl(nullptr, kArpItemOctaves, -1, 1));
  SelectArpeggiator(0);
  SetRealTimeArpeggiatorOn(1);
  LocateSongPosition(1);
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(kChordTick);
  for (uint8_t pitch : kChord) Key(0x90, pitch, kPlayed);
  const int32_t sixteenth = gDocClocksPerQuarter / 4;
  // The first step on the song's grid of sixteenths (from tick 1) at or
  // after the chord, and six steps from there (the clock stopped in the
  // middle of the sixth, whatever ticks its periods hold).
  const int32_t first = 1 + (kChordTick - 1 + sixteenth - 1) / sixteenth * sixteenth;
  RunClockToTick(first + 5 * sixteenth + sixteenth / 2);
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  std::vector<uint8_t> tones;
  for (int32_t o = 0; o <= 1; ++o)
    for (uint8_t pitch : kChord) tones.push_back(uint8_t(pitch + 12 * o));
  const std::vector<SentMessage> played = NotesPlayed();
  ASSERT_EQ(played.size(), 6u);
  for (size_t j = 0; j < played.size(); ++j) {
    EXPECT_EQ(played[j].tick, first + int32_t(j) * sixteenth) << "note " << j;
    EXPECT_EQ(played[j].bytes[1], tones[tones.size() - 1 - j % tones.size()]) << "note " << j;
  }
}

}  // namespace
