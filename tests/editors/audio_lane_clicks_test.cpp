// The arrow's presses in an audio lane by scripted mouse input on the
// headless desktop: a double click opens the Region Edit dialog at the
// frame under the pointer; a region frame's corner handle dragged trims
// the region at that edge, within its file (past its end with Alt), as one
// undo step. Geometry from the definitions: 120 beats a minute at 384
// clocks a quarter, so tick t lies at frame (t - 1) x rate / 768, and
// x = origin + (tick - view start) / 2^zoom level. A sample's handle
// dragged shows the value it sets in the editor's readout as it moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <ostream>
#include <vector>

#include "audiofiles/region_reading.h"
#include "audiofiles/sample_formats.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "editors/editor_time_axis.h"
#include "midi/files/setup_record.h"
#include "editors/audio_lane_clicks.h"
#include "editors/editor_clicks.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_window_hooks.h"
#include "editors/lane_kinds.h"
#include "editors/position_readout.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/region_table.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/undo_store.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/editors/note_editing_fixture.h"
#include "ui/editor_slot_state.h"

namespace {

constexpr float kLaneRate = 44100.0f;
constexpr int32_t kTicksPerSecond = 2 * kQuarter;
// The file holds a second and a half; region A plays its first quarter
// second, a quarter second of silence follows, and region B plays the
// file's second quarter second up to its end.
constexpr int64_t kFileFrames = 66150;
constexpr int64_t kQuarterSecond = 11025;
constexpr int64_t kRegionA = 2 * kQuarterSecond, kGap = 2 * kQuarterSecond;
constexpr int64_t kStartB = kRegionA + kGap, kFileFrameB = 2 * kQuarterSecond, kRegionB = kFileFrames - kFileFrameB;
constexpr int32_t kBytesPerFrame = 2;

// Where a region that plays audio lies, and which frame of its file it
// starts with.
struct AudioSpan {
  int64_t start, length, fileFrame;
  bool operator==(const AudioSpan& o) const {
    return start == o.start && length == o.length && fileFrame == o.fileFrame;
  }
};
std::ostream& operator<<(std::ostream& out, const AudioSpan& s) {
  return out << "{" << s.start << ", " << s.length << ", " << s.fileFrame << "}";
}

struct RegionDialogCalls {
  int32_t opened = 0;
  int64_t frame = -1;
  int32_t track = -1;
};
RegionDialogCalls gRegionDialog;

int32_t RecordRegionEditDialog(int64_t frame) {
  ++gRegionDialog.opened;
  gRegionDialog.frame = frame;
  gRegionDialog.track = gCurrentTrackNumber;
  return 0;
}

class AudioLaneClicks : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    gViewStartTick = 1;
    const uint16_t file = EnterTestAudioFile("audio_lane_clicks", BigEndian16(std::vector<int>(kFileFrames, 1)));
    AudioFileEntryAt(file)->frames = kFileFrames;
    const Handle table = NewTestRegionTable({{file, 0, uint64_t(kRegionA), false},
                                             {0, 0, uint64_t(kGap), true},
                                             {file, uint32_t(kFileFrameB * kBytesPerFrame), uint64_t(kRegionB), false}},
                                            1, 16, kLaneRate);
    // The bytes each record plays, by which the table tells records that
    // continue each other in their file.
    auto* records = static_cast<AudioRegion*>(TbHandleDeref(table));
    for (int32_t i = 0; i < RegionCount(table); ++i) {
      if ((records[i].flags & kRegionGap) == 0) records[i].byteLength = uint32_t(records[i].length * kBytesPerFrame);
    }
    TrackAt(0)->audioData = NewTestAudioData(table, kSampleTwos, 1, 16, kLaneRate);
    uint8_t state = 0;
    LockEditorTrackSlots(&state)[0].laneKind = kLaneAudio;
    RestoreEditorTrackSlots(state);
    kept_ = gEditorWindows;
    gEditorWindows.OpenRegionEditDialog = RecordRegionEditDialog;
    gRegionDialog = RegionDialogCalls{};
    SelectTool(kToolArrow);
  }
  void TearDown() override {
    gEditorWindows = kept_;
    NoteEditing::TearDown();
    ReleaseTestAudioFiles();
  }

  // The presses of one case are no double click of the last case's.
  static void WaitPastDoubleClick() { TimeAdvanceVirtual((uint64_t(GetDoubleClickTime()) + 1) * 1000); }

  static int32_t TickOfFrame(int64_t frame) { return int32_t(1 + frame * kTicksPerSecond / int64_t(kLaneRate)); }
  static int64_t FrameAtX(int32_t x) {
    return std::llround(double(TickAtX(x) - 1) * kLaneRate / kTicksPerSecond);
  }

  // The regions of track 0 that play audio.
  std::vector<AudioSpan> Spans() {
    std::vector<AudioSpan> spans;
    const Handle table = AudioChannelDataOf(TrackAt(0)->audioData)->regions;
    int64_t at = 0;
    for (int32_t i = 0; i < RegionCount(table); ++i) {
      const AudioRegion r = static_cast<const AudioRegion*>(TbHandleDeref(table))[i];
      if ((r.flags & kRegionGap) == 0) spans.push_back(AudioSpan{at, int64_t(r.length), r.byteOffset / kBytesPerFrame});
      at += int64_t(r.length);
    }
    return spans;
  }

  // The sample axis at four pixels a frame from frame 100, the edits it
  // makes written into a song folder of their own, while it lives: frame
  // 105's point lies at x, and at y while its sample is the file's 1.
  struct SampleAxis {
    explicit SampleAxis(const std::string& name) : song(name) {
      gAudioSampleRate = kLaneRate;
      SetEditorZoom(kEditorLowestZoomLevel, 0.0);
      gViewStartSample = 100;
      lane = EditorLaneRect(0);
      x = int16_t(gEditorTimeOrigin + (105 - 100) * 4);
      y = int16_t(lane.top + std::trunc((1 + 32768.0) * (lane.bottom - lane.top - 2) / 65536));
    }
    ~SampleAxis() {
      gAudioSampleRate = savedRate;
      SetEditorZoom(savedLevel, 0.0);
      gViewStartSample = savedSample;
    }
    SampleAxis(const SampleAxis&) = delete;
    SampleAxis& operator=(const SampleAxis&) = delete;
    const float savedRate = gAudioSampleRate;
    const int16_t savedLevel = gEditorZoomLevel;
    const int64_t savedSample = gViewStartSample;
    EditOutputSong song;
    Rect lane{};
    int16_t x = 0, y = 0;
  };
  // Track 0's sample at a frame.
  int FrameValue(int64_t frame) {
    uint8_t bytes[2] = {};
    EXPECT_EQ(ReadRegionTableRange(bytes, AudioChannelDataOf(TrackAt(0)->audioData)->regions, frame, 1, 2), noErr);
    return int(int16_t(uint16_t(bytes[0] << 8 | bytes[1])));
  }

  EditorWindowHooks kept_{};
};

const std::vector<AudioSpan> kUntrimmed = {{0, kRegionA, 0}, {kStartB, kRegionB, kFileFrameB}};

TEST_F(AudioLaneClicks, ADoubleClickOpensTheRegionEditDialogAtTheFrameUnderThePointer) {
  const int16_t y = LaneMiddle(0);
  // Inside region B, inside region A, then in the silence between them.
  for (int64_t frame : {kStartB + kQuarterSecond, kQuarterSecond, kRegionA + kQuarterSecond}) {
    SCOPED_TRACE(frame);
    WaitPastDoubleClick();
    const int16_t x = XOf(TickOfFrame(frame));
    const int32_t before = gRegionDialog.opened;
    Press({x, y}, {});
    EXPECT_EQ(gRegionDialog.opened, before);
    Press({x, y}, {});  // soon after, at the same place
    ASSERT_EQ(gRegionDialog.opened, before + 1);
    EXPECT_EQ(gRegionDialog.frame, FrameAtX(x));
    EXPECT_EQ(gRegionDialog.track, kPaneTracks[0]);
  }
  // The last frame aimed at lies in the silence, and so does the one
  // under the pointer.
  EXPECT_GE(gRegionDialog.frame, kRegionA);
  EXPECT_LT(gRegionDialog.frame, kStartB);
  EXPECT_EQ(Spans(), kUntrimmed);
  // A note lane's double click on empty space opens no region.
  WaitPastDoubleClick();
  const int16_t x = XOf(TickOfFrame(kQuarterSecond));
  const int16_t noteLaneY = LaneMiddle(2);
  Press({x, noteLaneY}, {});
  Press({x, noteLaneY}, {});
  EXPECT_EQ(gRegionDialog.opened, 3);
}

TEST_F(AudioLaneClicks, ACornerHandleDraggedTrimsItsEdgeWithinTheFileAsOneUndoStep) {
  const Rect lane = EditorLaneRect(0);
  // The edges' x: A ends and B starts on whole pixels at this zoom.
  const int32_t endA = XOf(TickOfFrame(kRegionA)), startB = XOf(TickOfFrame(kStartB)),
                endB = XOf(TickOfFrame(kStartB + kRegionB));
  ASSERT_EQ(TickAtX(endA), TickOfFrame(kRegionA));
  const int16_t bottomHandle = int16_t(lane.bottom - kRegionHandleSize / 2),
                topHandle = int16_t(lane.top + 1 + kRegionHandleSize / 2), half = kRegionHandleSize / 2;
  struct Case {
    const char* what;
    int32_t edgeX;
    bool right;
    int16_t dx;
    uint16_t modifiers;
    std::vector<AudioSpan> expected;  // empty: as it was, with no undo step
  };
  const int64_t aOut = FrameAtX(endA + 12), aIn = FrameAtX(endA - 12), bEarlier = FrameAtX(startB - 12),
                bPastFile = FrameAtX(endB + 12);
  const Case cases[] = {
      {"A's right edge out", endA, true, 12, 0, {{0, aOut, 0}, {kStartB, kRegionB, kFileFrameB}}},
      {"A's right edge in", endA, true, -12, 0, {{0, aIn, 0}, {kStartB, kRegionB, kFileFrameB}}},
      {"B's left edge earlier: earlier in its file too", startB, false, -12, 0,
       {{0, kRegionA, 0}, {bEarlier, kStartB + kRegionB - bEarlier, kFileFrameB - (kStartB - bEarlier)}}},
      {"B's left edge stops at its file's first frame", startB, false, -40, 0,
       {{0, kRegionA, 0}, {kStartB - kFileFrameB, kRegionB + kFileFrameB, 0}}},
      {"B's right edge stops at its file's end", endB, true, 12, 0, {}},
      {"B's right edge passes its file's end with Alt", endB, true, 12, kModifierOption,
       {{0, kRegionA, 0}, {kStartB, bPastFile - kStartB, kFileFrameB}}},
      {"let go where pressed", endA, true, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaitPastDoubleClick();
    // Half a handle inside the frame's corner.
    const POINT at = c.right ? POINT{int16_t(c.edgeX + 1 - half), bottomHandle} : POINT{int16_t(c.edgeX + half), topHandle};
    Press(at, {{int16_t(at.x + c.dx / 2), at.y}, {int16_t(at.x + c.dx), at.y}}, c.modifiers);
    EXPECT_EQ(gRegionDialog.opened, 0);
    if (c.expected.empty()) {
      EXPECT_EQ(Spans(), kUntrimmed);
      EXPECT_EQ(UndoSteps(), 0);
      continue;
    }
    EXPECT_EQ(Spans(), c.expected);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(Spans(), kUntrimmed);
  }
}

// In the sample axis (four pixels a frame) the arrow drags a sample's
// handle, a square about its point, up or down: where it is let go sets
// that frame's value (its row moved by the drag's offset, by full scale
// over the lane's height less two rows),
// one undo step, the frames beside it untouched; a press beside the handle
// changes nothing.
TEST_F(AudioLaneClicks, InTheSampleAxisADraggedSampleTakesTheValueOfItsRow) {
  const SampleAxis axis("sample_drag");
  const int32_t height = axis.lane.bottom - axis.lane.top;
  const auto frameValue = [this](int64_t frame) { return FrameValue(frame); };
  const int16_t x = axis.x;
  const int16_t y = axis.y;
  const Rect& lane = axis.lane;
  const struct {
    const char* what;
    int16_t pressY, dy;
    bool changes;
  } cases[] = {
      {"dragged down", y, 10, true},
      {"dragged up from a row of the handle", int16_t(y + 2), -14, true},
      {"pressed beside the handle", int16_t(y + 8), 10, false},
      {"let go where pressed", y, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WaitPastDoubleClick();
    gEditorReadout.value.clear();
    Press({x, c.pressY}, {{x, int16_t(c.pressY + c.dy / 2)}, {x, int16_t(c.pressY + c.dy)}});
    EXPECT_EQ(gRegionDialog.opened, 0);
    EXPECT_EQ(frameValue(104), 1);
    EXPECT_EQ(frameValue(106), 1);
    if (!c.changes) {
      EXPECT_EQ(frameValue(105), 1);
      EXPECT_EQ(UndoSteps(), 0);
      EXPECT_EQ(gEditorReadout.value, "");
      continue;
    }
    // The handle moves by the pointer's offset from its own row; the
    // readout showed the value it sets as it moved.
    const int32_t row = y + c.dy;
    const double exact = 65536.0 * (row - lane.top) / (height - 2) - 32768;
    const int set = int(std::trunc(std::clamp(exact, -32768.0, 32767.0)));
    EXPECT_EQ(frameValue(105), set);
    EXPECT_EQ(gEditorReadout.value, std::to_string(set));
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(frameValue(105), 1);
  }
}

// On a 24-bit track the readout's six characters cannot hold every value:
// one too long shows in the short exponent form, never cut to its first
// digits.
TEST_F(AudioLaneClicks, InTheSampleAxisTheReadoutShowsA24BitValueWhole) {
  const SampleAxis axis("sample_drag_24");
  std::string bytes;
  for (int64_t f = 0; f < kFileFrames; ++f) bytes += std::string("\x00\x00\x01", 3);
  const uint16_t file = EnterTestAudioFile("audio_lane_clicks_24", bytes);
  AudioFileEntryAt(file)->frames = kFileFrames;
  Handle& audio = TrackAt(0)->audioData;
  TbHandleDispose(AudioChannelDataOf(audio)->regions);
  TbHandleDispose(audio);
  audio = NewTestAudioData(NewTestRegionTable({{file, 0, uint64_t(kFileFrames), false}}, 1, 24, kLaneRate),
                           kSampleIn24, 1, 24, kLaneRate);
  static_cast<AudioRegion*>(TbHandleDeref(AudioChannelDataOf(audio)->regions))->byteLength = uint32_t(kFileFrames * 3);
  const Rect& lane = axis.lane;
  const int32_t height = lane.bottom - lane.top;
  const auto y = int16_t(lane.top + std::trunc((1 + 8388608.0) * (height - 2) / 16777216));
  const struct {
    int16_t dy;
  } cases[] = {{-12}, {9}, {int16_t(lane.top - y)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dy);
    WaitPastDoubleClick();
    gEditorReadout.value.clear();
    Press({axis.x, y}, {{axis.x, int16_t(y + c.dy)}});
    const double exact = 16777216.0 * (y + c.dy - lane.top) / (height - 2) - 8388608;
    const double set = std::trunc(std::clamp(exact, -8388608.0, 8388607.0));
    // The text read back as a number lies within the rounding of its two
    // digits of the value set.
    const std::string& text = gEditorReadout.value;
    EXPECT_LE(text.size(), 6u) << text;
    EXPECT_NE(text.find('e'), std::string::npos) << text;
    EXPECT_NEAR(std::stod(text), set, 0.05 * std::pow(10.0, std::floor(std::log10(std::fabs(set))))) << text;
    EXPECT_EQ(UndoSteps(), 1);
  }
}

// In the sample axis a double click on a sample's handle opens a field
// over its point for its value: the number typed and Return set the frame
// to it, a text beginning with "o" to 1.0 (one step of 16 bits), each one
// undo step; Escape leaves it and takes no step. The frames beside it keep
// their samples.
TEST_F(AudioLaneClicks, InTheSampleAxisADoubleClickedSampleTakesTheValueTyped) {
  const SampleAxis axis("sample_typed");
  const auto frameValue = [this](int64_t frame) { return FrameValue(frame); };
  const int16_t x = axis.x;
  const int16_t y = axis.y;
  const struct {
    const char* typed;
    bool escape;
    int value;
    int steps;
  } cases[] = {
      {"-1234", false, -1234, 1},
      {"250.75", false, 250, 1},
      {"on", false, 1, 1},
      {"77", true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    WaitPastDoubleClick();
    Press({x, y}, {});
    // The field takes the keys once the second press opened it: the text
    // shown is cleared, the value typed, and Return or Escape ends it.
    uint32_t at = TimeMilliseconds() + 100;
    for (int k = 0; k < 8; ++k) {
      WinScriptKey(at += 5, VK_BACK, true, 0);
      WinScriptKey(at += 5, VK_BACK, false, 0);
    }
    for (const char* p = c.typed; *p != 0; ++p) WinScriptCharacter(at += 5, uint32_t(uint8_t(*p)));
    const int32_t ending = c.escape ? VK_ESCAPE : VK_RETURN;
    WinScriptKey(at += 5, ending, true, 0);
    WinScriptKey(at += 5, ending, false, 0);
    Press({x, y}, {});
    EXPECT_EQ(gRegionDialog.opened, 0);
    EXPECT_EQ(frameValue(104), 1);
    EXPECT_EQ(frameValue(106), 1);
    EXPECT_EQ(frameValue(105), c.value);
    EXPECT_EQ(UndoSteps(), c.steps);
    EXPECT_EQ(frameValue(105), 1);
  }
}

// A range dragged along the lane with the arrow: with Show Audio Regions
// on, its ends snap outwards to the edges of the records (the gap counts as
// one) they lie in, and the range is kept in the track's frames; with it
// off the sixteenth grid snaps them in ticks. While the axis counts sample
// frames (level -3: four frames a pixel) the frames under the pointer are
// the range as they are, snapped to region edges the same way.
TEST_F(AudioLaneClicks, ARangeDraggedAlongTheLaneSnapsToRegionEdgesWhileRegionsAreShown) {
  const uint8_t keptSwitch = gSettingsBlock[kSettingRegions];
  const int16_t y = LaneMiddle(0);
  const int64_t endB = kStartB + kRegionB;
  struct Case {
    const char* what;
    int64_t from, to;  // frames under the press and the release
    bool shown;
    int64_t start, end;  // frames of the range when shown
  };
  const Case cases[] = {
      {"A into the gap", kQuarterSecond, kRegionA + kQuarterSecond, true, 0, kStartB},
      {"backwards from B into the gap", kStartB + kQuarterSecond, kRegionA + kQuarterSecond, true, kRegionA, endB},
      {"within A", kQuarterSecond / 2, kQuarterSecond, true, 0, kRegionA},
      {"A into the gap, regions not shown", kQuarterSecond, kRegionA + kQuarterSecond, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaitPastDoubleClick();
    gSettingsBlock[kSettingRegions] = c.shown ? kShowAudioRegions : 0;
    const int16_t from = XOf(TickOfFrame(c.from)), to = XOf(TickOfFrame(c.to));
    Press({from, y}, {{int16_t((from + to) / 2), y}, {to, y}});
    if (c.shown) {
      EXPECT_EQ(gSelectionStartSample, c.start);
      EXPECT_EQ(gSelectionEndSample, c.end);
      EXPECT_EQ(gSelectionSampleRate, kLaneRate);
      EXPECT_EQ(gSelectionStartTick, TickOfFrame(c.start));
    } else {
      EXPECT_EQ(gSelectionStartTick, Snapped(TickAtX(std::min(from, to)), kSixteenth));
      EXPECT_EQ(gSelectionEndTick, Snapped(TickAtX(std::max(from, to)), kSixteenth));
    }
  }

  // The sample axis, its view starting 400 frames before A's end.
  ASSERT_EQ(EditorAxisSampleRate(), double(kLaneRate));
  constexpr int16_t kSampleLevel = -3;
  constexpr int64_t kFramesPerPixel = 4;
  SetEditorZoom(kSampleLevel, 0.0);
  gViewStartSample = kRegionA - 100 * kFramesPerPixel;
  const auto frameAt = [](int16_t x) { return gViewStartSample + (x - kOrigin) * kFramesPerPixel; };
  const int16_t inA = kOrigin + 50, inGap = kOrigin + 150;
  // Pressed at the lane's top, clear of the samples' handles (a press on
  // one drags that sample's value instead).
  const auto top = int16_t(EditorLaneRect(0).top + 2);
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "sample axis, regions shown" : "sample axis");
    WaitPastDoubleClick();
    gSettingsBlock[kSettingRegions] = shown ? kShowAudioRegions : 0;
    Press({inGap, top}, {{inA, top}});
    EXPECT_EQ(gSelectionStartSample, shown ? 0 : frameAt(inA));
    EXPECT_EQ(gSelectionEndSample, shown ? kStartB : frameAt(inGap));
    EXPECT_EQ(gSelectionSampleRate, kLaneRate);
  }
  SetEditorZoom(kZoomLevel, 0.0);
  gViewStartSample = 0;
  gSettingsBlock[kSettingRegions] = keptSwitch;
}

}  // namespace
