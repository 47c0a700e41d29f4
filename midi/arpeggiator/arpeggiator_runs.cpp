// The step runs' note lists and the pitches the clock takes from them.
#include "midi/arpeggiator/arpeggiator_runs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/engine_lock.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "model/midi_bytes.h"

namespace {

// The table owns the lists, and an empty entry means the step has no run. StepNoteListOf hands out
// a bare pointer that stays good only until ReplaceList swaps the entry.
std::unique_ptr<StepNoteList> gStepNoteLists[kArpeggiatorCount][kArpPageCount][kArpStepCount];
uint8_t gPageScales[kArpeggiatorCount][kArpPageCount][kRunScaleBytes];

bool InTable(int32_t slot, int32_t page, int32_t step) {
  return slot >= 0 && slot < kArpeggiatorCount && page >= 0 && page < kArpPageCount && step >= 0 &&
         step < kArpStepCount;
}

void LoadRunScale(uint8_t scale, uint8_t* intervals) {
  // A zeroed degree count makes DegreeToSemitones return the degree unchanged, which is the
  // twelve-semitone scale.
  if (scale == 0 || scale == kChromaticScaleNumber || gArpeggiatorScales.LoadScaleIntervals == nullptr) {
    std::memset(intervals, 0, kRunScaleBytes);
  } else {
    gArpeggiatorScales.LoadScaleIntervals(scale, intervals);
  }
}

// Puts the list in place under the engine lock; the one it replaces is
// freed after the lock is let go.
void ReplaceList(int32_t slot, int32_t page, int32_t step, std::unique_ptr<StepNoteList> list) {
  std::unique_ptr<StepNoteList> old;
  {
    EngineEditScope edit;
    old = std::move(gStepNoteLists[slot][page][step]);
    gStepNoteLists[slot][page][step] = std::move(list);
  }
}

}  // namespace

ArpeggiatorScaleHooks gArpeggiatorScales{};

// Splits the degree into octaves and a remainder, then adds the sizes of the degrees below it.
// With the major scale {7, 2, 2, 1, 2, 2, 2, 1}, degree 9 is 12 + 2 + 2 = 16, and degree -1
// becomes octave -1 with remainder 6, so -12 + 11 = -1.
int32_t DegreeToSemitones(int32_t degree, const uint8_t* scale) {
  const int32_t n = scale[0];
  if (n == 0) return degree;
  int32_t octaves = degree / n;
  int32_t rest = degree % n;
  if (rest < 0) {
    rest += n;
    --octaves;
  }
  int32_t semitones = octaves * kSemitonesPerOctave;
  for (int32_t i = 0; i < rest && i + 1 < kRunScaleBytes; ++i) semitones += scale[1 + i];
  return semitones;
}

int32_t StepPitchFromList(StepNoteList* list) {
  if (list->tones.empty()) return 0;
  // The wrap comes at the read, not at the increment: after the last of three tones the position
  // rests at 3, and the next call plays tone 0.
  if (list->position >= int32_t(list->tones.size())) list->position = 0;
  const int32_t degree = list->tones[size_t(list->position++)];
  return DegreeToSemitones(degree, list->firstScale);
}

void ResetStepCycles(int32_t slot, int32_t page) {
  if (!InTable(slot, page, 0)) return;
  for (auto& list : gStepNoteLists[slot][page])
    if (list != nullptr) list->position = 0;
}

void LoadPageScale(int32_t slot, int32_t page) {
  if (!InTable(slot, page, 0)) return;
  const Arpeggiator* record = gArpeggiatorSlots[slot].load(std::memory_order_acquire);
  if (record == nullptr) return;
  // Filled before the lock is taken here, so that hold covers only the copy.
  uint8_t scale[kRunScaleBytes];
  LoadRunScale(ArpPage(record, page)[kPageScaleAt], scale);
  EngineEditScope edit;
  std::memcpy(gPageScales[slot][page], scale, kRunScaleBytes);
}

const uint8_t* PageScaleOf(int32_t slot, int32_t page) {
  return InTable(slot, page, 0) ? gPageScales[slot][page] : nullptr;
}

StepNoteList* StepNoteListOf(int32_t slot, int32_t page, int32_t step) {
  return InTable(slot, page, step) ? gStepNoteLists[slot][page][step].get() : nullptr;
}

void BuildStepNoteList(int32_t slot, int32_t page, int32_t step) {
  if (!InTable(slot, page, step)) return;
  Arpeggiator* record = gArpeggiatorSlots[slot].load(std::memory_order_acquire);
  if (record == nullptr) return;
  // Comes before the run is looked at, so the page's scale is refreshed even for a step that ends
  // up without a list.
  LoadPageScale(slot, page);
  uint8_t* stepBytes = ArpStep(ArpPage(record, page), step);
  if (gStepNoteLists[slot][page][step] != nullptr) {
    // The pitch the old run was built from comes back first.
    {
      EngineEditScope edit;
      SetStepWord(stepBytes, kStepPitchAt, int8_t(stepBytes[kStepPitchCopyAt]));
    }
    ReplaceList(slot, page, step, nullptr);
  }
  const int32_t firstCount = stepBytes[kStepFirstRunTonesAt];
  const int32_t secondCount = stepBytes[kStepSecondRunTonesAt];
  if (firstCount + secondCount < 2) return;
  std::unique_ptr<StepNoteList> list(new (std::nothrow) StepNoteList());
  if (list == nullptr) return;
  const uint8_t flags = stepBytes[kStepFlagsAt];
  LoadRunScale(stepBytes[kStepFirstRunScaleAt], list->firstScale);
  LoadRunScale(stepBytes[kStepSecondRunScaleAt], list->secondScale);
  const int8_t pitch = int8_t(StepWord(stepBytes, kStepPitchAt));
  // The starting pitch is pushed even when the first run counts 0 tones, hence the max. Pitch 0
  // with three tones up and two down gives 0, 1, 2, 1, 0: the second run continues from the last
  // degree without repeating it.
  list->tones.reserve(size_t(std::max(firstCount, 1) + secondCount));
  list->tones.push_back(pitch);
  int32_t degree = pitch;
  for (int32_t i = 1; i < firstCount; ++i) {
    degree += (flags & kStepFirstRunDown) != 0 ? -1 : 1;
    list->tones.push_back(int8_t(degree));
  }
  for (int32_t i = 0; i < secondCount; ++i) {
    degree += (flags & kStepSecondRunDown) != 0 ? -1 : 1;
    list->tones.push_back(int8_t(degree));
  }
  {
    EngineEditScope edit;
    // Written before the list goes in, because a list in the table is what makes the next rebuild
    // restore this pitch. The byte is sign-extended then: -5 is kept as 251 and comes back as -5.
    stepBytes[kStepPitchCopyAt] = uint8_t(pitch);
  }
  ReplaceList(slot, page, step, std::move(list));
}

void FreeStepNoteLists(int32_t slot, int32_t page) {
  if (slot < 0 || slot >= kArpeggiatorCount) return;
  for (int32_t p = 0; p < kArpPageCount; ++p) {
    // A negative page matches every page. Each list is replaced under its own hold of the lock.
    if (page >= 0 && p != page) continue;
    for (int32_t s = 0; s < kArpStepCount; ++s)
      if (gStepNoteLists[slot][p][s] != nullptr) ReplaceList(slot, p, s, nullptr);
  }
}
