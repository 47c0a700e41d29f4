// The Jukebox window on the headless window layer with the program's own
// template and window procedures: the Window menu shows it, its list shows
// the jukebox's list in play order, and presses on its buttons, header and
// rows and keys in its list drive the list and its play state.
#include "windows/jukebox_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/help_tags_by_kind.h"
#include "audiofiles/movie_conversions.h"
#include "audiofiles/mp3_encoder.h"
#include "jukebox/jukebox_conversions.h"
#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_playback.h"
#include "jukebox/jukebox_preset_list.h"
#include "jukebox/jukebox_presets.h"
#include "core/stored_records.h"
#include "core/ui_hooks.h"
#include "docs/document_save_state.h"
#include "docs/preferences_resources.h"
#include "docs/recent_files.h"
#include "core/message_journal.h"
#include "tests/support/dialog_answers.h"
#include "jukebox/jukebox_time_display.h"
#include "jukebox/wpl_playlists.h"
#include "model/track_outputs.h"
#include "model/outputs_table_records.h"
#include "model/output_channel.h"
#include "jukebox/jukebox_times.h"
#include "platform/draw/fonts.h"
#include "platform/draw/surface.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/listview.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "tests/app/menu_fixture.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/list_view_cells.h"
#include "tests/support/shown_folders.h"
#include "tests/windows/input_driver_fixture.h"
#include "ui/colours.h"
#include "ui/file_choosers.h"
#include "ui/in_place_edit.h"
#include "ui/preference_settings.h"
#include "ui/window_creation.h"
#include "windows/drag_drop.h"
#include "windows/jukebox_commands.h"

namespace {

constexpr uint32_t kJukeboxWindowFileRate = 8000;
constexpr int32_t kJukeboxWindowColumns = 11;
constexpr int32_t kJukeboxWindowColumnWidth = 60;
constexpr int32_t kJukeboxWindowPositionText = 12;
constexpr UINT kJukeboxMenuItem = 119;

class JukeboxWindow : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    ClearJukeboxList();
    std::copy(std::begin(gJukeboxFlags), std::end(gJukeboxFlags), savedFlags_);
    std::copy(std::begin(gJukeboxColumnWidths), std::end(gJukeboxColumnWidths), savedWidths_);
    std::fill(std::begin(gJukeboxFlags), std::end(gJukeboxFlags), 0);
    std::fill(std::begin(gJukeboxColumnWidths), std::begin(gJukeboxColumnWidths) + kJukeboxWindowColumns,
              kJukeboxWindowColumnWidth);
    gJukeboxShuffle = false;
    gJukeboxSortColumn = kJukeboxColumnNone;
    SetJukeboxInsertMark(-2);
    folder_ = MakeTestFolder("jukebox_window");
  }
  void TearDown() override {
    StopJukeboxPlayers(kJukeboxAllPlayers);
    ClearJukeboxList();
    if (gJukeboxWindow != nullptr && IsWindow(gJukeboxWindow->window)) DestroyWindow(gJukeboxWindow->window);
    std::copy(std::begin(savedFlags_), std::end(savedFlags_), gJukeboxFlags);
    std::copy(std::begin(savedWidths_), std::end(savedWidths_), gJukeboxColumnWidths);
    gJukeboxShuffle = false;
    gJukeboxSortColumn = kJukeboxColumnNone;
    gJukeboxTimeMode = kJukeboxTimeElapsed;
    gJukeboxTrackbarDragging = false;
    MenuFixture::TearDown();
  }

  HWND Make() {
    OSErr status = -1;
    const HWND dialog = CreateJukeboxWindow(&status);
    EXPECT_EQ(status, noErr);
    return dialog;
  }

  // Dropped in this order: silent WAVE files named after their titles.
  void Drop(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string path = folder_ + "/" + name + ".wav";
      std::ofstream(path, std::ios::binary) << WaveBytes(kJukeboxWindowFileRate, 1, kJukeboxWindowFileRate, 16);
      FileSpec spec{};
      ASSERT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr) << path;
      ASSERT_EQ(AddDroppedJukeboxFile(&spec, FourCC("WAVE"), false), noErr) << path;
    }
    RefreshJukeboxWindow();
  }

  static HWND Dialog() { return gJukeboxWindow->window; }
  static HWND List() { return JukeboxListView(); }

  // A cell as the list view asks the window for it.
  static std::string Cell(int32_t row, int32_t column) {
    return ListViewCellAsked(Dialog(), kJukeboxListItem, row, column);
  }
  // The titles the list shows, row after row, as typed (without the
  // current row's lead and the closing blank).
  static std::vector<std::string> ShownTitles() {
    std::vector<std::string> titles;
    const auto rows = int32_t(SendMessage(List(), LVM_GETITEMCOUNT, 0, 0));
    for (int32_t row = 0; row < rows; ++row) {
      std::string text = Cell(row, kJukeboxColumnTitle);
      text.erase(0, text.find_first_not_of(' '));
      titles.push_back(text.substr(0, text.size() - std::string(".wav ").size()));
    }
    return titles;
  }
  static std::string PositionText() {
    char text[64] = {};
    GetDlgItemText(Dialog(), kJukeboxWindowPositionText, text, int32_t(sizeof text));
    return text;
  }
  static void Press(int32_t button) { SendMessage(GetDlgItem(Dialog(), button), BM_CLICK, 0, 0); }
  static void ClickList(int32_t x, int32_t y) {
    SendMessage(List(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(List(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  static void ClickHeader(int32_t column) {
    ClickList(column * kJukeboxWindowColumnWidth + kJukeboxWindowColumnWidth / 2, 1);
  }
  static void ClickRow(int32_t row) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessage(List(), LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
    ClickList(kJukeboxWindowColumnWidth + kJukeboxWindowColumnWidth / 2, (r.top + r.bottom) / 2);
  }
  static void Key(uint16_t key) { SendMessage(List(), WM_KEYDOWN, key, 0); }
  static std::vector<int32_t> SelectedPositions() {
    std::vector<int32_t> selected;
    for (int32_t p = 0; p < gJukeboxVisibleCount; ++p)
      if (gJukeboxEntries[size_t(JukeboxOrderToEntry(p))].flags & kJukeboxEntrySelected) selected.push_back(p);
    return selected;
  }
  // The rows the list view shows selected.
  static std::vector<int32_t> ShownSelection() {
    std::vector<int32_t> rows;
    const auto count = int32_t(SendMessage(List(), LVM_GETITEMCOUNT, 0, 0));
    for (int32_t row = 0; row < count; ++row)
      if (SendMessage(List(), LVM_GETITEMSTATE, WPARAM(row), LVIS_SELECTED) != 0) rows.push_back(row);
    return rows;
  }
  static bool PlayLooksPressed() {
    return (SendDlgItemMessage(Dialog(), kJukeboxCommandPlay, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  }

  std::string folder_;
  uint8_t savedFlags_[std::size(gJukeboxFlags)] = {};
  int32_t savedWidths_[kJukeboxColumnCount] = {};
};

TEST_F(JukeboxWindow, TheWindowMenuShowsItWithItsColumnsAtTheirStoredWidths) {
  ASSERT_NE(Make(), 0u);
  ASSERT_NE(gJukeboxWindow, nullptr);
  EXPECT_EQ(gJukeboxWindow->kind, kKindJukebox);
  EXPECT_FALSE(IsWindowVisible(Dialog()));
  ASSERT_TRUE(DispatchMenuCommandId(kJukeboxMenuItem));
  EXPECT_TRUE(IsWindowVisible(Dialog()));
  // The last column fills what is left, at least its title's width.
  for (int32_t column = 0; column + 1 < kJukeboxWindowColumns; ++column)
    EXPECT_EQ(SendMessage(List(), LVM_GETCOLUMNWIDTH, WPARAM(column), 0), kJukeboxWindowColumnWidth) << column;
  EXPECT_GT(SendMessage(List(), LVM_GETCOLUMNWIDTH, WPARAM(kJukeboxWindowColumns - 1), 0), 0);
  EXPECT_EQ(SendMessage(List(), LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(PositionText(), "0 of 0");
}

TEST_F(JukeboxWindow, AListThatNeverStoredAWidthShowsItsTitlesAlone) {
  std::fill(std::begin(gJukeboxColumnWidths), std::end(gJukeboxColumnWidths), 0);
  ASSERT_NE(Make(), 0u);
  for (int32_t column = 0; column < kJukeboxWindowColumns; ++column)
    EXPECT_EQ(SendMessage(List(), LVM_GETCOLUMNWIDTH, WPARAM(column), 0) > 0, column == kJukeboxColumnTitle)
        << column;
}

TEST_F(JukeboxWindow, ItsRowsAreTheListInPlayOrderAndTheButtonsStepThroughIt) {
  ASSERT_NE(Make(), 0u);
  const std::vector<std::string> names = {"charlie", "alpha", "bravo"};
  Drop(names);
  EXPECT_EQ(SendMessage(List(), LVM_GETITEMCOUNT, 0, 0), LRESULT(names.size()));
  EXPECT_EQ(ShownTitles(), names);
  EXPECT_EQ(Cell(1, kJukeboxColumnNone).substr(0, 2), "2 ");

  const struct Step {
    int32_t button;
    int32_t position;
  } steps[] = {
      {kJukeboxCommandNext, 1},
      {kJukeboxCommandNext, 2},
      {kJukeboxCommandNext, 0},
      {kJukeboxCommandPrevious, 2},
      {kJukeboxCommandStop, 2},
  };
  gJukeboxPosition = 0;
  for (const Step& s : steps) {
    Press(s.button);
    SCOPED_TRACE(s.button);
    EXPECT_EQ(gJukeboxPosition, s.position);
    EXPECT_EQ(PositionText(), std::to_string(s.position + 1) + " of " + std::to_string(names.size()));
    // The current row's title is set off by two blanks.
    EXPECT_EQ(Cell(s.position, kJukeboxColumnTitle), "  " + names[size_t(s.position)] + ".wav ");
    EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
    EXPECT_FALSE(PlayLooksPressed());
  }
  // KESTEL_PICTURES_DIR names a folder to keep the window's picture in
  // (the README's is made so).
  if (const char* keep = std::getenv("KESTEL_PICTURES_DIR")) {
    ShowWindow(Dialog(), SW_SHOWNA);
    Pump();
    EXPECT_TRUE(WinWritePng(Dialog(), (std::string(keep) + "/jukebox.png").c_str()));
  }
}

TEST_F(JukeboxWindow, ThePlayButtonLooksPressedWhilePlaybackSaysItPlays) {
  ASSERT_NE(Make(), 0u);
  ASSERT_NE(gJukeboxView.RefreshPlayState, nullptr);
  const int32_t saved = gJukeboxPlayState;
  for (const int32_t state : {kJukeboxPlaying, kJukeboxStopped, kJukeboxPlaying}) {
    gJukeboxPlayState = state;
    gJukeboxView.RefreshPlayState();
    EXPECT_EQ(PlayLooksPressed(), state == kJukeboxPlaying) << state;
  }
  gJukeboxPlayState = saved;
  RefreshJukeboxWindow();
}

TEST_F(JukeboxWindow, ARowClickSelectsItAndKeysMoveAndRemoveTheSelection) {
  ASSERT_NE(Make(), 0u);
  Drop({"alpha", "bravo", "charlie"});
  ClickRow(0);
  EXPECT_EQ(SelectedPositions(), std::vector<int32_t>{0});
  EXPECT_EQ(ShownSelection(), std::vector<int32_t>{0});
  Key(VK_DOWN);
  EXPECT_EQ(SelectedPositions(), std::vector<int32_t>{1});
  EXPECT_EQ(ShownSelection(), std::vector<int32_t>{1});
  HandleJukeboxCommand(kJukeboxCommandSelectAll, 0);
  RefreshJukeboxWindow();
  EXPECT_EQ(ShownSelection(), (std::vector<int32_t>{0, 1, 2}));
  ClickRow(1);
  EXPECT_EQ(ShownSelection(), std::vector<int32_t>{1});
  Key(VK_BACK);
  EXPECT_EQ(SendMessage(List(), LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"alpha", "charlie"}));
  EXPECT_EQ(PositionText().substr(PositionText().find(" of ")), " of 2");
}

// An Alt-click on a cell as the user makes it, then the keys typed into
// the edit: every event through the window layer's input, until all were
// taken.
struct CellStroke {
  int32_t key;       // 0: `text` typed as characters
  bool down;
  std::string text;
};

TEST_F(JukeboxWindow, AnAltClickEditsTheCellAndTabStepsThroughTheFieldsRoundTheList) {
  ASSERT_NE(Make(), 0u);
  ShowWindow(Dialog(), SW_SHOWNA);
  Drop({"alpha", "bravo", "charlie"});
  const auto altClick = [](int32_t row, int32_t column, const std::vector<CellStroke>& strokes) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessage(List(), LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
    POINT at{column * kJukeboxWindowColumnWidth + kJukeboxWindowColumnWidth / 2, (r.top + r.bottom) / 2};
    ClientToScreen(List(), &at);
    uint32_t t = TimeMilliseconds() + 10;
    WinScriptKey(t, VK_MENU, true, 0);
    WinScriptClick(t += 10, at.x, at.y);
    WinScriptKey(t += 10, VK_MENU, false, 0);
    for (const CellStroke& stroke : strokes) {
      if (stroke.key != 0) WinScriptKey(t += 10, stroke.key, stroke.down, 0);
      for (const char c : stroke.text) WinScriptCharacter(t += 10, uint8_t(c));
    }
    MSG message{};
    while ((WinScriptPending() || PeekMessage(&message, 0, 0, 0, PM_NOREMOVE)) && GetMessage(&message, 0, 0, 0)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
    WinInputReset();
  };
  const auto fields = [](int32_t position) {
    const JukeboxEntry& e = gJukeboxEntries[size_t(JukeboxOrderToEntry(position))];
    const auto text = [](const uint8_t* f) { return std::string(reinterpret_cast<const char*>(f + 1), f[0]); };
    return text(e.title) + "|" + text(e.artist) + "|" + text(e.album) + "|" + std::to_string(e.year);
  };
  const std::string bravoBefore = fields(1), charlieBefore = fields(2);

  // Title, Tab, artist, Tab, album, Tab, year, Tab: the next row's title,
  // left by Escape.
  altClick(0, kJukeboxColumnTitle,
           {{0, false, "Intro"}, {VK_TAB, true, ""}, {VK_TAB, false, "The Band"}, {VK_TAB, true, ""},
            {VK_TAB, false, "First Record"}, {VK_TAB, true, ""}, {VK_TAB, false, "1999"}, {VK_TAB, true, ""},
            {VK_TAB, false, "never kept"}, {VK_ESCAPE, true, ""}});
  EXPECT_EQ(fields(0), "Intro|The Band|First Record|1999");
  EXPECT_EQ(fields(1), bravoBefore);
  EXPECT_EQ(InPlaceEditControl(), 0u);
  EXPECT_EQ(Cell(0, kJukeboxColumnArtist), "The Band ");  // cells end in a blank

  // Shift-Tab from the first row's title goes to the last row's year.
  altClick(0, kJukeboxColumnTitle,
           {{VK_SHIFT, true, ""}, {VK_TAB, true, ""}, {VK_TAB, false, ""}, {VK_SHIFT, false, "2001"},
            {VK_RETURN, true, ""}});
  EXPECT_EQ(fields(0), "Intro|The Band|First Record|1999");
  const std::string charlieYear = charlieBefore.substr(0, charlieBefore.rfind('|') + 1) + "2001";
  EXPECT_EQ(fields(2), charlieYear);

  // The length is no field of the file: the click only selects.
  altClick(1, kJukeboxColumnLength, {{0, false, "9:99"}, {VK_RETURN, true, ""}});
  EXPECT_EQ(fields(1), bravoBefore);
  EXPECT_EQ(SelectedPositions(), std::vector<int32_t>{1});
}

TEST_F(JukeboxWindow, ShuffleIsCheckedUntilAHeaderSortsAndASecondClickReverses) {
  ASSERT_NE(Make(), 0u);
  const std::vector<std::string> names = {"delta", "alpha", "charlie", "bravo"};
  Drop(names);
  Press(kJukeboxCommandShuffle);
  EXPECT_TRUE(gJukeboxShuffle);
  EXPECT_EQ(IsDlgButtonChecked(Dialog(), kJukeboxCommandShuffle), BST_CHECKED);
  std::vector<std::string> shuffled = ShownTitles();
  std::sort(shuffled.begin(), shuffled.end());
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(shuffled, sorted) << "a shuffled list keeps every entry";

  ClickHeader(kJukeboxColumnTitle);
  EXPECT_FALSE(gJukeboxShuffle);
  EXPECT_EQ(IsDlgButtonChecked(Dialog(), kJukeboxCommandShuffle), BST_UNCHECKED);
  EXPECT_EQ(ShownTitles(), sorted);
  ClickHeader(kJukeboxColumnTitle);
  std::reverse(sorted.begin(), sorted.end());
  EXPECT_EQ(ShownTitles(), sorted);
}

TEST_F(JukeboxWindow, TheTrackbarPositionsTheCurrentSongWhereItIsLetGo) {
  ASSERT_NE(Make(), 0u);
  Drop({"alpha", "bravo"});
  gJukeboxPosition = 0;
  const HWND trackbar = GetDlgItem(Dialog(), kJukeboxCommandSeek);
  ASSERT_NE(trackbar, 0u);
  constexpr int32_t kHalfWay = 50;
  SendMessage(trackbar, TBM_SETPOS, 1, kHalfWay);
  // Moving the thumb seeks nothing; letting it go does.
  SendMessage(Dialog(), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, kHalfWay), LPARAM(trackbar));
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  SendMessage(Dialog(), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(trackbar));
  EXPECT_EQ(gJukeboxPlayState, kJukeboxPositioned);
  EXPECT_EQ(gJukeboxPosition, 0);
  EXPECT_FALSE(PlayLooksPressed());
}

TEST_F(JukeboxWindow, AClickOnTheTimeDisplayCyclesItsModes) {
  ASSERT_NE(Make(), 0u);
  const std::vector<std::string> names = {"alpha", "bravo", "charlie"};
  Drop(names);
  gJukeboxPosition = 0;
  gJukeboxTimeMode = kJukeboxTimeElapsed;
  RefreshJukeboxWindow();
  const HWND display = GetDlgItem(Dialog(), kJukeboxCommandTimeMode);
  ASSERT_NE(display, 0u);
  const auto shown = [&] {
    char text[64] = {};
    GetWindowText(display, text, int32_t(sizeof text));
    return std::string(text);
  };
  EXPECT_EQ(shown(), "0:00");
  // The list's total: one second a file, as hours, minutes and seconds.
  const std::string total = "0:00:0" + std::to_string(names.size());
  const struct Step {
    int32_t mode;
    std::string text;  // empty: only that it changed
  } steps[] = {{kJukeboxTimeTotalElapsed, ""}, {kJukeboxTimeTotal, total}, {kJukeboxTimeRemaining, ""},
               {kJukeboxTimeElapsed, "0:00"}};
  for (const Step& s : steps) {
    SendMessage(display, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessage(display, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(gJukeboxTimeMode, s.mode);
    if (!s.text.empty()) EXPECT_EQ(shown(), s.text) << s.mode;
  }
}

TEST_F(JukeboxWindow, HomeAndEndScrollTheListToItsFirstAndLastRows) {
  ASSERT_NE(Make(), 0u);
  constexpr int32_t kManyRows = 40;
  std::vector<std::string> names;
  for (int32_t i = 0; i < kManyRows; ++i) names.push_back("song" + std::to_string(100 + i));
  Drop(names);
  const auto perPage = int32_t(SendMessage(List(), LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(perPage, 0);
  ASSERT_LT(perPage, kManyRows);
  EXPECT_EQ(SendMessage(List(), LVM_GETTOPINDEX, 0, 0), 0);
  // As the frame hands the keys on when the list does not have the focus.
  HandleJukeboxKey(kJukeboxKeyEnd, 0);
  EXPECT_EQ(SendMessage(List(), LVM_GETTOPINDEX, 0, 0), kManyRows - perPage);
  HandleJukeboxKey(kJukeboxKeyHome, 0);
  EXPECT_EQ(SendMessage(List(), LVM_GETTOPINDEX, 0, 0), 0);
}

TEST_F(JukeboxWindow, PageKeysScrollByAPageLessOneRowAndLettersAreTyped) {
  ASSERT_NE(Make(), 0u);
  constexpr int32_t kManyRows = 40;
  std::vector<std::string> names;
  for (int32_t i = 0; i < kManyRows; ++i) names.push_back("song" + std::to_string(100 + i));
  names.push_back("zulu");
  Drop(names);
  const int32_t rows = int32_t(names.size());
  const auto perPage = int32_t(SendMessage(List(), LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(perPage, 2);
  ASSERT_LT(3 * perPage, rows);
  const auto top = [] { return int32_t(SendMessage(List(), LVM_GETTOPINDEX, 0, 0)); };
  const struct Step {
    uint16_t key;
    int32_t top;
  } steps[] = {{VK_NEXT, perPage - 1},
               {VK_NEXT, 2 * (perPage - 1)},
               {VK_PRIOR, perPage - 1},
               {VK_PRIOR, 0},
               {VK_PRIOR, 0}};
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(top(), s.top) << s.key;
  }
  // A letter in the list is typed: the entry it begins is selected,
  // made current and scrolled to.
  Key('Z');
  EXPECT_EQ(SelectedPositions(), std::vector<int32_t>{rows - 1});
  EXPECT_EQ(ShownSelection(), std::vector<int32_t>{rows - 1});
  EXPECT_EQ(gJukeboxPosition, rows - 1);
  EXPECT_EQ(top(), rows - perPage);
  // A modifier alone types nothing.
  Key(VK_SHIFT);
  EXPECT_EQ(JukeboxTypeAheadText(), "Z");
}

TEST_F(JukeboxWindow, DraggingTheTrackbarShowsTheTimeAtItsThumb) {
  ASSERT_NE(Make(), 0u);
  Drop({"alpha"});
  gJukeboxPosition = 0;
  SetJukeboxEntryLength(&gJukeboxEntries[0], 200);
  gJukeboxTimeMode = kJukeboxTimeElapsed;
  RefreshJukeboxWindow();
  const HWND trackbar = GetDlgItem(Dialog(), kJukeboxCommandSeek);
  const HWND display = GetDlgItem(Dialog(), kJukeboxCommandTimeMode);
  const auto shown = [&] {
    char text[64] = {};
    GetWindowText(display, text, int32_t(sizeof text));
    return std::string(text);
  };
  EXPECT_EQ(SendMessage(trackbar, TBM_GETRANGEMAX, 0, 0), 100);
  constexpr int32_t kThumb = 30;  // 60 of the 200 seconds
  SendMessage(trackbar, TBM_SETPOS, 1, kThumb);
  SendMessage(Dialog(), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, kThumb), LPARAM(trackbar));
  EXPECT_EQ(shown(), "1:00");
  // A refresh meanwhile leaves the thumb's time in place.
  RefreshJukeboxWindow();
  EXPECT_EQ(shown(), "1:00");
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
}

TEST_F(JukeboxWindow, TheSortedColumnsHeaderShowsItsArrowWithEachColumnsAlignment) {
  ASSERT_NE(Make(), 0u);
  Drop({"bravo", "alpha"});
  const auto format = [](int32_t column) {
    LVCOLUMN read{};
    read.mask = LVCF_FMT;
    SendMessage(List(), LVM_GETCOLUMN, WPARAM(column), LPARAM(&read));
    return read.fmt;
  };
  const auto arrows = [&] {
    std::vector<int32_t> shown;
    for (int32_t column = 0; column < kJukeboxWindowColumns; ++column)
      shown.push_back(format(column) & (HDF_SORTUP | HDF_SORTDOWN));
    return shown;
  };
  const auto only = [](int32_t column, int32_t arrow) {
    std::vector<int32_t> shown(kJukeboxWindowColumns, 0);
    shown[size_t(column)] = arrow;
    return shown;
  };
  ClickHeader(kJukeboxColumnArtist);
  EXPECT_EQ(arrows(), only(kJukeboxColumnArtist, HDF_SORTUP));
  ClickHeader(kJukeboxColumnArtist);
  EXPECT_EQ(arrows(), only(kJukeboxColumnArtist, HDF_SORTDOWN));
  ClickHeader(kJukeboxColumnLength);
  EXPECT_EQ(arrows(), only(kJukeboxColumnLength, HDF_SORTDOWN)) << "Reverse Sort Order stays on";
  Press(kJukeboxCommandShuffle);
  EXPECT_EQ(arrows(), std::vector<int32_t>(kJukeboxWindowColumns, 0)) << "a shuffled list is sorted by none";
  const int32_t alignments[] = {LVCFMT_LEFT,   LVCFMT_LEFT,   LVCFMT_LEFT,  LVCFMT_RIGHT, LVCFMT_LEFT,  LVCFMT_CENTER,
                                LVCFMT_CENTER, LVCFMT_CENTER, LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_CENTER};
  for (int32_t column = 0; column < kJukeboxWindowColumns; ++column)
    EXPECT_EQ(format(column) & LVCFMT_JUSTIFYMASK, alignments[column]) << column;
}

TEST_F(JukeboxWindow, TheOptionsMenuMarksWhatIsOnAndItsItemsHideShowAndFitColumns) {
  ASSERT_NE(Make(), 0u);
  Drop({"alpha", "bravo"});
  const int16_t savedFontSize = gJukeboxLook.fontSize;
  gJukeboxFlags[0] = kJukeboxOverallLoop;
  gJukeboxFlags[1] = kJukeboxSleepOff | kJukeboxHighlightPlaying;
  const auto marked = [] {
    const HMENU menu = BuildJukeboxOptionsMenu();
    std::vector<UINT> items;
    for (UINT item = 1; item <= 17; ++item) {
      const UINT state = GetMenuState(menu, item, MF_BYCOMMAND);
      if (state != UINT(-1) && (state & MF_CHECKED)) items.push_back(item);
    }
    DestroyMenu(menu);
    return items;
  };
  EXPECT_EQ(marked(), (std::vector<UINT>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16}));
  const auto choose = [](UINT item) {
    WinMenuAnswerNextPopup(item);
    Press(kJukeboxCommandOptions);
  };
  const auto width = [](int32_t column) { return int32_t(SendMessage(List(), LVM_GETCOLUMNWIDTH, WPARAM(column), 0)); };
  // The title column hidden, then shown again at its width for the font
  // size: 117 pixels at 10 points, 140 at 12.
  choose(1 + kJukeboxColumnTitle);
  EXPECT_EQ(gJukeboxColumnWidths[kJukeboxColumnTitle], 0);
  EXPECT_EQ(width(kJukeboxColumnTitle), 0);
  EXPECT_EQ(marked(), (std::vector<UINT>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16}));
  gJukeboxLook.fontSize = 12;
  choose(1 + kJukeboxColumnTitle);
  EXPECT_EQ(gJukeboxColumnWidths[kJukeboxColumnTitle], 140);
  EXPECT_EQ(width(kJukeboxColumnTitle), 140);
  gJukeboxLook.fontSize = savedFontSize;
  // Sleep Timer on: Overall Loop goes off.
  choose(17);
  EXPECT_EQ(marked(), (std::vector<UINT>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17}));
  // Auto Size Columns fits each shown column to its cells and title, stores
  // the widths, and the last column fills the rest of the list. (The
  // middle columns hidden first, so that the first ones leave a rest.)
  for (int32_t column = kJukeboxColumnAlbum; column < kJukeboxColumnFileType; ++column) choose(UINT(1 + column));
  choose(14);
  EXPECT_NE(gJukeboxFlags[0] & kJukeboxAutoSizeColumns, 0);
  RECT client{};
  GetClientRect(List(), &client);
  int32_t total = 0;
  for (int32_t column = 0; column < kJukeboxWindowColumns; ++column) {
    EXPECT_EQ(gJukeboxColumnWidths[column], width(column)) << column;
    const bool shown = column < kJukeboxColumnAlbum || column == kJukeboxColumnFileType;
    EXPECT_EQ(width(column) > 0, shown) << column;
    total += width(column);
  }
  EXPECT_LT(width(kJukeboxColumnNone), kJukeboxWindowColumnWidth) << "\"No.\" and \"1 \" are narrow";
  EXPECT_EQ(total, client.right);
  // A header click sorts and fits the columns to the rows now shown.
  const int32_t titleWidth = width(kJukeboxColumnTitle);
  Drop({"a much longer title than the others"});
  ClickHeader(kJukeboxColumnNone);
  EXPECT_GT(width(kJukeboxColumnTitle), titleWidth);
  // Nothing chosen changes nothing.
  choose(0);
  EXPECT_EQ(marked(), (std::vector<UINT>{1, 2, 3, 4, 11, 14, 16, 17}));
}

TEST_F(JukeboxWindow, AResizeGivesTheListTheRoomAndCentresTheTransportTimeAndTrackbar) {
  ASSERT_NE(Make(), 0u);
  Drop({"alpha", "bravo"});
  const auto place = [](int32_t id) {
    RECT r{};
    GetWindowRect(GetDlgItem(Dialog(), id), &r);
    POINT corner{r.left, r.top};
    ScreenToClient(Dialog(), &corner);
    return RECT{corner.x, corner.y, corner.x + (r.right - r.left), corner.y + (r.bottom - r.top)};
  };
  const auto client = [] {
    RECT r{};
    GetClientRect(Dialog(), &r);
    return r;
  };
  const RECT list = place(kJukeboxListItem), shuffle = place(kJukeboxCommandShuffle);
  const RECT before = client();
  RECT frame{};
  GetWindowRect(Dialog(), &frame);
  constexpr int32_t kWider = 240, kTaller = 150;
  MoveWindow(Dialog(), frame.left, frame.top, frame.right - frame.left + kWider, frame.bottom - frame.top + kTaller, true);
  const RECT after = client();
  ASSERT_EQ(after.right - before.right, kWider);
  ASSERT_EQ(after.bottom - before.bottom, kTaller);
  const RECT grown = place(kJukeboxListItem);
  EXPECT_EQ(grown.left, list.left);
  EXPECT_EQ(grown.top, list.top);
  EXPECT_EQ(grown.right - grown.left, list.right - list.left + kWider);
  EXPECT_EQ(grown.bottom - grown.top, list.bottom - list.top + kTaller);
  // The controls under the list follow its bottom edge.
  EXPECT_EQ(place(kJukeboxCommandShuffle).top, shuffle.top + kTaller);
  EXPECT_EQ(place(kJukeboxCommandShuffle).left, shuffle.left);
  // Centred: the transport row as a whole, the time display, the trackbar.
  const auto centre = [](const RECT& r) { return (r.left + r.right) / 2; };
  const int32_t middle = after.right / 2;
  EXPECT_NEAR((place(kJukeboxCommandPrevious).left + place(kJukeboxCommandNext).right) / 2, middle, 1);
  EXPECT_NEAR(centre(place(kJukeboxCommandTimeMode)), middle, 1);
  EXPECT_NEAR(centre(place(kJukeboxCommandSeek)), middle, 1);
  // The columns were fitted again: the last fills the wider list.
  int32_t total = 0;
  for (int32_t column = 0; column < kJukeboxWindowColumns; ++column)
    total += int32_t(SendMessage(List(), LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
  RECT listClient{};
  GetClientRect(List(), &listClient);
  EXPECT_GE(total, listClient.right);
  // Smaller than the controls under it: the list keeps no negative size.
  MoveWindow(Dialog(), frame.left, frame.top, 40, 60, true);
  const RECT shrunk = place(kJukeboxListItem);
  EXPECT_GE(shrunk.right - shrunk.left, 0);
  EXPECT_GE(shrunk.bottom - shrunk.top, 0);
}

TEST_F(JukeboxWindow, HelpTagsNameTheControlUnderThePointer) {
  ASSERT_NE(Make(), 0u);
  ShowWindow(Dialog(), SW_SHOWNA);
  const auto tagAt = [](int32_t id, std::string* text) {
    RECT r{};
    GetWindowRect(GetDlgItem(Dialog(), id), &r);
    HelpTagRecord record;
    const bool found =
        GetHelpTagForPoint(gJukeboxWindow->port, Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)},
                           &record);
    text->assign(reinterpret_cast<const char*>(record.title + 1), record.title[0]);
    return found;
  };
  const struct Case {
    int32_t id;
    int32_t mode;
    bool sleep;
    const char* text;  // null: no tag
  } cases[] = {
      {kJukeboxCommandPrevious, 0, false, "Previous song or beginning of current song"},
      {kJukeboxCommandPlay, 0, false, "Play"},
      {kJukeboxCommandStop, 0, false, "Stop"},
      {kJukeboxCommandFastForward, 0, false, "Fast forward"},
      {kJukeboxCommandNext, 0, false, "Next song"},
      {kJukeboxCommandOptions, 0, false, "Column display and other options"},
      {kJukeboxCommandTimeMode, kJukeboxTimeElapsed, false, "Elapsed song time"},
      {kJukeboxCommandTimeMode, kJukeboxTimeTotalElapsed, true, "Total elapsed time"},
      {kJukeboxCommandTimeMode, kJukeboxTimeTotal, false, "Total time"},
      {kJukeboxCommandTimeMode, kJukeboxTimeRemaining, false, "Total remaining time"},
      {kJukeboxCommandTimeMode, kJukeboxTimeRemaining, true, "Time until computer sleeps"},
      {kJukeboxCommandShuffle, 0, false, nullptr},
      {kJukeboxListItem, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " in mode " + std::to_string(c.mode));
    gJukeboxTimeMode = c.mode;
    gJukeboxFlags[1] = c.sleep ? 0 : kJukeboxSleepOff;
    std::string text;
    EXPECT_EQ(tagAt(c.id, &text), c.text != nullptr);
    if (c.text != nullptr) EXPECT_EQ(text, c.text);
  }
}

TEST_F(JukeboxWindow, RowsTakeTheListsColoursAndThePlayingRowItsMark) {
  ASSERT_NE(Make(), 0u);
  ShowWindow(Dialog(), SW_SHOWNA);
  Drop({"alpha", "bravo", "charlie", "delta"});
  const JukeboxListLook savedLook = gJukeboxLook;
  const int32_t savedState = gJukeboxPlayState;
  // The program's own bitmaps, as the program has them.
  const HINSTANCE savedInstance = gAppInstance;
  gAppInstance = 1;
  const auto argb = [](uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | r << 16 | g << 8 | b; };
  const auto setColour = [](int32_t which, uint8_t r, uint8_t g, uint8_t b) {
    gJukeboxLook.colours[which][0] = r;
    gJukeboxLook.colours[which][1] = g;
    gJukeboxLook.colours[which][2] = b;
  };
  // A spot of each row clear of its text (the right end of the wide
  // Artist column, which is empty), and the left of the title cell.
  const auto rowPixel = [](int32_t row, int32_t x) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessage(List(), LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
    return DrawSurfacePixel(WinGetSurface(List()), x, (r.top + r.bottom) / 2);
  };
  const auto paint = [] {
    RefreshJukeboxWindow();
    InvalidateRect(List(), nullptr, true);
    Pump();
  };
  const int32_t spot = 3 * kJukeboxWindowColumnWidth - 3;
  const int32_t titleLeft = kJukeboxWindowColumnWidth + 1;
  setColour(0, 0x10, 0x10, 0x10);
  setColour(1, 0xE0, 0xF0, 0xD0);
  setColour(2, 0xFF, 0xFF, 0x00);
  setColour(3, 0x80, 0x00, 0x40);
  gJukeboxPosition = 1;
  SelectOnlyJukeboxPosition(2);
  gJukeboxFlags[1] = kJukeboxSleepOff | kJukeboxHighlightPlaying;
  paint();
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_EQ(rowPixel(0, spot), argb(0xE0, 0xF0, 0xD0)) << "the list's colours";
  EXPECT_EQ(rowPixel(1, spot), argb(0x80, 0x00, 0x40)) << "the current row's, with Highlight Now Playing";
  EXPECT_EQ(rowPixel(2, spot), argb(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)))
      << "the selection in the system's highlight";
  // Stopped: no mark. Playing: the mark at the left of the current title.
  EXPECT_EQ(rowPixel(1, titleLeft), argb(0x80, 0x00, 0x40));
  gJukeboxPlayState = kJukeboxPlaying;
  paint();
  EXPECT_EQ(rowPixel(1, titleLeft), argb(0x20, 0x20, 0x20));
  EXPECT_EQ(rowPixel(0, titleLeft), argb(0xE0, 0xF0, 0xD0));
  // Without Highlight Now Playing the current row is a list row; a look
  // whose text and background are alike gives the system's light face.
  gJukeboxFlags[1] = kJukeboxSleepOff;
  setColour(0, 0, 0, 0);
  setColour(1, 0, 0, 0);
  paint();
  const COLORREF light = GetSysColor(COLOR_3DLIGHT);
  EXPECT_EQ(rowPixel(1, spot), argb(GetRValue(light), GetGValue(light), GetBValue(light)));
  EXPECT_EQ(rowPixel(3, spot), argb(GetRValue(light), GetGValue(light), GetBValue(light)));
  gJukeboxPlayState = savedState;
  gJukeboxLook = savedLook;
  gAppInstance = savedInstance;
}

TEST_F(JukeboxWindow, TheListTakesItsOwnFontAndKeepsItInItsLook) {
  ASSERT_NE(Make(), 0u);
  Drop({"alpha", "bravo"});
  const JukeboxListLook savedLook = gJukeboxLook;
  const auto rowHeight = [] {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessage(List(), LVM_GETITEMRECT, 0, LPARAM(&r));
    return r.bottom - r.top;
  };
  const int32_t plain = rowHeight();
  const std::string face = "DejaVu Sans";
  Str255 name{};
  name[0] = uint8_t(face.size());
  std::memcpy(name + 1, face.data(), face.size());
  int16_t number = 0;
  TbFontNumberGet(name, &number);
  ASSERT_NE(number, 0);
  constexpr int16_t kBigSize = 30, kBold = 1;
  SetJukeboxListFont(number, kBigSize, kBold);
  EXPECT_NE(SendMessage(List(), WM_GETFONT, 0, 0), 0);
  EXPECT_GT(rowHeight(), plain);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gJukeboxLook.fontName + 1), gJukeboxLook.fontName[0]), face);
  EXPECT_EQ(gJukeboxLook.fontSize, kBigSize);
  EXPECT_EQ(gJukeboxLook.fontStyle, kBold);
  // A column shown again is as wide as the font asks: 117 at 10 points.
  HandleJukeboxCommand(kJukeboxCommandOptions, 1 + kJukeboxColumnTitle);
  HandleJukeboxCommand(kJukeboxCommandOptions, 1 + kJukeboxColumnTitle);
  EXPECT_EQ(SendMessage(List(), LVM_GETCOLUMNWIDTH, kJukeboxColumnTitle, 0), std::lround(117 * kBigSize / 10.0));
  // Another font replaces it.
  const LRESULT big = SendMessage(List(), WM_GETFONT, 0, 0);
  const int32_t bigRows = rowHeight();
  SetJukeboxListFont(number, 9, 0);
  EXPECT_NE(SendMessage(List(), WM_GETFONT, 0, 0), big);
  EXPECT_LT(rowHeight(), bigRows);
  gJukeboxLook = savedLook;
}

TEST_F(JukeboxWindow, TheOutputMenuListsTheOutputsWithADriverAndChoosesOne) {
  // Three main outputs, the second on a device without a driver, then the
  // master.
  constexpr uint8_t kDriven = 24, kDriverless = 17;
  NamedInputDriver driver(kDriven, 2);
  const Handle savedOutputs = gOutputsHandle;
  const int32_t savedDeviceType = gAudioDeviceType;
  const JukeboxRecord savedJukebox = gJukebox;
  gOutputsHandle = TbHandleNewZeroed(4 * kOutputChannelSize);
  ASSERT_NE(gOutputsHandle, 0u);
  auto* records = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
  const char* const named[] = {"Left Pair", "Elsewhere", "Right Pair", "Master"};
  for (int32_t i = 0; i < 4; ++i) {
    records[i].name[0] = uint8_t(std::strlen(named[i]));
    std::memcpy(records[i].name + 1, named[i], records[i].name[0]);
    records[i].slotType[0] = i == 1 ? kDriverless : kDriven;
    records[i].slotPort[0] = uint8_t(i);
    records[i].slotMask = 0x01;  // slot 0 in use
  }
  TakeOutputsPointer();
  ASSERT_EQ(gMainOutputCount, 3);
  gJukebox.outputDeviceType = kDriven;
  gJukebox.outputPort = 2;
  ASSERT_NE(Make(), 0u);
  const HWND combo = GetDlgItem(Dialog(), kJukeboxOutputMenuItem);
  ASSERT_NE(combo, 0u);
  const auto itemText = [&](int32_t item) {
    char text[64] = {};
    SendMessage(combo, CB_GETLBTEXT, WPARAM(item), LPARAM(text));
    return std::string(text);
  };
  // What the menu must list, from the outputs table.
  std::vector<std::string> names = {"Show output channel in Mixer", "--"};
  std::vector<int32_t> outputs;
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    const OutputChannel* output = GetOutputRecord(index);
    if (output == nullptr || FindOutputDriver(output->slotType[0]) == nullptr) continue;
    names.emplace_back(reinterpret_cast<const char*>(output->name + 1), output->name[0]);
    outputs.push_back(index);
  }
  // The jukebox's own output (port 2) is selected from the start.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3);
  const auto expectListed = [&] {
    ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), LRESULT(names.size()));
    for (size_t item = 0; item < names.size(); ++item) EXPECT_EQ(itemText(int32_t(item)), names[item]) << item;
  };
  expectListed();
  // "--" only fills the list again; the jukebox's output stays.
  const int32_t before = gJukebox.outputIndex;
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  SendMessage(Dialog(), WM_COMMAND, MAKEWPARAM(kJukeboxOutputMenuItem, CBN_SELCHANGE), LPARAM(combo));
  expectListed();
  EXPECT_EQ(gJukebox.outputIndex, before);
  // An output chosen becomes the jukebox's and stays selected.
  for (size_t i = 0; i < outputs.size(); ++i) {
    SendMessage(combo, CB_SETCURSEL, WPARAM(2 + i), 0);
    SendMessage(Dialog(), WM_COMMAND, MAKEWPARAM(kJukeboxOutputMenuItem, CBN_SELCHANGE), LPARAM(combo));
    EXPECT_EQ(gJukebox.outputIndex, outputs[i]);
    EXPECT_EQ(gJukebox.outputPort, outputs[i]);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), LRESULT(2 + i));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Show output channel in Mixer", "--", "Left Pair", "Right Pair"}));
  // "Show output channel in Mixer" makes the jukebox's output the current
  // strip, alone selected, and keeps the jukebox's output.
  gCurrentOutputIndex = 0;
  GetOutputRecord(0)->flags |= kOutputSelected;
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  SendMessage(Dialog(), WM_COMMAND, MAKEWPARAM(kJukeboxOutputMenuItem, CBN_SELCHANGE), LPARAM(combo));
  EXPECT_EQ(gCurrentOutputIndex, outputs.back());
  for (int32_t index = 0; index < gMainOutputCount; ++index)
    EXPECT_EQ((GetOutputRecord(index)->flags & kOutputSelected) != 0, index == outputs.back()) << index;
  EXPECT_EQ(gJukebox.outputIndex, outputs.back());
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), LRESULT(1 + outputs.size()));
  DestroyWindow(Dialog());
  TbHandleDispose(gOutputsHandle);
  gOutputsHandle = savedOutputs;
  TakeOutputsPointer();
  gAudioDeviceType = savedDeviceType;
  gJukebox = savedJukebox;
}

TEST_F(JukeboxWindow, TheContextMenuMovesClearsAndColoursTheSelection) {
  ASSERT_NE(Make(), 0u);
  Drop({"alpha", "bravo", "charlie", "delta"});
  const JukeboxListLook savedLook = gJukeboxLook;
  const auto rightClick = [](int32_t row, UINT answer) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessage(List(), LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
    const LPARAM at = MAKELPARAM(kJukeboxWindowColumnWidth + 5, (r.top + r.bottom) / 2);
    WinMenuAnswerNextPopup(answer);
    SendMessage(List(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessage(List(), WM_RBUTTONUP, 0, at);
  };
  const HMENU menu = BuildJukeboxContextMenu();
  for (const UINT item : {kJukeboxContextGetInfo, kJukeboxContextShowFile, kJukeboxContextPlayNext, kJukeboxContextDelete,
                          kJukeboxContextDisable, kJukeboxContextClear, kJukeboxContextLastConversion,
                          kJukeboxContextNowText})
    EXPECT_EQ(GetMenuState(menu, item, MF_BYCOMMAND) & MF_GRAYED, 0u) << item;
  DestroyMenu(menu);
  // The right click selects its row; "Move To Play Next Position" puts
  // it after the current entry.
  gJukeboxPosition = 0;
  rightClick(3, kJukeboxContextPlayNext);
  EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"alpha", "delta", "bravo", "charlie"}));
  EXPECT_EQ(SelectedPositions(), std::vector<int32_t>{1});
  // A right click inside the selection keeps it: Clear removes both.
  HandleJukeboxCommand(kJukeboxCommandSelectAll, 0);
  gJukeboxEntries[size_t(JukeboxOrderToEntry(0))].flags &= uint8_t(~kJukeboxEntrySelected);
  gJukeboxEntries[size_t(JukeboxOrderToEntry(3))].flags &= uint8_t(~kJukeboxEntrySelected);
  rightClick(2, kJukeboxContextClear);
  EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"alpha", "charlie"}));
  // A colour chosen becomes the look's.
  WinSetChooserHook([](const ChooserRequest&, ChooserAnswer* answer) {
    answer->chosen = true;
    answer->colour = RGB(0x12, 0x34, 0x56);
    return true;
  });
  rightClick(0, kJukeboxContextNowBack);
  WinSetChooserHook(nullptr);
  EXPECT_EQ(gJukeboxLook.colours[3][0], 0x12);
  EXPECT_EQ(gJukeboxLook.colours[3][1], 0x34);
  EXPECT_EQ(gJukeboxLook.colours[3][2], 0x56);
  gJukeboxLook = savedLook;
}

TEST_F(JukeboxWindow, ThePresetMenuReplacesOrAddsToTheListFromAFolderOrAPlaylist) {
  ASSERT_NE(Make(), 0u);
  const std::string source = folder_ + "/source";
  mkdir(source.c_str(), 0755);
  const auto writeSong = [&](const std::string& name, time_t modified) {
    const std::string path = source + "/" + name + ".wav";
    std::ofstream(path, std::ios::binary) << WaveBytes(kJukeboxWindowFileRate, 1, kJukeboxWindowFileRate, 16);
    const utimbuf times{modified, modified};
    utime(path.c_str(), &times);
  };
  constexpr time_t kEarlier = 1600000000, kLater = kEarlier + 3600;
  writeSong("one", kEarlier);
  writeSong("two", kEarlier);
  Drop({"elsewhere"});
  // Each chooser answers with this path; empty: cancelled.
  static std::string chosen;
  WinSetChooserHook([](const ChooserRequest&, ChooserAnswer* answer) {
    answer->chosen = !chosen.empty();
    answer->path = chosen;
    return true;
  });
  const auto choose = [](UINT item, const std::string& path) {
    chosen = path;
    WinMenuAnswerNextPopup(item);
    Press(kJukeboxPresetMenuButton);
  };
  const auto sortedTitles = [] {
    std::vector<std::string> titles = ShownTitles();
    std::sort(titles.begin(), titles.end());
    return titles;
  };
  choose(kJukeboxPresetSelectFolder, source);
  EXPECT_EQ(sortedTitles(), (std::vector<std::string>{"one", "two"})) << "the folder replaced the list";
  // Cancelled: nothing changes.
  choose(kJukeboxPresetAddFolder, "");
  EXPECT_EQ(sortedTitles(), (std::vector<std::string>{"one", "two"}));
  // Only a file at least as new as the newest listed, and not listed yet.
  writeSong("three", kLater);
  choose(kJukeboxPresetAddNewFiles, source);
  EXPECT_EQ(sortedTitles(), (std::vector<std::string>{"one", "three", "two"}));
  EXPECT_EQ(PositionText().substr(PositionText().find(" of ")), " of 3");
  // A playlist written from this list replaces another list.
  const std::string playlistPath = folder_ + "/songs.wpl";
  choose(kJukeboxPresetExportWpl, playlistPath);
  ASSERT_EQ(NativeFileExists(playlistPath.c_str()), noErr) << "the export wrote nothing";
  const std::vector<std::string> exported = ShownTitles();
  ClearJukeboxList();
  Drop({"other"});
  choose(kJukeboxPresetImportWpl, playlistPath);
  EXPECT_EQ(ShownTitles(), exported);
  WinSetChooserHook(nullptr);
}

// The preset folder of the test: "Jukebox Presets" inside the test's folder.
std::string gPresetRoot;
OSErr TestJukeboxPresetFolder(FileSpec* out, ConstStringPtr subfolder) {
  *out = FileSpec{};
  PascalFromString(gPresetRoot + "/" + StringFromPascal(subfolder) + "/", out->name);
  return noErr;
}

// A name typed into the save chooser, the chooser's own answers counted.
std::string gChosenPath;
int32_t gChooserAsked = 0;
std::string gChooserStart;

// "Save Preset..." asks for a name until a preset is current, then writes
// it again without asking and only once the list changed; "Save As..."
// always asks, starting in "Jukebox Presets". Saved presets (found two
// levels deep, by type) are listed from item 11 and load back with their
// list; folders used are listed after them and load back too, and one that
// is gone is refused, shown and dropped from the list.
TEST_F(JukeboxWindow, PresetsAreSavedListedAndLoadedAndFoldersAreRemembered) {
  ASSERT_NE(Make(), 0u);
  gPresetRoot = folder_ + "/presets";
  const std::string presets = gPresetRoot + "/Jukebox Presets";
  mkdir(gPresetRoot.c_str(), 0755);
  mkdir(presets.c_str(), 0755);
  mkdir((presets + "/mine").c_str(), 0755);
  mkdir((presets + "/mine/deeper").c_str(), 0755);
  mkdir((presets + "/mine/deeper/deepest").c_str(), 0755);
  std::ofstream(presets + "/notes.txt") << "not a preset";
  const auto savedFolders = gPresetFolders.MakePresetFolderSpec;
  gPresetFolders.MakePresetFolderSpec = TestJukeboxPresetFolder;
  ForgetRecentFiles(kRecentJukebox);
  gJukeboxPresetFile = FileSpec{};
  gJukeboxPresetUnsaved = false;
  gJukeboxPresets.clear();
  gChooserAsked = 0;
  WinSetChooserHook([](const ChooserRequest& request, ChooserAnswer* answer) {
    ++gChooserAsked;
    gChooserStart = request.initialFolder;
    answer->chosen = !gChosenPath.empty();
    answer->path = gChosenPath;
    return true;
  });
  const auto choose = [](UINT item, const std::string& path) {
    gChosenPath = path;
    WinMenuAnswerNextPopup(item);
    Press(kJukeboxPresetMenuButton);
  };
  struct MenuItem {
    UINT id;
    std::string text;
    bool grayed, checked;
  };
  const auto menuItems = [] {
    std::vector<MenuItem> items;
    const HMENU menu = BuildJukeboxPresetMenu();
    for (int32_t at = 0; at < GetMenuItemCount(menu); ++at) {
      char text[512] = {};
      GetMenuString(menu, UINT(at), text, int32_t(sizeof text), MF_BYPOSITION);
      const UINT state = GetMenuState(menu, UINT(at), MF_BYPOSITION);
      items.push_back({GetMenuItemID(menu, at), text, (state & MF_GRAYED) != 0, (state & MF_CHECKED) != 0});
    }
    DestroyMenu(menu);
    return items;
  };
  const auto item = [&](UINT id) {
    for (const MenuItem& i : menuItems())
      if (i.id == id) return i;
    return MenuItem{0, "", false, false};
  };
  Drop({"alpha", "bravo"});

  // No preset yet: "Save Preset..." asks, starting in the presets folder.
  EXPECT_EQ(item(kJukeboxPresetSave).text, "Save Preset...");
  const std::string first = presets + "/first.kjp";
  choose(kJukeboxPresetSave, first);
  EXPECT_EQ(gChooserAsked, 1);
  EXPECT_EQ(gChooserStart.rfind(presets, 0), 0u) << gChooserStart;
  ASSERT_EQ(NativeFileExists(first.c_str()), noErr);
  EXPECT_EQ(SpecPath(&gJukeboxPresetFile), first);
  // Now it is named by its path, and there is nothing to save.
  MenuItem save = item(kJukeboxPresetSave);
  EXPECT_EQ(save.text, "Save Preset... " + first);
  EXPECT_TRUE(save.grayed);
  MenuItem listed = item(kJukeboxFirstPresetItem);
  EXPECT_EQ(listed.text, "first");
  EXPECT_TRUE(listed.checked);

  // Save As... into a sub-folder: listed too; the text file never is.
  choose(kJukeboxPresetSaveAs, presets + "/mine/second.kjp");
  EXPECT_EQ(gChooserAsked, 2);
  // Two folders down is still looked at, three is not.
  choose(kJukeboxPresetSaveAs, presets + "/mine/deeper/deepest/fourth.kjp");
  choose(kJukeboxPresetSaveAs, presets + "/mine/deeper/third.kjp");
  EXPECT_EQ(gChooserAsked, 4);
  ASSERT_EQ(JukeboxPresetCount(), 3);
  EXPECT_EQ(item(kJukeboxFirstPresetItem).text, "first");
  EXPECT_FALSE(item(kJukeboxFirstPresetItem).checked);
  EXPECT_EQ(item(kJukeboxFirstPresetItem + 1).text, "second");
  EXPECT_EQ(item(kJukeboxFirstPresetItem + 2).text, "third");
  EXPECT_TRUE(item(kJukeboxFirstPresetItem + 2).checked);

  // Loading "first" makes it current; adding a folder's files changes the
  // list, and "Save Preset..." writes it back without asking.
  const std::string source = folder_ + "/source";
  mkdir(source.c_str(), 0755);
  for (const char* name : {"one", "two"})
    std::ofstream(source + "/" + name + ".wav", std::ios::binary)
        << WaveBytes(kJukeboxWindowFileRate, 1, kJukeboxWindowFileRate, 16);
  choose(kJukeboxFirstPresetItem, "");
  EXPECT_EQ(SpecPath(&gJukeboxPresetFile), first);
  EXPECT_TRUE(item(kJukeboxPresetSave).grayed);
  choose(kJukeboxPresetAddFolder, source);
  EXPECT_FALSE(item(kJukeboxPresetSave).grayed) << "the list changed";
  const std::vector<std::string> grown = ShownTitles();
  ASSERT_EQ(grown.size(), 4u);
  choose(kJukeboxPresetSave, "");
  EXPECT_EQ(gChooserAsked, 5) << "the folder chooser only";
  EXPECT_TRUE(item(kJukeboxPresetSave).grayed);

  // The folder is remembered after the presets, by its path.
  const UINT folderItem = RecentEntryCommandId(kRecentJukebox, 0);
  MenuItem recent = item(folderItem);
  EXPECT_EQ(recent.text, source);
  EXPECT_FALSE(recent.checked);

  // "Select Folder..." replaces the list; saving it then asks for a name.
  choose(kJukeboxPresetSelectFolder, source);
  EXPECT_EQ(ShownTitles().size(), 2u);
  EXPECT_TRUE(item(folderItem).checked);
  EXPECT_EQ(item(kJukeboxPresetSave).text, "Save Preset...");
  const int32_t asked = gChooserAsked;
  choose(kJukeboxPresetSave, "");  // cancelled
  EXPECT_EQ(gChooserAsked, asked + 1);
  EXPECT_EQ(ShownTitles().size(), 2u);

  // The saved preset brings its four entries back; the folder its two.
  choose(kJukeboxFirstPresetItem, "");
  EXPECT_EQ(ShownTitles(), grown);
  choose(folderItem, "");
  EXPECT_EQ(ShownTitles().size(), 2u);
  EXPECT_TRUE(gJukeboxPresetUnsaved);

  // A folder that is gone: shown, and no longer offered.
  ASSERT_EQ(rename(source.c_str(), (folder_ + "/moved").c_str()), 0);
  MessageJournalClear();
  choose(folderItem, "");
  const std::vector<JournalEntry> shown = MessageJournalEntries();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("\"source\""), std::string::npos) << shown[0].text;
  EXPECT_NE(shown[0].text.find("not found"), std::string::npos) << shown[0].text;
  EXPECT_EQ(item(folderItem).id, 0u) << "the folder is dropped from the menu";

  // A damaged preset is refused and never becomes current.
  std::ofstream(presets + "/first.kjp", std::ios::binary | std::ios::trunc) << "KJP?";
  const FileSpec before = gJukeboxPresetFile;
  std::string message;
  EXPECT_NE(LoadJukeboxPresetMenuItem(0, &message), noErr);
  EXPECT_NE(message.find("first.kjp"), std::string::npos) << message;
  EXPECT_EQ(SpecPath(&gJukeboxPresetFile), SpecPath(&before));

  WinSetChooserHook(nullptr);
  ForgetRecentFiles(kRecentJukebox);
  gPresetFolders.MakePresetFolderSpec = savedFolders;
  gJukeboxPresetFile = FileSpec{};
  gJukeboxPresetUnsaved = false;
  gJukeboxPresets.clear();
}

// Show In Explorer hands the folder of the selected entry's file to the
// desktop's opener; Delete moves the selected files into the trash, from
// which they can be put back, and removes their entries. A file the trash
// cannot take stays listed, and the failure is shown.
TEST_F(JukeboxWindow, TheContextMenuShowsTheFilesFolderAndDeletesIntoTheTrash) {
  ASSERT_NE(Make(), 0u);
  Drop({"alpha", "bravo", "charlie"});
  RecordShownFolders();
  const auto context = [](int32_t position, UINT item) {
    SelectOnlyJukeboxPosition(position);
    RunJukeboxContextItem(item);
  };
  context(1, kJukeboxContextShowFile);
  SetDesktopOpener(nullptr);
  EXPECT_EQ(PathsShownInExplorer(), std::vector<std::string>{folder_});

  const std::string data = folder_ + "/data";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  context(1, kJukeboxContextDelete);
  EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"alpha", "charlie"}));
  struct stat facts {};
  EXPECT_NE(stat((folder_ + "/bravo.wav").c_str(), &facts), 0);
  EXPECT_EQ(stat((data + "/Trash/files/bravo.wav").c_str(), &facts), 0) << "in the trash";
  EXPECT_EQ(stat((data + "/Trash/info/bravo.wav.trashinfo").c_str(), &facts), 0);

  // Gone already: nothing is deleted, the entry stays, the failure is shown.
  std::remove((folder_ + "/charlie.wav").c_str());
  MessageJournalClear();
  context(1, kJukeboxContextDelete);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"alpha", "charlie"}));
  EXPECT_EQ(MessageJournalEntries().size(), 1u);
}

// What a command prints, whole.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// A conversion asks where the file goes, proposing the source's name with
// the format's extension in its folder, and writes the whole file there in
// that format at the source's rate and channels: the lossless ones sample
// for sample; QuickTime Audio is a QuickTime movie of the sound. Via
// QuickTime the exporter's dialog chooses the type and the file, and a
// cancel there writes nothing and says nothing. MP3 is offered only with
// the encoder library; converting a file onto itself is refused and leaves
// it as it was.
TEST_F(JukeboxWindow, TheConversionsWriteTheSelectedFileInTheChosenFormat) {
  ASSERT_NE(Make(), 0u);
  // No song, so no media folder: the intermediates go beside the file made.
  gMediaFolderSpec = FileSpec{};
  const std::string song = folder_ + "/tone.wav";
  ASSERT_EQ(std::system(("sox -n -r 11025 -c 2 -b 16 '" + song + "' synth 0.5 sine 440 sine 660").c_str()), 0);
  FileSpec spec{};
  ASSERT_EQ(TbPathToFileSpec(song.c_str(), &spec), noErr);
  ASSERT_EQ(AddDroppedJukeboxFile(&spec, FourCC("WAVE"), false), noErr);
  RefreshJukeboxWindow();
  SelectOnlyJukeboxPosition(0);
  gMovieExporter = MovieExporter{};
  // The exporter's dialog is the program's save chooser.
  const UserInterfaceHooks savedHooks = gUserInterface;
  gUserInterface.ChooseFileToSave = ChooseFileToSave;
  const HMENU menu = BuildJukeboxContextMenu();
  for (const UINT item : {kJukeboxContextFirstConversion + kJukeboxToQuickTime,
                          kJukeboxContextFirstConversion + kJukeboxViaQuickTime})
    EXPECT_EQ(GetMenuState(menu, item, MF_BYCOMMAND) & MF_GRAYED, 0u) << item;
  const bool mp3 = (GetMenuState(menu, kJukeboxContextFirstConversion + kJukeboxToMp3, MF_BYCOMMAND) & MF_GRAYED) == 0;
  EXPECT_EQ(mp3, LoadMp3Encoder());
  DestroyMenu(menu);

  static std::string proposed, answer;
  // The filter chosen (1-based), 0 to keep the one offered first; whether
  // the chooser is cancelled.
  static uint32_t filter;
  static bool cancel;
  filter = 0;
  cancel = false;
  WinSetChooserHook([](const ChooserRequest& request, ChooserAnswer* chosen) {
    proposed = request.initialFolder + "|" + request.defaultName;
    chosen->chosen = !cancel;
    chosen->path = answer;
    chosen->filterIndex = filter;
    return true;
  });
  const auto samplesOf = [](const std::string& path) {
    return CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le - 2>/dev/null");
  };
  const std::string samples = samplesOf(song);
  ASSERT_EQ(samples.size(), size_t(11025 / 2) * 2 * 2);
  struct Case {
    int32_t conversion;
    const char* proposed;
    const char* name;
    uint32_t filter;
    size_t magicAt;
    const char* magic;
    bool lossless;
  };
  // Via QuickTime the exporter's dialog offers AIFF, WAVE, FLAC and Ogg
  // Vorbis, the AIFF exporter's name proposed; FLAC is chosen.
  const Case cases[] = {{kJukeboxToAif, "tone.AIF", "tone.AIF", 0, 0, "FORM", true},
                        {kJukeboxToFlac, "tone.FLA", "tone.FLA", 0, 0, "fLaC", true},
                        {kJukeboxToOgg, "tone.OGG", "tone.OGG", 0, 0, "OggS", false},
                        {kJukeboxToQuickTime, "tone.MOV", "tone.MOV", 0, 4, "ftyp", true},
                        {kJukeboxViaQuickTime, "tone.AIF", "via.flac", 3, 0, "fLaC", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer = folder_ + "/out/" + c.name;
    filter = c.filter;
    mkdir((folder_ + "/out").c_str(), 0755);
    MessageJournalClear();
    RunJukeboxContextItem(UINT(kJukeboxContextFirstConversion + c.conversion));
    for (const JournalEntry& shown : MessageJournalEntries()) ADD_FAILURE() << shown.text;
    EXPECT_NE(proposed.find(c.proposed), std::string::npos) << proposed;
    EXPECT_EQ(proposed.rfind(folder_, 0), 0u) << proposed;
    const std::string made = ReadFileBytes(answer);
    ASSERT_GE(made.size(), c.magicAt + 4);
    EXPECT_EQ(made.substr(c.magicAt, 4), c.magic);
    EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 '" + answer + "'"),
              "11025,2\n");
    if (c.lossless) EXPECT_TRUE(samplesOf(answer) == samples) << "the samples are the source's";
  }
  EXPECT_EQ(CommandOutput("LC_ALL=C ls -A '" + folder_ + "/out'"),
            "tone.AIF\ntone.FLA\ntone.MOV\ntone.OGG\nvia.flac\n")
      << "no intermediate left";
  // The exporter keeps the type chosen and proposes it next; a cancel.
  filter = 0;
  cancel = true;
  answer = folder_ + "/out/cancelled.flac";
  MessageJournalClear();
  RunJukeboxContextItem(UINT(kJukeboxContextFirstConversion + kJukeboxViaQuickTime));
  cancel = false;
  EXPECT_NE(proposed.find("tone.FLA"), std::string::npos) << proposed;
  EXPECT_EQ(MessageJournalEntries().size(), 0u);
  EXPECT_EQ(NativeFileExists(answer.c_str()), kErrFileNotFound);
  gMovieExporter = MovieExporter{};
  if (mp3) {
    answer = folder_ + "/out/tone.MP3";
    RunJukeboxContextItem(UINT(kJukeboxContextFirstConversion + kJukeboxToMp3));
    const std::string made = ReadFileBytes(answer);
    ASSERT_GE(made.size(), 3u);
    EXPECT_TRUE(made.substr(0, 3) == "ID3" || (uint8_t(made[0]) == 0xFF && (uint8_t(made[1]) & 0xE0) == 0xE0));
    EXPECT_EQ(NativeFileExists((answer + ".intermediate.aif").c_str()), kErrFileNotFound) << "no intermediate left";
  }
  // Onto itself: refused, shown, the file as it was.
  const std::string before = ReadFileBytes(song);
  answer = song;
  MessageJournalClear();
  FileSpec same{};
  ASSERT_EQ(TbPathToFileSpec(song.c_str(), &same), noErr);
  EXPECT_EQ(ConvertJukeboxFile(&same, kJukeboxToWav, &same), kErrDuplicateFile);
  RunJukeboxContextItem(UINT(kJukeboxContextFirstConversion + kJukeboxToWav));
  EXPECT_EQ(MessageJournalEntries().size(), 1u);
  EXPECT_TRUE(ReadFileBytes(song) == before);
  // Via QuickTime the source chosen in the exporter's dialog.
  filter = 2;
  MessageJournalClear();
  RunJukeboxContextItem(UINT(kJukeboxContextFirstConversion + kJukeboxViaQuickTime));
  EXPECT_EQ(MessageJournalEntries().size(), 1u);
  EXPECT_TRUE(ReadFileBytes(song) == before);
  gMovieExporter = MovieExporter{};
  WinSetChooserHook(nullptr);
  gUserInterface = savedHooks;
  gMediaFolderSpec = FileSpec{};
}

// Get Info shows where the selected entry's file is and its sound's type,
// rate, bits and channels: from the header of a file the program reads
// itself, from FFmpeg's decode (16 bits) for another; a file that is gone
// is a failure naming it, and no dialog.
TEST_F(JukeboxWindow, GetInfoShowsTheFilesPlaceTypeRateBitsAndChannels) {
  ASSERT_NE(Make(), 0u);
  mkdir((folder_ + "/info").c_str(), 0755);
  const std::string wave = folder_ + "/info/wide.wav", ogg = folder_ + "/info/voice.ogg";
  ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 -b 24 '" + wave + "' synth 0.2 sine 300").c_str()), 0);
  ASSERT_EQ(std::system(("sox -n -r 32000 -c 2 '" + ogg + "' synth 0.2 sine 300").c_str()), 0);
  struct Case {
    std::string path;
    OSType type;
    std::vector<std::string> shown;
  };
  const Case cases[] = {{wave, FourCC("WAVE"), {wave, "", "22050", "24", "1"}},
                        {ogg, FourCC("OGG "), {ogg, "", "32000", "16", "2"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ClearJukeboxList();
    FileSpec spec{};
    ASSERT_EQ(TbPathToFileSpec(c.path.c_str(), &spec), noErr);
    ASSERT_EQ(AddDroppedJukeboxFile(&spec, c.type, false), noErr);
    ASSERT_EQ(JukeboxEntryCount(), 1);
    SelectOnlyJukeboxPosition(0);
    std::vector<std::string> shown;
    AnswerLiveDialog(568, [&shown](HWND dialog) {
      for (int32_t item = 2; item <= 6; ++item) {
        char text[512] = {};
        GetDlgItemText(dialog, item, text, int32_t(sizeof text));
        shown.push_back(text);
      }
      return int32_t(IDOK);
    });
    RunJukeboxContextItem(kJukeboxContextGetInfo);
    StopAnsweringDialogs();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_FALSE(shown[1].empty()) << "the type has a name";
    shown[1].clear();
    EXPECT_EQ(shown, c.shown);
  }
  std::remove(ogg.c_str());
  MessageJournalClear();
  int32_t made = 0;
  CountDialogsMade(&made);
  EXPECT_EQ(ShowJukeboxFileInfo(0), kErrFileNotFound);
  StopAnsweringDialogs();
  ASSERT_EQ(MessageJournalEntries().size(), 1u);
  EXPECT_NE(MessageJournalEntries()[0].text.find("voice.ogg"), std::string::npos);
}

// A drag's insert mark shows at its row, after the last row past the end,
// and goes with -2; it is white on a dark list (red, green and blue adding
// up to less than 384) and the backdrop's colour on a light one.
TEST_F(JukeboxWindow, TheInsertMarkShowsWhereADropGoesInAColourThatStandsOut) {
  ASSERT_NE(Make(), 0u);
  Drop({"alpha", "bravo", "charlie"});
  const auto shownMark = [] {
    LVINSERTMARK mark{sizeof(LVINSERTMARK), 0, -5, 0};
    SendMessage(List(), LVM_GETINSERTMARK, 0, LPARAM(&mark));
    return std::make_pair(mark.iItem, mark.dwFlags);
  };
  SetJukeboxInsertMark(1);
  EXPECT_EQ(shownMark(), std::make_pair(1, 0u));
  SetJukeboxInsertMark(3);
  EXPECT_EQ(shownMark(), std::make_pair(2, LVIM_AFTER));
  SetJukeboxInsertMark(-2);
  EXPECT_EQ(shownMark(), std::make_pair(-1, 0u));

  const JukeboxListLook savedLook = gJukeboxLook;
  const TbRGBColor savedBackdrop = gBackdropColor;
  gBackdropColor = {0x1200, 0x3400, 0x5600};
  struct Case {
    uint8_t red, green, blue;
    COLORREF mark;
  };
  const Case cases[] = {{0x80, 0x80, 0x7F, RGB(0xFF, 0xFF, 0xFF)},
                        {0x80, 0x80, 0x80, RGB(0x12, 0x34, 0x56)},
                        {0xF0, 0xF0, 0xF0, RGB(0x12, 0x34, 0x56)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.red) + int(c.green) + int(c.blue));
    uint8_t* back = gJukeboxLook.colours[1];
    back[0] = c.red;
    back[1] = c.green;
    back[2] = c.blue;
    gJukeboxLook.colours[0][0] = uint8_t(c.red ^ 0xFF);  // text unlike the background
    RefreshJukeboxWindow();
    EXPECT_EQ(COLORREF(SendMessage(List(), LVM_GETINSERTMARKCOLOR, 0, 0)), c.mark);
  }
  gJukeboxLook = savedLook;
  gBackdropColor = savedBackdrop;
}

// Selected rows pressed and pulled out of place are dragged as their
// files: let go on the list itself they move before the row under the
// pointer, in their order; a row pulled that was not selected is dragged
// alone.
TEST_F(JukeboxWindow, RowsDraggedOntoTheListMoveBeforeTheRowTheyAreDroppedOn) {
  ASSERT_NE(Make(), 0u);
  ShowWindow(Dialog(), SW_SHOWNOACTIVATE);
  // The Jukebox takes drops as the program's wiring makes it.
  void* target = RegisterDropTarget(Dialog());
  ASSERT_NE(target, nullptr);
  Drop({"alpha", "bravo", "charlie", "delta", "echo"});
  const auto rowPoint = [](int32_t row) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessage(List(), LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
    POINT at{kJukeboxWindowColumnWidth + kJukeboxWindowColumnWidth / 2, (r.top + r.bottom) / 2};
    ClientToScreen(List(), &at);
    return at;
  };
  // The press and the pull reach the list; the drag then follows the
  // pointer to the row let go on.
  const auto drag = [&](int32_t from, int32_t to) {
    POINT start = rowPoint(from);
    const POINT end = rowPoint(to);
    const uint32_t now = TimeMilliseconds();
    WinScriptMouseMove(now, start.x, start.y);
    WinScriptButton(now, WinButton::kLeft, true);
    DrainMessages();
    WinScriptMouseMove(now + 10, end.x, end.y);
    WinScriptMouseMove(now + 20, end.x + 1, end.y);
    WinScriptButton(now + 30, WinButton::kLeft, false);
    ScreenToClient(List(), &start);
    SendMessage(List(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    SendMessage(List(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x + 30, start.y));
    DrainMessages();
    WinInputReset();
  };
  // bravo and delta selected, pulled by delta, let go on the last row.
  HandleJukeboxCommand(kJukeboxCommandSelectAll, 0);
  for (const int32_t position : {0, 2, 4})
    gJukeboxEntries[size_t(JukeboxOrderToEntry(position))].flags &= uint8_t(~kJukeboxEntrySelected);
  RefreshJukeboxWindow();
  drag(3, 4);
  EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"alpha", "charlie", "bravo", "delta", "echo"}));
  // An unselected row is taken alone.
  drag(0, 2);
  EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"charlie", "alpha", "bravo", "delta", "echo"}));
  RevokeDropTarget(Dialog(), target);
}

// The folder "Select Folder..." chose is remembered in the preferences; a
// start with the option to scan it again takes it as the list's source and
// scans it when the jukebox is first shown, and a folder that is gone by
// then leaves the list empty.
TEST_F(JukeboxWindow, TheChosenFolderIsScannedAgainAtTheNextStartWhenAsked) {
  ASSERT_NE(Make(), 0u);
  const std::string source = folder_ + "/remembered";
  mkdir(source.c_str(), 0755);
  for (const char* name : {"one", "two", "three"})
    std::ofstream(source + "/" + name + ".wav", std::ios::binary)
        << WaveBytes(kJukeboxWindowFileRate, 1, kJukeboxWindowFileRate, 16);
  static std::string chosen;
  chosen = source;
  WinSetChooserHook([](const ChooserRequest&, ChooserAnswer* answer) {
    answer->chosen = true;
    answer->path = chosen;
    return true;
  });
  RunJukeboxPresetItem(kJukeboxPresetSelectFolder);
  WinSetChooserHook(nullptr);
  ASSERT_EQ(ShownTitles().size(), 3u);
  const Handle stored = LoadBmidRecord(kStoredJukeboxFolder);
  ASSERT_NE(stored, 0u) << "the folder is remembered";
  TbHandleDispose(stored);

  // The next start: the list is empty until the jukebox is shown.
  ClearJukeboxList();
  gJukeboxPresetFile = FileSpec{};
  gJukeboxFlags[0] |= kJukeboxRescanFolder;
  std::string message;
  ASSERT_EQ(OpenJukeboxPreferences(&message), noErr) << message;
  EXPECT_EQ(SpecPath(&gJukeboxPresetFile), source);
  EXPECT_TRUE(gJukeboxPresetUnsaved);
  EXPECT_EQ(JukeboxEntryCount(), 0);
  ShowWindow(Dialog(), SW_HIDE);
  ShowWindow(Dialog(), SW_SHOWNOACTIVATE);
  DrainMessages();
  EXPECT_EQ(JukeboxEntryCount(), 3) << "scanned when shown";
  EXPECT_EQ(ShownTitles().size(), 3u);
  EXPECT_FALSE(RememberedJukeboxFolderToScan());

  // Gone: nothing to scan, the list starts empty.
  ShowWindow(Dialog(), SW_HIDE);
  ClearJukeboxList();
  std::filesystem::remove_all(source);
  gJukeboxPresetFile = FileSpec{};
  ASSERT_EQ(OpenJukeboxPreferences(&message), noErr) << message;
  EXPECT_FALSE(RememberedJukeboxFolderToScan());
  ShowWindow(Dialog(), SW_SHOWNOACTIVATE);
  DrainMessages();
  EXPECT_EQ(JukeboxEntryCount(), 0);
  RemoveBmidRecord(kStoredJukeboxFolder);
  gJukeboxPresetFile = FileSpec{};
  gJukeboxPresetUnsaved = false;
}

}  // namespace
