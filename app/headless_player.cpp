// The headless player. The position line is rewritten in place (a carriage
// return, no newline) only when bar or beat changes, so a song of a few
// bars writes a few dozen short lines' worth; the end of the song ends the
// line and asks the program to quit as the Quit command does.
#include "app/headless_player.h"

#include <cstdio>

#include "app/frame_window.h"
#include "app/service_pass.h"
#include "app/program_shell.h"
#include "core/ui_hooks.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "model/conductor_bars.h"
#include "platform/time.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"

namespace {

// A song that does not start playing within this time has nothing to play.
constexpr uint32_t kStartDeadlineMs = 3000;

bool gStarted = false;
bool gSeenPlaying = false;
uint32_t gStartMs = 0;
int gLastBar = 0, gLastBeat = 0;

bool Playing() { return gMidiTimer.mode.load() > kClockModeIdle; }

void EndPlayback() {
  if (gSeenPlaying) std::fputc('\n', stderr);
  gStarted = false;
  // Nobody changed the song; nobody could answer a question either.
  gQuitRequested = 1;
  PostMessage(gFrameWindow, WM_CLOSE, 0, 0);
}

void FollowPlayback() {
  if (!gStarted) return;
  if (!Playing()) {
    if (gSeenPlaying || TimeMilliseconds() - gStartMs > kStartDeadlineMs) EndPlayback();
    return;
  }
  gSeenPlaying = true;
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(gTickCount.load(), &bar, &beat, &clock);
  if (bar == gLastBar && beat == gLastBeat) return;
  gLastBar = bar;
  gLastBeat = beat;
  char line[64];
  DescribeSongPosition(gTickCount.load(), line, sizeof line);
  std::fprintf(stderr, "\r%s", line);
  std::fflush(stderr);
}

}  // namespace

void DescribeSongPosition(int tick, char* out, int size) {
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(tick, &bar, &beat, &clock);
  std::snprintf(out, size_t(size), "Bar %d Beat %d  ", int(bar) + 1, int(beat) + 1);
}

void StartHeadlessPlayback() {
  gStarted = true;
  gSeenPlaying = false;
  gStartMs = TimeMilliseconds();
  gTransportRequest.fetch_or(kTransportPlay);
  AddFrameTickTask(FollowPlayback);
}
