# The Markers window and its dialogs: the Options popup of the window's
# header, the Marker dialog (521), the Shift Markers dialog (525), the
# words their lists show, and the icons of a row's lock and of the current
# row. Item numbers are the ones the dialog procedures address; buttons 1
# and 2 are OK and Cancel. A combo box's rectangle holds its drop-down list.

resource 'STR#' 132 "Markers" {
  "Options",
  "New Marker...",
  "Shift Markers...",
  "Select All Locked Markers...",
  "Copy Markers as Chapter Text",
}

# The kinds of marker, by kind - 1.
resource 'KSTR' 400 { "Marker" }
resource 'KSTR' 401 { "Lyric" }
resource 'KSTR' 402 { "Copyright" }
resource 'KSTR' 403 { "Lead Generator Track" }
# "Apply Changes To:"
resource 'KSTR' 550 { "Only This Marker" }
resource 'KSTR' 551 { "All Markers" }
resource 'KSTR' 552 { "Markers With Same Chord" }
resource 'KSTR' 553 { "Selected Markers" }
# The generator's algorithms, by number.
resource 'KSTR' 1249 { "Weighted" }
resource 'KSTR' 1250 { "Normal" }
resource 'KSTR' 1251 { "Alternate" }
resource 'KSTR' 1252 { "Preset" }
resource 'KSTR' 1253 { "Chordal" }
resource 'KSTR' 1254 { "Music Code" }
resource 'KSTR' 1255 { "Track Sync" }
resource 'KSTR' 1256 { "Scale Spiral" }

# The upper part edits any marker; the generator's settings below item 38
# are hidden (and the dialog shortened) for a marker that carries none.
resource 'KDLG' 521 "Marker" {
  bounds 0 0 348 476
  title "Marker"
  item 20 static rect 14 16 32 110 "Name:"
  item 4 edit rect 12 114 32 460 ""
  item 21 static rect 46 16 64 110 "Bar Beat Clock:"
  item 5 edit rect 44 114 64 164 ""
  item 6 edit rect 44 170 64 210 ""
  item 7 edit rect 44 216 64 266 ""
  item 14 icon rect 44 300 60 316 res 336 disabled
  item 15 button rect 42 320 66 420 "Unlocked"
  item 22 static rect 78 16 96 110 "Time Code:"
  item 9 edit rect 76 114 96 150 ""
  item 10 edit rect 76 154 96 190 ""
  item 11 edit rect 76 194 96 230 ""
  item 12 edit rect 76 234 96 270 ""
  item 23 static rect 78 276 96 300 "Bit"
  item 13 edit rect 76 304 96 340 ""
  item 24 static rect 110 16 128 110 "Type:"
  item 31 combo rect 108 114 208 300
  item 3 button rect 106 320 130 420 "Delete"
  item 27 static rect 144 16 162 140 "Apply Changes To:"
  item 36 combo rect 142 144 242 340
  item 46 button rect 180 204 204 284 "Next"
  item 2 button rect 180 292 204 372 "Cancel"
  item 1 button rect 180 380 204 460 "OK" default
  item 38 static rect 220 16 238 460 "Lead Generator"
  item 32 checkbox rect 244 16 264 220 "Lead Scale:"
  item 34 checkbox rect 268 16 288 120 "Density"
  item 35 edit rect 268 124 288 170 ""
  item 42 checkbox rect 292 16 312 220 "Use Motif"
  item 39 static rect 318 16 336 100 "Algorithm:"
  item 33 combo rect 316 104 416 230
  item 40 static rect 246 240 264 400 "Lead Generator Track:"
  item 44 edit rect 244 404 264 450 ""
  item 47 checkbox rect 268 240 288 450 "Begins Turnaround"
  item 41 static rect 294 240 312 400 "LG For Track:"
  item 48 edit rect 292 404 312 450 ""
  item 51 checkbox rect 316 240 336 450 "Transpose To Chord"
}

# The new start of the selected markers, as time code or as bar, beat and
# clock; the radio buttons say which is used.
resource 'KDLG' 525 "Shift Markers" {
  bounds 0 0 160 440
  title "Shift Markers"
  item 12 radio rect 16 16 36 150 "SMPTE Time:" group
  item 3 edit rect 16 154 36 190 ""
  item 4 edit rect 16 194 36 230 ""
  item 5 edit rect 16 234 36 270 ""
  item 6 edit rect 16 274 36 310 ""
  item 7 edit rect 16 314 36 350 ""
  item 13 radio rect 48 16 68 150 "Bar Beat Time:"
  item 9 edit rect 48 154 68 204 ""
  item 10 edit rect 48 210 68 250 ""
  item 11 edit rect 48 256 68 306 ""
  item 2 button rect 120 264 144 344 "Cancel"
  item 1 button rect 120 352 144 424 "OK" default
}

# The current row: a dark pointer toward the name.
resource 'cicn' 335 "Current marker" {
  size 12 12  depth 4
  mask "0000 8000 C000 E000 F000 F800 F800 F000 E000 C000 8000 0000"
  pixels
      "000000000000"
      "100000000000"
      "110000000000"
      "111000000000"
      "111100000000"
      "111110000000"
      "111110000000"
      "111100000000"
      "111000000000"
      "110000000000"
      "100000000000"
      "000000000000"
  entry 0 rgb 0x0000 0x0000 0x0000
  entry 1 rgb 0x2020 0x2020 0x9090
}

# A padlock: the marker keeps its real time when the tempo changes.
resource 'cicn' 336 "Locked marker" {
  size 12 12  depth 4
  mask "0F00 1080 1080 1080 3FC0 3FC0 3FC0 3FC0 3FC0 3FC0 0000 0000"
  pixels
      "000011110000"
      "000100001000"
      "000100001000"
      "000100001000"
      "001111111100"
      "001111111100"
      "001112111100"
      "001112111100"
      "001111111100"
      "001111111100"
      "000000000000"
      "000000000000"
  entry 0 rgb 0x0000 0x0000 0x0000
  entry 1 rgb 0x6060 0x4848 0x1010
  entry 2 rgb 0xF0F0 0xE0E0 0x8080
}
