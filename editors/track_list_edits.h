// The editors' changes of the current track's event list while the song may
// play: the MIDI clock and the audio engine walk a playing track's list
// through raw pointers, and an insertion, a deletion or a drag's rebuilt
// list may move or rewrite it. Each change runs inside the track-edit
// bracket, which keeps the players off the list and, when it closes, points
// them into the list as it is now. A change inside another (a chord of
// inserted notes inside a press's step) joins the open bracket.
// User-interface thread only.
#pragma once

// Opens the bracket, or joins the one open.
void OpenTrackListEdit();
// Closes the bracket when the outermost change ends.
void CloseTrackListEdit();

// The track's end found again under the engine lock: the clock reads every
// track's end at each tick, inside the bracket or not.
void RecalcTrackEndUnderEngineLock();

template <typename Change>
auto EditCurrentTrackList(Change&& change) {
  struct Bracket {
    Bracket() { OpenTrackListEdit(); }
    ~Bracket() { CloseTrackListEdit(); }
    Bracket(const Bracket&) = delete;
    Bracket& operator=(const Bracket&) = delete;
  } bracket;
  return change();
}
