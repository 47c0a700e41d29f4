// The beat indicator of recording: while recording is asked for or runs,
// the transport's Record button flashes twice a beat (or, with the steady
// option, stays still). This side keeps the flash state and asks the
// transport to redraw the button; the transport draws it. User-interface
// thread only; the play counters are read as single words without a lock.
#pragma once
#include <cstdint>

// Bits of the indicator option: steady without blink keeps the button
// still.
constexpr uint16_t kBeatIndicatorSteady = 0x8000, kBeatIndicatorBlink = 0x0800;
// STAND-IN(preferences): the indicator option joins the stored settings
// with the preferences page that sets it; until then the button blinks.
extern uint16_t gBeatIndicatorOption;

// Set while the button shows the flash of the beat: the transport draws
// it with its off look then.
extern bool gBeatIndicatorLit;
// Set once the steady option has drawn the button still.
extern bool gBeatIndicatorDrawnSteady;
// The phase last shown.
extern int32_t gBeatIndicatorPhase;

// The phase of the beat: two a beat from the play counters; under an
// external clock the platform tick, renewed once a half beat of the tempo
// has passed since the last one.
int32_t GetBeatIndicatorPhase();
// The idle pass's step: a new phase flips the flash.
void UpdateBeatIndicator();
// A transport button pressed: the flash starts again from off.
void ResetBeatIndicator();
