// "Specify Controllers to View": the Event Editor's filter of controllers,
// one row per controller by number and name, the rows selected that the
// list shows; All and None select every row or none. OK stores the choice
// and shows controllers while any is chosen; Cancel keeps the filter as it
// was. User-interface thread only.
#pragma once
#include <cstdint>

constexpr int16_t kControllerViewDialog = 154;
constexpr int32_t kControllerViewList = 3, kControllerViewAll = 4, kControllerViewNone = 5;

// The item that ended the dialog.
int32_t RunControllerViewDialog();
