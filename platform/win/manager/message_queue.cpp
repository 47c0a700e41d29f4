// The per-thread queues: posting, sending, taking messages in their order
// of priority, translating keys, dispatching, quitting and timers.
#include "platform/win/manager/message.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// Ids count up from 1, so 0 in tThreadId can stand for "no id yet". tQueue caches the thread's
// queue, which lets WinCurrentQueue skip the global lock after its first call on a thread.
std::atomic<uint32_t> gNextThreadId{1};
thread_local uint32_t tThreadId = 0;
thread_local WinQueue* tQueue = nullptr;

bool InRange(UINT message, UINT low, UINT high) {
  // Low and high both 0 mean no filter; otherwise both ends are included, so a range of 5 to 5
  // takes message 5 alone.
  if (low == 0 && high == 0) return true;
  return message >= low && message <= high;
}

// A window filter also lets through messages for that window's children; a window of 0 takes
// messages for any window, and those for none.
bool MessageMatches(const MSG& message, HWND window, UINT low, UINT high) {
  if (window != 0 && message.hwnd != window && !IsChild(window, message.hwnd)) return false;
  return InRange(message.message, low, high);
}

// The PM_QS_ bits, when given, name the kinds of message that may be taken.
struct Kinds {
  bool posted = true, input = true, paint = true, timer = true;
};

Kinds KindsOf(UINT remove) {
  Kinds kinds;
  // An empty high word means the caller named no kinds, so all of them may be taken.
  if ((remove & 0xFFFF0000u) == 0) return kinds;
  kinds.posted = (remove & PM_QS_POSTMESSAGE) != 0;
  // Timers have no bit of their own here: they are let through or held back together with posted
  // messages.
  kinds.timer = (remove & PM_QS_POSTMESSAGE) != 0;
  kinds.input = (remove & PM_QS_INPUT) != 0;
  kinds.paint = (remove & PM_QS_PAINT) != 0;
  return kinds;
}

// Runs each call that other threads have queued here. The queue's mutex is released around the
// call because the window procedure may post to or take from this same queue, and a std::mutex
// must not be locked twice by one thread.
void RunSent(WinQueue& queue) {
  for (;;) {
    WinSentItem* item = nullptr;
    {
      std::lock_guard<std::mutex> lock(queue.mutex);
      if (queue.sent.empty()) return;
      item = queue.sent.front();
      queue.sent.pop_front();
    }
    // The window belongs to this thread, so this becomes a direct call of its procedure. If the
    // window has gone meanwhile, the result is 0 and the sender is still released.
    const LRESULT result = SendMessage(item->message.hwnd, item->message.message, item->message.wParam,
                                       item->message.lParam);
    std::lock_guard<std::mutex> lock(queue.mutex);
    // The item lives on the sender's stack. Once done is set and the lock released, the sender may
    // return, so the item must not be touched after this block.
    item->result = result;
    item->done = true;
    queue.wake.notify_all();
  }
}

// Bit 0x80 is "down" and bit 0x01 is the toggle, which flips only when the key goes from up to
// down, so auto-repeat leaves it alone. From 0x00: down gives 0x81, a repeat stays 0x81, up gives
// 0x01, the next down gives 0x80.
void SetSyncKey(WinQueue& queue, int32_t key, bool down) {
  uint8_t& state = queue.syncKeys[key & 0xFF];
  if (down && !(state & 0x80)) state ^= 0x01;
  state = uint8_t(down ? (state | 0x80) : (state & ~0x80));
}

// GetKeyState answers as of the last input message taken.
void TrackSyncKeys(WinQueue& queue, const MSG& message) {
  if (message.message >= WM_KEYDOWN && message.message <= WM_SYSKEYUP && message.message != WM_CHAR &&
      message.message != WM_DEADCHAR) {
    const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    const int32_t key = int32_t(message.wParam);
    SetSyncKey(queue, key, down);
    // The left and right keys also set the plain code, since TranslateMessage asks only for
    // VK_SHIFT and VK_CONTROL.
    if (key == VK_LSHIFT || key == VK_RSHIFT) SetSyncKey(queue, VK_SHIFT, down);
    if (key == VK_LCONTROL || key == VK_RCONTROL) SetSyncKey(queue, VK_CONTROL, down);
    if (key == VK_LMENU || key == VK_RMENU) SetSyncKey(queue, VK_MENU, down);
  } else if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST &&
             message.message != WM_MOUSEWHEEL && message.message != WM_MOUSEHWHEEL) {
    SetSyncKey(queue, VK_LBUTTON, (message.wParam & MK_LBUTTON) != 0);
    SetSyncKey(queue, VK_RBUTTON, (message.wParam & MK_RBUTTON) != 0);
    SetSyncKey(queue, VK_MBUTTON, (message.wParam & MK_MBUTTON) != 0);
  }
}

// Takes the oldest match and leaves skipped messages in their order. The caller must hold the
// queue's mutex. The erase invalidates the iterator, which is why the loop ends there.
bool TakeFrom(std::deque<MSG>& list, HWND window, UINT low, UINT high, bool remove, MSG* out) {
  for (auto at = list.begin(); at != list.end(); ++at) {
    if (!MessageMatches(*at, window, low, high)) continue;
    *out = *at;
    if (remove) list.erase(at);
    return true;
  }
  return false;
}

// WM_TIMER is never stored in a list: it is made here when a timer in the queue is found due. The
// first due timer in the list wins, not the one longest overdue.
bool TakeTimer(WinQueue& queue, HWND window, UINT low, UINT high, bool remove, MSG* out) {
  if (!InRange(WM_TIMER, low, high)) return false;
  const uint64_t now = TimeMicroseconds();
  for (WinTimer& timer : queue.timers) {
    if (timer.dueUs > now || (window != 0 && timer.window != window)) continue;
    *out = MSG{timer.window, WM_TIMER, timer.id, LPARAM(timer.proc), TimeMilliseconds(), {}, 0};
    // The next due time counts from now, not from the old due time, so missed periods are dropped.
    // A 100 ms timer due at 1000 ms but taken at 1350 ms is next due at 1450 ms.
    if (remove) timer.dueUs = now + uint64_t(timer.periodMs) * 1000;
    return true;
  }
  return false;
}

// UINT64_MAX stands for "no timer", which WaitForWork relies on to tell an endless wait from a
// timed one.
uint64_t NextTimerUs(const WinQueue& queue) {
  uint64_t next = UINT64_MAX;
  for (const WinTimer& timer : queue.timers) next = std::min(next, timer.dueUs);
  return next;
}

// The one place where messages are taken; GetMessage, PeekMessage and WaitMessage all go through
// it. Sent calls run even when the caller only looks, and before the mutex is locked, since they
// run window procedures.
bool Peek(MSG* message, HWND window, UINT low, UINT high, UINT remove) {
  WinQueue& queue = *WinCurrentQueue();
  RunSent(queue);
  WinInputPump(false);
  const bool take = (remove & PM_REMOVE) != 0;
  const Kinds kinds = KindsOf(remove);
  MSG found{};
  bool have = false;
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    have = (kinds.posted && TakeFrom(queue.posted, window, low, high, take, &found)) ||
           (kinds.input && TakeFrom(queue.input, window, low, high, take, &found));
    // The quit state is a flag rather than a queue entry, so posted and input messages that match
    // the filter are taken first. Looking without removing leaves the flag set for the next call.
    if (!have && queue.quitPosted) {
      // WM_QUIT passes every filter.
      found = MSG{0, WM_QUIT, WPARAM(queue.quitCode), 0, TimeMilliseconds(), {}, 0};
      if (take) queue.quitPosted = false;
      have = true;
    }
  }
  if (!have && kinds.paint && InRange(WM_PAINT, low, high)) have = WinFindPaint(queue, window, &found);
  if (!have && kinds.timer) have = TakeTimer(queue, window, low, high, take, &found);
  if (!have) return false;
  // A time of 0 counts as "not stamped" and is filled in here, whichever source the message came
  // from.
  if (found.time == 0) found.time = TimeMilliseconds();
  // Key state and the last message change only when a message is really taken; a mere look must
  // not alter what GetKeyState or GetMessageTime answer.
  if (take) {
    TrackSyncKeys(queue, found);
    queue.last = found;
  }
  if (message != nullptr) *message = found;
  return true;
}

// Nothing to take: lets time pass until something may be there.
void WaitForWork(WinQueue& queue) {
  // The earlier of the next timer and the next input event bounds the wait. Returning promises no
  // message: the caller has to look again.
  const uint64_t next = std::min(NextTimerUs(queue), WinInputNextUs());
  const uint64_t now = TimeMicroseconds();
  // With the virtual clock nothing sleeps while an event is known: at 200 us with the next event
  // at 500 us, the clock moves on by 300 us and the caller's next look finds it due.
  if (TimeVirtualClockActive() && next != UINT64_MAX) {
    if (next > now) TimeAdvanceVirtual(next - now);
    return;
  }
  std::unique_lock<std::mutex> lock(queue.mutex);
  // The condition is tested under the lock, so a message posted just before the wait starts is not
  // missed.
  auto ready = [&] { return !queue.posted.empty() || !queue.input.empty() || !queue.sent.empty() || queue.quitPosted; };
  if (next == UINT64_MAX)
    queue.wake.wait(lock, ready);
  else if (next > now)
    queue.wake.wait_for(lock, std::chrono::microseconds(next - now), ready);
}

}  // namespace

uint32_t GetCurrentThreadId() {
  if (tThreadId == 0) tThreadId = gNextThreadId++;
  return tThreadId;
}

// Creates the queue on the thread's first use. The map holds it through a unique_ptr, so the
// cached pointer stays good when other threads add their entries.
WinQueue* WinCurrentQueue() {
  if (tQueue != nullptr) return tQueue;
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  auto& slot = state.queues[GetCurrentThreadId()];
  if (!slot) {
    slot = std::make_unique<WinQueue>();
    slot->threadId = GetCurrentThreadId();
  }
  tQueue = slot.get();
  return tQueue;
}

// Unlike WinCurrentQueue this creates nothing: a thread that has not yet used its queue gives
// null, and PostThreadMessage then fails.
WinQueue* WinQueueOf(uint32_t threadId) {
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  auto found = state.queues.find(threadId);
  return found == state.queues.end() ? nullptr : found->second.get();
}

uint32_t GetWindowThreadProcessId(HWND id, uint32_t* processId) {
  WinWindow* window = WinFind(id);
  // All windows count as one process with id 1, written even when the window is not found; only
  // the returned thread id of 0 tells of that.
  if (processId != nullptr) *processId = 1;
  return window == nullptr ? 0 : window->queue->threadId;
}

bool PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
  return Peek(message, window, filterMin, filterMax, remove);
}

bool GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
  WinQueue& queue = *WinCurrentQueue();
  MSG taken{};
  while (!Peek(&taken, window, filterMin, filterMax, PM_REMOVE)) WaitForWork(queue);
  if (message != nullptr) *message = taken;
  return taken.message != WM_QUIT;
}

bool WaitMessage() {
  WinQueue& queue = *WinCurrentQueue();
  if (!Peek(nullptr, 0, 0, 0, PM_NOREMOVE)) WaitForWork(queue);
  return true;
}

bool PostMessage(HWND id, UINT message, WPARAM wParam, LPARAM lParam) {
  WinQueue* queue = nullptr;
  // Without a window the message goes to the calling thread's own queue, with hwnd 0.
  if (id == 0) {
    queue = WinCurrentQueue();
  } else {
    WinState& state = WinGlobals();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    WinWindow* window = WinFind(id);
    if (window == nullptr) return false;
    queue = window->queue;
  }
  const POINT where = WinCursorNow();
  std::lock_guard<std::mutex> lock(queue->mutex);
  queue->posted.push_back(MSG{id, message, wParam, lParam, TimeMilliseconds(), where, 0});
  queue->wake.notify_all();
  return true;
}

bool PostThreadMessage(uint32_t threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  WinQueue* queue = threadId == GetCurrentThreadId() ? WinCurrentQueue() : WinQueueOf(threadId);
  if (queue == nullptr) return false;
  std::lock_guard<std::mutex> lock(queue->mutex);
  queue->posted.push_back(MSG{0, message, wParam, lParam, TimeMilliseconds(), {}, 0});
  queue->wake.notify_all();
  return true;
}

// Input has its own list, which Peek searches after the posted one. The character travels in the
// message's last field, where TranslateMessage reads it.
void WinPostInput(HWND id, UINT message, WPARAM wParam, LPARAM lParam, uint32_t character, uint32_t timeMs) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return;
  WinQueue* queue = window->queue;
  const POINT where = WinCursorNow();
  std::lock_guard<std::mutex> lock(queue->mutex);
  queue->input.push_back(MSG{id, message, wParam, lParam, timeMs, where, character});
  queue->wake.notify_all();
}

LRESULT SendMessage(HWND id, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  WinQueue* queue = nullptr;
  {
    WinState& state = WinGlobals();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    WinWindow* window = WinFind(id);
    if (window == nullptr) return 0;
    // The procedure and queue are copied out so that the global lock is free during the call;
    // other threads could otherwise not look up a window until it returned.
    proc = window->proc;
    queue = window->queue;
  }
  if (queue == WinCurrentQueue()) return proc(id, message, wParam, lParam);
  WinSentItem item;
  item.message = MSG{id, message, wParam, lParam, TimeMilliseconds(), {}, 0};
  std::unique_lock<std::mutex> lock(queue->mutex);
  queue->sent.push_back(&item);
  queue->wake.notify_all();
  // The sender waits on the receiving queue's condition, which that queue's own thread also uses.
  // Hence notify_all throughout: waking a single waiter could pick the wrong one.
  queue->wake.wait(lock, [&] { return item.done; });
  return item.result;
}

bool TranslateMessage(const MSG* message) {
  if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return false;
  uint32_t character = message->lPrivate;
  const int32_t key = int32_t(message->wParam);
  // No character came with the key, so it is worked out from the key state. Control with a letter
  // gives 1 to 26: for 'C', 67 - 65 + 1 = 3.
  if (character == 0) {
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (control && key >= 'A' && key <= 'Z')
      character = uint32_t(key - 'A' + 1);
    else
      character = WinKeyCharacter(key, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
  }
  if (character == 0) return false;
  WinQueue& queue = *WinCurrentQueue();
  const UINT kind = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  std::lock_guard<std::mutex> lock(queue.mutex);
  // The character comes before anything else that waits.
  queue.posted.push_front(MSG{message->hwnd, kind, character, message->lParam, message->time, message->pt, 0});
  return true;
}

LRESULT DispatchMessage(const MSG* message) {
  if (message == nullptr) return 0;
  // A timer with a procedure carries it in lParam and is called directly, even with hwnd 0. It
  // gets the time of the call, not the message's time.
  if (message->message == WM_TIMER && message->lParam != 0) {
    reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, TimeMilliseconds());
    return 0;
  }
  if (message->hwnd == 0) return 0;
  return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

// A second call before the quit is taken replaces the exit code; it does not give a second
// WM_QUIT.
void PostQuitMessage(int32_t exitCode) {
  WinQueue& queue = *WinCurrentQueue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.quitPosted = true;
  queue.quitCode = exitCode;
  queue.wake.notify_all();
}

void WinRepostQuit(const MSG& quit) { PostQuitMessage(int32_t(quit.wParam)); }

uint32_t GetMessageTime() { return WinCurrentQueue()->last.time; }

uint32_t GetMessagePos() {
  const POINT& where = WinCurrentQueue()->last.pt;
  // The casts to 16 bits keep a negative x from spilling into the high word: x = -5, y = 20 gives
  // 0x0014FFFB.
  return uint32_t(uint16_t(where.x)) | (uint32_t(uint16_t(where.y)) << 16);
}

uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapseMs, TIMERPROC proc) {
  if (window != 0 && !IsWindow(window)) return 0;
  WinQueue& queue = *WinCurrentQueue();
  if (window == 0) {
    // A thread timer gets an id of its own.
    uintptr_t fresh = 1;
    for (const WinTimer& timer : queue.timers)
      if (timer.window == 0) fresh = std::max(fresh, timer.id + 1);
    // The caller's id is ignored: with thread timers 1 and 3 alive the new one is 4. Callers must
    // keep the returned id for KillTimer.
    id = fresh;
  }
  // At least 1 ms, because a period of 0 would leave the timer due again the moment it was taken.
  const uint32_t period = std::max<UINT>(elapseMs, 1);
  WinTimer timer{window, id, period, TimeMicroseconds() + uint64_t(period) * 1000, proc};
  for (WinTimer& existing : queue.timers)
    if (existing.window == window && existing.id == id) {
      // Setting an existing window timer again replaces its period and procedure and restarts its
      // wait.
      existing = timer;
      return id;
    }
  queue.timers.push_back(timer);
  return id;
}

// Looks only in the calling thread's queue, and both window and id must match. No WM_TIMER can be
// left waiting afterwards, since none is stored.
bool KillTimer(HWND window, uintptr_t id) {
  WinQueue& queue = *WinCurrentQueue();
  const size_t before = queue.timers.size();
  queue.timers.erase(std::remove_if(queue.timers.begin(), queue.timers.end(),
                                    [&](const WinTimer& t) { return t.window == window && t.id == id; }),
                     queue.timers.end());
  return queue.timers.size() != before;
}

// Drops the window's posted and input messages as well as its timers. Sent calls stay in the
// queue, because their senders wait for an answer that RunSent has to give.
void WinForgetTimers(HWND window) {
  WinWindow* record = WinFind(window);
  WinQueue& queue = record != nullptr ? *record->queue : *WinCurrentQueue();
  queue.timers.erase(std::remove_if(queue.timers.begin(), queue.timers.end(),
                                    [&](const WinTimer& t) { return t.window == window; }),
                     queue.timers.end());
  std::lock_guard<std::mutex> lock(queue.mutex);
  auto mine = [&](const MSG& m) { return m.hwnd == window; };
  queue.posted.erase(std::remove_if(queue.posted.begin(), queue.posted.end(), mine), queue.posted.end());
  queue.input.erase(std::remove_if(queue.input.begin(), queue.input.end(), mine), queue.input.end());
}
