# The drum set dialogs: the replace question of a save under a name that
# exists (526), a new drum for a pitch (591), the Drum Set Editor (537) and
# the shift in clocks of a polyrhythm row (607).
# The name prompt they ask set names with is dialog 590. Item numbers are
# the ones the dialog procedures address.

resource 'KDLG' 526 "Replace Drum Set" {
  bounds 0 0 132 420
  title "Replace Drum Set"
  item 4 static rect 16 16 64 404 "The drum set \"^0\" already exists. Replace Existing?"
  item 3 checkbox rect 68 16 88 200 "Apply to all"
  item 1 button rect 96 232 120 312 "Cancel"
  item 2 button rect 96 324 120 404 "Replace" default
}

resource 'KDLG' 591 "New Drum" {
  bounds 0 0 184 420
  title "New Drum"
  item 10 static rect 16 16 36 96 "For pitch:"
  item 4 edit rect 16 100 36 148 ""
  item 5 updown rect 16 152 36 168
  item 6 radio rect 48 16 68 220 "Assign to standard drum" group
  item 8 button rect 46 224 70 404 ""
  item 7 radio rect 80 16 100 300 "Add new drum to set and name it:"
  item 3 edit rect 106 36 126 404 ""
  item 2 button rect 144 232 168 312 "Cancel"
  item 1 button rect 144 324 168 404 "OK" default
}

resource 'KDLG' 537 "Drum Set Editor" {
  bounds 0 0 404 540
  title "Drum Set Editor"
  item 8 list rect 16 16 340 280
  item 20 static rect 16 296 34 524 "Selected Set:"
  item 10 button rect 38 296 62 524 ""
  item 4 button rect 72 296 96 524 "Save Set As..."
  item 5 button rect 104 296 128 524 "Add User Drum..."
  item 11 button rect 136 296 160 524 "Remove User Drum..."
  item 6 button rect 168 296 192 404 "Import..."
  item 7 button rect 168 416 192 524 "Export..."
  item 3 button rect 200 296 224 524 "Delete Selected Set"
  item 16 checkbox rect 240 296 260 524 "Audition"
  item 2 button rect 360 312 384 404 "Done"
  item 1 button rect 360 416 384 524 "Save && Done" default
}

resource 'KDLG' 607 "Drum Shift Clocks" {
  bounds 0 0 104 300
  title "Drum Shift Clocks"
  item 5 static rect 8 16 44 130 "Clocks To Shift:"
  item 3 edit rect 16 136 36 220 ""
  item 4 updown rect 16 224 36 240
  item 2 button rect 64 104 88 184 "Cancel"
  item 1 button rect 64 196 88 276 "OK" default
}
