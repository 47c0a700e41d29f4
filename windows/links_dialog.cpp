// The list is drawn from the audio file table as it stands: every press
// that changes a link redraws it, so the dialog keeps no copy of its own.
#include "windows/links_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "audiofiles/audio_edit_commands.h"
#include "audiofiles/jukebox_files.h"
#include "audiofiles/linked_files.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/playback/edit_while_playing.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/win/controls/listview.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/dialog_list_views.h"
#include "windows/name_cell_edit.h"

namespace {

constexpr int32_t kLockColumnWidth = 100, kFileColumnWidth = 190, kUsesColumnWidth = 100;
// The name field over a row is never narrower than this.
constexpr int32_t kLeastNameFieldWidth = 50;
// A Str255 has one length byte, so 255 is the most characters it can hold.
constexpr int32_t kLongestFileName = 255;
constexpr int16_t kRefusedReplacementAlert = 520;
// The replacement is chosen without a remembered folder.
constexpr int16_t kNoRememberedFolder = 0;
constexpr int32_t kForcedStop = 1;
// Passed to the row count and to each row lookup alike: a row number means the same file only
// while both use the same setting.
constexpr bool kListMovies = true;

// Shared by the dialog procedure and its helpers through the dialog context. It lives on
// RunLinksDialog's stack, so nothing may keep a pointer to it after the dialog closes.
struct LinksState {
  HWND list;
  int32_t rows;
  int32_t selected;  // the row, or -1
  bool changed;      // a link was changed while the dialog was up
};

// The list view takes the place of the template's placeholder item.
HWND MakeLinksList(HWND dialog, int32_t rows) {
  const HWND list = ReplaceItemWithRowList(dialog, kLinksList, 0);
  AddRowListColumn(list, kLinksLockColumn, "Lock", kLockColumnWidth);
  AddRowListColumn(list, kLinksFileColumn, "Filename", kFileColumnWidth);
  AddRowListColumn(list, kLinksUsesColumn, "References", kUsesColumnWidth);
  // Only the number of rows is given to the list; the texts are asked for cell by cell through
  // LVN_GETDISPINFO.
  SendMessage(list, LVM_SETITEMCOUNT, WPARAM(rows), 0);
  return list;
}

// Goes from row to audio file index to details on each call, so a redraw picks up a changed link
// without any cache to refresh. A column other than the first two gets the reference text.
std::string LinksCellText(int32_t row, int32_t column) {
  const LinkedFileDetails details = DescribeLinkedFile(GetListedAudioFile(row, kListMovies));
  if (column == kLinksLockColumn) return details.protection;
  if (column == kLinksFileColumn) return details.path;
  return details.uses;
}

// With no row selected the default-made details are written, which replaces what an earlier row
// left in the fields.
void ShowLinkDetails(HWND dialog, const LinksState& state) {
  LinkedFileDetails details;
  if (state.selected >= 0) details = DescribeLinkedFile(GetListedAudioFile(state.selected, kListMovies));
  SetDlgItemText(dialog, kLinksWhere, details.where.c_str());
  SetDlgItemText(dialog, kLinksFormat, details.format.c_str());
  SetDlgItemText(dialog, kLinksSize, details.size.c_str());
  SetDlgItemText(dialog, kLinksCreated, details.created.c_str());
  SetDlgItemText(dialog, kLinksModified, details.modified.c_str());
}

// Needs state->list to be set already. The selection is recorded here as well as in the
// LVN_ITEMCHANGED handler, so the details shown do not depend on that notification arriving.
void SelectLinkRow(HWND dialog, LinksState* state, int32_t row) {
  LVITEM item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(state->list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&item));
  state->selected = row;
  ShowLinkDetails(dialog, *state);
}

void RefreshLinks(HWND dialog, LinksState* state) {
  state->rows = CountListedAudioFiles(kListMovies);
  SendMessage(state->list, LVM_SETITEMCOUNT, WPARAM(state->rows), 0);
  // Keeps the selection inside a list that has shrunk: with row 2 selected and two rows left it
  // becomes 1, and with no rows left it becomes -1, the value for no selection.
  if (state->selected >= state->rows) state->selected = state->rows - 1;
  // The row count may be the same as before while the texts differ, so the rows are redrawn
  // explicitly. The lower limit of 0 keeps the range valid for an empty list.
  SendMessage(state->list, LVM_REDRAWITEMS, 0, LPARAM(std::max(state->rows - 1, 0)));
  ShowLinkDetails(dialog, *state);
}

FileSpec SpecOfLinkPath(const std::string& path) {
  FileSpec spec{};
  TbPathToFileSpec(path.c_str(), &spec);
  return spec;
}

// Asks for a replacement file and hands it to ReplaceLinkedFile. Each early return leaves the
// changed flag alone; only success sets it and redraws the list.
void ChangeLinkedFile(HWND dialog, LinksState* state) {
  const int32_t index = GetListedAudioFile(state->selected, kListMovies);
  if (index < 0) return;
  static constexpr OSType kReplacementTypes[] = {FourCC("AIFF"), FourCC("caff")};
  FileReply reply{};
  // The choice counts only when the call succeeds and reply.good is set; either one failing ends
  // the command without a message.
  if (gUserInterface.ChooseFileToOpen(kReplacementTypes, int16_t(std::size(kReplacementTypes)), &reply,
                                      kNoRememberedFolder) != noErr ||
      reply.good == 0) {
    return;
  }
  std::string refusal;
  const OSErr status = ReplaceLinkedFile(index, &reply.spec, &refusal);
  // Tested before the status, so that a refusal with its own text shows that text instead of the
  // general file error.
  if (!refusal.empty()) {
    Str255 text;
    TbStringCopyCToPascal(refusal.c_str(), text);
    gUserFeedback.SetAskParams(text, nullptr, nullptr, nullptr);
    AskUser(kRefusedReplacementAlert);
    return;
  }
  if (status != noErr) {
    ReportFileError(&reply.spec, status);
    return;
  }
  state->changed = true;
  RefreshLinks(dialog, state);
}

// The name is edited where the row shows it; the file moves on acceptance.
void RenameLinkedFileInPlace(HWND dialog, LinksState* state) {
  const int32_t index = GetListedAudioFile(state->selected, kListMovies);
  if (index < 0) return;
  // The Rename button is enabled or disabled only once, when the dialog opens, so playback is
  // stopped here too before the file is touched. It stays stopped if the edit is then abandoned.
  StopPlaybackForEdit(kForcedStop);
  // A copy of the old path, taken before the rename because the error report needs it afterwards.
  const std::string path = DescribeLinkedFile(index).path;
  RECT cell{};
  // LVM_GETITEMRECT reads the wanted part of the row from the left field and then overwrites the
  // rectangle, so this must be set before the message is sent.
  cell.left = LVIR_BOUNDS;
  SendMessage(state->list, LVM_GETITEMRECT, WPARAM(state->selected), LPARAM(&cell));
  // Moves from the row's left edge past the lock column to the name. With a row starting at 0 and
  // the starting widths, the field runs from 100 to 290; with the name column narrowed to 20 it
  // still runs from 100 to 150.
  cell.left += int32_t(SendMessage(state->list, LVM_GETCOLUMNWIDTH, kLinksLockColumn, 0));
  const auto nameWidth = int32_t(SendMessage(state->list, LVM_GETCOLUMNWIDTH, kLinksFileColumn, 0));
  cell.right = cell.left + std::max(nameWidth, kLeastNameFieldWidth);
  Str255 name;
  // Only the part after the last slash is offered for editing. Without a slash rfind gives npos,
  // and adding 1 wraps to 0, so the whole text is used.
  TbStringCopyCToPascal(path.substr(path.rfind('/') + 1).c_str(), name);
  if (EditTextInPlace(state->list, cell, name, kLongestFileName).end != CellEditEnd::kCommitted) return;
  // The edited name is a Pascal string: its length is in byte 0 and no ending zero is relied on,
  // so the length is passed explicitly.
  const std::string typed(reinterpret_cast<const char*>(name + 1), name[0]);
  if (const OSErr status = RenameLinkedFile(index, typed); status != noErr) {
    const FileSpec spec = SpecOfLinkPath(path);
    ReportFileError(&spec, status);
  } else {
    state->changed = true;
  }
  // Runs after a failure as well, so the row shows what the table holds and not what was typed.
  RefreshLinks(dialog, state);
}

intptr_t OnLinksNotify(HWND dialog, LinksState* state, const NMHDR* header) {
  if (header->idFrom != uint32_t(kLinksList)) return 0;
  if (header->code == LVN_GETDISPINFO) {
    // The list view expects the answer to be written into the structure it sent, hence the cast
    // away from const.
    auto* info = const_cast<NMLVDISPINFO*>(reinterpret_cast<const NMLVDISPINFO*>(header));
    if ((info->item.mask & LVIF_TEXT) && info->item.pszText != nullptr && info->item.cchTextMax > 0) {
      // The buffer belongs to the list view; snprintf cuts a longer text to cchTextMax and still
      // ends it with a zero.
      std::snprintf(info->item.pszText, size_t(info->item.cchTextMax), "%s",
                    LinksCellText(info->item.iItem, info->item.iSubItem).c_str());
    }
    return 1;
  }
  if (header->code == LVN_ITEMCHANGED) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // This notification also comes for focus changes and for deselection, so only a row going from
    // unselected to selected counts. The item is -1 when a change applies to the whole list, which
    // is no row to show. Clearing the highlight therefore leaves state->selected at the last row
    // chosen.
    if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED) && change->iItem >= 0) {
      state->selected = change->iItem;
      ShowLinkDetails(dialog, *state);
    }
    return 1;
  }
  return 0;
}

intptr_t OnLinksCommand(HWND dialog, LinksState* state, int32_t item) {
  switch (item) {
    case kLinksChange:
      ChangeLinkedFile(dialog, state);
      return 1;
    case kLinksRename:
      RenameLinkedFileInPlace(dialog, state);
      return 1;
    case kLinksShow: {
      const int32_t index = GetListedAudioFile(state->selected, kListMovies);
      if (index < 0) return 1;
      ShowInExplorer(DescribeLinkedFile(index).path.c_str());
      // After a change the dialog stays open, because closing it as cancelled would skip the steps
      // that kItemOk takes for changed links.
      if (!state->changed) EndDialog(dialog, kItemCancel);
      return 1;
    }
    case kItemOk:
      // These steps run once for all the changes made, and not at all when OK is pressed without
      // one.
      if (state->changed) {
        gDocumentDirty = 1;
        gAudioFilesHooks.PurgeAudioFileTable();
        gEditors.RedrawTrackViews(true);
      }
      EndDialog(dialog, kItemOk);
      return 1;
    case kItemCancel:
      EndDialog(dialog, kItemCancel);
      return 1;
    default:
      return 0;
  }
}

intptr_t LinksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* state = context != nullptr ? static_cast<LinksState*>(context->data) : nullptr;
  // Without a context there is no state to work on, so the message is left unhandled.
  if (state == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG:
      // The list must exist before a row is selected, since SelectLinkRow sends its messages to
      // state->list.
      state->list = MakeLinksList(dialog, state->rows);
      // Files in use by playback are not changed under it.
      EnableWindow(GetDlgItem(dialog, kLinksChange), gPlaying == 0);
      EnableWindow(GetDlgItem(dialog, kLinksRename), gPlaying == 0);
      if (state->rows > 0) {
        SelectLinkRow(dialog, state, 0);
      } else {
        ShowLinkDetails(dialog, *state);
      }
      return 1;
    case WM_NOTIFY:
      return OnLinksNotify(dialog, state, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
      return OnLinksCommand(dialog, state, LOWORD(wParam));
    default:
      return 0;
  }
}

}  // namespace

// The count given fills the list at first; RefreshLinks counts again after a change. State and
// context can be locals because the modal call returns only when the dialog has ended.
void RunLinksDialog(int32_t count) {
  LinksState state{};
  state.rows = count;
  state.selected = -1;
  DialogContext context{};
  context.data = &state;
  RunModalDialog(kLinksDialog, LinksDialogProc, &context);
}
