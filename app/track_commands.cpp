// The Edit menu's track operations (archive, freeze, group), its audio
// edits and its plug-in items: each acts on the selected tracks.
#include <cstdint>

#include "app/document_commands.h"
#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/menu_states.h"
#include "audio/audio_commands.h"
#include "audio/render/render_commands.h"
#include "audiofiles/audio_edit_commands.h"
#include "commands/edit_commands.h"
#include "core/ui_hooks.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/section_activation.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"
#include "model/menu_switches.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/track_records.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "ui/alerts.h"
#include "ui/toolkit/menu_helpers.h"
#include "windows/amplitude_edit_dialogs.h"
#include "windows/main_windows.h"
#include "windows/render_dialog.h"

namespace {

constexpr uint8_t kPlayFlagSolo = 0x01, kPlayFlagMute = 0x02, kPlayFlagNeverAudible = 0x10;
constexpr int32_t kUndoKindArchive = 53, kUndoKindThaw = 56;
constexpr OSErr kNoAudioSelectedError = 58;
// Items 3 and 6 have no meaning here: TrackOperationCommand returns on them before it marks the
// document changed.
constexpr int16_t kItemArchive = 1, kItemUnarchive = 2, kItemFreeze = 4, kItemThaw = 5, kItemGroup = 7,
                  kItemUngroup = 8;

// RunUndoable takes a routine without arguments, so the chosen item reaches ArchiveSelectedTracks
// through this variable. It must be set before that routine runs.
int16_t gTrackOperation = 0;

// Serves both directions: Archive sets the never-audible bit, Unarchive clears it, and the other
// play flags stay as they are.
void ArchiveSelectedTracks() {
  MarkUndoStep(kUndoKindArchive);
  StopPlaybackForEdit(0);
  ForEachTrackRecord(
      [](void*, Track* track) -> int32_t {
        if (gTrackOperation == kItemArchive)
          track->playFlags |= kPlayFlagNeverAudible;
        else
          track->playFlags &= uint8_t(~kPlayFlagNeverAudible);
        return 0;
      },
      nullptr, true);
}

void ThawSelectedTracks() {
  MarkUndoStep(kUndoKindThaw);
  StopPlaybackForEdit(1);
  // The callback is handed no track, so UnfreezeTrack has to work on the one the walk has made
  // current.
  ForEachSelectedTrackInPlace([](void*) { UnfreezeTrack(); }, nullptr);
}

void UngroupSelectedTracks() {
  ForEachTrackRecord(
      [](void*, Track* track) -> int32_t {
        // Zero means that the track belongs to no group.
        track->group = 0;
        return 0;
      },
      nullptr, true);
}

// The first selected track gives the group its number (its index in the
// section + 1) and its solo and mute bits to every selected track.
void GroupSelectedTracks() {
  UngroupSelectedTracks();
  const int32_t savedNumber = gCurrentTrackNumber;
  // Each track in the selected range is made to exist first, so that the walk below can reach it.
  // Numbers stop at 31: a selection from 30 to 40 visits only 30 and 31.
  for (int32_t number = gTrackSelection.first; number <= gTrackSelection.last && number < 32; ++number) {
    SelectTrackNumber(number);
    EnsureCurrentTrackExists();
  }
  // The loop moved the current track, so the user's own choice is put back before the grouping
  // starts.
  SelectTrackNumber(savedNumber);
  struct Grouping {
    uint8_t group = 0;
    uint8_t soloMute = 0;
    bool first = true;
  } grouping;
  ForEachTrackRecord(
      [](void* data, Track* track) -> int32_t {
        auto* g = static_cast<Grouping*>(data);
        // The first track visited fills in the record and the later ones copy from it. If its
        // index is 4, the group is 5; the added 1 keeps index 0 from yielding 0, the value for no
        // group.
        if (g->first) {
          g->first = false;
          g->group = uint8_t(GetCurrentTrackIndex() + 1);
          g->soloMute = track->playFlags & (kPlayFlagSolo | kPlayFlagMute);
        }
        track->group = g->group;
        // Only the solo and mute bits are replaced. A track with flags 0x12 that joins a soloed
        // leader (0x01) ends with 0x11: its mute goes, and its never-audible bit stays.
        track->playFlags = uint8_t((track->playFlags & ~(kPlayFlagSolo | kPlayFlagMute)) | g->soloMute);
        return 0;
      },
      &grouping, true);
}

}  // namespace

void TrackOperationCommand(int16_t item) {
  gTrackOperation = item;
  switch (item) {
    case kItemArchive:
    case kItemUnarchive: RunUndoable(ArchiveSelectedTracks); break;
    case kItemFreeze: RunRenderDialog(kFreezeDialog); break;
    case kItemThaw: RunUndoableKeepLocators(ThawSelectedTracks); break;
    case kItemGroup: GroupSelectedTracks(); break;
    case kItemUngroup: UngroupSelectedTracks(); break;
    default: return;
  }
  UpdateSyncModeForSection();
  gWindows.InvalidateTracksWindow();
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(false);
}

void AudioMenuCommand(int16_t item) {
  // Defining silence needs neither audio nor a time selection, splitting stereo needs only audio,
  // and the other edits need both.
  if (item != kAudioDefineSilence && !SelectedTracksHaveAudio(0)) {
    ShowErrorAlert(kNoAudioSelectedError);
    return;
  }
  // This comes after the audio check, so a refusal for lack of audio leaves playback running.
  if (item == kAudioSplitStereo || item == kAudioRemoveSilence) StopPlaybackForEdit(0);
  if (item != kAudioSplitStereo && item != kAudioDefineSilence && !RequireTimeSelection()) return;
  RunAudioEditCommand(item);
}

void ApplyAudioPluginToSelection(HMENU menu, int16_t item) {
  StopPlaybackForEdit(0);
  // No menu together with item 1 means "repeat the last plug-in". A negative remembered item gives
  // nothing to repeat, and the command ends.
  if (menu == 0 && item == 1) {
    menu = gLastPluginMenu;
    item = gLastPluginItem;
    if (item < 0) return;
  }
  if (!CurrentTrackHasRegions()) {
    ShowErrorAlert(kNoAudioSelectedError);
    return;
  }
  if (!RequireTimeSelection()) return;
  const HMENU holder = menu == 0 ? GetMenuHandle(kMenuPlugins) : menu;
  // With kPluginByIdentifier, item is itself the identifier. Otherwise the identifier is the data
  // stored with the menu item, and a menu of 0 stands for the Plug-ins menu.
  const intptr_t identifier = menu == kPluginByIdentifier ? item : GetMenuItemData(holder, item);
  // Only a result of zero or more is remembered, so a failed plug-in does not replace the last one
  // that worked. The menu is stored as it was passed, with 0 kept as 0.
  if (ApplyPluginToSelection(identifier) >= 0) {
    gLastPluginMenu = menu;
    gLastPluginItem = item;
  }
}
