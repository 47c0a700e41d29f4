# "Parameter Properties": the range and kind the host gives one parameter of
# a plug-in, and whether integer parameters are rounded.

resource 'KDLG' 1583 "Parameter Properties" {
  bounds 0 0 196 400
  title "Parameter Properties"
  item 7 static rect 12 16 30 384 ""
  item 9 static rect 42 16 60 100 "Minimum"
  item 3 edit rect 40 108 60 220
  item 10 static rect 70 16 88 100 "Maximum"
  item 4 edit rect 68 108 88 220
  item 11 static rect 98 16 116 100 "Kind"
  item 5 combo rect 96 108 236 220
  item 8 checkbox rect 126 16 144 392 "Round Integers (affects all integer parameters)"
  item 1 button rect 160 304 182 384 "OK" default
  item 2 button rect 160 212 182 292 "Cancel"
}

resource 'KSTR' 332 { "Float" }
resource 'KSTR' 333 { "Integer" }
resource 'KSTR' 334 { "Boolean" }
