// The Transport window's counter display: the song position as bar, beat
// and clock, the time code, the key and meter, the tempo and the position
// bar, each redrawn only when what it shows changed since it was last
// drawn. The counters draw with a font of their own, chosen from the style
// or from a list of fallbacks and kept until a colour scheme is applied.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/gdi/gdi.h"

// The counters' font and background brush; 0 until the next draw makes them.
extern HFONT gCounterFont;
extern HBRUSH gCounterBrush;
// The face the counters use when the style names none: these are tried in
// order, each with its cell height, the last taken when none is installed.
struct CounterFontChoice {
  const char* face;
  int16_t height;
};
constexpr CounterFontChoice kCounterFontFallbacks[] = {
    {"Century Gothic", 21}, {"Segoe UI", 24}, {"Tahoma", 20}, {"Microsoft Sans Serif", 20}};
// Style-record fields of the counters.
constexpr uint16_t kStyleCounterFontName = 678;  // length-prefixed, 32 bytes
constexpr uint16_t kStyleCounterFontSize = 1104;  // points, 0: the fallbacks'
// The transport display options: bit 0 shows the position counter.
extern uint8_t gTransportDisplayOptions;
constexpr uint8_t kTransportShowPosition = 0x01;
// The tempo readout's colours, which its slider shares.
constexpr int16_t kTempoBackground = 53;
constexpr int16_t kTempoText = 44;

// What the counters show: the position (bar, beat, clock), the key byte,
// the meter, the time code and the tempo in force, and the tick within the
// section's length. ReadTransportCounterValues takes them from the clock
// while playing, else from the song position.
struct TransportCounterValues {
  int32_t bar, beat, clock;
  uint8_t keyByte;
  int16_t beatsPerBar, beatUnit;
  int16_t hours, minutes, seconds, frames, subframes;
  int16_t tempo;  // tenths of BPM, scaled
  int32_t tick, sectionLength;
};
void ReadTransportCounterValues(TransportCounterValues* out);

// Draws the counters whose values changed; full forgets what was drawn
// first, so that every counter is drawn.
void DrawTransportCounters(bool full);
void RefreshTransportCounters();
// Forgets what was drawn, so that the next draw draws every counter.
void ResetTransportCounterCache();
// Lets the font and brush go, and forgets the port counter font's measures,
// to be made from the new scheme next draw.
void ReleaseCounterDrawing();
// The counter font in the current port: the style's counter face and size
// when it gives a size, else the list font at the size of the window's
// fields;
// gListTextHeight takes its descent.
void SetCounterFont();
// Draws the text ending at x on the pen's baseline, in the port's font.
void DrawReadoutText(ConstStringPtr text, int16_t rightX);
// The tempo readout (tenths of BPM) centred in its rectangle in the counter
// colours; the port and colours are kept.
void DrawTempoReadout(int16_t tempo);
