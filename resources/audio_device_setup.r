# "Audio Setup": the device of either driver, its rate and bit depth. A
# combo box's rectangle holds its drop-down list too: the field takes its
# top. Buttons 1 and 2 are OK and Cancel. The first list holds PortAudio's
# devices, which on Linux are ALSA's and a running JACK server's; the
# second the registered ASIO driver libraries.

resource 'KDLG' 140 "Audio Setup" {
  bounds 0 0 312 480
  title "Audio Setup"
  item 23 radio rect 16 16 34 120 "ALSA/JACK:"
  item 19 combo rect 14 124 214 464
  item 24 radio rect 46 16 64 120 "ASIO:"
  item 20 combo rect 44 124 244 464
  item 21 static rect 86 16 104 140 "Sample Rate:"
  item 17 combo rect 84 144 284 284
  item 22 static rect 116 16 134 140 "Bit Depth:"
  item 18 combo rect 114 144 314 284
  item 25 static rect 150 16 168 84 "Tolerate"
  item 10 edit rect 148 88 168 128
  item 26 static rect 150 136 168 320 "errors before syncing"
  item 16 button rect 188 16 210 156 "Device Options..."
  item 8 button rect 188 168 210 308 "Advanced..."
  item 28 button rect 188 320 210 464 "Rescan Devices"
  item 2 button rect 272 292 294 372 "Cancel"
  item 1 button rect 272 384 294 464 "OK" default
}
