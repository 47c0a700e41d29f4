// Section copies.
#include "model/section_copies.h"

#include <cstring>

#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/user_feedback.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/undo_snapshot.h"
#include "platform/memory.h"

namespace {

constexpr int16_t kMiscCopyWord = 29;  // " Copy " (entry 30)
// One length byte plus 32 characters, the size of the name field in the section header.
constexpr int32_t kNameBytes = 33;
constexpr int32_t kMaxCopiedName = 32;

Section* SectionOf(Handle h) { return h ? static_cast<Section*>(TbHandleDeref(h)) : nullptr; }

// The four header fields that refer to blocks outside the section block. A plain byte copy of a
// header would leave two sections naming the same lists, so the copy functions carry these handles
// separately.
struct KeptLists {
  Handle conductor;
  Handle markers;
  Handle editorRows;
  Handle secondEditor;
};

KeptLists ListsOf(const Section* s) {
  return {s->conductorList, s->markerList, s->editorTrackRows, s->secondEditorBlock};
}

void PutLists(Section* s, const KeptLists& lists) {
  s->conductorList = lists.conductor;
  s->markerList = lists.markers;
  s->editorTrackRows = lists.editorRows;
  s->secondEditorBlock = lists.secondEditor;
}

void FreeList(Handle* h) {
  if (*h != 0) DisposeHandleAndClear(h);
}

}  // namespace

// Makes the destination a byte copy of the source, header and track records alike, except for its
// own four list handles and, unless copyName is set, its name. The handles inside the copied track
// records are still the source's. A caller that needs an independent section must replace those
// records, as CopySectionDeep does.
void CopySectionBlock(UndoCopyContext* context, bool copyName) {
  Section* destination = SectionOf(context->destination);
  if (SectionOf(context->source) == nullptr || destination == nullptr) {
    context->failed = 1;
    return;
  }
  const KeptLists lists = ListsOf(destination);
  uint8_t name[kNameBytes];
  std::memcpy(name, destination->name, sizeof name);
  const int32_t size = TbHandleSize(context->source);
  if (SetHandleSizeChecked(context->destination, size) != noErr) {
    context->failed = 1;
    return;
  }
  // Both handles are dereferenced afresh, because the resize may have moved the destination block
  // and left the earlier pointer stale.
  std::memcpy(TbHandleDeref(context->destination), TbHandleDeref(context->source), size_t(size));
  destination = SectionOf(context->destination);
  PutLists(destination, lists);
  if (!copyName) std::memcpy(destination->name, name, sizeof name);
}

// Replaces the destination's four lists with clones of the source's. From the first FreeList until
// PutLists the destination header still names disposed handles, so nothing may read its lists in
// between.
void CopySectionLists(UndoCopyContext* context) {
  Section* source = SectionOf(context->source);
  Section* destination = SectionOf(context->destination);
  if (source == nullptr || destination == nullptr) return;
  KeptLists lists = ListsOf(destination);
  FreeList(&lists.conductor);
  FreeList(&lists.markers);
  FreeList(&lists.editorRows);
  FreeList(&lists.secondEditor);
  // This local set starts out with the source's own handles. Cloning swaps them here, so the
  // source header keeps its lists.
  KeptLists clones = ListsOf(source);
  CloneHandleInPlace(&clones.conductor, context);
  CloneHandleInPlace(&clones.markers, context);
  CloneHandleInPlace(&clones.editorRows, context);
  CloneHandleInPlace(&clones.secondEditor, context);
  destination = SectionOf(context->destination);
  source = SectionOf(context->source);
  PutLists(destination, clones);
  destination->conductorBytesUsed = source->conductorBytesUsed;
  // CreateConductorList and CreateMarkerList take no section argument, so the destination is made
  // current while its lists are completed.
  PushCurrentSection();
  SetCurrentSection(context->destination);
  if (gCurrentSection->conductorList == 0) {
    CreateConductorList();
  } else {
    auto* base = static_cast<uint8_t*>(TbHandleDeref(gCurrentSection->conductorList));
    const int32_t size = TbHandleSize(gCurrentSection->conductorList);
    const int32_t end = gCurrentSection->conductorBytesUsed;
    // The terminator is written only when a whole event fits between the used bytes and the end of
    // the block.
    if (end >= 0 && end + kConductorEventSize <= size) {
      TerminateConductorList(reinterpret_cast<ConductorEvent*>(base + end));
    }
  }
  if (gCurrentSection->markerList == 0) CreateMarkerList();
  PopCurrentSection();
}

// Copies the block and its name, then puts back the destination's flags, undo byte, mixer focus
// and colour. A failed block copy returns before the header is overwritten, so nothing has to be
// restored then.
void CopySectionKeepingPlayState(UndoCopyContext* context) {
  Section* destination = SectionOf(context->destination);
  if (destination == nullptr) {
    context->failed = 1;
    return;
  }
  const uint8_t flags = destination->sectionFlags;
  const uint8_t undoByte = destination->undoByte;
  const int32_t mixerFocus = destination->mixerFocus;
  uint16_t colour[3];
  std::memcpy(colour, destination->subsectionColour, sizeof colour);
  const uint8_t mixerFocusKind = destination->mixerFocusKind;
  CopySectionBlock(context, true);
  if (context->failed) return;
  destination = SectionOf(context->destination);
  destination->sectionFlags = flags;
  destination->undoByte = undoByte;
  destination->mixerFocus = mixerFocus;
  std::memcpy(destination->subsectionColour, colour, sizeof colour);
  destination->mixerFocusKind = mixerFocusKind;
}

// Builds a copy with its own tracks and lists, keeping the destination's name. With three source
// tracks without references, the block first grows to 404 + 3 x 384 = 1556 bytes, is cut back to
// 404, and is then refilled track by track.
void CopySectionDeep(UndoCopyContext* context) {
  CopySectionBlock(context, false);
  if (context->failed) return;
  const int32_t tracks = SectionOf(context->source)->trackCount;
  // The block copy brought the source's track records, whose handles the
  // source owns: the destination forgets them and takes real copies.
  if (SetHandleSizeChecked(context->destination, kSectionHeaderSize) != noErr) {
    context->failed = 1;
    return;
  }
  Section* destination = SectionOf(context->destination);
  // The count must match the block, which now holds only the header.
  destination->trackCount = 0;
  destination->sectionFlags &= uint8_t(~kSectionIsSubsection);
  for (int32_t i = 0; i < tracks && !context->failed; ++i) {
    context->trackIndex = i;
    CopyTrackToSection(context);
  }
  if (!context->failed) CopySectionLists(context);
}

// With copy set, the new subsection gets its own data, a name made from the source's, and its own
// number. Otherwise it is a byte copy whose track records share the source's handles, and it takes
// the source's name and number.
OSErr MakeSubsectionFromSection(bool copy, int32_t sourceSlot, int32_t referenceIndex) {
  if (sourceSlot < 0 || sourceSlot >= SectionSlotCount() || gSectionHandles[sourceSlot] == 0) return kErrParam;
  PushCurrentSection();
  GetSubsectionRef(referenceIndex);
  OSErr status = CreateSubsection(!copy);
  if (status != noErr) {
    PopCurrentSection();
    return status;
  }
  // Remembered here because selecting the source slot changes the current section.
  const Handle block = gCurrentSectionHandle;
  SelectSectionByIndex(sourceSlot);
  RefreshCurrentTrack();
  if (gCurrentTrack->subsectionRefCount != 0) {
    ReportAppMessage(kMsgSubsectionNesting);
    PopCurrentSection();
    return 1;
  }
  const Handle source = gSectionHandles[sourceSlot];
  UndoCopyContext context = {};
  context.source = source;
  context.destination = block;
  if (copy) {
    // Saved first, since the deep copy overwrites the header with the source's number.
    const uint16_t number = SectionOf(block)->sectionNumber;
    CopySectionDeep(&context);
    if (context.failed) status = kErrMemFull;
    Section* made = SectionOf(block);
    Str255 name;
    name[0] = 0;
    AppendIndexedString(kMiscStringList, kMiscCopyWord, name);
    AppendPString(name, SectionOf(source)->name);
    // The word comes first, so a long name loses its end: 6 + 30 characters make 36, and the last
    // four are dropped. The cut also keeps the memcpy within the 33-byte field.
    if (name[0] > kMaxCopiedName) name[0] = kMaxCopiedName;
    std::memcpy(made->name, name, size_t(name[0]) + 1);
    made->sectionNumber = number;
  } else {
    CopySectionBlock(&context, true);
    if (context.failed) status = kErrMemFull;
    Section* made = SectionOf(block);
    // The block copy brought the source's flags, so the subsection bit is set afterwards.
    made->sectionFlags |= kSectionIsSubsection;
    made->sectionNumber = SectionOf(source)->sectionNumber;
  }
  PopCurrentSection();
  return status;
}

// The caller supplies the destination; the source is chosen here. A current subsection is replaced
// by its linked section when one is found, and otherwise is copied itself.
void CopySubsectionForSnapshot(UndoCopyContext* context) {
  Handle source = gCurrentSectionHandle;
  if (gCurrentSection != nullptr && (gCurrentSection->sectionFlags & kSectionIsSubsection) != 0) {
    const Handle linked = FindLinkedSection(nullptr);
    if (linked != 0) source = linked;
  }
  context->source = source;
  CopySectionDeep(context);
}
