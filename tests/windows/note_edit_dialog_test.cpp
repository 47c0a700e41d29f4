// The Note Edit dialog answered like a user on a note of a 4/4 song at 384
// clocks a quarter: start and duration typed as fields or as decimal
// fractions of a bar or a beat, the note by number or by name, velocities
// and channel kept within their ranges (with a beep), a duration of 300
// bars limited to 65535 clocks; OK replaces the note, Delete removes it,
// Duplicate adds the typed copy beside it, each one undo step, and Cancel
// changes nothing.
#include "windows/note_edit_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/note_names.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "platform/win/backend/beep.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/win_messages.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"
#include "tests/ui/dialog_fixture.h"

namespace {

// Clocks in a 4/4 bar (1536) and in a beat (384). Song time in these tests counts from 1, so a
// start is 1 plus its bars, beats and clocks, while a duration is a plain count of clocks.
constexpr int32_t kBar = 4 * 384, kBeat = 384;
// Bar 2, beat 3, clock 7: where the note starts, a beat and a half long.
constexpr int32_t kStart = 1 + kBar + 2 * kBeat + 7;
// 576 clocks, which the dialog shows as 0 bars, 1 beat and 192 clocks.
constexpr uint16_t kLength = kBeat + kBeat / 2;
// The channel is stored from 0 but shown and typed from 1, so this 2 appears in the dialog as 3.
constexpr uint8_t kChannel = 2, kPitch = 60, kVelocity = 90, kRelease = 40;

// The parts of a note record that the dialog can change, copied out by value so that they outlive
// edits to the event list. The channel is the stored one, counted from 0.
struct EditedNote {
  int32_t time;
  uint8_t channel, pitch, velocity, release;
  uint16_t duration;
  bool operator==(const EditedNote& o) const {
    return time == o.time && channel == o.channel && pitch == o.pitch && velocity == o.velocity &&
           release == o.release && duration == o.duration;
  }
};
// Lets a failed comparison print readable values. The casts are needed because a uint8_t would go
// to the stream as a character.
std::ostream& operator<<(std::ostream& out, const EditedNote& n) {
  return out << "{" << n.time << ", ch " << int(n.channel) << ", " << int(n.pitch) << ", " << int(n.velocity) << "/"
             << int(n.release) << ", " << n.duration << "}";
}
constexpr EditedNote kOriginal{kStart, kChannel, kPitch, kVelocity, kRelease, kLength};

// Each test gets a one-track song holding one controller and one note, with an undo store and a
// frame window. Run opens the dialog on that note and Notes reads the track back afterwards.
class NoteEditDialog : public TrackSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    // The cases tell a limited value by its beep, so the feedback hook has to reach the beep that
    // the journal records.
    gUserFeedback.Beep = PlayBeep;
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "note_edit_dialog"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  void SetUp() override {
    MakeSong(1);
    // A fatal failure inside MakeSong returns only from MakeSong, so it has to be checked here
    // before the song is used.
    if (HasFatalFailure()) return;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    frame_ = OpenDialogFrame();
    gModalActive = 0;
    // A controller before the note: the note is not the list's first record.
    std::vector<uint8_t> bytes;
    // Its time is 1 because Notes takes a record with time 0 as the end of the list.
    const ShortEvent controller{1, 0, kEventKindController, 7, 100};
    // The status byte joins the event kind in the high four bits with the channel in the low four.
    // The long marker goes with the 16-bit duration behind it.
    const NoteEvent note{kStart, 0, uint8_t(kEventKindNote | kChannel), kPitch, kVelocity, kRelease, 0, 0,
                         kEventLongMarker, kLength};
    // Only kShortEventSize bytes of the controller are copied, so the note begins exactly at that
    // offset. Run and the wheel test rely on this to find it.
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&controller),
                 reinterpret_cast<const uint8_t*>(&controller) + kShortEventSize);
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&note), reinterpret_cast<const uint8_t*>(&note + 1));
    SetCurrentTrackIndex(0);
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
  }
  void TearDown() override {
    CloseDialogFrame();
    DropUndoRecords(1, false);
    // The loop includes gUndoLevels itself, so one slot more than the number of levels is freed.
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    TrackSong::TearDown();
  }

  // Walks the raw event list and returns its notes in list order, skipping other kinds of event.
  // The walk ends at the end of the block, at a record with time 0, or at a length that is not
  // positive.
  static std::vector<EditedNote> Notes() {
    std::vector<EditedNote> found;
    const auto* at = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
    const uint8_t* end = at + TbHandleSize(gCurrentTrack->eventList);
    while (at < end) {
      const auto* e = reinterpret_cast<const TrackEvent*>(at);
      if (e->time == 0) break;
      const int32_t length = CheckedEventLength(e, end);
      // Without this stop a length of 0 would keep the loop on the same record forever.
      if (length <= 0) break;
      if ((e->status & 0xF0) == kEventKindNote) {
        const auto* n = reinterpret_cast<const NoteEvent*>(e);
        found.push_back({n->time, uint8_t(n->status & 0x0F), n->pitch, n->velocity, n->releaseVelocity, n->duration});
      }
      at += length;
    }
    return found;
  }

  // Opens the dialog on the note, types the given texts in order, presses one item and returns the
  // dialog's result. When shown is given, it receives the field texts as they stood before any
  // typing.
  int32_t Run(const std::vector<std::pair<int32_t, std::string>>& typed, int32_t press,
              std::vector<std::string>* shown = nullptr) {
    // The address is taken anew on every run, since an edit or an undo in between can leave an
    // older pointer into the list stale.
    auto* at = static_cast<uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
    gCurrentEvent = reinterpret_cast<TrackEvent*>(at + kShortEventSize);
    // The answer is set up before the dialog opens, because OpenNoteEditDialog returns only with
    // the result. The lambda holds references to this call's arguments, so it must run before Run
    // returns.
    AnswerLiveDialog(kNoteEditDialog, [&](HWND dialog) {
      if (shown != nullptr) {
        // The order here must match the opening list in the test that compares the two.
        for (int32_t item : {kNoteBarItem, kNoteBeatItem, kNoteClockItem, kNoteBarsItem, kNoteBeatsItem,
                             kNoteClocksItem, kNoteVelocityItem, kNoteReleaseItem, kNoteChannelItem}) {
          char text[32];
          GetDlgItemText(dialog, item, text, int32_t(sizeof text));
          shown->push_back(text);
        }
      }
      for (const auto& [item, text] : typed) SetDlgItemText(dialog, item, text.c_str());
      return press;
    });
    return OpenNoteEditDialog();
  }

  // Shared by the whole suite: opened once before the first test and closed after the last.
  static inline ResFileRef program_ = -1;
  HWND frame_ = 0;
};

// FormatNoteName writes a length byte followed by the characters, so the text starts at the second
// byte. Taking the name from the formatter keeps the test free of a fixed spelling.
std::string NameOf(int16_t pitch) {
  uint8_t name[32] = {};
  FormatNoteName(name, pitch, kSpellByKey);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

TEST_F(NoteEditDialog, ShowsTheNoteAndOkReplacesItInOneUndoStep) {
  // Builds an expected note from the original with only the named change, so every field a case
  // doesn't touch is checked to have stayed the same.
  auto with = [](auto change) {
    EditedNote n = kOriginal;
    change(n);
    return n;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, std::string>> typed;
    EditedNote expected;
    bool beeps;
  };
  // A fraction replaces the smaller fields too: 2.5 bars gives bar 2, beat 3, and the original 7
  // clocks are gone. Likewise 0.5 bars gives 768 clocks, without the old beat and 192 clocks. 300
  // bars would be 460800 clocks, far beyond the 16-bit duration.
  const Case cases[] = {
      {"start fields", {{kNoteBarItem, "3"}, {kNoteBeatItem, "1"}, {kNoteClockItem, "5"}},
       with([](EditedNote& n) { n.time = 1 + 2 * kBar + 5; }), false},
      {"start at two and a half bars", {{kNoteBarItem, "2.5"}}, with([](EditedNote& n) { n.time = 1 + kBar + 2 * kBeat; }),
       false},
      {"duration fields", {{kNoteBarsItem, "1"}, {kNoteBeatsItem, "2"}, {kNoteClocksItem, "3"}},
       with([](EditedNote& n) { n.duration = kBar + 2 * kBeat + 3; }), false},
      {"half a bar long", {{kNoteBarsItem, "0.5"}}, with([](EditedNote& n) { n.duration = 2 * kBeat; }), false},
      {"300 bars long", {{kNoteBarsItem, "300"}}, with([](EditedNote& n) { n.duration = 65535; }), true},
      {"a note by number", {{kNoteNameItem, "64"}}, with([](EditedNote& n) { n.pitch = 64; }), false},
      {"a note by name", {{kNoteNameItem, NameOf(62)}}, with([](EditedNote& n) { n.pitch = 62; }), false},
      {"velocities and channel", {{kNoteVelocityItem, "127"}, {kNoteReleaseItem, "0"}, {kNoteChannelItem, "16"}},
       with([](EditedNote& n) {
         n.velocity = 127;
         n.release = 0;
         // Typed as 16, stored as 15.
         n.channel = 15;
       }),
       false},
      {"channel 0 is raised to 1", {{kNoteChannelItem, "0"}}, with([](EditedNote& n) { n.channel = 0; }), true},
      {"channel 17 is lowered to 16", {{kNoteChannelItem, "17"}}, with([](EditedNote& n) { n.channel = 15; }), true},
      {"velocity 300 is lowered to 127", {{kNoteVelocityItem, "300"}}, with([](EditedNote& n) { n.velocity = 127; }), true},
  };
  // The original start is 2312. Less 1 that is 2311: one full bar leaves 775, two beats leave 7,
  // hence bar 2, beat 3, clock 7.
  const std::vector<std::string> opening = {"2", "3", "7", "0", "1", std::to_string(kBeat / 2),
                                            std::to_string(kVelocity), std::to_string(kRelease),
                                            std::to_string(kChannel + 1)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Beeps of an earlier case would otherwise count for this one.
    BeepJournalClear();
    std::vector<std::string> shown;
    ASSERT_EQ(Run(c.typed, kItemOk, &shown), kItemOk);
    EXPECT_EQ(shown, opening);
    EXPECT_EQ(Notes(), (std::vector<EditedNote>{c.expected}));
    EXPECT_EQ(!BeepJournalRead().empty(), c.beeps);
    // A single undo must bring back the original, which shows that OK made one step. It also gives
    // the next case its starting note.
    UndoLastStep();
    EXPECT_EQ(Notes(), (std::vector<EditedNote>{kOriginal}));
  }
}

TEST_F(NoteEditDialog, DeleteDuplicateAndCancel) {
  ASSERT_EQ(Run({{kNoteNameItem, "10"}}, kItemCancel), kItemCancel);
  EXPECT_EQ(Notes(), (std::vector<EditedNote>{kOriginal}));

  ASSERT_EQ(Run({{kNoteBarItem, "1"}, {kNoteBeatItem, "1"}, {kNoteClockItem, "0"}, {kNoteNameItem, "72"}},
                kProgramDuplicateItem),
            kProgramDuplicateItem);
  EditedNote copy = kOriginal;
  // Bar 1, beat 1, clock 0 is time 1, the earliest start. The copy therefore comes before the
  // original in the list.
  copy.time = 1;
  copy.pitch = 72;
  EXPECT_EQ(Notes(), (std::vector<EditedNote>{copy, kOriginal}));
  UndoLastStep();
  EXPECT_EQ(Notes(), (std::vector<EditedNote>{kOriginal}));

  // Notes sees only notes, so the block size is compared as well: deleting must take out exactly
  // one long record and leave the controller's bytes in place.
  const int32_t before = TbHandleSize(gCurrentTrack->eventList);
  ASSERT_EQ(Run({}, kProgramDeleteItem), kProgramDeleteItem);
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(TbHandleSize(gCurrentTrack->eventList), before - kLongEventSize);
  UndoLastStep();
  EXPECT_EQ(Notes(), (std::vector<EditedNote>{kOriginal}));
}

TEST_F(NoteEditDialog, TheWheelStepsTheFocusedFieldWithinItsRange) {
  auto with = [](auto change) {
    EditedNote n = kOriginal;
    change(n);
    return n;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, std::string>> typed;  // before the wheel turns
    int32_t item;
    int32_t notches;  // up when positive
    EditedNote expected;
  };
  // From clock 383, two notches give 385, which is one beat and 1 clock. Start 4 less a bar would
  // fall below 1 and stays at 1. 42 bars and 2 beats are 65280 clocks, and another bar would make
  // 66816, so the duration stops at 65535.
  const Case cases[] = {
      {"a beat later", {}, kNoteBeatItem, 1, with([](EditedNote& n) { n.time += kBeat; })},
      {"a bar earlier", {}, kNoteBarItem, -1, with([](EditedNote& n) { n.time -= kBar; })},
      // The clock steps the whole start: past the beat's last clock into the next beat.
      {"clocks across a beat", {{kNoteClockItem, "383"}}, kNoteClockItem, 2,
       with([](EditedNote& n) { n.time = 1 + kBar + 3 * kBeat + 1; })},
      {"never before the first clock", {{kNoteBarItem, "1"}, {kNoteBeatItem, "1"}, {kNoteClockItem, "3"}},
       kNoteBarItem, -1, with([](EditedNote& n) { n.time = 1; })},
      {"a beat longer", {}, kNoteBeatsItem, 1, with([](EditedNote& n) { n.duration += kBeat; })},
      {"never longer than 65535", {{kNoteBarsItem, "42"}, {kNoteBeatsItem, "2"}, {kNoteClocksItem, "0"}},
       kNoteBarsItem, 1, with([](EditedNote& n) { n.duration = 65535; })},
      {"a louder note", {}, kNoteVelocityItem, 3, with([](EditedNote& n) { n.velocity = kVelocity + 3; })},
      {"velocity stays at 127", {{kNoteVelocityItem, "127"}}, kNoteVelocityItem, 1,
       with([](EditedNote& n) { n.velocity = 127; })},
      {"channel stays at 16", {{kNoteChannelItem, "16"}}, kNoteChannelItem, 1,
       with([](EditedNote& n) { n.channel = 15; })},
      {"a semitone up by name", {}, kNoteNameItem, 1, with([](EditedNote& n) { n.pitch = kPitch + 1; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* at = static_cast<uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
    gCurrentEvent = reinterpret_cast<TrackEvent*>(at + kShortEventSize);
    AnswerLiveDialog(kNoteEditDialog, [&](HWND dialog) {
      for (const auto& [item, text] : c.typed) SetDlgItemText(dialog, item, text.c_str());
      // The wheel messages go to the dialog, not to a field, so the focus decides which field they
      // step.
      SetFocus(GetDlgItem(dialog, c.item));
      const int16_t notch = c.notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA;
      // One message per notch, with the signed distance in the high word and no keys held in the
      // low word. SendMessage returns after each is handled, so all steps are done before OK is
      // pressed.
      for (int32_t k = 0; k < std::abs(c.notches); ++k) SendMessage(dialog, WM_MOUSEWHEEL, MAKEWPARAM(0, notch), 0);
      return kItemOk;
    });
    ASSERT_EQ(OpenNoteEditDialog(), kItemOk);
    EXPECT_EQ(Notes(), (std::vector<EditedNote>{c.expected}));
    // However many notches were turned, one undo takes the whole edit back.
    UndoLastStep();
    EXPECT_EQ(Notes(), (std::vector<EditedNote>{kOriginal}));
  }
}

}  // namespace
