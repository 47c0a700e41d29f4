# The Assign Slider dialog (585): what an output's knob sends, a controller
# or a SysEx message from a template; and the one-line name prompt (590).
# Item numbers are the ones the dialog procedures address; buttons 1 and 2
# are OK and Cancel.

resource 'KDLG' 585 "Assign Slider" {
  bounds 0 0 300 460
  title "Assign Slider"
  item 20 static rect 12 16 30 90 "Assign to"
  item 19 static rect 12 94 30 444 ""
  item 3 radio rect 40 16 60 170 "Assign Controller:" group
  item 5 edit rect 40 174 60 214 ""
  item 8 updown rect 40 218 60 234
  item 18 static rect 40 242 60 444 ""
  item 4 radio rect 72 16 92 170 "Use Sysex"
  item 9 edit rect 96 16 176 444 ""
  item 21 static rect 180 16 216 444 "(use NN for channel, VV for data value and SS for checksum if necessary)"
  item 22 static rect 224 16 244 200 "Scale data values between"
  item 6 edit rect 224 204 244 244 ""
  item 23 static rect 224 250 244 280 "and"
  item 7 edit rect 224 284 244 324 ""
  item 2 button rect 260 284 284 364 "Cancel"
  item 1 button rect 260 372 284 444 "OK" default
}

resource 'KDLG' 590 "Name" {
  bounds 0 0 128 360
  title "Name"
  item 4 static rect 12 16 32 344 ""
  item 3 edit rect 40 16 60 344 ""
  item 2 button rect 88 184 112 264 "Cancel"
  item 1 button rect 88 272 112 344 "OK" default
}
