// STAND-IN(ui): the user interface's defaults until its windows and dialogs fill
// gUserInterface at start-up. A dialog runs through the window layer with
// the frame as owner and the modal flag framing it, so code that checks
// gModalActive meanwhile sees what it will see on screen and tests answer
// it through the window layer's modal hook; the floating windows, the
// cursor and the About window are the real routine's business. An alert's
// texts have nowhere to go and its template runs with no procedure, errors
// go to the Error dialog with their code, and a file or folder chooser is
// cancelled. Progress shows nothing and never stops. Without
// a colour scheme a caption is plain text and no style picture exists.
// There is no front window to redraw, a menu is only the texts of its
// items, no help page opens, and
// without a port table, settings or channel groups every output pair is
// already in the form the engine uses.
#include "core/standin_ui.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/app_messages.h"
#include "core/hook_slots.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "platform/draw/text.h"
#include "platform/win/dialog.h"

namespace {

std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>>& MenuTexts() {
  static std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> texts;
  return texts;
}

int32_t RunModalDialogStandIn(int16_t templateId, DialogProc proc, DialogContext* context) {
  int32_t savedModal = gModalActive;
  gModalActive = 1;
  if (context) context->templateId = templateId;
  const intptr_t item =
      DialogBoxParam(0, templateId, gProgram.GetFrameWindow(), proc, reinterpret_cast<LPARAM>(context));
  gModalActive = savedModal;
  return int32_t(item);
}

void ShowErrorAlertStandIn(OSErr code) {
  if (code > kLastAppMessage) {
    ShowErrorText(CStringToPascal(std::strerror(code - kErrnoBase)));
  } else if (code >= 1) {
    ShowAppMessage(code);
  } else if (code == kErrNotHandled || IsUserStop(code)) {
    return;
  } else if (code == kErrPathTooLong) {
    ShowErrorText(CStringToPascal("Path Too Long!"));
  } else if (code == kErrMemFull) {
    ShowMemoryAlert(code);
  } else {
    ShowMessageWithCode(code, CStringToPascal("Error"));
  }
}

void ShowFileErrorAlertStandIn(const FileSpec*, OSErr code) { gUserInterface.ShowErrorAlert(code); }

void SetAlertParamsStandIn(ConstStringPtr, ConstStringPtr, ConstStringPtr, ConstStringPtr) {}

uint16_t ShowAlertStandIn(int16_t alertId, int16_t kind) {
  int32_t modal = gModalActive;
  gModalActive = 1;
  DialogContext context{};
  context.alertKind = kind;
  int32_t item = gUserInterface.RunModalDialog(alertId, nullptr, &context);
  gModalActive = modal;
  return uint16_t(item);
}

OSErr ChooseFileToOpenStandIn(const OSType*, int16_t, FileReply* reply, int16_t) {
  reply->good = 0;
  return kErrUserCanceled;
}

OSErr ChooseFileToSaveStandIn(const OSType*, int16_t, int16_t, ConstStringPtr, FileReply* reply, const FileSpec*,
                              int16_t, SaveRoutine, uint8_t*) {
  reply->good = 0;
  return kErrUserCanceled;
}

OSErr ChooseFolderDialogStandIn(FileReply* reply, int16_t) {
  reply->good = 0;
  return noErr;
}

OSErr BeginProgressStandIn(int16_t, int32_t, int64_t, int16_t) { return noErr; }
OSErr UpdateProgressStandIn(int64_t) { return noErr; }
void EndProgressStandIn() {}

void DrawShadowedTextStandIn(ConstStringPtr text, int16_t) { TbTextDraw(text); }

int16_t GetFrontWindowKindStandIn() { return 0; }
void RefreshFrontWindowStandIn() {}
void RefreshFrontScrollBarsStandIn() {}

void SetMenuItemPStringStandIn(uint32_t menu, int16_t item, ConstStringPtr text) {
  MenuTexts()[{menu, item}] = std::vector<uint8_t>(text + 1, text + 1 + text[0]);
}

void OpenHelpPageStandIn(int16_t, int16_t, int16_t) {}

// No chooser exists yet to start in a remembered folder.
void LoadRememberedFoldersStandIn() {}


constexpr auto kUserInterfaceSlots = [](auto&& slot) {
  slot("RunModalDialog", &UserInterfaceHooks::RunModalDialog, RunModalDialogStandIn);
  slot("ShowErrorAlert", &UserInterfaceHooks::ShowErrorAlert, ShowErrorAlertStandIn);
  slot("ShowFileErrorAlert", &UserInterfaceHooks::ShowFileErrorAlert, ShowFileErrorAlertStandIn);
  slot("SetAlertParams", &UserInterfaceHooks::SetAlertParams, SetAlertParamsStandIn);
  slot("ShowAlert", &UserInterfaceHooks::ShowAlert, ShowAlertStandIn);
  slot("ChooseFileToOpen", &UserInterfaceHooks::ChooseFileToOpen, ChooseFileToOpenStandIn);
  slot("ChooseFileToSave", &UserInterfaceHooks::ChooseFileToSave, ChooseFileToSaveStandIn);
  slot("ChooseFolderDialog", &UserInterfaceHooks::ChooseFolderDialog, ChooseFolderDialogStandIn);
  slot("BeginProgressDefault", &UserInterfaceHooks::BeginProgressDefault, BeginProgressStandIn);
  slot("UpdateProgress", &UserInterfaceHooks::UpdateProgress, UpdateProgressStandIn);
  slot("EndProgress", &UserInterfaceHooks::EndProgress, EndProgressStandIn);
  slot("DrawShadowedText", &UserInterfaceHooks::DrawShadowedText, DrawShadowedTextStandIn);
  slot("GetFrontWindowKind", &UserInterfaceHooks::GetFrontWindowKind, GetFrontWindowKindStandIn);
  slot("RefreshFrontWindow", &UserInterfaceHooks::RefreshFrontWindow, RefreshFrontWindowStandIn);
  slot("RefreshFrontScrollBars", &UserInterfaceHooks::RefreshFrontScrollBars, RefreshFrontScrollBarsStandIn);
  slot("SetMenuItemPString", &UserInterfaceHooks::SetMenuItemPString, SetMenuItemPStringStandIn);
  slot("OpenHelpPage", &UserInterfaceHooks::OpenHelpPage, OpenHelpPageStandIn);
  slot("LoadRememberedFolders", &UserInterfaceHooks::LoadRememberedFolders, LoadRememberedFoldersStandIn);
};
static_assert(ListsEverySlotOnce<UserInterfaceHooks>(kUserInterfaceSlots));

}  // namespace

UserInterfaceHooks gUserInterface = RecordBySlotName<UserInterfaceHooks>(kUserInterfaceSlots);

namespace {

const StandInListing kUserInterfaceListing("gUserInterface", [](StandInReport report) {
  ReportStandInSlots("gUserInterface", gUserInterface, kUserInterfaceSlots, report);
});

}  // namespace

void GetStandInMenuItemPString(uint32_t menu, int16_t item, StringPtr out) {
  out[0] = 0;
  const auto found = MenuTexts().find({menu, item});
  if (found == MenuTexts().end()) return;
  out[0] = uint8_t(found->second.size());
  std::memcpy(out + 1, found->second.data(), found->second.size());
}
