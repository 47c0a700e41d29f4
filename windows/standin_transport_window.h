// STAND-IN(transport window): the Transport window's press and drawing
// entries until the window's own code replaces this header and its file.
#pragma once
#include <cstdint>

#include "platform/types.h"

// A press at the point (client coordinates); 1 when it was taken.
int32_t ClickTransportWindow(Point where);
void DrawTransportWindow();
