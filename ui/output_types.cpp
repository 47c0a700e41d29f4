// Without a port table, settings or channel groups in this build every pair
// is already in the form the engine uses and is kept as given.
#include "ui/output_types.h"

void ResolveOutputTypeAndPort(int32_t*, int32_t*) {}
