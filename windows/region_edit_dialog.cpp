// The dialog edits a copy of where the region lies; only OK changes the
// track. Its fields follow one another while the user types: the start
// frame and the start as bar, beat and clock, the length in frames and the
// end as bar, beat and clock. A length never reaches past the end of the
// region's file.
#include "windows/region_edit_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audiofiles/audio_positions.h"
#include "audiofiles/jukebox_files.h"
#include "audiofiles/region_trim.h"
#include "audiofiles/sample_formats.h"
#include "core/alias_records.h"
#include "editors/editor_rows.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/region_table.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/track_outputs_audio.h"
#include "model/undo_menu.h"
#include "model/windows_hooks.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/colour_choice.h"
#include "windows/event_dialog_fields.h"

namespace {

constexpr char kGapFileText[] = "None. Region is silent";
constexpr char kSilencedFileText[] = "None. Region is missing";
constexpr int32_t kLongestRegionName = 31;
constexpr int32_t kPathBytes = 256;

// What the dialog shows and edits while it is open.
struct RegionEditState {
  // The channel whose region table holds the edited region. RunRegionEditDialog fills this and the
  // fields down to the colour before the dialog opens.
  Handle channel = 0;
  int32_t index = 0;
  // Frames on the track, with end one past the last frame. Typing leaves both alone, so
  // StoreRegionEditDialog can compare the fields with them to see whether the region moved.
  int64_t start = 0, end = 0;
  float rate = 0.0f;
  Rgb8 colour{};
  AudioRegion region{};
  RegionFilePlace place;
  // A Pascal path has at most 255 bytes, so 256 leaves room for the closing zero.
  char path[kPathBytes] = {};
  bool hasFile = false;
  // The outcome of the path lookup, overwritten by that of the trim if one is made.
  // FinishRegionEdit shows it once the dialog has closed, so a failed lookup is reported even
  // after Cancel.
  OSErr status = noErr;
  // Set while the dialog writes its own fields, so that the writes are not
  // taken for the user's typing.
  bool updating = false;
};
// Points at a local of RunRegionEditDialog and is null outside that call. The helpers below use it
// unchecked, so they may run only while the dialog is open.
RegionEditState* gRegionEdit = nullptr;

int32_t TickOfFrame(int64_t frame) { return ClampedTicksAtFrame(frame, gRegionEdit->rate); }
// The result is used as a frame at the region's sample rate, whatever the name ClocksToMs
// suggests.
int64_t FrameOfTick(int32_t tick) { return ClocksToMs(tick, gCurrentSection, gRegionEdit->rate); }

// A length that the region's file can play from the region's place in it.
int64_t LengthWithinFile(int64_t length) {
  // A region without a file has nothing to run out of, so its length is not limited here.
  if (!gRegionEdit->hasFile) return length;
  return std::min(length, FramesLeftInFile(gRegionEdit->place));
}

void ShowFrameItem(HWND dialog, int32_t item, int64_t frame) {
  // Setting the text sends EN_CHANGE before the call returns, so the flag must be up around it. It
  // drops to false afterwards rather than to its former value, so FillRegionEditDialog, which
  // holds the flag longer, must not call this helper or ShowTickItems.
  gRegionEdit->updating = true;
  SetDialogItemInt64(dialog, item, frame);
  gRegionEdit->updating = false;
}
void ShowTickItems(HWND dialog, int32_t barItem, int64_t frame) {
  gRegionEdit->updating = true;
  ShowStartItems(dialog, barItem, TickOfFrame(frame));
  gRegionEdit->updating = false;
}
int32_t ReadTickItems(HWND dialog, int32_t barItem) {
  bool clamped = false;
  return ReadStartItems(dialog, barItem, &clamped);
}

// The typed length held to the file, and the end that follows from it.
void FollowLength(HWND dialog) {
  // The start stays put and the end moves. With start 1000, 8000 typed and 5000 frames left in the
  // file, the length is rewritten as 5000 and the end shows frame 6000. A length that fits is not
  // written back, which leaves the field being typed in undisturbed.
  const int64_t typed = GetDialogItemInt64(dialog, kRegionLengthItem);
  const int64_t length = LengthWithinFile(typed);
  if (length != typed) ShowFrameItem(dialog, kRegionLengthItem, length);
  ShowTickItems(dialog, kRegionEndBarItem, GetDialogItemInt64(dialog, kRegionStartItem) + length);
}

// The typed end: the length up to it, at least one frame.
void FollowEnd(HWND dialog) {
  const int64_t start = GetDialogItemInt64(dialog, kRegionStartItem);
  // An end at or before the start counts as one frame: start 1000 and an end at frame 900 give
  // -100, raised to 1.
  const int64_t typed = std::max<int64_t>(1, FrameOfTick(ReadTickItems(dialog, kRegionEndBarItem)) - start);
  const int64_t length = LengthWithinFile(typed);
  if (length != typed) ShowTickItems(dialog, kRegionEndBarItem, start + length);
  ShowFrameItem(dialog, kRegionLengthItem, length);
}

void FollowStartTicks(HWND dialog) {
  // The frame field must be written first, because FollowLength reads it to place the end. The
  // length is kept, so the whole region shifts.
  ShowFrameItem(dialog, kRegionStartItem, FrameOfTick(ReadTickItems(dialog, kRegionStartBarItem)));
  FollowLength(dialog);
}

// Where the region's file lies, when its file entry names one that exists.
void FindRegionFile(RegionEditState* state) {
  // Needs state->region already copied from the table. The file index is used only once the place
  // reports a file.
  state->place = FilePlaceOfRegion(state->region);
  if (!state->place.hasFile) return;
  const AudioFileEntry* entry = AudioFileEntryAt(state->region.fileIndex);
  if (entry->alias == 0) return;
  Str255 path;
  state->status = AliasToPascalPath(entry->alias, path, nullptr);
  // The first byte of the path is its length and the text follows it; the copy becomes a C string.
  std::memcpy(state->path, path + 1, path[0]);
  state->path[path[0]] = '\0';
  // Stricter than place.hasFile: the path must also have been found. The length limit, the file's
  // numbers and Show File all depend on this flag.
  state->hasFile = state->status == noErr && state->path[0] != 0;
}

// "Region 3: 16 bits Little, 44100Hz, References file:"
void ShowFormatLine(HWND dialog) {
  const AudioChannelData* data = AudioChannelDataOf(gRegionEdit->channel);
  // The format code and the bit depth together give the class. Anything but the two little-endian
  // classes is shown as Big.
  const int16_t formatClass = GetSampleFormatClass(data->format.code, data->format.bits);
  const bool little = formatClass == kClassLittleEndianInt || formatClass == kClassLittleEndianFloat;
  char line[128];
  std::snprintf(line, sizeof line, "Region %d: %d bits%s %s, %.0fHz, References file:", gRegionEdit->index + 1,
                int(data->format.bits), IsFloatFormatClass(formatClass) ? " float" : "", little ? "Little" : "Big",
                double(gRegionEdit->rate));
  SetDlgItemText(dialog, kRegionInfoItem, line);
}

void FillRegionEditDialog(HWND dialog) {
  const RegionEditState& s = *gRegionEdit;
  // Held up for the whole fill; otherwise the first field written would start the Follow functions
  // while the others are still empty.
  gRegionEdit->updating = true;
  ShowFormatLine(dialog);
  const char* file = s.path;
  // The flags outrank a path, and the silenced text wins when both flags are set.
  if (s.region.flags & kRegionGap) file = kGapFileText;
  if (s.region.flags & kRegionSilenced) file = kSilencedFileText;
  SetDlgItemText(dialog, kRegionPathItem, file);
  if (s.hasFile) {
    SetDialogItemInt64(dialog, kRegionFileOffsetItem, s.place.offsetInFile);
    SetDialogItemInt64(dialog, kRegionFileFramesItem, s.place.framesInFile);
  }
  EnableWindow(GetDlgItem(dialog, kRegionShowFileItem), s.hasFile);
  // The name's first byte is its length; the limit bounds how much of the record is read.
  const int32_t nameLength = std::min<int32_t>(s.region.name[0], kLongestRegionName);
  const std::string name(reinterpret_cast<const char*>(s.region.name + 1), size_t(nameLength));
  SetDlgItemText(dialog, kRegionNameItem, name.c_str());
  SetDialogItemInt64(dialog, kRegionStartItem, s.start);
  SetDialogItemInt64(dialog, kRegionLengthItem, s.end - s.start);
  ShowStartItems(dialog, kRegionStartBarItem, TickOfFrame(s.start));
  ShowStartItems(dialog, kRegionEndBarItem, TickOfFrame(s.end));
  CheckDlgButton(dialog, kRegionLoopItem, (s.region.flags & kRegionLoop) ? 1 : 0);
  SetDialogSpinRange(dialog, kRegionStartItem, kRegionArrows, 0, INT32_MAX);
  gRegionEdit->updating = false;
}

// The colour, the name and the loop mark go straight into the track; a new
// place or length is one undo step.
void StoreRegionEditDialog(HWND dialog) {
  RegionEditState& s = *gRegionEdit;
  // The colour is stored in the channel, not in the region, so it applies to the whole track.
  std::memcpy(AudioChannelDataOf(s.channel)->colour, &s.colour, sizeof AudioChannelData::colour);
  AudioRegion* record = static_cast<AudioRegion*>(TbHandleDeref(AudioChannelDataOf(s.channel)->regions)) + s.index;
  // Only the loop bit changes; the gap, silenced and other flags keep their values.
  record->flags = uint16_t((record->flags & ~kRegionLoop) | (IsDlgButtonChecked(dialog, kRegionLoopItem) ? kRegionLoop : 0));
  const std::string name = DialogItemString(dialog, kRegionNameItem).substr(0, kLongestRegionName);
  record->name[0] = uint8_t(name.size());
  std::memcpy(record->name + 1, name.data(), name.size());
  gDocumentDirty = 1;
  gWindows.InvalidateTracksWindow();
  // The fields can hold values that the Follow functions let through, such as a length of 0, so
  // both are bounded again here: a start of at least 0 and a length of at least 1.
  const int64_t start = std::max<int64_t>(0, GetDialogItemInt64(dialog, kRegionStartItem));
  const int64_t length = std::max<int64_t>(1, GetDialogItemInt64(dialog, kRegionLengthItem));
  // An unmoved region stops here, so a new name, colour or loop mark alone makes no undo step.
  // Opened at 1000 to 6000, fields of 1000 and 5000 count as unchanged.
  if (start == s.start && start + length == s.end) return;
  s.status = ApplyRegionTrimWhilePlaying(RegionTrim{s.index, s.region.byteOffset, s.start, s.end, start, length},
                                         kUndoKindDrag);
  SetRangeFromAudioPositions(s.rate, start, start + length);
  ReselectEventsOfSelectedTracks();
}

void StepFocusedField(HWND dialog, int32_t delta) {
  const int32_t focused = GetFocusedEditItem();
  if (focused == kRegionStartItem || focused == kRegionLengthItem) {
    const int64_t most = focused == kRegionLengthItem && gRegionEdit->hasFile ? FramesLeftInFile(gRegionEdit->place)
                                                                             : INT32_MAX;
    // The updating flag is left down on purpose of the flow: the EN_CHANGE from this write reaches
    // FollowTypedField, which brings the other fields along as if the user had typed.
    SetDialogItemInt64(dialog, focused, std::clamp<int64_t>(GetDialogItemInt64(dialog, focused) + delta, 0, most));
    return;
  }
  for (int32_t first : {kRegionStartBarItem, kRegionEndBarItem}) {
    // Bar, beat and clock are three consecutive items, so the start covers 10 to 12 and the end 26
    // to 28.
    if (focused < first || focused > first + 2) continue;
    const int32_t most = SetTimeFieldSpinRange(dialog, focused, kRegionArrows, first);
    // Bars and beats count from 1, clocks from 0.
    const int32_t least = focused == first + 2 ? 0 : 1;
    SetDialogItemInt64(dialog, focused, std::clamp<int64_t>(GetDialogItemInt64(dialog, focused) + delta, least, most));
  }
}

// Reached only for changes not made under the updating flag. Items outside these ranges, such as
// the name at 25, move nothing.
void FollowTypedField(HWND dialog, int32_t item) {
  if (item == kRegionStartItem) {
    ShowTickItems(dialog, kRegionStartBarItem, GetDialogItemInt64(dialog, kRegionStartItem));
  } else if (item == kRegionLengthItem) {
    FollowLength(dialog);
  } else if (item >= kRegionStartBarItem && item <= kRegionStartBarItem + 2) {
    FollowStartTicks(dialog);
  } else if (item >= kRegionEndBarItem && item <= kRegionEndBarItem + 2) {
    FollowEnd(dialog);
  }
}

// Runs after OK and Cancel alike, and needs gRegionEdit still set.
void FinishRegionEdit() {
  gEditors.RedrawTrackViews(false);
  if (gRegionEdit->status != noErr) ShowErrorAlert(gRegionEdit->status);
}

}  // namespace

intptr_t RegionEditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    FillRegionEditDialog(dialog);
    return 1;
  }
  int32_t sender = 0;
  if (const int32_t delta = GetSpinOrWheelDelta(message, wParam, lParam, &sender); delta != 0) {
    StepFocusedField(dialog, delta);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (HIWORD(wParam) == EN_CHANGE) {
    if (!gRegionEdit->updating) FollowTypedField(dialog, item);
    return 1;
  }
  switch (item) {
    case kRegionColourItem:
      // Changes only the copy; the track gets the colour on OK.
      ChooseColorRgb(dialog, &gRegionEdit->colour);
      return 1;
    case kRegionShowFileItem:
      if (!gRegionEdit->hasFile) return 1;
      // Leaving for the file counts as Cancel, so the edits are dropped. EndDialog only marks the
      // dialog for closing, so the path is still valid on the next line.
      EndDialog(dialog, kItemCancel);
      ShowInExplorer(gRegionEdit->path);
      return 1;
    case kItemOk:
      StoreRegionEditDialog(dialog);
      EndDialog(dialog, item);
      return 1;
    case kItemCancel:
      EndDialog(dialog, item);
      return 1;
    default:
      return 0;
  }
}

int32_t RunRegionEditDialog(int32_t index) {
  const Handle channel = GetTrackAudioHandle();
  if (channel == 0) return -1;
  const Handle table = AudioChannelDataOf(channel)->regions;
  // Also catches an index that OpenRegionEditDialogAt passes on from a search that found no
  // region.
  if (index < 0 || index >= RegionCount(table)) return -1;
  RegionEditState state;
  state.channel = channel;
  state.index = index;
  state.start = RegionStartFrame(table, index);
  state.region = static_cast<const AudioRegion*>(TbHandleDeref(table))[index];
  state.end = state.start + int64_t(state.region.length);
  state.rate = AudioChannelDataOf(channel)->sampleRate;
  std::memcpy(&state.colour, AudioChannelDataOf(channel)->colour, sizeof state.colour);
  FindRegionFile(&state);
  gRegionEdit = &state;
  // Returns only when the dialog has closed, which is why a pointer to the local state is enough.
  const int32_t ended = RunModalDialog(kRegionEditDialog, RegionEditDialogProc, nullptr);
  FinishRegionEdit();
  gRegionEdit = nullptr;
  return ended;
}

int32_t OpenRegionEditDialogAt(int64_t frame) {
  const Handle channel = GetTrackAudioHandle();
  if (channel == 0) return -1;
  int64_t start = 0, end = 0;
  // The search requires somewhere to put the region's bounds, but only the index is used;
  // RunRegionEditDialog works them out again.
  return RunRegionEditDialog(FindSegmentAtPosition(&start, &end, frame, AudioChannelDataOf(channel)->regions));
}
