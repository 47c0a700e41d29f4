# The Tracks window's list: the header's popup of the columns shown (its
# first entry is the popup's title; entries 2 to 9 stand for the setting
# columns Bank .. Plugs and the levels column).

resource 'STR#' 165 "TrksDisp" {
  "<<Show>>", "Bank", "Pgm", "Quantize", "Transpose", "Velocity", "Record Input Select", "Plug-ins", "Levels"
}

# The channels of an audio input (entries 2 to 4, by the track's channel
# choice), shown after the input pair's name.
resource 'STR#' 166 "InpSel" {
  "", "L", "R", "L+R"
}
