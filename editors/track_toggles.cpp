// Solo and mute of tracks: the flags, the section's count of soloed tracks
// and the audible bits that playback and the audio engine read.
#include "editors/track_toggles.h"

#include "editors/editor_views.h"
#include "model/current_state.h"
#include "model/iterators.h"
#include "model/section_flags.h"
#include "model/section_lifecycle.h"
#include "model/selection.h"
#include "model/track_records.h"
#include "ui/toolkit/key_map.h"

namespace {

// A count of 34 or more cannot come from 32 tracks: it is damage, and
// starts again from nothing.
constexpr uint8_t kSoloCountLimit = 34;

struct SoloToggle {
  bool exclusive;
};

void ClearSolo(void*) {
  gCurrentTrack->playFlags &= uint8_t(~kTrackSolo);
  UpdateTrackAudible();
}

int32_t ToggleSoloOf(void* data, Track* track) {
  Section* section = gCurrentSection;
  if (track->playFlags & kTrackSolo) {
    if (static_cast<SoloToggle*>(data)->exclusive) {
      ForEachTrack(ClearSolo, nullptr);
      section->soloCount = 0;
    } else if (section->soloCount == 0 || section->soloCount >= kSoloCountLimit) {
      section->soloCount = 0;
    } else {
      --section->soloCount;
    }
    track->playFlags &= uint8_t(~kTrackSolo);
  } else {
    track->playFlags |= kTrackSolo;
    ++section->soloCount;
  }
  return 0;
}

int32_t ToggleMuteOf(void*, Track* track) {
  track->playFlags ^= kTrackMute;
  return 0;
}

void UpdateAudible(void*) { UpdateTrackAudible(); }

// The current track and its group, or every selected track when the
// command key is held on a selected current track.
void ForEachToggledTrack(TrackRecordFn toggle, void* data) {
  if (IsKeyDown(kKeyCodeCommand) && IsTrackSelected(gCurrentTrack)) {
    ForEachTrackRecord(toggle, data, true);
  } else {
    ForEachTrackInGroup(toggle, data, 1);
  }
}

}  // namespace

// STAND-IN(editors): the silenced state reaches the subsection references
// of a track once subsections play their parents' flags.
void RefreshSilencedTracks() {
  if (gCurrentSection == nullptr) return;
  ForEachTrack(UpdateAudible, nullptr);
}

void ToggleTrackSolo(bool exclusive) {
  if (gCurrentSection == nullptr || gCurrentTrack == nullptr) return;
  SoloToggle toggle{exclusive};
  ForEachToggledTrack(ToggleSoloOf, &toggle);
  MarkSectionEdited();
  RefreshSilencedTracks();
  InvalidateTrackRows();
}

void ToggleTrackMute() {
  if (gCurrentSection == nullptr || gCurrentTrack == nullptr) return;
  ForEachToggledTrack(ToggleMuteOf, nullptr);
  MarkSectionEdited();
  RefreshSilencedTracks();
  InvalidateTrackRows();
}

void ToggleTrackMuteOrSolo(bool exclusive) {
  if (gCurrentSection != nullptr && gCurrentSection->soloCount != 0) {
    ToggleTrackSolo(exclusive);
  } else {
    ToggleTrackMute();
  }
}
