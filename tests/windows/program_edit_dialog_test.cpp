// The Program dialog answered like a user on a program change of a 4/4
// song at 384 clocks a quarter: the start typed as bar, beat and clock or
// as a decimal fraction of a bar or a beat, the channel and program kept
// within their ranges (with a beep); OK moves and changes the event,
// Delete removes it, Duplicate adds the typed copy beside it, each one
// undo step, and Cancel changes nothing.
#include "windows/program_edit_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/backend/beep.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"
#include "tests/ui/dialog_fixture.h"

namespace {

constexpr int32_t kBar = 4 * 384, kBeat = 384;
// Bar 2, beat 2, clock 10: where the program change stands.
constexpr int32_t kStart = 1 + kBar + kBeat + 10;
constexpr uint8_t kChannel = 4, kProgram = 33;

struct Program {
  int32_t time;
  uint8_t channel, program;
  bool operator==(const Program& o) const { return time == o.time && channel == o.channel && program == o.program; }
};
std::ostream& operator<<(std::ostream& out, const Program& p) {
  return out << "{" << p.time << ", " << int(p.channel) << ", " << int(p.program) << "}";
}

class ProgramDialog : public TrackSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    gUserFeedback.Beep = PlayBeep;
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "program_dialog"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  void SetUp() override {
    MakeSong(1);
    if (HasFatalFailure()) return;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    frame_ = OpenDialogFrame();
    gModalActive = 0;
    // A note before the program change: the change is not the list's first
    // record.
    std::vector<uint8_t> bytes;
    const NoteEvent note{1, 0, kEventKindNote, 60, 100, 64, 0, 0, kEventLongMarker, 96};
    const ShortEvent change{kStart, 0, uint8_t(kEventKindProgram | kChannel), kProgram, 128};
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&note), reinterpret_cast<const uint8_t*>(&note + 1));
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&change),
                 reinterpret_cast<const uint8_t*>(&change) + kShortEventSize);
    SetCurrentTrackIndex(0);
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
  }
  void TearDown() override {
    CloseDialogFrame();
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    TrackSong::TearDown();
  }

  // Points the current event at the track's program change.
  static void PointAtTheChange() {
    auto* at = static_cast<uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
    gCurrentEvent = reinterpret_cast<TrackEvent*>(at + sizeof(NoteEvent));
  }
  static std::vector<Program> Programs() {
    std::vector<Program> found;
    const auto* at = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
    const uint8_t* end = at + TbHandleSize(gCurrentTrack->eventList);
    while (at < end) {
      const auto* e = reinterpret_cast<const TrackEvent*>(at);
      if (e->time == 0) break;
      const int32_t length = CheckedEventLength(e, end);
      if (length <= 0) break;
      if ((e->status & 0xF0) == kEventKindProgram) {
        const auto* s = reinterpret_cast<const ShortEvent*>(e);
        found.push_back({s->time, uint8_t(s->status & 0x0F), s->data1});
      }
      at += length;
    }
    return found;
  }

  // Runs the dialog with the texts typed into the items, ended by `press`;
  // what the dialog showed at its opening comes back in `shown`.
  int32_t Run(const std::vector<std::pair<int32_t, std::string>>& typed, int32_t press,
              std::vector<std::string>* shown = nullptr) {
    PointAtTheChange();
    AnswerLiveDialog(kProgramDialog, [&](HWND dialog) {
      if (shown != nullptr) {
        for (int32_t item : {kProgramBarItem, kProgramBeatItem, kProgramClockItem, kProgramChannelItem,
                             kProgramNumberItem}) {
          char text[32];
          GetDlgItemText(dialog, item, text, int32_t(sizeof text));
          shown->push_back(text);
        }
      }
      for (const auto& [item, text] : typed) SetDlgItemText(dialog, item, text.c_str());
      return press;
    });
    return OpenProgramEditDialog();
  }

  static inline ResFileRef program_ = -1;
  HWND frame_ = 0;
};

TEST_F(ProgramDialog, ShowsTheChangeAndOkMovesAndChangesItInOneUndoStep) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, std::string>> typed;
    Program expected;
    bool beeps;
  };
  const Case cases[] = {
      {"fields", {{kProgramBarItem, "3"}, {kProgramBeatItem, "4"}, {kProgramClockItem, "5"}},
       {1 + 2 * kBar + 3 * kBeat + 5, kChannel, kProgram}, false},
      {"half a bar", {{kProgramBarItem, "2.5"}}, {1 + kBar + 2 * kBeat, kChannel, kProgram}, false},
      {"a quarter of a beat", {{kProgramBarItem, "1"}, {kProgramBeatItem, "3.25"}, {kProgramClockItem, "70"}},
       {1 + 2 * kBeat + kBeat / 4, kChannel, kProgram}, false},
      {"channel and program", {{kProgramChannelItem, "16"}, {kProgramNumberItem, "127"}}, {kStart, 15, 127}, false},
      {"channel 0 is raised to 1", {{kProgramChannelItem, "0"}}, {kStart, 0, kProgram}, true},
      {"channel 17 is lowered to 16", {{kProgramChannelItem, "17"}}, {kStart, 15, kProgram}, true},
      {"program 200 is lowered to 127", {{kProgramNumberItem, "200"}}, {kStart, kChannel, 127}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BeepJournalClear();
    std::vector<std::string> shown;
    ASSERT_EQ(Run(c.typed, kItemOk, &shown), kItemOk);
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "2", "10", std::to_string(kChannel + 1), std::to_string(kProgram)}));
    EXPECT_EQ(Programs(), (std::vector<Program>{c.expected}));
    EXPECT_EQ(!BeepJournalRead().empty(), c.beeps);
    UndoLastStep();
    EXPECT_EQ(Programs(), (std::vector<Program>{{kStart, kChannel, kProgram}}));
  }
}

TEST_F(ProgramDialog, DeleteDuplicateAndCancel) {
  ASSERT_EQ(Run({{kProgramNumberItem, "5"}}, kItemCancel), kItemCancel);
  EXPECT_EQ(Programs(), (std::vector<Program>{{kStart, kChannel, kProgram}}));

  ASSERT_EQ(Run({{kProgramBarItem, "1"}, {kProgramBeatItem, "1"}, {kProgramClockItem, "0"}, {kProgramNumberItem, "5"}},
                kProgramDuplicateItem),
            kProgramDuplicateItem);
  EXPECT_EQ(Programs(), (std::vector<Program>{{1, kChannel, 5}, {kStart, kChannel, kProgram}}));
  UndoLastStep();
  EXPECT_EQ(Programs(), (std::vector<Program>{{kStart, kChannel, kProgram}}));

  const int32_t before = TbHandleSize(gCurrentTrack->eventList);
  ASSERT_EQ(Run({}, kProgramDeleteItem), kProgramDeleteItem);
  EXPECT_TRUE(Programs().empty());
  EXPECT_EQ(TbHandleSize(gCurrentTrack->eventList), before - kShortEventSize);
  UndoLastStep();
  EXPECT_EQ(Programs(), (std::vector<Program>{{kStart, kChannel, kProgram}}));
}

}  // namespace
