// A track's notes captured as the current arpeggiator's pattern: steps of
// the shortest distance between note starts (a 32nd at least), the Sync
// entry nearest it, each step's first note as its pitch from the key's
// root, its duration in sixteenths of the step (longer than 20 is legato),
// the loudest velocity, rests where nothing starts; a drum track's pitches
// become the page's fixed pitches. Expected pages are worked out here from
// those rules at 384 clocks a quarter.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generators/arpeggiator_capture.h"
#include "generators/keyboard_window.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/tempo_tables.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/model/section_fixture.h"

namespace {

constexpr int32_t kQuarter = 384;
// The note-length table's entries the Sync menu offers: an eighth and a
// sixteenth.
constexpr uint8_t kEighthSync = 9, kSixteenthSync = 12;

class ArpeggiatorCapture : public SectionFixture {
 protected:
  void SetUp() override {
    resolution_ = gDocClocksPerQuarter;
    gDocClocksPerQuarter = kQuarter;
    MakeSection(1);
    ResetArpeggiators();
    gCurrentArpeggiatorIndex = 0;
    gKeySignature.store(2);  // D major: the root pitch class 2
    gSelectionStartTick = gSelectionEndTick = 1;
    gDocumentDirty = 0;
  }
  void TearDown() override {
    if (gCurrentTrack->drumSet != 0) {
      TbHandleDispose(gCurrentTrack->drumSet);
      gCurrentTrack->drumSet = 0;
    }
    ResetArpeggiators();
    gKeySignature.store(0);
    gSelectionStartTick = gSelectionEndTick = 1;
    gDocClocksPerQuarter = resolution_;
    SectionFixture::TearDown();
  }
  static std::vector<uint8_t> Played(int32_t time, uint8_t pitch, uint16_t duration, uint8_t velocity) {
    std::vector<uint8_t> bytes = Note(time, pitch, duration);
    reinterpret_cast<NoteEvent*>(bytes.data())->velocity = velocity;
    return bytes;
  }
  static uint8_t* Page() {
    Arpeggiator* record = gArpeggiatorSlots[0].load();
    return ArpPage(record, record->bytes[kArpCurrentPageAt]);
  }
  struct Step {
    int16_t pitch, velocity;
    uint8_t code;
  };
  static void ExpectSteps(const std::vector<Step>& steps) {
    for (size_t s = 0; s < steps.size(); ++s) {
      const uint8_t* b = ArpStep(Page(), int32_t(s));
      EXPECT_EQ(b[kStepDurationCodeAt], steps[s].code) << s;
      if (steps[s].code == kStepRest) continue;
      EXPECT_EQ(StepWord(b, kStepPitchAt), steps[s].pitch) << s;
      EXPECT_EQ(StepWord(b, kStepVelocityAt), steps[s].velocity) << s;
    }
  }
  int32_t resolution_ = 0;
};

TEST_F(ArpeggiatorCapture, AMelodyBecomesStepsOfTheShortestDistanceBetweenItsNotes) {
  // D, F#, then A with D above it (the louder), a rest, a long D.
  AttachList({Played(1, 62, 96, 80), Played(193, 66, 192, 100), Played(385, 69, 48, 90), Played(385, 74, 48, 110),
              Played(769, 74, 400, 70)});
  ASSERT_EQ(CaptureSelectionIntoArp(0), noErr);
  // Steps of 192 (an eighth); the root D of the lowest note's octave, 62.
  const int32_t step = 192, root = 2 + 62 / 12 * 12;
  ExpectSteps({{int16_t(62 - root), 80, uint8_t(96 * 16 / step)},
               {int16_t(66 - root), 100, uint8_t(192 * 16 / step)},
               {int16_t(69 - root), 110, uint8_t(48 * 16 / step)},
               {0, 0, kStepRest},
               {int16_t(74 - root), 70, kStepLegato}});  // 400 x 16 / 192 = 33
  // The range runs to the last note's end: 1168 ticks, 7 steps of 192.
  EXPECT_EQ(Page()[kPageStepCountAt], (1168 + step - 1) / step);
  EXPECT_EQ(Page()[kPageSyncAt], kEighthSync);
  EXPECT_EQ(Page()[kPageSwingAt], 50);
  EXPECT_EQ(PageStepLength(Page()), 192);
  EXPECT_EQ(gDocumentDirty, 1);
}

TEST_F(ArpeggiatorCapture, TheSelectionBoundsTheNotesAndADrumTracksPitchesBecomeFixedPitches) {
  gCurrentTrack->drumSet = TbHandleNewZeroed(4);
  // Kick and hat, hat, snare and hat a sixteenth apart; a note past the
  // selection is left out.
  AttachList({Played(1, 36, 48, 100), Played(1, 42, 48, 70), Played(97, 42, 48, 60), Played(193, 38, 48, 90),
              Played(193, 42, 48, 127), Played(1000, 49, 48, 127)});
  gSelectionStartTick = 1;
  gSelectionEndTick = 385;
  ASSERT_EQ(CaptureSelectionIntoArp(1), noErr);
  EXPECT_EQ(Page()[kPageMethodAt], kArpMethodFixedNote);
  const uint8_t fixed[] = {36, 42, 38, 0};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Page()[kPageFixedPitchesAt + size_t(i)], fixed[i]) << i;
  const int16_t masks[] = {1 | 2, 2, 4 | 2, 0};
  const int16_t velocities[] = {100, 60, 127, 0};
  for (int32_t s = 0; s < 4; ++s) {
    const uint8_t* b = ArpStep(Page(), s);
    EXPECT_EQ(StepWord(b, kStepTonesAt), masks[s]) << s;
    EXPECT_EQ(StepWord(b, kStepVelocityAt), velocities[s]) << s;
    EXPECT_EQ(b[kStepDurationCodeAt], s < 3 ? 48 * 16 / 96 : kStepRest) << s;
    if (s < 3) EXPECT_EQ(b[kStepSelectionAt], kToneMask) << s;
  }
  // The selection is 384 ticks: 4 steps of a sixteenth.
  EXPECT_EQ(Page()[kPageStepCountAt], 4);
  EXPECT_EQ(Page()[kPageSyncAt], kSixteenthSync);
}

TEST_F(ArpeggiatorCapture, ARangeShorterThanAThirtySecondGivesOneStepAndNoEventsIsRefused) {
  AttachList({Played(10, 60, 20, 100), Played(20, 64, 10, 90)});
  ASSERT_EQ(CaptureSelectionIntoArp(0), noErr);
  EXPECT_EQ(Page()[kPageStepCountAt], 1);
  EXPECT_EQ(ArpStep(Page(), 0)[kStepDurationCodeAt], 20 * 16 / 48);
  EXPECT_EQ(StepWord(ArpStep(Page(), 0), kStepVelocityAt), 100);
  DisposeList(gCurrentTrack->eventList);
  AttachList({});
  const std::vector<uint8_t> before(Page(), Page() + kArpPageSize);
  EXPECT_EQ(CaptureSelectionIntoArp(0), kErrNoInsertTarget);
  EXPECT_EQ(std::vector<uint8_t>(Page(), Page() + kArpPageSize), before);
}


// A Standard MIDI File: the header (format, tracks, ticks a quarter), then
// each track's bytes in an "MTrk" chunk.
std::vector<uint8_t> SmfBytes(uint16_t format, uint16_t ticksPerQuarter, const std::vector<std::vector<uint8_t>>& tracks) {
  std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), 0, uint8_t(tracks.size()),
                                uint8_t(ticksPerQuarter >> 8), uint8_t(ticksPerQuarter)};
  for (const std::vector<uint8_t>& track : tracks) {
    const uint32_t n = uint32_t(track.size());
    bytes.insert(bytes.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    bytes.insert(bytes.end(), track.begin(), track.end());
  }
  return bytes;
}

// The bytes written to a file in the temporary folder; its file record.
FileSpec WrittenFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / ("kestel_capture_" + name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  FileSpec spec{};
  EXPECT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
  return spec;
}

// At 96 ticks a quarter: D for a sixteenth, F# for an eighth (ended by a
// note-on of velocity 0 under running status), A for a 32nd; a conductor
// track without notes first.
const std::vector<uint8_t> kConductor = {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x2F, 0};
const std::vector<uint8_t> kMelody = {0,  0x90, 62, 80, 24, 0x80, 62, 0,  24, 0x90, 66, 100, 48, 66, 0,
                                      0,  69,   90, 12, 0x80, 69, 0,  0,  0xFF, 0x2F, 0};

TEST_F(ArpeggiatorCapture, AMidiFilesFirstTrackOfNotesBecomesThePatternInTheSongsTicks) {
  const FileSpec spec = WrittenFile("melody.mid", SmfBytes(1, 96, {kConductor, kMelody}));
  ASSERT_EQ(CaptureMidiFileIntoArp(&spec), noErr);
  // 96 file ticks are a quarter of 384: the notes start at 0, 192 and 384
  // and last 96, 192 and 48; steps of 192, the root D of the lowest note's
  // octave, 62.
  const int32_t step = 192, root = 2 + 62 / 12 * 12;
  ExpectSteps({{int16_t(62 - root), 80, uint8_t(96 * 16 / step)},
               {int16_t(66 - root), 100, uint8_t(192 * 16 / step)},
               {int16_t(69 - root), 90, uint8_t(48 * 16 / step)}});
  EXPECT_EQ(Page()[kPageStepCountAt], (384 + 48 + step - 1) / step);
  EXPECT_EQ(Page()[kPageSyncAt], kEighthSync);
  EXPECT_EQ(gDocumentDirty, 1);

  // Notes all on the drum channel become fixed pitches, as a drum track's.
  const std::vector<uint8_t> drums = {0, 0x99, 36, 100, 0, 0x99, 42, 60, 48, 0x89, 36, 0, 0, 0x89, 42, 0,
                                      0, 0x99, 38, 127, 48, 0x89, 38, 0, 0, 0xFF, 0x2F, 0};
  const FileSpec kit = WrittenFile("drums.mid", SmfBytes(0, 96, {drums}));
  ASSERT_EQ(CaptureMidiFileIntoArp(&kit), noErr);
  EXPECT_EQ(Page()[kPageMethodAt], kArpMethodFixedNote);
  const uint8_t fixed[] = {36, 42, 38};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Page()[kPageFixedPitchesAt + size_t(i)], fixed[i]) << i;
  EXPECT_EQ(StepWord(ArpStep(Page(), 0), kStepTonesAt), 1 | 2);
  EXPECT_EQ(StepWord(ArpStep(Page(), 1), kStepTonesAt), 4);
}

// A file timed in frames is timed as an import times it: its times are
// subframes (80 a frame) of the song's frame rate at the song's tempo,
// whatever frame rate and ticks a frame its division names; meta events
// leave the song as it was.
TEST_F(ArpeggiatorCapture, AFileTimedInFramesReadsItsTimesAsTheImportDoes) {
  SetSmpteFormat(1);  // 25 frames a second
  LoadTempoTables();
  constexpr int32_t kSecond = 25 * 80;  // subframes of a second at 25 frames
  // A second's rest, a note of a second and a half, then one of half a
  // second; the division says 30 frames of 10 ticks, which must not count.
  const std::vector<uint8_t> track = {0x8F, 0x50, 0x90, 60, 100, 0x97, 0x38, 0x80, 60, 0, 0, 0x90, 64, 90,
                                      0x87, 0x68, 0x80, 64, 0, 0, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0, 0xFF, 0x2F, 0};
  static_assert(0x0F * 128 + 0x50 == kSecond && 0x17 * 128 + 0x38 == kSecond * 3 / 2 && 0x07 * 128 + 0x68 == kSecond / 2);
  const int32_t tempoBefore = gCurrentSection->defaultTempo;
  gCurrentSection->defaultTempo = 1000;  // 100.0 beats a minute
  std::vector<CapturedNote> notes;
  bool drums = true;
  const std::vector<uint8_t> bytes = SmfBytes(0, 0xE20A, {track});  // -30 frames, 10 ticks a frame
  ASSERT_EQ(ReadMidiFileNotes(bytes.data(), int32_t(bytes.size()), &notes, &drums), noErr);
  // A second at the song's tempo (tenths of a beat a minute) in ticks.
  const double second = gCurrentSection->defaultTempo / 600.0 * kQuarter;
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NEAR(notes[0].time, second, 1);
  EXPECT_NEAR(notes[0].duration, second * 1.5, 1);
  EXPECT_EQ(notes[0].pitch, 60);
  EXPECT_NEAR(notes[1].time, second * 2.5, 1);
  EXPECT_NEAR(notes[1].duration, second * 0.5, 1);
  EXPECT_FALSE(drums);
  // The file's tempo was not taken.
  EXPECT_EQ(gCurrentSection->defaultTempo, 1000);
  gCurrentSection->defaultTempo = tempoBefore;
  SetSmpteFormat(3);
  LoadTempoTables();
}

// A file that is no MIDI file, or one that claims more than it holds, is
// refused with the status the message names it by, and the page keeps
// every byte.
TEST_F(ArpeggiatorCapture, ADamagedMidiFileIsRefusedAndChangesNothing) {
  const FileSpec good = WrittenFile("good.mid", SmfBytes(1, 96, {kConductor, kMelody}));
  ASSERT_EQ(CaptureMidiFileIntoArp(&good), noErr);
  const std::vector<uint8_t> before(Page(), Page() + kArpPageSize);
  gDocumentDirty = 0;
  std::vector<uint8_t> longTrack = SmfBytes(0, 96, {kMelody});
  longTrack[14 + 7] = uint8_t(kMelody.size() + 1);  // the chunk claims a byte more than the file has
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    OSErr status;
  } cases[] = {
      {"empty", {}, kMsgNotMidiFile},
      {"another kind of file", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, kMsgNotMidiFile},
      {"a track chunk past the file's end", longTrack, kMsgMidiFileError},
      {"a delta time that runs off the chunk", SmfBytes(0, 96, {{0x81, 0x82}}), kMsgMidiFileError},
      {"a data byte with no status before it", SmfBytes(0, 96, {{0, 60, 64}}), kMsgMidiFileError},
      {"a meta event longer than its chunk", SmfBytes(0, 96, {{0, 0xFF, 0x01, 0x7F, 'a'}}), kMsgMidiFileError},
      {"a note cut short", SmfBytes(0, 96, {{0, 0x90, 60}}), kMsgMidiFileError},
      {"a status byte where data belongs", SmfBytes(0, 96, {{0, 0x90, 60, 0x90}}), kMsgMidiFileError},
      {"a system message inside a track", SmfBytes(0, 96, {{0, 0xF2, 0, 0}}), kMsgMidiFileError},
      {"a damaged track before the notes", SmfBytes(1, 96, {{0, 0xFF, 0x03, 9, 'x'}, kMelody}), kMsgMidiFileError},
  };
  for (const auto& c : cases) {
    const FileSpec spec = WrittenFile("damaged.mid", c.bytes);
    EXPECT_EQ(CaptureMidiFileIntoArp(&spec), c.status) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(Page(), Page() + kArpPageSize), before) << c.what;
  }
  EXPECT_EQ(gDocumentDirty, 0);
  const FileSpec missing = WrittenFile("missing.mid", {});
  std::filesystem::remove(std::filesystem::temp_directory_path() / "kestel_capture_missing.mid");
  EXPECT_NE(CaptureMidiFileIntoArp(&missing), noErr);
  EXPECT_EQ(std::vector<uint8_t>(Page(), Page() + kArpPageSize), before);
}

}  // namespace
