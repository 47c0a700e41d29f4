// The platform's sample-format converter: turns compressed or foreign
// sample data into the engine's format one block at a time. The engine
// only runs and closes converters that a reader opened.
#pragma once
#include <cstdint>

#include "platform/status.h"

struct TbSoundConverter;
// Asks the reader for input through `inputProc` (called with `context`).
using TbSoundConverterInputProc = OSErr (*)(void* context, const void** data, int32_t* bytes);

// Converts one block into `output`; `produced` receives the bytes written.
// The caller zero-fills the rest of its buffer when fewer bytes come out.
OSErr TbSoundConverterRun(TbSoundConverter* converter, TbSoundConverterInputProc inputProc, void* context,
                          void* output, int32_t outputBytes, int32_t* produced, uint32_t* outputFlags,
                          uint32_t* moreFlags);
OSErr TbSoundConverterClose(TbSoundConverter* converter);
