# A fixture with one resource of every layout the compiler knows.
include "common.r"
include "common.r"  # a second include of the same file is ignored

resource 'STR#' kListId "Strings" {
  "first",
  kGreeting ", world",   # adjacent strings join
  "tab\there\rcr \"quoted\" back\\slash \x41",
  "",
  "Ünïcödé ’quotes’",
}

resource 'STR ' 200 "One" { "single string" }

resource 'TEST' 1 "Typed" {
  u8 0xFE, s8 -2, u16 0x1234, s16 -2, u32 0xDEADBEEF, s32 -100000
  fourcc 'KSG®'
  rect 10 -20 30 (40 + 2)
  rgb 0xFFFF 0x8000 0
  pstr "ab"
  cstr "cd"
  fill 0xAA x 3
  bytes "01 02 0a0B"
  u16 kFlags
  u32 'abcd'
}

resource 'TEST' 2 { file "blob.bin" }
resource 'PNG ' 1 "Pixel" { png "pixel.png" }

resource 'KMNU' 300 "Bar" {
  menu "File" {
    item 1000 "New\t Ctrl+N" key 'N'
    separator
    menu "Open" { item 1001 "Open..." checked mark 0x12 }
    item 1020 "Links..." disabled
  }
}

resource 'KDLG' 400 "Dialog" {
  bounds 0 0 100 200
  title "Title"
  item 1 button rect 70 120 90 190 "OK" default
  item 3 static rect 10 10 60 190 "Text"
  item 2 checkbox rect 70 10 90 100 "Check" disabled
  item 100 icon rect 0 0 16 16 res 539
  item 5 list rect 10 10 60 100 multiple
}

resource 'ALRT' 400 { bounds 40 40 140 240 dialog 400 stages 0x5555 }

resource 'clut' 500 "Colours" {
  seed 7
  flags 0x8000
  entry 0 rgb 0xFFFF 0xFFFF 0xFFFF
  entry 1 rgb 0 0 0
}

# A colour scheme record of the smaller size: 768 bytes, with recognisable
# words, the three packed flag bytes and the untouched tail.
resource 'KSTL' 128 "Scheme" {
  u16 0x0102                 # 0
  fill 0 x 54                # 2..55
  u16 0xA1B2                 # 56
  u8 0x01, u8 0x03           # 58, 59: flag bytes
  u16 0x1234                 # 60
  fill 0x55 x 576            # 62..637
  u16 0xC3D4                 # 638
  u8 0x01                    # 640: flag byte
  u8 0x81                    # 641: as is
  u16 0x0A0B, u16 0x0C0D     # 642, 644
  fill 0x77 x 97             # 646..742
  u8 0x01                    # 743: as is
  fill 0x99 x 24             # 744..767: as is in this form
}
