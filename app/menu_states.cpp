// Enabling and check marks, recomputed from the live state each time the
// menu bar opens or a key command is about to run. A menu the bar lacks
// (handle 0) is passed over: the window layer ignores changes to no menu.
#include "app/menu_states.h"

#include <algorithm>

#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/window_procedures.h"
#include "audio/audio_commands.h"
#include "audio/track_routing.h"
#include "audiofiles/audio_edit_commands.h"
#include "audiofiles/track_audio.h"
#include "commands/edit_commands.h"
#include "core/menu_helpers.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/ui_hooks.h"
#include "docs/document_save_state.h"
#include "docs/recent_files.h"
#include "editors/editor_views.h"
#include "midi/midi_clock.h"
#include "midi/outputs_table.h"
#include "model/clipboard.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/iterators.h"
#include "model/menu_switches.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/track_kind_counts.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "platform/resources.h"
#include "platform/win/window.h"
#include "platform/win/window_ports.h"
#include "plugins/plugin_menus.h"
#include "ui/colour_schemes.h"
#include "ui/shell_commands.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kEditItemCount = 22;
constexpr uint32_t Bit(int16_t item) { return 1u << (item - 1); }
constexpr uint32_t kEditUndo = Bit(1), kEditRedo = Bit(2), kEditCut = Bit(4), kEditPaste = Bit(7),
                   kEditClear = Bit(8), kEditDeleteTrack = Bit(9), kEditTrackType = Bit(11),
                   kEditGetSectionEvents = Bit(16), kEditMergeData = Bit(17), kEditMergeTracks = Bit(18),
                   kEditDeleteTime = Bit(19), kEditInsertTime = Bit(20);
constexpr uint32_t kEditTextMask = 0x002000FB, kEditNoWindowMask = 0xD9, kEditMarkersMask = 0x002050DB,
                   kEditListMask = 0x00205083;
constexpr int16_t kEditAudioItem = 13, kEditPluginsItem = 14;
constexpr int16_t kMenuMiscList = 143;
constexpr auto kSmpteShortcut = PStringLiteral("\t Ctrl+Shift+D");

void CheckItem(HMENU menu, int16_t item, bool checked) { CheckMenuItemAt(menu, item, checked); }

int16_t FrontKind() {
  const WindowRecord* record = GetFrontWindowRecord();
  return record != nullptr ? record->kind : 0;
}

struct AudioTest {
  int16_t mode;
  bool found;
};

void TestCurrentTrackForAudio(void* data) {
  auto* test = static_cast<AudioTest*>(data);
  if (gCurrentTrack == nullptr || (gCurrentTrack->playFlags & 0x10)) return;
  if ((test->mode & 2) && (gCurrentTrack->audioFlags & 0x08)) test->found = true;
  if (IsCurrentTrackAudioOrRouted() && GetTrackAudioData(nullptr) != 0) test->found = true;
  if ((test->mode & 1) && IsTrackAudioCapable()) test->found = true;
}

bool WalkTracksForAudio(int16_t mode, bool onlySelected) {
  AudioTest test{mode, false};
  ForEachTrackRecord(
      [](void* data, Track*) -> int32_t {
        ForEachSubsectionRef(TestCurrentTrackForAudio, data);
        TestCurrentTrackForAudio(data);
        return static_cast<AudioTest*>(data)->found ? 1 : 0;
      },
      &test, onlySelected);
  return test.found;
}

void UpdateEditMenuStates(const TrackKindCounts& counts) {
  const HMENU edit = GetMenuHandle(kMenuEdit);
  const int16_t kind = FrontKind();
  TbPort* front = GetFrontWindowPort(false);
  uint32_t mask;
  int16_t textKind = 0;
  GetTextEditTarget(&textKind);
  if (textKind != 0) {
    mask = kEditTextMask;
    // The Note Pad's text undoes itself; other fields go through the undo store.
    if (kind != kKindNotePad && !CanUndo()) mask &= ~kEditUndo;
    if (kind != kKindNotePad && !CanRedo()) mask &= ~kEditRedo;
  } else if (front == nullptr) {
    mask = kEditNoWindowMask;
    ResetUndoMenuTexts();
  } else {
    mask = 0xFFFFFFFF;
    if (!CanUndo()) mask &= ~kEditUndo;
    if (!CanRedo()) mask &= ~kEditRedo;
    const bool listWindow = kind == kKindRemoteControl || kind == kKindPlugins || kind == kKindEffects ||
                            kind == kKindJukebox;
    if (kind == kKindMarkers) {
      mask &= kEditMarkersMask;
    } else if (listWindow) {
      mask &= kEditListMask;
    } else {
      if (kind == kKindMixer) mask &= kEditMarkersMask;
      const bool rangeEdits = (counts.secondSlotTracks == 0 && IsSelectionNonEmpty()) ||
                              kind == kKindSections || kind == kKindTracks;
      if (kind != kKindMixer && !rangeEdits)
        mask &= ~(kEditCut | kEditClear | kEditGetSectionEvents | kEditDeleteTime | kEditInsertTime);
      if (!counts.hasSubsectionRefs) mask &= ~kEditGetSectionEvents;
      if (gClipboardSection == 0) mask &= ~(kEditPaste | kEditMergeData);
    }
    if (kind == 0 || kind == kKindPlugins) mask &= kEditUndo | kEditRedo;
    if (gPlaying) mask &= ~kEditGetSectionEvents;
    if (!(kind == kKindTracks && gTrackSelection.first != gTrackSelection.last)) mask &= ~kEditMergeTracks;
    if (kind != kKindGraphicEditor && kind != kKindTracks && kind != kKindEventEditor) mask &= ~kEditDeleteTrack;
    if (counts.tracks == 0) mask &= ~(kEditDeleteTrack | kEditTrackType);
    if (kind == kKindEffects) mask &= kEditUndo | kEditRedo;
  }
  EnableMenuItemRange(kEditItemCount, mask, edit);
}

void UpdateTrackOperationStates(const TrackKindCounts& counts, bool hasGroup) {
  uint32_t mask = 0xFFFFFFFF;
  if (counts.offTracks == 0) mask &= ~Bit(2);
  if (counts.tracks != 0 && counts.offTracks == counts.tracks) mask &= ~Bit(1);
  if (counts.secondSlotTracks == 0) mask &= ~Bit(5);
  if (counts.tracks != 0 && counts.secondSlotTracks == counts.tracks) mask &= ~Bit(4);
  if (hasGroup) {
    mask &= ~(Bit(7) | Bit(8));
  } else {
    if (counts.groupedTracks == 0) mask &= ~Bit(8);
    if (counts.tracks < 2) mask &= ~Bit(7);
  }
  EnableMenuItemRange(8, mask, GetMenuHandle(kMenuTrackOperation));
}

void UpdateRewireDeviceChecks() {
  const HMENU rewire = GetMenuHandle(kMenuRewire);
  if (rewire == 0) return;
  for (int16_t item = kRewireFixedItems + 1, count = int16_t(GetMenuItemCount(rewire)); item <= count; ++item)
    CheckItem(rewire, item, item - kRewireFixedItems - 1 == gRewireDevice);
}

// Item 1 of the menu becomes its text as first seen (kept by its length),
// a blank and the text given.
void AppendToFirstItemText(HMENU menu, ConstStringPtr text) {
  static uint8_t firstLength = 0;
  Str255 item;
  GetMenuItemPString(menu, 1, item);
  if (firstLength == 0) firstLength = item[0];
  item[0] = std::min(item[0], firstLength);
  const uint8_t blank[] = {1, ' '};
  AppendPString(item, blank);
  AppendPString(item, text);
  SetMenuItemPString(menu, 1, item);
}

// The name of the applied scheme: the 'KSTL' resource of gColorSchemeId,
// found by its entry without loading it; empty when none has that id.
void GetCurrentSchemeName(StringPtr name) {
  name[0] = 0;
  const ResType kind = FourCC("KSTL");
  for (int16_t index = 1, count = TbResourceCount(kind); index <= count; ++index) {
    int16_t id = 0;
    Str255 entry;
    if (TbResourceIndexedInfoGet(kind, index, &id, entry) == noErr && id == gColorSchemeId) {
      CopyPascalString(entry, name);
      return;
    }
  }
}

void UpdateColorSchemeChecks() {
  const HMENU schemes = GetMenuHandle(kMenuColorSchemes);
  Str255 current;
  GetCurrentSchemeName(current);
  for (int16_t item = 1, count = int16_t(GetMenuItemCount(schemes)); item <= count; ++item) {
    Str255 text;
    GetMenuItemPString(schemes, item, text);
    CheckItem(schemes, item, current[0] != 0 && PStringEqual(text, current) != 0);
  }
}

}  // namespace

void EnableMenuItemIf(bool enable, int16_t item, HMENU menu) {
  if (enable)
    EnableMenuItemAt(menu, item);
  else
    DisableMenuItemAt(menu, item);
}

void EnableMenuItemRange(int16_t count, uint32_t mask, HMENU menu) {
  for (int16_t item = 1; item <= count; ++item) EnableMenuItemIf(item > 32 || (mask & Bit(item)), item, menu);
}

bool SelectedTracksHaveAudio(int16_t mode) { return WalkTracksForAudio(mode, true); }
bool AnyTrackNeedsAudioEngine() { return WalkTracksForAudio(1, false); }

void UpdateMenuStates() {
  if (gModalActive != 0) return;
  UpdateRewireDeviceChecks();
  MenuStateFacts facts{};
  facts.hasGroup = CountTrackKinds(&facts.counts) != 0;
  facts.selectedAudio = SelectedTracksHaveAudio(0);
  facts.selectedAudioCapable = SelectedTracksHaveAudio(-1);
  UpdateFileMenuStates();
  UpdateEditMenuStates(facts.counts);
  UpdateAudioMenusStates(facts);
  ApplyMenuRules(facts);
  UpdateTrackOperationStates(facts.counts, facts.hasGroup);
  UpdateOptionsMenuStates();
  UpdatePluginMenuStates();
  UpdatePluginMenuItems();
  UpdateWindowsMenuChecks();
  UpdateSwitchesMenu();
}

void UpdateFileMenuStates() {
  BuildRecentMenu(kRecentDocuments, GetMenuHandle(kMenuRecentDocuments), kRecentMenuFirstEntryPosition, true);
  BuildRecentMenu(kRecentAudioFiles, GetMenuHandle(kMenuRecentAudio), kRecentMenuFirstEntryPosition, true);
  BuildRecentMenu(kRecentMidiFiles, GetMenuHandle(kMenuRecentMidi), kRecentMenuFirstEntryPosition, true);
}

void UpdateOptionsMenuStates() {
  const HMENU options = GetMenuHandle(kMenuOptions);
  uint32_t mask;
  if (FrontKind() == kKindMarkers) {
    mask = 0x3024;
  } else {
    int32_t withEvents = 0;
    ForEachSelectedTrackWithEvents([](void* data) { ++*static_cast<int32_t*>(data); }, &withEvents);
    TrackKindCounts counts{};
    CountTrackKinds(&counts);
    if (withEvents != 0 && counts.secondSlotTracks == 0)
      mask = 0xFFFFFFFF;
    else
      mask = SelectedTracksHaveAudio(0) ? 0x3044 : 0x3000;
  }
  EnableMenuItemRange(int16_t(GetMenuItemCount(options) - 1), mask, options);
}

void UpdateAudioMenusStates(const MenuStateFacts& facts) {
  const HMENU edit = GetMenuHandle(kMenuEdit);
  const HMENU plugins = GetMenuHandle(kMenuPlugins);
  EnableMenuItemAt(edit, kEditAudioItem);
  EnableMenuItemIf(facts.selectedAudio, kEditPluginsItem, edit);
  // A plug-in remembered by its identifier (menu -1) has no item to name it.
  if (gLastPluginItem >= 0 && gLastPluginMenu != HMENU(-1)) {
    Str255 name;
    GetMenuItemPString(gLastPluginMenu != 0 ? gLastPluginMenu : plugins, gLastPluginItem, name);
    AppendToFirstItemText(plugins, name);
  }
}

void MarkWindowsMenuItem(int16_t item, int16_t mark) {
  const HMENU windows = GetMenuHandle(kMenuWindows);
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE | MIIM_FTYPE;
  if (!GetMenuItemInfo(windows, UINT(item - 1), true, &info)) return;
  info.fState = (info.fState & ~MFS_CHECKED) | (mark != kMarkNone ? MFS_CHECKED : 0);
  info.fType = (info.fType & ~MFT_RADIOCHECK) | (mark == kMarkVisible ? MFT_RADIOCHECK : 0);
  SetMenuItemInfo(windows, UINT(item - 1), true, &info);
}

void UpdateWindowsMenuChecks() {
  TbPort* front = GetFrontWindowPort(true);
  for (HWND window = front != nullptr ? TbHwndFromPort(front) : 0; window != 0; window = NextPortWindow(window)) {
    TbPort* port = TbPortFromHwnd(window);
    const int16_t item = WindowMenuItem(port);
    if (item == 0) continue;
    int16_t mark = kMarkNone;
    if (IsWindowVisible(window))
      mark = IsFloatingWindow(port) ? kMarkFloating : port == front ? kMarkFront : kMarkVisible;
    MarkWindowsMenuItem(item, mark);
  }
}

void UpdateSwitchesMenu() {
  UpdateColorSchemeChecks();
  Str255 text = {0};
  AppendIndexedString(kMenuMiscList, gDocHeader.eventListDisplay ? 1 : 0, text);
  AppendPString(text, kSmpteShortcut);
  SetMenuItemPString(GetMenuHandle(kMenuSwitches), ItemOfCommand(kMenuSwitches, kCommandTimeDisplay), text);
}
