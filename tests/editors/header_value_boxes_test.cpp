// The header band's boxes for the current track and step entry, pressed by
// scripted mouse input on the headless desktop and the virtual clock: the
// note-duration popup, the channel popup, the program and bank drags (each
// an undoable insert at the selection start), the rest box and the swing
// box. Expected values come from the definitions: note value bit b is
// entry 3b of the note-length table (the sixty-fourth the last entry), a
// step ends at the next swung grid point (odd sixteenths moved by
// (2 x swing / 100 - 1) x a sixteenth), a bank is controller 0 with its
// high seven bits and controller 32 with its low seven.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "editors/editor_header_layout.h"
#include "editors/editor_pane_layout.h"
#include "editors/note_lanes.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "generators/keyboard_window.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/clock/midi_packet.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/send_routines.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/undo_store.h"
#include "platform/draw/port.h"
#include "platform/draw/text.h"
#include "platform/win/choosers/common_dialogs.h"
#include "model/track_outputs.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/window_ports.h"
#include "core/memory_helpers.h"
#include "model/audio_records.h"
#include "model/device_types.h"
#include "plugins/plugin_insert.h"
#include "plugins/synth_ports.h"
#include "tests/editors/note_editing_fixture.h"
#include "tests/plugins/fake_effect.h"
#include "ui/colours.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kBandHeight = 40;

struct ShortRecord {
  int32_t time;
  uint8_t status, data1, data2;
  bool operator==(const ShortRecord& o) const {
    return time == o.time && status == o.status && data1 == o.data1 && data2 == o.data2;
  }
};

class HeaderValueBoxes : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    GiveHeaderBand(kBandHeight);
    SelectEditorTrackSlot(0);
    // Low enough on the screen for a popup to open with its first items
    // above the box.
    RECT r{};
    GetWindowRect(editor_.window, &r);
    keptTop_ = r.top;
    SetWindowPos(editor_.window, 0, r.left, kLoweredTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    OSErr status = noErr;
    CreateFloatingWindow(&gPopupMenuWindow, &popup_, 300, kKindPopupMenu, &status);
    ASSERT_EQ(status, noErr);
    popup_.port = TbPortFromHwnd(popup_.window);
  }
  void TearDown() override {
    UnlinkWindowRecord(&popup_);
    gPopupMenuWindow = nullptr;
    RECT r{};
    GetWindowRect(editor_.window, &r);
    SetWindowPos(editor_.window, 0, r.left, keptTop_, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    NoteEditing::TearDown();
  }

  static POINT Centre(const Rect& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // A press on the box released at once, no double click with the one
  // before.
  void Click(const Rect& box, uint16_t modifiers = 0) {
    TimeAdvanceVirtual((uint64_t(GetDoubleClickTime()) + 1) * 1000);
    Press(Centre(box), {}, modifiers);
  }
  // The press on the box opens a popup whose item at the screen point is
  // then clicked.
  void ClickChoosing(const Rect& box, POINT item, uint16_t modifiers = 0) {
    TimeAdvanceVirtual((uint64_t(GetDoubleClickTime()) + 1) * 1000);
    const uint32_t now = TimeMilliseconds();
    for (uint32_t i = 0; i < 6; ++i) WinScriptMouseMove(now + 200 + i, item.x, item.y);
    WinScriptButton(now + 300, WinButton::kLeft, true);
    WinScriptButton(now + 320, WinButton::kLeft, false);
    Press(Centre(box), {}, modifiers);
  }
  // The texts a popup drew (at their centres on the screen) while a press
  // on the box opened it and Escape closed it.
  std::map<std::string, POINT> ProbePopup(const Rect& box) {
    TimeAdvanceVirtual((uint64_t(GetDoubleClickTime()) + 1) * 1000);
    WinScriptKey(TimeMilliseconds() + 300, VK_ESCAPE, true, 0);
    DrawTextJournalClear();
    Press(Centre(box), {});
    WinScriptKey(TimeMilliseconds() + 1, VK_ESCAPE, false, 0);
    std::map<std::string, POINT> texts;
    RECT frame{};
    GetWindowRect(popup_.window, &frame);
    for (const DrawTextRecord& r : DrawTextJournalRead())
      if (r.owner == popup_.window)
        texts[r.text] = POINT{frame.left + (r.rect.left + r.rect.right) / 2, frame.top + (r.rect.top + r.rect.bottom) / 2};
    return texts;
  }
  // A press on the box dragged up (dy < 0) or down by `moves` moves.
  void Drag(const Rect& box, int16_t dy, int moves) {
    TimeAdvanceVirtual((uint64_t(GetDoubleClickTime()) + 1) * 1000);
    const POINT at = Centre(box);
    std::vector<POINT> path(2, at);
    for (int i = 0; i < moves; ++i) path.push_back(POINT{at.x, at.y + dy});
    Press(at, path);
  }
  // The track's records that are not notes.
  std::vector<ShortRecord> ShortRecordsOf(int32_t track) {
    std::vector<ShortRecord> records;
    const EventBlock block = EventBlockOf(TrackAt(track)->eventList);
    if (block.start == nullptr) return records;
    for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e->time != 0;) {
      const int32_t length = CheckedEventLength(e, block.end);
      if (length == 0) break;
      if ((e->status & 0xF0) != kEventKindNote) {
        const auto* s = reinterpret_cast<const ShortEvent*>(e);
        records.push_back({s->time, s->status, s->data1, s->data2});
      }
      e = EventAfter(e, length);
    }
    return records;
  }

  static constexpr int32_t kLoweredTop = 300;
  int32_t keptTop_ = 0;
  WindowRecord popup_{};
};

// The popup offers the plain values whole to sixty-fourth, one row as
// high as the box, with the value in force under the press: choosing
// another replaces the set's value (its modifiers kept), with shift adds
// it, and with command (a quantize length set) it is the quantize set's.
TEST_F(HeaderValueBoxes, TheNoteDurationPopupChoosesThePlainValueOfTheSetInUse) {
  const Rect box = gEditorHeader.noteDuration;
  const int16_t rowHeight = int16_t(box.bottom - box.top);
  const auto itemPoint = [&](int16_t item, int16_t initial) {
    POINT open{box.left, box.top};
    ClientToScreen(editor_.window, &open);
    // The popup opens 4 pixels into the box with the initial item there.
    return POINT{open.x + 4 + 10, open.y + 4 + (item - initial) * rowHeight + rowHeight / 2};
  };
  const auto length = [](int bit) { return float(4 * kQuarter >> bit); };
  struct Case {
    uint16_t before;
    int16_t item;  // 0 whole .. 6 sixty-fourth
    uint16_t modifiers;
    uint16_t expected;
    float expectedLength;
  };
  const Case cases[] = {
      {kSixteenthButton, 3, 0, 0x08, length(3)},                                            // an eighth
      {0x08 | kNoteValueTriplet, 1, 0, 0x02 | kNoteValueTriplet, length(1) * 2 / 3},       // modifier kept
      {0x04, 4, kModifierShift, 0x14, length(2) + length(4)},                               // added
      {0x04 | kNoteValueDot, 6, 0, 0x40 | kNoteValueDot, length(6) * 3 / 2},                // the last value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    gNoteValueButtons = c.before;
    RecomputeStepLengths(false);
    // The initial item: the shortest value of the set.
    int16_t initial = 0;
    for (int16_t bit = 0; bit < kNoteValueBitCount; ++bit)
      if ((c.before & (1u << bit)) != 0) initial = bit;
    ClickChoosing(box, itemPoint(c.item, initial), c.modifiers);
    EXPECT_EQ(gNoteValueButtons, c.expected);
    EXPECT_FLOAT_EQ(gStepNoteLength, c.expectedLength);
  }
  // Command while a quantize length is set: the quantize set changes and
  // the note set stays.
  gNoteValueButtons = 0x04;
  RecomputeStepLengths(false);
  gQuantizeValueButtons = 0x08;
  RecomputeStepLengths(true);
  ASSERT_EQ(gQuantizeLength, kQuarter / 2);
  ClickChoosing(box, itemPoint(4, 3), kModifierCommand);
  EXPECT_EQ(gQuantizeValueButtons, 0x10);
  EXPECT_EQ(gQuantizeLength, kSixteenth);
  EXPECT_EQ(gNoteValueButtons, 0x04);
  // Escape changes nothing.
  ProbePopup(box);
  EXPECT_EQ(gNoteValueButtons, 0x04);
  gQuantizeLength = 0;
  gQuantizeValueButtons = 0;
}

// The channel popup shows 1 to 16; the channel chosen becomes the
// track's and the current one. An audio track's box opens nothing.
TEST_F(HeaderValueBoxes, TheChannelPopupGivesTheTrackItsChannel) {
  Track* track = TrackAt(0);
  track->channel = 2;
  const std::map<std::string, POINT> items = ProbePopup(gEditorHeader.channel);
  for (int channel = 1; channel <= 16; ++channel) ASSERT_EQ(items.count(std::to_string(channel)), 1u) << channel;
  ClickChoosing(gEditorHeader.channel, items.at("11"));
  EXPECT_EQ(track->channel, 10);
  EXPECT_EQ(gCurrentChannel, 10);
  EXPECT_EQ(gDocumentDirty, 1);

  const uint8_t kind = track->kind;
  track->kind = kTrackKindAudio;
  const std::map<std::string, POINT> none = ProbePopup(gEditorHeader.channel);
  EXPECT_EQ(none.count("11"), 0u);
  track->kind = kind;
}

// With Alt in colour drawing the channel box chooses the colour of the
// channel's notes: the chooser starts from the settings' colour (its high
// bytes) and a colour confirmed is kept with each byte in both bytes of
// its 16-bit component; a cancelled chooser keeps the colour.
TEST_F(HeaderValueBoxes, AltOnTheChannelBoxChoosesTheChannelsNoteColour) {
  Track* track = TrackAt(0);
  track->channel = 3;
  const uint8_t keptOptions = gOptionBits;
  gOptionBits |= kOptionColorDrawing;
  const TbRGBColor kept = SettingsRgb(3);
  SetSettingsRgb(3, TbRGBColor{0x4000, 0x8000, 0xC000});
  struct Case {
    bool confirm;
    TbRGBColor expected;
  };
  const Case cases[] = {{false, {0x4000, 0x8000, 0xC000}}, {true, {10 * 257, 20 * 257, 30 * 257}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confirm);
    ChooserRequest asked{};
    WinSetChooserHook([&](const ChooserRequest& request, ChooserAnswer* answer) {
      asked = request;
      answer->chosen = c.confirm;
      answer->colour = RGB(10, 20, 30);
      return true;
    });
    Click(gEditorHeader.channel, kModifierOption);
    WinSetChooserHook(nullptr);
    EXPECT_EQ(asked.colour, RGB(0x40, 0x80, 0xC0));
    const TbRGBColor now = SettingsRgb(3);
    EXPECT_EQ(now.red, c.expected.red);
    EXPECT_EQ(now.green, c.expected.green);
    EXPECT_EQ(now.blue, c.expected.blue);
    EXPECT_EQ(track->channel, 3);
  }
  SetSettingsRgb(3, kept);
  gOptionBits = keptOptions;
}

// Without program names the program is dragged (none below program 1);
// the program reached is kept and inserted at the selection start as one
// undo step. The bank likewise, as its two controllers.
TEST_F(HeaderValueBoxes, ProgramAndBankDragsInsertTheirEventsAtTheSelectionStartAsOneUndoStep) {
  Track* track = TrackAt(0);
  const uint8_t channel = uint8_t(track->channel & 0x0F);
  ASSERT_TRUE(ShortRecordsOf(0).empty());
  const int32_t at = BarStart(3);
  gSelectionStartTick = at;
  gSelectionEndTick = at;

  struct Case {
    const Rect* box;
    int32_t before;
    int16_t dy;
    int32_t lowest, highest;  // where the drag ends
  };
  // A move more than 4 pixels from the box steps by 2 (the pointer goes back
  // to the box's middle after each).
  const Case cases[] = {{&gEditorHeader.program, 10, -10, 10 + 2, 10 + 4 * 2},
                        {&gEditorHeader.outputBank, 300, 10, 300 - 4 * 2, 300 - 2}};
  for (const Case& c : cases) {
    const bool bank = c.box == &gEditorHeader.outputBank;
    SCOPED_TRACE(bank ? "bank" : "program");
    if (bank)
      track->bankNumber = int16_t(c.before);
    else
      track->program = uint8_t(c.before);
    gDocumentDirty = 0;
    Drag(*c.box, c.dy, 4);
    const int32_t value = bank ? track->bankNumber : track->program;
    EXPECT_GE(value, c.lowest);
    EXPECT_LE(value, c.highest);
    const std::vector<ShortRecord> records = ShortRecordsOf(0);
    std::vector<ShortRecord> expected;
    if (bank) {
      expected = {{at, uint8_t(0xB0 | channel), 0, uint8_t(value >> 7)},
                  {at, uint8_t(0xB0 | channel), 32, uint8_t(value & 0x7F)}};
    } else {
      expected = {{at, uint8_t(0xC0 | channel), uint8_t(value), 0}};
    }
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].time, expected[i].time) << i;
      EXPECT_EQ(records[i].status, expected[i].status) << i;
      EXPECT_EQ(records[i].data1, expected[i].data1) << i;
      if (bank) EXPECT_EQ(records[i].data2, expected[i].data2) << i;
    }
    EXPECT_EQ(gDocumentDirty, 1);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(ShortRecordsOf(0).empty());
  }
  // A plain click changes nothing and inserts nothing.
  track->program = 10;
  Click(gEditorHeader.program);
  EXPECT_EQ(track->program, 10);
  EXPECT_TRUE(ShortRecordsOf(0).empty());
  EXPECT_FALSE(CanUndo());
}

// What the program and bank boxes send, taken from the output's routine.
std::vector<std::vector<uint8_t>> gSent;
void RecordSent(const MidiPacket* packet, uint8_t) {
  const uint8_t* bytes = packet->data;
  gSent.emplace_back(bytes, bytes + MidiPacketByteCount(packet));
}

// A track that plays through an output: the program reached is sent there
// as a program change on the output's channel and kept as the output's
// program; a bank as controllers 0 and 32.
TEST_F(HeaderValueBoxes, TheProgramAndBankAreSentThroughTheTracksOutput) {
  MakeOutputs(3, 1);
  Track* track = OnOutput(0, 2);
  OutputChannel* output = GetOutputRecord(2);
  ASSERT_NE(output, nullptr);
  output->slotRoutine[0] = SendRoutineId(RecordSent);
  const uint8_t channel = output->slotChannel[0];
  gSent.clear();
  track->program = 10;
  Drag(gEditorHeader.program, -10, 4);
  const uint8_t program = track->program;
  ASSERT_NE(program, 10);
  EXPECT_EQ(output->startProgram, program);
  ASSERT_FALSE(gSent.empty());
  EXPECT_EQ(gSent.back(), (std::vector<uint8_t>{uint8_t(0xC0 | channel), program}));

  gSent.clear();
  track->bankNumber = 300;
  Drag(gEditorHeader.outputBank, -10, 4);
  const int32_t bank = track->bankNumber;
  ASSERT_NE(bank, 300);
  ASSERT_EQ(gSent.size(), 2u);
  EXPECT_EQ(gSent[0], (std::vector<uint8_t>{uint8_t(0xB0 | channel), 0, uint8_t(bank >> 7)}));
  EXPECT_EQ(gSent[1], (std::vector<uint8_t>{uint8_t(0xB0 | channel), 32, uint8_t(bank & 0x7F)}));
  output->slotRoutine[0] = 0;
}

// A track that plays a plug-in instrument, with no program names for it:
// the program box pops up the plug-in's own programs (one it cannot name
// by its number from 1); the program chosen is selected in the plug-in
// itself, kept in the track and inserted at the selection start as one
// undo step. Escape chooses nothing and tells the plug-in nothing.
TEST_F(HeaderValueBoxes, APluginInstrumentsOwnProgramsAreChosenInThePlugin) {
  FakeEffect effect(0, 2);
  constexpr int32_t kPrograms = 3;
  effect.effect->numPrograms = kPrograms;
  const char* const names[kPrograms] = {"Warm Pad", "Glass Bell", ""};
  int32_t playing = 1;
  effect.onCall = [&](int32_t opcode, int32_t index, intptr_t value, void* ptr, float) -> intptr_t {
    switch (opcode) {
      case effGetProgram: return playing;
      case effSetProgram: playing = int32_t(value); return 0;
      case effGetProgramNameIndexed:
        if (index < 0 || index >= kPrograms || names[index][0] == 0) return 0;
        std::snprintf(static_cast<char*>(ptr), kVstMaxProgNameLen, "%s", names[index]);
        return 1;
      default: return 0;
    }
  };
  PluginInstance* instrument = MakeInstance(effect);
  ASSERT_NE(instrument, nullptr);
  Handle data = 0;
  ASSERT_EQ(NewAudioChannelData(&data, 48000.0f), noErr);
  static_cast<AudioChannelData*>(TbHandleDeref(data))->flags |= kAudioDataNotTrackSlot;
  SetChannelRackHead(data, instrument);
  int32_t port = -1;
  ASSERT_EQ(AssignSynthPort(data, &port, -1), noErr);
  Track* track = TrackAt(0);
  const uint8_t keptType = track->deviceType, keptPort = track->outputPort;
  track->deviceType = kDeviceTypeSoftSynth;
  track->outputPort = uint8_t(port);
  track->program = kNoProgram;
  const uint8_t channel = uint8_t(track->channel & 0x0F);
  const int32_t at = BarStart(2);
  gSelectionStartTick = at;
  gSelectionEndTick = at;

  const std::map<std::string, POINT> items = ProbePopup(gEditorHeader.program);
  for (const char* shown : {"Warm Pad", "Glass Bell", "3"}) EXPECT_EQ(items.count(shown), 1u) << shown;
  EXPECT_TRUE(effect.ValuesOf(effSetProgram).empty());
  EXPECT_EQ(track->program, kNoProgram);
  EXPECT_FALSE(CanUndo());

  if (items.count("Warm Pad") == 1) {
    effect.calls.clear();
    ClickChoosing(gEditorHeader.program, items.at("Warm Pad"));
    EXPECT_EQ(effect.ValuesOf(effSetProgram), std::vector<intptr_t>{0});
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(track->program, 0);
    const std::vector<ShortRecord> records = ShortRecordsOf(0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].time, at);
    EXPECT_EQ(records[0].status, uint8_t(0xC0 | channel));
    EXPECT_EQ(records[0].data1, 0);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(ShortRecordsOf(0).empty());
  }

  track->deviceType = keptType;
  track->outputPort = keptPort;
  SetChannelRackHead(data, nullptr);
  DisposeHandleAndClear(&data);
  DisposeHandleAndClear(&gSynthPorts);
  RefreshSynthPortCount();
  ReleasePluginInstance(instrument);
}

// The swing box drags the current arpeggiator page's swing byte within
// 20..80; the rest box, let go inside, advances the step-entry position
// to the next point of the grid swung by that page: every odd sixteenth
// from the bar line moved by (2 x swing / 100 - 1) of a sixteenth.
TEST_F(HeaderValueBoxes, TheSwingBoxSetsThePagesSwingAndTheRestBoxStepsBySwungSixteenths) {
  Arpeggiator* record = NewArpeggiator(0);
  ASSERT_NE(record, nullptr);
  const int32_t keptIndex = gCurrentArpeggiatorIndex;
  gCurrentArpeggiatorIndex = 0;
  uint8_t* page = ArpPage(record, record->bytes[kArpCurrentPageAt]);
  struct Case {
    uint8_t before;
    int16_t dy;
    int lowest, highest;
  };
  const Case cases[] = {{50, -10, 52, 58}, {78, -10, 80, 80}, {23, 10, 20, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.before));
    page[kPageSwingAt] = c.before;
    Drag(gEditorHeader.swing, c.dy, 4);
    EXPECT_GE(page[kPageSwingAt], c.lowest);
    EXPECT_LE(page[kPageSwingAt], c.highest);
    EXPECT_EQ(CurrentPageSwing(), page[kPageSwingAt]);
  }

  // Rests at swing 66 from bar 2.
  constexpr int16_t kSwing = 66;
  page[kPageSwingAt] = kSwing;
  SelectTool(kToolStepEntry);
  ResetStepEntry();
  const int32_t bar = BarStart(2);
  gSelectionStartTick = bar;
  gSelectionEndTick = bar;
  const auto swungPoint = [&](int32_t index) {
    const double late = index % 2 == 1 ? (2.0 * kSwing / 100 - 1) * kSixteenth : 0.0;
    return bar + int32_t(float(index * kSixteenth + late));
  };
  // Let go outside: nothing.
  TimeAdvanceVirtual((uint64_t(GetDoubleClickTime()) + 1) * 1000);
  const POINT rest = Centre(gEditorHeader.rest);
  Press(rest, {{rest.x, kPanesTop + 30}});
  EXPECT_EQ(gSelectionStartTick, bar);
  // Each rest ends at the next swung point: long and short sixteenths.
  for (int32_t step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    Click(gEditorHeader.rest);
    EXPECT_EQ(gSelectionStartTick, swungPoint(step));
  }
  EXPECT_TRUE(ShortRecordsOf(0).empty());
  EXPECT_TRUE(NotesOf(0).empty());
  page[kPageSwingAt] = kArpStraightSwing;
  gCurrentArpeggiatorIndex = keptIndex;
  SelectTool(kToolPencil);
}

}  // namespace
