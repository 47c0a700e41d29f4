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

# Entries 7, 8, 15, 16, 18, 19 and 29 are not read by any label.
resource 'STR#' 138 "Instrument" {
  "Port", "Chan", "Pgm", "Pan", "Data", "Send", "", "", "Aux ", "Master",
  " Layer", " On ", "  Off  ", "B/C", "", "", "Automation:", "", "", "None",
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
