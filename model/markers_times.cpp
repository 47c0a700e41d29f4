// Marker times: a full-form marker carries both its tick and its real time.
// Unlocked markers move by ticks and their real time follows; locked markers
// stay at their real time and their tick follows. Ticks are kept within
// 1..0x7FFFFFFE so that no marker ever takes the terminator's time.
#include <algorithm>
#include <cmath>

#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/midi_hooks.h"
#include "model/plugins_hooks.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/windows_hooks.h"

namespace {
int32_t ClampMarkerTick(int64_t tick) { return int32_t(std::clamp<int64_t>(tick, 1, kMarkerEndTime - 1)); }

bool IsFullForm(const Marker* m) { return m->kind != kMarkerKindShort; }
bool IsLocked(const Marker* m) { return IsFullForm(m) && (m->flags & kMarkerLocked); }

bool IsCurrentListSound() {
  return gCurrentSection && gCurrentSection->markerList &&
         ScanMarkerList(gCurrentSection->markerList).status == noErr;
}

int32_t UpdateOneMarkerTime(void* data, Marker* m) {
  if (!IsFullForm(m)) return 0;
  if (IsLocked(m)) {
    const int32_t before = m->time;
    IsMarkerTimeLocked(m);
    if (m->time != before) *static_cast<bool*>(data) = true;
  } else {
    m->realTime = TicksToSubframes(m->time);
  }
  return 0;
}

// True while a linked copy of a section (a subsection block) is current and
// the song plays: its edits need playback stopped.
bool LinkedSectionCopyPlays() {
  return gPlaying && gCurrentSection && (gCurrentSection->sectionFlags & kSectionIsSubsection);
}
}  // namespace

bool IsMarkerTimeLocked(Marker* marker) {
  if (!IsLocked(marker)) return false;
  marker->time = ClampMarkerTick(SubframesToTicks(marker->realTime));
  return true;
}

void UpdateMarkerTimes(bool tempoChanged) {
  bool lockedMoved = false;
  if (IsCurrentListSound()) ForEachMarker(UpdateOneMarkerTime, &lockedMoved);
  if (lockedMoved) {
    SortMarkers();
    RefreshMarkerViews();
  }
  gWindows.SelectSectionRow(gCurrentSectionIndex, false);
  if (tempoChanged) gAudioFilesHooks.RetimeAudioTracks();
  gAudioFilesHooks.UpdateAudioRegionTimes(tempoChanged);
  if (!tempoChanged) return;
  if (LinkedSectionCopyPlays()) {
    gPlayEngine.StopPlaybackForEdit(0);
  } else {
    gPluginHost.SetAudioTickDuration(ScaleTempo(gPlayEngine.TempoWord(), 0));
  }
}

void ShiftMarkersInRange(int32_t start, int32_t end, int32_t delta) {
  if (!IsCurrentListSound()) return;
  for (int32_t i = 0; i < GetMarkerCount();) {
    Marker* m = GetMarker(i);
    if (IsLocked(m)) {
      IsMarkerTimeLocked(m);
    } else if (m->time >= start) {
      if (m->time < end && delta <= 0) {
        if (DeleteMarker(m) != noErr) break;
        continue;
      }
      m->time = ClampMarkerTick(int64_t(m->time) + delta);
      if (IsFullForm(m)) m->realTime = TicksToSubframes(m->time);
    }
    ++i;
  }
  SortMarkers();
}

void ShiftMarkersInSelection(int32_t delta) {
  ShiftMarkersInRange(gSelectionStartTick, gSelectionEndTick, delta);
  gWindows.InvalidateTracksWindow();
}

void ScaleMarkerTimes(double factor) {
  if (!std::isfinite(factor) || !IsCurrentListSound()) return;
  const int32_t start = gSelectionStartTick;
  const int32_t end = gSelectionEndTick;
  const int32_t count = GetMarkerCount();
  for (int32_t i = 0; i < count; ++i) {
    Marker* m = GetMarker(i);
    if (m->time == 0 || m->time < start || m->time >= end) continue;
    const double scaled = start + std::trunc((m->time - start) * factor);
    m->time = int32_t(std::clamp(scaled, 1.0, double(kMarkerEndTime - 1)));
    if (IsFullForm(m)) m->length = uint16_t(std::clamp(std::trunc(m->length * factor), 0.0, 65535.0));
  }
}
