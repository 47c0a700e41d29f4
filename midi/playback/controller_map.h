// Which output a controller sent by a playing track changes: the first main
// output whose slot 0 is in use on the controller's device type, port and
// channel and whose pan or volume controller it is. The clock thread asks
// this for every controller it sends, so instead of walking the outputs
// table each time it keeps a map of the table's (type, port, channel,
// controller) keys, bucketed by controller and channel. The map is checked
// against the table once per tick, at the tick's first controller: it is
// rebuilt when any main output's key fields, the number of main outputs or
// the table's address differ from those it was built from, so an edit of
// the outputs by any road is seen from the next tick on. Clock thread only
// (or a caller that plays ticks itself); allocates nothing.
#pragma once
#include <cstdint>

#include "model/output_channel.h"
#include "model/outputs_table_records.h"

// ScheduleTick, at every pass: the next controller checks the map against
// the table first.
void RecheckControllerMap();
// What the map answers without a lookup: the outputs table it was last
// checked against (set to no table's address at every pass, so that the
// next controller checks), and for each controller the channels on which
// it maps some main output (bit c for channel c).
struct ControllerMapSummary {
  const OutputChannel* checkedOutputs;
  uint16_t channelsOf[256];
};
extern ControllerMapSummary gControllerMapSummary;
// Whether FindControllerOutput may find an output for the controller on the
// channel (0..15). Inline and false for nearly every controller a song
// plays, so those cost no lookup.
inline bool ControllerMayMapOutput(uint8_t controller, int32_t channel) {
  const ControllerMapSummary& m = gControllerMapSummary;
  return m.checkedOutputs != gOutputs || ((m.channelsOf[controller] >> channel) & 1) != 0;
}
// The output the controller of (device type, port, channel) changes, with
// whether it is that output's pan controller (else its volume controller);
// null when no main output maps it.
OutputChannel* FindControllerOutput(int32_t deviceType, int32_t port, int32_t channel, uint8_t controller,
                                    bool* isPan);
// The same answer from a walk of the outputs table, for any thread and
// outside the ticks (the chase before play).
OutputChannel* WalkForControllerOutput(int32_t deviceType, int32_t port, int32_t channel, uint8_t controller,
                                       bool* isPan);
