// The program's windows made from compiled resources: document windows from
// 'WIND' as children of the frame with their kind and client rectangle,
// floating windows from dialog templates owned by the frame, every kind
// found again, and damaged or missing resources refused without a window.
#include "ui/window_creation.h"

#include "tests/ui/window_creation_fixture.h"

namespace {

// Each row of kDocuments is created and checked in turn while the earlier windows stay alive, so
// the walk of the linked list at the end has them all to go through.
TEST_F(WindowCreation, DocumentWindowIsAChildOfTheFrameWithItsKindAndClientRectangle) {
  for (size_t i = 0; i < std::size(kDocuments); ++i) Record();
  // The globals and the window list keep pointers to these records. A deque does not move its
  // elements when it grows at an end, so those pointers stay good.
  std::deque<WindowRecord>& records = records_;
  for (size_t i = 0; i < std::size(kDocuments); ++i) {
    const DocumentCase& c = kDocuments[i];
    SCOPED_TRACE(c.windId);
    // The transport row asks for 0 and the others for 1, so both values must reach the record. The
    // window itself is expected hidden either way.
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
    // WS_VISIBLE is masked out because visibility has its own check above. The rest is compared
    // for equality, so a style bit too many fails as well as one missing.
    EXPECT_EQ(style & ~WS_VISIBLE, base | c.addedStyle);
    EXPECT_EQ(uint32_t(GetWindowLongPtr(window, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES, c.exStyle);

    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    // GetClientRect gives a left and top of zero, so right and bottom are the width and height.
    // They must match the bounds without caption or border.
    EXPECT_EQ(client.right, c.bounds.right - c.bounds.left);
    EXPECT_EQ(client.bottom, c.bounds.bottom - c.bounds.top);
    // The client area's corner, not the outer window's, has to land on the bounds' left and top in
    // the frame's client coordinates.
    POINT origin{0, 0};
    MapWindowPoints(window, frame_, &origin, 1);
    EXPECT_EQ(origin.x, c.bounds.left);
    EXPECT_EQ(origin.y, c.bounds.top);

    ASSERT_NE(records[i].port, nullptr);
    EXPECT_EQ(TbHwndFromPort(records[i].port), window);
    EXPECT_EQ(FindWindowRecord(records[i].port), &records[i]);
    // Checked inside the loop because the next creation is expected to make its own port current.
    EXPECT_EQ(TbPortCurrentGet(), records[i].port);
  }
  // The list holds them in creation order.
  WindowRecord* r = gWindowListHead;
  // Records were taken in index order and windows made in the same order. If the list is too
  // short, r is null and the assertion stops the test before r->next is read.
  for (WindowRecord& record : records) {
    ASSERT_EQ(r, &record);
    r = r->next;
  }
  // The last record must end the chain and also be the tail; a stale tail would pass the walk
  // alone.
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(gWindowListTail, &records.back());
}

TEST_F(WindowCreation, TheGraphicEditorsTrackChoiceButtonShowsTheSymbolFontsArrow) {
  WindowRecord* record = Record();
  ASSERT_EQ(CreateDocumentWindow(&gGraphicEditorWindow, 355, record, kKindGraphicEditor, 1), noErr);
  // Creating the editor window also fills this global with its child button.
  ASSERT_NE(gTrackChoiceButton, 0u);
  EXPECT_EQ(GetParent(gTrackChoiceButton), record->window);
  EXPECT_EQ(uint32_t(GetWindowLongPtr(gTrackChoiceButton, GWLP_ID)), kTrackChoiceButtonId);
  // The exact style has no WS_VISIBLE, so the button needs its own ShowWindow below, besides the
  // parent's.
  EXPECT_EQ(uint32_t(GetWindowLongPtr(gTrackChoiceButton, GWL_STYLE)),
            WS_CHILD | WS_CLIPSIBLINGS | BS_FLAT | BS_NOTIFY);
  // WM_GETFONT answers 0 for a control still using the system font, so a nonzero result means a
  // font was set.
  ASSERT_NE(SendMessage(gTrackChoiceButton, WM_GETFONT, 0, 0), 0);
  ShowWindow(record->window, SW_SHOWNA);
  ShowWindow(gTrackChoiceButton, SW_SHOWNA);
  // Cleared before the messages are pumped, so the arrow must come from the painting dispatched
  // below.
  DrawTextJournalClear();
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  // One matching record is enough. The owner is compared too, so the same character drawn by
  // another window does not count.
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

  // Lookups wait until all the windows exist, so an answer that merely took the first or last
  // listed record would fail.
  for (size_t i = 0; i < std::size(kDocuments); ++i) EXPECT_EQ(GetWindowByKind(kDocuments[i].kind), documents[i]);
  for (size_t i = 0; i < std::size(kFloatings); ++i) {
    SCOPED_TRACE(kFloatings[i].kind);
    // The custom popup window is reached through its own global only.
    EXPECT_EQ(GetWindowByKind(kFloatings[i].kind),
              kFloatings[i].kind == kKindPopupMenu ? nullptr : floatings[i]);
    EXPECT_EQ(*kFloatings[i].global, floatings[i]);
    EXPECT_EQ(GetWindowKindProp(floatings[i]->window), kFloatings[i].kind);
  }
  // The lists whose rows scroll come with their bar: the window's own
  // WS_VSCROLL bar is not one the scroll-bar services reach.
  for (int16_t kind : {kKindSections, kKindRemoteControl, kKindMarkers})
    EXPECT_NE(GetWindowByKind(kind)->control1, HWND(0)) << kind;
  ASSERT_NE(GetWindowByKind(kKindKeyboard), nullptr);
  EXPECT_EQ(GetWindowKindProp(GetWindowByKind(kKindKeyboard)->window), kKindKeyboard);
  // The About window is made and listed but never answered by its kind.
  ASSERT_NE(gAboutWindow, nullptr);
  EXPECT_EQ(GetWindowKindProp(gAboutWindow->window), kKindAbout);
  // The About window is alive at this point, so null for its kind is a refusal and not just an
  // absence.
  for (int16_t kind : {int16_t(0), int16_t(1), kKindAbout, kKindProgressActivation, kKindUnused21,
                       kKindArpeggiatorOptions, kKindProgress, kKindPluginEditor, kKindPopupMenu})
    EXPECT_EQ(GetWindowByKind(kind), nullptr) << kind;
}

TEST_F(WindowCreation, FloatingWindowsAreOwnedByTheFrame) {
  for (const FloatingCase& c : kFloatings) {
    SCOPED_TRACE(c.templateId);
    WindowRecord& record = *Record();
    // Starts as an error value, so noErr below shows that the call wrote it.
    OSErr status = -1;
    const HWND window = CreateFloatingWindow(c.global, &record, c.templateId, c.kind, &status);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(status, noErr);
    EXPECT_EQ(record.window, window);
    EXPECT_EQ(record.kind, c.kind);
    // An owned popup is not a child: it has the frame as GW_OWNER, yet IsChild is false.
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
    // The window, its list entry and the global are all cleared before the next template is tried.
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
    // Comparing the frame's children before and after catches a window that was made and then left
    // behind by a failed call.
    const std::vector<HWND> before = ChildrenOf(frame_);
    WindowRecord& record = *Record();
    EXPECT_EQ(CreateDocumentWindow(&gTrackWindow, c.windId, &record, kKindTracks, 1), c.status);
    EXPECT_EQ(record.window, 0u);
    EXPECT_EQ(gTrackWindow, nullptr);
    EXPECT_EQ(gWindowListHead, nullptr);
    EXPECT_EQ(ChildrenOf(frame_), before);

    // Starts as noErr, the reverse of the floating test, so the expected error has to be written
    // by the call.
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
    // The extent should come back as what the border and caption add: an outer width of 108 around
    // the 100 pixel client would give 8.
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
  // Shown first, so the checks below can tell that visibility carries over to each new window.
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

  // The same call, given the document's own resource 350, goes back to a child of the frame. The
  // size comes from the arguments, 120 by 70.
  ASSERT_EQ(RecreateWindowAsFloating(&gRecordLoopWindow, 350, kKindRecordLoop, 120, 70), noErr);
  EXPECT_FALSE(IsFloatingWindow(record.port));
  EXPECT_TRUE(IsChild(frame_, record.window));
  EXPECT_TRUE(IsWindowVisible(record.window));
  GetClientRect(record.window, &client);
  EXPECT_EQ(client.right, 120);
  EXPECT_EQ(client.bottom, 70);
  // Listed once, whichever window it holds.
  EXPECT_EQ(gWindowListHead, &record);
  // With the head being this record, a null next means that two recreations added no second entry.
  EXPECT_EQ(record.next, nullptr);
}

}  // namespace
