// Each insertion runs as one undoable operation on the current track: the
// operation reads what to insert from one record filled just before.
#include "editors/event_inserts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/sysex_text.h"
#include "core/engine_lock.h"
#include "editors/event_list_rows.h"
#include "editors/note_insertion.h"
#include "editors/track_list_edits.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/program_name_lists.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"

// Validates a requested event, packs it into gPending and has the undo wrapper run InsertPending,
// which takes no arguments and so finds its work there. InsertEventOfType, InsertBankSelect and
// InsertBankNumber check and fill the record; InsertDefaultEvent only chooses starting data and
// goes through InsertEventOfType. The result comes back the same way, in gPending.status, which
// RunPendingInsert returns. The record is shared and outlives a run, so it must be filled
// completely before the next one.
uint8_t gLastInsertedController = kFirstInsertedController;

namespace {

// High data byte of a new pitch bend; with a low byte of 0 it gives 64 * 128 = 8192, the middle of
// the 14-bit range, so the new event bends nothing.
constexpr uint8_t kBendCentreHigh = 64;
constexpr int16_t kDefaultSwing = 0;
// InsertEventOfType's length check and InsertNoteEvent must get the same swing and length, or a
// note could pass the check and then find no length.
constexpr int32_t kGridLength = -1;

struct PendingInsert {
  int32_t tick;
  int16_t kind;
  uint8_t data1;
  uint8_t data2;
  bool select;
  OSErr status;
  std::vector<ShortEvent> bankSelect;  // the controller events before a bank's program change
};
PendingInsert gPending{};

// Notes and SysEx messages take their own branches in InsertPending and need no status here. A
// bank select's final event is a program change, so the two kinds share one.
uint8_t KindStatus(int16_t kind) {
  switch (kind) {
    case kInsertPolyPressure: return kEventKindPolyPressure;
    case kInsertController: return kEventKindController;
    case kInsertProgram:
    case kInsertBankSelect: return kEventKindProgram;
    case kInsertChannelPressure: return kEventKindChannelPressure;
    case kInsertPitchBend: return kEventKindPitchBend;
    default: return 0;
  }
}

void InsertPending() {
  SetUndoKindInsert();
  PendingInsert& p = gPending;
  int32_t offset = -1;
  if (p.kind == kInsertNote) {
    p.status = InsertNoteEvent(p.tick, p.data1, p.data2, kDefaultSwing, kGridLength);
    offset = gInsertedEventOffset;
  } else if (p.kind == kInsertSysEx) {
    offset = EditCurrentTrackList([&] {
      // A track may have no event list yet (handle 0); it is created here before the placeholder
      // goes in.
      if (gCurrentTrack->eventList == 0 && CreateTrackEventList() != noErr) return -1;
      return InsertSysExPlaceholder(p.tick);
    });
    p.status = offset >= 0 ? noErr : kErrMemFull;
  } else {
    const uint8_t channel = uint8_t(gCurrentTrack->channel & kStatusChannelMask);
    p.status = EditCurrentTrackList([&] {
      // Only the two data bytes of these events are used: tick and channel come from the pending
      // insertion. They go in before the main event, and the first failure ends the sequence.
      for (const ShortEvent& e : p.bankSelect)
        if (const OSErr status = InsertShortEvent(p.tick, kEventKindController, channel, e.data1, e.data2); status != noErr)
          return status;
      return InsertShortEvent(p.tick, KindStatus(p.kind), channel, p.data1, p.data2);
    });
    offset = gInsertedEventOffset;
    if (p.status == noErr) {
      const EngineEditScope edit;
      ExtendTrackEnd(p.tick);
    }
  }
  // A failed insertion leaves the document's dirty mark and the editors' slots alone.
  if (p.status != noErr) return;
  // The block is fetched again after the insertion, which may have moved it; the event is then
  // found by its offset, checked against the new bounds.
  const EventBlock block = CurrentTrackEventBlock();
  if (p.select && block.start != nullptr && offset >= 0 && offset < block.end - block.start) {
    reinterpret_cast<TrackEvent*>(block.start + offset)->flags |= kEventSelected;
    gInsertedEventOffset = offset;
  }
  gDocumentDirty = 1;
  gEditors.MarkEditorSlotsDirty();
}

OSErr RunPendingInsert() {
  // Two failures are told apart: 0 means the undoable run itself did not happen, while an error
  // inside the run arrives through gPending.status.
  if (RunUndoableCurrentTrack(InsertPending) == 0) return kErrMemFull;
  gEditors.InvalidateGraphicEditor();
  return gPending.status;
}

}  // namespace

OSErr InsertEventOfType(int32_t tick, int16_t kind, int32_t data1, int32_t data2, bool selectIt) {
  if (data1 < 0 || data1 > kMidiDataMask || kind < kInsertNote || kind > kInsertSysEx) return kErrParam;
  if (gCurrentSection == nullptr || !HasCurrentTrack()) return kErrParam;
  // Time 0 marks a list's end record, so the earliest tick an event can have is 1.
  tick = std::max(tick, 1);
  // A note the grid and legato leave no length would open an undo step
  // that changes nothing.
  if (kind == kInsertNote && NoteLengthToInsert(tick, kDefaultSwing, kGridLength) == 0) return kErrParam;
  // Assigning the whole record also empties bankSelect, so controllers from an earlier bank select
  // are not inserted again.
  gPending = {tick, kind, uint8_t(data1), uint8_t(std::clamp(data2, 0, int32_t(kNoSecondByte))), selectIt, noErr, {}};
  if (kind == kInsertController) gLastInsertedController = uint8_t(data1);
  return RunPendingInsert();
}

OSErr InsertBankSelect(int32_t tick, int32_t entry, int32_t program) {
  if (program < 0 || program > kMidiDataMask || entry < 0 || entry >= ProgramEntryCount(gProgramNameList))
    return kErrParam;
  if (gCurrentSection == nullptr || !HasCurrentTrack()) return kErrParam;
  gPending = {std::max(tick, 1), kInsertBankSelect, uint8_t(program), kNoSecondByte, true, noErr, {}};
  // The list's bank select is copied out first: inserting may move blocks.
  if (const Handle events = ProgramEntries(gProgramNameList)[entry].bankSelect; events != 0) {
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(events));
    for (int32_t at = 0; at + kShortEventSize <= TbHandleSize(events); at += kShortEventSize) {
      ShortEvent e;
      std::memcpy(&e, bytes + at, sizeof e);
      // The copy ends at the end record or at the first event that is not a controller.
      if (e.time == 0 || (e.status & 0xF0) != kEventKindController) break;
      gPending.bankSelect.push_back(e);
    }
  }
  return RunPendingInsert();
}

OSErr InsertBankNumber(int32_t tick, int32_t bank) {
  constexpr int32_t kHighestBank = 16383, kLowBits = 7;
  constexpr uint8_t kBankHigh = 0, kBankLow = 32;
  if (bank < 0 || bank > kHighestBank) return kErrParam;
  if (gCurrentSection == nullptr || !HasCurrentTrack()) return kErrParam;
  // The low half is the event itself, the high half goes before it.
  gPending = {std::max(tick, 1), kInsertController, kBankLow, uint8_t(bank & kMidiDataMask), false, noErr, {}};
  ShortEvent high{};
  high.status = kEventKindController;
  high.data1 = kBankHigh;
  // Bank 300 splits into 300 >> 7 = 2 here and 300 & 127 = 44 in the low half, as 2 * 128 + 44 =
  // 300.
  high.data2 = uint8_t(bank >> kLowBits);
  gPending.bankSelect.push_back(high);
  return RunPendingInsert();
}

OSErr InsertDefaultEvent(int32_t tick, int16_t kind) {
  constexpr uint8_t kMiddleC = 60;
  switch (kind) {
    case kInsertNote: return InsertEventOfType(tick, kind, kMiddleC, kInsertedNoteVelocity, true);
    case kInsertPolyPressure: return InsertEventOfType(tick, kind, kMiddleC, 0, true);
    case kInsertController: {
      const uint8_t controller = gLastInsertedController <= kMidiDataMask ? gLastInsertedController
                                                                          : kFirstInsertedController;
      return InsertEventOfType(tick, kind, controller, 0, true);
    }
    case kInsertProgram:
      return InsertEventOfType(tick, kind, gCurrentTrack->program <= kMidiDataMask ? gCurrentTrack->program : 0,
                               kNoSecondByte, true);
    case kInsertChannelPressure: return InsertEventOfType(tick, kind, 0, kNoSecondByte, true);
    case kInsertPitchBend: return InsertEventOfType(tick, kind, 0, kBendCentreHigh, true);
    case kInsertSysEx: return InsertEventOfType(tick, kind, 0, 0, true);
    default: return kErrParam;
  }
}
