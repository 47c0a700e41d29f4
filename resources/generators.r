# The generator window's texts: the first item of its presets popup.

resource 'KSTR' 501 { "Save As..." }

# The generator window: the track it works on and its type, the eight
# parts (a button and a strip of coloured segments, one a slot, each),
# the track's own events below them, the generate buttons, Jam, Auto and
# recording, the algorithms and the presets.
resource 'KDLG' 542 "Ultra Cadrille" {
  bounds 0 0 352 440
  title "Ultra Cadrille\xE2\x84\xA2"
  item 54 static rect 8 8 24 110 "Track"
  item 56 button rect 6 112 26 172 "Tracks"
  item 61 static rect 8 176 24 262 "Track Type:"
  item 40 button rect 6 264 26 352 "Keyboard"
  item 55 button rect 6 372 26 432 "Close"
  item 21 button rect 34 8 52 36 "1"
  item 10 user rect 34 40 52 432
  item 22 button rect 56 8 74 36 "2"
  item 11 user rect 56 40 74 432
  item 23 button rect 78 8 96 36 "3"
  item 12 user rect 78 40 96 432
  item 24 button rect 100 8 118 36 "4"
  item 13 user rect 100 40 118 432
  item 25 button rect 122 8 140 36 "5"
  item 14 user rect 122 40 140 432
  item 26 button rect 144 8 162 36 "6"
  item 15 user rect 144 40 162 432
  item 27 button rect 166 8 184 36 "7"
  item 16 user rect 166 40 184 432
  item 28 button rect 188 8 206 36 "8"
  item 17 user rect 188 40 206 432
  item 34 button rect 212 8 230 36 "0"
  item 35 static rect 212 40 230 432 "Original"
  item 50 button rect 238 8 260 86 "Generate" default
  item 36 button rect 238 90 260 176 "Regenerate"
  item 43 button rect 238 180 260 262 "Previous 8"
  item 3 button rect 238 266 260 326 "Apply"
  item 53 button rect 238 330 260 432 "Selection"
  item 51 checkbox rect 266 8 284 60 "Jam"
  item 52 checkbox rect 266 64 284 120 "Auto"
  item 38 checkbox rect 266 124 284 190 "Record"
  item 39 button rect 264 194 286 276 "No Pattern"
  item 63 static rect 266 290 284 350 "Octave:"
  item 41 button rect 264 352 286 388 "-"
  item 42 button rect 264 392 286 428 "+"
  item 62 static rect 296 8 312 44 "Algs:"
  item 29 button rect 294 46 316 340 ""
  item 31 button rect 294 344 316 384 "All"
  item 32 button rect 294 388 316 432 "None"
  item 33 button rect 322 8 344 110 "Preferences..."
  item 60 static rect 324 250 340 310 "Presets:"
  item 37 button rect 322 312 344 432 "Save Preset As..."
}

# The track types of the window's type popup, Keyboard to Drums.
resource 'KSTR' 210 { "Keyboard" }
resource 'KSTR' 211 { "Bass" }
resource 'KSTR' 212 { "Guitar" }
resource 'KSTR' 213 { "Drums" }
