// The label of an output destination (a device type and port) as the tracks
// window, the outputs and the dialogs show it.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The label of the pair, in gPascalScratch (which is returned); alternative
// picks the second wording of the legacy kinds, extra is passed on to the
// soft-synth label.
StringPtr GetOutputTypeLabel(int32_t type, int32_t port, bool alternative, int32_t extra);
// A copy of the text with the decimal number appended, in gPascalScratch
// (which is returned; the text may be gPascalScratch itself).
StringPtr PStringWithNumber(ConstStringPtr text, int32_t n);
