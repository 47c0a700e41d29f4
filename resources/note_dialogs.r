# Program: one program change of the current track, its start as bar,
# beat and clock (or a decimal fraction of a bar or a beat), its channel
# and program.
resource 'KDLG' 577 "Program" {
  bounds 0 0 168 360
  title "Program"
  item 20 static rect 12 16 30 96 "Start"
  item 10 edit rect 12 104 30 160 ""
  item 11 edit rect 12 168 30 208 ""
  item 12 edit rect 12 216 30 264 ""
  item 22 static rect 40 16 58 96 "Channel"
  item 18 edit rect 40 104 58 144 ""
  item 23 static rect 68 16 86 96 "Program"
  item 21 edit rect 68 104 86 144 ""
  item 3 button rect 128 16 152 96 "Delete"
  item 4 button rect 128 104 152 184 "Duplicate"
  item 2 button rect 128 192 152 264 "Cancel"
  item 1 button rect 128 272 152 344 "OK" default
}

# Note Edit: one note of the current track, its start (bar, beat, clock or
# a decimal fraction), its note by name or number, its velocities, channel
# and duration (bars, beats, clocks or a decimal fraction).
resource 'KDLG' 571 "Note Edit" {
  bounds 0 0 224 360
  title "Note Edit"
  item 22 static rect 12 16 30 96 "Start"
  item 10 edit rect 12 104 30 160 ""
  item 11 edit rect 12 168 30 208 ""
  item 12 edit rect 12 216 30 264 ""
  item 20 static rect 40 16 58 96 "Duration"
  item 15 edit rect 40 104 58 160 ""
  item 16 edit rect 40 168 58 208 ""
  item 17 edit rect 40 216 58 264 ""
  item 23 static rect 68 16 86 96 "Note"
  item 13 edit rect 68 104 86 160 ""
  item 24 static rect 68 176 86 256 "Channel"
  item 18 edit rect 68 264 86 304 ""
  item 26 static rect 96 16 114 112 "Velocity On"
  item 14 edit rect 96 120 114 160 ""
  item 27 static rect 96 176 114 272 "Velocity Off"
  item 19 edit rect 96 280 114 320 ""
  item 3 button rect 184 16 208 96 "Delete"
  item 4 button rect 184 104 208 184 "Duplicate"
  item 2 button rect 184 192 208 264 "Cancel"
  item 1 button rect 184 272 208 344 "OK" default
}

# Looping Options: a loop from the edit range on the selected tracks, its
# span as bar, beat and clock from and to, and how often it plays.
resource 'KDLG' 531 "Looping Options" {
  bounds 0 0 196 360
  title "Looping Options"
  item 20 static rect 12 16 30 96 "From"
  item 6 edit rect 12 104 30 160 ""
  item 7 edit rect 12 168 30 208 ""
  item 8 edit rect 12 216 30 264 ""
  item 21 static rect 40 16 58 96 "To"
  item 9 edit rect 40 104 58 160 ""
  item 10 edit rect 40 168 58 208 ""
  item 11 edit rect 40 216 58 264 ""
  item 3 radio rect 72 16 90 96 "Loop"
  item 5 edit rect 72 104 90 144 ""
  item 22 static rect 72 152 90 208 "Times"
  item 4 radio rect 96 16 114 264 "For many hours"
  item 13 checkbox rect 124 16 142 264 "Insert / Delete Time"
  item 2 button rect 160 192 184 264 "Cancel"
  item 1 button rect 160 272 184 344 "OK" default
}
