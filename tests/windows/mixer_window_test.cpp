// The Mixer window's geometry: where each strip and cell lies for a song's
// outputs, and which strip a press at any x lands on, with nothing hit
// left of the strips, in the empty column before the busses or right of
// the master. Then presses as a user makes them on a window of the
// headless window layer: faders and pan knobs dragged, mute and solo
// clicked, each read back from the strip's output record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "audiofiles/audio_service.h"
#include "jukebox/jukebox_engine.h"
#include "midi/clock/midi_clock.h"
#include "midi/files/program_names.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/fader_law.h"
#include "model/plugins_hooks.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "model/device_types.h"
#include "model/menu_switches.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/program_name_lists.h"
#include "model/selection.h"
#include "model/section_flags.h"
#include "model/section_lifecycle.h"
#include "model/selection_range.h"
#include "model/subsection_refs.h"
#include "model/track_records.h"
#include "model/undo_exchange.h"
#include "platform/draw/rect.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/time.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_removal.h"
#include "plugins/synth_ports.h"
#include "plugins/wiring.h"
#include "tests/editors/distinct_scheme_colours.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/pascal_text.h"
#include "tests/support/string_lists.h"
#include "tests/windows/audio_driver_for_test.h"
#include "tests/windows/scripted_press.h"
#include "tests/windows/song_window_fixture.h"
#include "tests/windows/track_events_read.h"
#include "ui/colour_schemes.h"
#include "ui/scroll_bars.h"
#include "ui/window_layout.h"
#include "ui/window_panes.h"
#include "platform/draw/port.h"
#include "ui/control_buttons.h"
#include "ui/popup_menus.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_size_limits.h"
#include "midi/ports/output_edits.h"
#include "model/windows_hooks.h"
#include "windows/wiring.h"
#include "windows/main_windows.h"
#include "editors/event_inserts.h"
#include "windows/effects_window.h"
#include "windows/mixer_context_menu.h"
#include "windows/mixer_help_tags.h"
#include "windows/mixer_menu.h"
#include "windows/mixer_layers_dialog.h"
#include "windows/mixer_values.h"
#include "windows/mixer_window_layout.h"
#include "windows/output_dialogs.h"
#include "windows/plugins/plugin_list_menus.h"

namespace {

// The outputs table's counts for one case, the real ones back afterwards.
class MixerCounts {
 public:
  MixerCounts(int32_t mains, int32_t busses) : mains_(gMainOutputCount), busses_(gAuxChannelCount) {
    gMainOutputCount = mains;
    gAuxChannelCount = busses;
  }
  ~MixerCounts() {
    gMainOutputCount = mains_;
    gAuxChannelCount = busses_;
  }
  MixerCounts(const MixerCounts&) = delete;
  MixerCounts& operator=(const MixerCounts&) = delete;

 private:
  int32_t mains_, busses_;
};

struct StripCase {
  int32_t mains, busses, scroll, visible;
};
const StripCase kStripCases[] = {
    {1, 0, 0, 1}, {4, 2, 0, 4}, {4, 2, 0, 8}, {12, 8, 3, 6}, {12, 8, 11, 6}, {3, 1, 1, 2},
};

// Column c's left edge, from the label column's width and the strip width.
int32_t ExpectedColumnX(int32_t column, bool bus) {
  return kMixerLabelColumnWidth + column * kMixerStripWidth + (bus ? kMixerAuxGap : 0);
}

int32_t ExpectedStripX(const StripCase& c, int32_t index) {
  if (index < c.mains) return ExpectedColumnX(index - c.scroll, false);
  // One empty column separates the busses from the main strips shown.
  return ExpectedColumnX(c.visible + 1 + (index - c.mains), true);
}

TEST(MixerLayout, StripsSitInTheirColumnsWithTheMasterLast) {
  for (const StripCase& c : kStripCases) {
    SCOPED_TRACE(testing::Message() << c.mains << " mains, " << c.busses << " busses, scroll " << c.scroll);
    const MixerCounts counts(c.mains, c.busses);
    const MixerView view{c.scroll, c.visible};
    const int32_t master = c.mains + c.busses;
    for (int32_t index = 0; index <= master; ++index) {
      EXPECT_EQ(StripColumnX(view, index), ExpectedStripX(c, index)) << index;
      const bool shown = index >= c.mains || (index >= c.scroll && index < c.scroll + c.visible);
      EXPECT_EQ(IsMixerStripVisible(view, index), shown) << index;
    }
    // The master is the column after the last bus; an index past it is the
    // master's.
    EXPECT_EQ(StripColumnX(view, master), ExpectedColumnX(c.visible + 1 + c.busses, true));
    EXPECT_EQ(StripColumnX(view, master + 5), StripColumnX(view, master));
  }
}

TEST(MixerLayout, VisibleStripsFillTheWidthBesideTheBusses) {
  const MixerCounts counts(20, 2);
  const int32_t fixed = kMixerLabelColumnWidth + kMixerAuxGap + 4 * kMixerStripWidth;
  for (int32_t strips : {1, 3, 10}) {
    EXPECT_EQ(MixerVisibleStrips(int16_t(fixed + strips * kMixerStripWidth)), strips);
    EXPECT_EQ(MixerVisibleStrips(int16_t(fixed + strips * kMixerStripWidth + kMixerStripWidth - 1)), strips);
  }
  // Too narrow a window still shows one strip.
  EXPECT_EQ(MixerVisibleStrips(10), 1);
}

TEST(MixerLayout, EveryPixelOfAStripHitsThatStripAndNothingElseHitsOne) {
  for (const StripCase& c : kStripCases) {
    SCOPED_TRACE(testing::Message() << c.mains << " mains, " << c.busses << " busses, scroll " << c.scroll);
    const MixerCounts counts(c.mains, c.busses);
    const MixerView view{c.scroll, c.visible};
    const int32_t master = c.mains + c.busses;
    std::vector<int32_t> expected(size_t(ExpectedStripX(c, master) + 3 * kMixerStripWidth), -1);
    for (int32_t index = 0; index <= master; ++index) {
      if (index < c.mains && (index < c.scroll || index >= c.scroll + c.visible)) continue;
      for (int32_t x = ExpectedStripX(c, index); x < ExpectedStripX(c, index) + kMixerStripWidth; ++x)
        expected[size_t(x)] = index;
    }
    for (size_t x = 0; x < expected.size(); ++x) EXPECT_EQ(HitTestMixerStrip(view, int16_t(x)), expected[x]) << x;
    // Far right of the master and left of the window hit nothing.
    EXPECT_EQ(HitTestMixerStrip(view, INT16_MAX), -1);
    EXPECT_EQ(HitTestMixerStrip(view, -kMixerStripWidth), -1);
  }
}

TEST(MixerLayout, CellsStayInTheirStripAndNamesAlternateRows) {
  const MixerCounts counts(4, 1);
  const MixerView view{0, 4};
  const MixerCell inside[] = {kMixerCellPort,        kMixerCellChannel, kMixerCellBank,   kMixerCellProgram,
                              kMixerCellPanValue,    kMixerCellPanKnob, kMixerCellVolumeValue,
                              kMixerCellMute,        kMixerCellSolo,    kMixerCellFader,  kMixerCellClipLight,
                              kMixerCellMeter,       kMixerCellTitle};
  for (int32_t index = 0; index <= 5; ++index) {
    const int32_t x = StripColumnX(view, index);
    for (MixerCell cell : inside) {
      const Rect r = SetMixerCellRect(view, index, cell);
      EXPECT_GE(r.left, x) << index << " cell " << cell;
      EXPECT_LE(r.right, x + kMixerStripWidth) << index << " cell " << cell;
      EXPECT_GE(r.top, kMixerStripTop) << index << " cell " << cell;
      EXPECT_LE(r.bottom, MixerContentHeight()) << index << " cell " << cell;
      EXPECT_FALSE(TbRectIsEmpty(&r)) << index << " cell " << cell;
    }
    // Controls a press tells apart never overlap.
    const MixerCell apart[] = {kMixerCellPanKnob, kMixerCellMute, kMixerCellSolo, kMixerCellFader, kMixerCellMeter};
    for (MixerCell a : apart)
      for (MixerCell b : apart) {
        if (a == b) continue;
        const Rect ra = SetMixerCellRect(view, index, a), rb = SetMixerCellRect(view, index, b);
        Rect common{};
        EXPECT_FALSE(TbRectIntersect(&ra, &rb, &common)) << index << ": " << a << " and " << b;
      }
    // The name is two strips wide less two pixels, centred on its strip,
    // one line lower in odd columns.
    const Rect name = SetMixerCellRect(view, index, kMixerCellName);
    EXPECT_EQ(name.right - name.left, 2 * kMixerStripWidth - 2);
    EXPECT_LE(std::abs((name.left + name.right) - (2 * x + kMixerStripWidth)), 1);
    const int32_t column = index < 4 ? index : 4 + 1 + (index - 4);
    const Rect even = SetMixerCellRect(view, 0, kMixerCellName);
    EXPECT_EQ(name.top, even.top + (column % 2) * kMixerCellHeight) << index;
  }
}

TEST(MixerLayout, FaderKnobRisesWithTheLevelOverTheTravel) {
  const MixerCounts counts(2, 0);
  const MixerView view{0, 2};
  const Rect track = SetMixerCellRect(view, 1, kMixerCellFader);
  EXPECT_EQ(track.bottom - track.top, kMixerFaderTravel + kMixerFaderKnobHeight);
  for (int32_t level : {-5, 0, 1, 63, 64, 100, 126, 127, 200}) {
    const int32_t clamped = std::min(std::max(level, 0), 127);
    const auto want = int32_t(std::lround(track.top + kMixerFaderTravel - clamped * double(kMixerFaderTravel) / 127));
    const Rect knob = MixerFaderKnobRect(view, 1, level);
    EXPECT_EQ(knob.top, want) << level;
    EXPECT_EQ(knob.bottom - knob.top, kMixerFaderKnobHeight);
    EXPECT_GE(knob.top, track.top);
    EXPECT_LE(knob.bottom, track.bottom);
  }
}

// The window's width limits, as the window layer asks for them: the
// narrowest shows every bus, the master and one main strip (five strips at
// least), the widest every main strip; neither room for one strip more.
TEST(MixerLayout, WidthLimitsShowOneMainStripOrEveryOne) {
  WireWindows();
  const struct {
    int32_t mains, busses;
  } cases[] = {{1, 0}, {2, 0}, {4, 2}, {12, 8}, {40, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mains << " mains, " << c.busses << " busses");
    const MixerCounts counts(c.mains, c.busses);
    const int32_t beside = kMixerLabelColumnWidth + kMixerAuxGap + (c.busses + 2) * kMixerStripWidth;
    const int16_t narrowest = gWindows.MixerMinWidth(), widest = gWindows.MixerMaxWidth();
    EXPECT_GE(narrowest, kMixerLabelColumnWidth + 5 * kMixerStripWidth);
    EXPECT_LT(narrowest - beside, std::max(1, 3 - c.busses) * kMixerStripWidth + kMixerStripWidth);
    EXPECT_GE(widest, narrowest);
    if (c.mains * kMixerStripWidth + beside >= narrowest) {
      EXPECT_EQ(MixerVisibleStrips(widest), c.mains);
      EXPECT_LT(widest - beside - c.mains * kMixerStripWidth, kMixerStripWidth);
    }
    if (c.busses + 3 >= 5) EXPECT_EQ(MixerVisibleStrips(narrowest), 1);
    // The window layer's limits are these.
    WindowRecord record{};
    record.kind = kKindMixer;
    const WindowSizeLimits limits = GetWindowSizeLimits(&record);
    EXPECT_EQ(limits.minWidth, narrowest);
    EXPECT_LE(limits.maxWidth, widest);
  }
}

// A song of three MIDI outputs, two aux busses and the master in a window
// that shows all three main strips.
constexpr int32_t kMixerMains = 3, kMixerBusses = 2, kMixerMaster = kMixerMains + kMixerBusses;
constexpr uint32_t kMixerDragStepMs = 20;

class MixerWindow : public SongWindowFixture {
 protected:
  static void SetUpTestSuite() { OpenResources("mixer_program"); }
  static void TearDownTestSuite() { CloseResources(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpSong(2));
    ASSERT_NO_FATAL_FAILURE(MakeOutputs(kMixerMains, kMixerBusses));
    ASSERT_EQ(gMainOutputCount, kMixerMains);
    ASSERT_EQ(gAuxChannelCount, kMixerBusses);
    // Every strip audible, at its own level and pan.
    for (int32_t index = 0; index <= kMixerMaster; ++index) {
      OutputChannel* channel = GetOutputRecord(index);
      channel->flags |= kOutputMadeByInit;
      channel->volume = int16_t(60 + 10 * index);
      channel->gain = gFaderLawTable[size_t(channel->volume)];
      channel->pan = 64;
    }
    gMixerPage = 0;
    // Room right of the master, less than a strip.
    const int32_t width = kMixerLabelColumnWidth + kMixerAuxGap + (kMixerBusses + 2 + kMixerMains) * kMixerStripWidth + 20;
    record_.window =
        CreateWindowEx(0, "Static", "Mixer", WS_POPUP | WS_VISIBLE, 40, 30, width, MixerContentHeight(), 0, 0, 0, nullptr);
    record_.port = TbPortCreateForWindow(record_.window, nullptr, 0);
    record_.kind = kKindMixer;
    KeepRecordIn(&gMixerWindow);
    view_ = MixerView{0, MixerVisibleStrips(int16_t(width))};
    ASSERT_EQ(view_.visibleStrips, kMixerMains);
  }
  void TearDown() override {
    gMixerPage = 0;
    DropUndoStore();
    if (pluginsWired_) ReleasePlugins();
    CloseWindows();
  }

  // The test plug-ins' host, for the racks' presses: the gain plug-in's list
  // index. The outputs' racks and the list go at the tear-down.
  int32_t WirePlugins() {
    pluginsWired_ = true;
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioDeviceSampleRate = [] { return kMixerPluginRate; };
    WireSynthPorts();
    WirePluginHost();
    return AddPluginEntry(TestPluginPath("tp_gain"));
  }
  void ReleasePlugins() {
    for (int32_t row = 0; gOutputsHandle != 0 && row < OutputRecordCount(); ++row) {
      Handle data = GetOutputRecord(row)->audioData;
      if (data == 0) continue;
      RemoveAllPluginsOfChannel(data, nullptr);
      ReleaseAudioData(&data);
      GetOutputRecord(row)->audioData = 0;
    }
    gAudioEngine = savedEngine_;
    ReadSynthPorts(0, kSynthPortRecordVersion);
    DisposePluginList(gPluginCount);
  }

 public:

  static Point Centre(const Rect& r) { return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)}; }
  // A press at a point, moved by (0, dy) in steps and released there.
  void Drag(Point from, int32_t dy) {
    std::vector<POINT> points;
    const int32_t steps = 4;
    for (int32_t k = 1; k <= steps; ++k) {
      POINT p{from.h, from.v};
      p.y += dy * k / steps;
      points.push_back(p);
    }
    ScriptPressAndDrag(record_.window, POINT{from.h, from.v}, points, 0, kMixerDragStepMs);
    ClickMixerWindow();
  }
  // A press released at another point (the same one for a click).
  void PressAndRelease(Point from, Point to, uint16_t modifiers = 0) {
    ScriptPressAndDrag(record_.window, POINT{from.h, from.v}, {POINT{to.h, to.v}}, modifiers, kMixerDragStepMs);
    ClickMixerWindow();
  }
  // A right press on a strip's name, its menu answered with the command.
  void RightPress(int32_t index, UINT answer) {
    WinMenuAnswerNextPopup(answer);
    const Point at = Cell(index, kMixerCellName);
    PressAndRelease(at, at, kModifierControl);
    // The menu answered at once: the button comes up after it.
    while (IsMouseButtonStillDown()) UpdateMousePosition();
  }
  Point Cell(int32_t index, MixerCell cell) const { return Centre(SetMixerCellRect(view_, index, cell)); }
  Point Knob(int32_t index) const {
    return Centre(MixerFaderKnobRect(view_, index, GetOutputRecord(index)->volume));
  }

  MixerView view_;
  bool pluginsWired_ = false;
  AudioEngineHooks savedEngine_{};
  static constexpr float kMixerPluginRate = 48000.0f;
};

// The level after a fader drag of dy pixels (up is negative), by the
// fader's travel, clamped.
int32_t DraggedLevel(int32_t from, int32_t dy) {
  const double moved = std::round(-dy * 127.0 / kMixerFaderTravel);
  return std::min(127, std::max(0, from + int32_t(moved)));
}
int32_t DraggedPan(int32_t from, int32_t dy) {
  const double moved = std::round(-dy * 128.0 / 200.0);
  return std::min(127, std::max(0, from + int32_t(moved)));
}

TEST_F(MixerWindow, FadersOfEveryKindOfStripFollowTheDrag) {
  const struct {
    int32_t index, dy;
  } cases[] = {{0, -47}, {1, 30}, {2, -200}, {kMixerMains, -11}, {kMixerMains + 1, 400}, {kMixerMaster, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "strip " << c.index << " by " << c.dy);
    const int32_t before = GetOutputRecord(c.index)->volume;
    Drag(Knob(c.index), c.dy);
    const int32_t want = DraggedLevel(before, c.dy);
    EXPECT_EQ(GetOutputRecord(c.index)->volume, want);
    EXPECT_EQ(GetOutputRecord(c.index)->gain, gFaderLawTable[size_t(want)]);
    // No other strip moved.
    for (int32_t other = 0; other <= kMixerMaster; ++other)
      if (other != c.index) EXPECT_EQ(GetOutputRecord(other)->volume, 60 + 10 * other) << other;
    GetOutputRecord(c.index)->volume = int16_t(before);
  }
}

TEST_F(MixerWindow, ControlsTakeTheirPressesAndNothingElseChanges) {
  // Each control by a scripted press, with what it does to the record.
  struct Case {
    std::string control;
    std::function<void(MixerWindow*)> press;
    std::function<bool()> done;
  };
  const std::vector<Case> cases = {
      {"pan knob up", [](MixerWindow* w) { w->Drag(w->Cell(1, kMixerCellPanKnob), -50); },
       [] { return GetOutputRecord(1)->pan == DraggedPan(64, -50); }},
      {"pan knob far down", [](MixerWindow* w) { w->Drag(w->Cell(0, kMixerCellPanKnob), 300); },
       [] { return GetOutputRecord(0)->pan == 0; }},
      {"bus pan", [](MixerWindow* w) { w->Drag(w->Cell(kMixerMains, kMixerCellPanKnob), -20); },
       [] { return GetOutputRecord(kMixerMains)->pan == DraggedPan(64, -20); }},
      {"mute", [](MixerWindow* w) { w->PressAndRelease(w->Cell(2, kMixerCellMute), w->Cell(2, kMixerCellMute)); },
       [] {
         const OutputChannel* c = GetOutputRecord(2);
         return (c->options & kOutputMuted) != 0 && (c->flags & kOutputMadeByInit) == 0;
       }},
      {"solo", [](MixerWindow* w) { w->PressAndRelease(w->Cell(0, kMixerCellSolo), w->Cell(0, kMixerCellSolo)); },
       [] {
         return (GetOutputRecord(0)->options & kOutputSoloed) != 0 &&
                (GetOutputRecord(0)->flags & kOutputMadeByInit) != 0 &&
                (GetOutputRecord(1)->flags & kOutputMadeByInit) == 0;
       }},
      {"mute released outside",
       [](MixerWindow* w) { w->PressAndRelease(w->Cell(1, kMixerCellMute), w->Cell(1, kMixerCellPanKnob)); },
       [] { return (GetOutputRecord(1)->options & kOutputMuted) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    std::vector<OutputChannel> before;
    for (int32_t index = 0; index <= kMixerMaster; ++index) before.push_back(*GetOutputRecord(index));
    c.press(this);
    EXPECT_TRUE(c.done());
    // Put the song back for the next case.
    for (int32_t index = 0; index <= kMixerMaster; ++index) *GetOutputRecord(index) = before[size_t(index)];
  }
}

TEST_F(MixerWindow, OnAnAuxPageTheFaderAndPanMoveTheSend) {
  OutputChannel* strip = GetOutputRecord(0);
  strip->sends[0] = SendSlot{50, 64, uint8_t(kOutputSendAudible | kOutputSendPostFader)};
  gMixerPage = 1;
  const Point knob = Centre(MixerFaderKnobRect(view_, 0, 50));
  Drag(knob, -30);
  EXPECT_EQ(strip->sends[0].value, DraggedLevel(50, -30));
  EXPECT_EQ(strip->volume, 60);
  Drag(Cell(0, kMixerCellPanKnob), 40);
  EXPECT_EQ(strip->sends[0].pan, DraggedPan(64, 40));
  EXPECT_EQ(strip->pan, 64);
}

TEST_F(MixerWindow, PressesOutsideTheStripsChangeNothing) {
  std::vector<OutputChannel> before;
  for (int32_t index = 0; index <= kMixerMaster; ++index) before.push_back(*GetOutputRecord(index));
  const int16_t y = Knob(0).v;
  // Left of the strips, in the empty column, and right of the master.
  for (int16_t x : {int16_t(2), int16_t(StripColumnX(view_, kMixerMains) - kMixerAuxGap - kMixerStripWidth / 2),
                    int16_t(StripColumnX(view_, kMixerMaster) + kMixerStripWidth + 3)}) {
    Drag(Point{y, x}, -40);
    for (int32_t index = 0; index <= kMixerMaster; ++index)
      EXPECT_EQ(std::memcmp(GetOutputRecord(index), &before[size_t(index)], sizeof(OutputChannel)), 0) << x;
  }
}

TEST_F(MixerWindow, DrawsEveryStripsValuesAndNames) {
  const char* const names[] = {"Piano", "Bass", "Drums", "Verb", "Delay", "Master"};
  for (int32_t index = 0; index <= kMixerMaster; ++index) {
    OutputChannel* channel = GetOutputRecord(index);
    channel->name[0] = uint8_t(std::strlen(names[index]));
    std::memcpy(channel->name + 1, names[index], channel->name[0]);
    // Meters part-way up, one strip clipping.
    channel->leftLevel = int16_t(gFaderLawTable[size_t(30 + 15 * index)]);
    channel->clipFlag = index == 2 ? 1 : 0;
  }
  GetOutputRecord(1)->options |= kOutputMuted;
  GetOutputRecord(2)->options |= kOutputSoloed;
  GetOutputRecord(0)->pan = 20;
  const std::vector<std::string> texts = DrawnBy(DrawMixerWindow);
  for (int32_t index = 0; index <= kMixerMaster; ++index) {
    SCOPED_TRACE(names[index]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::to_string(60 + 10 * index)), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), names[index]), texts.end());
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "20"), texts.end());
  // KESTEL_PICTURES_DIR names a folder to keep the window's picture in
  // (the README's is made so).
  if (const char* keep = std::getenv("KESTEL_PICTURES_DIR"))
    EXPECT_TRUE(WinWritePng(record_.window, (std::string(keep) + "/mixer.png").c_str()));
}

TEST_F(MixerWindow, NamePressesSelectStrips) {
  // Presses in order on one song: the strip (-1 a press right of the
  // master), the modifiers, and the selected strips after it as bits.
  const struct {
    int32_t index;
    uint16_t modifiers;
    uint32_t selected;
  } presses[] = {
      {1, 0, 0b000010},
      {kMixerMains, 0, 0b001000},                     // a bus alone
      {0, kModifierCommand, 0b001001},                // command adds
      {0, kModifierCommand, 0b001000},                // and takes away
      {0, 0, 0b000001},
      {2, kModifierShift, 0b000111},                  // shift fills the main strips between
      {-1, kModifierShift, 0b000111},                 // shift keeps the selection
      {-1, 0, 0},                                     // a press on no strip clears it
      {2, 0, 0b000100},
      {0, kModifierShift, 0b000111},                  // towards the left too
      {kMixerMaster, kModifierShift, 0b100111},
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(testing::Message() << "strip " << p.index << " modifiers " << p.modifiers);
    const Point at = p.index >= 0 ? Cell(p.index, kMixerCellName)
                                  : Point{Knob(0).v, int16_t(StripColumnX(view_, kMixerMaster) + kMixerStripWidth + 3)};
    PressAndRelease(at, at, p.modifiers);
    uint32_t selected = 0;
    for (int32_t index = 0; index <= kMixerMaster; ++index)
      if ((GetOutputRecord(index)->flags & kOutputSelected) != 0) selected |= 1u << index;
    EXPECT_EQ(selected, p.selected);
  }
}

// A second press on the same spot of a strip within the double-click time
// resets it: the fader to the full level, the pan to the centre. A second
// press after the double-click time, or one on another strip in between,
// is a press of its own (a click without motion changes nothing).
TEST_F(MixerWindow, DoubleClicksResetTheFaderAndCentreThePan) {
  GetOutputRecord(1)->pan = 20;
  const auto press = [this](Point at, uint32_t stepMs) {
    ScriptPressAndDrag(record_.window, POINT{at.h, at.v}, {POINT{at.h, at.v}}, 0, stepMs);
    ClickMixerWindow();
  };
  press(Knob(1), kMixerDragStepMs);
  EXPECT_EQ(GetOutputRecord(1)->volume, 70) << "one click";
  press(Knob(0), kMixerDragStepMs);
  press(Knob(1), kMixerDragStepMs);
  EXPECT_EQ(GetOutputRecord(1)->volume, 70) << "another strip came between";
  // Held longer than the double-click time: the next press is too late.
  press(Knob(0), kMixerDragStepMs);
  press(Knob(1), GetDoubleClickTime());
  press(Knob(1), kMixerDragStepMs);
  EXPECT_EQ(GetOutputRecord(1)->volume, 70) << "too late for a double click";
  press(Knob(1), kMixerDragStepMs);
  EXPECT_EQ(GetOutputRecord(1)->volume, kMixerTopValue);
  EXPECT_EQ(GetOutputRecord(1)->gain, gFaderLawTable[kMixerTopValue]);
  press(Cell(1, kMixerCellPanKnob), kMixerDragStepMs);
  EXPECT_EQ(GetOutputRecord(1)->pan, 20) << "one click";
  press(Cell(1, kMixerCellPanKnob), kMixerDragStepMs);
  EXPECT_EQ(GetOutputRecord(1)->pan, 64);
  for (int32_t other : {0, 2, kMixerMains, kMixerMaster})
    EXPECT_EQ(GetOutputRecord(other)->volume, 60 + 10 * other) << other;
}

// Shift held: the other main strips move by the dragged strip's change,
// each clamped to 0..127; the busses and the master stay. A strip held at
// an end keeps the end, so a drag back does not restore its offset.
TEST_F(MixerWindow, ShiftDragMovesEveryMainFaderByTheSameChange) {
  GetOutputRecord(2)->volume = 120;
  const struct {
    int32_t dragged, dy;
  } drags[] = {{0, -30}, {0, 30}, {1, 80}, {2, -20}};
  for (const auto& d : drags) {
    SCOPED_TRACE(testing::Message() << "strip " << d.dragged << " by " << d.dy);
    int32_t before[kMixerMaster + 1];
    for (int32_t index = 0; index <= kMixerMaster; ++index) before[index] = GetOutputRecord(index)->volume;
    const int32_t change = DraggedLevel(before[d.dragged], d.dy) - before[d.dragged];
    std::vector<POINT> points;
    const Point from = Knob(d.dragged);
    for (int32_t k = 1; k <= 4; ++k) points.push_back(POINT{from.h, from.v + d.dy * k / 4});
    ScriptPressAndDrag(record_.window, POINT{from.h, from.v}, points, kModifierShift, kMixerDragStepMs);
    ClickMixerWindow();
    for (int32_t index = 0; index <= kMixerMaster; ++index) {
      const int32_t want = index < kMixerMains ? std::clamp(before[index] + change, 0, 127) : before[index];
      EXPECT_EQ(GetOutputRecord(index)->volume, want) << index;
      EXPECT_EQ(GetOutputRecord(index)->gain, gFaderLawTable[size_t(want)]) << index;
    }
  }
}

// The value cells follow a value drag held far above or below them until
// their range ends: the level and pan through the strip's operations (the
// gain by the fader law), the channel from 1 to 16 into the first slot, the
// program down to none. Nothing else of the song changes.
TEST_F(MixerWindow, ValueCellsDragToTheEndsOfTheirRanges) {
  struct Case {
    const char* what;
    int32_t index;
    MixerCell cell;
    int32_t dy;  // every move, from the cell's centre
    std::function<void(OutputChannel*)> before;
    std::function<bool(const OutputChannel*)> after;
  };
  const std::vector<Case> cases = {
      {"level up", 0, kMixerCellVolumeValue, -10, [](OutputChannel* c) { SetChannelVolume(c, 123); },
       [](const OutputChannel* c) { return c->volume == 127 && c->gain == gFaderLawTable[127]; }},
      {"bus level down", kMixerMains, kMixerCellVolumeValue, 10, [](OutputChannel* c) { SetChannelVolume(c, 5); },
       [](const OutputChannel* c) { return c->volume == 0 && c->gain == gFaderLawTable[0]; }},
      {"master level up", kMixerMaster, kMixerCellVolumeValue, -10, [](OutputChannel* c) { SetChannelVolume(c, 121); },
       [](const OutputChannel* c) { return c->volume == 127; }},
      {"pan up", 2, kMixerCellPanValue, -10, [](OutputChannel* c) { c->pan = 123; },
       [](const OutputChannel* c) { return c->pan == 127; }},
      {"bus pan down", kMixerMains + 1, kMixerCellPanValue, 10, [](OutputChannel* c) { c->pan = 3; },
       [](const OutputChannel* c) { return c->pan == 0; }},
      {"channel up to 16", 1, kMixerCellChannel, -10, [](OutputChannel* c) { c->slotChannel[0] = 12; },
       [](const OutputChannel* c) { return c->slotChannel[0] == 15; }},
      {"channel down to 1", 2, kMixerCellChannel, 10, [](OutputChannel* c) { c->slotChannel[0] = 2; },
       [](const OutputChannel* c) { return c->slotChannel[0] == 0; }},
      {"program up", 0, kMixerCellProgram, -10, [](OutputChannel* c) { c->startProgram = 123; },
       [](const OutputChannel* c) { return c->startProgram == 127; }},
      {"program down to none", 1, kMixerCellProgram, 10, [](OutputChannel* c) { c->startProgram = 2; },
       [](const OutputChannel* c) { return c->startProgram == kNoProgram; }},
  };
  constexpr int32_t kSettle = 4, kMoves = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before(GetOutputRecord(c.index));
    std::vector<OutputChannel> before;
    for (int32_t index = 0; index <= kMixerMaster; ++index) before.push_back(*GetOutputRecord(index));
    const Point at = Cell(c.index, c.cell);
    // A few moves on the spot first: the drag starts inside the cell.
    std::vector<POINT> path(size_t(kSettle), POINT{at.h, at.v});
    path.insert(path.end(), size_t(kMoves), POINT{at.h, at.v + c.dy});
    ScriptPressAndDrag(record_.window, POINT{at.h, at.v}, path, 0, kMixerDragStepMs);
    ClickMixerWindow();
    EXPECT_TRUE(c.after(GetOutputRecord(c.index)))
        << "level " << GetOutputRecord(c.index)->volume << ", pan " << int32_t(GetOutputRecord(c.index)->pan)
        << ", channel " << GetOutputRecord(c.index)->slotChannel[0] + 1 << ", program "
        << int32_t(GetOutputRecord(c.index)->startProgram);
    // The master's level rescales the others' engine gains, never their
    // records.
    for (int32_t index = 0; index <= kMixerMaster; ++index) {
      if (index == c.index) continue;
      EXPECT_EQ(std::memcmp(GetOutputRecord(index), &before[size_t(index)], sizeof(OutputChannel)), 0) << index;
    }
  }
}

// The page button (tool button 1) with its menu: "Main", "Aux 1".."Aux 8".
constexpr int32_t kPageItems = 9;
HWND MakePageButton(HMENU* menu) {
  const HWND page = CreateWindowEx(0, "BUTTON", "Main", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, gMixerWindow->window,
                                   uint32_t(kMixerToolButtonFirst + 1), 0, nullptr);
  *menu = CreatePopupMenu();
  for (int32_t item = 1; item <= kPageItems; ++item)
    AppendMenu(*menu, MF_STRING, uintptr_t(item), item == 1 ? "Main" : ("Aux " + std::to_string(item - 1)).c_str());
  SetWindowLongPtr(page, GWLP_USERDATA, LONG_PTR(*menu));
  return page;
}

// The page button, its chosen item alone checked, names the page in the
// title; the automation buttons set their switches as they stand.
TEST_F(MixerWindow, ToolButtonsChooseThePageAndSetTheAutomationSwitches) {
  const char* const busNames[] = {"Verb", "Delay"};
  for (int32_t b = 0; b < kMixerBusses; ++b) {
    OutputChannel* bus = GetOutputRecord(kMixerMains + b);
    bus->name[0] = uint8_t(std::strlen(busNames[b]));
    std::memcpy(bus->name + 1, busNames[b], bus->name[0]);
  }
  constexpr int32_t kFirstToolId = 7012;
  HMENU menu = 0;
  const HWND page = MakePageButton(&menu);
  const struct {
    int32_t item, page;
    std::string title;
  } pages[] = {{3, 2, "Mixer - Delay"}, {2, 1, "Mixer - Verb"}, {1, 0, "Mixer"}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.title);
    SetChoiceControlValue(page, p.item);
    HandleMixerToolbarButton(1, 0);
    EXPECT_EQ(gMixerPage, p.page);
    char title[64] = {};
    GetWindowText(record_.window, title, int32_t(sizeof title));
    EXPECT_EQ(std::string(title), p.title);
    for (int32_t item = 1; item <= kPageItems; ++item)
      EXPECT_EQ((GetMenuState(menu, UINT(item), MF_BYCOMMAND) & MF_CHECKED) != 0, item == p.item) << item;
  }

  HWND switches[2];
  for (int32_t k = 0; k < 2; ++k)
    switches[k] = CreateWindowEx(0, "BUTTON", "A", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 20, 20,
                                 record_.window, uint32_t(kFirstToolId + 2 + k), 0, nullptr);
  const uint8_t otherBits = 0xF0;
  gSettingsBlock[kSettingAutomation] = otherBits;
  const struct {
    int16_t button;
    bool on;
    uint8_t want;
  } presses[] = {
      {2, true, kAutomationPlaybackOn},
      {3, true, kAutomationPlaybackOn | kAutomationRecordingOn},
      {2, false, kAutomationRecordingOn},
      {3, false, 0},
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(testing::Message() << "button " << p.button << (p.on ? " on" : " off"));
    SetChoiceControlValue(switches[p.button - 2], p.on ? 1 : 0);
    HandleMixerToolbarButton(p.button, 0);
    EXPECT_EQ(gSettingsBlock[kSettingAutomation], uint8_t(otherBits | p.want));
  }
  gSettingsBlock[kSettingAutomation] = 0;
}

// When the outputs table changes, the page menu offers "Main" and a page
// per aux bus there is; the page of a bus that went gives way to "Main",
// whose item alone is then checked and chosen.
TEST_F(MixerWindow, ThePageMenuOffersOnePagePerAuxBus) {
  HMENU menu = 0;
  const HWND page = MakePageButton(&menu);
  const WindowsHooks saved = gWindows;
  gWindows.LayoutMixerPanes = LayoutMixerPanes;
  SetChoiceControlValue(page, 3);
  HandleMixerToolbarButton(1, 0);
  ASSERT_EQ(gMixerPage, 2);
  const struct {
    int32_t busses, page;
  } steps[] = {{4, 2}, {1, 0}, {3, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step.busses << " busses");
    ASSERT_EQ(SetAuxBusCount(step.busses, 0, 0), noErr);
    ASSERT_EQ(gAuxChannelCount, step.busses);
    EXPECT_EQ(gMixerPage, step.page);
    for (int32_t item = 1; item <= kPageItems; ++item) {
      const UINT state = GetMenuState(menu, UINT(item), MF_BYCOMMAND);
      EXPECT_EQ((state & MF_GRAYED) == 0, item - 1 <= step.busses) << item;
      EXPECT_EQ((state & MF_CHECKED) != 0, item == step.page + 1) << item;
    }
    EXPECT_EQ(GetChoiceControlValue(page), step.page + 1);
  }
  gWindows = saved;
}

// The master's title takes a press as a button: released inside it the
// selected track takes its strip's volume and pan at the song position;
// released outside it nothing is written.
TEST_F(MixerWindow, MasterTitleReleasedInsideSnapshotsIntoTheSelectedTrack) {
  constexpr int32_t kSongTick = 960;
  constexpr int32_t kStrip = 1;
  OnOutput(0, kStrip);
  GetOutputRecord(kStrip)->pan = 30;
  GetOutputRecord(kStrip)->volumeController = 7;
  GetOutputRecord(kStrip)->panController = 10;
  gTrackSelection = TrackSelection{};
  ToggleTrackSelected(&gTrackSelection, 0);
  gTickCount.store(kSongTick);
  PressAndRelease(Cell(kMixerMaster, kMixerCellTitle), Cell(kMixerMaster, kMixerCellName));
  EXPECT_TRUE(TrackShortEvents(TrackAt(0)).empty()) << "released outside";
  PressAndRelease(Cell(kMixerMaster, kMixerCellTitle), Cell(kMixerMaster, kMixerCellTitle));
  const int32_t status = 0xB0 | GetOutputRecord(kStrip)->slotChannel[0];
  const std::vector<std::vector<int32_t>> want = {{kSongTick, status, 7, GetOutputRecord(kStrip)->volume},
                                                  {kSongTick, status, 10, 30}};
  EXPECT_EQ(TrackShortEvents(TrackAt(0)), want);
  EXPECT_TRUE(TrackShortEvents(TrackAt(1)).empty()) << "not selected";
}

// A main strip's bank cell chooses among the program-name lists of its
// destination and shows the one chosen; with a list, the program cell pops
// up its names and the program chosen becomes the strip's.
TEST_F(MixerWindow, BankCellChoosesTheListAndTheProgramCellOffersItsNames) {
  constexpr int32_t kStrip = 1;
  constexpr int32_t kChosenProgram = 42;
  const uint8_t savedOptions = gNoteNameOptions;
  gNoteNameOptions = kNoteNameStandardPopups;
  const OutputChannel& strip = *GetOutputRecord(kStrip);
  gProgramDestinationType = strip.slotType[0];
  gProgramDestinationPort = strip.slotPort[0];
  const char* const listNames[] = {"Pno", "Str"};  // short enough for the cell
  int32_t lists[2] = {-1, -1};
  for (int32_t k = 0; k < 2; ++k) ASSERT_FALSE(AddProgramNameEntry(0xFFFF, &lists[k], P(listNames[k]).data()));
  std::vector<std::string> voices;
  for (int32_t program = 0; program < kProgramNamesPerList; ++program)
    voices.push_back("Voice " + std::to_string(program));
  ProgramNameEntry& strings = ProgramEntries(gProgramNameList)[lists[1]];
  DisposeHandleAndClear(&strings.names);
  strings.names = StringListOf(voices);

  // Items from 1: the second list.
  WinMenuAnswerNextPopup(2);
  PressAndRelease(Cell(kStrip, kMixerCellBank), Cell(kStrip, kMixerCellBank));
  EXPECT_EQ(strip.programListId, strings.listId);
  const std::vector<std::string> texts = DrawnBy(DrawMixerWindow);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Str"), texts.end());

  WinMenuAnswerNextPopup(UINT(kChosenProgram + 1));
  PressAndRelease(Cell(kStrip, kMixerCellProgram), Cell(kStrip, kMixerCellProgram));
  EXPECT_EQ(strip.startProgram, kChosenProgram);
  // A popup left without a choice keeps the program.
  WinMenuAnswerNextPopup(UINT(kProgramNamesPerList + 1));
  PressAndRelease(Cell(kStrip, kMixerCellProgram), Cell(kStrip, kMixerCellProgram));
  EXPECT_EQ(strip.startProgram, kChosenProgram);
  FreeProgramNameList(&gProgramNameList, true);
  gNoteNameOptions = savedOptions;
}

// On an aux page a main strip's program cell tells where its send to the
// page's bus leaves the strip and pops up the two points, the current one
// checked; the choice is the send's alone.
TEST_F(MixerWindow, AnAuxPagesProgramCellChoosesPreOrPostFader) {
  constexpr int32_t kStrip = 1, kPage = 2;
  const uint8_t savedOptions = gNoteNameOptions;
  gNoteNameOptions = kNoteNameStandardPopups;
  for (int32_t index = 0; index < kMixerMains; ++index)
    for (SendSlot& send : GetOutputRecord(index)->sends) send = SendSlot{50, 64, kOutputSendAudible};
  gMixerPage = kPage;
  // Popup items from 1 ("Pre", "Post"); an answer past them chooses nothing.
  const struct {
    UINT answer;
    bool post;
    const char* shown;
  } choices[] = {{2, true, "Post"}, {3, true, "Post"}, {1, false, "Pre"}, {2, true, "Post"}};
  for (const auto& c : choices) {
    SCOPED_TRACE(testing::Message() << "item " << c.answer);
    std::vector<OutputChannel> before;
    for (int32_t index = 0; index <= kMixerMaster; ++index) before.push_back(*GetOutputRecord(index));
    WinMenuAnswerNextPopup(c.answer);
    PressAndRelease(Cell(kStrip, kMixerCellProgram), Cell(kStrip, kMixerCellProgram));
    OutputChannel* strip = GetOutputRecord(kStrip);
    EXPECT_EQ((strip->sends[kPage - 1].flags & kOutputSendPostFader) != 0, c.post);
    EXPECT_EQ(strip->sends[kPage - 1].flags & ~kOutputSendPostFader, kOutputSendAudible);
    // Nothing else: the other page's send, the strip's own values, the
    // other strips.
    OutputChannel expected = before[size_t(kStrip)];
    expected.sends[kPage - 1].flags = strip->sends[kPage - 1].flags;
    EXPECT_EQ(std::memcmp(strip, &expected, sizeof(OutputChannel)), 0);
    for (int32_t index = 0; index <= kMixerMaster; ++index)
      if (index != kStrip)
        EXPECT_EQ(std::memcmp(GetOutputRecord(index), &before[size_t(index)], sizeof(OutputChannel)), 0) << index;
    const std::vector<std::string> texts = DrawnBy(DrawMixerWindow);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.shown), texts.end());
  }
  gNoteNameOptions = savedOptions;
}

// The audio driver a strip of the rack test plays through: its device type
// is what the driver record holds.
uint8_t gMixerAudioDriverType = 24;
AudioDriverOps* MixerAudioDriverInSlot(int32_t slot) {
  return slot == 0 ? reinterpret_cast<AudioDriverOps*>(&gMixerAudioDriverType) : nullptr;
}
uint8_t MixerAudioDriverTypeOf(const AudioDriverOps* driver) { return *reinterpret_cast<const uint8_t*>(driver); }

std::vector<int32_t> MixerRack(int32_t index) {
  std::vector<int32_t> rack;
  const Handle data = GetOutputRecord(index)->audioData;
  for (const PluginInstance* p = data != 0 ? ChannelRackHead(data) : nullptr; p != nullptr; p = p->next)
    rack.push_back(p->listIndex);
  return rack;
}

// The program cell of a bus, and of a main output on an audio driver, is
// its rack's: the insert popup puts the chosen plug-in into that rack and
// no other, and the output's cell then says it has one. A MIDI output's
// program cell stays its program's.
TEST_F(MixerWindow, ProgramCellsOfBussesAndAudioOutputsInsertIntoTheirRacks) {
  const int32_t gain = WirePlugins();
  ASSERT_GE(gain, 0);
  gAudioEngine.GetTrackOutputDriver = MixerAudioDriverInSlot;
  gAudioEngine.AudioDriverDeviceType = MixerAudioDriverTypeOf;
  constexpr int32_t kAudioStrip = 2, kMidiStrip = 0, kBus = kMixerMains + 1;
  GetOutputRecord(kAudioStrip)->slotType[0] = gMixerAudioDriverType;
  GetOutputRecord(kMidiStrip)->startProgram = 5;
  const UINT insertGain = kPluginItemCommandBase + UINT(gain);
  // The answer to the popup (0: left without a choice); the MIDI strip's
  // press shows none.
  const struct {
    int32_t index;
    bool popup;
    UINT answer;
    std::vector<int32_t> rack;
  } presses[] = {{kBus, true, insertGain, {gain}}, {kAudioStrip, true, 0, {}},
                 {kAudioStrip, true, insertGain, {gain}}, {kMidiStrip, false, 0, {}}};
  for (const auto& p : presses) {
    SCOPED_TRACE(testing::Message() << "strip " << p.index << " answer " << p.answer);
    if (p.popup) WinMenuAnswerNextPopup(p.answer);
    PressAndRelease(Cell(p.index, kMixerCellProgram), Cell(p.index, kMixerCellProgram));
    EXPECT_EQ(MixerRack(p.index), p.rack);
  }
  // Only the pressed strips' racks were filled.
  for (int32_t index = 0; index <= kMixerMaster; ++index)
    if (index != kBus && index != kAudioStrip) EXPECT_TRUE(MixerRack(index).empty()) << index;
  EXPECT_EQ(GetOutputRecord(kMidiStrip)->startProgram, 5);
  const std::vector<std::string> texts = DrawnBy(DrawMixerWindow);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "EFX"), 1);
}

// A double click on a main strip's name opens the output's definition,
// which names it; one click only selects. The port cell opens the layers
// of a MIDI output, and the definition of an output that has none (one on
// an audio driver).
TEST_F(MixerWindow, ANamesDoubleClickAndALayerlessPortCellDefineTheOutput) {
  const AudioEngineHooks savedEngine = gAudioEngine;
  gAudioEngine.GetTrackOutputDriver = MixerAudioDriverInSlot;
  gAudioEngine.AudioDriverDeviceType = MixerAudioDriverTypeOf;
  constexpr int32_t kNamed = 1, kAudioStrip = 2;
  GetOutputRecord(kAudioStrip)->slotType[0] = gMixerAudioDriverType;
  std::vector<int32_t> opened;
  AnswerLiveDialogs([&opened](int32_t templateId, HWND dialog) {
    opened.push_back(templateId);
    if (templateId != kDefineOutputDialog) return int32_t(kItemCancel);
    SetDlgItemText(dialog, kOutputNameItem, "Lead");
    return int32_t(kItemOk);
  });
  const auto press = [this](Point at) {
    ScriptPressAndDrag(record_.window, POINT{at.h, at.v}, {POINT{at.h, at.v}}, 0, kMixerDragStepMs);
    ClickMixerWindow();
  };
  const auto nameOf = [](int32_t index) {
    const OutputChannel* c = GetOutputRecord(index);
    return std::string(reinterpret_cast<const char*>(c->name + 1), c->name[0]);
  };
  const std::string before = nameOf(kNamed);
  press(Cell(kNamed, kMixerCellName));
  EXPECT_TRUE(opened.empty()) << "one click";
  EXPECT_NE(GetOutputRecord(kNamed)->flags & kOutputSelected, 0);
  EXPECT_EQ(nameOf(kNamed), before);
  press(Cell(kNamed, kMixerCellName));
  EXPECT_EQ(opened, std::vector<int32_t>{kDefineOutputDialog});
  EXPECT_EQ(nameOf(kNamed), "Lead");
  // A bus's name is pressed twice: it is only selected and deselected.
  opened.clear();
  press(Cell(kMixerMains, kMixerCellName));
  press(Cell(kMixerMains, kMixerCellName));
  EXPECT_TRUE(opened.empty());

  opened.clear();
  press(Cell(0, kMixerCellPort));
  EXPECT_EQ(opened, std::vector<int32_t>{kLayersDialog}) << "a MIDI output's layers, cancelled";
  opened.clear();
  press(Cell(kAudioStrip, kMixerCellPort));
  EXPECT_EQ(opened, std::vector<int32_t>{kDefineOutputDialog});
  EXPECT_EQ(nameOf(kAudioStrip), "Lead");
  StopAnsweringDialogs();
  gAudioEngine = savedEngine;
}

// Command on a fader first gathers the main outputs that reach the same
// destination (port, device type, MIDI channel and volume controller, the
// volume sent as a controller) into the strip's group, each taking the
// dragged strip's level; an output whose volume goes through its template
// stays apart. A press with command where nothing is similar leaves the
// strip out of any group.
TEST_F(MixerWindow, CommandOnAFaderGroupsTheOutputsOfTheSameDestination) {
  constexpr int32_t kPressed = 0, kTemplated = 1, kSame = 2;
  for (int32_t index : {kTemplated, kSame}) {
    OutputChannel* c = GetOutputRecord(index);
    c->slotType[0] = GetOutputRecord(kPressed)->slotType[0];
    c->slotPort[0] = GetOutputRecord(kPressed)->slotPort[0];
    c->slotChannel[0] = GetOutputRecord(kPressed)->slotChannel[0];
    c->volumeController = GetOutputRecord(kPressed)->volumeController;
  }
  GetOutputRecord(kTemplated)->bankFlags |= kOutputVolumeByTemplate;
  const int32_t templatedLevel = GetOutputRecord(kTemplated)->volume;
  const auto drag = [this](int32_t index, int32_t dy, uint16_t modifiers) {
    const Point from = Knob(index);
    std::vector<POINT> points;
    for (int32_t k = 1; k <= 4; ++k) points.push_back(POINT{from.h, from.v + dy * k / 4});
    ScriptPressAndDrag(record_.window, POINT{from.h, from.v}, points, modifiers, kMixerDragStepMs);
    ClickMixerWindow();
  };
  const int32_t first = DraggedLevel(GetOutputRecord(kPressed)->volume, -30);
  drag(kPressed, -30, kModifierCommand);
  EXPECT_EQ(GetOutputRecord(kPressed)->groupNext, kSame + 1);
  EXPECT_EQ(GetOutputRecord(kSame)->groupPrevious, kPressed + 1);
  EXPECT_EQ(GetOutputRecord(kTemplated)->groupPrevious + GetOutputRecord(kTemplated)->groupNext, 0);
  for (int32_t index : {kPressed, kSame}) {
    EXPECT_NE(GetOutputRecord(index)->options & kOutputInGroup, 0) << index;
    EXPECT_EQ(GetOutputRecord(index)->volume, first) << index;
    EXPECT_EQ(GetOutputRecord(index)->gain, gFaderLawTable[size_t(first)]) << index;
  }
  EXPECT_EQ(GetOutputRecord(kTemplated)->volume, templatedLevel);
  // Either member's fader moves the other to its level.
  const int32_t second = DraggedLevel(first, 45);
  drag(kSame, 45, 0);
  EXPECT_EQ(GetOutputRecord(kPressed)->volume, second);
  EXPECT_EQ(GetOutputRecord(kSame)->volume, second);
  EXPECT_EQ(GetOutputRecord(kTemplated)->volume, templatedLevel);
  // Alone on its destination, the templated output joins nothing.
  drag(kTemplated, -10, kModifierCommand);
  EXPECT_EQ(GetOutputRecord(kTemplated)->options & kOutputInGroup, 0);
  EXPECT_EQ(GetOutputRecord(kTemplated)->groupPrevious + GetOutputRecord(kTemplated)->groupNext, 0);
  EXPECT_EQ(GetOutputRecord(kPressed)->volume, second);
}

}  // namespace

// A main strip dragged by its name lands in the column the mouse travelled
// to, in whole strips rounded, within the main outputs; it is then the one
// selected. Less than half a strip, a command press, or a bus moves nothing.
TEST_F(MixerWindow, AStripDraggedByItsNameMovesToTheColumnDroppedOn) {
  // The strips by their levels (60 + 10 * the index each started at).
  const auto order = [] {
    std::vector<int32_t> levels;
    for (int32_t index = 0; index <= kMixerMaster; ++index) levels.push_back(GetOutputRecord(index)->volume);
    return levels;
  };
  const struct {
    int32_t index, dx;
    uint16_t modifiers;
    std::vector<int32_t> after;
    int32_t selected;  // -1: the selection is the pressed strip's own
  } cases[] = {
      {0, 2 * kMixerStripWidth, 0, {70, 80, 60, 90, 100, 110}, 2},
      {2, -kMixerStripWidth / 2 - 1, 0, {70, 60, 80, 90, 100, 110}, 1},  // just over half a strip
      {1, kMixerStripWidth / 2 - 1, 0, {70, 60, 80, 90, 100, 110}, 1},   // just under: stays
      {2, -10 * kMixerStripWidth, 0, {80, 70, 60, 90, 100, 110}, 0},     // past the first column
      {0, 10 * kMixerStripWidth, 0, {70, 60, 80, 90, 100, 110}, 2},      // onto the busses: the last main
      {0, 2 * kMixerStripWidth, kModifierCommand, {70, 60, 80, 90, 100, 110}, -1},
      {kMixerMains, -2 * kMixerStripWidth, 0, {70, 60, 80, 90, 100, 110}, kMixerMains},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "strip " << c.index << " by " << c.dx);
    const Point from = Cell(c.index, kMixerCellName);
    PressAndRelease(from, Point{from.v, int16_t(from.h + c.dx)}, c.modifiers);
    EXPECT_EQ(order(), c.after);
    if (c.selected < 0) continue;
    for (int32_t index = 0; index <= kMixerMaster; ++index)
      EXPECT_EQ((GetOutputRecord(index)->flags & kOutputSelected) != 0, index == c.selected) << index;
  }
}

// While the song plays the threads read the records: the strip stays.
TEST_F(MixerWindow, NoStripMovesWhileTheSongPlays) {
  gPlaying = 1;
  const Point from = Cell(0, kMixerCellName);
  PressAndRelease(from, Point{from.v, int16_t(from.h + 2 * kMixerStripWidth)});
  gPlaying = 0;
  for (int32_t index = 0; index < kMixerMains; ++index) EXPECT_EQ(GetOutputRecord(index)->volume, 60 + 10 * index);
}

// The right button opens the strip's menu; a strip not selected becomes
// the only one selected first. Its items as the menu answers them, each
// read back from the output records: a greyed item answered does nothing.
// Grouping strips of another group takes them out of it first: the member
// left behind no longer moves them, and they move together.
TEST_F(MixerWindow, GroupingStripsOfAnotherGroupTakesThemOutOfIt) {
  const auto select = [](std::initializer_list<int32_t> strips) {
    for (int32_t index = 0; index <= kMixerMaster; ++index) GetOutputRecord(index)->flags &= uint8_t(~kOutputSelected);
    for (int32_t index : strips) GetOutputRecord(index)->flags |= kOutputSelected;
  };
  select({0, 2});
  RightPress(2, kMixerMenuGroup);
  ASSERT_EQ(GetOutputRecord(0)->groupNext, 3);
  select({1, 2});
  RightPress(2, kMixerMenuGroup);
  EXPECT_EQ(GetOutputRecord(0)->groupNext | GetOutputRecord(0)->groupPrevious, 0);
  EXPECT_EQ(GetOutputRecord(1)->groupNext, 3);
  EXPECT_EQ(GetOutputRecord(2)->groupPrevious, 2);
  const int32_t levels[] = {60, 70, 80};
  for (int32_t index = 0; index < kMixerMains; ++index) ASSERT_EQ(GetOutputRecord(index)->volume, levels[index]);
  // Strip 0 alone moves.
  Drag(Knob(0), -15);
  EXPECT_EQ(GetOutputRecord(0)->volume, DraggedLevel(60, -15));
  EXPECT_EQ(GetOutputRecord(1)->volume, 70);
  EXPECT_EQ(GetOutputRecord(2)->volume, 80);
  // Strip 2, a member of strip 1's group now, takes its level.
  Drag(Knob(1), -15);
  EXPECT_EQ(GetOutputRecord(1)->volume, DraggedLevel(70, -15));
  EXPECT_EQ(GetOutputRecord(2)->volume, DraggedLevel(70, -15));
  EXPECT_EQ(GetOutputRecord(0)->volume, DraggedLevel(60, -15));
}

TEST_F(MixerWindow, TheStripMenuGroupsUngroupsAndClearsTheSelectedStrips) {
  const auto selected = [] {
    uint32_t bits = 0;
    for (int32_t index = 0; index <= kMixerMaster; ++index)
      if ((GetOutputRecord(index)->flags & kOutputSelected) != 0) bits |= 1u << index;
    return bits;
  };
  // Group with one strip selected is greyed: the press selects strip 1
  // alone and nothing is linked.
  GetOutputRecord(0)->flags |= kOutputSelected;
  RightPress(1, kMixerMenuGroup);
  EXPECT_EQ(selected(), 0b10u);
  for (int32_t index = 0; index < kMixerMains; ++index) {
    EXPECT_EQ(GetOutputRecord(index)->groupNext, 0) << index;
    EXPECT_EQ(GetOutputRecord(index)->groupPrevious, 0) << index;
  }
  // Strips 0 and 2 selected; a right press on a selected one keeps them.
  GetOutputRecord(1)->flags &= uint8_t(~kOutputSelected);
  GetOutputRecord(0)->flags |= kOutputSelected;
  GetOutputRecord(2)->flags |= kOutputSelected;
  RightPress(2, kMixerMenuGroup);
  EXPECT_EQ(selected(), 0b101u);
  EXPECT_EQ(GetOutputRecord(0)->groupNext, 3);
  EXPECT_EQ(GetOutputRecord(2)->groupPrevious, 1);
  EXPECT_EQ(GetOutputRecord(1)->groupNext | GetOutputRecord(1)->groupPrevious, 0);
  // The group moves together: strip 2 takes strip 0's level.
  const int32_t dragged = DraggedLevel(60, -15);
  Drag(Knob(0), -15);
  EXPECT_EQ(GetOutputRecord(0)->volume, dragged);
  EXPECT_EQ(GetOutputRecord(2)->volume, dragged);
  EXPECT_EQ(GetOutputRecord(1)->volume, 70);
  RightPress(0, kMixerMenuUngroup);
  for (int32_t index = 0; index < kMixerMains; ++index)
    EXPECT_EQ(GetOutputRecord(index)->groupNext | GetOutputRecord(index)->groupPrevious, 0) << index;

  // Clear on the master is greyed; on strip 1 it deletes that output alone.
  RightPress(kMixerMaster, kMixerMenuClear);
  EXPECT_EQ(gMainOutputCount, kMixerMains);
  RightPress(1, kMixerMenuClear);
  ASSERT_EQ(gMainOutputCount, kMixerMains - 1);
  EXPECT_EQ(GetOutputRecord(0)->volume, dragged);
  EXPECT_EQ(GetOutputRecord(1)->volume, dragged);
  EXPECT_EQ(gAuxChannelCount, kMixerBusses);
  EXPECT_EQ(GetOutputRecord(kMixerMaster - 1)->volume, 60 + 10 * kMixerMaster);
  // One undo step brings it back.
  UndoLastStep();
  ASSERT_EQ(gMainOutputCount, kMixerMains);
  EXPECT_EQ(GetOutputRecord(1)->volume, 70);
  // The last main outputs all selected: one stays, nothing is deleted.
  for (int32_t index = 0; index < kMixerMains; ++index) GetOutputRecord(index)->flags |= kOutputSelected;
  RightPress(0, kMixerMenuClear);
  EXPECT_EQ(gMainOutputCount, kMixerMains);
  // The fade-out without a time selection is greyed.
  RightPress(kMixerMains, kMixerMenuFadeout);
  EXPECT_EQ(GetOutputRecord(kMixerMains)->audioData, 0u);
}

// A level or pan set from the user shows at once: the strip it moved is
// drawn again, with its group's members, and no other strip.
TEST_F(MixerWindow, ALevelOrPanChangeDrawsTheStripsItMovedAlone) {
  for (int32_t index = 0; index <= kMixerMaster; ++index) {
    OutputChannel* channel = GetOutputRecord(index);
    const std::string name = "S" + std::to_string(index);
    channel->name[0] = uint8_t(name.size());
    std::memcpy(channel->name + 1, name.data(), name.size());
  }
  const auto namesIn = [](const std::vector<std::string>& texts) {
    std::vector<std::string> names;
    for (const std::string& t : texts)
      if (t.size() == 2 && t[0] == 'S') names.push_back(t);
    return names;
  };
  std::vector<std::string> texts = DrawnBy([] {
    gCurrentOutputIndex = 1;
    ChangeStripLevel(100, false);
  });
  EXPECT_EQ(namesIn(texts), std::vector<std::string>{"S1"});
  EXPECT_NE(std::find(texts.begin(), texts.end(), "100"), texts.end());
  texts = DrawnBy([] {
    gCurrentOutputIndex = 1;
    ChangeStripPan(30, 0, true, true, false);
  });
  EXPECT_EQ(namesIn(texts), std::vector<std::string>{"S1"});
  EXPECT_NE(std::find(texts.begin(), texts.end(), "30"), texts.end());
  // Strips 1 and 2 grouped: both are drawn.
  GetOutputRecord(1)->groupNext = 3;
  GetOutputRecord(2)->groupPrevious = 2;
  texts = DrawnBy([] {
    gCurrentOutputIndex = 1;
    ChangeStripLevel(110, false);
  });
  EXPECT_EQ(namesIn(texts), (std::vector<std::string>{"S1", "S2"}));
  // The master's level draws the master.
  texts = DrawnBy([] {
    gCurrentOutputIndex = kMixerMaster;
    ChangeStripLevel(90, false);
  });
  EXPECT_EQ(namesIn(texts), std::vector<std::string>{"S5"});
}

// An entry of the mixer's lists (the track menu's Outputs list too) shows
// what it names: the strip made current and alone selected, the track made
// current, the rack of a bus, an output or a track in the Effects window.
// An entry naming nothing, or a section that is not there, changes nothing.
TEST_F(MixerWindow, AMenuEntryShowsTheStripTrackOrRackItNames) {
  const EfxTarget savedTarget = gEfxTarget;
  const int32_t section = gCurrentSectionIndex;
  const auto entry = [](int32_t kind, int32_t number, int32_t section) {
    MixerMenuEntry e{};
    e.kind = kind;
    e.number = number;
    e.section = section;
    return e;
  };
  GetOutputRecord(0)->flags |= kOutputSelected;
  GoToMixerMenuEntry(entry(kMixerEntryMainOutput, 2, -1));
  EXPECT_EQ(gCurrentOutputIndex, 2);
  for (int32_t index = 0; index <= kMixerMaster; ++index)
    EXPECT_EQ((GetOutputRecord(index)->flags & kOutputSelected) != 0, index == 2) << index;
  // A bus's strip too (a bus's Inputs list names the busses routed into it
  // so); the master and past it are no entry's.
  GoToMixerMenuEntry(entry(kMixerEntryMainOutput, kMixerMains, -1));
  EXPECT_EQ(gCurrentOutputIndex, kMixerMains);
  for (int32_t index = 0; index <= kMixerMaster; ++index)
    EXPECT_EQ((GetOutputRecord(index)->flags & kOutputSelected) != 0, index == kMixerMains) << index;
  GoToMixerMenuEntry(entry(kMixerEntryMainOutput, kMixerMaster, -1));
  EXPECT_EQ(gCurrentOutputIndex, kMixerMains) << "the master";

  GoToMixerMenuEntry(entry(kMixerEntryAuxBus, 1, -1));
  EXPECT_EQ(gEfxTarget.kind, kEfxTargetAux);
  EXPECT_EQ(gEfxTarget.number, 2);
  GoToMixerMenuEntry(entry(kMixerEntryOutputRack, 1, gCurrentSectionIndex));
  EXPECT_EQ(gEfxTarget.kind, kEfxTargetMainOutput);
  EXPECT_EQ(gEfxTarget.number, 1);

  GoToMixerMenuEntry(entry(kMixerEntryTrack, 1, gCurrentSectionIndex));
  EXPECT_EQ(gCurrentTrackNumber, 1);
  GoToMixerMenuEntry(entry(kMixerEntryTrackPlugin, 0, gCurrentSectionIndex));
  EXPECT_EQ(gCurrentTrackNumber, 0);
  EXPECT_EQ(gEfxTarget.kind, kEfxTargetTrack);
  EXPECT_EQ(gEfxTarget.number, 0);
  // A track that is not there, and a section that is not there.
  GoToMixerMenuEntry(entry(kMixerEntryTrack, 20, gCurrentSectionIndex));
  EXPECT_EQ(gCurrentTrackNumber, 0);
  GoToMixerMenuEntry(entry(kMixerEntryTrack, 1, SectionSlotCount() + 3));
  EXPECT_EQ(gCurrentTrackNumber, 0);
  EXPECT_EQ(gCurrentSectionIndex, section);
  gEfxTarget = savedTarget;
}

// The strip menu's Inputs list names the tracks that play through a main
// output, the main outputs that send to a bus; its Outputs list the busses
// a main output sends to. An entry chosen opens what it names; an answer
// past the list does nothing.
TEST_F(MixerWindow, TheStripMenuListsWhatPlaysIntoAStripAndWhereItGoes) {
  const EfxTarget savedTarget = gEfxTarget;
  // Track 1 plays through output 0; track 0 on a channel no output has.
  OnOutput(1, 0);
  TrackAt(0)->channel = 9;
  GetOutputRecord(2)->sends[0] = SendSlot{50, 64, kOutputSendAudible};
  SelectTrackNumber(0);
  RightPress(0, kMixerMenuInputsFirst + 1);
  EXPECT_EQ(gCurrentTrackNumber, 0) << "past the list";
  RightPress(0, kMixerMenuInputsFirst);
  EXPECT_EQ(gCurrentTrackNumber, 1);
  // The bus's input: strip 2 becomes the one selected.
  RightPress(kMixerMains, kMixerMenuInputsFirst);
  for (int32_t index = 0; index <= kMixerMaster; ++index)
    EXPECT_EQ((GetOutputRecord(index)->flags & kOutputSelected) != 0, index == 2) << index;
  // Strip 2's output: bus 1's rack.
  gEfxTarget = EfxTarget{};
  RightPress(2, kMixerMenuOutputsFirst);
  EXPECT_EQ(gEfxTarget.kind, kEfxTargetAux);
  EXPECT_EQ(gEfxTarget.number, 1);
  // Strip 1 sends nowhere: its Outputs list is empty.
  gEfxTarget = EfxTarget{};
  RightPress(1, kMixerMenuOutputsFirst);
  EXPECT_EQ(gEfxTarget.kind, kEfxTargetUnset);
  gEfxTarget = savedTarget;
}

// "Store Automation" writes a MIDI strip's volume and pan into the first
// track playing through it, at the selection's start ("at Start": the
// song's first tick), one undo step each; the other tracks keep theirs.
// "Replace Automation" takes the track's earlier volume and pan events of
// the strip's channel out first and keeps every other event.
TEST_F(MixerWindow, StoreAutomationWritesTheStripsValuesIntoItsFirstTrack) {
  constexpr int32_t kStrip = 0, kSelectionStart = 500;
  OnOutput(1, kStrip);
  TrackAt(0)->channel = 9;
  OutputChannel* strip = GetOutputRecord(kStrip);
  strip->pan = 30;
  strip->volumeController = 7;
  strip->panController = 10;
  const int32_t status = 0xB0 | strip->slotChannel[0];
  gSelectionStartTick = kSelectionStart;
  gSelectionEndTick = kSelectionStart + 400;
  RightPress(kStrip, kMixerMenuStore);
  const std::vector<std::vector<int32_t>> atSelection = {{kSelectionStart, status, 7, 60},
                                                         {kSelectionStart, status, 10, 30}};
  EXPECT_EQ(TrackShortEvents(TrackAt(1)), atSelection);
  EXPECT_TRUE(TrackShortEvents(TrackAt(0)).empty());
  UndoLastStep();
  EXPECT_TRUE(TrackShortEvents(TrackAt(1)).empty()) << "undone";
  RightPress(kStrip, kMixerMenuStoreAtStart);
  const std::vector<std::vector<int32_t>> atStart = {{1, status, 7, 60}, {1, status, 10, 30}};
  EXPECT_EQ(TrackShortEvents(TrackAt(1)), atStart);
  // Stored again at the selection, then replaced there with new values:
  // the ones at the start go, a modulation event stays.
  RightPress(kStrip, kMixerMenuStore);
  SelectTrackNumber(1);
  ASSERT_EQ(InsertEventOfType(700, kInsertController, 1, 64, false), noErr);
  strip->volume = 90;
  strip->pan = 100;
  RightPress(kStrip, kMixerMenuReplace);
  const std::vector<std::vector<int32_t>> events = TrackShortEvents(TrackAt(1));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], (std::vector<int32_t>{kSelectionStart, status, 7, 90}));
  EXPECT_EQ(events[1], (std::vector<int32_t>{kSelectionStart, status, 10, 100}));
  EXPECT_EQ(events[2][0], 700);
  EXPECT_EQ(events[2][2], 1);
  UndoLastStep();
  EXPECT_EQ(TrackShortEvents(TrackAt(1)).size(), 5u) << "undone";
  gSelectionStartTick = gSelectionEndTick = 0;
}

// The View list hides and shows main strips. The strips left close up in
// their columns, a press lands on the strip drawn there, and a window
// wider than the strips shown is narrowed to them; "Hide MIDI" reads
// "Show MIDI" while a MIDI strip is hidden, and then shows them all. The
// busses and the master always stay. A strip dragged over a hidden one
// lands in the column dropped on.
// The bar ranges over the main strips beside the ones that fit, and its
// arrows and page parts step through them, never past either end.
TEST_F(MixerWindow, TheScrollBarRangesOverTheMainStripsAndItsPartsStepWithinIt) {
  record_.control2 = CreateWindowEx(0, "ScrollBar", nullptr, WS_CHILD | SBS_HORZ, 0, 0, 100, 15, record_.window, 0, 0,
                                    nullptr);
  ASSERT_NE(record_.control2, HWND(0));
  // Room for `fit` main strips beside the busses, the separating column
  // and the master.
  const auto narrow = [this](int32_t fit) {
    const int32_t width =
        kMixerLabelColumnWidth + kMixerAuxGap + (kMixerBusses + 2 + fit) * kMixerStripWidth + kMixerStripWidth / 2;
    ResizeWindowPort(record_.port, int16_t(width), MixerContentHeight());
    TbPortSizeFromSurface(record_.port);
    RefreshMixerLayout();
    ASSERT_EQ(CurrentMixerView().visibleStrips, fit);
  };
  const auto bar = [this] {
    return std::make_pair(GetScrollBarMax(&record_, record_.control2, kAxisHorizontal),
                          GetScrollBarPage(&record_, record_.control2, kAxisHorizontal));
  };
  ASSERT_NO_FATAL_FAILURE(narrow(1));
  EXPECT_EQ(bar(), std::make_pair(kMixerMains - 1, 1));
  const struct {
    int16_t part;
    int32_t scroll;
  } lines[] = {{kPartLineDown, 1}, {kPartLineDown, 2}, {kPartLineDown, 2}, {kPartLineUp, 1},
               {kPartLineUp, 0},   {kPartLineUp, 0},   {kPartPageDown, 0}};
  for (const auto& step : lines) {
    HandleMixerScroll(step.part);
    EXPECT_EQ(GetMixerScrollValue(), step.scroll) << step.part;
  }
  ScrollMixerBy(kMixerMains);
  EXPECT_EQ(GetMixerScrollValue(), kMixerMains - 1);
  EXPECT_TRUE(IsMixerStripVisible(CurrentMixerView(), kMixerMains - 1));
  EXPECT_FALSE(IsMixerStripVisible(CurrentMixerView(), 0));
  // Two strips fit: a page moves by one strip.
  ASSERT_NO_FATAL_FAILURE(narrow(2));
  EXPECT_EQ(bar(), std::make_pair(kMixerMains - 2, 2));
  EXPECT_EQ(GetMixerScrollValue(), kMixerMains - 2);
  HandleMixerScroll(kPartPageUp);
  EXPECT_EQ(GetMixerScrollValue(), 0);
  HandleMixerScroll(kPartPageDown);
  EXPECT_EQ(GetMixerScrollValue(), 1);
  // Every strip fits: nothing to scroll.
  ASSERT_NO_FATAL_FAILURE(narrow(kMixerMains));
  EXPECT_EQ(bar().first, 0);
  EXPECT_EQ(GetMixerScrollValue(), 0);
  // A strip the View list hides is no column to scroll to.
  ASSERT_NO_FATAL_FAILURE(narrow(1));
  GetOutputRecord(0)->hidden = 1;
  RefreshMixerLayout();
  MixerStripCounts counts{};
  EXPECT_EQ(CountMixerStrips(&counts), kMixerMains - 1);
  EXPECT_EQ(counts.audioShown + counts.synthShown + counts.midiShown, kMixerMains - 1);
  EXPECT_EQ(counts.audio + counts.synth + counts.midi, kMixerMains);
  EXPECT_EQ(bar(), std::make_pair(kMixerMains - 2, 1));
  ScrollMixerBy(kMixerMains);
  EXPECT_EQ(GetMixerScrollValue(), kMixerMains - 2);
  // A current output past the table goes back to the first.
  gCurrentOutputIndex = OutputRecordCount();
  UpdateMixerScrollBar();
  EXPECT_EQ(gCurrentOutputIndex, 0);
}

TEST_F(MixerWindow, TheViewListHidesStripsAndTheOthersCloseUp) {
  const AudioEngineHooks savedEngine = gAudioEngine;
  gAudioEngine.GetTrackOutputDriver = MixerAudioDriverInSlot;
  gAudioEngine.AudioDriverDeviceType = MixerAudioDriverTypeOf;
  constexpr int32_t kAudioStrip = 1;
  GetOutputRecord(kAudioStrip)->slotType[0] = gMixerAudioDriverType;
  const auto portWidth = [this] { return record_.port->portRect.right - record_.port->portRect.left; };
  // The main outputs laid out from the first column on, each where the
  // columns' own measures put it, in a view wide enough for every strip;
  // the presses use the window's own view.
  const auto shown = [this] {
    view_ = CurrentMixerView();
    const MixerView wide{0, kMixerMains};
    std::vector<int32_t> strips;
    for (int32_t column = 0; column < kMixerMains; ++column) {
      const int32_t x = ExpectedColumnX(column, false);
      const int32_t index = HitTestMixerStrip(wide, int16_t(x + kMixerStripWidth / 2));
      if (index < 0) continue;
      EXPECT_EQ(StripColumnX(wide, index), x) << index;
      EXPECT_TRUE(IsMixerStripVisible(wide, index)) << index;
      strips.push_back(index);
    }
    for (int32_t index = 0; index < kMixerMains; ++index)
      if (std::find(strips.begin(), strips.end(), index) == strips.end())
        EXPECT_FALSE(IsMixerStripVisible(wide, index)) << index;
    // The busses and the master after the main columns and the empty one.
    for (int32_t bus = kMixerMains; bus <= kMixerMaster; ++bus)
      EXPECT_EQ(StripColumnX(wide, bus), ExpectedColumnX(kMixerMains + 1 + bus - kMixerMains, true));
    return strips;
  };
  const struct {
    int32_t pressed;
    uint32_t item;
    std::vector<int32_t> strips;
  } steps[] = {
      {0, kMixerViewHideSelection, {1, 2}},
      {1, kMixerViewMidi, {0, 1, 2}},  // strip 0 hidden: the item shows the MIDI strips
      {1, kMixerViewMidi, {1}},        // every one shown: it hides them
      {1, kMixerViewAudio, {}},
      {kMixerMains, kMixerViewShowAll, {0, 1, 2}},
  };
  const int32_t beside = kMixerLabelColumnWidth + kMixerAuxGap + (kMixerBusses + 2) * kMixerStripWidth;
  int32_t widthBefore = portWidth();
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "item " << step.item << " on strip " << step.pressed);
    RightPress(step.pressed, step.item);
    EXPECT_EQ(shown(), step.strips);
    for (int32_t index = 0; index < kMixerMains; ++index) {
      const bool listed = std::find(step.strips.begin(), step.strips.end(), index) != step.strips.end();
      EXPECT_EQ(GetOutputRecord(index)->hidden != 0, !listed) << index;
    }
    // Narrowed to the strips shown (never under its narrowest), never widened.
    const int32_t widest = gWindows.MixerMaxWidth();
    const int32_t fit =
        std::max<int32_t>(beside + int32_t(step.strips.size()) * kMixerStripWidth, gWindows.MixerMinWidth());
    EXPECT_GE(widest, fit);
    EXPECT_LT(widest - fit, kMixerStripWidth);
    EXPECT_EQ(portWidth(), std::min(widthBefore, widest));
    widthBefore = portWidth();
  }
  EXPECT_NE(gDocumentDirty, 0);

  // Strip 0 hidden: strip 1 is drawn and pressed in the first column, in
  // a window as wide as the fixture's again. The hidden strip leaves the
  // selection, and a shift press across it leaves it out: Clear then
  // deletes only what is seen.
  ResizeAndLayout(&record_, int16_t(beside + kMixerMains * kMixerStripWidth + 20),
                  int16_t(record_.port->portRect.bottom - record_.port->portRect.top), false);
  RightPress(0, kMixerViewHideSelection);
  ASSERT_EQ(shown(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(GetOutputRecord(0)->flags & kOutputSelected, 0);
  std::vector<std::string> texts = DrawnBy(DrawMixerWindow);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "60"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "70"), texts.end());
  Drag(Knob(1), -20);
  EXPECT_EQ(GetOutputRecord(1)->volume, DraggedLevel(70, -20));
  EXPECT_EQ(GetOutputRecord(0)->volume, 60);
  const int32_t dragged = GetOutputRecord(1)->volume;

  // Strip 1 hidden instead; strip 0 dragged one column right lands in
  // strip 2's column, past the hidden one, which stays hidden.
  RightPress(kMixerMains, kMixerViewShowAll);
  RightPress(1, kMixerViewHideSelection);
  ASSERT_EQ(shown(), (std::vector<int32_t>{0, 2}));
  PressAndRelease(Cell(0, kMixerCellName), Cell(0, kMixerCellName));
  PressAndRelease(Cell(2, kMixerCellName), Cell(2, kMixerCellName), kModifierShift);
  for (int32_t index = 0; index <= kMixerMaster; ++index)
    EXPECT_EQ((GetOutputRecord(index)->flags & kOutputSelected) != 0, index == 0 || index == 2) << index;
  const Point from = Cell(0, kMixerCellName);
  PressAndRelease(from, Point{from.v, int16_t(from.h + kMixerStripWidth)});
  EXPECT_EQ(GetOutputRecord(0)->volume, dragged);
  EXPECT_NE(GetOutputRecord(0)->hidden, 0);
  EXPECT_EQ(GetOutputRecord(1)->volume, 80);
  EXPECT_EQ(GetOutputRecord(2)->volume, 60);
  EXPECT_EQ(shown(), (std::vector<int32_t>{1, 2}));
  gAudioEngine = savedEngine;
}

// Over each part of a strip that takes a press, the tag says what a press
// there does, and its area is that part; over the name, what plays into
// the strip. A text of two parts gives its second part as the tag's text.
bool SameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(MixerWindow, HelpTagsSayWhatAPressOnEachPartDoes) {
  const AudioEngineHooks savedEngine = gAudioEngine;
  gAudioEngine.GetTrackOutputDriver = MixerAudioDriverInSlot;
  gAudioEngine.AudioDriverDeviceType = MixerAudioDriverTypeOf;
  constexpr int32_t kAudioStrip = 2, kBus = kMixerMains;
  GetOutputRecord(kAudioStrip)->slotType[0] = gMixerAudioDriverType;
  OutputChannel* piano = GetOutputRecord(0);
  piano->name[0] = 5;
  std::memcpy(piano->name + 1, "Piano", 5);
  // Track 1 plays through strip 0.
  OnOutput(1, 0);
  Track* bass = TrackAt(1);
  std::memset(bass->name, ' ', sizeof bass->name);
  std::memcpy(bass->name, "Bass", 4);
  TrackAt(0)->channel = 9;
  struct Tag {
    bool found;
    std::string title, text;
    bool operator==(const Tag& other) const {
      return found == other.found && title == other.title && text == other.text;
    }
  };
  const auto tagAt = [](Point local, Rect* area) {
    Str255 title{}, text{};
    Tag tag{UpdateMixerHelpTag(local, title, text, area), "", ""};
    if (tag.found) tag = Tag{true, StringFromPascal(title), StringFromPascal(text)};
    return tag;
  };
  const struct {
    int32_t index;
    MixerCell cell;
    Tag tag;
  } cases[] = {
      {kMixerMaster, kMixerCellTitle, {true, "Snap shot mixer channels", ""}},
      {0, kMixerCellMute, {true, "mute", ""}},
      {kBus, kMixerCellSolo, {true, "solo", ""}},
      {0, kMixerCellName, {true, "Inputs:\r\nTO2:Bass", ""}},
      {1, kMixerCellName, {false, "", ""}},  // nothing plays into it
      {0, kMixerCellPanKnob, {true, "click and drag to change pan", ""}},
      {kBus, kMixerCellPanKnob, {true, "click and drag to change pan", ""}},
      {kBus, kMixerCellProgram, {true, "click to select", "edit plugin"}},
      {kMixerMaster, kMixerCellVolumeValue, {true, "click to change volume", ""}},
      {1, kMixerCellPanValue, {true, "click to change pan", ""}},
      {0, kMixerCellProgram, {true, "click to specify program or preset", ""}},
      {kAudioStrip, kMixerCellProgram, {true, "click to select", "edit plugin"}},
      {0, kMixerCellBank, {true, "click to change bank", ""}},
      {1, kMixerCellPort, {true, "click to change layers or port", ""}},
      {kAudioStrip, kMixerCellChannel, {true, "click to change channel", ""}},
      {kMixerMaster, kMixerCellPanKnob, {false, "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "strip " << c.index << " cell " << c.cell);
    const Rect cell = SetMixerCellRect(view_, c.index, c.cell);
    Rect area{};
    EXPECT_EQ(tagAt(Centre(cell), &area), c.tag) << tagAt(Centre(cell), &area).title;
    if (c.tag.found) EXPECT_TRUE(SameRect(area, cell));
  }
  // The fader's knob: the strip's name, over the knob alone.
  Rect area{};
  EXPECT_EQ(tagAt(Knob(0), &area), (Tag{true, "Piano", ""}));
  EXPECT_TRUE(SameRect(area, MixerFaderKnobRect(view_, 0, piano->volume)));
  // On an aux page a main strip's program cell is its send's pre or post.
  gMixerPage = 1;
  EXPECT_EQ(tagAt(Cell(0, kMixerCellProgram), &area), (Tag{true, "click to specify pre or post", ""}));
  gMixerPage = 0;
  // Left of the strips and right of the master: none.
  EXPECT_FALSE(tagAt(Point{100, 2}, &area).found);
  gAudioEngine = savedEngine;
}

// A rack of one plug-in made here (never a library's), its first output
// pin routed to an output's slot-0 destination, in a channel record of
// its own; taken out again before the record goes.
class RoutedRack {
 public:
  RoutedRack(Handle* channelData, const char* name, const OutputChannel* routedTo) : channelData_(channelData) {
    if (*channelData_ == 0) EXPECT_EQ(NewAudioChannelData(channelData_, 48000.0f), noErr);
    std::snprintf(plugin_.name, sizeof plugin_.name, "%s", name);
    plugin_.pinCount = 1;
    plugin_.pinKinds[0] = routedTo->slotType[0];
    plugin_.pinChannels[0] = routedTo->slotPort[0];
    plugin_.pinExtras[0] = routedTo->slotChannel[0];
    SetChannelRackHead(*channelData_, &plugin_);
  }
  ~RoutedRack() {
    SetChannelRackHead(*channelData_, nullptr);
    ReleaseAudioData(channelData_);
  }
  RoutedRack(const RoutedRack&) = delete;
  RoutedRack& operator=(const RoutedRack&) = delete;

 private:
  Handle* channelData_;
  PluginInstance plugin_;
};

void NameOutput(int32_t index, const char* name) {
  OutputChannel* channel = GetOutputRecord(index);
  channel->name[0] = uint8_t(std::strlen(name));
  std::memcpy(channel->name + 1, name, channel->name[0]);
}

// The Inputs and Outputs lists follow plug-in outputs: a bus whose
// plug-in plays into another bus is listed among that bus's inputs (its
// rack and its strip) and has it among its outputs; a track whose plug-in
// plays into a main output is among that output's inputs; a main output
// sending to a bus lists the bus's rack (named with its first plug-in)
// and its strip; an instrument output lists its rack; the jukebox is an
// input of the output it plays through.
TEST_F(MixerWindow, TheStripListsFollowPluginOutputsInstrumentRacksAndTheJukebox) {
  const EfxTarget savedTarget = gEfxTarget;
  constexpr int32_t kVerb = kMixerMains, kDelay = kMixerMains + 1;
  NameOutput(0, "Piano");
  NameOutput(1, "Synth");
  NameOutput(kVerb, "Verb");
  NameOutput(kDelay, "Delay");
  // Each bus and output its own destination.
  for (int32_t index = 0; index < kMixerMaster; ++index) {
    OutputChannel* channel = GetOutputRecord(index);
    channel->slotMask |= 1;
    channel->slotType[0] = gMixerAudioDriverType;
    channel->slotPort[0] = 1;
    channel->slotChannel[0] = uint8_t(index);
  }
  Track* bass = TrackAt(1);
  std::memset(bass->name, ' ', sizeof bass->name);
  std::memcpy(bass->name, "Bass", 4);
  {
    const RoutedRack verbIntoDelay(&GetOutputRecord(kVerb)->audioData, "Plate", GetOutputRecord(kDelay));
    const RoutedRack bassIntoPiano(&bass->audioData, "Amp", GetOutputRecord(0));
    EXPECT_EQ(MixerStripInputLabels(kDelay), (std::vector<std::string>{"AO1:Verb", "OU4:Verb"}));
    EXPECT_EQ(MixerStripInputLabels(kVerb), std::vector<std::string>{});
    EXPECT_EQ(MixerStripInputLabels(0), (std::vector<std::string>{"EO2:Bass"}));
    // The master's inputs: the busses with a rack.
    EXPECT_EQ(MixerStripInputLabels(kMixerMaster), (std::vector<std::string>{"AO1:Verb"}));
    // The Verb's output is the Delay's rack.
    gEfxTarget = EfxTarget{};
    RightPress(kVerb, kMixerMenuOutputsFirst);
    EXPECT_EQ(gEfxTarget.kind, kEfxTargetAux);
    EXPECT_EQ(gEfxTarget.number, 2);
    // Strip 2 sends to the Verb: its rack first, then its strip.
    GetOutputRecord(2)->sends[0] = SendSlot{50, 64, kOutputSendAudible};
    gEfxTarget = EfxTarget{};
    RightPress(2, kMixerMenuOutputsFirst);
    EXPECT_EQ(gEfxTarget.kind, kEfxTargetAux);
    EXPECT_EQ(gEfxTarget.number, 1);
    RightPress(2, kMixerMenuOutputsFirst + 1);
    for (int32_t index = 0; index <= kMixerMaster; ++index)
      EXPECT_EQ((GetOutputRecord(index)->flags & kOutputSelected) != 0, index == kVerb) << index;
    // An instrument output with a rack: its Outputs list holds the rack.
    GetOutputRecord(1)->slotType[0] = kDeviceTypeSoftSynth;
    const RoutedRack synth(&GetOutputRecord(1)->audioData, "Organ", GetOutputRecord(kVerb));
    gEfxTarget = EfxTarget{};
    RightPress(1, kMixerMenuOutputsFirst);
    EXPECT_EQ(gEfxTarget.kind, kEfxTargetMainOutput);
    EXPECT_EQ(gEfxTarget.number, 1);
  }
  // The jukebox playing (or paused) through output 0; stopped, or holding
  // no item, it plays through none.
  const JukeboxRecord savedJukebox = gJukebox;
  const int32_t savedState = gJukeboxPlayState;
  gJukebox.outputIndex = 0;
  gJukebox.players[0].entry = 2;
  for (const int32_t state : {kJukeboxStopped, kJukeboxPlaying, kJukeboxPositioned}) {
    gJukeboxPlayState = state;
    const std::vector<std::string> expected =
        state == kJukeboxStopped ? std::vector<std::string>{} : std::vector<std::string>{"JB1:Jukebox"};
    EXPECT_EQ(MixerStripInputLabels(0), expected) << state;
    EXPECT_EQ(MixerStripInputLabels(1), std::vector<std::string>{}) << state;
  }
  gJukebox.players[0].entry = -1;
  EXPECT_EQ(MixerStripInputLabels(0), std::vector<std::string>{});
  gJukeboxPlayState = savedState;
  gJukebox = savedJukebox;
  gEfxTarget = savedTarget;
}

// A track's name, padded as the records keep it.
void NameTrack(Track* t, const char* name) {
  std::memset(t->name, ' ', sizeof t->name);
  std::memcpy(t->name, name, std::strlen(name));
}

// The Inputs lists name the subsections' tracks too, marked with their
// section's number ("S7:"), and a bus lists the tracks playing into it,
// by a table slot or by their own port being the bus's. An entry of a
// linked subsection opens its track in the section it plays; a copy of
// its own has no section to open.
TEST_F(MixerWindow, InputsNameSubsectionTracksByTheirSectionAndTheTracksPlayingIntoABus) {
  constexpr int32_t kVerb = kMixerMains;
  constexpr uint16_t kLinkedNumber = 7, kCopyNumber = 12;
  const uint16_t savedNewNumber = gNewSectionNumber;
  // Section 7 in slot 1, of one track.
  gNewSectionNumber = kLinkedNumber;
  gCurrentSectionIndex = 1;
  ASSERT_EQ(CreateSection(kSectionHeaderSize), noErr);
  ResetSectionTracks(1);
  gCurrentSection->sectionNumber = kLinkedNumber;
  SelectSectionByIndex(0);
  RelockCurrentSection();
  SetCurrentTrackIndex(0);
  // The bus takes the port (type 3, port 2, channel 5) as its own.
  OutputChannel* verb = GetOutputRecord(kVerb);
  verb->slotMask |= 1;
  verb->slotType[0] = 3;
  verb->slotPort[0] = 2;
  verb->slotChannel[0] = 5;
  NameTrack(TrackAt(0), "Drums");
  NameTrack(TrackAt(1), "Keys");
  OnOutput(1, kVerb);
  // Track 0 holds two subsections: one linked to section 7, one a copy of
  // its own; each block's one track plays somewhere.
  ResizeSubsectionRefs(2);
  const struct {
    bool linked;
    uint16_t number;
    const char* track;
  } references[] = {{true, kLinkedNumber, "Lead"}, {false, kCopyNumber, "Pad"}};
  for (int32_t r = 0; r < 2; ++r) {
    GetSubsectionRef(r);
    ASSERT_EQ(CreateSubsection(references[r].linked), noErr);
    gCurrentSection->sectionNumber = references[r].number;
    Track* inner = GetTrackByIndex(0);
    inner->number = 0;
    NameTrack(inner, references[r].track);
    if (r == 0) {
      inner->playFlags |= kTrackMultiOutput;
      inner->outputCount = 1;
      inner->outputs[0] = uint16_t(2 << 8);
    } else {
      inner->deviceType = 3;
      inner->outputPort = 2;
      inner->channel = 5;
    }
    SelectSectionByIndex(0);
    RelockCurrentSection();
    SetCurrentTrackIndex(0);
  }
  EXPECT_EQ(MixerStripInputLabels(2), (std::vector<std::string>{"S7:TO1:Lead"}));
  EXPECT_EQ(MixerStripInputLabels(kVerb), (std::vector<std::string>{"TO2:Keys", "S12:TO1:Pad"}));
  // Without its destination the bus takes no track by its port.
  verb->slotMask = 0;
  EXPECT_EQ(MixerStripInputLabels(kVerb), (std::vector<std::string>{"TO2:Keys"}));
  verb->slotMask = 1;
  // The linked subsection's track opens in section 7's slot; the copy's
  // entry opens nothing and the section stays.
  RightPress(2, kMixerMenuInputsFirst);
  EXPECT_EQ(gCurrentSectionIndex, 1);
  EXPECT_EQ(gCurrentTrackNumber, 0);
  SelectSectionByIndex(0);
  RelockCurrentSection();
  SetCurrentTrackIndex(0);
  SelectTrackNumber(1);
  RightPress(kVerb, kMixerMenuInputsFirst + 1);
  EXPECT_EQ(gCurrentSectionIndex, 0);
  EXPECT_EQ(gCurrentTrackNumber, 1);
  // Keys, by its table slot, is the bus's first input.
  RightPress(kVerb, kMixerMenuInputsFirst);
  EXPECT_EQ(gCurrentTrackNumber, 1);
  gNewSectionNumber = savedNewNumber;
}

// Over a toolbar button the tag is what the button does; a hidden button
// has none, and the strip under it answers instead.
TEST_F(MixerWindow, TheToolbarsButtonsSayWhatTheyDo) {
  const char* const texts[kMixerToolButtonCount] = {
      "Turn all notes off",
      "Select main or aux page",
      "Enable or disable automation playback",
      "Enable or disable automation recording",
      "Capture current settings to tracks",
      "Add a mixer channel",
      "Add an aux buss",
  };
  constexpr int32_t kButtonWidth = 24, kButtonHeight = 14, kButtonTop = 3;
  std::vector<HWND> buttons;
  for (int32_t b = 0; b < kMixerToolButtonCount; ++b)
    buttons.push_back(CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE, 2 + b * kButtonWidth, kButtonTop,
                                     kButtonWidth, kButtonHeight, record_.window,
                                     uint32_t(kMixerToolButtonFirst + b), 0, nullptr));
  Str255 title, text;
  Rect area{};
  for (int32_t b = 0; b < kMixerToolButtonCount; ++b) {
    SCOPED_TRACE(b);
    const Point inside{int16_t(kButtonTop + kButtonHeight / 2), int16_t(2 + b * kButtonWidth + kButtonWidth / 2)};
    ASSERT_TRUE(UpdateMixerHelpTag(inside, title, text, &area));
    EXPECT_EQ(StringFromPascal(title), texts[b]);
    EXPECT_EQ(text[0], 0);
    EXPECT_TRUE(SameRect(area, Rect{int16_t(kButtonTop), int16_t(2 + b * kButtonWidth),
                                    int16_t(kButtonTop + kButtonHeight), int16_t(2 + (b + 1) * kButtonWidth)}));
  }
  // Hidden, the first button says nothing of itself.
  ShowWindow(buttons[0], SW_HIDE);
  const Point first{int16_t(kButtonTop + kButtonHeight / 2), int16_t(2 + kButtonWidth / 2)};
  if (UpdateMixerHelpTag(first, title, text, &area)) EXPECT_NE(StringFromPascal(title), texts[0]);
  for (const HWND button : buttons) DestroyWindow(button);
}

// The scheme's drawing flags for one test, the earlier ones back after it.
class MixerDrawFlags {
 public:
  explicit MixerDrawFlags(uint8_t flags) : saved_(gDrawFlags) { gDrawFlags = flags; }
  ~MixerDrawFlags() { gDrawFlags = saved_; }
  MixerDrawFlags(const MixerDrawFlags&) = delete;
  MixerDrawFlags& operator=(const MixerDrawFlags&) = delete;

 private:
  uint8_t saved_;
};

// In the flat style the busses follow the main strips shown with no empty
// column between: drawn there, pressed there, and the window's widths
// count no such column.
TEST(MixerLayout, TheFlatStyleLeavesNoColumnBeforeTheBusses) {
  WireWindows();
  const MixerDrawFlags flat(kDrawFlagAltLayout);
  for (const StripCase& c : kStripCases) {
    SCOPED_TRACE(testing::Message() << c.mains << " mains, " << c.busses << " busses, scroll " << c.scroll);
    const MixerCounts counts(c.mains, c.busses);
    const MixerView view{c.scroll, c.visible};
    for (int32_t index = c.mains; index <= c.mains + c.busses; ++index) {
      const int32_t x = ExpectedColumnX(c.visible + (index - c.mains), true);
      EXPECT_EQ(StripColumnX(view, index), x) << index;
      EXPECT_EQ(HitTestMixerStrip(view, int16_t(x)), index) << index;
      EXPECT_EQ(HitTestMixerStrip(view, int16_t(x + kMixerStripWidth - 1)), index) << index;
    }
    // The last main column shown is a main strip's, not an empty one.
    const int16_t lastMain = int16_t(ExpectedColumnX(c.visible - 1, false) + 1);
    const int32_t hit = HitTestMixerStrip(view, lastMain);
    EXPECT_TRUE(hit < c.mains) << hit;
    // A window exactly wide enough for every main strip shows them all.
    const int32_t beside = kMixerLabelColumnWidth + kMixerAuxGap + (c.busses + 1) * kMixerStripWidth;
    EXPECT_EQ(MixerVisibleStrips(int16_t(beside + c.mains * kMixerStripWidth)), c.mains);
    EXPECT_EQ(MixerVisibleStrips(int16_t(beside + c.mains * kMixerStripWidth - 1)), std::max(1, c.mains - 1));
    const int32_t narrowest = kMixerLabelColumnWidth + kMixerAuxGap +
                              std::max(c.busses + 2, 5) * kMixerStripWidth;
    EXPECT_LE(gWindows.MixerMinWidth(), narrowest + kMixerStripWidth);
    EXPECT_GE(gWindows.MixerMinWidth(), narrowest);
  }
  // A name keeps its row whatever its column, one strip wide and two lines
  // high.
  const MixerCounts counts(4, 1);
  const MixerView view{0, 4};
  for (int32_t index = 0; index <= 5; ++index) {
    const Rect name = SetMixerCellRect(view, index, kMixerCellName);
    EXPECT_EQ(name.top, SetMixerCellRect(view, 0, kMixerCellName).top) << index;
    EXPECT_LE(name.right - name.left, kMixerStripWidth) << index;
    EXPECT_EQ(name.bottom - name.top, 2 * kMixerCellHeight) << index;
    EXPECT_LE(name.bottom, MixerContentHeight()) << index;
  }
}

// Every cell of a strip, its number and both name rows included, lies
// within the style's strip height of 259 pixels, in either style.
TEST(MixerLayout, EveryCellLiesWithinTheStylesStripHeight) {
  constexpr int32_t kStripHeight = 259;
  const MixerCounts counts(4, 1);
  const MixerView view{0, 4};
  for (const uint8_t flags : {uint8_t(0), kDrawFlagAltLayout}) {
    const MixerDrawFlags style(flags);
    for (int32_t index = 0; index <= 5; ++index)
      for (int32_t cell = kMixerCellPort; cell <= kMixerCellNumber; ++cell) {
        const Rect r = SetMixerCellRect(view, index, MixerCell(cell));
        if (TbRectIsEmpty(&r)) continue;
        EXPECT_GE(r.top, kMixerStripTop) << index << " cell " << cell;
        EXPECT_LE(r.bottom, kMixerStripTop + kStripHeight) << index << " cell " << cell;
      }
    EXPECT_LE(MixerContentHeight(), kMixerStripTop + kStripHeight);
  }
}

// The texts drawn by a paint of the window, each with where it went.
std::vector<DrawTextRecord> MixerTextsDrawn(WindowRecord& record) {
  DrawTextJournalClear();
  TbPortCurrentSet(record.port);
  DrawMixerWindow();
  return DrawTextJournalRead();
}

const DrawTextRecord* FindDrawn(const std::vector<DrawTextRecord>& drawn, const std::string& text) {
  for (const DrawTextRecord& r : drawn)
    if (r.text == text) return &r;
  return nullptr;
}

// Every strip but the master carries its number under its clip light:
// three digits for a main output, "A" and two for a bus.
TEST_F(MixerWindow, EveryStripShowsItsNumberUnderItsClipLight) {
  const std::vector<DrawTextRecord> drawn = MixerTextsDrawn(record_);
  const char* const numbers[] = {"001", "002", "003", "A01", "A02"};
  for (int32_t index = 0; index < kMixerMaster; ++index) {
    SCOPED_TRACE(numbers[index]);
    const DrawTextRecord* r = FindDrawn(drawn, numbers[index]);
    ASSERT_NE(r, nullptr);
    const Rect cell = SetMixerCellRect(view_, index, kMixerCellNumber);
    const int32_t middle = (r->rect.left + r->rect.right) / 2;
    EXPECT_GE(middle, cell.left);
    EXPECT_LT(middle, cell.right);
    const Rect clip = SetMixerCellRect(view_, index, kMixerCellClipLight);
    EXPECT_GE(cell.top, clip.bottom);
    EXPECT_LE(cell.bottom, SetMixerCellRect(view_, index, kMixerCellName).top);
  }
  EXPECT_EQ(FindDrawn(drawn, "A03"), nullptr) << "the master has no number";
  EXPECT_EQ(FindDrawn(drawn, "006"), nullptr);
}

// The flat style: pans read from the centre ("C", "-44", "+63") and are
// drawn as bars filled from the centre towards their side, mute and solo
// are tabs in the tracks' toggle colours, the label column has its own
// ground and calls the bank line "Bank", and a long name takes two lines.
TEST_F(MixerWindow, TheFlatStyleDrawsPansFromTheCentreAndLightsAsTabs) {
  InstallDistinctSchemeColours();
  const MixerDrawFlags flat(kDrawFlagAltLayout);
  GetOutputRecord(0)->pan = 20;
  GetOutputRecord(1)->pan = 64;
  GetOutputRecord(2)->pan = 127;
  GetOutputRecord(1)->options |= kOutputMuted;
  GetOutputRecord(2)->options |= kOutputSoloed;
  const char* const name = "Grand Piano";
  GetOutputRecord(0)->name[0] = uint8_t(std::strlen(name));
  std::memcpy(GetOutputRecord(0)->name + 1, name, std::strlen(name));
  const MixerView view = CurrentMixerView();
  const std::vector<DrawTextRecord> drawn = MixerTextsDrawn(record_);
  for (const char* text : {"-44", "C", "+63", "Bank", "Grand", "Piano"})
    EXPECT_NE(FindDrawn(drawn, text), nullptr) << text;
  EXPECT_EQ(FindDrawn(drawn, "B/C"), nullptr);
  EXPECT_EQ(FindDrawn(drawn, "Grand Piano"), nullptr);
  // The name's second line lies under its first.
  if (FindDrawn(drawn, "Grand") != nullptr && FindDrawn(drawn, "Piano") != nullptr)
    EXPECT_GE(FindDrawn(drawn, "Piano")->rect.top, FindDrawn(drawn, "Grand")->rect.bottom - 1);

  DrawSurface* surface = WinGetSurface(record_.window);
  const auto pixel = [&](int32_t x, int32_t y) { return DrawSurfacePixel(surface, x, y); };
  const auto inside = [&](int32_t index, MixerCell cell) {
    const Rect r = SetMixerCellRect(view, index, cell);
    return pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  EXPECT_EQ(inside(0, kMixerCellMute), SchemeEntryPixel(71));
  EXPECT_EQ(inside(1, kMixerCellMute), SchemeEntryPixel(55));
  EXPECT_EQ(inside(2, kMixerCellSolo), SchemeEntryPixel(56));
  EXPECT_EQ(inside(1, kMixerCellSolo), SchemeEntryPixel(71));
  // The bar's fill between its centre and the value, not beyond the
  // centre; a centred pan has none.
  const auto barPixel = [&](int32_t index, int32_t pan) {
    const Rect r = SetMixerCellRect(view, index, kMixerCellPanKnob);
    const int32_t inner = r.right - r.left - 2;
    return pixel(r.left + 1 + int32_t(std::lround(pan * double(inner) / 127)), (r.top + r.bottom) / 2);
  };
  EXPECT_EQ(barPixel(0, 42), SchemeEntryPixel(106));
  EXPECT_NE(barPixel(0, 90), SchemeEntryPixel(106));
  EXPECT_EQ(barPixel(2, 100), SchemeEntryPixel(106));
  EXPECT_NE(barPixel(2, 30), SchemeEntryPixel(106));
  EXPECT_NE(barPixel(1, 30), SchemeEntryPixel(106));
  EXPECT_NE(barPixel(1, 100), SchemeEntryPixel(106));
  EXPECT_EQ(barPixel(0, 20), SchemeEntryPixel(107)) << "the mark at the value";
  // The label column's ground.
  const Rect port = SetMixerCellRect(view, view.scroll, kMixerCellPanKnob);
  EXPECT_EQ(pixel(kMixerLabelColumnWidth / 2, (port.top + port.bottom) / 2), SchemeEntryPixel(98));
  // The classic style draws none of it.
  gDrawFlags = 0;
  const std::vector<DrawTextRecord> classic = MixerTextsDrawn(record_);
  EXPECT_NE(FindDrawn(classic, "20"), nullptr);
  EXPECT_NE(FindDrawn(classic, "Grand Piano"), nullptr);
  EXPECT_NE(inside(1, kMixerCellMute), SchemeEntryPixel(55));
  if (const char* keep = std::getenv("KESTEL_PICTURES_DIR")) {
    gDrawFlags = kDrawFlagAltLayout;
    DrawMixerWindow();
    EXPECT_TRUE(WinWritePng(record_.window, (std::string(keep) + "/mixer-flat.png").c_str()));
  }
  RemoveDistinctSchemeColours();
}

// The flat style's pan drags: its bar follows the larger of the mouse's
// moves, four times faster than the classic knob (ten times slower with
// shift); its value cell drags the value as shown, from -64 to 63, stored
// from 0 to 127.
TEST_F(MixerWindow, TheFlatStylesPanFollowsTheLargerMoveAndItsValueFromTheCentre) {
  const struct {
    const char* what;
    bool flat;
    MixerCell cell;
    int32_t dx, dy;
    uint16_t modifiers;
    int32_t pan;  // from 64
  } cases[] = {
      {"classic knob up 10", false, kMixerCellPanKnob, 0, -10, 0, 64 + int32_t(std::lround(128 * 10 / 200.0))},
      {"classic knob right 30 is no move", false, kMixerCellPanKnob, 30, 0, 0, 64},
      {"flat bar up 10", true, kMixerCellPanKnob, 0, -10, 0, 64 + int32_t(std::lround(128 * 10 / 50.0))},
      {"flat bar right 10", true, kMixerCellPanKnob, 10, 2, 0, 64 + int32_t(std::lround(128 * 10 / 50.0))},
      {"flat bar left 12", true, kMixerCellPanKnob, -12, 0, 0, 64 - int32_t(std::lround(128 * 12 / 50.0))},
      {"flat bar right 10 with shift", true, kMixerCellPanKnob, 10, 0, kModifierShift,
       64 + int32_t(std::lround(128 * 10 / 500.0))},
      {"flat bar far right", true, kMixerCellPanKnob, 60, 0, 0, 127},
      {"flat value to its top", true, kMixerCellPanValue, 0, -40, 0, 127},
      {"flat value to its bottom", true, kMixerCellPanValue, 0, 40, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MixerDrawFlags style(c.flat ? kDrawFlagAltLayout : 0);
    // Each case on another strip than the case before: no double click.
    const int32_t strip = int32_t(&c - cases) % kMixerMains;
    OutputChannel* channel = GetOutputRecord(strip);
    channel->pan = 64;
    const MixerView view = CurrentMixerView();
    const Point at = Centre(SetMixerCellRect(view, strip, c.cell));
    std::vector<POINT> path(4, POINT{at.h, at.v});
    // A value cell steps by one or two a move: enough moves for its range.
    const size_t moves = c.cell == kMixerCellPanValue ? 200 : 8;
    path.insert(path.end(), moves, POINT{at.h + c.dx, at.v + c.dy});
    ScriptPressAndDrag(record_.window, POINT{at.h, at.v}, path, c.modifiers, kMixerDragStepMs);
    ClickMixerWindow();
    EXPECT_EQ(int32_t(channel->pan), c.pan);
  }
}

// With the rotary option a pan knob follows the mouse's angle around it:
// 0 at the lower-left stop, 64 at the top, 127 at the lower-right stop,
// the gap below the knob reading as 0.
TEST_F(MixerWindow, WithRotaryKnobsThePanFollowsTheMousesAngle) {
  const bool saved = gUseRotaryPanKnobs;
  gUseRotaryPanKnobs = true;
  constexpr int16_t kReach = 30;
  const struct {
    const char* where;
    int16_t dh, dv;
    double degrees;  // from the lower-left stop
  } cases[] = {
      {"top", 0, -kReach, 135.0},      {"right", kReach, 0, 225.0},      {"left", -kReach, 0, 45.0},
      {"lower right", kReach, kReach, 270.0}, {"below", 0, kReach, 0.0}, {"lower left", -kReach, kReach, 0.0},
      {"upper right", kReach, -kReach, 180.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // Each case on another strip than the case before: no double click.
    const int32_t strip = int32_t(&c - cases) % kMixerMains;
    GetOutputRecord(strip)->pan = 30;
    const Point at = Cell(strip, kMixerCellPanKnob);
    const std::vector<POINT> path = {POINT{at.h, at.v}, POINT{at.h + c.dh / 2, at.v + c.dv / 2},
                                     POINT{at.h + c.dh, at.v + c.dv}, POINT{at.h + c.dh, at.v + c.dv}};
    ScriptPressAndDrag(record_.window, POINT{at.h, at.v}, path, 0, kMixerDragStepMs);
    ClickMixerWindow();
    EXPECT_EQ(int32_t(GetOutputRecord(strip)->pan), int32_t(std::lround(c.degrees * 127.0 / 270.0)));
  }
  gUseRotaryPanKnobs = saved;
}

// A strip on an audio driver meters its left and right sides, each half
// the meter wide; a MIDI strip's one meter shows its (left) level alone.
TEST_F(MixerWindow, AnAudioStripMetersBothSidesAndAMidiStripOne) {
  const AudioDriverForTest driver;
  const auto loud = int16_t(gFaderLawTable[120]);
  struct Strip {
    bool audio;
    int16_t left, right;
  };
  const Strip strips[] = {{true, loud, 0}, {false, 0, loud}, {true, 0, loud}};
  for (int32_t index = 0; index < kMixerMains; ++index) {
    OutputChannel* channel = GetOutputRecord(index);
    channel->slotType[0] = strips[index].audio ? AudioDriverForTest::kType : uint8_t(kDeviceTypeMidiPort);
    channel->leftLevel = strips[index].left;
    channel->rightLevel = strips[index].right;
  }
  MixerTextsDrawn(record_);
  DrawSurface* surface = WinGetSurface(record_.window);
  // A pixel near the bottom of the left and of the right half of a meter.
  const auto side = [&](int32_t index, bool right) {
    const Rect meter = SetMixerCellRect(view_, index, kMixerCellMeter);
    const int32_t middle = (meter.left + meter.right) / 2;
    return DrawSurfacePixel(surface, right ? meter.right - 1 : middle - 1, meter.bottom - 2);
  };
  const uint32_t unlit = side(1, false);
  EXPECT_EQ(side(1, true), unlit) << "a MIDI strip shows no right side";
  EXPECT_NE(side(0, false), unlit);
  EXPECT_EQ(side(0, true), unlit);
  EXPECT_EQ(side(2, false), unlit);
  EXPECT_NE(side(2, true), unlit);
}
