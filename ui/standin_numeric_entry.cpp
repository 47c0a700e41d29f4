// STAND-IN(numeric entry): no field takes typed numbers yet, so there is
// never an entry to commit.
#include "ui/numeric_entry.h"

void CommitNumericEntry() {}
