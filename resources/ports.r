# Names of output types and ports, and the mixer's labels. Output-type
# labels pick "Ports" entries by number; "KPorts" and "SIOPorts" name the
# channel pairs of multi-channel interfaces.

resource 'STR#' 139 "Ports" {
  "Off", "Modem", "Printer", "Sample", "SC", "SampleCell", "M C", "Modem C", "P C",
  "Printer C", "Internal", "Error", "Audio", "Korg", "Korg 1212 I/O", "Digidesign",
  "StudIO", "Movie"
}

resource 'STR#' 153 "KPorts" {
  "ADAT 1 2", "ADAT 3 4", "ADAT 5 6", "ADAT 7 8", "Analog L R", "S/PDIF L R"
}

resource 'STR#' 159 "SIOPorts" {
  " 1 2", " 3 4", " 5 6", " 7 8", " 9 10", " 11 12", " 13 14", " 15 16"
}

# Entries 8, 15, 16, 18, 19 and 29 are not read by any label; entry 7 names
# the pan knob in the Assign Slider dialog.
resource 'STR#' 138 "Instrument" {
  "Port", "Chan", "Pgm", "Pan", "Data", "Send", "Rotary Knob", "", "Aux ", "Master",
  " Layer", " On ", "  Off  ", "B/C", "", "", "Automation:", "ReWire", "", "None",
  "TO", "AO", "EO", "OU", "UN", "ME", "MA", "JB", "", "Show All",
  "Show Audio", "Show MIDI", "Hide Selection", "Hide Audio", "Hide MIDI"
}

# Change Ports: eight rows of an old destination (3-10) and the new one
# that takes its place (11-18). A combo box's rectangle holds its drop-down
# list too: the field takes its top.
resource 'KDLG' 146 "Change Ports" {
  bounds 0 0 424 600
  title "Change Ports"
  item 40 static rect 8 16 26 290 "Old Port"
  item 41 static rect 8 310 26 584 "New Port"
  item 3 combo rect 30 16 230 290
  item 11 combo rect 30 310 230 584
  item 4 combo rect 58 16 258 290
  item 12 combo rect 58 310 258 584
  item 5 combo rect 86 16 286 290
  item 13 combo rect 86 310 286 584
  item 6 combo rect 114 16 314 290
  item 14 combo rect 114 310 314 584
  item 7 combo rect 142 16 342 290
  item 15 combo rect 142 310 342 584
  item 8 combo rect 170 16 370 290
  item 16 combo rect 170 310 370 584
  item 9 combo rect 198 16 398 290
  item 17 combo rect 198 310 398 584
  item 10 combo rect 226 16 426 290
  item 18 combo rect 226 310 426 584
  item 31 checkbox rect 264 16 284 584 "Replace output names"
  item 32 checkbox rect 288 16 308 584 "Change program name ports"
  item 33 checkbox rect 312 16 332 584 "Change only selected outputs"
  item 34 checkbox rect 336 16 356 584 "Conform out of range audio inputs"
  item 2 button rect 384 432 408 504 "Cancel"
  item 1 button rect 384 512 408 584 "OK" default
}

# Modify Outputs and Aux Busses: three rows of outputs to build, each a
# port, a count, a name and a first channel, enabled by its box; the aux
# busses' count and device.
resource 'KDLG' 137 "Modify Outputs and Aux Busses" {
  bounds 0 0 328 760
  title "Modify Outputs and Aux Busses"
  item 9 checkbox rect 16 16 36 150 "Outputs on port"
  item 3 combo rect 14 154 214 370
  item 12 edit rect 16 376 36 416 ""
  item 40 static rect 18 420 36 476 "named:"
  item 13 edit rect 16 480 36 580 ""
  item 41 static rect 18 582 36 756 ", starting with channel:"
  item 14 edit rect 40 640 60 700 ""
  item 10 checkbox rect 76 16 96 150 "Outputs on port"
  item 4 combo rect 74 154 274 370
  item 15 edit rect 76 376 96 416 ""
  item 42 static rect 78 420 96 476 "named:"
  item 16 edit rect 76 480 96 580 ""
  item 43 static rect 78 582 96 756 ", starting with channel:"
  item 17 edit rect 100 640 120 700 ""
  item 11 checkbox rect 136 16 156 150 "Outputs on port"
  item 5 combo rect 134 154 334 370
  item 18 edit rect 136 376 156 416 ""
  item 44 static rect 138 420 156 476 "named:"
  item 19 edit rect 136 480 156 580 ""
  item 45 static rect 138 582 156 756 ", starting with channel:"
  item 20 edit rect 160 640 180 700 ""
  item 7 radio rect 196 16 216 300 "Add" group
  item 8 radio rect 220 16 240 400 "Make outputs reflect current MIDI setup"
  item 32 checkbox rect 196 420 216 700 "Replace Exisiting"
  item 46 static rect 258 16 276 90 "Allocate"
  item 33 edit rect 256 94 276 134 ""
  item 47 static rect 258 140 276 330 "stereo aux busses on"
  item 6 combo rect 254 334 454 600
  item 2 button rect 292 552 316 624 "Cancel"
  item 1 button rect 292 632 316 704 "OK" default
}

# Group Outputs: the strips selected in the mixer grouped, ungrouped or
# given a fader polarity.
resource 'KDLG' 138 "Group Outputs" {
  bounds 0 0 232 360
  title "Group Outputs"
  item 3 radio rect 16 16 36 340 "Group" group
  item 4 radio rect 40 16 60 340 "Ungroup"
  item 5 radio rect 64 16 84 340 "Set Fader Polarity"
  item 6 radio rect 100 32 120 170 "Fade" group
  item 7 radio rect 100 180 120 340 "Cross Fade"
  item 8 radio rect 132 32 152 170 "Positive" group
  item 9 radio rect 132 180 152 340 "Negative"
  item 2 button rect 196 192 220 264 "Cancel"
  item 1 button rect 196 272 220 344 "OK" default
}

# Define Output: one output's name, destination, channel, program, bend
# range, what playback resets at its start, and its pitch-bend vibrato.
resource 'KDLG' 508 "Define Output" {
  bounds 0 0 400 600
  title "Define Output"
  item 40 static rect 18 16 36 110 "Name:"
  item 5 edit rect 16 114 36 274 ""
  item 41 static rect 48 16 66 110 "Port:"
  item 7 combo rect 46 114 246 540
  item 42 static rect 78 16 96 110 "Channel:"
  item 10 edit rect 76 114 96 164 ""
  item 43 static rect 78 180 96 260 "Program:"
  item 11 edit rect 76 264 96 314 ""
  item 13 checkbox rect 76 324 96 540 "Programs start at 1"
  item 44 static rect 108 16 126 180 "Pitchbend Range:"
  item 16 edit rect 106 184 126 234 ""
  item 12 checkbox rect 136 16 156 400 "Lock notes (non-transposable)"
  item 45 static rect 168 16 186 200 "Upon play reset:"
  item 23 list rect 188 16 268 240 multiple
  item 27 checkbox rect 168 260 188 540 "Pitchbend vibrato"
  item 46 static rect 196 276 214 420 "Depth (cents):"
  item 25 edit rect 194 424 214 484 ""
  item 47 static rect 222 276 240 420 "Duration:"
  item 26 edit rect 220 424 240 484 ""
  item 48 static rect 248 276 266 420 "Controller:"
  item 28 edit rect 246 424 266 484 ""
  item 49 static rect 248 488 266 592 "(128 = AT)"
  item 50 static rect 274 276 292 420 "Duration Delta:"
  item 29 edit rect 272 424 292 484 ""
  item 2 button rect 360 392 384 464 "Cancel"
  item 1 button rect 360 472 384 544 "OK" default
}
