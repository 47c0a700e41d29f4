// Files a process writes under a name of its own before they take their
// real name (a save's fresh file, a render's unfinished file) carry the
// process's id, so that what a killed process left behind is recognisable:
// the next such operation in the folder clears it.
#pragma once
#include <cstdint>
#include <string>

// The process id the digits spell (a decimal number without a leading zero
// that an int64_t holds), or 0 when they spell none.
int64_t ProcessIdFromDigits(const std::string& digits);
// Deletes each file of the folder whose name `ownerOf` gives a process id
// for, when that process is gone and no open file holds the file: a
// process of another process-id space (a container sharing the folder)
// may carry a dead-looking id and still be writing. This process's own
// files stay. `folder` ends in '/', or is empty for the current folder.
void RemoveLeftoversOfDeadProcesses(const std::string& folder, int64_t (*ownerOf)(const std::string& name));
