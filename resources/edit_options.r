# The Options menu's dialogs over the notes and data of the edit range.

# Limit: which values, all controllers or one, and the range they are
# limited to.
resource 'KDLG' 142 "Limit" {
  bounds 0 0 232 380
  title "Limit"
  item 3 radio rect 12 16 30 200 "Note on velocities" group
  item 4 radio rect 34 16 52 200 "Note off velocities"
  item 5 radio rect 56 16 74 200 "Aftertouch"
  item 6 radio rect 78 16 96 200 "Controllers"
  item 7 radio rect 100 32 118 100 "All" group
  item 8 radio rect 100 108 118 170 "Only"
  item 9 edit rect 100 176 118 220 ""
  item 13 static rect 136 16 154 100 "to between"
  item 10 edit rect 136 108 154 152 ""
  item 14 static rect 136 160 154 200 "and"
  item 11 edit rect 136 208 154 252 ""
  item 2 button rect 192 200 216 280 "Cancel"
  item 1 button rect 192 288 216 364 "OK" default
}

# Velocity: attack or release velocities, one of five rules with its
# values, and the random-velocity mark.
resource 'KDLG' 511 "Velocity" {
  bounds 0 0 300 420
  title "Velocity"
  item 3 radio rect 12 16 30 180 "Attack Velocities" group
  item 4 radio rect 12 200 30 380 "Release Velocities"
  item 5 radio rect 44 16 62 150 "Set to" group
  item 10 edit rect 44 160 62 210 ""
  item 6 radio rect 68 16 86 150 "Add"
  item 11 edit rect 68 160 86 210 ""
  item 7 radio rect 92 16 110 150 "Scale to"
  item 12 edit rect 92 160 110 210 ""
  item 17 static rect 92 216 110 240 "%"
  item 8 radio rect 116 16 134 150 "Gradual from"
  item 13 edit rect 116 160 134 210 ""
  item 18 static rect 116 216 134 240 "to"
  item 14 edit rect 116 248 134 298 ""
  item 9 radio rect 140 16 158 150 "Gradual % from"
  item 15 edit rect 140 160 158 210 ""
  item 19 static rect 140 216 158 240 "to"
  item 16 edit rect 140 248 158 298 ""
  item 21 checkbox rect 176 16 194 300 "Change all selected notes to:"
  item 22 radio rect 200 32 218 180 "Fixed (Note)" group
  item 23 radio rect 200 200 218 410 "Random velocity (RNote)"
  item 2 button rect 260 240 284 320 "Cancel"
  item 1 button rect 260 328 284 404 "OK" default
}

# Thin Data: the kinds thinned, all controllers or one, and how close in
# value or time an event may follow the last one kept.
resource 'KDLG' 527 "Thin Data" {
  bounds 0 0 260 380
  title "Thin Data"
  item 3 checkbox rect 12 16 30 180 "Pitch Bend"
  item 4 checkbox rect 34 16 52 180 "Aftertouch"
  item 5 checkbox rect 56 16 74 180 "Poly Aftertouch"
  item 6 checkbox rect 78 16 96 180 "Controllers"
  item 9 radio rect 100 32 118 100 "All" group
  item 10 radio rect 100 108 118 170 "Only"
  item 11 edit rect 100 176 118 220 ""
  item 7 checkbox rect 132 16 150 200 "Values closer than"
  item 12 edit rect 132 208 150 252 ""
  item 8 checkbox rect 156 16 174 200 "Times closer than"
  item 13 edit rect 156 208 174 252 ""
  item 15 static rect 156 260 174 320 "Clocks"
  item 2 button rect 220 200 244 280 "Cancel"
  item 1 button rect 220 288 244 364 "OK" default
}

# Channel: the MIDI channel the events of the range move to.
resource 'KDLG' 513 "Channel" {
  bounds 0 0 120 300
  title "Channel"
  item 5 static rect 16 16 34 160 "Change to channel:"
  item 3 edit rect 16 168 34 212 ""
  item 2 button rect 80 120 104 200 "Cancel"
  item 1 button rect 80 208 104 284 "OK" default
}

# Duration: one of five ways to change the lengths of the notes, then the
# optional concatenation and trim.
resource 'KDLG' 503 "Duration" {
  bounds 0 0 320 480
  title "Duration"
  item 3 radio rect 12 16 30 220 "Set durations to:" group
  item 8 edit rect 12 228 30 288 ""
  item 14 static rect 12 296 30 440 ""
  item 4 radio rect 36 16 54 220 "Scale from"
  item 9 edit rect 36 228 54 288 ""
  item 16 static rect 36 296 54 330 "% to"
  item 11 edit rect 36 336 54 396 ""
  item 5 radio rect 60 16 78 300 "Extend durations to next note"
  item 17 static rect 84 32 102 220 "Consider notes within"
  item 12 edit rect 84 228 102 288 ""
  item 21 static rect 84 296 102 468 "clocks to be chords."
  item 6 radio rect 108 16 126 220 "Add"
  item 10 edit rect 108 228 126 288 ""
  item 7 radio rect 132 16 150 220 "Scale to"
  item 15 edit rect 132 228 150 288 ""
  item 18 checkbox rect 164 16 182 440 "Concatenate notes."
  item 19 checkbox rect 188 16 206 364 "Trim overlapping notes to leave a minimum"
  item 22 static rect 212 32 230 100 "gap of"
  item 13 edit rect 212 108 230 168 ""
  item 23 static rect 212 176 230 240 "clocks."
  item 2 button rect 280 280 304 360 "Cancel"
  item 1 button rect 280 368 304 444 "OK" default
}

# Transpose: the mode (25 steps in the scale of root 7 and scale 14 from
# note 8 to note 9; 26 from root 10 in scale 15 to root 11 in scale 16; 27
# every note to 12; 28 the map as it stands), 13 keeps pitches on the
# scale, and list 23 shows the map, the highest pitch first (a click on
# a row edits its entry).
resource 'KDLG' 530 "Transpose" {
  bounds 0 0 360 586
  title "Transpose"
  item 25 radio rect 12 16 32 176 "In the scale of" group
  item 7 edit rect 12 182 32 232 ""
  item 14 combo rect 12 240 132 360
  item 30 static rect 40 32 60 80 "from"
  item 8 edit rect 40 84 60 134 ""
  item 17 updown rect 40 136 60 152
  item 31 static rect 40 160 60 184 "to"
  item 9 edit rect 40 188 60 238 ""
  item 13 checkbox rect 68 32 88 334 "Constrain notes to scale"
  item 26 radio rect 100 16 120 176 "From the scale of"
  item 10 edit rect 100 182 120 232 ""
  item 15 combo rect 100 240 220 360
  item 32 static rect 128 32 148 176 "to the scale of"
  item 11 edit rect 128 182 148 232 ""
  item 16 combo rect 128 240 248 360
  item 27 radio rect 160 16 180 176 "Set all notes to"
  item 12 edit rect 160 182 180 232 ""
  item 28 radio rect 188 16 208 176 "Using map"
  item 23 list rect 12 378 300 566
  item 2 button rect 320 386 344 466 "Cancel"
  item 1 button rect 320 474 344 566 "OK" default
}

# Continuous Data: the data (3 modulation, 4 channel pressure, 5 the
# controller of field 6, named by 16) and the way of changing it (7 set to
# field 11, 8 add field 12, 9 scale to field 13 percent, 10 a ramp from 14
# to 15); arrows 17 step the field that last took the focus.
resource 'KDLG' 515 "Continuous Data" {
  bounds 0 0 300 420
  title "Continuous Data"
  item 3 radio rect 12 16 30 150 "Modulation" group
  item 4 radio rect 12 160 30 290 "Aftertouch"
  item 5 radio rect 36 16 54 150 "Controller #"
  item 6 edit rect 36 160 54 210 ""
  item 16 static rect 36 218 54 410 ""
  item 7 radio rect 72 16 90 200 "Set all values to" group
  item 11 edit rect 72 208 90 258 ""
  item 8 radio rect 96 16 114 200 "Add"
  item 12 edit rect 96 208 114 258 ""
  item 9 radio rect 120 16 138 200 "Change to"
  item 13 edit rect 120 208 138 258 ""
  item 18 static rect 120 264 138 288 "%"
  item 10 radio rect 144 16 162 200 "Change gradually from"
  item 14 edit rect 144 208 162 258 ""
  item 19 static rect 144 264 162 288 "to"
  item 15 edit rect 144 296 162 346 ""
  item 17 updown rect 72 360 162 376
  item 2 button rect 260 240 284 320 "Cancel"
  item 1 button rect 260 328 284 404 "OK" default
}

# Continuous Audio Data: the graphic editor's audio or automation lane
# (its name in 20, its range from 21 to 22) and the way of changing it (3
# set to field 7, 4 add field 8, 5 scale to field 9 percent, 6 a ramp from
# 10 to 11), all real numbers.
resource 'KDLG' 566 "Continuous Audio Data" {
  bounds 0 0 250 440
  title "Continuous Audio Data"
  item 20 static rect 12 16 30 420 ""
  item 23 static rect 36 16 54 100 "Minimum:"
  item 21 static rect 36 104 54 200 ""
  item 24 static rect 36 216 54 300 "Maximum:"
  item 22 static rect 36 304 54 420 ""
  item 3 radio rect 72 16 90 200 "Set all values to" group
  item 7 edit rect 72 208 90 288 ""
  item 4 radio rect 96 16 114 200 "Add"
  item 8 edit rect 96 208 114 288 ""
  item 5 radio rect 120 16 138 200 "Change to"
  item 9 edit rect 120 208 138 288 ""
  item 15 static rect 120 294 138 318 "%"
  item 6 radio rect 144 16 162 200 "Change gradually from"
  item 10 edit rect 144 208 162 288 ""
  item 16 static rect 144 294 162 318 "to"
  item 11 edit rect 144 324 162 404 ""
  item 2 button rect 210 260 234 340 "Cancel"
  item 1 button rect 210 348 234 424 "OK" default
}

# Pitch Bend: the way of changing (3 set to field 7, 4 add field 8, 5
# scale to field 9 percent, 6 a ramp from 10 to 11), all in cents, and 13
# sets the output's bend range to field 12 semitones first.
resource 'KDLG' 516 "Pitch Bend" {
  bounds 0 0 280 440
  title "Pitch Bend"
  item 3 radio rect 12 16 30 200 "Set all values to" group
  item 7 edit rect 12 208 30 268 ""
  item 4 radio rect 36 16 54 200 "Add"
  item 8 edit rect 36 208 54 268 ""
  item 5 radio rect 60 16 78 200 "Change to"
  item 9 edit rect 60 208 78 268 ""
  item 15 static rect 60 274 78 298 "%"
  item 6 radio rect 84 16 102 200 "Change gradually from"
  item 10 edit rect 84 208 102 268 ""
  item 16 static rect 84 274 102 298 "to"
  item 11 edit rect 84 304 102 364 ""
  item 13 checkbox rect 120 16 138 270 "Set pitch bend sensitivity to"
  item 12 edit rect 120 276 138 326 ""
  item 14 static rect 156 16 174 420 "Note: All values are in cents (100 cents = 1/2 step)"
  item 2 button rect 240 260 264 340 "Cancel"
  item 1 button rect 240 348 264 424 "OK" default
}
