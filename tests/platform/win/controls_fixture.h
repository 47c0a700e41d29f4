// What the control tests share: a frame to hold the controls, scripted
// presses, drags and clicks on a control, and what the frame was told.
#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/text.h"
#include "platform/time.h"
#include "tests/platform/win/win_fixture.h"

class ControlsTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    frame_ = Frame(100, 100, 500, 400, "Controls");
    Drain();
    MessageLog().clear();
  }

  HWND Control(const char* className, const char* text, uint32_t style, int32_t x, int32_t y, int32_t width,
               int32_t height, uint32_t id) {
    return CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, frame_, id, 0,
                          nullptr);
  }

  // Presses at a point of the control, moves through the others, releases
  // at the last. Each step is taken before the next comes, as the control
  // takes the capture on the press.
  static void Drag(HWND control, const std::vector<POINT>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
      POINT at = points[i];
      ClientToScreen(control, &at);
      WinScriptMouseMove(TimeMilliseconds(), at.x, at.y);
      if (i == 0) WinScriptButton(TimeMilliseconds(), WinButton::kLeft, true);
      AdvanceMs(10);
      Drain();
    }
    WinScriptButton(TimeMilliseconds(), WinButton::kLeft, false);
    AdvanceMs(10);
    Drain();
  }

  static void Click(HWND control, POINT at) { Drag(control, {at}); }

  // Holds the left button down at a point of the control until Release.
  static void Hold(HWND control, POINT at) {
    ClientToScreen(control, &at);
    WinScriptMouseMove(TimeMilliseconds(), at.x, at.y);
    WinScriptButton(TimeMilliseconds(), WinButton::kLeft, true);
    Wait(1);
  }
  static void Release() {
    WinScriptButton(TimeMilliseconds(), WinButton::kLeft, false);
    Wait(1);
  }

  // Runs the virtual clock on in steps shorter than any control's timer,
  // taking what falls due in each: a timer gives one WM_TIMER however late
  // it is taken.
  static void Wait(uint32_t ms) {
    for (uint32_t step = 0; step < ms; step += 10) {
      AdvanceMs(std::min<uint32_t>(10, ms - step));
      Drain();
    }
  }

  // The WM_COMMAND notifications the frame got, as (id, code) pairs.
  std::vector<std::pair<uint16_t, uint16_t>> Commands() const {
    std::vector<std::pair<uint16_t, uint16_t>> found;
    for (const Logged& entry : Received(frame_, WM_COMMAND))
      found.emplace_back(LOWORD(entry.wParam), HIWORD(entry.wParam));
    return found;
  }

  // The scroll codes and positions the frame got.
  std::vector<std::pair<uint16_t, uint16_t>> Scrolls(UINT message) const {
    std::vector<std::pair<uint16_t, uint16_t>> found;
    for (const Logged& entry : Received(frame_, message))
      found.emplace_back(LOWORD(entry.wParam), HIWORD(entry.wParam));
    return found;
  }

  static std::string Text(HWND window) {
    std::string text(size_t(GetWindowTextLength(window)) + 1, '\0');
    text.resize(size_t(GetWindowText(window, &text[0], int32_t(text.size()))));
    return text;
  }

  static std::vector<DrawTextRecord> DrawnBy(HWND window) {
    std::vector<DrawTextRecord> found;
    for (const DrawTextRecord& record : DrawTextJournalRead())
      if (record.owner == window) found.push_back(record);
    return found;
  }

  HWND frame_ = 0;
};
