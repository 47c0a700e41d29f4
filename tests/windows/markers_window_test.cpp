// The Markers window and its dialogs on a real window of the headless
// window layer, clicked as a user clicks: rows drawn with their times and
// labels, selection by click, shift-click and the Options popup's "Select
// All Locked Markers...", locks toggled in the lock column, a double click
// opening the Marker dialog, edits, deletes and shifts each one undo step,
// the chapter text on the clipboard, and a ruler's drag of a marker.
#include "windows/markers_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "commands/transpose.h"
#include "commands/transpose_dialog.h"
#include "core/key_signatures.h"
#include "core/memory_helpers.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/standin_app.h"
#include "generators/chord_scale_tables.h"
#include "generators/chord_symbols.h"
#include "generators/held_chord.h"
#include "midi/input/input_queues.h"
#include "midi/clock/transport_state.h"
#include "model/document_header.h"
#include "model/generators_hooks.h"
#include "model/marker_commands.h"
#include "model/scale_choosers.h"
#include "model/markers.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/backend/clipboard.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/windows/song_window_fixture.h"
#include "ui/colour_hooks.h"
#include "ui/colour_resources.h"
#include "ui/layout_sizes.h"
#include "ui/marker_flags.h"
#include "ui/scroll_bars.h"
#include "ui/window_records.h"
#include "ui/wiring.h"
#include "windows/main_windows.h"
#include "windows/marker_dialogs.h"
#include "windows/window_keys.h"
#include "windows/wiring.h"

namespace {

constexpr int32_t kRowHeight = 16;
constexpr int16_t kWidth = 360, kHeight = 8 * kRowHeight + kRowHeight + 1;  // header and eight rows

struct Shown {
  int32_t time;
  std::string name;
  bool selected;
  bool locked;
  bool operator==(const Shown& o) const {
    return time == o.time && name == o.name && selected == o.selected && locked == o.locked;
  }
};
std::ostream& operator<<(std::ostream& out, const Shown& m) {
  return out << "{" << m.time << " \"" << m.name << "\"" << (m.selected ? " selected" : "")
             << (m.locked ? " locked" : "") << "}";
}

class MarkersWindowTest : public SongWindowFixture {
 protected:
  static void SetUpTestSuite() { OpenResources("markers_program"); }
  static void TearDownTestSuite() { CloseResources(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpSong(1));
    gCurrentSection->sectionLength = 100000;
    gListRowHeight = kRowHeight;
    gDocHeader.eventListDisplay = 0;
    gMarkersCurrentRow = 0;
    OpenListWindow("Markers", kKindMarkers, kWidth, kHeight, &gMarkersWindow);
    Add(384 * 4 + 1, "Intro");     // bar 2
    Add(384 * 8 + 1, "Verse");     // bar 3
    Add(384 * 12 + 1, "Chorus");   // bar 4
    UpdateMarkersScrollBar();
    gDocumentDirty = 0;
  }

  static void Add(int32_t time, const std::string& name, uint8_t flags = 0) {
    Marker t{};
    t.time = time;
    t.kind = kMarkerKindMarker;
    t.flags = flags;
    t.name[0] = uint8_t(name.size());
    std::memcpy(t.name + 1, name.data(), name.size());
    ASSERT_EQ(InsertMarker(&t, nullptr, -1), noErr);
  }

  static std::vector<Shown> Markers() {
    std::vector<Shown> out;
    for (int32_t i = 0; i < GetMarkerCount(); ++i) {
      const Marker* m = GetMarker(i);
      const uint8_t* n = MarkerName(m);
      out.push_back({m->time, std::string(reinterpret_cast<const char*>(n + 1), n[0]),
                     (m->flags & kMarkerSelected) != 0, (m->flags & kMarkerLocked) != 0});
    }
    return out;
  }

  // A press and release at a client point, `when` milliseconds into the run.
  void Click(int16_t x, int16_t y, uint16_t modifiers = 0, uint32_t when = 1000) {
    PlacePress(x, y, modifiers, when);
    ClickMarkersWindow();
  }
  // The middle of row `row` (0-based, from the first row shown).
  static int16_t RowY(int32_t row) { return int16_t(kRowHeight + 1 + row * kRowHeight + kRowHeight / 2); }
  static constexpr int16_t kNameX = kMarkerNameColumn + 10;
  static constexpr int16_t kCurrentX = kMarkerTimeColumn + kMarkerTimeColumnWidth + 4;
  static constexpr int16_t kLockX = 4;

  // The strings the window drew, in order.
  std::vector<std::string> Drawn() { return DrawnBy(DrawMarkersWindow); }

  // Answers the next Marker dialog like a user: the routine fills the items
  // and names the button to press.
  void AnswerMarkerDialog(std::function<int32_t(HWND)> answer) {
    AnswerLiveDialogs([answer](int32_t templateId, HWND dialog) {
      return templateId == kMarkerDialog || templateId == kShiftMarkersDialog ? answer(dialog) : kItemCancel;
    });
  }
};

TEST_F(MarkersWindowTest, RowsShowTheTimeAndTheLabelInEitherForm) {
  struct Case {
    uint8_t smpteDisplay;
    std::vector<std::string> expected;
  };
  // 30 frames a second at 120 BPM: bar 2 is 2 seconds, bar 3 four.
  const std::vector<Case> cases = {
      {0, {"Bar Beat Clock\xC2\xA0\xC2\xA0 \xC2\xA0Name", "Options", "2:1:000", "1) Intro", "3:1:000", "2) Verse",
           "4:1:000", "3) Chorus"}},
      {1, {"HrMinSecFr\xC2\xA0\xC2\xA0 \xC2\xA0Name", "Options", "00:00:02.00", "1) Intro", "00:00:04.00", "2) Verse",
           "00:00:06.00", "3) Chorus"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.smpteDisplay));
    gDocHeader.eventListDisplay = c.smpteDisplay;
    EXPECT_EQ(Drawn(), c.expected);
  }
}

TEST_F(MarkersWindowTest, ClicksSelectOneRowShiftClicksARange) {
  Click(kNameX, RowY(0));
  Click(kNameX, RowY(2), kModifierShift, 5000);
  EXPECT_EQ(Markers(), (std::vector<Shown>{{1537, "Intro", true, false},
                                           {3073, "Verse", true, false},
                                           {4609, "Chorus", true, false}}));
  Click(kNameX, RowY(1), 0, 9000);
  EXPECT_EQ(Markers(), (std::vector<Shown>{{1537, "Intro", false, false},
                                           {3073, "Verse", true, false},
                                           {4609, "Chorus", false, false}}));
  // A click below the last row changes nothing.
  Click(kNameX, RowY(5), 0, 13000);
  EXPECT_TRUE(Markers()[1].selected);
}

TEST_F(MarkersWindowTest, TheLockColumnTogglesAndSelectAllLockedFollowsIt) {
  Click(kLockX, RowY(0));
  Click(kLockX, RowY(2), 0, 5000);
  Click(kLockX, RowY(0), 0, 9000);
  EXPECT_EQ(gDocumentDirty, 1);
  RunMarkersOption(kMarkerOptionSelectLocked);
  EXPECT_EQ(Markers(), (std::vector<Shown>{{1537, "Intro", false, false},
                                           {3073, "Verse", false, false},
                                           {4609, "Chorus", true, true}}));
}

TEST_F(MarkersWindowTest, TheCurrentRowColumnMovesTheSongPosition) {
  Click(kCurrentX, RowY(1));
  EXPECT_EQ(gMarkersCurrentRow, 1);
  EXPECT_EQ(gSongPosition.tick, 3073);
  EXPECT_FALSE(TransportRequestHas(kTransportPlay));
  // A second click there soon after is a double click: play from there.
  Click(kCurrentX, RowY(1), 0, 1000 + GetDoubleClickTime() / 2);
  EXPECT_TRUE(TransportRequestHas(kTransportPlay));
  ClearTransportRequestBits(kTransportPlay);
}

TEST_F(MarkersWindowTest, ADoubleClickEditsTheMarkerAndUndoPutsItBack) {
  struct Case {
    const char* what;
    std::string name, bar;
    std::vector<Shown> expected;
  };
  const std::vector<Case> cases = {
      {"a new name keeps its place", "Bridge", "3",
       {{1537, "Intro", false, false}, {3073, "Bridge", true, false}, {4609, "Chorus", false, false}}},
      {"a new time moves it to its sorted place", "Verse", "5",
       {{1537, "Intro", false, false}, {4609, "Chorus", false, false}, {6145, "Verse", true, false}}},
  };
  const std::vector<Shown> before = Markers();
  uint32_t when = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shownName;
    AnswerMarkerDialog([&](HWND dialog) {
      char text[256];
      GetDlgItemText(dialog, kMarkerNameItem, text, int32_t(sizeof text));
      shownName = text;
      SetDlgItemText(dialog, kMarkerNameItem, c.name.c_str());
      SetDlgItemText(dialog, kMarkerBarItem, c.bar.c_str());
      return kItemOk;
    });
    Click(kNameX, RowY(1), 0, when);
    Click(kNameX, RowY(1), 0, when + 10);
    when += 100000;
    EXPECT_EQ(shownName, "Verse");
    EXPECT_EQ(Markers(), c.expected);
    EXPECT_EQ(gDocumentDirty, 1);
    UndoLastStep();
    for (int32_t i = 0; i < GetMarkerCount(); ++i) GetMarker(i)->flags &= uint8_t(~kMarkerSelected);
    EXPECT_EQ(Markers(), before);
  }
}

TEST_F(MarkersWindowTest, TheMarkerDialogCutsNamesDeletesAndGoesOnWithNext) {
  // A name longer than the dialog keeps is cut at 120 characters.
  const std::string longName(200, 'x');
  AnswerMarkerDialog([&](HWND dialog) {
    SetDlgItemText(dialog, kMarkerNameItem, longName.c_str());
    return kItemOk;
  });
  EXPECT_EQ(RunMarkerDialog(false, 0, 0), kItemOk);
  EXPECT_EQ(Markers()[0].name, std::string(kMarkerNameLimit, 'x'));

  // Next on the last marker goes on with the first.
  std::vector<std::string> seen;
  AnswerMarkerDialog([&](HWND dialog) {
    for (int32_t n = 0; n < 2; ++n) {
      char text[256];
      GetDlgItemText(dialog, kMarkerNameItem, text, int32_t(sizeof text));
      seen.push_back(text);
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kMarkerNextItem, BN_CLICKED), 0);
    }
    return kItemCancel;
  });
  RunMarkerDialog(false, 0, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"Chorus", std::string(kMarkerNameLimit, 'x')}));

  // Delete removes the marker in one undo step.
  AnswerMarkerDialog([](HWND) { return kMarkerDeleteItem; });
  RunMarkerDialog(false, 0, 1);
  EXPECT_EQ(GetMarkerCount(), 2);
  EXPECT_EQ(Markers()[1].name, "Chorus");
  UndoLastStep();
  EXPECT_EQ(GetMarkerCount(), 3);
  EXPECT_EQ(Markers()[1].name, "Verse");

  // Cancel changes nothing.
  const std::vector<Shown> before = Markers();
  AnswerMarkerDialog([](HWND dialog) {
    SetDlgItemText(dialog, kMarkerNameItem, "gone");
    return kItemCancel;
  });
  RunMarkerDialog(false, 0, 0);
  EXPECT_EQ(Markers(), before);
}

TEST_F(MarkersWindowTest, NewMarkerFromTheOptionsPopupGoesToTheSelectionStart) {
  gSelectionStartTick = 2000;
  AnswerMarkerDialog([](HWND dialog) {
    SetDlgItemText(dialog, kMarkerNameItem, "Drop");
    return kItemOk;
  });
  Click(kNameX, RowY(0));
  RunMarkersOption(kMarkerOptionNew);
  ASSERT_EQ(GetMarkerCount(), 4);
  const std::vector<Shown> shown = Markers();
  EXPECT_EQ(shown[1], (Shown{2000, "Drop", true, false}));
  EXPECT_FALSE(shown[0].selected);
  EXPECT_EQ(int32_t(GetMarker(1)->kind), kMarkerKindMarker);
  EXPECT_EQ(int32_t(GetMarker(1)->realTime), TicksToSubframes(2000));
}

// A new marker whose typed name is a chord symbol is a chord marker: the
// chord the generator's parser reads from the name, that chord's scale,
// and a bar's length (4/4 at 384 clocks a quarter); any other name gives
// no chord, and a marker edited without typing its name keeps its chord.
TEST_F(MarkersWindowTest, AChordNameTypedMakesAChordMarkerLastingABar) {
  const auto savedParse = gGenerators.ParseChordName;
  gGenerators.ParseChordName = ParseChordName;
  uint16_t cm7 = 0;
  uint8_t bass = 0;
  Str255 name = {3, 'C', 'm', '7'};
  ASSERT_EQ(ParseChordName(name, &cm7, &bass), 0);
  ASSERT_NE(cm7 & 0xFF, 0);
  struct Case {
    const char* typed;
    int32_t at;
    uint16_t chord;
    uint16_t length;
  };
  const Case cases[] = {{"Cm7", 2000, cm7, 4 * 384}, {"Drop", 3000, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    gSelectionStartTick = c.at;
    AnswerMarkerDialog([&c](HWND dialog) {
      SetDlgItemText(dialog, kMarkerNameItem, c.typed);
      return kItemOk;
    });
    Click(kNameX, RowY(0));
    RunMarkersOption(kMarkerOptionNew);
    const Marker* made = nullptr;
    for (int32_t n = 0; n < GetMarkerCount(); ++n)
      if (GetMarker(n)->time == c.at) made = GetMarker(n);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(uint16_t{made->chord}, c.chord);
    EXPECT_EQ(uint16_t{made->length}, c.length);
    if (c.chord != 0) EXPECT_EQ(uint16_t{made->chordScale}, ScaleOfChord(c.chord));
  }
  // The chord marker edited without its name typed keeps its chord.
  int32_t index = -1;
  for (int32_t n = 0; n < GetMarkerCount(); ++n)
    if (GetMarker(n)->time == 2000) index = n;
  ASSERT_GE(index, 0);
  AnswerMarkerDialog([](HWND) { return kItemOk; });
  RunMarkerDialog(false, 0, index);
  EXPECT_EQ(uint16_t{GetMarker(index)->chord}, cm7);
  gGenerators.ParseChordName = savedParse;
}

// The chord word a chord symbol names, as the generator's parser reads it.
uint16_t ChordWordOfSymbol(const std::string& symbol) {
  Str255 name;
  name[0] = uint8_t(symbol.size());
  std::memcpy(name + 1, symbol.data(), symbol.size());
  uint16_t chord = 0;
  uint8_t bass = 0;
  EXPECT_EQ(ParseChordName(name, &chord, &bass), 0) << symbol;
  return chord;
}

// The row of a built-in table with the name, from the table list itself.
int32_t RowNamed(const NamedIntervalTable* (*tables)(int32_t*), const std::string& name) {
  int32_t count = 0;
  const NamedIntervalTable* table = tables(&count);
  for (int32_t row = 0; row < count; ++row)
    if (name == table[row].name) return row;
  ADD_FAILURE() << "no table " << name;
  return -1;
}

std::string ItemText(HWND dialog, int32_t item) {
  char text[256] = {};
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  return text;
}

std::string ComboRowText(HWND dialog, int32_t item, int32_t row) {
  char text[256] = {};
  SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(row), LPARAM(text));
  return text;
}

std::string ComboShown(HWND dialog, int32_t item) {
  return ComboRowText(dialog, item, int32_t(SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0)));
}

// A popup row chosen as the user's click chooses it: the list's new row and
// its notice to the dialog.
void ChooseRow(HWND dialog, int32_t item, int32_t row) {
  SendDlgItemMessage(dialog, item, CB_SETCURSEL, WPARAM(row), 0);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, item)));
}

// The chord fields show what a typed chord name says (root, type and the
// chord's scale); choosing another root, type or scale by hand sets the
// marker's chord as that symbol would, "None" (listed after the chord
// types) clears it, and the lead key field sets the lead key's pitch class.
TEST_F(MarkersWindowTest, TheChordPopupsSetTheMarkersChordScaleAndLeadKey) {
  int32_t chordTypes = 0;
  BuiltInChordTables(&chordTypes);
  Add(2000, "Drop");
  const int32_t index = 1;
  ASSERT_EQ(int32_t{GetMarker(index)->time}, 2000);
  struct Shown {
    int32_t rows = 0;
    std::string lastRow, root, chord, scale;
  } shown;
  bool applyLabelShown = false, chordRootShown = true;
  AnswerMarkerDialog([&](HWND dialog) {
    // A marker without generator settings opens collapsed: the chord
    // fields hidden with the generator's, "Apply Changes To:" still there.
    applyLabelShown = IsWindowVisible(GetDlgItem(dialog, kMarkerApplyLabelItem));
    chordRootShown = IsWindowVisible(GetDlgItem(dialog, kMarkerChordRootItem));
    shown.rows = int32_t(SendDlgItemMessage(dialog, kMarkerChordItem, CB_GETCOUNT, 0, 0));
    shown.lastRow = ComboRowText(dialog, kMarkerChordItem, shown.rows - 1);
    SetDlgItemText(dialog, kMarkerNameItem, "F#7");
    shown.root = ItemText(dialog, kMarkerChordRootItem);
    shown.chord = ComboShown(dialog, kMarkerChordItem);
    shown.scale = ComboShown(dialog, kMarkerScaleItem);
    // By hand: the minor chord on B flat, the Dorian scale, lead key D.
    ChooseRow(dialog, kMarkerChordItem, RowNamed(BuiltInChordTables, "m"));
    SetDlgItemText(dialog, kMarkerChordRootItem, "Bb");
    ChooseRow(dialog, kMarkerScaleItem, RowNamed(BuiltInScaleTables, "Dorian"));
    SetDlgItemText(dialog, kMarkerLeadKeyItem, "D");
    return kItemOk;
  });
  RunMarkerDialog(false, 0, index);
  EXPECT_TRUE(applyLabelShown);
  EXPECT_FALSE(chordRootShown);
  EXPECT_EQ(shown.rows, chordTypes + 1);
  EXPECT_EQ(shown.lastRow, "None");
  EXPECT_EQ(shown.root, "F#");
  EXPECT_EQ(shown.chord, "7");
  EXPECT_EQ(shown.scale, FindScaleTable(ScaleOfChord(ChordWordOfSymbol("F#7")))->name);
  const Marker* m = GetMarker(index);
  EXPECT_EQ(uint16_t{m->chord}, ChordWordOfSymbol("Bbm"));
  EXPECT_STREQ(FindScaleTable(m->chordScale)->name, "Dorian");
  EXPECT_EQ(m->leadKey & 0x0F, 2);
  EXPECT_EQ(uint16_t{m->length}, 4 * 384) << "a typed chord name lasts a bar";

  // Opened again, the fields show the marker's chord; "None" clears it.
  AnswerMarkerDialog([&](HWND dialog) {
    shown.root = ItemText(dialog, kMarkerChordRootItem);
    shown.chord = ComboShown(dialog, kMarkerChordItem);
    ChooseRow(dialog, kMarkerChordItem, chordTypes);
    return kItemOk;
  });
  RunMarkerDialog(false, 0, index);
  EXPECT_EQ(shown.root, "Bb");
  EXPECT_EQ(shown.chord, "m");
  EXPECT_EQ(uint16_t{GetMarker(index)->chord}, 0);
}

// A chord held on the MIDI input names a new marker once the keys have been
// still for a moment: A, C and E name "Am" (a key played before the dialog
// opened does not count), and the chord fields follow as if it was typed.
// During a recording pass the input is left to the recording.
TEST_F(MarkersWindowTest, AChordHeldOnTheInputNamesTheMarker) {
  TimeUseVirtualClock(true);
  std::array<InputRingSlot, 16> slots{};
  MidiInputQueue queue{};
  ASSERT_EQ(InputRingInit(&queue.ring, slots.data(), int32_t(slots.size())), noErr);
  gMidiInputList = &queue;
  const uint8_t held[] = {57, 60, 64};
  // 1/60 s a platform tick.
  const uint64_t settle = uint64_t(kHeldChordSettleTicks) * 1000000 / 60 + 1;
  std::string early, late, chord;
  // A key played before the dialog opened does not count.
  {
    const InputEvent stale{0, 0x90, 50, 90, 0, 0, {}};
    QueueInputEvent(&queue, &stale);
  }
  gSelectionStartTick = 2000;
  AnswerMarkerDialog([&](HWND dialog) {
    for (uint8_t key : held) {
      const InputEvent on{0, 0x90, key, 90, 0, 0, {}};
      QueueInputEvent(&queue, &on);
    }
    SendMessage(dialog, WM_TIMER, kMarkerChordTimer, 0);
    early = ItemText(dialog, kMarkerNameItem);
    TimeAdvanceVirtual(settle);
    SendMessage(dialog, WM_TIMER, kMarkerChordTimer, 0);
    late = ItemText(dialog, kMarkerNameItem);
    chord = ComboShown(dialog, kMarkerChordItem);
    return kItemOk;
  });
  RunMarkersOption(kMarkerOptionNew);
  // While a recording pass runs, what the inputs receive is the
  // recording's: the dialog leaves it queued and names nothing.
  gRecording = 1;
  std::string whileRecording = "?";
  bool stillQueued = false;
  AnswerMarkerDialog([&](HWND dialog) {
    for (uint8_t key : held) {
      const InputEvent on{0, 0x90, key, 90, 0, 0, {}};
      QueueInputEvent(&queue, &on);
    }
    TimeAdvanceVirtual(settle);
    SendMessage(dialog, WM_TIMER, kMarkerChordTimer, 0);
    whileRecording = ItemText(dialog, kMarkerNameItem);
    stillQueued = ReadInputQueue(&queue) != nullptr;
    return kItemCancel;
  });
  RunMarkerDialog(true, 3000, -1);
  gRecording = 0;
  gMidiInputList = nullptr;
  TimeUseVirtualClock(false);
  EXPECT_EQ(whileRecording, "");
  EXPECT_TRUE(stillQueued);
  EXPECT_EQ(early, "") << "the keys were still moving";
  EXPECT_EQ(late, "Am");
  EXPECT_EQ(chord, "m");
  const Marker* made = nullptr;
  for (int32_t n = 0; n < GetMarkerCount(); ++n)
    if (GetMarker(n)->time == 2000) made = GetMarker(n);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(StringFromPascal(made->name), "Am");
  EXPECT_EQ(uint16_t{made->chord}, ChordWordOfSymbol("Am"));
  EXPECT_EQ(uint16_t{made->length}, 4 * 384);
}

// Transpose with the Markers window in front moves the selected chord
// markers only: the root and the bass after "/" by the interval the dialog
// gives, spelled in the section's key, the chord type and the rest of the
// name kept; other names and unselected markers stay. One undo step. From
// the Tracks window a chromatic shift of every track moves the range's
// chord markers with the notes.
TEST_F(MarkersWindowTest, TransposeMovesTheSelectedChordMarkers) {
  constexpr int16_t kOptionsTransposeItem = 3;
  constexpr int32_t kUp = 3;
  // The song model reads chord names through the generators' parser.
  const auto savedParse = gGenerators.ParseChordName;
  gGenerators.ParseChordName = ParseChordName;
  // The Markers window in front, as the program's window list tells it.
  const auto savedFront = gUserInterface.GetFrontWindowKind;
  gUserInterface.GetFrontWindowKind = [] { return int16_t(kKindMarkers); };
  // F major: the key spells B flat, not A sharp.
  constexpr uint8_t kFMajor = 11 | kKeyFlatSide;
  gCurrentSection->defaultKey = kFMajor;
  struct Case {
    const char* name;
    bool selected;
    int32_t rootClass;  // -1: not a chord symbol
    const char* rest;   // what follows the root, bass excluded
    int32_t bassClass;  // -1: none
  };
  const Case cases[] = {{"Cm7", true, 0, "m7", -1},
                        {"G7/B", true, 7, "7", 11},
                        {"Eb", false, 3, "", -1},
                        {"Bridge", true, -1, "", -1}};
  int32_t time = 5000;
  for (const Case& c : cases) {
    Add(time += 100, c.name, c.selected ? kMarkerSelected : 0);
    GetMarker(GetMarkerCount() - 1)->chord = uint16_t(c.rootClass >= 0 ? ChordWordOfSymbol(c.name) : 0);
  }
  const std::vector<Shown> before = Markers();
  // The new root as the section's key spells its pitch class.
  auto spelled = [](int32_t pitchClass) {
    const uint8_t key = gKeyByte;
    gKeyByte = kFMajor;
    Str255 letter;
    FormatNoteLetter(letter, int16_t((pitchClass + kUp) % 12), kSpellByKey);
    gKeyByte = key;
    return StringFromPascal(letter);
  };
  // Each chord marker that moves has its root and bass moved and its chord
  // word that of its new name; the others keep their names.
  auto expectMoved = [&](const char* what, bool onlySelected) {
    int32_t at = 5000;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(what) + ": " + c.name);
      at += 100;
      const Marker* m = nullptr;
      for (int32_t n = 0; n < GetMarkerCount(); ++n)
        if (int32_t{GetMarker(n)->time} == at) m = GetMarker(n);
      ASSERT_NE(m, nullptr);
      std::string expected = c.name;
      if ((c.selected || !onlySelected) && c.rootClass >= 0) {
        expected = spelled(c.rootClass) + c.rest;
        if (c.bassClass >= 0) expected += "/" + spelled(c.bassClass);
      }
      EXPECT_EQ(StringFromPascal(m->name), expected);
      if (c.rootClass >= 0) EXPECT_EQ(uint16_t{m->chord}, ChordWordOfSymbol(expected));
    }
  };
  // The Transpose dialog answered with a scale and a step from C4 to `to`.
  auto answerTranspose = [](int32_t scale, const char* to) {
    AnswerLiveDialogs([scale, to](int32_t templateId, HWND dialog) {
      if (templateId != kTransposeDialog) return kItemCancel;
      SendDlgItemMessage(dialog, kTransposeScaleItem, CB_SETCURSEL, WPARAM(scale), 0);
      SetDlgItemText(dialog, kTransposeFromNoteItem, "60");
      SetDlgItemText(dialog, kTransposeToNoteItem, to);
      return kItemOk;
    });
  };
  answerTranspose(ChoiceOfScaleId(kScaleChromatic), "63");
  DoOptionsMenuCommand(kOptionsTransposeItem, 0);
  EXPECT_EQ(gEditFocusKind, kFocusMarkers);
  expectMoved("from the markers", true);
  UndoLastStep();
  EXPECT_EQ(Markers(), before);

  // From the Tracks window a chromatic shift of every track also moves the
  // chord markers of the range, selected or not; a step of C major (not
  // chromatic) leaves them.
  gUserInterface.GetFrontWindowKind = [] { return int16_t(kKindTracks); };
  SelectAllTracks();
  SetRangeTicks(5000, 5000 + 100 * int32_t(std::size(cases)) + 1);
  DoOptionsMenuCommand(kOptionsTransposeItem, 0);
  expectMoved("from the tracks", false);
  UndoLastStep();
  EXPECT_EQ(Markers(), before);
  answerTranspose(ChoiceOfScaleId(kScaleMajor), "64");
  DoOptionsMenuCommand(kOptionsTransposeItem, 0);
  EXPECT_EQ(Markers(), before);
  gGenerators.ParseChordName = savedParse;
  gUserInterface.GetFrontWindowKind = savedFront;
}

TEST_F(MarkersWindowTest, ShiftMarkersMovesTheSelectedOnesByTheFirstOnesStep) {
  // Without a selection nothing is shown.
  int32_t made = 0;
  CountDialogsMade(&made);
  EXPECT_EQ(RunShiftMarkersDialog(), -1);
  EXPECT_EQ(made, 0);

  GetMarker(1)->flags |= kMarkerSelected;
  GetMarker(2)->flags |= kMarkerSelected;
  struct Case {
    const char* what;
    int32_t radio;
    std::vector<std::pair<int32_t, const char*>> fields;
  };
  // The first selected marker (bar 3) moves to bar 5, which is 8 seconds.
  const std::vector<Case> cases = {
      {"by bar", kShiftByBarsItem, {{kShiftBarItem, "5"}, {kShiftBarItem + 1, "1"}, {kShiftBarItem + 2, "0"}}},
      {"by time code", kShiftBySmpteItem, {{kShiftHourItem + 2, "8"}, {kShiftHourItem + 3, "0"}}},
  };
  const std::vector<Shown> before = Markers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerMarkerDialog([&](HWND dialog) {
      CheckDlgButton(dialog, kShiftBySmpteItem, c.radio == kShiftBySmpteItem ? 1 : 0);
      CheckDlgButton(dialog, kShiftByBarsItem, c.radio == kShiftByBarsItem ? 1 : 0);
      for (const auto& [item, text] : c.fields) SetDlgItemText(dialog, item, text);
      return kItemOk;
    });
    EXPECT_EQ(RunShiftMarkersDialog(), kItemOk);
    EXPECT_EQ(Markers(), (std::vector<Shown>{{1537, "Intro", false, false},
                                             {384 * 16 + 1, "Verse", true, false},
                                             {384 * 20 + 1, "Chorus", true, false}}));
    UndoLastStep();
    EXPECT_EQ(Markers(), before);
  }
}

TEST_F(MarkersWindowTest, ChapterTextIsPairsOfLinesOnTheClipboard) {
  const struct {
    uint8_t smpteDisplay;
    const char* expected;
  } cases[] = {
      {0, "[2:1:000]\r\nIntro\r\n[3:1:000]\r\nVerse\r\n[4:1:000]\r\nChorus\r\n"},
      {1, "[00:00:02.00]\r\nIntro\r\n[00:00:04.00]\r\nVerse\r\n[00:00:06.00]\r\nChorus\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.smpteDisplay));
    gDocHeader.eventListDisplay = c.smpteDisplay;
    RunMarkersOption(kMarkerOptionChapterText);
    ASSERT_TRUE(OpenClipboard(0));
    const Handle text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, 0u);
    EXPECT_STREQ(static_cast<const char*>(TbHandleDeref(text)), c.expected);
    CloseClipboard();
  }
}

TEST_F(MarkersWindowTest, ADraggedMarkerKeepsItsRealTimeAndUndoes) {
  Marker* verse = GetMarker(1);
  verse->flags |= kMarkerLocked;
  const int32_t realTime = verse->realTime;
  EXPECT_EQ(MoveMarkerToTime(1, 10000), noErr);
  EXPECT_EQ(Markers()[2], (Shown{10000, "Verse", false, true}));
  EXPECT_EQ(int32_t(GetMarker(2)->realTime), realTime);
  // The next upkeep puts a locked marker back at its real time.
  UpdateMarkerTimes(false);
  EXPECT_EQ(Markers()[1], (Shown{3073, "Verse", false, true}));
  EXPECT_EQ(MoveMarkerToTime(7, 10), kErrParam);
  EXPECT_EQ(MoveMarkerToTime(0, 4000), noErr);
  UndoLastStep();
  EXPECT_EQ(Markers()[0].time, 1537);
}

TEST_F(MarkersWindowTest, TheScrollBarFollowsTheCountAndScrollingMovesTheRows) {
  for (int32_t i = 0; i < 12; ++i) Add(20000 + i * 10, "m" + std::to_string(i));
  UpdateMarkersScrollBar();
  EXPECT_EQ(VisibleMarkerRows(), 8);
  EXPECT_EQ(GetScrollBarMax(gMarkersWindow, 0, kAxisVertical), 15 - 8);
  ScrollMarkersWindow(kMarkerScrollPageDown);
  EXPECT_EQ(FirstVisibleMarkerRow(), 7);
  ScrollMarkersWindow(kMarkerScrollLineDown);
  EXPECT_EQ(FirstVisibleMarkerRow(), 7);  // the last page shows already
  ScrollMarkersWindow(kMarkerScrollLineUp);
  EXPECT_EQ(FirstVisibleMarkerRow(), 6);
  const std::vector<std::string> drawn = Drawn();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "7) m3"), drawn.end());
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "1) Intro"), drawn.end());
  // A click lands on the row shown there.
  Click(kNameX, RowY(0));
  EXPECT_TRUE(Markers()[6].selected);
  // A window made shorter shows fewer rows and its bar follows at the
  // next paint.
  MoveWindow(record_.window, 40, 30, kWidth, kRowHeight + 1 + 4 * kRowHeight, true);
  Drawn();
  EXPECT_EQ(VisibleMarkerRows(), 4);
  EXPECT_EQ(GetScrollBarMax(gMarkersWindow, 0, kAxisVertical), 15 - 4);
  RECT bar{}, window{};
  GetWindowRect(record_.control1, &bar);
  GetWindowRect(record_.window, &window);
  EXPECT_EQ(bar.bottom, window.bottom);
}

// A scheme's list font sets the row height: the redraw that follows a
// scheme change fits the bar to the rows that now fit, and draws at once.
TEST_F(MarkersWindowTest, ASchemeChangesRowHeightReachesTheScrollBarAtOnce) {
  for (int32_t i = 0; i < 12; ++i) Add(20000 + i * 10, "m" + std::to_string(i));
  UpdateMarkersScrollBar();
  ASSERT_EQ(GetScrollBarMax(gMarkersWindow, 0, kAxisVertical), 15 - 8);
  constexpr int32_t kTallRow = 2 * kRowHeight;
  gListRowHeight = kTallRow;
  DrainMessages();
  ValidateRect(record_.window, nullptr);
  gSchemeWindows.RedrawWindowWithScrollBar(SchemeWindow::kMarkers);
  const int32_t fit = (kHeight - (kTallRow + 1)) / kTallRow;
  EXPECT_EQ(GetScrollBarMax(gMarkersWindow, 0, kAxisVertical), 15 - fit);
  // Drawn there and then: nothing is left waiting for a paint.
  EXPECT_FALSE(GetUpdateRect(record_.window, nullptr, false));
}

TEST_F(MarkersWindowTest, ARulerFlagShowsTheLabelBesideItsLine) {
  struct Case {
    uint8_t kind;
    const char* label;
    bool mark;
  };
  const Case cases[] = {{kMarkerKindMarker, "2) Verse", true}, {kMarkerKindLyric, "Verse", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Marker* verse = GetMarker(1);
    verse->kind = c.kind;
    TbPortCurrentSet(record_.port);
    DrawEmptyWindow();
    DrawTextJournalClear();
    const Rect flag = {20, 100, 40, 300};
    DrawMarkerFlag(&flag, verse, 1);
    const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, c.label);
    EXPECT_GT(drawn[0].rect.left, flag.left);
    EXPECT_LE(drawn[0].rect.bottom, flag.bottom);
  }
}

TEST_F(MarkersWindowTest, TheCurrentRowFollowsTheSongPosition) {
  const struct {
    int32_t tick;
    int32_t row;
  } cases[] = {{1, 0}, {3073, 1}, {4000, 1}, {90000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tick);
    gSongPosition.tick = c.tick;
    ShowMarkerAtSongPosition();
    EXPECT_EQ(gMarkersCurrentRow, c.row);
  }
  gSongPosition.tick = 0;
}

// The M key: a new marker at the song position, named in the Marker
// dialog; cancelled, nothing is added.
TEST_F(MarkersWindowTest, TheMKeyAddsAMarkerAtTheSongPosition) {
  const size_t before = Markers().size();
  constexpr int32_t kTick = 2000;
  gSongPosition.tick = kTick;
  AnswerMarkerDialog([](HWND) { return kItemCancel; });
  EXPECT_EQ(HandleWindowKey('m', 0), uint16_t('m'));
  EXPECT_EQ(Markers().size(), before);
  AnswerMarkerDialog([](HWND dialog) {
    SetDlgItemText(dialog, kMarkerNameItem, "Bridge");
    return kItemOk;
  });
  EXPECT_EQ(HandleWindowKey('M', 0), uint16_t('M'));
  const std::vector<Shown> after = Markers();
  ASSERT_EQ(after.size(), before + 1);
  const auto added = std::find_if(after.begin(), after.end(), [](const Shown& m) { return m.name == "Bridge"; });
  ASSERT_NE(added, after.end());
  EXPECT_EQ(added->time, kTick);
  gSongPosition.tick = 0;
}

TEST_F(MarkersWindowTest, AnEditWithoutRoomForItsUndoStepChangesNothing) {
  const std::vector<Shown> before = Markers();
  AnswerMarkerDialog([](HWND dialog) {
    SetDlgItemText(dialog, kMarkerNameItem, "Bridge");
    SetDlgItemText(dialog, kMarkerBarItem, "9");
    // No room left for the undo step's copy of the section.
    constexpr int64_t kCap = 200000000;
    TbMemorySetLimit(kCap);
    TbMemorySetLimit(kCap - GetFreeMemory());
    return kItemOk;
  });
  RunMarkerDialog(false, 0, 1);
  TbMemorySetLimit(kNoMemoryLimit);
  EXPECT_EQ(Markers(), before);
  EXPECT_FALSE(CanUndo());
  EXPECT_NE(gMemoryErrorPending, 0) << "the memory alert was shown";
  // The alert is answered: a save after this test must not meet it.
  gMemoryErrorPending = 0;
}

TEST_F(MarkersWindowTest, AMarkerOfAnOlderDocumentShowsItsTickAsTimeCode) {
  // The short form keeps no real time: its time code comes from its tick.
  Marker t{};
  t.time = 384 * 16 + 1;  // bar 5: 8 seconds
  auto* old = reinterpret_cast<ShortMarker*>(&t);
  old->kind = kMarkerKindShort;
  std::memcpy(old->name, "\x03Old", 4);
  ASSERT_EQ(InsertMarker(&t, nullptr, -1), noErr);
  gDocHeader.eventListDisplay = 1;
  const std::vector<std::string> drawn = Drawn();
  const auto label = std::find(drawn.begin(), drawn.end(), "4) Old");
  ASSERT_NE(label, drawn.end());
  EXPECT_EQ(*(label - 1), "00:00:08.00");
}

}  // namespace
