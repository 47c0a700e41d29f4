// Track records of the current section: initialising, appending, resizing,
// clearing and deleting them, and the computed audible bit.
#include "model/track_records.h"

#include <cstring>
#include <initializer_list>

#include "core/engine_lock.h"
#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "model/audibility.h"
#include "model/audio_hooks.h"
#include "model/audiofiles_hooks.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/generators_hooks.h"
#include "model/iterators.h"
#include "model/plugins_hooks.h"
#include "model/section_blocks.h"
#include "model/section_lifecycle.h"
#include "model/selection.h"
#include "model/subsection_refs.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

// Maintains the variable-length track records stored one after another in the current section's
// block. Most functions act on gCurrentTrack, so a caller selects a track first, and those that
// visit another record put the selection back. Appending grows the section, then initialises the
// new record from the defaults below. Deleting removes only the record, so whatever its handles
// own has to be freed or handed over beforehand. The unused-track test builds a fresh record in
// the shared gDummyTrack and compares bytes, which is why that record is initialised again after
// use.
int32_t gNewTrackDeviceType = kDeviceTypeMidiPort;
int32_t gNewTrackPort = 0;
uint8_t gNewTrackAudioDeviceType = 0;
uint8_t gNewTrackAudioPort = 0;
uint8_t gNewTrackAudioSetting = 0;
uint8_t gDefaultMidiChannel = 0;

namespace {

// Middle of the 14-bit MIDI pitch bend range 0 to 16383, meaning no bend.
constexpr int32_t kCentreBend = 8192;

uint8_t* RecordBytes(Track* t) { return reinterpret_cast<uint8_t*>(t); }

}  // namespace

// Overwrites the whole record without disposing anything, so handles still held in it would be
// lost. A negative number gives the track its own index as number. `size` may exceed
// kTrackRecordSize; the extra bytes start out as zero.
void InitCurrentTrack(int32_t size, int32_t number) {
  Track* t = gCurrentTrack;
  std::memset(t, 0, size_t(size));
  t->editorValue148 = -1;
  t->number = uint8_t(number < 0 ? GetCurrentTrackIndex() : number);
  t->trackFlags |= kTrackFlagNew;
  // Record sizes are added up to find where a later record starts, so this has to match the space
  // the record really occupies.
  t->recordSize = int16_t(size);
  t->editorPitchRange = 255;
  t->pitchBend = kCentreBend;
  SetCurrentTrackName(reinterpret_cast<const uint8_t*>(""));

  t->outputPort = uint8_t(gNewTrackPort);
  t->listProgram = 255;
  t->arpeggiator = 255;
  t->bankNumber = -1;
  // The zeroed play flags hold neither mute nor solo, so a new track is audible unless the section
  // has a soloed track.
  UpdateTrackAudible();
  t->deviceType = uint8_t(gNewTrackDeviceType);
  t->audioDeviceType = gNewTrackAudioDeviceType;
  t->audioPort = gNewTrackAudioPort;
  t->stateFlags = uint8_t((t->stateFlags & ~kTrackStateDefaultBits) | (gNewTrackAudioSetting & kTrackStateDefaultBits));
  t->channel = gDefaultMidiChannel;
  std::memset(t->name, ' ', kTrackNameLength);
  UpdateTrackKind();
}

void InitDefaultTrack(void*) {
  InitCurrentTrack(kTrackRecordSize, -1);
  // A track that takes the number of the section's record track is armed at once, but not while
  // UndoHoldsSongData() is true.
  if (!UndoHoldsSongData() && gCurrentSection != nullptr &&
      gCurrentTrack->number == uint8_t(gCurrentSection->recordTrack)) {
    gCurrentSection->hasRecordTrack = 1;
    gCurrentTrack->stateFlags |= kTrackStateArmed;
    gEditors.ApplyRecordArm();
  }
}

// Initialisation works on gCurrentTrack, so the pointer is switched to the dummy record for the
// call and then restored.
void InitDummyTrack() {
  Track* const saved = gCurrentTrack;
  gCurrentTrack = &gDummyTrack;
  InitCurrentTrack(kTrackRecordSize, GetCurrentTrackIndex());
  gCurrentTrack = saved;
}

// Needs a current track, as the pointer is not tested. An audio track qualifies only with its
// second slot flag set and a soft synth as device; a routed audio track always does.
bool IsTrackAudioCapable() {
  const Track* t = gCurrentTrack;
  return t->kind == kTrackKindRoutedAudio ||
         ((t->audioFlags & kTrackAudioSecondSlot) && t->deviceType == kDeviceTypeSoftSynth &&
          t->kind == kTrackKindAudio);
}

// STAND-IN(audio): no output routes a track like an audio track until the
// audio engine renders outputs: only audio tracks count as audio.
bool IsCurrentTrackAudioOrRouted() { return gCurrentTrack != nullptr && gCurrentTrack->kind == kTrackKindAudio; }

// Recomputes the audible bit from the mute, solo and never-audible bits, then passes the result on
// to the audio side. It has to run again whenever one of those bits or the section's solo count
// changes.
void UpdateTrackAudible() {
  Track* t = gCurrentTrack;
  uint8_t flags = 0;
  {
    // The clock clears its own bit of the same byte while the song plays.
    const EngineEditScope edit;
    const uint8_t f = t->playFlags;
    const bool soloing = gCurrentSection != nullptr && gCurrentSection->soloCount != 0;
    // With a solo count of 0, a track is audible unless muted. With a count of 1 or more only the
    // solo bit matters, so a track both muted and soloed is heard. The never-audible bit overrides
    // both.
    const bool audible = !(f & kTrackNeverAudible) && (soloing ? (f & kTrackSolo) : !(f & kTrackMute));
    flags = uint8_t(audible ? (f | kTrackAudible) : (f & ~kTrackAudible));
    t->playFlags = flags;
  }

  const bool audioTrack = t->kind == kTrackKindAudio || (t->audioFlags & kTrackAudioSecondSlot);
  if (audioTrack && t->audioData == 0) return;
  if (IsTrackAudioCapable()) {
    // When a track owns the synth port, the update is made with that owner as current track, and
    // the earlier selection is restored. A negative owner falls through to this track's own audio
    // node.
    const int32_t owner = gAudioEngine.GetSynthPortTrack(t->outputPort);
    if (owner >= 0) {
      const int32_t saved = GetCurrentTrackIndex();
      SetCurrentTrackIndex(owner);
      UpdateSynthChannelAudible(nullptr, t->outputPort);
      SetCurrentTrackIndex(saved);
      return;
    }
  }
  if (t->audioData) gAudioFilesHooks.SetAudioNodeFlags(t->audioData, flags);
}

// Returns 0 on success and 1 on failure. The resize comes before the count changes, so a failed
// one leaves the section's track count as it was.
uint8_t AppendTrack(int32_t size) {
  if (gCurrentSection == nullptr) return 1;
  const int32_t oldSize = TbHandleSize(gCurrentSectionHandle);
  if (ResizeCurrentSection(oldSize + size, kResizeInPlayMode) != noErr) return 1;
  gCurrentSection->trackCount = uint16_t(gCurrentSection->trackCount + 1);
  // Counts are one ahead of indexes: a section of 3 tracks now counts 4, and the new record has
  // index 3.
  SetCurrentTrackIndex(gCurrentSection->trackCount - 1);
  InitCurrentTrack(size, gCurrentTrackNumber);
  return 0;
}

// Turns the result round: 1 means success here, while AppendTrack returns 1 for failure.
// gWalkAbort is set on failure and cleared on success.
uint8_t AppendEmptyTrack() {
  const uint8_t failed = AppendTrack(kTrackRecordSize);
  gWalkAbort = failed;
  return failed == 0 ? 1 : 0;
}

uint8_t EnsureCurrentTrackExists() { return HasCurrentTrack() ? 1 : AppendEmptyTrack(); }

// Selects the track that has gCurrentTrackNumber, or appends one with that number. Returns 0 only
// when appending fails, and then the number is not registered.
uint8_t EnsureTrackForNumber() {
  int32_t index = 0;
  if (FindTrackIndexOfNumber(&index)) {
    SetCurrentTrackIndex(index);
  } else if (!AppendEmptyTrack()) {
    return 0;
  }
  RegisterTrackNumber(nullptr);
  return 1;
}

void ResizeSubsectionRefs(int32_t count) {
  if (!HasCurrentTrack()) return;
  const int32_t size = kTrackRecordSize + count * kSubsectionRefSize;
  ResizeCurrentTrack(size);
  // The record size shows whether the resize took effect. The reference count is written only
  // afterwards, so it never promises more references than the record has room for.
  if (gCurrentTrack->recordSize != size) {
    gWalkAbort = 1;
    return;
  }
  gCurrentTrack->subsectionRefCount = uint8_t(count);
}

void ClearTrackContents(void*) {
  // The references lie behind the fixed part of the record, so the sections they name must be
  // disposed before the record shrinks and cuts them off.
  ForEachSubsectionRef(DisposeReferencedSection, nullptr);
  FreeTrackData();
  ResizeCurrentTrack(kTrackRecordSize);
  gCurrentTrack->subsectionRefCount = 0;
}

void FreeTrackDrumSet(Track* track) {
  if (track == nullptr) return;
  Handle set = 0;
  {
    const EngineEditScope locked;
    set = track->drumSet;
    track->drumSet = 0;
    track->stateFlags &= uint8_t(~kTrackStateHasDrumSet);
  }
  // Disposed outside the lock, when the record no longer points to the set.
  if (set != 0) TbHandleDispose(set);
}

void DisposeTrackDrumSet() { FreeTrackDrumSet(gCurrentTrack); }

void FreeTrackData() {
  Track* t = gCurrentTrack;
  gGenerators.ResetTrackGenerator(t->generatorState);
  t->generatorState = Disposed(t->generatorState);
  if (t->eventList) {
    // A soloed track that loses its events no longer counts as a solo; otherwise the remaining
    // tracks could stay silenced by it.
    if ((t->playFlags & kTrackSolo) && gCurrentSection != nullptr && gCurrentSection->soloCount > 0) {
      --gCurrentSection->soloCount;
    }
    t->eventList = Disposed(t->eventList);
  }
  t->loopRecord = Disposed(t->loopRecord);
  t->eventSummary = Disposed(t->eventSummary);
  t->generatorSettings = Disposed(t->generatorSettings);
  ReleaseTrackAudioData();
  DisposeTrackDrumSet();
}

// Forgets the handles without disposing them, for a record whose blocks belong to another owner.
// Use FreeTrackData when this record is the owner.
void ClearTrackHandles(Track* track) {
  track->eventList = 0;
  track->loopRecord = 0;
  track->audioData = 0;
  track->audioData2 = 0;
  track->drumSet = 0;
  track->eventSummary = 0;
  track->generatorSettings = 0;
  track->stateFlags &= uint8_t(~kTrackStateHasDrumSet);
}

void ClearTrackHandlesAndRefs(Track* track) {
  ClearTrackHandles(track);
  // The bytes beyond the fixed record are the subsection references. They are zeroed, but the
  // record size and reference count stay.
  const int32_t refBytes = track->recordSize - kTrackRecordSize;
  if (refBytes > 0) std::memset(RecordBytes(track) + kTrackRecordSize, 0, size_t(refBytes));
}

// Frees none of the track's data. The undo exchange depends on this: it copies the record's bytes
// to the other section first, so the same handles live on there.
void DeleteCurrentTrack() {
  if (!HasCurrentTrack()) return;
  if (!UndoHoldsSongData()) {
    gPluginHost.ShiftSynthPortTrackIndexes(GetCurrentTrackIndex());
    // movieSyncTrack holds the track number plus one, with 0 for none: track number 4 is stored as
    // 5.
    if (gCurrentSection->movieSyncTrack == gCurrentTrack->number + 1) gCurrentSection->movieSyncTrack = 0;
  }
  gCurrentSection->trackCount = uint16_t(gCurrentSection->trackCount - 1);
  ResizeCurrentTrack(0);
}

namespace {

void RemoveUnusedTracksOf(const TrackSelection* candidates) {
  if (gCurrentSection == nullptr) return;
  bool deleted = false;
  if (!gPlaying) {
    int32_t index = 0;
    // The count is read again on each pass because deletions lower it, and the last remaining
    // track is never deleted.
    while (gCurrentSection->trackCount > 1 && index < gCurrentSection->trackCount) {
      SetCurrentTrackIndex(index);
      const bool candidate = candidates == nullptr || (gCurrentTrack->number <= kMaxTrackNumber &&
                                                       IsSelectionBitSet(candidates, gCurrentTrack->number));
      if (candidate && IsCurrentTrackEmpty()) {
        // Clearing brings the record back to its fixed size with no event list, both of which
        // IsTrackUnused requires before it compares any bytes.
        ClearTrackContents(nullptr);
        gCurrentTrack->eventBytes = 0;
        // The template copies the armed bit from the track, so the comparison cannot notice it and
        // it is tested here.
        if (IsTrackUnused(true, true) && !(gCurrentTrack->stateFlags & kTrackStateArmed)) {
          DeleteCurrentTrack();
          deleted = true;
          // The index stays put, because the following record has moved into the deleted one's
          // place. Deleting index 2 makes the old index 3 the next one examined.
          continue;
        }
      }
      ++index;
    }
  }
  if (deleted) {
    gWindows.RebuildAllTrackSummaries();
    gWindows.InvalidateTracksWindow();
  }
  RebuildTrackNumberMap();
  InitDummyTrack();
  SelectTrackNumber(gCurrentTrackNumber);
}

}  // namespace

void RemoveUnusedTracks() { RemoveUnusedTracksOf(nullptr); }

void RemoveUnusedTracksAmong(const TrackSelection& candidates) { RemoveUnusedTracksOf(&candidates); }

namespace {

// Builds in gDummyTrack a fresh track carrying the identity and settings of
// `t`, with the given 32 name bytes.
void BuildUnusedTemplate(Track* t, const uint8_t* name) {
  Track* const saved = gCurrentTrack;
  gCurrentTrack = &gDummyTrack;
  InitCurrentTrack(kTrackRecordSize, t->number);
  gCurrentTrack = saved;
  Track& d = gDummyTrack;
  uint8_t* dst = RecordBytes(&d);
  const uint8_t* src = RecordBytes(t);
  std::memcpy(d.name, name, kTrackNameLength);
  std::memcpy(d.playPointer, t->playPointer, 8);
  std::memcpy(d.playPointer2, t->playPointer2, 8);
  std::memcpy(d.chaseState, t->chaseState, 8);
  // Whatever is copied from the track can no longer make it differ. A field left out of these
  // copies has to equal its fresh value for the track to count as unused.
  for (int offset : {12, 168, 16, 171, 172, 17, 107, 81, 174, 120, 71}) dst[offset] = src[offset];
  d.eventsResourceId = t->eventsResourceId;
  d.bankNumber = t->bankNumber;
  // These two bytes are not taken from the track, so it must hold zero in both to match.
  dst[146] = 0;
  dst[147] = 0;
  d.playPosition = t->playPosition;
  d.keptSettingValue = t->keptSettingValue;
  d.playStartTick = t->playStartTick;
  // A track ending beyond the first bar is never taken for unused.
  d.endTick = t->endTick <= gConductorState.beatsPerBar ? t->endTick : 0;
  constexpr uint8_t kKeptStateFlags = kTrackStateLoopPlays | kTrackStateSettingBit3 | kTrackStateArmed;
  d.stateFlags = uint8_t((d.stateFlags & ~kKeptStateFlags) | (t->stateFlags & kKeptStateFlags));
  // Mute and solo are not among the kept bits, so a muted or soloed track does not match a fresh
  // one.
  constexpr uint8_t kKeptPlayFlags = kTrackSettingBit3 | kTrackNeverAudible;
  d.playFlags = uint8_t((d.playFlags & ~kKeptPlayFlags) | (t->playFlags & kKeptPlayFlags));
  // An audio or routed audio track skips this copy, so its audio device, port and setting must
  // equal the current new-track defaults.
  if (t->kind != kTrackKindAudio && t->kind != kTrackKindRoutedAudio) {
    d.audioDeviceType = t->audioDeviceType;
    d.audioPort = t->audioPort;
    d.stateFlags = uint8_t((d.stateFlags & ~kTrackStateDefaultBits) | (t->stateFlags & kTrackStateDefaultBits));
  }
  // A default colour stands for the palette colour of the number, which is
  // what a fresh track of that number shows: with or without colourByNumber
  // the stored colour is the one to compare.
  std::memcpy(d.colour, t->colour, sizeof d.colour);
}

}  // namespace

// Compares the whole fixed record with the template, so a new field in Track takes part
// automatically. With blankName false the track's own name goes into the template and any name
// passes. Overwrites gDummyTrack.
bool IsTrackUnused(bool blankName, bool /*colourByNumber*/) {
  Track* t = gCurrentTrack;
  if (t->eventList != 0 || (t->trackFlags & kTrackFlagKeep)) return false;
  if (t->recordSize != kTrackRecordSize) return false;
  uint8_t name[kTrackNameLength];
  if (blankName) {
    std::memset(name, ' ', sizeof name);
  } else {
    std::memcpy(name, t->name, sizeof name);
  }
  BuildUnusedTemplate(t, name);
  bool unused = std::memcmp(t, &gDummyTrack, kTrackRecordSize) == 0;
  if (!unused) {
    const uint8_t* defaultName = GetDefaultName();
    std::memset(name, ' ', sizeof name);
    // The default name starts with its length byte. A length of 5 copies 5 characters and leaves
    // spaces after them; a length above kTrackNameLength is cut to fit.
    std::memcpy(name, defaultName + 1, defaultName[0] < kTrackNameLength ? defaultName[0] : kTrackNameLength);
    std::memcpy(gDummyTrack.name, name, sizeof name);
    unused = std::memcmp(t, &gDummyTrack, kTrackRecordSize) == 0;
  }
  InitDummyTrack();
  return unused;
}

bool IsCurrentTrackEmpty() {
  const Track* t = gCurrentTrack;
  // An event list may exist and still hold no events, so the handle alone does not decide.
  if (t->eventList != 0 && !IsTrackEventListEmpty()) return false;
  if (t->loopRecord || t->drumSet || t->audioData2 || t->eventSummary || t->generatorSettings) {
    return false;
  }
  // Audio data has no region or rack queries yet: it counts as content.
  return t->audioData == 0;
}

// Looks for gCurrentTrackNumber and returns the first match in record order. When there is none,
// *outIndex keeps its value, so test the result first. gWalkAbort is cleared in either case.
uint8_t FindTrackIndexOfNumber(int32_t* outIndex) {
  gWalkAbort = 0;
  const int32_t count = gCurrentSection ? gCurrentSection->trackCount : 0;
  uint8_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t == nullptr) break;
    if (t->number == gCurrentTrackNumber) {
      *outIndex = i;
      found = 1;
      break;
    }
  }
  gWalkAbort = 0;
  return found;
}

void ResizeOrAppendTrackOfNumber(int32_t size) {
  int32_t index = 0;
  if (FindTrackIndexOfNumber(&index)) {
    SetCurrentTrackIndex(index);
    ResizeCurrentTrack(size);
  } else {
    AppendTrack(size);
  }
}

void CountRecordArmedTracks() {
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  int32_t armed = 0;
  bool recordTrackArmed = false;
  for (int32_t i = 0; i < s->trackCount; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t == nullptr) break;
    if ((t->stateFlags & kTrackStateArmed) == 0) continue;
    ++armed;
    // The cast matches the width of the track number, so a recordTrack of -1 is compared as 255.
    if (t->number == uint8_t(s->recordTrack)) recordTrackArmed = true;
  }
  // Despite its name the field holds the number of armed tracks: three armed tracks store 3.
  s->hasRecordTrack = uint8_t(armed);
  if (!recordTrackArmed) s->recordTrack = -1;
}
