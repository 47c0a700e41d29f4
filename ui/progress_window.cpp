/*
 * Shows a progress window during long operations and lets the user stop them. An operation begins
 * with a message and a range, reports values as it goes, and ends by closing the window. Updates
 * also pump messages, so a click on the window's items is handled in the middle of the operation
 * and comes back as the status the update returns. The state lives in one static record, which
 * outlasts the window, so the status can still be read after the window is gone. Movie operations
 * reach the same functions through a callback, and plug-in loading uses a simpler window of its
 * own.
 */
#include "ui/progress_window.h"

#include <algorithm>
#include <memory>
#include <new>
#include <strings.h>

#include "core/alias_records.h"
#include "core/small_utilities.h"
#include "core/ui_hooks.h"
#include "model/audiofiles_hooks.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "ui/dialog_items.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"

// Null while no window is up; otherwise it points at gProgressRecord. Code that needs the window
// tests this pointer, while the status is read from the record directly.
ProgressRecord* gProgress = nullptr;

namespace {

ProgressRecord gProgressRecord;
// The file text's buffer, allocated on first use and kept.
std::unique_ptr<uint8_t[]> gFileTextBuffer;
// The movie progress callback named the file itself.
bool gMovieSetFileText = false;

// In ticks of 1/60 second, so the time texts change about twice a second at most.
constexpr uint32_t kTimeTextInterval = 30;
// Message indexes above the list's are no message; a movie operation's
// reference value above them is a file spec's address.
constexpr int16_t kLastProgressMessage = 39, kExportingAudioMessage = 26;
constexpr int64_t kMovieProgressEnd = 65536;
constexpr int16_t kFirstFloatingKind = kKindTransport, kLastFloatingKind = kKindKeyboard;
// While the Error dialog shows, the pump leaves paint messages alone.

HWND ProgressWindow() { return gProgress != nullptr ? gProgress->window.window : 0; }

// An empty range has no fraction to show. Testing for it first also keeps the divisions by end -
// start away from zero.
bool IsIndeterminate(const ProgressRecord& progress) { return progress.end == progress.start; }

void ShowItem(HWND window, int32_t item, bool show) {
  if (const HWND control = GetDlgItem(window, item)) ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
}

void SetItemPString(HWND window, int32_t item, ConstStringPtr text) { SetDialogItemPString(window, text, item); }

// Needs start, end and current to be set already. With a range of 0 to 65536, a current of 16384
// puts the bar at a quarter of kProgressBarMax.
void DrawBar() {
  const ProgressRecord& progress = *gProgress;
  if (IsIndeterminate(progress)) return;
  const HWND bar = GetDlgItem(progress.window.window, kProgressBarItem);
  if (bar == 0) return;
  const auto position = int32_t(float(progress.current - progress.start) * float(kProgressBarMax) /
                                float(progress.end - progress.start));
  // Going past the new position and stepping back shows it at once instead
  // of letting the bar animate towards it.
  if (progress.current < progress.end) SendMessage(bar, PBM_SETPOS, WPARAM(position + 1), 0);
  SendMessage(bar, PBM_SETPOS, WPARAM(position - 1), 0);
  SendMessage(bar, PBM_SETPOS, WPARAM(position), 0);
  // Paints at once, as the operation may not return to a message loop for some time.
  UpdateWindow(bar);
}

// Handles messages for this window and its children alone; with all false it takes at most one,
// which keeps an update short.
void DispatchPending(HWND window, bool all) {
  MSG message;
  while (PeekMessage(&message, window, 0, 0, PM_REMOVE)) {
    gProgram.TranslateAndDispatchMessage(&message);
    if (!all) break;
  }
}

// The kind (3 to 23) whose record holds the window, kKindNone for none.
int16_t FloatingKindOf(HWND window) {
  for (int16_t kind = kFirstFloatingKind; kind <= kLastFloatingKind; ++kind) {
    const WindowRecord* record = GetWindowByKind(kind);
    if (record != nullptr && record->window == window) return kind;
  }
  return kKindNone;
}

// The front visible standard dialog that is not a floating window, or 0.
HWND FrontStandardDialog() {
  // Walks the top-level windows from the front backwards, so the first match is the frontmost.
  for (HWND window = GetTopWindow(0); window != 0; window = GetWindow(window, GW_HWNDNEXT)) {
    if (!IsWindowVisible(window)) continue;
    char className[16];
    GetClassName(window, className, int32_t(sizeof className));
    // "#32770" is the system's class name for dialogs. A longer name cut to fit the buffer cannot
    // match it.
    if (strcasecmp(className, "#32770") == 0 && FloatingKindOf(window) == kKindNone) return window;
  }
  return 0;
}

HWND CreateProgressWindow(int16_t templateId) {
  DialogRecord dialogTemplate;
  if (!LoadProgressTemplate(templateId, &dialogTemplate)) return 0;
  // The window procedure gets this through the creation parameter. It is a local, so it is valid
  // only until the creation call returns.
  FloatingCreationData data{&gProgressRecord.window, nullptr, kKindProgress};
  const uint8_t beepPending = gBeepPending;
  gBeepPending = 1;
  const HWND window = CreateDialogIndirectParam(gAppInstance, dialogTemplate, gProgram.GetFrameWindow(),
                                                gWindowProcedures.FloatingWindowProc, reinterpret_cast<LPARAM>(&data));
  gBeepPending = beepPending;
  gProgressRecord.window.window = window;
  gProgressRecord.window.kind = kKindProgress;
  // Set only on success, so after a failed creation the pointer stays null and later updates do
  // nothing but return the status.
  if (window != 0) gProgress = &gProgressRecord;
  return window;
}

// The screen position for the window, false for none.
bool ChoosePlace(const Point* position, HWND centreOver, Point* place) {
  if (position != nullptr) {
    // The position (-1, -1) asks for the window to stay where the template put it, without
    // centring.
    if (position->v == -1 && position->h == -1) return false;
    *place = *position;
    return true;
  }
  if (centreOver == 0) centreOver = FrontStandardDialog();
  if (centreOver == 0) return false;
  RECT other, own;
  GetWindowRect(centreOver, &other);
  GetWindowRect(ProgressWindow(), &own);
  // Centre minus half the window's own size: over a dialog from 100 to 500, a window 100 high gets
  // its top at 300 - 50 = 250.
  place->v = int16_t((other.top + other.bottom) / 2 - (own.bottom - own.top) / 2);
  place->h = int16_t((other.left + other.right) / 2 - (own.right - own.left) / 2);
  return true;
}

void PlaceAndShow(const Point* position, HWND centreOver) {
  const HWND window = ProgressWindow();
  Point place{};
  // The OR is negative if either coordinate is, so one test rejects both: v 100 with h -20 leaves
  // the window in place. A v of 0 does too, while an h of 0 is accepted.
  if (ChoosePlace(position, centreOver, &place) && place.v != 0 && int16_t(place.v | place.h) > 0)
    SetWindowPos(window, 0, place.h, place.v, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOWNA);
}

void SetMode(HWND window, bool indeterminate) {
  ShowItem(window, kProgressMarqueeItem, indeterminate);
  ShowItem(window, kProgressBarItem, !indeterminate);
  for (const int32_t item : {kProgressElapsedLabelItem, kProgressElapsedItem, kProgressRemainingLabelItem})
    ShowItem(window, item, !indeterminate);
  ShowItem(window, kProgressSecondLineItem, indeterminate);
  if (indeterminate) {
    // The template's bars are plain ones; this one becomes the running block.
    const HWND marquee = GetDlgItem(window, kProgressMarqueeItem);
    // The style has to be on before the message below, which starts the animation only for a
    // marquee bar.
    SetWindowLongPtr(marquee, GWL_STYLE, GetWindowLongPtr(marquee, GWL_STYLE) | PBS_MARQUEE);
    SendMessage(marquee, PBM_SETMARQUEE, 1, 0);
  } else {
    // The same scale DrawBar computes its positions in.
    SendDlgItemMessage(window, kProgressBarItem, PBM_SETRANGE32, 0, kProgressBarMax);
  }
}

// Disables the frame and the floating windows behind the progress window,
// down to the first visible window that is not one of them. Only kinds
// that can be found again are disabled, so that each is enabled again.
void DisableBehind(HWND progressWindow) {
  const HWND frame = gProgram.GetFrameWindow();
  if (frame != 0) EnableWindow(frame, false);
  // Set even when there is no frame, because EndProgress takes this flag as the sign that there
  // are windows to enable again.
  gProgressRecord.frameDisabled = 1;
  gProgressRecord.disabledKinds = 0;
  for (HWND window = GetWindow(progressWindow, GW_HWNDNEXT); window != 0; window = GetWindow(window, GW_HWNDNEXT)) {
    if (!IsWindowVisible(window)) continue;
    const bool popup = (uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & WS_POPUP) != 0;
    if (frame == 0 || GetWindow(window, GW_OWNER) != frame || !popup) break;
    const int16_t kind = FloatingKindOf(window);
    if (kind == kKindNone || kind == kKindAbout) continue;
    EnableWindow(window, false);
    // One bit per kind: disabling kind 5 sets 0x20. EnableDisabledKinds reads the same bits back.
    gProgressRecord.disabledKinds |= 1u << kind;
  }
}

void EnableDisabledKinds() {
  for (int16_t kind = kFirstFloatingKind; kind <= kLastFloatingKind; ++kind) {
    if (!(gProgressRecord.disabledKinds & (1u << kind))) continue;
    // Looked up afresh rather than remembered, since a floating window may have been closed or
    // made again in the meantime.
    const WindowRecord* record = GetWindowByKind(kind);
    if (record != nullptr && IsWindow(record->window)) EnableWindow(record->window, true);
  }
  gProgressRecord.disabledKinds = 0;
}

void ShowMessage(HWND window, int16_t message) {
  if (message < 1 || message > kLastProgressMessage) return;
  Str255 text;
  TbStringListGet(text, kProgressMessageList, message);
  // The file text must be set before BeginProgress for it to appear here, as a message followed by
  // a colon, a space and the text.
  if (gProgressRecord.fileText != nullptr) {
    static const uint8_t kSeparator[] = {2, ':', ' '};
    AppendPString(AppendPString(text, kSeparator), gProgressRecord.fileText);
  }
  SetItemPString(window, kProgressMessageItem, text);
}

void ShowTimes(ProgressRecord* progress, uint32_t now) {
  // The clock starts with the first update, not when the window opens, so preparation before it
  // does not distort the estimate.
  if (progress->startTime == 0) progress->startTime = now;
  // The unsigned difference stays right when the tick counter wraps.
  if (now - progress->lastTimeTick <= kTimeTextInterval) return;
  progress->lastTimeTick = now;
  const double elapsed = (now - progress->startTime) / 60.0;
  const double fraction = double(progress->current - progress->start) / double(progress->end - progress->start);
  // Too early an estimate would jump about, and a fraction of 0 cannot be divided by.
  if (elapsed <= 0.5 || fraction <= 0) return;
  Str255 text{};
  // Total time is estimated as elapsed / fraction: 30 seconds at a quarter done gives 120 in all,
  // so 90 remain.
  gAudioFilesHooks.FormatSecondsHms(text, elapsed / fraction - elapsed, 0);
  SetItemPString(progress->window.window, kProgressRemainingItem, text);
  text[0] = 0;
  gAudioFilesHooks.FormatSecondsHms(text, elapsed, 0);
  SetItemPString(progress->window.window, kProgressElapsedItem, text);
}

}  // namespace

bool LoadProgressTemplate(int16_t templateId, DialogRecord* out) {
  DialogTemplate parsed;
  if (ReadResourceRecord(FourCC("KDLG"), templateId, ParseDialogTemplate, &parsed) != noErr) return false;
  *out = DialogRecordFromTemplate(parsed, templateId);
  // Created hidden, so that PlaceAndShow can move the window and SetMode can follow without it
  // flashing up elsewhere first.
  out->style &= ~WS_VISIBLE;
  for (size_t i = 0; i < parsed.items.size(); ++i) {
    if (parsed.items[i].kind != DialogItemKind::kUser) continue;
    out->items[i].className = PROGRESS_CLASS;
    // Of the template's style only the visible and disabled bits are kept; the rest would mean
    // something else to a progress bar.
    out->items[i].style = (out->items[i].style & (WS_VISIBLE | WS_DISABLED)) | WS_CHILD | PBS_SMOOTH;
  }
  return true;
}

OSErr BeginProgress(int16_t message, int32_t start, int64_t end, const Point* position, uint8_t updateInterval,
                    int16_t templateId, HWND centreOver) {
  // One progress window at a time: one left open is closed, not lost.
  if (gProgress != nullptr) EndProgress();
  gProgressRecord.status = noErr;
  gProgressRecord.updateInterval = updateInterval;
  const HWND window = CreateProgressWindow(templateId != 0 ? templateId : kProgressTemplate);
  // The operation can go on without a window: the status returned is the one reset above, not an
  // error for the failed creation.
  if (window == 0) return gProgressRecord.status;
  PlaceAndShow(position, centreOver);
  SetMode(window, end == start);
  // Under a modal state the windows behind are left as they are, and frameDisabled stays clear, so
  // EndProgress leaves them too.
  if (gModalActive == 0) DisableBehind(window);
  ShowMessage(window, message);
  // Zero ticks make the first update count as overdue, so it draws without waiting for the
  // interval.
  gProgressRecord.lastUpdateTick = 0;
  gProgressRecord.lastTimeTick = 0;
  gProgressRecord.start = start;
  gProgressRecord.end = end;
  gProgressRecord.current = start;
  gProgressRecord.startTime = 0;
  DrawBar();
  // Lets the window paint itself before the operation starts its work.
  DispatchPending(window, true);
  return gProgressRecord.status;
}

OSErr BeginProgressDefault(int16_t message, int32_t start, int64_t end, int16_t templateId) {
  return BeginProgress(message, start, end, nullptr, kDefaultProgressInterval, templateId, 0);
}

OSErr UpdateProgress(int64_t value) {
  ProgressRecord* progress = gProgress;
  if (progress == nullptr) return gProgressRecord.status;
  // Values outside the range are held at its ends, so the bar and the time estimate never see a
  // fraction below 0 or above 1.
  progress->current = std::max<int64_t>(progress->start, std::min(value, progress->end));
  const uint32_t now = TbTicks();
  if (!IsIndeterminate(*progress)) ShowTimes(progress, now);
  // Drawing and pumping are limited by the interval, so callers may report as often as they like.
  // The status is returned either way.
  if (now - progress->lastUpdateTick > progress->updateInterval) {
    progress->lastUpdateTick = now;
    DrawBar();
    DispatchPending(progress->window.window, false);
    // This is where a click on Stop gets through. Handlers run here may close the window, so
    // progress is not used after this point.
    PumpMessagesKeepPort(gModalActive == kModalErrorDialog ? uint16_t(kPumpEverything & ~kPumpPaint)
                                                           : kPumpEverything);
  }
  return gProgressRecord.status;
}

OSErr AdvanceProgress(int64_t delta) {
  return UpdateProgress(gProgress != nullptr ? gProgress->current + delta : delta);
}

void EndProgress() {
  if (gProgress != nullptr) {
    DrawBar();
    // The last state is drawn before the window goes.
    for (int pass = 0; pass < 2 && gProgress != nullptr; ++pass) {
      // Makes the update overdue, so that AdvanceProgress draws and pumps instead of being held
      // back by the interval. The loop tests gProgress again because that pump may destroy the
      // window.
      gProgress->lastUpdateTick = 0;
      AdvanceProgress(0);
    }
    if (gProgressRecord.frameDisabled) EnableDisabledKinds();
  }
  // Outside the test above, so the frame is enabled again even if the window has already been
  // destroyed. It comes before DestroyWindow because Windows would otherwise find the owner
  // disabled and might activate another program's window.
  if (gProgressRecord.frameDisabled) {
    gProgressRecord.frameDisabled = 0;
    if (const HWND frame = gProgram.GetFrameWindow()) EnableWindow(frame, true);
  }
  if (const HWND window = ProgressWindow()) DestroyWindow(window);
  gProgress = nullptr;
  gProgressRecord.window.window = 0;
}

void SetProgressFileText(const FileSpec* spec) {
  if (spec == nullptr) {
    gFileTextBuffer.reset();
    gProgressRecord.fileText = nullptr;
    return;
  }
  if (gFileTextBuffer == nullptr) gFileTextBuffer.reset(new (std::nothrow) uint8_t[256]);
  // If the buffer cannot be allocated, the spec's own name is used without a copy, so the spec
  // must then outlive the text's use.
  gProgressRecord.fileText =
      gFileTextBuffer != nullptr ? GetFileSpecPathPString(spec, gFileTextBuffer.get(), 256, 0) : spec->name;
}

// The second line is hidden by SetMode when there is a real range, so text put there shows only in
// the indeterminate mode. Without a window this does nothing.
void SetProgressText(ConstStringPtr text, bool mainLine) {
  if (const HWND window = ProgressWindow())
    SetItemPString(window, mainLine ? kProgressMessageItem : kProgressSecondLineItem, text);
}

HWND BeginPluginLoadProgress(int32_t packedRange, HWND* bar) {
  if (gProgress != nullptr) EndProgress();
  gProgressRecord.status = noErr;
  const HWND window = CreateProgressWindow(kPluginLoadTemplate);
  if (window == 0) return 0;
  const HWND control = GetDlgItem(window, kPluginLoadBarItem);
  // The range is packed with the minimum in the low word and the maximum in the high one:
  // 0x00640000 means 0 to 100. Going through uint32_t avoids sign extension in a 64-bit LPARAM.
  SendMessage(control, PBM_SETRANGE, 0, LPARAM(uint32_t(packedRange)));
  SendMessage(control, PBM_SETMARQUEE, 0, 0);
  ShowWindow(window, SW_SHOWNA);
  if (bar != nullptr) *bar = control;
  return window;
}

OSErr MovieProgressCallback(void*, int16_t message, int16_t operation, int32_t percentDone, intptr_t refcon) {
  switch (message) {
    case kMovieProgressOpen: {
      gShellOptionFlags |= kOptionMovieOperation;
      // The reference value has three readings: 0 takes the operation number as the message index,
      // values up to 39 are the index themselves, and larger ones are the address of a file spec.
      int16_t text = refcon == 0 ? operation : int16_t(refcon);
      if (refcon > kLastProgressMessage) {
        SetProgressFileText(reinterpret_cast<const FileSpec*>(refcon));
        gMovieSetFileText = true;
        text = kExportingAudioMessage;
      }
      return BeginProgress(text, 0, kMovieProgressEnd, nullptr, kDefaultProgressInterval, 0, 0);
    }
    // The value is a fraction scaled to 65536, so 32768 is half done; it goes straight into the
    // range given at opening.
    case kMovieProgressUpdate: return UpdateProgress(percentDone);
    case kMovieProgressClose:
      EndProgress();
      gShellOptionFlags &= uint8_t(~kOptionMovieOperation);
      // The operation's file is not named by later progress windows.
      if (gMovieSetFileText) SetProgressFileText(nullptr);
      gMovieSetFileText = false;
      return gProgressRecord.status;
    default: return gProgressRecord.status;
  }
}

LRESULT ProgressWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM) {
  // Also turns away messages sent while the window is still being created, since gProgress is not
  // set until creation has returned.
  if (window != ProgressWindow()) return 0;
  if (message == WM_DESTROY) {
    gProgress = nullptr;
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  switch (LOWORD(wParam)) {
    // A click only records the status; the operation learns of it from the return value of its
    // next update and has to end itself.
    case kProgressStopItem: gProgressRecord.status = kErrProgressStopped; return 1;
    case kProgressSecondLineItem: gProgressRecord.status = kProgressSecondLineItem; return 1;
    default: return 0;
  }
}
