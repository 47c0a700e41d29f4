# The Options menu's dialogs that move notes in time. Quantize: items 3 and
# 4 choose what moves (attacks, releases), 7 recognises triplets, 8 is the
# grid mode, 11 the grid in clocks, 13 the strength in percent (0 to 200),
# 14 the swing in percent (50 straight).

resource 'KDLG' 500 "Quantize" {
  bounds 0 0 236 320
  title "Quantize"
  item 3 checkbox rect 16 16 36 150 "Attacks"
  item 4 checkbox rect 16 160 36 304 "Releases"
  item 8 radio rect 48 16 68 150 "Quantize to:"
  item 11 edit rect 48 160 68 230 ""
  item 9 static rect 48 238 68 304 "clocks"
  item 7 checkbox rect 76 16 96 304 "Recognize Triplets"
  item 12 static rect 108 16 128 150 "Strength %"
  item 13 edit rect 108 160 128 230 ""
  item 15 static rect 136 16 156 150 "Swing %"
  item 14 edit rect 136 160 156 230 ""
  item 2 button rect 196 132 220 212 "Cancel"
  item 1 button rect 196 220 220 300 "OK" default
}

# Shift Events: the distance as bar, beat and clock (3 to 5, a position
# counted from the song's start) and its direction (6 later, 7 earlier).
resource 'KDLG' 509 "Shift Events" {
  bounds 0 0 176 320
  title "Shift Events"
  item 8 static rect 16 16 34 96 "Bars"
  item 9 static rect 16 112 34 192 "Beats"
  item 10 static rect 16 208 34 288 "Clocks"
  item 3 edit rect 40 16 60 96 ""
  item 4 edit rect 40 112 60 192 ""
  item 5 edit rect 40 208 60 288 ""
  item 6 radio rect 72 16 92 304 "Behind (to the right)"
  item 7 radio rect 96 16 116 304 "Ahead  (to the left)"
  item 2 button rect 136 132 160 212 "Cancel"
  item 1 button rect 136 220 160 300 "OK" default
}

# Tempo: 3 one tempo (field 6), 4 a gradual change from field 7 to field 8,
# 5 tempos that make the range end at (15) or last (16) the time code of
# fields 10-14 (21 puts a marker's time there); tempos in beats per minute
# with one decimal.
resource 'KDLG' 524 "Tempo" {
  bounds 0 0 272 400
  title "Tempo"
  item 3 radio rect 16 16 36 226 "To"
  item 6 edit rect 16 234 36 306 ""
  item 9 updown rect 16 308 36 324
  item 4 radio rect 48 16 68 226 "To change gradually from"
  item 7 edit rect 48 234 68 306 ""
  item 17 static rect 76 194 96 226 "to"
  item 8 edit rect 76 234 96 306 ""
  item 5 radio rect 108 16 128 150 "So selection"
  item 15 radio rect 108 160 128 250 "ends at"
  item 16 radio rect 108 260 128 350 "fits to"
  item 22 static rect 139 16 157 76 "Hour"
  item 23 static rect 139 84 157 144 "Minute"
  item 24 static rect 139 152 157 212 "Second"
  item 25 static rect 139 220 157 280 "Frame"
  item 26 static rect 139 288 157 348 "Bit"
  item 10 edit rect 160 16 180 76 ""
  item 11 edit rect 160 84 180 144 ""
  item 12 edit rect 160 152 180 212 ""
  item 13 edit rect 160 220 180 280 ""
  item 14 edit rect 160 288 180 348 ""
  item 27 static rect 196 16 216 184 "Set time from marker:"
  item 21 combo rect 192 192 392 384
  item 2 button rect 232 212 256 292 "Cancel"
  item 1 button rect 232 300 256 380 "OK" default
}

# Time & Key Signatures: bars 3 to 4 (the "to" bar keeps its own), 5 sets
# the meter of 6 over 7, 16 lays the pattern of 17 to 23 (bar numerators),
# 9 sets the key of note 10 in the mode 12 shows (a click toggles it).
resource 'KDLG' 502 "Time & Key Signatures" {
  bounds 0 0 248 440
  title "Time & Key Signatures"
  item 13 static rect 16 16 36 96 "From bar"
  item 3 edit rect 16 104 36 168 ""
  item 14 static rect 16 184 36 248 "to bar"
  item 4 edit rect 16 256 36 320 ""
  item 5 checkbox rect 48 16 68 200 "Set Time Signature to:"
  item 6 edit rect 48 208 68 248 ""
  item 15 static rect 48 252 68 264 "/"
  item 7 edit rect 48 268 68 308 ""
  item 16 checkbox rect 80 16 100 226 "Use repeating pattern of:"
  item 17 edit rect 80 232 100 256 ""
  item 18 edit rect 80 260 100 284 ""
  item 19 edit rect 80 288 100 312 ""
  item 20 edit rect 80 316 100 340 ""
  item 21 edit rect 80 344 100 368 ""
  item 22 edit rect 80 372 100 396 ""
  item 23 edit rect 80 400 100 424 ""
  item 9 checkbox rect 120 16 140 200 "Set Key Signature to:"
  item 10 edit rect 120 208 140 248 ""
  item 12 button rect 120 256 140 336 "Major"
  item 2 button rect 208 252 232 332 "Cancel"
  item 1 button rect 208 340 232 420 "OK" default
}

# Nudging (the Setup menu): the arrow keys' nudge as clocks (3 with arrows
# 6; radio 4 beside it) or one pixel of the editor (5), and the step of the
# editors' velocity nudge (10 with arrows 11).
resource 'KDLG' 544 "Nudging" {
  bounds 0 0 176 340
  title "Nudging"
  item 7 static rect 16 16 34 160 "Nudge Time By"
  item 4 radio rect 40 16 60 36 "" group
  item 3 edit rect 40 40 60 100 ""
  item 6 updown rect 40 104 60 120
  item 8 static rect 40 128 60 200 "Clocks"
  item 5 radio rect 68 16 88 320 "1 Pixel (Zoom Based)"
  item 9 static rect 100 16 118 160 "Nudge Velocity By"
  item 10 edit rect 100 168 118 228 ""
  item 11 updown rect 100 232 118 248
  item 2 button rect 136 160 160 240 "Cancel"
  item 1 button rect 136 248 160 324 "OK" default
}
