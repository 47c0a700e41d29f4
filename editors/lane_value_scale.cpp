// The value scale of a data lane.
#include "editors/lane_value_scale.h"

// STAND-IN(edit-lanes): the scales of the data lanes (their ranges, steps
// and label formats) come with the controller lanes; until then no lane
// draws one and none asks for a label column.
int16_t DrawLaneValueScale(int16_t, bool) { return 0; }
