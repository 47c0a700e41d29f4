// What the song model and the MIDI side ask of the editors: the graphic
// editor's redraw, its time axis and scroll bar, bringing recording in line
// with the armed track, the drum set's audible rows, the playback follow
// of a note audition and the drum maps' note names. The editors lie above every engine layer, so the
// engine reaches them through this record, which the editors fill at
// start-up. Until then the defaults answer (see model/standin_editors.cpp).
#pragma once
#include <cstdint>

#include "platform/types.h"

struct ProgramNameEntry;

struct EditorsHooks {
  // Marks the graphic editor for redraw.
  void (*InvalidateGraphicEditor)();
  // Marks the editor's rows for redraw; redraws the track views (and the
  // tracks window with the flag).
  void (*MarkEditorSlotsDirty)();
  void (*RedrawTrackViews)(bool withTracksWindow);
  // 1 and the row index of the first non-sub row of the track number, else 0.
  uint8_t (*FindRowOfTrack)(int32_t number, int32_t* outIndex);
  // Copies the graphic editor's track slots into the current section.
  void (*StoreEditorTracksInSection)();
  // The right edge of the graphic editor's port rectangle.
  int16_t (*GetNoteEditorRight)();
  // The graphic editor's horizontal scroll bar; a value is kept within
  // 0..maximum.
  int32_t (*GetEditorScrollValue)();
  void (*SetEditorScrollValue)(int32_t value);
  void (*SetEditorScrollRange)(int32_t maximum, int32_t page);
  // Whether the editors show time as audio time (a display setting).
  bool (*ShowsAudioTime)();
  // Brings recording in line with the armed track.
  void (*ApplyRecordArm)();
  // Whether the drum set marks the pitch audible, for a track whose drum
  // filter is on. Clock thread: must not allocate or lock.
  bool (*IsDrumPitchAudible)(Handle drumSet, uint8_t pitch);
  // Returns the port unchanged; starts the editors' playback follow when
  // nothing plays and the output is a soft synth (or the follow option is
  // on).
  int32_t (*MaybeStartPlaybackFollow)(int32_t port, int32_t deviceType);
  // An imported note-name list (its names a string list of 128 names)
  // becomes a drum map of the editors under the list's name, the map of
  // the list's own destination; the memory status.
  OSErr (*NoteNamesToDrumMap)(const ProgramNameEntry& list);
  // Writes the note names of the destination's drum map into the current
  // file as instrument-file lines.
  void (*WriteDrumMapNoteNames)(int32_t deviceType, int32_t port);
  // The plug-in at that position left the channel's rack: the data lanes
  // that show a parameter of a later plug-in of the rack move down one
  // place, so that each still shows the plug-in it showed.
  void (*ShiftEffectLanes)(Handle channelData, int32_t removed);
};
extern EditorsHooks gEditors;

// The lane kind of the editor's current row, which undo keeps with a step;
// note-like kinds are 0, 1, 9, 16 and 17.
extern uint8_t gLaneKind;
bool IsNoteLikeLaneKind(uint8_t kind);
