// Running without a display: a document given on the command line plays to
// its outputs from the start, the position shows as bar and beat on one
// updating line on stderr, and the program quits at the song's end.
#pragma once

// Starts playback of the open document and follows it on every frame tick.
void StartHeadlessPlayback();
// "Bar B Beat b" of a song tick, both counted from 1, as the position line
// shows it.
void DescribeSongPosition(int tick, char* out, int size);
