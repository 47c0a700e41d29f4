// Modal dialogs: the modal state and the one routine that runs every modal
// dialog. Until the window layer exists no dialog can appear: a dialog is
// initialised and then answered at once (see RunModalDialog).
#pragma once
#include <cstdint>

// The record every modal dialog receives from its opener. Only templateId
// (written by RunModalDialog) and alertKind belong to the machinery; the
// other fields are the opener's. `data` holds a real address, so the record
// is 40 bytes on a 64-bit build.
struct DialogContext {
  void* data;          // as a rule, the data the dialog shows or edits
  uint32_t words[3];   // opener's words, in or out
  uint32_t word5;      // opener's word
  double templateId;
  int16_t half;        // opener's
  int16_t alertKind;
  uint8_t flags[4];    // opener's
};
static_assert(sizeof(DialogContext) == 40);

// A dialog procedure: dialog id, message, and the two message words.
using DialogProc = intptr_t (*)(uint32_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
constexpr uint32_t kMessageInitDialog = 0x0110;  // lParam carries the context

constexpr int32_t kItemOk = 1;
constexpr int32_t kItemCancel = 2;

// 0 none; 1 a modal dialog or operation runs; 4 the Error dialog shows.
extern int32_t gModalActive;

// Runs the dialog of a template with its procedure and context (or null);
// returns the item that ended it.
int32_t RunModalDialog(int16_t templateId, DialogProc proc, DialogContext* context);

// Answers a dialog after its initialisation (the pressed item). Without an
// answer routine every dialog is answered with OK.
using ModalDialogAnswer = int32_t (*)(int16_t templateId, DialogContext* context);
void SetModalDialogAnswer(ModalDialogAnswer answer);
