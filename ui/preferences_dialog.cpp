// Pages write the settings as they are left, so the program follows a
// change while the dialog is still open; that is why Cancel needs a copy of
// every value a page can touch, taken before the first page is built.
#include "ui/preferences_dialog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>

#include "audio/graph/node_profile.h"
#include "audiofiles/record_files.h"
#include "core/note_names.h"
#include "docs/plugin_folder_setting.h"
#include "docs/preference_fields.h"
#include "docs/preferences_resources.h"
#include "midi/clock/midi_clock.h"
#include "midi/files/preferences_file.h"
#include "midi/input/thru.h"
#include "midi/ports/midi_settings.h"
#include "model/audiofiles_hooks.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/colour_resources.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/preference_settings.h"
#include "ui/preferences_pages.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/window_creation.h"

// Runs the tabbed Preferences dialog from the first snapshot to the final commit or rollback.
// RunPreferencesDialog copies the settings, seeds the page state and runs the modal loop; during
// it SwitchPreferencesPage reads the page being left into the settings, destroys it and builds the
// next. The page shown is tracked in two places that must agree: its window in the page state and
// its index in the context's alertKind. Most values are live globals as soon as a page is left,
// while a few wait in the page state until the dialog has ended. ApplyResult then commits, stores
// or restores them according to the button used.
uint8_t gLastPreferencesPage = 0;

namespace {

// Held in alertKind while no page exists; it must lie outside 0 to kPreferencesPageCount - 1,
// since alertKind otherwise is a page index.
constexpr int32_t kNoPage = -1;
constexpr int32_t kTabFontHeight = 14;
// Two colours of three 16-bit components each: 2 * 3 * 2 = 12 bytes.
constexpr int32_t kNoteColourBytes = 12;  // the two 16-bit colours at the head of the settings block

// Dialog units of the program's dialog font, for the margins round a page.
constexpr int32_t kBaseUnitX = 6, kBaseUnitY = 13;
// Four horizontal units are 4 * 6 / 4 = 6 pixels and eight vertical units 8 * 13 / 8 = 13 pixels.
constexpr int32_t kMarginX = 4 * kBaseUnitX / 4, kMarginY = 8 * kBaseUnitY / 8;

// Everything a page can change, as it was when the dialog opened.
struct SavedSettings {
  // A raw copy of the packed 16-bit colours, so restoring them involves no conversion through the
  // 8-bit swatch colours.
  uint8_t noteColours[kNoteColourBytes];
  Rgb8 highlight, playBar, continuousData;
  // strictTiming keeps the whole value of gProfileOn, not only the bit that the General page
  // shows.
  uint8_t thruTimeCode, thruOptions, noteNameOptions, displayOptions, checkOptions, strictTiming;
  uint8_t jukeboxFlags[2];
  int32_t sleepSeconds;
  int32_t sysexBytes, playbackBytes, recordBuffers, recordBufferBytes, preallocMegabytes, midiInputBytes;
  uint8_t overviewKeys, overviewQuality;
  uint16_t overviewFlags;
  int16_t scrollButton;
  uint8_t mp3[kMp3SettingsBytes];
  char encoderPath[kEncoderPathBytes];
  uint8_t vstPath[256], altAudioPath[256];
};

// Must list the same settings as RestoreSettings: one copied here but not put back there, or the
// reverse, would survive Cancel or be overwritten with garbage. The tag defaults are absent
// because Cancel drops their loaded list instead.
void SaveSettings(SavedSettings* saved) {
  std::memcpy(saved->noteColours, gSettingsHead, kNoteColourBytes);
  saved->highlight = gSelectionHighlightColour;
  saved->playBar = gPlayBarColour;
  saved->continuousData = gContinuousDataColour;
  saved->thruTimeCode = gThruTimeCode;
  saved->thruOptions = gThruOptions;
  saved->noteNameOptions = gNoteNameOptions;
  saved->displayOptions = gDisplayOptions;
  saved->checkOptions = gCheckOptions;
  saved->strictTiming = gProfileOn.load();
  std::memcpy(saved->jukeboxFlags, gJukeboxFlags, sizeof gJukeboxFlags);
  saved->sleepSeconds = gSleepTimerSeconds;
  saved->sysexBytes = gSysexInputBufferSize;
  saved->playbackBytes = gPlaybackAllocationBytes;
  saved->recordBuffers = gRecordBufferCount;
  saved->recordBufferBytes = gRecordBufferBytes;
  saved->preallocMegabytes = gRecordPreallocMegabytes;
  saved->midiInputBytes = gMidiInputBufferSize;
  saved->overviewKeys = gOverviewKeys;
  saved->overviewQuality = gOverviewQuality;
  saved->overviewFlags = gOverviewFlags;
  saved->scrollButton = gHorizontalScrollButton;
  std::memcpy(saved->mp3, gMp3ExportSettings, kMp3SettingsBytes);
  std::memcpy(saved->encoderPath, gAudioFilesHooks.GetMp3EncoderPath(), kEncoderPathBytes);
  std::memcpy(saved->vstPath, gVstPluginPath, sizeof gVstPluginPath);
  std::memcpy(saved->altAudioPath, gAltAudioPath, sizeof gAltAudioPath);
}

void RestoreSettings(const SavedSettings& saved) {
  std::memcpy(gSettingsHead, saved.noteColours, kNoteColourBytes);
  gSelectionHighlightColour = saved.highlight;
  gPlayBarColour = saved.playBar;
  gContinuousDataColour = saved.continuousData;
  gThruTimeCode = saved.thruTimeCode;
  gThruOptions = saved.thruOptions;
  // Restoring the byte alone is not enough, because the input destinations hold their own copy of
  // the bit; this carries the restored choice to them.
  ApplyThruProgramOption();
  gNoteNameOptions = saved.noteNameOptions;
  gDisplayOptions = saved.displayOptions;
  gCheckOptions = saved.checkOptions;
  gProfileOn.store(saved.strictTiming);
  std::memcpy(gJukeboxFlags, saved.jukeboxFlags, sizeof gJukeboxFlags);
  gSleepTimerSeconds = saved.sleepSeconds;
  gSysexInputBufferSize = saved.sysexBytes;
  gPlaybackAllocationBytes = saved.playbackBytes;
  gRecordBufferCount = saved.recordBuffers;
  gRecordBufferBytes = saved.recordBufferBytes;
  gRecordPreallocMegabytes = saved.preallocMegabytes;
  gMidiInputBufferSize = saved.midiInputBytes;
  gOverviewKeys = saved.overviewKeys;
  gOverviewQuality = saved.overviewQuality;
  gOverviewFlags = saved.overviewFlags;
  gHorizontalScrollButton = saved.scrollButton;
  std::memcpy(gMp3ExportSettings, saved.mp3, kMp3SettingsBytes);
  std::memcpy(gAudioFilesHooks.GetMp3EncoderPath(), saved.encoderPath, kEncoderPathBytes);
  std::memcpy(gVstPluginPath, saved.vstPath, sizeof gVstPluginPath);
  std::memcpy(gAltAudioPath, saved.altAudioPath, sizeof gAltAudioPath);
}

PreferencesPageState* StateOf(const DialogContext* context) {
  return static_cast<PreferencesPageState*>(context->data);
}

// Each tab is inserted at its page number, so the index TCM_GETCURSEL returns is the page index. A
// label that cannot be loaded still gets a tab, with empty text, because skipping it would shift
// every later page.
void InsertTabs(HWND tabControl) {
  for (int32_t page = 0; page < kPreferencesPageCount; ++page) {
    char label[64];
    if (LoadString(gAppInstance, UINT(PreferencesPageLabel(page)), label, int32_t(sizeof label)) <= 0) label[0] = 0;
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = label;
    SendMessage(tabControl, TCM_INSERTITEM, WPARAM(page), LPARAM(&item));
  }
}

// The item's rectangle in the dialog's client coordinates, which are what MoveItem expects;
// GetWindowRect reports screen coordinates, so both corners are converted.
RECT ItemRect(HWND dialog, int32_t item) {
  RECT rect{};
  const HWND control = GetDlgItem(dialog, item);
  GetWindowRect(control, &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ScreenToClient(dialog, &corners[0]);
  ScreenToClient(dialog, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void MoveItem(HWND dialog, int32_t item, int32_t left, int32_t top) {
  SetWindowPos(GetDlgItem(dialog, item), 0, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The applied settings of an ended dialog, by the button that ended it.
void ApplyResult(int32_t result, const PreferencesPageState& state, const SavedSettings& saved) {
  // Only these two buttons commit; every other result, Cancel included, takes the restoring branch
  // below.
  const bool keep = result == IDOK || result == kPreferencesSaveItem;
  if (keep) {
    // These three come from the page state because no page writes them to the globals. The undo
    // store is set up again only when the number of levels differs.
    if (state.undoLevels != gUndoLevels) AllocUndoStore(state.undoLevels);
    gTempoEventSpace = state.tempoEventSpace;
    gRealtimePriorityIndex = state.priorityIndex;
  }
  if (result == IDOK) {
    // The time manager is no timer of this platform: the choice waits in
    // the preferences for a start that may offer it, and this run keeps the
    // multimedia timer.
    UseMultimediaTimerClock();
    // The global already holds the new size, since the Buffers page wrote it when it was left;
    // only the snapshot can tell whether the size changed and the buffer needs replacing.
    if (gMidiInputBufferSize != saved.midiInputBytes) gProgram.ReallocateMidiInputBuffer();
  } else if (result == kPreferencesSaveItem) {
    // These fields are set before WritePreferences runs, so that the preferences it writes carry
    // the current values.
    SetPreferenceField(kFieldNoteNameOptions, gNoteNameOptions);
    SetPreferenceField(kFieldUndoLevels, uint32_t(gUndoLevels));
    // The separate records are written only after the main preferences were stored without error;
    // a failure leaves all of them as they were.
    if (WritePreferences(state.timerChoice) == noErr) {
      SaveBmidRecord(kMp3SettingsRecordId, gMp3ExportSettings, kMp3SettingsBytes, nullptr, false);
      // A length-prefixed path is stored as its length byte plus its characters and no padding: a
      // path of 6 characters makes a record of 7 bytes, an empty one a record of 1.
      SaveBmidRecord(kVstPluginPathRecordId, gVstPluginPath, gVstPluginPath[0] + 1, nullptr, false);
      AccessVstPluginsPathKey(true, gVstPluginPath, int32_t(sizeof gVstPluginPath));
      SaveBmidRecord(kAltAudioPathRecordId, gAltAudioPath, gAltAudioPath[0] + 1, nullptr, false);
      // The keys go to byte 0 and the quality to byte 1; the flags then fill bytes 2 and 3, which
      // makes up the 4 bytes of kOverviewRecordBytes.
      uint8_t overview[kOverviewRecordBytes] = {gOverviewKeys, gOverviewQuality};
      StoreField<uint16_t>(overview, 2, gOverviewFlags);
      SaveBmidRecord(kWindowOverviewRecordId, overview, kOverviewRecordBytes, nullptr, false);
      if (const Handle tags = GetTagDefaults(true))
        SaveBmidRecord(kTagDefaultsRecordId, TbHandleDeref(tags), TbHandleSize(tags), nullptr, false);
      FlushPreferencesResources();
    }
  } else {
    // The tag list is edited in place and has no copy in the snapshot, so releasing it is the
    // other half of Cancel.
    RestoreSettings(saved);
    ReleaseTagDefaults();
  }
  // Done for every result: after OK or Save the editors take up the new highlight, and after
  // Cancel the restored one.
  gEditorHighlightColour = gSelectionHighlightColour;
  ApplyBackColorToWindows(true);
}

}  // namespace

// Works outwards from the pages: the largest template gives the display area, that gives the tab
// control, then come the button row and finally the window frame. It needs the tabs and their font
// already in place, because TCM_ADJUSTRECT depends on the height of the tab row.
void LayoutPreferencesDialog(HWND dialog, PreferencesPageState* state) {
  int32_t width = 0, height = 0;
  for (int32_t page = 0; page < kPreferencesPageCount; ++page) {
    DialogTemplate parsed;
    // A template that cannot be read does not count towards the size; the other pages still
    // determine the layout.
    if (ReadResourceRecord(FourCC("KDLG"), PreferencesPageTemplate(page), ParseDialogTemplate, &parsed) != noErr)
      continue;
    width = std::max<int32_t>(width, parsed.bounds.right - parsed.bounds.left);
    height = std::max<int32_t>(height, parsed.bounds.bottom - parsed.bounds.top);
  }
  // The tab control's display area is the page area, a margin in.
  RECT tab{0, 0, width, height};
  // With 1 the message turns a display area into the window rectangle round it, which may start at
  // negative coordinates; so only its width and height are used below.
  SendMessage(state->tabControl, TCM_ADJUSTRECT, 1, LPARAM(&tab));
  tab = RECT{kMarginX, kMarginY, kMarginX + (tab.right - tab.left), kMarginY + (tab.bottom - tab.top)};
  MoveWindow(state->tabControl, tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top, true);
  RECT display{0, 0, tab.right - tab.left, tab.bottom - tab.top};
  // With 0 the message goes the other way, from window to display area. For a 300 by 200 page,
  // with 4 pixels of border and 24 above, the control is 308 by 228 at (6, 13), the display area
  // starts at (4, 24), and pageRect becomes 10, 37, 310, 237.
  SendMessage(state->tabControl, TCM_ADJUSTRECT, 0, LPARAM(&display));
  state->pageRect[0] = tab.left + display.left;
  state->pageRect[1] = tab.top + display.top;
  state->pageRect[2] = tab.left + display.right;
  state->pageRect[3] = tab.top + display.bottom;

  // "Save", OK and Cancel from the right, with the template's gaps.
  const RECT save = ItemRect(dialog, kPreferencesSaveItem), ok = ItemRect(dialog, IDOK),
             cancel = ItemRect(dialog, IDCANCEL), help = ItemRect(dialog, kDialogHelpItem);
  const int32_t top = tab.bottom + kMarginY;
  int32_t right = tab.right;
  int32_t bottom = top;
  for (const auto& [item, rect, gap] : {std::tuple{kPreferencesSaveItem, save, 0L},
                                        std::tuple{IDOK, ok, long(save.left - ok.right)},
                                        std::tuple{IDCANCEL, cancel, long(ok.left - cancel.right)}}) {
    // right is the free edge of the row. With tab.right 314, buttons 60 wide and gaps of 8, Save
    // starts at 254, OK at 186 and Cancel at 118.
    right -= int32_t(gap);
    MoveItem(dialog, item, right - (rect.right - rect.left), top);
    right -= rect.right - rect.left;
    bottom = std::max<int32_t>(bottom, top + (rect.bottom - rect.top));
  }
  MoveItem(dialog, kDialogHelpItem, 4 * kMarginX, top);
  bottom = std::max<int32_t>(bottom, top + (help.bottom - help.top));

  RECT frame{0, 0, tab.right + kMarginX, bottom + kMarginY};
  // frame is the client area wanted; this widens it by the borders and caption of the dialog's own
  // style, so that the margins are not eaten by the frame.
  AdjustWindowRectEx(&frame, uint32_t(GetWindowLongPtr(dialog, GWL_STYLE)), false, 0);
  SetWindowPos(dialog, 0, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Serves the first page, each tab change and the closing of the dialog. The order matters: the old
// page is read while its controls still exist, and alertKind changes only after that read, which
// needs the old index.
void SwitchPreferencesPage(HWND dialog, DialogContext* context) {
  PreferencesPageState* state = StateOf(context);
  const auto selected = int32_t(SendMessage(state->tabControl, TCM_GETCURSEL, 0, 0));
  // Recorded before the closing flag is looked at, so the tab is also remembered when OK or Save
  // ends the dialog.
  if (selected >= 0 && selected < kPreferencesPageCount) gLastPreferencesPage = uint8_t(selected);
  const int32_t target = state->closing || selected < 0 || selected >= kPreferencesPageCount ? kNoPage : selected;
  // Nothing is read on the first call, when no page window exists yet. On closing the target is
  // kNoPage, which differs from any page shown, so the last page is read too.
  if (target != context->alertKind && state->page != 0)
    ReadPreferencesPage(state->page, context->alertKind, state);
  if (state->page != 0) DestroyWindow(state->page);
  state->page = 0;
  // Set before the page is created, because PreferencesPageProc takes its page index from here,
  // already during WM_INITDIALOG.
  context->alertKind = int16_t(target);
  if (target == kNoPage) return;
  DialogRecord record;
  // If the record cannot be loaded the tab stays empty: state->page is 0, so the next switch has
  // nothing to read or destroy.
  if (!LoadPreferencesPageRecord(target, &record)) return;
  state->page = CreateDialogIndirectParam(gAppInstance, record, dialog, PreferencesPageProc, LPARAM(context));
  if (state->page != 0) FillPreferencesPage(state->page, target, state);
}

intptr_t PreferencesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  if (context == nullptr) return 0;
  PreferencesPageState* state = StateOf(context);
  switch (message) {
    case WM_INITDIALOG:
      // Created with no size, as LayoutPreferencesDialog sets it. WS_CLIPSIBLINGS keeps the
      // control from painting over the page window, which is its sibling in the same area.
      state->tabControl = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                         dialog, 0, gAppInstance, nullptr);
      SendMessage(state->tabControl, WM_SETFONT, WPARAM(state->tabFont), 0);
      InsertTabs(state->tabControl);
      LayoutPreferencesDialog(dialog, state);
      SendMessage(state->tabControl, TCM_SETCURSEL, gLastPreferencesPage, 0);
      // TCM_SETCURSEL sends no TCN_SELCHANGE, so the first page has to be built by an explicit
      // call.
      SwitchPreferencesPage(dialog, context);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case kPreferencesSaveItem:
          // The flag must be set before the switch: it makes the switch read and destroy the
          // current page without building another. Only then does the dialog end, with every page
          // value collected.
          state->closing = true;
          SwitchPreferencesPage(dialog, context);
          EndDialog(dialog, LOWORD(wParam));
          return 1;
        // The page shown is not read, so its pending edits vanish with its window; edits from
        // pages left earlier are undone in ApplyResult.
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
        default: return 0;
      }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header != nullptr && header->hwndFrom == state->tabControl && header->code == TCN_SELCHANGE)
        SwitchPreferencesPage(dialog, context);
      return 0;
    }
    default: return 0;
  }
}

intptr_t PreferencesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(page, message, wParam, lParam);
  if (context == nullptr) return 0;
  const int32_t index = context->alertKind;
  int32_t sender = 0;
  // Spin and wheel messages are tried before anything else, on every page, and only the sign of
  // the delta counts: each message moves the value by one step.
  if (const int32_t delta = GetSpinOrWheelDelta(message, wParam, lParam, &sender); delta != 0) {
    StepFocusedSpinValue(page, PreferencesPageUpDown(index), delta > 0 ? kPartStepUp : kPartStepDown);
    return 1;
  }
  switch (message) {
    case WM_INITDIALOG: {
      // The rectangle is in the dialog's client coordinates and the page is a child of the dialog,
      // so it is used without conversion. The page is shown only after it has been moved into
      // place.
      const int32_t* rect = StateOf(context)->pageRect;
      MoveWindow(page, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], true);
      ShowWindow(page, SW_SHOW);
      return 1;
    }
    case WM_DRAWITEM:
      DrawPreferencesSwatch(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return 1;
    case WM_COMMAND:
      // STN_CLICKED has the same value as BN_CLICKED, 0, so clicks on the colour swatches, which
      // are static controls, pass this test as well as button clicks.
      return HIWORD(wParam) == BN_CLICKED && HandlePreferencesPageClick(page, index, LOWORD(wParam)) ? 1 : 0;
    default: return 0;
  }
}

// The snapshot is taken first, before anything can change a setting. The state is then reset, so a
// block used before carries over neither a page window nor the closing flag.
int32_t RunPreferencesDialog(PreferencesPageState* state) {
  SavedSettings saved;
  SaveSettings(&saved);
  *state = PreferencesPageState{};
  state->undoLevels = gUndoLevels;
  state->tempoEventSpace = gTempoEventSpace;
  state->timerChoice = gClockSource;
  state->priorityIndex = gRealtimePriorityIndex;
  state->tabFont = CreateFont(-kTabFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  DialogContext context{};
  context.data = state;
  // No page is shown yet; the zero from initialisation would name page 0.
  context.alertKind = kNoPage;
  const int32_t result = RunModalDialog(kPreferencesTemplate, PreferencesDialogProc, &context);
  ApplyResult(result, *state, saved);
  // The font is deleted only after the modal loop, when the tab control that used it is gone.
  if (state->tabFont != 0) DeleteObject(state->tabFont);
  state->tabFont = 0;
  return result;
}

// ShowPreferencesDialog constructs the state inside a block of fixed size that its caller frees
// without running a destructor; these two checks keep that workable when fields are added.
static_assert(sizeof(PreferencesPageState) <= kPreferencesPageStateRoom);
static_assert(std::is_trivially_destructible_v<PreferencesPageState>);

// A null block, as from a failed allocation, means that no dialog is shown. The ending item is not
// passed on.
void ShowPreferencesDialog(void* state) {
  if (state != nullptr) RunPreferencesDialog(new (state) PreferencesPageState);
}
