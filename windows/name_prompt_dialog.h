// The one-line name prompt (dialog 590) that the drum-set commands ask a
// name with: a prompt above a field holding the current name.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kNamePromptDialog = 590;
enum NamePromptItem : int32_t { kNamePromptField = 3, kNamePromptText = 4 };

// The caller's name buffer (length-prefixed, the current name going in),
// the prompt and the longest name the buffer takes.
struct NamePrompt {
  StringPtr name;
  ConstStringPtr prompt;
  int16_t maxLength;
};

// OK copies the field, cut to the maximum, into the name and marks the
// document changed; OK and Cancel end the dialog with their item.
intptr_t NamePromptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int32_t RunNamePromptDialog(NamePrompt* prompt);
