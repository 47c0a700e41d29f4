# The Tracks window: its column titles, its help tags, the loop lamp of a
# row (332 off, 333 with a loop recorded) and the header's three buttons
# (zoom, cursor quantize, select all), one-bit bitmaps drawn in the pen's
# colour.

resource 'STR#' 146 "Trks" {
  "Name", "Loop", "Outputs", "Bars", "Levels", "Bank", "Pgm", "Q", "T", "V", "InpSel", "Plugs"
}

# Entry 2k + 1 is area k's tag; each is followed by its empty partner.
resource 'STR#' 189 "THelpTags" {
  "Set zoom level", "",
  "Set cursor quantize", "",
  "Select all tracks", "",
  "Change column width", "",
  "Select subsection or parent section", "",
  "Set display columns", "",
  "Solo", "",
  "Mute", "",
  "Record enable", "",
  "Loop", "",
  "Assign output(s) to track", "",
  "Set VU colors", "",
  "Bank select", "",
  "Program", "",
  "No. of measures", "",
  "+/- Transpose", "",
  "+/- Velocity", "",
  "Input channel select", "",
  "Set quantize value", "",
  "Drag track position", "",
  "Select Effect or Soft Synth", "",
  "Click to select entire track or Alt-click to rename track", "",
}

resource 'BYBM' 332 "Loop" { u32 0  u16 2  rect 0 0 10 12  hex "3F8040408020807080208000802040403F800000" }
resource 'BYBM' 333 "Loop recorded" { u32 0  u16 2  rect 0 0 10 12  hex "3F8040408E209F709F209F008E2040403F800000" }
resource 'BYBM' 337 "Zoom button" { u32 0  u16 2  rect 0 0 12 12  hex "3C004200810081008100810043003D80018000C000600030" }
resource 'BYBM' 338 "Cursor quantize button" { u32 0  u16 2  rect 0 0 10 12  hex "92409240FFF092409240FFF092409240FFF09240" }
resource 'BYBM' 339 "Select all button" { u32 0  u16 2  rect 0 0 10 12  hex "FFF08010FFF08010FFF08010FFF08010FFF00000" }
