// The pixel patterns, colour icons and Windows icons a colour scheme loads,
// by the ids of the applied style record, the redraw of every window after
// a scheme change, and the windows' background colour.
#pragma once
#include <cstdint>

#include "platform/draw/color_icon.h"
#include "platform/draw/pixpat.h"
#include "platform/status.h"
#include "ui/colour_hooks.h"

constexpr int kSchemePatternCount = 13;
constexpr int kSchemeIconCount = 9;
constexpr int kSchemeWinIconCount = 3;
// The Windows icons' size when the style record gives none.
constexpr int16_t kDefaultSchemeIconSize = 48;

extern TbPixPattern* gSchemePatterns[kSchemePatternCount];
extern TbColorIcon* gSchemeIcons[kSchemeIconCount];
extern WindowsIconRecord gSchemeWinIcons[kSchemeWinIconCount];

// Loads the Windows icon resource of the id into the record, zeroing the
// fields its information fills, with the tag and size; kErrUnimplemented
// (-4) when there is no such icon, which leaves the record without one.
OSErr LoadWindowsIconRecord(WindowsIconRecord* record, int16_t id, int16_t size, OSType tag);

// Patterns 0 to 12 from the style record's pattern ids; with skipTwo
// (Option held while the scheme is applied) patterns 5 and 6 are left out.
// Each slot loaded replaces the pattern it held; the first pattern that
// does not load ends the loading, and the slots after it keep theirs.
void LoadSchemePatterns(bool skipTwo);
void DisposeSchemePatterns();
// Releases the scheme's colour icons and Windows icons.
void DisposeSchemeIcons();
// Replaces the scheme's colour icons and Windows icons with those of the
// style record; iconSize is the Windows icons' size.
void LoadSchemeIcons(int16_t iconSize);
// Redraws every window in the order the program always has.
void RedrawAfterSchemeChange();
// The windows' background colour (the preferences' colour, else entry 79
// of the scheme colour table, else white) becomes the background colour of
// the current port, or with all of every listed window's port; the scheme
// patterns are released afterwards, so that the plain colour shows.
void ApplyBackColorToWindows(bool all);
// A window with nothing to show draws its background: the current port's
// whole area in the windows' background colour, which becomes the port's
// plain background.
void DrawEmptyWindow();
