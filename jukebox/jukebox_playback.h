// Playing the jukebox's list: preparing a player for an entry, starting and
// stopping the engine on it, the tick that moves on to the next entry when
// one ends, pause and resume, previous and next. User-interface thread only.
#pragma once
#include <cstdint>

#include "audiofiles/audio_service.h"  // gJukeboxPlayState
#include "platform/types.h"

class MediaSoundReader;

struct JukeboxPlayer;

// Prepares a player (0 plays, 1 preloads) for an entry: the entry's samples
// are read, or decoded through the format's decoder, into memory. -43 for
// a missing file, -50 for an entry outside the list; a reader's or
// decoder's status otherwise. The player is left idle on failure.
OSErr StartJukeboxPlayer(int32_t player, int32_t entryIndex);

// A player for an item played where it lies, decoded while it plays by
// its format's decoder: an Ogg Vorbis or FLAC file (by its kind), any
// other through the media reader. With counted frames (a movie's sound
// whose length its file only estimates) that is its length and the player
// decodes a movie's sound; otherwise the length the file states, and an
// item whose file states none is refused (kErrAudioDataSize). The format
// is read and the decoder closed again, or read from `counter`, the media
// reader that counted the frames, when given; the player is left idle on
// failure.
OSErr PrepareStreamedPlayer(const FileSpec* source, uint8_t kind, JukeboxPlayer* player, int64_t countedFrames = 0,
                            MediaSoundReader* counter = nullptr);

// Releases the players of the mask (bit 0 player 0, bit 1 player 1);
// releasing player 0 stops its playback first and forgets the position.
OSErr StopJukeboxPlayers(uint8_t mask);
constexpr uint8_t kJukeboxPlayerMain = 0x01;
constexpr uint8_t kJukeboxPlayerPreload = 0x02;
constexpr uint8_t kJukeboxAllPlayers = 0xFF;

// The paused position, seek frames and resume point back to the start.
void ResetJukeboxPosition();

// Plays the entry at a play position on player 0 (the jukebox's current
// position then); a missing file is passed over to the next position. With
// preload, prepares it on player 1 instead. With deferScroll the list is
// scrolled to the position. Errors other than a missing file are reported
// to the user and answered.
OSErr PlayJukeboxPosition(int32_t position, bool deferScroll, bool preload);

// Starts the engine on the prepared player 0 (status 0) and pushes the
// tick; otherwise, or when the engine does not start, stops the jukebox.
OSErr BeginJukeboxPlayback(int32_t entryIndex, OSErr status);

// True when nothing plays, or the playing item reached its last frame.
bool JukeboxItemEnded();

// The jukebox's play procedure: while the item plays, nothing; when it
// ended, the next position of the list plays (from the first again with
// Overall Loop), or the list ends; a stop request ends here.
void JukeboxServiceTick();

// Stops the engine keeping the position: Play resumes there.
void PauseJukebox(bool restoreSong);
// Stops playing and releases player 0.
void StopJukeboxEngine(bool restoreSong);
void StopJukeboxAndRefresh();

// The jukebox's Play (command 4) and Stop (command 5).
void PlayJukebox();
void StopJukebox();

// Previous (-1) or next (+1). Mode 0 or more plays (while playing) or
// makes the entry current; a negative mode moves the selection only.
// Previous after more than 3.99 seconds of the item restarts it.
void StepJukebox(int32_t step, int32_t mode);

// The Fast Forward button: while it is down the device takes two
// sub-blocks a block instead of one. Applied again at every item's start;
// Stop lets it go.
void SetJukeboxFastForward(bool on);
extern bool gJukeboxFastForward;

// Makes a main output whose device has a driver the jukebox's output (and
// its device type the program's default); a playing item moves there and
// plays on from the frame it had reached. -50 for any other output.
OSErr ChooseJukeboxOutput(int32_t outputIndex);
// The outputs table was read again (with the preferences, or from the
// outputs file): the jukebox keeps its output's place in the table and
// takes the device, port and channel of the output now there, when that is
// a main output whose device has a driver; otherwise nothing changes.
void SelectJukeboxOutputByIndex();

// The trackbar released at a percent (0 to 100) of the current item: the
// item is positioned at that whole frame, and plays on from there when it
// was playing.
void SeekJukebox(int32_t percent);

// The sleep timer: on, the list's end suspends the computer. Its
// countdown is gSleepTimerSeconds (0: sleep when the list ends); each
// item that ends takes its length off, and a countdown that runs out ends
// the list there.
bool JukeboxSleepTimerOn();
// Turns the timer on (which turns Overall Loop off and shows the time
// until the computer sleeps) or off.
void SetJukeboxSleepTimer(bool on);
// Steps the countdown: from 0 to 40 minutes, from a running value to the
// first of 40, 20, 10, 5 and 0 minutes below it.
void StepJukeboxSleepTime();

// Frames of the current item played so far, at the output's rate.
int64_t JukeboxElapsedFrames();

// What the window shows as playback moves on; the window fills it when it
// opens (null: nothing to refresh).
struct JukeboxViewHooks {
  void (*RefreshPlayState)();
  void (*ScrollToPosition)(int32_t position);
  // Scrolls the list by pages (negative: up), a page less one row each.
  void (*ScrollPages)(int32_t pages);
};
extern JukeboxViewHooks gJukeboxView;
