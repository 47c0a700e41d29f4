# The frame's menu bar and the key commands that stand for its items. The
# submenus that the program fills at run time (recent files, plug-ins,
# colour schemes, ReWire devices, plug-in editor windows) hold only their
# fixed items here.

resource 'KMNU' 109 "Menu bar" {
  menu "File" {
    item 1000 "New\t Ctrl+N"
    menu "Open" {
      item 1001 "Open...\tCtrl+O"
      separator
      item 6002 "Clear Recents..."
      separator
    }
    separator
    item 1003 "Close Window\t Ctrl+W"
    separator
    item 1005 "Save\t Ctrl+S"
    item 1006 "Save As..."
    item 1007 "Save a Copy As..."
    item 1008 "Save As Bundle..."
    item 1009 "Revert"
    separator
    menu "Import Audio" {
      item 1011 "Import Audio..."
      separator
      item 6102 "Clear Recents..."
      separator
    }
    item 1012 "Mix or Render Tracks..."
    item 1013 "Export Track..."
    separator
    menu "Import MIDI File" {
      item 1015 "Import MIDI File..."
      separator
      item 6402 "Clear Recents..."
      separator
    }
    item 1016 "Export MIDI File..."
    item 1017 "Insert Sysex File..."
    item 1018 "Insert Lyrics Text File..."
    separator
    item 1020 "Links..." disabled
    item 1021 "Preferences..."
    separator
    item 105 "&Quit\t Ctrl+Q"
  }
  menu "Edit" {
    item 1100 "&Undo\t Ctrl+Z"
    item 1101 "Redo\t Ctrl+Shift+Z"
    separator
    item 1103 "Cu&t\t Ctrl+X"
    item 1104 "&Copy\t Ctrl+C"
    item 1105 "Duplicate\t Ctrl+D"
    item 1106 "Paste\t Ctrl+V"
    item 1107 "Clear\t Del"
    item 1108 "Delete Track"
    menu "Track Operation" {
      item 1130 "Archive"
      item 1131 "Unarchive"
      separator
      item 1133 "Freeze..."
      item 1134 "Thaw"
      separator
      item 1136 "Group"
      item 1137 "Ungroup"
    }
    menu "Track Type" {
      item 1140 "Normal"
      item 1141 "Setup"
    }
    separator
    menu "Audio" {
      item 1150 "Normalize..."
      item 1151 "Group Normalize..."
      separator
      item 1153 "Scale Amplitube..."
      item 1154 "Fade..."
      separator
      item 1156 "Split Stereo"
      item 1157 "Combine Regions"
      item 1158 "Define Silence..."
      item 1159 "Remove Silence"
      item 1160 "Extract Timing"
      item 1161 "Create Gaps..."
    }
    menu "Plugins" {
      item 2100 "Repeat Last...\t Ctrl+L"
      separator
    }
    menu "Expand" {
      item 1170 "Subsections"
      item 1171 "By Channel"
      item 1172 "Loops"
      item 1173 "Drums"
    }
    item 1115 "Get Section Events"
    item 1116 "Merge Data\t Ctrl+M"
    item 1117 "Merge Tracks to New"
    item 1118 "Delete Time\tdelete"
    item 1119 "Insert Time\tinsert"
    separator
    item 1121 "Select All\t Ctrl+A"
  }
  menu "Options" {
    item 1200 "Quantize...\tCtrl+U"
    item 1201 "Duration...\tF3"
    item 1202 "Transpose...\tCtrl+T"
    item 1203 "Velocity...\tCtrl+Shift+V"
    item 1204 "Channel..."
    item 1205 "Shift..."
    item 1206 "Continuous Data..."
    item 1207 "Pitch Bend..."
    item 1208 "Limit..."
    item 1209 "Thin..."
    separator
    item 1211 "Tempo..."
    item 1212 "Time && Key Signatures..."
    separator
    menu "MIDI Messages" {
      item 1180 "GM System on"
      separator
      item 1182 "GS Reset"
      separator
      item 1184 "XG System On"
      separator
      item 1186 "All Notes Off\tAlt+."
      item 1187 "All Sounds Off"
      separator
      item 1189 "Local Control Off"
      item 1190 "Local Control On"
      separator
      item 1192 "Reset All Controllers"
      separator
      item 1194 "Omni Mode Off"
      item 1195 "Omni Mode On"
      item 1196 "Mono Mode"
      item 1197 "Poly Mode"
    }
  }
  menu "Windows" {
    item 118 "Transports\t Ctrl+B"
    item 119 "JukeBox\t Ctrl+Alt+J"
    item 120 "Keyboard\t Ctrl+Alt+K"
    separator
    item 122 "Sections\t Ctrl+Y"
    item 123 "Tracks\t Ctrl+K"
    item 124 "Graphic Editor\t Ctrl+J"
    item 125 "Event Editor\t Ctrl+E"
    item 126 "Section Event Editor"
    item 127 "Mixer\t Ctrl+I"
    item 128 "Markers \tAlt+/"
    separator
    item 130 "Remote Control"
    item 131 "Record Loop" disabled
    item 132 "Cadrille\tCtrl+Shift+R"
    item 133 "Note Pad"
    item 134 "Plug-Ins\t Ctrl+9"
    item 135 "Instantiated Effects/Synths\t Ctrl+0"
    separator
  }
  menu "Switches" {
    item 1400 "SMPTE Display\t Ctrl+Shift+D"
    separator
    menu "Playback Scrolling" {
      item 1450 "Off"
      item 1451 "Front"
      item 1452 "All"
      separator
      item 1454 "Editing Mode\tAlt+F"
    }
    item 1403 "Show Sysex in Graphic Editor"
    item 1404 "Velocity Stems"
    item 1405 "Display Pitch Bend"
    item 1406 "Edit Notes in Selection Only"
    item 1407 "Double Click to Event Editor"
    item 1408 "Partial Track Recording"
    item 1409 "Auto MIDI Thru"
    item 1410 "Constrain Note Dragging"
    item 1411 "Float Transport Window"
    item 1412 "Float Mixer Window"
    item 1413 "Ignore Window Positions"
    item 1414 "Play While Step Recording"
    item 1415 "Continuous Data Background"
    item 1416 "Automation Record\tAlt+A"
    separator
    item 1418 "Region Editing"
    item 1419 "Show Audio Regions"
    item 1420 "Regions Tie To Tempo"
    item 1421 "Fast Audio Overviews"
    menu "Zero Crossing" {
      item 1460 "Off" checked
      item 1461 "Loose"
      item 1462 "Medium"
      item 1463 "Tight"
    }
    separator
    item 1424 "Note Editor Quantize\t Ctrl+G"
    menu "Quantize Mode" {
      item 1470 "Absolute" checked
      item 1471 "Relative"
      item 1472 "Absolute With Selection"
      item 1473 "To Vertical Grids"
      separator
      item 1475 "Snap External Drags to Measures" checked
    }
  }
  menu "Special" {
    menu "Rewire" {
      item 1560 "ReWire On"
      item 1561 "Connect Transports"
      item 1562 "Show All Rewire Channels"
      item 1563 "Quit Rewire and Stop Panels"
      separator
    }
    item 1300 "Looping..."
    item 1301 "Clear Loops"
    separator
    item 1303 "Outputs and Aux Busses..."
    item 1304 "Output Groupings..."
    item 1305 "Trim Outputs to Tracks"
    item 1306 "Normalize Mixer Faders"
    item 1307 "Restore Outputs"
    separator
    menu "Restore Cue" {
      item 1360 "1\tCtrl+1"
      item 1361 "2\tCtrl+2"
      item 1362 "3\tCtrl+3"
      item 1363 "4\tCtrl+4"
    }
    menu "Set Cue" {
      item 1364 "1\tCtrl+5"
      item 1365 "2\tCtrl+6"
      item 1366 "3\tCtrl+7"
      item 1367 "4\tCtrl+8"
    }
    separator
    item 1312 "Zoom In    \t Ctrl++"
    item 1313 "Zoom Out     \t Ctrl+-"
    separator
    item 1315 "Program Names to Tracks"
    separator
    item 1317 "Reset Windows"
  }
  menu "Setup" {
    item 1500 "Record Criteria..."
    item 1501 "Record Play Setup..."
    separator
    menu "Note Editor Grids" {
      item 1540 "None"
      item 1541 "Fifths && Octave"
      item 1542 "White Keys"
      item 1543 "Shaded"
      separator
      item 1545 "Vertical"
    }
    menu "Color Schemes" {
      item 40086 "PlaceMarker"
    }
    item 1505 "Font..."
    separator
    item 1507 "Chasing..."
    item 1508 "Change Ports..."
    item 1509 "Program Names..."
    item 1510 "Drum Set Editor..."
    item 1511 "Favorite Controllers..."
    item 1512 "Nudging..."
    separator
    item 1514 "Digital Audio...\tF1"
    separator
    item 1516 "MIDI...\tF2"
  }
  menu "Help" {
    item 104 "&About "
    separator
    item 1572 "Help Center"
    item 1573 "Online Manual"
    separator
    item 1575 "Help Tags"
    item 1576 "Local Help"
  }
}

# The page a Help item opens, named by the item's text: a word, then the
# page. Help Center opens the manual's front page; Online Manual has none
# of its own and opens the maker's site.
resource 'KhmI' 128 "Help Center" {
  u32 0, u32 2
}

# The key commands: a count, then per entry its flags (FVIRTKEY 0x01,
# FSHIFT 0x04, FCONTROL 0x08, FALT 0x10), its virtual-key code and the
# command id it sends. Delete Time has no key of its own: Del clears.
const kCtrl = 0x09
const kCtrlShift = 0x0D
const kCtrlAlt = 0x19
const kAlt = 0x11
const kKey = 0x01

resource 'KACC' 109 "Menu bar keys" {
  u16 49
  u8 kCtrl, u16 'N', u16 1000
  u8 kCtrl, u16 'O', u16 1001
  u8 kCtrl, u16 'W', u16 1003
  u8 kCtrl, u16 'S', u16 1005
  u8 kCtrl, u16 'Q', u16 105
  u8 kCtrl, u16 'Z', u16 1100
  u8 kCtrlShift, u16 'Z', u16 1101
  u8 kCtrl, u16 'X', u16 1103
  u8 kCtrl, u16 'C', u16 1104
  u8 kCtrl, u16 'D', u16 1105
  u8 kCtrl, u16 'V', u16 1106
  u8 kKey, u16 0x2E, u16 1107     # Del
  u8 kCtrl, u16 'L', u16 2100
  u8 kCtrl, u16 'M', u16 1116
  u8 kKey, u16 0x2D, u16 1119     # Insert
  u8 kCtrl, u16 'A', u16 1121
  u8 kCtrl, u16 'U', u16 1200
  u8 kKey, u16 0x72, u16 1201     # F3
  u8 kCtrl, u16 'T', u16 1202
  u8 kCtrlShift, u16 'V', u16 1203
  u8 kAlt, u16 0xBE, u16 1186     # Alt+.
  u8 kCtrl, u16 'B', u16 118
  u8 kCtrlAlt, u16 'J', u16 119
  u8 kCtrlAlt, u16 'K', u16 120
  u8 kCtrl, u16 'Y', u16 122
  u8 kCtrl, u16 'K', u16 123
  u8 kCtrl, u16 'J', u16 124
  u8 kCtrl, u16 'E', u16 125
  u8 kCtrl, u16 'I', u16 127
  u8 kAlt, u16 0xBF, u16 128      # Alt+/
  u8 kCtrlShift, u16 'R', u16 132
  u8 kCtrl, u16 '9', u16 134
  u8 kCtrl, u16 '0', u16 135
  u8 kCtrlShift, u16 'D', u16 1400
  u8 kAlt, u16 'F', u16 1454
  u8 kAlt, u16 'A', u16 1416
  u8 kCtrl, u16 'G', u16 1424
  u8 kCtrl, u16 '1', u16 1360
  u8 kCtrl, u16 '2', u16 1361
  u8 kCtrl, u16 '3', u16 1362
  u8 kCtrl, u16 '4', u16 1363
  u8 kCtrl, u16 '5', u16 1364
  u8 kCtrl, u16 '6', u16 1365
  u8 kCtrl, u16 '7', u16 1366
  u8 kCtrl, u16 '8', u16 1367
  u8 kCtrl, u16 0xBB, u16 1312    # Ctrl++
  u8 kCtrl, u16 0xBD, u16 1313    # Ctrl+-
  u8 kKey, u16 0x70, u16 1514     # F1
  u8 kKey, u16 0x71, u16 1516     # F2
}

# The texts the menus change as their state changes.
resource 'STR#' 143 "MenuMisc" {
  "SMPTE Display",
  "Bar Display",
}
