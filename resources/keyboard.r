# The Keyboard window: the settings of the notes it plays above, the keys
# below (four octaves of 84 pixels) with the pitch-bend and modulation
# wheels beside them, the prompt under them and the switch of the
# arpeggiators. Below the switch, the arpeggiator panel, which the
# window shows (growing to its full height) only while the arpeggiators
# are on: the current page's method, octaves, sync and steps, Latch, the
# Options menu, the page's switches and play mode, the eight page buttons
# and the next page, the swing and flam sliders with their numbers,
# accompaniment mode, the preset arrows and the buttons that choose the
# input and output ranges by playing their ends; under them the step grid
# (four rows of 18 pixels, 16 steps of 24 pixels and 2 before them).
resource 'KDLG' 23 "Keyboard" {
  bounds 0 0 376 424
  title "Keyboard"
  item 2 static rect 8 8 26 66 "Octave:"
  item 3 edit rect 8 68 26 100 ""
  item 4 updown rect 8 100 26 116
  item 5 static rect 8 122 26 184 "Velocity"
  item 6 edit rect 8 186 26 218 ""
  item 7 updown rect 8 218 26 234
  item 13 static rect 8 240 26 308 "Channel:"
  item 9 edit rect 8 310 26 342 ""
  item 10 updown rect 8 342 26 358
  item 17 static rect 32 8 50 104 "Randomness"
  item 11 edit rect 32 106 50 138 ""
  item 12 updown rect 32 138 50 154
  item 19 checkbox rect 32 160 50 288 "Range Velocity"
  item 58 static rect 32 292 50 358 ""
  item 8 user rect 56 8 116 344
  item 20 static rect 118 8 132 344 ""
  item 15 user rect 56 356 132 380
  item 18 user rect 56 392 132 416
  item 23 checkbox rect 134 8 152 220 "Real Time Arpeggiator On"
  item 25 button rect 160 8 182 80 "Up Down"
  item 26 button rect 160 84 182 112 "1"
  item 27 button rect 160 116 182 180 "8th"
  item 28 button rect 160 184 182 212 "16"
  item 30 checkbox rect 162 218 180 276 "Latch"
  item 31 button rect 160 280 182 344 "Options"
  item 50 checkbox rect 188 8 206 94 "Retrigger"
  item 54 checkbox rect 188 98 206 176 "Diatonic"
  item 62 checkbox rect 188 180 206 264 "Alt Flam:"
  item 53 button rect 186 268 208 360 "Play"
  item 34 button rect 214 8 236 40 "1"
  item 35 button rect 214 44 236 76 "2"
  item 36 button rect 214 80 236 112 "3"
  item 37 button rect 214 116 236 148 "4"
  item 38 button rect 214 152 236 184 "5"
  item 39 button rect 214 188 236 220 "6"
  item 40 button rect 214 224 236 256 "7"
  item 41 button rect 214 260 236 292 "8"
  item 42 button rect 214 300 236 344 "?"
  item 64 static rect 244 8 262 52 "Swing"
  item 32 user rect 242 54 266 170
  item 33 static rect 244 172 262 200 "50"
  item 65 static rect 244 208 262 246 "Flam"
  item 51 user rect 242 248 266 330
  item 52 static rect 244 332 262 360 "0"
  item 55 button rect 270 214 292 250 "In"
  item 61 button rect 270 254 292 290 "Out"
  item 59 checkbox rect 272 8 290 144 "Accompaniment"
  item 63 static rect 272 150 290 190 "Keys:"
  item 60 updown rect 270 192 292 208
  item 29 user rect 298 8 370 394
}

# The arpeggiator panel's menus: the methods, the sync lengths (note-length
# table entries 0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 16 and 17 in this
# order) and the play modes.
resource 'STR#' 1162 "ArpMethods" {
  "Up Down", "Up Down Edges", "Up", "Down", "Chords", "Chords2", "Fixed Note"
}
resource 'STR#' 1169 "ArpSyncs" {
  "Whole ", "Whole Trip", "Half ", "Half Trip", "4th", "4th Trip", "8th", "8th Trip", "16th", "16th Trip",
  "32nd", "32nd Trip", "64th "
}
resource 'STR#' 1220 "ArpPlayModes" {
  "Don't Play", "Between", "Play", "In Range Only", "Out Of Range Only"
}

# Options > "Rename...": the current arpeggiator's name (31 characters at
# most), which the Keyboard window's title shows.
resource 'KDLG' 29 "Rename Arp" {
  bounds 0 0 104 320
  title "Rename Arp"
  item 4 static rect 14 16 32 70 "Name:"
  item 3 edit rect 12 74 32 304 ""
  item 2 button rect 64 128 88 208 "Cancel"
  item 1 button rect 64 216 88 304 "OK" default
}

# Options > "Accompaniment Settings...": the sections that get a page
# button in accompaniment mode, in this order, and the base note.
resource 'KDLG' 30 "Accompaniment Settngs" {
  bounds 0 0 232 340
  title "Accompaniment Settings"
  item 3 checkbox rect 12 16 30 110 "Intro"
  item 4 checkbox rect 12 120 30 214 "Verse"
  item 5 checkbox rect 12 224 30 318 "Chorus"
  item 6 checkbox rect 34 16 52 110 "Ending"
  item 7 checkbox rect 34 120 52 214 "Intro 2"
  item 8 checkbox rect 34 224 52 318 "Verse 2"
  item 9 checkbox rect 56 16 74 110 "Chorus 2"
  item 10 checkbox rect 56 120 74 214 "Ending 2"
  item 11 checkbox rect 56 224 74 318 "Intro 3"
  item 12 checkbox rect 78 16 96 110 "Verse 3"
  item 13 checkbox rect 78 120 96 214 "Chorus 3"
  item 14 checkbox rect 78 224 96 318 "Ending 3"
  item 16 static rect 114 16 132 120 "Base Note:"
  item 15 edit rect 112 124 132 180 ""
  item 2 button rect 192 160 216 240 "Cancel"
  item 1 button rect 192 248 216 328 "OK" default
}

# The help tags of the Keyboard window's controls: a title and a text
# each, in the order the window's code numbers them.
resource 'STR#' 194 "KBHelpTags" {
  "Octave", "The octave of the notes the computer's keys play",
  "Velocity", "The velocity of the notes the keys play",
  "Channel", "The MIDI channel of the notes the keys play",
  "Randomness", "Velocities vary by up to this much either way",
  "Keyboard", "Click a key to play it; notes held on the MIDI inputs are shown",
  "Pitch Bend", "Drag to bend the pitch",
  "Modulation", "Drag or turn the mouse wheel to send modulation",
  "Range Velocity", "Vary the velocities by the randomness",
  "Real Time Arpeggiator", "Switch the arpeggiators on or off",
  "Method", "How the arpeggio walks through the notes held",
  "Octaves", "How many octaves the arpeggio spans",
  "Sync", "The length of a step",
  "Steps", "The number of steps in the pattern",
  "Latch", "Notes go on after the keys are let go",
  "Options", "Presets and pattern commands",
  "Swing", "Every second step comes later; Alt puts it back straight",
  "Pattern Page", "Choose the page; right click for MIDI Learn",
  "Next Page", "The page that follows this one",
  "Retrigger", "New notes start the pattern again",
  "Flam", "The notes of a step one after another; Alt puts it back to none",
  "Play", "What the notes held do besides the arpeggio",
  "Diatonic", "Step pitches count the degrees of the scale",
  "In", "Play the lowest and highest notes the arpeggiator takes",
  "Accompaniment", "The page buttons choose a section for every arpeggiator",
  "Keys", "Open the next or previous preset",
  "Out", "Play the lowest and highest notes the arpeggio sounds in",
  "Alt Flam", "Every second step flams the other way"
}

# The step grid's tone menu, "Other...": the tones a step plays (the
# eighth is the highest held), its own flam, and an additional note that
# goes with a tone when at least that many are held, at the interval chosen.
resource 'KDLG' 26 "Arp Step Chord Options" {
  bounds 0 0 236 360
  title "Arp Step Chord Options"
  item 18 static rect 10 16 28 200 "Play tones:"
  item 3 checkbox rect 30 16 48 60 "1"
  item 4 checkbox rect 30 64 48 108 "2"
  item 5 checkbox rect 30 112 48 156 "3"
  item 6 checkbox rect 30 160 48 204 "4"
  item 7 checkbox rect 52 16 70 60 "5"
  item 8 checkbox rect 52 64 70 108 "6"
  item 9 checkbox rect 52 112 70 156 "7"
  item 10 checkbox rect 52 160 70 280 "8 - Highest"
  item 11 checkbox rect 84 16 102 150 "Flam Override:"
  item 12 edit rect 82 154 102 200 ""
  item 13 updown rect 82 200 102 216
  item 14 checkbox rect 116 16 134 150 "At tone number"
  item 15 edit rect 114 154 134 200 ""
  item 17 updown rect 114 200 134 216
  item 16 button rect 112 222 136 306 ""
  item 2 button rect 196 176 220 256 "Cancel"
  item 1 button rect 196 264 220 344 "OK" default
}

# The tone menu's "Fixed Notes..." with the method "Fixed Note": the
# pitches a step plays (boxes) and the page's twelve pitches (note numbers,
# their names beside them), the step's own flam, how the pitches are
# counted, and a copy of the pitches to the pages the page chains to.
resource 'KDLG' 27 "Arpeggiator Fixed Pitches" {
  bounds 0 0 392 380
  title "Arpeggiator Fixed Pitches"
  item 3 checkbox rect 10 16 28 60 "1"
  item 15 edit rect 10 64 28 110 ""
  item 28 static rect 10 116 28 180 ""
  item 4 checkbox rect 32 16 50 60 "2"
  item 16 edit rect 32 64 50 110 ""
  item 29 static rect 32 116 50 180 ""
  item 5 checkbox rect 54 16 72 60 "3"
  item 17 edit rect 54 64 72 110 ""
  item 30 static rect 54 116 72 180 ""
  item 6 checkbox rect 76 16 94 60 "4"
  item 18 edit rect 76 64 94 110 ""
  item 31 static rect 76 116 94 180 ""
  item 7 checkbox rect 98 16 116 60 "5"
  item 19 edit rect 98 64 116 110 ""
  item 32 static rect 98 116 116 180 ""
  item 8 checkbox rect 120 16 138 60 "6"
  item 20 edit rect 120 64 138 110 ""
  item 33 static rect 120 116 138 180 ""
  item 9 checkbox rect 10 196 28 240 "7"
  item 21 edit rect 10 244 28 290 ""
  item 34 static rect 10 296 28 360 ""
  item 10 checkbox rect 32 196 50 240 "8"
  item 22 edit rect 32 244 50 290 ""
  item 35 static rect 32 296 50 360 ""
  item 11 checkbox rect 54 196 72 240 "9"
  item 23 edit rect 54 244 72 290 ""
  item 36 static rect 54 296 72 360 ""
  item 12 checkbox rect 76 196 94 240 "10"
  item 24 edit rect 76 244 94 290 ""
  item 37 static rect 76 296 94 360 ""
  item 13 checkbox rect 98 196 116 240 "11"
  item 25 edit rect 98 244 116 290 ""
  item 38 static rect 98 296 116 360 ""
  item 14 checkbox rect 120 196 138 240 "12"
  item 26 edit rect 120 244 138 290 ""
  item 39 static rect 120 296 138 360 ""
  item 41 checkbox rect 154 16 172 150 "Flam Override:"
  item 42 edit rect 152 154 172 200 ""
  item 27 updown rect 152 200 172 216
  item 43 radio rect 184 16 202 200 "Number Tones Played"
  item 44 radio rect 206 16 224 200 "All Tones"
  item 40 checkbox rect 236 16 254 364 "Copy to chained patterns when dialog closes"
  item 2 button rect 352 196 376 276 "Cancel"
  item 1 button rect 352 284 376 364 "OK" default
}

# The pitch menu's "Set Revolutions...": each time the pattern comes round
# the step plays the next tone of a run, some steps up or down a scale or
# the chord, and then a second run on from there; the page's pattern scale
# and where the root comes from.
resource 'KDLG' 28 "Arp Step Revolutions" {
  bounds 0 0 268 440
  title "Arp Step Revolutions"
  item 20 static rect 12 16 30 50 "Go"
  item 5 edit rect 10 54 30 96 ""
  item 6 updown rect 10 96 30 112
  item 21 static rect 12 116 30 160 "steps"
  item 3 radio rect 12 164 30 214 "up"
  item 4 radio rect 12 218 30 280 "down"
  item 16 radio rect 36 16 54 90 "Scale"
  item 17 radio rect 36 94 54 160 "chord"
  item 7 combo rect 34 164 234 424
  item 22 static rect 70 16 88 110 "and then..."
  item 10 edit rect 68 114 88 156 ""
  item 11 updown rect 68 156 88 172
  item 23 static rect 70 176 88 220 "steps"
  item 8 radio rect 70 224 88 274 "up"
  item 9 radio rect 70 278 88 340 "down"
  item 18 radio rect 94 16 112 90 "Scale"
  item 19 radio rect 94 94 112 160 "chord"
  item 12 combo rect 92 164 292 424
  item 13 combo rect 128 164 328 424
  item 14 radio rect 164 16 182 200 "Key Signature"
  item 15 radio rect 186 16 204 200 "Chord Detection"
  item 2 button rect 228 256 252 336 "Cancel"
  item 1 button rect 228 344 252 424 "OK" default
}

# The tone menu's "Inversions...": tones left out and tones played an
# octave up, the first and second inversion ready made, and how the
# arpeggiator inverts its chords.
resource 'KDLG' 453 "Arp Chord Inversions" {
  bounds 0 0 236 400
  title "Arp Chord Inversions"
  item 13 static rect 44 16 62 100 "Do not play"
  item 5 checkbox rect 44 104 62 136 "1"
  item 6 checkbox rect 44 140 62 172 "2"
  item 7 checkbox rect 44 176 62 208 "3"
  item 8 checkbox rect 44 212 62 244 "4"
  item 9 checkbox rect 44 248 62 280 "5"
  item 10 checkbox rect 44 284 62 316 "6"
  item 11 checkbox rect 44 320 62 352 "7"
  item 12 checkbox rect 44 356 62 388 "8"
  item 14 static rect 68 16 86 100 "8va"
  item 15 checkbox rect 68 104 86 136 "1"
  item 16 checkbox rect 68 140 86 172 "2"
  item 17 checkbox rect 68 176 86 208 "3"
  item 18 checkbox rect 68 212 86 244 "4"
  item 19 checkbox rect 68 248 86 280 "5"
  item 20 checkbox rect 68 284 86 316 "6"
  item 21 checkbox rect 68 320 86 352 "7"
  item 22 checkbox rect 68 356 86 388 "8"
  item 3 button rect 10 16 34 140 "1st Inversion"
  item 4 button rect 10 148 34 272 "2nd Inversion"
  item 24 radio rect 100 16 118 380 "None"
  item 25 radio rect 122 16 140 380 "Invert only if outside output range"
  item 26 radio rect 144 16 162 380 "Invert all chords for closest pitches"
  item 2 button rect 196 216 220 296 "Cancel"
  item 1 button rect 196 304 220 384 "OK" default
}
