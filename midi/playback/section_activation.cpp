// Making a section current, and the section-length bookkeeping that goes
// with it.
#include "midi/playback/section_activation.h"

#include <cstddef>

#include "core/packed_words.h"
#include "core/ui_hooks.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/time_base.h"
#include "midi/clock/time_base_smpte.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/playback/section_view_hooks.h"
#include "midi/playback/transport.h"
#include "model/audio_hooks.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"
#include "model/locators.h"
#include "model/section_stack.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/time_ruler.h"
#include "model/track_end.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

// Copies what a section stores into the globals that the views, the transport and the clock work
// from. ActivateCurrentSection first runs LoadSectionState for zoom, view range, tempo and
// redraws, then sets the locators, the play range, the muted tracks and the sync mode. These steps
// read gCurrentSection, so the section must be selected before they run, and they do nothing
// without one. The length functions keep the play end and the transport's end in step with the
// section, and the last functions handle click timing, view coordinates and the chain marks.
uint8_t gProgramZoomStep = 0;
uint8_t gProgramZoomExponent = 0;
float gProgramEditorZoom = 1.0f;
int32_t gViewRangeStart = 1;
int32_t gViewRangeEnd = 0;
uint8_t gDisplayFlags = 0;
int32_t gTransportEndSubframes = 0;

namespace {

constexpr uint8_t kSectionPlayFlagBit1 = 0x02;
constexpr uint8_t kFirstFlaggedStart = 9;
constexpr uint32_t kDoubleClickTicks = 30;  // half a second
constexpr int32_t kViewXLow = -16384;
constexpr int32_t kViewXHigh = 32767;
constexpr int32_t kViewXBelow = -16385;
constexpr int32_t kViewXBeyond = 16385;

int32_t gSectionsScroll = 0;

// The tracks whose audio ended muted come back audible when their section is
// activated again.
void UnmuteFlaggedTrack(void* any) {
  Track* t = gCurrentTrack;
  if ((t->audioFlags & kTrackAudioUnmuteOnActivate) == 0) return;
  *static_cast<bool*>(any) = true;
  // The track is audible again, and clearing the flag below makes this happen once per marking.
  t->playFlags = uint8_t((t->playFlags & ~kTrackMute) | kTrackAudible);
  t->audioFlags &= uint8_t(~kTrackAudioUnmuteOnActivate);
  gWindows.InvalidateTracksWindow();
}

void MarkMutedAtEnd(void*) {
  // Arms the unmute only for tracks set to mute at their end; UnmuteFlaggedTrack acts on it at the
  // section's next activation.
  if (gCurrentTrack->audioFlags & kTrackAudioMuteAtEnd) gCurrentTrack->audioFlags |= kTrackAudioUnmuteOnActivate;
}

}  // namespace

void LoadSectionState() {
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  RebuildTrackNumberMap();
  InitDummyTrack();

  // The stored byte is read as signed, so 0xFF is step -1.
  gSectionView.ApplyZoomStep(int8_t(s->zoomStep));
  gProgramZoomStep = s->zoomStep;
  // A section with no usable zoom takes over the program's current one and keeps it; otherwise the
  // program follows the section.
  if (s->editorZoom <= 0.0f) {
    s->editorZoom = gProgramEditorZoom;
  } else {
    gProgramEditorZoom = s->editorZoom;
  }
  gProgramZoomExponent = s->zoomExponent;
  gEditorPixelsPerClock = gProgramEditorZoom;
  // A start of 0 means that no range was stored, since ticks count from 1; the range in use then
  // stays.
  if (s->viewStart != 0) {
    gViewRangeStart = s->viewStart;
    gViewRangeEnd = s->viewEnd;
  }
  // Moves bit 1 of the play flags to bit 0 of the display flags and leaves the other display bits
  // alone.
  gDisplayFlags = uint8_t((gDisplayFlags & ~0x01) | ((s->playFlags & kSectionPlayFlagBit1) ? 0x01 : 0));

  gWindows.RebuildAllTrackSummaries();
  UpdateSectionEndBar();

  gConductorState.tempo = int16_t(s->defaultTempo);
  // Only while stopped: during play, these steps would replace the tempo and meter under the
  // running clock.
  if (gPlaying == 0) {
    if (gAudioEngine.AudioEngineMode() == kEngineStatePaused) StopAudioEngineAndReport(false);
    GetCurrentConductorStateAt(gSongPosition.tick >= 1 ? gSongPosition.tick : 1);
    if (gConductorState.beatsPerBar > 0) {
      // Follows the meter just read: 1920 clocks per bar with 4 beats give 480. The test above
      // keeps a zero beat count out of the division.
      gConductorState.clocksPerBeat = gConductorState.clocksPerBar / gConductorState.beatsPerBar;
    }
    ApplySectionTempoScale();
  }

  gSectionView.ApplySectionView(true);
  ScrollEditorToSection();
  gEditors.RedrawTrackViews(false);
  SetTrackWindowTitle();
  UpdateSmpteOffsetFromSection();
  gWindows.InvalidateTracksWindow();
}

void ActivateCurrentSection(bool prepareRecording) {
  LoadSectionState();
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  for (int32_t k = 0; k < kLocatorMemories; ++k) {
    // The locators lie in pairs, start then end: memory 3 uses entries 6 and 7.
    const LocatorTriple& start = s->locators[2 * k];
    const LocatorTriple& end = s->locators[2 * k + 1];
    gLocatorTable[k].start = {start.tick, int64_t(start.sampleLow), start.sampleRate};
    gLocatorTable[k].end = {end.tick, int64_t(end.sampleLow), end.sampleRate};
  }
  // Play from the parent keeps the range already set, so this section's selection must not replace
  // it.
  if (!TransportRequestHas(kTransportFromParent)) {
    PositionRecord start;
    PositionRecord end;
    GetSelectionLocators(&start, &end);
    SetCurrentRange(&start, &end);
  }

  bool any = false;
  // Cleared before each walk, or an abort left from an earlier one could end it early.
  gWalkAbort = 0;
  ForEachTrack(UnmuteFlaggedTrack, &any);
  // Once a track here was unmuted, the other sections are armed, so their tracks that mute at the
  // end come back when their turn comes.
  if (any) {
    const Handle active = gCurrentSectionHandle;
    for (int32_t i = 0; i < SectionSlotCount(); ++i) {
      Handle h = gSectionHandles[i];
      if (h == 0 || h == active) continue;
      PushCurrentSection();
      SetCurrentSection(h);
      RefreshCurrentTrack();
      gWalkAbort = 0;
      ForEachTrack(MarkMutedAtEnd, nullptr);
      PopCurrentSection();
      // The current track belongs to the current section, so it is fetched again after each
      // switch, the one back included.
      RefreshCurrentTrack();
    }
  }

  if (prepareRecording) gPlayViews.PrepareAudioRecording(s->recordTrack, 0);
  UpdateSyncModeForSection();
  gWindows.InvalidateTracksWindow();
  gWindows.InvalidateMixerWindow();
}

void SetSectionLength(int32_t endTick) {
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  // Compared before the store, which would otherwise hide the change.
  const bool changed = s->sectionLength != endTick;
  // The audio thread reads the length through the tempo map as it plays.
  StorePackedWord(s, offsetof(Section, sectionLength), endTick);
  // The play end moves only when the playing section itself changed length and no cycle is on, as
  // it was worked out from the old length.
  if (gPlaying != 0 && changed && gCurrentSectionHandle == gPlaySectionHandle && gCycleOn == 0) {
    ComputePlayEndTick();
    SetPlayPosition(gPlayEndTick);
  }
  UpdateSectionLengthSubframes(false);
}

void UpdateSectionLengthSubframes(bool transportToo) {
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  StoreSectionLength(s->sectionLength);
  if (transportToo) gTransportEndSubframes = s->lengthSubframes;
}

void UpdateSmpteOffsetFromSection() {
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  // While external time code is followed, the offset in use is kept and only the length is brought
  // up to date.
  if ((gEngineFlags.load() & kEngineFlagFollowsTimeCode) == 0 || gExternalSync.load() == 0) {
    const SmpteTime offset = {s->smpteOffset[0], s->smpteOffset[1], s->smpteOffset[2], s->smpteOffset[3]};
    gTimecodeOffset = SmpteToSubframes(&offset, s->smpteOffset[4]);
  }
  UpdateSectionLengthSubframes(true);
}

void ScrollEditorToSection() {
  if (gCurrentSection != nullptr) gEditors.SetEditorScrollValue(gCurrentSection->editorScroll);
}

void ApplySectionTempoScale() {
  if (gCurrentSection == nullptr) return;
  int32_t scale = gCurrentSection->tempoScale;
  // 0 means not set: the section's own scale comes first, then the program's, then unity.
  if (scale == 0) scale = gTempoScale.load();
  if (scale == 0) scale = kTempoScaleUnity;
  ApplyTempoFromControl(scale);
}

void UpdateSyncModeForSection() {
  if (gCurrentSection == nullptr) return;
  const int32_t mode = gSyncMode.load();
  const bool movieSync = gCurrentSection->movieSyncTrack != 0;
  int32_t next = mode;
  if (gAudioEngine.AnyTrackNeedsAudioEngine()) {
    // Tracks that need audio turn internal and QuickTime sync into audio sync. Without them, audio
    // and ADAT sync fall back to internal, as does QuickTime sync without a movie track. Modes led
    // by outside clock or time code are not touched.
    if (mode == kSyncInternal || mode == kSyncQuickTime) next = kSyncAudio;
  } else if (mode == kSyncAudio || mode == kSyncAdat || (mode == kSyncQuickTime && !movieSync)) {
    next = kSyncInternal;
  } else if (mode == kSyncInternal && movieSync) {
    next = kSyncQuickTime;
  }
  // Called only on a change, because SetSyncMode also resets the external sync flags and picks the
  // input handler anew.
  if (next != mode) SetSyncMode(next);
}

int32_t GetSectionsScroll() { return gSectionsScroll; }

void SetSectionsScroll(int32_t value) { gSectionsScroll = value; }

int32_t IsDoubleClick(uint32_t* lastTime) {
  const uint32_t now = gEventRecord.when;
  // The unsigned difference survives a counter wrap. A gap of 30 ticks counts as a double click,
  // 31 does not; the time is stored either way, so a third click is measured from the second.
  const int32_t result = (now - *lastTime) <= kDoubleClickTicks ? 1 : 0;
  *lastTime = now;
  return result;
}

int32_t TicksToViewX(int32_t tick) {
  const double x = double(tick - gViewRangeStart) * gEditorPixelsPerClock + gEditorTimeOrigin;
  // The limits are tested on the double, since converting one too large for an int is undefined.
  // With start 1, 0.5 pixels per clock and origin 10, tick 481 gives 250.
  if (x < kViewXLow) return kViewXBelow;
  if (x >= kViewXHigh) return kViewXBeyond;
  return int32_t(x);
}

// Slots without a section are passed over. With none marked the result is 0, first is 9 and last
// is -1.
int32_t CountFlaggedSections(int32_t* first, int32_t* last) {
  *first = kFirstFlaggedStart;
  *last = -1;
  int32_t count = 0;
  for (int32_t i = 0; i < SectionSlotCount(); ++i) {
    Handle h = gSectionHandles[i];
    const Section* s = h ? static_cast<const Section*>(TbHandleDeref(h)) : nullptr;
    if (s == nullptr || (s->playFlags & kSectionMarkedForChain) == 0) continue;
    ++count;
    if (i < *first) *first = i;
    if (i > *last) *last = i;
  }
  return count;
}

void ClearSectionMarks() {
  for (int32_t i = 0; i < SectionSlotCount(); ++i) {
    Handle h = gSectionHandles[i];
    Section* s = h ? static_cast<Section*>(TbHandleDeref(h)) : nullptr;
    if (s == nullptr) continue;
    s->playFlags &= uint8_t(~kSectionMarkedForChain);
  }
  // One redraw after the loop covers every cleared mark.
  gWindows.RedrawSectionsWindow();
}
