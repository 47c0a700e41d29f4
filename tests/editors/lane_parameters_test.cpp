// What a data lane's parameter popup offers and what a choice does: a
// controller lane lists the favourite controllers and those its track uses
// (marked " *"), then the favourites' dialog; a send lane the aux busses;
// an EFX lane the option to list only automated parameters, the rack's
// Send, Dry, Wet and Bypass, then the effect's parameters by name ("Parm n"
// for an unnamed one, " *" after an automated one). The EFX lane shows the
// effect at its pane's rack position: its name heads the pane, and the
// lane's automation names that position. A chosen parameter becomes the
// pane's and shows in its heading.
#include "editors/lane_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "docs/automation_list.h"
#include "editors/automation_lanes.h"
#include "ui/controller_names.h"
#include "editors/editor_panes.h"
#include "editors/editor_pane_layout.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_kinds.h"
#include "editors/lane_value_scale.h"
#include "editors/slot_header.h"
#include "midi/files/favourite_controllers.h"
#include "model/audio_records.h"
#include "model/editors_hooks.h"
#include "model/track_event.h"
#include "plugins/clap.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_format.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_removal.h"
#include "tests/editors/editor_panes_window.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"
#include "ui/editor_slot_state.h"

namespace {

constexpr int16_t kParameterPaneTracks[EditorPanesWindow::kPaneCount] = {0, 1, 1};
constexpr int16_t kParameterPane = 0;
constexpr int32_t kParameterMainOutputs = 2, kParameterAuxBusses = 2;

// The parameters of the test's effect: one named, one without a name, one
// named that the test automates.
const char* const kParameterNames[] = {"Cutoff", "", "Gain"};
void NameTestParameter(PluginInstance*, int32_t index, char* text) {
  std::strcpy(text, kParameterNames[index]);
}

// Their display ranges: a cutoff in Hz, none at all (the plug-in says
// nothing: 0 to 1), a gain in dB; a fourth answers a range that is none.
void TestParameterInfo(PluginInstance*, int32_t index, ParameterInfo* info) {
  static const float kRanges[][2] = {{20.0f, 20000.0f}, {0.0f, 1.0f}, {-60.0f, 12.0f}, {5.0f, NAN}};
  info->minimum = kRanges[index][0];
  info->maximum = kRanges[index][1];
}

class LaneParameters : public TrackSong, public EditorPanesWindow {
 protected:
  void SetUp() override {
    MakeSong(2);
    if (HasFatalFailure()) return;
    MakeOutputs(kParameterMainOutputs, kParameterAuxBusses);
    ASSERT_NO_FATAL_FAILURE(OpenEditor(kParameterPaneTracks));
    std::memcpy(keptFavourites_, gDefaultFavoriteControllers, kFavoriteBytes);
    std::memset(gDefaultFavoriteControllers, 0, kFavoriteBytes);
    gLaneShowsOnlyAutomatedParameters = false;
  }
  void TearDown() override {
    std::memcpy(gDefaultFavoriteControllers, keptFavourites_, kFavoriteBytes);
    gLaneShowsOnlyAutomatedParameters = false;
    if (const Handle data = TrackAt(0)->audioData) {
      SetChannelRackHead(data, nullptr);
      AudioChannelData* record = AudioChannelDataOf(data);
      if (record->automation != 0) TbHandleDispose(record->automation);
      record->automation = 0;
    }
    CloseEditor();
    TrackSong::TearDown();
  }
  void SetLane(uint8_t laneKind, int16_t parameter, int16_t effectNumber = 0) {
    SetPaneLane(kParameterPane, kSlotTrack, laneKind, parameter);
    EditorSlotAt(kParameterPane)->effectNumber = effectNumber;
  }
  // Track 0's rack: two effects, the second with the test's parameters.
  void GiveRack() {
    Handle data = 0;
    ASSERT_EQ(NewAudioChannelData(&data, 48000.0f), noErr);
    TrackAt(0)->audioData = data;
    format_ = kNoPluginFormat;
    format_.getParameterName = NameTestParameter;
    format_.getParameterInfo = TestParameterInfo;
    std::strcpy(first_.name, "Delay");
    std::strcpy(second_.name, "Filter");
    second_.format = &format_;
    second_.parameters = int32_t(std::size(kParameterNames));
    first_.next = &second_;
    SetChannelRackHead(data, &first_);
  }
  static std::vector<std::string> Texts(const std::vector<PopupChoice>& items) {
    std::vector<std::string> texts;
    for (const PopupChoice& item : items) texts.push_back(item.text);
    return texts;
  }
  static std::vector<int16_t> Results(const std::vector<PopupChoice>& items) {
    std::vector<int16_t> results;
    for (const PopupChoice& item : items) results.push_back(item.result);
    return results;
  }
  static std::vector<int16_t> Checked(const std::vector<PopupChoice>& items) {
    std::vector<int16_t> checked;
    for (const PopupChoice& item : items)
      if (item.checked) checked.push_back(item.result);
    return checked;
  }
  static std::string ControllerText(int16_t n, bool used) {
    Str255 name;
    return std::to_string(n) + " " + StringFromPascal(GetControllerName(n, name)) + (used ? " *" : "");
  }
  static std::string Heading(int16_t slot) {
    Str255 heading;
    return StringFromPascal(FormatSlotHeading(slot, heading));
  }

  uint8_t keptFavourites_[kFavoriteBytes] = {};
  PluginFormat format_{};
  PluginInstance first_, second_;
};

TEST_F(LaneParameters, AControllerLaneListsTheFavouritesAndTheControllersItsTrackUses) {
  std::vector<uint8_t> bytes;
  for (uint8_t controller : {10, 64, 10}) {
    const ShortEvent e{int32_t(1 + bytes.size()), 0, kEventKindController, controller, 50};
    const auto* raw = reinterpret_cast<const uint8_t*>(&e);
    bytes.insert(bytes.end(), raw, raw + kShortEventSize);
  }
  ASSERT_TRUE(AttachTrackEvents(TrackAt(0), bytes));
  SetFavoriteController(gDefaultFavoriteControllers, 1, true);
  SetFavoriteController(gDefaultFavoriteControllers, 64, true);
  SetLane(kLaneController, 64);

  const std::vector<PopupChoice> items = LaneParameterItems(kParameterPane);
  EXPECT_EQ(Texts(items), (std::vector<std::string>{ControllerText(1, false), ControllerText(10, true),
                                                    ControllerText(64, true), "Favorite Controllers..."}));
  EXPECT_EQ(Results(items), (std::vector<int16_t>{1, 10, 64, kLaneParameterNone}));
  EXPECT_EQ(Checked(items), (std::vector<int16_t>{64}));

  SetLaneParameter(kParameterPane, 10);
  EXPECT_EQ(EditorSlotEntry(kParameterPane).parameter, 10);
  EXPECT_EQ(Checked(LaneParameterItems(kParameterPane)), (std::vector<int16_t>{10}));
  Str255 name;
  EXPECT_NE(Heading(kParameterPane).find("10 " + StringFromPascal(GetControllerName(10, name))), std::string::npos)
      << Heading(kParameterPane);
}

TEST_F(LaneParameters, ASendLaneListsTheAuxBussesByName) {
  for (uint8_t kind : {kLaneSendVolume, kLaneSendPan}) {
    SetLane(kind, 2);
    const std::vector<PopupChoice> items = LaneParameterItems(kParameterPane);
    std::vector<std::string> names;
    for (int32_t bus = 1; bus <= kParameterAuxBusses; ++bus) {
      Str255 name;
      names.push_back(StringFromPascal(AuxBusName(bus, name)));
      EXPECT_FALSE(names.back().empty());
    }
    EXPECT_EQ(Texts(items), names);
    EXPECT_EQ(Results(items), (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(Checked(items), (std::vector<int16_t>{2}));
  }
}

// A lane left past the end of its rack (its plug-in removed) names the
// rack's first plug-in again and turns to it; asked without turning, it
// names none ("--"), as it does for a track without a rack.
TEST_F(LaneParameters, AnEffectLanePastItsRacksEndTurnsBackToTheFirstPlugIn) {
  constexpr int16_t kPastTheEnd = 5;
  SetLane(kLaneEffect, 0, kPastTheEnd);
  gCurrentEditorTrackSlot = kParameterPane;
  Str255 name;
  EXPECT_EQ(StringFromPascal(GetCurrentRackPluginName(name, 0, true)), "--") << "no rack yet";
  ASSERT_NO_FATAL_FAILURE(GiveRack());
  EXPECT_EQ(StringFromPascal(GetCurrentRackPluginName(name, 1, false)), "Filter");
  EXPECT_EQ(StringFromPascal(GetCurrentRackPluginName(name, kPastTheEnd, false)), "--");
  EXPECT_EQ(GetSlotEffectNumber(kParameterPane), kPastTheEnd);
  EXPECT_EQ(StringFromPascal(GetLaneHeading(kLaneEffect, name)), "Delay");
  EXPECT_EQ(GetSlotEffectNumber(kParameterPane), 0);
  EXPECT_EQ(GetLanePlugin(kParameterPane), &first_);
}

// A plug-in leaving a rack moves the rack's EFX lanes past it down one
// place, so that each still shows its plug-in; a lane at the removed place,
// a lane of another rack and a lane of another kind stay.
TEST_F(LaneParameters, APlugInRemovedFromTheRackMovesTheLanesPastItDownOnePlace) {
  ASSERT_NO_FATAL_FAILURE(GiveRack());
  const auto kept = gEditors.ShiftEffectLanes;
  gEditors.ShiftEffectLanes = ShiftEffectLanesAfterRemoval;
  constexpr int16_t kOtherTrackPane = 1, kVolumePane = 2, kShown = 1;
  struct Case {
    int32_t removed;
    int16_t shownAfter;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}}) {
    SCOPED_TRACE(c.removed);
    SetLane(kLaneEffect, 0, kShown);
    SetPaneLane(kOtherTrackPane, kSlotTrack, kLaneEffect, 0);
    EditorSlotAt(kOtherTrackPane)->effectNumber = kShown;
    SetPaneLane(kVolumePane, kSlotTrack, kLaneAudioVolume, 0);
    EditorSlotAt(kVolumePane)->effectNumber = kShown;
    ReindexLanesAfterRemoval(TrackAt(0)->audioData, c.removed);
    EXPECT_EQ(GetSlotEffectNumber(kParameterPane), c.shownAfter);
    EXPECT_EQ(GetSlotEffectNumber(kOtherTrackPane), kShown);
    EXPECT_EQ(GetSlotEffectNumber(kVolumePane), kShown);
  }
  gEditors.ShiftEffectLanes = kept;
}

TEST_F(LaneParameters, AnEffectLaneShowsTheEffectAtItsRackPositionAndListsItsParameters) {
  ASSERT_NO_FATAL_FAILURE(GiveRack());
  constexpr int16_t kSecondEffect = 1, kAutomated = 2;
  SetLane(kLaneEffect, 0, kSecondEffect);
  EXPECT_EQ(GetLanePlugin(kParameterPane), &second_);
  Str255 name;
  EXPECT_EQ(StringFromPascal(GetSlotEffectName(kParameterPane, name)), "Filter");
  EXPECT_EQ(StringFromPascal(GetEffectParameterName(kParameterPane, name)), "Cutoff");
  EXPECT_EQ(Heading(kParameterPane), "Filter:Cutoff");
  AutomationEvent key{};
  ASSERT_EQ(MakeLaneAutomationKey(kParameterPane, &key), noErr);
  EXPECT_EQ(AutomationEffectPosition(key), uint32_t(kSecondEffect));

  // Automation of the effect's third parameter.
  key.index = kAutomated;
  key.time = 100;
  AudioChannelData* record = AudioChannelDataOf(TrackAt(0)->audioData);
  Handle list = 0;
  ASSERT_EQ(InsertAutomationEvent(&list, key, kAutomationOverwrite), noErr);
  record->automation = list;

  const std::vector<PopupChoice> items = LaneParameterItems(kParameterPane);
  EXPECT_EQ(Texts(items), (std::vector<std::string>{"Show only used parameters", "Send", "Dry", "Wet", "Bypass",
                                                    "Cutoff", "Parm 2", "Gain *"}));
  EXPECT_EQ(Results(items), (std::vector<int16_t>{kLaneParameterNone, int16_t(kParamInputScale),
                                                  int16_t(kParamDryGain), int16_t(kParamWetGain),
                                                  int16_t(kParamBypass), 0, 1, 2}));
  EXPECT_EQ(Checked(items), (std::vector<int16_t>{0}));

  gLaneShowsOnlyAutomatedParameters = true;
  const std::vector<PopupChoice> used = LaneParameterItems(kParameterPane);
  EXPECT_TRUE(used.front().checked);
  EXPECT_EQ(Texts(used), (std::vector<std::string>{"Show only used parameters", "Send", "Dry", "Wet", "Bypass",
                                                   "Gain *"}));

  // A parameter the plug-in hides is never offered.
  gLaneShowsOnlyAutomatedParameters = false;
  ClapParameterEntry entries[3] = {{1, 0, 1, nullptr}, {CLAP_INVALID_ID, 0, 1, nullptr}, {3, 0, 1, nullptr}};
  second_.clapParameters = entries;
  second_.clapParameterCount = 3;
  EXPECT_EQ(Texts(LaneParameterItems(kParameterPane)),
            (std::vector<std::string>{"Show only used parameters", "Send", "Dry", "Wet", "Bypass", "Cutoff",
                                      "Gain *"}));
  second_.clapParameters = nullptr;
  second_.clapParameterCount = 0;

  SetLaneParameter(kParameterPane, int16_t(kParamBypass));
  EXPECT_EQ(Heading(kParameterPane), "Filter:Bypass");
  // The first effect has no parameters of its own to list.
  SetLane(kLaneEffect, 0, 0);
  EXPECT_EQ(LaneParameterItems(kParameterPane).size(), 5u);
  EXPECT_EQ(Heading(kParameterPane), "Delay");
}

// The parameter chosen in an EFX lane is kept with its effect: a pane
// turned to the EFX lane of that effect again, or another pane turned to
// it, shows that parameter; an effect never shown keeps the pane's. The
// rack's own Bypass counts as a choice.
TEST_F(LaneParameters, AnEffectKeepsTheParameterItsLaneChoseForTheNextLaneTurnedToIt) {
  ASSERT_NO_FATAL_FAILURE(GiveRack());
  constexpr int16_t kFirstEffect = 0, kSecondEffect = 1, kOtherPane = 1;
  EXPECT_EQ(second_.laneParameter, kNoLaneParameter);
  // The other pane shows track 0 too.
  const int16_t keptTrack = EditorSlotEntry(kOtherPane).trackNumber;
  EditorSlotAt(kOtherPane)->trackNumber = EditorSlotEntry(kParameterPane).trackNumber;
  SetLane(kLaneEffect, 0, kSecondEffect);
  SetLaneParameter(kParameterPane, 2);
  EXPECT_EQ(second_.laneParameter, 2);
  EXPECT_EQ(first_.laneParameter, kNoLaneParameter);

  struct Case {
    int16_t pane;
    int16_t effectNumber;
    int16_t parameterBefore;  // the pane's before it turns to the EFX lane
    int16_t expected;
  };
  const Case cases[] = {
      {kParameterPane, kSecondEffect, 7, 2},  // back to the effect: its choice
      {kOtherPane, kSecondEffect, 0, 2},      // another pane on the same effect
      {kOtherPane, kFirstEffect, 1, 1},       // an effect without a choice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pane * 10 + c.effectNumber);
    SelectEditorTrackSlot(c.pane);
    SetPaneLane(c.pane, kSlotTrack, kLaneController, c.parameterBefore);
    EditorSlotAt(c.pane)->effectNumber = c.effectNumber;
    ChooseCurrentPaneLaneKind(kLaneEffect);
    EXPECT_EQ(EditorSlotEntry(c.pane).laneKind, kLaneEffect);
    EXPECT_EQ(EditorSlotEntry(c.pane).parameter, c.expected);
  }
  // Bypass chosen in the other pane: the first pane shows it when turned.
  SelectEditorTrackSlot(kOtherPane);
  EditorSlotAt(kOtherPane)->effectNumber = kSecondEffect;
  SetLaneParameter(kOtherPane, int16_t(kParamBypass));
  EXPECT_EQ(second_.laneParameter, kParamBypass);
  SelectEditorTrackSlot(kParameterPane);
  SetPaneLane(kParameterPane, kSlotTrack, kLaneController, 7);
  ChooseCurrentPaneLaneKind(kLaneEffect);
  EXPECT_EQ(EditorSlotEntry(kParameterPane).parameter, kParamBypass);
  Str255 name;
  EXPECT_EQ(StringFromPascal(GetEffectParameterName(kParameterPane, name)), "Bypass");
  EditorSlotAt(kOtherPane)->trackNumber = keptTrack;
}

// The EFX lane's scale reads the parameter's plain values: value 0 is the
// range's minimum, the lane's top its maximum, a tick labelled at every
// power of two s that makes at most ten steps of the range's width w
// (s = 2048 Hz over 19,980, 0.125 over 1, 8 dB over 72); the lane keeps its
// 16,384 values. A range that is none leaves the plain scale.
TEST_F(LaneParameters, AnEfxLanesScaleShowsThePluginsRangeOfItsParameter) {
  ASSERT_NO_FATAL_FAILURE(GiveRack());
  second_.parameters = 4;
  struct Case {
    int16_t parameter;
    double minimum, width, labelStep;
  };
  const Case cases[] = {{0, 20, 19980, 2048}, {1, 0, 1, 0.125}, {2, -60, 72, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    SetLane(kLaneEffect, c.parameter, 1);
    const LaneValueRange range = GetLaneValueRange(kParameterPane);
    ASSERT_EQ(range.mode, LaneScaleMode::kValues);
    EXPECT_EQ(range.maximum, 16384.0);
    // At most ten steps, and half the step would make more.
    EXPECT_LE(c.width / c.labelStep, 10.0);
    EXPECT_GT(c.width / (c.labelStep / 2), 10.0);
    EXPECT_DOUBLE_EQ(range.step, c.labelStep * 16384.0 / c.width);
    EXPECT_EQ(range.labelStep, range.step);
    EXPECT_EQ(LaneScaleLabel(range, 0), LaneScaleLabel(LaneValueRange{LaneScaleMode::kValues, 1, 1, 1, c.minimum, 1}, 0));
    EXPECT_NEAR(range.labelAtZero + range.step * range.labelPerValue, c.minimum + c.labelStep, 1e-9);
    EXPECT_NEAR(range.labelAtZero + range.maximum * range.labelPerValue, c.minimum + c.width, 1e-9);
  }
  // No range, a parameter past the effect's, and the rack's own levels:
  // the plain eight steps over the lane's values.
  for (int16_t parameter : {int16_t(3), int16_t(7), int16_t(kParamWetGain)}) {
    SCOPED_TRACE(parameter);
    SetLane(kLaneEffect, parameter, 1);
    const LaneValueRange range = GetLaneValueRange(kParameterPane);
    EXPECT_EQ(range.step, 16384.0 / 8);
    EXPECT_EQ(range.labelAtZero, 0.0);
    EXPECT_EQ(range.labelPerValue, 1.0);
  }
}

}  // namespace
