// The File menu's imports (audio files, SysEx and lyrics text files) and
// the step that ends every document open.
#pragma once
#include "platform/types.h"

void ImportAudioCommand();
void ImportSysexFile();
void ImportLyricsFile();
void FinishDocumentOpen();
// The Program Names dialog's Open...: the names block and the bank-select
// event list of a program-name file the user chooses (each 0 when the file
// gives none), the file's name without its extension left in
// gPascalScratch.
void ImportProgramNameFile(Handle* names, Handle* events);
