// The way of a message from the queue to its window: keys of the floating
// tool windows become characters for the frame's key commands, key presses
// go to an idle callback, the frame's accelerators find their window, the
// search fields take Tab and their first typed character, a click on the
// Sections window's caption opens the document's path menu, and the
// computer keyboard goes back to the Keyboard window after a click.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/document_path_menu.h"
#include "app/frame_window.h"
#include "app/main_loop.h"
#include "app/program_shell.h"
#include "audiofiles/jukebox_files.h"
#include "core/standin_app.h"
#include "core/ui_hooks.h"
#include "docs/document_save_state.h"
#include "platform/files.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/controls/richedit.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/shown_folders.h"
#include "ui/numeric_entry.h"
#include "ui/popup_menu_hooks.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/modal_loops.h"
#include "windows/search_fields.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"
#include "windows/note_pad_edit.h"

namespace {

// One message as a window or hook received it. The time and cursor position of the MSG are left
// out, so a test compares only the target and the three values that routing may change.
struct Arrival {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What reached the test's windows through dispatch, and what reached the
// frame's key handling (the characters for the frame's key commands).
std::vector<Arrival> gArrivals;
std::vector<Arrival> gFrameKeys;
// The messages relayed to the tooltip, as they were when relayed.
std::vector<MSG> gRelayed;

// Floating windows, document windows and plain controls of the tests share this class, so
// whichever of them receives a message notes it in gArrivals together with its own handle.
constexpr const char* kTestClass = "KestelDispatchTestWindow";

// A relayed event carries a pointer to the sender's MSG, good only while the message is being
// sent, so the structure is copied. It returns before the arrivals are noted, which keeps the
// tooltip's own traffic out of them. Everything else is noted, including what windows get while
// being created, focused or painted; tests therefore pick out one kind with ArrivalsOf.
LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TTM_RELAYEVENT) {
    gRelayed.push_back(*reinterpret_cast<const MSG*>(lParam));
    return 0;
  }
  gArrivals.push_back({window, message, wParam, lParam});
  return DefWindowProc(window, message, wParam, lParam);
}

// Stands in for the ChildWindowMessage hook. It ends the message here with 0, so a character such
// as 'A' is noted but sets off no real key command that could disturb the test.
LRESULT RecordFrameKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool) {
  gFrameKeys.push_back({window, message, wParam, lParam});
  return 0;
}

// The frame keeps its own procedure; the commands that reach it are noted.
std::vector<Arrival> gFrameCommands;
// Put in place of the frame's procedure by the accelerator test. It passes everything on to
// FrameWindowProc, so the frame behaves as usual while its commands are noted apart from
// gArrivals, which Route clears.
LRESULT NotingFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) gFrameCommands.push_back({window, message, wParam, lParam});
  return FrameWindowProc(window, message, wParam, lParam);
}

// Zero means that there is no tooltip. The hook reads the variable at each call, so a test can
// install the hook first and make the window later.
HWND gToolTip = 0;
HWND TestToolTip() { return gToolTip; }

// The idle test needs a callback that is not null; what it does is of no matter there.
void NoIdleWork() {}

// Gives each test a shown frame, makers for windows of a chosen kind and a way to send one message
// through the main loop's dispatch. The hooks, records and handles under test are globals that
// outlive a test, so SetUp saves or clears them and TearDown puts them back.
class MessageDispatch : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    // A window class name can be registered only once in a process. The static keeps the first
    // result, so later tests skip the call but still check that it succeeded.
    static const bool registered = [] {
      WNDCLASS test{0, TestWindowProc, 0, 0, 0, 0, 0, 0, nullptr, kTestClass};
      return RegisterClass(&test) != 0;
    }();
    ASSERT_TRUE(registered);
    // A child window counts as visible only when its parent is shown too, so the frame gets a size
    // and is shown before any document window is made. It is shown without activation, leaving the
    // active window for the tests to choose.
    SetWindowPos(gFrameWindow, 0, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(gFrameWindow, SW_SHOWNOACTIVATE);
    SetStandInFrameWindow(gFrameWindow);
    // Saved before the recording hook goes in on the line below; the other way round TearDown
    // would restore the recorder.
    savedProcedures_ = gWindowProcedures;
    savedHelpTags_ = gHelpTags;
    gWindowProcedures.ChildWindowMessage = RecordFrameKey;
    gArrivals.clear();
    gFrameKeys.clear();
    gFrameCommands.clear();
    gRelayed.clear();
    RecordShownFolders();
  }

  void TearDown() override {
    SetDesktopOpener(nullptr);
    // Windows go first, while the records, hooks and frame they may use are still in place. A
    // child dies with its parent and some tests destroy windows themselves, so handles that are no
    // longer windows are passed over.
    for (HWND made : made_)
      if (IsWindow(made)) DestroyWindow(made);
    // These globals point into records_, which dies with the fixture; left set, they would dangle
    // in the next test.
    for (WindowRecord** global : {&gKeyboardWindow, &gGeneratorWindow, &gJukeboxWindow, &gPluginsWindow,
                                  &gSectionsWindow, &gTransportWindow})
      *global = nullptr;
    gWindowListHead = gWindowListTail = nullptr;
    gPluginSearchField = gJukeboxSearchField = gNotePadEdit = 0;
    gNumericEntry.flags = 0;
    gIdleCallback = nullptr;
    gModalActive = 0;
    gFloatingClick = 0;
    gKeyboardWindowFocused.store(0);
    gSaveSpec = FileSpec{};
    // The table is destroyed before its handle is dropped, or it would leak. Only a test that made
    // one has a handle here.
    if (gAccelTable != 0) DestroyAcceleratorTable(gAccelTable);
    gAccelTable = 0;
    gToolTip = 0;
    gWindowProcedures = savedProcedures_;
    gHelpTags = savedHelpTags_;
    SetStandInFrameWindow(0);
    FrameFixture::TearDown();
  }

  // EXPECT_NE does not stop the test, so a failed creation still lands in the list as 0. TearDown
  // passes it over because IsWindow(0) is false.
  HWND Remember(HWND window) {
    EXPECT_NE(window, 0u);
    made_.push_back(window);
    return window;
  }
  // A shown floating window of the kind, owned by the frame.
  HWND MakeFloating(int16_t kind) {
    // With WS_POPUP the frame is the owner, not the parent. The kind is attached after creation,
    // so messages sent during creation reach a window that has no kind yet.
    const HWND window = Remember(CreateWindowEx(0, kTestClass, "Floating", WS_POPUP | WS_VISIBLE, 500, 100, 200, 120,
                                                gFrameWindow, 0, 0, nullptr));
    SetWindowKindProp(window, kind);
    return window;
  }
  // A shown document window of the kind inside the frame.
  HWND MakeDocument(int16_t kind) {
    // WS_CHILD makes the frame the parent here. That style, not the kind, is what sets this apart
    // from MakeFloating: the same kind can be given to either sort of window.
    const HWND window = Remember(CreateWindowEx(0, kTestClass, "Document", WS_CHILD | WS_VISIBLE, 20, 20, 300, 200,
                                                gFrameWindow, 0, 0, nullptr));
    SetWindowKindProp(window, kind);
    return window;
  }
  HWND MakeControl(HWND parent, const char* className = kTestClass, uint32_t id = 0) {
    // For a child window the menu argument of CreateWindowEx is the control's id.
    return Remember(CreateWindowEx(0, className, "", WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, parent, id, 0, nullptr));
  }
  // A record for the window, held by the kind's global.
  WindowRecord* Record(HWND window, int16_t kind, WindowRecord** global) {
    // The globals and callers keep this pointer while more records are added. A deque leaves its
    // elements in place when it grows at the end; a vector could move them.
    WindowRecord* record = &records_.emplace_back();
    record->window = window;
    record->kind = kind;
    *global = record;
    return record;
  }
  HWND ShownSearchField(uint32_t id) {
    const HWND field = Remember(CreateSearchField(id));
    ShowWindow(field, SW_SHOWNOACTIVATE);
    return field;
  }

  // Sends one message the way the main loop does and forgets the input its
  // dispatch left in the queue (the characters of key presses); windows are
  // painted. The message as it left is returned.
  static MSG Route(HWND window, UINT kind, WPARAM wParam, LPARAM lParam = 0x00010001) {
    // Creating windows and moving the focus also leave arrivals behind. Clearing here means that
    // what a test finds afterwards came from this one message.
    gArrivals.clear();
    gFrameKeys.clear();
    // The message is built by hand and never queued, so it does not change which keys count as
    // held. A test that needs Alt down has to script it.
    MSG message{window, kind, wParam, lParam, 0, {0, 0}, 0};
    // Goes by address because routing may rewrite the message, for instance turning VK_LEFT into
    // 0x1C; the caller sees that in the returned copy.
    TranslateAndDispatchMessage(&message);
    Forget();
    return message;
  }
  static void Forget() {
    MSG left;
    // PM_REMOVE does not take WM_PAINT off the queue while the window still has an area to paint.
    // Dispatching it lets the window clear that area; without this the loop would never end.
    while (PeekMessage(&left, 0, 0, 0, PM_REMOVE))
      if (left.message == WM_PAINT) DispatchMessage(&left);
  }
  // Takes the messages of the scripted input due within the next 10 ms
  // the way the main loop does.
  static void PlayInput() {
    // The clock advances in microseconds, so 10 * 1000 is 10 ms and input scripted 1 ms ahead
    // falls due. Unlike Route, the loop below also dispatches the characters that the key presses
    // produce.
    TimeAdvanceVirtual(10 * 1000);
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) TranslateAndDispatchMessage(&message);
  }
  // Returns copies, so the result stays good when a later Route clears gArrivals.
  static std::vector<Arrival> ArrivalsOf(UINT kind) {
    std::vector<Arrival> found;
    for (const Arrival& a : gArrivals)
      if (a.message == kind) found.push_back(a);
    return found;
  }
  static std::string Text(HWND window) {
    // Zeroed, so a window without text gives an empty string. Longer text is cut to 255
    // characters.
    char text[256] = {};
    GetWindowText(window, text, sizeof text);
    return text;
  }

  std::vector<HWND> made_;
  std::deque<WindowRecord> records_;
  WindowProcedureHooks savedProcedures_{};
  HelpTagHooks savedHelpTags_{};
};

// Each row sends one message to a fresh window and tells whether the window or the frame's key
// handling got it. While a number is being entered, a digit's key press passes to the window and
// its WM_CHAR goes to the frame, so '5' counts once; Tab goes to the frame at the key press
// already.
TEST_F(MessageDispatch, EachWindowKindsKeysGoWhereItsKindSends) {
  enum Outcome { kDispatched, kCharacterForFrame, kTaken };
  constexpr int16_t kDocument = -1;  // a document window (Tracks), no floating owner
  // The last field is compared only for rows whose character goes to the frame; in the others it
  // stays 0.
  const struct Case {
    const char* what;
    int16_t kind;
    bool inControl;  // sent to a control inside the window
    bool entering;   // a numeric entry in progress
    UINT message;
    WPARAM wParam;
    Outcome outcome;
    WPARAM character;  // what the frame's key handling got
  } cases[] = {
      {"Transport letter", kKindTransport, false, false, WM_KEYDOWN, 'A', kCharacterForFrame, 'A'},
      {"Transport arrow", kKindTransport, false, false, WM_KEYDOWN, VK_LEFT, kCharacterForFrame, 0x1C},
      {"Transport key inside a control", kKindTransport, true, false, WM_KEYDOWN, 'B', kCharacterForFrame, 'B'},
      {"Transport key while entering", kKindTransport, false, true, WM_KEYDOWN, '5', kDispatched, 0},
      {"Transport Tab while entering", kKindTransport, false, true, WM_KEYDOWN, VK_TAB, kCharacterForFrame, '\t'},
      {"Transport digit while entering", kKindTransport, false, true, WM_CHAR, '5', kCharacterForFrame, '5'},
      {"Transport character, no entry", kKindTransport, false, false, WM_CHAR, '5', kDispatched, 0},
      {"Transport key release", kKindTransport, false, false, WM_KEYUP, 'A', kDispatched, 0},
      {"Keyboard letter", kKindKeyboard, false, false, WM_KEYDOWN, 'Z', kCharacterForFrame, 'Z'},
      {"Keyboard space", kKindKeyboard, false, false, WM_KEYDOWN, VK_SPACE, kCharacterForFrame, ' '},
      {"Keyboard digit while entering", kKindKeyboard, false, true, WM_CHAR, '7', kCharacterForFrame, '7'},
      {"Keyboard key while entering", kKindKeyboard, false, true, WM_KEYDOWN, '7', kDispatched, 0},
      {"generator Home", kKindGenerator, false, false, WM_KEYDOWN, VK_HOME, kCharacterForFrame, 0x01},
      {"generator page down", kKindGenerator, false, false, WM_KEYDOWN, VK_NEXT, kCharacterForFrame, 0x0C},
      {"Jukebox letter", kKindJukebox, false, false, WM_KEYDOWN, 'A', kDispatched, 0},
      {"floating Mixer asks for help", kKindMixer, false, false, WM_CHAR, '?', kCharacterForFrame, '?'},
      {"floating Mixer letter", kKindMixer, false, false, WM_CHAR, 'x', kDispatched, 0},
      {"floating Mixer key", kKindMixer, false, false, WM_KEYDOWN, 'X', kDispatched, 0},
      {"document window key", kDocument, false, false, WM_KEYDOWN, 'A', kDispatched, 0},
      {"document window help", kDocument, false, false, WM_CHAR, '?', kDispatched, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The document case has no kind of its own: it borrows Tracks and differs by being a child of
    // the frame.
    const HWND window = c.kind == kDocument ? MakeDocument(kKindTracks) : MakeFloating(c.kind);
    const HWND target = c.inControl ? MakeControl(window) : window;
    gNumericEntry.flags = c.entering ? 1 : 0;
    const MSG left = Route(target, c.message, c.wParam);
    const std::vector<Arrival> dispatched = ArrivalsOf(c.message);
    switch (c.outcome) {
      case kDispatched:
        // An ASSERT, since the lines below index the first element.
        ASSERT_EQ(dispatched.size(), 1u);
        EXPECT_EQ(dispatched[0].window, target);
        EXPECT_EQ(dispatched[0].wParam, c.wParam);
        EXPECT_TRUE(gFrameKeys.empty());
        break;
      case kCharacterForFrame:
        EXPECT_TRUE(dispatched.empty()) << "the window does not see it";
        ASSERT_EQ(gFrameKeys.size(), 1u);
        EXPECT_EQ(gFrameKeys[0].message, UINT(WM_CHAR));
        // For the key sent to a control inside the Transport, the target is the control but the
        // frame must be given the window around it.
        EXPECT_EQ(gFrameKeys[0].window, window) << "on behalf of the floating window";
        EXPECT_EQ(gFrameKeys[0].wParam, c.character);
        // The message itself was rewritten too, not just the copy handed to the frame.
        EXPECT_EQ(left.wParam, c.character);
        break;
      case kTaken:
        EXPECT_TRUE(dispatched.empty());
        EXPECT_TRUE(gFrameKeys.empty());
        break;
    }
    // Takes the control inside along. The next row then starts with no other floating window
    // about.
    DestroyWindow(window);
  }
}

// A command is noted in one of two places: the frame's in gFrameCommands through NotingFrameProc,
// a document window's in gArrivals through TestWindowProc. Each row names the window that must get
// it.
TEST_F(MessageDispatch, AcceleratorsAreTranslatedForTheFrameFromItsTextsListsAndFloatingWindows) {
  constexpr uint16_t kF5Command = 4242, kSpaceCommand = 4243;
  // FVIRTKEY makes the entries match virtual keys in WM_KEYDOWN instead of characters.
  const ACCEL table[] = {{FVIRTKEY, VK_F5, kF5Command}, {FVIRTKEY, VK_SPACE, kSpaceCommand}};
  gAccelTable = CreateAcceleratorTable(table, 2);
  SetWindowLongPtr(gFrameWindow, GWLP_WNDPROC, LONG_PTR(NotingFrameProc));

  const HWND notePad = MakeDocument(kKindNotePad);
  gNotePadEdit = MakeControl(notePad);
  const HWND plugins = MakeDocument(kKindPlugins);
  Record(plugins, kKindPlugins, &gPluginsWindow)->control1 = MakeControl(plugins);
  const HWND transport = MakeFloating(kKindTransport);
  const HWND tracks = MakeDocument(kKindTracks);
  // A real edit control, needed only as the holder of the focus; no row sends its key to it.
  const HWND edit = MakeControl(tracks, "Edit");
  // The two Space rows differ in the focus alone. With the focus on Tracks the frame gets the
  // command, with the focus in the edit Tracks gets it. A focus of 0 leaves no window focused.
  const struct Case {
    const char* what;
    HWND target;
    HWND focus;
    WPARAM key;
    HWND commanded;  // the window that got the command
  } cases[] = {
      {"the Note Pad's text", gNotePadEdit, 0, VK_F5, gFrameWindow},
      {"the plug-in list", gPluginsWindow->control1, 0, VK_F5, gFrameWindow},
      {"a control of a floating window", MakeControl(transport), 0, VK_F5, gFrameWindow},
      {"a document window", tracks, 0, VK_F5, tracks},
      {"Space in a document window", tracks, tracks, VK_SPACE, gFrameWindow},
      {"Space while typing into an edit", tracks, edit, VK_SPACE, tracks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Route clears gArrivals but not this list, so a command of the row before would be counted
    // again.
    gFrameCommands.clear();
    SetFocus(c.focus);
    Route(c.target, WM_KEYDOWN, c.key);
    std::vector<Arrival> commands = c.commanded == gFrameWindow ? gFrameCommands : ArrivalsOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].window, c.commanded);
    EXPECT_EQ(LOWORD(commands[0].wParam), c.key == VK_F5 ? kF5Command : kSpaceCommand);
    // Windows sets the high word of WM_COMMAND to 1 for an accelerator and to 0 for a menu choice.
    EXPECT_EQ(HIWORD(commands[0].wParam), 1u) << "as an accelerator";
    EXPECT_TRUE(ArrivalsOf(WM_KEYDOWN).empty()) << "the key itself goes no further";
  }
  SetWindowLongPtr(gFrameWindow, GWLP_WNDPROC, LONG_PTR(FrameWindowProc));
}

// With a callback set, a key press skips its window and reaches the frame's key handling as
// WM_CHAR, even from a document window. Shift, Control and Alt on their own, and releases, are
// dispatched as usual.
TEST_F(MessageDispatch, WhileAnIdleCallbackRunsKeyPressesGoToTheFrameAtOnce) {
  gIdleCallback = NoIdleWork;
  const HWND tracks = MakeDocument(kKindTracks);
  SetFocus(tracks);
  const struct Case {
    const char* what;
    UINT message;
    WPARAM key;
    bool altHeld;
    bool taken;
  } cases[] = {
      {"a letter", WM_KEYDOWN, 'Q', false, true},
      {"Escape", WM_KEYDOWN, VK_ESCAPE, false, true},
      {"a system key with Alt", WM_SYSKEYDOWN, 'F', true, true},
      {"Shift alone", WM_KEYDOWN, VK_SHIFT, false, false},
      {"Control alone", WM_KEYDOWN, VK_CONTROL, false, false},
      {"Alt alone", WM_SYSKEYDOWN, VK_MENU, true, false},
      {"a release", WM_KEYUP, 'Q', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lets go of keys held by the row before; otherwise the Alt of the system key row would still
    // be down for Shift alone.
    WinInputReset();
    if (c.altHeld) {
      // Alt is scripted 1 ms ahead and the clock moved 10 ms, so the press falls due. Forget drops
      // its message while the key stays held.
      WinScriptKey(TimeMilliseconds() + 1, VK_MENU, true, 0);
      TimeAdvanceVirtual(10 * 1000);
      Forget();
    }
    const MSG left = Route(tracks, c.message, c.key);
    if (!c.taken) {
      EXPECT_TRUE(gFrameKeys.empty());
      EXPECT_EQ(ArrivalsOf(c.message).size(), 1u);
      continue;
    }
    EXPECT_TRUE(ArrivalsOf(c.message).empty()) << "not dispatched";
    // A taken message leaves with its key cleared, so nothing later can act on it.
    EXPECT_EQ(left.wParam, 0u);
    ASSERT_EQ(gFrameKeys.size(), 1u);
    EXPECT_EQ(gFrameKeys[0].message, UINT(WM_CHAR));
    EXPECT_EQ(gFrameKeys[0].window, tracks) << "the focus window";
    // No translation takes place here: Escape arrives as VK_ESCAPE, whereas in the floating
    // windows an arrow key becomes a control character.
    EXPECT_EQ(gFrameKeys[0].wParam, c.key) << "the virtual key as it came";
    // Bit 29 tells that Alt is down. Route's default lParam has it clear, so a 1 here was worked
    // out from the held key and not copied from the message.
    EXPECT_EQ((gFrameKeys[0].lParam >> 29) & 1, c.altHeld ? 1 : 0);
  }
}

// Tab goes from a list to its search field and back. The Jukebox's list is tested with the key
// press, the other places with the character. A field still showing its placeholder is entered
// without a selection, one holding a search has it selected.
TEST_F(MessageDispatch, TabMovesBetweenTheSearchFieldsAndTheirLists) {
  const HWND jukebox = MakeFloating(kKindJukebox);
  Record(jukebox, kKindJukebox, &gJukeboxWindow);
  // The Jukebox's record gets no control1, unlike that of the Plug-Ins window below; its list
  // carries the id 10 instead.
  const HWND jukeboxList = MakeControl(jukebox, kTestClass, 10);
  const HWND plugins = MakeDocument(kKindPlugins);
  const HWND pluginList = MakeControl(plugins);
  Record(plugins, kKindPlugins, &gPluginsWindow)->control1 = pluginList;
  gJukeboxSearchField = ShownSearchField(kJukeboxSearchFieldId);
  gPluginSearchField = ShownSearchField(kPluginSearchFieldId);
  // Kept from before the first Tab, to compare with after the steps.
  const std::string pluginPlaceholder = Text(gPluginSearchField);

  const struct Step {
    const char* what;
    HWND target;
    UINT message;
    HWND focus;  // afterwards
  } steps[] = {
      {"Tab in the Jukebox's list", jukeboxList, WM_KEYDOWN, gJukeboxSearchField},
      {"Tab in the Jukebox's field", gJukeboxSearchField, WM_CHAR, jukeboxList},
      {"Tab in the Plug-Ins window", plugins, WM_CHAR, gPluginSearchField},
      {"Tab in the Plug-Ins field", gPluginSearchField, WM_CHAR, pluginList},
      {"Tab in the plug-in list", pluginList, WM_CHAR, gPluginSearchField},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Each step sets its own starting focus, so it does not depend on where the one before ended.
    SetFocus(step.target);
    Route(step.target, step.message, VK_TAB);
    EXPECT_EQ(GetFocus(), step.focus);
    EXPECT_TRUE(ArrivalsOf(step.message).empty()) << "the Tab goes no further";
  }
  // The fields come from CreateSearchField and not from the recording class, so a Tab that got
  // through to one would show in its text.
  EXPECT_EQ(Text(gPluginSearchField), pluginPlaceholder) << "Tab types nothing into a field";
  CHARRANGE selection{};
  SendMessage(gPluginSearchField, EM_EXGETSEL, 0, LPARAM(&selection));
  // Equal ends mean a bare caret with nothing selected.
  EXPECT_EQ(selection.cpMin, selection.cpMax) << "a placeholder is not selected";

  SetWindowText(gJukeboxSearchField, "drums");
  SetFocus(jukeboxList);
  Route(jukeboxList, WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(GetFocus(), gJukeboxSearchField);
  SendMessage(gJukeboxSearchField, EM_EXGETSEL, 0, LPARAM(&selection));
  EXPECT_EQ(selection.cpMin, 0);
  // "drums" has five characters, so the whole text runs from 0 to 5.
  EXPECT_EQ(selection.cpMax, 5) << "a search is selected, so that typing replaces it";

  // The counterpart: with both search fields present, a document window that has none keeps its
  // Tab.
  const HWND tracks = MakeDocument(kKindTracks);
  Route(tracks, WM_CHAR, VK_TAB);
  EXPECT_EQ(ArrivalsOf(WM_CHAR).size(), 1u) << "elsewhere Tab reaches its window";
}

// The first character goes the whole way from a scripted key press, the second is routed directly
// as WM_CHAR. The first must clear the placeholder, the second must not clear what was typed.
TEST_F(MessageDispatch, TheFirstCharacterTypedIntoAFieldShowingItsPlaceholderReplacesIt) {
  const HWND plugins = MakeDocument(kKindPlugins);
  Record(plugins, kKindPlugins, &gPluginsWindow)->control1 = MakeControl(plugins);
  gPluginSearchField = ShownSearchField(kPluginSearchFieldId);
  ASSERT_TRUE(ShowsPlaceholder(gPluginSearchField));
  SetFocus(gPluginSearchField);

  // Press and release fall due together and PlayInput takes them in order. Shift is not held, so
  // the key 'D' types a small "d".
  WinScriptKey(TimeMilliseconds() + 1, 'D', true, 0);
  WinScriptKey(TimeMilliseconds() + 1, 'D', false, 0);
  PlayInput();
  EXPECT_EQ(Text(gPluginSearchField), "d");
  // SCF_SELECTION below asks for the format of the selected text, so the typed text has to be
  // selected first.
  SelectAllText(gPluginSearchField);
  CHARFORMAT format{};
  // The control tells the versions of this structure apart by its size, so it must be set before
  // the call.
  format.cbSize = sizeof format;
  SendMessage(gPluginSearchField, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
  EXPECT_EQ(format.crTextColor, kSearchTextColour);
  // Replacing the placeholder must leave the field reporting its usual events, or later typing
  // would go unnoticed.
  EXPECT_EQ(SendMessage(gPluginSearchField, EM_GETEVENTMASK, 0, 0), LRESULT(kSearchFieldEvents));

  // Puts the caret behind the "d". The text is still selected from the format check, and typing
  // over it would give "r" instead of "dr".
  CHARRANGE end{1, 1};
  SendMessage(gPluginSearchField, EM_EXSETSEL, 0, LPARAM(&end));
  Route(gPluginSearchField, WM_CHAR, 'r');
  EXPECT_EQ(Text(gPluginSearchField), "dr") << "typed text is kept";
}

// The path is split into levels that each carry a label and the full path down to them, from the
// document up to the root. Only an absolute path gives levels.
TEST_F(MessageDispatch, TheDocumentPathHasALevelPerFolderDeepestFirst) {
  const auto labels = [](const std::vector<DocumentPathLevel>& levels) {
    std::vector<std::string> out;
    for (const DocumentPathLevel& level : levels) out.push_back(level.label);
    return out;
  };
  const std::vector<DocumentPathLevel> three = DocumentPathLevels("/music/live/set.bysq");
  EXPECT_EQ(labels(three), (std::vector<std::string>{"set.bysq", "live", "music", "/"}));
  ASSERT_EQ(three.size(), 4u);
  EXPECT_EQ(three[0].path, "/music/live/set.bysq");
  EXPECT_EQ(three[1].path, "/music/live");
  EXPECT_EQ(three[3].path, "/");
  // Doubled and trailing slashes add no empty levels.
  EXPECT_EQ(labels(DocumentPathLevels("/music//live/")), (std::vector<std::string>{"live", "music", "/"}));

  std::string deep;
  // Twenty folders and the root make 21 levels, more than the limit. The deepest are kept: f20
  // down to f5 are 16, and f4 to f1 and the root fall away.
  for (int level = 1; level <= 20; ++level) deep += "/f" + std::to_string(level);
  const std::vector<DocumentPathLevel> levels = DocumentPathLevels(deep);
  ASSERT_EQ(levels.size(), kMaxDocumentPathLevels);
  EXPECT_EQ(levels.front().label, "f20");
  EXPECT_EQ(levels.back().label, "f5");
  // "/f6" first occurs right after f5, since "/f16" does not contain it, so the expected path is
  // "/f1/f2/f3/f4/f5".
  EXPECT_EQ(levels.back().path, deep.substr(0, deep.find("/f6")));

  EXPECT_TRUE(DocumentPathLevels("").empty());
  EXPECT_TRUE(DocumentPathLevels("relative/song.bysq").empty());
}

// The menu's answers are armed beforehand and the folders that would be opened are recorded, so
// neither a real menu nor a file manager is needed.
TEST_F(MessageDispatch, AClickOnTheSectionsCaptionShowsTheChosenLevelOfTheDocumentsPath) {
  const HWND sections = MakeDocument(kKindSections);
  Record(sections, kKindSections, &gSectionsWindow);
  const HWND tracks = MakeDocument(kKindTracks);

  // An untitled document has no path to show.
  Route(sections, WM_NCRBUTTONDOWN, HTCAPTION);
  // From here on the document has a saved place, the one the menu's levels are made from.
  ASSERT_EQ(TbPathToFileSpec("/music/live/set.bysq", &gSaveSpec), noErr);
  // The answer is the first item's id plus the index of the level: 0 is set.bysq, 1 live, 2 music
  // and 3 the root. Choosing live shows /music, the folder it lies in; the root lies in none and
  // shows itself.
  const struct Case {
    const char* what;
    HWND window;
    WPARAM hit;
    UINT answer;
    std::vector<std::string> shown;
  } cases[] = {
      // Shown as the file manager shows a file: the folder holding it.
      {"the folder holding the document", sections, HTCAPTION, kFirstDocumentPathItem + 1, {"/music"}},
      {"the document itself", sections, HTCAPTION, kFirstDocumentPathItem, {"/music/live"}},
      {"the root", sections, HTCAPTION, kFirstDocumentPathItem + 3, {"/"}},
      {"nothing chosen", sections, HTCAPTION, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PathsShownInExplorer().clear();
    // Has to come before the click, because the menu opens and is answered inside Route. An answer
    // of 0 is a menu closed without a choice.
    WinMenuAnswerNextPopup(c.answer);
    Route(c.window, WM_NCRBUTTONDOWN, c.hit);
    EXPECT_EQ(PathsShownInExplorer(), c.shown);
  }
  // Elsewhere the press opens no menu: the armed answer is still there
  // for the next menu.
  PathsShownInExplorer().clear();
  WinMenuAnswerNextPopup(kFirstDocumentPathItem);
  Route(sections, WM_NCRBUTTONDOWN, HTSYSMENU);
  Route(tracks, WM_NCRBUTTONDOWN, HTCAPTION);
  EXPECT_TRUE(PathsShownInExplorer().empty());
  // Uses up the answer armed above. Had one of the two presses opened a menu, it would have taken
  // the answer and shown the folder earlier.
  RunDocumentPathMenu(sections);
  EXPECT_EQ(PathsShownInExplorer(), (std::vector<std::string>{"/music/live"}));
}

// Takes the conditions of ActivateKeyboardIfNoEdit one at a time, each put back before the next,
// then checks which clicks in the main loop lead to it.
TEST_F(MessageDispatch, TheKeyboardWindowTakesTheKeysBackUnlessATextFieldHasThem) {
  EXPECT_FALSE(ActivateKeyboardIfNoEdit()) << "no Keyboard window";
  const HWND keyboard = MakeFloating(kKindKeyboard);
  Record(keyboard, kKindKeyboard, &gKeyboardWindow)->port = TbPortCreateForWindow(keyboard, nullptr, 0);
  const HWND tracks = MakeDocument(kKindTracks);
  const HWND edit = MakeControl(tracks, "Edit");

  SetFocus(tracks);
  gModalActive = 1;
  EXPECT_FALSE(ActivateKeyboardIfNoEdit()) << "while a modal operation runs";
  gModalActive = 0;
  ShowWindow(keyboard, SW_HIDE);
  EXPECT_FALSE(ActivateKeyboardIfNoEdit()) << "while hidden";
  ShowWindow(keyboard, SW_SHOWNOACTIVATE);

  // Activation can move the focus, so the focus is set after it.
  SetActiveWindow(gFrameWindow);
  SetFocus(edit);
  // Set to 1 beforehand, so that the 0 checked below shows that the refused call cleared it.
  gKeyboardWindowFocused.store(1);
  EXPECT_FALSE(ActivateKeyboardIfNoEdit()) << "typing into a text field";
  EXPECT_EQ(gKeyboardWindowFocused.load(), 0) << "the Keyboard window no longer plays the keys";
  EXPECT_NE(GetActiveWindow(), keyboard);

  SetFocus(tracks);
  EXPECT_TRUE(ActivateKeyboardIfNoEdit());
  EXPECT_EQ(GetActiveWindow(), keyboard);
  EXPECT_EQ(gKeyboardWindowFocused.load(), 1);

  // After a click: not when it ended in the generator window.
  const HWND generator = MakeFloating(kKindGenerator);
  const struct Case {
    const char* what;
    HWND window;
    UINT message;
    bool activates;
  } cases[] = {
      {"left button released in a document window", tracks, WM_LBUTTONUP, true},
      {"right button released in a document window", tracks, WM_RBUTTONUP, true},
      {"left button pressed", tracks, WM_LBUTTONDOWN, false},
      {"left button released in the generator window", generator, WM_LBUTTONUP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier row may have left the Keyboard window active, which would pass for an activation
    // by this one.
    SetActiveWindow(gFrameWindow);
    SetFocus(tracks);
    Route(c.window, c.message, 0);
    EXPECT_EQ(GetActiveWindow() == keyboard, c.activates);
  }
  // Done while the global still leads to the record; TearDown clears it and destroys the window.
  TbPortDisposeForWindow(gKeyboardWindow->port);
}

// Relaying to the tooltip is an extra: the window still gets its message. Only a left press in a
// floating window sets gFloatingClick.
TEST_F(MessageDispatch, MouseMessagesReachTheTooltipAndFloatingWindowClicksAreNoted) {
  // The hook is in place while gToolTip is still 0, so the first move checks that a missing
  // tooltip is tolerated.
  gHelpTags.ToolTipWindow = TestToolTip;
  const HWND tracks = MakeDocument(kKindTracks);
  const HWND mixer = MakeFloating(kKindMixer);
  Route(tracks, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
  EXPECT_TRUE(gRelayed.empty()) << "no tooltip yet";

  // Made with the test class, so TestWindowProc receives the relayed events. It is never shown.
  gToolTip = Remember(CreateWindowEx(0, kTestClass, "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
  const struct Case {
    const char* what;
    HWND window;
    UINT message;
    bool relayed;
    uint8_t floatingClick;
  } cases[] = {
      {"a move", tracks, WM_MOUSEMOVE, true, 0},
      {"a press in a document window", tracks, WM_LBUTTONDOWN, true, 0},
      {"a press in a floating window", mixer, WM_LBUTTONDOWN, true, 1},
      {"a right press in a floating window", mixer, WM_RBUTTONDOWN, true, 0},
      {"a wheel", tracks, WM_MOUSEWHEEL, true, 0},
      {"a key", tracks, WM_KEYDOWN, false, 0},
      {"a press on a caption", tracks, WM_NCLBUTTONDOWN, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gRelayed.clear();
    // Reset for each row, or the 1 from the floating window's left press would carry over to the
    // right press after it.
    gFloatingClick = 0;
    // The lParam holds a mouse position in place of Route's default for keys. The wParam of 0
    // means HTNOWHERE for the caption press, so the default procedure does not start moving the
    // window.
    Route(c.window, c.message, 0, MAKELPARAM(5, 6));
    ASSERT_EQ(gRelayed.size(), c.relayed ? 1u : 0u);
    if (c.relayed) {
      EXPECT_EQ(gRelayed[0].hwnd, c.window);
      EXPECT_EQ(gRelayed[0].message, c.message);
    }
    EXPECT_EQ(gFloatingClick, c.floatingClick);
    EXPECT_EQ(ArrivalsOf(c.message).size(), 1u) << "and the window has it too";
  }
}

}  // namespace
