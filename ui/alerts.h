// Alerts: small modal dialogs with up to three buttons (items 1 to 3) and
// texts (items 4, 5, ...) in which ^0 to ^3 stand for the alert parameters;
// and the error alert, the one place that turns a status code into a
// message. User-interface thread only.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// Alert kinds: 4 and above hide button 2 and centre the alert over the
// generator window (4) or the active window.
constexpr int16_t kAlertKindGenerator = 4;

// The four parameter slots, length-prefixed; they keep their texts until
// the next SetAlertParams.
extern Str255 gAlertParams[4];

// Each slot receives a copy of its text, or the empty text for a null.
void SetAlertParams(ConstStringPtr p0, ConstStringPtr p1, ConstStringPtr p2, ConstStringPtr p3);
// Replaces ^0 to ^3 in the item's text by the parameters. Text a parameter
// brought in is never expanded again; the result keeps at most 255 bytes,
// cut at a character boundary. The text is written back only when
// something was replaced.
void ExpandAlertParams(HWND dialog, int32_t item);
// The procedure of every alert template.
intptr_t AlertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the alert template of the id; the pressed item (1 to 3, or the link
// item for a followed link), 65535 when the alert could not be shown.
uint16_t ShowAlert(int16_t alertId, int16_t kind);

// The button style with a drop-down part, on systems that have it.
void MakeSplitButton(HWND dialog, int32_t item);
// MakeSplitButton for each id of a zero-terminated list.
void MakeSplitButtons(HWND dialog, const uint8_t* items);

// An ASIO sample type the audio engine met and could not use, for the
// error alert to name (0: none). The engine stores it; the alert clears it.
extern std::atomic<int32_t> gUnsupportedAsioType;
// Shows the message of a status code in the Error dialog: above 500 the
// system's text for code - 500, 1 to 500 the program's message, the error
// table's text for other codes up to 0; a user's cancel or stop and an
// unhandled command show nothing.
void ShowErrorAlert(OSErr code);
// The message of a file that could not be opened (FileErrorText,
// midi/files/error_texts.h).
void ShowFileErrorAlert(const FileSpec* spec, OSErr code);
// Shows a message in the Error dialog, cut to what a message holds.
void ShowErrorString(const std::string& text);
// ShowErrorAlert with the Error dialog keeping the message pump; after
// message 110 the record input selection goes back to the default.
void ShowErrorAlertWithFlag(OSErr code);
