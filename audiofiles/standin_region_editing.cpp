// STAND-IN(audiofiles): mixing pasted audio into a track's audio (a new
// file of both) is not built yet: a mix over audio is refused with
// kErrUnimplemented and the track is left as it was. A mix over silence
// needs no file and is done by the paste itself.
#include "audiofiles/region_editing.h"

#include "platform/status.h"

OSErr MixPastedRegions(Handle, void*, Handle, int32_t, int32_t, int64_t, int64_t, Handle*) {
  return kErrUnimplemented;
}
