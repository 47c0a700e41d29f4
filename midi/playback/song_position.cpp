// Locating the song position and the routines that go with the start
// section of a song and the program's activation.
#include "midi/playback/song_position.h"

#include "core/stored_records.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/section_activation.h"
#include "midi/playback/transport.h"
#include "midi/ports/missing_destinations.h"
#include "model/audiofiles_hooks.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/windows_hooks.h"
#include "platform/resource_chain.h"
#include "platform/resources.h"

// Moves the song position and keeps its copies, the running time and the bar counters in step, and
// runs the larger sequences built on that. ActivateStartSection selects a section, activates it,
// makes it the play section and then locates to tick 1, in that order, because the counters need a
// current section. OnAppActivationChanged handles the switch to and from the foreground.
PositionRecord gSongPositionCopy = {1, 0, 0.0f};
int32_t gLocatedTick = 1;
uint8_t gTransportPositionFlags = 0;

namespace {
constexpr uint8_t kPositionFlagBit4 = 0x10;
constexpr int32_t kUndoKindSetupChange = 15;
constexpr int32_t kUndoKindOutputsChange = 38;
constexpr int32_t kUndoKindOutputsEdit = 51;
// Change Ports after a song was opened: every output kept, the proposals
// for the missing destinations applied at once.
constexpr int16_t kApplyProposedPortChanges = 6;
}  // namespace

void LocateSongPosition(int32_t tick) {
  if (tick != 0) {
    gSongPosition = {tick, 0, 0.0f};
  } else {
    // 0 is free to mean the selection start because ticks count from 1; this form also carries the
    // sample position and its rate.
    gSongPosition = {gSelectionStartTick, gSelectionStartSample, gSelectionSampleRate};
  }
  gTransportPositionFlags &= uint8_t(~kPositionFlagBit4);
  gSongPositionCopy = gSongPosition;
  gLocatedTick = gSongPosition.tick;
  // During play the clock advances the running time and the counters, so a locate leaves them
  // alone.
  if (gPlaying == 0) {
    const int32_t at = gSongPosition.tick >= 1 ? gSongPosition.tick : 1;
    SetRunningTimeFromTick(at);
    SetPositionCounters(at);
  }
}

void SetPositionCounters(int32_t tick) {
  if (IsMidiClockPlaying() || gCurrentSection == nullptr) return;
  int32_t bar = 0;
  int32_t beat = 0;
  int32_t clock = 0;
  TicksToBarBeatClock(tick >= 1 ? tick : 1, &bar, &beat, &clock);
  gBar.store(bar);
  gBeatInBar.store(uint16_t(beat));
  gClockInBeat.store(int16_t(clock));
  gWindows.UpdateTransportStatus();
}

void ActivateStartSection(bool full) {
  // A stored index past the last slot becomes 0, and slot 0 is tried again if the chosen slot
  // holds no section.
  SelectSectionByIndex(gDocHeader.currentSectionIndex < SectionSlotCount() ? gDocHeader.currentSectionIndex : 0);
  if (gCurrentSection == nullptr) SelectSectionByIndex(0);
  RefreshCurrentTrack();
  ActivateCurrentSection(full);
  SetPlaySection(gCurrentSectionHandle);
  // Set after the activation, so the document's sync mode replaces one that
  // UpdateSyncModeForSection may have chosen.
  SetSyncMode(gDocHeader.syncMode);
  LocateSongPosition(1);
  int32_t first = 0;
  int32_t last = 0;
  // With no section marked, the current one is, so the chain has a member.
  if (CountFlaggedSections(&first, &last) == 0 && gCurrentSection != nullptr) {
    gCurrentSection->playFlags |= kSectionMarkedForChain;
  }
  if (full && HasMissingDestinations(nullptr) != 0) gWindows.RunChangePortsDialog(kApplyProposedPortChanges);
  // Only a request: ProcessTransportRequests primes the audio in a later idle pass with no modal
  // window open.
  if (full) gAudioPrimeRequested = 1;
}

void OnAppActivationChanged(bool active) {
  if (!active) {
    gAudioFilesHooks.RememberAudioFileSizes();
    return;
  }
  RestartClockIfIdle();
  SetEngineTempo(gTempoWord.load());
  ReselectBaseResourceFile();
  gAudioFilesHooks.CheckAudioFileSizes();
}

void ReselectBaseResourceFile() {
  const std::vector<ResourceFile*> files = ResourceAllFiles();
  if (files.empty()) return;
  const ResFileRef base = files.back()->ref;
  const ResFileRef current = TbResourceFileCurrent();
  // The last file in the list is the base. It is selected again unless it is current already or
  // the preferences file is in use.
  if (current != base && current != gPrefsResFile) TbResourceFileUse(base);
}

void SetUndoKindChange() { SetCurrentUndoKind(kUndoKindSetupChange); }
void SetUndoKindOutputsChange() { SetCurrentUndoKind(kUndoKindOutputsChange); }
void SetUndoKindOutputsEdit() { SetCurrentUndoKind(kUndoKindOutputsEdit); }
