# The spray tool's settings (532, opened by a double click on its tool
# button) and its length table (534, the "Methods..." button). Item numbers
# are the ones the dialog procedures address; the up-down 15 steps the
# focused field.

resource 'KDLG' 532 "Spray Note Tool" {
  bounds 0 0 368 568
  title "Spray Note Tool"
  item 40 radio rect 12 16 32 116 "Spray" group
  item 41 radio rect 12 120 32 240 "Scale Entry"
  item 42 radio rect 12 244 32 374 "Phrase Paste"
  item 43 radio rect 12 378 32 498 "Scale Draw"
  item 50 static rect 42 16 60 136 "Keep notes to"
  item 30 radio rect 40 140 60 380 "chord changes in markers" group
  item 31 radio rect 66 140 86 250 "the scale of"
  item 6 edit rect 66 254 86 294 ""
  item 14 combo rect 66 300 186 420
  item 51 static rect 98 16 116 136 "Allow error"
  item 7 edit rect 96 140 116 200 ""
  item 52 static rect 98 204 116 264 "clocks"
  item 4 checkbox rect 96 300 116 460 "Quantize"
  item 53 static rect 122 16 140 136 "Max. interval"
  item 8 edit rect 120 140 140 200 ""
  item 54 static rect 122 204 140 264 "clocks"
  item 5 checkbox rect 120 300 140 460 "Auto Advance"
  item 55 static rect 146 16 164 136 "Pitch interval"
  item 9 edit rect 144 140 164 200 ""
  item 15 updown rect 96 520 164 536
  item 56 static rect 174 16 192 136 "Note duration"
  item 32 radio rect 172 140 192 250 "Range from" group
  item 10 edit rect 172 254 192 314 ""
  item 38 static rect 174 318 192 340 "to"
  item 11 edit rect 172 344 192 404 ""
  item 39 static rect 174 408 192 468 "clocks"
  item 33 radio rect 198 140 218 460 "Use note duration from graphic editor"
  item 57 static rect 230 16 248 136 "Velocity from"
  item 12 edit rect 228 140 248 200 ""
  item 58 static rect 230 204 248 226 "to"
  item 13 edit rect 228 230 248 290 ""
  item 59 static rect 258 16 276 136 "Speed"
  item 35 radio rect 256 140 276 210 "Fast" group
  item 36 radio rect 256 214 276 294 "Medium"
  item 37 radio rect 256 298 276 368 "Slow"
  item 24 checkbox rect 284 16 304 480 "No consecutive duplicate pitches while auto advancing"
  item 44 checkbox rect 308 16 328 300 "Use real time arp pattern"
  item 16 button rect 336 16 360 136 "Methods..."
  item 2 button rect 336 384 360 464 "Cancel"
  item 1 button rect 336 472 360 552 "OK" default
}

resource 'KDLG' 534 "Spray Note Tool Quantize" {
  bounds 0 0 224 420
  title "Spray Note Tool Quantize"
  item 3 radio rect 12 16 32 404 "Quantize to step entry duration" group
  item 4 radio rect 38 16 58 404 "Random lengths from the table"
  item 5 edit rect 68 36 88 84 ""
  item 20 static rect 70 88 88 200 "% chance of"
  item 6 static rect 70 204 88 340 ""
  item 13 updown rect 68 344 88 360
  item 7 edit rect 96 36 116 84 ""
  item 21 static rect 98 88 116 200 "% chance of"
  item 8 static rect 98 204 116 340 ""
  item 14 updown rect 96 344 116 360
  item 9 edit rect 124 36 144 84 ""
  item 22 static rect 126 88 144 200 "% chance of"
  item 10 static rect 126 204 144 340 ""
  item 15 updown rect 124 344 144 360
  item 11 edit rect 152 36 172 84 ""
  item 23 static rect 154 88 172 200 "% chance of"
  item 12 static rect 154 204 172 340 ""
  item 16 updown rect 152 344 172 360
  item 2 button rect 188 232 212 312 "Cancel"
  item 1 button rect 188 324 212 404 "OK" default
}
