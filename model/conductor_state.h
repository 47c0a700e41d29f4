// The conductor state in force at a tick: meter, tempo, key and master
// volume, from the section header's defaults and the events of its list.
#pragma once
#include <cstdint>

#include "model/conductor_event.h"
#include "model/section.h"

void ApplyConductorEvent(const ConductorEvent* event, ConductorState* state);
// Beats per bar and clocks per beat from the header (0 read as 1); returns
// clocks per bar.
int32_t InitMeterFromSection(const Section* section, ConductorState* state);
// InitMeterFromSection, then the first time signature of the list (or its end
// record). A list whose first record has an impossible type is replaced by a
// new default list first.
ConductorEvent* FirstTimeSignatureEvent(Section* section, ConductorState* state);
// The next time signature after e, or the end record.
ConductorEvent* NextTimeSignatureEvent(ConductorEvent* e);
// gConductorState's meter becomes the one in force at the tick (current
// section); returns the next time signature after it.
ConductorEvent* GetMeterAtTime(int32_t tick);
// Applies the tempo and master-volume events at exactly the tick from
// position on; returns the position after every event at the tick.
ConductorEvent* ApplyEventsAtTick(ConductorEvent* position, int32_t tick, ConductorState* state);
// Defaults, every event before the tick, then the tempo and master-volume
// events at the tick (meter and key at the tick are not applied). Returns the
// list position reached.
ConductorEvent* GetConductorStateAt(int32_t tick, Section* section, ConductorState* state);
ConductorEvent* GetCurrentConductorStateAt(int32_t tick);
// The key in force just before the tick (current section); also stored in
// the state.
uint8_t GetKeyAt(int32_t tick, ConductorState* state);
