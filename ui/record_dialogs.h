// The dialogs of the record settings: what is recorded ("Record
// Criteria") and where a punched recording starts and ends ("Punch In/Out").
// Each changes nothing unless OK ends it. User-interface thread only.
#pragma once
#include <cstdint>

constexpr int16_t kRecordCriteriaDialog = 580;
constexpr int16_t kPunchTimesDialog = 505;

// The kinds recorded, one check box each; OK stores them in the record
// criteria and keeps the run-time bits of the same word.
void EditRecordCriteria();
// The punch-in and punch-out as bar, beat and clock, "Stop playing at punch
// out time", and "Replace" or "Overdub". OK sets the punch times with punch
// on, stores both options and redraws the windows.
void EditPunchTimes();
