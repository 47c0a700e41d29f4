// Alerts run through RunModalDialog like every modal dialog; what is
// theirs is the parameter expansion and the placement by kind. Parameter
// texts come from documents and devices, so the expansion treats them as
// data: it never scans them again, and it cuts only between characters.
#include "ui/alerts.h"

#include <cstring>
#include <string>

#include "core/message_journal.h"
#include "core/ui_hooks.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/dialog_hooks.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/toolkit/window_placement.h"
#include "ui/window_records.h"

Str255 gAlertParams[4];

namespace {

constexpr int32_t kLastButton = 3, kFirstTextItem = 4;
constexpr int32_t kSecondButton = 2;
constexpr size_t kTextLimit = 255;
constexpr int16_t kSplitButtonsFromVersion = 0x60;

// The notification of a link control and its link (published layouts; the
// control's texts are UTF-16).
constexpr size_t kLinkIdLength = 48, kLinkUrlLength = 2084;
struct LITEM {
  UINT mask;
  int32_t iLink;
  UINT state;
  UINT stateMask;
  char16_t szID[kLinkIdLength];
  char16_t szUrl[kLinkUrlLength];
};
struct NMLINK {
  NMHDR hdr;
  LITEM item;
};

// A length cut back to the start of the character it falls in.
size_t CharacterBoundary(const std::string& text, size_t length) {
  if (length >= text.size()) return text.size();
  while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

std::string Utf8FromUtf16(const char16_t* text, size_t capacity) {
  std::string out;
  for (size_t at = 0; at < capacity && text[at] != 0; ++at) {
    uint32_t code = text[at];
    if (code >= 0xD800 && code < 0xDC00 && at + 1 < capacity && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000)
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++at] - 0xDC00);
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | code >> 6), out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | code >> 12), out += char(0x80 | ((code >> 6) & 0x3F)), out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | code >> 18), out += char(0x80 | ((code >> 12) & 0x3F));
      out += char(0x80 | ((code >> 6) & 0x3F)), out += char(0x80 | (code & 0x3F));
    }
  }
  return out;
}

void PlaceByKind(HWND dialog, int16_t kind) {
  if (kind < kAlertKindGenerator) return;
  ShowWindow(GetDlgItem(dialog, kSecondButton), SW_HIDE);
  HWND over = GetActiveWindow();
  if (kind == kAlertKindGenerator) over = gGeneratorWindow != nullptr ? gGeneratorWindow->window : 0;
  if (over != 0 && over != dialog) CenterWindowOver(dialog, over, true);
}

bool FollowLink(HWND dialog, const NMHDR* header) {
  if (header->code != NM_CLICK && header->code != NM_RETURN) return false;
  const auto* link = reinterpret_cast<const NMLINK*>(header);
  if (link->item.iLink != 0) return true;
  gDialogShell.OpenAddress(Utf8FromUtf16(link->item.szUrl, kLinkUrlLength).c_str());
  EndDialog(dialog, intptr_t(header->idFrom));
  return true;
}

}  // namespace

void SetAlertParams(ConstStringPtr p0, ConstStringPtr p1, ConstStringPtr p2, ConstStringPtr p3) {
  const ConstStringPtr texts[4] = {p0, p1, p2, p3};
  for (int slot = 0; slot < 4; ++slot) {
    gAlertParams[slot][0] = 0;
    if (texts[slot] != nullptr) std::memcpy(gAlertParams[slot], texts[slot], size_t(texts[slot][0]) + 1);
  }
}

namespace {

// The text with ^0 to ^3 replaced by the parameters; *replaced tells
// whether any was.
std::string ExpandParams(const std::string& text, bool* replaced) {
  std::string expanded;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '^' && at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '3') {
      const uint8_t* slot = gAlertParams[text[at + 1] - '0'];
      // A slot's text ends at its length or at a NUL inside it.
      const auto* bytes = reinterpret_cast<const char*>(slot + 1);
      expanded.append(bytes, strnlen(bytes, slot[0]));
      *replaced = true;
      ++at;
    } else {
      expanded += text[at];
    }
  }
  expanded.resize(CharacterBoundary(expanded, kTextLimit));
  return expanded;
}

// The alert's texts as it will show them, one after the other, into the
// message journal: a run that answers the alert before it draws (a script,
// a run without a display) still has the words to report.
void JournalAlertText(int16_t alertId) {
  const Handle resource = TbResourceGet(FourCC("KDLG"), alertId);
  if (resource == 0) return;
  DialogTemplate parsed;
  TbHandleLock(resource);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
  const bool read = bytes != nullptr && ParseDialogTemplate(bytes, size_t(size), &parsed) == noErr;
  TbHandleUnlock(resource);
  TbResourceRelease(resource);
  if (!read) return;
  std::string text;
  for (const DialogItemTemplate& item : parsed.items) {
    if (item.item < kFirstTextItem || item.kind != DialogItemKind::kStaticText || item.text[0] == 0) continue;
    bool replaced = false;
    if (!text.empty()) text += ' ';
    text += ExpandParams(std::string(reinterpret_cast<const char*>(item.text + 1), item.text[0]), &replaced);
  }
  if (text.empty()) return;
  Str255 entry;
  entry[0] = uint8_t(CharacterBoundary(text, kTextLimit));
  std::memcpy(entry + 1, text.data(), entry[0]);
  MessageJournalAddText(entry);
}

}  // namespace

void ExpandAlertParams(HWND dialog, int32_t item) {
  char buffer[kTextLimit + 1];
  GetDlgItemText(dialog, item, buffer, int32_t(sizeof buffer));
  bool replaced = false;
  const std::string expanded = ExpandParams(buffer, &replaced);
  if (replaced) SetDlgItemText(dialog, item, expanded.c_str());
}

intptr_t AlertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG:
      if (context != nullptr) PlaceByKind(dialog, context->alertKind);
      for (int32_t item = kFirstTextItem; GetDlgItem(dialog, item) != 0; ++item) ExpandAlertParams(dialog, item);
      if (!(gAppStateBits & kAppStateUiStarted)) SetForegroundWindow(dialog);
      return 1;
    case WM_COMMAND: {
      const int32_t item = LOWORD(wParam);
      if (item < IDOK || item > kLastButton) return 0;
      EndDialog(dialog, item);
      return 1;
    }
    case WM_NOTIFY: return FollowLink(dialog, reinterpret_cast<const NMHDR*>(lParam)) ? 1 : 0;
    default: return 0;
  }
}

uint16_t ShowAlert(int16_t alertId, int16_t kind) {
  const int32_t savedModal = gModalActive;
  gModalActive = 1;
  gDialogShell.HideTooltip();
  ShowArrowCursor();
  DialogContext context{};
  context.alertKind = kind;
  JournalAlertText(alertId);
  const int32_t item = RunModalDialog(alertId, AlertDialogProc, &context);
  gModalActive = savedModal;
  return uint16_t(item);
}

void MakeSplitButton(HWND dialog, int32_t item) {
  const HWND button = GetDlgItem(dialog, item);
  if (gOsVersion < kSplitButtonsFromVersion || button == 0) return;
  SendMessage(button, BM_SETSTYLE, BS_SPLITBUTTON, 0);
}

void MakeSplitButtons(HWND dialog, const uint8_t* items) {
  for (; *items != 0; ++items) MakeSplitButton(dialog, *items);
}
