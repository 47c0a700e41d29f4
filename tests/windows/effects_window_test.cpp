// The Effects window over real plug-in racks: its geometry (row heights,
// knob columns, what a point hits), the rack drawn, and presses as a user
// makes them on a window of the headless window layer: bypass, power, the
// wet/dry lock, faders and knobs dragged, values typed, pages, and a row
// dragged to another place. Each edit is heard: a signal rendered through
// the rack after the presses equals the same signal rendered through a
// twin rack edited by the calls the script steps make; bypass and
// reordering are each one undo step.
#include "windows/effects_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "core/program_folders.h"
#include "platform/files.h"
#include "docs/automation_list.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/outputs_table_records.h"
#include "model/device_types.h"
#include "model/program_name_lists.h"
#include "model/track_outputs_audio.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/draw/surface.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/preset_files.h"
#include "plugins/preset_lists.h"
#include "plugins/plugin_removal.h"
#include "plugins/synth_ports.h"
#include "plugins/wiring.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/save_chooser.h"
#include "tests/support/test_env.h"
#include "tests/test_plugins/tp_interface.h"
#include "tests/windows/audio_driver_for_test.h"
#include "tests/windows/name_editor_input.h"
#include "tests/windows/scripted_press.h"
#include "tests/windows/song_window_fixture.h"
#include "ui/colour_hooks.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/window_placement.h"
#include "ui/file_choosers.h"
#include "windows/effects_context_menu.h"
#include "ui/colour_schemes.h"
#include "windows/effects_layout.h"
#include "windows/effects_pins.h"
#include "windows/mixer_context_menu.h"
#include "windows/mixer_menu.h"
#include "windows/effects_midi_filter.h"
#include "windows/effects_plugin_info.h"
#include "windows/effects_presets.h"
#include "windows/mixer_values.h"
#include "windows/destination_popup.h"
#include "windows/output_dialogs.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/output_edits.h"
#include "model/fader_law.h"
#include "windows/main_windows.h"
#include "editors/editor_panes.h"
#include "model/lane_kinds.h"
#include "ui/editor_slot_state.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 256, kBlocks = 8;
constexpr uint32_t kDragStepMs = 20;
constexpr int16_t kEffectsWindowHeight = 600;
// Debian's plug-ins the racks are made of.
const char* const kDebianPlugins[] = {"/usr/lib/vst/ZamComp-vst.so", "/usr/lib/vst/ZamEQ2-vst.so",
                                      "/usr/lib/vst/ZamAutoSat-vst.so"};

// Racks of bare instances for the geometry: parameter counts only.
class BareRack {
 public:
  explicit BareRack(const std::vector<int32_t>& parameterCounts) {
    for (int32_t count : parameterCounts) {
      instances_.push_back(std::make_unique<PluginInstance>());
      instances_.back()->parameters = count;
      if (instances_.size() > 1) instances_[instances_.size() - 2]->next = instances_.back().get();
    }
  }
  ~BareRack() {
    for (auto& p : instances_) p->next = nullptr;
  }
  PluginInstance* head() const { return instances_.empty() ? nullptr : instances_.front().get(); }

 private:
  std::vector<std::unique_ptr<PluginInstance>> instances_;
};

// The window's look for one test, put back after it.
class LookFor {
 public:
  explicit LookFor(bool retro) : saved_(RetroEfxEditor) { RetroEfxEditor = retro; }
  ~LookFor() { RetroEfxEditor = saved_; }
  LookFor(const LookFor&) = delete;
  LookFor& operator=(const LookFor&) = delete;

 private:
  bool saved_;
};

// The measures of the window worked out from its rules, for a column
// width of 35: the rack starts right of three columns and a margin, the
// window is three columns and 567 pixels wide.
constexpr int32_t kColumn = 35, kRackLeft = 3 * kColumn + 15, kWindowWidth = 3 * kColumn + 567;
struct LookMeasures {
  const char* look;
  bool retro;
  int32_t bare;     // a row without knobs
  int32_t rowsTop;  // the first row's top
  int32_t columns;  // knobs on a line
  int32_t bottom;   // room under the place a plug-in is added
};
const LookMeasures kLooks[] = {{"retro", true, 64, 33, (kWindowWidth - kRackLeft - 20) / 55, 15},
                               {"rack", false, 82, 33 + 22, 8, 37}};

// A row of that many knobs: bare, or 86 with up to twelve and a bare
// height more for every further twelve.
int32_t RowHeightIn(const LookMeasures& look, int32_t parameters) {
  if (parameters == 0) return look.bare;
  const int32_t lines = (parameters + 11) / 12;
  return lines * (look.bare) - look.bare + 86;
}

int32_t ExpectedRowHeight(int32_t parameters) {
  if (parameters == 0) return kEfxBareRowHeight;
  const int32_t lines = (parameters + 11) / 12;
  return lines * kEfxBareRowHeight - kEfxBareRowHeight + kEfxFirstGridRowHeight;
}

TEST(EffectsLayout, RowHeightsColumnsAndWindowSize) {
  const std::vector<int32_t> counts = {0, 1, 12, 13, 24, 25, 100};
  BareRack rack(counts);
  int32_t top = kEfxRowsTop;
  for (size_t n = 0; n < counts.size(); ++n) {
    SCOPED_TRACE(counts[n]);
    EXPECT_EQ(RackRowHeight(rack.head(), int32_t(n)), ExpectedRowHeight(counts[n]));
    EXPECT_EQ(RackRowTop(rack.head(), int32_t(n)), top);
    top += ExpectedRowHeight(counts[n]);
  }
  // Thirteen knobs take two lines: 2 * 64 - 64 + 86.
  EXPECT_EQ(RackRowHeight(rack.head(), 3), 150);
  // Past the end a row is bare.
  EXPECT_EQ(RackRowHeight(rack.head(), int32_t(counts.size())), kEfxBareRowHeight);
  int16_t width = 0, height = 0;
  EfxWindowSizeForRack(rack.head(), &width, &height);
  EXPECT_EQ(width, 3 * kEfxColumnWidth + 567);
  EXPECT_EQ(height, top + kEfxBareRowHeight + kEfxBottomMargin);

  const struct {
    int16_t width;
    int32_t columns;
  } widths[] = {{kEfxWindowWidth, (kEfxWindowWidth - kEfxRackLeft - 20) / 55}, {2000, 12}, {100, 1}};
  for (const auto& w : widths) EXPECT_EQ(ParameterColumnsPerRow(w.width), w.columns) << w.width;
}

TEST(EffectsLayout, EveryDrawnPartIsWhatAPressHits) {
  BareRack rack({60, 0});
  PluginInstance* first = rack.head();
  first->firstShownParameter = 9;
  const int32_t columns = ParameterColumnsPerRow(kEfxWindowWidth);
  const int16_t top0 = RackRowTop(rack.head(), 0), top1 = RackRowTop(rack.head(), 1);
  const auto centre = [](const Rect& r) { return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)}; };
  const Rect cell = RackParameterCell(top0, columns, 4);
  const struct {
    const char* name;
    Point point;
    EfxPart part;
    int32_t row;
    int32_t index;
  } cases[] = {
      {"header", {2, 300}, EfxPart::kHeader, -1, -1},
      {"power", centre(EfxPowerRect()), EfxPart::kPower, -1, -1},
      {"lock", centre(EfxLockRect()), EfxPart::kLock, -1, -1},
      {"wet fader", centre(EfxFaderRect(kEfxFaderWet)), EfxPart::kFader, -1, kEfxFaderWet},
      {"send fader", centre(EfxFaderRect(kEfxFaderSend)), EfxPart::kFader, -1, kEfxFaderSend},
      {"bypass of row 1", centre(RackBypassRect(top1)), EfxPart::kBypass, 1, -1},
      {"name", centre(RackNameRect(top0)), EfxPart::kName, 0, -1},
      {"preset", centre(RackPresetRect(top0)), EfxPart::kPreset, 0, -1},
      {"editor", centre(RackEditorRect(top1)), EfxPart::kEditor, 1, -1},
      {"knob 4 of the page from 9", centre(RackParameterKnob(cell)), EfxPart::kParameter, 0, 13},
      {"its value", centre(RackParameterValueBand(cell)), EfxPart::kParameterValue, 0, 13},
      {"previous page", centre(RackPreviousPageRect(top0)), EfxPart::kPreviousPage, 0, -1},
      {"next page", centre(RackNextPageRect(top0, columns)), EfxPart::kNextPage, 0, -1},
      {"below the rows", {int16_t(top1 + kEfxBareRowHeight + 5), 300}, EfxPart::kBelowRows, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EfxHit hit = HitEffectsWindow(rack.head(), c.point, kEfxWindowWidth);
    EXPECT_EQ(int(hit.part), int(c.part));
    EXPECT_EQ(hit.row, c.row);
    EXPECT_EQ(hit.index, c.index);
  }
  // The first page shows no previous-page button; the last no next-page.
  first->firstShownParameter = 0;
  EXPECT_NE(int(HitEffectsWindow(rack.head(), centre(RackPreviousPageRect(top0)), kEfxWindowWidth).part),
            int(EfxPart::kPreviousPage));
  first->firstShownParameter = 59;
  EXPECT_NE(int(HitEffectsWindow(rack.head(), centre(RackNextPageRect(top0, columns)), kEfxWindowWidth).part),
            int(EfxPart::kNextPage));
}

TEST(EffectsLayout, PagesStepByTheColumnsLessOneWithinTheParameters) {
  BareRack rack({30});
  PluginInstance* p = rack.head();
  const struct {
    int32_t from;
    bool forward;
    int32_t columns;
    int32_t to;
  } cases[] = {{0, true, 9, 8}, {8, true, 9, 16}, {24, true, 9, 29}, {16, false, 9, 8}, {4, false, 9, 0},
               {0, true, 1, 1},  {5, false, 1, 4}};
  for (const auto& c : cases) {
    p->firstShownParameter = c.from;
    StepRackPage(p, c.forward, c.columns);
    EXPECT_EQ(p->firstShownParameter, c.to) << c.from << (c.forward ? " forward" : " back") << " by " << c.columns;
  }
}

// Each look's rows, columns and window height from the rows' rules (a
// rack of 13 knobs in the retro look: 2 * 64 - 64 + 86 = 150).
TEST(EffectsLayout, EachLookMeasuresItsRowsColumnsAndWindow) {
  const std::vector<int32_t> counts = {0, 5, 12, 13, 25, 40};
  for (const LookMeasures& l : kLooks) {
    SCOPED_TRACE(l.look);
    const LookFor look(l.retro);
    BareRack rack(counts);
    int32_t top = l.rowsTop;
    for (size_t n = 0; n < counts.size(); ++n) {
      SCOPED_TRACE(counts[n]);
      EXPECT_EQ(RackRowTop(rack.head(), int32_t(n)), top);
      EXPECT_EQ(RackRowHeight(rack.head(), int32_t(n)), RowHeightIn(l, counts[n]));
      top += RowHeightIn(l, counts[n]);
    }
    EXPECT_EQ(RackRowHeight(rack.head(), int32_t(counts.size())), l.bare) << "the place past the last row";
    EXPECT_EQ(ParameterColumnsPerRow(int16_t(kWindowWidth)), l.columns);
    int16_t width = 0, height = 0;
    EfxWindowSizeForRack(rack.head(), &width, &height);
    EXPECT_EQ(width, kWindowWidth);
    EXPECT_EQ(height, top + l.bare + l.bottom);
  }
  const LookFor retro(true);
  BareRack thirteen({13});
  EXPECT_EQ(RackRowHeight(thirteen.head(), 0), 150);
}

// What a press meets in each look: knobs and page buttons in the retro
// look only, the clear button in the rack look only; the parts of a row
// lie apart in both.
TEST(EffectsLayout, EachLookPressesWhatItDraws) {
  for (const LookMeasures& l : kLooks) {
    SCOPED_TRACE(l.look);
    const LookFor look(l.retro);
    BareRack rack({60});
    rack.head()->firstShownParameter = 9;
    const int16_t top = RackRowTop(rack.head(), 0), width = int16_t(kWindowWidth);
    const auto partAt = [&](const Rect& r) {
      const Point centre{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
      return HitEffectsWindow(rack.head(), centre, width).part;
    };
    EXPECT_EQ(partAt(RackBypassRect(top)), EfxPart::kBypass);
    EXPECT_EQ(partAt(RackNameRect(top)), EfxPart::kName);
    EXPECT_EQ(partAt(RackPresetRect(top)), EfxPart::kPreset);
    EXPECT_EQ(partAt(RackEditorRect(top)), EfxPart::kEditor);
    const int32_t columns = ParameterColumnsPerRow(width);
    const EfxPart knob = partAt(RackParameterKnob(RackParameterCell(top, columns, 0)));
    const EfxPart next = partAt(RackNextPageRect(top, columns));
    const EfxPart previous = partAt(RackPreviousPageRect(top));
    const EfxPart clear = partAt(RackClearRect(top));
    if (l.retro) {
      EXPECT_EQ(knob, EfxPart::kParameter);
      EXPECT_EQ(next, EfxPart::kNextPage);
      EXPECT_EQ(previous, EfxPart::kPreviousPage);
      EXPECT_NE(clear, EfxPart::kClear);
    } else {
      for (const EfxPart part : {knob, next, previous})
        EXPECT_TRUE(part != EfxPart::kParameter && part != EfxPart::kNextPage && part != EfxPart::kPreviousPage);
      EXPECT_EQ(clear, EfxPart::kClear);
      EXPECT_LE(RackUnitRect(rack.head(), 0).right, width);
    }
  }
}

// The routing row's cells: 50 pixels each in the classic style; in the
// flat style they share the window's width less 200 pixels, stay inside
// the window, and a press on each lands on its own cell and selector.
TEST(EffectsLayout, TheFlatStylesRoutingCellsShareTheRowsWidth) {
  const uint8_t savedFlags = gDrawFlags;
  const struct {
    uint8_t flags;
    int32_t pins;
    int16_t width;  // each cell's
  } cases[] = {{0, 3, kEfxRoutingCellWidth},
               {kDrawFlagAltLayout, 1, int16_t(kEfxWindowWidth - 200)},
               {kDrawFlagAltLayout, 3, int16_t((kEfxWindowWidth - 200) / 3)},
               {kDrawFlagAltLayout, 8, int16_t((kEfxWindowWidth - 200) / 8)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << ", " << c.pins << " pins");
    gDrawFlags = c.flags;
    const int16_t width = EfxRoutingCellWidth(c.pins, kEfxWindowWidth);
    EXPECT_EQ(width, c.width);
    ASSERT_EQ(EfxRoutingCellsShown(c.pins, kEfxWindowWidth), c.pins);
    for (int32_t pin = 0; pin < c.pins; ++pin) {
      const Rect cell = EfxRoutingCellRect(pin, width), selector = EfxRoutingSelectorRect(pin, width);
      EXPECT_LE(cell.right, kEfxWindowWidth) << pin;
      const auto middle = [](int32_t a, int32_t b) { return int16_t((a + b) / 2); };
      const Point onName{middle(cell.top, cell.bottom), middle(cell.left, selector.left)};
      const EfxHit onCell = HitEfxRoutingRow(onName, c.pins, kEfxWindowWidth);
      EXPECT_EQ(int(onCell.part), int(EfxPart::kRoutingCell)) << pin;
      EXPECT_EQ(onCell.index, pin);
      const Point onEnd{middle(selector.top, selector.bottom), middle(selector.left, selector.right)};
      const EfxHit onSelector = HitEfxRoutingRow(onEnd, c.pins, kEfxWindowWidth);
      EXPECT_EQ(int(onSelector.part), int(EfxPart::kRoutingSelector)) << pin;
      EXPECT_EQ(onSelector.index, pin);
    }
  }
  gDrawFlags = savedFlags;
}

class EffectsWindow : public SongWindowFixture {
 protected:
  static void SetUpTestSuite() { OpenResources("effects_program"); }
  static void TearDownTestSuite() { CloseResources(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpSong(3));
    savedRate_ = gAudioEngine.AudioDeviceSampleRate;
    gAudioEngine.AudioDeviceSampleRate = [] { return kRate; };
    WireSynthPorts();
    WirePluginHost();
    record_.window = CreateWindowEx(0, "Static", "Effects", WS_POPUP | WS_VISIBLE, 40, 30, kEfxWindowWidth, kEffectsWindowHeight, 0,
                                    0, 0, nullptr);
    record_.port = TbPortCreateForWindow(record_.window, nullptr, 0);
    record_.kind = kKindEffects;
    KeepRecordIn(&gEfxWindow);
    gain_ = List(TestBinaryDir() + "/tp_gain.so");
    gEfxPower = 1;
    SelectTrackNumber(0);
    gEfxTarget = {kEfxTargetTrack, 0};
  }

  void TearDown() override {
    DropUndoStore();
    for (int32_t track = 0; track < 3; ++track) {
      Handle data = GetTrackByIndex(track)->audioData;
      if (data != 0) RemoveAllPluginsOfChannel(data, nullptr);
    }
    for (int32_t row = 0; gOutputsHandle != 0 && row < OutputRecordCount(); ++row) {
      Handle data = GetOutputRecord(row)->audioData;
      if (data == 0) continue;
      RemoveAllPluginsOfChannel(data, nullptr);
      ReleaseAudioData(&data);
      GetOutputRecord(row)->audioData = 0;
    }
    gAudioEngine.AudioDeviceSampleRate = savedRate_;
    CloseWindows();
    ReadSynthPorts(0, kSynthPortRecordVersion);
    DisposePluginList(gPluginCount);
    gEfxTarget = {kEfxTargetUnset, 0};
  }

  static int32_t List(const std::string& path) { return AddPluginEntry(path); }

  static Handle TrackData(int32_t track) {
    SelectTrackNumber(track);
    int32_t index = 0, assignment = 0;
    return GetTargetChainForInsert(kInsertTargetTrack, -1, false, &index, &assignment);
  }

  // The plug-ins of the list put into a track's rack in that order, the
  // rack made ready to play blocks of kBlock frames.
  static Handle MakeRack(int32_t track, const std::vector<int32_t>& plugins) {
    const Handle data = TrackData(track);
    for (int32_t listIndex : plugins)
      EXPECT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, data, listIndex, -1, kNotUndoable), noErr);
    SetChainSampleRateAndBlockSize(ChannelRackHead(data), kRate, kBlock);
    SelectTrackNumber(0);
    return data;
  }

  // A stereo signal of two sines through the rack, both output channels
  // one after the other; the rack's Send, Dry and Wet are the engine's and
  // are read back apart.
  static std::vector<float> Render(Handle data) {
    PluginInstance* head = ChannelRackHead(data);
    const ChainChannels channels = ReadChainChannels(head);
    std::vector<std::vector<float>> in(size_t(std::max(channels.inputs, 2)), std::vector<float>(kBlock));
    std::vector<std::vector<float>> out(size_t(std::max(channels.outputs, 2)), std::vector<float>(kBlock));
    std::vector<float*> inputs, outputs;
    for (auto& b : in) inputs.push_back(b.data());
    for (auto& b : out) outputs.push_back(b.data());
    std::vector<float> rendered;
    for (int32_t block = 0; block < kBlocks; ++block) {
      for (int32_t f = 0; f < kBlock; ++f) {
        const double t = double(block * kBlock + f) / kRate;
        in[0][size_t(f)] = float(0.5 * std::sin(2.0 * M_PI * 220.0 * t));
        in[1][size_t(f)] = float(0.25 * std::sin(2.0 * M_PI * 330.0 * t));
      }
      uint8_t produced = 0;
      ProcessPluginChain(head, inputs.data(), outputs.data(), kBlock, 2, nullptr, &produced);
      for (int32_t c = 0; c < 2; ++c) rendered.insert(rendered.end(), out[size_t(c)].begin(), out[size_t(c)].end());
    }
    return rendered;
  }

  // A press and release at a client point.
  void Click(int16_t x, int16_t y, uint16_t modifiers = 0) {
    PlacePress(x, y, modifiers, TimeMilliseconds());
    ClickEffectsWindow(1);
  }
  static Point Centre(const Rect& r) { return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)}; }
  void Click(Point p, uint16_t modifiers = 0) { Click(p.h, p.v, modifiers); }

  // A press at a client point, moved through the points and released at
  // the last, on the virtual clock; then taken by the window.
  void Drag(Point from, const std::vector<Point>& through, uint16_t modifiers = 0) {
    std::vector<POINT> points;
    for (const Point& p : through) points.push_back(POINT{p.h, p.v});
    ScriptPressAndDrag(record_.window, POINT{from.h, from.v}, points, modifiers, kDragStepMs);
    ClickEffectsWindow(1);
  }

  std::vector<std::string> Drawn() { return DrawnBy(DrawEffectsWindow); }

  static bool Holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  static PluginInstance* Rack(int32_t track) { return ChannelRackHead(GetTrackByIndex(track)->audioData); }

  static std::vector<int32_t> RackIds(Handle data) {
    std::vector<int32_t> ids;
    for (PluginInstance* p = ChannelRackHead(data); p != nullptr; p = p->next)
      ids.push_back(p->effect != nullptr ? p->effect->uniqueID : 0);
    return ids;
  }

  float (*savedRate_)() = nullptr;
  int32_t gain_ = -1;
};

TEST_F(EffectsWindow, AnEmptyTrackAsksForAPlugInAndARackShowsItsRows) {
  std::vector<std::string> texts = Drawn();
  EXPECT_TRUE(Holds(texts, "Select audio track then drag plug-in here."));
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("1: ", 0) == 0; }));
  MakeRack(0, {gain_, gain_});
  texts = Drawn();
  for (const char* label : {"Send", "Dry", "Wet", "Power", "Bypass"}) EXPECT_TRUE(Holds(texts, label)) << label;
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Edit"), 2) << "one row per plug-in";
  EXPECT_FALSE(Holds(texts, "Select audio track then drag plug-in here."));
  // An aux bus without a rack is only empty.
  SetEfxTargetBus(0);
  EXPECT_EQ(gEfxTarget.kind, kEfxTargetAux);
  SetEfxTargetBus(-3);
  EXPECT_EQ(gEfxTarget.kind, kEfxTargetTrack);
}

// After the program's font changed, the effects window takes the size its
// rack asks for again.
TEST_F(EffectsWindow, AFontChangeFitsTheWindowToItsRack) {
  MakeRack(0, {gain_, gain_, gain_});
  int16_t width = 0, height = 0;
  EfxWindowSizeForRack(ChannelRackHead(GetEfxTargetAudioData()), &width, &height);
  SetWindowClientSize(record_.window, 200, 90);
  gSchemeLayout.FitWindowsToFont();
  RECT client{};
  GetClientRect(record_.window, &client);
  EXPECT_EQ(client.right - client.left, width);
  EXPECT_EQ(client.bottom - client.top, height);
}

// Each part of the window names what a press there does, and a knob its
// parameter; the tag's area is the part's own, so it changes as the
// pointer moves to the next part.
TEST_F(EffectsWindow, EachPartShowsItsHelpTag) {
  MakeRack(0, {gain_});
  PluginInstance* head = Rack(0);
  const int16_t top = RackRowTop(head, 0);
  const int32_t columns = ParameterColumnsPerRow(kEfxWindowWidth);
  const Rect knob = RackParameterCell(top, columns, 0);
  const Rect cell = EfxRoutingCellRect(0, EfxRoutingCellWidth(std::max<int32_t>(head->pinCount, 1), kEfxWindowWidth));
  const struct {
    const char* tag;
    Rect part;
    Point at;
  } cases[] = {
      {"Power On", EfxPowerRect(), Centre(EfxPowerRect())},
      {"Lock or unlock wet and dry faders", EfxLockRect(), Centre(EfxLockRect())},
      {"Send Fader", EfxFaderRect(kEfxFaderSend), Centre(EfxFaderRect(kEfxFaderSend))},
      {"Dry Fader", EfxFaderRect(kEfxFaderDry), Centre(EfxFaderRect(kEfxFaderDry))},
      {"Wet Fader", EfxFaderRect(kEfxFaderWet), Centre(EfxFaderRect(kEfxFaderWet))},
      {"Toggle the bypass of this plugin", RackBypassRect(top), Centre(RackBypassRect(top))},
      {"Select or save a plug-in preset", RackPresetRect(top), Centre(RackPresetRect(top))},
      {"Click to drag plug-in order, right-click for more options", RackNameRect(top), Centre(RackNameRect(top))},
      {"Specify output routing", cell, Point{int16_t(cell.top + 2), int16_t(cell.left + 3)}},
      {"Gain", knob, Centre(RackParameterKnob(knob))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Str255 title{};
    Rect area{};
    ASSERT_TRUE(UpdateEfxHelpTag(c.at, title, &area));
    EXPECT_EQ(StringFromPascal(title), c.tag);
    EXPECT_EQ(area.top, c.part.top);
    EXPECT_EQ(area.left, c.part.left);
    EXPECT_EQ(area.bottom, c.part.bottom);
    EXPECT_EQ(area.right, c.part.right);
  }
  // Below the rows nothing is tagged.
  Str255 title{};
  Rect area{};
  EXPECT_FALSE(UpdateEfxHelpTag(Point{int16_t(top + RackRowHeight(head, 0) + 40), int16_t(kEfxRackLeft + 30)}, title, &area));
}

// A knob dragged up over its whole travel, then typed; the twin rack gets
// the same values through the script's road.
TEST_F(EffectsWindow, AKnobDraggedOrTypedIsHeardAsTheScriptsValue) {
  const Handle window = MakeRack(0, {gain_});
  const Handle twin = MakeRack(1, {gain_});
  PluginInstance* gain = ChannelRackHead(window);
  const int32_t columns = ParameterColumnsPerRow(kEfxWindowWidth);
  const Point knob = Centre(RackParameterKnob(RackParameterCell(RackRowTop(gain, 0), columns, 0)));
  const std::vector<float> unity = Render(window);
  // 1.0 at first: 50 pixels down take a quarter of the 200-pixel travel.
  Drag(knob, {{int16_t(knob.v + 25), knob.h}, {int16_t(knob.v + 50), knob.h}});
  EXPECT_FLOAT_EQ(GetParameterValue(gain, 0), 0.75f);
  ASSERT_EQ(SetPluginParameter(ChannelRackHead(twin), 0, 0.75f, ParameterSource::kScript), noErr);
  const std::vector<float> dragged = Render(window);
  EXPECT_EQ(dragged, Render(twin));
  ASSERT_EQ(dragged.size(), unity.size());
  for (size_t i = 0; i < dragged.size(); i += 97) EXPECT_FLOAT_EQ(dragged[i], unity[i] * 0.75f) << i;
  // With shift the same 50 pixels move it by 50 / 10000.
  Drag(knob, {{int16_t(knob.v - 50), knob.h}}, kModifierShift);
  EXPECT_NEAR(GetParameterValue(gain, 0), 0.755f, 1e-6f);
  // Typed over the value under the knob: the plain 0 to 1 of a plug-in
  // without host-side properties.
  const Point value = Centre(RackParameterValueBand(RackParameterCell(RackRowTop(gain, 0), columns, 0)));
  ScriptPressAndDrag(record_.window, POINT{value.h, value.v}, {}, 0, kDragStepMs);
  UserInput typing;
  typing.Pause().Key(VK_END);
  for (int32_t i = 0; i < 32; ++i) typing.Key(VK_BACK);
  typing.Type("0.4").Key(VK_RETURN);
  ClickEffectsWindow(1);
  EXPECT_FLOAT_EQ(GetParameterValue(gain, 0), 0.4f);
  ASSERT_EQ(SetRackParameterFromText(gain, 0, "0.3"), noErr);
  EXPECT_FLOAT_EQ(GetParameterValue(gain, 0), 0.3f);
  EXPECT_EQ(SetRackParameterFromText(gain, 0, "loud"), kErrParam);
  EXPECT_FLOAT_EQ(GetParameterValue(gain, 0), 0.3f);
  EXPECT_EQ(gDocumentDirty, 1);
}

// Automation moves knobs on the engine's thread; the idle pass redraws
// the rows it changed, once, and no row a window edit changed.
TEST_F(EffectsWindow, TheIdlePassRedrawsOnlyTheRowsAutomationChanged) {
  const Handle data = MakeRack(0, {gain_, gain_, gain_});
  PluginInstance* head = ChannelRackHead(data);
  EXPECT_TRUE(DrawnBy(UpdateEffectsWindowDisplays).empty()) << "nothing changed yet";
  ASSERT_EQ(SetPluginParameter(head->next, 0, 0.5f, ParameterSource::kAutomation), noErr);
  ASSERT_EQ(SetPluginParameter(head, 0, 0.25f, ParameterSource::kWindow), noErr);
  const std::vector<std::string> texts = DrawnBy(UpdateEffectsWindowDisplays);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Edit"), 1) << "one row redrawn";
  EXPECT_EQ(head->next->changedBits.load(), 0) << "read and cleared";
  EXPECT_TRUE(DrawnBy(UpdateEffectsWindowDisplays).empty());
}

// Automation of the rack's levels redraws the fader it moved, once; the
// faders show the head's levels, so a level set on another instance draws
// nothing.
TEST_F(EffectsWindow, TheIdlePassRedrawsTheFadersAutomationMoved) {
  const Handle data = MakeRack(0, {gain_, gain_});
  PluginInstance* head = ChannelRackHead(data);
  EXPECT_TRUE(DrawnBy(UpdateEffectsWindowDisplays).empty());
  SetPluginAutomationValue(head, kParamWetGain, 0.5f, 0);
  SetPluginAutomationValue(head, kParamInputScale, 1.0f, 0);
  SetPluginAutomationValue(head->next, kParamDryGain, 1.0f, 0);
  EXPECT_EQ(DrawnBy(UpdateEffectsWindowDisplays), (std::vector<std::string>{"Send", "Wet"}));
  EXPECT_FLOAT_EQ(GetRackFader(head, kEfxFaderWet), 16384.0f);
  EXPECT_TRUE(DrawnBy(UpdateEffectsWindowDisplays).empty()) << "read and cleared";
}

TEST_F(EffectsWindow, FadersFollowTheMouseAndTheLockTiesDryToWet) {
  const Handle data = MakeRack(0, {gain_});
  PluginInstance* head = ChannelRackHead(data);
  ASSERT_NE(head->optionFlags & kInstanceOptionLockWetDry, 0u) << "a new rack locks wet and dry";
  // Wet from 32768 down by half its travel moves Dry up by 128.
  head->dryGain = 0;
  const Point wet = Centre(EfxFaderKnobRect(kEfxFaderWet, GetRackFader(head, kEfxFaderWet)));
  Drag(wet, {{int16_t(wet.v + kEfxFaderTravel / 2), wet.h}});
  EXPECT_FLOAT_EQ(GetRackFader(head, kEfxFaderWet), 32768.0f - float(kEfxFaderTravel / 2) * 32768.0f / kEfxFaderTravel);
  EXPECT_FLOAT_EQ(GetRackFader(head, kEfxFaderDry), 128.0f);
  // Unlocked, Dry moves alone; the Send fader is never tied.
  Click(Centre(EfxLockRect()));
  EXPECT_EQ(head->optionFlags & kInstanceOptionLockWetDry, 0u);
  const float wetBefore = GetRackFader(head, kEfxFaderWet);
  SetRackFader(head, kEfxFaderDry, 40.0f);
  EXPECT_FLOAT_EQ(GetRackFader(head, kEfxFaderWet), wetBefore);
  // Locking again sets Dry from Wet: 256 - Wet / 128.
  Click(Centre(EfxLockRect()));
  EXPECT_FLOAT_EQ(GetRackFader(head, kEfxFaderDry), std::trunc(256.0f - wetBefore / 128.0f));
  // Clamped at both ends.
  SetRackFader(head, kEfxFaderSend, 1.0f);
  EXPECT_FLOAT_EQ(GetRackFader(head, kEfxFaderSend), kEfxSendMaximum);
  SetRackFader(head, kEfxFaderWet, -5.0f);
  EXPECT_FLOAT_EQ(GetRackFader(head, kEfxFaderWet), 0.0f);
  const ChainGains gains = ReadChainGains(head);
  EXPECT_FLOAT_EQ(gains.wet, 0.0f);
  EXPECT_EQ(gains.dry, uint16_t(GetRackFader(head, kEfxFaderDry)));
  EXPECT_FLOAT_EQ(gains.inputScale, kEfxSendMaximum);
}

TEST_F(EffectsWindow, BypassAndOrderOfDebianPlugInsAreHeardAndEachOneUndoStep) {
  std::vector<int32_t> plugins;
  for (const char* path : kDebianPlugins) {
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    plugins.push_back(List(path));
  }
  plugins.push_back(gain_);
  Handle window = MakeRack(0, plugins);
  const Handle twin = MakeRack(1, plugins);
  ASSERT_EQ(CountPluginChain(ChannelRackHead(window)), 4);
  // The tp_gain at the end at a quarter in both, so that order matters.
  SetPluginParameter(GetNthPluginInChain(ChannelRackHead(window), 3), 0, 0.25f, ParameterSource::kScript);
  SetPluginParameter(GetNthPluginInChain(ChannelRackHead(twin), 3), 0, 0.25f, ParameterSource::kScript);
  ASSERT_EQ(Render(window), Render(twin));
  const std::vector<int32_t> order = RackIds(window);
  // The rack as the window draws it, kept as a picture.
  FitEfxWindowToRack();
  DrawnBy(DrawEffectsWindow);
  const std::string pictures = MakeTestFolder("effects_window");
  const std::string picture = pictures + "/effects-window.png";
  ASSERT_TRUE(WinWritePng(record_.window, picture.c_str()));
  EXPECT_GT(std::filesystem::file_size(picture), 0u);
  {
    // The same rack in the rack look.
    const LookFor rackLook(false);
    FitEfxWindowToRack();
    DrawnBy(DrawEffectsWindow);
    const std::string units = pictures + "/effects-window-rack.png";
    ASSERT_TRUE(WinWritePng(record_.window, units.c_str()));
    EXPECT_GT(std::filesystem::file_size(units), 0u);
  }
  FitEfxWindowToRack();

  const std::vector<float> playing = Render(twin);
  ClearUndoHistory();
  Click(Centre(RackBypassRect(RackRowTop(ChannelRackHead(window), 1))));
  EXPECT_EQ(GetNthPluginInChain(ChannelRackHead(window), 1)->bypassed.load(), 1);
  SetPluginBypass(GetNthPluginInChain(ChannelRackHead(twin), 1), true, 0);
  const std::vector<float> bypassed = Render(window);
  EXPECT_EQ(bypassed, Render(twin));
  EXPECT_NE(bypassed, playing);
  ASSERT_TRUE(CanUndo());
  // Undo gives the track back its channel data of before the step.
  UndoLastStep();
  EXPECT_EQ(GetNthPluginInChain(Rack(0), 1)->bypassed.load(), 0);
  RedoNextStep();
  EXPECT_EQ(GetNthPluginInChain(Rack(0), 1)->bypassed.load(), 1);
  window = GetTrackByIndex(0)->audioData;

  // The first row's name dragged onto the third row: it plays third.
  PluginInstance* head = ChannelRackHead(window);
  head->dryGain = 77;
  const Point name = Centre(RackNameRect(RackRowTop(head, 0)));
  const int16_t third = int16_t(RackRowTop(head, 2) + 5);
  ClearUndoHistory();
  Drag(name, {{int16_t(name.v + 20), name.h}, {third, name.h}});
  const std::vector<int32_t> moved = {order[1], order[2], order[0], order[3]};
  EXPECT_EQ(RackIds(window), moved);
  EXPECT_EQ(ChannelRackHead(window)->dryGain, 77) << "the rack's levels stay with the rack";
  PluginInstance* twinHead = ChannelRackHead(twin);
  ASSERT_EQ(MovePluginInChain(&twinHead, 0, 2), noErr);
  SetChannelRackHead(twin, twinHead);
  const std::vector<float> reordered = Render(window);
  EXPECT_EQ(reordered, Render(twin));
  EXPECT_NE(reordered, bypassed);
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_EQ(RackIds(GetTrackByIndex(0)->audioData), order);
  RedoNextStep();
  EXPECT_EQ(RackIds(GetTrackByIndex(0)->audioData), moved);
}

// An instrument may only lead a rack: a move that puts it after another
// plug-in is refused with the host's status and the rack stays as it was.
// A track without a rack of its own that plays another track's soft synth
// shows that instrument's rack while the editor's pane shows a track, and
// a press there edits the instrument's own rack, as one undo step; a pane
// showing the master gives the track no rack to show, and a bus's window
// shows only the bus's own.
TEST_F(EffectsWindow, ATrackWithoutARackShowsTheSoftSynthItPlays) {
  const Handle data = MakeRack(1, {List(TestBinaryDir() + "/tp_synth.so")});
  PluginInstance* instrument = ChannelRackHead(data);
  ASSERT_NE(instrument, nullptr);
  ASSERT_GT(instrument->synthPortId, 0);
  Track* player = GetTrackByIndex(0);
  const uint8_t savedType = player->deviceType, savedPort = player->outputPort;
  player->deviceType = kDeviceTypeSoftSynth;
  player->outputPort = instrument->synthPortId;
  SelectTrackNumber(0);
  gEfxTarget = {kEfxTargetTrack, 0};
  gCurrentEditorTrackSlot = 0;
  EditorSlotAt(0)->slotKind = kSlotTrack;
  EXPECT_EQ(GetEfxRack(), instrument);
  EXPECT_EQ(GetEfxRackChannel(), data);
  const std::vector<std::string> texts = Drawn();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Edit"), 1);
  EXPECT_FALSE(Holds(texts, "Select audio track then drag plug-in here."));
  Click(Centre(RackBypassRect(RackRowTop(instrument, 0))));
  EXPECT_NE(instrument->bypassed.load(), 0);
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  PluginInstance* undone = ChannelRackHead(GetTrackByIndex(1)->audioData);
  ASSERT_NE(undone, nullptr);
  EXPECT_EQ(undone->bypassed.load(), 0);
  EditorSlotAt(0)->slotKind = kSlotMaster;
  EXPECT_EQ(GetEfxRack(), nullptr);
  EditorSlotAt(0)->slotKind = kSlotTrack;
  // A bus without a rack shows none, whatever the current track plays.
  SetEfxTargetBus(0);
  EXPECT_EQ(GetEfxRack(), nullptr);
  EXPECT_TRUE(Holds(Drawn(), "Drag plug-in here."));
  player->deviceType = savedType;
  player->outputPort = savedPort;
}

TEST_F(EffectsWindow, AMoveTheHostRefusesChangesNothing) {
  const int32_t synth = List(TestBinaryDir() + "/tp_synth.so");
  const Handle data = MakeRack(0, {synth, gain_});
  const std::vector<int32_t> order = RackIds(data);
  ASSERT_EQ(order.front(), kTpSynthId);
  ClearUndoHistory();
  EXPECT_EQ(MoveRackPlugin(data, 0, 1), 103);
  EXPECT_EQ(RackIds(GetTrackByIndex(0)->audioData), order);
  EXPECT_EQ(MoveRackPlugin(data, 0, 5), kErrParam);
  EXPECT_EQ(RackIds(GetTrackByIndex(0)->audioData), order);
}

// A preset lying in the plug-in's own folder (below it) is offered in the
// preset popup's additional part, and choosing it gives the plug-in its
// values.
TEST_F(EffectsWindow, APresetBesideThePlugInIsOfferedByThePresetButton) {
  const std::string folder = MakeTestFolder("effects_plugin_folder");
  std::filesystem::create_directories(folder + "/Presets");
  std::filesystem::copy_file(TestPluginPath("tp_gain"), folder + "/Gain.so",
                             std::filesystem::copy_options::overwrite_existing);
  const int32_t gain = List(folder + "/Gain.so");
  // Listed without its channel counts, the test plug-in is taken to keep
  // its own presets: this one is to have its folder scanned.
  PluginEntryAt(gain)->optionFlags &= ~kPluginOptionManagesPresets;
  PluginInstance* instance = ChannelRackHead(MakeRack(0, {gain}));
  ASSERT_NE(instance, nullptr);
  std::filesystem::remove_all(PluginPresetFolder(instance));
  ASSERT_EQ(PluginLibraryFolder(instance), folder);
  for (int32_t i = 0; i < instance->parameters; ++i) SetPluginParameter(instance, i, 0.25f, ParameterSource::kScript);
  PresetFileContents warm;
  ASSERT_EQ(CapturePluginPreset(instance, false, "Warm", &warm), noErr);
  ASSERT_EQ(WritePresetFile(folder + "/Presets/Warm.fxp", warm), noErr);
  for (int32_t i = 0; i < instance->parameters; ++i) SetPluginParameter(instance, i, 0.75f, ParameterSource::kScript);

  WinMenuAnswerNextPopup(kPresetAdditionalItems + 0);
  Click(Centre(RackPresetRect(RackRowTop(instance, 0))));
  for (int32_t i = 0; i < instance->parameters; ++i) EXPECT_EQ(GetParameterValue(instance, i), 0.25f) << i;
  EXPECT_EQ(PresetListCount(instance->secondPresetList), 1);
}

// Every kind of preset is kept in the program's presets folder of the
// shared documents: the folder the other windows ask for is that one, and
// a plug-in's own presets go into "<its name> Presets" inside it.
TEST_F(EffectsWindow, PresetsOfEveryKindShareTheProgramsPresetsFolder) {
  FileSpec company{};
  ASSERT_EQ(GetCompanyFolderSpec(&company, "Presets", kCsidlCommonDocuments), noErr);
  const std::string presets = SpecPath(&company);
  FileSpec asked{};
  ASSERT_EQ(gPresetFolders.MakePresetFolderSpec(&asked, nullptr), noErr);
  EXPECT_EQ(SpecPath(&asked), presets);
  ASSERT_EQ(gPresetFolders.MakePresetFolderSpec(&asked, kGeneratorPresetFolder), noErr);
  EXPECT_EQ(SpecPath(&asked), presets + "/Cadrille Presets/");

  const int32_t gain = List(TestPluginPath("tp_gain"));
  PluginInstance* instance = ChannelRackHead(MakeRack(0, {gain}));
  ASSERT_NE(instance, nullptr);
  const std::string name = StringFromPascal(PluginListEntryName(PluginEntryAt(gain)));
  ASSERT_FALSE(name.empty());
  const std::string folder = PluginPresetFolder(instance);
  EXPECT_EQ(folder, presets + "/" + name + " Presets");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// The preset button saves the plug-in's values through the save chooser
// into its preset folder, and the file chosen later from the same popup
// gives them back; a damaged file in the folder is refused with an alert
// and changes nothing.
TEST_F(EffectsWindow, ThePresetButtonSavesAndLoadsPresetFiles) {
  if (!std::filesystem::exists(kDebianPlugins[0])) GTEST_SKIP() << kDebianPlugins[0] << " is not installed";
  const int32_t comp = List(kDebianPlugins[0]);
  const Handle window = MakeRack(0, {comp});
  const Handle twin = MakeRack(1, {comp});
  PluginInstance* instance = ChannelRackHead(window);
  const std::string folder = PluginPresetFolder(instance);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto parameters = [](PluginInstance* p) {
    std::vector<float> values;
    for (int32_t i = 0; i < p->parameters; ++i) values.push_back(GetParameterValue(p, i));
    return values;
  };
  for (int32_t i = 0; i < instance->parameters; ++i)
    SetPluginParameter(instance, i, std::fmod(0.2f + 0.31f * float(i), 1.0f), ParameterSource::kScript);
  const std::vector<float> saved = parameters(instance);
  const Point button = Centre(RackPresetRect(RackRowTop(instance, 0)));

  const auto chooser = InstallSaveChooser();
  gSaveChooser.target = folder + "/Mine.fxp";
  WinMenuAnswerNextPopup(kPresetSaveItem);
  Click(button);
  gUserInterface.ChooseFileToSave = chooser;
  ASSERT_EQ(gSaveChooser.proposed.size(), 1u);
  EXPECT_EQ(gSaveChooser.slots.front(), kPresetFolderSlot);
  ASSERT_TRUE(std::filesystem::exists(folder + "/Mine.fxp"));

  WriteFileBytes(folder + "/Broken.fxp", std::string("CcnK\x7f\x7f\x7f\x7f") + "FxCk");
  const std::vector<std::string> files = ListPluginPresetFiles(folder);
  ASSERT_EQ(files, (std::vector<std::string>{folder + "/Broken.fxp", folder + "/Mine.fxp"}));
  for (int32_t i = 0; i < instance->parameters; ++i) SetPluginParameter(instance, i, 0.5f, ParameterSource::kScript);
  const std::vector<float> changed = parameters(instance);
  ASSERT_NE(changed, saved);

  int32_t alerts = 0;
  CountDialogsMade(&alerts);
  WinMenuAnswerNextPopup(kPresetFileItems + 0);
  Click(button);
  EXPECT_EQ(alerts, 1) << "the damaged file is reported";
  EXPECT_EQ(parameters(instance), changed);
  WinMenuAnswerNextPopup(kPresetFileItems + 1);
  Click(button);
  StopAnsweringDialogs();
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(parameters(instance), saved);
  for (int32_t i = 0; i < instance->parameters; ++i)
    SetPluginParameter(ChannelRackHead(twin), i, saved[size_t(i)], ParameterSource::kScript);
  EXPECT_EQ(Render(window), Render(twin));
}

// The header's popup shows another rack: an aux bus's, the master's, or
// another track's, which becomes the current track.
TEST_F(EffectsWindow, TheHeaderChoosesTheRackShown) {
  TbHandleDispose(gOutputsHandle);
  ASSERT_NO_FATAL_FAILURE(MakeOutputs(1, 2));
  int32_t index = 0, assignment = 0;
  const Handle aux = GetTargetChainForInsert(kInsertTargetOutput, gMainOutputCount + 1, false, &index, &assignment);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, aux, gain_, -1, kNotUndoable), noErr);
  MakeRack(2, {gain_, gain_});
  const struct {
    const char* name;
    uint32_t item;
    EfxTarget target;
    int32_t rows;
    const char* header;
  } cases[] = {
      {"the second aux bus", kEfxTargetAuxItems + 1, {kEfxTargetAux, 2}, 1, "AO2"},
      {"the master", kEfxTargetAuxItems + 2, {kEfxTargetAux, 3}, 0, "MA"},
      {"track 3", kEfxTargetTrackItems + 2, {kEfxTargetTrack, 2}, 2, "3: "},
      {"nothing chosen", 0, {kEfxTargetTrack, 2}, 2, "3: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WinMenuAnswerNextPopup(c.item);
    Click(300, 5);
    EXPECT_EQ(gEfxTarget.kind, c.target.kind);
    EXPECT_EQ(gEfxTarget.number, c.target.number);
    EXPECT_EQ(CountPluginChain(GetEfxRack()), c.rows);
    const std::vector<std::string> texts = Drawn();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Edit"), c.rows);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.rfind(c.header, 0) == 0; }));
  }
  EXPECT_EQ(gCurrentTrackNumber, 2);
}

// The right button on a row's name: Clear takes the plug-in out, Clear
// All Automation its parameters' automation alone, each one undo step;
// Record MIDI is offered to an instrument only.
TEST_F(EffectsWindow, ARowsContextMenuClearsThePlugInOrItsAutomation) {
  const int32_t synth = List(TestBinaryDir() + "/tp_synth.so");
  MakeRack(0, {synth, gain_, gain_});
  const auto data = [] { return GetTrackByIndex(0)->audioData; };
  // Automation of a parameter at each position, three points each.
  Handle list = 0;
  for (uint32_t position = 0; position < 3; ++position)
    for (uint32_t t = 0; t < 3; ++t) {
      AutomationEvent event{};
      event.time = 1000 * (t + 1) + position;
      event.kind = kAutomationEffect;
      event.value = 0.5f;
      SetAutomationEffectPosition(&event, position);
      ASSERT_EQ(InsertAutomationEvent(&list, event, kAutomationOverwrite), noErr);
    }
  AudioChannelDataOf(data())->automation = list;
  const auto positions = [&] {
    std::vector<uint32_t> found;
    const Handle automation = AudioChannelDataOf(data())->automation;
    const auto* events = static_cast<const AutomationEvent*>(TbHandleDeref(automation));
    for (int32_t i = 0; i < TbHandleSize(automation) / kAutomationEventSize; ++i) {
      if (events[i].time >= kAutomationScanLimit) break;
      found.push_back(AutomationEffectPosition(events[i]));
    }
    return found;
  };
  ASSERT_EQ(positions(), (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
  const auto rightClickName = [&](int32_t row, int16_t command) {
    WinMenuAnswerNextPopup(UINT(command));
    Click(Centre(RackNameRect(RackRowTop(Rack(0), row))), kModifierControl);
  };
  ClearUndoHistory();
  rightClickName(1, kRackCommandClearAutomation);
  EXPECT_EQ(positions(), (std::vector<uint32_t>{0, 2, 0, 2, 0, 2}));
  UndoLastStep();
  EXPECT_EQ(positions(), (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));

  rightClickName(0, kRackCommandRecordMidi);
  EXPECT_NE(Rack(0)->optionFlags & kInstanceOptionRecordMidi, 0u);
  rightClickName(1, kRackCommandRecordMidi);
  EXPECT_EQ(GetNthPluginInChain(Rack(0), 1)->optionFlags & kInstanceOptionRecordMidi, 0u) << "greyed for an effect";

  ClearUndoHistory();
  rightClickName(2, kRackCommandClear);
  EXPECT_EQ(CountPluginChain(Rack(0)), 2);
  UndoLastStep();
  EXPECT_EQ(CountPluginChain(Rack(0)), 3);
}

// A plug-in dropped at a height goes before the row there, or last below
// the rows; the page buttons step through the knobs of a long row.
TEST_F(EffectsWindow, DropPlacesAndPageButtonsFollowTheRows) {
  const int32_t params = List(TestBinaryDir() + "/tp_params.so");
  MakeRack(0, {gain_, params});
  PluginInstance* head = Rack(0);
  for (int32_t n = 0; n < 2; ++n) {
    EXPECT_EQ(GetPluginInsertIndex(RackRowTop(head, n)), n);
    EXPECT_EQ(GetPluginInsertIndex(RackRowTop(head, n) + RackRowHeight(head, n) - 1), n);
  }
  EXPECT_EQ(GetPluginInsertIndex(RackRowTop(head, 2) + 5), 2);
  PluginInstance* wide = GetNthPluginInChain(head, 1);
  const int32_t columns = ParameterColumnsPerRow(kEfxWindowWidth);
  const int32_t shown = columns * ParameterLines(wide);
  if (wide->parameters <= shown) GTEST_SKIP() << "tp_params shows all its knobs at once";
  const int16_t top = RackRowTop(head, 1);
  Click(Centre(RackNextPageRect(top, columns)));
  EXPECT_EQ(wide->firstShownParameter, columns - 1);
  Click(Centre(RackPreviousPageRect(top)));
  EXPECT_EQ(wide->firstShownParameter, 0);
}

// The MIDI filter dialog from a row's context menu: the boxes make the
// kind mask bit by bit (note-off with notes), and a mask that would pass
// everything is stored as -1 unless presets are mapped.
TEST_F(EffectsWindow, TheMidiFilterDialogSetsWhatAPlugInTakes) {
  const int32_t synth = List(TestBinaryDir() + "/tp_synth.so");
  MakeRack(0, {synth});
  PluginInstance* p = Rack(0);
  ASSERT_NE(p->wantsMidi, 0);
  const auto bit = [](int32_t n) { return int16_t(1 << n); };
  const int16_t allKinds = int16_t(bit(4) | bit(8) | bit(9) | bit(10) | bit(11) | bit(12) | bit(13) | bit(14));
  const struct {
    const char* name;
    std::vector<int32_t> uncheck;
    std::vector<int32_t> check;
    std::vector<int32_t> press;
    int16_t kinds;
    uint16_t channels;
    bool everyController;
    bool mapped;
  } cases[] = {
      {"everything passes", {}, {}, {}, -1, 0xFFFF, true, false},
      {"no notes", {kMidiFilterFirstKindItem}, {}, {}, int16_t(allKinds & ~(bit(8) | bit(9))), 0xFFFF, true, false},
      {"no SysEx", {kMidiFilterSysexItem}, {}, {}, int16_t(allKinds & ~bit(4)), 0xFFFF, true, false},
      {"channels 1 and 16 only", {}, {}, {kMidiFilterNoChannelsItem}, allKinds, 0x8001, true, false},
      {"no controller", {}, {}, {kMidiFilterNoControllersItem}, allKinds, 0xFFFF, false, false},
      {"presets mapped", {}, {kMidiFilterMapItem}, {}, allKinds, 0xFFFF, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p->midiKindFilter = -1;
    p->midiChannelMask = -1;
    p->midiOptions = 0;
    std::memset(p->controllerMask, 0xFF, sizeof p->controllerMask);
    const bool channelsOneAndSixteen = std::string(c.name) == "channels 1 and 16 only";
    AnswerLiveDialog(kMidiFilterDialog, [&](HWND dialog) {
      for (int32_t item : c.press) SendMessage(dialog, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED), LPARAM(GetDlgItem(dialog, item)));
      if (channelsOneAndSixteen) {
        CheckDlgButton(dialog, kMidiFilterFirstChannelItem, 1);
        CheckDlgButton(dialog, kMidiFilterFirstChannelItem + 15, 1);
      }
      for (int32_t item : c.uncheck) CheckDlgButton(dialog, item, 0);
      for (int32_t item : c.check) CheckDlgButton(dialog, item, 1);
      return int32_t(IDOK);
    });
    WinMenuAnswerNextPopup(UINT(kRackCommandMidiFilter));
    Click(Centre(RackNameRect(RackRowTop(p, 0))), kModifierControl);
    StopAnsweringDialogs();
    EXPECT_EQ(p->midiKindFilter, c.kinds);
    EXPECT_EQ(uint16_t(p->midiChannelMask), c.channels);
    EXPECT_EQ(std::all_of(std::begin(p->controllerMask), std::end(p->controllerMask), [](uint8_t b) { return b == 0xFF; }),
              c.everyController);
    EXPECT_EQ((p->midiOptions & kMidiOptionProgramToHost) != 0, c.mapped);
  }
  // Mapped, the instrument's presets name its port's programs; unmapped,
  // those names go.
  const auto mappedNames = [p] {
    std::vector<std::string> names;
    for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
      const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[i];
      if (entry.names == 0 || entry.originKind != kOriginSynthMade || entry.port != p->synthPortId) continue;
      Str255 text{};
      for (int32_t n = 0; n < kProgramNamesPerList && GetPStringListItem(entry.names, text, n) != nullptr && text[0] != 0; ++n)
        names.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    return names;
  };
  ASSERT_NE(p->synthPortId, 0);
  const auto runMapBox = [this, p](bool mapped) {
    AnswerLiveDialog(kMidiFilterDialog, [mapped](HWND dialog) {
      CheckDlgButton(dialog, kMidiFilterMapItem, mapped ? 1 : 0);
      return int32_t(IDOK);
    });
    WinMenuAnswerNextPopup(UINT(kRackCommandMidiFilter));
    Click(Centre(RackNameRect(RackRowTop(p, 0))), kModifierControl);
    StopAnsweringDialogs();
  };
  runMapBox(false);
  ASSERT_GE(StorePresetByName(&p->secondPresetList, MakePresetItem(uint32_t(p->effect->uniqueID), "Warm", {})), 0);
  EXPECT_TRUE(mappedNames().empty());
  runMapBox(true);
  EXPECT_EQ(mappedNames(), std::vector<std::string>{"Warm"});
  runMapBox(false);
  EXPECT_TRUE(mappedNames().empty());

  // Every box as the user left it, with presets mapped, reads as a mask.
  MidiFilterChoice all{};
  std::fill(std::begin(all.kinds), std::end(all.kinds), true);
  all.sysex = all.allControllers = true;
  all.channels = 0xFFFF;
  EXPECT_EQ(MidiFilterKindMask(all), -1);
  all.mapToPresets = true;
  EXPECT_EQ(MidiFilterKindMask(all), allKinds);
}

// Get Info shows the plug-in's latency, its live instances and its id.
TEST_F(EffectsWindow, GetInfoShowsThePlugInsFacts) {
  MakeRack(0, {gain_, gain_});
  PluginInstance* p = Rack(0);
  p->latency = 64;
  std::map<int32_t, std::string> shown;
  std::string title;
  AnswerLiveDialog(kPluginInfoDialog, [&](HWND dialog) {
    char text[256] = {};
    for (int32_t item : {kPluginInfoLatencyItem, kPluginInfoInstancesItem, kPluginInfoIdItem}) {
      GetDlgItemText(dialog, item, text, int32_t(sizeof text));
      shown[item] = text;
    }
    GetWindowText(dialog, text, int32_t(sizeof text));
    title = text;
    return int32_t(IDOK);
  });
  WinMenuAnswerNextPopup(UINT(kRackCommandInfo));
  Click(Centre(RackNameRect(RackRowTop(p, 0))), kModifierControl);
  StopAnsweringDialogs();
  EXPECT_EQ(shown[kPluginInfoLatencyItem], "64");
  EXPECT_EQ(shown[kPluginInfoInstancesItem], std::to_string(PluginEntryAt(gain_)->liveInstances));
  EXPECT_EQ(shown[kPluginInfoIdItem], "TpGn");
  ConstStringPtr listName = PluginListEntryName(PluginEntryAt(gain_));
  EXPECT_EQ(title, std::string(reinterpret_cast<const char*>(listName + 1), listName[0]));
  EXPECT_NE(title.find("tp_gain"), std::string::npos);
  EXPECT_EQ(UniqueIdText(0x41000142u), "A  B");
}

TEST_F(EffectsWindow, PowerSuspendsTheRackAndSelectionIsClearedAsOneStep) {
  const Handle data = MakeRack(0, {gain_, gain_, gain_});
  Click(Centre(EfxPowerRect()));
  EXPECT_EQ(gEfxPower, 0);
  for (PluginInstance* p = ChannelRackHead(data); p != nullptr; p = p->next) EXPECT_EQ(p->processing, 0);
  Click(Centre(EfxPowerRect()));
  EXPECT_EQ(gEfxPower, 1);
  for (PluginInstance* p = ChannelRackHead(data); p != nullptr; p = p->next) EXPECT_EQ(p->processing, 1);

  PluginInstance* head = ChannelRackHead(data);
  const Point second = Centre(RackNameRect(RackRowTop(head, 1)));
  Click(second);
  Click(Centre(RackNameRect(RackRowTop(head, 2))), kModifierCommand);
  std::vector<bool> selected;
  for (PluginInstance* p = head; p != nullptr; p = p->next) selected.push_back((p->optionFlags & kInstanceOptionMarked) != 0);
  EXPECT_EQ(selected, (std::vector<bool>{false, true, true}));
  ClearUndoHistory();
  ClearEffectsRackSelection();
  EXPECT_EQ(CountPluginChain(Rack(0)), 1);
  UndoLastStep();
  EXPECT_EQ(CountPluginChain(Rack(0)), 3);
}

// A program the plug-in chose in its own editor, which its presets name
// the same: when the window draws the rack again (its display-change call
// asks for that), the program becomes the plug-in's current preset, under
// the preset's name.
TEST_F(EffectsWindow, AProgramThePlugInChoseItselfBecomesItsSettingsProgram) {
  const int32_t params = List(TestBinaryDir() + "/tp_params.so");
  MakeRack(0, {params});
  PluginInstance* plugIn = Rack(0);
  ASSERT_NE(plugIn, nullptr);
  ASSERT_EQ(BuildPresetList(plugIn, true, "", false), noErr);
  plugIn->effect->dispatcher(plugIn->effect, effSetProgram, 0, 2, nullptr, 0.0f);
  DrawnBy(DrawEffectsWindow);
  EXPECT_NE(plugIn->currentProgram, 2) << "nothing asked for the change to be taken";
  plugIn->runFlags |= kRunProgramDisplayChanged;  // what the plug-in's display-change call leaves
  DrawnBy(DrawEffectsWindow);
  EXPECT_EQ(plugIn->currentProgram, 2);
  EXPECT_STREQ(plugIn->programName, "Third");
  EXPECT_EQ(plugIn->runFlags & (kRunProgramChanged | kRunProgramDisplayChanged), 0);
}

// "Retro EFX Editor", the window menu's sixth item, is checked in the
// retro look and turns the look over; the window takes the new look's
// height for its rack.
TEST_F(EffectsWindow, TheMenusRetroItemTurnsTheLookOverAndFitsTheWindow) {
  const LookFor start(true);
  const int32_t params = List(TestBinaryDir() + "/tp_params.so");
  MakeRack(0, {gain_, params});
  PluginInstance* head = Rack(0);
  const std::vector<int32_t> counts = {head->parameters, head->next->parameters};
  for (const LookMeasures& l : {kLooks[1], kLooks[0]}) {
    SCOPED_TRACE(l.look);
    const HMENU menu = BuildEfxContextMenu(head);
    char text[64] = {};
    GetMenuString(menu, 5, text, int32_t(sizeof text), MF_BYPOSITION);
    EXPECT_EQ(std::string(text), "Retro EFX Editor");
    EXPECT_EQ((GetMenuState(menu, 5, MF_BYPOSITION) & MF_CHECKED) != 0, RetroEfxEditor);
    DestroyMenu(menu);
    WinMenuAnswerNextPopup(kEfxMenuRetroLook);
    Click(300, 5, kModifierControl);
    EXPECT_EQ(RetroEfxEditor, l.retro);
    int32_t height = l.rowsTop;
    for (const int32_t count : counts) height += RowHeightIn(l, count);
    RECT client{};
    GetClientRect(record_.window, &client);
    EXPECT_EQ(client.bottom - client.top, height + l.bare + l.bottom);
    EXPECT_EQ(client.right - client.left, kWindowWidth);
  }
}

// The page buttons of the retro look move a row's first knob shown by the
// columns less one, never past the last knob nor before the first, and a
// button shows only while there is a page its way; the rack look shows
// no knobs and has no page buttons.
TEST_F(EffectsWindow, ThePageButtonsStepTheFirstKnobShownInTheRetroLook) {
  const LookFor retro(true);
  constexpr int32_t kKnobs = 60;
  setenv(kTpParamsCountEnv, std::to_string(kKnobs).c_str(), 1);
  const int32_t params = List(TestBinaryDir() + "/tp_params.so");
  MakeRack(0, {params});
  unsetenv(kTpParamsCountEnv);
  PluginInstance* p = Rack(0);
  ASSERT_EQ(p->parameters, kKnobs);
  const int32_t columns = kLooks[0].columns, step = columns - 1;
  const int32_t shown = columns * ((kKnobs + 11) / 12);
  const int16_t top = RackRowTop(p, 0);
  const struct {
    bool next;
    int32_t from, to;
  } presses[] = {{true, 0, step},          {true, step, 2 * step},      {true, 2 * step, 2 * step},
                 {false, 2 * step, step},  {false, step, 0},            {false, 0, 0}};
  ASSERT_GE(2 * step + shown, kKnobs) << "the third page shows the last knob";
  ASSERT_LT(step + shown, kKnobs);
  for (const auto& press : presses) {
    SCOPED_TRACE(std::to_string(press.from) + (press.next ? " next" : " previous"));
    ASSERT_EQ(p->firstShownParameter, press.from);
    Click(Centre(press.next ? RackNextPageRect(top, columns) : RackPreviousPageRect(top)));
    EXPECT_EQ(p->firstShownParameter, press.to);
  }
  const LookFor rack(false);
  p->firstShownParameter = step;
  const int16_t rackTop = RackRowTop(p, 0);
  Click(Centre(RackNextPageRect(rackTop, ParameterColumnsPerRow(kEfxWindowWidth))));
  Click(Centre(RackPreviousPageRect(rackTop)));
  EXPECT_EQ(p->firstShownParameter, step);
}

// Each look draws its rows itself, with lines and text: the retro look a
// small bypass box and the input and output marks beside the name; the
// rack look a frame round every unit and an empty one past the last, a
// larger bypass box and the counts of inputs and outputs.
TEST_F(EffectsWindow, EachLookDrawsItsRowsWithLinesAndText) {
  MakeRack(0, {gain_});
  PluginInstance* head = Rack(0);
  DrawSurface* surface = WinGetSurface(record_.window);
  const auto inked = [surface](int32_t x, int32_t y) {
    // Against the ground three pixels inside.
    return DrawSurfacePixel(surface, x, y) != DrawSurfacePixel(surface, x + 3, y + 3);
  };
  const std::string counts[] = {std::to_string(head->inputs) + " in", std::to_string(head->outputs) + " out"};
  for (const LookMeasures& l : kLooks) {
    SCOPED_TRACE(l.look);
    const LookFor look(l.retro);
    const std::vector<std::string> texts = Drawn();
    const int16_t top = RackRowTop(head, 0);
    const Rect bypass = RackBypassRect(top);
    EXPECT_EQ(bypass.right - bypass.left, l.retro ? 10 : 26);
    EXPECT_EQ(bypass.left, kRackLeft + (l.retro ? 4 : 17));
    EXPECT_TRUE(inked(bypass.left, (bypass.top + bypass.bottom) / 2 - 3)) << "the bypass box";
    const Rect unit = RackUnitRect(head, 0), empty = RackUnitRect(head, 1);
    EXPECT_EQ(inked(unit.left, unit.top + 40), !l.retro) << "the unit's frame";
    EXPECT_EQ(inked(empty.left, empty.top + 40), !l.retro) << "the empty unit's frame";
    for (const std::string& count : counts) EXPECT_EQ(Holds(texts, count), !l.retro) << count;
    EXPECT_EQ(Holds(texts, std::string(size_t(head->inputs), '*') + " "), l.retro) << "the input marks";
  }
}

// A plug-in that takes MIDI shows the MIDI mark in both looks; in the rack
// look a press on it opens the plug-in's MIDI filter and options, and its
// help tag says so.
TEST_F(EffectsWindow, ThePlugInsMidiMarkOpensItsFilterInTheRackLook) {
  const int32_t synth = List(TestBinaryDir() + "/tp_synth.so");
  MakeRack(0, {synth, gain_});
  PluginInstance* p = Rack(0);
  ASSERT_NE(p->wantsMidi, 0);
  ASSERT_EQ(p->next->wantsMidi, 0);
  for (const LookMeasures& l : kLooks) {
    SCOPED_TRACE(l.look);
    const LookFor look(l.retro);
    const std::vector<std::string> texts = Drawn();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "MIDI"), 1) << "the synth's mark only";
    const Rect mark = RackMidiMarkRect(RackRowTop(p, 0));
    EXPECT_EQ(HitEffectsWindow(p, Centre(mark), kEfxWindowWidth).part == EfxPart::kMidiMark, !l.retro);
    EXPECT_NE(HitEffectsWindow(p, Centre(RackMidiMarkRect(RackRowTop(p, 1))), kEfxWindowWidth).part, EfxPart::kMidiMark)
        << "a plug-in without MIDI";
  }
  const LookFor rack(false);
  const Rect mark = RackMidiMarkRect(RackRowTop(p, 0));
  Str255 title{};
  Rect area{};
  ASSERT_TRUE(UpdateEfxHelpTag(Centre(mark), title, &area));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]),
            "Filter and more MIDI options. Also plug-in presets can be assigned to program changes here.");
  p->midiKindFilter = -1;
  AnswerLiveDialog(kMidiFilterDialog, [](HWND dialog) {
    CheckDlgButton(dialog, kMidiFilterSysexItem, 0);
    return int32_t(IDOK);
  });
  Click(Centre(mark));
  StopAnsweringDialogs();
  EXPECT_EQ(p->midiKindFilter & (1 << 4), 0) << "system exclusive no longer passes";
  EXPECT_NE(p->midiKindFilter, -1);
}

// The rack look's counts of inputs and outputs: their help tags, and the
// right button over them opens the window's own menu.
TEST_F(EffectsWindow, TheRackLooksCountsTellWhatTheyCountAndOpenTheWindowsMenu) {
  const LookFor rack(false);
  MakeRack(0, {gain_});
  const int16_t top = RackRowTop(Rack(0), 0);
  const struct {
    Rect rect;
    const char* tag;
  } counts[] = {{RackInputCountRect(top), "The number of audio inputs"},
                {RackOutputCountRect(top), "The number of audio outputs"}};
  const bool saved = gUseRotaryPanKnobs;
  for (const auto& c : counts) {
    SCOPED_TRACE(c.tag);
    Str255 title{};
    Rect area{};
    ASSERT_TRUE(UpdateEfxHelpTag(Centre(c.rect), title, &area));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), c.tag);
    const bool before = gUseRotaryPanKnobs;
    WinMenuAnswerNextPopup(kEfxMenuRotaryPan);
    Click(Centre(c.rect), kModifierControl);
    EXPECT_NE(gUseRotaryPanKnobs, before) << "the menu's choice was taken";
  }
  gUseRotaryPanKnobs = saved;
}

// The rack look's clear button takes its plug-in out as one undo step.
TEST_F(EffectsWindow, TheRackLooksClearButtonRemovesItsPlugIn) {
  const LookFor rack(false);
  MakeRack(0, {gain_, gain_});
  Click(Centre(RackClearRect(RackRowTop(Rack(0), 1))));
  EXPECT_EQ(CountPluginChain(Rack(0)), 1);
  UndoLastStep();
  EXPECT_EQ(CountPluginChain(Rack(0)), 2);
}

}  // namespace

// The right button on the header opens the window's own menu: its Inputs
// list opens what feeds the rack (the track itself; for a bus, the main
// outputs sending to it), and each input pair's side-chain submenu sets
// the pair's source (a track, or a bus for a bus's rack), clears it or
// toggles Post, as the engine then reads them; a choice the rack cannot
// take changes nothing.
TEST_F(EffectsWindow, TheHeadersMenuListsWhatFeedsTheRackAndSetsItsSideChains) {
  MakeRack(1, {gain_});
  gEfxTarget = {kEfxTargetTrack, 1};
  PluginInstance* head = Rack(1);
  ASSERT_NE(head, nullptr);
  // Two stereo input pairs: the second one's source is another signal.
  const int32_t savedInputs = head->inputs;
  head->inputs = 4;
  const auto choose = [this](uint32_t command) {
    WinMenuAnswerNextPopup(command);
    Click(300, 5, kModifierControl);
  };
  const auto pairItem = [](int32_t pair, uint32_t item) {
    return kEfxSideChainFirst + uint32_t(pair) * kEfxSideChainPairStep + item;
  };
  const auto source = [](const PluginInstance* rack, int32_t pair) {
    bool preFader = false;
    const int32_t code = ChainSideChainSource(rack, pair, &preFader);
    return std::make_pair(code, preFader);
  };
  SelectTrackNumber(0);
  choose(kEfxMenuInputsFirst);
  EXPECT_EQ(gCurrentTrackNumber, 1);
  EXPECT_EQ(gEfxTarget.kind, kEfxTargetTrack);
  // Track 3 plays the rack through its port: it follows the track itself.
  int32_t number = -1;
  ASSERT_EQ(AssignSynthPort(GetTrackByIndex(1)->audioData, &number, -1), noErr);
  BindInstanceToSynthPort(head, number);
  Track* player = GetTrackByIndex(2);
  const uint8_t savedType = player->deviceType, savedPort = player->outputPort;
  player->deviceType = kDeviceTypeSoftSynth;
  player->outputPort = uint8_t(number);
  choose(kEfxMenuInputsFirst + 1);
  EXPECT_EQ(gCurrentTrackNumber, 2);
  choose(kEfxMenuInputsFirst + 2);  // past the list
  EXPECT_EQ(gCurrentTrackNumber, 2);
  player->deviceType = savedType;
  player->outputPort = savedPort;

  const struct {
    uint32_t command;
    std::pair<int32_t, bool> pair0, pair1;
  } steps[] = {
      {pairItem(1, kEfxSideChainFirstTrack + 0), {0, true}, {1, true}},  // track 1 into pair 2, before its fader
      {pairItem(1, kEfxSideChainPost), {0, true}, {1, false}},
      {pairItem(0, kEfxSideChainFirstTrack + 2), {3, true}, {1, false}},
      {pairItem(0, kEfxSideChainFirstTrack + 4), {3, true}, {1, false}},  // a bus's place: no bus on a track's rack
      {pairItem(2, kEfxSideChainFirstTrack), {3, true}, {1, false}},      // no third pair
      {pairItem(1, kEfxSideChainNone), {3, true}, {0, false}},
      {pairItem(1, kEfxSideChainPost), {3, true}, {0, true}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << step.command);
    choose(step.command);
    EXPECT_EQ(source(head, 0), step.pair0);
    EXPECT_EQ(source(head, 1), step.pair1);
  }
  head->inputs = savedInputs;

  // A bus's rack: its sources may be busses, and the main outputs sending
  // to it feed it.
  TbHandleDispose(gOutputsHandle);
  ASSERT_NO_FATAL_FAILURE(MakeOutputs(1, 2));
  int32_t index = 0, assignment = 0;
  const Handle aux = GetTargetChainForInsert(kInsertTargetOutput, gMainOutputCount + 1, false, &index, &assignment);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, aux, gain_, -1, kNotUndoable), noErr);
  gEfxTarget = {kEfxTargetAux, 2};
  PluginInstance* busHead = ChannelRackHead(aux);
  ASSERT_NE(busHead, nullptr);
  busHead->inputs = 4;
  // The first bus, after the three tracks and a separator.
  choose(pairItem(0, kEfxSideChainFirstTrack + 3 + 1));
  EXPECT_EQ(source(busHead, 0), std::make_pair(-1, true));
  choose(pairItem(1, kEfxSideChainFirstTrack + 3 + 1 + 2));  // past the busses
  EXPECT_EQ(source(busHead, 1), std::make_pair(0, true));
  busHead->inputs = savedInputs;
  GetOutputRecord(0)->sends[1] = SendSlot{50, 64, kOutputSendAudible};
  choose(kEfxMenuInputsFirst);
  EXPECT_NE(GetOutputRecord(0)->flags & kOutputSelected, 0);
}

// A track rack's routing row: a cell per output pin saying where it plays
// and whether it is stereo; the selector of a rack of several pins turns
// its pin and the layout follows the rack's channels; the rest of a cell
// pops up its routing: "None" leaves the pin routed nowhere on every
// plug-in of the rack, "Configure as multi-outs" makes a stereo pin per
// pair of channels.
TEST_F(EffectsWindow, TheRoutingRowShowsThePinsAndTheirPopupRoutesThem) {
  MakeRack(1, {gain_, gain_});
  gEfxTarget = {kEfxTargetTrack, 1};
  PluginInstance* head = Rack(1);
  ASSERT_NE(head, nullptr);
  const int32_t savedOutputs = head->outputs;
  head->outputs = 4;
  head->pinCount = 1;
  head->stereoPins = 1;
  std::vector<std::string> texts = Drawn();
  EXPECT_TRUE(Holds(texts, "None"));
  EXPECT_TRUE(Holds(texts, "S"));
  // One pin: its selector pops up the routing too.
  WinMenuAnswerNextPopup(kEfxRoutingMultiOuts);
  Click(Centre(EfxRoutingSelectorRect(0)));
  EXPECT_EQ(head->pinCount, 2);
  EXPECT_EQ(head->stereoPins, 3u);
  EXPECT_EQ(gDocumentDirty, 1);
  // Pin 0 mono: the channel it gives up takes a mono pin at the end.
  Click(Centre(EfxRoutingSelectorRect(0)));
  EXPECT_EQ(head->pinCount, 3);
  EXPECT_EQ(head->stereoPins, 2u);
  texts = Drawn();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "None"), 3);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "M"), 2);
  // Pin 1 routed somewhere, then to "None" through its popup, on both
  // plug-ins.
  SetChainOutputRouting(head, 1, 3, 24, 5);
  WinMenuAnswerNextPopup(kEfxRoutingNone);
  Click(Centre(EfxRoutingCellRect(1)));
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    uint8_t channel = 0, kind = 0, extra = 0;
    ASSERT_EQ(GetPluginOutputRouting(p, 1, &channel, &kind, &extra, false), noErr);
    EXPECT_EQ(kind, kPinNotRouted);
  }
  // Another rack shown: no pin cells to press.
  const Rect selector = EfxRoutingSelectorRect(0);
  head->outputs = savedOutputs;
  gEfxTarget = {kEfxTargetAux, 1};
  Click(Centre(selector));
  EXPECT_EQ(head->stereoPins, 2u);
}

// A bus's rack shows a routing cell per stereo pair: its popup routes the
// pair to another bus (named with its first plug-in) or nowhere, on every
// plug-in of the rack, and the mixer's lists follow.
TEST_F(EffectsWindow, ABussRackRoutesItsPairsToAnotherBus) {
  TbHandleDispose(gOutputsHandle);
  ASSERT_NO_FATAL_FAILURE(MakeOutputs(1, 2));
  constexpr int32_t kVerb = 1, kDelay = 2;
  const char* const names[] = {"Out", "Verb", "Delay"};
  for (int32_t index = 0; index <= kDelay; ++index) {
    OutputChannel* output = GetOutputRecord(index);
    output->name[0] = uint8_t(std::strlen(names[index]));
    std::memcpy(output->name + 1, names[index], output->name[0]);
    // Each its own destination.
    output->slotMask |= 1;
    output->slotType[0] = 24;
    output->slotPort[0] = 1;
    output->slotChannel[0] = uint8_t(index);
  }
  int32_t index = 0, assignment = 0;
  const Handle verb = GetTargetChainForInsert(kInsertTargetOutput, kVerb, false, &index, &assignment);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, verb, gain_, -1, kNotUndoable), noErr);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, verb, gain_, -1, kNotUndoable), noErr);
  PluginInstance* head = ChannelRackHead(verb);
  ASSERT_NE(head, nullptr);
  gEfxTarget = {kEfxTargetAux, 1};
  EXPECT_TRUE(Holds(Drawn(), "None"));
  EXPECT_TRUE(MixerStripInputLabels(kDelay).empty());

  WinMenuAnswerNextPopup(kEfxAuxRoutingFirstBus + kDelay);
  Click(Centre(EfxRoutingCellRect(0)));
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    uint8_t channel = 0, kind = 0, extra = 0;
    ASSERT_EQ(GetPluginOutputRouting(p, 0, &channel, &kind, &extra, false), noErr);
    EXPECT_EQ(PluginPinDestination(kind, channel, extra), kDelay);
  }
  EXPECT_TRUE(Holds(Drawn(), "Delay"));
  EXPECT_EQ(MixerStripInputLabels(kDelay), (std::vector<std::string>{"AO1:Verb", "OU2:Verb"}));
  EXPECT_EQ(gDocumentDirty, 1);
  // A bus is never its own destination: its own item is not offered.
  WinMenuAnswerNextPopup(kEfxAuxRoutingFirstBus + kVerb);
  Click(Centre(EfxRoutingCellRect(0)));
  EXPECT_EQ(MixerStripInputLabels(kDelay).size(), 2u);
  WinMenuAnswerNextPopup(kEfxRoutingNone);
  Click(Centre(EfxRoutingCellRect(0)));
  EXPECT_TRUE(MixerStripInputLabels(kDelay).empty());
  EXPECT_TRUE(Holds(Drawn(), "None"));
}

// Outputs named as given, each on its own destination of the audio driver
// (port 1, channel = its index).
void NameOutputs(const std::vector<const char*>& names) {
  for (size_t index = 0; index < names.size(); ++index) {
    OutputChannel* output = GetOutputRecord(int32_t(index));
    output->name[0] = uint8_t(std::strlen(names[index]));
    std::memcpy(output->name + 1, names[index], output->name[0]);
    output->slotMask |= 1;
    output->slotType[0] = AudioDriverForTest::kType;
    output->slotPort[0] = 1;
    output->slotChannel[0] = uint8_t(index);
  }
}

int32_t PinDestination(PluginInstance* instance, int32_t pin) {
  uint8_t channel = 0, kind = 0, extra = 0;
  if (GetPluginOutputRouting(instance, pin, &channel, &kind, &extra, false) != noErr) return -2;
  return PluginPinDestination(kind, channel, extra);
}

// A main output's rack plays into that output: its routing row is one cell
// naming it, and a press there routes nothing.
TEST_F(EffectsWindow, AMainOutputsRackShowsTheOutputItPlaysInto) {
  const AudioDriverForTest driver;
  TbHandleDispose(gOutputsHandle);
  ASSERT_NO_FATAL_FAILURE(MakeOutputs(2, 1));
  NameOutputs({"Keys", "Pads", "Verb"});
  int32_t index = 0, assignment = 0;
  const Handle data = GetTargetChainForInsert(kInsertTargetOutput, 1, false, &index, &assignment);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, data, gain_, -1, kNotUndoable), noErr);
  PluginInstance* head = ChannelRackHead(data);
  ASSERT_NE(head, nullptr);
  gEfxTarget = {kEfxTargetMainOutput, 1};
  const std::vector<std::string> texts = Drawn();
  EXPECT_TRUE(Holds(texts, "Pads")) << testing::PrintToString(texts);
  EXPECT_FALSE(Holds(texts, "None"));
  EXPECT_FALSE(Holds(texts, "S")) << "no mono/stereo end";
  const int32_t before = PinDestination(head, 0);
  gDocumentDirty = 0;
  WinMenuAnswerNextPopup(kEfxRoutingNone);
  Click(Centre(EfxRoutingCellRect(0)));
  EXPECT_EQ(PinDestination(head, 0), before);
  EXPECT_EQ(gDocumentDirty, 0);
  // Another output's rack names that output.
  gEfxTarget = {kEfxTargetMainOutput, 0};
  const Handle other = GetTargetChainForInsert(kInsertTargetOutput, 0, false, &index, &assignment);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, other, gain_, -1, kNotUndoable), noErr);
  EXPECT_TRUE(Holds(Drawn(), "Keys"));
}

// "New Output..." in a track pin's popup: the outputs dialog makes an
// output on the audio driver and the pin plays into it on every plug-in of
// the rack; a cancelled dialog, or one that makes only a MIDI output,
// leaves the pin where it was.
TEST_F(EffectsWindow, NewOutputInAPinsPopupRoutesThePinToTheOutputMade) {
  const AudioDriverForTest driver;
  TbHandleDispose(gOutputsHandle);
  ASSERT_NO_FATAL_FAILURE(MakeOutputs(2, 1));
  NameOutputs({"Synth Out", "Drum Out", "Verb"});
  MakeRack(1, {gain_, gain_});
  gEfxTarget = {kEfxTargetTrack, 1};
  PluginInstance* head = Rack(1);
  ASSERT_NE(head, nullptr);
  SetChainOutputRouting(head, 0, 1, AudioDriverForTest::kType, 1);
  ASSERT_EQ(PinDestination(head, 0), 1);
  // Row 1 of the dialog: `count` outputs named "Keys" on (type, port 0).
  const auto answer = [](uint8_t type, int32_t item) {
    AnswerLiveDialog(kModifyOutputsDialog, [type, item](HWND dialog) {
      CheckRadioButton(dialog, kAddOutputsItem, kReflectPortsItem, kAddOutputsItem);
      CheckDlgButton(dialog, kFirstRowBoxItem, 1);
      if (!SelectDestinationComboPair(dialog, kFirstRowPortItem, type, 0)) {
        // The user's pick of that destination in the row's list.
        const auto row = SendDlgItemMessage(dialog, kFirstRowPortItem, CB_ADDSTRING, 0, LPARAM("Device"));
        SendDlgItemMessage(dialog, kFirstRowPortItem, CB_SETITEMDATA, WPARAM(row), LPARAM(uint16_t(type << 8)));
        SendDlgItemMessage(dialog, kFirstRowPortItem, CB_SETCURSEL, WPARAM(row), 0);
      }
      SetDlgItemText(dialog, kFirstRowCountItem, "1");
      SetDlgItemText(dialog, kFirstRowCountItem + 1, "Keys");
      return item;
    });
  };
  // Cancelled: nothing made, the pin stays.
  answer(AudioDriverForTest::kType, kItemCancel);
  WinMenuAnswerNextPopup(kEfxRoutingNewOutput);
  Click(Centre(EfxRoutingCellRect(0)));
  EXPECT_EQ(gMainOutputCount, 2);
  EXPECT_EQ(PinDestination(head, 0), 1);
  // Only a MIDI output made: no pin plays into it.
  answer(kDeviceTypeMidiPort, kItemOk);
  WinMenuAnswerNextPopup(kEfxRoutingNewOutput);
  Click(Centre(EfxRoutingCellRect(0)));
  ASSERT_EQ(gMainOutputCount, 3);
  EXPECT_EQ(GetOutputRecord(2)->slotType[0], kDeviceTypeMidiPort);
  EXPECT_EQ(PinDestination(head, 0), 1);
  // An output on the audio driver: the pin plays into it.
  answer(AudioDriverForTest::kType, kItemOk);
  gDocumentDirty = 0;
  WinMenuAnswerNextPopup(kEfxRoutingNewOutput);
  Click(Centre(EfxRoutingCellRect(0)));
  ASSERT_EQ(gMainOutputCount, 4);
  ASSERT_EQ(GetOutputRecord(3)->slotType[0], AudioDriverForTest::kType);
  for (PluginInstance* p = head; p != nullptr; p = p->next) EXPECT_EQ(PinDestination(p, 0), 3);
  EXPECT_TRUE(Holds(Drawn(), StringFromPascal(GetOutputRecord(3)->name)));
  EXPECT_EQ(gDocumentDirty, 1);
}

// "New Aux Buss" in a bus pair's popup makes a bus after the others (on
// the settings' default device, at full level), the master staying last,
// and routes the pair into it on every plug-in of the rack; with eight
// busses there is none to make and nothing changes.
TEST_F(EffectsWindow, NewAuxBussInAPairsPopupMakesABusAndRoutesThePairIntoIt) {
  const AudioDriverForTest driver;
  TbHandleDispose(gOutputsHandle);
  ASSERT_NO_FATAL_FAILURE(MakeOutputs(1, 2));
  NameOutputs({"Out", "Verb", "Delay", "Master"});
  const uint8_t savedType = gDefaultDeviceType, savedPort = gDefaultPort;
  gDefaultDeviceType = AudioDriverForTest::kType;
  gDefaultPort = 2;
  constexpr int32_t kVerb = 1;
  int32_t index = 0, assignment = 0;
  const Handle verb = GetTargetChainForInsert(kInsertTargetOutput, kVerb, false, &index, &assignment);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, verb, gain_, -1, kNotUndoable), noErr);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, verb, gain_, -1, kNotUndoable), noErr);
  PluginInstance* head = ChannelRackHead(verb);
  ASSERT_NE(head, nullptr);
  const OutputChannel master = *GetOutputRecord(3);
  gEfxTarget = {kEfxTargetAux, 1};
  gDocumentDirty = 0;
  WinMenuAnswerNextPopup(kEfxAuxRoutingNewBus);
  Click(Centre(EfxRoutingCellRect(0)));
  ASSERT_EQ(gAuxChannelCount, 3);
  ASSERT_EQ(gMainOutputCount, 1);
  const OutputChannel* made = GetOutputRecord(3);
  EXPECT_NE(made->flags & kOutputAuxBuss, 0);
  EXPECT_EQ(made->slotType[0], AudioDriverForTest::kType);
  EXPECT_EQ(made->slotPort[0], 2);
  EXPECT_EQ(made->volume, 127);
  EXPECT_EQ(made->gain, gFaderLawTable[127]);
  // The busses there were keep their own destinations.
  for (int32_t bus : {1, 2}) {
    EXPECT_EQ(GetOutputRecord(bus)->slotPort[0], 1) << bus;
    EXPECT_EQ(GetOutputRecord(bus)->slotChannel[0], bus) << bus;
  }
  // The master is the last record still, with its own values.
  const OutputChannel* last = GetOutputRecord(4);
  EXPECT_EQ(StringFromPascal(last->name), StringFromPascal(master.name));
  EXPECT_EQ(last->volume, master.volume);
  for (PluginInstance* p = head; p != nullptr; p = p->next) EXPECT_EQ(PinDestination(p, 0), 3);
  EXPECT_TRUE(Holds(Drawn(), BusNameWithRack(3)));
  EXPECT_EQ(gDocumentDirty, 1);
  // Eight busses: no ninth.
  ASSERT_EQ(SetAuxBusCount(8, AudioDriverForTest::kType, 3), noErr);
  ASSERT_EQ(gAuxChannelCount, 8);
  uint8_t channel = 0, kind = 0, extra = 0;
  ASSERT_EQ(GetPluginOutputRouting(head, 0, &channel, &kind, &extra, false), noErr);
  WinMenuAnswerNextPopup(kEfxAuxRoutingNewBus);
  Click(Centre(EfxRoutingCellRect(0)));
  EXPECT_EQ(gAuxChannelCount, 8);
  uint8_t after[3] = {};
  ASSERT_EQ(GetPluginOutputRouting(head, 0, &after[0], &after[1], &after[2], false), noErr);
  EXPECT_EQ(after[0], channel);
  EXPECT_EQ(after[1], kind);
  EXPECT_EQ(after[2], extra);
  gDefaultDeviceType = savedType;
  gDefaultPort = savedPort;
}

// "Use Rotary Pan Knobs" in the window's menu turns the option on and off
// (checked while on); with it a parameter knob follows the mouse's angle
// around it, from its lower-left stop (0) through the top (a half) to its
// lower-right stop (1), the gap below it reading as 0.
TEST_F(EffectsWindow, WithRotaryKnobsAParameterFollowsTheMousesAngle) {
  const Handle data = MakeRack(0, {gain_});
  PluginInstance* gain = ChannelRackHead(data);
  const bool saved = gUseRotaryPanKnobs;
  gUseRotaryPanKnobs = false;
  const auto choose = [this](uint32_t command) {
    WinMenuAnswerNextPopup(command);
    Click(300, 5, kModifierControl);
  };
  choose(kEfxMenuRotaryPan);
  EXPECT_TRUE(gUseRotaryPanKnobs);
  const int32_t columns = ParameterColumnsPerRow(kEfxWindowWidth);
  const Point knob = Centre(RackParameterKnob(RackParameterCell(RackRowTop(gain, 0), columns, 0)));
  constexpr int16_t kReach = 30;
  const struct {
    const char* where;
    int16_t dh, dv;
    double degrees;  // from the lower-left stop
  } cases[] = {
      {"top", 0, -kReach, 135.0},     {"right", kReach, 0, 225.0},  {"left", -kReach, 0, 45.0},
      {"lower right", kReach, kReach, 270.0}, {"below", 0, kReach, 0.0}, {"lower left", -kReach, kReach, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_EQ(SetPluginParameter(gain, 0, 0.3f, ParameterSource::kScript), noErr);
    Drag(knob, {{int16_t(knob.v + c.dv / 2), int16_t(knob.h + c.dh / 2)}, {int16_t(knob.v + c.dv), int16_t(knob.h + c.dh)}});
    const double steps = std::min(32767.0, c.degrees * 32767.0 / 270.0);
    EXPECT_NEAR(GetParameterValue(gain, 0), steps / 32767.0, 1e-4);
  }
  choose(kEfxMenuRotaryPan);
  EXPECT_FALSE(gUseRotaryPanKnobs);
  // Vertical travel again: 50 pixels up from 0.3 over the 200-pixel travel.
  ASSERT_EQ(SetPluginParameter(gain, 0, 0.3f, ParameterSource::kScript), noErr);
  Drag(knob, {{int16_t(knob.v - 25), knob.h}, {int16_t(knob.v - 50), knob.h}});
  EXPECT_NEAR(GetParameterValue(gain, 0), 0.55f, 1e-5);
  gUseRotaryPanKnobs = saved;
}

// An undo step keeps the window's frame: undoing it moves and sizes the
// window back, and redoing it gives the frame it had then. A step taken
// while the window did not exist leaves the window as it is.
TEST_F(EffectsWindow, UndoPutsTheWindowBackWhereItWasWhenTheStepWasTaken) {
  const Handle data = MakeRack(0, {gain_});
  const auto frameOf = [this] {
    RECT r{};
    GetWindowRect(record_.window, &r);
    return std::vector<int32_t>{r.left, r.top, r.right - r.left, r.bottom - r.top};
  };
  ASSERT_TRUE(MoveWindow(record_.window, 40, 30, 500, 320, true));
  const std::vector<int32_t> before = frameOf();
  ASSERT_EQ(before, (std::vector<int32_t>{40, 30, 500, 320}));
  ClearUndoHistory();
  ASSERT_EQ(ToggleRackBypass(data, 0), noErr);
  ASSERT_TRUE(MoveWindow(record_.window, 210, 160, 640, 410, true));
  UndoLastStep();
  EXPECT_EQ(frameOf(), before) << "undone";
  RedoNextStep();
  EXPECT_EQ(frameOf(), (std::vector<int32_t>{210, 160, 640, 410})) << "redone";

  WindowRecord* const shown = gEfxWindow;
  gEfxWindow = nullptr;
  ClearUndoHistory();
  ASSERT_EQ(ToggleRackBypass(data, 0), noErr);
  gEfxWindow = shown;
  UndoLastStep();
  EXPECT_EQ(frameOf(), (std::vector<int32_t>{210, 160, 640, 410})) << "a step taken without the window";
}
