// The frame's procedure on the headless window layer: its commands, the
// program's background state as the system activates, minimises and
// restores the frame, the focus, the pointer shape, the search fields, the
// Note Pad's presses and the hold on window positions.
#include "app/frame_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/menu_commands.h"
#include "app/program_shell.h"
#include "app/service_pass.h"
#include "app/window_procedures.h"
#include "core/standin_app.h"
#include "core/ui_hooks.h"
#include "editors/dropped_files.h"
#include "midi/files/setup_record.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "platform/resource_chain.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/cursor.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/controls/richedit.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/test_env.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/screen_display.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/screen_helpers.h"
#include "windows/search_fields.h"
#include "ui/window_hooks.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_records.h"
#include "windows/note_pad_edit.h"

namespace {

struct JukeboxCall {
  int32_t command, argument;
};
std::vector<JukeboxCall> gJukeboxCalls;
std::vector<FileSpec> gOpenedFiles;
std::vector<const WindowRecord*> gScrollBarUpdates;
std::vector<WPARAM> gChildCharacters;

LRESULT RecordChildMessage(HWND, UINT message, WPARAM wParam, LPARAM, bool) {
  if (message == WM_CHAR) gChildCharacters.push_back(wParam);
  return 0;
}

class FrameMessages : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    SetWindowPos(gFrameWindow, 0, 10, 20, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    SetStandInFrameWindow(gFrameWindow);
    savedProcedures_ = gWindowProcedures;
    savedAudioFiles_ = gAudioFilesHooks;
    savedProgram_ = gProgram;
    savedLayout_ = gWindowLayoutHooks;
    gWindowProcedures.ChildWindowMessage = RecordChildMessage;
    gAudioFilesHooks.HandleJukeboxCommand = [](int32_t command, int32_t argument) {
      gJukeboxCalls.push_back({command, argument});
    };
    gProgram.OpenOrDeferFile = [](const FileSpec* spec, int32_t, int32_t) {
      gOpenedFiles.push_back(*spec);
      return FileOpenResult::kOpened;
    };
    gWindowLayoutHooks.UpdateScrollBarsByKind = [](WindowRecord* record) { gScrollBarUpdates.push_back(record); };
    gJukeboxCalls.clear();
    gOpenedFiles.clear();
    gScrollBarUpdates.clear();
    gChildCharacters.clear();
    gAppStateBits = kAppStateUiStarted;
    gSetupLoaded = true;
    gInBackground = 0;
    gForegroundChangePending = 0;
    gFrameStateChangeTick = 0;
    gLastFrameShowCommand = -1;
    gTransportKeyFlags = 0;
    gDocumentDirty = 0;
    gBeepPending = 0;
    gQuitRequested = 0;
    gModalActive = 0;
  }
  void TearDown() override {
    // Destroying a window lets its port go.
    for (WindowRecord** global : {&gTrackWindow, &gJukeboxWindow, &gNotePadWindow, &gPluginsWindow}) {
      if (*global != nullptr) DestroyWindow((*global)->window);
      *global = nullptr;
    }
    gWindowProcedures = savedProcedures_;
    gAudioFilesHooks = savedAudioFiles_;
    gProgram = savedProgram_;
    gWindowLayoutHooks = savedLayout_;
    gAppStateBits = 0;
    gSetupLoaded = false;
    gInBackground = 0;
    gForegroundChangePending = 0;
    gFrameStateChangeTick = 0;
    gKeyModifiers = 0;
    gDocumentDirty = 0;
    SetStandInFrameWindow(0);
    FrameFixture::TearDown();
  }

  static LRESULT Command(uint16_t id, uint16_t code = 0, HWND control = 0) {
    return SendMessage(gFrameWindow, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(control));
  }
  // A program window of the kind inside the frame, with its port, held by
  // the record (and its kind's global) until the test ends.
  static HWND MakeProgramWindow(WindowRecord* record, WindowRecord** global, int16_t kind, int32_t x) {
    record->window = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, x, 0, 100, 80, gFrameWindow, 0, 0,
                                    nullptr);
    record->port = TbPortCreateForWindow(record->window, nullptr, 0);
    record->kind = kind;
    SetWindowKindProp(record->window, kind);
    *global = record;
    return record->window;
  }
  WindowRecord tracks_, jukebox_, notePad_, plugins_;

  WindowProcedureHooks savedProcedures_{};
  AudioFilesHooks savedAudioFiles_{};
  ProgramHooks savedProgram_{};
  WindowLayoutHooks savedLayout_{};
};

// Each of the frame's own commands reaches what it stands for.
TEST_F(FrameMessages, CommandsReachTheirRoutines) {
  const HWND tracksWindow = MakeProgramWindow(&tracks_, &gTrackWindow, kKindTracks, 0);
  // A tool strip of three groups in one window: a press of a button without
  // a menu runs its action at once and gives the focus back to the strip.
  const HWND strip = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 200, 0, 300, 40, gFrameWindow, 0, 0,
                                    nullptr);
  const auto button = [&](int32_t id) {
    return CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, (id % 16) * 10, 0, 10, 10, strip,
                          uint32_t(id), 0, nullptr);
  };
  const HWND remote = button(5052), trackChoice = button(185), mixer = button(7016);

  const struct Case {
    const char* what;
    uint16_t id, code;
    HWND control;
    bool (*reached)(HWND strip, HWND tracksWindow);
  } cases[] = {
      {"the Note Pad's text changed", 705, EN_CHANGE, 0, [](HWND, HWND) { return gDocumentDirty == 1; }},
      {"the Note Pad's other notices", 705, EN_SETFOCUS, 0, [](HWND, HWND) { return gDocumentDirty == 0; }},
      {"the previous item", 91, 0, 0,
       [](HWND, HWND) { return (gKeyModifiers & kModifierOption) != 0 && gChildCharacters.empty(); }},
      {"the next item", 92, 0, 0, [](HWND, HWND) { return (gKeyModifiers & kModifierOption) != 0; }},
      {"Alt with the down arrow, modifiers cleared", 87, 1, 0,
       [](HWND, HWND) {
         return gKeyModifiers == 0 && gChildCharacters.size() == 1 && gChildCharacters[0] == 0x1F;
       }},
      {"a zoom button of the Tracks window", 710, 0, 0,
       [](HWND, HWND window) {
         return gScrollBarUpdates.size() == 1 && gScrollBarUpdates[0] == gTrackWindow && GetFocus() == window;
       }},
      {"a zoom button's other notices", 709, 5, 0, [](HWND, HWND) { return gScrollBarUpdates.empty(); }},
      {"a Remote Control button", 5052, 0, remote, [](HWND s, HWND) { return GetFocus() == s; }},
      {"a Mixer tool button", 7016, 0, mixer, [](HWND s, HWND) { return GetFocus() == s; }},
      {"a track-choice button", 185, 0, trackChoice,
       [](HWND s, HWND) { return GetFocus() == s && TbPortCurrentGet() == gTrackWindow->port; }},
      {"the jukebox's search", kJukeboxSearchFieldId, EN_CHANGE, 0,
       [](HWND, HWND) { return gJukeboxCalls.size() == 1 && gJukeboxCalls[0].command == 42; }},
      {"the jukebox field's other notices", kJukeboxSearchFieldId, EN_SETFOCUS, 0,
       [](HWND, HWND) { return gJukeboxCalls.empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDocumentDirty = 0;
    gKeyModifiers = kModifierShift;
    gJukeboxCalls.clear();
    gScrollBarUpdates.clear();
    gChildCharacters.clear();
    SetFocus(gFrameWindow);
    TbPortCurrentSet(nullptr);
    EXPECT_EQ(Command(c.id, c.code, c.control), 0);
    EXPECT_TRUE(c.reached(strip, tracksWindow));
  }
  DestroyWindow(strip);
}

// The Plug-Ins window's menu button runs its menu only when pressed, and
// gives the focus back to the Plug-Ins window (without the menu's resource
// there is no menu to run).
TEST_F(FrameMessages, ThePluginsMenuButtonGivesTheFocusBackToThePluginsWindow) {
  const HWND pluginsWindow = MakeProgramWindow(&plugins_, &gPluginsWindow, kKindPlugins, 0);
  SetFocus(gFrameWindow);
  EXPECT_EQ(Command(702, 0), 0);
  EXPECT_EQ(GetFocus(), gFrameWindow) << "not a press";
  EXPECT_EQ(Command(702, 6), 0);
  EXPECT_EQ(GetFocus(), pluginsWindow);
}

// The key commands of the transport hand the classic transport characters
// on; the last one, while stopped, marks the key for the key handling.
TEST_F(FrameMessages, TransportKeyCommandsUseTheTransportKeyTable) {
  const struct Case {
    uint16_t id;
    uint8_t key;
  } table[] = {{92, 0},    {93, 0xA9},  {94, 0xBD},  {95, 0xCA}, {96, 0x8D},
               {97, 0xA7}, {98, 0xB5}, {99, 0xA8}, {100, 0xA9}, {101, 0}};
  for (const Case& c : table) EXPECT_EQ(TransportKeyForCommand(c.id), c.key) << c.id;

  const struct FlagCase {
    uint16_t id;
    uint8_t playing;
    bool flagged;
  } flags[] = {{100, 0, true}, {93, 0, false}, {100, 1, false}, {100, 0, true}, {99, 0, false}};
  for (const FlagCase& c : flags) {
    SCOPED_TRACE(testing::Message() << c.id << (c.playing ? " playing" : " stopped"));
    gPlaying = c.playing;
    Command(c.id);
    EXPECT_EQ((gTransportKeyFlags & kTransportKeyWhileStopped) != 0, c.flagged);
  }
  gPlaying = 0;
}

// Activation and deactivation of the program set its background state once
// per change, only while the setup is kept and no beep or quit is pending;
// a change reaches the song position's activation step, which makes the
// resource file below every other one current again.
TEST_F(FrameMessages, ActivationFollowsTheProgramsStateOncePerChange) {
  int16_t first = -1, second = -1;
  ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&first, "frame_activation_a"));
  ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&second, "frame_activation_b"));
  const ResFileRef base = ResourceAllFiles().back()->ref;
  ASSERT_NE(base, second);
  const struct Step {
    const char* what;
    WPARAM active;
    uint8_t beep, quit;
    bool setupLoaded;
    uint16_t background;  // after the step
    bool activated;       // the activation step ran
  } steps[] = {
      {"deactivated", 0, 0, 0, true, 1, false},
      {"deactivated again", 0, 0, 0, true, 1, false},
      {"activated", 1, 0, 0, true, 0, true},
      {"activated again", 1, 0, 0, true, 0, false},
      {"deactivated while a beep is due", 0, 1, 0, true, 0, false},
      {"deactivated while quitting", 0, 0, 1, true, 0, false},
      {"deactivated without a setup", 0, 0, 0, false, 0, false},
      {"deactivated at last", 0, 0, 0, true, 1, false},
      {"back", 1, 0, 0, true, 0, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    TbResourceFileUse(second);
    gBeepPending = s.beep;
    gQuitRequested = s.quit;
    gSetupLoaded = s.setupLoaded;
    gFrameStateChangeTick = 77;
    gForegroundChangePending = 1;
    EXPECT_EQ(SendMessage(gFrameWindow, WM_ACTIVATEAPP, s.active, 0), 0);
    EXPECT_EQ(gInBackground, s.background);
    EXPECT_EQ(TbResourceFileCurrent() == base, s.activated);
    EXPECT_EQ(gForegroundChangePending, s.active ? 1 : 0) << "deactivation ends a pending z-order hold";
    const bool kept = !s.beep && !s.quit && s.setupLoaded;
    EXPECT_EQ(gFrameStateChangeTick, kept ? 0u : 77u);
  }
  gBeepPending = 0;
  gQuitRequested = 0;
  CloseProgramResources(&second);
  CloseProgramResources(&first);
}

TEST_F(FrameMessages, MinimisedShowCommands) {
  const struct Case {
    uint32_t command;
    bool minimised;
  } cases[] = {{SW_HIDE, true},           {SW_SHOWNORMAL, false},     {SW_SHOWMINIMIZED, true},
               {SW_SHOWMAXIMIZED, false}, {SW_SHOWNOACTIVATE, false}, {SW_SHOW, false},
               {SW_MINIMIZE, true},       {SW_SHOWMINNOACTIVE, true}, {SW_SHOWNA, false},
               {SW_RESTORE, false},       {10, false},                {11, true},
               {40, false}};
  for (const Case& c : cases) EXPECT_EQ(IsMinimisedShowCommand(c.command), c.minimised) << c.command;
}

// Minimising the frame puts the program in the background, restoring it
// brings it back; a hold on the z-order after an unhandled press keeps the
// state until the show state itself changes.
TEST_F(FrameMessages, MinimisingTheFramePutsTheProgramInTheBackground) {
  const auto changed = [] {
    WINDOWPOS pos{gFrameWindow, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER};
    SendMessage(gFrameWindow, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
  };
  ShowWindow(gFrameWindow, SW_SHOWNOACTIVATE);
  changed();
  EXPECT_EQ(gLastFrameShowCommand, int32_t(SW_SHOWNORMAL));
  EXPECT_EQ(gInBackground, 0);

  gForegroundChangePending = 1;
  ShowWindow(gFrameWindow, SW_MINIMIZE);
  changed();
  EXPECT_EQ(gLastFrameShowCommand, int32_t(SW_SHOWMINIMIZED));
  EXPECT_EQ(gForegroundChangePending, 0) << "the show state changed";
  EXPECT_EQ(gInBackground, 1);

  gForegroundChangePending = 1;
  gInBackground = 0;
  changed();
  EXPECT_EQ(gInBackground, 0) << "no change of show state: the pending hold keeps the state";

  gForegroundChangePending = 0;
  ShowWindow(gFrameWindow, SW_RESTORE);
  changed();
  EXPECT_EQ(gInBackground, 0);
  ShowWindow(gFrameWindow, SW_MINIMIZE);
  gQuitRequested = 1;
  changed();
  EXPECT_EQ(gInBackground, 0) << "nothing while quitting";
  gQuitRequested = 0;
  gSetupLoaded = false;
  changed();
  EXPECT_EQ(gInBackground, 0) << "nothing without the setup";
  gSetupLoaded = true;
  changed();
  EXPECT_EQ(gInBackground, 1);
}

// Over the frame, with nothing under the pointer that chooses a shape, the
// pointer becomes the arrow; while the program is busy or over the frame's
// border the frame leaves it alone.
TEST_F(FrameMessages, ThePointerIsTheArrowWhenNothingChoseAShape) {
  const HCURSOR arrow = LoadCursor(0, IDC_ARROW), wait = LoadCursor(0, IDC_WAIT);
  ASSERT_NE(arrow, wait);
  const struct Case {
    const char* what;
    LRESULT hit;
    int32_t modal;
    uint8_t alert;
    bool arrow;
  } cases[] = {
      {"client area", HTCLIENT, 0, 0, true},
      {"caption", HTCAPTION, 0, 0, true},
      {"nowhere", HTNOWHERE, 0, 0, true},
      {"border", HTBORDER, 0, 0, false},
      {"a modal dialog runs", HTCLIENT, 1, 0, false},
      {"an error message shows", HTCLIENT, 0, kAlertNoPump, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gModalActive = c.modal;
    gAlertFlags = c.alert;
    SetCursor(wait);
    SetCursorPos(30, 40);
    EXPECT_EQ(SendMessage(gFrameWindow, WM_SETCURSOR, gFrameWindow, MAKELPARAM(int32_t(c.hit), WM_MOUSEMOVE)), 0);
    EXPECT_EQ(GetCursor(), c.arrow ? arrow : wait);
    if (c.arrow) EXPECT_EQ(gEventRecord.where.h, 30);
  }
  gModalActive = 0;
  gAlertFlags = 0;
}

// The system's own state changes of the frame (flags only it sets) note
// their tick; while a press no window handled is pending, other windows
// keep their z-order and the Jukebox's change ends the hold.
TEST_F(FrameMessages, StateChangesOfTheFrameAndTheZOrderHold) {
  const HWND jukeboxWindow = MakeProgramWindow(&jukebox_, &gJukeboxWindow, kKindJukebox, 300);
  TimeAdvanceVirtual(5000000);
  const struct Case {
    const char* what;
    bool frame;
    UINT flags;
    bool noted;
  } cases[] = {
      {"a state change", true, 0x8000, true},
      {"an internal flag", true, 0x200000 | SWP_NOMOVE, true},
      {"a plain move", true, SWP_NOSIZE | SWP_NOZORDER, false},
      {"the older state flags", true, 0x53, false},
      {"another window's state change", false, 0x8000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gFrameStateChangeTick = 0;
    WINDOWPOS pos{c.frame ? gFrameWindow : jukeboxWindow, 0, 0, 0, 0, 0, c.flags};
    OnFramePosChanging(pos.hwnd, &pos);
    EXPECT_EQ(gFrameStateChangeTick, c.noted ? TbTicks() : 0u);
  }

  gForegroundChangePending = 1;
  WINDOWPOS frameMove{gFrameWindow, 0, 5, 5, 0, 0, SWP_NOSIZE};
  OnFramePosChanging(gFrameWindow, &frameMove);
  EXPECT_EQ(frameMove.flags & (SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER),
            UINT(SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER));
  EXPECT_FALSE(frameMove.flags & SWP_NOMOVE) << "it still moves";
  WINDOWPOS jukeboxMove{jukeboxWindow, 0, 5, 5, 0, 0, SWP_NOSIZE};
  OnFramePosChanging(jukeboxWindow, &jukeboxMove);
  EXPECT_EQ(gForegroundChangePending, 0);
  EXPECT_FALSE(jukeboxMove.flags & SWP_NOZORDER);
}

// A document handed over by another instance waits in the dropped files
// until the frame's command opens it; documents dropped meanwhile follow
// in order.
TEST_F(FrameMessages, AHandedOverDocumentOpensThroughTheQueue) {
  const char line[] = "\"/tmp/handed over.ksd\"";
  COPYDATASTRUCT data{0x5A5A, sizeof line, const_cast<char*>(line)};
  EXPECT_EQ(SendMessage(gFrameWindow, WM_COPYDATA, 0, LPARAM(&data)), 0);
  EXPECT_TRUE(gOpenedFiles.empty()) << "not inside the sender's call";
  FileSpec dropped{};
  dropped.name[0] = 4;
  std::memcpy(&dropped.name[1], "drop", 4);
  ASSERT_EQ(QueueDroppedFile(kKindTracks, 3, &dropped), noErr);
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, gFrameWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(message.wParam), kCommandOpenQueuedDocuments);
  DispatchMessage(&message);
  ASSERT_EQ(gOpenedFiles.size(), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&gOpenedFiles[0].name[1]), gOpenedFiles[0].name[0]),
            "/tmp/handed over.ksd");
  EXPECT_EQ(gOpenedFiles[1].name[0], 4);
  Command(kCommandOpenQueuedDocuments);
  EXPECT_EQ(gOpenedFiles.size(), 2u) << "each opens once";

  gAppStateBits = 0;
  EXPECT_EQ(SendMessage(gFrameWindow, WM_COPYDATA, 0, LPARAM(&data)), 0);
  EXPECT_FALSE(PeekMessage(&message, gFrameWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      << "nothing before the user interface has started";
}

// A click into the Jukebox's search field while it shows its placeholder
// empties it; the character typed then is the search, which the jukebox
// is told of.
TEST_F(FrameMessages, TypingIntoASearchFieldShowingItsPlaceholderSearchesForTheCharacter) {
  ShowWindow(gFrameWindow, SW_SHOWNOACTIVATE);
  gJukeboxSearchField = CreateSearchField(kJukeboxSearchFieldId);
  ASSERT_NE(gJukeboxSearchField, 0u);
  ShowWindow(gJukeboxSearchField, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(ShowsPlaceholder(gJukeboxSearchField));
  RECT field;
  GetWindowRect(gJukeboxSearchField, &field);
  SetCursorPos(field.left + 3, field.top + 3);
  SendMessage(gFrameWindow, WM_MOUSEACTIVATE, gFrameWindow, MAKELPARAM(int32_t(HTCLIENT), WM_LBUTTONDOWN));
  gJukeboxCalls.clear();
  SetFocus(gJukeboxSearchField);
  SendMessage(gJukeboxSearchField, WM_CHAR, 'x', 0);
  char text[64];
  GetWindowText(gJukeboxSearchField, text, sizeof text);
  EXPECT_STREQ(text, "x");
  ASSERT_FALSE(gJukeboxCalls.empty());
  EXPECT_EQ(gJukeboxCalls.back().command, 42);
  EXPECT_EQ(GetEditTextUnlessPlaceholder(gJukeboxSearchField)[0], 1);
  DestroyWindow(gJukeboxSearchField);
  gJukeboxSearchField = 0;
}

// While the window overview shows, the frame's caption keeps its state and
// the wheel does nothing.
TEST_F(FrameMessages, TheOverviewHoldsTheCaptionAndTheWheel) {
  gOverviewState = 1;
  EXPECT_EQ(SendMessage(gFrameWindow, WM_NCACTIVATE, 1, 0), 0);
  EXPECT_EQ(SendMessage(gFrameWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 0);
  gOverviewState = 0;
  EXPECT_EQ(SendMessage(gFrameWindow, WM_HOTKEY, 1, 0), 0);
}

// The frame passes the keyboard on to the front window, activating it
// first when the frame did not activate it last.
TEST_F(FrameMessages, TheFocusGoesOnToTheFrontWindowActivatedOnce) {
  ShowWindow(gFrameWindow, SW_SHOWNORMAL);
  const HWND tracksWindow = MakeProgramWindow(&tracks_, &gTrackWindow, kKindTracks, 0);
  LinkWindowRecord(&tracks_);
  gLastActivatedPort = nullptr;
  SendMessage(gFrameWindow, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(gLastActivatedPort, tracks_.port);
  EXPECT_EQ(GetFocus(), tracksWindow);

  gQuitRequested = 1;
  gLastActivatedPort = nullptr;
  SetFocus(gFrameWindow);
  SendMessage(gFrameWindow, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(gLastActivatedPort, nullptr) << "nothing while quitting";
  EXPECT_EQ(GetFocus(), gFrameWindow);
  gQuitRequested = 0;
  UnlinkWindowRecord(&tracks_);
  gLastActivatedPort = nullptr;
}

// A press into the Note Pad's text while another window lies above the
// Note Pad brings the Note Pad forward and is taken for that; once it is on
// top, presses reach the text.
TEST_F(FrameMessages, APressIntoTheNotePadBehindBringsItForward) {
  const HWND notePadWindow = MakeProgramWindow(&notePad_, &gNotePadWindow, kKindNotePad, 0);
  const HWND text = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, notePadWindow,
                                   kNotePadEditId, 0, nullptr);
  const HWND tracksWindow = MakeProgramWindow(&tracks_, &gTrackWindow, kKindTracks, 20);
  BringWindowToTop(tracksWindow);
  ASSERT_EQ(GetWindow(gFrameWindow, GW_CHILD), tracksWindow);
  const auto press = [&](UINT message) {
    MSGFILTER filter{};
    filter.nmhdr = {text, kNotePadEditId, EN_MSGFILTER};
    filter.msg = message;
    return SendMessage(gFrameWindow, WM_NOTIFY, kNotePadEditId, LPARAM(&filter));
  };
  EXPECT_EQ(press(WM_MOUSEMOVE), 0) << "only presses";
  EXPECT_EQ(GetWindow(gFrameWindow, GW_CHILD), tracksWindow);
  EXPECT_EQ(press(WM_RBUTTONDOWN), 1);
  EXPECT_EQ(GetWindow(gFrameWindow, GW_CHILD), notePadWindow);
  EXPECT_EQ(press(WM_LBUTTONDOWN), 0) << "on top, the press places the caret";
}

// A change of display reads the screen's depth again; static controls on
// the frame take the scheme's background.
TEST_F(FrameMessages, DisplayChangesAndStaticControlsFollowTheScreenAndScheme) {
  gScreenDepth = 0;
  EXPECT_EQ(SendMessage(gFrameWindow, WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768)), 0);
  EXPECT_EQ(gScreenDepth, GetDisplayBitsPerPixel());
  EXPECT_GT(gScreenDepth, 0);

  const HBRUSH savedBrush = gClassBackgroundBrush;
  gClassBackgroundBrush = CreateSolidBrush(RGB(1, 2, 3));
  const HDC dc = GetDC(gFrameWindow);
  SetBkColor(dc, RGB(9, 9, 9));
  EXPECT_EQ(SendMessage(gFrameWindow, WM_CTLCOLORSTATIC, WPARAM(dc), 0), LRESULT(gClassBackgroundBrush));
  EXPECT_EQ(SetBkColor(dc, RGB(9, 9, 9)), SchemeColorRef(kFrameBackgroundColour));
  ReleaseDC(gFrameWindow, dc);
  DeleteObject(gClassBackgroundBrush);
  gClassBackgroundBrush = savedBrush;
}

// Only device arrivals and changes of the device tree ask the next tick to
// count the MIDI devices again.
TEST_F(FrameMessages, DeviceArrivalsAreCountedForTheNextTick) {
  gDeviceChangePending = 0;
  for (WPARAM event : {DBT_DEVICEARRIVAL, WPARAM(0x8004), DBT_DEVNODES_CHANGED, WPARAM(0x0018)})
    SendMessage(gFrameWindow, WM_DEVICECHANGE, event, 0);
  EXPECT_EQ(gDeviceChangePending, 2);
  gQuitRequested = 1;
  SendMessage(gFrameWindow, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  EXPECT_EQ(gDeviceChangePending, 2);
  gQuitRequested = 0;
  gDeviceChangePending = 0;
}

}  // namespace

// A quit while a floating window runs a modal step of its own waits: the
// frame stays until the step is over.
TEST_F(FrameMessages, AQuitWaitsForAFloatingWindowsOwnModalStep) {
  gQuitRequested = 1;
  gFloatingWindowNesting = 1;
  EXPECT_EQ(SendMessage(gFrameWindow, WM_CLOSE, 0, 0), 0);
  EXPECT_NE(gFrameWindow, 0u);
  EXPECT_TRUE(IsWindow(gFrameWindow));
  gFloatingWindowNesting = 0;
  gQuitRequested = 0;
}
