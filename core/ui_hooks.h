// What the lower layers need of the user interface and of the program shell:
// the file and folder choosers, the progress window, the captions and pictures of the colour scheme, the front window,
// the menus, the output pairs, the frame window, its message handling and
// the way out of the program. Those live above every engine layer, so the
// engine reaches them through these records, which the user interface and
// the program fill at start-up. Until then the defaults answer (see
// core/standin_ui.cpp and core/standin_app.cpp).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/window_kinds.h"
#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/win_types.h"

// The record every modal dialog receives from its opener. Only templateId
// (written by the modal dialog runner) and alertKind belong to the
// machinery; the other fields are the opener's. `data` holds a real address, so the record
// is 40 bytes on a 64-bit build.
struct DialogContext {
  void* data;          // as a rule, the data the dialog shows or edits
  uint32_t words[3];   // opener's words, in or out
  uint32_t word5;      // opener's word
  double templateId;
  int16_t half;        // opener's
  int16_t alertKind;
  uint8_t flags[4];    // opener's
};
static_assert(sizeof(DialogContext) == 40);

// A dialog procedure of the window layer's dialogs.
using DialogProc = DLGPROC;
constexpr uint32_t kMessageInitDialog = WM_INITDIALOG;  // lParam carries the context
constexpr int32_t kItemOk = IDOK;
constexpr int32_t kItemCancel = IDCANCEL;

// The "Save?" alert: Save is button 1 and Don't Save button 3; Cancel (2),
// Esc (which arrives as 2) and an alert that could not be shown are all
// cancel, so no answer but Don't Save throws work away.
constexpr int16_t kSaveChangesAlert = 510;
constexpr uint16_t kSaveChangesSave = 1, kSaveChangesDontSave = 3;

// The reply a file dialog fills (and the save target of the open document).
#pragma pack(push, 2)
struct FileReply {
  uint8_t good;          // 1: the user chose a file, 0: cancelled
  uint8_t unused1;       // 1
  OSType fileType;       // 2
  FileSpec spec;         // 6: the file chosen
  int16_t derivedWord;   // 268: -1 once the derived-name builder made the spec
  uint8_t unused270[4];  // 270
  int32_t filterIndex;   // 274: the filter chosen, first 0
};
#pragma pack(pop)
static_assert(offsetof(FileReply, spec) == 6);
static_assert(offsetof(FileReply, derivedWord) == 268);
static_assert(offsetof(FileReply, filterIndex) == 274);
static_assert(sizeof(FileReply) == 278);

// The routine that writes the file a save chooser chose; context[0] tells
// whether the user chose the first file type.
using SaveRoutine = OSErr (*)(FileReply* reply, uint8_t* context);

// 0 none; 1 a modal dialog or operation runs; 4 the Error dialog shows.
// Each dialog saves it on entry and puts it back on exit, so an inner dialog
// never clears an outer one's state.
extern int32_t gModalActive;
// Program states: bit 2 while the About window shows, bit 4 once the user
// interface has finished starting.
extern uint8_t gAppStateBits;
constexpr uint8_t kAppStateAboutShowing = 0x04;
constexpr uint8_t kAppStateUiStarted = 0x10;
constexpr uint8_t kAppStateMenuTracking = 0x01;
constexpr uint8_t kAppStateSuspending = 0x08;
constexpr uint8_t kAppStateOpeningDocument = 0x80;
// The system's version, major x 16 + minor (Windows 10, the version the
// platform layer reports, is kWindows10Version).
extern int16_t gOsVersion;
constexpr int16_t kWindows10Version = 0xA0;
// Option flags of the shell: kOptionDialogRunning while a modal dialog
// runs (the note editor reads it), kOptionMovieOperation while the movie
// toolbox reports an operation's progress.
extern uint8_t gShellOptionFlags;
constexpr uint8_t kOptionDialogRunning = 0x02;
constexpr uint8_t kOptionMovieOperation = 0x04;
// Set once the program has been asked to end; device rescans stop then.
extern uint8_t gQuitRequested;
// The beep the main loop owes: it sounds it and clears the flag. The message
// pump and the commands hold it at 1 while they run and give its value back
// afterwards.
extern uint8_t gBeepPending;
// Window refreshes are held while bit 0 is set: the undo store sets it while
// it frees or exchanges song blocks, so that no window draws from them.
extern uint8_t gWindowRefreshHold;
// Windows whose content the next service pass redraws: bit n asks for the
// window of kind n (2 to 31). The engine threads set bits while the
// user-interface thread takes them, so the word is only changed atomically.
extern std::atomic<uint32_t> gPendingWindowUpdates;
inline void RequestWindowUpdate(int32_t kind) {
  if (kind >= 2 && kind < 32) gPendingWindowUpdates.fetch_or(1u << kind, std::memory_order_relaxed);
}
// Takes every pending request at once; a bit set afterwards waits for the
// next pass instead of being lost.
inline uint32_t TakePendingWindowUpdates() {
  constexpr uint32_t kServiced = ~uint32_t(0x3);
  return gPendingWindowUpdates.fetch_and(~kServiced, std::memory_order_acq_rel) & kServiced;
}

// The program's current event record in the Toolbox style: the event the
// message pump is handling, with its time and modifier keys.
extern EventRecord gEventRecord;
// The option key held: a selection is made afresh.
constexpr uint16_t kModifierCleanSelection = kModifierOption;
constexpr uint8_t kRefreshHoldBit = 0x01;

struct UserInterfaceHooks {
  // The file and folder choosers, each starting where the user last chose
  // for the same purpose (the slot, 0 to 22) and remembering the choice.
  // The open chooser fills the reply for the file types (a negative count:
  // every file); 0, or -128 with reply->good 0 when cancelled.
  OSErr (*ChooseFileToOpen)(const OSType* types, int16_t typeCount, FileReply* reply, int16_t slot);
  // The save chooser, titled with entry titleIndex + 1 of "Misc" (negative:
  // entry -titleIndex of list 149; 0: no title), starting at startSpec or
  // else in the slot's folder, proposing the name: when the user confirms,
  // context[0] tells whether the first type was chosen and the save
  // routine's result is returned; -128 when cancelled.
  OSErr (*ChooseFileToSave)(const OSType* types, int16_t typeCount, int16_t titleIndex, ConstStringPtr defaultName,
                            FileReply* reply, const FileSpec* startSpec, int16_t slot, SaveRoutine save,
                            uint8_t* context);
  // The folder chooser: reply->good is 1 with the folder (its path ending
  // in '/') when the user chose one; 0 or the failing status.
  OSErr (*ChooseFolderDialog)(FileReply* reply, int16_t slot);
  // The progress window of long operations: message index 1..39 of the
  // "Progress" list (other values no message), template 0 gives 150. A
  // status other than 0 from UpdateProgress asks the operation to stop.
  OSErr (*BeginProgressDefault)(int16_t message, int32_t start, int64_t end, int16_t templateId);
  OSErr (*UpdateProgress)(int64_t value);
  void (*EndProgress)();
  // The file the progress window names under its message (the file an
  // export writes); null names none.
  void (*SetProgressFileText)(const FileSpec* spec);
  // Shows the text in the progress window's message line (mainLine) or its
  // second line, for a message that is not of the "Progress" list.
  void (*SetProgressText)(ConstStringPtr text, bool mainLine);
  // Draws a caption at the pen in the colour scheme's look for the style
  // (an embossed style draws it first one pixel off in the shadow colour).
  void (*DrawShadowedText)(ConstStringPtr text, int16_t style);
  // The kind of the front document window, 0 when there is none.
  int16_t (*GetFrontWindowKind)();
  // Redraws the front window by its kind.
  void (*RefreshFrontWindow)();
  // Enables the scroll bars of the front window as its content asks.
  void (*RefreshFrontScrollBars)();
  // Sets the text of an item (counted from 1) of the menu with the number,
  // as the menu shows it: the menu bar's owner finds the menu by its number
  // and sets the text with SetMenuItemPString (ui/toolkit/menu_helpers.h).
  void (*SetMenuItemPString)(uint32_t menu, int16_t item, ConstStringPtr text);
  // Opens a help page: a dialog's (its template id as the page) for item
  // 100, a Help menu item's for its position; options is the help options
  // byte that the menu's switches toggle, null where none is meant.
  void (*OpenHelpPage)(int16_t item, int32_t page, uint8_t* options);
  // The help command: the page of the front window by its kind.
  void (*OpenHelpForFrontWindow)();
  // Fills the choosers' remembered folders from the preferences resource
  // file (the preferences reader at start-up).
  void (*LoadRememberedFolders)();
  // Asks what to do about a document's audio file that cannot be found,
  // showing the message: the answer (audiofiles/missing_files.h), or
  // another value when the question cannot be shown (taken as "Ignore").
  int32_t (*AskMissingFile)(const char* message);
};
extern UserInterfaceHooks gUserInterface;

// What became of a file handed to the program's opener: opened, left to
// open once the frame window is active, not opened (it failed, which the
// opener reported, or nothing opens its kind), or the user cancelled.
enum class FileOpenResult : uint8_t { kOpened, kDeferred, kNotOpened, kCancelled };

struct ProgramHooks {
  // Asks the main loop to end; with endProcess set, ends the process.
  void (*QuitProgram)(uint8_t endProcess);
  // The frame window that holds the program's windows; 0 before it exists.
  HWND (*GetFrameWindow)();
  // The whole handling of one message taken from the queue: the frame's
  // accelerators, the floating windows and dialogs, then dispatch.
  void (*TranslateAndDispatchMessage)(MSG* message);
  // Opens a file by its type (mode and flag as the program's opener takes
  // them), or keeps it to open once a modal operation has ended; the opener
  // reports its own failures. Says what became of the file, so that a
  // batch of files stops where the user cancelled.
  FileOpenResult (*OpenOrDeferFile)(const FileSpec* spec, int32_t mode, int32_t flag);
  // Allocates the MIDI input buffer again for a changed size setting.
  void (*ReallocateMidiInputBuffer)();
  // Runs the command of the File menu's item (its 1-based place; a submenu's
  // place runs the submenu's first item), as choosing it does.
  void (*DoFileMenuCommand)(int16_t item);
  // The menus' keyboard shortcuts (0 while there are none).
  HACCEL (*GetMainAccelerators)();
};
extern ProgramHooks gProgram;
