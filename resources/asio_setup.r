# "ASIO Setup": the open ASIO driver's options. A combo box's rectangle
# holds its drop-down list too: the field takes its top. Buttons 1 and 2
# are OK and Cancel; the thread priority names are the audio setup's.

resource 'KDLG' 563 "ASIO Setup" {
  bounds 0 0 360 440
  title "ASIO Setup"
  item 20 static rect 12 16 30 100 "Driver:"
  item 12 static rect 12 104 30 424 ""
  item 21 static rect 34 16 52 100 "Version:"
  item 13 static rect 34 104 52 424 ""
  item 22 static rect 62 16 80 200 "Audio Buffer Packet Size"
  item 4 combo rect 60 204 260 424
  item 23 static rect 92 16 110 200 "Clock Source"
  item 5 combo rect 90 204 290 424
  item 24 static rect 122 16 140 200 "Record Left"
  item 6 combo rect 120 204 320 424
  item 25 static rect 152 16 170 200 "Record Right"
  item 7 combo rect 150 204 350 424
  item 26 static rect 182 16 200 200 "Thread Priority"
  item 14 combo rect 180 204 380 424
  item 15 checkbox rect 212 16 230 424 "Attenuate Outputs"
  item 16 checkbox rect 236 16 254 424 "Multi-core processing"
  item 17 checkbox rect 260 16 278 424 "Fast Start Audio"
  item 3 button rect 324 16 346 136 "Control Panel"
  item 1 button rect 324 344 346 424 "OK" default
  item 2 button rect 324 252 346 332 "Cancel"
}
