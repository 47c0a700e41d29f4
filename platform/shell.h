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
