// The options of a paste into one track (the services' paste, as the
// generator uses it): each pasted note taking the key at the paste point
// from the key at the clip's start, degree by degree of the keys' scales or
// (with Alt) by the semitones between their roots, the roots within a fifth
// of each other; random velocities from the editors' range; and the clip
// pasted again one clip length after the other up to the caller's
// selection end or the section's end, a long run under a progress window
// whose Stop ends it. Each paste, run as one undo step, is undone byte for
// byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands/clipboard_copy.h"
#include "commands/clipboard_editor_hooks.h"
#include "commands/clipboard_services.h"
#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "commands/paste_options.h"
#include "core/random.h"
#include "core/ui_hooks.h"
#include "model/conductor_event.h"
#include "model/clipboard.h"
#include "model/conductor_list.h"
#include "model/drum_sets.h"
#include "model/selection.h"
#include "model/section_flags.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/manager/toolbox_windows.h"
#include "tests/commands/command_song_fixture.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_records.h"

namespace {

constexpr int32_t S = 1001, E = 1801;  // the copied range
constexpr uint8_t kG = 1, kF = 11, kAMinor = 0x80;  // key bytes: circle position, minor bit

const int32_t kMajor[] = {0, 2, 4, 5, 7, 9, 11};
const int32_t kMinor[] = {0, 2, 3, 5, 7, 8, 10};

// The notes of the copied range, all of them scale tones of C major.
std::vector<Ev> Phrase() {
  return {NoteEv(1100, 60, 90, 100), NoteEv(1300, 64, 91, 100), NoteEv(1500, 67, 92, 100),
          NoteEv(1600, 71, 93, 100), NoteEv(1700, 74, 94, 100)};
}

std::vector<Ev> Moved(std::vector<Ev> clip, int32_t at) {
  for (Ev& e : clip) e.time += at - S;
  return clip;
}
std::vector<Ev> Merged(std::vector<Ev> track, const std::vector<Ev>& more) {
  track.insert(track.end(), more.begin(), more.end());
  std::stable_sort(track.begin(), track.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
  return track;
}

// Semitones from one root to the other, taken within a fifth either way.
int32_t Within(int32_t d) {
  d = ((d % 12) + 12) % 12;
  return d > 7 ? d - 12 : d;
}
// A C major tone taken degree by degree into the scale on the other root.
int32_t ByDegree(int32_t pitch, int32_t toRoot, const int32_t* toScale) {
  const int32_t octave = pitch / 12, inOctave = pitch % 12;
  const int32_t degree = int32_t(std::find(kMajor, kMajor + 7, inOctave) - kMajor);
  return Within(toRoot) + toScale[degree] + 12 * octave;
}

struct PasteCall {
  Handle list;
  int32_t at;
  OSErr status;
};
PasteCall gCall;
void PasteOperation() {
  SetCurrentUndoKind(kUndoKindPaste);
  gCall.status = CopyEventsWithin(gCall.list, 0, S, E, gCall.at - S, true);
}

class PasteOptions : public CommandSong {
 protected:
  void SetUp() override {
    gKeyModifiers = 0;
    MakeCommandSong(1);
    if (HasFatalFailure()) return;
    Give(0, Phrase());
    SelectTrackNumber(0);
    SelectTrackRange(0, 0);
    for (const auto& [tick, key] : {std::pair<int32_t, uint8_t>{5001, kG}, {9001, kAMinor}, {13001, kF}}) {
      ConductorEvent e{};
      e.type = kConductorKeySignature;
      reinterpret_cast<KeySignatureEvent*>(&e)->key = key;
      ASSERT_EQ(PutConductorEvent(tick, &e), noErr);
    }
  }
  void TearDown() override {
    gKeyModifiers = 0;
    gPasteWarnings = 0;
    CommandSong::TearDown();
  }
  // The paste as one undo step; afterwards the step is undone and the
  // track checked to be as it was.
  std::vector<Ev> PasteAt(int32_t at) {
    const std::vector<uint8_t> before = ListBytes(0);
    gCall = {TrackAt(0)->eventList, at, noErr};
    EXPECT_NE(RunUndoable(PasteOperation), 0);
    EXPECT_EQ(gCall.status, noErr);
    const std::vector<Ev> pasted = Read(0);
    UndoLastStep();
    EXPECT_EQ(ListBytes(0), before) << "undo gives the track back";
    return pasted;
  }
};

TEST_F(PasteOptions, PastedNotesTakeTheKeyAtThePastePoint) {
  struct Case {
    const char* name;
    int32_t at;
    uint16_t modifiers;
    int32_t (*map)(int32_t pitch);
  };
  const Case cases[] = {
      {"into the same key", 3001, 0, [](int32_t p) { return p; }},
      {"G major by degrees", 5001, 0, [](int32_t p) { return ByDegree(p, 7, kMajor); }},
      {"A minor by degrees", 9001, 0, [](int32_t p) { return ByDegree(p, 9, kMinor); }},
      {"G major by semitones", 5001, kModifierOption, [](int32_t p) { return p + Within(7); }},
      {"F major by semitones", 13001, kModifierOption, [](int32_t p) { return p + Within(5); }},
  };
  gEditOptions = kEditOptionPasteMapsPitch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gKeyModifiers = c.modifiers;
    std::vector<Ev> clip = Moved(Phrase(), c.at);
    for (Ev& e : clip) e.data1 = uint8_t(c.map(e.data1));
    EXPECT_EQ(PasteAt(c.at), Merged(Phrase(), clip));
  }
  // Without the option the pitches stay.
  gEditOptions = 0;
  EXPECT_EQ(PasteAt(5001), Merged(Phrase(), Moved(Phrase(), 5001)));
}

TEST_F(PasteOptions, ADrumTrackTakesNoScaleStepsAndSaysSo) {
  TrackAt(0)->drumSet = TbHandleNewZeroed(int32_t(sizeof(DrumSet)));
  ASSERT_NE(TrackAt(0)->drumSet, 0u);
  TrackAt(0)->stateFlags |= kTrackStateHasDrumSet;
  gEditOptions = kEditOptionPasteMapsPitch;
  EXPECT_EQ(PasteAt(5001), Merged(Phrase(), Moved(Phrase(), 5001)));
  EXPECT_NE(gPasteWarnings & kPasteWarningNoScaleSteps, 0);
}

// Each pasted note in turn draws its velocity between the range's ends:
// the low end plus one draw below the width (the draw's low 16 bits, sign
// extended, taken unsigned, modulo the width).
TEST_F(PasteOptions, RandomVelocitiesComeFromTheEditorsRange) {
  const auto savedRange = gClipboardEditorHooks.RandomVelocityRange;
  gClipboardEditorHooks.RandomVelocityRange = [](int32_t* low, int32_t* high) {
    *low = 40;
    *high = 30;  // either order
  };
  gEditOptions = kEditOptionPasteMapsPitch | kEditOptionRandomVelocity;
  const RandomState seed = gRandomState;
  std::vector<Ev> clip = Moved(Phrase(), 3001);
  for (Ev& e : clip) {
    const uint32_t drawn = uint32_t(int32_t(int16_t(MwcRandom() & 0xFFFF)));
    e.data2 = uint8_t(30 + drawn % 11);
  }
  gRandomState = seed;
  EXPECT_EQ(PasteAt(3001), Merged(Phrase(), clip));
  gClipboardEditorHooks.RandomVelocityRange = savedRange;
}

struct Stops {
  int32_t after;  // copies done when Stop is pressed; 0: never
  int32_t began, ended;
};
Stops gStops;

TEST_F(PasteOptions, TheClipRepeatsUpToTheSelectionEndOrTheSectionEnd) {
  const auto savedUi = gUserInterface;
  gUserInterface.BeginProgressDefault = [](int16_t, int32_t, int64_t, int16_t) -> OSErr {
    ++gStops.began;
    return noErr;
  };
  gUserInterface.UpdateProgress = [](int64_t done) -> OSErr {
    return gStops.after != 0 && done >= gStops.after ? kErrProgressStopped : noErr;
  };
  gUserInterface.EndProgress = [] { ++gStops.ended; };
  constexpr int32_t kAt = 5001, kLength = E - S, kSelectionEnd = 20001;
  struct Case {
    const char* name;
    uint8_t mode;
    bool repeat;
    int32_t until;  // copies start before this; 0: one copy
    int32_t stopAfter;
  };
  // Long enough for more than a hundred copies.
  const int32_t sectionEnd = kAt + 150 * kLength;
  gCurrentSection->sectionLength = sectionEnd;
  const Case cases[] = {
      {"repeat off", 1, false, 0, 0},
      {"mode 0 pastes once", 0, true, 0, 0},
      {"mode 3 pastes once", 3, true, 0, 0},
      {"up to the selection end", 1, true, kSelectionEnd, 0},
      {"up to the section end", 2, true, sectionEnd, 0},
      {"stopped after twelve copies", 2, true, sectionEnd, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gEditOptions = uint8_t((c.repeat ? kEditOptionPasteRepeats : 0) | (c.mode << 3));
    gStops = {c.stopAfter, 0, 0};
    SelectRange(7, kSelectionEnd);
    std::vector<Ev> expected = Phrase();
    int32_t copies = 0;
    for (int32_t at = kAt; copies == 0 || (at < c.until && (c.stopAfter == 0 || copies < c.stopAfter)); at += kLength) {
      expected = Merged(expected, Moved(Phrase(), at));
      ++copies;
    }
    EXPECT_EQ(PasteAt(kAt), expected);
    EXPECT_EQ(gSelectionStartTick, 7);
    EXPECT_EQ(gSelectionEndTick, kSelectionEnd);
    // A progress window for more than a hundred copies, closed again.
    const bool longRun = c.until != 0 && 1 + (c.until - kAt - 1) / kLength > 100;
    EXPECT_EQ(gStops.began, longRun ? 1 : 0);
    EXPECT_EQ(gStops.ended, gStops.began);
  }
  gUserInterface = savedUi;
}

// Edit > Paste and Merge Data switch the pitch mapping and the repeat off
// (for good: they are settings) and paste the clip once as it was copied.
TEST_F(PasteOptions, EditPasteNeverMapsOrRepeats) {
  const auto savedFront = gUserInterface.GetFrontWindowKind;
  gUserInterface.GetFrontWindowKind = [] { return kKindTracks; };
  constexpr int16_t kCopy = 5, kPaste = 7, kMergeData = 17;
  for (const int16_t item : {kPaste, kMergeData}) {
    SCOPED_TRACE(item == kPaste ? "paste" : "merge data");
    Give(0, Phrase());
    SelectRange(S, E);
    DoEditMenuCommand(kCopy);
    gEditOptions = uint8_t(kEditOptionPasteMapsPitch | kEditOptionPasteRepeats | (kPasteRepeatToSectionEnd << 3));
    SelectRange(5001, 5001);
    DoEditMenuCommand(item);
    EXPECT_EQ(Read(0), Merged(Phrase(), Moved(Phrase(), 5001)));
    EXPECT_EQ(gEditOptions & (kEditOptionPasteMapsPitch | kEditOptionPasteRepeats), 0);
  }
  gUserInterface.GetFrontWindowKind = savedFront;
  ClearClipboardSection(0);
  gClipboardValid = 0;
}

}  // namespace
