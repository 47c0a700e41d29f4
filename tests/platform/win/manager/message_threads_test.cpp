// Messages from other threads: a send waits until the window's thread has
// answered it (sent messages never come out of GetMessage), a post wakes a
// waiting GetMessage, and a thread message reaches the thread's queue.
#include <thread>

#include "tests/platform/win/win_fixture.h"

namespace {

using MessageThreadsTest = WinTest;

TEST_F(MessageThreadsTest, AnotherThreadPostsSendsAndPostsToTheThread) {
  const HWND window = Frame(0, 0, 100, 100);
  Drain();
  MessageLog().clear();
  TestHandler() = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    if (message != WM_USER + 1) return false;
    *result = LRESULT(wParam * 10);
    return true;
  };
  const uint32_t ui = GetCurrentThreadId();
  LRESULT answer = 0;
  std::thread worker([&] {
    answer = SendMessage(window, WM_USER + 1, 4, 0);
    PostMessage(window, WM_USER, 1, 0);
    PostThreadMessage(ui, WM_APP, 2, 0);
    PostThreadMessage(ui, WM_QUIT, 3, 0);
  });
  std::vector<UINT> taken;
  MSG message;
  while (GetMessage(&message, 0, 0, 0)) {
    taken.push_back(message.message);
    DispatchMessage(&message);
  }
  worker.join();
  EXPECT_EQ(answer, 40);
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_EQ(taken, (std::vector<UINT>{WM_USER, WM_APP}));
  EXPECT_EQ(Sequence(window, {WM_USER, WM_USER + 1}), (std::vector<UINT>{WM_USER + 1, WM_USER}));
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), ui);
}

}  // namespace
