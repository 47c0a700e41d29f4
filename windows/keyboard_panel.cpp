// The arpeggiator panel of the Keyboard window: its controls live in the
// window's own layout below the keyboard and show only while the
// arpeggiators are on. Each change goes through HandleKeyboardControl,
// which writes the page under the engine lock; the controls then show the
// current page again.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine_lock.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "generators/arpeggiator_panel.h"
#include "generators/arpeggiator_presets.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_range_pick.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "midi/input/input_queues.h"
#include "model/document_header.h"
#include "model/midi_bytes.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/numeric_entry.h"
#include "ui/window_records.h"
#include "windows/keyboard_arp_dialogs.h"
#include "windows/keyboard_display.h"
#include "windows/keyboard_step_grid.h"
#include "windows/keyboard_window.h"
#include "windows/remote_control_commands.h"
#include "windows/remote_control_matching.h"

namespace {

constexpr int16_t kPanelItems[] = {kArpItemMethod, kArpItemOctaves, kArpItemSync, kArpItemSteps, kArpItemLatch,
                                   kKeyboardOptionsButton, kArpItemRetrigger, kArpItemDiatonic, kArpItemAltFlam,
                                   kArpItemPlayMode, 34, 35, 36, 37, 38, 39, 40, 41, kArpItemNextPage,
                                   kKeyboardAccompanimentBox, kKeyboardKeysLabel, kKeyboardPresetArrows,
                                   kArpItemSwing, kKeyboardSwingNumber, kKeyboardSwingLabel, kArpItemFlam,
                                   kKeyboardFlamNumber, kKeyboardFlamLabel, kKeyboardInButton, kKeyboardOutButton,
                                   kKeyboardStepGrid};
static_assert(kArpItemFirstPageButton == 34 && kArpItemLastPageButton == 41);
// The lists of the panel's menus.
constexpr int16_t kMethodNames = 1162;
constexpr int16_t kSyncNames = 1169;
constexpr int16_t kPlayModeNames = 1220;
// The panel's space below the keyboard starts a little above its first
// row of controls.
constexpr int32_t kPanelMargin = 2;
// The Options menu's commands; the Arp and Pattern submenus' entries
// count on from their bases.
enum OptionsCommand : UINT {
  kOptionsArpBase = 100,
  kOptionsPatternBase = 200,
  kOptionsOpenPreset = 301,
  kOptionsSavePreset = 302,
  kOptionsShuffle = 303,
  kOptionsRotateLeft = 304,
  kOptionsRotateRight = 305,
  kOptionsInitialize = 306,
  kOptionsTransposeUp = 307,
  kOptionsTransposeDown = 308,
  kOptionsRename = 309,
  kOptionsRandomize = 310,
  kOptionsRandomizeRhythm = 311,
  kOptionsExpand = 312,
  kOptionsCopy = 313,
  kOptionsPaste = 314,
  kOptionsAccompaniment = 315,
};

int32_t gFullHeight = 0;
// The page buttons' and the arpeggiator box's own procedures, under the
// one that offers "MIDI Learn" on a right click.
WNDPROC gLearnButtonProcs[kPageButtonCount + 1] = {};
constexpr int32_t kArpBoxProc = kPageButtonCount;
// The value every arpeggiator's page switch is learned for in
// accompaniment mode.
constexpr int32_t kEveryArpeggiator = kArpeggiatorCount;
constexpr UINT kMidiLearnCommand = 1;
// The sliders' ticks, and where Alt puts them back.
constexpr int32_t kSliderTicks = 10;
constexpr int32_t kStraightSwing = 50;
constexpr int32_t kNoFlam = 0;

struct PanelSlider {
  int16_t item, number;
  int32_t low, high, straight;
};
constexpr PanelSlider kPanelSliders[] = {
    {kArpItemSwing, kKeyboardSwingNumber, kLowestPanelSwing, kHighestPanelSwing, kStraightSwing},
    {kArpItemFlam, kKeyboardFlamNumber, -kMostPanelFlam, kMostPanelFlam, kNoFlam},
};

// The page's value a slider shows (the flam byte is signed).
int32_t SliderValue(const PanelSlider& slider, const uint8_t* page) {
  return slider.item == kArpItemSwing ? int32_t(page[kPageSwingAt]) : int32_t(int8_t(page[kPageFlamAt]));
}

void ShowSlider(HWND dialog, const PanelSlider& slider, int32_t value) {
  SendDlgItemMessage(dialog, slider.item, TBM_SETPOS, 1, LPARAM(value));
  SetDlgItemText(dialog, slider.number, std::to_string(value).c_str());
}

HWND PanelDialog() { return gKeyboardWindow != nullptr ? gKeyboardWindow->window : 0; }

std::string PanelName(int16_t list, int32_t index) {
  Str255 text = {};
  AppendIndexedString(list, int16_t(index), text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

int32_t PanelTop(HWND dialog) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, kArpItemMethod), &r);
  POINT top{r.left, r.top};
  ScreenToClient(dialog, &top);
  return top.y - kPanelMargin;
}

void SizeClient(HWND dialog, int32_t height) {
  RECT client{};
  GetClientRect(dialog, &client);
  RECT outer{0, 0, client.right, height};
  GetWindowFrameExtent(dialog, &outer);
  SetWindowPos(dialog, 0, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A menu of names under the control, the current one checked: the index
// chosen, or -1.
int32_t PanelMenuChoice(HWND dialog, int16_t item, const std::vector<std::string>& names, int32_t current) {
  const HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < names.size(); ++i)
    AppendMenu(menu, MF_STRING | (int32_t(i) == current ? MF_CHECKED : 0), i + 1, names[i].c_str());
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, item), &r);
  const intptr_t chosen = TrackPopupMenu(menu, TPM_RETURNCMD, r.left, r.bottom, 0, dialog, nullptr);
  DestroyMenu(menu);
  return int32_t(chosen) - 1;
}

std::vector<std::string> NumberNames(int32_t first, int32_t last) {
  std::vector<std::string> names;
  for (int32_t n = first; n <= last; ++n) names.push_back(std::to_string(n));
  return names;
}

std::vector<std::string> ListNames(int16_t list, int32_t count) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) names.push_back(PanelName(list, i));
  return names;
}

int32_t SyncMenuIndex(int32_t entry) {
  const auto* found = std::find(std::begin(kArpSyncChoices), std::end(kArpSyncChoices), entry);
  return found != std::end(kArpSyncChoices) ? int32_t(found - std::begin(kArpSyncChoices)) : -1;
}

// A value menu's choice becomes the control's value.
void ChooseValue(HWND dialog, int16_t item, const uint8_t* page, int32_t currentPage) {
  int32_t value = -1;
  switch (item) {
    case kArpItemMethod:
      value = PanelMenuChoice(dialog, item, ListNames(kMethodNames, kLastArpMethod + 1), page[kPageMethodAt]);
      break;
    case kArpItemOctaves:
      value = PanelMenuChoice(dialog, item, NumberNames(0, kMostArpOctaves), page[kPageOctavesAt]);
      break;
    case kArpItemSync: {
      const int32_t index = PanelMenuChoice(dialog, item, ListNames(kSyncNames, int32_t(std::size(kArpSyncChoices))),
                                            SyncMenuIndex(page[kPageSyncAt]));
      value = index >= 0 ? kArpSyncChoices[index] : -1;
      break;
    }
    case kArpItemSteps: {
      const int32_t index = PanelMenuChoice(dialog, item, NumberNames(1, kMostArpSteps), page[kPageStepCountAt] - 1);
      value = index >= 0 ? index + 1 : -1;
      break;
    }
    case kArpItemPlayMode:
      value = PanelMenuChoice(dialog, item, ListNames(kPlayModeNames, kLastArpPlayMode + 1), page[kPagePlayModeAt]);
      break;
    case kArpItemNextPage: {
      const int32_t next = page[kPageNextAt] == 0 ? currentPage : page[kPageNextAt] - 1;
      value = PanelMenuChoice(dialog, item, NumberNames(1, kArpPageCount), next);
      break;
    }
    default: return;
  }
  if (value >= 0) HandleKeyboardControl(gKeyboardWindow, item, -1, value);
}

void RunOptionsMenu(HWND dialog, Arpeggiator* record) {
  // A number being typed into the grid or a dialog up holds the page: the
  // menu's commands would change it under them.
  if (gNumericEntry.flags != 0 || gModalActive != 0) return;
  const HMENU menu = CreatePopupMenu();
  const HMENU arps = CreatePopupMenu();
  const HMENU pages = CreatePopupMenu();
  for (int32_t arp = 0; arp < kArpeggiatorCount; ++arp)
    AppendMenu(arps, MF_STRING | (arp == gCurrentArpeggiatorIndex ? MF_CHECKED : 0), kOptionsArpBase + arp,
               std::to_string(arp + 1).c_str());
  const int32_t current = record->bytes[kArpCurrentPageAt];
  for (int32_t page = 0; page < kArpPageCount; ++page)
    AppendMenu(pages, MF_STRING | (page == current ? MF_CHECKED : 0), kOptionsPatternBase + page,
               std::to_string(page + 1).c_str());
  AppendMenu(menu, MF_POPUP, uintptr_t(arps), "Arp");
  AppendMenu(menu, MF_POPUP, uintptr_t(pages), "Pattern");
  AppendMenu(menu, MF_STRING, kOptionsOpenPreset, "Open Preset...");
  AppendMenu(menu, MF_STRING, kOptionsRename, "Rename...");
  AppendMenu(menu, MF_STRING, kOptionsSavePreset, "Save Preset As..");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, kOptionsInitialize, "Initialize");
  AppendMenu(menu, MF_STRING, kOptionsRandomize, "Randomize");
  AppendMenu(menu, MF_STRING, kOptionsRandomizeRhythm, "Randomize Rhythm");
  AppendMenu(menu, MF_STRING, kOptionsShuffle, "Shuffle");
  AppendMenu(menu, MF_STRING, kOptionsExpand, "Expand Pattern");
  AppendMenu(menu, MF_STRING, kOptionsCopy, "Copy");
  AppendMenu(menu, MF_STRING, kOptionsPaste, "Paste");
  AppendMenu(menu, MF_STRING, kOptionsRotateLeft, "Rotate Left");
  AppendMenu(menu, MF_STRING, kOptionsRotateRight, "Rotate Right");
  AppendMenu(menu, MF_STRING, kOptionsTransposeUp, "Transpose Up");
  AppendMenu(menu, MF_STRING, kOptionsTransposeDown, "Transpose Down");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, kOptionsAccompaniment, "Accompaniment Settings...");
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, kKeyboardOptionsButton), &r);
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, r.left, r.bottom, 0, dialog, nullptr));
  DestroyMenu(menu);
  if (chosen >= kOptionsArpBase && chosen < kOptionsArpBase + kArpeggiatorCount) {
    SelectArpeggiator(int32_t(chosen - kOptionsArpBase));
  } else if (chosen >= kOptionsPatternBase && chosen < kOptionsPatternBase + kArpPageCount) {
    SwitchPatternPage(gCurrentArpeggiatorIndex, int32_t(chosen - kOptionsPatternBase), gAccompanimentMode != 0);
  } else if (chosen == kOptionsOpenPreset) {
    ChooseArpPresetToOpen();
  } else if (chosen == kOptionsSavePreset) {
    SaveArpPreset();
  } else if (chosen == kOptionsShuffle) {
    ShuffleCurrentPage();
  } else if (chosen == kOptionsRandomize || chosen == kOptionsRandomizeRhythm) {
    RandomizePatternPage(record, current, chosen == kOptionsRandomizeRhythm);
  } else if (chosen == kOptionsExpand) {
    ExpandCurrentPage();
  } else if (chosen == kOptionsCopy) {
    CopyCurrentPage();
  } else if (chosen == kOptionsPaste) {
    PasteCurrentPage();
  } else if (chosen == kOptionsRename) {
    RenameCurrentArpeggiator();
  } else if (chosen == kOptionsAccompaniment) {
    RunAccompanimentSettings();
  } else if (chosen == kOptionsRotateLeft || chosen == kOptionsRotateRight) {
    const EngineEditScope edit;
    RotatePatternSteps(record, current, chosen == kOptionsRotateLeft);
    gDocumentDirty = 1;
  } else if (chosen == kOptionsInitialize) {
    {
      const EngineEditScope edit;
      InitializePatternPage(record, current, true);
    }
    PublishArpeggiatorSettings(gCurrentArpeggiatorIndex);
    gDocumentDirty = 1;
  } else if (chosen == kOptionsTransposeUp || chosen == kOptionsTransposeDown) {
    // Every step of the page, used or not, so that a longer pattern later
    // keeps its steps in the same key.
    // With Alt, by an octave of the page's scale: its degree count, twelve
    // for the chromatic scale.
    int16_t amount = 1;
    if (KeyStateDown(VK_MENU)) {
      const EngineEditScope read;
      const uint8_t* scale = PageScaleOf(gCurrentArpeggiatorIndex, current);
      amount = int16_t(scale != nullptr && scale[0] != 0 ? scale[0] : kSemitonesPerOctave);
    }
    if (chosen == kOptionsTransposeDown) amount = int16_t(-amount);
    {
      const EngineEditScope edit;
      uint8_t* page = ArpPage(record, current);
      for (int32_t step = 0; step < kArpStepCount; ++step) {
        uint8_t* bytes = ArpStep(page, step);
        SetStepWord(bytes, kStepPitchAt, int16_t(StepWord(bytes, kStepPitchAt) + amount));
        // A step's run moves with it: it is built again from this copy.
        bytes[kStepPitchCopyAt] = uint8_t(bytes[kStepPitchCopyAt] + amount);
      }
    }
    for (int32_t step = 0; step < kArpStepCount; ++step) BuildStepNoteList(gCurrentArpeggiatorIndex, current, step);
    gDocumentDirty = 1;
  }
}

// A right click on a page button or the arpeggiator box offers "MIDI
// Learn": the next message moved becomes an entry of the arpeggiators'
// list that presses it.
LRESULT LearnButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  const int32_t item = GetDlgCtrlID(button);
  const int32_t slot = item == kKeyboardArpeggiatorBox ? kArpBoxProc : item - kArpItemFirstPageButton;
  // A second right click soon after the first is a double click.
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) {
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, kMidiLearnCommand, "MIDI Learn");
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(button, &at);
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, GetParent(button), nullptr));
    DestroyMenu(menu);
    if (chosen == kMidiLearnCommand) {
      if (slot == kArpBoxProc) {
        ArmRemoteLearn(uint16_t(kRcArpOnOff | kRemoteLearnToggles), 0, 1, 0);
      } else if (const Arpeggiator* record = gCurrentArpeggiator.get()) {
        // The button's page, as the command counts pages (from 1).
        const int32_t group = record->bytes[kArpCurrentPageAt] / kPageButtonCount;
        const int32_t page = group * kPageButtonCount + slot + 1;
        ArmRemoteLearn(kRcArpPattern, page, page,
                       gAccompanimentMode != 0 ? kEveryArpeggiator : gCurrentArpeggiatorIndex.load());
      }
    }
    return 0;
  }
  return CallWindowProc(gLearnButtonProcs[slot], button, message, wParam, lParam);
}

bool RangeChoiceRuns(uint8_t mode) {
  return mode == kArpRangeInLow || mode == kArpRangeInHigh || mode == kArpRangeOutLow || mode == kArpRangeOutHigh;
}

// The arpeggiators read their input ranges from the record: published
// again after a change.
void PublishEveryArpeggiator() {
  for (int32_t slot = 0; slot < kArpeggiatorCount; ++slot) PublishArpeggiatorSettings(slot);
}

// In or Out: starts a choice; pressed while one runs, ends it. An input
// range whose high end was never played is left without one.
void PressRangeButton(Arpeggiator* record, bool input) {
  const uint8_t mode = gArpRangeMode.load(std::memory_order_acquire);
  if (!RangeChoiceRuns(mode)) {
    StartArpRangeChoice(gCurrentArpeggiatorIndex, input ? kArpRangeInLow : kArpRangeOutLow);
    return;
  }
  gArpRangeMode.store(kArpRangeNone, std::memory_order_release);
  if (input && (mode == kArpRangeInLow || mode == kArpRangeInHigh)) {
    {
      const EngineEditScope edit;
      record->bytes[kArpInHighAt] = 0;
    }
    PublishEveryArpeggiator();
    gDocumentDirty = 1;
    RedrawKeyboardKeys();
  }
}

// One range's end played: a low end sets the high end too while there is
// none; a high end below the low one leaves the range without a high end.
void SetRangeEnd(Arpeggiator* record, size_t lowAt, size_t highAt, int32_t low, int32_t high) {
  if (low >= 0) {
    record->bytes[lowAt] = uint8_t(low);
    if (record->bytes[highAt] == 0) record->bytes[highAt] = uint8_t(low);
  }
  if (high >= 0) record->bytes[highAt] = high < record->bytes[lowAt] ? 0 : uint8_t(high);
}

// Whether any input passes its notes thru, and whether one feeds the
// arpeggiator (a range is chosen by playing into it).
bool AnyInputThru() {
  for (const MidiInputQueue* input = gMidiInputList; input != nullptr; input = input->next)
    if ((input->inputFlags.load(std::memory_order_relaxed) & kInputThruOn) != 0) return true;
  return false;
}

bool AnyInputFeeds(int32_t arp) {
  for (const MidiInputQueue* input = gMidiInputList; input != nullptr; input = input->next)
    if ((input->inputFlags.load(std::memory_order_relaxed) & kInputThruOn) != 0 && input->thru.stream == arp)
      return true;
  return false;
}

// All the line under the keys is made from, read in a few loads: the idle
// pass makes and shows the line again only when one of them changed (it
// runs many times a second while the song plays, and the line seldom
// changes).
struct PromptSource {
  HWND dialog = 0;
  uint8_t mode = kArpRangeNone;
  int32_t arp = 0;
  bool anyInput = false;
  bool anyThru = false;
  bool feedsArp = false;
  bool operator==(const PromptSource& o) const {
    return dialog == o.dialog && mode == o.mode && arp == o.arp && anyInput == o.anyInput && anyThru == o.anyThru &&
           feedsArp == o.feedsArp;
  }
};
// What the line shown was made from; no dialog until a pass shows one.
PromptSource gPromptShown{};
// The dialog whose panel was last shown (on) or hidden, and which.
struct PanelSetting {
  HWND dialog = 0;
  bool on = false;
};
PanelSetting gPanelSet{};

PromptSource ReadPromptSource(HWND dialog) {
  PromptSource source;
  source.dialog = dialog;
  source.mode = gArpRangeMode.load(std::memory_order_acquire);
  source.arp = gCurrentArpeggiatorIndex;
  source.anyInput = gMidiInputList != nullptr;
  source.anyThru = AnyInputThru();
  source.feedsArp = AnyInputFeeds(source.arp);
  return source;
}

// The line under the keys: which end of a range to play next, or why
// playing would not be heard.
std::string RangePrompt(const PromptSource& source) {
  const uint8_t mode = source.mode;
  if (mode == kArpRangeInLow || mode == kArpRangeOutLow)
    return source.feedsArp ? "Select Low Note" : "MIDI Thru Off For Arp " + std::to_string(source.arp + 1);
  if (mode == kArpRangeInHigh || mode == kArpRangeOutHigh) return "Select High Note";
  if (mode != kArpRangeNone) return "";
  return source.anyInput && !source.anyThru ? "Keyboard MIDI Thru Off" : "";
}

}  // namespace

void ApplyArpeggiatorRangeChoice() {
  const HWND dialog = PanelDialog();
  if (dialog == 0) return;
  int32_t ends[kArpRangeEnds];
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (TakeArpRangeEnds(ends) && record != nullptr) {
    {
      const EngineEditScope edit;
      SetRangeEnd(record, kArpInLowAt, kArpInHighAt, ends[kArpEndInLow], ends[kArpEndInHigh]);
      SetRangeEnd(record, kArpOutLowAt, kArpOutHighAt, ends[kArpEndOutLow], ends[kArpEndOutHigh]);
      if (gAccompanimentMode != 0) {
        for (int32_t slot = 0; slot < kArpeggiatorCount; ++slot) {
          Arpeggiator* other = gArpeggiatorSlots[slot].load(std::memory_order_acquire);
          if (other == nullptr || other == record) continue;
          other->bytes[kArpInLowAt] = record->bytes[kArpInLowAt];
          other->bytes[kArpInHighAt] = record->bytes[kArpInHighAt];
        }
      }
    }
    PublishEveryArpeggiator();
    gDocumentDirty = 1;
    RedrawKeyboardKeys();
  }
  const PromptSource source = ReadPromptSource(dialog);
  if (source == gPromptShown) return;
  gPromptShown = source;
  const std::string prompt = RangePrompt(source);
  char shown[32] = {};
  GetDlgItemText(dialog, kKeyboardPromptItem, shown, int32_t(sizeof shown));
  if (prompt != shown) SetDlgItemText(dialog, kKeyboardPromptItem, prompt.c_str());
}

void ForgetShownArpeggiatorPanel() {
  gPromptShown = PromptSource{};
  gPanelSet = PanelSetting{};
}

bool ArpeggiatorPanelSetTo(bool on) {
  const HWND dialog = PanelDialog();
  return dialog != 0 && gPanelSet.dialog == dialog && gPanelSet.on == on;
}

bool ArpeggiatorPanelShown() {
  const HWND dialog = PanelDialog();
  return dialog != 0 && IsWindowVisible(GetDlgItem(dialog, kArpItemMethod));
}

void RefreshArpeggiatorPanel() {
  const HWND dialog = PanelDialog();
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (dialog == 0 || record == nullptr) return;
  const int32_t current = record->bytes[kArpCurrentPageAt];
  const uint8_t* page = ArpPage(record, current);
  SetDlgItemText(dialog, kArpItemMethod, PanelName(kMethodNames, page[kPageMethodAt]).c_str());
  SetDlgItemText(dialog, kArpItemOctaves, std::to_string(page[kPageOctavesAt]).c_str());
  SetDlgItemText(dialog, kArpItemSync, PanelName(kSyncNames, SyncMenuIndex(page[kPageSyncAt])).c_str());
  SetDlgItemText(dialog, kArpItemSteps, std::to_string(page[kPageStepCountAt]).c_str());
  SetDlgItemText(dialog, kArpItemPlayMode, PanelName(kPlayModeNames, page[kPagePlayModeAt]).c_str());
  const int32_t next = page[kPageNextAt];
  SetDlgItemText(dialog, kArpItemNextPage, next == 0 ? "?" : std::to_string(next).c_str());
  const struct {
    int16_t item;
    uint8_t flag;
  } boxes[] = {{kArpItemLatch, kPageFlagLatch},
               {kArpItemRetrigger, kPageFlagRetrigger},
               {kArpItemDiatonic, kPageFlagDiatonic},
               {kArpItemAltFlam, kPageFlagAltFlam}};
  for (const auto& box : boxes) CheckDlgButton(dialog, box.item, (page[kPageFlagsAt] & box.flag) != 0 ? 1 : 0);
  CheckDlgButton(dialog, kKeyboardAccompanimentBox, gAccompanimentMode != 0 ? 1 : 0);
  for (const PanelSlider& slider : kPanelSliders) ShowSlider(dialog, slider, SliderValue(slider, page));
  // The button of the page shown stays pressed. In accompaniment mode the
  // buttons are the sections of the list, those past its end hidden.
  uint8_t sections[kAccompanimentSections] = {};
  const int32_t sectionCount = AccompanimentSectionList(sections);
  const bool accompaniment = gAccompanimentMode != 0;
  for (int32_t button = 0; button < kPageButtonCount; ++button) {
    const int16_t item = int16_t(kArpItemFirstPageButton + button);
    const std::string label =
        accompaniment ? (button < sectionCount ? AccompanimentSectionName(sections[button]) : std::string())
                      : std::to_string(button + 1);
    char shown[32] = {};
    GetDlgItemText(dialog, item, shown, int32_t(sizeof shown));
    if (label != shown) SetDlgItemText(dialog, item, label.c_str());
    const bool visible = !accompaniment || button < sectionCount;
    if ((IsWindowVisible(GetDlgItem(dialog, item)) != 0) != visible)
      ShowWindow(GetDlgItem(dialog, item), visible ? SW_SHOWNA : SW_HIDE);
    SendDlgItemMessage(dialog, item, BM_SETSTATE, !accompaniment && button == current % kPageButtonCount ? 1 : 0, 0);
  }
  SizeStepGrid(dialog);
  UpdateKeyboardTitle();
}

void SetArpeggiatorPanel(bool on) {
  const HWND dialog = PanelDialog();
  if (on != (gRealTimeArpOn.load(std::memory_order_relaxed) != 0)) SetRealTimeArpeggiatorOn(on ? 1 : 0);
  if (dialog == 0) return;
  if (gFullHeight == 0) {
    RECT client{};
    GetClientRect(dialog, &client);
    gFullHeight = client.bottom;
  }
  if (on && gCurrentArpeggiator.get() == nullptr) SelectArpeggiator(gCurrentArpeggiatorIndex);
  gPanelSet = {dialog, on};
  for (int16_t item : kPanelItems) ShowWindow(GetDlgItem(dialog, item), on ? SW_SHOWNA : SW_HIDE);
  SizeClient(dialog, on ? gFullHeight : PanelTop(dialog));
  if ((IsDlgButtonChecked(dialog, kKeyboardArpeggiatorBox) != 0) != on)
    CheckDlgButton(dialog, kKeyboardArpeggiatorBox, on ? 1 : 0);
  if (on) RefreshArpeggiatorPanel();
  UpdateKeyboardTitle();
}

bool HandleArpeggiatorPanelCommand(HWND dialog, int16_t item) {
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return false;
  switch (item) {
    case kArpItemMethod:
    case kArpItemOctaves:
    case kArpItemSync:
    case kArpItemSteps:
    case kArpItemPlayMode:
    case kArpItemNextPage: {
      const int32_t current = record->bytes[kArpCurrentPageAt];
      ChooseValue(dialog, item, ArpPage(record, current), current);
      break;
    }
    case kArpItemLatch:
    case kArpItemRetrigger:
    case kArpItemDiatonic:
    case kArpItemAltFlam:
      HandleKeyboardControl(gKeyboardWindow, item, -1, IsDlgButtonChecked(dialog, item) != 0 ? 1 : 0);
      break;
    case kKeyboardAccompanimentBox:
      gAccompanimentMode = IsDlgButtonChecked(dialog, item) != 0 ? 1 : 0;
      gDocumentDirty = 1;
      break;
    case kKeyboardOptionsButton: RunOptionsMenu(dialog, record); break;
    case kKeyboardInButton:
    case kKeyboardOutButton: PressRangeButton(record, item == kKeyboardInButton); break;
    default:
      if (item < kArpItemFirstPageButton || item > kArpItemLastPageButton) return false;
      HandleKeyboardControl(gKeyboardWindow, item, -1, 0);
      break;
  }
  RefreshArpeggiatorPanel();
  return true;
}

void MakeArpeggiatorPanelSliders(HWND dialog) {
  MakeStepGrid(dialog);
  for (int32_t slot = 0; slot <= kPageButtonCount; ++slot) {
    const int32_t item = slot == kArpBoxProc ? kKeyboardArpeggiatorBox : kArpItemFirstPageButton + slot;
    if (const HWND button = GetDlgItem(dialog, item))
      gLearnButtonProcs[slot] = reinterpret_cast<WNDPROC>(
          SetWindowLongPtr(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LearnButtonProc)));
  }
  for (const PanelSlider& slider : kPanelSliders) {
    const HWND trackbar = ReplaceItemWithSlider(dialog, slider.item, 0, slider.low, slider.high, slider.straight);
    if (trackbar != 0) SendMessage(trackbar, TBM_SETTICFREQ, kSliderTicks, 0);
  }
}

bool OnArpeggiatorPanelSlider(HWND dialog, HWND trackbar) {
  if (trackbar == 0) return false;
  const int32_t item = GetDlgCtrlID(trackbar);
  const auto* slider = std::find_if(std::begin(kPanelSliders), std::end(kPanelSliders),
                                    [item](const PanelSlider& s) { return s.item == item; });
  if (slider == std::end(kPanelSliders)) return false;
  int32_t value = int32_t(SendMessage(trackbar, TBM_GETPOS, 0, 0));
  if (KeyStateDown(VK_MENU)) value = slider->straight;
  value = std::clamp(value, slider->low, slider->high);
  if (slider->item == kArpItemSwing) {
    SetPatternSwing(value);
  } else {
    SetPatternFlam(value);
  }
  if (Arpeggiator* record = gCurrentArpeggiator.get())
    ShowSlider(dialog, *slider, SliderValue(*slider, ArpPage(record, record->bytes[kArpCurrentPageAt])));
  return true;
}

void StepArpeggiatorPreset(int32_t delta) {
  if (delta == 0) return;
  StepArpPreset(delta > 0 ? 1 : -1);
  RefreshArpeggiatorPanel();
}
