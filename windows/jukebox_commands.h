// The Jukebox window's commands and keys, and the texts of its list's
// cells: what its buttons, menus, column headers and keys do to the list and
// its playback. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "jukebox/jukebox_time_display.h"
#include "platform/types.h"

// Commands (the window's control ids and the list's own commands).
enum JukeboxCommand : int32_t {
  kJukeboxCommandPrevious = 3,
  kJukeboxCommandPlay = 4,
  kJukeboxCommandStop = 5,
  kJukeboxCommandFastForward = 6,  // argument: the button is down
  kJukeboxCommandNext = 7,
  kJukeboxCommandShuffle = 8,
  kJukeboxCommandTimeMode = kJukeboxTimeDisplayItem,  // argument: Option is held
  kJukeboxCommandOutput = 16,  // the output chosen: its index in the argument
  kJukeboxCommandNumberColumn = 30,  // 31 to 40: the columns after it
  kJukeboxCommandLastColumn = 40,
  kJukeboxCommandOptions = 41,
  kJukeboxCommandClearSearch = 44,
  kJukeboxCommandSeek = kJukeboxTrackbarItem,  // the trackbar released at the percent in the argument
  kJukeboxCommandStepSelection = 46,
  kJukeboxCommandRemoveSelected = 1000,
  kJukeboxCommandPlaySelected = 1001,
  kJukeboxCommandSelectAll = 1003,
  kJukeboxCommandTypeAhead = 1004,  // the type-ahead buffer holds what was typed
};

// Items of the Options menu: 1 to 11 show or hide the columns 0 to 10,
// then the options.
enum JukeboxOptionsItem : int32_t {
  kJukeboxOptionFirstColumn = 1,
  kJukeboxOptionLastColumn = 11,
  kJukeboxOptionReverseSort = 13,
  kJukeboxOptionAutoSize = 14,
  kJukeboxOptionOverallLoop = 15,
  kJukeboxOptionHighlight = 16,
  kJukeboxOptionSleepTimer = 17,
};

// The first visible play position whose entry is selected, or -1.
int32_t FirstSelectedJukeboxPosition();
// Selects the entry at a play position alone (a click on its row).
void SelectOnlyJukeboxPosition(int32_t position);

// The list's columns and the width a column gets when it is shown again
// (at a font size of 10; scaled by the list's font size when it has one).
constexpr int32_t kJukeboxListColumns = 11;
constexpr int32_t kJukeboxDefaultColumnWidths[kJukeboxListColumns] = {28, 117, 120, 36, 120, 54, 54, 54, 54, 40, 40};
int32_t JukeboxDefaultColumnWidth(int32_t column);

// Before the selected entries leave the list: a selected current entry's
// playback is stopped and its players released.
void ReleaseSelectedJukeboxPlayback();

// Runs a command; unknown commands do nothing (noErr).
OSErr HandleJukeboxCommand(int32_t command, int32_t argument);

// Key codes the list answers (after the window turned virtual keys into
// them), and the Shift and Command modifier bits.
constexpr int32_t kJukeboxKeyHome = 1, kJukeboxKeyEnter = 3, kJukeboxKeyEnd = 4, kJukeboxKeyBackspace = 8,
                  kJukeboxKeyTab = 9, kJukeboxKeyPageUp = 11, kJukeboxKeyPageDown = 12, kJukeboxKeyReturn = 13, kJukeboxKeyEscape = 27, kJukeboxKeyLeft = 28,
                  kJukeboxKeyRight = 29, kJukeboxKeyUp = 30, kJukeboxKeyDown = 31, kJukeboxKeySpace = 32,
                  kJukeboxKeyPlay = 96, kJukeboxKeyTilde = 126, kJukeboxKeyVolumeDown = 174,
                  kJukeboxKeyVolumeUp = 175, kJukeboxKeyNextTrack = 176, kJukeboxKeyPreviousTrack = 177,
                  kJukeboxKeyMediaStop = 178, kJukeboxKeyPlayPause = 179;
// What the volume keys move the master fader by.
constexpr int32_t kJukeboxVolumeStep = 2;
constexpr uint32_t kJukeboxShiftKey = 0x0200;
constexpr uint32_t kJukeboxCommandKey = 0x0100;

// A key in the list at a tick (0: now); keys it does not use do nothing
// (noErr). A key that is no command is typed: letters and digits
// upper-cased into the type-ahead buffer, which selects the first entry
// whose title (or the sorted column's artist or album) begins with it.
OSErr HandleJukeboxKey(int32_t key, uint32_t modifiers, uint32_t tick = 0);

// The type-ahead buffer: at most this many characters (further keys
// replace the last), started afresh after a pause of more than this many
// ticks.
constexpr size_t kJukeboxTypeAheadLength = 63;
constexpr uint32_t kJukeboxTypeAheadPause = 75;
// What was typed; empty once the pause passed.
std::string JukeboxTypeAheadText(uint32_t tick = 0);

// The text of a cell of the list at a play position and column (0 the
// number, 1 title ... 10 file type), as the list view draws it.
std::string GetJukeboxCellText(int32_t position, int32_t column);
