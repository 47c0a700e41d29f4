// Tracks and the names of their programs: the program-name list a track's
// destination and channel use, the program a track shows, and Special >
// Program Names to Tracks, which names the selected tracks after their
// programs. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The program-name entry of the current track's destination (its first
// output's slot 0 for a track that plays through the outputs table) and
// channel: the list the track chose when it serves them, else the first
// that does. True with the index in *outEntry when there is one.
bool FindTrackProgramNames(int32_t* outEntry);
// For the track with the number (a negative number: the track of the
// first selected editor row) that plays through the outputs table: its first output becomes
// the current one and lends the track its program, and a bank the output
// received picks the track's and the output's program-name list.
void ShowProgramOfTrack(int32_t number);
// The name of program (0-based) in the current track's program-name list
// copied into out; null when the track has no list, the list has no such
// program or names it with nothing.
StringPtr GetProgramNameForTrack(int32_t program, StringPtr out);
// One Undo step: every selected track is renamed after its program, or,
// when that has no name, after its instrument (its output's name, else the
// label of its destination).
void SetTrackNamesFromPrograms();
