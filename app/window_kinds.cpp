#include "app/window_kinds.h"

void RefreshWindowKind(TbPort*, int16_t) {}
int16_t DispatchWindowClick(EventRecord*, TbPort*) { return 1; }
void CloseWindowOfKind(TbPort*, bool) {}
