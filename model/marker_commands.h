// The marker commands other windows call: a ruler's drag of a marker flag,
// pasting the markers of another list, and lining lyric syllables up with
// the notes of a track. Each works on the current section's list and leaves
// it sorted. User-interface thread only.
#pragma once
#include <cstdint>

#include "model/markers.h"
#include "platform/types.h"

// A full-size template of any marker: a short-form marker becomes a
// full-form one with its time, its name and the real time of its tick.
Marker MarkerTemplateOf(const Marker* marker);

// An undoable "Drag" step: marker index gets the tick, its real time kept
// as it was; then the list is sorted and the views and the section's end
// bar follow. kErrParam for an index outside the list; the memory status
// when the undo step cannot be taken (the list is then unchanged).
OSErr MoveMarkerToTime(int32_t index, int32_t time);

// Takes the markers of another list (memory order): with byRange those
// whose time lies in from..to - 1, else the selected ones. Without replace
// the unlocked markers inside the target range go first. Each taken marker
// is inserted at the selection start + (its time - from) as a full-form
// marker of kind 1 with its other fields and its name. A damaged source
// list gives kErrRecordBadSize and changes nothing.
OSErr PasteMarkers(Handle list, int32_t from, int32_t to, bool byRange, bool replace);

// Moves the chord-symbol markers (kind 1, named "Cm7", "F#9/A"...) by an
// interval in semitones: those selected with selectedOnly, else those in
// the edit selection. Root and bass move modulo 12 and are spelled in the
// key in force at the marker; the name's chord type is kept and the
// marker's chord word follows the new name (its minor-scale bit kept).
// Runs inside the caller's undo step; marks the document changed and
// refreshes the views. The number of markers changed.
int32_t TransposeChordMarkers(int32_t interval, bool selectedOnly);
