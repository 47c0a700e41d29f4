// STAND-IN(windows): the windows' defaults for a scheme change until the
// window layer fills gSchemeWindows and gSchemeLayout at start-up. No window
// exists yet, so nothing is drawn or laid out; each redraw request is only
// noted, in order.
// Highlighted text takes the system's selection colours until the windows
// give the scheme's. The preset folders are the plain folders of their
// names.
#include <string>

#include "core/hook_slots.h"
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
void NothingToDo() {}
void FillStyleExtensionDefaultsStandIn(uint8_t*, bool) {}


constexpr auto kPresetFoldersSlots = [](auto&& slot) {
  slot("MakePresetFolderSpec", &PresetFolderHooks::MakePresetFolderSpec, MakePresetFolderSpecStandIn);
};
static_assert(ListsEverySlotOnce<PresetFolderHooks>(kPresetFoldersSlots));

}  // namespace

PresetFolderHooks gPresetFolders = RecordBySlotName<PresetFolderHooks>(kPresetFoldersSlots);

namespace {

const StandInListing kPresetFoldersListing("gPresetFolders", [](StandInReport report) {
  ReportStandInSlots("gPresetFolders", gPresetFolders, kPresetFoldersSlots, report);
});


constexpr auto kHighlightColoursSlots = [](auto&& slot) {
  slot("PaintHighlightTextColor", &HighlightColourHooks::PaintHighlightTextColor, UseSystemHighlightColors);
};
static_assert(ListsEverySlotOnce<HighlightColourHooks>(kHighlightColoursSlots));

}  // namespace

HighlightColourHooks gHighlightColours = RecordBySlotName<HighlightColourHooks>(kHighlightColoursSlots);

namespace {

const StandInListing kHighlightColoursListing("gHighlightColours", [](StandInReport report) {
  ReportStandInSlots("gHighlightColours", gHighlightColours, kHighlightColoursSlots, report);
});


constexpr auto kSchemeWindowsSlots = [](auto&& slot) {
  slot("ClipWindowToPort", &SchemeWindowHooks::ClipWindowToPort, ClipWindowToPortStandIn);
  slot("InvalidateWindowContent", &SchemeWindowHooks::InvalidateWindowContent, InvalidateWindowContentStandIn);
  slot("RedrawWindowWithScrollBar", &SchemeWindowHooks::RedrawWindowWithScrollBar, RedrawWindowWithScrollBarStandIn);
};
static_assert(ListsEverySlotOnce<SchemeWindowHooks>(kSchemeWindowsSlots));

}  // namespace

SchemeWindowHooks gSchemeWindows = RecordBySlotName<SchemeWindowHooks>(kSchemeWindowsSlots);

namespace {

const StandInListing kSchemeWindowsListing("gSchemeWindows", [](StandInReport report) {
  ReportStandInSlots("gSchemeWindows", gSchemeWindows, kSchemeWindowsSlots, report);
});


constexpr auto kSchemeLayoutSlots = [](auto&& slot) {
  slot("CountVisibleTrackRows", &SchemeLayoutHooks::CountVisibleTrackRows, CountNoRows);
  slot("CountVisibleSectionRows", &SchemeLayoutHooks::CountVisibleSectionRows, CountNoRows);
  slot("ReleaseLaneDrawingCaches", &SchemeLayoutHooks::ReleaseLaneDrawingCaches, NothingToDo);
  slot("ClearTransportCache", &SchemeLayoutHooks::ClearTransportCache, NothingToDo);
  slot("FillStyleExtensionDefaults", &SchemeLayoutHooks::FillStyleExtensionDefaults, FillStyleExtensionDefaultsStandIn);
  slot("RefreshJukeboxList", &SchemeLayoutHooks::RefreshJukeboxList, NothingToDo);
  slot("FitWindowsToFont", &SchemeLayoutHooks::FitWindowsToFont, NothingToDo);
  slot("SetPluginListBackground", &SchemeLayoutHooks::SetPluginListBackground, NothingToDo);
  slot("UpdateEditorTextSizes", &SchemeLayoutHooks::UpdateEditorTextSizes, NothingToDo);
  slot("UpdateStatusArea", &SchemeLayoutHooks::UpdateStatusArea, NothingToDo);
  slot("RefreshMenusAndWindows", &SchemeLayoutHooks::RefreshMenusAndWindows, NothingToDo);
};
static_assert(ListsEverySlotOnce<SchemeLayoutHooks>(kSchemeLayoutSlots));

}  // namespace

SchemeLayoutHooks gSchemeLayout = RecordBySlotName<SchemeLayoutHooks>(kSchemeLayoutSlots);

namespace {

const StandInListing kSchemeLayoutListing("gSchemeLayout", [](StandInReport report) {
  ReportStandInSlots("gSchemeLayout", gSchemeLayout, kSchemeLayoutSlots, report);
});

}  // namespace

std::vector<std::pair<SchemeWindow, char>>& SchemeWindowRequests() {
  static auto* requests = new std::vector<std::pair<SchemeWindow, char>>;
  return *requests;
}
