// Without audio files there are no overviews or links to write, and without
// the File menu's recent lists nothing remembers a saved file.
#include "docs/document_save_services.h"

#include "core/ui_hooks.h"

void SaveOverviewFiles() {}

void BuildAudioLinks() {}

void AddRecentFile(int16_t /*list*/, const FileSpec* /*spec*/, Handle /*fileReference*/) {}

void SetRealTimeArpeggiatorOn(uint8_t /*on*/) {}

// No alert has a window yet: the texts have nowhere to appear, and the alert
// is the modal machinery's answer (OK unless a test answers otherwise).
void SetAlertParams(ConstStringPtr, ConstStringPtr, ConstStringPtr, ConstStringPtr) {}

uint16_t ShowAlert(int16_t alertId, int16_t kind) {
  int32_t modal = gModalActive;
  gModalActive = 1;
  DialogContext context{};
  context.alertKind = kind;
  int32_t item = gUserInterface.RunModalDialog(alertId, nullptr, &context);
  gModalActive = modal;
  return uint16_t(item);
}
