// The in-process clipboard. The system clipboard is read only when text is
// asked for, and only replaces ours when it differs from what we last gave
// it, so a copy here and a paste here never go through the system's
// conversions.
#include "platform/win/backend/clipboard.h"

#include <cstring>
#include <map>
#include <string>

#include "platform/memory.h"
#include "platform/win/backend/backend.h"

namespace {

struct Clipboard {
  HWND openBy = 0;
  bool open = false;
  std::map<UINT, Handle> formats;
  std::string mirrored;  // the text last put on the system clipboard
};

Clipboard& Board() {
  static Clipboard board;
  return board;
}

void ClipboardDrop(UINT format) {
  auto found = Board().formats.find(format);
  if (found == Board().formats.end()) return;
  TbHandleDispose(found->second);
  Board().formats.erase(found);
}

std::string ClipboardTextOf(Handle block) {
  int32_t size = 0;
  const auto* bytes = static_cast<const char*>(TbHandleDerefSized(block, &size));
  if (bytes == nullptr) return {};
  return std::string(bytes, strnlen(bytes, size_t(size)));
}

// Takes text another program put on the system clipboard.
void AdoptSystemText() {
  std::string text;
  if (!WinBackendClipboardGet(&text) || text == Board().mirrored) return;
  Handle block = 0;
  if (TbHandleFromBytes(text.c_str(), &block, int32_t(text.size() + 1)) != 0) return;
  ClipboardDrop(CF_TEXT);
  Board().formats[CF_TEXT] = block;
  Board().mirrored = text;
}

}  // namespace

bool OpenClipboard(HWND owner) {
  Clipboard& board = Board();
  if (board.open && board.openBy != owner) return false;
  board.open = true;
  board.openBy = owner;
  return true;
}

bool CloseClipboard() {
  if (!Board().open) return false;
  Board().open = false;
  Board().openBy = 0;
  return true;
}

bool EmptyClipboard() {
  if (!Board().open) return false;
  while (!Board().formats.empty()) ClipboardDrop(Board().formats.begin()->first);
  return true;
}

Handle SetClipboardData(UINT format, Handle data) {
  if (!Board().open || !TbHandleIsValid(data)) return 0;
  if (Board().formats.count(format) != 0 && Board().formats[format] == data) return data;
  ClipboardDrop(format);
  Board().formats[format] = data;
  if (format == CF_TEXT) {
    Board().mirrored = ClipboardTextOf(data);
    WinBackendClipboardPut(Board().mirrored);
  }
  return data;
}

Handle GetClipboardData(UINT format) {
  if (!Board().open) return 0;
  if (format == CF_TEXT) AdoptSystemText();
  const auto found = Board().formats.find(format);
  return found == Board().formats.end() ? 0 : found->second;
}

bool IsClipboardFormatAvailable(UINT format) {
  if (format == CF_TEXT) AdoptSystemText();
  return Board().formats.count(format) != 0;
}
