// The record settings' dialogs. Their items hold the values while they run;
// only OK stores them, so Cancel leaves every setting as it was.
#include "ui/record_dialogs.h"

#include <algorithm>

#include "midi/clock/transport_state.h"
#include "midi/playback/playback.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/selection_range.h"
#include "model/windows_hooks.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"

namespace {

// Shared ending of both dialog procedures. The item number becomes the dialog's result, which
// EditPunchTimes later compares with IDOK. Callers store their values first, because the items
// can't be relied on once the dialog has ended. Any other item gives 0, so the command counts as
// not handled.
intptr_t EndOnOkOrCancel(HWND dialog, int32_t item) {
  if (item != IDOK && item != IDCANCEL) return 0;
  EndDialog(dialog, item);
  return 1;
}

// Record Criteria: items 3 to 11 show criteria bits 0 to 8, item 12 bit 10
// and item 13 bit 16.
constexpr int32_t kFirstKindItem = 3;
constexpr int32_t kAudioItem = 12;
constexpr int32_t kVideoItem = 13;
constexpr int32_t kAudioBit = 10;
constexpr int32_t kVideoBit = 16;

// Only items 3 to 11 map by subtraction: item 3 gives bit 0, item 11 bit 8. Items 12 and 13 would
// come out as bits 9 and 10, so they are picked out first.
int32_t CriterionBitOfItem(int32_t item) {
  if (item == kAudioItem) return kAudioBit;
  if (item == kVideoItem) return kVideoBit;
  return item - kFirstKindItem;
}

// The bits this dialog owns: 0x1FF from items 3 to 11, 0x400 and 0x10000, together 0x105FF. The
// loop relies on the item numbers having no gap between the first and the last.
int32_t CriteriaItemsMask() {
  int32_t mask = 0;
  for (int32_t item = kFirstKindItem; item <= kVideoItem; ++item) mask |= 1 << CriterionBitOfItem(item);
  return mask;
}

intptr_t RecordCriteriaProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  GetDialogContext(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: {
      const int32_t criteria = gRecordCriteria.load();
      for (int32_t item = kFirstKindItem; item <= kVideoItem; ++item) {
        SetDialogCheck(dialog, item, (criteria >> CriterionBitOfItem(item)) & 1);
      }
      return 1;
    }
    case WM_COMMAND: {
      const int32_t item = LOWORD(wParam);
      if (item == IDOK) {
        int32_t chosen = 0;
        for (int32_t i = kFirstKindItem; i <= kVideoItem; ++i) {
          if (GetDialogCheck(dialog, i)) chosen |= 1 << CriterionBitOfItem(i);
        }
        // The word is loaded again here instead of reusing the value from WM_INITDIALOG, so that
        // bits outside the mask that changed while the dialog was open are kept. With 0x20003
        // stored and only item 4 checked, the result is 0x20002.
        gRecordCriteria.store((gRecordCriteria.load() & ~CriteriaItemsMask()) | chosen);
      }
      return EndOnOkOrCancel(dialog, item);
    }
    default:
      return 0;
  }
}

// Punch In/Out: items 4 to 6 the punch-in's bar, beat and clock (bar and
// beat from 1), 7 to 9 the punch-out's; 10 stop playing at the punch-out;
// 11 and 12 replace and overdub.
constexpr int32_t kInBarItem = 4;
constexpr int32_t kOutBarItem = 7;
constexpr int32_t kStopItem = 10;
constexpr int32_t kReplaceItem = 11;
constexpr int32_t kOverdubItem = 12;
constexpr int32_t kHighestBar = 9999;

void ShowPosition(HWND dialog, int32_t firstItem, int32_t tick) {
  int32_t bar = 0;
  int32_t beat = 0;
  int32_t clock = 0;
  TicksToBarBeatClock(tick, &bar, &beat, &clock);
  // The conversion counts bars and beats from 0 and the dialog shows them from 1; the clock is
  // shown as it is. ReadPosition takes the same 1 off again.
  SetDialogItemInt64(dialog, firstItem, bar + 1);
  SetDialogItemInt64(dialog, firstItem + 1, beat + 1);
  SetDialogItemInt64(dialog, firstItem + 2, clock);
}

// Reads what ShowPosition wrote. Each field is clamped while still 64 bits wide, so a huge entry
// can't wrap when narrowed: bar 12000 becomes 9999, and bar 0 becomes 1. A position that doesn't
// come out above tick 0 is returned as kNoEndTick.
int32_t ReadPosition(HWND dialog, int32_t firstItem) {
  const auto bar = int32_t(std::clamp<int64_t>(GetDialogItemInt64(dialog, firstItem), 1, kHighestBar));
  const auto beat = int32_t(std::clamp<int64_t>(GetDialogItemInt64(dialog, firstItem + 1), 1, kHighestBar));
  const auto clock = int32_t(std::clamp<int64_t>(GetDialogItemInt64(dialog, firstItem + 2), 0, 0xFFFF));
  const int32_t tick = BarBeatClockToTicks(bar - 1, beat - 1, clock);
  return tick > 0 ? tick : kNoEndTick;
}

intptr_t PunchTimesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  GetDialogContext(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: {
      // The selection is proposed only if it starts after tick 0 and isn't empty; otherwise the
      // stored punch times are shown. Both ends come from the same source, never one from each.
      const bool selection = gSelectionStartTick > 0 && gSelectionEndTick > gSelectionStartTick;
      const int32_t in = selection ? gSelectionStartTick : gPunchInTicks;
      int32_t out = selection ? gSelectionEndTick : gPunchOutTicks;
      // Only stored times can be in this order, since a selection that got here ends after its
      // start. The section's length then serves as the punch-out; with no current section the
      // stored value is shown.
      if (out < in && gCurrentSection != nullptr) out = gCurrentSection->sectionLength;
      ShowPosition(dialog, kInBarItem, in);
      ShowPosition(dialog, kOutBarItem, out);
      SetDialogCheck(dialog, kStopItem, (gTransportSettings & kTransportSettingStopAtPunchOut) != 0);
      // Checks one button of the pair and clears the other, which is why OK needs to read only the
      // overdub item.
      CheckRadioButton(dialog, kReplaceItem, kOverdubItem, IsOverdub() ? kOverdubItem : kReplaceItem);
      return 1;
    }
    case WM_COMMAND: {
      const int32_t item = LOWORD(wParam);
      if (item == IDOK) {
        SetPunchTimes(ReadPosition(dialog, kInBarItem), ReadPosition(dialog, kOutBarItem), true);
        // Only the one bit is replaced here, and likewise in the record options below; the other
        // bits of both bytes belong to other settings.
        gTransportSettings = uint8_t((gTransportSettings & ~kTransportSettingStopAtPunchOut) |
                                     (GetDialogCheck(dialog, kStopItem) ? kTransportSettingStopAtPunchOut : 0));
        gRecordOptions = uint8_t((gRecordOptions & ~kRecordOverdub) |
                                 (IsDlgButtonChecked(dialog, kOverdubItem) ? kRecordOverdub : 0));
      }
      return EndOnOkOrCancel(dialog, item);
    }
    default:
      return 0;
  }
}

}  // namespace

void EditRecordCriteria() { RunModalDialog(kRecordCriteriaDialog, RecordCriteriaProc, nullptr); }

void EditPunchTimes() {
  // The procedure has already stored the values by the time the dialog returns, so the redraws
  // below show the new punch times. Any result but OK changed nothing and needs no redraw.
  if (RunModalDialog(kPunchTimesDialog, PunchTimesProc, nullptr) != IDOK) return;
  gWindows.InvalidateTracksWindow();
  gWindows.UpdateTransportStatus();
}
