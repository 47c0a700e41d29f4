# The generator window's texts: the first item of its presets popup.

resource 'KSTR' 501 { "Save As..." }

# The generator window: the track it works on and its type, the eight
# parts (a button and a strip of coloured segments, one a slot, each),
# the track's own events below them, the generate buttons, Jam, Auto and
# recording, the algorithms and the presets.
resource 'KDLG' 542 "Ultra Cadrille" {
  bounds 0 0 352 440
  title "Ultra Cadrille\xE2\x84\xA2"
  item 54 static rect 7 8 25 110 "Track"
  item 56 button rect 6 112 26 172 "Tracks"
  item 61 static rect 7 176 25 262 "Track Type:"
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
  item 36 button rect 238 88 260 178 "Regenerate"
  item 43 button rect 238 180 260 262 "Previous 8"
  item 3 button rect 238 266 260 326 "Apply"
  item 53 button rect 238 330 260 432 "Selection"
  item 51 checkbox rect 266 8 284 60 "Jam"
  item 52 checkbox rect 266 64 284 120 "Auto"
  item 38 checkbox rect 266 124 284 192 "Record"
  item 39 button rect 264 194 286 282 "No Pattern"
  item 63 static rect 266 290 284 350 "Octave:"
  item 41 button rect 264 352 286 388 "-"
  item 42 button rect 264 392 286 428 "+"
  item 62 static rect 295 8 313 44 "Algs:"
  item 29 button rect 294 46 316 340 ""
  item 31 button rect 294 344 316 384 "All"
  item 32 button rect 294 388 316 432 "None"
  item 33 button rect 322 8 344 116 "Preferences..."
  item 60 static rect 323 232 341 296 "Presets:"
  item 37 button rect 322 300 344 432 "Save Preset As..."
}

# The track types of the window's type popup, Keyboard to Drums.
resource 'KSTR' 210 { "Keyboard" }
resource 'KSTR' 211 { "Bass" }
resource 'KSTR' 212 { "Guitar" }
resource 'KSTR' 213 { "Drums" }

# The built-in chord types and scales: interval tables of 32 bytes (the
# step count, the steps from the root, then for chords a flag per semitone
# offset 0..15 marking an extension tone). Start-up copies them into the
# preferences file, where the user's own tables live beside them.
resource 'CHR\xA9' 1 "Triad" { hex "0304030500000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 2 "7" { hex "0404030302000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 3 "Sus7" { hex "0405020302000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 4 "6" { hex "0404030203000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 5 "m7" { hex "0403040302000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 6 "maj7" { hex "0404030401000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 7 "Dim7" { hex "0403030303000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 8 "m" { hex "0303040500000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 9 "69" { hex "0502020302030000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 10 "m7b5" { hex "0403030402000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 11 "13th" { hex "0504030201020000000000000000000000000000010000010001000000000000" }
resource 'CHR\xA9' 12 "9" { hex "0502020303020000000000000000000000000100000000000000000000000000" }
resource 'CHR\xA9' 13 "7-9" { hex "0501030303020000000000000000000000010000000000000000000000000000" }
resource 'CHR\xA9' 14 "+" { hex "0304040400000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 15 "+9" { hex "0503010303020000000000000000000000000001000000000000000000000000" }
resource 'CHR\xA9' 16 "m9" { hex "0502010403020000000000000000000000000100000000000000000000000000" }
resource 'CHR\xA9' 17 "add9" { hex "0402020305000000000000000000000000000100000000000000000000000000" }
resource 'CHR\xA9' 18 "mSus" { hex "0503020203020000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 19 "5" { hex "0207050000000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 20 "Sus4" { hex "0305020500000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 21 "m6" { hex "0403040203000000000000000000000000000000000000000000000000000000" }
resource 'CHR\xA9' 22 "7+5+9" { hex "0503010402020000000000000000000000000001000000000100000000000000" }
resource 'CHR\xA9' 23 "mMaj7" { hex "0403040401000000000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 1 "Major" { hex "0702020102020201000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 2 "Minor" { hex "0702010202010202000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 3 "Chromatic" { hex "0C01010101010101010101010100000000000000000000000000000000000000" }
resource 'SCA\xA9' 4 "Melodic Minor" { hex "0702010202020201000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 5 "Pentatonic" { hex "0503020203020000000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 6 "Major Pentatonic" { hex "0502020302030000000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 7 "Dorian" { hex "0702010202020102000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 8 "Phrygian" { hex "0701020202010202000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 9 "Whole Tone" { hex "0602020202020200000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 10 "Major Blues" { hex "0602010103020300000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 11 "Lydian" { hex "0702020201020201000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 12 "Blues" { hex "0603020101030200000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 13 "Bhairavi" { hex "0701030102010301000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 14 "Symmetrical Diminished" { hex "0802010201020102010000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 15 "Mixolydian" { hex "0702020102020102000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 16 "Locrian" { hex "0701020201020202000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 17 "Harmonic Minor" { hex "0702010202010301000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 22 "Lydian Flat 7" { hex "0702020201020102000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 23 "Altered Dominant" { hex "0701020102020202000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 24 "7 Chord" { hex "0404030302000000000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 25 "Major Chord" { hex "0304030500000000000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 26 "Minor Chord" { hex "0303040500000000000000000000000000000000000000000000000000000000" }
resource 'SCA\xA9' 27 "Minor 7 Chord" { hex "0403040302000000000000000000000000000000000000000000000000000000" }

# The generator's preferences: a tab control over three pages (General,
# Lead Generator 1, Lead Generator 2), each page a child dialog of its own.
resource 'KDLG' 131 "Ultra Cadrille Preferences" {
  bounds 0 0 470 400
  title "Ultra Cadrille\xE2\x84\xA2 Preferences"
  item 51 user rect 8 8 430 392
  item 100 button rect 438 8 460 68 "Help"
  item 2 button rect 438 236 460 312 "Cancel"
  item 1 button rect 438 316 460 392 "OK" default
}

# The General page. The sliders take the places of the user items.
resource 'KDLG' 134 "General" {
  bounds 0 0 396 376
  item 20 static rect 3 8 21 368 "Pattern / Phrase / Lead Generator"
  item 21 static rect 25 8 43 130 "Variability"
  item 22 static rect 25 132 43 168 "High"
  item 6 user rect 24 170 46 326
  item 23 static rect 25 330 43 366 "Low"
  item 24 static rect 51 8 69 120 "Density:"
  item 25 static rect 51 124 69 168 "From"
  item 4 edit rect 50 170 70 210 ""
  item 26 static rect 51 214 69 232 "to"
  item 5 edit rect 50 234 70 274 ""
  item 27 static rect 51 278 69 294 "%"
  item 28 static rect 77 8 95 168 "Duration Variability:"
  item 16 combo rect 76 170 206 270 ""
  item 29 static rect 103 8 121 168 "Velocity Range:"
  item 74 edit rect 102 170 122 210 ""
  item 30 static rect 103 214 121 232 "to"
  item 75 edit rect 102 234 122 274 ""
  item 31 static rect 129 8 147 368 "Pattern / Arps / Lead Generator"
  item 33 static rect 151 8 169 168 "Chord Probability*:"
  item 18 user rect 150 170 172 326
  item 34 static rect 175 8 193 168 "Articulation:"
  item 36 user rect 174 170 196 326
  item 35 static rect 199 8 217 168 "Split to Layer Ratio:"
  item 32 user rect 198 170 220 326
  item 39 static rect 225 8 243 168 "Insert Note Range:"
  item 37 edit rect 224 170 244 220 ""
  item 40 static rect 225 224 243 242 "to"
  item 38 edit rect 224 244 244 294 ""
  item 42 static rect 249 8 267 208 "Reduce Velocities Above:"
  item 78 edit rect 248 210 268 260 ""
  item 41 static rect 273 8 291 368 "*Arp 1 does not produce chords"
  item 43 static rect 297 8 315 168 "User Pattern:"
  item 10 combo rect 296 170 496 300 ""
  item 44 static rect 327 8 345 168 "Try to use only:"
  item 3 list rect 326 170 392 300 multiple
}

# Lead Generator 1: the lead generator's switches, its numbers, the key
# of its scale, the weight of each note length and its eight controller
# pages.
resource 'KDLG' 133 "Lead Generator 1" {
  bounds 0 0 396 376
  item 10 static rect 3 8 21 368 "Arps / Lead Generator"
  item 47 checkbox rect 28 8 46 236 "Prefer 7th chords"
  item 57 checkbox rect 50 8 68 236 "Prefer chord root note"
  item 55 checkbox rect 72 8 90 236 "Predominant scales"
  item 101 checkbox rect 94 8 112 236 "Extend Into Rests"
  item 16 static rect 29 244 47 308 "Level 1:"
  item 40 edit rect 28 310 48 350 ""
  item 17 static rect 29 352 47 368 "%"
  item 18 static rect 53 244 71 308 "Level 2:"
  item 42 edit rect 52 310 72 350 ""
  item 19 static rect 53 352 71 368 "%"
  item 20 static rect 77 244 95 308 "Level 3:"
  item 91 edit rect 76 310 96 350 ""
  item 21 static rect 77 352 95 368 "%"
  item 22 static rect 101 244 119 308 "Level 4:"
  item 43 edit rect 100 310 120 350 ""
  item 23 static rect 101 352 119 368 "%"
  item 24 static rect 125 244 143 308 "Level 5:"
  item 44 edit rect 124 310 144 350 ""
  item 25 static rect 125 352 143 368 "%"
  item 26 static rect 153 244 171 308 "Value 1:"
  item 62 edit rect 152 310 172 368 ""
  item 27 static rect 177 244 195 308 "Value 2:"
  item 67 edit rect 176 310 196 368 ""
  item 28 static rect 201 244 219 308 "Value 3:"
  item 68 edit rect 200 310 220 368 ""
  item 29 static rect 225 244 243 308 "Value 4:"
  item 98 edit rect 224 310 244 368 ""
  item 71 combo rect 122 8 252 160 ""
  item 11 static rect 149 8 167 100 "Amount:"
  item 41 edit rect 148 104 168 144 ""
  item 12 static rect 149 148 167 164 "%"
  item 13 static rect 173 8 191 100 "Range:"
  item 58 edit rect 172 104 192 144 ""
  item 14 static rect 173 148 191 166 "to"
  item 59 edit rect 172 170 192 210 ""
  item 15 static rect 197 8 215 100 "Mod Type"
  item 70 combo rect 196 104 326 224 ""
  item 30 static rect 255 8 273 100 "Use scale:"
  item 61 edit rect 254 104 274 154 ""
  item 31 static rect 283 8 301 112 "Note lengths:"
  item 46 list rect 282 116 390 244 ""
  item 32 static rect 283 250 301 310 "Weight:"
  item 48 edit rect 282 312 302 352 ""
  item 56 checkbox rect 308 250 326 350 "Allowed"
}

# Lead Generator 2: how often a phrase repeats, where full chords go and
# three numbers of the lead generator.
resource 'KDLG' 135 "Lead Generator 2" {
  bounds 0 0 250 376
  item 10 static rect 27 8 45 226 "Repeat:"
  item 80 edit rect 26 228 46 268 ""
  item 11 static rect 27 272 45 288 "%"
  item 12 static rect 51 8 69 226 "Full Chord Note Insert Range:"
  item 81 edit rect 50 228 70 278 ""
  item 13 static rect 51 282 69 300 "to"
  item 82 edit rect 50 302 70 352 ""
  item 14 static rect 75 8 93 226 "Level 1:"
  item 72 edit rect 74 228 94 268 ""
  item 15 static rect 75 272 93 288 "%"
  item 16 static rect 99 8 117 226 "Level 2:"
  item 77 edit rect 98 228 118 268 ""
  item 17 static rect 99 272 117 288 "%"
  item 18 static rect 123 8 141 226 "Level 3:"
  item 64 edit rect 122 228 142 268 ""
  item 19 static rect 123 272 141 288 "%"
}

# The Duration Variability choices.
resource 'STR#' 1340 "DurationVariability" { "Never", "Some", "Always" }
# The lead generator's controller pages and their modulation types.
resource 'STR#' 1342 "ControllerPages" {
  "Mod Wheel", "AfterTouch", "Breath", "Volume", "Pan", "Expression", "User Controller 1", "User Controller 2"
}
resource 'STR#' 1343 "ModTypes" { "Vibrato", "Filter", "Smart Filter", "Pattern Bypass", "Pattern Value", "Swell" }

# The note lengths of the generator, longest first, as "User Pattern:" and
# "Try to use only:" list them.
resource 'STR#' 1341 "NoteLengths" {
  "Whole", "Dotted Half", "Whole Triplet", "Half", "Dotted Quarter", "Half Triplet", "Quarter",
  "Dotted Eighth", "Quarter Triplet", "Eighth", "Dotted Sixteenth", "Eighth Triplet", "Sixteenth",
  "Dotted Thirty-second", "Sixteenth Triplet", "Thirty-second", "Thirty-second Triplet"
}
