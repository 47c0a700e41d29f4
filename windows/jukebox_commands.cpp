// The Jukebox window's commands and keys. The selection lives in the
// entries' flags; the list view only shows it, so every command here works
// without a window and the window only redraws afterwards.
#include "windows/jukebox_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <climits>

#include "audiofiles/linked_files.h"
#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "platform/time.h"
#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_entry.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_playback.h"
#include "jukebox/jukebox_presets.h"
#include "jukebox/jukebox_times.h"
#include "jukebox/jukebox_tags.h"
#include "model/outputs_table_records.h"
#include "ui/preference_settings.h"
#include "windows/jukebox_window.h"
#include "windows/mixer_values.h"

namespace {

// The type-ahead buffer and the tick of its last key.
std::string gJukeboxTypeAhead;
// Holds a resolved tick, never the 0 that means "now": HandleJukeboxKey runs KeyTick before it
// passes the tick on.
uint32_t gJukeboxTypeAheadTick = 0;

constexpr int32_t kFirstJukeboxSortCommand = kJukeboxCommandNumberColumn + 1;

// A position without an entry gives null. Loops below gJukeboxVisibleCount use the result
// unchecked, so each visible position must map to an entry.
JukeboxEntry* JukeboxEntryAtPosition(int32_t position) {
  const int32_t index = JukeboxOrderToEntry(position);
  return index >= 0 ? &gJukeboxEntries[size_t(index)] : nullptr;
}

void ToggleJukeboxFlag(uint8_t* flags, uint8_t bit) { *flags = uint8_t(*flags ^ bit); }

// A column header: that column sorts the list, a second click on the same
// column reverses the order; Shuffle goes off. The number column reverses a
// shuffled list and keeps it shuffled.
void SortJukeboxByColumn(int32_t command) {
  // Returns before the code below clears gJukeboxShuffle, which is how the reversed list stays
  // shuffled.
  if (command == kJukeboxCommandNumberColumn && gJukeboxShuffle) {
    ReverseJukeboxOrder();
    CommitJukeboxOrder();
    return;
  }
  // The command after the number column's is column 1, so command 33 gives 33 - 31 + 1 = column 3.
  const int32_t column = command == kJukeboxCommandNumberColumn ? kJukeboxColumnNone : command - kFirstJukeboxSortCommand + 1;
  // Must compare before the new column is stored; afterwards the two would always be equal and
  // every click would reverse the order.
  if (column == gJukeboxSortColumn) ToggleJukeboxFlag(&gJukeboxFlags[0], kJukeboxReverseSort);
  gJukeboxSortColumn = column;
  gJukeboxShuffle = false;
  SortJukeboxList(false);
}

// Shuffle switched: the list is shuffled (or sorted in its own order
// again); a shuffled list starts with the current entry.
void ChangeJukeboxShuffle(bool on) {
  // The flag and the sort column are stored before the sort runs, so that it works from the new
  // settings.
  gJukeboxShuffle = on;
  gJukeboxSortColumn = kJukeboxColumnNone;
  SortJukeboxList(false);
  if (gJukeboxPlayState == kJukeboxPositioned) StopJukeboxPlayers(kJukeboxAllPlayers);
  // With the current entry at position 5, entries 0 and 5 trade places and gJukeboxPosition
  // follows to 0. Position 0 needs no swap, and a position outside the visible rows is left alone.
  if (on && gJukeboxPosition > 0 && gJukeboxPosition < gJukeboxVisibleCount) {
    std::swap(gJukeboxOrder[0], gJukeboxOrder[size_t(gJukeboxPosition)]);
    gJukeboxPosition = 0;
    CommitJukeboxOrder();
  }
}

// Stops the playing item, then plays the first selected entry.
void PlayFirstSelectedJukeboxEntry() {
  // The selection is looked up before anything is stopped, so with nothing selected the playback
  // goes on.
  const int32_t position = FirstSelectedJukeboxPosition();
  if (position < 0) return;
  StopJukeboxPlayers(kJukeboxAllPlayers);
  PlayJukeboxPosition(position, true, false);
}

void StepJukeboxSelection(int32_t step) {
  if (gJukeboxVisibleCount == 0) return;
  const int32_t from = FirstSelectedJukeboxPosition();
  // With no selection the first row is taken whatever the step. Otherwise the step counts from the
  // first selected row and stops at the ends: -1 from row 0 stays on row 0.
  const int32_t to = from < 0 ? 0 : std::clamp(from + step, 0, gJukeboxVisibleCount - 1);
  SelectOnlyJukeboxPosition(to);
}

// The text the type-ahead compares: the title, or the artist or album
// when the list is sorted by that column.
std::string JukeboxTypeAheadField(const JukeboxEntry& entry) {
  const unsigned char* text = gJukeboxSortColumn == kJukeboxColumnArtist  ? entry.artist
                              : gJukeboxSortColumn == kJukeboxColumnAlbum ? entry.album
                                                                          : entry.title;
  // Upper-cased to match the buffer, whose characters TypeJukeboxKey upper-cases.
  std::string field = StringFromPascal(text);
  for (char& c : field) c = char(std::toupper(static_cast<unsigned char>(c)));
  return field;
}

// The first visible entry, in the order the entries were added, whose
// field begins with the buffer becomes the only selected one and, unless
// the jukebox plays, the current one; the list scrolls to it. Hidden
// entries are passed over: a selection the list does not show would be
// removed unseen by the next Backspace.
void FindJukeboxTypeAhead(const std::string& typed) {
  if (typed.empty()) return;
  for (int32_t index = 0; index < JukeboxEntryCount(); ++index) {
    const int32_t position = FindJukeboxOrderPosition(index, gJukeboxOrder);
    if (position < 0 || position >= gJukeboxVisibleCount) continue;
    // A field shorter than the typed text compares as different, so it is simply no match.
    if (JukeboxTypeAheadField(gJukeboxEntries[size_t(index)]).compare(0, typed.size(), typed) != 0) continue;
    SelectOnlyJukeboxPosition(position);
    // While something plays, gJukeboxPosition has to stay with the playing entry; only the
    // selection moves.
    if (gJukeboxPlayState != kJukeboxPlaying) gJukeboxPosition = position;
    if (gJukeboxView.ScrollToPosition != nullptr) gJukeboxView.ScrollToPosition(position);
    return;
  }
}

uint32_t KeyTick(uint32_t tick) { return tick != 0 ? tick : TbTicks(); }

void TypeJukeboxKey(int32_t key, uint32_t tick) {
  // Larger codes do not fit a char, and toupper is defined only for unsigned char values and EOF.
  if (key <= 0 || key > UINT8_MAX) return;
  // A passed pause does not empty the buffer by itself: JukeboxTypeAheadText only reports it as
  // empty, and the next key clears it here.
  if (JukeboxTypeAheadText(tick).empty()) gJukeboxTypeAhead.clear();
  const char typed = char(std::toupper(key));
  if (gJukeboxTypeAhead.size() < kJukeboxTypeAheadLength) gJukeboxTypeAhead += typed;
  else gJukeboxTypeAhead.back() = typed;
  gJukeboxTypeAheadTick = tick;
  FindJukeboxTypeAhead(gJukeboxTypeAhead);
}

void PlayOrStopJukebox() {
  if (gJukeboxPlayState == kJukeboxPlaying) StopJukebox();
  else PlayJukebox();
}

}  // namespace

int32_t FirstSelectedJukeboxPosition() {
  for (int32_t p = 0; p < gJukeboxVisibleCount; ++p)
    if ((JukeboxEntryAtPosition(p)->flags & kJukeboxEntrySelected) != 0) return p;
  return -1;
}


// Column 1 at font size 12 gets 117 * 12 / 10 = 140.4, rounded to 140. A font size of 0 keeps the
// unscaled width, and a column outside 0 to 10 gets 0.
int32_t JukeboxDefaultColumnWidth(int32_t column) {
  constexpr double kBaseFontSize = 10.0;
  if (column < 0 || column >= kJukeboxListColumns) return 0;
  const int32_t width = kJukeboxDefaultColumnWidths[column];
  return gJukeboxLook.fontSize > 0 ? int32_t(std::lround(width * gJukeboxLook.fontSize / kBaseFontSize)) : width;
}

// Finds the entry through gJukeboxPosition, so it must run while the order still holds the entries
// that are about to go.
void ReleaseSelectedJukeboxPlayback() {
  // The playing entry goes with its playback.
  if (const JukeboxEntry* current = JukeboxEntryAtPosition(gJukeboxPosition);
      current != nullptr && (current->flags & kJukeboxEntrySelected) != 0)
    StopJukeboxPlayers(kJukeboxAllPlayers);
}

void SelectOnlyJukeboxPosition(int32_t position) {
  // Clears the hidden entries as well, so that none of them stays selected out of sight. A
  // position without an entry leaves nothing selected.
  for (JukeboxEntry& entry : gJukeboxEntries) entry.flags &= uint8_t(~kJukeboxEntrySelected);
  if (JukeboxEntry* entry = JukeboxEntryAtPosition(position)) entry->flags |= kJukeboxEntrySelected;
}

OSErr HandleJukeboxCommand(int32_t command, int32_t argument) {
  // Commands 30 to 40 are column headers and are handled before the switch; fitted columns are
  // measured again because the rows in sight have changed.
  if (command >= kJukeboxCommandNumberColumn && command <= kJukeboxCommandLastColumn) {
    SortJukeboxByColumn(command);
    if ((gJukeboxFlags[0] & kJukeboxAutoSizeColumns) != 0) UpdateJukeboxColumnWidths();
    return noErr;
  }
  switch (command) {
    case kJukeboxCommandPrevious: StepJukebox(-1, argument < 0 ? -1 : 0); break;
    case kJukeboxCommandNext: StepJukebox(+1, argument < 0 ? -1 : 0); break;
    case kJukeboxCommandPlay: PlayJukebox(); break;
    case kJukeboxCommandStop: StopJukebox(); break;
    case kJukeboxCommandFastForward: SetJukeboxFastForward(argument != 0); break;
    case kJukeboxCommandShuffle: ChangeJukeboxShuffle(argument != 0); break;
    case kJukeboxCommandOutput: return ChooseJukeboxOutput(argument);
    // Without Option, in another mode or with the timer off, the command moves to the next mode;
    // the remainder takes the last mode back to 0.
    case kJukeboxCommandTimeMode:
      // Option on the time until the computer sleeps steps the countdown.
      if (argument != 0 && gJukeboxTimeMode == kJukeboxTimeRemaining && JukeboxSleepTimerOn()) StepJukeboxSleepTime();
      else gJukeboxTimeMode = (gJukeboxTimeMode + 1) % kJukeboxTimeModeCount;
      UpdateJukeboxTimeDisplay(true);
      break;
    case kJukeboxCommandOptions:
      // Items 1 to 11 match no case of the switch below. Item 3 is column 2: a shown column gets
      // width 0, which hides it, and a hidden one gets its default width.
      if (argument >= kJukeboxOptionFirstColumn && argument <= kJukeboxOptionLastColumn) {
        const int32_t column = argument - kJukeboxOptionFirstColumn;
        gJukeboxColumnWidths[column] = gJukeboxColumnWidths[column] > 0 ? 0 : JukeboxDefaultColumnWidth(column);
      }
      switch (argument) {
        case kJukeboxOptionReverseSort:
          ToggleJukeboxFlag(&gJukeboxFlags[0], kJukeboxReverseSort);
          SortJukeboxList(true);
          break;
        case kJukeboxOptionAutoSize: ToggleJukeboxFlag(&gJukeboxFlags[0], kJukeboxAutoSizeColumns); break;
        case kJukeboxOptionOverallLoop: ToggleJukeboxFlag(&gJukeboxFlags[0], kJukeboxOverallLoop); break;
        case kJukeboxOptionHighlight: ToggleJukeboxFlag(&gJukeboxFlags[1], kJukeboxHighlightPlaying); break;
        case kJukeboxOptionSleepTimer: SetJukeboxSleepTimer(!JukeboxSleepTimerOn()); break;
        default: break;
      }
      UpdateJukeboxColumnWidths();
      break;
    case kJukeboxCommandClearSearch: SearchJukeboxList(""); break;
    case kJukeboxCommandSeek: SeekJukebox(argument); break;
    case kJukeboxCommandStepSelection: StepJukeboxSelection(argument); break;
    case kJukeboxCommandRemoveSelected:
      // Has to come before the removal, which takes away the entries this looks at.
      ReleaseSelectedJukeboxPlayback();
      RemoveSelectedJukeboxEntries();
      break;
    case kJukeboxCommandPlaySelected: PlayFirstSelectedJukeboxEntry(); break;
    case kJukeboxCommandSelectAll:
      // Only visible entries are selected, so a following remove does not take entries the search
      // hides.
      for (int32_t p = 0; p < gJukeboxVisibleCount; ++p) JukeboxEntryAtPosition(p)->flags |= kJukeboxEntrySelected;
      break;
    case kJukeboxCommandTypeAhead: FindJukeboxTypeAhead(gJukeboxTypeAhead); break;
    default: break;
  }
  return noErr;
}

// The unsigned difference stays right when the tick counter wraps. A gap of 75 ticks still
// continues the text; 76 yields an empty string.
std::string JukeboxTypeAheadText(uint32_t tick) {
  return KeyTick(tick) - gJukeboxTypeAheadTick > kJukeboxTypeAheadPause ? std::string() : gJukeboxTypeAhead;
}

OSErr HandleJukeboxKey(int32_t key, uint32_t modifiers, uint32_t tick) {
  const bool shift = (modifiers & kJukeboxShiftKey) != 0;
  // Resolved once here, so the pause test and the stored tick use the same moment.
  tick = KeyTick(tick);
  switch (key) {
    case kJukeboxKeyHome:
    case kJukeboxKeyEnd:
      if (gJukeboxView.ScrollToPosition != nullptr && gJukeboxVisibleCount > 0)
        gJukeboxView.ScrollToPosition(key == kJukeboxKeyHome ? 0 : gJukeboxVisibleCount - 1);
      return noErr;
    case kJukeboxKeyBackspace: return HandleJukeboxCommand(kJukeboxCommandRemoveSelected, 0);
    case kJukeboxKeyReturn: return HandleJukeboxCommand(kJukeboxCommandPlaySelected, 0);
    case kJukeboxKeyPageUp:
    case kJukeboxKeyPageDown:
      if (gJukeboxView.ScrollPages != nullptr) gJukeboxView.ScrollPages(key == kJukeboxKeyPageUp ? -1 : 1);
      return noErr;
    case kJukeboxKeySpace:
    // A space during a running type-ahead leaves the switch and is typed below, so a title of
    // several words can be searched; otherwise it falls through to play or stop.
    case kJukeboxKeyPlayPause:
      // Typed while a type-ahead runs.
      if (!JukeboxTypeAheadText(tick).empty()) break;
      [[fallthrough]];
    case kJukeboxKeyEnter: PlayOrStopJukebox(); return noErr;
    case kJukeboxKeyMediaStop:
    case kJukeboxKeyEscape: return HandleJukeboxCommand(kJukeboxCommandStop, 0);
    case kJukeboxKeyLeft:
    case kJukeboxKeyPreviousTrack: return HandleJukeboxCommand(kJukeboxCommandPrevious, 0);
    case kJukeboxKeyUp:
      // Up passes -1 where Left passes 0; with the Command key held, Up acts as Left does.
      return HandleJukeboxCommand(kJukeboxCommandPrevious, (modifiers & kJukeboxCommandKey) != 0 ? 0 : -1);
    case kJukeboxKeyRight:
    case kJukeboxKeyNextTrack: return HandleJukeboxCommand(kJukeboxCommandNext, 0);
    case kJukeboxKeyDown: return HandleJukeboxCommand(kJukeboxCommandNext, -1);
    case kJukeboxKeyPlay:
    case kJukeboxKeyTilde:
      if (!shift) return HandleJukeboxCommand(kJukeboxCommandPlay, 0);
      if (gJukeboxView.ScrollToPosition != nullptr) gJukeboxView.ScrollToPosition(gJukeboxPosition);
      return noErr;
    case kJukeboxKeyVolumeDown:
    case kJukeboxKeyVolumeUp:
      ChangeMasterFader(GetMasterOutputVolume() + (key == kJukeboxKeyVolumeUp ? kJukeboxVolumeStep : -kJukeboxVolumeStep),
                        false);
      return noErr;
    // Taken here so that a Tab does not end up in the type-ahead buffer.
    case kJukeboxKeyTab: return noErr;
    default: break;
  }
  TypeJukeboxKey(key, tick);
  return noErr;
}

std::string GetJukeboxCellText(int32_t position, int32_t column) {
  const JukeboxEntry* entry = JukeboxEntryAtPosition(position);
  if (entry == nullptr) return "";
  const bool current = position == gJukeboxPosition;
  const bool highlighted = (gJukeboxFlags[1] & kJukeboxHighlightPlaying) != 0;
  std::string text;
  switch (column) {
    // Rows are numbered from 1, so position 0 shows 1.
    case kJukeboxColumnNone: text = std::to_string(position + 1) + (current && !highlighted ? "  " : ""); break;
    // The leading blanks on the current row make room for the mark the window draws at the left of
    // the title.
    case kJukeboxColumnTitle: text = (current ? "  " : "") + StringFromPascal(entry->title); break;
    case kJukeboxColumnArtist: text = StringFromPascal(entry->artist); break;
    case kJukeboxColumnLength:
      if (JukeboxEntrySeconds(*entry) != 0) text = FormatJukeboxTime(JukeboxEntrySeconds(*entry), false, false);
      break;
    case kJukeboxColumnAlbum: text = StringFromPascal(entry->album); break;
    case kJukeboxColumnCreated:
    case kJukeboxColumnModified: {
      // The result is a Pascal string: its first byte is the length and the text starts one byte
      // later.
      const StringPtr date = FormatFileTime(
          column == kJukeboxColumnCreated ? JukeboxEntryCreated(*entry) : JukeboxEntryModified(*entry), false);
      text.assign(reinterpret_cast<const char*>(date + 1), date[0]);
      break;
    }
    case kJukeboxColumnYear: text = entry->year != 0 ? std::to_string(entry->year) : ""; break;
    case kJukeboxColumnSize: text = FormatByteSize(entry->size); break;
    case kJukeboxColumnBitRate: text = entry->bitRate != 0 ? std::to_string(entry->bitRate) + "K" : ""; break;
    case kJukeboxColumnFileType: text = FourCharCodeText(entry->fileType); break;
    default: return "";
  }
  return text + " ";
}
