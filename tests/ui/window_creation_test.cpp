// The program's windows made from compiled resources: document windows from
// 'WIND' as children of the frame with their kind and client rectangle,
// floating windows from dialog templates owned by the frame, every kind
// found again, damaged or missing resources refused without a window, and
// the Transport docked and floated again with its place and visibility.
#include "ui/window_creation.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/standin_app.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/controls.h"
#include "platform/win/message.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"
#include "platform/win/window_ports.h"
#include "tests/support/test_env.h"
#include "ui/transport_docking.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"

namespace fs = std::filesystem;

namespace {

struct DocumentCase {
  int16_t windId;
  int16_t kind;
  WindowRecord** global;
  Rect bounds;  // as the fixture gives it
  uint32_t addedStyle;
  uint32_t exStyle;
};

constexpr uint32_t kBoxes = WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

const DocumentCase kDocuments[] = {
    {350, kKindTransport, &gTransportWindow, {10, 20, 60, 320}, kBoxes, 0},
    {353, kKindTracks, &gTrackWindow, {40, 10, 300, 600}, kBoxes, WS_EX_ACCEPTFILES},
    {354, kKindSections, &gSectionsWindow, {30, 40, 200, 240}, kBoxes | WS_VSCROLL, 0},
    {355, kKindGraphicEditor, &gGraphicEditorWindow, {50, 60, 400, 700}, kBoxes, WS_EX_ACCEPTFILES},
    {357, kKindEventEditor, &gEventEditorWindow, {60, 70, 300, 400}, kBoxes | WS_VSCROLL, 0},
    {358, kKindNotePad, &gNotePadWindow, {70, 80, 200, 300}, WS_SYSMENU | WS_THICKFRAME, 0},
    {359, kKindMixer, &gMixerWindow, {80, 90, 300, 500}, kBoxes, 0},
    {360, kKindSectionEventEditor, &gSectionEventEditorWindow, {90, 100, 250, 350}, kBoxes | WS_VSCROLL, 0},
    {361, kKindRemoteControl, &gRemoteControlWindow, {100, 110, 200, 300}, kBoxes | WS_VSCROLL, 0},
    {362, kKindMarkers, &gMarkersWindow, {110, 120, 220, 320}, kBoxes | WS_VSCROLL, 0},
    {364, kKindPlugins, &gPluginsWindow, {120, 130, 330, 430}, kBoxes, 0},
    {365, kKindEffects, &gEfxWindow, {130, 140, 240, 440}, kBoxes, 0},
};

struct FloatingCase {
  int16_t templateId;
  int16_t kind;
  WindowRecord** global;
  Rect bounds;
  const char* title;
};

const FloatingCase kFloatings[] = {
    {462, kKindRecordLoop, &gRecordLoopWindow, {100, 200, 160, 420}, "Record Loop"},
    {567, kKindJukebox, &gJukeboxWindow, {120, 220, 320, 520}, "Jukebox"},
    {542, kKindGenerator, &gGeneratorWindow, {140, 240, 240, 440}, "Generator"},
    {300, kKindPopupMenu, &gPopupMenuWindow, {160, 260, 200, 300}, ""},
};

constexpr int16_t kShortWind = 370, kOverrunTitleWind = 371;

std::string Fixtures() {
  std::string text;
  for (const DocumentCase& c : kDocuments)
    text += "resource 'WIND' " + std::to_string(c.windId) + " { bounds " + std::to_string(c.bounds.top) + " " +
            std::to_string(c.bounds.left) + " " + std::to_string(c.bounds.bottom) + " " +
            std::to_string(c.bounds.right) + " visible goaway title \"Window " + std::to_string(c.windId) + "\" }\n";
  for (const FloatingCase& c : kFloatings)
    text += "resource 'KDLG' " + std::to_string(c.templateId) + " { bounds " + std::to_string(c.bounds.top) + " " +
            std::to_string(c.bounds.left) + " " + std::to_string(c.bounds.bottom) + " " +
            std::to_string(c.bounds.right) + " title \"" + c.title + "\" item 1 button rect 4 4 24 64 \"OK\" }\n";
  text += "resource 'KDLG' 23 { bounds 300 100 400 500 title \"Keyboard\" }\n";
  text += "resource 'KDLG' 350 { bounds 10 20 60 320 title \"Transport\" }\n";
  text += "resource 'KDLG' 556 { bounds 200 200 400 500 title \"About\" }\n";
  return text;
}

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND w = GetWindow(parent, GW_CHILD); w != 0; w = GetWindow(w, GW_HWNDNEXT)) children.push_back(w);
  return children;
}

class WindowCreation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = MakeTestFolder("window-creation");
    WriteFileBytes(folder + "/windows.r", Fixtures());
    const fs::path root = fs::path(TestDataPath("rescomp")).parent_path().parent_path().parent_path();
    const std::string command = "python3 '" + (root / "tools/rescomp/rescomp.py").string() + "' compile -o '" +
                                folder + "/windows.rsrc' '" + folder + "/windows.r' > '" + folder + "/log' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(folder + "/log");
    FileSpec spec = SpecOfPath(folder + "/windows");
    file_ = TbResourceFileOpen(&spec, kResPermReadWrite);
    ASSERT_NE(file_, -1);
    TbResourceFileUse(file_);
    // Damaged 'WIND's: one ends inside the rectangle, one's title runs past
    // the end of the data.
    AddResource(kShortWind, {0, 10, 0, 20, 0});
    std::vector<uint8_t> overrun = {0, 10, 0, 20, 0, 100, 0, 200, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 40, 'T', 'r'};
    AddResource(kOverrunTitleWind, overrun);

    WNDCLASS frameClass{0, FrameProc, 0, 0, 0, 0, 0, 0, nullptr, "WindowCreationFrame"};
    WNDCLASS childClass{CS_DBLCLKS, gWindowProcedures.DocumentWindowProc, 0, 0, gAppInstance, 0, 0, 0, nullptr,
                        gChildClassName};
    ASSERT_NE(RegisterClass(&frameClass), 0);
    ASSERT_NE(RegisterClass(&childClass), 0);
  }
  static void TearDownTestSuite() {
    if (file_ != -1) TbResourceFileClose(file_);
    file_ = -1;
  }
  static void AddResource(int16_t id, const std::vector<uint8_t>& bytes) {
    Handle h = 0;
    ASSERT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
    TbResourceAdd(h, FourCC("WIND"), id, nullptr);
    ASSERT_EQ(TbResourceLastError(), noErr);
  }

  void SetUp() override {
    ASSERT_NE(file_, -1);
    TbResourceFileUse(file_);
    frame_ = CreateWindowEx(0, "WindowCreationFrame", "Frame",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, 1000, 800, 0,
                            0, 0, nullptr);
    ASSERT_NE(frame_, 0u);
    SetWindowKindProp(frame_, kKindFrame);
    SetStandInFrameWindow(frame_);
  }
  void TearDown() override {
    for (WindowRecord* r = gWindowListHead; r != nullptr; r = r->next)
      if (r->window != 0 && IsWindow(r->window)) DestroyWindow(r->window);
    DestroyWindow(frame_);
    SetStandInFrameWindow(0);
    gWindowListHead = gWindowListTail = nullptr;
    for (const DocumentCase& c : kDocuments) *c.global = nullptr;
    for (const FloatingCase& c : kFloatings) *c.global = nullptr;
    gKeyboardWindow = gAboutWindow = nullptr;
    records_.clear();
  }

  // The tests' records outlive their bodies: TearDown walks the list.
  WindowRecord* Record() { return &records_.emplace_back(); }

  HWND frame_ = 0;
  std::deque<WindowRecord> records_;
  static int16_t file_;
};

int16_t WindowCreation::file_ = -1;

TEST_F(WindowCreation, DocumentWindowIsAChildOfTheFrameWithItsKindAndClientRectangle) {
  for (size_t i = 0; i < std::size(kDocuments); ++i) Record();
  std::deque<WindowRecord>& records = records_;
  for (size_t i = 0; i < std::size(kDocuments); ++i) {
    const DocumentCase& c = kDocuments[i];
    SCOPED_TRACE(c.windId);
    const uint8_t startVisible = c.kind == kKindTransport ? 0 : 1;
    ASSERT_EQ(CreateDocumentWindow(c.global, c.windId, &records[i], c.kind, startVisible), noErr);
    const HWND window = records[i].window;
    ASSERT_NE(window, 0u);
    EXPECT_EQ(*c.global, &records[i]);
    EXPECT_EQ(GetParent(window), frame_);
    EXPECT_TRUE(IsChild(frame_, window));
    EXPECT_EQ(GetProp(window, "MWID"), uintptr_t(c.kind));
    EXPECT_EQ(GetWindowKindProp(window), c.kind);
    EXPECT_EQ(records[i].kind, c.kind);
    EXPECT_EQ(records[i].startVisible, startVisible);
    // Made hidden: showing them is the placement's business.
    EXPECT_FALSE(IsWindowVisible(window));

    const uint32_t style = uint32_t(GetWindowLongPtr(window, GWL_STYLE));
    const uint32_t base = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION;
    EXPECT_EQ(style & ~WS_VISIBLE, base | c.addedStyle);
    EXPECT_EQ(uint32_t(GetWindowLongPtr(window, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES, c.exStyle);

    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, c.bounds.right - c.bounds.left);
    EXPECT_EQ(client.bottom, c.bounds.bottom - c.bounds.top);
    POINT origin{0, 0};
    MapWindowPoints(window, frame_, &origin, 1);
    EXPECT_EQ(origin.x, c.bounds.left);
    EXPECT_EQ(origin.y, c.bounds.top);

    ASSERT_NE(records[i].port, nullptr);
    EXPECT_EQ(TbHwndFromPort(records[i].port), window);
    EXPECT_EQ(FindWindowRecord(records[i].port), &records[i]);
    EXPECT_EQ(TbPortCurrentGet(), records[i].port);
  }
  // The list holds them in creation order.
  WindowRecord* r = gWindowListHead;
  for (WindowRecord& record : records) {
    ASSERT_EQ(r, &record);
    r = r->next;
  }
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(gWindowListTail, &records.back());
}

TEST_F(WindowCreation, TheGraphicEditorsTrackChoiceButtonShowsTheSymbolFontsArrow) {
  WindowRecord* record = Record();
  ASSERT_EQ(CreateDocumentWindow(&gGraphicEditorWindow, 355, record, kKindGraphicEditor, 1), noErr);
  ASSERT_NE(gTrackChoiceButton, 0u);
  EXPECT_EQ(GetParent(gTrackChoiceButton), record->window);
  EXPECT_EQ(uint32_t(GetWindowLongPtr(gTrackChoiceButton, GWLP_ID)), kTrackChoiceButtonId);
  EXPECT_EQ(uint32_t(GetWindowLongPtr(gTrackChoiceButton, GWL_STYLE)),
            WS_CHILD | WS_CLIPSIBLINGS | BS_FLAT | BS_NOTIFY);
  ASSERT_NE(SendMessage(gTrackChoiceButton, WM_GETFONT, 0, 0), 0);
  ShowWindow(record->window, SW_SHOWNA);
  ShowWindow(gTrackChoiceButton, SW_SHOWNA);
  DrawTextJournalClear();
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  bool shown = false;
  for (const DrawTextRecord& drawn : DrawTextJournalRead())
    shown = shown || (drawn.owner == gTrackChoiceButton && drawn.text == "\u21E9");
  EXPECT_TRUE(shown) << "the downward arrow, drawn from the symbol font's byte";
}

TEST_F(WindowCreation, EveryKindCreatedIsFoundAgain) {
  std::vector<WindowRecord*> documents, floatings;
  for (size_t i = 0; i < std::size(kDocuments); ++i) documents.push_back(Record());
  for (size_t i = 0; i < std::size(kFloatings); ++i) floatings.push_back(Record());
  for (size_t i = 0; i < std::size(kDocuments); ++i)
    ASSERT_EQ(CreateDocumentWindow(kDocuments[i].global, kDocuments[i].windId, documents[i], kDocuments[i].kind, 1),
              noErr);
  for (size_t i = 0; i < std::size(kFloatings); ++i)
    ASSERT_NE(CreateFloatingWindow(kFloatings[i].global, floatings[i], kFloatings[i].templateId, kFloatings[i].kind),
              0u);
  ASSERT_NE(CreateKeyboardWindow(), 0u);
  ASSERT_NE(CreateAboutWindow(), 0u);

  for (size_t i = 0; i < std::size(kDocuments); ++i) EXPECT_EQ(GetWindowByKind(kDocuments[i].kind), documents[i]);
  for (size_t i = 0; i < std::size(kFloatings); ++i) {
    SCOPED_TRACE(kFloatings[i].kind);
    // The custom popup window is reached through its own global only.
    EXPECT_EQ(GetWindowByKind(kFloatings[i].kind),
              kFloatings[i].kind == kKindPopupMenu ? nullptr : floatings[i]);
    EXPECT_EQ(*kFloatings[i].global, floatings[i]);
    EXPECT_EQ(GetWindowKindProp(floatings[i]->window), kFloatings[i].kind);
  }
  ASSERT_NE(GetWindowByKind(kKindKeyboard), nullptr);
  EXPECT_EQ(GetWindowKindProp(GetWindowByKind(kKindKeyboard)->window), kKindKeyboard);
  // The About window is made and listed but never answered by its kind.
  ASSERT_NE(gAboutWindow, nullptr);
  EXPECT_EQ(GetWindowKindProp(gAboutWindow->window), kKindAbout);
  for (int16_t kind : {int16_t(0), int16_t(1), kKindAbout, kKindProgressActivation, kKindUnused21,
                       kKindArpeggiatorOptions, kKindProgress, kKindPluginEditor, kKindPopupMenu})
    EXPECT_EQ(GetWindowByKind(kind), nullptr) << kind;
}

TEST_F(WindowCreation, FloatingWindowsAreOwnedByTheFrame) {
  for (const FloatingCase& c : kFloatings) {
    SCOPED_TRACE(c.templateId);
    WindowRecord& record = *Record();
    OSErr status = -1;
    const HWND window = CreateFloatingWindow(c.global, &record, c.templateId, c.kind, &status);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(status, noErr);
    EXPECT_EQ(record.window, window);
    EXPECT_EQ(record.kind, c.kind);
    EXPECT_EQ(GetWindow(window, GW_OWNER), frame_);
    EXPECT_FALSE(IsChild(frame_, window));
    EXPECT_NE(uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & WS_POPUP, 0u);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, c.bounds.right - c.bounds.left);
    EXPECT_EQ(client.bottom, c.bounds.bottom - c.bounds.top);
    char title[64] = {};
    GetWindowText(window, title, sizeof title);
    EXPECT_STREQ(title, c.title);
    ASSERT_NE(TbPortFromHwnd(window), nullptr);
    DestroyWindow(window);
    UnlinkWindowRecord(&record);
    *c.global = nullptr;
  }
}

TEST_F(WindowCreation, DamagedOrMissingResourcesGiveAStatusAndNoWindow) {
  const struct {
    int16_t windId;
    OSErr status;
  } cases[] = {
      {kShortWind, kErrRecordTooShort},
      {kOverrunTitleWind, kErrRecordTooShort},
      {399, kErrResNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windId);
    const std::vector<HWND> before = ChildrenOf(frame_);
    WindowRecord& record = *Record();
    EXPECT_EQ(CreateDocumentWindow(&gTrackWindow, c.windId, &record, kKindTracks, 1), c.status);
    EXPECT_EQ(record.window, 0u);
    EXPECT_EQ(gTrackWindow, nullptr);
    EXPECT_EQ(gWindowListHead, nullptr);
    EXPECT_EQ(ChildrenOf(frame_), before);

    OSErr status = noErr;
    EXPECT_EQ(CreateKindWindow(c.windId, kKindTracks, nullptr, nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, c.status);
  }
  // A missing dialog template: no window, the global untouched.
  WindowRecord& record = *Record();
  OSErr status = noErr;
  EXPECT_EQ(CreateFloatingWindow(&gJukeboxWindow, &record, 999, kKindJukebox, &status), 0u);
  EXPECT_EQ(status, kErrResNotFound);
  EXPECT_EQ(gJukeboxWindow, nullptr);
  EXPECT_EQ(gWindowListHead, nullptr);
}

TEST_F(WindowCreation, PluginEditorWithoutResourceIsOneHundredPixelsSquare) {
  for (int32_t flags : {kPluginEditorAsChild, 0}) {
    SCOPED_TRACE(flags);
    SIZE extent{-1, -1};
    TbPort* port = CreatePluginEditorWindow(nullptr, flags, &extent);
    ASSERT_NE(port, nullptr);
    const HWND window = TbHwndFromPort(port);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 100);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(extent.cx, outer.right - outer.left - 100);
    EXPECT_EQ(extent.cy, outer.bottom - outer.top - 100);
    // Both kinds say 666; only the child one lives inside the frame.
    EXPECT_EQ(GetWindowKindProp(window), kKindPluginEditor);
    EXPECT_EQ(IsChild(frame_, window), flags == kPluginEditorAsChild);
    DestroyWindow(window);
  }
}

TEST_F(WindowCreation, RecreatingSwapsDocumentAndFloatingWindowsKeepingTheRecord) {
  WindowRecord& record = *Record();
  ASSERT_EQ(CreateDocumentWindow(&gRecordLoopWindow, 350, &record, kKindRecordLoop, 1), noErr);
  ShowWindow(record.window, SW_SHOWNA);
  // The floating form is made from another template, 462.
  ASSERT_EQ(RecreateWindowAsFloating(&gRecordLoopWindow, 462, kKindRecordLoop, 150, 90), noErr);
  EXPECT_EQ(gRecordLoopWindow, &record);
  EXPECT_TRUE(IsFloatingWindow(record.port));
  EXPECT_TRUE(IsWindowVisible(record.window));
  RECT client;
  GetClientRect(record.window, &client);
  EXPECT_EQ(client.right, 150);
  EXPECT_EQ(client.bottom, 90);

  ASSERT_EQ(RecreateWindowAsFloating(&gRecordLoopWindow, 350, kKindRecordLoop, 120, 70), noErr);
  EXPECT_FALSE(IsFloatingWindow(record.port));
  EXPECT_TRUE(IsChild(frame_, record.window));
  EXPECT_TRUE(IsWindowVisible(record.window));
  GetClientRect(record.window, &client);
  EXPECT_EQ(client.right, 120);
  EXPECT_EQ(client.bottom, 70);
  // Listed once, whichever window it holds.
  EXPECT_EQ(gWindowListHead, &record);
  EXPECT_EQ(record.next, nullptr);
}

// The window's top-left on the screen and its client size are the ones given.
void ExpectPlace(HWND window, const RECT& place, const RECT& client) {
  RECT now, nowClient;
  GetWindowRect(window, &now);
  GetClientRect(window, &nowClient);
  EXPECT_EQ(now.left, place.left);
  EXPECT_EQ(now.top, place.top);
  EXPECT_EQ(nowClient.right, client.right);
  EXPECT_EQ(nowClient.bottom, client.bottom);
}

TEST_F(WindowCreation, TheTransportFloatsAndDocksAgainInItsPlaceKeepingItsVisibility) {
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    WindowRecord& record = *Record();
    ASSERT_EQ(CreateDocumentWindow(&gTransportWindow, 350, &record, kKindTransport, 0), noErr);
    if (visible) ShowWindow(record.window, SW_SHOWNA);
    RECT docked, client;
    GetWindowRect(record.window, &docked);
    GetClientRect(record.window, &client);
    gWindowOptionWord = kWindowOptionDockedTransport | 0x0400;  // the Mixer's bit stays as it is

    ASSERT_EQ(ToggleFloatingTransport(), noErr);
    EXPECT_EQ(gTransportWindow, &record);
    EXPECT_NE(uint32_t(GetWindowLongPtr(record.window, GWL_STYLE)) & WS_POPUP, 0u);
    EXPECT_EQ(GetWindow(record.window, GW_OWNER), frame_);
    EXPECT_EQ(gWindowOptionWord, 0x0400);
    EXPECT_EQ(IsWindowVisible(record.window), visible);
    ExpectPlace(record.window, docked, client);

    ASSERT_EQ(ToggleFloatingTransport(), noErr);
    EXPECT_TRUE(IsChild(frame_, record.window));
    EXPECT_EQ(GetWindowKindProp(record.window), kKindTransport);
    EXPECT_EQ(gWindowOptionWord, kWindowOptionDockedTransport | 0x0400);
    EXPECT_EQ(GetWindowLongPtr(record.window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(TransportSubclassProc));
    EXPECT_EQ(IsWindowVisible(record.window), visible);
    ExpectPlace(record.window, docked, client);
    ASSERT_NE(record.port, nullptr);
    EXPECT_EQ(TbHwndFromPort(record.port), record.window);
    EXPECT_EQ(gWindowListHead, &record);  // listed once
    DestroyWindow(record.window);
    UnlinkWindowRecord(&record);
    gTransportWindow = nullptr;
  }
  gTransportWindow = nullptr;
  EXPECT_EQ(ToggleFloatingTransport(), kErrParam);
  gWindowOptionWord = 0;
}

struct ChildMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool takeDefault;
};
std::vector<ChildMessage> gChildMessages;
LRESULT RecordChildMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool takeDefault) {
  gChildMessages.push_back({window, message, wParam, lParam, takeDefault});
  return 99;
}

TEST_F(WindowCreation, TheDockedTransportNeverTakesTheActivationFromAClick) {
  WindowRecord& record = *Record();
  ASSERT_EQ(CreateDocumentWindow(&gTransportWindow, 350, &record, kKindTransport, 0), noErr);
  ASSERT_EQ(ToggleFloatingTransport(), noErr);
  ASSERT_EQ(ToggleFloatingTransport(), noErr);  // docked, behind the subclass
  const HWND window = record.window;
  const auto saved = gWindowProcedures.ChildWindowMessage;
  gWindowProcedures.ChildWindowMessage = RecordChildMessage;
  const struct Case {
    UINT message;
    WPARAM wParam;
    LRESULT result;
    bool toChildActivate;
  } cases[] = {
      {WM_MOUSEACTIVATE, 0, MA_NOACTIVATE, false},
      {WM_ACTIVATE, WA_ACTIVE, 0, true},
      {WM_ACTIVATE, WA_CLICKACTIVE, 0, false},
      {WM_ACTIVATE, WA_INACTIVE, 0, false},                      // the kept procedure's
      {WM_GETTEXTLENGTH, 0, LRESULT(std::strlen("Window 350")), false},  // the kept procedure's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.wParam);
    gChildMessages.clear();
    EXPECT_EQ(SendMessage(window, c.message, c.wParam, 0x1234), c.result);
    ASSERT_EQ(gChildMessages.size(), c.toChildActivate ? 1u : 0u);
    if (c.toChildActivate) {
      EXPECT_EQ(gChildMessages[0].window, window);
      EXPECT_EQ(gChildMessages[0].message, UINT(WM_CHILDACTIVATE));
      EXPECT_EQ(gChildMessages[0].wParam, c.wParam);
      EXPECT_EQ(gChildMessages[0].lParam, 0x1234);
      EXPECT_FALSE(gChildMessages[0].takeDefault);
    }
  }
  gWindowProcedures.ChildWindowMessage = saved;
  gWindowOptionWord = 0;
}

}  // namespace
