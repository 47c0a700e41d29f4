// The input destinations the program listens with: the first takes every
// input (what recording, the keyboard window and thru read), then one per
// open recording input, in the setup's order, which a track's input index
// chooses. Built and rebuilt on the user-interface thread; the threads that
// deliver input walk the list inside a use bracket, so a rebuild frees the
// old list only once no delivery still walks it.
#pragma once
#include <cstdint>

#include "platform/status.h"

struct MidiInputQueue;

// The ring sizes a destination takes, in events (powers of two).
constexpr int32_t kSmallestInputRing = 64;
constexpr int32_t kLargestInputRing = 32768;

// The list for a thread other than the user-interface thread; the list stays
// alive until the matching EndInputListUse. A use begun inside another on
// the same thread gets the outer use's list.
MidiInputQueue* BeginInputListUse();
void EndInputListUse();

// Builds the destinations anew for the inputs open now, each ring of
// `ringSize` events (rounded down to a power of two and held to the sizes
// above), publishes them and frees the ones built before. A destination
// listening to the same input as before keeps its thru route, channel
// filter and flags. Refused with kErrRecordBufferExists while a destination
// records, and with kErrMemFull without memory: the old list stays.
OSErr BuildMidiInputDestinations(int32_t ringSize);
// Takes the list built here away and frees it (at quit).
void FreeMidiInputDestinations();
// The ring size BuildMidiInputDestinations gives a setting: the largest
// power of two not above it, held to the sizes above (0 or less gives the
// smallest).
int32_t InputRingSizeFor(int64_t ringSize);
