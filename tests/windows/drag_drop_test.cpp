// Drags out of the program and drops on its windows: what a drag puts into
// the shell's file list, how a dropped name is told from the program's own
// data, which window takes which data, and where a dropped file goes.
#include "windows/drag_drop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/section.h"
#include "model/resolution.h"
#include "model/track_names.h"
#include "editors/dropped_files.h"
#include "editors/selection_drop.h"
#include "windows/sections_window.h"
#include "tests/editors/selection_drag_fixture.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/test_env.h"
#include "tests/midi/smf_reader.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "audiofiles/sample_formats.h"
#include "platform/win/manager/window_ports.h"
#include "ui/window_records.h"

namespace {

// The pseudo name of the rules, computed here: creator and type in memory
// order, then per byte its low nibble and its signed high nibble, each
// plus '0'.
std::string RuleName(OSType type, const std::vector<uint8_t>& bytes) {
  std::string name;
  for (OSType code : {kPseudoNameCreator, type})
    for (int i = 0; i < 4; ++i) name.push_back(char(code >> (8 * i)));
  for (uint8_t b : bytes) {
    name.push_back(char('0' + (b & 15)));
    name.push_back(char('0' + (int8_t(b) >> 4)));
  }
  return name;
}

// A drop from the desktop: a data object offering one format's block.
void DropData(POINT at, UINT format, Handle block) {
  const FORMATETC offered{uint16_t(format), 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{TYMED_HGLOBAL, block, 0};
  CDataObject* data = CDataObject::Create(&offered, &medium, 1);
  HWND window = 0;
  IDropTarget* target = WinDropTargetAt(at, &window);
  ASSERT_NE(target, nullptr);
  uint32_t effect = DROPEFFECT_COPY;
  target->DragEnter(data, 0, at, &effect);
  const uint32_t entered = effect;
  effect = DROPEFFECT_COPY;
  target->Drop(data, 0, at, &effect);
  EXPECT_EQ(effect, entered);
  data->Release();
  ReleaseStgMedium(&medium);
}

// The file list of a flavour list made by AddDragFlavor: its flavour
// count, and the names of its one file-list flavour.
std::vector<std::string> ListedNames(Handle list, uint32_t* count) {
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(list));
  std::memcpy(count, bytes, 4);
  STGMEDIUM medium;
  std::memcpy(&medium, bytes + 4 + sizeof(FORMATETC), sizeof medium);
  std::vector<std::string> names;
  EXPECT_EQ(DropFilesRead(medium.hGlobal, &names), S_OK);
  return names;
}

void ReleaseFlavors(Handle list) {
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(list));
  uint32_t count = 0;
  std::memcpy(&count, bytes, 4);
  for (uint32_t i = 0; i < count; ++i) {
    STGMEDIUM medium;
    std::memcpy(&medium, bytes + 4 + i * 32 + sizeof(FORMATETC), sizeof medium);
    ReleaseStgMedium(&medium);
  }
  TbHandleDispose(list);
}

std::vector<std::string> gOpened;
HWND gFrame = 0;

class DragDropWindows : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    savedProgram_ = gProgram;
    gOpened.clear();
    gFrame = Frame(0, 0, 800, 600, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN);
    SetWindowKindProp(gFrame, kKindFrame);
    gProgram.GetFrameWindow = [] { return gFrame; };
    gProgram.OpenOrDeferFile = [](const FileSpec* spec, int32_t, int32_t) {
      char path[1024];
      if (TbFileSpecToPath(spec, path, sizeof path, 0) == noErr) gOpened.push_back(path);
      return FileOpenResult::kOpened;
    };
    Drain();
  }
  void TearDown() override {
    for (auto& [window, target] : targets_) RevokeDropTarget(window, target);
    OpenQueuedDocuments();  // nothing left waiting for the next test
    gProgram = savedProgram_;
    gDragState = DragState{};
    gIdleHoldOffTick = 0;
    WinTest::TearDown();
  }
  // A child of the frame of a kind, with its drop target.
  HWND Window(int16_t kind, int32_t x, int32_t y) {
    const HWND window = Child(gFrame, x, y, 200, 150, uint32_t(kind));
    SetWindowKindProp(window, kind);
    void* target = RegisterDropTarget(window);
    EXPECT_NE(target, nullptr);
    targets_.push_back({window, target});
    return window;
  }
  static POINT Middle(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT at{client.right / 2, client.bottom / 2};
    ClientToScreen(window, &at);
    return at;
  }
  // The button goes down on the frame, then the pointer moves onto the
  // point and the button is let go there (or Escape is pressed).
  static void ScriptDrag(POINT to, bool escape) {
    const uint32_t now = TimeMilliseconds();
    WinScriptMouseMove(now, 790, 590);
    WinScriptButton(now, WinButton::kLeft, true);
    Drain();
    WinScriptMouseMove(now + 10, to.x, to.y);
    WinScriptMouseMove(now + 20, to.x + 1, to.y + 1);
    if (escape)
      WinScriptKey(now + 30, VK_ESCAPE, true, 0);
    else
      WinScriptButton(now + 30, WinButton::kLeft, false);
  }

  ProgramHooks savedProgram_;
  std::vector<std::pair<HWND, void*>> targets_;
};

TEST(PseudoNames, FollowTheRulesAndOnlyWellFormedOnesDecode) {
  const struct {
    OSType type;
    std::vector<uint8_t> bytes;
  } names[] = {
      {kFlavorSection, {0x00, 0x9F, 0x7A, 0xFF, 0x80}},
      {kFlavorPlugin, {0x12}},
      {kFlavorEditorSelection, std::vector<uint8_t>(125, 0xC3)},  // 258 characters, the longest
  };
  for (const auto& entry : names) {
    std::string name;
    ASSERT_EQ(MakePseudoName(entry.type, entry.bytes.data(), int32_t(entry.bytes.size()), &name), noErr);
    EXPECT_EQ(name, RuleName(entry.type, entry.bytes));
    OSType type = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(DecodePseudoName(name, &type, &bytes));
    EXPECT_EQ(type, entry.type);
    EXPECT_EQ(bytes, entry.bytes);
  }
  std::string name = "kept";
  const std::vector<uint8_t> tooMany(126, 1);
  EXPECT_EQ(MakePseudoName(kFlavorSection, tooMany.data(), 126, &name), kErrParam);
  EXPECT_EQ(name, "kept");

  const std::string good = RuleName(kFlavorPlugin, {0x12, 0x34});
  const std::string refused[] = {
      "/home/user/song.mid",
      good.substr(0, 8),                                   // no data
      good.substr(0, 11),                                  // half a byte
      RuleName(FourCC("hfs "), {0x12}),                    // not a type of the program's own
      RuleName(FourCC("ABCD"), {0x12}),
      "xTSK" + good.substr(4, 4) + "0@",                   // a low nibble out of range
      "xTSK" + good.substr(4, 4) + "08",                   // a high nibble out of range
      "xTSK" + good.substr(4, 4) + "/'",
      RuleName(kFlavorPlugin, std::vector<uint8_t>(126, 0)),  // too long
      "XTSK" + good.substr(4),
  };
  for (const std::string& bad : refused) {
    OSType type = 7;
    std::vector<uint8_t> bytes{9};
    EXPECT_FALSE(DecodePseudoName(bad, &type, &bytes)) << bad;
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(bytes, std::vector<uint8_t>{9});
  }
}

TEST(DropEffects, FollowTheKeysAndTheEffectsAllowed) {
  const uint32_t copy = DROPEFFECT_COPY, move = DROPEFFECT_MOVE, both = copy | move, none = DROPEFFECT_NONE;
  const struct {
    uint32_t keys, allowed, expected;
  } cases[] = {
      {MK_CONTROL, both, copy}, {MK_CONTROL, move, move}, {MK_CONTROL, none, none},
      {MK_SHIFT, both, move},   {MK_SHIFT, copy, copy},   {0, both, move},
      {0, copy, copy},          {0, none, none},          {MK_CONTROL | MK_SHIFT, both, copy},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseDropEffect(c.keys, c.allowed), c.expected) << c.keys << " " << c.allowed;
}

TEST_F(DragDropWindows, FlavorsGoIntoOneFileListAndOtherTypesFail) {
  FileSpec first{}, second{};
  ASSERT_EQ(TbPathToFileSpec("/tmp/first song.mid", &first), noErr);
  ASSERT_EQ(TbPathToFileSpec("/tmp/second.ksd", &second), noErr);
  Handle list = TbHandleNewZeroed(4);
  ASSERT_EQ(AddDragFlavor(list, kFlavorFile, &first, sizeof first), noErr);
  ASSERT_EQ(AddDragFlavor(list, kFlavorFile, &second, sizeof second), noErr);
  const uint8_t section[] = {3, 0xF0};
  ASSERT_EQ(AddDragFlavor(list, kFlavorSection, section, sizeof section), noErr);
  EXPECT_EQ(AddDragFlavor(list, FourCC("TEXT"), section, sizeof section), kErrUnimplemented);
  const std::vector<uint8_t> tooMany(126, 1);
  EXPECT_EQ(AddDragFlavor(list, kFlavorPlugin, tooMany.data(), 126), kErrParam);
  uint32_t count = 0;
  EXPECT_EQ(ListedNames(list, &count), (std::vector<std::string>{"/tmp/first song.mid", "/tmp/second.ksd",
                                                                 RuleName(kFlavorSection, {3, 0xF0})}));
  EXPECT_EQ(count, 1u);
  FORMATETC format;
  std::memcpy(&format, static_cast<const uint8_t*>(TbHandleDeref(list)) + 4, sizeof format);
  EXPECT_EQ(format.cfFormat, CF_HDROP);
  EXPECT_EQ(format.dwAspect, DVASPECT_CONTENT);
  EXPECT_EQ(format.lindex, -1);
  EXPECT_EQ(format.tymed, TYMED_HGLOBAL);
  ReleaseFlavors(list);
}

// A drag of two files from a window onto the Tracks window and onto the
// frame: the files wait for the frame's command, which opens them; Escape
// drops nothing.
TEST_F(DragDropWindows, FilesDraggedOntoTheTracksWindowOrTheFrameAreOpenedByTheFramesCommand) {
  const HWND tracks = Window(kKindTracks, 20, 20);
  void* frameTarget = RegisterDropTarget(gFrame);
  ASSERT_NE(frameTarget, nullptr);
  targets_.push_back({gFrame, frameTarget});
  FileSpec files[2];
  ASSERT_EQ(TbPathToFileSpec("/tmp/a.mid", &files[0]), noErr);
  ASSERT_EQ(TbPathToFileSpec("/tmp/b.mid", &files[1]), noErr);
  // The flavour routine of a jukebox drag of two songs.
  static FileSpec* dragged = files;
  const DragFlavorProc twoFiles = [](Handle list, OSType type, const void*, int32_t, const RECT*, uint8_t own) {
    EXPECT_EQ(own, 0);
    for (int i = 0; i < 2; ++i)
      if (OSErr status = AddDragFlavor(list, type, &dragged[i], sizeof(FileSpec))) return status;
    return noErr;
  };
  POINT onFrame{0, 0};
  ClientToScreen(gFrame, &onFrame);
  onFrame.x += 600;
  onFrame.y += 400;
  const struct {
    const char* where;
    POINT at;
    bool escape;
    std::vector<std::string> opened;
    bool leftTheFrame;  // the drag began over the frame and left it
  } cases[] = {
      {"Tracks window", Middle(tracks), false, {"/tmp/a.mid", "/tmp/b.mid"}, true},
      {"frame", onFrame, false, {"/tmp/a.mid", "/tmp/b.mid"}, false},
      {"Escape", Middle(tracks), true, {}, true},
  };
  AdvanceMs(2000);
  for (const auto& c : cases) {
    gOpened.clear();
    gIdleHoldOffTick = 0;
    MessageLog().clear();
    ScriptDrag(c.at, c.escape);
    EXPECT_EQ(RunOleDrag(twoFiles, 0, kFlavorFile, files, sizeof files, kKindJukebox), noErr) << c.where;
    EXPECT_EQ(gDragState.flavorType, 0u);
    EXPECT_EQ(gDragState.sourceKind, 0);
    EXPECT_FALSE(IsDragOverProgram());
    // Leaving a window holds the service pass back for a while.
    EXPECT_EQ(gIdleHoldOffTick != 0, c.leftTheFrame) << c.where;
    if (c.leftTheFrame) EXPECT_EQ(gIdleHoldOffTick, gDragState.lastLeaveTick);
    EXPECT_TRUE(gOpened.empty()) << "nothing opens inside the drop";
    Drain();
    const std::vector<Logged> commands = Received(gFrame, WM_COMMAND);
    EXPECT_EQ(commands.size(), c.opened.empty() ? 0u : 1u) << c.where;
    for (const Logged& command : commands) {
      EXPECT_EQ(LOWORD(command.wParam), kCommandOpenQueuedDocuments);
      OpenQueuedDocuments();
    }
    EXPECT_EQ(gOpened, c.opened) << c.where;
    WinInputReset();
  }
  // A flavour routine's error is the drag's answer, and no drag runs.
  const DragFlavorProc failing = [](Handle, OSType, const void*, int32_t, const RECT*, uint8_t) {
    return OSErr(-4);
  };
  EXPECT_EQ(RunOleDrag(failing, 0, FourCC("TEXT"), files, sizeof files, kKindJukebox), -4);
  EXPECT_EQ(RunOleDrag(nullptr, 0, FourCC("TEXT"), files, sizeof files, kKindJukebox), kErrUnimplemented);
}

// The drag image is a picture of the dragged area of the current port,
// held by the pointer where it took hold; no port or an empty area, none.
TEST_F(DragDropWindows, TheDragImageIsAPictureOfTheDraggedArea) {
  const HWND window = Child(gFrame, 30, 40, 300, 200);
  TbPort* port = TbPortCreateForWindow(window, nullptr, 0);
  ASSERT_NE(port, nullptr);
  TbPortCurrentSet(port);
  POINT pointer{60, 35};
  ClientToScreen(window, &pointer);
  WinScriptMouseMove(TimeMilliseconds(), pointer.x, pointer.y);
  Drain();
  const Rect area{20, 50, 70, 130};  // top, left, bottom, right
  const HIMAGELIST image = CreateDragImage(&area);
  ASSERT_NE(image, 0u);
  EXPECT_EQ(ImageList_GetImageCount(image), 1);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(ImageList_GetIconSize(image, &width, &height));
  EXPECT_EQ(width, 80);
  EXPECT_EQ(height, 50);
  EXPECT_EQ(gDragState.hotSpot.x, 60 - 50);
  EXPECT_EQ(gDragState.hotSpot.y, 35 - 20);
  ImageList_Destroy(image);
  const Rect empty{20, 50, 20, 130};
  EXPECT_EQ(CreateDragImage(&empty), 0u);
  TbPortCurrentSet(nullptr);
  EXPECT_EQ(CreateDragImage(&area), 0u);
  TbPortDisposeForWindow(port);
}

// The windows that show where a drop lands come forward under a drag; the
// others stay where they are.
TEST_F(DragDropWindows, TheTracksWindowComesForwardUnderADrag) {
  const struct {
    int16_t kind;
    bool comesForward;
  } cases[] = {{kKindTracks, true}, {kKindGraphicEditor, true}, {kKindSections, false}};
  for (const auto& c : cases) {
    const HWND below = Window(c.kind, 20, 20);
    const HWND above = Child(gFrame, 120, 90, 200, 150, 99);  // covers its lower right
    BringWindowToTop(above);
    Drain();
    ASSERT_EQ(GetTopWindow(gFrame), above);
    POINT uncovered{10, 10};
    ClientToScreen(below, &uncovered);
    ScriptDrag(uncovered, true);
    FileSpec file{};
    ASSERT_EQ(TbPathToFileSpec("/tmp/a.mid", &file), noErr);
    RunOleDrag(nullptr, 0, kFlavorFile, &file, sizeof file, kKindJukebox);
    EXPECT_EQ(GetTopWindow(gFrame) == below, c.comesForward) << c.kind;
    WinInputReset();
    DestroyWindow(above);
  }
}

// Which window takes which data: text becomes a window's text where text
// is taken; the Jukebox and the Effects window take file lists only; a
// name that only looks like the program's own data is a file.
TEST_F(DragDropWindows, EachKindTakesItsFormatsAndDroppedNamesAreInput) {
  const HWND sections = Window(kKindSections, 20, 20);
  const HWND jukebox = Window(kKindJukebox, 250, 20);
  const HWND editor = Window(kKindGraphicEditor, 20, 200);
  const struct {
    const char* what;
    HWND window;
    const char* text;
    const char* expected;
  } texts[] = {
      {"Sections window", sections, "New name", "New name"},
      {"Jukebox", jukebox, "Ignored", ""},
      {"Graphic Editor", editor, "Editor", "Editor"},
  };
  for (const auto& t : texts) {
    SetWindowText(t.window, "");
    Handle block = 0;
    ASSERT_EQ(TbHandleFromBytes(t.text, &block, int32_t(std::strlen(t.text) + 1)), noErr);
    DropData(Middle(t.window), CF_TEXT, block);
    char shown[64] = {};
    GetWindowText(t.window, shown, sizeof shown);
    EXPECT_STREQ(shown, t.expected) << t.what;
  }
  // Text without its NUL is read within its block.
  Handle unterminated = 0;
  ASSERT_EQ(TbHandleFromBytes("Cut", &unterminated, 3), noErr);
  DropData(Middle(sections), CF_TEXT, unterminated);
  char shown[64] = {};
  GetWindowText(sections, shown, sizeof shown);
  EXPECT_STREQ(shown, "Cut");

  // On the Graphic Editor: a real file named like a pseudo name is a file,
  // a damaged file list queues nothing.
  Handle list = 0;
  const std::string lookalike = "xTSKUlPD0";
  ASSERT_EQ(DropFilesAppend(&list, "/tmp/" + lookalike), S_OK);
  ASSERT_EQ(DropFilesAppend(&list, lookalike), S_OK);  // odd: not a pseudo name
  ASSERT_EQ(DropFilesAppend(&list, RuleName(kFlavorSection, {1, 2})), S_OK);
  MessageLog().clear();
  DropData(Middle(editor), CF_HDROP, list);
  Drain();
  OpenQueuedDocuments();
  EXPECT_EQ(gOpened.size(), 2u);
  if (gOpened.size() == 2u) EXPECT_EQ(gOpened[0], "/tmp/" + lookalike);
  gOpened.clear();
  const uint8_t damaged[] = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'};
  Handle bad = 0;
  ASSERT_EQ(TbHandleFromBytes(damaged, &bad, sizeof damaged), noErr);
  DropData(Middle(editor), CF_HDROP, bad);
  Drain();
  OpenQueuedDocuments();
  EXPECT_TRUE(gOpened.empty());
}

// A MIDI file dropped on the Keyboard window becomes the current
// arpeggiator's pattern; a damaged one is named in a message and leaves the
// pattern as it was. Text is not taken there.
TEST_F(DragDropWindows, AMidiFileDroppedOnTheKeyboardWindowBecomesThePatternAndADamagedOneIsNamed) {
  const HWND keyboard = Window(kKindKeyboard, 20, 20);
  const int32_t resolution = gDocClocksPerQuarter;
  gDocClocksPerQuarter = 384;
  ResetArpeggiators();
  static std::vector<std::pair<OSErr, std::string>> reports;
  reports.clear();
  const auto savedReport = gUserFeedback.Report;
  gUserFeedback.Report = [](const ErrorReport& report) {
    char path[1024] = {};
    if (report.file != nullptr) TbFileSpecToPath(report.file, path, sizeof path, 0);
    reports.push_back({report.status, path});
  };
  const auto write = [](const std::string& name, const std::vector<uint8_t>& track) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                                  uint8_t(track.size())};
    bytes.insert(bytes.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  };
  const auto drop = [&](const std::string& path) {
    Handle list = 0;
    ASSERT_EQ(DropFilesAppend(&list, path), S_OK);
    DropData(Middle(keyboard), CF_HDROP, list);
    Drain();
  };
  const auto page = [] {
    const Arpeggiator* record = gCurrentArpeggiator.get();
    const uint8_t* bytes = ArpPage(record, record->bytes[kArpCurrentPageAt]);
    return std::vector<uint8_t>(bytes, bytes + kArpPageSize);
  };
  // Two notes a quarter apart: two steps of a quarter.
  drop(write("kestel_drop_two.mid", {0, 0x90, 60, 100, 96, 0x90, 64, 90, 96, 0x80, 60, 0, 0, 0x80, 64, 0}));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(page()[kPageStepCountAt], 2);
  EXPECT_EQ(StepWord(ArpStep(page().data(), 1), kStepVelocityAt), 90);
  const std::vector<uint8_t> before = page();
  const std::string damaged = write("kestel_drop_damaged.mid", {0, 0x90, 60, 100, 0x81});
  drop(damaged);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, kMsgMidiFileError);
  EXPECT_EQ(reports[0].second, damaged);
  EXPECT_EQ(page(), before);
  gUserFeedback.Report = savedReport;
  ResetArpeggiators();
  gDocClocksPerQuarter = resolution;
}

// The graphic editor's selection carried off for real: an Alt-press inside
// the edit range, the window layer's drag loop following the scripted
// pointer, the editor's drop target taking the drop. The keys held at the
// drop decide: Alt let go moves the selected notes to the pane's track by
// the snapped offset, Alt held copies them; a drop where no window of the
// program takes drops, or Escape, changes nothing.
class EditorSelectionDrag : public SelectionDragEditor {
 protected:
  void SetUp() override {
    SetUpDrag(RunEditorSelectionDrag);
    if (HasFatalFailure()) return;
    SetWindowKindProp(editor_.window, kKindGraphicEditor);
    target_ = RegisterDropTarget(editor_.window);
    ASSERT_NE(target_, nullptr);
    GiveNotes(TrackAt(0), notes0_, {false, true, false});
    SelectBarTwoOfTrackZero();
  }
  void TearDown() override {
    if (target_ != nullptr) RevokeDropTarget(editor_.window, target_);
    gDragState = DragState{};
    gIdleHoldOffTick = 0;
    SelectionDragEditor::TearDown();
  }
  static std::vector<int32_t> TimesOf(const std::vector<PaintedNote>& notes) {
    std::vector<int32_t> times;
    for (const PaintedNote& n : notes) times.push_back(n.time);
    return times;
  }

  // Bar 2 holds the middle note of track 0.
  const std::vector<PaintedNote> notes0_ = {
      {BarStart(1) + 10, 60, 90, 96}, {BarStart(2) + 50, 62, 90, 100}, {BarStart(4), 65, 90, 96}};
  void* target_ = nullptr;
};

TEST_F(EditorSelectionDrag, TheKeysAtTheDropMoveOrCopyAndADropNowhereChangesNothing) {
  const int16_t x = int16_t(XOf(BarStart(2)) + 20), toX = int16_t(x + 40);
  const int32_t offset = SnappedAt(toX) - SnappedAt(x);
  ASSERT_NE(offset, 0);
  const int32_t moved = notes0_[1].time + offset;
  struct Case {
    const char* name;
    bool altAtDrop;
    std::vector<int32_t> track0, track1;
  };
  const Case cases[] = {
      {"Alt let go: moved", false, {notes0_[0].time, notes0_[2].time}, {moved}},
      {"Alt held: copied", true, TimesOf(notes0_), {moved}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Alt goes down with the press; let go, or kept down, before the drop.
    const uint32_t at = TimeMilliseconds();
    WinScriptKey(at + 5, VK_MENU, true, 0);
    if (!c.altAtDrop) WinScriptKey(at + 35, VK_MENU, false, 0);
    Press({x, LaneMiddle(0)}, {{int16_t(x + 20), LaneMiddle(1)}, {toX, LaneMiddle(1)}, {toX, LaneMiddle(1)}},
          kModifierOption);
    if (c.altAtDrop) WinScriptKey(TimeMilliseconds() + 1, VK_MENU, false, 0);
    EXPECT_FALSE(SelectionDragRunning());
    EXPECT_EQ(gDragState.flavorType, 0u);
    EXPECT_EQ(TimesOf(NotesOf(0)), c.track0);
    EXPECT_EQ(TimesOf(NotesOf(1)), c.track1);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(TimesOf(NotesOf(0)), TimesOf(notes0_));
    EXPECT_TRUE(NotesOf(1).empty());
    SelectBarTwoOfTrackZero();
  }

  // Let go where no window of the program takes a drop, or Escape pressed
  // over the editor: the drag ends and nothing moves.
  const POINT nowhere{GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2};
  ASSERT_EQ(WinDropTargetAt(nowhere, nullptr), nullptr);
  POINT client = nowhere;
  ScreenToClient(editor_.window, &client);
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "nowhere");
    if (escape) WinScriptKey(TimeMilliseconds() + 50, VK_ESCAPE, true, 0);
    const POINT end = escape ? POINT{toX, LaneMiddle(1)} : client;
    Press({x, LaneMiddle(0)}, {{int16_t(x + 20), LaneMiddle(1)}, end, end}, kModifierOption);
    if (escape) WinScriptKey(TimeMilliseconds() + 1, VK_ESCAPE, false, 0);
    EXPECT_FALSE(SelectionDragRunning());
    EXPECT_EQ(gDragState.flavorType, 0u);
    EXPECT_EQ(TimesOf(NotesOf(0)), TimesOf(notes0_));
    EXPECT_TRUE(NotesOf(1).empty());
    EXPECT_EQ(UndoSteps(), 0);
    SelectBarTwoOfTrackZero();
  }
}


// A section dragged from the Sections window and dropped on the editor: the
// track of the pane under the pointer takes a subsection of it at the time
// there (the grid's, which is on), whichever track was current; dropped
// where no pane is, nothing is placed.
TEST_F(EditorSelectionDrag, ASectionDroppedOnAPaneLandsOnItsTrackAtTheTimeUnderThePointer) {
  ASSERT_EQ(AddSection(), noErr);
  static_cast<Section*>(TbHandleDeref(gSectionHandles[1]))->sectionLength = BarStart(2);
  SelectSectionByIndex(0);
  RelockCurrentSection();
  gCurrentTrack = TrackAt(0);
  const auto subsectionTimes = [](const Track* track) {
    std::vector<int32_t> times;
    const EventBlock block = EventBlockOf(track->eventList);
    for (auto* e = reinterpret_cast<const TrackEvent*>(block.start); e != nullptr && e->time != 0;
         e = EventAfter(const_cast<TrackEvent*>(e), GetEventLength(e))) {
      if ((e->status & 0xF0) == kEventKindSubsection) times.push_back(e->time);
    }
    return times;
  };
  const auto dropAt = [&](POINT client) {
    const POINT at = Screen(client);
    WinScriptMouseMove(TimeMilliseconds(), at.x, at.y);
    MSG message{};
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    Handle list = 0;
    ASSERT_EQ(DropFilesAppend(&list, RuleName(kFlavorSection, {1})), S_OK);
    DropData(at, CF_HDROP, list);
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  };
  const int16_t x = int16_t(XOf(BarStart(3)) + 30);
  ASSERT_NO_FATAL_FAILURE(dropAt({x, LaneMiddle(1)}));
  EXPECT_EQ(subsectionTimes(TrackAt(1)), std::vector<int32_t>{SnappedAt(x)});
  EXPECT_TRUE(subsectionTimes(TrackAt(0)).empty()) << "the current track is not the pane's";
  // Left of the panes' time axis no pane takes it.
  ASSERT_NO_FATAL_FAILURE(dropAt({2, LaneMiddle(0)}));
  EXPECT_TRUE(subsectionTimes(TrackAt(0)).empty());
  EXPECT_EQ(subsectionTimes(TrackAt(1)).size(), 1u);
}

// The selection let go outside every window of the program, on a desktop
// that takes drops: the first selected MIDI track's events of the edit
// range land there as a Standard MIDI File named after the track, read
// back here by the format's rules: the tempo in force at the range's start
// and the one changed inside it, each note from its place in the range and
// cut at the range's end, the track's end at the range's length. The song
// itself is left as it was, with no undo step.
TEST_F(EditorSelectionDrag, ASelectionLetGoOutsideTheProgramLandsOnTheDesktopAsAMidiFile) {
  const std::string desktop = MakeTestFolder("selection-desktop");
  WinSetDesktopDropFolder(desktop);
  const std::vector<PaintedNote> notes = {{BarStart(1) + 10, 60, 90, 96},
                                          {BarStart(2) + 50, 62, 90, 100},
                                          {BarStart(3) - 40, 64, 70, 200},
                                          {BarStart(4), 65, 90, 96}};
  GiveNotes(TrackAt(0), notes, {false, true, true, false});
  SetTrackName(TrackAt(0), reinterpret_cast<ConstStringPtr>("\x09Keys/Lead"));
  const int32_t startTempo = 1000, laterTempo = 1500, changeAt = kQuarter;
  gCurrentSection->defaultTempo = uint16_t(startTempo);
  ASSERT_EQ(SetTempoAt(BarStart(2) + changeAt, laterTempo), noErr);
  SelectBarTwoOfTrackZero();

  const int16_t x = int16_t(XOf(BarStart(2)) + 20);
  const POINT outside{GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2};
  ASSERT_EQ(WindowFromPoint(outside), HWND(0));
  POINT client = outside;
  ScreenToClient(editor_.window, &client);
  Press({x, LaneMiddle(0)}, {{int16_t(x + 20), LaneMiddle(1)}, client, client}, kModifierOption);
  WinSetDesktopDropFolder(std::string());

  EXPECT_FALSE(SelectionDragRunning());
  EXPECT_EQ(TimesOf(NotesOf(0)), TimesOf(notes));
  EXPECT_EQ(UndoSteps(), 0);
  std::vector<std::string> landed;
  for (const auto& entry : std::filesystem::directory_iterator(desktop)) landed.push_back(entry.path().filename());
  ASSERT_EQ(landed, std::vector<std::string>{"Keys_Lead.mid"});

  const ReadMidiFile file = ReadSmf(ReadFileBytes(desktop + "/Keys_Lead.mid"));
  EXPECT_EQ(file.format, 0);
  EXPECT_EQ(file.tracks, 1);
  EXPECT_EQ(file.division, kQuarter);
  // A tempo meta event holds the microseconds of a quarter: 60,000,000 /
  // BPM, the tempo kept in tenths of a beat a minute.
  auto tempo = [](int32_t tenths) {
    const uint32_t micros = uint32_t(600000000 / tenths);
    return std::vector<uint8_t>{0xFF, 0x51, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)};
  };
  const int32_t length = kBar;
  const std::vector<std::pair<int32_t, std::vector<uint8_t>>> expected = {
      {0, tempo(startTempo)},
      {50, {0x90, 62, 90}},
      {50 + 100, {0x80, 62, kDefaultReleaseVelocity}},
      {changeAt, tempo(laterTempo)},
      {length - 40, {0x90, 64, 70}},
      {length, {0x80, 64, kDefaultReleaseVelocity}},
  };
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> heard;
  for (const auto& m : file.messages)
    if (m.second[0] != 0xFF || m.second[1] == 0x51) heard.push_back(m);  // the meter left aside
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(file.endOfTrack, length);
}


// With a MIDI and an audio track selected, each lands on the desktop: the
// audio track's frames of the edit range as an AIFF file, read back by
// sox: its rate and channel count, and every sample those of the track's
// file from the range's first frame (bar 2 at a steady 120 beats a minute
// starts 2 seconds in), the gap inside it silence. Two audio tracks of one
// name land as two files, neither over the other.
TEST_F(EditorSelectionDrag, AnAudioTracksSelectionLandsAsAnAiffFileBesideTheMidiTracks) {
  constexpr float kRate = 8000;
  constexpr int kFrames = 40000, kGapFrom = 20000, kGapFrames = 1000;
  std::vector<int> values(kFrames);
  for (int i = 0; i < kFrames; ++i) values[i] = (i * 7) % 20000 - 10000;
  const uint16_t file = EnterTestAudioFile("selection_export_audio", BigEndian16(values));
  AudioFileEntryAt(file)->frames = kFrames;
  auto giveAudio = [&](Track* track) {
    const Handle table = NewTestRegionTable({{file, 0, uint64_t(kGapFrom), false},
                                             {0, 0, uint64_t(kGapFrames), true},
                                             {file, uint32_t((kGapFrom + kGapFrames) * 2),
                                              uint64_t(kFrames - kGapFrom - kGapFrames), false}},
                                            1, 16, kRate);
    auto* records = static_cast<AudioRegion*>(TbHandleDeref(table));
    for (int32_t i = 0; i < RegionCount(table); ++i)
      if ((records[i].flags & kRegionGap) == 0) records[i].byteLength = uint32_t(records[i].length * 2);
    track->kind = kTrackKindAudio;
    track->audioData = NewTestAudioData(table, kSampleTwos, 1, 16, kRate);
    SetTrackName(track, reinterpret_cast<ConstStringPtr>("\x05Voice"));
  };
  // 120 beats a minute: a bar of four beats lasts 2 seconds.
  const int first = int(2 * kRate), count = int(2 * kRate);
  auto checkAiff = [&](const std::string& aiff) {
    SCOPED_TRACE(aiff);
    EXPECT_EQ(Trimmed(RunTool("soxi -r \"" + aiff + "\"").text), "8000");
    EXPECT_EQ(Trimmed(RunTool("soxi -c \"" + aiff + "\"").text), "1");
    const ToolOutput raw = RunTool("sox \"" + aiff + "\" -t raw -e signed-integer -b 16 -B -");
    ASSERT_EQ(raw.status, 0);
    ASSERT_EQ(raw.text.size(), size_t(count) * 2);
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
      const int frame = first + i;
      const int expected = frame >= kGapFrom && frame < kGapFrom + kGapFrames ? 0 : values[size_t(frame)];
      const int got = int16_t(uint16_t(uint8_t(raw.text[2 * i]) << 8 | uint8_t(raw.text[2 * i + 1])));
      if (got != expected && wrong++ < 5) ADD_FAILURE() << "frame " << frame << ": " << got << " not " << expected;
    }
    EXPECT_EQ(wrong, 0);
  };
  gCurrentSection->defaultTempo = 1200;
  giveAudio(TrackAt(1));
  for (const bool bothAudio : {false, true}) {
    SCOPED_TRACE(bothAudio ? "two audio tracks of one name" : "a MIDI and an audio track");
    if (bothAudio) giveAudio(TrackAt(0));
    const std::string desktop = MakeTestFolder(bothAudio ? "selection-desktop-two" : "selection-desktop-audio");
    SelectBarTwoOfTrackZero();
    SelectTrackRange(0, 1);
    gTrackRowMask = 0b011;
    WinSetDesktopDropFolder(desktop);
    const int16_t x = int16_t(XOf(BarStart(2)) + 20);
    const POINT outside{GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2};
    POINT client = outside;
    ScreenToClient(editor_.window, &client);
    Press({x, LaneMiddle(0)}, {{int16_t(x + 20), LaneMiddle(1)}, client, client}, kModifierOption);
    WinSetDesktopDropFolder(std::string());

    std::vector<std::string> landed;
    for (const auto& entry : std::filesystem::directory_iterator(desktop)) landed.push_back(entry.path().filename());
    std::sort(landed.begin(), landed.end());
    const std::vector<std::string> expected =
        bothAudio ? std::vector<std::string>{"Voice 2.aif", "Voice.aif"}
                  : std::vector<std::string>{"Track 1.mid", "Voice.aif"};
    ASSERT_EQ(landed, expected);
    EXPECT_EQ(UndoSteps(), 0);
    for (const std::string& name : landed)
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".aif") == 0) checkAiff(desktop + "/" + name);
  }
  ReleaseTestAudioFiles();
}

}  // namespace
