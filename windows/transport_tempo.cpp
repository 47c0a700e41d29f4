// The Transport window's tempo readout, arrows and slider.
#include "windows/transport_tempo.h"

int32_t gTempoSliderPos = 0;

int32_t CurrentStoredTempo() { return 1200; }
int32_t EffectiveTempo() { return 1200; }
void UpdateTempoSlider() {}
int32_t TempoAtSliderPosition(int32_t, int32_t) { return kSliderLowestTempo; }
void SetTempoFromSlider(int32_t) {}
void SetTempoFromValue(int32_t, bool) {}
void RecordTempoChange(int32_t) {}
int32_t HandleTempoArrows(Point) { return 0; }
void DragTempoSlider(Point) {}
void ClickTempoDisplay(Point) {}
void ClickTempoReadout(Point) {}
