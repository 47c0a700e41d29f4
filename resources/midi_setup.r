# The dialogs of the MIDI and record set-up. Item numbers are the ones the
# dialog procedures address; buttons 1 and 2 are OK and Cancel. A combo
# box's rectangle holds its drop-down list too: the field takes its top.

# MIDI Setup: the inputs to record from (1012), the sync input (1000), the
# sync outputs (1014), device options and the clocks per quarter note.
resource 'KDLG' 156 "MIDI Setup" {
  bounds 0 0 392 600
  title "MIDI Setup"
  item 20 static rect 12 16 30 290 "Record From:"
  item 1012 list rect 32 16 192 290 multiple
  item 21 static rect 12 310 30 584 "Send Sync To:"
  item 1014 list rect 32 310 192 584 multiple
  item 22 static rect 204 16 222 290 "Receive Sync From:"
  item 1000 combo rect 224 16 424 290
  item 23 static rect 204 310 222 584 "Clocks per quarter note:"
  item 1010 combo rect 224 310 424 440
  item 1002 checkbox rect 260 16 280 584 "Send Song Position to Synced Devices"
  item 1003 checkbox rect 284 16 304 584 "Disable the System Synth Output (FluidSynth, TiMidity)"
  item 5 checkbox rect 308 16 328 584 "Ignore USB Device Input Port"
  item 3 button rect 352 16 376 212 "Rename MIDI Inputs..."
  item 4 button rect 352 220 376 416 "Rename MIDI Outputs..."
  item 2 button rect 352 432 376 504 "Cancel"
  item 1 button rect 352 512 376 584 "OK" default
}

# Record Play Setup: how recording starts, how loop recording keeps its
# takes, and whether recording replaces or overdubs.
resource 'KDLG' 507 "Record Play Setup" {
  bounds 0 0 368 440
  title "Record Play Setup"
  item 3 radio rect 12 16 32 300 "No count off" group
  item 4 radio rect 36 16 56 300 "Count off"
  item 5 radio rect 60 16 80 300 "Wait for first note before recording"
  item 30 static rect 88 32 108 220 "Bars before recording:"
  item 6 edit rect 88 224 108 264 ""
  item 31 static rect 112 32 132 220 "Bars before playback:"
  item 7 edit rect 112 224 132 264 ""
  item 8 updown rect 88 268 132 284
  item 16 radio rect 148 16 168 300 "Multiple take mode" group
  item 17 radio rect 172 16 192 300 "Song building mode"
  item 32 static rect 200 32 220 320 "Tracks maximum when loop recording:"
  item 14 edit rect 200 324 220 364 ""
  item 15 updown rect 200 368 220 384
  item 21 radio rect 236 16 256 200 "Replace" group
  item 22 radio rect 236 210 256 420 "Overdub"
  item 23 checkbox rect 268 16 288 36 ""
  item 24 button rect 266 40 290 200 "Input Quantize..."
  item 25 checkbox rect 300 16 320 420 "Record Enables Automation Record"
  item 2 button rect 332 264 356 344 "Cancel"
  item 1 button rect 332 352 356 424 "OK" default
}

# Metronome: the MIDI click's destination and notes, the accents, and the
# audio output of the factory metronome plug-in.
resource 'KDLG' 582 "Metronome" {
  bounds 0 0 360 480
  title "Metronome"
  item 40 static rect 12 16 30 120 "Port:"
  item 4 combo rect 8 124 208 464
  item 41 static rect 40 16 58 284 "Audio port for factory metronome:"
  item 5 combo rect 36 288 236 464
  item 42 static rect 76 100 94 166 "Channel"
  item 43 static rect 76 170 94 236 "Note"
  item 44 static rect 76 240 94 306 "Duration"
  item 45 static rect 76 310 94 376 "Velocity"
  item 46 static rect 100 16 120 96 "Bar:"
  item 7 edit rect 100 100 120 160 ""
  item 8 edit rect 100 170 120 230 ""
  item 9 edit rect 100 240 120 300 ""
  item 10 edit rect 100 310 120 370 ""
  item 47 static rect 128 16 148 96 "Beat:"
  item 11 edit rect 128 100 148 160 ""
  item 12 edit rect 128 170 148 230 ""
  item 13 edit rect 128 240 148 300 ""
  item 14 edit rect 128 310 148 370 ""
  item 25 updown rect 100 380 148 396
  item 48 static rect 160 100 178 200 "Beat"
  item 49 static rect 160 240 178 306 "Velocity"
  item 15 checkbox rect 184 16 204 96 "Accent"
  item 18 edit rect 184 100 204 160 ""
  item 21 edit rect 184 240 204 300 ""
  item 16 checkbox rect 208 16 228 96 "Accent"
  item 19 edit rect 208 100 228 160 ""
  item 22 edit rect 208 240 228 300 ""
  item 17 checkbox rect 232 16 252 96 "Accent"
  item 20 edit rect 232 100 252 160 ""
  item 23 edit rect 232 240 252 300 ""
  item 36 checkbox rect 268 16 288 300 "Record only metronome"
  item 6 button rect 324 16 348 156 "Factory Settings"
  item 2 button rect 324 304 348 384 "Cancel"
  item 1 button rect 324 392 348 464 "OK" default
}

# MIDI Data Chasing: which kinds of data are chased, when, the SysEx delay
# and the controllers chased in every instance beside SysEx.
resource 'KDLG' 141 "MIDI Data Chasing" {
  bounds 0 0 344 400
  title "MIDI Data Chasing"
  item 20 static rect 12 16 30 384 "Chase:"
  item 3 checkbox rect 36 32 56 384 "Poly Aftertouch"
  item 4 checkbox rect 60 32 80 384 "Controllers"
  item 5 checkbox rect 84 32 104 384 "Program Changes"
  item 6 checkbox rect 108 32 128 384 "Aftertouch"
  item 7 checkbox rect 132 32 152 384 "Pitch Bend"
  item 8 checkbox rect 156 32 176 384 "System Exclusive"
  item 9 checkbox rect 184 16 204 384 "Send all instances of program changes"
  item 21 static rect 212 16 232 280 "SysEx delay (60ths of a second):"
  item 11 edit rect 212 288 232 336 ""
  item 22 static rect 240 16 260 280 "Controllers sent in every instance:"
  item 12 edit rect 240 288 260 336 ""
  item 13 edit rect 240 340 260 384 ""
  item 16 checkbox rect 272 16 292 190 "On Play"
  item 17 checkbox rect 272 200 292 384 "On Record"
  item 2 button rect 308 224 332 304 "Cancel"
  item 1 button rect 308 312 332 384 "OK" default
}
