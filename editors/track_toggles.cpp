// Solo, mute, loop and record arm of tracks: the flags, the section's count
// of soloed tracks, the audible bits that playback and the audio engine
// read, and the record track with the audio inputs that follow it.
#include "editors/track_toggles.h"

#include <algorithm>

#include "platform/memory.h"

#include "core/engine_lock.h"
#include "core/user_feedback.h"
#include "editors/audio_record_arming.h"
#include "editors/editor_views.h"
#include "editors/play_position.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/track_wakes.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "model/audio_hooks.h"
#include "model/editors_hooks.h"
#include "model/track_end.h"
#include "model/track_numbers.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "model/current_state.h"
#include "model/iterators.h"
#include "model/section.h"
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
  {
    const EngineEditScope edit;
    gCurrentTrack->playFlags &= uint8_t(~kTrackSolo);
  }
  UpdateTrackAudible();
}

int32_t ToggleSoloOf(void* data, Track* track) {
  Section* section = gCurrentSection;
  if (ReadTrackPlayFields(track).playFlags & kTrackSolo) {
    if (static_cast<SoloToggle*>(data)->exclusive) {
      ForEachTrack(ClearSolo, nullptr);
      section->soloCount = 0;
    } else if (section->soloCount == 0 || section->soloCount >= kSoloCountLimit) {
      section->soloCount = 0;
    } else {
      --section->soloCount;
    }
    const EngineEditScope edit;
    track->playFlags &= uint8_t(~kTrackSolo);
  } else {
    const EngineEditScope edit;
    track->playFlags |= kTrackSolo;
    ++section->soloCount;
  }
  return 0;
}

int32_t ToggleMuteOf(void*, Track* track) {
  const EngineEditScope edit;
  track->playFlags ^= kTrackMute;
  return 0;
}

// A subsection sounds while the track that starts it does: a subsection
// already running follows its track at once, not only when it starts again.
// The clock reads and writes the blocks' flags, so it is kept out.
void PassAudibleToSubsections(Track* track) {
  const bool sounds = (track->playFlags & kTrackAudible) != 0;
  const EngineEditScope edit;
  // Only the references the record holds.
  const int32_t held = (track->recordSize - kTrackRecordSize) / int32_t(sizeof(SubsectionRefEntry));
  for (int32_t i = 0; i < std::min<int32_t>(track->subsectionRefCount, held); ++i) {
    const Handle block = TrackSubsectionRef(track, i)->section;
    auto* sub = block != 0 ? static_cast<Section*>(TbHandleDeref(block)) : nullptr;
    if (sub == nullptr) continue;
    sub->sectionFlags =
        uint8_t(sounds ? sub->sectionFlags | kChainSectionSounds : sub->sectionFlags & ~kChainSectionSounds);
  }
}

void RefreshAudible(void*) {
  Track* track = gCurrentTrack;
  const uint8_t before = track->playFlags;
  UpdateTrackAudible();
  if (track->playFlags != before) PassAudibleToSubsections(track);
}

int32_t ToggleLoopOf(void*, Track* track) {
  {
    const EngineEditScope edit;
    track->playFlags ^= kTrackLoops;
    // While the song plays, the clock places a MIDI track again from the
    // song tick at its next tick, folded into the track's length when it
    // loops now: a track that had run out plays on, one that stops looping
    // ends where its own events end.
    if (gPlaying != 0 && track->kind == kTrackKindMidi) {
      track->playStartTick = 0;
      track->trackFlags |= kPlayReseek;
    }
  }
  // The node streaming the track's audio turns back at the loop's end, or
  // reads on past it, from its next half on. It waits on the engine's
  // threads, so it runs with the clock let go.
  if (gPlaying != 0 && track->audioData != 0 && track->kind != kTrackKindMidi) {
    if (const OSErr status = gAudioEngine.RestartStreamForRange(); status != noErr) ReportError(status);
  }
  return 0;
}

void DisarmTrack(void*) {
  const EngineEditScope edit;
  gCurrentTrack->stateFlags &= uint8_t(~kTrackStateArmed);
}

// "Record Enable" (entry 58 of "Undos").
constexpr int32_t kUndoKindRecordEnable = 57;

bool gArmKeepsOthers = false;

void FlipRecordArm() {
  SetCurrentUndoKind(kUndoKindRecordEnable);
  Section* section = gCurrentSection;
  Track* track = gCurrentTrack;
  if ((ReadTrackPlayFields(track).stateFlags & kTrackStateArmed) != 0) {
    {
      const EngineEditScope edit;
      track->stateFlags &= uint8_t(~kTrackStateArmed);
    }
    if (section->hasRecordTrack != 0) --section->hasRecordTrack;
    section->recordTrack = -1;
    for (int32_t i = 0; i < section->trackCount; ++i) {
      const Track* other = GetTrackByIndex(i);
      if (other != nullptr && (ReadTrackPlayFields(other).stateFlags & kTrackStateArmed) != 0 &&
          other->number <= kMaxTrackNumber) {
        section->recordTrack = int8_t(other->number);
        break;
      }
    }
    ClearMidiInputFlags();
  } else {
    ApplyRecordArm(gArmKeepsOthers, true);
    section->recordTrack = int8_t(track->number);
  }
}

// The armed tracks and the current one, as the undo step's track set.
TrackSelection ArmedTracksAndCurrent() {
  TrackSelection set{};
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t == nullptr || t->number > kMaxTrackNumber) continue;
    if ((ReadTrackPlayFields(t).stateFlags & kTrackStateArmed) != 0 || t == gCurrentTrack) {
      set.bits[t->number / 8] |= uint8_t(1 << (t->number % 8));
    }
  }
  RecomputeSelectionBounds(&set, false);
  return set;
}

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

void RefreshSilencedTracks() {
  if (gCurrentSection == nullptr) return;
  ForEachTrack(RefreshAudible, nullptr);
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

void ToggleTrackLoop() {
  if (gCurrentSection == nullptr || gCurrentTrack == nullptr) return;
  ForEachTrackInGroup(ToggleLoopOf, nullptr, 1);
  if (gPlaying != 0) {
    // The clock may sleep until a wake worked out from the old loop.
    ForgetTrackWakes();
    CutClockSleep();
  }
  InvalidateTrackRows();
  gEditors.InvalidateGraphicEditor();
  MarkSectionEdited();
  UpdateSectionEndBar();
}

void DisarmAllTracks() {
  if (gCurrentSection == nullptr) return;
  ForEachTrack(DisarmTrack, nullptr);
  gCurrentSection->hasRecordTrack = 0;
  gCurrentSection->recordTrack = -1;
}

int32_t ApplyRecordArm(bool keepOthers, bool checkDriver) {
  if (!keepOthers) {
    DisarmAllTracks();
    gWindows.InvalidateTracksWindow();
  }
  {
    const EngineEditScope edit;
    gCurrentTrack->stateFlags |= kTrackStateArmed;
  }
  CountRecordArmedTracks();
  if (checkDriver && !IsCurrentTrackAudioOrRouted()) return 0;
  return gCurrentSection->hasRecordTrack > 1 ? 1 : 0;
}

void ArmNewRecordTrack() {
  if (gCurrentSection == nullptr || gCurrentTrack == nullptr) return;
  ApplyRecordArm(true, true);
  gWindows.InvalidateTracksWindow();
}

void ToggleTrackRecordArm(bool shiftHeld, bool withUndo) {
  if (gCurrentSection == nullptr || gPlaying != 0 || TransportRequestHas(kTransportRecordStart | kTransportPunch)) return;
  if (!EnsureCurrentTrackExists()) return;
  RegisterTrackNumber(nullptr);
  if (gCurrentTrack->number > kMaxTrackNumber) return;
  gArmKeepsOthers = shiftHeld;
  if (withUndo) {
    const TrackSelection set = ArmedTracksAndCurrent();
    if (!RunUndoableWithSelection(FlipRecordArm, &set)) return;
    // The step keeps the armed tracks as its set; the user's selection stays.
    StoreSelectionInSection();
  } else {
    FlipRecordArm();
  }
  // An armed track meters its input, one channel or two.
  gWindows.UpdateTrackActivity(nullptr);
  PrepareAudioRecordingOrAlert(gCurrentSection->recordTrack, 1);
  gWindows.UpdateTransportStatus();
  MarkSectionEdited();
  InvalidateTrackRows();
}

void ToggleTrackMuteOrSolo(bool exclusive) {
  if (gCurrentSection != nullptr && gCurrentSection->soloCount != 0) {
    ToggleTrackSolo(exclusive);
  } else {
    ToggleTrackMute();
  }
}
