# The three factory colour schemes: for each, its style record ('KSTL'),
# its colour table ('KCOL', 117 entries) and its background patterns; the
# icons are shared, since they carry their own colours.
#
# A table's entries are read by number by every window's drawing; the
# comment on each line says what the windows draw with it. Colours are
# chosen by role (ground, panel, list, text, frame, selection, ...), the
# same role having the same colour throughout a scheme, and every text
# colour differs from the grounds it is drawn on by at least 100 of 255 in
# brightness (0.299 red + 0.587 green + 0.114 blue), so that every window
# reads well. The fourth byte of an entry carries no colour and is 0.

const kKeyboardIcon = 2100      # the keyboard beside the note editor
const kLampIcons = 2110         # clip lamp off, then on
const kTrackIcons = 2120        # three track icons, colour and Windows forms

# ---- 131 "LowTech" ----
# A dark console: near-black grounds, blue-grey panels and pale cyan text, for
# dim rooms; text and lines are light so that they stand out from every dark
# ground by at least half the scale.

resource 'KCOL' 131 "LowTech" {
  entry  16  20  28   #   0 window ground
  entry  16  20  28   #   1 window ground
  entry   0   0   0   #   2 transport counters: background
  entry  36  44  58   #   3 panel ground of headers and strips
  entry  36  44  58   #   4 panel ground of headers and strips
  entry  36  44  58   #   5 panel ground of headers and strips
  entry  36  44  58   #   6 panel ground of headers and strips
  entry  36  44  58   #   7 panel ground of headers and strips
  entry  36  44  58   #   8 panel ground of headers and strips
  entry  20  24  34   #   9 list and bar-area ground
  entry 216 240 255   #  10 text on panels
  entry   0 200 255   #  11 accent: current items, marks
  entry  36  44  58   #  12 panel ground
  entry  36  44  58   #  13 panel ground
  entry  58  70  90   #  14 raised box fill
  entry 112 132 160   #  15 raised box frame
  entry  36  44  58   #  16 panel ground
  entry  36  44  58   #  17 panel ground
  entry  36  44  58   #  18 panel ground
  entry  52  64  82   #  19 lines on deep screens
  entry  36  44  58   #  20 panel ground
  entry   8  10  16   #  21 foot of each group of faders
  entry   0 144 208   #  22 position bar fill
  entry 255 176  48   #  23 embossed lines and marker lines
  entry  30  80 128   #  24 selection
  entry  30  80 128   #  25 selection and selected range
  entry  36  44  58   #  26 panel ground
  entry  16  20  28   #  27 frame window and pane ground
  entry  58  70  90   #  28 light edge of raised parts
  entry   8  10  16   #  29 dark edge of raised parts
  entry  48 192 224   #  30 editor colour: notes
  entry 224 248 255   #  31 editor colour: note frames and velocities
  entry  36  44  58   #  32 panel ground
  entry  36  44  58   #  33 panel ground
  entry  20  24  34   #  34 list ground (event list, plug-in list)
  entry  36  44  58   #  35 panel ground
  entry  36  44  58   #  36 panel ground
  entry 200 232 248   #  37 list text
  entry  52  64  82   #  38 grid lines
  entry  36  44  58   #  39 panel ground
  entry  36  44  58   #  40 panel ground
  entry  36  44  58   #  41 panel ground
  entry  36  44  58   #  42 panel ground
  entry  28  34  46   #  43 bars area
  entry  64 255 192   #  44 transport tempo readout: figures
  entry  36  44  58   #  45 panel ground
  entry 128 208 255   #  46 text of clickable names (flat style)
  entry 128 208 255   #  47 underline of clickable names
  entry  36  44  58   #  48 panel ground
  entry  36  44  58   #  49 panel ground
  entry  36  44  58   #  50 panel ground
  entry  36  44  58   #  51 panel ground
  entry  64 255 192   #  52 transport: key, meter and counter figures
  entry   0   0   0   #  53 transport tempo readout: ground
  entry  36  44  58   #  54 panel ground
  entry  32 208  96   #  55 level fill
  entry 240 208  32   #  56 level fill, second kind
  entry  36  44  58   #  57 panel ground
  entry  36  44  58   #  58 panel ground
  entry  36  44  58   #  59 panel ground
  entry  36  44  58   #  60 panel ground
  entry  36  44  58   #  61 panel ground
  entry  36  44  58   #  62 panel ground
  entry  36  44  58   #  63 panel ground
  entry   0   0   0   #  64 transport readout ground
  entry   8  10  16   #  65 shadow of raised parts
  entry 255 176  48   #  66 marker lane fill (flat style)
  entry  30  80 128   #  67 marker lane selection (flat style)
  entry  48  58  76   #  68 popup button face
  entry  36  44  58   #  69 panel ground
  entry 216 240 255   #  70 popup button caption
  entry  48  58  76   #  71 caption box fill
  entry 216 240 255   #  72 button and caption text
  entry 112 132 160   #  73 frames of boxes, buttons and headers
  entry  36  44  58   #  74 panel ground
  entry  36  44  58   #  75 panel ground
  entry  30  80 128   #  76 selected panes
  entry  36  44  58   #  77 panel ground
  entry 216 240 255   #  78 text after the cells
  entry   0   0 160   #  79 windows' background
  entry 200 232 248   #  80 piano keys: the white keys
  entry  20  24  34   #  81 piano keys: the black keys
  entry 112 132 160   #  82 piano keys: every key's frame
  entry  36  44  58   #  83 panel ground
  entry  36  44  58   #  84 panel ground
  entry  36  44  58   #  85 panel ground
  entry  52  64  82   #  86 row separators
  entry  36  44  58   #  87 panel ground
  entry  36  44  58   #  88 panel ground
  entry   8  10  16   #  89 custom scroll bar trough
  entry  88 104 128   #  90 custom scroll bar thumb
  entry 112 132 160   #  91 custom control frame
  entry  48  58  76   #  92 custom button face
  entry  62  74  96   #  93 custom button face under the mouse
  entry  24  30  40   #  94 custom button face pressed
  entry  30  80 128   #  95 custom button face checked
  entry  20  24  34   #  96 further preference colour: list ground
  entry  30  80 128   #  97 further preference colour: selection
  entry  58  70  90   #  98 header fill
  entry  36  44  58   #  99 panel ground
  entry  36  44  58   # 100 panel ground
  entry  32 208  96   # 101 meter below the yellow zone
  entry 240 208  32   # 102 meter yellow zone
  entry 255  48  48   # 103 meter red zone
  entry   0 200 255   # 104 accent
  entry 255 176  48   # 105 second accent
  entry  48  58  76   # 106 knob track fill
  entry 200 232 248   # 107 knob
  entry  36  44  58   # 108 panel ground
  entry 255  48  48   # 109 clip lamp
  entry  36  44  58   # 110 panel ground
  entry  36  44  58   # 111 panel ground
  entry   0 200 255   # 112 highlight of the current row
  entry  20  24  34   # 113 jukebox: ground
  entry 200 232 248   # 114 jukebox: text
  entry  30  80 128   # 115 jukebox: selected song
  entry   0 200 255   # 116 jukebox: playing song
}

# ---- 137 "Tweed" ----
# Warm cloth and paper: a sand ground, camel panels, cream lists and dark
# brown text; every text colour is at least two thirds of the scale darker
# than its ground.

resource 'KCOL' 137 "Tweed" {
  entry 216 200 168   #   0 window ground
  entry 216 200 168   #   1 window ground
  entry  42  32  22   #   2 transport counters: background
  entry 196 174 136   #   3 panel ground of headers and strips
  entry 196 174 136   #   4 panel ground of headers and strips
  entry 196 174 136   #   5 panel ground of headers and strips
  entry 196 174 136   #   6 panel ground of headers and strips
  entry 196 174 136   #   7 panel ground of headers and strips
  entry 196 174 136   #   8 panel ground of headers and strips
  entry 250 244 228   #   9 list and bar-area ground
  entry  46  32  18   #  10 text on panels
  entry 160  48  32   #  11 accent: current items, marks
  entry 196 174 136   #  12 panel ground
  entry 196 174 136   #  13 panel ground
  entry 232 220 192   #  14 raised box fill
  entry 106  82  52   #  15 raised box frame
  entry 196 174 136   #  16 panel ground
  entry 196 174 136   #  17 panel ground
  entry 196 174 136   #  18 panel ground
  entry 200 184 152   #  19 lines on deep screens
  entry 196 174 136   #  20 panel ground
  entry 138 116  84   #  21 foot of each group of faders
  entry 140  90  44   #  22 position bar fill
  entry  46  94  58   #  23 embossed lines and marker lines
  entry 216 176 112   #  24 selection
  entry 216 176 112   #  25 selection and selected range
  entry 196 174 136   #  26 panel ground
  entry 216 200 168   #  27 frame window and pane ground
  entry 232 220 192   #  28 light edge of raised parts
  entry 138 116  84   #  29 dark edge of raised parts
  entry 140  58  36   #  30 editor colour: notes
  entry  58  28  14   #  31 editor colour: note frames and velocities
  entry 196 174 136   #  32 panel ground
  entry 196 174 136   #  33 panel ground
  entry 250 244 228   #  34 list ground (event list, plug-in list)
  entry 196 174 136   #  35 panel ground
  entry 196 174 136   #  36 panel ground
  entry  46  32  18   #  37 list text
  entry 200 184 152   #  38 grid lines
  entry 196 174 136   #  39 panel ground
  entry 196 174 136   #  40 panel ground
  entry 196 174 136   #  41 panel ground
  entry 196 174 136   #  42 panel ground
  entry 236 226 204   #  43 bars area
  entry 244 216 144   #  44 transport tempo readout: figures
  entry 196 174 136   #  45 panel ground
  entry 122  40  16   #  46 text of clickable names (flat style)
  entry 122  40  16   #  47 underline of clickable names
  entry 196 174 136   #  48 panel ground
  entry 196 174 136   #  49 panel ground
  entry 196 174 136   #  50 panel ground
  entry 196 174 136   #  51 panel ground
  entry 244 216 144   #  52 transport: key, meter and counter figures
  entry  42  32  22   #  53 transport tempo readout: ground
  entry 196 174 136   #  54 panel ground
  entry  76 140  52   #  55 level fill
  entry 224 168  32   #  56 level fill, second kind
  entry 196 174 136   #  57 panel ground
  entry 196 174 136   #  58 panel ground
  entry 196 174 136   #  59 panel ground
  entry 196 174 136   #  60 panel ground
  entry 196 174 136   #  61 panel ground
  entry 196 174 136   #  62 panel ground
  entry 196 174 136   #  63 panel ground
  entry  42  32  22   #  64 transport readout ground
  entry 138 116  84   #  65 shadow of raised parts
  entry  46  94  58   #  66 marker lane fill (flat style)
  entry 216 176 112   #  67 marker lane selection (flat style)
  entry 220 204 172   #  68 popup button face
  entry 196 174 136   #  69 panel ground
  entry  46  32  18   #  70 popup button caption
  entry 220 204 172   #  71 caption box fill
  entry  46  32  18   #  72 button and caption text
  entry 106  82  52   #  73 frames of boxes, buttons and headers
  entry 196 174 136   #  74 panel ground
  entry 196 174 136   #  75 panel ground
  entry 216 176 112   #  76 selected panes
  entry 196 174 136   #  77 panel ground
  entry  46  32  18   #  78 text after the cells
  entry 216 200 168   #  79 windows' background
  entry 250 244 228   #  80 piano keys: the white keys
  entry  46  32  18   #  81 piano keys: the black keys
  entry 106  82  52   #  82 piano keys: every key's frame
  entry 196 174 136   #  83 panel ground
  entry 196 174 136   #  84 panel ground
  entry 196 174 136   #  85 panel ground
  entry 200 184 152   #  86 row separators
  entry 196 174 136   #  87 panel ground
  entry 196 174 136   #  88 panel ground
  entry 138 116  84   #  89 custom scroll bar trough
  entry 168 144 104   #  90 custom scroll bar thumb
  entry 106  82  52   #  91 custom control frame
  entry 220 204 172   #  92 custom button face
  entry 232 218 190   #  93 custom button face under the mouse
  entry 180 156 116   #  94 custom button face pressed
  entry 216 176 112   #  95 custom button face checked
  entry 250 244 228   #  96 further preference colour: list ground
  entry 216 176 112   #  97 further preference colour: selection
  entry 232 220 192   #  98 header fill
  entry 196 174 136   #  99 panel ground
  entry 196 174 136   # 100 panel ground
  entry  76 140  52   # 101 meter below the yellow zone
  entry 224 168  32   # 102 meter yellow zone
  entry 200  40  24   # 103 meter red zone
  entry 160  48  32   # 104 accent
  entry  46  94  58   # 105 second accent
  entry 220 204 172   # 106 knob track fill
  entry  58  42  26   # 107 knob
  entry 196 174 136   # 108 panel ground
  entry 200  40  24   # 109 clip lamp
  entry 196 174 136   # 110 panel ground
  entry 196 174 136   # 111 panel ground
  entry 160  48  32   # 112 highlight of the current row
  entry 250 244 228   # 113 jukebox: ground
  entry  46  32  18   # 114 jukebox: text
  entry 216 176 112   # 115 jukebox: selected song
  entry 160  48  32   # 116 jukebox: playing song
}

# ---- 138 "Golden" ----
# Bright and classic: pale gold panels, white lists, black text and a pale
# blue window background; the default on every screen.

resource 'KCOL' 138 "Golden" {
  entry 232 228 216   #   0 window ground
  entry 232 228 216   #   1 window ground
  entry  32  28  16   #   2 transport counters: background
  entry 228 204 128   #   3 panel ground of headers and strips
  entry 228 204 128   #   4 panel ground of headers and strips
  entry 228 204 128   #   5 panel ground of headers and strips
  entry 228 204 128   #   6 panel ground of headers and strips
  entry 228 204 128   #   7 panel ground of headers and strips
  entry 228 204 128   #   8 panel ground of headers and strips
  entry 255 255 255   #   9 list and bar-area ground
  entry   0   0   0   #  10 text on panels
  entry 192  96   0   #  11 accent: current items, marks
  entry 228 204 128   #  12 panel ground
  entry 228 204 128   #  13 panel ground
  entry 246 232 184   #  14 raised box fill
  entry  96  80  40   #  15 raised box frame
  entry 228 204 128   #  16 panel ground
  entry 228 204 128   #  17 panel ground
  entry 228 204 128   #  18 panel ground
  entry 216 216 208   #  19 lines on deep screens
  entry 228 204 128   #  20 panel ground
  entry 168 140  64   #  21 foot of each group of faders
  entry 208 152  32   #  22 position bar fill
  entry  32  80 176   #  23 embossed lines and marker lines
  entry 180 208 248   #  24 selection
  entry 180 208 248   #  25 selection and selected range
  entry 228 204 128   #  26 panel ground
  entry 232 228 216   #  27 frame window and pane ground
  entry 246 232 184   #  28 light edge of raised parts
  entry 168 140  64   #  29 dark edge of raised parts
  entry  48  96 192   #  30 editor colour: notes
  entry   0  16  64   #  31 editor colour: note frames and velocities
  entry 228 204 128   #  32 panel ground
  entry 228 204 128   #  33 panel ground
  entry 255 255 255   #  34 list ground (event list, plug-in list)
  entry 228 204 128   #  35 panel ground
  entry 228 204 128   #  36 panel ground
  entry   0   0   0   #  37 list text
  entry 216 216 208   #  38 grid lines
  entry 228 204 128   #  39 panel ground
  entry 228 204 128   #  40 panel ground
  entry 228 204 128   #  41 panel ground
  entry 228 204 128   #  42 panel ground
  entry 244 240 224   #  43 bars area
  entry 255 216  80   #  44 transport tempo readout: figures
  entry 228 204 128   #  45 panel ground
  entry  16  64 160   #  46 text of clickable names (flat style)
  entry  16  64 160   #  47 underline of clickable names
  entry 228 204 128   #  48 panel ground
  entry 228 204 128   #  49 panel ground
  entry 228 204 128   #  50 panel ground
  entry 228 204 128   #  51 panel ground
  entry 255 216  80   #  52 transport: key, meter and counter figures
  entry  32  28  16   #  53 transport tempo readout: ground
  entry 228 204 128   #  54 panel ground
  entry  48 176  64   #  55 level fill
  entry 240 192   0   #  56 level fill, second kind
  entry 228 204 128   #  57 panel ground
  entry 228 204 128   #  58 panel ground
  entry 228 204 128   #  59 panel ground
  entry 228 204 128   #  60 panel ground
  entry 228 204 128   #  61 panel ground
  entry 228 204 128   #  62 panel ground
  entry 228 204 128   #  63 panel ground
  entry  32  28  16   #  64 transport readout ground
  entry 168 140  64   #  65 shadow of raised parts
  entry  32  80 176   #  66 marker lane fill (flat style)
  entry 180 208 248   #  67 marker lane selection (flat style)
  entry 240 224 168   #  68 popup button face
  entry 228 204 128   #  69 panel ground
  entry   0   0   0   #  70 popup button caption
  entry 240 224 168   #  71 caption box fill
  entry   0   0   0   #  72 button and caption text
  entry  96  80  40   #  73 frames of boxes, buttons and headers
  entry 228 204 128   #  74 panel ground
  entry 228 204 128   #  75 panel ground
  entry 180 208 248   #  76 selected panes
  entry 228 204 128   #  77 panel ground
  entry   0   0   0   #  78 text after the cells
  entry 150 190 255   #  79 windows' background
  entry 255 255 255   #  80 piano keys: the white keys
  entry   0   0   0   #  81 piano keys: the black keys
  entry  96  80  40   #  82 piano keys: every key's frame
  entry 228 204 128   #  83 panel ground
  entry 228 204 128   #  84 panel ground
  entry 228 204 128   #  85 panel ground
  entry 216 216 208   #  86 row separators
  entry 228 204 128   #  87 panel ground
  entry 228 204 128   #  88 panel ground
  entry 168 140  64   #  89 custom scroll bar trough
  entry 200 168  88   #  90 custom scroll bar thumb
  entry  96  80  40   #  91 custom control frame
  entry 240 224 168   #  92 custom button face
  entry 248 236 192   #  93 custom button face under the mouse
  entry 200 172  96   #  94 custom button face pressed
  entry 224 184  80   #  95 custom button face checked
  entry 255 255 255   #  96 further preference colour: list ground
  entry 180 208 248   #  97 further preference colour: selection
  entry 246 232 184   #  98 header fill
  entry 228 204 128   #  99 panel ground
  entry 228 204 128   # 100 panel ground
  entry  48 176  64   # 101 meter below the yellow zone
  entry 240 192   0   # 102 meter yellow zone
  entry 224  32  16   # 103 meter red zone
  entry 192  96   0   # 104 accent
  entry  32  80 176   # 105 second accent
  entry 240 224 168   # 106 knob track fill
  entry  48  40  16   # 107 knob
  entry 228 204 128   # 108 panel ground
  entry 224  32  16   # 109 clip lamp
  entry 228 204 128   # 110 panel ground
  entry 228 204 128   # 111 panel ground
  entry 192  96   0   # 112 highlight of the current row
  entry 255 255 255   # 113 jukebox: ground
  entry   0   0   0   # 114 jukebox: text
  entry 180 208 248   # 115 jukebox: selected song
  entry 192  96   0   # 116 jukebox: playing song
}

# ---- the background patterns ----
# One texture per scheme, in the scheme's ground colour and a shade of it,
# so that a window drawn on it keeps the contrast its text was chosen for.
# fine scan lines: every other row a shade darker, like an old display
resource 'ppat' 1310 "LowTech ground" {
  pattern "00FF00FF00FF00FF"
  size 8 8  depth 2
  pixels "0000 5555 0000 5555 0000 5555 0000 5555"
  entry 0 rgb 0x1010 0x1414 0x1C1C
  entry 1 rgb 0x0A0A 0x0E0E 0x1616
}

# a twill weave of two sand shades, the cloth the scheme is named for
resource 'ppat' 1370 "Tweed ground" {
  pattern "3366CC993366CC99"
  size 8 8  depth 2
  pixels "0505 1414 5050 4141 0505 1414 5050 4141"
  entry 0 rgb 0xD8D8 0xC8C8 0xA8A8
  entry 1 rgb 0xCACA 0xBABA 0x9A9A
}

# a faint dot every fourth pixel on the plain ground
resource 'ppat' 1380 "Golden ground" {
  pattern "0000001000000010"
  size 8 8  depth 2
  pixels "0000 0000 0000 0100 0000 0000 0000 0100"
  entry 0 rgb 0xE8E8 0xE4E4 0xD8D8
  entry 1 rgb 0xDEDE 0xDADA 0xCECE
}

# ---- the icons, shared by the three schemes ----
# Drawn in their own colours with a dark outline, which reads on the light
# and the dark grounds alike.
# white keys with black ones between, framed
resource 'cicn' 2100 "Keyboard" {
  size 16 16  depth 4
  mask "0000 0000 FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF 0000 0000"
  bitmap "0000 0000 FFFF B5B5 B5B5 B5B5 B5B5 B5B5 9121 9121 9121 9121 9121 FFFF 0000 0000"
  pixels
      "0000000000000000"
      "0000000000000000"
      "0000000000000000"
      "0100101001001010"
      "0100101001001010"
      "0100101001001010"
      "0100101001001010"
      "0100101001001010"
      "0110111011011110"
      "0110111011011110"
      "0110111011011110"
      "0110111011011110"
      "0110111011011110"
      "0000000000000000"
      "0000000000000000"
      "0000000000000000"
  entry 0 rgb 0x2020 0x2020 0x2020
  entry 1 rgb 0xFFFF 0xFFFF 0xFFFF
}

# a dark red lamp: no clipping
resource 'cicn' 2110 "Clip off" {
  size 16 16  depth 4
  mask "0000 0000 07E0 0FF0 1FF8 3FFC 3FFC 3FFC 3FFC 3FFC 3FFC 1FF8 0FF0 07E0 0000 0000"
  bitmap "0000 0000 07E0 0FF0 1FF8 3FFC 3FFC 3FFC 3FFC 3FFC 3FFC 1FF8 0FF0 07E0 0000 0000"
  pixels
      "0000000000000000"
      "0000000000000000"
      "0000011111100000"
      "0000100000010000"
      "0001000000001000"
      "0010000000000100"
      "0010000000000100"
      "0010000000000100"
      "0010000000000100"
      "0010000000000100"
      "0010000000000100"
      "0001000000001000"
      "0000100000010000"
      "0000011111100000"
      "0000000000000000"
      "0000000000000000"
  entry 0 rgb 0x5050 0x1010 0x0808
  entry 1 rgb 0x2020 0x2020 0x2020
}

# the same lamp lit bright red, with a white glint
resource 'cicn' 2111 "Clip on" {
  size 16 16  depth 4
  mask "0000 0000 07E0 0FF0 1FF8 3FFC 3FFC 3FFC 3FFC 3FFC 3FFC 1FF8 0FF0 07E0 0000 0000"
  bitmap "0000 0000 07E0 0FF0 19F8 33FC 3FFC 3FFC 3FFC 3FFC 3FFC 1FF8 0FF0 07E0 0000 0000"
  pixels
      "0000000000000000"
      "0000000000000000"
      "0000000000000000"
      "0000011111100000"
      "0000122111110000"
      "0001221111111000"
      "0001111111111000"
      "0001111111111000"
      "0001111111111000"
      "0001111111111000"
      "0001111111111000"
      "0000111111110000"
      "0000011111100000"
      "0000000000000000"
      "0000000000000000"
      "0000000000000000"
  entry 0 rgb 0x2020 0x2020 0x2020
  entry 1 rgb 0xE0E0 0x2020 0x1010
  entry 2 rgb 0xFFFF 0xFFFF 0xFFFF
}

# a note: the first kind of track
resource 'cicn' 2120 "Track 0" {
  size 16 16  depth 4
  mask "0000 01F0 01F8 01FC 019C 0104 0100 0100 0100 0100 1F00 3F80 3F80 3F80 1F00 0000"
  bitmap "0000 01F0 01F8 01FC 019C 0104 0100 0100 0100 0100 1F00 3F80 3F80 3F80 1F00 0000"
  pixels
      "0000000000000000"
      "0000000111110000"
      "0000000100001000"
      "0000000100000100"
      "0000000110010100"
      "0000000100000100"
      "0000000100000000"
      "0000000100000000"
      "0000000100000000"
      "0000000100000000"
      "0001111100000000"
      "0010000010000000"
      "0010000010000000"
      "0010000010000000"
      "0001111100000000"
      "0000000000000000"
  entry 0 rgb 0x3030 0x7070 0xD0D0
  entry 1 rgb 0x2020 0x2020 0x2020
}

# a sound wave: the second kind of track
resource 'cicn' 2121 "Track 1" {
  size 16 16  depth 4
  mask "0000 0000 0000 0800 0820 1C20 1C70 5C72 FEFF 5DF2 1CF0 1C40 0800 0000 0000 0000"
  bitmap "0000 0000 0000 0800 0820 1C20 1C70 5C72 FEFF 5DF2 1CF0 1C40 0800 0000 0000 0000"
  pixels
      "0000000000000000"
      "0000000000000000"
      "0000000000000000"
      "0000100000000000"
      "0000100000100000"
      "0001010000100000"
      "0001010001010000"
      "0101010001010010"
      "1011011011011101"
      "0101010101010010"
      "0001010010110000"
      "0001010001000000"
      "0000100000000000"
      "0000000000000000"
      "0000000000000000"
      "0000000000000000"
  entry 0 rgb 0x3030 0xA0A0 0x4040
  entry 1 rgb 0x2020 0x2020 0x2020
}

# an instrument (keys under a lid): the third kind of track
resource 'cicn' 2122 "Track 2" {
  size 16 16  depth 4
  mask "0000 0000 3FFC 3FFC 3FFC 3FFC 3FFC 3FFC 3FFC 3FFC 3FFC 3FFC 3FFC 0000 0000 0000"
  bitmap "0000 0000 3FFC 2004 2004 3FFC 2B54 2B54 2B54 2484 2484 2484 3FFC 0000 0000 0000"
  pixels
      "0000000000000000"
      "0000000000000000"
      "0000000000000000"
      "0002222222222000"
      "0002222222222000"
      "0000000000000000"
      "0001010010101000"
      "0001010010101000"
      "0001010010101000"
      "0001101101111000"
      "0001101101111000"
      "0001101101111000"
      "0000000000000000"
      "0000000000000000"
      "0000000000000000"
      "0000000000000000"
  entry 0 rgb 0x2020 0x2020 0x2020
  entry 1 rgb 0xFFFF 0xFFFF 0xFFFF
  entry 2 rgb 0xF0F0 0xC0C0 0x2020
}

# The Windows forms of the track icons, 48 pixels square (the size the
# schemes leave at its default): the same pictures, three times as large.
resource 'KICO' 2120 "Track 0" { image 48 48 bits 32 png "icons/track0.png" }
resource 'KICO' 2121 "Track 1" { image 48 48 bits 32 png "icons/track1.png" }
resource 'KICO' 2122 "Track 2" { image 48 48 bits 32 png "icons/track2.png" }

# ---- the style records ----
# Records of the short form (768 bytes): what lies beyond is filled with
# the program's own layout defaults when the scheme is applied. Every field
# not listed is 0, which the windows take as "none" or "the default". Flag
# bytes 58, 59 and 640 are stored with their bit order reversed.
resource 'KSTL' 131 "LowTech" {
  fill 0 x 2
  s16 131   # 2: colour table: this scheme's 'KCOL'
  fill 0 x 4
  s16 kTrackIcons   # 8: track icons, colour and Windows forms
  fill 0 x 4
  s16 1310   # 14: background pattern 0
  s16 1310   # 16: background pattern 1
  s16 1310   # 18: background pattern 2
  s16 1310   # 20: background pattern 3
  s16 1310   # 22: background pattern 4
  s16 1310   # 24: background pattern 5
  s16 1310   # 26: background pattern 6
  s16 1310   # 28: background pattern 7
  s16 1310   # 30: background pattern 8
  fill 0 x 6
  s16 kKeyboardIcon   # 38: keyboard icon
  fill 0 x 22
  s16 kLampIcons   # 62: clip lamps, off and on
  fill 0 x 160
  # 224: the backdrop's rectangle (top, left, bottom, right): no backdrop
  # is drawn, its bottom is the room the editor's header band keeps below
  # its two rows of text for the third row of boxes and the drum velocity
  # buttons under it.
  rect 0 0 16 0
  fill 0 x 94
  s16 40   # 326: not 0: a record with 0 here is dressed as Golden
  fill 0 x 282
  s16 1310   # 610: background pattern 9
  s16 1310   # 612: background pattern 10
  s16 1310   # 614: background pattern 11
  s16 1310   # 616: background pattern 12
  fill 0 x 150
}

resource 'KSTL' 137 "Tweed" {
  fill 0 x 2
  s16 137   # 2: colour table: this scheme's 'KCOL'
  fill 0 x 4
  s16 kTrackIcons   # 8: track icons, colour and Windows forms
  fill 0 x 4
  s16 1370   # 14: background pattern 0
  s16 1370   # 16: background pattern 1
  s16 1370   # 18: background pattern 2
  s16 1370   # 20: background pattern 3
  s16 1370   # 22: background pattern 4
  s16 1370   # 24: background pattern 5
  s16 1370   # 26: background pattern 6
  s16 1370   # 28: background pattern 7
  s16 1370   # 30: background pattern 8
  fill 0 x 6
  s16 kKeyboardIcon   # 38: keyboard icon
  fill 0 x 22
  s16 kLampIcons   # 62: clip lamps, off and on
  fill 0 x 160
  rect 0 0 16 0   # 224: the backdrop's rectangle, as in LowTech
  fill 0 x 94
  s16 40   # 326: not 0: a record with 0 here is dressed as Golden
  fill 0 x 282
  s16 1370   # 610: background pattern 9
  s16 1370   # 612: background pattern 10
  s16 1370   # 614: background pattern 11
  s16 1370   # 616: background pattern 12
  fill 0 x 150
}

resource 'KSTL' 138 "Golden" {
  fill 0 x 2
  s16 138   # 2: colour table: this scheme's 'KCOL'
  fill 0 x 4
  s16 kTrackIcons   # 8: track icons, colour and Windows forms
  fill 0 x 4
  s16 1380   # 14: background pattern 0
  s16 1380   # 16: background pattern 1
  s16 1380   # 18: background pattern 2
  s16 1380   # 20: background pattern 3
  s16 1380   # 22: background pattern 4
  s16 1380   # 24: background pattern 5
  s16 1380   # 26: background pattern 6
  s16 1380   # 28: background pattern 7
  s16 1380   # 30: background pattern 8
  fill 0 x 6
  s16 kKeyboardIcon   # 38: keyboard icon
  fill 0 x 22
  s16 kLampIcons   # 62: clip lamps, off and on
  fill 0 x 160
  rect 0 0 16 0   # 224: the backdrop's rectangle, as in LowTech
  fill 0 x 378
  s16 1380   # 610: background pattern 9
  s16 1380   # 612: background pattern 10
  s16 1380   # 614: background pattern 11
  s16 1380   # 616: background pattern 12
  fill 0 x 150
}
