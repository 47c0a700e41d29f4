// The Keyboard window's help tags. A control's tag is its entry of the
// window's string list; the step grid's is built from the step under the
// pointer, as its popups name the values.
#include "windows/keyboard_help_tags.h"

#include <iterator>
#include <string>

#include "core/pascal_strings.h"
#include "generators/arpeggiator_panel.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "platform/resources.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/window_records.h"
#include "windows/keyboard_step_grid.h"
#include "windows/keyboard_window.h"

namespace {

// The controls with a tag and the part of the string list each has: part n
// is entries 2n + 1 (title) and 2n + 2 (text).
struct TaggedItem {
  // Both ends count, so a field, its arrows and any ids between them share one tag; a single
  // control repeats its id. This relies on the ids of a group being consecutive.
  int16_t first, last;  // the items sharing the tag
  int16_t part;
};
// The search takes the first range that holds the item. The part, not the row's place here, picks
// the strings: the page buttons' part 16 reads entries 33 and 34.
constexpr TaggedItem kTaggedItems[] = {
    {kKeyboardOctaveField, kKeyboardOctaveArrows, 0},
    {kKeyboardVelocityField, kKeyboardVelocityArrows, 1},
    {kKeyboardChannelField, kKeyboardChannelArrows, 2},
    {kKeyboardRandomnessField, kKeyboardRandomnessArrows, 3},
    {kKeyboardStripItem, kKeyboardStripItem, 4},
    {kKeyboardPitchWheel, kKeyboardPitchWheel, 5},
    {kKeyboardModWheel, kKeyboardModWheel, 6},
    {kKeyboardRangeVelocityBox, kKeyboardRangeVelocityBox, 7},
    {kKeyboardArpeggiatorBox, kKeyboardArpeggiatorBox, 8},
    {kArpItemMethod, kArpItemMethod, 9},
    {kArpItemOctaves, kArpItemOctaves, 10},
    {kArpItemSync, kArpItemSync, 11},
    {kArpItemSteps, kArpItemSteps, 12},
    {kArpItemLatch, kArpItemLatch, 13},
    {kKeyboardOptionsButton, kKeyboardOptionsButton, 14},
    {kArpItemSwing, kArpItemSwing, 15},
    {kArpItemFirstPageButton, kArpItemLastPageButton, 16},
    {kArpItemNextPage, kArpItemNextPage, 17},
    {kArpItemRetrigger, kArpItemRetrigger, 18},
    {kArpItemFlam, kArpItemFlam, 19},
    {kArpItemPlayMode, kArpItemPlayMode, 20},
    {kArpItemDiatonic, kArpItemDiatonic, 21},
    {kKeyboardInButton, kKeyboardInButton, 22},
    {kKeyboardAccompanimentBox, kKeyboardAccompanimentBox, 23},
    {kKeyboardPresetArrows, kKeyboardPresetArrows, 24},
    {kKeyboardOutButton, kKeyboardOutButton, 25},
    {kArpItemAltFlam, kArpItemAltFlam, 26},
};

// Indexed by the grid's row counted from the top, so the order must match the rows StepGridCellAt
// reports.
const char* const kRowNames[kStepGridRows] = {"Pitch", "Velocity", "Duration", "Tones"};

// Converts the child's screen rectangle to the dialog's coordinates, the ones the pointer comes
// in. Rect takes top and left first, unlike RECT.
Rect ItemArea(HWND dialog, HWND child) {
  RECT screen{};
  GetWindowRect(child, &screen);
  POINT topLeft{screen.left, screen.top}, bottomRight{screen.right, screen.bottom};
  ScreenToClient(dialog, &topLeft);
  ScreenToClient(dialog, &bottomRight);
  return Rect{int16_t(topLeft.y), int16_t(topLeft.x), int16_t(bottomRight.y), int16_t(bottomRight.x)};
}

// "Step:3 Velocity 64": the step under the pointer in the grid.
bool ShowStepHelpTag(HWND grid, Point local, const Rect& gridArea, StringPtr title, Rect* area) {
  const Arpeggiator* record = gCurrentArpeggiator.get();
  int32_t step = 0, row = 0;
  // Both are in the window's coordinates; the difference is the point within the grid. With the
  // grid's left at 20, a pointer at 130 gives x = 110.
  const int32_t x = local.h - gridArea.left, y = local.v - gridArea.top;
  // The cell lookup can succeed with a negative step, which names no step to describe.
  if (record == nullptr || !StepGridCellAt(x, y, &step, &row) || step < 0) return false;
  const uint8_t* page = ArpPage(record, record->bytes[kArpCurrentPageAt]);
  const std::string tag = "Step:" + std::to_string(step + 1) + " " + kRowNames[row] + " " +
                          StepValueName(page, step, row) + (step == StepGridPlayingStep() ? " (playing)" : "");
  PascalFromString(tag, title);
  RECT client{};
  GetClientRect(grid, &client);
  // The division drops any remainder: a height of 130 over 4 rows gives 32 each, and the last area
  // ends at 128.
  const int32_t rowHeight = client.bottom / kStepGridRows;
  const int32_t left = gridArea.left + kStepGridInset + step * kStepCellWidth;
  *area = Rect{int16_t(gridArea.top + row * rowHeight), int16_t(left), int16_t(gridArea.top + (row + 1) * rowHeight),
               int16_t(left + kStepCellWidth)};
  return true;
}

}  // namespace

bool KeyboardHelpTag(Point local, StringPtr title, StringPtr text, Rect* area) {
  const HWND dialog = gKeyboardWindow != nullptr ? gKeyboardWindow->window : 0;
  if (dialog == 0) return false;
  // Over bare background this returns the dialog itself, and it also finds hidden children, such
  // as the panel's controls while the panel is off; the next line turns both away.
  const HWND child = ChildWindowFromPoint(dialog, POINT{local.h, local.v});
  if (child == 0 || child == dialog || !IsWindowVisible(child)) return false;
  const int32_t item = GetDlgCtrlID(child);
  const Rect childArea = ItemArea(dialog, child);
  // Cleared before the grid's branch, which fills only the title, so no old text stays with a
  // step's tag.
  text[0] = 0;
  if (item == kKeyboardStepGrid) return ShowStepHelpTag(child, local, childArea, title, area);
  for (const TaggedItem& tagged : kTaggedItems) {
    if (item < tagged.first || item > tagged.last) continue;
    TbStringListGet(title, kKeyboardHelpTags, int16_t(2 * tagged.part + 1));
    TbStringListGet(text, kKeyboardHelpTags, int16_t(2 * tagged.part + 2));
    *area = childArea;
    // An empty title means no tag, though the text and area are already written; they count only
    // when the result is true.
    return title[0] != 0;
  }
  return false;
}
