// The File menu's imports (audio files, SysEx and lyrics text files) and
// the step that ends every document open.
#pragma once

void ImportAudioCommand();
void ImportSysexFile();
void ImportLyricsFile();
void FinishDocumentOpen();
