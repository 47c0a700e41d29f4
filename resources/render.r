# The mix, render and freeze dialogs. Item 10 is the quality slider: the
# dialog procedure puts a trackbar in its place. A combo box's rectangle
# holds its drop-down list too.

# The destinations of a mix, and the entry that looks for the MP3 encoder.
resource 'KSTR' 115 { "To Track" }
resource 'KSTR' 116 { "To Track and File" }
resource 'KSTR' 117 { "To File" }
resource 'KSTR' 118 { "To MP3 File" }
resource 'KSTR' 119 { "Locate MP3 Library..." }

# The sample rates a render can be made at.
resource 'KSTR' 1104 { "44.1kHz" }
resource 'KSTR' 1105 { "48kHz" }
resource 'KSTR' 1106 { "88.2Khz" }
resource 'KSTR' 1107 { "96kHz" }

resource 'KDLG' 594 "Mix or Render Audio Tracks" {
  bounds 0 0 292 420
  title "Mix or Render Audio Tracks"
  item 3 combo rect 16 16 136 220
  item 20 static rect 50 16 68 120 "Sample Rate:"
  item 4 combo rect 48 124 168 220
  item 21 static rect 80 16 98 120 "Sample Bits:"
  item 5 combo rect 78 124 198 220
  item 22 static rect 110 16 128 120 "Packet Size:"
  item 6 combo rect 108 124 328 220
  item 23 static rect 142 16 160 120 "Quality:"
  item 10 user rect 138 124 166 300
  item 24 static rect 166 124 182 180 "Best"
  item 25 static rect 166 244 182 300 "Fastest"
  item 12 checkbox rect 192 16 210 300 "Multi-core processing"
  item 13 checkbox rect 216 16 234 300 "Render Mixer Channels"
  item 14 checkbox rect 240 16 258 300 "Mix Until Silence"
  item 1 button rect 16 320 38 404 "Mix" default
  item 7 button rect 48 320 70 404 "Render"
  item 2 button rect 80 320 102 404 "Cancel"
}

resource 'KDLG' 597 "Freeze Tracks" {
  bounds 0 0 244 420
  title "Freeze Tracks"
  item 20 static rect 18 16 36 120 "Sample Rate:"
  item 4 combo rect 16 124 136 220
  item 21 static rect 48 16 66 120 "SampleBits:"
  item 5 combo rect 46 124 166 220
  item 22 static rect 78 16 96 120 "Packet Size:"
  item 6 combo rect 76 124 296 220
  item 23 static rect 110 16 128 120 "Quality:"
  item 10 user rect 106 124 134 300
  item 24 static rect 134 124 150 180 "Best"
  item 25 static rect 134 244 150 300 "Fastest"
  item 11 checkbox rect 160 16 178 300 "Group Freeze"
  item 12 checkbox rect 184 16 202 300 "Multicore rendering"
  item 1 button rect 16 320 38 404 "Freeze" default
  item 2 button rect 48 320 70 404 "Cancel"
}
