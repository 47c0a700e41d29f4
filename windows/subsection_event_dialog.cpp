// The dialog reads its items when it ends; the track and the subsection
// change only afterwards, inside the undo step of the track, whose
// snapshot holds the subsections the track refers to.
#include "windows/subsection_event_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "commands/section_events.h"
#include "core/pascal_strings.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/section.h"
#include "model/section_copies.h"
#include "model/section_flags.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_snapshot.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "ui/colours.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/colour_choice.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/event_dialog_fields.h"
#include "windows/main_windows.h"

namespace {

// A subsection's colour is kept in 16 bits a component; the chooser works
// in 8.
constexpr int32_t kColourComponentShift = 8;

// Carries the edit across three stages: RunSubsectionEventDialog fills it from the event and its
// block, the dialog replaces the values with what was typed or chosen, and the Apply functions
// write them to the track. Until that last stage the model is untouched, so Cancel has nothing to
// undo.
struct SubsectionEdit {
  int32_t offset = -1;
  int32_t refIndex = 0;
  bool linked = false;  // the block is a linked copy of a section
  std::string name;
  Rgb8 colour{};
  int32_t time = 0;
  int32_t length = 0;
  int32_t barOffset = 0;
  bool getSectionEvents = false;  // the played section's conductor events come along
  int32_t action = kItemCancel;
};
// Global because the dialog procedure and the function handed to RunUndoableCurrentTrack take no
// argument that could carry it. It is reset at the start of a run, so nothing remains from an
// earlier dialog.
SubsectionEdit gSubsectionEdit;

Section* SectionOfBlock(Handle block) { return static_cast<Section*>(TbHandleDeref(block)); }

// Null unless a whole long event of the subsection kind lies at the offset. A time of 0 is
// refused, as it also ends the walk in TrackHasSubsectionRef. The result points into the track's
// own block, so don't use it after a call that moves, inserts or removes events.
SubsectionEvent* SubsectionEventAt(int32_t offset) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || offset < 0 || block.end - block.start - offset < kLongEventSize) return nullptr;
  auto* e = reinterpret_cast<TrackEvent*>(block.start + offset);
  if (e->time == 0 || (e->status & 0xF0) != kEventKindSubsection || CheckedEventLength(e, block.end) == 0)
    return nullptr;
  return reinterpret_cast<SubsectionEvent*>(e);
}

// The block reference `index` of the current track owns; 0 when none.
Handle ReferencedBlock(int32_t index) {
  // A reference can be within the count and still give 0: DisposeSubsectionRef leaves emptied
  // entries behind. A block smaller than the section header counts as none too, so callers may
  // read the header fields of whatever they get.
  if (!HasCurrentTrack() || index < 0 || index >= gCurrentTrack->subsectionRefCount) return 0;
  const Handle block = TrackSubsectionRef(gCurrentTrack, index)->section;
  return block != 0 && TbHandleSize(block) >= int32_t(kSectionHeaderSize) ? block : 0;
}

// Whether an event of the current track still plays reference `index`.
bool TrackHasSubsectionRef(int32_t index) {
  const EventBlock block = CurrentTrackEventBlock();
  for (TrackEvent* e = reinterpret_cast<TrackEvent*>(block.start);
       e != nullptr && EventHeadInBlock(e, block.end) && e->time != 0;) {
    const int32_t length = CheckedEventLength(e, block.end);
    // A length of 0 would keep the walk on the same event forever.
    if (length <= 0) break;
    // The index is the reference word divided by the scale; the remainder is dropped, so words
    // that differ just in it name the same subsection.
    if ((e->status & 0xF0) == kEventKindSubsection &&
        reinterpret_cast<const SubsectionEvent*>(e)->referenceWord / kSubsectionReferenceScale == index)
      return true;
    e = EventAfter(e, length);
  }
  return false;
}

// The typed name and colour into the block (a linked copy keeps its
// section's name).
void StoreNameAndColour(Handle block) {
  if (block == 0) return;
  Section* section = SectionOfBlock(block);
  if (!gSubsectionEdit.linked) {
    // Clearing the whole field first leaves no tail of a longer old name. The first byte is the
    // length: "Verse" is stored as 5, the five letters, then zeros. The typed name was already cut
    // to kSubsectionNameLength in ReadSubsectionDialog.
    std::memset(section->name, 0, sizeof section->name);
    section->name[0] = uint8_t(gSubsectionEdit.name.size());
    std::memcpy(section->name + 1, gSubsectionEdit.name.data(), gSubsectionEdit.name.size());
  }
  // The colour belongs to the block, not to the section a linked copy plays, so it is stored for
  // both kinds.
  TbRGBColor colour{};
  Rgb8ToRgb16(&gSubsectionEdit.colour, &colour);
  section->subsectionColour[0] = colour.red;
  section->subsectionColour[1] = colour.green;
  section->subsectionColour[2] = colour.blue;
}

// Why Duplicate cannot copy reference `index`'s subsection (a message
// number), or 0: the track holds the most references, or the section a
// linked copy plays is gone.
int16_t DuplicateRefusal(int32_t index) {
  if (gCurrentTrack->subsectionRefCount >= kMostSubsectionRefs) return kMsgSubsectionLimit;
  // An emptied reference gives the same message as a lost parent section. An independent
  // subsection has no parent to look for, so the search is skipped for it.
  const Handle block = ReferencedBlock(index);
  int32_t slot = -1;
  if (block == 0 || ((SectionOfBlock(block)->sectionFlags & kSectionIsSubsection) != 0 &&
                     FindSectionByNumber(SectionOfBlock(block)->sectionNumber, &slot, false) == 0))
    return kMsgParentSectionMissing;
  return 0;
}

// A new reference of the current track holding a copy of reference
// `index`'s subsection: a linked copy is linked to the same section, an
// independent one copied whole with its name. *made is its index.
OSErr CopySubsectionRef(int32_t index, int32_t* made) {
  // The new entry goes at the end, so its index equals the old count: with 3 references the copy
  // becomes number 3. On failure the list is back at its old count and *made is not set.
  const Handle source = ReferencedBlock(index);
  if (source == 0) return kErrParam;
  const int32_t count = gCurrentTrack->subsectionRefCount;
  int32_t linkedSlot = -1;
  if (gSubsectionEdit.linked) FindSectionByNumber(SectionOfBlock(source)->sectionNumber, &linkedSlot, false);
  ResizeSubsectionRefs(count + 1);
  // The count is what tells whether the list grew; the resize call gives no status here.
  if (gCurrentTrack->subsectionRefCount != count + 1) return kErrMemFull;
  OSErr status = noErr;
  if (gSubsectionEdit.linked) {
    status = MakeSubsectionFromSection(false, linkedSlot, count);
  } else {
    // The calls below work on the current section, so the user's own is pushed first and popped on
    // success and failure alike.
    PushCurrentSection();
    GetSubsectionRef(count);
    status = CreateSubsection(false);
    if (status == noErr) {
      const Handle block = gCurrentSectionHandle;
      // The number is read before the deep copy and put back after it, so the copy keeps the one
      // it was created with and is not mistaken for its source.
      const uint16_t number = SectionOfBlock(block)->sectionNumber;
      UndoCopyContext context = {};
      context.source = source;
      context.destination = block;
      CopySectionDeep(&context);
      if (context.failed) status = kErrMemFull;
      Section* copy = SectionOfBlock(block);
      std::memcpy(copy->name, SectionOfBlock(source)->name, sizeof copy->name);
      copy->sectionNumber = number;
    }
    PopCurrentSection();
  }
  // A failed copy is taken apart in this order: the block is freed while its entry still exists,
  // then the entry is dropped.
  if (status != noErr) {
    PushCurrentSection();
    SelectSubsectionRef(count);
    DisposeReferencedSection(nullptr);
    PopCurrentSection();
    ResizeSubsectionRefs(count);
    return status;
  }
  *made = count;
  return noErr;
}

// The subsection of reference `index` freed; its entry stays, empty, as the
// other references keep their indexes.
void DisposeSubsectionRef(int32_t index) {
  // Freeing acts on the current section, hence the push and pop around it. An entry that is
  // already empty is passed over.
  PushCurrentSection();
  if (GetSubsectionRef(index) != 0) DisposeReferencedSection(nullptr);
  PopCurrentSection();
}

// Writes what can change in place first and moves the event last, since a move may put other bytes
// where e points. The reference word is therefore saved before it.
OSErr ApplySubsectionChange() {
  SubsectionEvent* e = SubsectionEventAt(gSubsectionEdit.offset);
  if (e == nullptr) return kErrParam;
  StoreNameAndColour(ReferencedBlock(gSubsectionEdit.refIndex));
  // The bar offset is split into two bytes: 300 is stored as low 44 and high 1 (1 * 256 + 44).
  e->valueLow = uint8_t(gSubsectionEdit.barOffset);
  e->valueHigh = uint8_t(gSubsectionEdit.barOffset >> 8);
  SetSubsectionEventLength(e, gSubsectionEdit.length);
  const uint16_t referenceWord = e->referenceWord;
  if (e->time != gSubsectionEdit.time) {
    if (const OSErr moved = MoveTrackEventTo(gSubsectionEdit.offset, gSubsectionEdit.time); moved != noErr)
      return moved;
  }
  // The section's meters, tempos, keys and volumes of the placed span take
  // the place of the current section's own there, in this same step (its
  // snapshot holds the section's lists).
  if (!gSubsectionEdit.getSectionEvents) return noErr;
  // Reached once the event stands at its new time; a failed move returns earlier and leaves the
  // section's events alone. The end bar and the views are refreshed even if this copy reports an
  // error.
  const OSErr copied = GetSectionEvents(gSubsectionEdit.length, gSubsectionEdit.time, referenceWord);
  UpdateSectionEndBar();
  gEditors.RedrawTrackViews(false);
  return copied;
}

OSErr ApplySubsectionDuplicate() {
  int32_t made = 0;
  OSErr status = CopySubsectionRef(gSubsectionEdit.refIndex, &made);
  if (status != noErr) return status;
  // Stored after the copy, so the typed name and colour replace those taken from the source, which
  // keeps its own. If the event then can't be inserted, the new block is freed and its entry stays
  // empty.
  StoreNameAndColour(ReferencedBlock(made));
  status = InsertSubsectionEvent(made, gSubsectionEdit.time, gSubsectionEdit.time + gSubsectionEdit.length,
                                 gSubsectionEdit.barOffset);
  if (status != noErr) DisposeSubsectionRef(made);
  return status;
}

void ApplySubsectionDelete() {
  // The event must go first, or the search below would find it and the subsection would never be
  // freed. If another event plays the same reference, the block stays.
  RemoveTrackEventAt(gSubsectionEdit.offset, kLongEventSize);
  if (!TrackHasSubsectionRef(gSubsectionEdit.refIndex)) DisposeSubsectionRef(gSubsectionEdit.refIndex);
}

void ApplySubsectionEdit() {
  OSErr status = noErr;
  switch (gSubsectionEdit.action) {
    case kSubsectionDeleteItem: ApplySubsectionDelete(); break;
    case kSubsectionDuplicateItem: status = ApplySubsectionDuplicate(); break;
    default: status = ApplySubsectionChange(); break;
  }
  // The end passed is start plus length: 960 and 480 give 1440. A delete places nothing, so it has
  // no such end.
  if (gSubsectionEdit.action != kSubsectionDeleteItem)
    ShrinkTrackEndIfPast(gSubsectionEdit.time + gSubsectionEdit.length);
  FinishEventDialogEdit(gSubsectionEdit.action, status);
  if (gSubsectionEdit.action == kSubsectionDuplicateItem) SetUndoKindInsert();
}

// Relies on the event still being there: RunSubsectionEventDialog checked the same offset just
// before opening the dialog, and e is not tested again.
void FillSubsectionDialog(HWND dialog) {
  const SubsectionEvent* e = SubsectionEventAt(gSubsectionEdit.offset);
  const std::string name =
      gSubsectionEdit.linked ? StringFromPascal(GetSubsectionEventName(e->referenceWord)) : gSubsectionEdit.name;
  SetDlgItemText(dialog, kSubsectionNameItem, name.c_str());
  if (gSubsectionEdit.linked) EnableWindow(GetDlgItem(dialog, kSubsectionNameItem), false);
  ShowStartItems(dialog, kSubsectionStartItem, e->time);
  ShowDurationItems(dialog, kSubsectionDurationItem, SubsectionEventLength(reinterpret_cast<const TrackEvent*>(e)),
                    e->time);
  SetDlgItemInt(dialog, kSubsectionOffsetItem, UINT(SubsectionEventBarOffset(e)), false);
  CheckDlgButton(dialog, kSubsectionGetEventsItem, BST_UNCHECKED);
}

void ReadSubsectionDialog(HWND dialog) {
  if (!gSubsectionEdit.linked)
    gSubsectionEdit.name = DialogItemString(dialog, kSubsectionNameItem).substr(0, kSubsectionNameLength);
  bool clamped = false;
  // The start must be read before the duration, which is measured from it. A duration of 0 becomes
  // 1, so the event keeps some length.
  gSubsectionEdit.time = ReadStartItems(dialog, kSubsectionStartItem, &clamped);
  gSubsectionEdit.length = std::max(
      ReadDurationItems(dialog, kSubsectionDurationItem, gSubsectionEdit.time, &clamped, kLongestSubsectionLength), 1);
  gSubsectionEdit.barOffset = ReadClampedItem(dialog, kSubsectionOffsetItem, 0, kSubsectionLastOffset, &clamped);
  gSubsectionEdit.getSectionEvents = IsDlgButtonChecked(dialog, kSubsectionGetEventsItem) == BST_CHECKED;
}

void DrawSubsectionSwatch(const DRAWITEMSTRUCT* item) {
  const Rgb8& colour = gSubsectionEdit.colour;
  const HBRUSH fill = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
  const HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
  // The fill covers the whole rectangle, so the frame is drawn after it. Both brushes are made for
  // this one drawing and must be deleted, or each repaint would leak two GDI objects.
  FillRect(item->hDC, &item->rcItem, fill);
  FrameRect(item->hDC, &item->rcItem, frame);
  DeleteObject(fill);
  DeleteObject(frame);
}

}  // namespace

intptr_t SubsectionEventDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Its help icon opens the dialog's page.
  GetDialogContext(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG:
      FillSubsectionDialog(dialog);
      return 1;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID != uint32_t(kSubsectionColourItem)) return 0;
      DrawSubsectionSwatch(item);
      return 1;
    }
    case WM_COMMAND: {
      const int32_t item = LOWORD(wParam);
      if (item == kSubsectionColourItem) {
        // The chosen colour goes straight into gSubsectionEdit, not into the block; it reaches the
        // track with OK or Duplicate, and Cancel drops it.
        if (ChooseColorRgb(dialog, &gSubsectionEdit.colour))
          InvalidateRect(GetDlgItem(dialog, kSubsectionColourItem), nullptr, true);
        return 1;
      }
      if (item == kSubsectionEditItem) {
        // Edit closes the dialog without ReadSubsectionDialog, so values typed so far are dropped.
        EndDialog(dialog, item);
        return 1;
      }
      return EventDialogCommand(dialog, item, ReadSubsectionDialog, &gSubsectionEdit.action);
    }
    default:
      return 0;
  }
}

int32_t RunSubsectionEventDialog(int32_t eventOffset) {
  const SubsectionEvent* e = SubsectionEventAt(eventOffset);
  if (e == nullptr) return kItemCancel;
  gSubsectionEdit = SubsectionEdit{};
  gSubsectionEdit.offset = eventOffset;
  gSubsectionEdit.refIndex = e->referenceWord / kSubsectionReferenceScale;
  // Without a usable block the dialog still opens, with an empty name, a black colour and the
  // event treated as unlinked; the event can then still be deleted.
  if (const Handle block = ReferencedBlock(gSubsectionEdit.refIndex); block != 0) {
    const Section* section = SectionOfBlock(block);
    gSubsectionEdit.linked = (section->sectionFlags & kSectionIsSubsection) != 0;
    gSubsectionEdit.name = StringFromPascal(section->name);
    // The high byte of each component is kept: 0x80FF becomes 0x80, or 128.
    gSubsectionEdit.colour = {uint8_t(section->subsectionColour[0] >> kColourComponentShift),
                              uint8_t(section->subsectionColour[1] >> kColourComponentShift),
                              uint8_t(section->subsectionColour[2] >> kColourComponentShift)};
  }
  DialogContext context{};
  const int32_t item = RunModalDialog(kSubsectionEventDialog, SubsectionEventDialogProc, &context);
  // Edit and a refused Duplicate are settled before RunUndoableCurrentTrack, so neither starts an
  // undo step. The refused Duplicate still returns its own item number, not Cancel.
  if (item == kSubsectionEditItem) {
    ChooseCurrentTrack(int16_t(gSubsectionEdit.refIndex), 1, 0, 1);
  } else if (item == kSubsectionDuplicateItem && DuplicateRefusal(gSubsectionEdit.refIndex) != 0) {
    ShowAppMessage(DuplicateRefusal(gSubsectionEdit.refIndex));
  } else if (item != kItemCancel) {
    RunUndoableCurrentTrack(ApplySubsectionEdit);
  }
  return item;
}
