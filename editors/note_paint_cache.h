// The GDI objects of one paint pass of the note painter: solid brushes by
// colour index, the current pen and the one it replaced, and the ghost or
// channel colour, created lazily and let go when the pass ends.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/gdi/gdi.h"

constexpr int32_t kNotePaintBrushSlots = 16;
constexpr int32_t kNotePaintPenSlot = 16;
constexpr int32_t kNotePaintColourSlot = 17;  // a colour value, not an object
constexpr int32_t kNotePaintOldPenSlot = 18;
constexpr int32_t kNotePaintSlots = 20;

// Made zeroed on the painter's stack, with both colour indexes -1.
struct NotePaintCache {
  HDC dc = 0;
  int16_t penColourIndex = -1;   // the colour whose pen is selected
  int16_t colourIndex = -1;      // the colour last asked for
  bool ghost = false;            // painting the looped repeats of a track
  uint32_t slots[kNotePaintSlots] = {};
};

// Deletes every brush of slots 0 to 15 and clears them.
void ReleaseNotePaintCache(NotePaintCache* cache);
// Deletes the object in the slot, when there is one, and keeps the new one.
void ReplaceCacheObject(NotePaintCache* cache, int32_t slot, HGDIOBJ object);
// The ghost colour: scheme entry 28 with 56 added to each component in 8
// bits (a component above 199 wraps round).
COLORREF GhostColour();
// Ghost mode: the ghost colour as the context's text colour and in the
// colour slot, and a pattern brush of it in slot 0.
void EnterGhostPaint(NotePaintCache* cache);
// Back to the own colours: the brushes go, to be made again for the
// colour asked for next.
void LeaveGhostPaint(NotePaintCache* cache);
// A pattern brush of an 8 x 2 one-bit pattern: a flat fill on displays
// deeper than 2 bits, a checker of text and background colour otherwise.
HBRUSH NewGhostPatternBrush();
// Outside ghost mode and pitch-bend painting, a channel other than the
// current one becomes current: its colour goes to the colour slot and solid
// brushes of it to slots 0 and 1. Whether the brushes changed.
bool SelectChannelBrushes(NotePaintCache* cache, int16_t channel, COLORREF channelColour, bool pitchBendPainting);
