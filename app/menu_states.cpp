// Enabling and check marks, recomputed from the live state each time the
// menu bar opens or a key command is about to run. A menu the bar lacks
// (handle 0) is passed over: the window layer ignores changes to no menu.
#include "app/menu_states.h"

#include <algorithm>

#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/window_procedures.h"
#include "audio/audio_commands.h"
#include "audiofiles/audio_edit_commands.h"
#include "audiofiles/track_audio.h"
#include "commands/edit_commands.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/ui_hooks.h"
#include "docs/document_save_state.h"
#include "docs/recent_files.h"
#include "editors/editor_views.h"
#include "midi/clock/midi_clock.h"
#include "midi/playback/song_position.h"
#include "midi/ports/outputs_table.h"
#include "model/clipboard.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/iterators.h"
#include "model/menu_switches.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/track_kind_counts.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "plugins/plugin_list.h"
#include "ui/colour_scheme_files.h"
#include "ui/colour_schemes.h"
#include "ui/shell_commands.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/plugins/plugins_menu.h"

namespace {

// Replaces the window's own permits while a text field has the focus, so track and time commands
// are greyed whatever window lies behind the field.
constexpr uint32_t kTextEditPermits = kPermitUndo | kPermitRedo | kPermitCut | kPermitCopy | kPermitDuplicate |
                                     kPermitPaste | kPermitClear | kPermitSelectAll;
// Redo is absent here, and Undo stays permitted without CanUndo being asked.
constexpr uint32_t kNoWindowPermits = kPermitUndo | kPermitCut | kPermitCopy | kPermitPaste | kPermitClear;
// Serves the Mixer as well as the Markers window, so a change here alters both.
constexpr uint32_t kMarkersPermits = kPermitUndo | kPermitRedo | kPermitCut | kPermitCopy | kPermitPaste |
                                     kPermitClear | kPermitExpand | kPermitSelectAll;
// Cut, Copy and Paste are missing on purpose for list windows. The Plugins and Effects windows are
// narrowed further, to Undo and Redo, at the end of EditPermits.
constexpr uint32_t kListPermits = kPermitUndo | kPermitRedo | kPermitClear | kPermitExpand | kPermitSelectAll;
// The Edit menu's submenus that follow the front window like its commands.
const struct {
  int16_t menuNumber;
  uint32_t permit;
} kEditSubmenuPermits[] = {
    {kMenuTrackOperation, kPermitTrackOperation},
    {kMenuTrackType, kPermitTrackType},
    {kMenuExpand, kPermitExpand},
};
constexpr int16_t kMenuMiscList = 143;
// The tab makes Windows set the shortcut in its own column. It has to be added by hand because
// UpdateSwitchesMenu writes the item's whole text anew.
constexpr auto kSmpteShortcut = PStringLiteral("\t Ctrl+Shift+D");

void CheckItem(HMENU menu, int16_t item, bool checked) { CheckMenuItemAt(menu, item, checked); }

// A front window without a record also gives kKindNone, so that kind does not prove that no window
// is open.
int16_t FrontKind() {
  const WindowRecord* record = GetFrontWindowRecord();
  return record != nullptr ? record->kind : kKindNone;
}

struct AudioTest {
  // Read as bit flags: 1 also accepts tracks that can carry audio, 2 also accepts audioFlags 0x08.
  // So 0 asks for actual audio data only, and -1, with all bits set, turns on both extras.
  int16_t mode;
  bool found;
};

// Judges gCurrentTrack rather than a parameter, so it gives a meaningful answer only while the
// walk has made the wanted track current. It sets found and never clears it, so one hit settles
// the whole walk.
void TestCurrentTrackForAudio(void* data) {
  auto* test = static_cast<AudioTest*>(data);
  // A track with play flag 0x10 counts as having no audio in any mode.
  if (gCurrentTrack == nullptr || (gCurrentTrack->playFlags & 0x10)) return;
  if ((test->mode & 2) && (gCurrentTrack->audioFlags & 0x08)) test->found = true;
  if (IsCurrentTrackAudioOrRouted() && GetTrackAudioData(nullptr) != 0) test->found = true;
  if ((test->mode & 1) && IsTrackAudioCapable()) test->found = true;
}

bool WalkTracksForAudio(int16_t mode, bool onlySelected) {
  AudioTest test{mode, false};
  ForEachTrackRecord(
      [](void* data, Track*) -> int32_t {
        // The track's subsections are tested as well as the track itself, so audio that lies only
        // in a subsection still counts.
        ForEachSubsectionRef(TestCurrentTrackForAudio, data);
        TestCurrentTrackForAudio(data);
        return static_cast<AudioTest*>(data)->found ? 1 : 0;
      },
      &test, onlySelected);
  return test.found;
}

// What the front window lets the Edit menu do.
uint32_t EditPermits(const TrackKindCounts& counts) {
  const int16_t kind = FrontKind();
  TbPort* front = GetFrontWindowPort(false);
  uint32_t mask;
  int16_t textKind = 0;
  GetTextEditTarget(&textKind);
  if (textKind != 0) {
    mask = kTextEditPermits;
    // The Note Pad's text undoes itself; other fields go through the undo store.
    if (kind != kKindNotePad && !CanUndo()) mask &= ~kPermitUndo;
    if (kind != kKindNotePad && !CanRedo()) mask &= ~kPermitRedo;
  } else if (front == nullptr) {
    mask = kNoWindowPermits;
    ResetUndoMenuTexts();
  } else {
    // From here on bits are only cleared, so no later test can give back what an earlier one took
    // away.
    mask = kPermitEverything;
    if (!CanUndo()) mask &= ~kPermitUndo;
    if (!CanRedo()) mask &= ~kPermitRedo;
    const bool listWindow = kind == kKindRemoteControl || kind == kKindPlugins || kind == kKindEffects ||
                            kind == kKindJukebox;
    if (kind == kKindMarkers) {
      mask &= kMarkersPermits;
    } else if (listWindow) {
      mask &= kListPermits;
    } else {
      if (kind == kKindMixer) mask &= kMarkersPermits;
      // A selection counts only when no second-slot track is among the counted tracks. The
      // Sections and Tracks windows pass without one.
      const bool rangeEdits = (counts.secondSlotTracks == 0 && IsSelectionNonEmpty()) ||
                              kind == kKindSections || kind == kKindTracks;
      // The Mixer is exempt and keeps Cut and Clear without a range; its mask has already dropped
      // the other three.
      if (kind != kKindMixer && !rangeEdits)
        mask &= ~(kPermitCut | kPermitClear | kPermitGetSectionEvents | kPermitDeleteTime | kPermitInsertTime);
      if (!counts.hasSubsectionRefs) mask &= ~kPermitGetSectionEvents;
      // Only this branch looks at the clipboard. The Markers window took its mask above and keeps
      // Paste even when gClipboardSection is 0.
      if (gClipboardSection == 0) mask &= ~(kPermitPaste | kPermitMergeData);
    }
    // kKindNone here means a front window that has no record, since the case of no window was
    // handled above.
    if (kind == kKindNone || kind == kKindPlugins) mask &= kPermitUndo | kPermitRedo;
    if (gPlaying) mask &= ~kPermitGetSectionEvents;
    // Merging needs a range of at least two tracks in the Tracks window: first 3 and last 5 keep
    // the permit, first 3 and last 3 lose it.
    if (!(kind == kKindTracks && gTrackSelection.first != gTrackSelection.last)) mask &= ~kPermitMergeTracks;
    if (kind != kKindGraphicEditor && kind != kKindTracks && kind != kKindEventEditor) mask &= ~kPermitDeleteTrack;
    if (counts.tracks == 0) mask &= ~(kPermitDeleteTrack | kPermitTrackType);
    if (kind == kKindEffects) mask &= kPermitUndo | kPermitRedo;
  }
  return mask;
}

// The first match wins: Markers window, events, audio, nothing. Two selected tracks with events
// plus one second-slot track therefore give kAudio if selectedAudio is set, otherwise kNothing.
OptionsScope OptionsScopeOf(bool selectedAudio) {
  if (FrontKind() == kKindMarkers) return OptionsScope::kMarkers;
  int32_t withEvents = 0;
  ForEachSelectedTrackWithEvents([](void* data) { ++*static_cast<int32_t*>(data); }, &withEvents);
  TrackKindCounts counts{};
  CountTrackKinds(&counts);
  if (withEvents != 0 && counts.secondSlotTracks == 0) return OptionsScope::kEvents;
  return selectedAudio ? OptionsScope::kAudio : OptionsScope::kNothing;
}

// Enables or greys the item of the parent menu that opens the submenu.
void EnableSubmenuIf(bool enable, HMENU parent, HMENU submenu) {
  // The test of submenu matters: GetSubMenu returns 0 for an item that opens nothing, so a missing
  // submenu would match the plain items of the parent.
  if (parent == 0 || submenu == 0) return;
  // Windows counts positions from 0 while EnableMenuItemIf takes item numbers from 1, hence the +
  // 1.
  for (int32_t position = 0, count = GetMenuItemCount(parent); position < count; ++position)
    if (GetSubMenu(parent, position) == submenu) EnableMenuItemIf(enable, int16_t(position + 1), parent);
}

void UpdateRewireDeviceChecks() {
  const HMENU rewire = GetMenuHandle(kMenuRewire);
  if (rewire == 0) return;
  // Devices follow the fixed items, so item kRewireFixedItems + 1 stands for device 0. A negative
  // gReWireDevice leaves them all unchecked.
  for (int16_t item = kRewireFixedItems + 1, count = int16_t(GetMenuItemCount(rewire)); item <= count; ++item)
    CheckItem(rewire, item, item - kRewireFixedItems - 1 == gReWireDevice);
}

void UpdateColorSchemeChecks() {
  const HMENU schemes = GetMenuHandle(kMenuColorSchemes);
  Str255 current;
  GetCurrentSchemeName(current);
  // For a missing menu GetMenuItemCount returns -1, and the loop does not run.
  for (int16_t item = 1, count = int16_t(GetMenuItemCount(schemes)); item <= count; ++item) {
    Str255 text;
    GetMenuItemPString(schemes, item, text);
    // Without a current scheme name nothing is checked, not even an item whose text is empty.
    CheckItem(schemes, item, current[0] != 0 && PStringEqual(text, current) != 0);
  }
}

}  // namespace

// Keeps the item's original wording and swaps only what follows it. The length seen on the first
// call is stored once for all calls, so this can serve a single item only. With an original text
// of 11 characters, a later call cuts back to 11 before it appends the new name.
void AppendToFirstItemText(HMENU menu, int16_t item, ConstStringPtr text) {
  static uint8_t firstLength = 0;
  Str255 itemText;
  GetMenuItemPString(menu, item, itemText);
  if (firstLength == 0) firstLength = itemText[0];
  itemText[0] = std::min(itemText[0], firstLength);
  const uint8_t blank[] = {1, ' '};
  AppendPString(itemText, blank);
  AppendPString(itemText, text);
  SetMenuItemPString(menu, item, itemText);
}

// Needs counts and selectedAudio filled in beforehand. It stores editPermits for the rules that
// run later and sets the submenus itself, finding them by handle.
void UpdateEditMenuStates(MenuStateFacts* facts) {
  facts->editPermits = EditPermits(facts->counts);
  const HMENU edit = GetMenuHandle(kMenuEdit);
  for (const auto& submenu : kEditSubmenuPermits)
    EnableSubmenuIf(facts->editPermits & submenu.permit, edit, GetMenuHandle(submenu.menuNumber));
  UpdateAudioMenusStates(*facts);
}

void UpdateOptionsMenuStates(MenuStateFacts* facts) { facts->optionsScope = OptionsScopeOf(facts->selectedAudio); }

bool SelectedTracksHaveAudio(int16_t mode) { return WalkTracksForAudio(mode, true); }
// Looks at all tracks, not just selected ones, and mode 1 lets a track count that can carry audio
// but holds none yet.
bool AnyTrackNeedsAudioEngine() { return WalkTracksForAudio(1, false); }

void UpdateMenuStates() {
  // While a modal state is active the menus keep the states they last got.
  if (gModalActive != 0) return;
  UpdateRewireDeviceChecks();
  MenuStateFacts facts{};
  // One call does two jobs: it fills the counts that the later steps read, and its result tells
  // whether a group is present.
  facts.hasGroup = CountTrackKinds(&facts.counts) != 0;
  facts.selectedAudio = SelectedTracksHaveAudio(0);
  facts.selectedAudioCapable = SelectedTracksHaveAudio(-1);
  UpdateFileMenuStates();
  UpdateEditMenuStates(&facts);
  UpdateOptionsMenuStates(&facts);
  // Has to follow the Edit and Options updates, which complete the facts. Before them editPermits
  // is 0 and the scope is kNothing, so rules reading these would see nothing permitted.
  ApplyMenuRules(facts);
  UpdatePluginMenuItems(GetMenuHandle(kMenuPlugins));
  UpdateWindowsMenuChecks();
  UpdateSwitchesMenu();
}

void BuildRecentMenu(int16_t list, HMENU menu, int16_t firstPosition, bool display) {
  RecentList* recent = GetRecentList(list);
  if (recent == nullptr) return;
  // Remembered so that ChooseRecentMenuItem can rebuild the same menu after a clear.
  recent->menu = menu;
  // Items above firstPosition survive; the entries below are removed first so that repeated
  // openings do not pile up duplicates.
  DeleteMenuItemsFrom(menu, firstPosition);
  const int32_t count = ResolveRecentEntries(list, display);
  for (int32_t index = 0; index < count; ++index) {
    // Holds the longest Pascal string, 255 bytes, and the closing zero.
    char text[256];
    TbStringCopyPascalToC(GetRecentEntry(list, index)->spec.name, text);
    InsertMenu(menu, UINT(firstPosition + index), MF_BYPOSITION | MF_STRING, RecentEntryCommandId(list, index), text);
  }
}

void ChooseRecentMenuItem(int16_t list, int16_t item) {
  // The reader starts a document with an empty undo history; the song's
  // views then start at its first section, as after Open...
  if (RecentMenuCommand(list, item) && list == kRecentDocuments) ActivateStartSection(true);
  const RecentList* recent = GetRecentList(list);
  // Rebuilds at once only when the list is really empty after the command and its menu has been
  // built before.
  if (item == kRecentItemClear && recent != nullptr && recent->menu != 0 && GetRecentEntry(list, 0) == nullptr)
    BuildRecentMenu(list, recent->menu, kRecentMenuFirstEntryPosition, true);
}

void UpdateFileMenuStates() {
  BuildRecentMenu(kRecentDocuments, GetMenuHandle(kMenuRecentDocuments), kRecentMenuFirstEntryPosition, true);
  BuildRecentMenu(kRecentAudioFiles, GetMenuHandle(kMenuRecentAudio), kRecentMenuFirstEntryPosition, true);
  BuildRecentMenu(kRecentMidiFiles, GetMenuHandle(kMenuRecentMidi), kRecentMenuFirstEntryPosition, true);
}

void UpdateAudioMenusStates(const MenuStateFacts& facts) {
  const HMENU edit = GetMenuHandle(kMenuEdit);
  const HMENU plugins = GetMenuHandle(kMenuPlugins);
  EnableSubmenuIf(true, edit, GetMenuHandle(kMenuAudio));
  // Follows actual audio data in the selection, not the mere ability to carry it, which is the
  // separate fact selectedAudioCapable.
  EnableSubmenuIf(facts.selectedAudio, edit, plugins);
  const int16_t repeat = ItemOfCommand(kMenuPlugins, kCommandRepeatPlugin);
  // A plug-in remembered by its identifier is named by its list entry.
  if (gLastPluginItem >= 0 && gLastPluginMenu == kPluginByIdentifier) {
    if (const PluginListEntry* entry = GetPluginListEntry(gLastPluginItem, kPluginEntryByIndex))
      AppendToFirstItemText(plugins, repeat, PluginListEntryName(entry));
  } else if (gLastPluginItem >= 0) {
    Str255 name;
    // Menu 0 stands for the Plugins submenu, so the name is read from there.
    GetMenuItemPString(gLastPluginMenu != 0 ? gLastPluginMenu : plugins, gLastPluginItem, name);
    AppendToFirstItemText(plugins, repeat, name);
  }
}

void MarkWindowsMenuItem(int16_t item, int16_t mark) {
  const HMENU windows = GetMenuHandle(kMenuWindows);
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  // State and type are read first and written back with one bit changed in each, so the item's
  // other flags survive.
  info.fMask = MIIM_STATE | MIIM_FTYPE;
  if (!GetMenuItemInfo(windows, UINT(item - 1), true, &info)) return;
  info.fState = (info.fState & ~MFS_CHECKED) | (mark != kMarkNone ? MFS_CHECKED : 0);
  // The radio type turns the check into a bullet, so kMarkVisible shows a bullet while kMarkFront
  // and kMarkFloating show a tick.
  info.fType = (info.fType & ~MFT_RADIOCHECK) | (mark == kMarkVisible ? MFT_RADIOCHECK : 0);
  SetMenuItemInfo(windows, UINT(item - 1), true, &info);
}

void UpdateWindowsMenuChecks() {
  TbPort* front = GetFrontWindowPort(true);
  for (HWND window = front != nullptr ? TbHwndFromPort(front) : 0; window != 0; window = NextPortWindow(window)) {
    TbPort* port = TbPortFromHwnd(window);
    const int16_t item = WindowMenuItem(port);
    if (item == 0) continue;
    // A hidden window still reaches MarkWindowsMenuItem, with kMarkNone, which clears the mark
    // from when it was visible.
    int16_t mark = kMarkNone;
    if (IsWindowVisible(window))
      mark = IsFloatingWindow(port) ? kMarkFloating : port == front ? kMarkFront : kMarkVisible;
    MarkWindowsMenuItem(item, mark);
  }
}

void UpdateSwitchesMenu() {
  UpdateColorSchemeChecks();
  // Starts empty because both the indexed string and the shortcut are appended to it.
  Str255 text = {0};
  AppendIndexedString(kMenuMiscList, gDocHeader.eventListDisplay ? 1 : 0, text);
  AppendPString(text, kSmpteShortcut);
  SetMenuItemPString(GetMenuHandle(kMenuSwitches), ItemOfCommand(kMenuSwitches, kCommandTimeDisplay), text);
}
