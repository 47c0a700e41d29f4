// STAND-IN(numeric entry): no field takes typed numbers yet; an entry in
// progress (only ever marked by its flags) ends without a value to take.
#include "ui/numeric_entry.h"

NumericEntryState gNumericEntry;

void CommitNumericEntry() { gNumericEntry.flags = 0; }
