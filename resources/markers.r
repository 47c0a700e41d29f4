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
# (with the chord's root key, type and scale, and the lead scale's key) are
# hidden (and the dialog shortened) for a marker that carries none.
resource 'KDLG' 521 "Marker" {
  bounds 0 0 380 500
  title "Marker"
  item 20 static rect 14 16 32 136 "Name:"
  item 4 edit rect 12 140 32 480 ""
  item 21 static rect 46 16 64 136 "Bar Beat Clock:"
  item 5 edit rect 44 140 64 190 ""
  item 6 edit rect 44 196 64 236 ""
  item 7 edit rect 44 242 64 292 ""
  item 14 icon rect 44 304 60 320 res 336 disabled
  item 15 button rect 42 324 66 424 "Unlocked"
  item 22 static rect 78 16 96 136 "Time Code:"
  item 9 edit rect 76 140 96 176 ""
  item 10 edit rect 76 180 96 216 ""
  item 11 edit rect 76 220 96 256 ""
  item 12 edit rect 76 260 96 296 ""
  item 23 static rect 78 302 96 330 "Bit"
  item 13 edit rect 76 334 96 370 ""
  item 24 static rect 110 16 128 136 "Type:"
  item 31 combo rect 108 140 308 320
  item 3 button rect 106 334 130 434 "Delete"
  item 27 static rect 144 16 162 170 "Apply Changes To:"
  item 36 combo rect 142 174 342 380
  item 46 button rect 180 224 204 304 "Next"
  item 2 button rect 180 312 204 392 "Cancel"
  item 1 button rect 180 400 204 480 "OK" default
  item 38 static rect 220 16 238 480 "Lead Generator"
  item 32 checkbox rect 244 16 264 150 "Lead Scale:"
  item 28 edit rect 244 154 264 200 ""
  item 34 checkbox rect 268 16 288 120 "Density"
  item 35 edit rect 268 124 288 170 ""
  item 42 checkbox rect 292 16 312 220 "Use Motif"
  item 39 static rect 318 16 336 100 "Algorithm:"
  item 33 combo rect 316 104 516 230
  item 40 static rect 246 236 264 420 "Lead Generator Track:"
  item 44 edit rect 244 424 264 480 ""
  item 47 checkbox rect 268 236 288 480 "Begins Turnaround"
  item 41 static rect 294 236 312 420 "LG For Track:"
  item 48 edit rect 292 424 312 480 ""
  item 51 checkbox rect 316 236 336 480 "Transpose To Chord"
  item 30 static rect 348 16 366 70 "Chord:"
  item 25 edit rect 346 74 366 120 ""
  item 26 combo rect 344 124 544 260
  item 43 static rect 348 270 366 320 "Scale:"
  item 29 combo rect 344 324 544 480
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
