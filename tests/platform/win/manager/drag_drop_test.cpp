// Drags inside the desktop and files dropped on it from other programs:
// the targets hear of a drag as the pointer moves over them and of a drop
// when the source says so; file lists are read within their block.
#include "platform/win/manager/drag_drop.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/backend/backend_drop.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/recording_drop_target.h"
#include "tests/support/test_env.h"
#include "tests/platform/win/win_fixture.h"

namespace {

// The source of the program: Escape cancels, letting the button go drops.
class ButtonSource final : public IDropSource {
 public:
  std::vector<uint32_t> feedback;
  HRESULT QueryInterface(const GUID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed because the source lives on the test's stack and is not freed by its last
  // release.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  // Escape is looked at first, so it cancels even if the button has been let go as well. While the
  // left button is held the drag goes on.
  HRESULT QueryContinueDrag(bool escape, uint32_t keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(uint32_t effect) override {
    feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
};

// The handle starts at 0 and the first append makes the block, so no names at all give a handle of
// 0. The caller owns the result.
Handle FileList(const std::vector<std::string>& names) {
  Handle list = 0;
  for (const std::string& name : names) EXPECT_EQ(DropFilesAppend(&list, name), S_OK);
  return list;
}

// A data object over a file list; the list stays with the holder, which
// releases it after the object.
struct FileListObject {
  // Creates the object with one format and its medium. The test holds the object's reference and
  // must release it before this holder goes out of scope, since the destructor frees just the
  // list.
  explicit FileListObject(const std::vector<std::string>& names) {
    const FORMATETC format{CF_HDROP, 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    medium = STGMEDIUM{TYMED_HGLOBAL, FileList(names), 0};
    object = CDataObject::Create(&format, &medium, 1);
  }
  ~FileListObject() { ReleaseStgMedium(&medium); }
  STGMEDIUM medium{};
  CDataObject* object = nullptr;
};

class DragDropTest : public WinTest {
 protected:
  // Revokes before the base class tears down, which also covers a test that registered without a
  // Registrations guard.
  void TearDown() override {
    RevokeAll();
    WinTest::TearDown();
  }
  // Results are ignored and the list is emptied, so running it from both the guard and TearDown
  // does no harm.
  void RevokeAll() {
    for (HWND window : registered_) RevokeDragDrop(window);
    registered_.clear();
  }
  // A revoke releases its target: the registrations end before the test's
  // own targets, declared before this, go out of scope.
  struct Registrations {
    DragDropTest* test;
    // Locals are destroyed in reverse order, so a guard declared after the targets runs while they
    // are still alive.
    ~Registrations() { test->RevokeAll(); }
  };
  // Remembers the window for RevokeAll. A failed assertion leaves this helper alone, not the test
  // that called it.
  void Register(HWND window, RecordingTarget* target) {
    ASSERT_EQ(RegisterDragDrop(window, target), S_OK);
    registered_.push_back(window);
  }
  // The button goes down at a screen point; the script then moves and
  // lets go or presses Escape, each step 10 ms after the one before.
  static void PressAt(POINT at) {
    // The move comes first so that the press lands at the point, and the drain lets both be
    // handled before the caller starts its drag.
    WinScriptMouseMove(TimeMilliseconds(), at.x, at.y);
    WinScriptButton(TimeMilliseconds(), WinButton::kLeft, true);
    Drain();
  }
  static POINT Screen(HWND window, int32_t x, int32_t y) {
    POINT at{x, y};
    ClientToScreen(window, &at);
    return at;
  }

  std::vector<HWND> registered_;
};

TEST_F(DragDropTest, FileListsRoundTripAndDamagedOnesGiveNoNames) {
  const Handle list = FileList({"/tmp/a song.mid", "/tmp/b.ksd"});
  std::vector<std::string> names;
  ASSERT_EQ(DropFilesRead(list, &names), S_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"/tmp/a song.mid", "/tmp/b.ksd"}));
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(list, &size));
  // A header of 20 bytes, 15 + 1 for the first name, 10 + 1 for the second and the NUL that closes
  // the list: 48 in all.
  ASSERT_EQ(size, 20 + 16 + 11 + 1);
  DROPFILES head;
  std::memcpy(&head, bytes, sizeof head);
  // The names begin directly after the header.
  EXPECT_EQ(head.pFiles, 20u);
  EXPECT_EQ(head.fWide, 0);
  EXPECT_EQ(bytes[size - 1], 0);
  // The last two bytes are the NUL of the last name and the one that ends the list.
  EXPECT_EQ(bytes[size - 2], 0);
  Handle empty = 0;
  // An empty name would read as the end of the list, and a NUL inside a name would cut it in two.
  // Both are refused before any block is made, so the handle stays 0.
  EXPECT_EQ(DropFilesAppend(&empty, ""), E_INVALIDARG);
  EXPECT_EQ(DropFilesAppend(&empty, std::string("a\0b", 3)), E_INVALIDARG);
  EXPECT_EQ(empty, 0u);

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Builds a 20-byte header with the two fields that matter here: the offset of the names at byte
  // 0 and the wide flag at byte 16.
  auto header = [](uint32_t offset, int32_t wide) {
    std::vector<uint8_t> bytes(20, 0);
    std::memcpy(bytes.data(), &offset, 4);
    std::memcpy(bytes.data() + 16, &wide, 4);
    return bytes;
  };
  // The tails hold NULs, so the cases that need them pass a string with an explicit length.
  auto with = [](std::vector<uint8_t> bytes, const std::string& tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  // Each block breaks one rule of the layout. The last one ends its name properly but lacks the
  // second NUL, so a reader looking for another name would run off the block.
  const Damage cases[] = {
      {"shorter than its header", {20, 0, 0, 0, 0}},
      {"offset past the block", with(header(400, 0), std::string("a\0\0", 3))},
      {"offset inside the header", with(header(4, 0), std::string("a\0\0", 3))},
      {"wide names", with(header(20, 1), std::string("a\0\0\0\0\0", 6))},
      {"a name without its NUL", with(header(20, 0), "abc")},
      {"a list without its closing NUL", with(header(20, 0), std::string("abc\0", 4))},
  };
  for (const Damage& damage : cases) {
    Handle block = 0;
    ASSERT_EQ(TbHandleFromBytes(damage.bytes.data(), &block, int32_t(damage.bytes.size())), noErr);
    // Filled beforehand so that a failed read has to empty the list, not merely leave it alone.
    names = {"left over"};
    EXPECT_EQ(DropFilesRead(block, &names), E_INVALIDARG) << damage.what;
    EXPECT_TRUE(names.empty()) << damage.what;
    TbHandleDispose(block);
  }
  TbHandleDispose(list);
}

TEST_F(DragDropTest, DataObjectsGiveCopiesOfMatchingGlobalMemoryOnly) {
  FileListObject held({"/tmp/x.mid"});
  CDataObject* data = held.object;
  ASSERT_NE(data, nullptr);
  struct Request {
    uint16_t format;
    uint32_t aspect, storage;
    HRESULT expected;
  };
  // The storage field is a set of flags: asking for global memory or a stream succeeds because one
  // of them fits, while a stream alone does not. The format and the aspect must match too.
  const Request cases[] = {
      {CF_HDROP, DVASPECT_CONTENT, TYMED_HGLOBAL, S_OK},
      {CF_HDROP, DVASPECT_CONTENT, TYMED_HGLOBAL | TYMED_ISTREAM, S_OK},
      {CF_HDROP, DVASPECT_CONTENT, TYMED_ISTREAM, DV_E_FORMATETC},
      {CF_TEXT, DVASPECT_CONTENT, TYMED_HGLOBAL, DV_E_FORMATETC},
      {CF_HDROP, 4, TYMED_HGLOBAL, DV_E_FORMATETC},
  };
  for (const Request& request : cases) {
    const FORMATETC format{request.format, 0, 0, request.aspect, -1, request.storage};
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&format, &medium), request.expected) << request.format << " " << request.storage;
    // The query answers S_FALSE for a mismatch, where GetData returns an error code.
    EXPECT_EQ(data->QueryGetData(&format), request.expected == S_OK ? S_OK : S_FALSE);
    if (request.expected != S_OK) continue;
    // Each call gives a copy of its own, which the caller releases.
    STGMEDIUM second{};
    ASSERT_EQ(data->GetData(&format, &second), S_OK);
    EXPECT_NE(medium.hGlobal, second.hGlobal);
    std::vector<std::string> names;
    ASSERT_EQ(DropFilesRead(medium.hGlobal, &names), S_OK);
    EXPECT_EQ(names, std::vector<std::string>{"/tmp/x.mid"});
    ReleaseStgMedium(&medium);
    ReleaseStgMedium(&second);
  }
  const FORMATETC files{CF_HDROP, 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM here{};
  // Refused even for the format the object does offer.
  EXPECT_EQ(data->GetDataHere(&files, &here), DV_E_FORMATETC);
  EXPECT_EQ(data->SetData(&files, &here, false), E_NOTIMPL);
  FORMATETC canonical = files;
  // A marker value: the call must clear this field although it reports that it is not implemented.
  canonical.ptd = 77;
  EXPECT_EQ(data->GetCanonicalFormatEtc(&files, &canonical), E_NOTIMPL);
  EXPECT_EQ(canonical.ptd, 0u);
  void* asked = nullptr;
  EXPECT_EQ(data->QueryInterface(IID_IDataObject, &asked), S_OK);
  EXPECT_EQ(asked, static_cast<IDataObject*>(data));
  EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &asked), E_NOINTERFACE);
  // The successful QueryInterface took a reference and the refused one did not, so the count goes
  // from 2 to 1 and then to 0.
  EXPECT_EQ(data->Release(), 1u);
  EXPECT_EQ(data->Release(), 0u);
}

TEST_F(DragDropTest, ADragEntersLeavesAndDropsOnTheTargetsUnderThePointer) {
  const HWND frame = Frame(100, 100, 500, 400);
  const HWND left = Child(frame, 10, 10, 150, 150, 1);
  const HWND right = Child(frame, 200, 10, 150, 150, 2);
  const HWND inner = Child(right, 20, 20, 50, 50, 3);  // no target: its parent takes the drag
  RecordingTarget leftTarget, rightTarget;
  const Registrations registrations{this};
  Register(left, &leftTarget);
  Register(right, &rightTarget);
  // The refused registration must leave the first one in place. The count of 2 below is the test's
  // own reference plus that of the registration.
  EXPECT_EQ(RegisterDragDrop(left, &rightTarget), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(leftTarget.references, 2u);
  Drain();

  // The press is on the bare frame, below and to the right of both children, so the drag starts
  // over no target.
  PressAt(Screen(frame, 400, 300));
  const uint32_t now = TimeMilliseconds();
  // Point b is on the inner child, at (25, 25) of the right one.
  const POINT a = Screen(left, 30, 40), b = Screen(inner, 5, 5), c = Screen(right, 100, 100);
  // The whole script is queued now because DoDragDrop does not return until the drag is over; its
  // loop takes these steps as their times come.
  WinScriptMouseMove(now + 10, a.x, a.y);
  WinScriptMouseMove(now + 20, b.x, b.y);
  WinScriptMouseMove(now + 30, c.x, c.y);
  WinScriptButton(now + 40, WinButton::kLeft, false);
  FileListObject held({"/tmp/song.mid"});
  CDataObject* data = held.object;
  ButtonSource source;
  // Cleared after the press, so that the checks on mouse messages below cover the drag alone.
  MessageLog().clear();
  // An odd starting value shows that the call really writes the effect.
  uint32_t effect = 99;
  EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  // The left target hears of point a and then of the pointer going to b.
  EXPECT_EQ(leftTarget.Whats(), (std::vector<std::string>{"enter", "leave"}));
  EXPECT_EQ(leftTarget.calls[0].at.x, a.x);
  EXPECT_EQ(leftTarget.calls[0].at.y, a.y);
  EXPECT_EQ(leftTarget.calls[0].keys, uint32_t(MK_LBUTTON));
  // Point b enters the right target through the inner child. Point c is on the right window
  // itself, which is the same target, so it gives an over and not a second enter; the release
  // there gives the drop.
  EXPECT_EQ(rightTarget.Whats(), (std::vector<std::string>{"enter", "over", "drop"}));
  EXPECT_EQ(rightTarget.calls[2].at.x, c.x);
  EXPECT_EQ(rightTarget.calls[2].at.y, c.y);
  EXPECT_EQ(rightTarget.dropped, std::vector<std::string>{"/tmp/song.mid"});
  // The targets hold no reference beyond the registration once it ends.
  EXPECT_EQ(leftTarget.references, 2u);
  EXPECT_EQ(rightTarget.references, 2u);
  EXPECT_FALSE(WinDragLoopRunning());
  // The windows under the drag were never sent its mouse.
  Drain();
  for (HWND window : {frame, left, right, inner}) {
    EXPECT_TRUE(Received(window, WM_MOUSEMOVE).empty());
    EXPECT_TRUE(Received(window, WM_LBUTTONUP).empty());
  }
  // Reaching 0 here shows that neither the drag loop nor the targets kept the data object.
  EXPECT_EQ(data->Release(), 0u);
}

TEST_F(DragDropTest, EscapeARefusingTargetAndTheEndOfInputCancel) {
  const HWND frame = Frame(100, 100, 500, 400);
  const HWND child = Child(frame, 10, 10, 150, 150);
  RecordingTarget target;
  const Registrations registrations{this};
  Register(child, &target);
  Drain();
  const POINT over = Screen(child, 20, 20);
  struct Ending {
    const char* what;
    bool refuse;
    bool escape;
    bool release;
    std::vector<std::string> heard;
  };
  // All three endings sound alike to the target, an enter and then a leave without a drop. The
  // refusing target gets that even though the button is let go over it.
  const Ending cases[] = {
      {"Escape pressed", false, true, false, {"enter", "leave"}},
      {"a target that refuses", true, false, true, {"enter", "leave"}},
      {"the script runs out with the button held", false, false, false, {"enter", "leave"}},
  };
  for (const Ending& ending : cases) {
    target.calls.clear();
    target.refuse = ending.refuse;
    PressAt(Screen(frame, 400, 300));
    const uint32_t now = TimeMilliseconds();
    WinScriptMouseMove(now + 10, over.x, over.y);
    // Escape goes down while the button is still held, so the cancel cannot come from a release.
    if (ending.escape) WinScriptKey(now + 20, VK_ESCAPE, true, 0);
    if (ending.release) WinScriptButton(now + 30, WinButton::kLeft, false);
    FileListObject held({"/tmp/song.mid"});
    CDataObject* data = held.object;
    ButtonSource source;
    uint32_t effect = 99;
    EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL) << ending.what;
    EXPECT_EQ(effect, DROPEFFECT_NONE) << ending.what;
    EXPECT_EQ(target.Whats(), ending.heard) << ending.what;
    // Released by hand, before the holder frees the list at the end of the round.
    data->Release();
    // Two of the cases end with the button still down, so the input is reset before the next
    // press.
    WinInputReset();
    Drain();
  }
}

TEST_F(DragDropTest, FilesFromTheDesktopReachARegisteredTargetInPlaceOfDropMessages) {
  // Both windows accept dropped files by style, so what decides between a target and a message is
  // the registration.
  const HWND frame = CreateWindowEx(WS_EX_ACCEPTFILES, kClickClass, "Drop here", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    100, 100, 400, 300, 0, 0, 0, nullptr);
  const HWND plain = CreateWindowEx(WS_EX_ACCEPTFILES, kClickClass, "No target", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    600, 100, 300, 300, 0, 0, 0, nullptr);
  const HWND child = Child(frame, 20, 20, 100, 100);
  RecordingTarget target;
  const Registrations registrations{this};
  Register(frame, &target);
  Drain();
  MessageLog().clear();
  // The point is over the child, which has no target; the drop must find the one registered for
  // its frame.
  const POINT at = Screen(child, 5, 6);
  ASSERT_TRUE(WinDropFiles({"/tmp/one.mid", "/tmp/two.ksd"}, at));
  // Nothing happens inside the backend's pump: the drop waits for the loop.
  EXPECT_TRUE(target.calls.empty());
  Drain();
  // Files from outside reach a target by the same calls as a drag that began inside the program.
  EXPECT_EQ(target.Whats(), (std::vector<std::string>{"enter", "over", "drop"}));
  EXPECT_EQ(target.calls[2].at.x, at.x);
  EXPECT_EQ(target.calls[2].at.y, at.y);
  EXPECT_EQ(target.dropped, (std::vector<std::string>{"/tmp/one.mid", "/tmp/two.ksd"}));
  EXPECT_TRUE(Received(frame, WM_DROPFILES).empty());
  EXPECT_EQ(target.references, 2u);
  // A window without a target still gets the message.
  ASSERT_TRUE(WinDropFiles({"/tmp/three.mid"}, Screen(plain, 10, 10)));
  Drain();
  const std::vector<Logged> drops = Received(plain, WM_DROPFILES);
  ASSERT_EQ(drops.size(), 1u);
  // The receiver of the message owns the file list and frees it.
  DragFinish(HDROP(drops[0].wParam));
  // A revoked window has no target any more.
  ASSERT_EQ(RevokeDragDrop(frame), S_OK);
  EXPECT_EQ(RevokeDragDrop(frame), DRAGDROP_E_NOTREGISTERED);
  // The window is already revoked, so the guard has nothing left to do.
  registered_.clear();
  // Just the test's own reference remains.
  EXPECT_EQ(target.references, 1u);
  EXPECT_EQ(WinDropTargetAt(at, nullptr), nullptr);
}

}  // namespace

namespace {

// A data object offering files made on demand: their names as one list and
// each one's bytes by its index; the blocks stay with the holder.
struct PromisedFiles {
  // Formats and media run in parallel: entry 0 is the list of names and entry i + 1 the bytes of
  // file i, which carries i as its index. Two files therefore give three entries.
  PromisedFiles(const std::vector<std::string>& names, const std::vector<std::string>& contents) {
    formats.push_back({uint16_t(CF_FILE_NAMES), 0, 0, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    media.push_back({TYMED_HGLOBAL, FileList(names), 0});
    for (size_t i = 0; i < contents.size(); ++i) {
      Handle bytes = 0;
      EXPECT_EQ(TbHandleFromBytes(contents[i].data(), &bytes, int32_t(contents[i].size())), noErr);
      formats.push_back({uint16_t(CF_FILE_CONTENTS), 0, 0, DVASPECT_CONTENT, int32_t(i), TYMED_HGLOBAL});
      media.push_back({TYMED_HGLOBAL, bytes, 0});
    }
    // Created after the last push, because a growing vector may move its elements and these
    // pointers would then be stale.
    object = CDataObject::Create(formats.data(), media.data(), int32_t(formats.size()));
  }
  // The object goes before the blocks it was created over.
  ~PromisedFiles() {
    object->Release();
    for (STGMEDIUM& medium : media) ReleaseStgMedium(&medium);
  }
  std::vector<FORMATETC> formats;
  std::vector<STGMEDIUM> media;
  CDataObject* object = nullptr;
};

// A directory is listed in no fixed order, so the names are sorted; expected lists must be sorted
// as well.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A file asked for by its index gets that file's bytes, never another's.
TEST_F(DragDropTest, FileContentsAreFoundByTheirIndex) {
  PromisedFiles files({"a.mid", "b.mid"}, {"first", "second"});
  // Index 1 is asked for first: a lookup that ignored the index and took the first entry of this
  // format would return the wrong file.
  for (const int32_t index : {1, 0}) {
    const FORMATETC asked{uint16_t(CF_FILE_CONTENTS), 0, 0, DVASPECT_CONTENT, index, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    ASSERT_EQ(files.object->GetData(&asked, &medium), S_OK);
    int32_t size = 0;
    const auto* bytes = static_cast<const char*>(TbHandleDerefSized(medium.hGlobal, &size));
    // The bytes carry no NUL, so the length comes from the handle.
    EXPECT_EQ(std::string(bytes, size_t(size)), index == 0 ? "first" : "second");
    ReleaseStgMedium(&medium);
  }
  // One past the last file.
  const FORMATETC missing{uint16_t(CF_FILE_CONTENTS), 0, 0, DVASPECT_CONTENT, 2, TYMED_HGLOBAL};
  EXPECT_EQ(files.object->QueryGetData(&missing), S_FALSE);
}

// Let go outside every window of the program: with a desktop that takes
// drops, the source's files land in its folder whole, and an older file of
// the same name is replaced; names that would leave the folder write
// nothing; without a desktop, or with no files offered, the drag is
// cancelled as before.
TEST_F(DragDropTest, ADropOutsideTheProgramWritesTheSourcesFilesOnTheDesktop) {
  const HWND frame = Frame(100, 100, 300, 200);
  Drain();
  // Two pixels in from the bottom right corner of the screen, far from the frame; the next line
  // makes sure that no window is there.
  const POINT outside{GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2};
  ASSERT_EQ(WindowFromPoint(outside), HWND(0));
  struct Case {
    const char* what;
    bool desktop;
    std::vector<std::string> names, contents;
    HRESULT result;
    std::vector<std::string> landed;
  };
  // Longer than 64 KiB, so a write cut short at that size would show.
  const std::string big(70000, 'x');
  // In the third case nothing lands, not even ok.mid, which comes first: one bad name stops the
  // whole drop.
  const Case cases[] = {
      {"two files", true, {"Piano.mid", "Drums.aif"}, {"MThd one", big}, DRAGDROP_S_DROP, {"Drums.aif", "Piano.mid"}},
      {"an older file replaced", true, {"Piano.mid"}, {"MThd two"}, DRAGDROP_S_DROP, {"Piano.mid"}},
      {"a name leaving the folder", true, {"ok.mid", "../escaped.mid"}, {"a", "b"}, DRAGDROP_S_CANCEL, {}},
      {"no desktop", false, {"Piano.mid"}, {"MThd"}, DRAGDROP_S_CANCEL, {}},
      {"no files offered", true, {}, {}, DRAGDROP_S_CANCEL, {}},
  };
  const std::string parent = MakeTestFolder("desktop-drops");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The position of the case in the array names its folder, so the cases do not see each other's
    // files.
    const std::string folder = parent + "/" + std::to_string(&c - cases);
    std::filesystem::create_directories(folder);
    // The old content has 17 bytes and the new one 8, so a file overwritten without being
    // shortened would keep a tail.
    if (std::string(c.what) == "an older file replaced") WriteFileBytes(folder + "/Piano.mid", "old bytes, longer");
    WinSetDesktopDropFolder(c.desktop ? folder : std::string());
    PressAt(Screen(frame, 50, 50));
    const uint32_t now = TimeMilliseconds();
    WinScriptMouseMove(now + 10, outside.x, outside.y);
    WinScriptButton(now + 20, WinButton::kLeft, false);
    // With no files offered, the shell's plain file list alone.
    FileListObject plain({"/tmp/song.mid"});
    PromisedFiles files(c.names, c.contents);
    ButtonSource source;
    uint32_t effect = 99;
    EXPECT_EQ(DoDragDrop(c.names.empty() ? plain.object : files.object, &source, DROPEFFECT_COPY, &effect),
              c.result);
    EXPECT_EQ(effect, c.result == DRAGDROP_S_DROP ? DROPEFFECT_COPY : DROPEFFECT_NONE);
    // This holder leaves its object to the test, whereas PromisedFiles releases its own.
    plain.object->Release();
    EXPECT_EQ(FolderNames(folder), c.landed);
    // The contents are compared only after a successful drop, as the cancelled cases leave no
    // files to read.
    for (size_t i = 0; c.result == DRAGDROP_S_DROP && i < c.names.size(); ++i)
      EXPECT_EQ(ReadFileBytes(folder + "/" + c.names[i]), c.contents[i]);
    // From the case's folder, ../escaped.mid would land here in the parent.
    EXPECT_FALSE(std::filesystem::exists(parent + "/escaped.mid"));
    WinInputReset();
    Drain();
  }
  // The setting outlives the test body, so it is cleared for the tests that follow.
  WinSetDesktopDropFolder(std::string());
}
