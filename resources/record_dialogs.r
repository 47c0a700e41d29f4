# The record settings' dialogs. Record Criteria: items 3 to 11 and 12, 13
# are the kinds recorded (criteria bits 0 to 8, 10 and 16). Punch In/Out:
# items 4 to 6 and 7 to 9 are bar, beat and clock of the punch-in and the
# punch-out.

resource 'KDLG' 580 "Record Criteria" {
  bounds 0 0 264 304
  title "Record Criteria"
  item 3 checkbox rect 16 16 36 288 "Notes"
  item 4 checkbox rect 36 16 56 288 "Polyphonic Pressure"
  item 5 checkbox rect 56 16 76 288 "Controllers"
  item 6 checkbox rect 76 16 96 288 "Program Changes"
  item 7 checkbox rect 96 16 116 288 "Channel Aftertouch"
  item 8 checkbox rect 116 16 136 288 "Pitch Bend"
  item 9 checkbox rect 136 16 156 288 "Tempo Changes"
  item 10 checkbox rect 156 16 176 288 "Modulation Wheel"
  item 11 checkbox rect 176 16 196 288 "System Exclusive"
  item 12 checkbox rect 196 16 216 148 "Audio"
  item 13 checkbox rect 196 156 216 288 "Video"
  item 2 button rect 228 124 252 204 "Cancel"
  item 1 button rect 228 212 252 292 "OK" default
}

resource 'KDLG' 505 "Punch In/Out" {
  bounds 0 0 224 336
  title "Punch In/Out"
  item 14 static rect 16 80 34 136 "Bar"
  item 15 static rect 16 144 34 200 "Beat"
  item 16 static rect 16 208 34 264 "Clock"
  item 3 static rect 40 16 60 72 "In:"
  item 4 edit rect 40 80 60 136 ""
  item 5 edit rect 40 144 60 200 ""
  item 6 edit rect 40 208 60 264 ""
  item 17 static rect 68 16 88 72 "Out:"
  item 7 edit rect 68 80 88 136 ""
  item 8 edit rect 68 144 88 200 ""
  item 9 edit rect 68 208 88 264 ""
  item 10 checkbox rect 100 16 120 320 "Stop playing at punch out time"
  item 11 radio rect 128 16 148 160 "Replace"
  item 12 radio rect 128 168 148 320 "Overdub"
  item 2 button rect 188 156 212 236 "Cancel"
  item 1 button rect 188 244 212 324 "OK" default
}
