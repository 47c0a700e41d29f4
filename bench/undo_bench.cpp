// An undoable edit of a track of one million events: the snapshot (a copy
// of the track and its list), the edit itself (one event inserted in the
// middle) and, once the ring is full, the drop of the oldest record; and
// Undo followed by Redo of such a step (two exchanges).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "midi/wiring.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/markers_list.h"
#include "model/section_slots.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "platform/layer.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kEvents = 1000000;

// Slot 0: one section of one track whose event list holds a million
// controller events, one per tick, appended in order.
void PrepareSong() {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  WireMidi();
  static bool made = false;
  if (made) return;
  made = true;
  ResizeSectionArray(32);
  const Handle h = TbHandleNewZeroed(kSectionHeaderSize + kTrackRecordSize);
  gSectionHandles[0] = h;
  SelectSectionByIndex(0);
  RelockCurrentSection();
  gCurrentSection->trackCount = 1;
  SectionFirstTrack(gCurrentSection)->recordSize = kTrackRecordSize;
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n) gTrackNumberMap[n] = kTrackNumberUnused;
  gTrackNumberMap[0] = 0;
  SetCurrentTrackIndex(0);
  gCurrentTrackNumber = 0;
  CreateConductorList();
  gCurrentSection->markerList = NewMarkerList();

  std::vector<uint8_t> bytes(size_t(kEvents) * kShortEventSize + kEventEndRecordSize, 0);
  for (int32_t i = 0; i < kEvents; ++i) {
    const ShortEvent e = {i + 1, 0, 0xB0, 7, uint8_t(i & 0x7F)};
    std::memcpy(bytes.data() + size_t(i) * kShortEventSize, &e, sizeof e);
  }
  Handle list = 0;
  TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size()));
  gCurrentTrack->eventList = list;
  gCurrentTrack->eventBytes = int32_t(bytes.size());
  AllocUndoStore(10);
}

void InsertInTheMiddle() {
  SetUndoKindInsert();
  InsertShortEvent(kEvents / 2, 0xB0, 0, 10, 64);
}

void BM_UndoableEditOfMillionEventTrack(benchmark::State& state) {
  PrepareSong();
  for (auto _ : state) {
    if (!RunUndoableCurrentTrack(InsertInTheMiddle)) state.SkipWithError("snapshot refused");
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kEvents) * kShortEventSize);
}
BENCHMARK(BM_UndoableEditOfMillionEventTrack)->Unit(benchmark::kMillisecond);

void BM_UndoAndRedoOfMillionEventTrack(benchmark::State& state) {
  PrepareSong();
  if (!RunUndoableCurrentTrack(InsertInTheMiddle)) state.SkipWithError("snapshot refused");
  for (auto _ : state) {
    UndoLastStep();
    RedoNextStep();
  }
}
BENCHMARK(BM_UndoAndRedoOfMillionEventTrack)->Unit(benchmark::kMillisecond);

}  // namespace
