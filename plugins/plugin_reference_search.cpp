// The last road to a song's plug-in: candidates tried by name, or every
// plug-in of the list in turn, while the modeless "Searching For Matching
// Plug-In..." dialog shows each one and lets the user cancel between them.
#include <string>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_references.h"
#include "ui/progress_window.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"

bool gStopPluginSearch = false;

namespace {

constexpr int16_t kSearchDialog = 1580;
constexpr int32_t kSearchBarItem = 3, kSearchNameItem = 4;
// A name shorter than this, or a stem no longer than kShortestStem, says
// too little to search by.
constexpr size_t kShortestSearchName = 4, kShortestStem = 2;

// Cancel stops the search between two candidates; everything else is the
// floating windows' handling.
intptr_t SearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    gStopPluginSearch = true;
    return 1;
  }
  return gWindowProcedures.FloatingWindowProc(dialog, message, wParam, lParam);
}

HWND OpenSearchDialog() {
  DialogRecord dialogTemplate;
  if (!LoadProgressTemplate(kSearchDialog, &dialogTemplate)) return 0;
  FloatingCreationData data{nullptr, nullptr, 0};
  const HWND dialog = CreateDialogIndirectParam(gAppInstance, dialogTemplate, gProgram.GetFrameWindow(),
                                                SearchDialogProc, reinterpret_cast<LPARAM>(&data));
  if (dialog != 0) ShowWindow(dialog, SW_SHOWNA);
  return dialog;
}

void ShowCandidate(HWND dialog, const PluginListEntry* entry) {
  if (dialog != 0) SetDlgItemText(dialog, kSearchNameItem, StringFromPascal(entry->name).c_str());
}

// The name without its extensions ("Reverb.vst.dll" gives "Reverb").
std::string NameStem(ConstStringPtr name) {
  std::string stem = name != nullptr ? StringFromPascal(name) : std::string();
  for (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0; dot = stem.rfind('.')) stem.resize(dot);
  return stem;
}

bool Succeeded(OSErr status) { return status == noErr || status == kMsgPluginNoAudioInputs; }

}  // namespace

OSErr SearchMatchingPlugin(PluginReference* reference, float sampleRate, int32_t blockSize,
                           PluginInstance** chainHead, Handle* cacheBlock, ConstStringPtr referenceName) {
  const HWND dialog = OpenSearchDialog();
  if (dialog != 0) SendDlgItemMessage(dialog, kSearchBarItem, PBM_SETRANGE32, 0, gPluginCount);
  gStopPluginSearch = false;

  OSErr status = kErrFileNotFound;
  bool endedEarly = false;
  const std::string stem = referenceName != nullptr && referenceName[0] >= kShortestSearchName
                               ? NameStem(referenceName)
                               : std::string();
  if (stem.size() > kShortestStem) {
    for (int32_t index = 0; index < gPluginCount && !endedEarly; ++index) {
      PluginListEntry* entry = PluginEntryAt(index);
      if (entry == nullptr || StringFromPascal(entry->name).find(stem) == std::string::npos) continue;
      ShowCandidate(dialog, entry);
      status = InstantiateForReference(entry, reference, index, sampleRate, blockSize, chainHead, cacheBlock, 0);
      endedEarly = Succeeded(status);
    }
  } else {
    // A Cancel pressed while the events are handled stops the search
    // before the next plug-in is loaded.
    for (int32_t index = 0; index < gPluginCount && !endedEarly; ++index) {
      PluginListEntry* entry = PluginEntryAt(index);
      if (entry == nullptr) continue;
      ShowCandidate(dialog, entry);
      if (dialog != 0) UpdateWindow(dialog);
      status = InstantiateForReference(entry, reference, index, sampleRate, blockSize, chainHead, cacheBlock, 0);
      endedEarly = Succeeded(status) || gStopPluginSearch;
      if (endedEarly) break;
      if (dialog != 0) SendDlgItemMessage(dialog, kSearchBarItem, PBM_SETPOS, WPARAM(index), 0);
      PumpMessages(kPumpEverything);
      endedEarly = gStopPluginSearch;
    }
  }

  // A Cancel left raised would end the next reference's walk after its
  // first entry.
  gStopPluginSearch = false;
  if (dialog != 0) DestroyWindow(dialog);
  if (const HWND frame = gProgram.GetFrameWindow()) InvalidateRect(frame, nullptr, true);
  return endedEarly ? status : kErrFileNotFound;
}
