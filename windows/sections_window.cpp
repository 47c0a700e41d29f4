// Rows are drawn straight from the section slots on every paint: there are
// at most eight and any window may rename, add or remove a section. A
// section's selection lives in its own play flags, so the playback walks
// over the marked sections see what the list shows.
#include "windows/sections_window.h"

#include <algorithm>
#include <cstdio>

#include "core/engine_lock.h"
#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "editors/scheme_drawing.h"
#include "midi/clock/time_base_smpte.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/playback.h"
#include "model/current_state.h"
#include "model/section_flags.h"
#include "model/tempo_map.h"
#include "model/time_code.h"
#include "model/track_names.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "ui/colour_math.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "windows/main_windows.h"

// Shared by the list's drawing, the header clicks, the timing dialog and, through
// GetNextChainSection, the playback chain.
SectionPlayOptions gSectionPlayOptions = {};

namespace {

// The remaining times count down in whole seconds: the playing row is drawn
// again a little more often than once a second.
constexpr uint32_t kSectionCountdownTicks = 59;
uint32_t gLastSectionCountdown = 0;

constexpr int16_t kMiscSections = 28, kMiscEach = 53, kMiscEachRemain = 54,
                  kMiscTotalRemain = 55;  // "Misc" entries 29, 54, 55, 56
constexpr int16_t kBold = 1;
constexpr int16_t kSectionsButtonWidth = 18, kSectionsButtonGap = 2, kSectionsButtonLeft = 4;
constexpr int16_t kTotalLabelLeft = 110;
// Less than this many subframes left of the playing section shows it as
// played.
constexpr int32_t kAlmostPlayed = 15;
// As a stored lengthSubframes this value counts as no length, and TotalRemainingTime stays one
// below it.
constexpr int32_t kNoEnd = 0x7FFFFFFF;
constexpr uint32_t kPlatformTicksPerSecond = 60;
// The scheme colour of the window's background.
constexpr int16_t kSchemeWindowBack = 9;

const char* const kSectionsButtonCaptions[kSectionsButtonCount] = {">", ">|", "...", "+", "x"};
// The caption for the next DrawSectionsButtonCaption call. DrawBeveledButton takes a callback
// without arguments, so the text is passed here and the place in gScratchRect.
const char* gSectionsGlyphCaption = "";

bool SectionsFlatStyle() { return (gDrawFlags & kDrawFlagAltLayout) != 0; }

// Null for a row out of range, for an empty slot and before the slot array exists; the row
// functions below rely on this one check. The pointer leads into a handle's block, so it should
// not be kept over calls that may resize it.
const Section* SectionAt(int32_t row) {
  if (row < 0 || row >= SectionRowsInArray() || gSectionHandles == nullptr || gSectionHandles[row] == 0) return nullptr;
  return static_cast<const Section*>(TbHandleDeref(gSectionHandles[row]));
}

Rect SectionsPortBounds() {
  Rect bounds{};
  if (gSectionsWindow != nullptr && gSectionsWindow->port != nullptr)
    GetPortBoundsLocal(gSectionsWindow->port, &bounds);
  return bounds;
}

// The rows end where the scroll bar begins.
Rect SectionsListBounds() {
  Rect bounds = SectionsPortBounds();
  // Held at the left edge at least, so a very narrow window gives an empty list and not an
  // inverted rectangle.
  if (gSectionsWindow != nullptr && gSectionsWindow->control1 != 0)
    bounds.right = int16_t(std::max<int32_t>(bounds.left, bounds.right - gScrollBarWidth));
  return bounds;
}

void DrawSectionsFitted(int16_t x, int16_t baseline, ConstStringPtr text, int16_t width) {
  uint8_t fitted[256];
  TbPenMoveTo(x, baseline);
  // A negative width, as when the time leaves no room for the name, counts as 0.
  TbTextDraw(FitPStringToWidth(text, fitted, std::max<int16_t>(width, 0), false));
}

void DrawSectionsRightAligned(int16_t right, int16_t baseline, ConstStringPtr text) {
  TbPenMoveTo(int16_t(right - TbTextWidth(text)), baseline);
  TbTextDraw(text);
}

void DrawSectionsButtonCaption() {
  Str255 caption;
  TbStringCopyCToPascal(gSectionsGlyphCaption, caption);
  const int16_t width = TbTextWidth(caption);
  TbPenMoveTo(int16_t((gScratchRect.left + gScratchRect.right - width) / 2), int16_t(gScratchRect.bottom - 3));
  TbTextDraw(caption);
}

// The chain mode buttons stay down while their mode is on, with the looping form shown on the
// first; the other buttons run a command and have no lasting state.
bool SectionsButtonPressed(int32_t button) {
  const uint8_t mode = gSectionPlayOptions.chainMode;
  if (button == kSectionsButtonAdvancePlay) return mode == kSectionChainAdvanceAndPlay || mode == kSectionChainLooping;
  if (button == kSectionsButtonAdvanceNext) return mode == kSectionChainAdvanceToNext;
  return false;
}

void DrawSectionsButtons() {
  for (int32_t button = 0; button < kSectionsButtonCount; ++button) {
    gScratchRect = SectionsButtonRect(button);
    gSectionsGlyphCaption = kSectionsButtonCaptions[button];
    DrawBeveledButton(SectionsButtonPressed(button) ? 1 : 0, DrawSectionsButtonCaption, true);
  }
}

// The right end of the total time in the header.
int16_t TotalRemainingRight() {
  constexpr int16_t kGap = 6;
  return int16_t(SectionTimeLeft() - kGap);
}

void DrawSectionsHeader(const Rect& bounds) {
  const int16_t bottom = SectionsListFixedHeight();
  const int16_t baseline = int16_t(bottom - 4);
  Str255 text;
  TbTextStyleSet(kBold);
  GetMiscString(kMiscSections, text);
  // Centred over the window; beside the total time when that shows, so
  // that the two never overlap.
  const int16_t width = TbTextWidth(text);
  // For a window from 0 to 300 and a title 60 wide, left is (0 + 300 - 60) / 2 = 120. If the total
  // time would reach past that, the title is centred in the space right of the time column, but
  // starts no closer to it than 8 pixels.
  int16_t left = int16_t((bounds.left + bounds.right - width) / 2);
  if ((gSectionPlayOptions.flags & kSectionShowTotalRemaining) != 0 && left < TotalRemainingRight()) {
    constexpr int16_t kGap = 8;
    const int16_t from = int16_t(kSectionTimeRight + kGap);
    left = std::max<int16_t>(from, int16_t((from + bounds.right - width) / 2));
  }
  TbPenMoveTo(left, baseline);
  TbTextDraw(text);
  // Back to plain style before the column title, so that it and the total time are measured and
  // drawn plain.
  TbTextStyleSet(0);
  if (gSectionPlayOptions.timeDisplay != kSectionTimesHidden) {
    GetMiscString(gSectionPlayOptions.timeDisplay == kSectionTimesTotal ? kMiscEach : kMiscEachRemain, text);
    DrawSectionsRightAligned(kSectionTimeRight, baseline, text);
  }
  DrawSectionsButtons();
  if ((gSectionPlayOptions.flags & kSectionShowTotalRemaining) != 0) DrawTotalRemaining();
  // The line takes the header's lowest pixel row, just above the first list row.
  TbPenMoveTo(bounds.left, int16_t(bottom - 1));
  TbPenLineTo(bounds.right, int16_t(bottom - 1));
}

void DrawColourTriangle(int32_t row, const Rect& area) {
  PaletteColor colour{};
  GetPaletteColor(&colour, row + 1);
  // Palette parts are shifted into the high byte of 16-bit ones: 255 becomes 0xFF00.
  const TbRGBColor rgb = {uint16_t(colour.red << 8), uint16_t(colour.green << 8), uint16_t(colour.blue << 8)};
  TbRGBColor fore{};
  TbColorForeGet(&fore);
  TbColorForeSet(&rgb);
  const int16_t middle = int16_t((area.top + area.bottom) / 2);
  // Points are given vertical first: the triangle stands 10 pixels high around the row's middle
  // and points right. It is filled with the section's colour and then framed in the previous
  // foreground colour.
  const Point corners[3] = {{int16_t(middle - 5), kSectionColourLeft},
                            {middle, kSectionColourRight},
                            {int16_t(middle + 5), kSectionColourLeft}};
  TbPolygonPaint(corners, 3);
  TbColorForeSet(&fore);
  TbPolygonFrame(corners, 3);
}

// Gives -1 when nothing plays and also when the playing section is not in a slot, so callers must
// allow for -1 during playback too.
int32_t PlayingRow() {
  if (!gPlaying || gPlaySectionHandle == 0 || gSectionHandles == nullptr) return -1;
  for (int32_t row = 0; row < SectionRowsInArray(); ++row)
    if (gSectionHandles[row] == gPlaySectionHandle) return row;
  return -1;
}

// Subframes of playing time from the section's start to the song position.
int32_t ElapsedSubframes() { return TicksToSubframes(std::max<int32_t>(gSongPosition.tick, 1)); }

// A section without an end, or with a negative length, counts as 0, so neither can distort a row's
// time or the total.
int32_t StoredLength(const Section* section) {
  return section->lengthSubframes == kNoEnd ? 0 : std::max<int32_t>(section->lengthSubframes, 0);
}

// A section that records shows how long its recording runs so far.
int32_t RecordingLength(const Section* section) {
  // Applies to the current section while recording or punching is requested; the other sections
  // show their stored length.
  if (section != gCurrentSection || !TransportRequestHas(kTransportRecordStart | kTransportPunch))
    return StoredLength(section);
  return TicksToSubframes(std::max<int32_t>(section->highestTick, 1));
}

// Adding 0.5 before the cut to an integer rounds to the nearest subframe, as the rate need not be
// a whole number.
int32_t WaitSubframes() { return int32_t(gSectionPlayOptions.waitSeconds * SubframesPerSecond() + 0.5); }

}  // namespace

// Makes the window's port current and leaves it so. On false there is nothing to draw in, and
// callers stop.
bool SelectSectionsPort() {
  if (gSectionsWindow == nullptr || gSectionsWindow->port == nullptr) return false;
  TbPortCurrentSet(gSectionsWindow->port);
  return true;
}

// At least 1, because the click, drag and help code divide by it.
int16_t SectionRowHeight() { return gSectionsRowHeight > 0 ? gSectionsRowHeight : 1; }

int32_t FirstVisibleSectionRow() {
  if (gSectionsWindow == nullptr) return 0;
  // Limited to the existing rows, since the scroll bar may still hold a value from before sections
  // were removed. With no rows the result is 0.
  return std::clamp<int32_t>(GetScrollBarValue(gSectionsWindow, 0, kAxisVertical), 0,
                             std::max<int32_t>(SectionRowsInArray() - 1, 0));
}

Rect SectionsButtonRect(int32_t button) {
  // Buttons are 18 wide and 20 apart: button 2 runs from 4 + 2 * 20 = 44 to 62.
  const int16_t left = int16_t(kSectionsButtonLeft + button * (kSectionsButtonWidth + kSectionsButtonGap));
  return {3, left, int16_t(SectionsListFixedHeight() - 3), int16_t(left + kSectionsButtonWidth)};
}

// A row outside the view gives an empty rectangle, which callers recognise by bottom <= top. With
// row 2 at the top and rows 20 high, row 4 begins 40 below the header.
Rect SectionRowRect(int32_t row) {
  const int32_t first = FirstVisibleSectionRow();
  if (row < first || row >= first + VisibleSectionRows()) return {};
  const Rect bounds = SectionsListBounds();
  const int16_t top = int16_t(SectionsListFixedHeight() + (row - first) * SectionRowHeight());
  return {top, bounds.left, int16_t(top + SectionRowHeight()), bounds.right};
}

int16_t SectionTimeLeft() {
  // Wide enough for hours, minutes, seconds and frames whole.
  Str255 widest;
  TbStringCopyCToPascal("99:08:08:08", widest);
  // Comes from measured text, so the column's left edge moves with the font in use.
  return int16_t(kSectionTimeRight - TbTextWidth(widest));
}

// Counts filled slots, so it is less than SectionRowsInArray when there are gaps; it is no bound
// for a loop over rows.
int32_t CountSections() {
  int32_t count = 0;
  for (int32_t row = 0; row < SectionRowsInArray(); ++row) count += SectionExists(row) ? 1 : 0;
  return count;
}

bool SectionExists(int32_t row) { return SectionAt(row) != nullptr; }

bool IsSectionRowSelected(int32_t row) {
  const Section* section = SectionAt(row);
  return section != nullptr && (section->playFlags & kSectionMarkedForChain) != 0;
}

// Marks or unmarks the row without redrawing it; callers do that once after their changes. An
// empty row is passed over.
void SetSectionRowSelected(int32_t row, bool selected) {
  auto* section = const_cast<Section*>(SectionAt(row));
  if (section == nullptr) return;
  // The clock reads the section's play flags while the song plays, and the
  // audio thread reads them through the tempo map without the lock.
  const EngineEditScope edit;
  const uint8_t flags = uint8_t(selected ? section->playFlags | kSectionMarkedForChain
                                         : section->playFlags & ~kSectionMarkedForChain);
  // The new byte is worked out first and stored in one atomic write, so a reader without the lock
  // sees either the old flags or the new ones. The edit scope covers the read and the write
  // together.
  __atomic_store_n(&section->playFlags, flags, __ATOMIC_RELAXED);
}

void GetSectionRowName(int32_t row, StringPtr name) {
  const Section* section = SectionAt(row);
  if (section == nullptr) {
    GetMiscString(kMiscEmpty, name);
    return;
  }
  // A name read from a song is bounded to what the row may show; a section
  // without one (a new section) shows the default name.
  CopyPascalStringMax(NameOrDefault(section->name), name, kSectionNameLength);
}

// The time a row shows, in subframes, or -1 for a section counted as played, which is drawn as
// dashes. While the remaining times show, rows above the playing one give -1, rows below it their
// full length, and the playing row what is left.
int32_t SectionRowTime(int32_t row) {
  const Section* section = SectionAt(row);
  if (section == nullptr) return 0;
  const int32_t length = RecordingLength(section);
  if (gSectionPlayOptions.timeDisplay != kSectionTimesRemaining) return length;
  const int32_t playing = PlayingRow();
  if (playing < 0 || row > playing) return length;
  if (row < playing) return -1;
  const int32_t left = length - ElapsedSubframes();
  // With length 1000 and 990 elapsed, 10 are left, which is under 15 and gives -1; with 980
  // elapsed the row shows 20.
  return left < kAlmostPlayed ? -1 : left;
}

// Adds up the sections from the playing one down, or all of them when none plays. Sections not
// playing count their length plus the wait. With lengths 1000, 2000 and 3000, a wait of 100 and
// row 1 playing at 500, the total is 1500 + 3100 = 4600.
int32_t TotalRemainingTime() {
  const int32_t playing = PlayingRow();
  const int32_t wait = WaitSubframes();
  int64_t total = 0;
  for (int32_t row = 0; row < SectionRowsInArray(); ++row) {
    const Section* section = SectionAt(row);
    if (section == nullptr || (playing >= 0 && row < playing)) continue;
    const int32_t length = StoredLength(section);
    if (row != playing) {
      // During the pause before a section starts, it counts in full along with the rest of the
      // pause. The signed difference tells whether the deadline lies ahead even when the tick
      // counter wraps; 30 ticks left are half a second.
      total += length + wait;
    } else if (gChainRestartDeadline != 0 && int32_t(gChainRestartDeadline - TbTicks()) > 0) {
      const uint32_t ticksLeft = gChainRestartDeadline - TbTicks();
      total += length + int32_t(ticksLeft * SubframesPerSecond() / kPlatformTicksPerSecond + 0.5);
    } else {
      total += std::max<int32_t>(length - ElapsedSubframes(), 0);
    }
  }
  // The sum is kept in 64 bits so that long sections cannot overflow it, and is then cut to
  // 0x7FFFFFFE.
  return int32_t(std::min<int64_t>(total, kNoEnd - 1));
}

void FormatSectionTime(int32_t subframes, StringPtr text) {
  SmpteFields fields{};
  // A negative time is shown as zero.
  SubframesToSmpteByFormat(std::max<int32_t>(subframes, 0), &fields);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d:%02d", fields.hours, fields.minutes, fields.seconds,
                fields.frames);
  TbStringCopyCToPascal(buffer, text);
}

void DrawTotalRemaining() {
  if (!SelectSectionsPort()) return;
  const int16_t bottom = SectionsListFixedHeight();
  const int16_t baseline = int16_t(bottom - 4);
  Str255 label;
  GetMiscString(kMiscTotalRemain, label);
  Str255 time;
  FormatSectionTime(TotalRemainingTime(), time);
  const int16_t right = TotalRemainingRight();
  Rect area = {2, kTotalLabelLeft, int16_t(bottom - 2), right};
  // Redrawn alone while playing: the window's own ground, whatever colour
  // the buttons left behind.
  SetSchemeBackColor(kSchemeWindowBack);
  TbRectErase(&area);
  // The time is drawn whole and the label gets what remains, less a gap of 4, shortened if it does
  // not fit.
  DrawSectionsFitted(kTotalLabelLeft, baseline, label, int16_t(right - kTotalLabelLeft - TbTextWidth(time) - 4));
  DrawSectionsRightAligned(right, baseline, time);
}

// Paints a row complete with its own ground, so rows do not depend on each other's order. The
// background colour is put back at the end, because a selected row draws on the highlight colour.
void DrawSectionRow(int32_t row) {
  const Rect area = SectionRowRect(row);
  if (area.bottom <= area.top) return;
  // Rows outside the area being repainted are skipped, so invalidating one row costs one row's
  // drawing.
  if (!IsRectVisible(&area)) return;
  TbRGBColor back{};
  TbColorBackGet(&back);
  SetSchemeBackColor(kSchemeWindowBack);
  if (IsSectionRowSelected(row)) {
    TbRGBColor highlight{};
    GetHighlightColor(&highlight);
    TbColorBackSet(&highlight);
  }
  TbRectErase(&area);
  const int16_t baseline = int16_t(area.bottom - 1 - gListTextHeight / 2);
  char number[8];
  std::snprintf(number, sizeof number, SectionsFlatStyle() ? "%02d" : "%d)", int(row + 1));
  Str255 text;
  TbStringCopyCToPascal(number, text);
  if (SectionsFlatStyle()) {
    Rect cell = {area.top, kSectionNumberLeft, area.bottom, kSectionNumberRight};
    TbRectFrame(&cell);
  }
  DrawSectionsRightAligned(int16_t(kSectionNumberRight - 3), baseline, text);
  const bool exists = SectionExists(row);
  if (exists) DrawColourTriangle(row, area);
  // The name may use the width up to the row's edge when no time is drawn, as in an empty row;
  // otherwise it ends 4 pixels before the time column.
  int16_t nameRight = int16_t(area.right - 2);
  if (exists && gSectionPlayOptions.timeDisplay != kSectionTimesHidden) {
    nameRight = int16_t(SectionTimeLeft() - 4);
    const int32_t time = SectionRowTime(row);
    if (time < 0) {
      TbStringCopyCToPascal("-----", text);
    } else {
      FormatSectionTime(time, text);
    }
    uint8_t fitted[256];
    DrawSectionsRightAligned(kSectionTimeRight, baseline,
                     FitPStringToWidth(text, fitted, int16_t(kSectionTimeRight - SectionTimeLeft()), false));
  }
  GetSectionRowName(row, text);
  DrawSectionsFitted(kSectionNameLeft, baseline, text, int16_t(nameRight - kSectionNameLeft));
  TbColorBackSet(&back);
}

// Draws into the port that is current on entry. The scroll bar is brought up to date first,
// because it decides which row is at the top.
void DrawSectionsWindow() {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  UpdateSectionsScrollBar();
  // Set again so that the drawing goes to the entry port whatever port the scroll bar update left
  // current.
  TbPortCurrentSet(port);
  SetSchemeBackColor(kSchemeWindowBack);
  const Rect bounds = SectionsPortBounds();
  TbRectErase(&bounds);
  UseListFont();
  DrawSectionsHeader(SectionsListBounds());
  const int32_t first = FirstVisibleSectionRow();
  const int32_t end = std::min(SectionRowsInArray(), first + VisibleSectionRows());
  for (int32_t row = first; row < end; ++row) DrawSectionRow(row);
}

// Marks the row for repainting, and with withTotal the header too if it shows the total; the
// selection itself does not change.
void SelectSectionRow(int32_t row, bool withTotal) {
  if (gSectionsWindow == nullptr || gSectionsWindow->window == 0) return;
  const Rect area = SectionRowRect(row);
  if (area.bottom > area.top) {
    const RECT invalid = {area.left, area.top, area.right, area.bottom};
    // The window's ground is not erased beforehand, because the row drawing erases its own area.
    InvalidateRect(gSectionsWindow->window, &invalid, false);
  }
  if (withTotal && (gSectionPlayOptions.flags & kSectionShowTotalRemaining) != 0) {
    const RECT header = {0, 0, SectionsListBounds().right, SectionsListFixedHeight()};
    InvalidateRect(gSectionsWindow->window, &header, false);
  }
}

void CountDownSectionTimes() {
  if (gPlaySectionHandle == 0 || gSectionHandles == nullptr) return;
  // Without remaining times or a total, nothing on screen counts down.
  if (gSectionPlayOptions.timeDisplay != kSectionTimesRemaining &&
      (gSectionPlayOptions.flags & kSectionShowTotalRemaining) == 0)
    return;
  const uint32_t now = TbTicks();
  // The unsigned difference stays right when the tick counter wraps. At 60 ticks a second, 59 lets
  // a redraw through just before each second is over.
  if (now - gLastSectionCountdown < kSectionCountdownTicks) return;
  gLastSectionCountdown = now;
  for (int32_t i = 0; i < SectionSlotCount(); ++i)
    if (gSectionHandles[i] == gPlaySectionHandle) SelectSectionRow(i, true);
}

// Only invalidates the window, so several calls in one action end in a single repaint.
void RedrawSectionsWindow() {
  if (gSectionsWindow == nullptr || gSectionsWindow->window == 0) return;
  UpdateSectionsScrollBar();
  InvalidateRect(gSectionsWindow->window, nullptr, false);
}

void ScrollSectionsBy(int32_t rows) {
  if (gSectionsWindow == nullptr || rows == 0) return;
  const int32_t first = FirstVisibleSectionRow();
  // The highest top row that still fills the window: with 8 rows and 5 visible it is 3, and with
  // fewer rows than fit it is 0.
  const int32_t last = std::max<int32_t>(SectionRowsInArray() - std::max<int32_t>(VisibleSectionRows(), 1), 0);
  const int32_t wanted = std::clamp<int32_t>(first + rows, 0, last);
  // At either end nothing is redrawn, which matters to the row drag, as it calls this repeatedly
  // while the pointer is outside the list.
  if (wanted == first) return;
  SetScrollBarValue(gSectionsWindow, 0, kAxisVertical, wanted);
  RedrawSectionsWindow();
}

// Scrolls by the least that brings the row into view. With rows 0 to 4 visible, row 6 scrolls by 6
// - 4 = 2 and becomes the lowest visible row.
void RevealCurrentSection() {
  const int32_t row = gCurrentSectionIndex;
  if (row < 0 || row >= SectionRowsInArray()) return;
  const int32_t first = FirstVisibleSectionRow();
  const int32_t visible = std::max<int32_t>(VisibleSectionRows(), 1);
  if (row < first) {
    ScrollSectionsBy(row - first);
  } else if (row >= first + visible) {
    ScrollSectionsBy(row - (first + visible - 1));
  }
}

// Finds the help text for a point and the rectangle it applies to; false when the point is on
// nothing that has a help text, and text is then left untouched.
bool SectionsHelpTag(Point where, StringPtr text, Rect* area) {
  // The order is that of the strings in kSectionsHelpTags, and the first three also follow the
  // button numbers, so the lists must change together.
  enum Tag : int16_t { kTagAdvancePlay, kTagAdvanceNext, kTagTiming, kTagNewSection, kTagDragToEditor, kTagRow };
  int16_t tag = -1;
  for (int32_t button = kSectionsButtonAdvancePlay; button <= kSectionsButtonTiming && tag < 0; ++button) {
    *area = SectionsButtonRect(button);
    if (TbPointInRect(where, area)) tag = int16_t(kTagAdvancePlay + button);
  }
  const int32_t header = SectionsListFixedHeight();
  if (tag < 0 && where.v >= header) {
    const int32_t row = FirstVisibleSectionRow() + (where.v - header) / SectionRowHeight();
    *area = SectionRowRect(row);
    if (row < SectionRowsInArray() && TbPointInRect(where, area)) {
      const bool onColour = where.h >= kSectionColourLeft && where.h < kSectionNameLeft;
      if (!SectionExists(row)) {
        tag = kTagNewSection;
      } else if (onColour && row != gCurrentSectionIndex) {
        tag = kTagDragToEditor;
        // The drag hint covers the colour column alone, so the rectangle is narrowed from the
        // whole row.
        area->left = kSectionColourLeft;
        area->right = kSectionNameLeft;
      } else {
        tag = kTagRow;
      }
    }
  }
  if (tag < 0) return false;
  // The string is appended, so the buffer must be emptied first.
  text[0] = 0;
  AppendIndexedString(kSectionsHelpTags, tag, text);
  return true;
}

void GetNextChainSection(int32_t* mode, int32_t* pauseSeconds) {
  // Works on a copy: the looping form is derived from the overall loop flag on each call, and the
  // stored mode, which the header buttons show, stays as it is.
  uint8_t chain = gSectionPlayOptions.chainMode;
  if (chain == kSectionChainAdvanceAndPlay && (gSectionPlayOptions.flags & kSectionOverallLoop) != 0)
    chain = kSectionChainLooping;
  *mode = chain;
  *pauseSeconds = std::min<uint8_t>(gSectionPlayOptions.waitSeconds, kMostSectionWait);
}

uint8_t GetSectionsWindowOption() { return gSectionPlayOptions.timeDisplay; }

// Fills the gWindows entries through which other code reaches this window without including it. It
// has to run before playback uses them to step through the sections or count down their times.
void WireSectionsWindow() {
  gWindows.GetNextChainSection = GetNextChainSection;
  gWindows.StepChainSection = AdvanceSection;
  gWindows.GetSectionsWindowOption = GetSectionsWindowOption;
  gWindows.RedrawSectionsWindow = RedrawSectionsWindow;
  gWindows.SelectSectionRow = [](int32_t row, bool withTotal) { SelectSectionRow(row, withTotal); };
  gWindows.CountDownSectionTimes = CountDownSectionTimes;
}
