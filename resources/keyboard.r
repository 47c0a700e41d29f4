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
