// The progress window of long operations: one modeless window at a time,
// updated from inside the operation, which pumps pending messages from it so
// that the program stays responsive and polls it for the Stop button.
// User-interface thread only; the pumping runs other user-interface work
// (paints, timers, the Stop button) re-entrantly inside the operation.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"
#include "ui/window_records.h"

struct DialogRecord;

struct ProgressRecord {
  WindowRecord window;           // its window is the progress window
  int32_t start = 0;
  int64_t end = 0;               // equal to start: no known total (marquee)
  int64_t current = 0;           // the last value given, within start..end
  OSErr status = noErr;          // kErrProgressStopped after Stop
  uint8_t updateInterval = 0;    // ticks between two visible updates
  uint32_t lastUpdateTick = 0;
  uint32_t lastTimeTick = 0;
  double startTime = 0;          // tick of the first update, 0 until then
  uint8_t frameDisabled = 0;     // this progress disabled the frame window
  uint32_t disabledKinds = 0;    // bit k: the floating window of kind k
  ConstStringPtr fileText = nullptr;  // appended to the message
};

// The record while a progress window exists, null otherwise.
extern ProgressRecord* gProgress;

// Dialog templates and the string list of the messages.
constexpr int16_t kProgressTemplate = 150, kPluginLoadTemplate = 1581;
constexpr int16_t kProgressMessageList = 506;
// Items of the progress window.
constexpr int32_t kProgressStopItem = 2, kProgressMessageItem = 3, kProgressBarItem = 4,
                  kProgressRemainingLabelItem = 5, kProgressRemainingItem = 6, kProgressMarqueeItem = 7,
                  kProgressSecondLineItem = 8, kProgressElapsedLabelItem = 9, kProgressElapsedItem = 10;
// Items of the plug-in loading window.
constexpr int32_t kPluginLoadBarItem = 3, kPluginLoadNameItem = 4;
// The determinate bar's range.
constexpr int32_t kProgressBarMax = 32767;
constexpr uint8_t kDefaultProgressInterval = 15;

// A progress template (or any dialog template with bars) read from the
// resources, hidden, its user items made progress bars; false when it is
// missing or damaged.
bool LoadProgressTemplate(int16_t templateId, DialogRecord* out);

// Opens the progress window. message 1..39 shows that entry of the
// "Progress" list (with ": " and the file text when one is set), other
// values no message. position (null, or -1 in both fields, for none) is
// the window's top left on the screen; without one it is centred over
// centreOver, or over the front standard dialog, or left where the
// template puts it. templateId 0 gives 150. Unless a modal dialog runs, the
// frame window and the floating windows behind the progress window are
// disabled until EndProgress. Returns the status after the first pumping.
OSErr BeginProgress(int16_t message, int32_t start, int64_t end, const Point* position, uint8_t updateInterval,
                    int16_t templateId, HWND centreOver);
OSErr BeginProgressDefault(int16_t message, int32_t start, int64_t end, int16_t templateId);
// The value, clamped to start..end, becomes current; at most once per
// update interval the bar is drawn and pending messages are pumped. A
// status other than 0 asks the operation to stop.
OSErr UpdateProgress(int64_t value);
OSErr AdvanceProgress(int64_t delta);
// Closes the window and enables again what BeginProgress disabled.
void EndProgress();

// The file whose name follows the message (null: none). Call it before
// BeginProgress.
void SetProgressFileText(const FileSpec* spec);
// Shows the text in the message line (mainLine) or the second line.
void SetProgressText(ConstStringPtr text, bool mainLine);

// The plug-in loading window (template 1581) as the progress window: its
// bar gets the packed range (low word minimum, high word maximum) without
// marquee and *bar its handle. The window, or 0 when it cannot be made.
// EndProgress closes it.
HWND BeginPluginLoadProgress(int32_t packedRange, HWND* bar);

// The progress procedure handed to the movie toolbox. Message 0 (open)
// sets kOptionMovieOperation and begins a progress window of end 65536
// (percentDone is a 16.16 fraction) with the message of the operation
// code (refcon 0), of the list entry refcon (1 to 39), or "Exporting
// Audio" with the name of the file spec refcon points at. Message 1
// updates it with percentDone, message 2 ends it and clears the mark.
// Returns the status, so that Stop aborts the movie operation.
constexpr int16_t kMovieProgressOpen = 0, kMovieProgressUpdate = 1, kMovieProgressClose = 2;
OSErr MovieProgressCallback(void* movie, int16_t message, int16_t operation, int32_t percentDone, intptr_t refcon);

// What the floating-window procedure hands over for a window of kind 150:
// Stop (item 2) and item 8 set the status, and the window's destruction
// ends gProgress. Non-zero when handled.
LRESULT ProgressWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
