// The effect-slot list belongs to plug-in hosting, which this build does not
// have; the stored SysEx records are plain blocks.
#include "model/output_channel_handles.h"

#include "platform/memory.h"

namespace {
void Dispose(Handle* block) {
  if (*block != 0 && TbHandleIsValid(*block)) TbHandleDispose(*block);
  *block = 0;
}
}  // namespace

void FreeChannelHandles(OutputChannel* record) {
  Handle first = record->storedSysex;
  Handle second = record->storedSysex2;
  Dispose(&first);
  Dispose(&second);
  record->storedSysex = first;
  record->storedSysex2 = second;
}
