// The track selection and its copy in the section. Every change that ends
// in StoreSelectionInSection leaves the section's copy, its locator-mode bit
// and its stored range agreeing with the program's state.
#include "model/selection.h"

#include <algorithm>
#include <cstring>

#include "core/engine_lock.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/iterators.h"
#include "model/selection_range.h"
#include "model/track_outputs_audio.h"

// Keeps the set of selected track numbers as bits plus a lowest and highest number, starting with
// track 0 alone. Most changes edit the bits, bring the bounds into line and then copy the result
// into the current section with StoreSelectionInSection. The bounds matter because IsTrackSelected
// checks them as well as the bit.
TrackSelection gTrackSelection = {0, 0, {1}};

namespace {
constexpr int32_t kSelectableTracks = kMaxTrackNumber + 1;

void SetBit(TrackSelection* s, int32_t n) {
  // Track 10 is bit 2 of byte 1, mask 0x04. Numbers outside the selectable range are ignored, so
  // callers need not check them.
  if (n >= 0 && n < kSelectableTracks) s->bits[n / 8] |= uint8_t(1u << (n % 8));
}

void FlipBit(TrackSelection* s, int32_t n) {
  if (n >= 0 && n < kSelectableTracks) s->bits[n / 8] ^= uint8_t(1u << (n % 8));
}

void ClearBits(TrackSelection* s) { std::memset(s->bits, 0, sizeof s->bits); }

int32_t MarkTrackNumber(void* data, Track* track) {
  SetBit(static_cast<TrackSelection*>(data), track->number);
  return 0;
}

int32_t FlipTrackNumber(void* data, Track* track) {
  FlipBit(static_cast<TrackSelection*>(data), track->number);
  return 0;
}

// Filled while StoreSelectionInSection walks the tracks; found decides whether the section's range
// is stored in samples or in ticks.
struct AudioSelection {
  bool found;
  float rate;  // of the first selected audio track with data
};

// Selected audio tracks put the section's stored range in sample positions.
int32_t NoteSelectedAudioTrack(void* data, Track* track) {
  auto* a = static_cast<AudioSelection*>(data);
  if (track->kind != kTrackKindAudio || !gAudioFilesHooks.IsCurrentTrackAudio()) return 0;
  a->found = true;
  a->rate = GetAudioDataSampleRate(TrackAudioHandle(track));
  return 1;
}
}  // namespace

bool IsSelectionBitSet(const TrackSelection* selection, int32_t n) {
  // The limit here is the 112 bits the set can hold, not the highest track number.
  if (n < 0 || n >= kSelectionBitBytes * 8) return false;
  return (selection->bits[n / 8] >> (n % 8)) & 1;
}

bool IsTrackSelected(const Track* track) {
  const int32_t n = track->number;
  // A bit outside first..last counts as not selected, so bounds left out of date hide tracks.
  return n >= gTrackSelection.first && n <= gTrackSelection.last && IsSelectionBitSet(&gTrackSelection, n);
}

// Changes neither the bounds nor the section's copy; finish a series of calls with
// RecomputeSelectionBounds.
void SetTrackSelectedBit(int32_t n) { SetBit(&gTrackSelection, n); }

void SelectAllTracks() {
  gTrackSelection.first = 0;
  gTrackSelection.last = kMaxTrackNumber;
  // This also sets the bits above the highest track number; the bound in last keeps
  // IsTrackSelected from reaching them.
  std::memset(gTrackSelection.bits, 0xFF, sizeof gTrackSelection.bits);
  StoreSelectionInSection();
}

// Both ends are clipped, so -3..40 selects 0..31. When last is below first no bit is set, and the
// selection is empty.
void SelectTrackRange(int32_t first, int32_t last) {
  ClearBits(&gTrackSelection);
  if (first < 0) first = 0;
  if (last > kMaxTrackNumber) last = kMaxTrackNumber;
  gTrackSelection.first = uint8_t(first);
  gTrackSelection.last = uint8_t(last < 0 ? 0 : last);
  for (int32_t n = first; n <= last; ++n) SetBit(&gTrackSelection, n);
  StoreSelectionInSection();
}

// The bounds are recomputed rather than taken from the arguments, because the end numbers may have
// no track. For 9 and 4 with tracks 5 and 7 present, they become 5 and 7.
void SelectTracksByTest(int32_t first, int32_t last) {
  ClearBits(&gTrackSelection);
  const int32_t low = std::max<int32_t>(std::min(first, last), 0);
  const int32_t high = std::min<int32_t>(std::max(first, last), kMaxTrackNumber);
  for (int32_t n = low; n <= high; ++n)
    if (gTrackNumberMap[n] != kTrackNumberUnused) SetBit(&gTrackSelection, n);
  RecomputeSelectionBounds(&gTrackSelection, true);
}

int32_t RecomputeSelectionBounds(TrackSelection* selection, bool store) {
  // -1 marks that no bit has been found yet, since 0 is a valid track number. Bits 3 and 9 give
  // first 3 and last 9.
  int32_t first = -1, last = 0;
  for (int32_t n = 0; n < kSelectableTracks; ++n) {
    if (!IsSelectionBitSet(selection, n)) continue;
    if (first < 0) first = n;
    last = n;
  }
  if (first < 0) first = 0;
  selection->first = uint8_t(first);
  selection->last = uint8_t(last);
  // Storing copies gTrackSelection, whichever selection was passed in.
  if (store) StoreSelectionInSection();
  return first;
}

void ToggleTrackSelected(TrackSelection* selection, int32_t n) {
  FlipBit(selection, n);
  RecomputeSelectionBounds(selection, true);
}

// Leaves the last number it visited as the one selected through SelectTrackNumber; the caller's
// current track is not restored.
void SelectTracksByNumber(int32_t firstNumber, int32_t lastNumber, int32_t groupMode) {
  ClearBits(&gTrackSelection);
  for (int32_t n = firstNumber < 0 ? 0 : firstNumber; n <= lastNumber && n < kSelectableTracks; ++n) {
    SelectTrackNumber(n);
    SetBit(&gTrackSelection, n);
    // The group is added only if the current track really has number n, so a number without a
    // track does not bring in another track's group.
    if (groupMode != 0 && HasCurrentTrack() && gCurrentTrack->number == n) {
      ForEachTrackInGroup(MarkTrackNumber, &gTrackSelection, groupMode);
    }
  }
  RecomputeSelectionBounds(&gTrackSelection, true);
}

// More than a query: when the answer is not an immediate yes, the group's bits in gTrackSelection
// stay flipped afterwards.
bool IsCurrentTrackInSelection() {
  if (IsSelectionBitSet(&gTrackSelection, gCurrentTrackNumber)) return true;
  // Flipping takes out members that were selected as well as adding those that were not.
  ForEachTrackInGroup(FlipTrackNumber, &gTrackSelection, 1);
  // Passing false leaves the section's stored copy as it was.
  RecomputeSelectionBounds(&gTrackSelection, false);
  return IsSelectionBitSet(&gTrackSelection, gCurrentTrackNumber);
}

void ApplySelectionPattern(const TrackSelection* pattern) {
  // The pattern moves so that its first track lands on the selection's first. Pattern tracks 2 and
  // 5 on a base of 10 select 10 and 13.
  const int32_t base = gTrackSelection.first;
  // The pattern must not be gTrackSelection itself, as its bits would be gone before they are
  // read.
  ClearBits(&gTrackSelection);
  for (int32_t i = 0; i <= pattern->last - pattern->first; ++i) {
    const int32_t n = base + i;
    if (n >= kSelectableTracks) break;
    if (!IsSelectionBitSet(pattern, pattern->first + i)) continue;
    SetBit(&gTrackSelection, n);
    gTrackSelection.last = uint8_t(n);
  }
  StoreSelectionInSection();
}

void StoreSelectionInSection() {
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  std::memcpy(section->trackSelection, &gTrackSelection, sizeof gTrackSelection);
  AudioSelection audio = {false, 0.0f};
  // The walk is finished before the engine lock is taken, which keeps the locked part short.
  ForEachTrackRecord(NoteSelectedAudioTrack, &audio, true);
  // The clock reads the section's play flags while the song plays, the
  // audio thread too, without the lock.
  const EngineEditScope edit;
  if (!audio.found) {
    // An atomic change of one bit, because the audio thread reads this byte without the lock and
    // the other play flags in it must survive.
    __atomic_fetch_and(&section->playFlags, uint8_t(~kSectionLocatorMode), __ATOMIC_RELAXED);
    section->selectionStart = gSelectionStartTick;
    section->selectionEnd = gSelectionEndTick;
    section->selectionSampleRate = 0.0f;
    return;
  }
  __atomic_fetch_or(&section->playFlags, kSectionLocatorMode, __ATOMIC_RELAXED);
  // The range's own rate comes first, since its sample positions were worked out with it; the
  // track's rate is used only when the range has none.
  const float rate = gSelectionSampleRate > 0.0f ? gSelectionSampleRate : audio.rate;
  section->selectionStart = static_cast<int32_t>(gSelectionStartSample);
  section->selectionEnd = static_cast<int32_t>(gSelectionEndSample);
  section->selectionSampleRate = rate;
}
