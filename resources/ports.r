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
