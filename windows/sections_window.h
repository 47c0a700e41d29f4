// The Sections window: one row for each of the song's first eight section
// slots (number, colour triangle, name and, by choice, its playing time or
// the time it has left), and a header with the chaining buttons, the timing
// options, the new-section and clear buttons and the total time left. A
// press selects, activates, renames, reorders or drags a section; the
// chaining mode and the timing options decide what playback does at a
// section's end. DrawSectionsWindow and ClickSectionsWindow are declared
// with the other main windows (windows/main_windows.h).
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/window_panes.h"
#include "ui/window_size_limits.h"

constexpr int32_t kSectionNameLength = 31;
// The type-ahead keeps at most this many characters.
constexpr int32_t kSectionTypeAheadLength = 63;

// How the song goes on at the end of a section, the wait before the next
// one plays, what the header and the rows show of the times.
struct SectionPlayOptions {
  uint8_t chainMode;    // SectionChainMode
  uint8_t waitSeconds;  // 0..kMostSectionWait
  uint8_t flags;        // kSectionShowTotalRemaining, kSectionOverallLoop
  uint8_t timeDisplay;  // SectionTimeDisplay
};
enum SectionChainMode : uint8_t {
  kSectionChainNone = 0,
  kSectionChainAdvanceAndPlay = 1,
  kSectionChainAdvanceToNext = 2,
  kSectionChainLooping = 3,  // advance and play while the overall loop is on
};
constexpr uint8_t kSectionShowTotalRemaining = 0x01, kSectionOverallLoop = 0x02;
enum SectionTimeDisplay : uint8_t { kSectionTimesHidden = 0, kSectionTimesTotal = 1, kSectionTimesRemaining = 2 };
constexpr uint8_t kMostSectionWait = 200;
extern SectionPlayOptions gSectionPlayOptions;

// Resources: the help tags, the row's context menu, the timing options.
constexpr int16_t kSectionsHelpTags = 193;
constexpr int16_t kSectionsContextMenu = 220;
enum SectionsContextItem : int16_t { kSectionsContextAdd = 1, kSectionsContextClear = 2, kSectionsContextMix = 3 };
constexpr int16_t kSectionTimingDialog = 147;
enum SectionTimingItem : int32_t {
  kSectionTimingWait = 3,
  kSectionTimingShowTotal = 4,
  kSectionTimingOverallLoop = 5,
  kSectionTimingNoTimes = 6,  // the three display choices follow in order
  kSectionTimingWaitArrows = 9,
};

// The header's buttons, left to right.
enum SectionsButton : int32_t {
  kSectionsButtonAdvancePlay = 0,
  kSectionsButtonAdvanceNext = 1,
  kSectionsButtonTiming = 2,
  kSectionsButtonNew = 3,
  kSectionsButtonClear = 4,
  kSectionsButtonCount = 5,
};

// Row columns: the number cell, the colour triangle, the name; the time
// column ends where the time title ends.
constexpr int16_t kSectionNumberLeft = 2, kSectionNumberRight = 24;
constexpr int16_t kSectionColourLeft = 26, kSectionColourRight = 38;
constexpr int16_t kSectionNameLeft = 42;
constexpr int16_t kSectionTimeRight = 340;
// A press on the time title: right of this x, within this many pixels of
// the header's bottom.
constexpr int16_t kSectionTimeTitleLeft = 334, kSectionTimeTitleHeight = 12;

// Makes the window's port current; false without the window.
bool SelectSectionsPort();
// Layout, local to the window.
int16_t SectionRowHeight();
int32_t FirstVisibleSectionRow();
Rect SectionsButtonRect(int32_t button);
// The row's rectangle when it is visible, else an empty one.
Rect SectionRowRect(int32_t row);
// The left edge of the time column (its width fits "99:08:08:08").
int16_t SectionTimeLeft();
// The number of sections among the rows.
int32_t CountSections();
bool SectionExists(int32_t row);
// Whether the row's section is selected in the list.
bool IsSectionRowSelected(int32_t row);
void SetSectionRowSelected(int32_t row, bool selected);
// The name a row shows: the section's, at most kSectionNameLength
// characters, or "Empty" for an empty slot.
void GetSectionRowName(int32_t row, StringPtr name);

// The time a row shows (time-code subframes), or -1 for "-----"; the
// total the header shows.
int32_t SectionRowTime(int32_t row);
int32_t TotalRemainingTime();
// Hours:minutes:seconds:frames of the subframes at the current frame rate.
void FormatSectionTime(int32_t subframes, StringPtr text);

void DrawSectionRow(int32_t row);
void DrawTotalRemaining();
// Invalidates the row (and the header's total with withTotal).
void SelectSectionRow(int32_t row, bool withTotal);
// The idle pass's countdown: while a section plays and the rows show the
// remaining times (or the header the total remaining), the playing row and
// the total are drawn again when 59 ticks have passed since the last time.
void CountDownSectionTimes();
void RedrawSectionsWindow();
// Scrolls the current section's row into view.
void RevealCurrentSection();
void ScrollSectionsBy(int32_t rows);

// The help tag of a local point: its entry of "SHelpTags" into text and
// the part it stands for into area; false outside every part.
bool SectionsHelpTag(Point where, StringPtr text, Rect* area);

// Presses and keys.
void HandleSectionsClick(const EventRecord& event);
void SectionRowClick(int32_t row, bool fromMouse, uint16_t modifiers);
// Makes a new empty section in the first empty row; the maximum text
// when every row holds one. noErr, 1 when refused, or the error shown.
OSErr AddSection();
// The Clear command in this window, as one undo step over the song.
void DeleteSelectedSections();
void AdvanceSection(int32_t step);
void SectionTypeAhead(uint8_t character);
void ClearSectionTypeAhead();
void SelectSectionAndRedraw(int32_t row);
// Makes the current section's settings live; the Tracks window shows it
// with the column edges it keeps.
void ActivateSectionAndFollow();
void SelectSectionRange(int32_t row, uint16_t modifiers);
void CopyBackSubsectionSettings();
// The Section Timing Options dialog; true when OK stored new options.
bool RunSectionTimingDialog();
// The in-place edit of the row's name; true when it changed.
bool RenameSectionRow(int32_t row);

// Moving rows (windows/section_drags.cpp). MoveSectionBlock moves the
// selected sections so that the first lands on the row; false (nothing
// moved) when the block would end past the last row or nothing is
// selected. withUndo makes the move one undo step.
bool MoveSectionBlock(int32_t row, bool withUndo);
// The drag of the selected rows from a press on row; true when they moved.
bool DragSectionRows(int32_t row);
// The drag of a section onto the graphic editor, and the drop there.
void DragSectionToEditor(int32_t row);
OSErr DropSectionIntoEditor(int32_t section, int32_t tick, bool independent);

// What playback asks (gWindows).
void GetNextChainSection(int32_t* mode, int32_t* pauseSeconds);
uint8_t GetSectionsWindowOption();

// Fills the hooks that reach this window.
void WireSectionsWindow();
