// The value boxes of the graphic editor's header band that act on the
// current track or on step entry: the note-duration popup, the channel,
// program and bank of the track, the rest and the swing. The Tracks
// window's Bank and Pgm cells open the bank and program boxes' actions for
// a track that plays through the outputs table. Each box's control is in
// gScratchRect of the current port. User-interface thread only.
#pragma once
#include <cstdint>

// The note values the popup offers, as indexes of the note-length table:
// every third from the whole note, then the sixty-fourth (the plain values
// whole to sixty-fourth, note-value bits 0 to 6).
constexpr int16_t kPlainNoteValueStep = 3;

// The note value chosen in the popup becomes the note set's (with command,
// while a quantize length is set, the quantize set's); with shift it is
// added to the set's values, else it replaces them, the modifiers kept.
void RunNoteDurationBox(uint16_t modifiers);
// Alt in channel colours: the channel's colour chosen; otherwise, for a
// track that may hold notes, the channel popup: the channel chosen is the
// track's and the current one.
void RunChannelBox(uint16_t modifiers);
// The program-name list of the track's destination as a popup; without
// one, for a track that plays a plug-in instrument with programs, the
// plug-in's programs (the choice selected in the plug-in too); else a drag
// of the program (none, then 1 to 128). The program chosen is
// sent on the track's channel, kept in the track (and the output it plays
// through) and inserted at the selection start: one undo step.
void RunTrackProgramBox();
// With option, or when the track's destination has program-name lists:
// the list chosen (its bank select sent); otherwise a drag of the bank
// number (none, then 0 to 16383), applied as the program is: sent, kept
// and inserted as bank-select controllers 0 and 32.
void RunTrackBankBox(bool option);
// A press on the rest box let go inside enters a step-entry rest.
void RunRestBox();
// The current arpeggiator page's swing dragged within its range.
void DragSwingBox();
