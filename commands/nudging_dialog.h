// The "Nudging" dialog of the Setup menu: how far the arrow keys move the
// selected data (a number of clocks, or one pixel of the editor) and the
// step of the editors' velocity nudge. OK stores both, Cancel changes
// nothing. User-interface thread only.
#pragma once
#include <cstdint>

constexpr int16_t kNudgingDialog = 544;
constexpr int32_t kNudgeTimeItem = 3, kNudgeClocksItem = 4, kNudgePixelItem = 5, kNudgeTimeArrowsItem = 6;
constexpr int32_t kNudgeVelocityItem = 10, kNudgeVelocityArrowsItem = 11;

// RunNudgingDialog (commands/edit_commands.h) opens it.
