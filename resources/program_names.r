# The dialogs of program names and favourite controllers. Item numbers are
# the ones the dialog procedures address; buttons 1 and 2 are OK and
# Cancel. A list view or a scroll bar is made by the procedure over the
# owner-drawn item that holds its place.

# Program Names: the lists of one destination, their channels and options.
resource 'KDLG' 159 "Program Names" {
  bounds 0 0 392 560
  title "Program Names"
  item 50 static rect 12 16 30 96 "For Port:"
  item 58 combo rect 10 100 210 400
  item 51 static rect 44 16 62 96 "Assign:"
  item 34 button rect 40 100 64 400 ""
  item 28 button rect 40 408 64 544 "Rename ->"
  item 52 static rect 76 16 94 300 "Channels using this list:"
  item 6 checkbox rect 100 16 120 76 "1"
  item 7 checkbox rect 100 80 120 140 "2"
  item 8 checkbox rect 100 144 120 204 "3"
  item 9 checkbox rect 100 208 120 268 "4"
  item 10 checkbox rect 100 272 120 332 "5"
  item 11 checkbox rect 100 336 120 396 "6"
  item 12 checkbox rect 100 400 120 460 "7"
  item 13 checkbox rect 100 464 120 524 "8"
  item 14 checkbox rect 124 16 144 76 "9"
  item 15 checkbox rect 124 80 144 140 "10"
  item 16 checkbox rect 124 144 144 204 "11"
  item 17 checkbox rect 124 208 144 268 "12"
  item 18 checkbox rect 124 272 144 332 "13"
  item 19 checkbox rect 124 336 144 396 "14"
  item 20 checkbox rect 124 400 144 460 "15"
  item 21 checkbox rect 124 464 144 524 "16"
  item 3 button rect 152 16 176 96 "All"
  item 36 button rect 152 104 176 184 "None"
  item 39 checkbox rect 188 16 208 544 "Sort by name in popups for above asignment"
  item 41 checkbox rect 212 16 232 544 "Program names range from 1-128"
  item 53 static rect 240 16 258 96 "Abbrev:"
  item 42 edit rect 238 100 258 160 ""
  item 22 button rect 272 16 296 136 "New..."
  item 23 button rect 272 144 296 264 "Edit..."
  item 40 button rect 272 272 296 424 "Bank Selection..."
  item 5 button rect 304 16 328 136 "Clear"
  item 24 button rect 304 144 328 264 "Clear All"
  item 37 button rect 304 272 328 392 "Open..."
  item 38 button rect 304 400 328 520 "Save As..."
  item 2 button rect 352 384 376 464 "Cancel"
  item 1 button rect 352 472 376 544 "OK" default
}

# Bank Selection: how the current list selects its bank.
resource 'KDLG' 145 "Bank Selection" {
  bounds 0 0 200 440
  title "Bank Selection"
  item 3 radio rect 12 16 32 424 "Use selected MIDI data to access bank:" group
  item 4 radio rect 36 16 56 424 "Clear bank select access data"
  item 5 radio rect 60 16 80 424 "Use standard (ctrl) bank select of:"
  item 10 static rect 92 32 110 140 "MSB (ctrl 0)"
  item 6 edit rect 90 144 110 200 ""
  item 11 static rect 120 32 138 140 "LSB (ctrl 32)"
  item 7 edit rect 118 144 138 200 ""
  item 9 updown rect 90 204 138 220
  item 2 button rect 164 256 188 336 "Cancel"
  item 1 button rect 164 344 188 424 "OK" default
}

# Program Name Editor: the 128 names of one list.
resource 'KDLG' 158 "Program Name Editor" {
  bounds 0 0 480 360
  title "Program Name Editor"
  item 3 user rect 12 12 428 348
  item 2 button rect 444 180 468 260 "Cancel"
  item 1 button rect 444 268 468 348 "OK" default
}

# MIDI Device Name Editor: the user's names of the MIDI devices.
resource 'KDLG' 1582 "MIDI Device Name Editor" {
  bounds 0 0 360 430
  title "MIDI Device Name Editor"
  item 3 user rect 12 12 308 418
  item 2 button rect 324 250 348 330 "Cancel"
  item 1 button rect 324 338 348 418 "OK" default
}

# Favorite Controllers: the 128 controller names with their marks.
resource 'KDLG' 538 "Favorite Controllers" {
  bounds 0 0 420 360
  title "Favorite Controllers"
  item 3 user rect 12 12 372 328
  item 4 user rect 12 328 372 344
  item 2 button rect 384 180 408 260 "Cancel"
  item 1 button rect 384 268 408 348 "OK" default
}
