// Moving sections within the list and dragging one onto the graphic editor.
// A move rearranges the slots as one undo step over the whole song, so that
// undo puts every section back in its slot.
#include <algorithm>
#include <vector>

#include "core/ui_hooks.h"
#include "editors/selection_drop.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/section_copies.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "midi/playback/section_activation.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_records.h"
#include "windows/drag_drop.h"
#include "windows/main_windows.h"
#include "windows/sections_window.h"

namespace {

constexpr int16_t kRowDragCursor = 505;

// The slots the move gives, found before the undo step runs.
std::vector<Handle> gArrangedSlots;
// Slot where the first section of the moved block lands. MoveSectionBlock sets it together with
// gArrangedSlots, because the undo step function takes no arguments, and ArrangeSlots makes that
// slot current at the end.
int32_t gMovedRow = 0;

void ArrangeSlots() {
  SetUndoKindDrag();
  const int32_t needed = int32_t(gArrangedSlots.size());
  // The array grows before any slot is written, so a failed resize leaves the old order whole.
  if (needed > SectionSlotCount() && ResizeSectionArray(needed) != noErr) return;
  for (int32_t slot = 0; slot < needed; ++slot) gSectionHandles[slot] = gArrangedSlots[size_t(slot)];
  // Moving the first section down past an empty slot empties slot 0: A, empty, C with A moved to
  // row 1 gives empty, A, C. A fresh one-track section then fills slot 0.
  if (gSectionHandles[0] == 0) {
    // The song always has a first section.
    SelectSectionByIndex(0);
    FindFreeSectionNumber();
    if (CreateSection(kSectionHeaderSize + kTrackRecordSize) == noErr) ResetSectionTracks(1);
  }
  // Selected after the possible creation above, which made slot 0 current.
  SelectSectionByIndex(gMovedRow);
  RelockCurrentSection();
  gDocumentDirty = 1;
}

// Tells whether a track of the section refers to subsections. DragSectionToEditor refuses such a
// section, so a drag does not nest subsections inside subsections.
bool HoldsSubsections(int32_t row) {
  if (!SectionExists(row)) return false;
  auto* section = static_cast<Section*>(TbHandleDeref(gSectionHandles[row]));
  Track* track = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount; ++i, track = NextTrackRecord(track))
    if (track->subsectionRefCount != 0) return true;
  return false;
}

// Gives -1 in the header, but may give a row past the last one, so callers check the upper end.
// With row 2 at the top, rows 20 high and a point 45 below the header, the result is 2 + 45 / 20 =
// 4.
int32_t RowAtPoint(Point point) {
  const int32_t offset = point.v - SectionsListFixedHeight();
  if (offset < 0) return -1;
  return FirstVisibleSectionRow() + offset / SectionRowHeight();
}

}  // namespace

// Gathers the selected rows, in order and without the gaps between them, and puts them at row,
// which counts in the finished arrangement. A, B, C, D with B and D selected and row 0 becomes B,
// D, A, C. Empty slots among the others move along as zeros.
bool MoveSectionBlock(int32_t row, bool withUndo) {
  const int32_t rows = SectionRowsInArray();
  std::vector<Handle> block;
  std::vector<Handle> others;
  int32_t firstSelected = -1;
  for (int32_t r = 0; r < rows; ++r) {
    if (IsSectionRowSelected(r)) {
      if (firstSelected < 0) firstSelected = r;
      block.push_back(gSectionHandles[r]);
    } else {
      others.push_back(gSectionHandles[r]);
    }
  }
  if (block.empty() || row < 0 || row + int32_t(block.size()) > kMostSections) return false;
  // A block that already stands together at its target makes no undo step. The range test keeps
  // std::equal inside the counted rows.
  if (row == firstSelected && firstSelected + int32_t(block.size()) - 1 < rows &&
      std::equal(block.begin(), block.end(), gSectionHandles + firstSelected))
    return false;
  // Zeros pad the list so that the insertion point exists. With four rows, three of them selected,
  // and row 3, one other slot grows to three and the result has six slots.
  if (int32_t(others.size()) < row) others.resize(size_t(row), 0);
  others.insert(others.begin() + row, block.begin(), block.end());
  gArrangedSlots = others;
  gMovedRow = row;
  if (withUndo) {
    if (RunUndoableOnAllSections(ArrangeSlots, false) == 0) return false;
  } else {
    ArrangeSlots();
  }
  gArrangedSlots.clear();
  ActivateSectionAndFollow();
  UpdateSectionsScrollBar();
  RedrawSectionsWindow();
  return true;
}

// Returns false when the block is dropped on the pressed row, on the header or below the rows;
// SectionRowClick then goes on as for a plain click.
bool DragSectionRows(int32_t row) {
  const uint16_t modifiers = gEventRecord.modifiers;
  int32_t blockRows = 0;
  // The outline is as tall as all selected rows together, since the move brings them together even
  // when they lie apart.
  for (int32_t r = 0; r < SectionRowsInArray(); ++r) blockRows += IsSectionRowSelected(r) ? 1 : 0;
  SetCursorKind(kRowDragCursor);
  // The outline of the block at the row under the pointer, drawn and taken
  // away again by inverting its frame.
  Rect outline{};
  auto invertOutline = [&outline] {
    if (outline.bottom <= outline.top || !SelectSectionsPort()) return;
    TbPenModeSet(kTbModePatXor);
    TbRectFrame(&outline);
    TbPenModeSet(kTbModePatCopy);
  };
  int32_t shown = -1;
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const int32_t over = RowAtPoint(gMousePoint);
    if (gMousePoint.v < SectionsListFixedHeight()) {
      ScrollSectionsBy(-1);
    } else if (over >= FirstVisibleSectionRow() + VisibleSectionRows()) {
      ScrollSectionsBy(1);
    }
    if (over == shown) continue;
    // Inverting the same frame twice restores the pixels, so the old outline must go before the
    // rectangle changes. The first call draws nothing, as the outline is still empty.
    invertOutline();
    shown = over;
    const Rect first = SectionRowRect(over);
    outline = first;
    outline.bottom = int16_t(first.top + std::max(blockRows, 1) * SectionRowHeight());
    invertOutline();
  }
  invertOutline();
  SetCursorKind(kCursorArrow);
  UpdateMousePosition();
  const int32_t target = RowAtPoint(gMousePoint);
  if (target == row || target < 0 || target >= SectionRowsInArray()) return false;
  // With the command key the move is not kept for undo.
  return MoveSectionBlock(target, (modifiers & kModifierCommand) == 0);
}

void DragSectionToEditor(int32_t row) {
  if (!SectionExists(row)) return;
  if (row == gCurrentSectionIndex || gCurrentSubsectionRef >= 0 || HoldsSubsections(row)) {
    ShowAppMessage(kMsgSubsectionNesting);
    return;
  }
  Rect area = SectionRowRect(row);
  Str255 name;
  GetSectionRowName(row, name);
  area.left = kSectionNameLeft;
  area.right = int16_t(std::min<int32_t>(area.right, kSectionNameLeft + TbTextWidth(name) + TbTextCharWidth(' ')));
  // The slot index travels as a single byte, which DropSectionData checks against kMostSections
  // before use.
  const uint8_t index = uint8_t(row);
  RunOleDrag(nullptr, CreateDragImage(&area), kFlavorSection, &index, 1, kKindSections);
}

// A dropped section goes into the track of the graphic editor's pane under
// the pointer, at the bar there (the grid's time when the grid is on).
void DropSectionData(const uint8_t* data, int32_t size) {
  if (data == nullptr || size < 1 || data[0] >= kMostSections) return;
  const EditorDropPlace place = EditorDropPlaceUnderPointer(true);
  if (place.trackNumber < 0) {
    PlayBeep(1);
    return;
  }
  SelectTrackNumber(place.trackNumber);
  if (!HasCurrentTrack()) {
    PlayBeep(1);
    return;
  }
  DropSectionIntoEditor(data[0], std::max<int32_t>(place.time, 1), IsKeyDown(kKeyCodeOption));
}

// Adds a reference to the section in the current track and an event that plays it from tick. The
// reference slot comes first, then the subsection, then the event, because each step uses the one
// before.
OSErr DropSectionIntoEditor(int32_t section, int32_t tick, bool independent) {
  if (!SectionExists(section) || !HasCurrentTrack()) return kErrParam;
  if (gCurrentTrack->kind == kTrackKindAudio || gCurrentTrack->kind == kTrackKindRoutedAudio) {
    if (gCurrentTrack->audioData != 0) {
      ShowAppMessage(kMsgOnlyMidiSubsections);
      return 1;
    }
    gCurrentTrack->kind = 0;
  }
  const int32_t count = gCurrentTrack->subsectionRefCount;
  if (count >= kMostSubsectionRefs) {
    ShowAppMessage(kMsgSubsectionLimit);
    return 1;
  }
  if (const OSErr status = CreateTrackEventList(); status != noErr) return status;
  const auto* source = static_cast<const Section*>(TbHandleDeref(gSectionHandles[section]));
  // The event's end tick is inclusive: a sectionLength of 101 dropped at tick 50 gives length 100
  // and an event from 50 to 149.
  const int32_t length = std::max<int32_t>(source->sectionLength - 1, 1);
  ResizeSubsectionRefs(count + 1);
  // The resize reports nothing, so its success is read from the track's own count.
  if (gCurrentTrack->subsectionRefCount != count + 1) return kErrMemFull;
  OSErr status = MakeSubsectionFromSection(independent, section, count);
  if (status == noErr) status = InsertSubsectionEvent(count, tick, tick + length - 1, 0);
  if (status != noErr) {
    // Takes back the half-made reference: its section is disposed of while selected, and then the
    // list shrinks to its old count.
    PushCurrentSection();
    SelectSubsectionRef(count);
    DisposeReferencedSection(nullptr);
    PopCurrentSection();
    ResizeSubsectionRefs(count);
    return status;
  }
  gDocumentDirty = 1;
  return noErr;
}
