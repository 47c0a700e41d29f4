#include "platform/sound_converter.h"

// STAND-IN(platform): no sound converter exists yet, and none of the
// program's own formats needs one: running or closing one is unimplemented.
OSErr TbSoundConverterRun(TbSoundConverter*, TbSoundConverterInputProc, void*, void*, int32_t, int32_t* produced,
                          uint32_t*, uint32_t*) {
  if (produced != nullptr) *produced = 0;
  return kErrUnimplemented;
}
OSErr TbSoundConverterClose(TbSoundConverter*) { return kErrUnimplemented; }
