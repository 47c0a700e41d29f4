// The File menu's document commands over the document code: saves go
// through the document's save, which never damages the file on disk, and
// Revert reads the document's own file again.
#include "app/document_commands.h"

#include "app/menu_commands.h"
#include "app/window_kinds.h"
#include "core/ui_hooks.h"
#include "docs/document_reader.h"
#include "docs/document_save.h"
#include "docs/document_save_state.h"
#include "midi/playback/playback.h"
#include "midi/playback/song_position.h"
#include "model/document_header.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/windows_hooks.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/alerts.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/transport_docking.h"

namespace {

constexpr int16_t kRevertAlert = 535;
constexpr uint16_t kRevertConfirmed = 2;

}  // namespace

void SaveCommand() {
  if (gSaveSpec.name[0] != 0)
    SaveDocument(&gSaveReply, 0);
  else
    SaveAsDialog();
}

void RevertCommand() {
  if (gSaveSpec.name[0] == 0) return;
  SetAlertParams(gDocumentName, nullptr, nullptr, nullptr);
  if (ShowAlert(kRevertAlert, 0) != kRevertConfirmed) return;
  // The read replaces the save target, so it reads from a copy.
  const FileReply target = gSaveReply;
  StopTransportIfRunning(true);
  ReadDocument(&target.spec, false, true);
  ActivateStartSection(true);
}

void CloseFrontWindow() {
  TbPort* port = GetFrontWindowPort(true);
  if (port != nullptr && IsTransportFloating() && gTransportWindow != nullptr && port == gTransportWindow->port)
    port = GetFrontWindowPort(false);
  if (port == nullptr) return;
  if (const HWND window = TbHwndFromPort(port))
    PostMessage(window, WM_CLOSE, 0, 0);
  else
    CloseWindowOfKind(port, true);
}

void SetSectionsWindowTitle(ConstStringPtr title) {
  if (gSectionsWindow == nullptr || gSectionsWindow->window == 0) return;
  SetWindowTextFromPString(gSectionsWindow->window, title);
}

void MarkUndoStep(int32_t kind) {
  UndoRecord* record = GetCurrentUndoRecord();
  if (record == nullptr) return;
  record->kind = kind;
  SetUndoMenuText(record);
}
