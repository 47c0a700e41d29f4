// A Tracks window to press on and read back: a song of a few tracks, the
// row header of the style and the section's column edges below, a distinct
// colour for every scheme entry, the window's record with its vertical
// scroll bar and the popup window the program's popups draw in. Presses go
// through the window's click entry as the shell hands them over.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "core/win32_helpers.h"
#include "model/time_ruler.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/test_env.h"
#include "tests/windows/song_window_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/track_rows.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"
#include "ui/wiring.h"
#include "windows/main_windows.h"
#include "windows/tracks_window.h"
#include "windows/wiring.h"

namespace track_rows {

constexpr int16_t kListTop = 40, kRowHeight = 16, kListRow = 14;
constexpr int16_t kNumberLeft = 8, kRecordLeft = 28, kMuteLeft = 40, kSoloLeft = 52, kSoloRight = 64;
constexpr int16_t kNameStart = 64;
// E0..E11: the name to 160, loop, bars and outputs to 300, the seven
// setting columns, levels to 666, the bars area from there.
constexpr int16_t kEdges[kTracksColumnEdgeCount] = {160, 300, 340, 400, 436, 466, 496, 526, 606, 666, 900, 0};
constexpr int16_t kWidth = 900;
constexpr int32_t kVisibleRows = 8;

// Scheme entry n's colour: red n + 10, green 200 - n.
inline uint32_t EntryPixel(int n) { return 0xFF000000u | uint32_t(n + 10) << 16 | uint32_t(200 - n) << 8 | 77u; }

}  // namespace track_rows

class TrackRowsFixture : public SongWindowFixture {
 protected:
  void SetUpWindow(int32_t tracks) {
    using namespace track_rows;
    ASSERT_NO_FATAL_FAILURE(SetUpSong(tracks));
    gCurrentSection->sectionLength = 40 * 4 * 384 + 1;
    std::memcpy(gCurrentSection->listColumns, kEdges, sizeof kEdges);
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    ASSERT_NE(gSchemeColorTable, 0u);
    auto* table = static_cast<uint8_t*>(TbHandleDeref(gSchemeColorTable));
    for (int n = 0; n < kSchemeColorCount; ++n) {
      const uint32_t p = EntryPixel(n);
      table[2 + 4 * n] = uint8_t(p >> 16);
      table[3 + 4 * n] = uint8_t(p >> 8);
      table[4 + 4 * n] = uint8_t(p);
    }
    gScreenDepth = 32;
    gOptionBits |= kOptionColorDrawing;
    gDrawFlags = 0;
    const int16_t header[8] = {kNumberLeft, kRecordLeft, kMuteLeft, kSoloLeft, kSoloRight, kNameStart, 0, 0};
    for (int i = 0; i < 8; ++i) StoreField<int16_t>(gStyle, size_t(1032 + 2 * i), header[i]);
    StoreField<int16_t>(gStyle, kStyleTrackListTop, kListTop);
    gListRowHeight = kListRow;
    gTrackRowHeightSetting = kRowHeight;
    gTracksZoomShift = 6;
    gTracksFirstTick = 1;
    OpenWindow(kVisibleRows);
    OSErr status = noErr;
    CreateFloatingWindow(&gPopupMenuWindow, &popup_, 300, kKindPopupMenu, &status);
    ASSERT_EQ(status, noErr);
    popup_.port = TbPortFromHwnd(popup_.window);
    gDocumentDirty = 0;
  }
  // The window, made again with room for `rows` rows under the header
  // (at most 32 of them shown).
  void OpenWindow(int32_t rows) {
    using namespace track_rows;
    if (record_.window != 0) DestroyWindow(record_.window);
    record_ = WindowRecord{};
    const int32_t height = kListTop + rows * kRowHeight + gScrollBarWidth + 1;
    record_.window =
        CreateWindowEx(0, "Static", "Tracks", WS_POPUP | WS_VISIBLE, 20, 20, kWidth, height, 0, 0, 0, nullptr);
    record_.port = TbPortCreateForWindow(record_.window, nullptr, 0);
    record_.kind = kKindTracks;
    record_.control1 = CreateScrollBarControl(record_.port, 0);
    record_.control2 = CreateScrollBarControl(record_.port, 1);
    KeepRecordIn(&gTrackWindow);
    visibleRows_ = std::min<int32_t>(rows, 32);
    SetScrollBarMax(&record_, 0, kAxisVertical, 32 - visibleRows_);
    SetScrollBarPage(&record_, 0, kAxisVertical, visibleRows_);
    TbPortCurrentSet(record_.port);
    LoadTrackRowHeaderLayout();
    LoadTracksColumnEdges();
  }
  void TearDown() override {
    DropUndoStore();
    UnlinkWindowRecord(&popup_);
    gPopupMenuWindow = nullptr;
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    CloseWindows();
  }

  // The messages a finished press or drag left waiting: the next one must
  // not take this one's release for its own.
  static void ForgetInput() {
    WinInputReset();
    DrainMessages();
  }
  // A press on the window at (x, y), as the window's click entry gets it.
  void Press(int32_t x, int32_t y, uint16_t modifiers = 0) {
    const POINT at = Screen(x, y);
    SetCursorPos(at.x, at.y);
    PlacePress(x, y, modifiers, 0);
    ClickTracksWindow();
    ForgetInput();
  }
  // The press scripted now (so that a drag finds the button down), the
  // mouse resting there for the drag's first looks at it (each look that
  // finds nothing due runs the clock on to the next event), then a move to
  // each point 40 ms apart and the release 40 ms after the last.
  static void ScriptDrag(POINT start, const std::vector<POINT>& path) {
    uint32_t at = TimeMilliseconds();
    WinScriptMouseMove(at, start.x, start.y);
    WinScriptButton(at, WinButton::kLeft, true);
    for (int32_t i = 0; i < 6; ++i) WinScriptMouseMove(++at, start.x, start.y);
    for (const POINT& p : path) WinScriptMouseMove(at += 40, p.x, p.y);
    WinScriptButton(at += 40, WinButton::kLeft, false);
  }
  // The texts the popup drew (as screen points at their centres) while a
  // press at (x, y) opened it and Escape closed it.
  std::map<std::string, POINT> ProbePopupAt(int32_t x, int32_t y, uint16_t modifiers = 0) {
    WinScriptKey(TimeMilliseconds() + 300, VK_ESCAPE, true, 0);
    DrawTextJournalClear();
    Press(x, y, modifiers);
    std::map<std::string, POINT> texts;
    RECT frame;
    GetWindowRect(popup_.window, &frame);
    for (const DrawTextRecord& r : DrawTextJournalRead())
      if (r.owner == popup_.window)
        texts[r.text] = POINT{frame.left + (r.rect.left + r.rect.right) / 2, frame.top + (r.rect.top + r.rect.bottom) / 2};
    return texts;
  }
  // A press at (x, y) whose popup is answered by a click on the point.
  void PressChoosing(int32_t x, int32_t y, POINT item) { PressChoosingWith(x, y, item, 0); }
  void PressChoosingWith(int32_t x, int32_t y, POINT item, uint16_t modifiers) {
    const uint32_t now = TimeMilliseconds();
    for (uint32_t i = 0; i < 6; ++i) WinScriptMouseMove(now + 200 + i, item.x, item.y);
    WinScriptButton(now + 300, WinButton::kLeft, true);
    WinScriptButton(now + 320, WinButton::kLeft, false);
    Press(x, y, modifiers);
  }
  uint32_t Pixel(int32_t x, int32_t y) const { return DrawSurfacePixel(record_.port->surface, x, y); }
  void Redraw() {
    TbPortCurrentSet(record_.port);
    DrawTracksWindow();
  }
  static int32_t RowTop(int32_t row) { return track_rows::kListTop + row * track_rows::kRowHeight; }
  static int32_t RowMiddle(int32_t row) { return RowTop(row) + track_rows::kRowHeight / 2; }
  // The centre of a lamp: the cell inset by 2, its last row left out.
  static int32_t LampY(int32_t row) { return (RowTop(row) + 2 + RowTop(row) + track_rows::kRowHeight - 1 - 2) / 2; }
  Track* Numbered(int32_t n) { return GetTrackByIndex(gTrackNumberMap[n]); }
  static std::string Name(const Track* t) {
    std::string name(reinterpret_cast<const char*>(t->name), kTrackNameLength);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }

  int32_t visibleRows_ = 0;
  WindowRecord popup_{};
};
