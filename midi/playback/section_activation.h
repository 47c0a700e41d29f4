// Making a section current: the views, the transport's locators, the play
// range, the tempo control and the sync mode all take their state from the
// section. Also the section-length bookkeeping and the walks over the
// sections marked in the sections window.
#pragma once
#include <cstdint>

#include "model/section.h"

// The program-side values a section carries in and out: the zoom step
// (header 49), the zoom exponent (219), the editor zoom (190), the view
// range (202, 206) and bit 0 of the display flags (play flag bit 1).
extern uint8_t gProgramZoomStep;
extern uint8_t gProgramZoomExponent;
extern float gProgramEditorZoom;
extern int32_t gViewRangeStart;
extern int32_t gViewRangeEnd;
extern uint8_t gDisplayFlags;

void ActivateCurrentSection(bool prepareRecording);
void LoadSectionState();
// Stores the current section's length; while it plays, the play end
// follows.
void SetSectionLength(int32_t endTick);
// The length in time-code subframes (header 132), 0x7FFFFFFF without an end;
// with transportToo the transport's end time takes the same value.
void UpdateSectionLengthSubframes(bool transportToo);
extern int32_t gTransportEndSubframes;
void UpdateSmpteOffsetFromSection();
void ScrollEditorToSection();
void ApplySectionTempoScale();
void UpdateSyncModeForSection();
int32_t GetSectionsScroll();
void SetSectionsScroll(int32_t value);
// 1 when the current mouse event follows the time in *lastTime by at most
// the double-click interval; stores the new time.
int32_t IsDoubleClick(uint32_t* lastTime);
int32_t TicksToViewX(int32_t tick);
int32_t CountFlaggedSections(int32_t* first, int32_t* last);
void ClearSectionMarks();
