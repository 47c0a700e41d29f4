# The Layers dialog (132): the eight layers of a MIDI output, each a port
# and a channel, and the output's name. Item numbers are the ones the
# dialog procedure addresses; buttons 1 and 2 are OK and Cancel.

resource 'KDLG' 132 "Layers" {
  bounds 0 0 348 372
  title "Layers"
  item 35 static rect 16 16 34 70 "Name:"
  item 33 edit rect 14 74 34 356 ""
  item 36 static rect 44 44 62 300 "Port"
  item 37 static rect 44 312 62 356 "Chan"
  item 20 static rect 76 16 94 40 "1)"
  item 3 combo rect 72 44 272 300
  item 11 edit rect 72 312 92 356 ""
  item 21 static rect 104 16 122 40 "2)"
  item 4 combo rect 100 44 300 300
  item 12 edit rect 100 312 120 356 ""
  item 22 static rect 132 16 150 40 "3)"
  item 5 combo rect 128 44 328 300
  item 13 edit rect 128 312 148 356 ""
  item 23 static rect 160 16 178 40 "4)"
  item 6 combo rect 156 44 356 300
  item 14 edit rect 156 312 176 356 ""
  item 24 static rect 188 16 206 40 "5)"
  item 7 combo rect 184 44 384 300
  item 15 edit rect 184 312 204 356 ""
  item 25 static rect 216 16 234 40 "6)"
  item 8 combo rect 212 44 412 300
  item 16 edit rect 212 312 232 356 ""
  item 26 static rect 244 16 262 40 "7)"
  item 9 combo rect 240 44 440 300
  item 17 edit rect 240 312 260 356 ""
  item 27 static rect 272 16 290 40 "8)"
  item 10 combo rect 268 44 468 300
  item 18 edit rect 268 312 288 356 ""
  item 2 button rect 308 196 332 276 "Cancel"
  item 1 button rect 308 284 332 356 "OK" default
}

# Where a send leaves its strip, as an aux page's program cell offers it:
# entries 2 and 3 ("Post" is also the side-chain menu's).
resource 'STR#' 168 "PrePost" {
  "Send", "Pre", "Post"
}
