// Creating, clearing and disposing sections and subsections, initialising
// their headers, and finding sections by number.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

extern uint16_t gNewSectionNumber;

OSErr CreateSection(int32_t minimumSize);
OSErr CreateSubsection(bool markSubsection);
OSErr CreateMarkerList();
void InitSectionHeader();
bool UndoHoldsSongData();
void ResetSectionTracks(int32_t count);
void ReinitSection(Handle section);
void NewDocumentSections();
OSErr NewOneTrackSectionBlock(Handle* out);
void ClearSection(Handle section);

struct DisposeSectionContext {
  uint8_t force;  // also free slot 0 instead of reinitialising it
};
void DisposeCurrentSection(const DisposeSectionContext* context);
void ReleaseSectionHandle(Handle* section);
void DisposeReferencedSection(void* data);  // per-reference callback
void FreeSectionLists();
Handle FindSectionByNumber(uint16_t number, int32_t* outSlot, bool fromPlayList);
Handle FindLinkedSection(int32_t* outSlot);
// When the current section is a linked copy made current through its slot
// (not through a subsection reference), the section it copies becomes
// current: edits go to the original.
void MakeLinkedOriginalCurrent();
void FindFreeSectionNumber();
Section* MarkSectionEdited();
