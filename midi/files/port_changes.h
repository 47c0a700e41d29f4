// Moving a song's destinations from one port to another: the eight rows of
// old and new destinations that the Change Ports dialog edits, the
// destinations of a song that are missing on this computer and the
// proposals made for them, and the mapping applied through the outputs,
// the tracks and the program's own destinations. The rows live in the
// settings block so that they last from one run to the next.
#pragma once
#include <cstdint>

#include "midi/ports/missing_destinations.h"
#include "model/section.h"
#include "platform/types.h"

constexpr int32_t kPortChangeRows = 8;

// Options of the dialog (a byte of its own): bit 0 "Change only selected
// outputs", bit 1 "Conform out of range audio inputs".
extern uint8_t gPortChangeOptions;
constexpr uint8_t kChangeOnlySelected = 0x01;
constexpr uint8_t kConformAudioInputs = 0x02;

// --- The rows ----------------------------------------------------------------
DestinationPair OldPortPair(int32_t row);
DestinationPair NewPortPair(int32_t row);
void SetOldPortPair(int32_t row, DestinationPair pair);
void SetNewPortPair(int32_t row, DestinationPair pair);
// Every row off (old and new), no row gathered, no extra destination.
void ClearPortChangeRows();
// The rows gathered since the last clear, and the label of a gathered old
// destination (empty for a row that was not gathered).
int32_t GatheredPortChangeRows();
ConstStringPtr GatheredRowLabel(int32_t row);

// --- Extra destinations: labels the destination list offers besides the
// present ones, so that a missing destination can be shown and chosen.
struct ExtraDestination {
  uint8_t name[64];  // length-prefixed, at most 63 characters
  DestinationPair pair;
};
void AddExtraDestination(uint8_t type, uint8_t port, ConstStringPtr name);
int32_t ExtraDestinationCount();
const ExtraDestination* GetExtraDestination(int32_t n);
void ClearExtraDestinations();

// --- Proposals for missing destinations ---------------------------------------
// The present port whose name has the characters of `name` (its first and
// last characters, the brackets of an absent port, left out) most nearly:
// the sum over all byte values of the differences of their counts, below
// the name's length minus one. False when no port qualifies.
bool FindClosestPortByName(ConstStringPtr name, DestinationPair* out);
// Takes the pair as the next old row (at most 8, each pair once) and
// proposes its new pair; the label is offered as an extra destination.
void AddMissingDestination(DestinationPair pair, ConstStringPtr label);
// Gathers the missing destinations of the outputs' slots and the tracks'
// own destinations as old rows with their proposals; the rows gathered.
int32_t GatherMissingDestinations();

// --- Applying the rows ------------------------------------------------------
// Normalises the pair and looks it up among the old rows in order: a row
// whose new pair differs replaces the pair (the song is marked changed) and
// is returned; a row whose new pair equals its old one ends the search.
// -1 when no row changed it.
int32_t MapPortPair(uint8_t* type, uint8_t* port);
// The mapping through every output, every track of every section and the
// program's own destinations (the metronome's, the default one), with
// undo; with replaceNames an output that changed is named after its new
// destination. Plug-in and audio rows are remembered by their old label in
// the preferences for the next time that destination is missing. Playback
// stops first. Whether the song changed.
bool ApplyPortChanges(bool replaceNames, bool changeProgramPorts);

// --- Outputs for tracks -----------------------------------------------------
// The first channel (0-63) that no track and no main output with audio data
// uses on the destination; -1 when all are used with keepDefault, 64
// without it. Without keepDefault the destination becomes the default.
int32_t FindFreeChannel(uint8_t type, uint8_t port, bool keepDefault);
// Puts the track on an output of the destination at a free channel, reusing
// a main output that already has that destination and channel.
OSErr AssignOutputToTrack(Track* track, uint8_t type, uint8_t port, bool forSlot7);
// The destination and slot-0 channel of the current track's second audio
// output (entry 7); false, with nothing stored, when the track has none or
// it names no main output.
bool GetTrackSlot7Destination(uint8_t* port, uint8_t* type, uint8_t* channel);
// Appends an output of the destination and channel and, when a track is
// given, puts the track on it.
OSErr AssignNewOutputToTrack(Track* track, uint8_t type, uint8_t port, int32_t channel);
// Puts the track on main output `index` of the device type.
void RouteTrackThroughOutput(Track* track, int32_t index, uint8_t type);
// The first main output whose slot 0 plays the destination and channel, or
// -1.
int32_t FindMainOutput(uint8_t type, uint8_t port, uint8_t channel);
