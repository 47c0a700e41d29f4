// Presses on the keys left of a pane's time origin sound through the
// track's own loopback port: in a note pane the key under the pointer
// starts at the Keyboard window's velocity (scaled by how far right the
// press lies in the strip) and ends when the pointer leaves it or the button
// comes up; with shift the keys step through C major from the first key;
// in a drum pane the row pressed becomes the current row and its drum
// sounds unless shift is held; in an EFX pane the press opens the chooser
// of the lane's parameter.
#include <cmath>
#include <vector>

#include "core/memory_helpers.h"
#include "core/note_names.h"
#include "docs/automation_list.h"
#include "editors/lane_parameters.h"
#include "editors/lane_values.h"
#include "model/audio_records.h"
#include "model/outputs_table_records.h"
#include "plugins/plugin_chain.h"
#include "editors/drum_lanes.h"
#include "editors/editor_window_hooks.h"
#include "model/scale_choosers.h"
#include "model/selection_range.h"
#include "tests/editors/note_editing_fixture.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/ui/popup_window_fixture.h"

namespace {

constexpr uint8_t kKeyboardVelocity = 90;
constexpr uint8_t kNoteOn = 0x90, kNoteOff = 0x80, kReleaseVelocity = 64;
// The notes track plays on its own port 0, channel 1 (0 on the wire).
constexpr int32_t kTrackPort = 0;
// The key strip runs from the window's left to the lane's (the origin).
constexpr int16_t kStripWidth = EditorPanesWindow::kOrigin;
constexpr int16_t kNearRightX = kStripWidth - 5, kMiddleX = 30;
// The pane shows pitches 115 to 128; E, F, F sharp and G of the top
// octave.
constexpr uint8_t kE = 124, kF = 125, kFSharp = 126, kG = 127;
constexpr uint8_t kAboveMidi = 128;

uint8_t& TestVelocity() {
  static uint8_t velocity = kKeyboardVelocity;
  return velocity;
}

// The velocity a press at x plays: the keyboard's in proportion to the
// pixels up to and including x of the strip's width.
uint8_t VelocityAt(int16_t x) {
  return uint8_t(std::lround(double(kKeyboardVelocity) * (x + 1) / kStripWidth));
}

std::vector<uint8_t> On(uint8_t pitch, uint8_t velocity) { return {kNoteOn, pitch, velocity}; }
std::vector<uint8_t> Off(uint8_t pitch) { return {kNoteOff, pitch, kReleaseVelocity}; }

}  // namespace

class PitchKeyboardClicks : public TransportSong, public NoteToolsEditor {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(OpenNoteToolsEditor());
    SelectTool(kToolArrow);
    keptVelocityHook_ = gEditorWindows.KeyboardVelocity;
    gEditorWindows.KeyboardVelocity = [] { return TestVelocity(); };
    keptKey_ = gKeyByte;
    keptScale_ = gCurrentScale;
    keptScaleId_ = gScaleChooser.currentId;
    gKeyByte = 0;  // C major
    gCurrentScale = &gScaleChooser;
    gScaleChooser.currentId = kScaleMajor;
    ClearSent();
  }
  void TearDown() override {
    gEditorWindows.KeyboardVelocity = keptVelocityHook_;
    gKeyByte = keptKey_;
    gCurrentScale = keptScale_;
    gScaleChooser.currentId = keptScaleId_;
    CloseNoteToolsEditor();
    TransportSong::TearDown();
  }
  // What the track's port received, bytes only.
  static std::vector<std::vector<uint8_t>> Received() {
    std::vector<std::vector<uint8_t>> out;
    for (const SentMessage& m : Sent(kTrackPort)) out.push_back(m.bytes);
    return out;
  }
  // A press at x on the first key, moved onto the next one (if any) and
  // held there a while before the release.
  void PressKeys(int16_t x, const std::vector<uint8_t>& keys, uint16_t modifiers = 0) {
    std::vector<POINT> through;
    for (size_t k = 1; k < keys.size(); ++k) through.push_back({x, RowMiddle(0, keys[k])});
    Press({x, RowMiddle(0, keys[0])}, through, modifiers, kHeldMs);
  }
  static constexpr uint32_t kHeldMs = 120;
  static int16_t DrumRowMiddle(int row) {
    const int32_t height = gSmallFontMeasures.ascent + gSmallFontMeasures.descent;
    return int16_t(LaneTop(0) + 1 + height * row + height / 2);
  }

  uint8_t (*keptVelocityHook_)() = nullptr;
  uint8_t keptKey_ = 0;
  TableChooser* keptScale_ = nullptr;
  int32_t keptScaleId_ = 0;
};

TEST_F(PitchKeyboardClicks, EachKeyUnderThePointerSoundsUntilItIsLeftOrTheButtonComesUp) {
  struct Case {
    const char* what;
    int16_t x;
    std::vector<uint8_t> keys;
    uint16_t modifiers;
    std::vector<std::vector<uint8_t>> expected;
  };
  const uint8_t nearRight = VelocityAt(kNearRightX), middle = VelocityAt(kMiddleX);
  const Case cases[] = {
      {"one key", kNearRightX, {kE}, 0, {On(kE, nearRight), Off(kE)}},
      {"softer further left", kMiddleX, {kF}, 0, {On(kF, middle), Off(kF)}},
      {"a drag to another key", kNearRightX, {kE, kG}, 0, {On(kE, nearRight), Off(kE), On(kG, nearRight), Off(kG)}},
      {"a key above the MIDI range plays nothing", kNearRightX, {kAboveMidi, kG}, 0, {On(kG, nearRight), Off(kG)}},
      // Two keys above E is two steps of the scale: F, then G.
      {"shift steps through the scale from the first key",
       kNearRightX,
       {kE, kFSharp},
       kModifierShift,
       {On(kE, nearRight), Off(kE), On(kG, nearRight), Off(kG)}},
      {"shift from the first key's own place plays it", kNearRightX, {kF}, kModifierShift, {On(kF, nearRight), Off(kF)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSent();
    PressKeys(c.x, c.keys, c.modifiers);
    EXPECT_EQ(Received(), c.expected);
  }
}

TEST_F(PitchKeyboardClicks, ThePressedDrumRowBecomesCurrentAndItsDrumSounds) {
  constexpr uint8_t kKick = 36, kSnare = 38, kHat = 42;
  ASSERT_NO_FATAL_FAILURE(GiveDrumPane({kKick, kSnare, kHat}, kLaneDrumStrikes));
  const auto drums = [] { return static_cast<const DrumSet*>(TbHandleDeref(GetTrackByIndex(0)->drumSet)); };
  const int16_t nameX = int16_t(DrumRowNameLeft(kLaneDrumStrikes) + 3);
  struct Case {
    int row;
    uint16_t modifiers;
    std::vector<std::vector<uint8_t>> expected;
  };
  const Case cases[] = {
      {2, 0, {On(kSnare, kKeyboardVelocity)}},
      {3, kModifierShift, {}},
      {1, 0, {On(kKick, kKeyboardVelocity)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row);
    ClearSent();
    Press({nameX, DrumRowMiddle(c.row)}, {}, c.modifiers);
    EXPECT_EQ(Received(), c.expected);
    EXPECT_EQ(drums()->selectedRow, c.row);
    EXPECT_EQ(gDrumRowRangeFirst, c.row);
    EXPECT_EQ(gDrumRowRangeLast, c.row);
  }
  TakeDrumPane();
}

// EFX panes, a track's and an aux bus's, with the chooser answered as a
// system menu; the data tool is the pencil.
class EffectLaneKeyColumn : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    MakeOutputs(kMainOutputs, kAuxBusses);
    ASSERT_NO_FATAL_FAILURE(OpenPopupMenuWindow(&popup_));
    keptOptions_ = gNoteNameOptions;
    gNoteNameOptions = kNoteNameStandardPopups;
    SetPaneLane(kTrackPane, kSlotTrack, kLaneEffect, kShownParameter);
    // Aux busses are counted from 1 past kSlotFirstOutput.
    SetPaneLane(kBusPane, kSlotFirstOutput + 1, kLaneEffect, kShownParameter);
    gDataLaneTool = kDataToolPencil;
  }
  void TearDown() override {
    if (const Handle data = TrackAt(0)->audioData) {
      AudioChannelData* record = AudioChannelDataOf(data);
      if (record->automation != 0) TbHandleDispose(record->automation);
      record->automation = 0;
    }
    for (int32_t i = 0; i < kMainOutputs + kAuxBusses + 1; ++i) {
      OutputChannel* output = GetOutputRecord(i);
      if (output != nullptr && output->audioData != 0) DisposeHandleAndClear(&output->audioData);
    }
    gNoteNameOptions = keptOptions_;
    ClosePopupMenuWindow(&popup_);
    NoteEditing::TearDown();
  }
  // The next popup is answered with the item that chooses the parameter
  // (system menu items count from 1).
  static void AnswerChooserWith(int16_t pane, int32_t parameter) {
    const std::vector<PopupChoice> items = LaneParameterItems(pane);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].result == parameter) {
        WinMenuAnswerNextPopup(UINT(i + 1));
        return;
      }
    }
    ADD_FAILURE() << "the chooser does not offer parameter " << parameter;
  }
  // The effect automation of track 0's own record: each event's parameter.
  std::vector<int32_t> AutomatedParameters() {
    std::vector<int32_t> parameters;
    const Handle data = TrackAt(0)->audioData;
    if (data == 0 || AudioChannelDataOf(data)->automation == 0) return parameters;
    const Handle list = AudioChannelDataOf(data)->automation;
    const auto* e = static_cast<const AutomationEvent*>(TbHandleDeref(list));
    for (int32_t i = 0; i < TbHandleSize(list) / kAutomationEventSize && e[i].time != kAutomationEnd; ++i) {
      if (e[i].kind == kAutomationEffect) parameters.push_back(e[i].index);
    }
    return parameters;
  }

  static constexpr int32_t kMainOutputs = 2, kAuxBusses = 1;
  static constexpr int16_t kTrackPane = 0, kBusPane = 2;
  static constexpr int16_t kShownParameter = 5;
  static constexpr int16_t kKeyColumnX = 30;
  WindowRecord popup_{};
  uint8_t keptOptions_ = 0;
};

TEST_F(EffectLaneKeyColumn, APressOnTheKeysChoosesTheLanesParameterAndOneRightOfThemIsTheTools) {
  // Right of the origin the pencil draws the shown parameter; the chooser,
  // armed in case it opened, is left alone.
  AnswerChooserWith(kTrackPane, kParamDryGain);
  const int16_t x = int16_t(kOrigin + 48), y = LaneMiddle(kTrackPane);
  Press({x, y}, {{int16_t(x + 8), y}});
  EXPECT_EQ(EditorSlotEntry(kTrackPane).parameter, kShownParameter);
  const std::vector<int32_t> drawn = AutomatedParameters();
  ASSERT_FALSE(drawn.empty()) << "the pencil drew nothing";
  for (const int32_t parameter : drawn) EXPECT_EQ(parameter, kShownParameter);

  struct Case {
    const char* what;
    int16_t pane;
    int32_t chosen;
  } const cases[] = {
      {"a track's pane", kTrackPane, kParamWetGain},
      {"an aux bus's pane", kBusPane, kParamBypass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerChooserWith(c.pane, c.chosen);
    Press({kKeyColumnX, LaneMiddle(c.pane)}, {});
    EXPECT_EQ(EditorSlotEntry(c.pane).parameter, c.chosen);
  }
  EXPECT_EQ(AutomatedParameters(), drawn) << "the key column draws nothing";
}
