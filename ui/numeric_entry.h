// The numeric entry in progress in a window's field: typed digits are only
// taken when the entry is committed.
#pragma once

// Takes the number typed so far into its field and ends the entry.
void CommitNumericEntry();
