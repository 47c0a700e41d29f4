// The window panes as start-up and a new document reach them.
#pragma once

// Fits the Mixer's height to its columns and scroll bar; only its width is
// kept.
void FitMixerWindowHeight();
