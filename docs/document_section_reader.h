// Reading the song's sections from a document: each section record with its
// tracks' data, the subsection records its tracks refer to, its lists and
// its editor track slots, in the layout of the document's version
// (gDocHeader.versionWord while the document is read).
// Handle words read from the file are presence words only: they are taken
// aside and cleared before anything else happens, so a section is never
// left holding a handle that was not read, and a failed read can always be
// disposed of through the song's normal routines.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Reads the section of slot gCurrentSectionIndex (its slot word said that
// one follows) into that slot. Stops at the first failure, with the status
// in gFileError or a pending memory error and gWalkAbort set.
void ReadSection();
// Gives the current section the conductor and marker lists it lacks, empty
// as an empty stored list reads; a refused block is a pending memory error.
void CreateMissingSectionLists();
// Reads the current track's data; presence holds the track's handle words
// as the file stored them (offsets 224 to 264).
struct TrackPresence {
  uint32_t loopRecord;
  uint32_t audioData;
  uint32_t drumSet;
  uint32_t eventSummary;
  uint32_t audioData2;
  uint32_t generatorSettings;
};
OSErr ReadTrackData(const TrackPresence& presence);
// Subsection reference `index` of the current track, its record read into it.
OSErr ReadSubsection(int32_t index);
// The event-list check of older files on the current track's list.
void CheckTrackEvents(uint16_t version);
