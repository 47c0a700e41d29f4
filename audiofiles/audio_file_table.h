// The document's audio file table as the document's life reaches it.
#pragma once
#include "model/audio_records.h"  // the table, ClearAudioFileTable and CloseAudioFileEntry
