// Keeping the document's audio file table to the files something still
// uses: a recount of every entry's uses over the song's sections, the
// sections the undo store keeps and the clipboard, after which an entry
// nothing uses is freed (its file closed). A file the program made for the
// song (a recording, an edit's result: entry flag kEntryDeletable) that
// nothing uses any more is deleted with it while the song was never saved
// (no document on disk can name it); a file the user brought in, or one
// made for a song that has a file (a document written earlier may name
// it), never is. Entries are freed in place, never
// removed, so the indexes regions hold stay valid. A movie's entry that
// nothing keeps (the song keeps its movie's until it is cleared) lets go of
// the movie; movies let go of are disposed once the audio engine has
// stopped. User-interface thread only, with the engine not reading the
// files it would close (only files no section refers to are closed).
#pragma once

void PurgeAudioFileTable();

// Clears every entry's in-use mark (kEntryReferenced) and sets it on each
// file a region of the clipboard's tracks names: the purge then keeps those
// files whatever else uses them, so a clip still pastes its audio. Run
// after a clipboard is built and as the purge's first step; it counts no
// uses.
void MarkClipboardAudioFiles();

// Before a save writes the links block: the table is purged, every entry
// the song itself uses stops being deletable (the document names its file
// now, so no later purge may delete it), and regions lose their own-file
// mark where their file is now the document's: in the song's sections when
// their entry is no longer deletable, in the sections the undo store and
// the clipboard keep when their own alias leads to a file the table has.
// A region pasted from them later thus never makes the file deletable again.
void PrepareAudioLinksForSave();
