// The edit commands over random songs and random selections. The bytes
// make a three-track song (notes, controllers, pressure, pitch bend, with
// selection and work marks), then a sequence of steps: a track range and a
// time range (empty ranges too), the by-start option and the Alt key, and a
// command of the Edit menu or Options (Velocity, Limit, Thin Data, Channel,
// Duration) with settings from the bytes. After every step each track's
// list must walk cleanly and stay sorted; a step that changed the song must
// be one undo step that gives every list back byte for byte.
#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/clipboard_copy.h"
#include "commands/duration_change.h"
#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "commands/value_commands.h"
#include "core/ui_hooks.h"
#include "fuzz/event_list_checks.h"
#include "fuzz/fuzz_reader.h"
#include "fuzz/fuzz_target.h"
#include "model/clipboard.h"
#include "model/current_state.h"
#include "model/markers_list.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/win/manager/toolbox_windows.h"
#include "tests/support/song_support.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_records.h"

namespace {

constexpr int32_t kTracks = 3;
constexpr int32_t kMaxSteps = 24;
// Edit menu items that change or copy the song.
constexpr int16_t kEditItems[] = {4, 5, 6, 7, 8, 17, 19, 20, 22};

void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  TbLayerInit(0x47);
  ResizeSectionArray(32);
  AllocUndoStore(kDefaultUndoLevels);
  gUserInterface.GetFrontWindowKind = [] { return kKindTracks; };
}

// A three-track section in slot 0, current, with conductor and marker lists.
void MakeSong() {
  const Handle h = TbHandleNewZeroed(kSectionHeaderSize + kTracks * kTrackRecordSize);
  FuzzCheck(h != 0);
  gSectionHandles[0] = h;
  SelectSectionByIndex(0);
  RelockCurrentSection();
  gCurrentSection->trackCount = kTracks;
  gCurrentSection->sectionLength = 20000;
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n) gTrackNumberMap[n] = kTrackNumberUnused;
  Track* t = SectionFirstTrack(gCurrentSection);
  for (int32_t i = 0; i < kTracks; ++i, t = NextTrackRecord(t)) {
    t->recordSize = kTrackRecordSize;
    t->number = uint8_t(i);
    gTrackNumberMap[i] = uint8_t(i);
  }
  CreateConductorList();
  gCurrentSection->markerList = NewMarkerList();
  SetCurrentTrackIndex(0);
  gWalkAbort = 0;
}

// Sorted records from the reader: notes and short events.
void GiveEvents(FuzzReader& r, Track* track) {
  std::vector<uint8_t> bytes;
  int32_t time = 1;
  for (int32_t count = r.Byte() % 40; count > 0 && r.More(); --count) {
    time += r.Byte() * 8;
    const uint8_t choice = r.Byte();
    const uint8_t flags = uint8_t(r.Byte() & (kEventSelected | kEventWorkMarks));
    if (choice % 3 == 0) {
      const NoteEvent n{time, flags, uint8_t(kEventKindNote | (choice >> 4)), uint8_t(r.Byte() & 0x7F), r.Byte(),
                        uint8_t(r.Byte() & 0x7F), 0, 0, kEventLongMarker, uint16_t(1 + r.Word() % 3000)};
      const auto* b = reinterpret_cast<const uint8_t*>(&n);
      bytes.insert(bytes.end(), b, b + sizeof n);
    } else {
      static const uint8_t kinds[] = {kEventKindController, kEventKindPitchBend, kEventKindChannelPressure,
                                      kEventKindPolyPressure, kEventKindProgram};
      const ShortEvent s{time, flags, uint8_t(kinds[choice % 5] | (choice >> 4)), uint8_t(r.Byte() & 0x7F),
                         uint8_t(r.Byte() & 0x7F)};
      const auto* b = reinterpret_cast<const uint8_t*>(&s);
      bytes.insert(bytes.end(), b, b + sizeof s);
    }
  }
  bytes.resize(bytes.size() + kEventEndRecordSize, 0);
  Handle list = 0;
  FuzzCheck(TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size())) == noErr);
  track->eventList = list;
  track->eventBytes = int32_t(bytes.size());
}

std::vector<std::vector<uint8_t>> AllLists() {
  std::vector<std::vector<uint8_t>> all;
  for (int32_t i = 0; i < kTracks; ++i) {
    const Handle h = GetTrackByIndex(i)->eventList;
    const auto* p = h != 0 ? static_cast<const uint8_t*>(TbHandleDeref(h)) : nullptr;
    all.push_back(p != nullptr ? std::vector<uint8_t>(p, p + TbHandleSize(h)) : std::vector<uint8_t>{});
  }
  return all;
}

void RunOptions(FuzzReader& r) {
  switch (r.Byte() % 5) {
    case 0:
      gVelocitySettings = {uint8_t(r.Byte() & 0x77), r.Byte(), int8_t(r.Byte()), float(r.Word() % 400),
                           r.Byte(), r.Byte(), int8_t(r.Byte()), r.Byte()};
      RunVelocity();
      break;
    case 1:
      gLimitSettings = {LimitMode(r.Byte() % 4), r.Byte() & 0x7F, r.Byte() & 0x7F, r.Byte() & 0x7F};
      gDataFilterFlags = r.Byte() & kDataFilterOnlyController;
      RunLimit();
      break;
    case 2:
      gThinSettings = {uint8_t(r.Byte() & 0x3F), uint8_t(r.Byte() & 0x7F), r.Byte(), r.Byte() & 0x7F};
      gDataFilterFlags = r.Byte() & kDataFilterOnlyController;
      RunThinData();
      break;
    case 3:
      gEditChannel = r.Byte() & 0x0F;
      RunChannel();
      break;
    default:
      gDurationSettings = {uint16_t(r.Byte() % 5), r.Word() % 2000, r.Byte(),       r.Byte(), r.Byte(),
                           int16_t(r.Word()),     r.Byte(),        r.Byte() % 50, uint8_t(r.Byte() & 0x0B)};
      RunDuration();
      break;
  }
}

}  // namespace

KESTEL_FUZZ_TARGET(edit_commands_fuzz) {
  Start();
  FuzzReader r{data, size};
  MakeSong();
  for (int32_t i = 0; i < kTracks; ++i) GiveEvents(r, GetTrackByIndex(i));
  for (int32_t step = 0; step < kMaxSteps && r.More(); ++step) {
    gTrackSelection = TrackSelection{};
    const int32_t first = r.Byte() % kTracks;
    SelectTrackRange(first, first + r.Byte() % (kTracks - first));
    const int32_t start = 1 + r.Word() % 12000;
    SetRangeTicks(start, start + r.Word() % 6000);
    gEditOptions = (r.Byte() & 1) ? kEditOptionByStart : 0;
    gKeyModifiers = (r.Byte() & 1) ? kModifierOption : 0;
    const auto before = AllLists();
    const UndoRecord* undoBefore = GetCurrentUndoRecord();
    const bool canUndoBefore = CanUndo();
    if (r.Byte() & 1) {
      DoEditMenuCommand(kEditItems[r.Byte() % (sizeof kEditItems / sizeof kEditItems[0])]);
    } else {
      RunOptions(r);
    }
    gKeyModifiers = 0;
    // A Clear of whole tracks may have taken the tracks it left empty away.
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) CheckTrackSorted(GetTrackByIndex(i));
    const bool stepTaken = CanUndo() && (!canUndoBefore || GetCurrentUndoRecord() != undoBefore);
    if (stepTaken) {
      UndoLastStep();
      FuzzCheck(gCurrentSection->trackCount == kTracks);
      FuzzCheck(AllLists() == before);
    } else {
      FuzzCheck(gCurrentSection->trackCount == kTracks);
      FuzzCheck(AllLists() == before);
    }
  }
  DropUndoRecords(1, false);
  ClearClipboardSection(0);
  gClipboardValid = 0;
  DisposeEverySection();
  return 0;
}
