// The Looping Options dialog for a new loop, answered like a user in a
// 4/4 section of 16 bars at 384 clocks a quarter: the edit range (or the
// whole section) proposed as the span with as many passes as fit before
// the section's end, OK adding the loop to every selected track in one
// undo step (counted or endless), an empty span refused, and Cancel
// adding nothing; an existing loop shown with its span fixed, its count
// changed (the track's later events following its played length with
// Insert / Delete Time) or made endless, each in one undo step.
#include "windows/looping_options_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/loops.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/win/backend/beep.h"
#include "tests/model/track_song_fixture.h"
#include "tests/ui/dialog_fixture.h"

namespace {

constexpr int32_t kBar = 4 * 384;
constexpr int32_t kSectionLength = 16 * kBar;

struct Loop {
  int32_t start, end, count;
  bool operator==(const Loop& o) const { return start == o.start && end == o.end && count == o.count; }
};
std::ostream& operator<<(std::ostream& out, const Loop& l) {
  return out << "{" << l.start << ", " << l.end << ", " << l.count << "}";
}

TEST(ProposedLoopPasses, AsManyAsFitBeforeTheSectionsEnd) {
  struct Case {
    int32_t from, to, length, passes;
  } const cases[] = {
      {1, 1 + kBar, kSectionLength, (kSectionLength - 1) / kBar},  // one bar of sixteen: 15
      {1 + 4 * kBar, 1 + 6 * kBar, kSectionLength, (kSectionLength - 1 - 4 * kBar) / (2 * kBar)},
      {1, 1, kSectionLength, 1},        // no span: one pass, never a division by nothing
      {1, 2, kSectionLength, kMostLoopPasses},
      {1 + 20 * kBar, 1 + 21 * kBar, kSectionLength, 1},  // past the section's end
  };
  EXPECT_EQ(ProposedLoopPasses(1, 1 + kBar, kSectionLength), 15);
  for (const Case& c : cases) EXPECT_EQ(ProposedLoopPasses(c.from, c.to, c.length), c.passes) << c.from << "-" << c.to;
}

class LoopingOptions : public TrackSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    gUserFeedback.Beep = PlayBeep;
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "looping_options"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  void SetUp() override {
    MakeSong(3);
    if (HasFatalFailure()) return;
    gCurrentSection->sectionLength = kSectionLength;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    frame_ = OpenDialogFrame();
    gModalActive = 0;
    // Tracks 0 and 2 selected.
    gTrackSelection = TrackSelection{};
    gTrackSelection.first = 0;
    gTrackSelection.last = 2;
    gTrackSelection.bits[0] = 0x05;
  }
  void TearDown() override {
    CloseDialogFrame();
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    TrackSong::TearDown();
  }

  std::vector<Loop> LoopsOf(int32_t track) {
    std::vector<Loop> loops;
    const LoopRecordView view = ViewLoopRecord(TrackAt(track)->loopRecord);
    for (int32_t i = 0; i < view.count; ++i) loops.push_back({view.entries[i].start, view.entries[i].end, view.entries[i].count});
    return loops;
  }

  // Types and clicks, presses `press`, and, with `thenCancel`, Cancel (for
  // a press the dialog refuses, which leaves it open). With `existing` the
  // dialog runs for that loop of the current track.
  int32_t Run(const std::vector<std::pair<int32_t, std::string>>& typed, std::vector<int32_t> clicks, int32_t press,
              std::vector<std::string>* shown = nullptr, bool thenCancel = false, int32_t existing = -1) {
    AnswerLiveDialog(kLoopingOptionsDialog, [&](HWND dialog) {
      if (shown != nullptr) {
        for (int32_t item : {kLoopFromItem, kLoopFromItem + 1, kLoopFromItem + 2, kLoopToItem, kLoopToItem + 1,
                             kLoopToItem + 2, kLoopCountItem}) {
          char text[32];
          GetDlgItemText(dialog, item, text, int32_t(sizeof text));
          shown->push_back(text);
        }
        shown->push_back(IsDlgButtonChecked(dialog, kLoopTimesRadio) ? "times" : "endless");
        shown->push_back(IsWindowEnabled(GetDlgItem(dialog, kLoopFromItem)) ? "span" : "fixed span");
      }
      for (const auto& [item, text] : typed) SetDlgItemText(dialog, item, text.c_str());
      for (int32_t item : clicks) SendDlgItemMessage(dialog, item, BM_CLICK, 0, 0);
      if (!thenCancel) return press;
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), LPARAM(GetDlgItem(dialog, press)));
      return int32_t(kItemCancel);
    });
    return existing >= 0 ? RunLoopDialogForLoop(existing) : RunNewLoopDialog();
  }

  static inline ResFileRef program_ = -1;
  HWND frame_ = 0;
};

TEST_F(LoopingOptions, TheEditRangeBecomesALoopOnTheSelectedTracks) {
  gSelectionStartTick = 1 + kBar;
  gSelectionEndTick = 1 + 2 * kBar;
  const int32_t passes = (kSectionLength - (1 + kBar)) / kBar;
  std::vector<std::string> shown;
  ASSERT_EQ(Run({}, {}, kItemOk, &shown), kItemOk);
  EXPECT_EQ(shown, (std::vector<std::string>{"2", "1", "0", "3", "1", "0", std::to_string(passes), "times", "span"}));
  const std::vector<Loop> added = {{1 + kBar, 1 + 2 * kBar, passes}};
  EXPECT_EQ(LoopsOf(0), added);
  EXPECT_TRUE(LoopsOf(1).empty());
  EXPECT_EQ(LoopsOf(2), added);
  UndoLastStep();
  EXPECT_TRUE(LoopsOf(0).empty());
  EXPECT_TRUE(LoopsOf(2).empty());
}

TEST_F(LoopingOptions, TypedSpansEndlessLoopsEmptySpansAndCancel) {
  // Without a range: the whole section, once.
  gSelectionStartTick = gSelectionEndTick = 1;
  std::vector<std::string> shown;
  ASSERT_EQ(Run({}, {}, kItemCancel, &shown), kItemCancel);
  const int32_t last = kSectionLength - 1;  // ticks from the section's first
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "1", "0", std::to_string(last / kBar + 1),
                                             std::to_string(last % kBar / 384 + 1), std::to_string(last % 384),
                                             std::to_string(ProposedLoopPasses(1, kSectionLength, kSectionLength)),
                                             "times", "span"}));
  EXPECT_TRUE(LoopsOf(0).empty());

  // Typed as a decimal fraction of a bar, for many hours.
  ASSERT_EQ(Run({{kLoopFromItem, "3.5"}, {kLoopToItem, "5"}, {kLoopToItem + 1, "1"}, {kLoopToItem + 2, "0"}},
                {kLoopEndlessRadio}, kItemOk),
            kItemOk);
  EXPECT_EQ(LoopsOf(0), (std::vector<Loop>{{1 + 2 * kBar + 2 * 384, 1 + 4 * kBar, 0}}));

  // A span that ends where it starts is refused with a beep.
  BeepJournalClear();
  ASSERT_EQ(Run({{kLoopFromItem, "2"}, {kLoopToItem, "2"}}, {}, kItemOk, nullptr, true), kItemCancel);
  EXPECT_FALSE(BeepJournalRead().empty());
  EXPECT_EQ(LoopsOf(0).size(), 1u);
}

TEST_F(LoopingOptions, AnExistingLoopsCountChangesAndItsTrackFollowsWithInsertDeleteTime) {
  const LoopParameters loop{1 + kBar, 1 + 2 * kBar, 2};
  ASSERT_EQ(AddLoopEntry(&loop, TrackAt(0)), 0);
  SetCurrentTrackIndex(0);
  // A note after the loop's two passes.
  const int32_t after = 1 + 4 * kBar;
  ASSERT_NE(AttachList({Note(after, 60, 96)}), Handle(0));
  auto noteTime = [&] { return ListOf(TrackAt(0)->eventList).at(0).first; };

  // The span shown but fixed; Cancel keeps the loop.
  std::vector<std::string> shown;
  ASSERT_EQ(Run({{kLoopCountItem, "9"}}, {}, kItemCancel, &shown, false, 0), kItemCancel);
  EXPECT_EQ(shown, (std::vector<std::string>{"2", "1", "0", "3", "1", "0", "2", "times", "fixed span"}));
  EXPECT_EQ(LoopsOf(0), (std::vector<Loop>{{loop.start, loop.end, 2}}));

  // Five passes with Insert / Delete Time: the note after the loop moves by
  // the three passes added.
  ASSERT_EQ(Run({{kLoopCountItem, "5"}}, {kLoopInsertTimeItem}, kItemOk, nullptr, false, 0), kItemOk);
  EXPECT_EQ(LoopsOf(0), (std::vector<Loop>{{loop.start, loop.end, 5}}));
  EXPECT_EQ(noteTime(), after + 3 * (loop.end - loop.start));
  // For many hours: the events stay where they are.
  ASSERT_EQ(Run({}, {kLoopEndlessRadio}, kItemOk, nullptr, false, 0), kItemOk);
  EXPECT_EQ(LoopsOf(0), (std::vector<Loop>{{loop.start, loop.end, 0}}));
  EXPECT_EQ(noteTime(), after + 3 * (loop.end - loop.start));

  // Each change is one undo step.
  UndoLastStep();
  EXPECT_EQ(LoopsOf(0), (std::vector<Loop>{{loop.start, loop.end, 5}}));
  UndoLastStep();
  EXPECT_EQ(LoopsOf(0), (std::vector<Loop>{{loop.start, loop.end, 2}}));
  EXPECT_EQ(noteTime(), after);

  // A loop the track does not have opens nothing.
  EXPECT_EQ(RunLoopDialogForLoop(1), kItemCancel);
}

}  // namespace
