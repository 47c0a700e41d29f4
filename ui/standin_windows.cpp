// STAND-IN(windows): the windows' defaults for a scheme change until the
// window layer fills gSchemeWindows and gSchemeLayout at start-up. No window
// exists yet, so nothing is drawn or laid out; each redraw request is only
// noted, in order.
// Highlighted text takes the system's selection colours until the windows
// give the scheme's. The preset folders are the plain folders of their
// names.
#include <string>

#include "core/pascal_strings.h"
#include "core/program_folders.h"
#include "ui/colours.h"
#include "ui/file_choosers.h"
#include "ui/popup_menu_hooks.h"
#include "ui/standin_windows.h"

namespace {

void ClipWindowToPortStandIn(SchemeWindow window) { SchemeWindowRequests().emplace_back(window, 'c'); }
void InvalidateWindowContentStandIn(SchemeWindow window) { SchemeWindowRequests().emplace_back(window, 'i'); }
void RedrawWindowWithScrollBarStandIn(SchemeWindow window) { SchemeWindowRequests().emplace_back(window, 'r'); }

OSErr MakePresetFolderSpecStandIn(FileSpec* out, ConstStringPtr subfolder) {
  constexpr int16_t kPresetsEntry = 96;
  Str255 presets;
  GetMiscString(kPresetsEntry, presets);
  std::string name(reinterpret_cast<const char*>(presets + 1), presets[0]);
  if (subfolder != nullptr) name += "/" + std::string(reinterpret_cast<const char*>(subfolder + 1), subfolder[0]) + "/";
  return GetCompanyFolderSpec(out, name.c_str(), kCsidlCommonDocuments) == noErr ? noErr : kErrFileNotFound;
}

int16_t CountNoRows() { return 0; }
void WindowsNothingToDo() {}
void FillStyleExtensionDefaultsStandIn(uint8_t*, bool) {}

}  // namespace

PresetFolderHooks gPresetFolders = {MakePresetFolderSpecStandIn};

HighlightColourHooks gHighlightColours = {UseSystemHighlightColors};

SchemeWindowHooks gSchemeWindows = {
    ClipWindowToPortStandIn,
    InvalidateWindowContentStandIn,
    RedrawWindowWithScrollBarStandIn,
};

SchemeLayoutHooks gSchemeLayout = {
    CountNoRows,                        // CountVisibleTrackRows
    CountNoRows,                        // CountVisibleSectionRows
    WindowsNothingToDo,                        // ReleaseLaneDrawingCaches
    WindowsNothingToDo,                        // ClearTransportCache
    WindowsNothingToDo,                        // LayoutToolBar
    FillStyleExtensionDefaultsStandIn,  // FillStyleExtensionDefaults
    WindowsNothingToDo,                        // RefreshJukeboxList
    WindowsNothingToDo,                        // FitWindowsToFont
    WindowsNothingToDo,                        // SetPluginListBackground
    WindowsNothingToDo,                        // UpdateEditorTextSizes
    WindowsNothingToDo,                        // UpdateStatusArea
    WindowsNothingToDo,                        // RefreshMenusAndWindows
};

std::vector<std::pair<SchemeWindow, char>>& SchemeWindowRequests() {
  static auto* requests = new std::vector<std::pair<SchemeWindow, char>>;
  return *requests;
}
