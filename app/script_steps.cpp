// The steps of the script language: a script's lines taken apart into
// words, and one table of steps {word, kind, words, handler, help} that
// runs them and prints their reference.
#include "app/script_steps.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/file_opening.h"
#include "app/frame_window.h"
#include "app/program_shell.h"
#include "app/script_plugin_steps.h"
#include "app/script_runner.h"
#include "audio/render/render_job.h"
#include "core/alias_records.h"
#include "docs/document_save.h"
#include "docs/document_save_state.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_zoom.h"
#include "editors/event_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/pitch_grid.h"
#include "editors/track_toggles.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/metronome_click.h"
#include "midi/playback/song_position.h"
#include "midi/ports/output_type_labels.h"
#include "model/audio_records.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/locators.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "platform/draw/text.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/midi.h"
#include "platform/status.h"
#include "platform/time.h"
#include "platform/win/backend/backend.h"
#include "platform/win/manager/drag_drop.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/mixer_values.h"
#include "windows/track_output_popup.h"

bool ScriptNumber(const std::string& word, long* out) {
  char* end = nullptr;
  *out = std::strtol(word.c_str(), &end, 0);
  return !word.empty() && *end == '\0';
}

bool ScriptTrackNumber(const std::string& word, int32_t* number, std::string* problem) {
  long n = 0;
  if (!ScriptNumber(word, &n) || n < 1 || n > kMaxTrackNumber + 1) {
    *problem = "\"" + word + "\" is no track number; tracks are numbered 1 to " + std::to_string(kMaxTrackNumber + 1);
    return false;
  }
  const int32_t tracks = gCurrentSection != nullptr ? gCurrentSection->trackCount : 0;
  if (gTrackNumberMap[n - 1] >= tracks) {
    *problem = "the section has no track " + word;
    return false;
  }
  *number = int32_t(n - 1);
  return true;
}

namespace {

// How long a wait for the song may take before the step fails.
constexpr uint32_t kSongWaitLimitMs = 120000;
constexpr uint32_t kDocumentWaitLimitMs = 20000;
constexpr uint32_t kKeyStepMs = 1;
// How long a dialog answered by the script (a render with its progress) may
// stay open, or a menu command take, before `wait rendered` or the menu step
// fails.
constexpr uint32_t kRenderWaitLimitMs = 600000;

// The answers `answer dialog` and `answer chooser` keep for the next
// dialog and chooser; 0 and empty: none.
intptr_t gDialogAnswer = 0;
std::string gChooserAnswer;
// The font `answer font` keeps for the next font chooser; no face: none.
std::string gFontAnswerFace;
int32_t gFontAnswerPoints = 0;
// What the `answer` steps give the items of the next dialog; whether a
// dialog has taken them and is yet to close, and that dialog once it runs
// with them.
std::vector<ScriptItemAnswer> gItemAnswers;
bool gAnswersTaken = false;
HWND gAnsweredDialog = 0;
// The renders started before that dialog took the answers: one more means
// its button started a render.
uint32_t gRendersBeforeAnswers = 0;
// The step that waits: its start and what it has counted.
uint32_t gWaitStartMs = 0;
int32_t gWaitCount = -1;

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A menu item's text as the menu shows it: up to a tab, '&' left out.
std::string ShownName(const std::string& text) {
  std::string name;
  for (size_t k = 0; k < text.size() && text[k] != '\t'; ++k)
    if (text[k] != '&') name += text[k];
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// A menu item's text as the script names it.
std::string ItemName(const std::string& text) { return Lower(ShownName(text)); }

std::string MenuText(HMENU menu, int32_t position) {
  char text[256] = "";
  GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// The menus of that name, menus of the bar and submenus at any depth, in
// the order the bar shows them.
void FindMenus(HMENU menu, const std::string& menuName, std::vector<HMENU>* found) {
  const int32_t count = GetMenuItemCount(menu);
  for (int32_t i = 0; i < count; ++i) {
    const HMENU sub = GetSubMenu(menu, i);
    if (sub == 0) continue;
    if (ItemName(MenuText(menu, i)) == menuName) found->push_back(sub);
    FindMenus(sub, menuName, found);
  }
}

// The command of the item in the menu, or else in its submenus (File's
// "Open..." sits in its "Open" submenu); -1 when there is none.
int32_t FindItemCommand(HMENU menu, const std::string& itemName) {
  const int32_t count = GetMenuItemCount(menu);
  for (int32_t j = 0; j < count; ++j)
    if (GetSubMenu(menu, j) == 0 && ItemName(MenuText(menu, j)) == itemName)
      return int32_t(GetMenuItemID(menu, j));
  for (int32_t j = 0; j < count; ++j)
    if (const HMENU sub = GetSubMenu(menu, j))
      if (const int32_t id = FindItemCommand(sub, itemName); id > 0) return id;
  return -1;
}

// The names of a menu's entries as a script writes them, quoted where they
// hold blanks; a submenu marked as one where items and menus mix.
std::string ListEntries(HMENU menu, bool markMenus) {
  std::string list;
  const int32_t count = GetMenuItemCount(menu);
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = ShownName(MenuText(menu, i));
    if (name.empty()) continue;  // a separator
    if (!list.empty()) list += ", ";
    list += name.find(' ') != std::string::npos ? "\"" + name + "\"" : name;
    if (markMenus && GetSubMenu(menu, i) != 0) list += " (a menu)";
  }
  return list;
}

struct WindowSearch {
  const char* title;
  HWND found;
};

bool MatchTitle(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  char text[256] = "";
  GetWindowText(window, text, sizeof text);
  if (Lower(text) == Lower(search->title)) {
    search->found = window;
    return false;
  }
  return true;
}

HWND FindWindowByTitle(const std::string& title) {
  if (Lower(title) == "frame") return gFrameWindow;
  // The Tracks window is titled by the section it shows.
  if (Lower(title) == "tracks" && gTrackWindow != nullptr && gTrackWindow->window != 0) return gTrackWindow->window;
  WindowSearch search{title.c_str(), 0};
  if (gFrameWindow != 0) EnumChildWindows(gFrameWindow, MatchTitle, reinterpret_cast<LPARAM>(&search));
  if (search.found == 0) EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct KeyName {
  const char* name;
  int32_t key;
};
constexpr KeyName kKeyNames[] = {
    {"space", VK_SPACE}, {"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"tab", VK_TAB},
    {"left", VK_LEFT},   {"right", VK_RIGHT},  {"up", VK_UP},         {"down", VK_DOWN},     {"home", VK_HOME},
    {"end", VK_END},     {"delete", VK_DELETE}, {"backspace", VK_BACK},
};

int32_t KeyCode(const std::string& name) {
  const std::string lower = Lower(name);
  if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
    return std::toupper(static_cast<unsigned char>(lower[0]));
  for (const KeyName& k : kKeyNames)
    if (lower == k.name) return k.key;
  if (lower.size() >= 2 && lower[0] == 'f') {
    const int n = std::atoi(lower.c_str() + 1);
    if (n >= 1 && n <= 12) return VK_F1 + n - 1;
  }
  return 0;
}

bool PressKey(const std::string& spec) {
  std::vector<int32_t> modifiers;
  std::string rest = spec;
  for (;;) {
    const size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    const std::string word = Lower(rest.substr(0, plus));
    if (word == "ctrl") modifiers.push_back(VK_CONTROL);
    else if (word == "shift") modifiers.push_back(VK_SHIFT);
    else if (word == "alt") modifiers.push_back(VK_MENU);
    else return false;
    rest = rest.substr(plus + 1);
  }
  const int32_t key = KeyCode(rest);
  if (key == 0) return false;
  uint32_t at = TimeMilliseconds();
  for (int32_t m : modifiers) WinScriptKey(at, m, true, 0);
  WinScriptKey(at, key, true, 0);
  at += kKeyStepMs;
  WinScriptKey(at, key, false, 0);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) WinScriptKey(at, *m, false, 0);
  return true;
}


int32_t CurrentBar() {
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(gTickCount.load(), &bar, &beat, &clock);
  return bar;
}

std::vector<MidiLoopbackMessage> SentSoFar(int32_t port) {
  // Reading takes the messages: they are put back in a copy kept here, so
  // that several steps can look at the same port.
  static std::vector<MidiLoopbackMessage> kept[kMidiLoopbackCount];
  MidiLoopbackMessage m;
  while (MidiLoopbackNextSent(port, &m)) kept[port].push_back(m);
  return kept[port];
}

bool IsChannelMessage(const MidiLoopbackMessage& m) {
  return !m.bytes.empty() && m.bytes[0] >= 0x80 && m.bytes[0] < 0xF0;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char* folder = getcwd(nullptr, 0);
  if (folder == nullptr) return path;
  std::string absolute = std::string(folder) + "/" + path;
  std::free(folder);
  return absolute;
}


using Words = std::vector<std::string>;

StepResult NotANumber(const std::string& word) { return StepFailed("\"" + word + "\" is not a number"); }

// A waiting step is run again on every pass until it is done; its first run
// starts its clock and its count.
uint32_t WaitStartMs() {
  if (gWaitCount < 0) {
    gWaitStartMs = TimeMilliseconds();
    gWaitCount = 0;
  }
  return gWaitStartMs;
}

uint32_t WaitedMs() {
  const uint32_t start = WaitStartMs();
  return TimeMilliseconds() - start;
}

// A menu or command step's command runs from the message loop, as a posted
// command runs, and the step is over once the command has returned: what
// it opened (a chooser, a dialog the script answers, a render) is over
// before the next step, which would otherwise run first and overwrite the
// answers the command has yet to take. A command that runs a loop of its
// own and waits there for the user (the About window waits for a key) hands
// the script its passes: once the command has taken everything the script
// gave it, the step is over and the next steps run within that loop, but
// no further command starts before it has returned.
enum class CommandRun : uint8_t { kNone, kQueued, kRunning, kReturned };
CommandRun gCommandRun = CommandRun::kNone;
bool gCommandLeftRunning = false;  // its step is over, the command still runs
int32_t gQueuedCommand = 0;

void RunQueuedCommand(HWND, UINT, uintptr_t timer, uint32_t) {
  KillTimer(0, timer);
  gCommandRun = CommandRun::kRunning;
  SendMessage(gFrameWindow, WM_COMMAND, WPARAM(gQueuedCommand), 0);
  gCommandRun = CommandRun::kReturned;
}

// An answer the script gave that no dialog or chooser has taken yet, or
// answers to items that a dialog took and has yet to be given.
bool ScriptAnswersPending() {
  return gDialogAnswer != 0 || !gChooserAnswer.empty() || !gFontAnswerFace.empty() || !gItemAnswers.empty() ||
         (gAnswersTaken && gAnsweredDialog == 0);
}

StepResult CommandNotReturned(const std::string& which) {
  return StepFailed(which + " had not returned after " + std::to_string(kRenderWaitLimitMs / 1000) + " s");
}

StepResult RunFrameCommand(int32_t id) {
  if (gCommandLeftRunning) {
    if (gCommandRun == CommandRun::kRunning)
      return WaitedMs() <= kRenderWaitLimitMs ? StepWaiting() : CommandNotReturned("the command of an earlier step");
    gCommandLeftRunning = false;
    gCommandRun = CommandRun::kNone;
  }
  switch (gCommandRun) {
    case CommandRun::kNone:
      gQueuedCommand = id;
      gCommandRun = CommandRun::kQueued;
      WaitStartMs();
      SetTimer(0, 0, 1, RunQueuedCommand);
      return StepWaiting();
    case CommandRun::kReturned:
      gCommandRun = CommandRun::kNone;
      return StepDone();
    case CommandRun::kRunning:
      // Only a loop the command runs gives the script a pass meanwhile.
      if (!ScriptAnswersPending()) {
        gCommandLeftRunning = true;
        return StepDone();
      }
      break;
    case CommandRun::kQueued: break;
  }
  return WaitedMs() <= kRenderWaitLimitMs ? StepWaiting() : CommandNotReturned("the command");
}

StepResult MenuStep(const Words& a) {
  const std::string& menuName = a[0];
  const std::string& itemName = a[1];
  const HMENU bar = GetMenu(gFrameWindow);
  std::vector<HMENU> menus;
  FindMenus(bar, Lower(menuName), &menus);
  if (menus.empty()) return StepFailed("no menu \"" + menuName + "\"; the menu bar has " + ListEntries(bar, false));
  for (const HMENU menu : menus)
    if (const int32_t id = FindItemCommand(menu, Lower(itemName)); id > 0) return RunFrameCommand(id);
  return StepFailed("menu \"" + menuName + "\" has no command \"" + itemName + "\"; its items are " +
                ListEntries(menus.front(), true));
}

StepResult CommandStep(const Words& a) {
  long id = 0;
  if (!ScriptNumber(a[0], &id)) return NotANumber(a[0]);
  return RunFrameCommand(int32_t(id));
}

StepResult KeyStep(const Words& a) { return PressKey(a[0]) ? StepDone() : StepFailed("unknown key"); }

StepResult TypeStep(const Words& a) {
  uint32_t at = TimeMilliseconds();
  for (unsigned char c : a[0]) WinScriptCharacter(at++, c);
  return StepDone();
}

StepResult ClickStep(const Words& a) {
  long x = 0, y = 0;
  if (!ScriptNumber(a[1], &x)) return NotANumber(a[1]);
  if (!ScriptNumber(a[2], &y)) return NotANumber(a[2]);
  const HWND window = FindWindowByTitle(a[0]);
  if (window == 0) return StepFailed("no such window");
  POINT p{int32_t(x), int32_t(y)};
  ClientToScreen(window, &p);
  WinScriptClick(TimeMilliseconds(), p.x, p.y);
  return StepDone();
}

// The button goes down at one client point of the window and comes up at
// another (which may lie outside it and outside the program), the pointer
// moving there in steps a frame apart; with Alt the key is held throughout.
constexpr int32_t kDragSteps = 8;
constexpr uint32_t kDragStepMs = 20;
StepResult Drag(const Words& a, bool alt) {
  long at[4];
  for (size_t i = 0; i < 4; ++i)
    if (!ScriptNumber(a[i + 1], &at[i])) return NotANumber(a[i + 1]);
  const HWND window = FindWindowByTitle(a[0]);
  if (window == 0) return StepFailed("no such window");
  POINT from{int32_t(at[0]), int32_t(at[1])}, to{int32_t(at[2]), int32_t(at[3])};
  ClientToScreen(window, &from);
  ClientToScreen(window, &to);
  uint32_t when = TimeMilliseconds();
  if (alt) WinScriptKey(when, VK_MENU, true, 0);
  WinScriptMouseMove(when, from.x, from.y);
  WinScriptButton(when, WinButton::kLeft, true);
  for (int32_t i = 1; i <= kDragSteps; ++i)
    WinScriptMouseMove(when += kDragStepMs, from.x + (to.x - from.x) * i / kDragSteps,
                       from.y + (to.y - from.y) * i / kDragSteps);
  WinScriptButton(when += kDragStepMs, WinButton::kLeft, false);
  if (alt) WinScriptKey(when, VK_MENU, false, 0);
  return StepDone();
}
StepResult DragPlainStep(const Words& a) { return Drag(a, false); }
StepResult DragAltStep(const Words& a) { return Drag(a, true); }

StepResult MoveStep(const Words& a) {
  long place[4];
  for (size_t i = 0; i < 4; ++i)
    if (!ScriptNumber(a[i + 1], &place[i])) return StepFailed("move takes four numbers");
  const HWND window = FindWindowByTitle(a[0]);
  if (window == 0) return StepFailed("no such window");
  MoveWindow(window, int32_t(place[0]), int32_t(place[1]), int32_t(place[2]), int32_t(place[3]), true);
  return StepDone();
}

StepResult CloseStep(const Words& a) {
  const HWND window = FindWindowByTitle(a[0]);
  if (window == 0) return StepFailed("no such window");
  PostMessage(window, WM_CLOSE, 0, 0);
  return StepDone();
}

StepResult AnswerDialogStep(const Words& a) {
  long n = 0;
  if (!ScriptNumber(a[0], &n)) return NotANumber(a[0]);
  gDialogAnswer = n;
  return StepDone();
}

// ITEM is a number, or PAGE:NUMBER for an item of a tabbed dialog's page.
StepResult AnswerItem(ItemAnswerKind kind, const std::string& item, const std::string& value) {
  const size_t colon = item.rfind(':');
  const std::string number = colon == std::string::npos ? item : item.substr(colon + 1);
  long n = 0;
  if (!ScriptNumber(number, &n)) return NotANumber(number);
  gItemAnswers.push_back({kind, int32_t(n), value, colon == std::string::npos ? "" : item.substr(0, colon)});
  return StepDone();
}

StepResult AnswerFieldStep(const Words& a) { return AnswerItem(ItemAnswerKind::kText, a[0], a[1]); }

StepResult AnswerCheckStep(const Words& a) {
  const std::string state = Lower(a[1]);
  if (state != "on" && state != "off") return StepFailed("a check box is on or off, not \"" + a[1] + "\"");
  return AnswerItem(ItemAnswerKind::kCheck, a[0], state);
}

StepResult AnswerChoiceStep(const Words& a) { return AnswerItem(ItemAnswerKind::kChoice, a[0], a[1]); }

StepResult AnswerRadioStep(const Words& a) { return AnswerItem(ItemAnswerKind::kRadio, a[0], ""); }

StepResult AnswerPressStep(const Words& a) { return AnswerItem(ItemAnswerKind::kPress, a[0], ""); }

StepResult AnswerSliderStep(const Words& a) {
  long position = 0;
  if (!ScriptNumber(a[1], &position)) return NotANumber(a[1]);
  return AnswerItem(ItemAnswerKind::kSlider, a[0], std::to_string(position));
}

StepResult AnswerChooserStep(const Words& a) {
  // A relative path is the script's, like every other path it names: from
  // the folder the program runs in, not from the folder the chooser shows.
  gChooserAnswer = a[0] == "cancel" ? a[0] : AbsolutePath(a[0]);
  return StepDone();
}

StepResult AnswerFontStep(const Words& a) {
  long points = 0;
  if (!ScriptNumber(a[1], &points)) return NotANumber(a[1]);
  gFontAnswerFace = a[0];
  gFontAnswerPoints = int32_t(points);
  return StepDone();
}

StepResult AnswerPopupStep(const Words& a) {
  long n = 0;
  if (!ScriptNumber(a[0], &n)) return NotANumber(a[0]);
  WinMenuAnswerNextPopup(UINT(n));
  return StepDone();
}

StepResult OpenStep(const Words& a) {
  FileSpec spec{};
  if (OpenCommandLineDocument(a[0].c_str(), &spec, true) == 0) return StepFailed("no file is named");
  return gPendingOpen.status == noErr ? StepDone() : StepFailed("the file did not open");
}

// As a file dragged from the desktop: it lands where the pointer is when
// that is over the frame, else in the middle of the frame.
StepResult DropStep(const Words& a) {
  RECT client{};
  GetClientRect(gFrameWindow, &client);
  POINT at{client.right / 2, client.bottom / 2};
  ClientToScreen(gFrameWindow, &at);
  POINT pointer{};
  RECT frame{};
  GetWindowRect(gFrameWindow, &frame);
  if (GetCursorPos(&pointer) && pointer.x >= frame.left && pointer.x < frame.right && pointer.y >= frame.top &&
      pointer.y < frame.bottom)
    at = pointer;
  return WinBackendDropFiles({AbsolutePath(a[0])}, at) ? StepDone() : StepFailed("nothing there takes files");
}

StepResult DesktopStep(const Words& a) {
  const std::string folder = AbsolutePath(a[0]);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return StepFailed("no such folder");
  WinSetDesktopDropFolder(folder);
  return StepDone();
}

StepResult SaveStep(const Words& a) {
  gChooserAnswer = AbsolutePath(a[0]);
  return SaveAsDialog() == noErr ? StepDone() : StepFailed("the document was not saved");
}

// A transport request that starts the song, over once it plays or the
// request went (refused or played out).
StepResult StartSong(uint32_t request, const char* failure) {
  if (gWaitCount < 0) {
    WaitStartMs();
    gTransportRequest.fetch_or(request);
  }
  if (IsMidiClockPlaying() || (gTransportRequest.load() & request) == 0) return StepDone();
  return WaitedMs() > kSongWaitLimitMs ? StepFailed(failure) : StepWaiting();
}

StepResult PlayStep(const Words&) { return StartSong(kTransportPlay, "the song did not start playing"); }

StepResult RecordStep(const Words&) { return StartSong(kTransportRecordStart, "the song did not start recording"); }

StepResult StopStep(const Words&) {
  if (gWaitCount < 0) {
    WaitStartMs();
    SetTransportRequestBits(kTransportStop);
  }
  if ((gTransportRequest.load() & kTransportStop) == 0) return StepDone();
  return WaitedMs() > kSongWaitLimitMs ? StepFailed("the transport did not take the stop") : StepWaiting();
}

StepResult WaitPassesStep(const Words& a) {
  long n = 0;
  if (!ScriptNumber(a[0], &n)) return NotANumber(a[0]);
  WaitStartMs();
  return ++gWaitCount > n ? StepDone() : StepWaiting();
}

StepResult WaitMsStep(const Words& a) {
  long n = 0;
  if (!ScriptNumber(a[0], &n)) return NotANumber(a[0]);
  return WaitedMs() >= uint32_t(n) ? StepDone() : StepWaiting();
}

StepResult WaitBarStep(const Words& a) {
  long n = 0;
  if (!ScriptNumber(a[0], &n)) return NotANumber(a[0]);
  const uint32_t waited = WaitedMs();
  if (IsMidiClockPlaying() && CurrentBar() >= n) return StepDone();
  if (waited > kSongWaitLimitMs) return StepFailed("the song did not reach the bar");
  if (!IsMidiClockPlaying() && ++gWaitCount > kDefaultRefreshRate * 5)
    return StepFailed("the song is not playing: tick " + std::to_string(gTickCount.load()) + ", bar " +
                  std::to_string(CurrentBar()));
  return StepWaiting();
}

StepResult WaitStoppedStep(const Words&) {
  const uint32_t waited = WaitedMs();
  if (!IsMidiClockPlaying()) return StepDone();
  return waited > kSongWaitLimitMs ? StepFailed("the song did not stop") : StepWaiting();
}

StepResult WaitDocumentStep(const Words& a) {
  const uint32_t waited = WaitedMs();
  const std::string name = SpecFileName(&gDocumentSpec);
  if (name == a[0]) return StepDone();
  return waited > kDocumentWaitLimitMs ? StepFailed("the document is " + name) : StepWaiting();
}

// The dialog the script's answers went to runs what its button starts (a
// render runs inside the dialog, its progress keeping the program alive)
// and closes, and no render job is left; until it has taken the answers it
// has not opened yet. A render that wrote no file fails the step.
StepResult WaitRenderedStep(const Words&) {
  const uint32_t waited = WaitedMs();
  if (!gItemAnswers.empty()) {
    return waited > kDocumentWaitLimitMs ? StepFailed("no dialog opened to take the answers to its items") : StepWaiting();
  }
  if (!gAnswersTaken) return StepFailed("no dialog was given answers to its items");
  if (gAnsweredDialog == 0 || IsWindow(gAnsweredDialog) || gRenderJob != nullptr) {
    return waited > kRenderWaitLimitMs ? StepFailed("the dialog was still open after " +
                                                std::to_string(kRenderWaitLimitMs / 1000) + " s")
                                       : StepWaiting();
  }
  gAnswersTaken = false;
  gAnsweredDialog = 0;
  if (gLastRender.serial == gRendersBeforeAnswers) return StepFailed("the dialog closed without rendering");
  // Silence in place of a missing file is no render of the song.
  if (gLastRender.missingFiles > 0)
    return StepFailed("the tracks play " + std::to_string(gLastRender.missingFiles) +
                      (gLastRender.missingFiles == 1 ? " file that is missing" : " files that are missing"));
  if (gLastRender.filesWritten > 0) return StepDone();
  if (!gLastRender.message.empty()) return StepFailed("no file was written: " + gLastRender.message);
  if (gLastRender.status == kRenderNothingRendered) return StepFailed("no file was written: nothing was rendered");
  return StepFailed(gLastRender.unwritten.empty() ? "no file was written"
                                                  : "\"" + gLastRender.unwritten + "\" was not written");
}


// The tracks window's selection of time: the edit range, the transport's
// range and the song position at its start.
void SelectTime(int32_t start, int32_t end) {
  SetRangeTicks(start, end);
  PositionRecord from{}, to{};
  GetSelectionLocators(&from, &to);
  SetCurrentRange(&from, &to);
  LocateSongPosition(start);
}

// As a click on the track's name: the track alone is selected and current,
// and the range is the whole section.
StepResult SelectTrackStep(const Words& a) {
  int32_t number = 0;
  std::string problem;
  if (!ScriptTrackNumber(a[0], &number, &problem)) return StepFailed(problem);
  SelectTrackNumber(number);
  SelectTrackRange(number, number);
  SelectTime(1, gCurrentSection->sectionLength);
  return StepDone();
}

// As a drag over the rows of the tracks: they are the selection, the first
// of them current, and the range stays.
StepResult SelectTracksStep(const Words& a) {
  int32_t first = 0, last = 0;
  std::string problem;
  if (!ScriptTrackNumber(a[0], &first, &problem) || !ScriptTrackNumber(a[1], &last, &problem)) return StepFailed(problem);
  if (last < first) return StepFailed("the last track " + a[1] + " comes before the first " + a[0]);
  SelectTrackRange(first, last);
  SelectTrackNumber(first);
  return StepDone();
}

// The two numbers of a step on the open song; false with the step's failure
// when a word is no number or no song is open.
bool SongNumbers(const Words& a, long* first, long* second, StepResult* failure) {
  for (size_t i = 0; i < 2; ++i) {
    if (!ScriptNumber(a[i], i == 0 ? first : second)) {
      *failure = NotANumber(a[i]);
      return false;
    }
  }
  if (gCurrentSection == nullptr) *failure = StepFailed("no song is open");
  return gCurrentSection != nullptr;
}

StepResult SelectBarsStep(const Words& a) {
  long first = 0, last = 0;
  StepResult failure;
  if (!SongNumbers(a, &first, &last, &failure)) return failure;
  if (first < 1 || last < first) return StepFailed("bars run from 1 on, the first no later than the last");
  const int32_t start = BarToTicks(int32_t(first - 1));
  const int32_t end = BarToTicks(int32_t(last));
  if (start < 1 || end <= start) return StepFailed("bar " + a[1] + " lies beyond the ticks a song holds");
  SelectTime(start, end);
  return StepDone();
}

StepResult SelectTicksStep(const Words& a) {
  long start = 0, end = 0;
  StepResult failure;
  if (!SongNumbers(a, &start, &end, &failure)) return failure;
  if (start < 1 || end <= start || end > INT32_MAX) return StepFailed("a range runs from tick 1 on, its end after its start");
  SelectTime(int32_t(start), int32_t(end));
  return StepDone();
}

// A value of a fader, knob or send (0 to 127); false with the failure.
bool MixerValue(const std::string& word, int32_t* value, StepResult* failure) {
  long n = 0;
  if (!ScriptNumber(word, &n) || n < 0 || n > 127) {
    *failure = StepFailed("\"" + word + "\" is no mixer value; values run from 0 to 127");
    return false;
  }
  *value = int32_t(n);
  return true;
}

// The track made current, as a click on its row makes it, and the strip of
// the output it plays through made the mixer's current strip; false with
// the failure when the track has no strip.
bool TrackStrip(const std::string& word, StepResult* failure) {
  int32_t number = 0;
  std::string problem;
  if (!ScriptTrackNumber(word, &number, &problem)) {
    *failure = StepFailed(problem);
    return false;
  }
  SelectTrackNumber(number);
  const int32_t strip = GetTrackOutputIndex();
  if (strip < 0) {
    *failure = StepFailed("track " + word + " plays through no output of the mixer");
    return false;
  }
  gCurrentOutputIndex = strip;
  return true;
}

// A fader or knob of the track's strip moved on a page of the mixer, which
// is shown again afterwards.
StepResult ChangeTrackStrip(const std::string& track, const std::string& word, int32_t page, bool pan) {
  int32_t value = 0;
  StepResult failure;
  if (!MixerValue(word, &value, &failure) || !TrackStrip(track, &failure)) return failure;
  const int32_t shownPage = gMixerPage;
  const int32_t shownStrip = gCurrentOutputIndex;
  SetMixerPage(page);
  if (pan) ChangeStripPan(value, 0, true, true, page != 0);
  else ChangeStripLevel(value, page != 0);
  SetMixerPage(shownPage);
  gCurrentOutputIndex = shownStrip;
  return StepDone();
}

StepResult TrackLevelStep(const Words& a) { return ChangeTrackStrip(a[0], a[1], 0, false); }

StepResult TrackPanStep(const Words& a) { return ChangeTrackStrip(a[0], a[1], 0, true); }

StepResult TrackSendStep(const Words& a) {
  long aux = 0;
  if (!ScriptNumber(a[1], &aux) || aux < 1 || aux > gAuxChannelCount)
    return StepFailed("\"" + a[1] + "\" is no aux buss; the song has " + std::to_string(gAuxChannelCount));
  return ChangeTrackStrip(a[0], a[2], int32_t(aux), false);
}

// A button of the track's row pressed when what it switches is not
// already as asked.
StepResult TrackButton(const Words& a, bool (*isOn)(), void (*press)()) {
  int32_t number = 0;
  std::string problem;
  if (!ScriptTrackNumber(a[0], &number, &problem)) return StepFailed(problem);
  const std::string state = Lower(a[1]);
  if (state != "on" && state != "off") return StepFailed("a track's button is on or off, not \"" + a[1] + "\"");
  SelectTrackNumber(number);
  if (isOn() != (state == "on")) press();
  return StepDone();
}

bool CurrentTrackPlayFlag(uint8_t flag) { return (gCurrentTrack->playFlags & flag) != 0; }

StepResult TrackArmStep(const Words& a) {
  return TrackButton(
      a, [] { return (gCurrentTrack->stateFlags & kTrackStateArmed) != 0; }, [] { ToggleTrackRecordArm(false, true); });
}

StepResult TrackMuteStep(const Words& a) {
  return TrackButton(a, [] { return CurrentTrackPlayFlag(kTrackMute); }, ToggleTrackMute);
}

StepResult TrackSoloStep(const Words& a) {
  return TrackButton(a, [] { return CurrentTrackPlayFlag(kTrackSolo); }, [] { ToggleTrackSolo(false); });
}

StepResult TrackLoopStep(const Words& a) {
  return TrackButton(a, [] { return CurrentTrackPlayFlag(kTrackLoops); }, ToggleTrackLoop);
}

// A main output by its number (from 1, as the mixer numbers its strips) or
// its name; -1 when none is named so.
int32_t MainOutputNamed(const std::string& word) {
  long n = 0;
  if (ScriptNumber(word, &n)) return n >= 1 && n <= gMainOutputCount ? int32_t(n - 1) : -1;
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    const OutputChannel* output = GetOutputRecord(i);
    const std::string name(reinterpret_cast<const char*>(output->name + 1), std::min<size_t>(output->name[0], 15));
    if (Lower(name) == Lower(word)) return i;
  }
  return -1;
}

// As the choice of the output in the track's output popup: the track plays
// through that output alone.
StepResult TrackOutputStep(const Words& a) {
  int32_t number = 0;
  std::string problem;
  if (!ScriptTrackNumber(a[0], &number, &problem)) return StepFailed(problem);
  const int32_t output = MainOutputNamed(a[1]);
  if (output < 0)
    return StepFailed("no main output \"" + a[1] + "\"; the song has " + std::to_string(gMainOutputCount) +
                  ", numbered from 1");
  SelectTrackNumber(number);
  ApplyTrackOutputChoice(output, false);
  return StepDone();
}

// The Tracks window's rows at that height, as its row zoom buttons set them:
// summaries below 15 pixels, miniature notes from 15 on.
StepResult RowsHeightStep(const Words& a) {
  long n = 0;
  if (!ScriptNumber(a[0], &n) || n < kSmallestTrackRowHeight || n > kLargestTrackRowHeight)
    return StepFailed("\"" + a[0] + "\" is no row height; rows are " + std::to_string(kSmallestTrackRowHeight) +
                      " to " + std::to_string(kLargestTrackRowHeight) + " pixels high");
  SetTrackRowHeight(int16_t(n));
  return StepDone();
}

StepResult EditorOpenStep(const Words& a) {
  int32_t number = 0;
  std::string problem;
  if (!ScriptTrackNumber(a[0], &number, &problem)) return StepFailed(problem);
  WindowRecord* editor = GetWindowByKind(kKindGraphicEditor);
  if (editor == nullptr) return StepFailed("the program has no Graphic Editor");
  ShowAndActivateWindow(editor);
  OpenEditorOnTrack(int16_t(number));
  return StepDone();
}

StepResult EventEditorOpenStep(const Words& a) {
  int32_t number = 0;
  std::string problem;
  if (!ScriptTrackNumber(a[0], &number, &problem)) return StepFailed(problem);
  WindowRecord* list = GetWindowByKind(kKindEventEditor);
  if (list == nullptr) return StepFailed("the program has no Event Editor");
  ShowAndActivateWindow(list);
  ShowTrackInEventEditor(number);
  return StepDone();
}

StepResult SectionEventsOpenStep(const Words&) {
  WindowRecord* list = GetWindowByKind(kKindSectionEventEditor);
  if (list == nullptr) return StepFailed("the program has no Section Event Editor");
  ShowAndActivateWindow(list);
  InvalidateWindowContent(list);
  return StepDone();
}

StepResult EditorZoomStep(const Words& a) {
  const std::string word = Lower(a[0]);
  if (word == "in" || word == "out") {
    ZoomEditor(false, word == "out", false);
    return StepDone();
  }
  long level = 0;
  if (!ScriptNumber(a[0], &level) || level < kEditorLowestZoomLevel || level > LargestEditorZoomLevel()) {
    return StepFailed("\"" + a[0] + "\" is no zoom level; the levels are " + std::to_string(kEditorLowestZoomLevel) +
                      " to " + std::to_string(LargestEditorZoomLevel()) + ", or in or out");
  }
  ZoomEditorToLevel(int16_t(level));
  return StepDone();
}

// The Graphic Editor's axes, so that a test can work out from them where
// each note and bar line lies: the window's time axis and note rows, then
// each pane's lane rectangle (client pixels) and its first pitch row.
StepResult DumpEditorStep(const Words& a) {
  if (!GraphicEditorShown()) return StepFailed("the Graphic Editor is not shown");
  std::ofstream out(a[0]);
  out << "editor origin " << gEditorTimeOrigin << " zoom " << gEditorZoomLevel << " start " << gViewStartTick
      << " octave " << gOctaveHeight << " note " << NoteRowHeight() << '\n';
  for (int16_t i = 0; i < EditorPaneCount(); ++i) {
    const EditorTrackSlot* slot = EditorSlotAt(i);
    const Rect lane = EditorLaneRect(i);
    out << "pane " << i << " track " << (slot->slotKind == kSlotTrack ? slot->trackNumber + 1 : 0) << " kind "
        << int(slot->laneKind) << " lane " << lane.left << ' ' << lane.top << ' ' << lane.right << ' '
        << lane.bottom << " row " << NotePaneFirstRow(i) << '\n';
  }
  return out.good() ? StepDone() : StepFailed("the file " + a[0] + " was not written");
}

StepResult PictureStep(const Words& a) {
  const bool desktop = Lower(a[0]) == "desktop";
  const HWND window = desktop ? 0 : FindWindowByTitle(a[0]);
  if (window == 0 && !desktop) return StepFailed("no such window");
  return WinWritePng(window, a[1].c_str()) ? StepDone() : StepFailed("the picture was not written");
}

StepResult DumpWindowsStep(const Words& a) {
  std::ofstream out(a[0]);
  for (HWND child = GetTopWindow(gFrameWindow); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
    char title[256] = "";
    if (GetWindowText(child, title, sizeof title) <= 0) continue;
    RECT rect;
    GetWindowRect(child, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    MapWindowPoints(0, gFrameWindow, corners, 2);
    out << '"' << title << "\" " << (IsWindowVisible(child) ? "shown " : "hidden ") << corners[0].x << ' '
        << corners[0].y << ' ' << corners[1].x << ' ' << corners[1].y << '\n';
  }
  return out.good() ? StepDone() : StepFailed("the file was not written");
}

StepResult DumpPlaceStep(const Words& a) {
  const HWND window = FindWindowByTitle(a[0]);
  if (window == 0) return StepFailed("no such window");
  char title[256] = "";
  GetWindowText(window, title, sizeof title);
  const bool floating = (uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & WS_POPUP) != 0;
  RECT rect;
  GetWindowRect(window, &rect);
  std::ofstream out(a[1], std::ios::app);
  out << '"' << title << "\" " << (floating ? "floating " : "docked ")
      << (IsWindowVisible(window) ? "shown " : "hidden ") << rect.left << ' ' << rect.top << ' ' << rect.right << ' '
      << rect.bottom << '\n';
  return out.good() ? StepDone() : StepFailed("the file was not written");
}

StepResult ExpectTextStep(const Words& a) {
  const HWND window = a[0] == "*" ? 0 : FindWindowByTitle(a[0]);
  if (window == 0 && a[0] != "*") return StepFailed("no such window");
  for (const DrawTextRecord& record : DrawTextJournalRead()) {
    const HWND owner = HWND(record.owner);
    const bool inWindow = window == 0 || owner == window || IsChild(window, owner);
    if (inWindow && record.text.find(a[1]) != std::string::npos) return StepDone();
  }
  return StepFailed("the text was not drawn");
}

// Each text the window has drawn, oldest first, on a line: the rectangle it
// covers in the window's pixels (left top right bottom), then the text.
StepResult DumpTextStep(const Words& a) {
  const HWND window = FindWindowByTitle(a[0]);
  if (window == 0) return StepFailed("no such window");
  std::ofstream out(a[1]);
  for (const DrawTextRecord& record : DrawTextJournalRead()) {
    const HWND owner = HWND(record.owner);
    if (owner != window && !IsChild(window, owner)) continue;
    out << record.rect.left << ' ' << record.rect.top << ' ' << record.rect.right << ' ' << record.rect.bottom << ' '
        << record.text << '\n';
  }
  return out.good() ? StepDone() : StepFailed("the file was not written");
}

// The loopback port a script names (1 or 2) as the port's index; false when
// the word names none.
bool LoopbackPort(const std::string& word, int32_t* port) {
  long n = 0;
  if (!ScriptNumber(word, &n) || n < 1 || n > kMidiLoopbackCount) return false;
  *port = int32_t(n - 1);
  return true;
}

StepResult NotAPort(const std::string& word) {
  return StepFailed("no loopback port \"" + word + "\"; the ports are 1 to " + std::to_string(kMidiLoopbackCount));
}

StepResult ExpectSentStep(const Words& a) {
  int32_t port = 0;
  long least = 0;
  if (!LoopbackPort(a[0], &port)) return NotAPort(a[0]);
  if (!ScriptNumber(a[1], &least)) return StepFailed("expect-sent takes a count");
  long count = 0;
  for (const MidiLoopbackMessage& m : SentSoFar(port)) count += IsChannelMessage(m) ? 1 : 0;
  return count >= least ? StepDone() : StepFailed("only " + std::to_string(count) + " channel messages were sent");
}

StepResult DumpSentStep(const Words& a) {
  int32_t port = 0;
  if (!LoopbackPort(a[0], &port)) return NotAPort(a[0]);
  std::ofstream out(a[1]);
  for (const MidiLoopbackMessage& m : SentSoFar(port)) {
    out << m.tick;
    char hex[4];
    for (uint8_t b : m.bytes) {
      std::snprintf(hex, sizeof hex, " %02X", b);
      out << hex;
    }
    out << '\n';
  }
  return out.good() ? StepDone() : StepFailed("the file was not written");
}

std::string LabelOf(int32_t type, int32_t port) {
  ConstStringPtr label = GetOutputTypeLabel(type, port, false, 0);
  return std::string(reinterpret_cast<const char*>(label + 1), label[0]);
}

StepResult DumpPortsStep(const Words& a) {
  std::ofstream out(a[0]);
  for (int32_t n = 0; n < gMainOutputCount; ++n) {
    const OutputChannel* output = GetOutputRecord(n);
    out << "output " << n + 1 << ": " << LabelOf(output->slotType[0], output->slotPort[0]) << '\n';
  }
  const int32_t tracks = gCurrentSection != nullptr ? gCurrentSection->trackCount : 0;
  for (int32_t n = 0; n < tracks; ++n)
    if (const Track* track = GetTrackByIndex(n))
      out << "track " << n + 1 << ": " << LabelOf(track->deviceType, track->outputPort) << '\n';
  out << "metronome: " << LabelOf(gClickSettings.deviceType, gClickSettings.port) << '\n';
  return out.good() ? StepDone() : StepFailed("the file was not written");
}

// What a song keeps of its audio, one line per audio file table entry and
// per region of each track of the current section, so that two runs compare
// as text.
StepResult DumpAudioStep(const Words& a) {
  std::ofstream out(a[0]);
  for (int32_t n = 0; n < gAudioFileCount; ++n) {
    const AudioFileEntry* e = AudioFileEntryAt(n);
    if (e == nullptr) break;
    Str255 path;
    path[0] = 0;
    if (e->alias != 0) GetAliasPathPString(e->alias, path, 256, 1);
    out << "entry " << n << ": flags " << e->flags << " uses " << e->useCount << " offset " << e->dataOffset
        << " bits " << int(e->bits) << " channels " << int(e->channels) << " kind " << int(e->kind) << " frames "
        << e->frames << " rate " << e->rate << " file " << std::string(reinterpret_cast<char*>(path + 1), path[0])
        << '\n';
  }
  const int32_t tracks = gCurrentSection != nullptr ? gCurrentSection->trackCount : 0;
  for (int32_t n = 0; n < tracks; ++n) {
    const Track* track = GetTrackByIndex(n);
    const AudioChannelData* data = track != nullptr ? AudioChannelDataOf(track->audioData) : nullptr;
    if (data == nullptr || data->regions == 0) continue;
    const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(data->regions));
    const int32_t count = TbHandleSize(data->regions) / kRegionSize;
    out << "track " << n + 1 << " \"" << std::string(reinterpret_cast<const char*>(track->name), kTrackNameLength)
        << "\": " << count << " regions\n";
    for (int32_t r = 0; r < count; ++r) {
      const AudioRegion& g = regions[r];
      out << "  region " << r << ": file " << g.fileIndex << " flags " << g.flags << " offset " << g.byteOffset
          << " bytes " << g.byteLength << " frames " << g.length << " channels " << g.channels << " bits "
          << int(g.bits) << " rate " << g.sampleRate << " tempo " << g.tempo << " name "
          << std::string(reinterpret_cast<const char*>(g.name + 1), g.name[0]) << '\n';
    }
  }
  return out.good() ? StepDone() : StepFailed("the file was not written");
}

StepResult FailStep(const Words& a) { return StepFailed(a[0]); }

StepResult QuitStep(const Words&) {
  PostMessage(gFrameWindow, WM_COMMAND, kCommandQuit, 0);
  ScriptQuitPosted();
  return StepDone();
}

// One step of the language. Steps that come in kinds (wait, answer) have
// one entry per kind: the kind is the step's first word, and the arity
// counts the words after it. `arguments` names those words as the
// reference shows them; `help` is the reference's text, in Markdown.
struct ScriptStep {
  const char* word;
  const char* kind;
  const char* arguments;
  size_t arity;
  StepResult (*run)(const Words& arguments);
  const char* help;
};

// The language, in the order its reference lists it: `kestel --script-help`
// prints this table, and the README's table of steps is this one.
constexpr ScriptStep kScriptSteps[] = {
    {"menu", "", "MENU ITEM", 2, MenuStep,
     "the menu command of that menu and item text (text up to a tab, `&` left out, case ignored), found in the menu "
     "or else in its submenus: `menu File \"Save As...\"`, `menu File \"Open...\"`; a step that finds none names the "
     "menu and item and lists the menu's items. The step is over once the command has returned: a chooser or "
     "dialog it opened has taken its answers and closed (a window that waits for the user, as About does, lets the "
     "next steps run once it has taken the script's answers; no other command starts before it has closed)"},
    {"command", "", "ID", 1, CommandStep, "`WM_COMMAND` ID to the frame (104 About, 105 Quit), over once the command has returned"},
    {"key", "", "[ctrl+][shift+][alt+]NAME", 1, KeyStep,
     "a key pressed and released: a letter or digit, `space`, `enter`, `escape`, `tab`, `left`, `right`, `up`, "
     "`down`, `home`, `end`, `delete`, `backspace`, `f1` to `f12`"},
    {"type", "", "TEXT", 1, TypeStep, "the characters of TEXT"},
    {"click", "", "WINDOW X Y", 3, ClickStep,
     "a click at a client point of the window with that title (`frame`: the frame; `tracks`: the Tracks window, titled by its section)"},
    {"drag", "plain", "WINDOW X1 Y1 X2 Y2", 5, DragPlainStep,
     "the button pressed at a client point of the window and let go at another (which may lie outside the program)"},
    {"drag", "alt", "WINDOW X1 Y1 X2 Y2", 5, DragAltStep, "the same drag with Alt held throughout"},
    {"move", "", "WINDOW X Y W H", 5, MoveStep, "the window placed in the frame"},
    {"close", "", "WINDOW", 1, CloseStep, "the window's close box"},
    {"answer", "dialog", "N", 1, AnswerDialogStep,
     "the next dialog or message box ends with item N (6 Yes, 7 No, 3 Don't Save); answers at the top of a script "
     "are given before the program starts, for the questions of its start"},
    {"answer", "chooser", "PATH", 1, AnswerChooserStep,
     "the next file or folder chooser chooses PATH (`cancel`: cancels); a relative PATH, here as in every step, "
     "starts from the folder the program runs in"},
    {"answer", "font", "FACE POINTS", 2, AnswerFontStep, "the next font chooser chooses the plain font FACE at POINTS points"},
    {"answer", "popup", "ID", 1, AnswerPopupStep, "the next popup menu chooses command ID"},
    {"answer", "field", "ITEM TEXT", 2, AnswerFieldStep,
     "the next dialog runs as for a user: item ITEM gets TEXT (one step per item; the other `answer` steps of "
     "items add theirs, given in the script's order), then the button of `answer dialog` (OK when none) is "
     "pressed; an item that cannot take its answer cancels the dialog and fails the script, naming the item. In "
     "a dialog with tabs (Preferences) ITEM reaches a page's item as a click on the page's tab does: `PAGE:N` "
     "names the page by its tab (`answer check General:22 on`), a bare N goes to the first page that has it"},
    {"answer", "check", "ITEM on|off", 2, AnswerCheckStep,
     "the next dialog's check box ITEM is clicked when it is not already on (or off)"},
    {"answer", "choice", "ITEM TEXT", 2, AnswerChoiceStep,
     "the next dialog's combo box ITEM chooses its entry TEXT (case ignored), as a user's choice tells the dialog"},
    {"answer", "radio", "ITEM", 1, AnswerRadioStep, "the next dialog's radio button ITEM is clicked"},
    {"answer", "slider", "ITEM N", 2, AnswerSliderStep,
     "the next dialog's slider ITEM is moved to position N, as a drag of its thumb ends there"},
    {"answer", "press", "ITEM", 1, AnswerPressStep,
     "the next dialog's push button ITEM is clicked and the dialog goes on (a button that opens a chooser)"},
    {"open", "", "PATH", 1, OpenStep, "opens a file as the command line does"},
    {"save", "", "PATH", 1, SaveStep, "Save As, choosing PATH"},
    {"drop", "", "PATH", 1, DropStep,
     "PATH dropped from the desktop on the frame (where the pointer is, or the middle of the frame), as the desktop "
     "drops files"},
    {"desktop", "", "FOLDER", 1, DesktopStep,
     "what is dragged out of the program and let go outside its windows lands in FOLDER, as on a desktop"},
    {"play", "", "", 0, PlayStep, "the transport's play request, over once the song plays (or the request went: refused, or played out)"},
    {"record", "", "", 0, RecordStep,
     "the transport's record request, over once the song plays and records into the armed tracks (or the request "
     "went: refused)"},
    {"stop", "", "", 0, StopStep, "the transport's stop request, over once the transport has taken it"},
    {"wait", "passes", "N", 1, WaitPassesStep, "N service passes (30 a second)"},
    {"wait", "ms", "N", 1, WaitMsStep, "N milliseconds of the program's clock"},
    {"wait", "bar", "N", 1, WaitBarStep, "until the song position reaches bar N (fails when nothing plays)"},
    {"wait", "stopped", "", 0, WaitStoppedStep, "until playback has stopped"},
    {"wait", "document", "NAME", 1, WaitDocumentStep, "until the open document is the file NAME"},
    {"wait", "rendered", "", 0, WaitRenderedStep,
     "until the dialog the `answer` steps of items went to has opened, run what its button started (a mix or "
     "render, with its progress) and closed; fails, naming the file and why, when the render wrote no file, and "
     "when the tracks it rendered play an audio file that is missing (each named as the render starts)"},
    {"select", "track", "N", 1, SelectTrackStep,
     "as a click on the name of track N (numbered from 1, as the tracks window shows them): that track alone is "
     "selected and current, and the range is the whole section"},
    {"select", "tracks", "FIRST LAST", 2, SelectTracksStep,
     "as a drag over the rows of tracks FIRST to LAST: they are selected, FIRST current, the range unchanged"},
    {"select", "bars", "FIRST LAST", 2, SelectBarsStep,
     "the range from the start of bar FIRST (bars from 1) to the end of bar LAST, as a drag in the tracks window "
     "selects it: the transport's range and the song position follow"},
    {"select", "ticks", "START END", 2, SelectTicksStep, "the range from tick START (ticks from 1) to tick END"},
    {"track", "level", "N VALUE", 2, TrackLevelStep,
     "the fader of the mixer strip track N plays through moves to VALUE (0 to 127, 127 unity), as a drag of it "
     "does: the strip's group moves with it"},
    {"track", "pan", "N VALUE", 2, TrackPanStep,
     "the pan knob of the strip track N plays through turns to VALUE (0 left, 64 centre, 127 right)"},
    {"track", "send", "N AUX VALUE", 3, TrackSendStep,
     "the send of the strip track N plays through to aux buss AUX (from 1) moves to VALUE, as its fader on that "
     "buss's page of the mixer does"},
    {"track", "mute", "N on|off", 2, TrackMuteStep,
     "track N is muted (or not) as its row's mute button mutes it with no track soloed, the track's group with it; "
     "nothing when it already is"},
    {"track", "arm", "N on|off", 2, TrackArmStep,
     "track N is armed for recording (or not) as its row's record button arms it; nothing when it already is"},
    {"track", "solo", "N on|off", 2, TrackSoloStep,
     "the solo button of track N's row is pressed, soloing (or not) the track and its group; nothing when it "
     "already is"},
    {"track", "loop", "N on|off", 2, TrackLoopStep,
     "the loop button of track N's row is pressed, looping (or not) the track and its group, also while the song "
     "plays; nothing when it already is"},
    {"track", "output", "N OUTPUT", 2, TrackOutputStep,
     "track N plays through main output OUTPUT (its number from 1, or its name) alone, as chosen in the outputs "
     "column of the tracks window"},
    {"rows", "height", "N", 1, RowsHeightStep,
     "the Tracks window's rows become N pixels high (11 to 150), as its row zoom buttons set them: below 15 a row "
     "shows a span per event, from 15 on the notes in miniature"},
    {"editor", "open", "TRACK", 1, EditorOpenStep,
     "the Graphic Editor shown in front on track TRACK (numbered from 1): the pane that shows the track becomes "
     "current, else the current pane shows it (the first pane is made when there is none)"},
    {"editor", "zoom", "LEVEL", 1, EditorZoomStep,
     "the Graphic Editor's time zoom: LEVEL 0 is a pixel a clock, each level up halves it (up to 12, 9 at 96 "
     "clocks a quarter, 8 at 48, 7 at 24), levels -5 to -1 count audio frames (1 to 1/16 pixel a frame) and -6 is "
     "four pixels a frame; `in` and `out` step one level as the Zoom menu commands do"},
    {"event-editor", "open", "TRACK", 1, EventEditorOpenStep,
     "the Event Editor shown in front on track TRACK (numbered from 1), from its first event"},
    {"section-events", "open", "", 0, SectionEventsOpenStep,
     "the Section Event Editor shown in front on the current section's conductor events"},
    {"plugin", "insert", "RACK FILE POSITION", 3, PluginInsertStep,
     "the VST 2 plug-in FILE (`FILE#ID`: the member of a shell with that unique id, a number or four "
     "characters) goes into RACK as the Plug-ins window's insert commands put it, one undoable step: RACK is "
     "`track:N`, `aux:N`, `aux:free` (the first aux buss without plug-ins, a new one when every buss has some) "
     "or `output:N`; it lands at POSITION (from 1, or `end`). An instrument also gets a soft-synth port, and the "
     "track (for `aux:` and `output:`, the current track) plays through it"},
    {"plugin", "param", "RACK POSITION INDEX VALUE", 4, PluginParamStep,
     "parameter INDEX (from 0) of the plug-in at POSITION of RACK takes the normalised VALUE (0 to 1)"},
    {"plugin", "bypass", "RACK POSITION on|off", 3, PluginBypassStep,
     "the plug-in at POSITION of RACK is bypassed (or not)"},
    {"plugin", "remove", "RACK POSITION", 2, PluginRemoveStep,
     "the plug-in at POSITION of RACK is removed, one undoable step"},
    {"picture", "", "WINDOW FILE", 2, PictureStep, "a PNG of the window (`desktop`: everything)"},
    {"dump-editor", "", "FILE", 1, DumpEditorStep,
     "the Graphic Editor's axes: a line with its time origin, zoom level, view start tick, octave height and note "
     "height, then one a pane with its track (0: none), lane kind, lane rectangle (left top right bottom) and first "
     "pitch row"},

    {"dump-windows", "", "FILE", 1, DumpWindowsStep,
     "the frame's windows front to back: title, shown or hidden, rectangle"},
    {"dump-place", "", "WINDOW FILE", 2, DumpPlaceStep,
     "appends the window's line to FILE: title, floating or docked, shown or hidden, screen rectangle"},
    {"expect-text", "", "WINDOW TEXT", 2, ExpectTextStep, "the window (`*`: any) has drawn TEXT"},
    {"dump-text", "", "WINDOW FILE", 2, DumpTextStep,
     "the texts the window has drawn, oldest first, one a line: the rectangle each covers in the window's pixels "
     "(left top right bottom), then the text"},
    {"expect-sent", "", "PORT MIN", 2, ExpectSentStep,
     "loopback PORT (1 or 2) has received at least MIN channel messages"},
    {"dump-sent", "", "PORT FILE", 2, DumpSentStep,
     "what loopback PORT received: the song tick, then the bytes in hex"},
    {"dump-ports", "", "FILE", 1, DumpPortsStep,
     "the destination of each output, of each track of the current section and of the metronome's click, one a line"},
    {"dump-audio", "", "FILE", 1, DumpAudioStep,
     "the audio file table (each entry's flags, uses, data offset, format, frames and file) and the region tables "
     "of the current section's tracks, one a line"},
    {"fail", "", "TEXT", 1, FailStep, "fails with TEXT: a step the script must never reach (after a quit, say)"},
    {"quit", "", "", 0, QuitStep, "the Quit command (answer its question first when the song changed)"},
};

constexpr size_t WordCount(const char* text) {
  size_t count = 0;
  for (bool inWord = false; *text != '\0'; ++text) {
    if (*text != ' ' && !inWord) ++count;
    inWord = *text != ' ';
  }
  return count;
}

// The reference and the runner cannot disagree on how many words a step takes.
constexpr bool AritiesMatchTheirArguments() {
  for (const ScriptStep& step : kScriptSteps)
    if (WordCount(step.arguments) != step.arity) return false;
  return true;
}
static_assert(AritiesMatchTheirArguments(), "a step's arity differs from the words its reference names");

// How the reference writes a step: `wait passes N`.
std::string StepUsage(const ScriptStep& step) {
  std::string usage = step.word;
  for (const char* part : {step.kind, step.arguments})
    if (*part != '\0') usage += std::string(" ") + part;
  return usage;
}

std::string JoinedList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// The step a line names, with the words it hands the step; null, with the
// reason, when the line names none or gives it the wrong number of words.
// A waiting step is looked up again on every frame tick, so the list of
// every step's word is made only for the message of a line that names none.
const ScriptStep* FindStep(const ScriptLine& line, Words* arguments, std::string* problem) {
  std::vector<std::string> kinds;
  const ScriptStep* found = nullptr;
  for (const ScriptStep& step : kScriptSteps) {
    if (line.step != step.word) continue;
    if (*step.kind != '\0') kinds.push_back(step.kind);
    const bool kindMatches = *step.kind == '\0' || (!line.words.empty() && line.words[0] == step.kind);
    if (found == nullptr && kindMatches) found = &step;
  }
  if (found == nullptr && kinds.empty()) {
    std::vector<std::string> words;
    for (const ScriptStep& step : kScriptSteps) {
      if (std::find(words.begin(), words.end(), step.word) == words.end()) words.push_back(step.word);
    }
    *problem = "not a step; the steps are " + JoinedList(words);
    return nullptr;
  }
  if (found == nullptr) {
    const std::string named = line.words.empty() ? " is named" : " \"" + line.words[0] + "\"";
    *problem = "no " + line.step + named + "; the kinds are " + JoinedList(kinds);
    return nullptr;
  }
  const size_t skipped = *found->kind != '\0' ? 1 : 0;
  arguments->assign(line.words.begin() + std::ptrdiff_t(skipped), line.words.end());
  if (arguments->size() != found->arity) {
    const std::string name = skipped != 0 ? line.step + " " + found->kind : line.step;
    *problem = name + " takes " + std::to_string(found->arity) + (found->arity == 1 ? " word" : " words") + " (" +
               StepUsage(*found) + "), not " + std::to_string(arguments->size());
    return nullptr;
  }
  return found;
}

}  // namespace

bool SplitScript(const std::string& text, std::vector<ScriptLine>* lines, int* badLine) {
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    ScriptLine line;
    line.number = number;
    std::vector<std::string> words;
    size_t i = 0;
    while (i < raw.size()) {
      while (i < raw.size() && std::isspace(static_cast<unsigned char>(raw[i]))) ++i;
      if (i >= raw.size() || raw[i] == '#') break;
      std::string word;
      if (raw[i] == '"') {
        const size_t close = raw.find('"', i + 1);
        if (close == std::string::npos) {
          *badLine = number;
          return false;
        }
        word = raw.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        while (i < raw.size() && !std::isspace(static_cast<unsigned char>(raw[i]))) word += raw[i++];
      }
      words.push_back(word);
    }
    if (words.empty()) continue;
    line.step = Lower(words[0]);
    line.words.assign(words.begin() + 1, words.end());
    lines->push_back(line);
  }
  return true;
}

StepResult RunScriptStep(const ScriptLine& line) {
  Words arguments;
  std::string problem;
  const ScriptStep* step = FindStep(line, &arguments, &problem);
  return step != nullptr ? step->run(arguments) : StepFailed(problem);
}

void ScriptStepFinished() { gWaitCount = -1; }

intptr_t TakeScriptDialogAnswer() {
  const intptr_t answer = gDialogAnswer;
  gDialogAnswer = 0;
  return answer;
}

std::vector<ScriptItemAnswer> TakeScriptItemAnswers() {
  std::vector<ScriptItemAnswer> answers;
  answers.swap(gItemAnswers);
  if (!answers.empty()) {
    gAnswersTaken = true;
    gAnsweredDialog = 0;
    gRendersBeforeAnswers = gLastRender.serial;
  }
  return answers;
}

void ScriptDialogAnswered(HWND dialog) { gAnsweredDialog = dialog; }

std::string TakeScriptChooserAnswer() {
  std::string answer;
  answer.swap(gChooserAnswer);
  return answer;
}

bool TakeScriptFontAnswer(std::string* face, int32_t* points) {
  if (gFontAnswerFace.empty()) return false;
  face->swap(gFontAnswerFace);
  gFontAnswerFace.clear();
  *points = gFontAnswerPoints;
  return true;
}

std::string ScriptStepName(const ScriptLine& line) {
  Words arguments;
  std::string problem;
  const ScriptStep* step = FindStep(line, &arguments, &problem);
  return step != nullptr && *step->kind != '\0' ? line.step + " " + step->kind : line.step;
}

std::string ScriptStepProblem(const ScriptLine& line) {
  Words arguments;
  std::string problem;
  FindStep(line, &arguments, &problem);
  return problem;
}

std::string ScriptStepReference() {
  std::string table = "| step | what it does |\n| --- | --- |\n";
  for (const ScriptStep& step : kScriptSteps) table += "| `" + StepUsage(step) + "` | " + step.help + " |\n";
  return table;
}
