// The document's audio file table as the document's life reaches it.
#pragma once

// Closes every audio file entry and empties the table.
void ClearAudioFileTable();
