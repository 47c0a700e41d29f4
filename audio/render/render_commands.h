// The commands that turn tracks into audio files without a dialog:
// Normalize Faders and Unfreeze. RenderAudioToFile and the job it prepares
// are declared with the render job (audio/render_job.h); the mix and freeze
// dialogs (594 and 597) are the windows' (windows/render_dialog.h).
// User-interface thread only.
#pragma once
#include <cstdint>

// Normalize Faders: a silent analysis of the selected tracks' mix over the
// edit range, then the faders scaled so that it peaks at full scale.
void NormalizeFaders();
// How the measured peak p scales the faders: the mix must grow by 1/p once,
// on every path, and never beyond full scale. Each output channel that
// `involved` marks (bit i of byte i / 8, main outputs only) starts a path;
// post-fader sends and the busses follow it, so the outputs take the factor,
// all the same one, as far as the one nearest unity allows. The master,
// which every path passes and whose level moves in fader steps, takes what
// they cannot: the first step at or above the rest, the outputs then taking
// exactly what remains (truncated). Aux busses keep their gains. Returns the
// factor the mix grows by (1 when nothing changed). A peak above 1 scales
// the outputs down alone: Normalize Faders checks its result with a second
// analysis and takes back what whole gain steps and rounded pans added.
double ScaleFadersForPeak(double peak, const uint8_t* involved);

// Unfreeze: the current track's frozen audio goes and its live sound comes
// back.
void UnfreezeTrack();
