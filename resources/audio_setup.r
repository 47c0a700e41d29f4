# The audio setup dialogs. A combo box's rectangle holds its drop-down list
# too: the field takes its top. Buttons 1 and 2 are OK and Cancel.

# The thread priority choices of the audio setup dialogs, choices 1 to 6.
resource 'KSTR' 120 { "None" }
resource 'KSTR' 121 { "Low" }
resource 'KSTR' 122 { "Medium Low" }
resource 'KSTR' 123 { "Medium" }
resource 'KSTR' 124 { "Medium High" }
resource 'KSTR' 125 { "High" }

resource 'KDLG' 800 "Windows Audio Setup" {
  bounds 0 0 336 440
  title "Windows Audio Setup"
  item 20 static rect 12 16 30 100 "Driver:"
  item 12 static rect 12 104 30 424 ""
  item 13 static rect 34 104 52 424 ""
  item 21 static rect 62 16 80 200 "Audio Input Device"
  item 5 combo rect 60 204 260 424
  item 22 static rect 92 16 110 200 "Record Left"
  item 6 combo rect 90 204 290 424
  item 23 static rect 122 16 140 200 "Record Right"
  item 7 combo rect 120 204 320 424
  item 24 static rect 152 16 170 200 "Audio Buffer Packet Size"
  item 4 combo rect 150 204 350 424
  item 25 static rect 182 16 200 200 "Thread Priority"
  item 14 combo rect 180 204 380 424
  item 15 checkbox rect 212 16 230 424 "Use 32 bit output path"
  item 16 checkbox rect 236 16 254 424 "Multi-core processing"
  item 17 checkbox rect 260 16 278 424 "Use exclusive mode if available"
  item 3 button rect 300 16 322 136 "Control Panel"
  item 1 button rect 300 344 322 424 "OK" default
  item 2 button rect 300 252 322 332 "Cancel"
}

resource 'KDLG' 152 "Advanced Audio Settings" {
  bounds 0 0 188 400
  title "Advanced Audio Settings"
  item 20 static rect 12 16 30 384 "Track to track alignment"
  item 21 static rect 40 16 58 90 "Samples"
  item 3 edit rect 38 96 58 176
  item 22 static rect 40 200 58 274 "Packets"
  item 13 edit rect 38 280 58 360
  item 23 static rect 72 16 90 384 "Audio to MIDI alignment"
  item 24 static rect 100 16 118 90 "Samples"
  item 4 edit rect 98 96 118 176
  item 25 static rect 100 200 118 274 "Packets"
  item 14 edit rect 98 280 118 360
  item 1 button rect 152 304 174 384 "OK" default
  item 2 button rect 152 212 174 292 "Cancel"
}
