# The Tracks window's list: the header's popup of the columns shown (its
# first entry is the popup's title; entries 2 to 9 stand for the setting
# columns Bank .. Plugs and the levels column).

resource 'STR#' 165 "TrksDisp" {
  "<<Show>>", "Bank", "Pgm", "Quantize", "Transpose", "Velocity", "Record Input Select", "Plug-ins", "Levels"
}
