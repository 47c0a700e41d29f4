// The script language: one step per line, words separated by blanks, a
// word in double quotes may hold blanks, '#' starts a comment.
//
//   menu MENU ITEM           the menu command whose menu and item texts
//                            these are (the item's text up to a tab, '&'
//                            left out, case ignored)
//   command ID               WM_COMMAND ID to the frame
//   key [ctrl+][shift+][alt+]NAME   a key pressed and released (a letter,
//                            a digit, space, enter, escape, tab, left,
//                            right, up, down, home, end, delete, backspace,
//                            f1 .. f12)
//   type TEXT                the characters of TEXT
//   click WINDOW X Y         a click at the client point of the window with
//                            that title ("frame": the frame)
//   answer dialog N          the next dialog or message box ends with item N
//                            (answers at the top of the script are given
//                            before the program starts, for the questions
//                            of its start)
//   answer chooser PATH      the next file or folder chooser chooses PATH
//                            ("cancel": is cancelled)
//   answer popup ID          the next popup menu chooses command ID
//   open PATH                opens the file as the command line would
//   save PATH                Save As, choosing PATH
//   play | stop              the transport's play and stop requests
//   wait passes N            N service passes
//   wait ms N                N milliseconds of the program's clock
//   wait bar N               until the song position reaches bar N
//   wait stopped             until playback has stopped
//   wait document NAME       until the open document is the file NAME
//   move WINDOW X Y W H      the window placed in its parent's client area
//   close WINDOW             the window's close box
//   dump-windows FILE        the frame's windows, front to back, one per
//                            line: title, shown or hidden, and the rectangle
//                            (left top right bottom) in the frame's client area
//   dump-place WINDOW FILE   appends the window's line to FILE: title,
//                            floating or docked, shown or hidden, and the
//                            rectangle (left top right bottom) on the screen
//   picture WINDOW FILE      a PNG of the window ("desktop": everything)
//   expect-text WINDOW TEXT  the window (or "*": any) has drawn TEXT
//   expect-sent PORT MIN     loopback PORT (1 or 2) has received at least
//                            MIN channel messages so far
//   dump-sent PORT FILE      what loopback PORT received, one message per
//                            line: the tick, then the bytes in hex
//   fail TEXT                fails with TEXT (a step the script must not
//                            reach: after a quit, say)
//   quit                     the Quit command
//
// A failing step names its line on stderr and quits the program with
// status 1; the end of the script quits it with status 0.
#include "app/script_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/file_opening.h"
#include "app/frame_window.h"
#include "app/service_pass.h"
#include "app/headless_player.h"
#include "app/program_shell.h"
#include "core/message_journal.h"
#include "core/ui_hooks.h"
#include "docs/document_save.h"
#include "docs/document_save_state.h"
#include "midi/midi_clock.h"
#include "midi/transport_state.h"
#include "model/conductor_bars.h"
#include "platform/draw/text.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "platform/time.h"
#include "platform/win/common_dialogs.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/paint.h"
#include "platform/win/win_keys.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"

namespace {

// How long a wait for the song may take before the step fails.
constexpr uint32_t kSongWaitLimitMs = 120000;
constexpr uint32_t kDocumentWaitLimitMs = 20000;
constexpr uint32_t kKeyStepMs = 1;

std::vector<ScriptLine> gLines;
// The answers `answer dialog` and `answer chooser` keep for the next
// dialog and chooser; 0 and empty: none.
intptr_t gDialogAnswer = 0;
std::string gChooserAnswer;
// Passes since the script asked the program to quit; a program that is
// still there after kQuitGracePasses (a question nobody answered kept it)
// is made to quit.
int32_t gPassesSinceQuit = -1;
constexpr int32_t kQuitGracePasses = 60;
size_t gNext = 0;
bool gRunning = false;
int gExitStatus = 0;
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

bool Number(const std::string& word, long* out) {
  char* end = nullptr;
  *out = std::strtol(word.c_str(), &end, 0);
  return !word.empty() && *end == '\0';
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

// The messages of the journal printed so far (see MessageJournalAdded).
uint64_t gJournalPrinted = 0;

// A message on one line of stderr: its line breaks become blanks.
void PrintMessage(const std::string& text) {
  std::string line;
  for (char c : text) {
    const bool lineBreak = c == '\r' || c == '\n';
    if (lineBreak && (line.empty() || line.back() == ' ')) continue;
    line += lineBreak ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (!line.empty()) std::fprintf(stderr, "kestel: %s\n", line.c_str());
}

void PrintNewJournalEntries() {
  const uint64_t added = MessageJournalAdded();
  const std::vector<JournalEntry> entries = MessageJournalEntries();
  const uint64_t fresh = std::min<uint64_t>(added - gJournalPrinted, entries.size());
  for (size_t i = entries.size() - size_t(fresh); i < entries.size(); ++i) PrintMessage(entries[i].text);
  gJournalPrinted = added;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char* folder = getcwd(nullptr, 0);
  if (folder == nullptr) return path;
  std::string absolute = std::string(folder) + "/" + path;
  std::free(folder);
  return absolute;
}

enum class Outcome { kDone, kWaiting, kFailed };

struct StepResult {
  Outcome outcome;
  std::string reason;
};
StepResult Done() { return {Outcome::kDone, {}}; }
StepResult Waiting() { return {Outcome::kWaiting, {}}; }
StepResult Failed(const std::string& reason) { return {Outcome::kFailed, reason}; }

StepResult MenuStep(const std::string& menuName, const std::string& itemName) {
  const HMENU bar = GetMenu(gFrameWindow);
  std::vector<HMENU> menus;
  FindMenus(bar, Lower(menuName), &menus);
  if (menus.empty()) return Failed("no menu \"" + menuName + "\"; the menu bar has " + ListEntries(bar, false));
  for (const HMENU menu : menus) {
    if (const int32_t id = FindItemCommand(menu, Lower(itemName)); id > 0) {
      PostMessage(gFrameWindow, WM_COMMAND, WPARAM(id), 0);
      return Done();
    }
  }
  return Failed("menu \"" + menuName + "\" has no command \"" + itemName + "\"; its items are " +
                ListEntries(menus.front(), true));
}

StepResult WaitStep(const std::vector<std::string>& w) {
  if (w.empty()) return Failed("wait what?");
  const uint32_t now = TimeMilliseconds();
  if (gWaitCount < 0) {
    gWaitStartMs = now;
    gWaitCount = 0;
  }
  long n = 0;
  if (w[0] == "passes" && w.size() == 2 && Number(w[1], &n)) return ++gWaitCount > n ? Done() : Waiting();
  if (w[0] == "ms" && w.size() == 2 && Number(w[1], &n)) return now - gWaitStartMs >= uint32_t(n) ? Done() : Waiting();
  if (w[0] == "bar" && w.size() == 2 && Number(w[1], &n)) {
    if (IsMidiClockPlaying() && CurrentBar() >= n) return Done();
    if (now - gWaitStartMs > kSongWaitLimitMs) return Failed("the song did not reach the bar");
    if (!IsMidiClockPlaying() && ++gWaitCount > kDefaultRefreshRate * 5)
      return Failed("the song is not playing: tick " + std::to_string(gTickCount.load()) + ", bar " +
                    std::to_string(CurrentBar()));
    return Waiting();
  }
  if (w[0] == "document" && w.size() == 2) {
    const std::string name = SpecFileName(&gDocumentSpec);
    if (name == w[1]) return Done();
    return now - gWaitStartMs > kDocumentWaitLimitMs ? Failed("the document is " + name) : Waiting();
  }
  if (w[0] == "stopped" && w.size() == 1) {
    if (!IsMidiClockPlaying()) return Done();
    return now - gWaitStartMs > kSongWaitLimitMs ? Failed("the song did not stop") : Waiting();
  }
  return Failed("unknown wait");
}

StepResult AnswerStep(const std::vector<std::string>& w) {
  if (w.size() != 2) return Failed("answer takes a kind and a value");
  long n = 0;
  if (w[0] == "dialog" && Number(w[1], &n)) {
    gDialogAnswer = n;
    return Done();
  }
  if (w[0] == "chooser") {
    // A relative path is the script's, like every other path it names: from
    // the folder the program runs in, not from the folder the chooser shows.
    gChooserAnswer = w[1] == "cancel" ? w[1] : AbsolutePath(w[1]);
    return Done();
  }
  if (w[0] == "popup" && Number(w[1], &n)) {
    WinMenuAnswerNextPopup(UINT(n));
    return Done();
  }
  return Failed("unknown answer");
}

StepResult RunStep(const ScriptLine& line) {
  const std::vector<std::string>& w = line.words;
  const std::string& step = line.step;
  long n = 0, x = 0, y = 0;
  if (step == "wait") return WaitStep(w);
  if (step == "answer") return AnswerStep(w);
  if (step == "menu" && w.size() == 2) return MenuStep(w[0], w[1]);
  if (step == "command" && w.size() == 1 && Number(w[0], &n)) {
    PostMessage(gFrameWindow, WM_COMMAND, WPARAM(n), 0);
    return Done();
  }
  if (step == "key" && w.size() == 1) return PressKey(w[0]) ? Done() : Failed("unknown key");
  if (step == "type" && w.size() == 1) {
    uint32_t at = TimeMilliseconds();
    for (unsigned char c : w[0]) WinScriptCharacter(at++, c);
    return Done();
  }
  if (step == "click" && w.size() == 3 && Number(w[1], &x) && Number(w[2], &y)) {
    const HWND window = FindWindowByTitle(w[0]);
    if (window == 0) return Failed("no such window");
    POINT p{int32_t(x), int32_t(y)};
    ClientToScreen(window, &p);
    WinScriptClick(TimeMilliseconds(), p.x, p.y);
    return Done();
  }
  if (step == "open" && w.size() == 1) {
    FileSpec spec{};
    if (OpenCommandLineDocument(w[0].c_str(), &spec, true) == 0) return Failed("no file is named");
    return gPendingOpen.status == noErr ? Done() : Failed("the file did not open");
  }
  if (step == "save" && w.size() == 1) {
    gChooserAnswer = AbsolutePath(w[0]);
    return SaveAsDialog() == noErr ? Done() : Failed("the document was not saved");
  }
  if (step == "play" && w.empty()) {
    gTransportRequest.fetch_or(kTransportPlay);
    return Done();
  }
  if (step == "stop" && w.empty()) {
    gTransportRequest.fetch_or(kTransportStop);
    return Done();
  }
  if (step == "move" && w.size() == 5) {
    long place[4];
    for (int i = 0; i < 4; ++i)
      if (!Number(w[size_t(i) + 1], &place[i])) return Failed("move takes four numbers");
    const HWND window = FindWindowByTitle(w[0]);
    if (window == 0) return Failed("no such window");
    MoveWindow(window, int32_t(place[0]), int32_t(place[1]), int32_t(place[2]), int32_t(place[3]), true);
    return Done();
  }
  if (step == "close" && w.size() == 1) {
    const HWND window = FindWindowByTitle(w[0]);
    if (window == 0) return Failed("no such window");
    PostMessage(window, WM_CLOSE, 0, 0);
    return Done();
  }
  if (step == "dump-windows" && w.size() == 1) {
    std::ofstream out(w[0]);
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
    return out.good() ? Done() : Failed("the file was not written");
  }
  if (step == "dump-place" && w.size() == 2) {
    const HWND window = FindWindowByTitle(w[0]);
    if (window == 0) return Failed("no such window");
    char title[256] = "";
    GetWindowText(window, title, sizeof title);
    const bool floating = (uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & WS_POPUP) != 0;
    RECT rect;
    GetWindowRect(window, &rect);
    std::ofstream out(w[1], std::ios::app);
    out << '"' << title << "\" " << (floating ? "floating " : "docked ") << (IsWindowVisible(window) ? "shown " : "hidden ")
        << rect.left << ' ' << rect.top << ' ' << rect.right << ' ' << rect.bottom << '\n';
    return out.good() ? Done() : Failed("the file was not written");
  }
  if (step == "picture" && w.size() == 2) {
    const HWND window = Lower(w[0]) == "desktop" ? 0 : FindWindowByTitle(w[0]);
    if (window == 0 && Lower(w[0]) != "desktop") return Failed("no such window");
    return WinWritePng(window, w[1].c_str()) ? Done() : Failed("the picture was not written");
  }
  if (step == "expect-text" && w.size() == 2) {
    const HWND window = w[0] == "*" ? 0 : FindWindowByTitle(w[0]);
    if (window == 0 && w[0] != "*") return Failed("no such window");
    for (const DrawTextRecord& record : DrawTextJournalRead()) {
      const HWND owner = HWND(record.owner);
      const bool inWindow = window == 0 || owner == window || IsChild(window, owner);
      if (inWindow && record.text.find(w[1]) != std::string::npos) return Done();
    }
    return Failed("the text was not drawn");
  }
  if ((step == "expect-sent" || step == "dump-sent") && w.size() == 2 && Number(w[0], &n) && n >= 1 &&
      n <= kMidiLoopbackCount) {
    const std::vector<MidiLoopbackMessage> sent = SentSoFar(int32_t(n - 1));
    if (step == "expect-sent") {
      long count = 0, least = 0;
      if (!Number(w[1], &least)) return Failed("expect-sent takes a count");
      for (const MidiLoopbackMessage& m : sent) count += IsChannelMessage(m) ? 1 : 0;
      return count >= least ? Done() : Failed("only " + std::to_string(count) + " channel messages were sent");
    }
    std::ofstream out(w[1]);
    for (const MidiLoopbackMessage& m : sent) {
      out << m.tick;
      char hex[4];
      for (uint8_t b : m.bytes) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        out << hex;
      }
      out << '\n';
    }
    return out.good() ? Done() : Failed("the file was not written");
  }
  if (step == "fail" && w.size() == 1) return Failed(w[0]);
  if (step == "quit" && w.empty()) {
    PostMessage(gFrameWindow, WM_COMMAND, kCommandQuit, 0);
    gRunning = false;
    gPassesSinceQuit = 0;
    return Done();
  }
  return Failed("not a step");
}

// The end of the script ends the program without questions.
void EndScript(int status) {
  gRunning = false;
  gExitStatus = status;
  gQuitRequested = 1;
  PostMessage(gFrameWindow, WM_CLOSE, 0, 0);
}

void ScriptTick() {
  if (gPassesSinceQuit >= 0 && ++gPassesSinceQuit > kQuitGracePasses) {
    std::fprintf(stderr, "kestel: the program did not quit: a question was left unanswered\n");
    gPassesSinceQuit = -1;
    EndScript(1);
    return;
  }
  while (gRunning && gNext < gLines.size()) {
    const ScriptLine& line = gLines[gNext];
    const StepResult result = RunStep(line);
    if (result.outcome == Outcome::kWaiting) return;
    gWaitCount = -1;
    if (result.outcome == Outcome::kFailed) {
      std::fprintf(stderr, "kestel: script line %d failed: %s (%s)\n", line.number, line.step.c_str(),
                   result.reason.c_str());
      EndScript(1);
      return;
    }
    ++gNext;
  }
  if (gRunning) EndScript(gExitStatus);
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

void AnswerDialogsUnattended() {
  gJournalPrinted = MessageJournalAdded();
  WinSetModalHook([](const ModalRequest& request, intptr_t* answer) {
    if (gDialogAnswer != 0) {
      *answer = gDialogAnswer;
      gDialogAnswer = 0;
      gJournalPrinted = MessageJournalAdded();
      return true;
    }
    if (request.text != nullptr && *request.text != '\0') PrintMessage(request.text);
    // A dialog of a template (the Error dialog, an alert) shows the words
    // it was given for the journal.
    if (request.templateId != 0) PrintNewJournalEntries();
    const UINT buttons = request.type & 0xF;
    if (request.templateId != 0) *answer = IDCANCEL;
    else *answer = buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
    return true;
  });
  WinSetChooserHook([](const ChooserRequest&, ChooserAnswer* answer) {
    answer->chosen = !gChooserAnswer.empty() && gChooserAnswer != "cancel";
    answer->path = gChooserAnswer;
    gChooserAnswer.clear();
    return true;
  });
}

bool StartScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kestel: the script %s cannot be read\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  int badLine = 0;
  gLines.clear();
  if (!SplitScript(text.str(), &gLines, &badLine)) {
    std::fprintf(stderr, "kestel: script line %d has an unclosed quote\n", badLine);
    return false;
  }
  gNext = 0;
  gRunning = true;
  AnswerDialogsUnattended();
  while (gNext < gLines.size() && gLines[gNext].step == "answer") {
    if (RunStep(gLines[gNext]).outcome == Outcome::kFailed) {
      std::fprintf(stderr, "kestel: script line %d failed: answer\n", gLines[gNext].number);
      return false;
    }
    ++gNext;
  }
  // What the loopback ports receive is stamped with the song tick.
  MidiLoopbackSetTickSource([] { return gTickCount.load(); });
  AddFrameTickTask(ScriptTick);
  return true;
}

int ScriptExitStatus() { return gExitStatus; }
