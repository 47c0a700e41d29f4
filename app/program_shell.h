// The program's spine: start-up from the entry to the main loop, the main
// loop itself, and every orderly end. All of it runs on the user-interface
// thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "docs/companion_files.h"
#include "platform/resources.h"
#include "platform/types.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/win_types.h"

// What the command line asks: kestel [--headless] [--script FILE] [document],
// or --help, --version, --script-help or --list-stand-ins alone. The program holds one song at a time, so a
// second document is a mistake of the line, not a song to open after the
// first; so are an unknown option and --script without its file: the
// line's problem says so and nothing starts.
struct ProgramArguments {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool scriptHelp = false;
  bool listStandIns = false;
  std::string script;
  std::string document;  // one argument, blanks and all
  std::string problem;   // what is wrong with the line; empty when nothing is
};
ProgramArguments ParseProgramArguments(int argc, char** argv);
// The answer to --help: how to call the program and what each run does.
std::string ProgramUsageText();
// What stderr gets for a line with a problem: the problem, then the usage.
std::string UsageErrorText(const std::string& problem);

extern char gFrameClassName[32];
extern HWND gFrameWindow;
extern uint32_t gMainThreadId;
// The program file opened as a resource file (negative when it could not be)
// and the resource file current when the user interface started.
extern ResFileRef gAppResFile;
extern ResFileRef gBaseResFile;
// The program file itself.
extern FileSpec gAppFileSpec;
extern HACCEL gAccelTable;
// Non-zero while the program is not the active application.
extern uint16_t gInBackground;
// Set by SIGTERM and SIGHUP: the session ends; the main loop saves a changed
// document as the auto-save file and quits.
extern std::atomic<bool> gSessionEnding;

// The entry after the runtime's start-up: hands the document to a running
// instance or starts, runs the main loop and tears down. The process's
// exit status: 0, or 1 when a script step failed or the program's
// resources are unusable.
int AppWinMain(const ProgramArguments& arguments);
// Everything between the platform start and the main loop that builds the
// windows, tables, settings and devices; called once.
void StartUpUserInterface();
// The shortcut text of Edit menu item `item`: from its tab character to the
// end, at most kMenuShortcutLength characters, into out (16 bytes); empty
// when the item has no tab. The undo store adds it to the Undo and Redo
// items' texts it makes.
constexpr uint8_t kMenuShortcutLength = 15;
void ReadMenuShortcutText(int16_t item, StringPtr out);

// Stops and saves everything; with the flag, ends the process.
void QuitProgram(uint8_t endProcess);
// Asks whether a changed document is to be saved; sets gQuitRequested when
// the quit may go on.
void ConfirmQuit();

// The document named on a command line: a path between the first and the
// last double quote, else the whole line; a path of 256 characters or more
// (or longer than 255 once a relative path is taken from the current
// folder) is ignored. Returns the line's first character, or 0 when the
// line names no document (the spec is then left alone); with open, the
// document is opened.
char OpenCommandLineDocument(const char* line, FileSpec* spec, bool open);

// The auto-save file "shutdown.ksd" in the temporary folder; false when the
// folder's path is empty or too long.
bool GetAutoSaveFileSpec(FileSpec* spec);
// Offers the auto-saved document when one exists; true when it existed (it
// is then deleted at the end of the run).
bool OfferAutoSavedDocument();
// A changed document saved as the auto-save file (an older one replaced).
void SaveDocumentForSessionEnd();
// SIGTERM and SIGHUP set gSessionEnding and wake a watch that posts the
// frame kSessionEndingMessage, taken in every message loop, a modal
// dialog's too, from the first dialog of the start on. Nothing wakes the
// program for it until a signal comes.
constexpr UINT kSessionEndingMessage = WM_APP;
void InstallSessionEndSignals();
// Ends the watch at the teardown, so that no thread of the program outlives
// it; a signal that comes later still only raises the flag.
void StopSessionEndSignalWatch();
// Once a signal ended the session (and no quit is under way): the frame
// told so (WM_ENDSESSION: a changed song is kept, the program ends). Whether
// it was.
bool EndSessionWhenSignalled();

// A fresh untitled document: start-up and File ▸ New. keepSectionSettings
// keeps the current section's time and meter settings; readOutputsFile
// takes the outputs from the outputs file; full clears the open document
// first.
void ResetToNewDocument(bool keepSectionSettings, bool readOutputsFile, bool full);
void NewDocumentCommand(int16_t readOutputsFile);

// The list font's saved name (length-prefixed, at most 63 characters).
constexpr uint8_t kListFontNameSize = 64;
extern uint8_t gListFontName[kListFontNameSize];
// Saves the name (cut to 63 characters) and makes its font the list font
// (font 1 for an empty name).
void SetListFontByName(ConstStringPtr name);
// The list font name the stored setup record holds becomes the saved name;
// it is bounded by the record's name field whatever its length byte says.
// Nothing changes without a stored record.
void ReadListFontFromSetup();
// Removes the colour styles, their pictures and colour tables ('KSTL',
// 'JPEG', 'clut') from the add-on resource file, when one is open.
void RemoveAddOnStyleResources();
// The style files of the "KSTYLES" folder of the settings folder (and its
// folders, kStyleFolderDepth deep) read into the add-on file: with the
// option key held the add-on styles are dropped first, and when no scheme
// was stored they are dropped after; the add-on file is written back. The
// preferences file is current afterwards.
constexpr int16_t kStyleFolderDepth = 5;
void ImportColorSchemeFiles(bool optionKeyHeld);
