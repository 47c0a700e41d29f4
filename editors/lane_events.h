// Opening the Graphic Editor on an event of the current track, in the lane
// that suits it.
#pragma once
#include <cstdint>

struct TrackEvent;

// Opens the Graphic Editor scrolled to the event's bar with the current
// track's slot switched to the event's lane (a note's, a controller's...);
// a null event opens it at the tick in the lane kind given. The tempo and
// master volume lanes are their own panes': the editor goes to such a pane
// when it has one.
void OpenGraphicEditorAtEvent(const TrackEvent* event, int16_t laneKind, int32_t tick);
