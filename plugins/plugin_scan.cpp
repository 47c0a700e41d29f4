// STAND-IN(plugins): the folder walk is built by the folder scan's own
// change; until then no folder is walked.
#include "plugins/plugin_scan.h"

OSErr WalkFolderTree(const char*, ScanContext*, int32_t, int32_t, const char* const*, int32_t) { return -50; }
