// The Movie window: the picture of the song's movie (drawn by the window
// procedure of its kind), made the first time a movie opens beside the
// song and brought up each time one does.
#pragma once

// Makes the window when it does not exist yet and shows it; a window that
// cannot be made leaves the movie without one (it follows the song all the
// same).
void ShowMovieWindow();
// Marks the window for drawing again: the frame it shows changed.
void InvalidateMovieWindow();
