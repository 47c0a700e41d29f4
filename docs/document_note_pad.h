// The Note Pad's text as the document keeps it while no Note Pad window
// holds it: RTF as it came from a document (kept unedited), or plain text
// from documents before RTF. The writer always stores RTF.
#pragma once
#include <cstdint>

#include "platform/types.h"

extern Handle gNotePadText;   // 0 when the Note Pad is empty
extern uint8_t gNotePadIsRtf;

// The Note Pad streamed out as RTF into a new block; 0 when it is empty or
// memory is short.
Handle StreamNotePadOut();
// Takes a block read from a document (ownership passes).
void SetNotePadText(Handle text, bool isRtf);
void EmptyNotePad();
