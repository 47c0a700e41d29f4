# The amplitude edits of Edit > Audio.

# Normalize (and Group Normalize, the title set when it opens): the target
# in item 3 (arrows 4), the peaks now in item 5, and 6 scales a stereo
# track's channels each to the target.
resource 'KDLG' 546 "Normalize" {
  bounds 0 0 196 440
  title "Normalize"
  item 7 static rect 18 16 36 120 "Normalize to:"
  item 3 edit rect 16 124 36 184 ""
  item 4 updown rect 16 186 36 202
  item 8 static rect 18 210 36 330 "% of maximum."
  item 5 static rect 50 16 90 424 ""
  item 6 checkbox rect 100 16 120 300 "Scale Channels Independently"
  item 2 button rect 156 256 180 336 "Cancel"
  item 1 button rect 156 344 180 424 "OK" default
}

# Scale Amplitude: the percent of the current level in item 3 (arrows 4).
resource 'KDLG' 551 "Scale Amplitude" {
  bounds 0 0 130 400
  title "Scale Amplitude"
  item 6 static rect 18 16 36 136 "Change audio to"
  item 3 edit rect 16 140 36 200 ""
  item 4 updown rect 16 202 36 218
  item 7 static rect 18 226 36 340 "% of current"
  item 2 button rect 90 216 114 296 "Cancel"
  item 1 button rect 90 304 114 384 "OK" default
}

# Fade: the curve (9 to 11) and the way (20 in, 21 out, 22 from item 3 to
# item 4 percent; arrows 5 step the field that has the focus).
resource 'KDLG' 557 "Fade" {
  bounds 0 0 300 420
  title "Fade"
  item 12 static rect 12 16 30 240 "Select Fade Type"
  item 9 radio rect 36 32 54 240 "Exponential 1" group
  item 10 radio rect 60 32 78 240 "Exponential 2"
  item 11 radio rect 84 32 102 240 "Linear"
  item 13 static rect 116 16 134 240 "Select How to Fade"
  item 20 radio rect 140 32 158 240 "Fade In" group
  item 21 radio rect 164 32 182 240 "Fade Out"
  item 22 radio rect 188 32 206 140 "Specify:"
  item 14 static rect 214 48 232 100 "From"
  item 3 edit rect 212 104 232 164 ""
  item 15 static rect 214 170 232 210 "% to"
  item 4 edit rect 212 214 232 274 ""
  item 5 updown rect 212 276 232 292
  item 16 static rect 214 298 232 320 "%"
  item 2 button rect 260 240 284 320 "Cancel"
  item 1 button rect 260 328 284 404 "OK" default
}

# Define Silence: the level in decibels in item 3, which the vertical slider
# (item 5, placed by the dialog procedure) follows, and the shortest
# stretch taken out, in seconds, in item 4.
resource 'KDLG' 596 "Define Silence" {
  bounds 0 0 200 440
  title "Define Silence"
  item 5 user rect 12 16 150 48
  item 6 static rect 18 64 36 224 "As anything below"
  item 3 edit rect 16 228 36 288 ""
  item 7 static rect 18 296 36 330 "dB"
  item 8 static rect 58 64 76 290 "With a minimum spacing of"
  item 4 edit rect 56 294 76 354 ""
  item 9 static rect 58 360 76 430 "seconds"
  item 2 button rect 160 256 184 336 "Cancel"
  item 1 button rect 160 344 184 424 "OK" default
}

# Create Gaps: the period in seconds (item 3), whether the length is kept
# (6), the share of each period that passes (4) and each fade's share (5);
# the arrows (7) step the field that has the focus; "Sync Time To:" (8)
# sets the period to a note value's length.
resource 'KDLG' 598 "Create Gaps" {
  bounds 0 0 210 400
  title "Create Gaps"
  item 9 static rect 18 16 36 180 "Gap Time"
  item 3 edit rect 16 184 36 254 ""
  item 10 static rect 18 260 36 340 "seconds"
  item 6 checkbox rect 46 16 66 300 "Preserve I/O Ratio"
  item 11 static rect 80 16 98 180 "Thru Silence Ratio"
  item 4 edit rect 78 184 98 244 ""
  item 12 static rect 80 250 98 270 "%"
  item 13 static rect 110 16 128 180 "Fade Edges"
  item 5 edit rect 108 184 128 244 ""
  item 14 static rect 110 250 128 270 "%"
  item 7 updown rect 78 276 128 292
  item 8 button rect 136 16 158 150 "Sync Time To:"
  item 2 button rect 170 216 194 296 "Cancel"
  item 1 button rect 170 304 194 384 "OK" default
}

# Region Edit: the format line (9) and the file's path (21); the name (25),
# the start frame (3) and the length (4) stepped by the arrows (5), the start
# (10 to 12) and the end (26 to 28) as bar, beat and clock; the file's
# numbers (19, 20), Show File (23), the colour (18) and the loop mark (24).
resource 'KDLG' 547 "Region Edit" {
  bounds 0 0 320 600
  title "Region Edit"
  item 9 static rect 12 16 30 584 ""
  item 21 static rect 34 16 70 584 ""
  item 6 static rect 84 16 102 120 "Name:"
  item 25 edit rect 82 124 102 330 ""
  item 7 static rect 114 16 132 120 "Start Sample:"
  item 3 edit rect 112 124 132 234 ""
  item 5 updown rect 112 236 132 252
  item 8 static rect 144 16 162 120 "Duration:"
  item 4 edit rect 142 124 162 234 ""
  item 13 static rect 178 124 196 174 "Bar"
  item 14 static rect 178 180 196 230 "Beat"
  item 15 static rect 178 236 196 296 "Clock"
  item 16 static rect 202 16 220 120 "Start"
  item 10 edit rect 200 124 220 174 ""
  item 11 edit rect 200 180 220 230 ""
  item 12 edit rect 200 236 220 296 ""
  item 17 static rect 232 16 250 120 "End"
  item 26 edit rect 230 124 250 174 ""
  item 27 edit rect 230 180 250 230 ""
  item 28 edit rect 230 236 250 296 ""
  item 22 static rect 84 350 102 510 "Sample offset in file:"
  item 19 static rect 84 514 102 590 ""
  item 29 static rect 114 350 132 510 "Samples in file:"
  item 20 static rect 114 514 132 590 ""
  item 23 button rect 142 350 166 450 "Show File"
  item 18 button rect 142 460 166 540 "Color"
  item 24 checkbox rect 200 350 220 590 "Region is part of a loop"
  item 2 button rect 280 408 304 488 "Cancel"
  item 1 button rect 280 496 304 576 "OK" default
}
