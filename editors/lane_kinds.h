// The lane kinds live with the song model, which stores them; the editors
// name them through this header.
#pragma once
#include "model/lane_kinds.h"
