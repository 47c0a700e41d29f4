// The render replays the log pass by pass: each switch's part plays from
// its time to the next switch's, and a pass the log skipped is filled with
// the part playing when it began, so the rendered track is as long as the
// passes the performance took.
#include "generators/generator_performance.h"

#include <algorithm>
#include <cstring>

#include "core/note_names.h"
#include "generators/generator_engine.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "model/current_state.h"
#include "model/event_list_merge.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

namespace {

// The render takes the recording's shifts back in steps of this size, so the transposition counter
// returns to 0 only when the shifts add up to whole octaves: 24 goes to 12, then to 0.
constexpr int32_t kOctave = 12;

bool gRecordingSwitches = false;
std::vector<PartSwitch> gSwitches;
// Owned here until the render hands it to the track, and zeroed at that point so that
// ForgetRecording does not free a list in use.
Handle gStartCopy = 0;
int32_t gFirstPass = 0;

// Walks the packed events by their own lengths and shifts the notes timed in [from, to). A zero
// time, a length of 0 or less, or an event reaching past the handle ends the walk, so a bad length
// can neither stall it nor carry it outside the list.
void MoveNotes(Handle list, int32_t from, int32_t to, int32_t delta) {
  if (list == 0) return;
  auto* at = static_cast<uint8_t*>(TbHandleDeref(list));
  uint8_t* const end = at + TbHandleSize(list);
  while (at + sizeof(TrackEvent) <= end) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    const int32_t length = GetEventLength(e);
    if (e->time == 0 || length <= 0 || at + length > end) break;
    if ((e->status & 0xF0) == kEventKindNote && e->time >= from && e->time < to) {
      auto* note = reinterpret_cast<NoteEvent*>(at);
      note->pitch = uint8_t(FoldNoteIntoMidiRange(note->pitch + delta));
    }
    at += length;
  }
}

// Only repoints the track: the list it held before is not freed, so the caller must still hold
// that one or have given it away.
void UseList(Handle list) {
  gCurrentTrack->eventList = list;
  gCurrentTrack->eventBytes = list != 0 ? TbHandleSize(list) : 0;
}

void ForgetRecording() {
  gRecordingSwitches = false;
  gSwitches.clear();
  if (gStartCopy != 0) TbHandleDispose(gStartCopy);
  gStartCopy = 0;
}

Handle ListOfSwitch(const GeneratorState* state, int32_t part) {
  if (part == kSwitchToSource) return state->source;
  return part >= 0 && part < kGeneratorParts ? state->parts[part] : 0;
}

}  // namespace

void TransposeParts(GeneratorState* state, int32_t delta) {
  if (state == nullptr || state->source == 0) return;
  const int32_t from = state->selectionStart, to = state->selectionEnd;
  for (int32_t p = 0; p < kGeneratorParts; ++p) MoveNotes(state->parts[p], from, to, delta);
  MoveNotes(state->source, from, to, delta);
  state->transposition = int8_t(state->transposition + delta);
}

bool IsRecordingPartSwitches() { return gRecordingSwitches; }

const std::vector<PartSwitch>& LoggedPartSwitches() { return gSwitches; }

OSErr StartPartRecording(GeneratorState* state) {
  if (state == nullptr || state->source == 0) return kErrParam;
  ForgetRecording();
  state->transposition = 0;
  // TransposeParts shifts the source's notes along with the parts; this copy stays at the pitches
  // the recording began with.
  if (TbHandleFromBytes(TbHandleDeref(state->source), &gStartCopy, TbHandleSize(state->source)) != noErr) {
    gStartCopy = 0;
    return kErrMemFull;
  }
  UseList(state->source);
  state->currentPart = -1;
  RunUndoableCurrentTrack(SetUndoKindRecord);
  // The undo step may have given the track another list.
  state->source = gCurrentTrack->eventList;
  state->recordStart = gSelectionStartTick;
  state->recordEnd = gSelectionEndTick;
  if (!gPlaying) gCyclePassCount.store(0);
  // One less than the running pass, so the render sees the first run as a later pass and accounts
  // for the time before its first switch. With the transport stopped the count restarts at 0 and
  // this is -1.
  gFirstPass = gCyclePassCount.load() - 1;
  gRecordingSwitches = true;
  return noErr;
}

void LogPartSwitch(int32_t part, int32_t transposition, int32_t time) {
  if (!gRecordingSwitches) return;
  // Incoming numbers differ from the logged ones: kSwitchToSource itself would be logged as none
  // here, so the source is asked for with a negative part.
  if (part >= kGeneratorParts) {
    part = kSwitchToNothing;
  } else if (part < 0) {
    part = kSwitchToSource;
  }
  if (time == 0 && gPlaying) time = gTickCount.load();
  gSwitches.push_back({part, time, gCyclePassCount.load(), transposition});
}

OSErr StopRecordingRender(GeneratorState* state) {
  if (state == nullptr || state->source == 0 || gSwitches.empty() || gStartCopy == 0) {
    ForgetRecording();
    return noErr;
  }
  const int32_t start = state->recordStart, end = state->recordEnd;
  // The closing entry cuts the last part at the play position. Its own silent stretch still runs
  // to the range's end, so the final pass keeps its full length.
  if (gPlaying) gSwitches.push_back({kSwitchToNothing, gTickCount.load(), gCyclePassCount.load(), 0});
  gRecordingSwitches = false;
  UseList(gStartCopy);
  gStartCopy = 0;
  OSErr status = MergeEventsInRange(start, end, 0, true);
  while (state->transposition > 0) TransposeParts(state, -kOctave);
  while (state->transposition < 0) TransposeParts(state, kOctave);
  // `out` is the tick the next stretch is written at, `pass` the last pass dealt with and `last`
  // the part still playing; all three carry over from run to run.
  int32_t out = start, pass = gFirstPass, last = kSwitchToNothing;
  for (size_t i = 0; i < gSwitches.size() && status == noErr;) {
    size_t runEnd = i;
    while (runEnd < gSwitches.size() && gSwitches[runEnd].pass == gSwitches[i].pass) ++runEnd;
    const int32_t runPass = gSwitches[i].pass;
    // A run whose pass lies below the one reached, as after the count restarted, is taken as the
    // current pass: nothing is filled in before it.
    pass = std::min(pass, runPass);
    if (pass != runPass) {
      // The passes the log skipped play the part that was playing.
      for (++pass; pass < runPass && status == noErr; ++pass, out += end - start)
        status = CopyWholeNotesWithin(ListOfSwitch(state, last), start, end, out);
      pass = runPass;
      // Up to the first switch of a pass, the part held over from the pass before goes on playing.
      const int32_t first = gSwitches[i].time;
      if (first > start && status == noErr) {
        status = CopyWholeNotesWithin(ListOfSwitch(state, last), start, first, out);
        out += first - start;
      }
    }
    for (size_t k = i; k < runEnd && status == noErr; ++k) {
      const PartSwitch& entry = gSwitches[k];
      // Shifts are replayed at their place in the log: stretches already copied keep their pitch,
      // later ones take the new one.
      if (entry.transposition != 0) TransposeParts(state, entry.transposition);
      const int32_t from = std::clamp(entry.time, start, end);
      int32_t to = end;
      // With a range of 1000 to 5000 and switches at 2000 and 3500, the lead-in adds 1000 ticks,
      // the first part 1500 and the second 1500, which together make the 4000 of one pass.
      if (k + 1 < runEnd && gSwitches[k + 1].time > from) to = std::min(gSwitches[k + 1].time, end);
      status = CopyWholeNotesWithin(ListOfSwitch(state, entry.part), from, to, out);
      out += to - from;
      last = entry.part;
    }
    i = runEnd;
  }
  // The merges may have moved the list: the track's own is the rendered one.
  const Handle rendered = gCurrentTrack->eventList;
  // The old source can go only now, since the stretches switched to the source were copied from
  // it.
  if (state->source != 0 && state->source != rendered) TbHandleDispose(state->source);
  state->source = rendered;
  state->currentPart = -1;
  // The track reaches as far as the rendered passes do.
  if (GetTrackEndTick() < out) SetTrackEndRoundedToBar(out, false);
  state->trackEnd = GetTrackEndTick();
  gWindows.BuildTrackEventSummary();
  ForgetRecording();
  return status;
}
