// STAND-IN(app): what tests read of the user-feedback defaults: the last
// report, the last question and the beeps, kept because nothing is shown.
#pragma once
#include <cstdint>
#include <vector>

#include "core/user_feedback.h"

struct KeptReport {
  uint32_t count;   // reports since the last ClearKeptFeedback
  OSErr status;
  ReportKind kind;
  bool hasText;
  Str255 text;
  bool hasFile;
  FileSpec file;
};
const KeptReport& LastKeptReport();

struct KeptQuestion {
  uint32_t count;   // questions since the last ClearKeptFeedback
  int16_t alertId;
  Str255 params[4];  // the texts set for it (empty when none)
};
const KeptQuestion& LastKeptQuestion();

// The lengths (in units of 16 ms) of the beeps asked for, oldest first.
const std::vector<int16_t>& KeptBeeps();

void ClearKeptFeedback();
