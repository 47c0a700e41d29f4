// Counting the current section's record-armed tracks.
#pragma once

// Counts the record-armed tracks of the current section into its header;
// the record track is dropped when that track is no longer armed.
void CountRecordArmedTracks();
