// The File menu's commands that open files: Open... reads a song document
// or imports a MIDI file as a new song; Import MIDI File... hands the file
// to the opener of its class like a dropped file. User-interface thread.
#pragma once

void OpenCommand();
void ImportMidiFileCommand();
