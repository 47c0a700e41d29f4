// Control surfaces' displays: a remote-control display entry (a feedback
// status with the SysEx command) keeps a message with a "VV" byte where a
// text goes; the program sends what it is working on through each of them.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

// What the displays show: while the Jukebox window is shown and has a
// current item, its title, its place ("3 of 20") and the window's time
// display; otherwise the current track's name, "TRK " and its number
// (from 1), and the song position as bar:beat:clock; at quit the program's
// name and version, ":" and "Exited".
std::string RemoteDisplayText(bool exiting);
// Sends the text through every enabled display entry of the list the Remote
// Control window shows that names a port: the entry's message with the
// text's characters (seven bits each, at most the entry's character count)
// in place of its "VV" byte. The number of messages handed on to a port.
int32_t SendRemoteDisplayText(const std::string& text);
// The displays' part of the idle service: the text sent again when it
// changed since it was last sent.
void RefreshRemoteDisplays();
// At quit: the displays say that the program has ended.
void ShowExitOnRemoteDisplays();
