// The Jukebox window as its floating-window procedure reaches it: the
// messages its own code answers (its controls' commands through
// HandleJukeboxCommand, its list's notifications, timers and scroll bars).
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_types.h"

// The Jukebox's list among its items.
constexpr int32_t kJukeboxListItem = 10;

// The Jukebox's list view; 0 without the window.
HWND JukeboxListView();
// Makes the Jukebox window (hidden) and its list; 0 when its template
// does not make a window, with the reason in *status.
HWND CreateJukeboxWindow(OSErr* status = nullptr);
// An Alt-click on a row: edits the clicked cell's title, artist, album or
// year (other columns do nothing) in place, in the list's font, and writes
// it into the file. Tab goes on to the next of those fields (after the
// year the next row's title), Shift-Tab back, round the visible list; any
// other ending stops. A file that cannot take the text keeps it, the cell
// its old text, and the status is shown.
void EditJukeboxCell(HWND list, int32_t position, int32_t column);
// The list's rows, the position text, Shuffle and the Play button's
// pressed look follow the jukebox; nothing without the window.
void RefreshJukeboxWindow();
// Each column takes its stored width (0 hides it); with Auto Size Columns
// a shown column fits its cells and title and the widths are stored back;
// the last column, when shown, fills the rest of the list's width.
void UpdateJukeboxColumnWidths();
// The Options button's menu: the columns, marked when shown, and the
// options, marked when on; the chosen item runs as command 41.
HMENU BuildJukeboxOptionsMenu();
void RunJukeboxOptionsMenu();
// The Jukebox's help tags: the string list whose entry 2n + 1 is tag n's
// text, and the tag of the control at a point of the window (its rectangle
// in *area), -1 for a control without one.
constexpr int16_t kJukeboxHelpTags = 191;
int16_t JukeboxHelpTagIndex(Point local, Rect* area);
// The output combo box: "Show output channel in Mixer", "--", then every
// main output whose device has a driver, the jukebox's own selected.
constexpr int32_t kJukeboxOutputMenuItem = 16;
void FillJukeboxOutputMenu();
// The Preset Menu button's items: these, a separator, the saved presets
// from item 11 on (the current one checked) and, after a separator, the
// recent folders by their recent-list commands. With a saved preset current,
// "Save Preset..." carries its path and is enabled only once the list
// changed.
enum JukeboxPresetItem : UINT {
  kJukeboxPresetSave = 1,
  kJukeboxPresetSaveAs = 2,
  kJukeboxPresetImportWpl = 4,
  kJukeboxPresetExportWpl = 5,
  kJukeboxPresetSelectFolder = 7,
  kJukeboxPresetAddFolder = 8,
  kJukeboxPresetAddNewFiles = 9,
};
constexpr int32_t kJukeboxPresetMenuButton = 9;
HMENU BuildJukeboxPresetMenu();
// Checks the menu's item of the preset, or (while the list comes from a
// folder) of the recent folder, whose path is `path`, and no other.
void CheckJukeboxPresetMenuItem(HMENU menu, const std::string& path);
// Runs an item: a playlist chosen replaces the list, or the visible list
// is written as one; a folder chosen
// replaces it (Select Folder...) or adds its files (all of them, or those
// at least as new as the newest listed and not listed yet); a saved preset
// or recent folder replaces it. A failure is shown naming the file;
// cancelling changes nothing.
void RunJukeboxPresetItem(UINT item);
// "Save Preset..." (mode kJukeboxPresetSave) writes the current preset
// again; "Save As..." (or a list from a folder or no preset) asks for a
// file, starting in the folder "Jukebox Presets", writes it, makes it the
// current preset and lists the presets again. The list is then unchanged.
// kErrUserCanceled when the file was not chosen.
OSErr SaveJukeboxPreset(int32_t mode);
void RunJukeboxPresetMenu();
// The list's context menu (a right click, after the click selected its
// row) by position, its separators at 4, 8 and 16: Show In Explorer opens
// the folder of the first selected entry's file, Delete moves the selected
// entries' files into the trash and removes them; a conversion (enabled
// while it can run) converts the first selected entry's file into a file
// chosen in a save chooser that proposes the source's name and folder;
// Get Info shows the first selected entry's File Info.
enum JukeboxContextItem : UINT {
  kJukeboxContextGetInfo = 1,
  kJukeboxContextShowFile = 2,
  kJukeboxContextPlayNext = 3,
  kJukeboxContextDelete = 5,
  kJukeboxContextDisable = 6,
  kJukeboxContextClear = 7,
  kJukeboxContextFirstConversion = 9,
  kJukeboxContextLastConversion = 15,
  kJukeboxContextListBack = 17,
  kJukeboxContextListText = 18,
  kJukeboxContextNowBack = 19,
  kJukeboxContextNowText = 20,
};
HMENU BuildJukeboxContextMenu();
// The File Info dialog of an entry: where its file is, its type's name,
// its sound's rate, bits and channels; a file that cannot be read is shown
// as a failure instead, naming it.
OSErr ShowJukeboxFileInfo(int32_t entryIndex);
// Asks where the entry's file goes and converts it (JukeboxConversion);
// a failure is shown naming the file.
void ConvertJukeboxEntryFile(int32_t entryIndex, int32_t conversion);
// Runs the chosen item of the context menu.
void RunJukeboxContextItem(UINT item);
// The sorted column's header shows its sort arrow, the others none, each
// with its column's alignment.
void SetJukeboxSortHeader();
// True when the Jukebox took the message, with its result in *result.
bool HandleJukeboxWindowMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// The Jukebox's list takes the font (number, size in points, style bits:
// 1 bold, 2 italic), kept in the list's look, and lays out its columns for
// it; the list is then refreshed. A number without a name gives the list
// the dialog's font again.
void SetJukeboxListFont(int16_t number, int16_t size, int16_t style);
// Adds a file dropped on the Jukebox with its file type, replacing the list
// when the drag came from the Jukebox itself.
OSErr AddDroppedJukeboxFile(const FileSpec* spec, OSType fileType, bool replace);
// Shows the insertion mark of a drag over the list at a row; -2 removes it.
void SetJukeboxInsertMark(int32_t row);
// A drag over the Jukebox at a screen point: the mark goes before the row
// under it, or after the last row below them.
void TrackJukeboxDrop(POINT screen);
// Drags the selected entries' files (in play order) out of the list:
// dropped on the list itself they move to the mark, dropped elsewhere they
// are the files. The drag's status.
OSErr DragJukeboxSelection();
