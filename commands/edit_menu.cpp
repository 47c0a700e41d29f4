// The Edit menu's commands, routed by what the front window edits (the edit
// focus, chosen anew for every command): Cut, Copy, Duplicate, Paste,
// Clear, Delete Track, Merge Data, Delete Time, Insert Time and Select All. Each command
// that changes the song is one undo step.
#include <algorithm>
#include <cstring>
#include <vector>

#include "audiofiles/region_editing.h"
#include "commands/clipboard_automation.h"
#include "commands/clipboard_copy.h"
#include "commands/clipboard_editor_hooks.h"
#include "commands/clipboard_lists.h"
#include "commands/clipboard_mixer.h"
#include "commands/edit_menu.h"
#include "commands/edit_commands.h"
#include "commands/edit_focus_hooks.h"
#include "commands/edit_targets.h"
#include "commands/event_walk.h"
#include "commands/lane_paste.h"
#include "commands/paste_new_section.h"
#include "commands/paste_options.h"
#include "commands/track_time.h"
#include "commands/track_walks.h"
#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/playback/edit_while_playing.h"
#include "model/audio_records.h"
#include "model/clipboard.h"
#include "model/conductor_edits.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_merge.h"
#include "model/event_list_selection.h"
#include "model/generators_hooks.h"
#include "model/iterators.h"
#include "model/markers.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/toolkit/key_map.h"

namespace {

// Edit menu item n is command 1100 + n - 1.
constexpr int16_t kFirstEditCommand = 1100;
enum EditCommandId : int16_t {
  kEditCut = 1103,
  kEditCopy = 1104,
  kEditDuplicate = 1105,
  kEditPaste = 1106,
  kEditClear = 1107,
  kEditDeleteTrack = 1108,
  kEditMergeData = 1116,
  kEditMergeTracksToNew = 1117,
  kEditDeleteTime = 1118,
  kEditInsertTime = 1119,
  kEditSelectAll = 1121,
};
// The jukebox's own commands for Clear and Select All.
constexpr int16_t kJukeboxClear = 1000;
constexpr int16_t kJukeboxSelectAll = 1003;
// The velocity a cleared velocity lane leaves on its notes.
constexpr uint8_t kClearedVelocity = 64;

bool OptionHeld() { return (gKeyModifiers & kModifierOption) != 0; }

// ---- Clear -------------------------------------------------------------------

// The per-command state the undo operations read (they take no arguments).
struct EditRun {
  int32_t undoKind = kUndoKindClear;
  int32_t shift = 0;
  bool merge = false;
  bool ok = true;
  bool allTracks = false;  // every track, with the conductor events and markers
  OSErr automation = noErr;  // the first automation list a time operation could not change
};
EditRun gEditRun;

void NoteAutomationStatus(OSErr status) {
  if (gEditRun.automation == noErr) gEditRun.automation = status;
}

// The events changed; an automation list that could not follow them is
// said.
void ReportAutomationFailure() {
  if (gEditRun.automation != noErr) ReportError(gEditRun.automation);
}

// One step for an edit of the selected tracks; a lane of the editor that
// shows a mixer channel edits the outputs table's records, which the step
// then holds as well.
uint8_t RunUndoableWithLaneChannel(UndoOperation operation) {
  const bool lane = gEditFocusKind == kFocusNoteLane || gEditFocusKind == kFocusDataLane;
  if (!lane || gClipboardEditorHooks.LaneMixerChannel() == 0) return RunUndoable(operation);
  return RunUndoableWithOutputs(operation);
}

// The data lane's events of the range: the lane's kind removed, or on the
// velocity lane the notes' velocities set to the middle.
void ClearLaneOfCurrentTrack(void*) {
  const int16_t lane = gEditFocusHooks.LaneValueIndex();
  if (lane == kLaneIndexVelocity) {
    WalkEditRange([](int32_t) {
      if (IsNoteInRange()) reinterpret_cast<NoteEvent*>(gCurrentEvent)->velocity = kClearedVelocity;
    });
    return;
  }
  ClearLaneSpan(lane, gSelectionStartTick, gSelectionEndTick, false);
}

// The range's events, audio and automation of the current track.
void ClearRangeOfCurrentTrack(void*) {
  // Reported where it failed; the events are cleared all the same.
  ClearTrackAudioRange();
  // The range's automation goes with the events, except from the note
  // lane, whose copy takes none.
  if (gEditFocusKind != kFocusNoteLane) {
    NoteAutomationStatus(
        ClearChannelAutomationRange(gCurrentTrack->audioData, gSelectionStartTick, gSelectionEndTick));
  }
  ClearTrackRange(gEditRun.shift);
}

// The song may play: each track's step runs with the clock kept off the
// track, whose events it removes and whose list it shrinks, and a playing
// audio track's node takes the edited regions afterwards.
void ClearTrackOperation() {
  SetCurrentUndoKind(gEditRun.undoKind);
  gDocumentDirty = 1;
  if (gEditFocusKind == kFocusDataLane) {
    // The section's lanes and an automation lane hold one list, whichever
    // tracks are selected. With Option an EFX lane's clear takes every
    // parameter of its effect.
    const int16_t lane = gEditFocusHooks.LaneValueIndex();
    if (lane > kLaneIndexPolyAftertouch) {
      ClearLaneSpan(lane, gSelectionStartTick, gSelectionEndTick, OptionHeld());
    } else {
      ForEachSelectedTrackInPlace([](void*) { StepTrackUnderEdit(ClearLaneOfCurrentTrack, nullptr); }, nullptr);
    }
  } else {
    const bool wholeTracks = IsWholeTracksFocus() && EveryTrackWithEventsSelected();
    ForEachSelectedTrackInPlace([](void*) { StepTrackUnderEdit(ClearRangeOfCurrentTrack, nullptr); }, nullptr);
    // Whole tracks take the song's tempos, meters, keys and markers of the
    // range with them, as their paste brings them, and the tracks left
    // holding nothing go.
    if (wholeTracks) {
      ClearSectionDataInRange();
      RemoveUnusedTracks();
    }
  }
}

// A Clear of whole tracks may delete any track left empty, selected or
// not: its step holds every track, and the clear itself works on the
// user's selection.
TrackSelection gClearedSelection{};
void ClearWholeTracksOperation() {
  gTrackSelection = gClearedSelection;
  ClearTrackOperation();
}

uint8_t RunClearStep() {
  if (!IsWholeTracksFocus() || !EveryTrackWithEventsSelected()) return RunUndoableWithLaneChannel(ClearTrackOperation);
  gClearedSelection = gTrackSelection;
  const OSErr status = RunUndoableAllTracks(ClearWholeTracksOperation);
  gTrackSelection = gClearedSelection;
  return status == noErr ? 1 : 0;
}

void ClearMarkersOperation() {
  SetCurrentUndoKind(gEditRun.undoKind);
  DeleteSelectedMarkers();
  gDocumentDirty = 1;
}

// Clear by focus; the undo kind names the step (Clear, or Cut for a cut).
void ClearSelection(int32_t undoKind) {
  gEditRun.undoKind = undoKind;
  gEditRun.shift = 0;
  gEditRun.automation = noErr;
  switch (gEditFocusKind) {
    case kFocusNoteLane:
    case kFocusTracks:
    case kFocusSections:
    case kFocusDataLane:
    case kFocusEventEditor:
    case kFocusKind15Window:
      if (RequireTimeSelection()) RunClearStep();
      break;
    case kFocusSectionEventEditor: gEditFocusHooks.ClearSelectedConductorEvents(); break;
    case kFocusRemoteControl: gEditTargets.ClearRemoteControlEntries(); break;
    case kFocusMixer: gEditTargets.ClearSelectedAuxChannels(); break;
    case kFocusMarkers: CallWithTrackSetReset(ClearMarkersOperation); break;
    case kFocusEffects: gEditTargets.ClearEffectsRackSelection(); break;
    case kFocusJukebox: gEditTargets.RunJukeboxCommand(kJukeboxClear); break;
    default: break;  // the Note Pad and windows 16 and 21 have nothing to clear
  }
  ReportAutomationFailure();
  gEditors.RedrawTrackViews(true);
}

// ---- Delete Time and Insert Time --------------------------------------------

// Time taken out of or put into the whole song: every track is changed,
// and the conductor's events and the markers move with the music.
void ShiftSongTimeByRange(int32_t delta) {
  SelectAllTracks();
  ShiftConductorEvents(delta);
  ShiftMarkersInRange(gSelectionStartTick, gSelectionEndTick, delta);
  UpdateMarkerTimes(true);
}

// Runs a time operation on the selected tracks, or, for every track, as
// one step over all of them; the track selection stays as it was.
void RunTimeOperation(UndoOperation operation) {
  if (!gEditRun.allTracks) {
    RunUndoable(operation);
    return;
  }
  // The aux busses' and the master's automation change too.
  RunUndoableAllTracksAndOutputs(operation);
}

void DeleteTimeOperation() {
  SetCurrentUndoKind(gEditRun.undoKind);
  gDocumentDirty = 1;
  // The automation's and the audio's frames are found through the tempo
  // map before the conductor's events close the gap.
  const int32_t start = gSelectionStartTick, end = gSelectionEndTick;
  if (gEditRun.allTracks) NoteAutomationStatus(CloseMixerAutomationTime(start, end));
  // The regions close while the track's node is held in an edit: the song
  // may play, and the node's copy borrows the stored table's memory.
  ForEachSelectedTrackInPlace(
      [](void*) {
        NoteAutomationStatus(CloseChannelAutomationTime(gCurrentTrack->audioData, gSelectionStartTick, gSelectionEndTick));
        EditTrackAudioWhilePlaying(
            [](void*) {
              // Reported where it failed.
              CloseChannelAudioTime(gCurrentTrack->audioData, gSelectionStartTick, gSelectionEndTick);
              return OSErr(noErr);
            },
            nullptr);
      },
      nullptr);
  if (gEditRun.allTracks) ShiftSongTimeByRange(gEditRun.shift);
  // The song may play: the clock keeps off each track while its tail moves
  // back, and its audio plays on from the closed regions.
  ForEachSelectedTrackInPlace(
      [](void*) {
        EditTrackAudioWhilePlaying(
            [](void*) {
              ClearTrackRange(gEditRun.shift);
              return OSErr(noErr);
            },
            nullptr);
      },
      nullptr);
}

// allTracks: Edit > Delete Time with Alt.
void DeleteTime(int32_t undoKind, bool allTracks) {
  if (!RequireTimeSelection()) return;
  gEditRun.undoKind = undoKind;
  gEditRun.shift = gSelectionStartTick - gSelectionEndTick;
  gEditRun.allTracks = allTracks;
  gEditRun.automation = noErr;
  RunTimeOperation(DeleteTimeOperation);
  ReportAutomationFailure();
  gEditors.RedrawTrackViews(true);
}

void InsertTimeOperation() {
  SetCurrentUndoKind(kUndoKindInsert);
  gDocumentDirty = 1;
  const int32_t length = gSelectionEndTick - gSelectionStartTick;
  // The conductor's events open the gap first: the automation's frames
  // are then found through the tempo map the music will play with.
  if (gEditRun.allTracks) ShiftSongTimeByRange(length);
  // Every track for the whole song; else the selected tracks that hold
  // something (an empty one keeps its end). The song may play: the clock
  // keeps off each track while its tail moves on, and its audio plays on
  // from the opened regions.
  const TrackWalkFn insert = [](void*) {
    NoteAutomationStatus(EditTrackAudioWhilePlaying(
        [](void*) { return InsertTimeInTrack(gSelectionStartTick, gSelectionEndTick - gSelectionStartTick); },
        nullptr));
  };
  if (gEditRun.allTracks) {
    ForEachSelectedTrackInPlace(insert, nullptr);
  } else {
    ForEachSelectedTrackWithData(insert, nullptr);
  }
  if (gEditRun.allTracks) NoteAutomationStatus(OpenMixerAutomationTime(gSelectionStartTick, length));
}

// allTracks: Edit > Insert Time with Alt.
void InsertTime(bool allTracks) {
  if (!RequireTimeSelection()) return;
  gEditRun.allTracks = allTracks;
  gEditRun.automation = noErr;
  RunTimeOperation(InsertTimeOperation);
  ReportAutomationFailure();
  gEditors.RedrawTrackViews(true);
}

// ---- Paste ---------------------------------------------------------------------

}  // namespace

Handle PlacedClip(Handle events, int32_t clipStart, int32_t pasteStart, int32_t pasteEnd) {
  if (events == 0) return 0;
  Handle placed = 0;
  if (TbHandleFromBytes(TbHandleDeref(events), &placed, TbHandleSize(events)) != noErr) return 0;
  const EventBlock block = EventBlockOf(placed);
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start);;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0 || e->time == 0) break;
    e->time = std::max(1, e->time + (pasteStart - clipStart));
    if ((e->status & 0xF0) == kEventKindNote) {
      auto* note = reinterpret_cast<NoteEvent*>(e);
      if (pasteEnd > pasteStart && e->time + note->duration > pasteEnd) SetNoteDuration(note, pasteEnd - e->time);
    }
    e = EventAfter(e, length);
  }
  return placed;
}

namespace {

// A drum track shows a note only on its pitch's row: every pasted pitch
// gets one.
void AddPlacedPitchesToDrumSet(Handle placed) {
  if (gCurrentTrack->drumSet == 0) return;
  auto* set = static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet));
  const EventBlock block = EventBlockOf(placed);
  for (const auto* e = reinterpret_cast<const TrackEvent*>(block.start);;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0 || e->time == 0) break;
    if ((e->status & 0xF0) == kEventKindNote) AddPitchToDrumSet(set, reinterpret_cast<const NoteEvent*>(e)->pitch);
    e = reinterpret_cast<const TrackEvent*>(reinterpret_cast<const uint8_t*>(e) + length);
  }
}

}  // namespace

OSErr MergeEventsIntoTrack(int32_t a, int32_t b, bool replace, uint32_t flags, int32_t cutNotesAt,
                           PlacedEventsFn placedFn) {
  const int32_t start = gSelectionStartTick;
  if (replace && b > a) {
    const int32_t keptEnd = gSelectionEndTick;
    gSelectionEndTick = start + (b - a);
    // In an editor's lane the clear takes the selected events: what the
    // lane shows of the target span is selected first, so the clip
    // replaces it.
    if (gEditFocusKind == kFocusNoteLane || gEditFocusKind == kFocusDataLane) SelectEventsForFocus();
    ClearEventRange(nullptr);
    gSelectionEndTick = keptEnd;
  }
  if (gMergeSource == 0) return noErr;
  const Handle placed = PlacedClip(gMergeSource, a, start, cutNotesAt);
  if (placed == 0) return kErrMemFull;
  if (placedFn != nullptr) placedFn(placed);
  AddPlacedPitchesToDrumSet(placed);
  const OSErr status = MergeEventsInRange(0, 0, placed, false);
  TbHandleDispose(placed);
  if (status != noErr) return status;
  if ((flags & kMergeKeepTrackEnd) == 0) ExtendTrackEnd(GetEventsEndTick(gCurrentTrack->eventList, 0));
  return noErr;
}

namespace {

struct PastePlan {
  int32_t clipStart;
  int32_t clipLength;
  int32_t trackOffset;  // destination number - clipboard track number
  PasteMixOptions mix;  // how Merge Data mixes the clip's audio in
  bool laneWritten;     // a lane of one list for all tracks has its values
  bool keepTrackEnd;    // the pasted events do not move the track's end
  bool keepNotesWhole;  // notes reaching past the pasted span are not cut
};
PastePlan gPastePlan;

// The clipboard track's audio at the paste point of an audio track: it
// replaces the clip's frames there, or Merge Data mixes it into them. A
// failure is said and ends the paste; what was pasted before stays in the
// step.
void PasteClipAudio(const Track* source) {
  if (source->audioData == 0 || gCurrentTrack->kind != kTrackKindAudio) return;
  const Handle clip = source->audioData;
  const int64_t frames = RegionTableFrames(AudioChannelDataOf(clip)->regions);
  const OSErr status = PasteClipboardAudio(&gPastePlan.mix, !gEditRun.merge, 0, frames, clip);
  if (status == noErr) return;
  ReportError(status);
  gEditRun.ok = false;
  gWalkAbort = 1;
}

// The clipboard track's automation at the paste point, in place of the
// track's automation of the span unless Merge Data mixes it in. A failure
// is said and ends the paste.
void PasteClipAutomationOf(const Track* source) {
  const OSErr status =
      PasteClipAutomation(source->audioData, gSelectionStartTick, gPastePlan.clipLength, !gEditRun.merge);
  if (status == noErr) return;
  ReportError(status);
  gEditRun.ok = false;
  gWalkAbort = 1;
}

// A clip copied in an automation lane (of a track, or of the mixer channel
// its pane showed) holds that lane's automation and no events: its points
// are its data. 0 for any other clip.
Handle LaneAutomationOfClip(const Track* source) {
  const ClipboardInfo* info = GetClipboardInfo();
  const bool fromLane = info != nullptr && (info->focus == kFocusNoteLane || info->focus == kFocusDataLane);
  if (!fromLane) return 0;
  const AudioChannelData* record = AudioChannelDataOf(source->audioData);
  return record != nullptr && record->automation != 0 ? source->audioData : 0;
}

bool IsAutomationLaneIndex(int16_t lane) { return lane > kLaneIndexPolyAftertouch && !IsConductorLaneIndex(lane); }

// Into a MIDI, tempo or master-volume lane a clip's automation points
// become the lane's values, each point's level as that lane's step; a clip
// without points gives its events' values.
OSErr PasteClipValues(const Track* source, Handle automation) {
  static std::vector<LaneValueAt> values;
  ClipAutomationLaneValues(automation, gPastePlan.clipStart, &values);
  if (values.empty()) {
    return PasteClipIntoLane(source->eventList, gPastePlan.clipStart, gPastePlan.clipLength, !gEditRun.merge);
  }
  return PasteValuesIntoLane(values, gPastePlan.clipLength, !gEditRun.merge);
}

// The clip's points into the list of the pane in front (the mixer
// channel's, or the track's), in place of the lane's points of the pasted
// span unless Merge Data keeps them.
OSErr PasteLaneAutomation(const Track* source) {
  const int32_t start = gSelectionStartTick;
  if (!gEditRun.merge && gPastePlan.clipLength > 0) {
    if (const OSErr status = gEditFocusHooks.CutLaneAutomationTicks(start, start + gPastePlan.clipLength, false);
        status != noErr) {
      return status;
    }
  }
  const Handle owner = gClipboardEditorHooks.LaneAutomationOwner();
  if (owner == 0) return kErrMemFull;
  return PasteClipAutomationInto(owner, source->audioData, start, gPastePlan.clipLength, false);
}

// In a data lane the clip becomes the lane's data. The tempo, master
// volume and automation lanes take it once, from the first track pasted.
void PasteIntoCurrentLane(const Track* source) {
  const int16_t lane = gEditFocusHooks.LaneValueIndex();
  if (lane > kLaneIndexPolyAftertouch) {
    if (gPastePlan.laneWritten) return;
    gPastePlan.laneWritten = true;
  }
  const Handle automation = LaneAutomationOfClip(source);
  const OSErr status = automation != 0 && IsAutomationLaneIndex(lane) ? PasteLaneAutomation(source)
                                                                      : PasteClipValues(source, automation);
  gDocumentDirty = 1;
  if (status == noErr) return;
  ReportError(status);
  gEditRun.ok = false;
  gWalkAbort = 1;
}

// Nothing in it and nothing it plays through: no events, no loop, no
// audio, no output channel of its own.
bool IsUnusedTrack(const Track* track) {
  const bool noEvents = track->eventList == 0 || GetEventsEndTick(track->eventList, 0) == 0;
  return noEvents && track->loopRecord == 0 && track->audioData == 0 && (track->playFlags & kTrackMultiOutput) == 0;
}

const Track* FirstClipboardTrack() {
  for (int32_t number = 0; number <= kMaxTrackNumber; ++number) {
    if (const Track* track = ClipboardTrackOfNumber(number)) return track;
  }
  return nullptr;
}

// The clip of a mixer channel's lane: its one track, whichever tracks
// were selected at the copy; null for any other clip.
const Track* ChannelLaneClipTrack() {
  const ClipboardInfo* info = GetClipboardInfo();
  return info != nullptr && info->laneChannel != 0 ? FirstClipboardTrack() : nullptr;
}

void PasteIntoCurrentTrack(void*) {
  const Track* channelClip = ChannelLaneClipTrack();
  const Track* source =
      channelClip != nullptr ? channelClip : ClipboardTrackOfNumber(gCurrentTrack->number - gPastePlan.trackOffset);
  if (source == nullptr) return;
  if (gEditFocusKind == kFocusDataLane) {
    PasteIntoCurrentLane(source);
    return;
  }
  const int32_t start = gSelectionStartTick;
  const int32_t end = start + gPastePlan.clipLength;
  const bool wasEmpty = IsUnusedTrack(gCurrentTrack);
  if (gEditRun.shift != 0) InsertTimeInTrack(start, gPastePlan.clipLength);
  gMergeSource = source->eventList;
  const OSErr status = MergeEventsIntoTrack(
      gPastePlan.clipStart, gPastePlan.clipStart + gPastePlan.clipLength, !gEditRun.merge,
      gPastePlan.keepTrackEnd ? kMergeKeepTrackEnd : 0, gPastePlan.keepNotesWhole ? start : end, [](Handle placed) {
        ApplyPasteNoteOptions(PreparePasteNoteOptions(gPastePlan.clipStart, gSelectionStartTick), placed);
      });
  gMergeSource = 0;
  if (status != noErr) {
    gEditRun.ok = false;
    gWalkAbort = 1;
    return;
  }
  DeselectTrackEvents();
  // A track that held nothing is named after what it now holds, and plays
  // its drums by the copied track's set when it has none of its own.
  if (wasEmpty && !IsDefaultTrackName(source)) std::memcpy(gCurrentTrack->name, source->name, sizeof source->name);
  if (wasEmpty && gCurrentTrack->drumSet == 0 && source->drumSet != 0) {
    Handle drums = 0;
    if (CloneHandleChecked(source->drumSet, &drums) == noErr) {
      gCurrentTrack->drumSet = drums;
      gCurrentTrack->stateFlags |= kTrackStateHasDrumSet;
    } else {
      ReportError(kErrMemFull);
    }
  }
  gDocumentDirty = 1;
  PasteClipAudio(source);
  // A mixer channel's automation is no track's: only a lane takes it.
  const ClipboardInfo* info = GetClipboardInfo();
  if (gEditRun.ok && (info == nullptr || info->laneChannel == 0)) PasteClipAutomationOf(source);
}

// A failure of the section's lists is said and ends the paste; what was
// pasted before stays in the step.
void NoteListsStatus(OSErr status) {
  if (status == noErr) return;
  ReportError(status);
  gEditRun.ok = false;
}

void PasteOperation() {
  SetCurrentUndoKind(gEditRun.undoKind);
  // A lane of a mixer channel's pane takes the clip (its first track, as
  // any lane of one list does) into the channel's list, whichever tracks
  // are selected.
  if (gEditFocusKind == kFocusDataLane && gClipboardEditorHooks.LaneMixerChannel() != 0) {
    if (const Track* source = FirstClipboardTrack()) PasteIntoCurrentLane(source);
    return;
  }
  // The song may play: each track's step runs with the clock kept off the
  // track, whose list the clip grows and whose events it replaces, and a
  // playing audio track's node takes the pasted regions afterwards.
  ForEachSelectedTrackInPlace([](void*) { StepTrackUnderEdit(PasteIntoCurrentTrack, nullptr); }, nullptr);
  // Whole tracks bring the song's markers and conductor data of their
  // range along; a data lane takes only the lane's values.
  const ClipboardInfo* info = GetClipboardInfo();
  if (gEditRun.ok && info != nullptr && info->wholeTracks != 0 && gEditFocusKind != kFocusDataLane &&
      !gEditFocusHooks.IsNoteFilterActive()) {
    NoteListsStatus(PasteWholeTracksSectionData(*info, gEditRun.merge, gEditRun.shift != 0));
  }
}

// Conductor data: a clip copied in the Section Event Editor, or pasted
// there, goes in as conductor events; one copied in the tempo or
// master-volume lane becomes the values of the editor's lane.
void PasteConductorOperation() {
  SetCurrentUndoKind(gEditRun.undoKind);
  const ClipboardInfo* info = GetClipboardInfo();
  if (info == nullptr) return;
  const bool asEvents = info->kind != kClipboardConductor || info->focus == kFocusSectionEventEditor ||
                        gEditFocusKind == kFocusSectionEventEditor;
  if (asEvents) {
    NoteListsStatus(PasteClipConductorEvents(*info, !gEditRun.merge));
    return;
  }
  static std::vector<LaneValueAt> values;
  values.clear();
  ConductorClipLaneValues(*info, &values);
  auto pasteValues = [](void*) {
    NoteListsStatus(PasteValuesIntoLane(values, gPastePlan.clipLength, !gEditRun.merge));
    gDocumentDirty = 1;
  };
  // The section's lanes and an automation lane hold one list whichever
  // tracks are selected.
  if (gEditFocusHooks.LaneValueIndex() > kLaneIndexPolyAftertouch) {
    pasteValues(nullptr);
  } else {
    ForEachSelectedTrackInPlace(pasteValues, nullptr);
  }
}

void PasteMarkersOperation() {
  SetCurrentUndoKind(gEditRun.undoKind);
  const ClipboardInfo* info = GetClipboardInfo();
  if (info != nullptr) NoteListsStatus(PasteClipMarkers(*info, gEditRun.merge));
}

// ---- Merge Tracks to New -----------------------------------------------------

struct MergeTracksRun {
  // The wrapper takes every track and the whole section for its snapshot:
  // the operation works on the selection and range as they were.
  TrackSelection selection;
  int32_t start, end;
  bool clearSources;
  bool copied;
  int32_t made;  // the new track's number, -1 while none
  bool ok;
};
MergeTracksRun gMergeTracks{};

// Every copied track's events of the clip merged, at their own times, into
// the current track. False when memory ran out.
bool MergeCopiedTracksIntoCurrent() {
  const ClipboardInfo* info = GetClipboardInfo();
  if (info == nullptr) return false;
  for (int32_t number = 0; number <= kMaxTrackNumber; ++number) {
    const Track* source = ClipboardTrackOfNumber(number);
    if (source == nullptr) continue;
    const Handle placed =
        PlacedClip(source->eventList, info->rangeStart.tick, info->rangeStart.tick, info->rangeEnd.tick);
    if (placed == 0) {
      if (source->eventList != 0) return false;
      continue;
    }
    const OSErr status = MergeEventsInRange(0, 0, placed, false);
    TbHandleDispose(placed);
    if (status != noErr) return false;
  }
  DeselectTrackEvents();
  ExtendTrackEnd(GetEventsEndTick(gCurrentTrack->eventList, 0));
  return true;
}

// The selected tracks' range copied through a clipboard of its own (the
// user's is put back), cleared from them when asked, and merged into a new
// track appended to the section.
void MergeTracksToNewOperation() {
  SetCurrentUndoKind(kUndoKindMergeData);
  const SavedClipboard saved = SaveClipboard();
  gTrackSelection = gMergeTracks.selection;
  SetRangeTicks(gMergeTracks.start, gMergeTracks.end);
  gMergeTracks.copied = CopySelection();
  if (gMergeTracks.copied) {
    if (gMergeTracks.clearSources) ForEachSelectedTrackInPlace([](void*) { ClearTrackRange(0); }, nullptr);
    if (FindFreeTrackNumber() == 1 && AppendTrack(kTrackRecordSize) == 0) {
      RegisterTrackNumber(nullptr);
      gMergeTracks.made = gCurrentTrackNumber;
      gCurrentTrack->group = 0;
      gMergeTracks.ok = MergeCopiedTracksIntoCurrent();
    }
  }
  RestoreClipboard(saved);
  gDocumentDirty = 1;
}

// Edit > Merge Tracks to New: the new track becomes the only one selected;
// with Option the merged data leaves its tracks.
void MergeTracksToNew() {
  if (gCurrentSection == nullptr || !RequireTimeSelection()) return;
  gMergeTracks = {gTrackSelection, gSelectionStartTick, gSelectionEndTick, OptionHeld(), false, -1, false};
  RunUndoableKeepLocators(MergeTracksToNewOperation);
  if (gMergeTracks.made >= 0) {
    gTrackSelection = TrackSelection{};
    ToggleTrackSelected(&gTrackSelection, gMergeTracks.made);
    SelectTrackNumber(gMergeTracks.made);
  }
  // A merge that found no room for its track or its events says so; the
  // step can be undone.
  if (gMergeTracks.copied && (gMergeTracks.made < 0 || !gMergeTracks.ok)) ReportError(kErrMemFull);
  gEditors.RedrawTrackViews(true);
}

// ---- Delete Track ------------------------------------------------------------

// The selected tracks go, from the last to the first, with everything they
// hold; a section keeps one track, so when every track is selected the
// first stays, emptied.
void DeleteTracksOperation() {
  SetCurrentUndoKind(kUndoKindDelete);
  for (int32_t i = gCurrentSection->trackCount - 1; i >= 0; --i) {
    SetCurrentTrackIndex(i);
    if (!IsTrackSelected(gCurrentTrack)) continue;
    ClearTrackContents(nullptr);
    if (gCurrentSection->trackCount > 1) DeleteCurrentTrack();
  }
  SetCurrentTrackIndex(0);
  RebuildTrackNumberMap();
  CountRecordArmedTracks();
  UpdateSectionEndBar();
  gDocumentDirty = 1;
}

void DeleteSelectedTracks() {
  if (gCurrentSection == nullptr) return;
  gGenerators.ConfirmGeneratorTrackChange();
  RunUndoableOnAllSections(DeleteTracksOperation, false);
  gEditors.RedrawTrackViews(true);
}

// ---- Cut, Duplicate, Select All ---------------------------------------------

void CutSelection() {
  if (!CopySelection()) return;
  // Closing the gap is a matter of time: the mixer's strips have none.
  if (OptionHeld() && gEditFocusKind != kFocusMixer) {
    DeleteTime(kUndoKindCut, false);
  } else {
    ClearSelection(kUndoKindCut);
  }
}

struct DuplicateRun {
  int32_t start, end;
  bool ok;
};
DuplicateRun gDuplicate;

void DuplicateOperation() {
  SetCurrentUndoKind(kUndoKindDuplicate);
  const SavedClipboard saved = SaveClipboard();
  gDuplicate.ok = false;
  if (CopySelection()) {
    SetRangeTicks(gDuplicate.end, gDuplicate.end);
    gDuplicate.ok = PasteClipboard(false, kUndoKindDuplicate, false);
  }
  RestoreClipboard(saved);
}

void DuplicateSelection() {
  if (!RequireTimeSelection()) return;
  gDuplicate = {gSelectionStartTick, gSelectionEndTick, false};
  RunUndoable(DuplicateOperation);
  // The new copy is the selection.
  SetRangeTicks(gDuplicate.end, 2 * gDuplicate.end - gDuplicate.start);
}

void SelectAll() {
  if (gEditFocusKind == kFocusJukebox) {
    gEditTargets.RunJukeboxCommand(kJukeboxSelectAll);
    return;
  }
  if (gCurrentSection != nullptr) SetRangeTicks(1, std::max(gCurrentSection->sectionLength, 1));
}

}  // namespace

// Paste (replace) or Merge Data at the range start into the selected
// tracks, each copied track going to the track as far below the first
// selected one as it lay below the first copied one. With Option the clip's
// length is first opened as time. withUndo false runs inside the caller's
// step.
bool PasteClipboard(bool merge, int32_t undoKind, bool withUndo) {
  gEditOptions &= uint8_t(~(kEditOptionPasteMapsPitch | kEditOptionPasteRepeats));
  const ClipboardInfo* info = GetClipboardInfo();
  if (info == nullptr) return false;
  // Mixer channels go into the mixer, whatever is in front.
  if (info->kind == kClipboardMixer) return PasteClipboardChannels(*info);
  if (gEditFocusKind == kFocusMixer || gEditFocusKind == kFocusRemoteControl || gEditFocusKind == kFocusEffects ||
      gEditFocusKind == kFocusJukebox || gEditFocusKind == kFocusNotePad || gEditFocusKind == kFocusKind16Window ||
      gEditFocusKind == kFocusKind21Window) {
    return false;
  }
  // Holding A as the paste starts mixes the clip's audio in modulate mode.
  gPastePlan = {info->rangeStart.tick, info->rangeEnd.tick - info->rangeStart.tick,
                gTrackSelection.first - info->trackSelection.first, PasteMixOptions{}, false, false, false};
  gPastePlan.mix.modulate = IsKeyDown(kKeyCodeA);
  gEditRun = EditRun{undoKind, withUndo && OptionHeld() ? gPastePlan.clipLength : 0, merge, true};
  UndoOperation operation = PasteOperation;
  auto runStep = RunUndoableWithLaneChannel;
  if (info->kind == kClipboardMarkers || gEditFocusKind == kFocusMarkers) {
    operation = PasteMarkersOperation;
    runStep = CallWithTrackSetReset;
  } else if (info->kind == kClipboardConductor || gEditFocusKind == kFocusSectionEventEditor) {
    operation = PasteConductorOperation;
  } else if (gEditFocusKind == kFocusSections && !merge) {
    return PasteClipAsNewSection(undoKind);
  }
  if (withUndo) {
    if (!runStep(operation)) return false;
  } else {
    operation();
  }
  if (gEditRun.ok) SetRangeTicks(gSelectionStartTick, gSelectionStartTick + gPastePlan.clipLength);
  gEditors.RedrawTrackViews(true);
  return gEditRun.ok;
}

bool PasteClipIntoCurrentTrack(bool merge, bool keepTrackEnd, int32_t selectionEndAsItWas) {
  const ClipboardInfo* info = GetClipboardInfo();
  if (info == nullptr || info->kind != kClipboardTracks || gCurrentTrack == nullptr) return false;
  // A clip copied with notes counted by their start keeps them whole.
  gPastePlan = {info->rangeStart.tick, info->rangeEnd.tick - info->rangeStart.tick, 0, PasteMixOptions{}, false,
                keepTrackEnd, (gEditOptions & kEditOptionByStart) != 0};
  gEditRun = EditRun{kUndoKindPaste, 0, merge, true};
  // The clip again and again, one clip length after the other, while the
  // next copy starts before the repeat's end; a long run can be stopped.
  const int32_t first = gSelectionStartTick;
  const int32_t copies = PasteCopyCount(first, PasteRepeatEnd(selectionEndAsItWas), gPastePlan.clipLength);
  constexpr int16_t kPastingTrackMessage = 2;
  const bool progress = copies > kPasteCopiesWithoutProgress &&
                        gUserInterface.BeginProgressDefault(kPastingTrackMessage, 0, copies, 0) == noErr;
  for (int32_t copy = 0; copy < copies && gEditRun.ok; ++copy) {
    gSelectionStartTick = first + copy * gPastePlan.clipLength;
    PasteIntoCurrentTrack(nullptr);
    if (progress && gUserInterface.UpdateProgress(copy + 1) != noErr) break;
  }
  if (progress) gUserInterface.EndProgress();
  gSelectionStartTick = first;
  return gEditRun.ok;
}

OSErr DoEditMenuCommand(int16_t item) {
  gEditFocusHooks.CommitEventListEdits();
  GetEditFocusKind(1);
  switch (kFirstEditCommand + item - 1) {
    case kEditCut: CutSelection(); break;
    case kEditCopy: CopySelection(); break;
    case kEditDuplicate: DuplicateSelection(); break;
    case kEditPaste: PasteClipboard(false, kUndoKindPaste, true); break;
    case kEditClear: ClearSelection(kUndoKindClear); break;
    case kEditDeleteTrack: DeleteSelectedTracks(); break;
    case kEditMergeData: PasteClipboard(true, kUndoKindMergeData, true); break;
    case kEditMergeTracksToNew: MergeTracksToNew(); break;
    case kEditDeleteTime: DeleteTime(kUndoKindDelete, OptionHeld()); break;
    case kEditInsertTime: InsertTime(OptionHeld()); break;
    case kEditSelectAll: SelectAll(); break;
    default: break;
  }
  gEditors.MarkEditorSlotsDirty();
  gEditFocusHooks.RefreshEventListsAfterEdit();
  return noErr;
}
