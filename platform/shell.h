// The desktop's own "open" of a document, a folder or an address: the
// program hands it over and goes on; it never waits for what opens.
// Tests put their own opener in place: in the process with
// SetDesktopOpener, in a program they start through the environment
// variable KESTEL_OPEN_COMMAND (a command run with the address as its one
// argument, in place of xdg-open).
#pragma once
#include <functional>
#include <string>

#include "platform/status.h"

// Starts the opener on the address (UTF-8): noErr once it started, or the
// status of the failure to start it (an opener that is not installed gives
// kErrFileNotFound). What the opener later makes of the address is its own
// affair, as the desktop's is.
OSErr OpenWithDesktop(const std::string& address);

// Replaces the opener of this process; an empty function puts the
// desktop's back.
using DesktopOpener = std::function<OSErr(const std::string& address)>;
void SetDesktopOpener(DesktopOpener opener);

// "open the sound settings": the system's sound control panel, the command
// named by the environment variable KESTEL_SOUND_SETTINGS_COMMAND (run
// with no argument). There is no default, since no one program is the
// sound settings on every desktop: without one, kErrFileNotFound. Tests
// put their own in place with SetSoundSettingsOpener (empty: the
// configured command again).
OSErr OpenSoundSettings();
using SoundSettingsOpener = std::function<OSErr()>;
void SetSoundSettingsOpener(SoundSettingsOpener opener);

// Suspends the computer to memory: runs the command named by the
// environment variable KESTEL_SUSPEND_COMMAND, else "systemctl suspend",
// and waits for it. noErr when it ended well; kErrIo when it failed; the
// status of the failure to start it otherwise. The system tells the
// program nothing when it wakes again, so the caller treats the command's
// return as the wake. Tests put their own in place with
// SetComputerSuspender (empty: the command again).
OSErr SuspendComputer();
using ComputerSuspender = std::function<OSErr()>;
void SetComputerSuspender(ComputerSuspender suspender);

// Moves the file (or folder) at the absolute path into the desktop's trash
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash), where the file
// manager can put it back: the trash remembers its place and the time in
// an info file, and a name already in the trash gets a number. The file
// is never deleted: one the trash cannot take by a rename (another
// drive) stays where it was and the status says why; kErrFileNotFound for
// a file that is not there.
OSErr MoveToTrash(const std::string& path);
