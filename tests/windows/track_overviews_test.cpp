// The tracks' event summaries and the overviews drawn from them: spans in
// pixels per kind of event, merged as the events come, rebuilt at another
// zoom; none for tall rows; a track whose list is broken cut before the
// broken record (and only then), the song marked changed and the user told
// once.
#include "windows/track_overviews.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/standin_user_feedback.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/iterators.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "tests/model/section_fixture.h"
#include "tests/support/test_env.h"
#include "ui/layout_sizes.h"
#include "windows/tracks_window.h"
#include "windows/wiring.h"

namespace {

struct Span {
  int32_t start, end;
  int32_t kind;
  bool operator==(const Span& o) const { return start == o.start && end == o.end && kind == o.kind; }
};
std::ostream& operator<<(std::ostream& out, const Span& s) {
  return out << "{" << s.start << ".." << s.end << " kind " << s.kind << "}";
}

// The current track's summary as stored: the used size leads, the block is
// exactly one entry longer.
std::vector<Span> StoredSummary() {
  const Handle h = gCurrentTrack->eventSummary;
  if (h == 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(h));
  int32_t used = 0;
  std::memcpy(&used, bytes, sizeof used);
  EXPECT_EQ(TbHandleSize(h), used + 10);
  std::vector<Span> spans;
  for (int32_t at = 10; at <= used; at += 10) {
    int32_t start = 0, end = 0;
    std::memcpy(&start, bytes + at, 4);
    std::memcpy(&end, bytes + at + 4, 4);
    spans.push_back({start, end, bytes[at + 8]});
  }
  return spans;
}

// A record of a long kind the summary does not show (valid in a list).
std::vector<uint8_t> LongRecord(int32_t time, uint8_t status) {
  std::vector<uint8_t> r(14, 0);
  std::memcpy(r.data(), &time, 4);
  r[5] = status;
  r[11] = kEventLongMarker;
  return r;
}

class TrackSummaries : public SectionFixture {
 protected:
  static void SetUpTestSuite() {
    WireWindows();
    OpenProgramResources(&program_, "summaries_program");
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }

  void SetUp() override {
    ASSERT_NE(program_, -1);
    MakeSection(3);
    savedHeight_ = gTrackRowHeightSetting;
    savedShift_ = gTracksZoomShift;
    gTrackRowHeightSetting = 14;
    gTracksZoomShift = 3;
    gDocumentDirty = 0;
    ClearKeptFeedback();
  }
  void TearDown() override {
    TbMemorySetLimit(kNoMemoryLimit);
    gTrackRowHeightSetting = savedHeight_;
    gTracksZoomShift = savedShift_;
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      SetCurrentTrackIndex(i);
      DisposeTrackSummary();
    }
    SectionFixture::TearDown();
  }

  static inline int16_t program_ = -1;
  int16_t savedHeight_ = 0;
  int16_t savedShift_ = 0;
};

// Pixels of a tick at the test's zoom.
int32_t Px(int32_t tick, int shift = 3) { return tick >> shift; }

TEST_F(TrackSummaries, SpansFollowTheEventsAndMergeByKind) {
  using Records = std::vector<std::vector<uint8_t>>;
  struct Case {
    const char* what;
    Records records;
    std::vector<Span> spans;
  };
  const std::vector<Case> cases = {
      {"a single SysEx is two pixels wide", {Sysex(800, 20)}, {{Px(800), Px(800) + 2, 2}}},
      {"a note spans its duration", {Note(385, 60, 768)}, {{Px(385), Px(385 + 768), 0}}},
      {"a dense controller stream is one span",
       {Short(100, 7), Short(104, 7), Short(110, 7), Short(118, 7)},
       {{Px(100), Px(118) + 2, 3}}},
      {"overlapping notes with a controller between them keep two spans; the second note extends the first",
       {Note(100, 60, 400), Short(200, 7), Note(210, 62, 900)},
       {{Px(100), Px(210 + 900), 0}, {Px(200), Px(200) + 2, 3}}},
      {"events apart by more than a span's end are spans of their own",
       {Short(100, 7), Short(400, 7), Sysex(900, 20)},
       {{Px(100), Px(100) + 2, 3}, {Px(400), Px(400) + 2, 3}, {Px(900), Px(900) + 2, 2}}},
      {"a note under another kind's span starts where that span ends",
       {Short(96, 7), Note(104, 60, 200)},
       {{Px(96), Px(96) + 2, 3}, {Px(96) + 2, Px(104 + 200), 0}}},
      {"records of kinds the overview does not show are passed over",
       {Note(100, 60, 50), LongRecord(300, 0x80), LongRecord(310, 0x20), Short(320, 1, 0xF0), Short(900, 7)},
       {{Px(100), Px(150), 0}, {Px(900), Px(900) + 2, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Handle list = AttachList(c.records);
    BuildTrackEventSummary();
    EXPECT_EQ(StoredSummary(), c.spans);
    EXPECT_EQ(gDocumentDirty, 0);
    EXPECT_EQ(LastKeptReport().count, 0u);
    DisposeTrackSummary();
    DisposeList(list);
  }
}

TEST_F(TrackSummaries, ALongTrackGrowsItsSummaryAndTrimsItToTheSpans) {
  // 500 SysEx events a few pixels apart: more spans than a new block holds.
  std::vector<std::vector<uint8_t>> records;
  std::vector<Span> spans;
  for (int32_t i = 0; i < 500; ++i) {
    const int32_t tick = 1 + 40 * i;
    records.push_back(Sysex(tick, 20));
    spans.push_back({Px(tick), Px(tick) + 2, 2});
  }
  const Handle list = AttachList(records);
  BuildTrackEventSummary();
  EXPECT_EQ(StoredSummary(), spans);
  DisposeList(list);
}

TEST_F(TrackSummaries, RunningOutOfMemoryLeavesNoSummaryAndStopsTheWalk) {
  std::vector<std::vector<uint8_t>> records;
  for (int32_t i = 0; i < 500; ++i) records.push_back(Sysex(1 + 40 * i, 20));
  const Handle list = AttachList(records);
  const std::vector<uint8_t> before = BlockBytes(list);
  // Room for a new summary block, none for its growth: a limit that governs
  // (below what the machine has free) tells what the blocks hold.
  TbMemorySetLimit(int64_t(256) << 20);
  const int64_t held = TbMemoryLimit() - GetFreeMemory();
  TbMemorySetLimit(held + kFreeMemoryFloor + 2020 + 200);
  ASSERT_EQ(GetFreeMemory(), kFreeMemoryFloor + 2020 + 200);
  gWalkAbort = 0;
  BuildTrackEventSummary();
  TbMemorySetLimit(kNoMemoryLimit);
  EXPECT_EQ(gCurrentTrack->eventSummary, 0u);
  EXPECT_EQ(gWalkAbort, 1);
  gWalkAbort = 0;
  EXPECT_EQ(BlockBytes(list), before);
  EXPECT_EQ(gDocumentDirty, 0);
  DisposeList(list);
}

TEST_F(TrackSummaries, ZoomAndRowHeightDecideWhatIsBuilt) {
  const Handle list = AttachList({Note(1537, 60, 1536), Short(4000, 7)});
  // A list playback keeps locked stays locked.
  TbHandleLock(list);
  for (int16_t shift : {3, 5, 8}) {
    SCOPED_TRACE(shift);
    gTracksZoomShift = shift;
    // Whatever an earlier walk left in the stop flag, every track is
    // rebuilt, and the flag stays as it was.
    gWalkAbort = 1;
    SetCurrentTrackIndex(2);
    AttachList({Sysex(800, 20)});
    RebuildAllTrackSummaries();
    EXPECT_EQ(gWalkAbort, 1);
    gWalkAbort = 0;
    EXPECT_EQ(StoredSummary(), (std::vector<Span>{{Px(800, shift), Px(800, shift) + 2, 2}}));
    DisposeList(gCurrentTrack->eventList);
    SetCurrentTrackIndex(0);
    EXPECT_EQ(StoredSummary(),
              (std::vector<Span>{{Px(1537, shift), Px(1537 + 1536, shift), 0}, {Px(4000, shift), Px(4000, shift) + 2, 3}}));
    // The empty tracks keep no summary.
    SetCurrentTrackIndex(1);
    EXPECT_EQ(gCurrentTrack->eventSummary, 0u);
    SetCurrentTrackIndex(0);
    EXPECT_NE(TbHandleStateGet(list) & kHandleLocked, 0);
  }
  TbHandleUnlock(list);
  // Tall rows draw the notes themselves: a build there leaves no summary.
  gTrackRowHeightSetting = 15;
  BuildTrackEventSummary();
  EXPECT_EQ(gCurrentTrack->eventSummary, 0u);
  // Falling below 15 rebuilds every summary through the window's hook.
  SetTrackRowHeight(14);
  SetCurrentTrackIndex(0);
  EXPECT_EQ(StoredSummary().size(), 2u);
  DisposeList(list);
}

TEST_F(TrackSummaries, OnlyABrokenListIsCutAndTheUserIsToldOnce) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bad;
  };
  // A note whose step-back marker is gone, a record of kind 0 before the
  // end, a SysEx whose size runs past the block.
  std::vector<uint8_t> unmarked = Note(700, 64, 10);
  unmarked[11] = 0;
  std::vector<uint8_t> kindless = LongRecord(700, 0x00);
  std::vector<uint8_t> overlong = Sysex(700, 20);
  const int32_t tooLong = 5000;
  std::memcpy(overlong.data() + 6, &tooLong, 4);
  const std::vector<Case> cases = {{"unmarked note", unmarked}, {"kind 0", kindless}, {"SysEx past the block", overlong}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCurrentTrackIndex(2);
    std::memcpy(gCurrentTrack->name, "Strings", 7);
    gDocumentDirty = 0;
    ClearKeptFeedback();
    const Handle list = AttachList({Note(100, 60, 50), c.bad, Note(900, 60, 50)});
    BuildTrackEventSummary();
    // The spans before the broken record stay; the list ends there.
    EXPECT_EQ(StoredSummary(), (std::vector<Span>{{Px(100), Px(150), 0}}));
    EXPECT_EQ(ListOf(list), (std::vector<std::pair<int32_t, int32_t>>{{100, 60}}));
    EXPECT_EQ(TbHandleSize(list), 14 + 14);
    EXPECT_EQ(int32_t{gCurrentTrack->eventBytes}, 28);
    EXPECT_EQ(gDocumentDirty, 1);
    EXPECT_EQ(LastKeptReport().count, 1u);
    const std::string text(reinterpret_cast<const char*>(LastKeptReport().text + 1), LastKeptReport().text[0]);
    EXPECT_NE(text.find("3:Strings"), std::string::npos) << text;
    EXPECT_NE(text.find(" has bad track data (unknown event types) in it."), std::string::npos) << text;
    // The cut list is whole again: the next build says nothing more.
    BuildTrackEventSummary();
    EXPECT_EQ(LastKeptReport().count, 1u);
    DisposeTrackSummary();
    DisposeList(list);
  }
}

}  // namespace
