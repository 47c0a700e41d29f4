// The Transport window between its two sizes, both the height of the
// style's compact rectangle (kStyleTransportCompactRect). User-interface
// thread only.
#pragma once

// Compact: the rectangle's width, the port's origin at its top-left. Full:
// the style's transport width with the origin at 0, 0; floating in the
// alternative layout the origin is 3, 3 and the window 7 narrower and 6
// lower. The Transport's port stays current and is invalidated whole.
// Nothing without the window or while the style gives an empty size.
void SetTransportSize(bool compact);
// The Transport is compact when its port is no wider than the compact
// rectangle (false without the window); fitting gives it that form's size.
bool IsTransportCompact();
void FitTransportToWidth();
