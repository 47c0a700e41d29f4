// The generator window on the headless window layer with the program's own
// template and window procedures: its buttons generate, show and apply
// parts of a small track, its popups and boxes set the generator's
// settings, and every value it sets is found in the track's own settings
// afterwards and comes back when the track is chosen again.
#include "windows/generator_window.h"

#include "windows/generator_preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "commands/event_walk.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/transport.h"
#include "platform/mm_timer.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/random.h"
#include "generators/generator_block.h"
#include "generators/generator_window.h"
#include "model/generators_hooks.h"
#include "app/window_kinds.h"
#include "core/user_feedback.h"
#include "core/ui_hooks.h"
#include "generators/generator_performance.h"
#include "generators/generator_patterns.h"
#include "generators/generator_presets.h"
#include "generators/seed_history.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/resolution.h"
#include "model/scale_choosers.h"
#include "model/selection_range.h"
#include "model/track_generator_block.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/paint.h"
#include "tests/app/menu_fixture.h"
#include "tests/app/window_picture.h"
#include "tests/model/section_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/track_lists.h"
#include "tests/support/dialog_answers.h"
#include "ui/dialog_items.h"
#include "ui/file_choosers.h"
#include "ui/popup_menus.h"
#include "ui/toolkit/menu_helpers.h"
#include "windows/window_keys.h"
#include "model/locators.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "app/program_shell.h"
#include "platform/time.h"

namespace {

constexpr UINT kGeneratorMenuItem = 132;
constexpr int32_t kQuarter = 384;
constexpr RandomState kSeed{123456789u, 362436069u, 521288629u, 88675123u, 7654321u};
// The segment colours by algorithm, as the window's description gives
// them, and the current part's frame.
constexpr uint32_t kColours[] = {
    0x009900, 0x00EF00, 0x80DF60, 0xFF6666, 0xEF0030, 0xF26820, 0xFFD866, 0xFFFF00, 0x8FFFC0, 0x10FFFF, 0x808FAF,
    0x584878, 0xC0C0E0, 0x7050D0, 0x8030A0, 0x681068, 0x524088, 0x924068, 0x785054, 0xFF6208, 0xFFD218, 0xC0C0FF};
constexpr uint32_t kCurrentFrame = 0x96BEFF;
// The record's fields, by their offsets in the settings record.
constexpr int32_t kEnabledAt = 10, kFlags29At = 29, kInsertLowAt = 26, kInsertHighAt = 27;
const char kCheck[] = "\xE2\x9C\x93";

std::string gPresetRoot;

struct PartNote {
  int32_t time, pitch;
  bool operator==(const PartNote& o) const { return time == o.time && pitch == o.pitch; }
};
std::ostream& operator<<(std::ostream& out, const PartNote& n) { return out << "{" << n.time << " p" << n.pitch << "}"; }

std::vector<PartNote> NotesOf(Handle list) {
  std::vector<PartNote> notes;
  if (list == 0) return notes;
  const auto* at = static_cast<const uint8_t*>(TbHandleDeref(list));
  const uint8_t* end = at + TbHandleSize(list);
  while (at + sizeof(TrackEvent) <= end) {
    const auto* e = reinterpret_cast<const TrackEvent*>(at);
    if (e->time == 0) break;
    if ((e->status & 0xF0) == kEventKindNote) notes.push_back({e->time, reinterpret_cast<const NoteEvent*>(e)->pitch});
    at += GetEventLength(e);
  }
  return notes;
}

std::vector<uint8_t> Bytes(Handle list) {
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(list));
  return {p, p + TbHandleSize(list)};
}

class GeneratorWindowTest : public MenuFixtureOver<SectionFixture> {
 protected:
  void SetUp() override {
    MenuFixtureOver<SectionFixture>::SetUp();
    // The clock steps only when a test steps it: a part chosen starts the
    // song, and no clock thread plays it meanwhile.
    MmTimerSetManual(true);
    MakeSection(3);
    gCurrentSection->sectionLength = 100000;
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = kQuarter;
    gCurrentSection->defaultTempo = 1200;
    savedClocks_ = gClocksPerQuarter;
    gClocksPerQuarter = kQuarter;
    FillNoteLengths(4 * kQuarter);
    gRandomState = kSeed;
    gRandomBitCount = 0;
    gRandomBitBuffer = 0;
    gGeneratorSettings = GeneratorSettings{};
    gGeneratorSettings.version = kGeneratorSettingsVersion;
    gGeneratorSettings.slotsPerPart = 2;
    gGeneratorSettings.enabledAlgorithms = (1u << 4) | (1u << 5) | (1u << 10) | (1u << 12);
    gGeneratorFollowsCurrentTrack = false;
    gNoteRangeLow = kNoPitchRangeLow;
    gNoteRangeHigh = kNoPitchRangeHigh;
    InstallTrackFilters();
    ClearSeedHistory();
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < 24; ++i) {
      const NoteEvent e{1 + i * 192, 0, kEventKindNote, uint8_t(50 + (i * 5) % 17), uint8_t(80 + i), 64, 0, 0,
                        kEventLongMarker, 190};
      const auto* b = reinterpret_cast<const uint8_t*>(&e);
      bytes.insert(bytes.end(), b, b + sizeof e);
    }
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
    source_ = NotesOf(gCurrentTrack->eventList);
    gSelectionStartTick = 1;
    gSelectionEndTick = 8 * 4 * kQuarter;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
  }
  void TearDown() override {
    // A part chosen plays the selection: the song is stopped as the
    // transport stops it.
    if (gPlaying != 0 || PlayProcedureCount() != 0) SetTransportRequestBits(kTransportStop);
    for (int32_t pass = 0; pass < 20 && (gPlaying != 0 || PlayProcedureCount() != 0 || gTransportRequest.load() != 0);
         ++pass) {
      ProcessTransportRequests();
      RunPlayProcedure(false);
    }
    EXPECT_EQ(gPlaying, 0) << "the song did not stop";
    gTransportRequest.store(0);
    gTransportState = 0;
    MmTimerSetManual(false);
    for (int32_t t = 0; t < gCurrentSection->trackCount; ++t) {
      Track* track = GetTrackByIndex(t);
      if (track->generatorState != 0) {
        SetCurrentTrackIndex(t);
        ResetTrackGenerator(track->generatorState);
      }
    }
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    if (gGeneratorWindow != nullptr && IsWindow(gGeneratorWindow->window)) DestroyWindow(gGeneratorWindow->window);
    gGeneratorWindow = nullptr;
    gGeneratorFollowsCurrentTrack = false;
    gClocksPerQuarter = savedClocks_;
    gSelectionStartTick = gSelectionEndTick = 1;
    ClearSeedHistory();
    const Handle lead = LoadField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset);
    if (lead != 0) TbHandleDispose(lead);
    gGeneratorSettings = GeneratorSettings{};
    MenuFixtureOver<SectionFixture>::TearDown();
  }
  HWND MakeShown() {
    OSErr status = -1;
    const HWND dialog = CreateGeneratorWindow(&status);
    EXPECT_EQ(status, noErr);
    EXPECT_TRUE(DispatchMenuCommandId(kGeneratorMenuItem));
    Pump();
    return dialog;
  }
  static HWND Dialog() { return gGeneratorWindow->window; }
  static HWND Item(int32_t item) { return GetDlgItem(Dialog(), item); }
  static std::string Text(int32_t item) {
    char text[256] = {};
    GetDlgItemText(Dialog(), item, text, int32_t(sizeof text));
    return text;
  }
  static void RunScript() {
    MSG message;
    while ((WinScriptPending() || PeekMessage(&message, 0, 0, 0, PM_NOREMOVE)) && GetMessage(&message, 0, 0, 0)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
  // A click in the middle of a control, as the user makes it.
  static void Click(int32_t item) {
    RECT r{};
    GetClientRect(Item(item), &r);
    POINT at{r.right / 2, r.bottom / 2};
    ClientToScreen(Item(item), &at);
    WinScriptClick(TimeMilliseconds() + 10, at.x, at.y);
    RunScript();
  }
  static void Choose(int32_t item, UINT command) {
    WinMenuAnswerNextPopup(command);
    Click(item);
  }
  static GeneratorState& State() { return *static_cast<GeneratorState*>(TbHandleDeref(gCurrentTrack->generatorState)); }
  static int32_t StoredLong(int32_t at) {
    int32_t value = -1;
    EXPECT_TRUE(TrackGeneratorLong(gCurrentTrack->generatorSettings, at, &value));
    return value;
  }
  static uint8_t StoredByte(const Track* track, int32_t at) { return TrackGeneratorByte(track->generatorSettings, at); }
  // Another track chosen and this one again: its stored settings become
  // the working ones.
  static void ChooseTrackAgain(int32_t index) {
    gGeneratorSettings.enabledAlgorithms = 0xDEAD;
    gGeneratorSettings.flags29 = 0x80;
    SetCurrentTrackIndex(index);
    ASSERT_EQ(SyncTrackGeneratorSettings(true), noErr);
  }
  std::vector<PartNote> source_;
  int32_t savedClocks_ = 0;
};

// Generate makes eight parts; a part's button makes it what the track
// holds (its button checked), "0" the track's own events again; Apply
// keeps the shown part as the track's events, the old events in the
// part's place, and one undo brings the old events back.
TEST_F(GeneratorWindowTest, GenerateThenAPartChosenIsTheTracksAndApplyKeepsItAsOneUndoStep) {
  ASSERT_NE(MakeShown(), 0u);
  EXPECT_TRUE(IsWindowVisible(Dialog()));
  EXPECT_EQ(Text(kGenTrackLabel), "Track 1");
  EXPECT_FALSE(IsWindowEnabled(Item(kGenRegenerate))) << "nothing generated yet";
  Click(kGenGenerate);
  ASSERT_NE(gCurrentTrack->generatorState, 0u);
  ASSERT_NE(State().source, 0u);
  EXPECT_EQ(gCurrentTrack->eventList, State().source);
  EXPECT_TRUE(IsWindowEnabled(Item(kGenRegenerate)));
  EXPECT_FALSE(IsWindowEnabled(Item(kGenPrevious))) << "one generation in the history";
  EXPECT_EQ(Text(kGenSourceButton), std::string(kCheck) + "0");

  Click(kGenFirstPartButton + 2);
  EXPECT_EQ(gCurrentTrack->eventList, State().parts[2]);
  EXPECT_EQ(State().currentPart, 2);
  EXPECT_EQ(Text(kGenFirstPartButton + 2), std::string(kCheck) + "3");
  EXPECT_EQ(Text(kGenFirstPartButton + 1), "2");
  Click(kGenSourceButton);
  EXPECT_EQ(gCurrentTrack->eventList, State().source);
  EXPECT_EQ(State().currentPart, -1);

  // Regenerate replays the same parts; Generate draws new ones and makes
  // Previous 8 possible.
  const std::vector<uint8_t> part3 = Bytes(State().parts[3]);
  Click(kGenRegenerate);
  EXPECT_EQ(Bytes(State().parts[3]), part3);
  Click(kGenGenerate);
  EXPECT_TRUE(IsWindowEnabled(Item(kGenPrevious)));
  Click(kGenPrevious);
  EXPECT_EQ(Bytes(State().parts[3]), part3) << "Previous 8 brings the first set back";

  Click(kGenFirstPartButton + 3);
  const std::vector<PartNote> shown = NotesOf(State().parts[3]);
  ASSERT_NE(shown, source_);
  ASSERT_TRUE(IsWindowEnabled(Item(kGenApply)));
  Click(kGenApply);
  EXPECT_EQ(NotesOf(gCurrentTrack->eventList), shown);
  EXPECT_EQ(gCurrentTrack->eventList, State().source);
  EXPECT_EQ(NotesOf(State().parts[3]), source_) << "the old events take the part's place";
  EXPECT_EQ(State().currentPart, -1);
  EXPECT_EQ(AppliedGeneratorPart(), 3);
  UndoLastStep();
  EXPECT_EQ(NotesOf(gCurrentTrack->eventList), source_);

  Click(kGenClose);
  const GeneratorState* state = GeneratorStateOf(gCurrentTrack->generatorState);
  EXPECT_TRUE(state == nullptr || state->source == 0) << "Close lets the parts go";
  EXPECT_EQ(NotesOf(gCurrentTrack->eventList), source_);
}

// All, None and the Algs popup set the enabled algorithms; the track type
// popup re-derives the insert range; Jam and Auto set their flags. Each
// value is in the track's own settings after the command and comes back
// when the track is chosen again.
TEST_F(GeneratorWindowTest, EachControlsValueIsStoredInTheTracksSettingsAndReadBack) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kGenAll);
  EXPECT_EQ(StoredLong(kEnabledAt), 0x2000) << "Pat 8ths alone";
  EXPECT_EQ(Text(kGenAlgorithms), "Pat 8ths");
  Click(kGenNone);
  EXPECT_EQ(StoredLong(kEnabledAt), 0);
  EXPECT_EQ(Text(kGenAlgorithms), "");
  // The popup's commands are the algorithms' indices from 1: the fifth
  // and the eleventh.
  Choose(kGenAlgorithms, 5);
  Choose(kGenAlgorithms, 11);
  EXPECT_EQ(StoredLong(kEnabledAt), (1 << 4) | (1 << 10));
  EXPECT_EQ(Text(kGenAlgorithms),
            std::string(kGeneratorAlgorithms[4].name) + ", " + kGeneratorAlgorithms[10].name);
  Choose(kGenAlgorithms, 5);
  EXPECT_EQ(StoredLong(kEnabledAt), 1 << 10) << "a second choice clears it";

  // Bass: one of the two bass ranges.
  Choose(kGenTrackType, kTrackTypeBass);
  EXPECT_EQ(gCurrentTrack->generatorKind, kTrackTypeBass);
  EXPECT_EQ(Text(kGenTrackType), "Bass");
  const int32_t low = StoredByte(gCurrentTrack, kInsertLowAt), high = StoredByte(gCurrentTrack, kInsertHighAt);
  EXPECT_TRUE((low == 28 && high == 64) || (low == 40 && high == 76)) << low << ".." << high;
  Choose(kGenTrackType, kTrackTypeDrums);
  EXPECT_EQ(StoredByte(gCurrentTrack, kInsertLowAt), 48);
  EXPECT_EQ(StoredByte(gCurrentTrack, kInsertHighAt), 116);

  Click(kGenJam);
  EXPECT_EQ(StoredByte(gCurrentTrack, kFlags29At) & 1, 1);
  EXPECT_EQ(SendMessage(Item(kGenJam), BM_GETCHECK, 0, 0), LRESULT(BST_INDETERMINATE)) << "set, but Jam is idle";
  Click(kGenAuto);
  EXPECT_TRUE(gGeneratorFollowsCurrentTrack) << "Auto unchecked";
  Click(kGenAuto);
  EXPECT_FALSE(gGeneratorFollowsCurrentTrack);

  ChooseTrackAgain(0);
  EXPECT_EQ(uint32_t(gGeneratorSettings.enabledAlgorithms), 1u << 10);
  EXPECT_EQ(gGeneratorSettings.flags29 & 1, 1);
  EXPECT_EQ(int32_t(gGeneratorSettings.insertLow), 48);
  EXPECT_EQ(int32_t(gGeneratorSettings.insertHigh), 116);
  Click(kGenJam);
  EXPECT_EQ(StoredByte(gCurrentTrack, kFlags29At) & 1, 0);
  EXPECT_EQ(SendMessage(Item(kGenJam), BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
}

// The Tracks popup lists the section's tracks with the linked ones checked
// and toggles the chosen one's link, a change the song keeps: the document
// is marked changed. Showing a part gives every linked track a generator
// state while Auto is on, and none while it is off.
TEST_F(GeneratorWindowTest, TheTracksPopupLinksTracksThatThenFollowTheGeneratedOne) {
  ASSERT_NE(MakeShown(), 0u);
  // The program's popup shows as a system menu, which the test answers.
  const uint8_t options = gNoteNameOptions;
  gNoteNameOptions |= kNoteNameStandardPopups;
  gDocumentDirty = 0;
  Choose(kGenTracks, 3);
  Track* third = GetTrackByIndex(2);
  ASSERT_NE(third->generatorSettings, 0u) << "a track without settings gets its own";
  EXPECT_EQ(StoredByte(third, kGeneratorLinkFlagAt), 1);
  EXPECT_EQ(GetCurrentTrackIndex(), 0) << "the current track stays current";
  EXPECT_EQ(gDocumentDirty, 1);
  Choose(kGenTracks, 2);
  EXPECT_EQ(StoredByte(GetTrackByIndex(1), kGeneratorLinkFlagAt), 1);
  Choose(kGenTracks, 2);
  EXPECT_EQ(StoredByte(GetTrackByIndex(1), kGeneratorLinkFlagAt), 0) << "chosen again: unlinked";
  Choose(kGenTracks, 1);
  EXPECT_EQ(StoredByte(gCurrentTrack, kGeneratorLinkFlagAt), 1) << "the current track's own link";
  Choose(kGenTracks, 1);
  EXPECT_EQ(StoredByte(gCurrentTrack, kGeneratorLinkFlagAt), 0);
  gDocumentDirty = 0;
  Choose(kGenTracks, 0);
  EXPECT_EQ(gDocumentDirty, 0) << "nothing chosen, nothing changed";
  gNoteNameOptions = options;

  Click(kGenGenerate);
  Click(kGenFirstPartButton);
  EXPECT_NE(third->generatorState, 0u) << "linked: given a state";
  EXPECT_EQ(GetTrackByIndex(1)->generatorState, 0u) << "not linked";
  EXPECT_EQ(GetCurrentTrackIndex(), 0);

  ResetTrackGenerator(third->generatorState);
  TbHandleDispose(third->generatorState);
  third->generatorState = 0;
  Click(kGenAuto);  // off: nothing is linked
  Click(kGenFirstPartButton + 1);
  EXPECT_EQ(third->generatorState, 0u);
}

// The octave buttons move the notes inside the selection of every part
// and of the track's own events by an octave; the notes outside stay.
TEST_F(GeneratorWindowTest, TheOctaveButtonsMoveEveryListsNotesInsideTheSelection) {
  ASSERT_NE(MakeShown(), 0u);
  gSelectionEndTick = 4 * 4 * kQuarter;
  Click(kGenGenerate);
  std::vector<std::vector<PartNote>> before;
  for (int32_t p = 0; p < kGeneratorParts; ++p) before.push_back(NotesOf(State().parts[p]));
  before.push_back(NotesOf(State().source));
  const int32_t from = State().selectionStart, to = State().selectionEnd;
  Click(kGenOctaveUp);
  Click(kGenOctaveUp);
  Click(kGenOctaveDown);
  EXPECT_EQ(int32_t(State().transposition), 12);
  for (int32_t p = 0; p <= kGeneratorParts; ++p) {
    std::vector<PartNote> expected = before[size_t(p)];
    for (PartNote& n : expected)
      if (n.time >= from && n.time < to) n.pitch += 12;
    EXPECT_EQ(NotesOf(p < kGeneratorParts ? State().parts[p] : State().source), expected) << p;
  }
}

// The presets popup: "Save As...", then the folder's presets; choosing one
// loads it, keeping the song's range, and the button shows its name.
TEST_F(GeneratorWindowTest, APresetChosenInThePopupIsLoadedAndStoredInTheTrack) {
  const std::string root = MakeTestFolder("generator_window_presets");
  gPresetRoot = root;
  const std::string folder = root + "/" + StringFromPascal(kGeneratorPresetFolder);
  mkdir(folder.c_str(), 0755);
  const auto saved = gPresetFolders.MakePresetFolderSpec;
  gPresetFolders.MakePresetFolderSpec = [](FileSpec* out, ConstStringPtr subfolder) -> OSErr {
    *out = FileSpec{};
    PascalFromString(gPresetRoot + "/" + StringFromPascal(subfolder) + "/", out->name);
    return noErr;
  };
  gGeneratorSettings.densityFrom = 77;
  const FileSpec spec = SpecOfPath(folder + "/Wide.kca");
  ASSERT_EQ(WriteGeneratorPresetFile(&spec), noErr);
  gGeneratorSettings.densityFrom = 10;
  gGeneratorSettings.rangeStart = 480;
  ASSERT_NE(MakeShown(), 0u);
  const UINT first = UINT(gNextMenuCommandId);
  Choose(kGenPresets, first + 1);  // the first preset, after "Save As..."
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 77);
  EXPECT_EQ(int32_t(gGeneratorSettings.rangeStart), 480);
  EXPECT_EQ(Text(kGenPresets), "Wide");
  ChooseTrackAgain(0);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 77) << "stored in the track";
  gPresetFolders.MakePresetFolderSpec = saved;
}

// The window after a generation, part 2 shown, as a picture: each strip's
// segments in their algorithms' colours, the shown part framed. With
// KESTEL_PICTURES_DIR the picture is kept there (the README's picture in
// screenshots/ is made so).
TEST_F(GeneratorWindowTest, ThePictureShowsEachPartsAlgorithmsAndTheShownPartFramed) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kGenGenerate);
  Click(kGenFirstPartButton + 1);
  Pump();
  EXPECT_TRUE(IsWindowEnabled(Item(kGenRegenerate)));
  EXPECT_TRUE(IsWindowEnabled(Item(kGenApply)));
  const std::string path = MakeTestFolder("generator_picture") + "/generator.png";
  ASSERT_TRUE(WinWritePng(Dialog(), path.c_str()));
  const Picture picture(path);
  ASSERT_TRUE(picture.Read());
  RECT outer{};
  GetWindowRect(Dialog(), &outer);
  POINT client{0, 0};
  ClientToScreen(Dialog(), &client);
  const int32_t dx = client.x - outer.left - GetSystemMetrics(SM_CXFRAME);
  const int32_t dy = client.y - outer.top - GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION);
  for (int32_t p = 0; p < kGeneratorParts; ++p) {
    const HWND strip = Item(kGenFirstStrip + p);
    RECT r{};
    GetClientRect(strip, &r);
    POINT origin{0, 0};
    ClientToScreen(strip, &origin);
    ScreenToClient(Dialog(), &origin);
    const auto at = [&](int32_t x, int32_t y) { return picture.At(origin.x + x + dx, origin.y + y + dy); };
    const int32_t slots = gGeneratorSettings.slotsPerPart;
    for (int32_t s = 0; s < slots; ++s) {
      const uint8_t algorithm = State().slots[p][s].algorithm;
      const uint32_t colour = algorithm < std::size(kColours) ? kColours[algorithm] : 0xECECECu;
      // The middle of the segment, side by side or stacked.
      const bool layered = State().layered[p] != 0;
      const int32_t x = layered ? r.right / 2 : r.right * (2 * s + 1) / (2 * slots);
      const int32_t y = layered ? r.bottom * (2 * s + 1) / (2 * slots) : r.bottom / 2;
      EXPECT_EQ(at(x, y), colour) << "part " << p << " slot " << s;
    }
    EXPECT_EQ(at(1, r.bottom / 2) == kCurrentFrame, p == 1) << p;
  }
  if (const char* keep = std::getenv("KESTEL_PICTURES_DIR")) {
    std::ifstream in(path, std::ios::binary);
    std::ofstream(std::string(keep) + "/generator.png", std::ios::binary) << in.rdbuf();
  }
}

// The idle pass: Selection is offered while the stored generation range
// differs from the selection and puts it back; another track made current
// fills the window for it.
TEST_F(GeneratorWindowTest, TheIdlePassFollowsTheSelectionAndTheCurrentTrack) {
  ASSERT_NE(MakeShown(), 0u);
  gGeneratorSettings.rangeStart = 385;
  gGeneratorSettings.rangeEnd = 2 * 4 * kQuarter + 1;
  JamIdle();
  ASSERT_TRUE(IsWindowEnabled(Item(kGenSelection)));
  Click(kGenSelection);
  EXPECT_EQ(gSelectionStartTick, 385);
  EXPECT_EQ(gSelectionEndTick, 2 * 4 * kQuarter + 1);
  EXPECT_FALSE(IsWindowEnabled(Item(kGenSelection))) << "the selection is the range now";
  SetCurrentTrackIndex(1);
  JamIdle();
  EXPECT_EQ(Text(kGenTrackLabel), "Track 2");
}

// A strip's tip names each slot's algorithm on a line, a drum beat with
// what it added; the window answers the tip's question with it.
TEST_F(GeneratorWindowTest, AStripsTipNamesItsSlotsAlgorithmsAndWhatADrumBeatAdded) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kGenGenerate);
  GeneratorState& state = State();
  struct Case {
    uint8_t first, second;
    uint8_t flags;
    const char* expected;
  };
  // Algorithms by index: 4 Split, 13 Pat 8ths; flags: 1 ghost notes, 2
  // extra hits, 4 rides.
  const Case cases[] = {
      {4, kNoAlgorithm, 0, "Split"},
      {4, 13, 0, "Split\nPat 8ths"},
      {13, kNoAlgorithm, 2, "Pat 8ths with Extra Hits"},
      {13, kNoAlgorithm, 5, "Pat 8ths with Ghost Notes and Rides"},
      {13, 4, 7, "Pat 8ths with Extra Hits, Ghost Notes, Rides\nSplit"},
  };
  for (const Case& c : cases) {
    state.slots[5][0].algorithm = c.first;
    state.slots[5][0].flags = c.flags;
    state.slots[5][1].algorithm = c.second;
    state.slots[5][1].flags = 0;
    for (int32_t s = 2; s < kGeneratorMaxSlots; ++s) state.slots[5][s].algorithm = kNoAlgorithm;
    EXPECT_EQ(GeneratorWindowTooltip(state, 5), c.expected);
    NMTTDISPINFO info{};
    info.hdr.idFrom = uintptr_t(Item(kGenFirstStrip + 5));
    info.hdr.code = TTN_GETDISPINFO;
    SendMessage(Dialog(), WM_NOTIFY, info.hdr.idFrom, LPARAM(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(std::string(info.lpszText), c.expected);
  }
}

// Record: checked, the track shows its own events, the shown part is
// logged at the selection start and No Pattern appears; parts chosen are
// logged; unchecked, the switches are rendered into the track.
TEST_F(GeneratorWindowTest, RecordingSwitchesRendersThePartsChosenIntoTheTrack) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kGenGenerate);
  Click(kGenFirstPartButton + 1);
  ASSERT_TRUE(IsWindowEnabled(Item(kGenRecord)));
  Click(kGenRecord);
  ASSERT_TRUE(IsRecordingPartSwitches());
  EXPECT_TRUE(IsWindowVisible(Item(kGenNoPattern)));
  ASSERT_EQ(LoggedPartSwitches().size(), 1u);
  EXPECT_EQ(LoggedPartSwitches()[0].part, 1);
  EXPECT_EQ(LoggedPartSwitches()[0].time, gSelectionStartTick);
  const std::vector<PartNote> part1 = NotesOf(State().parts[1]);
  Click(kGenRecord);
  EXPECT_FALSE(IsRecordingPartSwitches());
  EXPECT_FALSE(IsWindowVisible(Item(kGenNoPattern)));
  // One switch at the start: part 2's notes over the whole selection.
  std::vector<PartNote> expected;
  for (const PartNote& n : part1)
    if (n.time >= gSelectionStartTick && n.time < gSelectionEndTick) expected.push_back(n);
  EXPECT_EQ(NotesOf(gCurrentTrack->eventList), expected);
  EXPECT_EQ(gCurrentTrack->eventList, State().source);
}

// The keys of the front window: on a track showing a generated list, 1-8
// choose a part and 0 the track's own events, each starting the selection
// as the cue; while the window shows, J toggles Jam and 9 generates; C
// (cue) ends Jam.
TEST_F(GeneratorWindowTest, TheKeysChoosePartsToggleJamAndGenerate) {
  ASSERT_NE(MakeShown(), 0u);
  const Handle own = gCurrentTrack->eventList;
  HandleWindowKey('3', 0);
  EXPECT_EQ(gCurrentTrack->eventList, own) << "a track with no parts: 3 is not the generator's";
  EXPECT_EQ(gPlaying, 0);
  Click(kGenGenerate);
  ASSERT_NE(State().source, 0u);
  const int32_t generations = SeedHistoryCount();

  HandleWindowKey('3', 0);
  EXPECT_EQ(gCurrentTrack->eventList, State().parts[2]);
  EXPECT_EQ(Text(kGenFirstPartButton + 2), std::string(kCheck) + "3");
  EXPECT_EQ(gCueStart.tick, gSelectionStartTick);
  EXPECT_EQ(gCueEnd.tick, gSelectionEndTick);
  EXPECT_NE(gPlaying, 0) << "the part is cued";
  HandleWindowKey('0', kModifierShift);
  EXPECT_EQ(gCurrentTrack->eventList, State().source);
  EXPECT_EQ(State().currentPart, -1);

  HandleWindowKey('j', 0);
  EXPECT_EQ(StoredByte(gCurrentTrack, kFlags29At) & 1, 1);
  EXPECT_EQ(SendMessage(Item(kGenJam), BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED)) << "a part was chosen: Jam runs";
  HandleWindowKey('C', 0);
  EXPECT_FALSE(JamIsOn());
  EXPECT_EQ(SendMessage(Item(kGenJam), BM_GETCHECK, 0, 0), LRESULT(BST_INDETERMINATE)) << "set, but idle";
  HandleWindowKey('J', 0);
  EXPECT_EQ(StoredByte(gCurrentTrack, kFlags29At) & 1, 0);
  EXPECT_EQ(SendMessage(Item(kGenJam), BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));

  HandleWindowKey('9', 0);
  EXPECT_EQ(SeedHistoryCount(), generations + 1) << "9 generates";
  ShowWindow(Dialog(), SW_HIDE);
  HandleWindowKey('9', 0);
  EXPECT_EQ(SeedHistoryCount(), generations + 1) << "not while the window is hidden";
}

// The menu over a part's strip: "Debug MMC..." changes nothing; "Play
// From Beginning" shows the part and cues the selection from its start,
// a playback start still waiting given up for it.
TEST_F(GeneratorWindowTest, ThePartMenuPlaysAPartFromTheSelectionsStart) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kGenGenerate);
  ASSERT_NE(State().source, 0u);
  const HWND strip = Item(kGenFirstStrip + 4);
  WinMenuAnswerNextPopup(2);
  SendMessage(Dialog(), WM_CONTEXTMENU, WPARAM(strip), 0);
  EXPECT_EQ(gCurrentTrack->eventList, State().source);
  EXPECT_EQ(gPlaying, 0);

  SetTransportRequestBits(kTransportPlay);
  WinMenuAnswerNextPopup(3);
  SendMessage(Dialog(), WM_CONTEXTMENU, WPARAM(strip), 0);
  EXPECT_EQ(gCurrentTrack->eventList, State().parts[4]);
  EXPECT_EQ(Text(kGenFirstPartButton + 4), std::string(kCheck) + "5");
  EXPECT_EQ(gCueStart.tick, gSelectionStartTick);
  EXPECT_EQ(gCueEnd.tick, gSelectionEndTick);
  EXPECT_NE(gPlaying, 0);
  EXPECT_EQ(gTransportRequest.load() & kTransportPlay, 0u) << "the waiting play gave way to the cue";
  EXPECT_NE(gTransportRequest.load() & kTransportCue, 0u);
}

// Generate with Option held makes new sets one after another, the
// program going on between them, until Shift is held; the frame's title
// counts eight parts a set.
TEST_F(GeneratorWindowTest, GenerateWithOptionHeldRepeatsUntilShiftIsHeld) {
  ASSERT_NE(MakeShown(), 0u);
  const int32_t before = SeedHistoryCount();
  RECT r{};
  GetClientRect(Item(kGenGenerate), &r);
  POINT at{r.right / 2, r.bottom / 2};
  ClientToScreen(Item(kGenGenerate), &at);
  // On the virtual clock each look at the keys comes at the next scripted
  // input: Option is seen down at the click, Shift up twice, then down.
  TimeUseVirtualClock(true);
  const uint32_t now = TimeMilliseconds();
  WinScriptKey(now + 5, VK_MENU, true, 0);
  WinScriptClick(now + 10, at.x, at.y);
  for (uint32_t step = 1; step <= 3; ++step) WinScriptMouseMove(now + 10 + 10 * step, at.x, at.y + int32_t(step));
  WinScriptKey(now + 50, VK_SHIFT, true, 0);
  RunScript();
  WinInputReset();
  TimeUseVirtualClock(false);
  const int32_t sets = SeedHistoryCount() - before;
  EXPECT_EQ(sets, 2) << "a set each time Shift was up";
  char title[64] = {};
  GetWindowText(gFrameWindow, title, int32_t(sizeof title));
  EXPECT_EQ(std::string(title), std::to_string(sets * kGeneratorParts) + " patterns");
  ASSERT_NE(State().source, 0u);
  // Without Option, Generate makes one set.
  Click(kGenGenerate);
  EXPECT_EQ(SeedHistoryCount() - before, sets + 1);
}

// What changes the working settings below the window (the editors) has
// the window's controls refreshed through the generator's record.
TEST_F(GeneratorWindowTest, UpdateGeneratorControlsShowsTheWorkingSettings) {
  ASSERT_NE(MakeShown(), 0u);
  // As start-up wires it (the program's list of stand-ins shows it wired).
  const GeneratorWindowCalls saved = gGeneratorWindowCalls;
  gGeneratorWindowCalls.UpdateGeneratorControls = UpdateGeneratorWindowControls;
  gGeneratorSettings.enabledAlgorithms = (1u << 4) | (1u << 10);
  gGeneratorSettings.flags29 |= 0x01;
  UpdateGeneratorControls();
  gGeneratorWindowCalls = saved;
  EXPECT_EQ(Text(kGenAlgorithms), std::string(kGeneratorAlgorithms[4].name) + ", " + kGeneratorAlgorithms[10].name);
  EXPECT_EQ(SendMessage(Item(kGenJam), BM_GETCHECK, 0, 0), LRESULT(BST_INDETERMINATE));
}

// The "Save?" question as the user answers it: the answer given, the
// alerts and the track name asked about counted and kept.
uint16_t gSaveAnswer = kSaveChangesSave;
int32_t gSaveQuestions = 0;
std::string gAskedName;
uint16_t AnswerSaveQuestion(int16_t alertId) {
  if (alertId != kSaveChangesAlert) return kAlertNotShown;
  ++gSaveQuestions;
  return gSaveAnswer;
}
void KeepAskParams(ConstStringPtr p0, ConstStringPtr, ConstStringPtr, ConstStringPtr) {
  gAskedName = p0 != nullptr ? std::string(reinterpret_cast<const char*>(p0 + 1), p0[0]) : std::string();
}

// Closing the window while the track holds generated parts asks first,
// naming the track: Save keeps the parts, Don't Save lets them go and the
// track shows its own events again; a track with no parts is not asked
// about.
TEST_F(GeneratorWindowTest, ClosingTheWindowOnAGeneratedTrackAsksWhetherThePartsStay) {
  ASSERT_NE(MakeShown(), 0u);
  // As start-up wires it (the program's list of stand-ins shows it wired).
  const GeneratorHooks savedGenerators = gGenerators;
  const UserFeedbackHooks savedFeedback = gUserFeedback;
  gGenerators.ConfirmGeneratorTrackChange = ConfirmGeneratorTrackChange;
  gUserFeedback.Ask = AnswerSaveQuestion;
  gUserFeedback.SetAskParams = KeepAskParams;
  gSaveQuestions = 0;
  const std::string name = "Lead Line";
  std::memset(gCurrentTrack->name, ' ', kTrackNameLength);
  std::memcpy(gCurrentTrack->name, name.data(), name.size());

  CloseWindowOfKind(gGeneratorWindow->port, false);
  EXPECT_EQ(gSaveQuestions, 0) << "nothing generated yet";
  ShowWindow(Dialog(), SW_SHOW);
  Click(kGenGenerate);
  Click(kGenFirstPartButton + 1);
  ASSERT_EQ(gCurrentTrack->eventList, State().parts[1]);
  gSaveAnswer = kSaveChangesSave;
  CloseWindowOfKind(gGeneratorWindow->port, false);
  EXPECT_EQ(gSaveQuestions, 1);
  EXPECT_EQ(gAskedName, name);
  EXPECT_NE(State().source, 0u) << "Save keeps the parts";
  EXPECT_EQ(gCurrentTrack->eventList, State().parts[1]);

  ShowWindow(Dialog(), SW_SHOW);
  gSaveAnswer = kSaveChangesDontSave;
  CloseWindowOfKind(gGeneratorWindow->port, false);
  gGenerators = savedGenerators;
  gUserFeedback = savedFeedback;
  EXPECT_EQ(gSaveQuestions, 2);
  EXPECT_EQ(State().source, 0u) << "Don't Save lets them go";
  EXPECT_EQ(NotesOf(gCurrentTrack->eventList), source_);
}

// The preferences dialog's page shown: the dialog's child dialog.
HWND PreferencesPage(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32];
    GetClassName(child, name, int32_t(sizeof name));
    if (std::string(name) == "#32770") return child;
  }
  return 0;
}
// A tab chosen as a click chooses it: the selection, then its notification.
HWND ShowPreferencesTab(HWND dialog, int32_t tab) {
  const HWND tabs = GetDlgItem(dialog, kGeneratorPreferencesTabs);
  SendMessage(tabs, TCM_SETCURSEL, WPARAM(tab), 0);
  NMHDR header{tabs, 0, TCN_SELCHANGE};
  SendMessage(dialog, WM_NOTIFY, 0, LPARAM(&header));
  return PreferencesPage(dialog);
}
std::string FieldText(HWND page, int32_t item) {
  char text[64] = {};
  GetDlgItemText(page, item, text, int32_t(sizeof text));
  return text;
}

class GeneratorPreferencesTest : public GeneratorWindowTest {
 protected:
  void SetUp() override {
    GeneratorWindowTest::SetUp();
    GeneratorSettings& s = gGeneratorSettings;
    s.densityFrom = 40;
    s.densityTo = 120;
    s.velocityLow = 50;
    s.velocityHigh = 110;
    s.articulation = 75;
    s.insertLow = 48;
    s.insertHigh = 84;
    s.chordInsertLow = 40;
    s.chordInsertHigh = 90;
  }
  void TearDown() override {
    StopAnsweringDialogs();
    GeneratorWindowTest::TearDown();
  }
  static std::vector<uint8_t> Record() {
    const auto* p = reinterpret_cast<const uint8_t*>(&gGeneratorSettings);
    return {p, p + sizeof gGeneratorSettings};
  }
};

// OK: each page's fields go into the settings (clamped where out of
// range), the track's own settings get them, and the presets popup's text
// shows that the settings left their preset.
TEST_F(GeneratorPreferencesTest, OkStoresEveryPagesFieldsAndMarksThePreset) {
  ASSERT_NE(MakeShown(), 0u);
  const uint8_t flagsBefore = gGeneratorSettings.flags41;
  AnswerLiveDialog(kGeneratorPreferencesTemplate, [](HWND dialog) {
    HWND page = PreferencesPage(dialog);
    EXPECT_EQ(FieldText(page, kGenPrefDensityFrom), "40");
    EXPECT_EQ(FieldText(page, kGenPrefVelocityHigh), "110");
    SetDlgItemText(page, kGenPrefDensityFrom, "30");
    SetDlgItemText(page, kGenPrefDensityTo, "200");
    SendDlgItemMessage(page, kGenPrefVariability, TBM_SETPOS, 1, 3);
    SetDialogPopupIndex(page, kGenPrefDurationVariability, 2);
    SetDlgItemText(page, kGenPrefVelocityLow, "90");
    SetDlgItemText(page, kGenPrefVelocityHigh, "60");
    SendDlgItemMessage(page, kGenPrefChordProbability, TBM_SETPOS, 1, 35);
    SendDlgItemMessage(page, kGenPrefLayerRatio, TBM_SETPOS, 1, 60);
    SetDlgItemText(page, kGenPrefInsertLow, "45");
    SetDlgItemText(page, kGenPrefInsertHigh, "90");
    SetDlgItemText(page, kGenPrefReduceAbove, "127");
    page = ShowPreferencesTab(dialog, 1);
    CheckDlgButton(page, kGenPrefPreferSevenths, BST_CHECKED);
    CheckDlgButton(page, kGenPrefPredominantScales, BST_UNCHECKED);
    CheckDlgButton(page, kGenPrefExtendIntoRests, BST_UNCHECKED);
    page = ShowPreferencesTab(dialog, 2);
    EXPECT_EQ(FieldText(page, kGenPrefRepeat), "100");
    SetDlgItemText(page, kGenPrefRepeat, "30");
    SetDlgItemText(page, kGenPrefChordInsertLow, "52");
    SetDlgItemText(page, kGenPrefChordInsertHigh, "77");
    return int32_t(IDOK);
  });
  Click(kGenPreferences);
  const GeneratorSettings& s = gGeneratorSettings;
  EXPECT_EQ(int32_t(s.densityFrom), 30);
  EXPECT_EQ(int32_t(s.densityTo), 150) << "clamped";
  EXPECT_EQ(int32_t(s.slotsPerPart), 4);
  EXPECT_EQ(int32_t(s.durationVariability), 2);
  EXPECT_EQ(int32_t(s.velocityLow), 90);
  EXPECT_EQ(int32_t(s.velocityHigh), 90) << "not below the low end";
  EXPECT_EQ(int32_t(s.chordProbability), 35);
  EXPECT_EQ(int32_t(s.articulation), 75) << "untouched";
  EXPECT_EQ(int32_t(s.layerRatio), 60);
  EXPECT_EQ(int32_t(s.insertLow), 45);
  EXPECT_EQ(int32_t(s.insertHigh), 90);
  EXPECT_EQ(int32_t(s.reduceAbovePitch), 0) << "above 126 is off";
  EXPECT_EQ(s.flags41 & 0x09, 0x09) << "sevenths on, predominant scales unchecked";
  EXPECT_EQ(s.flags41 & 0x20, flagsBefore & 0x20) << "root as it was";
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&s)[94] & 0x40, 0x40) << "Extend Into Rests unchecked";
  EXPECT_EQ(int32_t(reinterpret_cast<const uint8_t*>(&s)[143]), 70) << "100 - the repeat percentage";
  EXPECT_EQ(int32_t(s.chordInsertLow), 52);
  EXPECT_EQ(int32_t(s.chordInsertHigh), 77);
  // In the track's own settings too.
  EXPECT_EQ(StoredByte(gCurrentTrack, 9), 4);
  EXPECT_EQ(StoredByte(gCurrentTrack, 26), 45);
  EXPECT_EQ(StoredByte(gCurrentTrack, 143), 70);
  EXPECT_EQ(Text(kGenPresets).substr(0, 1), "*");
}

// "User Pattern:" chooses the note length the User Pat algorithm plays;
// "Try to use only:" the lengths the generator may pick, all of them shown
// chosen while the record allows all (0), and none chosen stored as 0.
TEST_F(GeneratorPreferencesTest, TheNoteLengthFieldsChooseTheUserPatternAndTheAllowedLengths) {
  static constexpr int32_t kDottedQuarter = 4, kQuarterLength = 6, kEighthLength = 9, kLengths = 17;
  struct Case {
    uint32_t before;
    std::vector<int32_t> chosen;
    uint32_t stored;
  };
  const Case cases[] = {
      {0, {kQuarterLength, kEighthLength}, (1u << kQuarterLength) | (1u << kEighthLength)},
      {1u << kEighthLength, {}, 0},
      {(1u << kQuarterLength) | (1u << 16), {kDottedQuarter, 16}, (1u << kDottedQuarter) | (1u << 16)},
  };
  ASSERT_NE(MakeShown(), 0u);
  for (const Case& c : cases) {
    gGeneratorSettings.userPatternLength = kDottedQuarter;
    gGeneratorSettings.allowedLengths = c.before;
    AnswerLiveDialog(kGeneratorPreferencesTemplate, [&c](HWND dialog) {
      const HWND page = PreferencesPage(dialog);
      EXPECT_EQ(GetDialogPopupIndex(page, kGenPrefUserPattern), kDottedQuarter);
      char name[64] = {};
      SendDlgItemMessage(page, kGenPrefUserPattern, CB_GETLBTEXT, WPARAM(kEighthLength), LPARAM(name));
      EXPECT_STREQ(name, "Eighth");
      EXPECT_EQ(SendDlgItemMessage(page, kGenPrefAllowedLengths, LB_GETCOUNT, 0, 0), kLengths);
      for (int32_t i = 0; i < kLengths; ++i) {
        const bool shown = c.before == 0 || ((c.before >> i) & 1u) != 0;
        EXPECT_EQ(SendDlgItemMessage(page, kGenPrefAllowedLengths, LB_GETSEL, WPARAM(i), 0) > 0, shown) << i;
        SendDlgItemMessage(page, kGenPrefAllowedLengths, LB_SETSEL, 0, LPARAM(i));
      }
      for (const int32_t i : c.chosen) SendDlgItemMessage(page, kGenPrefAllowedLengths, LB_SETSEL, 1, LPARAM(i));
      SetDialogPopupIndex(page, kGenPrefUserPattern, kEighthLength);
      return int32_t(IDOK);
    });
    Click(kGenPreferences);
    EXPECT_EQ(int32_t(gGeneratorSettings.userPatternLength), kEighthLength);
    EXPECT_EQ(uint32_t(gGeneratorSettings.allowedLengths), c.stored);
    // In the track's own settings too (the mask's first byte).
    EXPECT_EQ(StoredByte(gCurrentTrack, 16 + 1), kEighthLength) << "big-endian";
  }
}

// The lead generator's controller pages: the popup chooses the page whose
// percentage, range and modulation type the fields show; leaving a page
// (for another, or at OK) stores its fields, clamped.
TEST_F(GeneratorPreferencesTest, TheControllerPopupShowsAndStoresEachPagesFields) {
  static constexpr int32_t kExpression = 5;
  ASSERT_NE(MakeShown(), 0u);
  GeneratorSettings& s = gGeneratorSettings;
  for (int32_t p = 0; p < 8; ++p) {
    s.controllerPercent[p] = uint8_t(10 + p);
    s.controllerLow[p] = uint8_t(p);
    s.controllerHigh[p] = uint8_t(120 - p);
    s.controllerKind[p] = uint8_t(p % 6);
  }
  AnswerLiveDialog(kGeneratorPreferencesTemplate, [](HWND dialog) {
    const HWND page = ShowPreferencesTab(dialog, 1);
    char name[64] = {};
    SendDlgItemMessage(page, kGenPrefControllerPage, CB_GETLBTEXT, WPARAM(kExpression), LPARAM(name));
    EXPECT_STREQ(name, "Expression");
    SendDlgItemMessage(page, kGenPrefModType, CB_GETLBTEXT, 5, LPARAM(name));
    EXPECT_STREQ(name, "Swell");
    EXPECT_EQ(GetDialogPopupIndex(page, kGenPrefControllerPage), 0);
    EXPECT_EQ(FieldText(page, kGenPrefControllerAmount), "10");
    EXPECT_EQ(FieldText(page, kGenPrefControllerHigh), "120");
    SetDlgItemText(page, kGenPrefControllerAmount, "70");
    SetDlgItemText(page, kGenPrefControllerLow, "12");
    SetDialogPopupIndex(page, kGenPrefModType, 4);
    SetDialogPopupIndex(page, kGenPrefControllerPage, kExpression);
    SendMessage(page, WM_COMMAND, MAKEWPARAM(kGenPrefControllerPage, CBN_SELCHANGE), 0);
    EXPECT_EQ(FieldText(page, kGenPrefControllerAmount), "15");
    EXPECT_EQ(FieldText(page, kGenPrefControllerLow), "5");
    EXPECT_EQ(GetDialogPopupIndex(page, kGenPrefModType), kExpression);
    SetDlgItemText(page, kGenPrefControllerAmount, "250");
    SetDlgItemText(page, kGenPrefControllerHigh, "99");
    return int32_t(IDOK);
  });
  Click(kGenPreferences);
  EXPECT_EQ(int32_t(s.controllerPercent[0]), 70);
  EXPECT_EQ(int32_t(s.controllerLow[0]), 12);
  EXPECT_EQ(int32_t(s.controllerHigh[0]), 120);
  EXPECT_EQ(int32_t(s.controllerKind[0]), 4);
  EXPECT_EQ(int32_t(s.controllerPercent[kExpression]), 100) << "clamped";
  EXPECT_EQ(int32_t(s.controllerHigh[kExpression]), 99);
  EXPECT_EQ(int32_t(s.controllerKind[kExpression]), kExpression);
  EXPECT_EQ(int32_t(s.controllerPercent[1]), 11) << "a page not shown is kept";
  // In the track's own settings too.
  EXPECT_EQ(StoredByte(gCurrentTrack, 97), 70);
  EXPECT_EQ(StoredByte(gCurrentTrack, 97 + kExpression), 100);
}

// The lead generator's numbers, the key of "Use scale:" and each note
// length's weight and permission: shown as the settings hold them, stored
// clamped when the page is left, kept by the track and shown again when
// the track is chosen anew.
TEST_F(GeneratorPreferencesTest, TheLeadPagesFieldsAreStoredAndComeBackWithTheTrack) {
  static constexpr int32_t kEighthLength = 9, kHalfLength = 3, kLengths = 17, kEveryLength = (1 << kLengths) - 1;
  // D major: two sharps, the third place on the circle of fifths.
  static constexpr uint8_t kDMajorKey = 2;
  ASSERT_NE(MakeShown(), 0u);
  const int32_t scaleBefore = gScaleChooser.currentId;
  gScaleChooser.currentId = kScaleMajor;
  GeneratorSettings& s = gGeneratorSettings;
  s.lead28 = 10, s.lead38 = 20, s.lead63 = 25, s.lead39 = 30, s.lead40 = 101;
  s.lead70 = 70000, s.lead78 = 300, s.lead80 = 65535, s.lead184 = 13;
  s.lead96 = 35, s.lead141 = 40, s.lead66 = 55, s.useScaleKey = 0;
  for (int32_t i = 0; i < kLengths; ++i) s.lengthWeights[i] = uint8_t(10 + i);
  s.allowedLengths = 0;
  struct Field {
    int32_t tab, item;
    const char* shown;  // the kept value, less one for the two fields kept one above
    const char* typed;
  };
  const Field fields[] = {
      {1, kGenPrefLeadLevel1, "10", "150"},   {1, kGenPrefLeadLevel2, "20", "21"},
      {1, kGenPrefLeadLevel3, "25", "26"},    {1, kGenPrefLeadLevel4, "30", "31"},
      {1, kGenPrefLeadLevel5, "100", "0"},    {1, kGenPrefLeadValue1, "70000", "123456"},
      {1, kGenPrefLeadValue2, "300", "70000"}, {1, kGenPrefLeadValue3, "65535", "7"},
      {1, kGenPrefLeadValue4, "12", "254"},   {2, kGenPrefLead2Level1, "35", "60"},
      {2, kGenPrefLead2Level2, "40", "101"},  {2, kGenPrefLead2Level3, "55", "5"},
  };
  AnswerLiveDialog(kGeneratorPreferencesTemplate, [&fields](HWND dialog) {
    for (const int32_t tab : {1, 2}) {
      const HWND page = ShowPreferencesTab(dialog, tab);
      for (const Field& f : fields) {
        if (f.tab != tab) continue;
        EXPECT_EQ(FieldText(page, f.item), f.shown) << f.item;
        SetDlgItemText(page, f.item, f.typed);
      }
      if (tab != 1) continue;
      EXPECT_EQ(FieldText(page, kGenPrefUseScale), "--");
      SetDlgItemText(page, kGenPrefUseScale, "D");
      EXPECT_EQ(SendDlgItemMessage(page, kGenPrefLengthList, LB_GETCOUNT, 0, 0), kLengths);
      char name[64] = {};
      SendDlgItemMessage(page, kGenPrefLengthList, LB_GETTEXT, kEighthLength, LPARAM(name));
      EXPECT_STREQ(name, "Eighth");
      EXPECT_EQ(FieldText(page, kGenPrefLengthWeight), "10") << "the whole note's";
      EXPECT_EQ(GetDialogCheck(page, kGenPrefLengthAllowed), 1) << "none allowed is all";
      SetDlgItemText(page, kGenPrefLengthWeight, "77");
      const auto choose = [page](int32_t length) {
        SendDlgItemMessage(page, kGenPrefLengthList, LB_SETCURSEL, WPARAM(length), 0);
        SendMessage(page, WM_COMMAND, MAKEWPARAM(kGenPrefLengthList, LBN_SELCHANGE),
                    LPARAM(GetDlgItem(page, kGenPrefLengthList)));
      };
      choose(kEighthLength);
      EXPECT_EQ(FieldText(page, kGenPrefLengthWeight), "19");
      SetDlgItemText(page, kGenPrefLengthWeight, "300");
      CheckDlgButton(page, kGenPrefLengthAllowed, BST_UNCHECKED);
      choose(kHalfLength);
      EXPECT_EQ(FieldText(page, kGenPrefLengthWeight), "13");
    }
    return int32_t(IDOK);
  });
  Click(kGenPreferences);
  EXPECT_EQ(int32_t(s.lead28), 100) << "clamped";
  EXPECT_EQ(int32_t(s.lead38), 21);
  EXPECT_EQ(int32_t(s.lead63), 26);
  EXPECT_EQ(int32_t(s.lead39), 31);
  EXPECT_EQ(int32_t(s.lead40), 1) << "kept one above the 0 shown";
  EXPECT_EQ(uint32_t(s.lead70), 123456u);
  EXPECT_EQ(int32_t(s.lead78), 65535) << "clamped";
  EXPECT_EQ(int32_t(s.lead80), 7);
  EXPECT_EQ(int32_t(s.lead184), 255);
  EXPECT_EQ(int32_t(s.lead96), 60);
  EXPECT_EQ(int32_t(s.lead141), 100) << "clamped";
  EXPECT_EQ(int32_t(s.lead66), 5);
  EXPECT_EQ(int32_t(s.useScaleKey), kDMajorKey + 1);
  EXPECT_EQ(int32_t(s.lengthWeights[0]), 77);
  EXPECT_EQ(int32_t(s.lengthWeights[kEighthLength]), 255) << "clamped";
  EXPECT_EQ(int32_t(s.lengthWeights[kHalfLength]), 13);
  EXPECT_EQ(uint32_t(s.allowedLengths), uint32_t(kEveryLength & ~(1 << kEighthLength)));
  EXPECT_EQ(StoredByte(gCurrentTrack, 65), kDMajorKey + 1);
  EXPECT_EQ(StoredByte(gCurrentTrack, 184), 255);

  // Forgotten by the working settings, given back by the track.
  s.lead28 = s.lead40 = s.lead184 = s.lead141 = s.useScaleKey = 0;
  s.lead70 = 0, s.lead78 = s.lead80 = 0;
  ChooseTrackAgain(GetCurrentTrackIndex());
  EXPECT_EQ(int32_t(s.lead28), 100);
  EXPECT_EQ(int32_t(s.useScaleKey), kDMajorKey + 1);
  EXPECT_EQ(uint32_t(s.lead70), 123456u);
  EXPECT_EQ(int32_t(s.lead78), 65535);
  EXPECT_EQ(int32_t(s.lead80), 7);
  // Values a field cannot show stay as they are while it is left alone.
  s.lead40 = 0;
  s.lead70 = 0xFFFFFFFFu;
  AnswerLiveDialog(kGeneratorPreferencesTemplate, [](HWND dialog) {
    HWND page = ShowPreferencesTab(dialog, 1);
    EXPECT_EQ(FieldText(page, kGenPrefLeadLevel1), "100");
    EXPECT_EQ(FieldText(page, kGenPrefLeadLevel5), "0");
    EXPECT_EQ(FieldText(page, kGenPrefLeadValue1), "2147483647");
    EXPECT_EQ(FieldText(page, kGenPrefLeadValue4), "254");
    EXPECT_EQ(FieldText(page, kGenPrefUseScale), "D");
    EXPECT_EQ(FieldText(page, kGenPrefLengthWeight), "77");
    SetDlgItemText(page, kGenPrefUseScale, "--");
    page = ShowPreferencesTab(dialog, 2);
    EXPECT_EQ(FieldText(page, kGenPrefLead2Level2), "100");
    return int32_t(IDOK);
  });
  Click(kGenPreferences);
  EXPECT_EQ(int32_t(s.useScaleKey), 0) << "\"--\" is no key";
  EXPECT_EQ(int32_t(s.lead184), 255) << "the fields not touched are kept";
  EXPECT_EQ(int32_t(s.lead40), 0);
  EXPECT_EQ(uint32_t(s.lead70), 0xFFFFFFFFu);
  // A minor key left as shown stays minor: its name alone would not say so.
  s.useScaleKey = uint8_t(kKeyMinor + 1);
  AnswerLiveDialog(kGeneratorPreferencesTemplate, [](HWND dialog) {
    EXPECT_NE(FieldText(ShowPreferencesTab(dialog, 1), kGenPrefUseScale), "--");
    return int32_t(IDOK);
  });
  Click(kGenPreferences);
  EXPECT_EQ(int32_t(s.useScaleKey), kKeyMinor + 1);
  gScaleChooser.currentId = scaleBefore;
}

// Cancel puts every byte back, whatever the pages left stored on the way.
TEST_F(GeneratorPreferencesTest, CancelPutsTheSettingsBackByteForByte) {
  ASSERT_NE(MakeShown(), 0u);
  const std::vector<uint8_t> before = Record();
  AnswerLiveDialog(kGeneratorPreferencesTemplate, [](HWND dialog) {
    HWND page = PreferencesPage(dialog);
    SetDlgItemText(page, kGenPrefDensityFrom, "99");
    SendDlgItemMessage(page, kGenPrefVariability, TBM_SETPOS, 1, 5);
    page = ShowPreferencesTab(dialog, 1);
    EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 99) << "the page left stored its fields";
    CheckDlgButton(page, kGenPrefPreferRoot, BST_CHECKED);
    page = ShowPreferencesTab(dialog, 2);
    SetDlgItemText(page, kGenPrefRepeat, "10");
    return int32_t(IDCANCEL);
  });
  Click(kGenPreferences);
  EXPECT_EQ(Record(), before);
  EXPECT_NE(Text(kGenPresets).substr(0, 1), "*");
}

}  // namespace
