// Recording is not armed by any editor in this build.
#include "editors/record_arm.h"

void ApplyRecordArm() {}
