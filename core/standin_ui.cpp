// STAND-IN(ui): the user interface's defaults until its windows and dialogs fill
// gUserInterface at start-up. Nothing here opens a window: a file or folder
// chooser is cancelled. Progress shows nothing and never stops. Without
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

#include "core/hook_slots.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "platform/draw/text.h"

namespace {

std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>>& MenuTexts() {
  static std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> texts;
  return texts;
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
void SetProgressFileTextStandIn(const FileSpec*) {}
void SetProgressTextStandIn(ConstStringPtr, bool) {}

void DrawShadowedTextStandIn(ConstStringPtr text, int16_t) { TbTextDraw(text); }

int16_t GetFrontWindowKindStandIn() { return 0; }
void RefreshFrontWindowStandIn() {}
void RefreshFrontScrollBarsStandIn() {}

void SetMenuItemPStringStandIn(uint32_t menu, int16_t item, ConstStringPtr text) {
  MenuTexts()[{menu, item}] = std::vector<uint8_t>(text + 1, text + 1 + text[0]);
}

void OpenHelpPageStandIn(int16_t, int32_t, uint8_t*) {}
void OpenHelpForFrontWindowStandIn() {}

// No chooser exists yet to start in a remembered folder.
void LoadRememberedFoldersStandIn() {}

// Without a user interface the question is not asked.
int32_t AskMissingFileStandIn(const char*) { return 0; }

constexpr auto kUserInterfaceSlots = [](auto&& slot) {
  slot("ChooseFileToOpen", &UserInterfaceHooks::ChooseFileToOpen, ChooseFileToOpenStandIn);
  slot("ChooseFileToSave", &UserInterfaceHooks::ChooseFileToSave, ChooseFileToSaveStandIn);
  slot("ChooseFolderDialog", &UserInterfaceHooks::ChooseFolderDialog, ChooseFolderDialogStandIn);
  slot("BeginProgressDefault", &UserInterfaceHooks::BeginProgressDefault, BeginProgressStandIn);
  slot("UpdateProgress", &UserInterfaceHooks::UpdateProgress, UpdateProgressStandIn);
  slot("EndProgress", &UserInterfaceHooks::EndProgress, EndProgressStandIn);
  slot("SetProgressFileText", &UserInterfaceHooks::SetProgressFileText, SetProgressFileTextStandIn);
  slot("SetProgressText", &UserInterfaceHooks::SetProgressText, SetProgressTextStandIn);
  slot("DrawShadowedText", &UserInterfaceHooks::DrawShadowedText, DrawShadowedTextStandIn);
  slot("GetFrontWindowKind", &UserInterfaceHooks::GetFrontWindowKind, GetFrontWindowKindStandIn);
  slot("RefreshFrontWindow", &UserInterfaceHooks::RefreshFrontWindow, RefreshFrontWindowStandIn);
  slot("RefreshFrontScrollBars", &UserInterfaceHooks::RefreshFrontScrollBars, RefreshFrontScrollBarsStandIn);
  slot("SetMenuItemPString", &UserInterfaceHooks::SetMenuItemPString, SetMenuItemPStringStandIn);
  slot("OpenHelpPage", &UserInterfaceHooks::OpenHelpPage, OpenHelpPageStandIn);
  slot("OpenHelpForFrontWindow", &UserInterfaceHooks::OpenHelpForFrontWindow, OpenHelpForFrontWindowStandIn);
  slot("LoadRememberedFolders", &UserInterfaceHooks::LoadRememberedFolders, LoadRememberedFoldersStandIn);
  slot("AskMissingFile", &UserInterfaceHooks::AskMissingFile, AskMissingFileStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(UserInterfaceHooks, gUserInterface, kUserInterfaceSlots);

void GetStandInMenuItemPString(uint32_t menu, int16_t item, StringPtr out) {
  out[0] = 0;
  const auto found = MenuTexts().find({menu, item});
  if (found == MenuTexts().end()) return;
  out[0] = uint8_t(found->second.size());
  std::memcpy(out + 1, found->second.data(), found->second.size());
}
