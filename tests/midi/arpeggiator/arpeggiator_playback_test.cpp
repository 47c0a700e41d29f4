// Arpeggiators played by the clock: a chord held on an input destination
// that names arpeggiator 0 comes out of the destination's thru route (the
// loopback port 2) as the pattern of the page, each note at the tick the
// page's step lengths and swing give from the song's grid, with the tone
// the method's walk names and the step's length and velocity. The
// expectations are computed here from the page's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/engine_lock.h"
#include "midi/arpeggiator/arpeggiator_block.h"
#include "midi/arpeggiator/arpeggiator_chords.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "midi/clock/midi_clock.h"
#include "midi/input/input_queues.h"
#include "midi/input/midi_devices_input.h"
#include "model/conductor_bars.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"
#include "model/track_event.h"
#include "tests/midi/arpeggiator/arpeggiator_input_song.h"

namespace {

constexpr int32_t kSixteenthSync = 12;  // the note-length table's sixteenth
constexpr int32_t kSixteenth = 96;      // at 384 clocks per quarter
constexpr int32_t kChordTick = 100;     // the chord goes down here
constexpr int32_t kRunUntil = 1500;
constexpr uint8_t kChord[] = {60, 64, 67};
constexpr uint8_t kPlayed = 90;
// Where the tests that switch pages switch.
constexpr int32_t kSwitch = 500;

// The tone the method's walk plays j-th over n tones, by the walk's shape.
int32_t ToneOfWalk(uint8_t method, int32_t j, int32_t n) {
  if (n == 1) return 0;
  switch (method) {
    case kArpMethodDown: return n - 1 - j % n;
    case kArpMethodUpDown: {
      const int32_t p = j % (2 * n - 2);
      return p < n ? p : 2 * n - 2 - p;
    }
    case kArpMethodUpDownEdges: {
      const int32_t p = j % (2 * n);
      return p < n ? p : 2 * n - 1 - p;
    }
    default: return j % n;
  }
}

struct ExpectedNote {
  int32_t tick;
  uint8_t pitch;
  uint8_t velocity;
  int32_t length;
};

struct PageCase {
  const char* what;
  uint8_t method;
  uint8_t octaves;
  uint8_t swing;
  uint8_t steps;
  uint8_t durationCode;  // of every step
  int16_t stepVelocity;  // of every step, relative mode
  uint8_t restStep;      // a step that rests; steps = none
};

class ArpeggiatorPlayback : public ArpeggiatorInputSong {
 protected:
  static uint8_t* Page() { return ArpPage(gArpeggiatorSlots[0].load(), 0); }

  void SetPage(const PageCase& c) {
    Arpeggiator* record = NewArpeggiator(0);
    EngineEditScope edit;
    uint8_t* page = ArpPage(record, 0);
    page[kPageSyncAt] = kSixteenthSync;
    StoreField<uint16_t>(page, kPageStepLengthAt, kSixteenth);
    page[kPageMethodAt] = c.method;
    page[kPageOctavesAt] = c.octaves;
    page[kPageSwingAt] = c.swing;
    page[kPageStepCountAt] = c.steps;
    for (int32_t s = 0; s < c.steps; ++s) {
      uint8_t* step = ArpStep(page, s);
      step[kStepDurationCodeAt] = s == c.restStep ? kStepRest : c.durationCode;
      SetStepWord(step, kStepVelocityAt, c.stepVelocity);
    }
  }

  void HoldChord() {
    for (uint8_t pitch : kChord) Key(0x90, pitch, kPlayed);
  }
  void ReleaseChord() {
    for (uint8_t pitch : kChord) Key(0x80, pitch, 0);
  }

  // Plays to the tick with the arpeggiator on, the chord held from
  // kChordTick to `release` (0: never).
  void Play(int32_t release) {
    SetRealTimeArpeggiatorOn(1);
    Request(kTransportPlay);
    ASSERT_TRUE(IsMidiClockPlaying());
    RunClockToTick(kChordTick);
    HoldChord();
    if (release != 0) {
      RunClockToTick(release);
      ReleaseChord();
    }
    RunClockToTick(kRunUntil);
  }

  // Plays from the song's start to kRunUntil with the chord held from
  // kChordTick, then stops and lets the chord go.
  void PlayWholeRun() {
    ClearSent();
    LocateSongPosition(1);
    ASSERT_NO_FATAL_FAILURE(Play(0));
    SetTransportRequestBits(kTransportStop);
    SettleTransport();
    ReleaseChord();
    StopInputStreams();
  }

  // The notes of the page case for a chord held from kChordTick until
  // `release`, from the page's own arithmetic.
  // From `switchTick` on, the pattern plays a page whose steps are the
  // page case's an octave up; `chordTick` is when the pattern starts.
  static std::vector<ExpectedNote> Model(const PageCase& c, int32_t release, int32_t until = kRunUntil,
                                         int32_t switchTick = 0, int32_t chordTick = kChordTick) {
    std::vector<uint8_t> tones;
    for (int32_t o = 0; o <= c.octaves; ++o)
      for (uint8_t pitch : kChord) tones.push_back(uint8_t(pitch + 12 * o));
    const int32_t first = c.swing == 50 ? kSixteenth : (kSixteenth * c.swing + 25) / 50;
    const int32_t second = 2 * kSixteenth - first;
    std::vector<ExpectedNote> notes;
    int32_t boundary = 1;
    int32_t walked = 0;
    const int32_t end = release != 0 ? release : until;
    for (int32_t k = 0; boundary < end; ++k) {
      const int32_t length = k % 2 == 0 ? first : second;
      const int32_t step = k % c.steps;
      if (boundary >= chordTick && step != c.restStep) {
        const int32_t tone = ToneOfWalk(c.method, walked++, int32_t(tones.size()));
        const int32_t velocity = c.stepVelocity == 0 ? kPlayed : (c.stepVelocity + kPlayed) / 2;
        const int32_t duration = c.durationCode == 0 ? length : (length * c.durationCode + 8) / 16;
        const int32_t up = switchTick != 0 && boundary >= switchTick ? 12 : 0;
        notes.push_back({boundary, uint8_t(tones[size_t(tone)] + up), uint8_t(velocity), duration});
      }
      boundary += length;
    }
    return notes;
  }

  // The notes the loopback port received: each note-on with the ticks to
  // its note-off.
  // (Reading them takes them from the port.)
  static std::vector<ExpectedNote> Played() { return NotesOn(Sent(1), kArpChannel); }
  static std::vector<ExpectedNote> NotesOn(const std::vector<SentMessage>& sent, uint8_t channel) {
    std::vector<ExpectedNote> notes;
    auto ours = [channel](const SentMessage& m) { return (m.bytes[0] & 0x0F) == channel; };
    for (size_t i = 0; i < sent.size(); ++i) {
      if (!IsNoteOn(sent[i]) || !ours(sent[i])) continue;
      int32_t length = -1;
      for (size_t j = i + 1; j < sent.size(); ++j) {
        if (IsNoteOff(sent[j]) && ours(sent[j]) && sent[j].bytes[1] == sent[i].bytes[1]) {
          length = sent[j].tick - sent[i].tick;
          break;
        }
      }
      notes.push_back({sent[i].tick, sent[i].bytes[1], sent[i].bytes[2], length});
    }
    return notes;
  }

  // Page 1 as page 0 with every step an octave up.
  static void CopyPageOctaveUp() {
    Arpeggiator* record = gArpeggiatorSlots[0].load();
    EnsurePatternPages(record, 2);
    EngineEditScope edit;
    std::memcpy(ArpPage(record, 1), ArpPage(record, 0), kArpPageSize);
    for (int32_t s = 0; s < kArpStepCount; ++s) SetStepWord(ArpStep(ArpPage(record, 1), s), kStepPitchAt, 12);
  }

  // Plays the page with the chord held from kChordTick and switches to page
  // 1 (the page an octave up) at kSwitch.
  void PlayAndSwitchToPageOne(const PageCase& c, bool all) {
    SetPage(c);
    CopyPageOctaveUp();
    SetRealTimeArpeggiatorOn(1);
    Request(kTransportPlay);
    RunClockToTick(kChordTick);
    HoldChord();
    RunClockToTick(kSwitch);
    ASSERT_TRUE(SwitchPatternPage(0, 1, all));
  }

  static void ExpectSame(const std::vector<ExpectedNote>& played, const std::vector<ExpectedNote>& model, const char* what,
                         int32_t until = kRunUntil) {
    ASSERT_EQ(played.size(), model.size()) << what;
    for (size_t i = 0; i < model.size(); ++i) {
      EXPECT_EQ(played[i].tick, model[i].tick) << what << " note " << i;
      EXPECT_EQ(played[i].pitch, model[i].pitch) << what << " note " << i;
      EXPECT_EQ(played[i].velocity, model[i].velocity) << what << " note " << i;
      // A note still sounding when the transport stops ends with it.
      if (played[i].length >= 0 && model[i].tick + model[i].length <= until)
        EXPECT_EQ(played[i].length, model[i].length) << what << " note " << i;
    }
  }

  // The retrigger delay: 30 ms in ticks at the song's tempo.
  static int32_t RetriggerDelay() {
    const double ticks = 0.030 * (gTempoWord.load() / 10.0) / 60.0 * gDocClocksPerQuarter;
    return std::clamp(int32_t(ticks + 0.5), 1, 255);
  }

  // The Up walk over the lowest `n` of the tones from `start` until `end`
  // (exclusive), one note a sixteenth, at the played velocity.
  static void Walk(const uint8_t* tones, int32_t n, int32_t start, int32_t end, std::vector<ExpectedNote>* notes) {
    for (int32_t k = 0; start + k * kSixteenth < end; ++k)
      notes->push_back({start + k * kSixteenth, tones[k % n], kPlayed, kSixteenth});
  }
};

constexpr uint8_t kNoRest = 0xFF;
constexpr PageCase kUpFourSteps = {"up", kArpMethodUp, 0, 50, 4, 0, 0, kNoRest};

TEST_F(ArpeggiatorPlayback, EachPagePlaysItsPatternOnTheSongsGrid) {
  const PageCase cases[] = {
      {"up", kArpMethodUp, 0, 50, 4, 0, 0, kNoRest},
      {"down, one octave", kArpMethodDown, 1, 50, 8, 0, 0, kNoRest},
      {"up and down", kArpMethodUpDown, 0, 50, 4, 0, 0, kNoRest},
      {"up and down with edges, one octave", kArpMethodUpDownEdges, 1, 50, 16, 0, 0, kNoRest},
      {"swing 66", kArpMethodUp, 0, 66, 4, 0, 0, kNoRest},
      {"half-length notes, step velocity", kArpMethodUp, 0, 50, 4, 8, 100, kNoRest},
      {"a resting step", kArpMethodUp, 0, 50, 4, 0, 0, 2},
  };
  for (const PageCase& c : cases) {
    SetPage(c);
    ASSERT_NO_FATAL_FAILURE(PlayWholeRun());
    ExpectSame(Played(), Model(c, 0), c.what);
  }
}

TEST_F(ArpeggiatorPlayback, DiatonicStepsCountFromTheKeyOrFromTheChord) {
  // The section is in D major (circle-of-fifths position 2).
  gCurrentSection->defaultKey = 2;
  struct Case {
    const char* what;
    uint8_t options;
    int32_t up[3];  // semitones two degrees take each tone of the chord
  };
  // The built-in table's column 2 for the tones' places above the root:
  // from D the chord lies 10, 2 and 5 up (rows give 2, 2, 2); from the
  // chord's lowest tone C, 0, 4 and 7 (2, 1, 2).
  const Case cases[] = {
      {"from the key", 0, {2, 2, 2}},
      {"from the chord", kArpOptionRootFromChord, {2, 1, 2}},
  };
  const PageCase c = kUpFourSteps;
  for (const Case& k : cases) {
    SetPage(c);
    {
      EngineEditScope edit;
      Page()[kPageFlagsAt] = kPageFlagDiatonic;
      for (int32_t s = 0; s < c.steps; ++s) SetStepWord(ArpStep(Page(), s), kStepPitchAt, 2);
      gArpeggiatorSlots[0].load()->bytes[kArpOptionsAt] = k.options;
    }
    ASSERT_NO_FATAL_FAILURE(PlayWholeRun());
    std::vector<ExpectedNote> model = Model(c, 0);
    for (ExpectedNote& note : model)
      for (size_t t = 0; t < 3; ++t)
        if (note.pitch == kChord[t]) {
          note.pitch = uint8_t(note.pitch + k.up[t]);
          break;
        }
    ExpectSame(Played(), model, k.what);
  }
}

TEST_F(ArpeggiatorPlayback, ALegatoNoteLastsToTheEndOfItsPageChain) {
  // Two pages of four sixteenths, every step a rest but the first step of
  // one page, which is legato.
  struct Case {
    const char* what;
    uint8_t next0, next1;  // the pages' following page + 1
    int32_t legatoPage;
    int32_t firstNote;     // the step's first tick after the chord
    int32_t period;        // ticks between its notes
    int32_t length;        // the rest of its page and chain, less a tick
  };
  const int32_t page = 4 * kSixteenth;
  const Case cases[] = {
      {"page 0 of the chain 0 1: page 1 follows", 2, 1, 0, 1 + 2 * page, 2 * page, page + page - 1},
      {"page 1 is the chain's last", 2, 1, 1, 1 + page, 2 * page, page - 1},
      {"a page that repeats itself", 0, 0, 0, 1 + page, page, page - 1},
  };
  const PageCase steps = {"rests", kArpMethodUp, 0, 50, 4, kStepRest, 0, kNoRest};
  constexpr int32_t kUntil = 2400;
  for (const Case& c : cases) {
    SetPage(steps);
    Arpeggiator* record = gArpeggiatorSlots[0].load();
    EnsurePatternPages(record, 2);
    {
      EngineEditScope edit;
      std::memcpy(ArpPage(record, 1), ArpPage(record, 0), kArpPageSize);
      ArpPage(record, 0)[kPageNextAt] = c.next0;
      ArpPage(record, 1)[kPageNextAt] = c.next1;
      ArpStep(ArpPage(record, c.legatoPage), 0)[kStepDurationCodeAt] = kStepLegato;
    }
    ClearSent();
    LocateSongPosition(1);
    SetRealTimeArpeggiatorOn(1);
    Request(kTransportPlay);
    RunClockToTick(kChordTick);
    HoldChord();
    RunClockToTick(kUntil);
    SetTransportRequestBits(kTransportStop);
    SettleTransport();
    ReleaseChord();
    StopInputStreams();
    const std::vector<ExpectedNote> played = Played();
    const int32_t expected = (kUntil - c.firstNote + c.period - 1) / c.period;
    ASSERT_EQ(int32_t(played.size()), expected) << c.what;
    for (size_t i = 0; i < played.size(); ++i) {
      EXPECT_EQ(played[i].tick, c.firstNote + int32_t(i) * c.period) << c.what << " note " << i;
      if (played[i].tick + c.length <= kUntil) EXPECT_EQ(played[i].length, c.length) << c.what << " note " << i;
    }
  }
}

TEST_F(ArpeggiatorPlayback, AStepsToneMaskEndsTheHeldNotesOfItsSlotsSooner) {
  // Four sixteenths: step 0 holds the highest tone (legato), step 2 plays
  // the lower tones of its mask, steps 1 and 3 rest. A mask bit of the held
  // note's slot (slot 0, the first held note) ends it when step 2 starts;
  // without it the note lasts the page's rest, less a tick. A step whose
  // tones flam apart ends nothing.
  struct Case {
    const char* what;
    int16_t mask;
    int8_t flam;
    int32_t length;
  };
  const Case cases[] = {
      {"slot 0 in the mask", 0x3, 0, 2 * kSixteenth},
      {"slot 0 not in the mask", 0x2, 0, 4 * kSixteenth - 1},
      {"a flam", 0x3, 10, 4 * kSixteenth - 1},
  };
  for (const Case& c : cases) {
    SetPage({"held", kArpMethodUp, 0, 50, 4, kStepRest, 0, kNoRest});
    {
      EngineEditScope edit;
      Page()[kPageFlamAt] = uint8_t(c.flam);
      uint8_t* held = ArpStep(Page(), 0);
      held[kStepDurationCodeAt] = kStepLegato;
      held[kStepSelectionAt] = kToneHigh;
      uint8_t* masked = ArpStep(Page(), 2);
      masked[kStepDurationCodeAt] = 0;
      masked[kStepSelectionAt] = kToneMask;
      SetStepWord(masked, kStepTonesAt, c.mask);
    }
    ASSERT_NO_FATAL_FAILURE(PlayWholeRun());
    int32_t heldNotes = 0;
    for (const ExpectedNote& note : Played()) {
      // Step 0 of each pass of the page.
      if ((note.tick - 1) % (4 * kSixteenth) != 0) continue;
      ++heldNotes;
      EXPECT_EQ(note.pitch, kChord[2]) << c.what;
      if (note.tick + c.length <= kRunUntil) EXPECT_EQ(note.length, c.length) << c.what << " at " << note.tick;
    }
    EXPECT_EQ(heldNotes, 3) << c.what << ": passes from 385 to 1500";
  }
}

TEST_F(ArpeggiatorPlayback, AResynchronisationStartsTheStepRunsFromTheirFirstTone) {
  // Step 0 runs 0, 1, 2 semitones up over its passes and walks up the
  // chord; the other steps rest. A resynchronisation between the second
  // and third pass starts the walk and the run again.
  SetPage({"run", kArpMethodUp, 0, 50, 4, kStepRest, 0, kNoRest});
  {
    EngineEditScope edit;
    uint8_t* step = ArpStep(Page(), 0);
    step[kStepDurationCodeAt] = 0;
    step[kStepFirstRunTonesAt] = 3;
  }
  BuildStepNoteList(0, 0, 0);
  ASSERT_NE(StepNoteListOf(0, 0, 0), nullptr);
  constexpr int32_t kPass = 4 * kSixteenth;
  constexpr int32_t kResync = 1 + 2 * kPass + kSixteenth;
  ClearSent();
  LocateSongPosition(1);
  SetRealTimeArpeggiatorOn(1);
  Request(kTransportPlay);
  RunClockToTick(kChordTick);
  HoldChord();
  RunClockToTick(kResync);
  ResyncSourceStreams(kResync);
  RunClockToTick(1 + 4 * kPass);
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  ReleaseChord();
  StopInputStreams();
  FreeStepNoteLists(0, -1);
  // Passes start at 1 + k x kPass; the chord goes down in the first.
  const std::vector<uint8_t> expected = {uint8_t(kChord[0] + 0), uint8_t(kChord[1] + 1), uint8_t(kChord[0] + 0),
                                         uint8_t(kChord[1] + 1)};
  std::vector<uint8_t> pitches;
  for (const ExpectedNote& note : Played()) pitches.push_back(note.pitch);
  EXPECT_EQ(pitches, expected);
}

TEST_F(ArpeggiatorPlayback, TwoInputsOfOneArpeggiatorStepItOncePerTick) {
  // A second destination names arpeggiator 0 too, on its own channel: the
  // pattern keeps its pace and each destination sends every note.
  constexpr uint8_t kSecondChannel = 14;
  InputRingSlot slots[kRingSlots] = {};
  MidiInputQueue second = {};
  ASSERT_NO_FATAL_FAILURE(AddInput(&second, slots, kSecondChannel, 0));
  const PageCase c = kUpFourSteps;
  SetPage(c);
  ASSERT_NO_FATAL_FAILURE(Play(0));
  queue_.next = nullptr;
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  ReleaseChord();
  StopInputStreams();
  const std::vector<SentMessage> sent = Sent(1);
  ExpectSame(NotesOn(sent, kArpChannel), Model(c, 0), "first destination");
  ExpectSame(NotesOn(sent, kSecondChannel), Model(c, 0), "second destination");
}

TEST_F(ArpeggiatorPlayback, AnAccompanimentPlaysTheRecognisedChordInItsVoicing) {
  const uint16_t majorTriad = 0x091;
  PublishArpChordTypes(&majorTriad, 1);
  gAccompanimentMode = 1;
  const PageCase c = kUpFourSteps;
  SetPage(c);
  PublishArpeggiatorSettings(0);
  ASSERT_NO_FATAL_FAILURE(Play(0));
  gAccompanimentMode = 0;
  PublishArpChordTypes(nullptr, 0);
  PublishArpeggiatorSettings(0);
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  ReleaseChord();
  StopInputStreams();
  // C E G held: C major, voiced from the default lowest accompaniment note
  // 38 as 48 52 55, which the walk plays in place of the held tones.
  std::vector<ExpectedNote> model = Model(c, 0);
  for (ExpectedNote& note : model) note.pitch = uint8_t(note.pitch - 12);
  ExpectSame(Played(), model, "accompaniment");
}

TEST_F(ArpeggiatorPlayback, ALatchedAccompanimentGoesOnWhenItsChordIsStruckAgain) {
  // C E G held at 100 and let go (latched) at 300; at 600 a new chord
  // begins. C major again in another inversion keeps the walk going; F
  // major restarts it. The walk's first step after 600 (673, its sixth
  // note) tells them apart: tone 2 going on, tone 0 restarted.
  const uint16_t majorTriad = 0x091;
  PublishArpChordTypes(&majorTriad, 1);
  gAccompanimentMode = 1;
  constexpr int32_t kRelease = 300;
  constexpr int32_t kRestrike = 600;
  struct Case {
    const char* what;
    uint8_t keys[3];
    uint8_t voiced[3];  // from the lowest accompaniment note 38
    bool restarts;
  };
  const Case cases[] = {
      {"C major again, inverted", {64, 67, 72}, {48, 52, 55}, false},
      {"F major", {65, 69, 72}, {41, 45, 48}, true},
  };
  const PageCase c = kUpFourSteps;
  for (const Case& k : cases) {
    SetPage(c);
    {
      EngineEditScope edit;
      Page()[kPageFlagsAt] = kPageFlagLatch;
    }
    PublishArpeggiatorSettings(0);
    ClearSent();
    LocateSongPosition(1);
    SetRealTimeArpeggiatorOn(1);
    Request(kTransportPlay);
    RunClockToTick(kChordTick);
    HoldChord();
    RunClockToTick(kRelease);
    ReleaseChord();
    RunClockToTick(kRestrike);
    for (uint8_t pitch : k.keys) Key(0x90, pitch, kPlayed);
    RunClockToTick(kRunUntil);
    SetTransportRequestBits(kTransportStop);
    SettleTransport();
    for (uint8_t pitch : k.keys) Key(0x80, pitch, 0);
    StopInputStreams();
    // The model walks C major voiced 48 52 55 throughout; after the
    // restrike the voiced chord is the case's, walked on or from its start.
    std::vector<ExpectedNote> model = Model(c, 0);
    int32_t walked = 0;
    int32_t restartAt = -1;
    for (ExpectedNote& note : model) {
      if (note.tick < kRestrike) {
        note.pitch = uint8_t(note.pitch - 12);
      } else {
        if (restartAt < 0) restartAt = walked;
        const int32_t tone = (k.restarts ? walked - restartAt : walked) % 3;
        note.pitch = k.voiced[tone];
      }
      ++walked;
    }
    ExpectSame(Played(), model, k.what);
  }
  gAccompanimentMode = 0;
  PublishArpChordTypes(nullptr, 0);
  PublishArpeggiatorSettings(0);
}

TEST_F(ArpeggiatorPlayback, TheSecondToFifthNotesOfAStepTakeTheirOwnVelocities) {
  // Chords of C E G; the velocities repeat every two steps, so steps 0 and
  // 2 take step 0's: its 2nd note its own velocity, its 3rd its own, and
  // steps 1 and 3 step 1's, which has none. Relative mode halves each
  // with the played velocity.
  constexpr int16_t kStepVelocity = 100;
  constexpr uint8_t kOwn[] = {120, 30, 0, 0};
  const PageCase c = {"chords", kArpMethodChords, 0, 50, 4, 0, kStepVelocity, kNoRest};
  SetPage(c);
  {
    EngineEditScope edit;
    Page()[kPageVelocityStepsAt] = 2;
    std::memcpy(ArpStep(Page(), 0) + kStepNoteVelocitiesAt, kOwn, sizeof kOwn);
    // Step 2's own are not the ones step 2 plays with.
    std::memset(ArpStep(Page(), 2) + kStepNoteVelocitiesAt, 1, kStepNoteVelocityCount);
  }
  ASSERT_NO_FATAL_FAILURE(PlayWholeRun());
  std::vector<ExpectedNote> model;
  int32_t boundary = 1;
  for (int32_t k = 0; boundary < kRunUntil; ++k, boundary += kSixteenth) {
    if (boundary < kChordTick) continue;
    const bool own = (k % c.steps) % 2 == 0;
    for (size_t i = 0; i < 3; ++i) {
      const int32_t s = own && i >= 1 && kOwn[i - 1] != 0 ? kOwn[i - 1] : kStepVelocity;
      model.push_back({boundary, kChord[i], uint8_t((s + kPlayed) / 2), kSixteenth});
    }
  }
  ExpectSame(Played(), model, "own velocities");
}

TEST_F(ArpeggiatorPlayback, AFlamStartsAStepsTonesOneGapApartUpOrDown) {
  for (int8_t flam : {int8_t(13), int8_t(-13)}) {
    SetPage({"chords", kArpMethodChords, 0, 50, 4, 0, 0, kNoRest});
    {
      EngineEditScope edit;
      Page()[kPageFlamAt] = uint8_t(flam);
    }
    ASSERT_NO_FATAL_FAILURE(PlayWholeRun());
    // The gap is the flam's share of the step length to nearest; the tones
    // start one gap after another, from the lowest up or from the top down.
    const int32_t gap = (kSixteenth * std::abs(flam) + 50) / 100;
    std::vector<ExpectedNote> model;
    for (int32_t boundary = 1; boundary < kRunUntil; boundary += kSixteenth) {
      if (boundary < kChordTick) continue;
      for (int32_t i = 0; i < 3; ++i) {
        const uint8_t pitch = kChord[flam > 0 ? i : 2 - i];
        if (boundary + i * gap < kRunUntil) model.push_back({boundary + i * gap, pitch, kPlayed, kSixteenth});
      }
    }
    ExpectSame(Played(), model, flam > 0 ? "up" : "down");
  }
}

TEST_F(ArpeggiatorPlayback, RestartRequestsWaitForTheRetriggerDelayOrComeAtTheNextTick) {
  const int32_t delay = RetriggerDelay();
  ASSERT_LT(delay, kSixteenth - 3);
  constexpr uint8_t kTones[] = {60, 64, 67, 72};
  const PageCase c = kUpFourSteps;
  auto play = [&](uint8_t flags) {
    SetPage(c);
    {
      EngineEditScope edit;
      Page()[kPageFlagsAt] = flags;
    }
    PublishArpeggiatorSettings(0);
    ClearSent();
    LocateSongPosition(1);
    SetRealTimeArpeggiatorOn(1);
    Request(kTransportPlay);
  };
  auto finish = [&] {
    RunClockToTick(kRunUntil);
    SetTransportRequestBits(kTransportStop);
    SettleTransport();
    for (uint8_t pitch : kTones) Key(0x80, pitch, 0);
    StopInputStreams();
  };
  {
    // A strummed chord: its keys three ticks apart start the pattern once,
    // the delay after the last.
    play(kPageFlagRetrigger);
    for (int32_t i = 0; i < 3; ++i) {
      RunClockToTick(kChordTick + 3 * i);
      Key(0x90, kTones[i], kPlayed);
    }
    finish();
    std::vector<ExpectedNote> model;
    Walk(kTones, 3, kChordTick + 6 + delay, kRunUntil, &model);
    ExpectSame(Played(), model, "strummed");
  }
  {
    // A key that joins the held chord just after a step restarts the walk
    // over the four tones, the delay after it.
    play(kPageFlagRetrigger);
    RunClockToTick(kChordTick);
    HoldChord();
    const int32_t start = kChordTick + delay;
    const int32_t join = start + 4 * kSixteenth + 3;
    RunClockToTick(join);
    Key(0x90, kTones[3], kPlayed);
    finish();
    std::vector<ExpectedNote> model;
    Walk(kTones, 3, start, join + delay, &model);
    Walk(kTones, 4, join + delay, kRunUntil, &model);
    ExpectSame(Played(), model, "joined");
  }
  struct Case {
    const char* what;
    int32_t level;
    bool restarts;
  };
  // Without Retrigger: a level-1 request leaves the grid's pattern as it
  // is; level 2 starts it again at step 0 on the next tick.
  constexpr int32_t kRequest = 600;
  for (const Case& k : {Case{"level 1", 1, false}, Case{"level 2", 2, true}}) {
    play(0);
    RunClockToTick(kChordTick);
    HoldChord();
    RunClockToTick(kRequest);
    RequestStreamService(0, k.level);
    finish();
    std::vector<ExpectedNote> model = Model(c, 0);
    if (k.restarts) {
      model.erase(std::remove_if(model.begin(), model.end(), [](const ExpectedNote& n) { return n.tick > kRequest; }),
                  model.end());
      Walk(kTones, 3, kRequest + 1, kRunUntil, &model);
    }
    ExpectSame(Played(), model, k.what);
  }
}

TEST_F(ArpeggiatorPlayback, ReleasingTheChordStopsThePattern) {
  const PageCase c = {"up", kArpMethodUp, 0, 50, 4, 0, 0, kNoRest};
  SetPage(c);
  constexpr int32_t kRelease = 700;
  ASSERT_NO_FATAL_FAILURE(Play(kRelease));
  ExpectSame(Played(), Model(c, kRelease), "released at 700");
}

TEST_F(ArpeggiatorPlayback, AStalledClockKeepsTheGrid) {
  const PageCase c = {"up", kArpMethodUp, 0, 66, 4, 0, 0, kNoRest};
  SetPage(c);
  SetRealTimeArpeggiatorOn(1);
  Request(kTransportPlay);
  RunClockToTick(kChordTick);
  HoldChord();
  RunClockToTick(400);
  // The user-interface thread holds the engine lock for a while: the clock
  // owes its ticks and catches up once the lock is free.
  ASSERT_EQ(AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit), 0);
  for (int32_t i = 0; i < 30; ++i) MmTimerStep(1);
  ReleaseSpinLock(&gEngineLock);
  RunClockToTick(kRunUntil);
  const std::vector<ExpectedNote> played = Played();
  const std::vector<ExpectedNote> model = Model(c, 0);
  // Every note still starts on a tick of the grid, in the walk's order.
  ASSERT_EQ(played.size(), model.size());
  for (size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(played[i].tick, model[i].tick) << i;
    EXPECT_EQ(played[i].pitch, model[i].pitch) << i;
  }
}

TEST_F(ArpeggiatorPlayback, LatchKeepsTheChordUntilANewOneBegins) {
  const PageCase c = {"up", kArpMethodUp, 0, 50, 4, 0, 0, kNoRest};
  SetPage(c);
  {
    EngineEditScope edit;
    Page()[kPageFlagsAt] = kPageFlagLatch;
  }
  PublishArpeggiatorSettings(0);
  ASSERT_NO_FATAL_FAILURE(Play(700));
  // Released at 700 but latched: the pattern plays on to the end.
  ExpectSame(Played(), Model(c, 0), "latched");
}

TEST_F(ArpeggiatorPlayback, ASwitchedPageTakesOverAtTheEndOfThePlayingPass) {
  const PageCase c = kUpFourSteps;
  ASSERT_NO_FATAL_FAILURE(PlayAndSwitchToPageOne(c, false));
  RunClockToTick(kRunUntil);
  // Passes of four sixteenths start at 1, 385, 769...: the one playing at
  // the switch finishes first.
  const int32_t pass = 4 * kSixteenth;
  const int32_t passEnd = 1 + ((kSwitch - 1) / pass + 1) * pass;
  ExpectSame(Played(), Model(c, 0, kRunUntil, passEnd), "switched at 500");
  const Arpeggiator* record = gArpeggiatorSlots[0].load();
  EXPECT_EQ(record->bytes[kArpCurrentPageAt], 1);
  EXPECT_EQ(record->bytes[kArpStartPageAt], 1);
}

TEST_F(ArpeggiatorPlayback, AllArpeggiatorsSwitchPagesAtTheNextBar) {
  const PageCase c = kUpFourSteps;
  ASSERT_NO_FATAL_FAILURE(PlayAndSwitchToPageOne(c, true));
  const int32_t nextBar = BarToTicks(1);
  ASSERT_GT(nextBar, kSwitch);
  const int32_t until = nextBar + 800;
  RunClockToTick(until);
  ExpectSame(Played(), Model(c, 0, until, nextBar), "switched at the bar", until);
}

TEST_F(ArpeggiatorPlayback, SwitchingToAMissingPageMakesItWithItsDefaults) {
  Arpeggiator* record = NewArpeggiator(0);
  ASSERT_TRUE(SwitchPatternPage(0, 5, false));
  EXPECT_EQ(ArpPageCount(record), 6);
  for (int32_t p = 1; p <= 5; ++p) {
    EXPECT_EQ(ArpPage(record, p)[kPageStepCountAt], kArpDefaultStepCount) << p;
    EXPECT_EQ(ArpPage(record, p)[kPageSwingAt], kArpStraightSwing) << p;
  }
  // Back to page 2: the pages made stay.
  ASSERT_TRUE(SwitchPatternPage(0, 2, false));
  EXPECT_EQ(ArpPageCount(record), 6);
  EXPECT_EQ(record->bytes[kArpCurrentPageAt], 2);
  EXPECT_FALSE(SwitchPatternPage(0, kArpPageCount, false));
  EXPECT_FALSE(SwitchPatternPage(0, -1, false));
  EXPECT_FALSE(SwitchPatternPage(kArpeggiatorCount, 0, false));
  // A slot never made has no page to switch (slots once made stay).
  if (gArpeggiatorSlots[3].load() == nullptr) EXPECT_FALSE(SwitchPatternPage(3, 0, false));
}

TEST_F(ArpeggiatorPlayback, BetweenPlaysALoneKeyAsItselfAndArpeggiatesKeysThatJoinIt) {
  // Every step an octave up, so that the keys that go thru (channel 15 as
  // well) are told from the pattern's notes by their pitch.
  const PageCase c = kUpFourSteps;
  constexpr int32_t kJoin = 400;
  constexpr int32_t kRelease = 1000;
  constexpr int32_t kLoneAgain = 1100;
  constexpr int32_t kLoneRelease = 1200;
  struct Case {
    const char* what;
    uint8_t flags;
  };
  for (const Case& k : {Case{"held back until a key joins", 0}, Case{"Retrigger starts it at every key", kPageFlagRetrigger}}) {
    SetPage(c);
    {
      EngineEditScope edit;
      Page()[kPagePlayModeAt] = kArpPlayBetween;
      Page()[kPageFlagsAt] = k.flags;
      for (int32_t s = 0; s < c.steps; ++s) SetStepWord(ArpStep(Page(), s), kStepPitchAt, 12);
    }
    PublishArpeggiatorSettings(0);
    ClearSent();
    LocateSongPosition(1);
    SetRealTimeArpeggiatorOn(1);
    Request(kTransportPlay);
    RunClockToTick(kChordTick);
    Key(0x90, kChord[0], kPlayed);
    RunClockToTick(kJoin);
    Key(0x90, kChord[1], kPlayed);
    Key(0x90, kChord[2], kPlayed);
    RunClockToTick(kRelease);
    ReleaseChord();
    RunClockToTick(kLoneAgain);
    Key(0x90, kChord[2], kPlayed);
    RunClockToTick(kLoneRelease);
    Key(0x80, kChord[2], 0);
    RunClockToTick(kRunUntil);
    const std::vector<ExpectedNote> played = Played();
    std::vector<ExpectedNote> thru;
    std::vector<ExpectedNote> pattern;
    for (const ExpectedNote& note : played) (note.pitch < kChord[0] + 12 ? thru : pattern).push_back(note);
    if (k.flags == 0) {
      // The lone keys sound as themselves, the pattern only from the join.
      ASSERT_EQ(thru.size(), 2u) << k.what;
      EXPECT_EQ(thru[0].tick, kChordTick);
      EXPECT_EQ(thru[0].pitch, kChord[0]);
      EXPECT_EQ(thru[0].length, kRelease - kChordTick);
      EXPECT_EQ(thru[1].tick, kLoneAgain);
      EXPECT_EQ(thru[1].pitch, kChord[2]);
      EXPECT_EQ(thru[1].length, kLoneRelease - kLoneAgain);
      // The lone key of 1100 holds the pattern back again.
      ExpectSame(pattern, Model(c, kRelease, kRunUntil, 1, kJoin), k.what);
    } else {
      // Every key starts the pattern: none goes thru, and the pattern plays
      // from the first key on and from the lone key again, each time once
      // the retrigger delay passed.
      const int32_t delay = RetriggerDelay();
      EXPECT_TRUE(thru.empty()) << k.what;
      ASSERT_FALSE(pattern.empty()) << k.what;
      EXPECT_EQ(pattern.front().tick, kChordTick + delay) << k.what;
      EXPECT_EQ(pattern.front().pitch, kChord[0] + 12) << k.what;
      EXPECT_EQ(pattern.back().tick, kLoneAgain + delay) << k.what;
      EXPECT_EQ(pattern.back().pitch, kChord[2] + 12) << k.what;
    }
    SetTransportRequestBits(kTransportStop);
    SettleTransport();
    StopInputStreams();
  }
}

TEST_F(ArpeggiatorPlayback, ChordsFromAnotherThreadWhileTheClockRuns) {
  const PageCase c = {"up", kArpMethodUp, 1, 50, 4, 0, 0, kNoRest};
  SetPage(c);
  {
    EngineEditScope edit;
    Page()[kPageFlagsAt] = kPageFlagRetrigger;
  }
  SetRealTimeArpeggiatorOn(1);
  int32_t passes = 0;
  // This thread is the input's: chords go down and up while the clock plays
  // on its own thread.
  ASSERT_NO_FATAL_FAILURE(PlayBesideAClockThread(1, kRunUntil, [&] {
    if (++passes % 2 == 1) {
      HoldChord();
    } else {
      ReleaseChord();
    }
  }));
  ReleaseChord();
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  // Every note sent was one of the chord's tones, and every one ended.
  int32_t sounding = 0;
  for (const SentMessage& m : Sent(1)) {
    if ((m.bytes[0] & 0x0F) != kArpChannel) continue;
    if (IsNoteOn(m)) {
      ++sounding;
      const int32_t pitch = m.bytes[1];
      EXPECT_TRUE(pitch == 60 || pitch == 64 || pitch == 67 || pitch == 72 || pitch == 76 || pitch == 79) << pitch;
    } else if (IsNoteOff(m)) {
      --sounding;
    }
  }
  EXPECT_EQ(sounding, 0);
}

}  // namespace

// Pages chosen in sync: every page k plays the chord's Up walk k semitones
// up in 3 + k % 4 sixteenths, so that each part's page and length show in
// the notes. The part begins at the next bar; each move comes when the
// longest chain of the part's page has played once.
struct SyncCase {
  const char* what;
  int32_t selected;      // the page chosen in sync
  int32_t links[3][2];   // following page links set: {page, following page index + 1}
  int32_t segments[3];   // the page each part plays from, -1 none
  bool pedalLifted;      // at the second part's start
  bool lastRepeats;      // the last part starts again at each end of its chain
};

class ArpeggiatorSync : public ArpeggiatorPlayback {
 protected:
  static int32_t StepsOf(int32_t page) { return 3 + page % 4; }
  // The page's following page, by the links of the case.
  static int32_t Following(const SyncCase& c, int32_t page) {
    for (const auto& link : c.links)
      if (link[0] == page && link[1] != 0) return link[1] - 1;
    return page;
  }
  // The chain from `page`: each page's steps until a page repeats.
  static int32_t ChainTicks(const SyncCase& c, int32_t page) {
    std::vector<int32_t> seen;
    int32_t ticks = 0;
    while (std::find(seen.begin(), seen.end(), page) == seen.end()) {
      seen.push_back(page);
      ticks += StepsOf(page) * kSixteenth;
      page = Following(c, page);
    }
    return ticks;
  }
  static void SetSyncPages(const SyncCase& c) {
    Arpeggiator* record = gArpeggiatorSlots[0].load();
    EnsurePatternPages(record, 12);
    EngineEditScope edit;
    for (int32_t k = 1; k < 12; ++k) {
      uint8_t* page = ArpPage(record, k);
      std::memcpy(page, ArpPage(record, 0), kArpPageSize);
      page[kPageStepCountAt] = uint8_t(StepsOf(k));
      for (int32_t s = 0; s < kArpStepCount; ++s) SetStepWord(ArpStep(page, s), kStepPitchAt, int16_t(k));
    }
    for (const auto& link : c.links)
      if (link[0] != 0) ArpPage(record, link[0])[kPageNextAt] = uint8_t(link[1]);
  }
  // The Up walk over the chord from `start` to `end` (exclusive) along the
  // chain from `page`, each page's notes its number of semitones up.
  static void ChainWalk(const SyncCase& c, int32_t page, int32_t start, int32_t end, std::vector<ExpectedNote>* notes) {
    int32_t step = 0;
    for (int32_t k = 0; start + k * kSixteenth < end; ++k) {
      notes->push_back({start + k * kSixteenth, uint8_t(kChord[k % 3] + page), kPlayed, kSixteenth});
      if (++step == StepsOf(page)) {
        step = 0;
        page = Following(c, page);
      }
    }
  }
};

TEST_F(ArpeggiatorSync, EachPartPlaysItsPagesUntilTheLongestChainEnds) {
  const SyncCase cases[] = {
      // State 3: the part plays page 4 and ends there.
      {"a page of a middle pair", 4, {}, {4, -1, -1}, false, false},
      // State 5: page 8's chain once, then page 10 for good.
      {"the first page of a part", 9, {}, {8, 10, -1}, false, false},
      // State 4: the chain 6, 7 plays until it comes back to 6; its notes
      // end and the pedal lifts; page 6 plays once more, then page 2.
      {"a chain back to its start", 6, {{6, 8}, {7, 7}}, {6, 6, 2}, true, false},
      // A last page without a following page ends the chain as well.
      {"a chain that ends", 7, {}, {6, 6, 2}, true, false},
      // A chain that leads into another that repeats: the part stays on
      // the other and moves on at each end of it, without ending notes.
      {"a chain into a loop", 6, {{6, 8}, {7, 11}, {10, 11}}, {6, 10, -1}, false, true},
  };
  for (const SyncCase& c : cases) {
    SetPage(kUpFourSteps);
    SetSyncPages(c);
    ClearSent();
    LocateSongPosition(1);
    SetRealTimeArpeggiatorOn(1);
    Request(kTransportPlay);
    ASSERT_TRUE(IsMidiClockPlaying());
    RunClockToTick(kChordTick);
    HoldChord();
    RunClockToTick(kSwitch);
    SelectArpeggiatorPage(c.selected, 0, true);
    const int32_t bar = BarToTicks(1);
    ASSERT_GT(bar, kSwitch);
    // The part's moves, from the chains of the case.
    int32_t starts[4] = {bar, 0, 0, 0};
    int32_t parts = 0;
    while (parts < 3 && c.segments[parts] >= 0) {
      starts[parts + 1] = starts[parts] + ChainTicks(c, c.segments[parts]);
      ++parts;
    }
    const int32_t until = starts[parts - 1] + 800;
    RunClockToTick(until);
    const std::vector<SentMessage> sent = Sent(1);
    SetTransportRequestBits(kTransportStop);
    SettleTransport();
    ReleaseChord();
    StopInputStreams();

    std::vector<ExpectedNote> model = Model(kUpFourSteps, 0, bar);
    for (int32_t p = 0; p + 1 < parts; ++p) ChainWalk(c, c.segments[p], starts[p], starts[p + 1], &model);
    const int32_t last = c.segments[parts - 1];
    const int32_t again = c.lastRepeats ? ChainTicks(c, last) : until;
    for (int32_t t = starts[parts - 1]; t < until; t += again) ChainWalk(c, last, t, std::min(t + again, until), &model);
    ExpectSame(NotesOn(sent, kArpChannel), model, c.what, until);
    int32_t pedalTick = -1;
    for (const SentMessage& m : sent)
      if (m.bytes.size() == 3 && m.bytes[0] == (kEventKindController | kArpChannel) && m.bytes[1] == kSustainController &&
          m.bytes[2] == 0)
        pedalTick = m.tick;
    EXPECT_EQ(pedalTick, c.pedalLifted ? starts[1] : -1) << c.what;
  }
}

TEST_F(ArpeggiatorSync, APartLastsTheLongestChainOfItsPageAmongTheArpeggiators) {
  // A second destination plays arpeggiator 1, whose page 8 is longer: both
  // arpeggiators stay on page 8 until that one has played once.
  constexpr uint8_t kSecondChannel = 14;
  constexpr int32_t kLongSteps = 9;
  const SyncCase c = {"longest chain", 8, {}, {8, 10, -1}, false, false};
  SetPage(kUpFourSteps);
  SetSyncPages(c);
  Arpeggiator* second = NewArpeggiator(1);
  ASSERT_NE(second, nullptr);
  EnsurePatternPages(second, 12);
  {
    EngineEditScope edit;
    for (int32_t k = 0; k < 12; ++k) std::memcpy(ArpPage(second, k), ArpPage(gArpeggiatorSlots[0].load(), k), kArpPageSize);
    ArpPage(second, 8)[kPageStepCountAt] = kLongSteps;
  }
  InputRingSlot slots[kRingSlots] = {};
  MidiInputQueue input = {};
  ASSERT_NO_FATAL_FAILURE(AddInput(&input, slots, kSecondChannel, 1));
  ClearSent();
  SetRealTimeArpeggiatorOn(1);
  Request(kTransportPlay);
  RunClockToTick(kChordTick);
  HoldChord();
  RunClockToTick(kSwitch);
  SelectArpeggiatorPage(c.selected, 0, true);
  const int32_t bar = BarToTicks(1);
  const int32_t moved = bar + kLongSteps * kSixteenth;
  ASSERT_GT(kLongSteps, StepsOf(8));
  const int32_t until = moved + 800;
  RunClockToTick(until);
  const std::vector<SentMessage> sent = Sent(1);
  queue_.next = nullptr;
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  ReleaseChord();
  StopInputStreams();
  std::vector<ExpectedNote> model = Model(kUpFourSteps, 0, bar);
  ChainWalk(c, 8, bar, moved, &model);
  ChainWalk(c, 10, moved, until, &model);
  ExpectSame(NotesOn(sent, kArpChannel), model, "arpeggiator 0", until);
  ExpectSame(NotesOn(sent, kSecondChannel), model, "arpeggiator 1", until);
}
