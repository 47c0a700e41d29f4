// Arming the current track for recording. No editor takes recording input
// in this build, so there is nothing to bring in line.
#pragma once

// Brings recording in line with the armed track.
void ApplyRecordArm();
