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

// ScheduleTick, at every pass: the next controller checks the map against
// the table first.
void RecheckControllerMap();
// The output the controller of (device type, port, channel) changes, with
// whether it is that output's pan controller (else its volume controller);
// null when no main output maps it.
OutputChannel* FindControllerOutput(int32_t deviceType, int32_t port, int32_t channel, uint8_t controller,
                                    bool* isPan);
// The same answer from a walk of the outputs table, for any thread and
// outside the ticks (the chase before play).
OutputChannel* WalkForControllerOutput(int32_t deviceType, int32_t port, int32_t channel, uint8_t controller,
                                       bool* isPan);
