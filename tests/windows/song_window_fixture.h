// A window of the program to press on and read back, over a small song with
// an undo store: the program's resources, the dialogs' frame window on the
// virtual clock, and the window's record, known to the program through its
// global until tear-down. A list window (Markers, Sections) comes with its
// vertical scroll bar.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/undo_store.h"
#include "platform/draw/text.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window_ports.h"
#include "tests/model/track_song_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/scroll_bars.h"
#include "ui/window_records.h"
#include "ui/wiring.h"
#include "windows/wiring.h"

class SongWindowFixture : public TrackSong {
 protected:
  static void OpenResources(const char* folder) {
    WireUi();
    WireWindows();
    OpenProgramResources(&program_, folder);
  }
  static void CloseResources() { CloseProgramResources(&program_); }

  // The song and its undo store; the window comes after the window's own
  // settings, which its size may depend on.
  void SetUpSong(int32_t tracks) {
    ASSERT_NE(program_, -1);
    frame_ = OpenDialogFrame();
    gModalActive = 0;
    ASSERT_NO_FATAL_FAILURE(MakeSong(tracks));
    ASSERT_EQ(AllocUndoStore(10), noErr);
  }
  // The list's window of `kind`, its record in `*global` until tear-down.
  void OpenListWindow(const char* title, int16_t kind, int32_t width, int32_t height, WindowRecord** global) {
    record_.window =
        CreateWindowEx(0, "Static", title, WS_POPUP | WS_VISIBLE | WS_VSCROLL, 40, 30, width, height, 0, 0, 0, nullptr);
    record_.port = TbPortCreateForWindow(record_.window, nullptr, 0);
    record_.kind = kind;
    record_.control1 = CreateScrollBarControl(record_.port, 0);
    KeepRecordIn(global);
  }
  // The program finds the window's record in `*global` until tear-down.
  void KeepRecordIn(WindowRecord** global) {
    global_ = global;
    *global_ = &record_;
  }

  void TearDown() override {
    DropUndoStore();
    CloseWindows();
  }
  // The two halves of the tear-down, for a fixture that must release more
  // between them.
  static void DropUndoStore() {
    StopAnsweringDialogs();
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
  }
  void CloseWindows() {
    if (global_ != nullptr) *global_ = nullptr;
    TbPortCurrentSet(nullptr);
    CloseDialogFrame();
    TrackSong::TearDown();
  }

  POINT Screen(int32_t x, int32_t y) const {
    POINT screen{x, y};
    ClientToScreen(record_.window, &screen);
    return screen;
  }
  // A press at the centre of a cell (client coordinates) that the mouse
  // then drags `moves` times to dy pixels above (negative) or below it
  // before the release, scripted; the press placed as the window's click
  // entry gets it, for the caller to hand to it.
  void PlaceCellDrag(const Rect& cell, int16_t dy, int32_t moves) const {
    const int32_t x = (cell.left + cell.right) / 2, y = (cell.top + cell.bottom + 1) / 2;
    uint32_t at = TimeMilliseconds() + 10;
    const POINT start = Screen(x, y), moved = Screen(x, y + dy);
    WinScriptMouseMove(at, start.x, start.y);
    WinScriptButton(at, WinButton::kLeft, true);
    // The drag's first looks find the mouse resting where it was pressed.
    for (int32_t i = 0; i < 6; ++i) WinScriptMouseMove(++at, start.x, start.y);
    for (int32_t i = 0; i < moves; ++i) WinScriptMouseMove(at += 40, moved.x, moved.y);
    WinScriptButton(at += 40, WinButton::kLeft, false);
    MSG message{};
    while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
    PlacePress(x, y, 0, at);
  }
  // The event of a press at a client point, `when` milliseconds into the run.
  void PlacePress(int32_t x, int32_t y, uint16_t modifiers, uint32_t when) const {
    const POINT screen = Screen(x, y);
    gEventRecord = EventRecord{};
    gEventRecord.where = {int16_t(screen.y), int16_t(screen.x)};
    gEventRecord.modifiers = modifiers;
    gEventRecord.when = when;
  }
  // The strings `draw` drew in the window, in order.
  std::vector<std::string> DrawnBy(void (*draw)()) {
    DrawTextJournalClear();
    TbPortCurrentSet(record_.port);
    draw();
    std::vector<std::string> texts;
    for (const DrawTextRecord& r : DrawTextJournalRead()) texts.push_back(r.text);
    return texts;
  }

  static inline ResFileRef program_ = -1;
  HWND frame_ = 0;
  WindowRecord record_{};
  WindowRecord** global_ = nullptr;
};
