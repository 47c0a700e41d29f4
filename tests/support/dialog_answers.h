// Answers the program's modal dialogs in tests through the window layer's
// modal hook, either before a dialog is made or, like a user, once it is up.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"

// Every dialog of a template is answered with the item without being made;
// message boxes run as they come.
inline void AnswerDialogsWith(intptr_t item) {
  WinSetModalHook([item](const ModalRequest& request, intptr_t* answer) {
    if (request.templateId == 0) return false;
    *answer = item;
    return true;
  });
}

// Lets each dialog run. Once its loop waits for input (it has drawn), the
// routine sees its template id (0 for a message box) and window and names
// the button to press: the button's command goes to the dialog as a click
// sends it. 0 presses nothing (the routine has ended the dialog or scripted
// input itself).
using LiveDialogAnswer = std::function<int32_t(int32_t templateId, HWND dialog)>;

namespace dialog_answers_detail {
struct LiveAnswers {
  LiveDialogAnswer answer;
  std::vector<int32_t> waiting;  // template ids of the dialogs starting, innermost last
};
inline LiveAnswers& Live() {
  static LiveAnswers live;
  return live;
}
inline void AnswerWhenUp(HWND, UINT, uintptr_t timer, uint32_t) {
  KillTimer(0, timer);
  LiveAnswers& live = Live();
  if (live.waiting.empty()) return;
  const int32_t templateId = live.waiting.back();
  live.waiting.pop_back();
  const HWND dialog = GetActiveWindow();
  const int32_t item = live.answer ? live.answer(templateId, dialog) : 0;
  if (item != 0 && IsWindow(dialog))
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED), LPARAM(GetDlgItem(dialog, item)));
}
}  // namespace dialog_answers_detail

inline void AnswerLiveDialogs(LiveDialogAnswer answer) {
  using namespace dialog_answers_detail;
  Live() = LiveAnswers{std::move(answer), {}};
  WinSetModalHook([](const ModalRequest& request, intptr_t*) {
    // A template that is not there makes no dialog to answer.
    if (request.templateId != 0) {
      const Handle resource = TbResourceGet(FourCC("KDLG"), int16_t(request.templateId));
      if (resource == 0) return false;
      TbResourceRelease(resource);
    }
    Live().waiting.push_back(request.templateId);
    SetTimer(0, 0, 1, AnswerWhenUp);
    return false;
  });
}

// The same for a test that expects only dialog `templateId` (any other is a
// failure and cancelled).
inline void AnswerLiveDialog(int32_t templateId, std::function<int32_t(HWND)> answer) {
  AnswerLiveDialogs([templateId, answer = std::move(answer)](int32_t shown, HWND dialog) {
    EXPECT_EQ(shown, templateId);
    return shown == templateId ? answer(dialog) : int32_t(IDCANCEL);
  });
}

// Every dialog and message box is answered with OK without being made, and
// counted in *made: a test that expects no window reads 0 there.
inline void CountDialogsMade(int32_t* made) {
  *made = 0;
  WinSetModalHook([made](const ModalRequest&, intptr_t* answer) {
    ++*made;
    *answer = IDOK;
    return true;
  });
}

// Back to dialogs that run unanswered.
inline void StopAnsweringDialogs() {
  WinSetModalHook(nullptr);
  dialog_answers_detail::Live() = {};
}

// What a dialog that is up shows: an item's text, and a combo box's items.
inline std::string DialogItemText(HWND dialog, int32_t item) {
  char buffer[256] = {};
  GetDlgItemText(dialog, item, buffer, sizeof buffer);
  return buffer;
}
inline std::vector<std::string> ComboBoxItems(HWND dialog, int32_t item) {
  std::vector<std::string> names;
  const auto count = int32_t(SendDlgItemMessage(dialog, item, CB_GETCOUNT, 0, 0));
  for (int32_t i = 0; i < count; ++i) {
    char name[256] = {};
    SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(i), LPARAM(name));
    names.push_back(name);
  }
  return names;
}
