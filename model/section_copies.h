// Copies of whole sections: the undo store's snapshots and turning a
// section into a subsection of a track. The context's source and
// destination are section handles. A copy never shares a list with its
// source: the destination keeps its own list handles through a block copy
// and gets clones of the source's lists from CopySectionLists.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct UndoCopyContext;

// The destination becomes as large as the source's header and tracks and
// takes them byte for byte, keeping its own list handles and, unless
// copyName, its own name. Lack of memory marks the context failed.
void CopySectionBlock(UndoCopyContext* context, bool copyName);
void CopySectionLists(UndoCopyContext* context);
// CopySectionBlock with the name, keeping the destination's play state
// (bytes 17 and 47, the value at 18, the colour at 136..141, byte 332).
void CopySectionKeepingPlayState(UndoCopyContext* context);
// The header, then every track with its data and subsections, then the lists.
void CopySectionDeep(UndoCopyContext* context);
// 0, 1 when refused (the source's current track holds subsections), or an
// error.
OSErr MakeSubsectionFromSection(bool copy, int32_t sourceSlot, int32_t referenceIndex);
// The per-subsection step of an undo snapshot: a deep copy of the current
// section (the referenced subsection, or for a linked copy the section it
// is linked to) into the context's destination.
void CopySubsectionForSnapshot(UndoCopyContext* context);
