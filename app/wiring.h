// The program's wiring: every slot the shell fills in the records of the
// layers below it, and the one start-up call that has every owner fill its
// slots.
#pragma once

// Fills the shell's own slots: the way out of the program, the frame
// window and its messages, opening files, the window procedures, the About
// window, the floating windows, the menus' refresh and the sections
// window's title.
void WireApp();

// Has every layer fill the slots it owns, lowest first, the shell last.
// Start-up calls it once the display is chosen; from then on the slots
// still on their stand-ins are the subsystems still to come
// (`kestel --list-stand-ins`).
void WireProgram();
