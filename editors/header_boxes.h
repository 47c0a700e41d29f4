// The graphic editor's header boxes that the Tracks window's Bank and Pgm
// cells open for a track that plays through the outputs table.
#pragma once

void RunTrackBankBox();
void RunTrackProgramBox();
