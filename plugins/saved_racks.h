// Racks saved with a song: a live rack turned into a rack image (each
// plug-in's identity, host-side settings, program, parameter values and
// chunk, and the rack's levels, routing and side-chains), and a rack
// played again from an image after the song is read. A plug-in of the
// image that cannot be found or loaded is asked about once per plug-in
// (the plug-in list's "Cannot load plugin" question): removed, the rack
// plays without it; kept, the whole rack stays stored as it was read, so
// that the next save still holds it. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The rack image of the channel data's live rack (docs/rack_image.h), a new
// block for the caller; 0 when the data holds no live rack, or when memory
// ran out (*status tells which).
Handle SaveRackToHandle(Handle channelData, OSErr* status);

// How a rack image was played again.
enum class RackRestore : uint8_t {
  kRestored,  // the channel data's rack is live (perhaps without plug-ins the user removed)
  kKept,      // a plug-in is missing and its reference was kept: nothing was loaded
};
// Rebuilds the channel data's rack from the image (the channel holds no
// live rack on entry), appending each plug-in in chain order. The image
// stays the caller's.
RackRestore RestoreRackFromHandle(Handle channelData, Handle image);

// The list name of the plug-in with that unique id (length-prefixed, into
// a Str255); -43 when the list has none.
OSErr FindPluginNameById(uint32_t uniqueId, StringPtr name);

// Every channel data of the song (tracks of every section and subsection,
// main outputs and aux busses) whose rack is stored in the document form
// read with a document of that version gets its rack back live. A stored
// rack that is damaged is reported (naming the document's file) and stays
// stored as read.
void RestoreSavedRacks(uint16_t documentVersion);

// Fills the gPluginHost slots of saved racks.
void WireSavedRacks();
